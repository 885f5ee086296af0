// A library whose export throws a C++ exception out of every call.
#include <cstdint>
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) int32_t Orrin(const char*, double*) {
    throw std::runtime_error("evaluation failed");
}
