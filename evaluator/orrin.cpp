// The export and the module state. Each call starts from empty stacks, so a failed call never
// affects the next one.
#include <cstring>

#include "orrin_internal.h"

int32_t g_status = STATUS_RUNNING;
const char* g_expression = nullptr;
const char* g_cursor = nullptr;
double g_result = 0.0;

extern "C" ORRIN_API int32_t ORRIN_CALL Orrin(const char* expression, double* result) noexcept {
    try {
        g_status = STATUS_RUNNING;
        const int32_t status = EvaluateFresh(expression);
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
