// The evaluator against the oracle, its own earlier version: on every text the same status, the
// same bits written to the caller, the same last value and the same place where the scan stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "differential_texts.h"
#include "export_check.h"
#include "oracle_internal.h"
#include "orrin_internal.h"

namespace {

// ORRIN_DIFFERENTIAL_COUNT raises the count for a longer run by hand.
std::uint64_t TextCount() {
    const char* count = std::getenv("ORRIN_DIFFERENTIAL_COUNT");
    return count != nullptr ? std::strtoull(count, nullptr, 10) : 1000000;
}

struct Outcome {
    int32_t status;
    std::uint64_t written;
    std::uint64_t last;
    std::ptrdiff_t stop;
};

// Each text is copied to a heap block of its exact size, so that the sanitizers see any read past
// its NUL.
template <typename Call>
Outcome Run(Call call, const std::string& text, const char* const& cursor, const double& last) {
    const std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    double result;
    std::memcpy(&result, &kSentinels[1], sizeof result);
    Outcome outcome{};
    outcome.status = call(copy.get(), &result);
    outcome.written = BitsOf(result);
    outcome.last = BitsOf(last);
    outcome.stop = cursor - copy.get();
    return outcome;
}

void ExpectSame(const std::string& text) {
    const Outcome oracle = Run(orrin_oracle::Orrin, text, orrin_oracle::g_cursor,
                               orrin_oracle::g_result);
    const Outcome library = Run(Orrin, text, g_cursor, g_result);
    if (oracle.status != library.status || oracle.written != library.written ||
        oracle.last != library.last || oracle.stop != library.stop) {
        ADD_FAILURE() << "\"" << text.substr(0, 200) << "\" (" << text.size() << " bytes): oracle "
                      << oracle.status << ", " << std::hex << oracle.written << ", " << oracle.last
                      << std::dec << ", stop " << oracle.stop << "; library " << library.status
                      << ", " << std::hex << library.written << ", " << library.last << std::dec
                      << ", stop " << library.stop;
    }
}

TEST(Differential, RandomAndGrammarBuiltTexts) {
    DifferentialTexts texts(20261224);
    const std::uint64_t count = TextCount();
    for (std::uint64_t i = 0; i < count && !HasFailure(); ++i) ExpectSame(texts.Next());
}

// Shapes the generator rarely builds: long and deep texts, and runs that end at every offset of
// an eight-byte word, near the start and the end of the text.
TEST(Differential, LongDeepAndWordEdgeTexts) {
    std::string texts[] = {
        std::string(100000, '(') + "1" + std::string(100000, ')') + "#",
        std::string(100000, '(') + "#",
        std::string(50000, ')') + "#",
        "1" + std::string(20000, '+') + "#",
        std::string(5000, '1') + "#",
    };
    for (const std::string& text : texts) ExpectSame(text);
    // Infinities and the NaNs they make: the sign of each NaN must come through as well.
    const std::string huge(400, '9');
    for (const std::string& text :
         {huge + "-" + huge + "#", "0-(" + huge + "-" + huge + ")#", "1*(" + huge + "-" + huge + ")#",
          "0*" + huge + "-1#", "1-0*" + huge + "#", "(" + huge + "-" + huge + ")/7#",
          "7-(0*" + huge + ")*2#", huge + "/" + huge + "#", "1/(" + huge + "*0)#"}) {
        ExpectSame(text);
    }
    std::string chain;
    for (int i = 0; i < 20000; ++i) chain += std::to_string(i % 997) + "+-*/"[i % 4];
    ExpectSame(chain + "1#");
    for (int digits = 1; digits <= 40; ++digits) {
        const std::string run(static_cast<std::size_t>(digits), '7');
        for (const char* before : {"", "1+", "(12)*", "123456+"}) {
            for (const char* after : {"", "#", "+1#", ")#", "(#", " 5#", ":#"}) {
                ExpectSame(before + run + after);
            }
        }
    }
}

}  // namespace
