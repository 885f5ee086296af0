// Orrin.dll as the calculator uses it: loaded by its file name at run time, the export bound by
// name, called with stdcall. Runs under wine as a 32-bit Windows program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "export_cases.h"
#include "orrin/orrin.h"

// What one call through OrrinProbeCall saw. The offsets are used by the assembly below.
struct ProbeRecord {
    uint32_t espBeforePush;      // 0
    uint32_t espAfterReturn;     // 4
    uint32_t ebxAfter;           // 8
    uint32_t esiAfter;           // 12
    uint32_t ediAfter;           // 16
    uint32_t ebpBefore;          // 20
    uint32_t ebpAfter;           // 24
    uint16_t controlWordBefore;  // 28
    uint16_t controlWordAfter;   // 30
};
static_assert(offsetof(ProbeRecord, espAfterReturn) == 4, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebxAfter) == 8, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebpBefore) == 20, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebpAfter) == 24, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, controlWordBefore) == 28, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, controlWordAfter) == 30, "offsets used by the probe");

// The values the probe puts in ebx, esi and edi just before the call (literals in the assembly).
constexpr uint32_t kProbeEbx = 0x1B1B1B1B;
constexpr uint32_t kProbeEsi = 0x5151E515;
constexpr uint32_t kProbeEdi = 0xD1D1D1D1;

using AnyFunction = void (*)();

extern "C" {
// Calls function(expression, result) and records esp before the two pushes and after the return,
// so the difference is what the callee removed. It restores esp, ebp, the callee-saved registers
// and the x87 control word itself, so a misbehaving callee is measured rather than fatal.
int32_t OrrinProbeCall(AnyFunction function, const char* expression, double* result,
                       ProbeRecord* record);
// Breaks every rule the probe checks, then removes 8 bytes: proves that the probe notices.
void OrrinProbeClobberingCallee();
}

asm(R"(
    .text
    .globl _OrrinProbeCall
    .def _OrrinProbeCall; .scl 2; .type 32; .endef
_OrrinProbeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%ebp), %edx
    movl %edx, probeRecordSlot
    movl %ebp, 20(%edx)
    fnstcw 28(%edx)
    movl 8(%ebp), %eax
    movl $0x1B1B1B1B, %ebx
    movl $0x5151E515, %esi
    movl $0xD1D1D1D1, %edi
    movl %esp, 0(%edx)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *%eax
    movl %esp, %ecx
    movl probeRecordSlot, %edx
    movl %ecx, 4(%edx)
    movl %ebx, 8(%edx)
    movl %esi, 12(%edx)
    movl %edi, 16(%edx)
    movl %ebp, 24(%edx)
    fnstcw 30(%edx)
    fldcw 28(%edx)
    movl 0(%edx), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _OrrinProbeClobberingCallee
    .def _OrrinProbeClobberingCallee; .scl 2; .type 32; .endef
_OrrinProbeClobberingCallee:
    xorl %ebx, %ebx
    xorl %esi, %esi
    xorl %edi, %edi
    xorl %ebp, %ebp
    fldcw clobberedControlWord
    movl $-1, %eax
    ret $8

    .data
    .balign 4
probeRecordSlot:
    .long 0
clobberedControlWord:
    .word 0x0C7F
    .text
)");

void PrintTo(const ExportCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

namespace {

// A caller's double that the export must leave alone: a signalling NaN, which any trip through
// the x87 unit would turn quiet.
constexpr uint64_t kUntouchedBits = 0x7FF4C0FFEE0000A5ULL;

uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double DoubleOf(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// esp before the pushes, less the 8 bytes pushed, is where a callee that removes nothing leaves it.
uint32_t BytesRemoved(const ProbeRecord& record) {
    return record.espAfterReturn - (record.espBeforePush - 8u);
}

int32_t __cdecl CdeclCallee(const char* expression, double* result) {
    *result = static_cast<double>(std::strlen(expression));
    return 77;
}

class OrrinDll : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryA("Orrin.dll");
        ASSERT_NE(module_, nullptr) << "LoadLibraryA failed with error " << GetLastError();
        byName_ = reinterpret_cast<AnyFunction>(GetProcAddress(module_, "Orrin"));
        byOrdinal_ = reinterpret_cast<AnyFunction>(GetProcAddress(module_, MAKEINTRESOURCEA(1)));
    }

    static void TearDownTestSuite() {
        if (module_ != nullptr) FreeLibrary(module_);
        module_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(module_, nullptr);
        ASSERT_NE(byName_, nullptr) << "no export named Orrin";
    }

    static OrrinFunction Export() { return reinterpret_cast<OrrinFunction>(byName_); }

    static HMODULE module_;
    static AnyFunction byName_;
    static AnyFunction byOrdinal_;
};

HMODULE OrrinDll::module_ = nullptr;
AnyFunction OrrinDll::byName_ = nullptr;
AnyFunction OrrinDll::byOrdinal_ = nullptr;

TEST_F(OrrinDll, NameAndOrdinalOneBindTheSameExportAndNothingDecorated) {
    EXPECT_EQ(byOrdinal_, byName_);
    EXPECT_EQ(GetProcAddress(module_, "Orrin@8"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, "_Orrin@8"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(2)), nullptr);
}

std::string VersionString(const std::vector<char>& info, const char* key) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return "<no translation>";
    }
    char path[96];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s",
                  static_cast<unsigned>(translation->language),
                  static_cast<unsigned>(translation->codePage), key);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &length) ||
        length == 0) {
        return "<missing>";
    }
    return std::string(value);
}

