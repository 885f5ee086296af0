// Has the right export, but its code needs a function that no library provides: a loader that
// binds lazily only finds out when the export is called.
#include <cstdint>

extern "C" int32_t TesselHostileMissingFunction(const char* expression);

extern "C" __attribute__((visibility("default"))) int32_t Orrin(const char* expression,
                                                                double* result) noexcept {
    *result = 1.0;
    return TesselHostileMissingFunction(expression);
}
