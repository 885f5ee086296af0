// Feeds arbitrary bytes, ended by a NUL, to the export and aborts on any outcome the export must
// never have: an unknown status, or the caller's double touched by a call that did not succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orrin/orrin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(size + 1, '\0');
    if (size != 0) std::memcpy(text.data(), data, size);

    constexpr std::uint64_t kSentinel = 0x7FF8DEADBEEF1234u;
    double result;
    std::memcpy(&result, &kSentinel, sizeof result);
    const std::int32_t status = Orrin(text.data(), &result);

    std::uint64_t bits;
    std::memcpy(&bits, &result, sizeof bits);
    switch (status) {
        case STATUS_OK:
            break;
        case STATUS_RUNNING:
        case STATUS_DIV_ZERO:
        case STATUS_PAREN_MISMATCH:
        case STATUS_OPERAND_MISMATCH:
            if (bits != kSentinel) std::abort();
            break;
        default:
            std::abort();
    }
    return 0;
}