TEST_F(OrrinDll, VersionResourceSays1_0_0_1) {
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(module_, path, sizeof path), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.1");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.1");
    EXPECT_EQ(VersionString(info, "ProductName"), "Orrin");
}

// The probe itself, against callees whose behaviour is known.
TEST(CallProbe, MeasuresWhatTheCalleeRemovesAndRestores) {
    double result = 0;
    ProbeRecord cdeclRecord{};
    EXPECT_EQ(
        OrrinProbeCall(reinterpret_cast<AnyFunction>(&CdeclCallee), "12345", &result, &cdeclRecord),
        77);
    EXPECT_EQ(result, 5.0);
    EXPECT_EQ(BytesRemoved(cdeclRecord), 0u);
    EXPECT_EQ(cdeclRecord.ebxAfter, kProbeEbx);
    EXPECT_EQ(cdeclRecord.esiAfter, kProbeEsi);
    EXPECT_EQ(cdeclRecord.ediAfter, kProbeEdi);
    EXPECT_EQ(cdeclRecord.ebpAfter, cdeclRecord.ebpBefore);
    EXPECT_EQ(cdeclRecord.controlWordAfter, cdeclRecord.controlWordBefore);

    ProbeRecord clobbered{};
    EXPECT_EQ(OrrinProbeCall(&OrrinProbeClobberingCallee, "", &result, &clobbered), -1);
    EXPECT_EQ(BytesRemoved(clobbered), 8u);
    EXPECT_NE(clobbered.ebxAfter, kProbeEbx);
    EXPECT_NE(clobbered.esiAfter, kProbeEsi);
    EXPECT_NE(clobbered.ediAfter, kProbeEdi);
    EXPECT_NE(clobbered.ebpAfter, clobbered.ebpBefore);
    EXPECT_NE(clobbered.controlWordAfter, clobbered.controlWordBefore);

    uint16_t controlWord = 0;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    EXPECT_EQ(controlWord, clobbered.controlWordBefore) << "the probe restores the control word";
}

class OrrinCase : public OrrinDll, public testing::WithParamInterface<ExportCase> {
   protected:
    // The caller's double after the call: the value bits on STATUS_OK, else the caller's own.
    static uint64_t ExpectedBits(const ExportCase& row) {
        return row.status == STATUS_OK ? BitsOf(row.value) : kUntouchedBits;
    }
};

TEST_P(OrrinCase, ThroughTheStdcallPointer) {
    const ExportCase& row = GetParam();
    double result = DoubleOf(kUntouchedBits);
    EXPECT_EQ(Export()(row.text, &result), row.status);
    EXPECT_EQ(BitsOf(result), ExpectedBits(row)) << "value " << result;
}

TEST_P(OrrinCase, KeepsTheStdcallContract) {
    const ExportCase& row = GetParam();
    double result = DoubleOf(kUntouchedBits);
    ProbeRecord record{};
    EXPECT_EQ(OrrinProbeCall(byName_, row.text, &result, &record), row.status);
    EXPECT_EQ(BitsOf(result), ExpectedBits(row));
    EXPECT_EQ(BytesRemoved(record), 8u) << "stdcall: the callee removes its two arguments";
    EXPECT_EQ(record.ebxAfter, kProbeEbx);
    EXPECT_EQ(record.esiAfter, kProbeEsi);
    EXPECT_EQ(record.ediAfter, kProbeEdi);
    EXPECT_EQ(record.ebpAfter, record.ebpBefore);
    EXPECT_EQ(record.controlWordAfter, record.controlWordBefore);
}

