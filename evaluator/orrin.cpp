// The export and the module state. Each call starts from empty stacks, so a failed call never
// affects the next one.
#include <cstring>

#include "orrin_internal.h"

int32_t g_status = STATUS_RUNNING;
const char* g_expression = nullptr;
const char* g_cursor = nullptr;
double g_result = 0.0;

namespace {

#if defined(__i386__)
// The caller's floating-point settings are its own, but a host may leave single precision,
// another rounding or unmasked exceptions behind (Direct3D, plug-in hosts): the values would
// follow them and a trap would leave the call. For the call both units are set to round to
// nearest, double precision, no flushing of subnormals and every exception masked, and the
// caller's words are put back when it ends, however it ends. A caller that already has these
// settings pays one read of each word and no write.
class DefaultFloatingPoint {
   public:
    DefaultFloatingPoint() noexcept {
        __asm__ volatile("stmxcsr %0" : "=m"(mxcsr_));
        // The exception flags (bits 0 to 5) are the caller's record, not a setting.
        changedMxcsr_ = (mxcsr_ & ~kMxcsrFlags) != kMxcsrDefault;
        if (changedMxcsr_) __asm__ volatile("ldmxcsr %0" : : "m"(kMxcsrDefault) : "memory");
        // The scan does its arithmetic in SSE2, but a double returned by a function passes
        // through the x87 unit, under its precision and masks.
        __asm__ volatile("fnstcw %0" : "=m"(x87_));
        changedX87_ = (x87_ & kX87Settings) != kX87Default;
        if (changedX87_) {
            const unsigned short wanted =
                static_cast<unsigned short>((x87_ & ~kX87Settings) | kX87Default);
            __asm__ volatile("fldcw %0" : : "m"(wanted) : "memory");
        }
    }

    ~DefaultFloatingPoint() {
        if (changedX87_) __asm__ volatile("fldcw %0" : : "m"(x87_) : "memory");
        // The caller's flags come back with its settings, so the call leaves no trace there.
        if (changedMxcsr_) __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
    }

    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

   private:
    // Masks (bits 0 to 5), precision (8, 9) and rounding (10, 11): every exception masked,
    // 53-bit precision, round to nearest.
    static constexpr unsigned kX87Settings = 0x0F3F;
    static constexpr unsigned kX87Default = 0x023F;
    unsigned mxcsr_ = 0;
    unsigned short x87_ = 0;
    bool changedMxcsr_ = false;
    bool changedX87_ = false;
};
#else
// Elsewhere the caller's settings stay in force. On x86-64 merely reading MXCSR waits for the
// floating-point work in flight and added 3 ns to a typical 21 ns call.
class DefaultFloatingPoint {
   public:
    DefaultFloatingPoint() noexcept {}
};
#endif

}  // namespace

extern "C" ORRIN_API int32_t ORRIN_CALL Orrin(const char* expression, double* result) noexcept {
    const DefaultFloatingPoint defaults;
    try {
        g_status = STATUS_RUNNING;
        ResetStacks();
        g_expression = expression;
        const int32_t status = EvaluateExpression(expression);
        if (status == STATUS_OUT_OF_MEMORY) {
            g_status = STATUS_RUNNING;
            return STATUS_RUNNING;
        }
        if (status == STATUS_OK) std::memcpy(result, &g_result, sizeof g_result);
        return status;
    } catch (...) {
        g_status = STATUS_RUNNING;
        return g_status;
    }
}
