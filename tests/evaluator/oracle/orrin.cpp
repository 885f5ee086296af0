// The export and the module state. Each call starts from empty stacks, so a failed call never
// affects the next one.
#include <cstring>

#include "oracle_internal.h"

namespace orrin_oracle {

int32_t g_status = STATUS_RUNNING;
const char* g_expression = nullptr;
const char* g_cursor = nullptr;
double g_result = 0.0;

int32_t Orrin(const char* expression, double* result) noexcept {
    try {
        g_status = STATUS_RUNNING;
        ResetStacks();
        g_expression = expression;
        EvaluateExpression(g_expression);
        if (g_status == STATUS_OUT_OF_MEMORY) g_status = STATUS_RUNNING;
        if (g_status == STATUS_OK) std::memcpy(result, &g_result, sizeof g_result);
        return g_status;
    } catch (...) {
        g_status = STATUS_RUNNING;
        return g_status;
    }
}

}  // namespace orrin_oracle