// A host may leave the x87 unit at a lower precision or another rounding (Direct3D sets single
// precision, the Microsoft C runtime double): the operands must still read as the nearest double,
// as they do on x86-64. The expected values are the compiler's own reading of each literal.
struct X87Setting {
    const char* name;
    uint16_t controlWord;
};

class OrrinUnderHostX87 : public OrrinDll, public testing::WithParamInterface<X87Setting> {};

TEST_P(OrrinUnderHostX87, ReadsEveryRunAsTheNearestDouble) {
    struct Row {
        const char* text;
        double value;
    };
    static const Row rows[] = {
        {"99999999#", 99999999.0},
        {"16777217#", 16777217.0},
        {"123456789*1#", 123456789.0},
        {"9007199254740993#", 9007199254740993.0},
        {"9007199254740995#", 9007199254740995.0},
        {"123456789012345679#", 123456789012345679.0},
        {"9223372036854775809#", 9223372036854775809.0},
        {"9223372036854776833#", 9223372036854776833.0},
        {"9999999999999999999#", 9999999999999999999.0},
        {"18446744073709549568+0#", 18446744073709549568.0},
        {"1234567890123456789-1#", 1234567890123456789.0 - 1.0},
    };
    const uint16_t wanted = GetParam().controlWord;
    for (const Row& row : rows) {
        double result = DoubleOf(kUntouchedBits);
        uint16_t before = 0;
        uint16_t after = 0;
        asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(before) : "m"(wanted));
        const int32_t status = Export()(row.text, &result);
        asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(after) : "m"(before));
        EXPECT_EQ(status, STATUS_OK) << row.text;
        EXPECT_EQ(BitsOf(result), BitsOf(row.value)) << row.text << " read as " << result;
        EXPECT_EQ(after, wanted) << "the caller's control word must come back as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(ControlWords, OrrinUnderHostX87,
                         testing::Values(X87Setting{"Extended", 0x037F},
                                         X87Setting{"Double", 0x027F},
                                         X87Setting{"Single", 0x007F},
                                         X87Setting{"DoubleTowardZero", 0x0E7F}),
                         [](const testing::TestParamInfo<X87Setting>& param) {
                             return std::string(param.param.name);
                         });

// What a host may leave in the x87 control word and in MXCSR before it calls: the export must
// give the same values as under the defaults, let no trap out, and hand both words back as they
// were. Each row is the pair of words that _controlfp(value, mask) leaves (it sets both units),
// written out, so the row does not rest on the C runtime's mapping; the flush-to-zero modes are
// MXCSR's alone.
struct HostWords {
    const char* name;
    uint16_t x87;
    uint32_t mxcsr;
};

void PrintTo(const HostWords& host, std::ostream* out) { *out << host.name; }

constexpr HostWords kHostWords[] = {
    {"Single", 0x007F, 0x1F80},            // _PC_24, what Direct3D leaves
    {"Extended", 0x037F, 0x1F80},          // _PC_64, the MinGW start-up default
    {"TowardZero", 0x0E7F, 0x7F80},        // _RC_CHOP
    {"Up", 0x0A7F, 0x5F80},                // _RC_UP
    {"Down", 0x067F, 0x3F80},              // _RC_DOWN
    {"OverflowTraps", 0x0277, 0x1B80},     // _EM_OVERFLOW cleared
    {"InvalidTraps", 0x027E, 0x1F00},      // _EM_INVALID cleared
    {"ZeroDivideTraps", 0x027B, 0x1D80},   // _EM_ZERODIVIDE cleared
    {"UnderflowTraps", 0x026F, 0x1780},    // _EM_UNDERFLOW cleared
    {"InexactTraps", 0x025F, 0x0F80},      // _EM_INEXACT cleared
    {"DenormalTraps", 0x027D, 0x1E80},     // _EM_DENORMAL cleared
    {"FlushToZero", 0x027F, 0x9FC0},       // MXCSR's FTZ and DAZ
    {"SingleUpAllTraps", 0x0840, 0xC040},  // all of it at once, FTZ and DAZ too
};

// The exception flags, which record what happened rather than set anything, and the x87
// exception masks, which sit in the same low six bits of the control word.
constexpr uint32_t kMxcsrFlags = 0x3F;
constexpr uint16_t kX87Flags = 0x3F;
constexpr uint16_t kX87Masks = 0x3F;

