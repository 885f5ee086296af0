// A library whose static initialiser throws, so loading it raises a C++ exception inside the
// system loader. It exports an Orrin that answers 42, which must never be called: the loader
// keeps the object half-initialised and would give it back at the next attempt.
#include <cstdint>
#include <stdexcept>

namespace {

struct ThrowsWhenBuilt {
    ThrowsWhenBuilt() { throw std::runtime_error("initialiser failed"); }
};

const ThrowsWhenBuilt g_throws;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Orrin(const char*, double* result) {
    *result = 42.0;
    return 1;
}
