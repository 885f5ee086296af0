// Feeds arbitrary bytes, ended by a NUL, to the evaluator and to its oracle, a plain reading of
// the same rules with linked stacks, and aborts on any difference: status, the bits written, the last value
// or where the scan stopped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "oracle_internal.h"
#include "orrin_internal.h"

namespace {

std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A block of the text's exact size, so that a read past its NUL is caught.
    const std::unique_ptr<char[]> text(new char[size + 1]);
    if (size != 0) std::memcpy(text.get(), data, size);
    text[size] = '\0';

    constexpr std::uint64_t kSentinel = 0x7FF8DEADBEEF1234u;
    double oracleResult;
    double result;
    std::memcpy(&oracleResult, &kSentinel, sizeof oracleResult);
    std::memcpy(&result, &kSentinel, sizeof result);
    const std::int32_t oracleStatus = orrin_oracle::Orrin(text.get(), &oracleResult);
    const std::ptrdiff_t oracleStop = orrin_oracle::g_cursor - text.get();
    const std::int32_t status = Orrin(text.get(), &result);
    const std::ptrdiff_t stop = g_cursor - text.get();
    if (status != oracleStatus || BitsOf(result) != BitsOf(oracleResult) ||
        BitsOf(g_result) != BitsOf(orrin_oracle::g_result) || stop != oracleStop) {
        std::abort();
    }
    return 0;
}