// Floating-point exceptions raised while it is installed are counted, and the trapping context
// gets every exception masked, so the faulting instruction runs again quietly: a trap out of the
// export is then a failed check rather than the end of the test program.
class TrapCounter {
   public:
    TrapCounter() : handler_(AddVectoredExceptionHandler(1, &Count)) { traps_ = 0; }
    ~TrapCounter() { RemoveVectoredExceptionHandler(handler_); }
    TrapCounter(const TrapCounter&) = delete;
    TrapCounter& operator=(const TrapCounter&) = delete;

    static int traps() { return traps_; }
    static DWORD lastCode() { return lastCode_; }

   private:
    static LONG CALLBACK Count(EXCEPTION_POINTERS* info) {
        const DWORD code = info->ExceptionRecord->ExceptionCode;
        const bool x87 = code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW;
        const bool sse = code == STATUS_FLOAT_MULTIPLE_FAULTS || code == STATUS_FLOAT_MULTIPLE_TRAPS;
        if (!x87 && !sse) return EXCEPTION_CONTINUE_SEARCH;
        ++traps_;
        lastCode_ = code;
        CONTEXT* context = info->ContextRecord;
        if ((context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
            context->FloatSave.ControlWord |= kX87Masks;
            context->FloatSave.StatusWord &= ~0x80FFu;  // flags, summary and busy bits
        }
        if ((context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
            // The FXSAVE image: control word at 0, status word at 2, MXCSR at 24.
            BYTE* image = context->ExtendedRegisters;
            uint16_t word;
            std::memcpy(&word, image, sizeof word);
            word = static_cast<uint16_t>(word | kX87Masks);
            std::memcpy(image, &word, sizeof word);
            std::memcpy(&word, image + 2, sizeof word);
            word = static_cast<uint16_t>(word & ~0x80FFu);
            std::memcpy(image + 2, &word, sizeof word);
            uint32_t mxcsr;
            std::memcpy(&mxcsr, image + 24, sizeof mxcsr);
            mxcsr = (mxcsr | 0x1F80u) & ~kMxcsrFlags;
            std::memcpy(image + 24, &mxcsr, sizeof mxcsr);
        }
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    PVOID handler_;
    static int traps_;
    static DWORD lastCode_;
};

int TrapCounter::traps_ = 0;
DWORD TrapCounter::lastCode_ = 0;

struct WordsSeen {
    uint16_t x87 = 0;
    uint16_t x87Status = 0;
    uint32_t mxcsr = 0;
};

// Calls the export with the host's words in place and reads them back at once; nothing between
// the setting and the reading uses floating point, and the test's own words are put back after.
int32_t CallUnder(OrrinFunction function, const HostWords& host, const char* text, double* result,
                  WordsSeen* seen) {
    uint16_t ownX87 = 0;
    uint32_t ownMxcsr = 0;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(ownX87), "=m"(ownMxcsr));
    asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(host.x87), "m"(host.mxcsr) : "memory");
    const int32_t status = function(text, result);
    asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2"
                 : "=m"(seen->x87), "=m"(seen->x87Status), "=m"(seen->mxcsr)
                 :
                 : "memory");
    asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(ownX87), "m"(ownMxcsr) : "memory");
    return status;
}

// The long runs around 2^1024: halfway between the largest double and 2^1024, one below it, and
// the largest double itself.
const char kHalfwayPastLargest[] =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276475"
    "09466490179775872070963302864166928879109465555478519404026306574886715058206819"
    "08902000708383676273854845817711531764475730270069855571366959622842914819860834"
    "936475292719074168444365510704342711559699508093042880177904174497792";
const char kJustBelowHalfwayPastLargest[] =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276475"
    "09466490179775872070963302864166928879109465555478519404026306574886715058206819"
    "08902000708383676273854845817711531764475730270069855571366959622842914819860834"
    "936475292719074168444365510704342711559699508093042880177904174497791";
const char kLargest[] =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853"
    "87605895586327668781715404589535143824642343213268894641827684675467035375169860"
    "49910576551282076245490090389328944075868508455133942304583236903222948165808559"
    "332123348274797826204144723168738177180919299881250404026184124858368";

class OrrinUnderHostWords : public OrrinDll, public testing::WithParamInterface<HostWords> {};

