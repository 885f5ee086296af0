// Stands in for the evaluation library: returns the expression's leading integer as the status
// ("3#" gives 3, "-1#" gives -1) and always writes 42 to the result, so that the window's
// handling of a status it does not know can be seen.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int32_t Orrin(const char* expression,
                                                                double* result) noexcept {
    *result = 42.0;
    return static_cast<int32_t>(std::strtol(expression, nullptr, 10));
}