TEST_P(OrrinUnderHostWords, GivesTheDefaultValuesTrapsNothingAndHandsTheWordsBack) {
    struct Row {
        std::string text;
        int32_t status;
        uint64_t bits;  // the caller's double afterwards
    };
    const std::string huge(400, '9');
    const std::string tenTo308 = "1" + std::string(308, '0');
    std::string product;
    for (int i = 0; i < 40; ++i) product += "99999999*";
    product += "99999999#";
    // Expected values are the exact integers, or the correctly rounded doubles worked out with
    // exact rational arithmetic, as hexadecimal literals.
    const Row rows[] = {
        {"00000000000000000000123456789#", STATUS_OK, BitsOf(123456789.0)},
        {"9007199254740993#", STATUS_OK, BitsOf(0x1p+53)},
        {"9007199254740995#", STATUS_OK, BitsOf(0x1.0000000000002p+53)},
        {"0000000000000000000009007199254740993#", STATUS_OK, BitsOf(0x1p+53)},
        {"0000000000000000000009007199254740995#", STATUS_OK, BitsOf(0x1.0000000000002p+53)},
        {"123456789012345678901234567890#", STATUS_OK, BitsOf(0x1.8ee90ff6c373ep+96)},
        {"18446744073709551615#", STATUS_OK, BitsOf(0x1p+64)},
        // (2^53 + 1) * 2^20 and (2^53 + 3) * 2^20, halfway between two doubles, and one off.
        {"9444732965739291475968#", STATUS_OK, BitsOf(0x1p+73)},
        {"9444732965739291475969#", STATUS_OK, BitsOf(0x1.0000000000001p+73)},
        {"9444732965739293573120#", STATUS_OK, BitsOf(0x1.0000000000002p+73)},
        {"9444732965739293573119#", STATUS_OK, BitsOf(0x1.0000000000001p+73)},
        // 2^128 + 2^75, halfway, decided by a bit far below the top 64.
        {"340282366920938501242306470388929921024#", STATUS_OK, BitsOf(0x1p+128)},
        {"340282366920938501242306470388929921025#", STATUS_OK, BitsOf(0x1.0000000000001p+128)},
        {std::string(kHalfwayPastLargest) + "#", STATUS_OK, 0x7FF0000000000000u},
        {std::string(kJustBelowHalfwayPastLargest) + "#", STATUS_OK, 0x7FEFFFFFFFFFFFFFu},
        {std::string(kLargest) + "#", STATUS_OK, 0x7FEFFFFFFFFFFFFFu},
        {tenTo308 + "#", STATUS_OK, BitsOf(0x1.1ccf385ebc8a0p+1023)},
        {"1" + std::string(309, '0') + "#", STATUS_OK, 0x7FF0000000000000u},
        {"1/20000#", STATUS_OK, BitsOf(0x1.a36e2eb1c432dp-15)},
        {"1/3#", STATUS_OK, BitsOf(0x1.5555555555555p-2)},
        {"2/3#", STATUS_OK, BitsOf(0x1.5555555555555p-1)},
        {"1-1#", STATUS_OK, 0},  // +0: rounding down would make it -0
        // Overflow, invalid (x86's default NaN for infinity minus infinity), a subnormal
        // quotient and a subnormal operand.
        {product, STATUS_OK, 0x7FF0000000000000u},
        {huge + "-" + huge + "#", STATUS_OK, 0xFFF8000000000000u},
        {"1/" + tenTo308 + "#", STATUS_OK, BitsOf(0x0.730d67819e8d2p-1022)},
        {"(1/" + tenTo308 + ")*10#", STATUS_OK, BitsOf(0x1.1fa182c40c60dp-1020)},
        {"7/0#", STATUS_DIV_ZERO, kUntouchedBits},
        {"7/(0*(0-1))#", STATUS_DIV_ZERO, kUntouchedBits},
    };
    const HostWords& host = GetParam();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << '"' << row.text.substr(0, 40) << "\", "
                                        << row.text.size() << " bytes");
        double result = DoubleOf(kUntouchedBits);
        WordsSeen seen;
        int32_t status;
        int traps;
        {
            const TrapCounter counter;
            status = CallUnder(Export(), host, row.text.c_str(), &result, &seen);
            traps = TrapCounter::traps();
        }
        EXPECT_EQ(traps, 0) << "exception 0x" << std::hex << TrapCounter::lastCode();
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(BitsOf(result), row.bits) << std::hexfloat << result;
        EXPECT_EQ(seen.x87, host.x87) << "the caller's x87 control word must come back";
        EXPECT_EQ(seen.mxcsr & ~kMxcsrFlags, host.mxcsr) << "and so must its MXCSR";
        // A flag left set under an unmasked exception would trap at the caller's next x87 step.
        EXPECT_EQ(seen.x87Status & kX87Flags, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, OrrinUnderHostWords, testing::ValuesIn(kHostWords),
                         [](const testing::TestParamInfo<HostWords>& param) {
                             return std::string(param.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(ExportCases, OrrinCase, testing::ValuesIn(kExportCases),
                         [](const testing::TestParamInfo<ExportCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
