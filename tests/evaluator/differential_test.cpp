// The evaluator against the oracle, a plain reading of the same rules with linked stacks, one
// node per push and one byte at a time: on every text the same status, the same bits written to
// the caller, the same last value and the same place where the scan stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "differential_texts.h"
#include "digit_words.h"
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
    // What a successful call leaves on top of each stack: whether there is anything, and what.
    bool operandLeft;
    std::uint64_t operandOnTop;
    bool operatorLeft;
    char operatorOnTop;
};

// The tops after a successful call; a failed one stops wherever the scan was, which the two
// evaluators reach by different ways and which the next call's reset discards.
template <typename OperandTop, typename OperatorTop>
void ReadTops(Outcome& outcome, OperandTop* operandTop, OperatorTop* operatorTop) {
    if (outcome.status != STATUS_OK) return;
    outcome.operandLeft = operandTop != nullptr;
    if (operandTop != nullptr) outcome.operandOnTop = BitsOf(operandTop->value);
    outcome.operatorLeft = operatorTop != nullptr;
    if (operatorTop != nullptr) outcome.operatorOnTop = operatorTop->symbol;
}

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

::testing::Message Describe(const Outcome& o) {
    ::testing::Message m;
    m << o.status << ", " << std::hex << o.written << ", " << o.last << std::dec << ", stop "
      << o.stop;
    if (o.status == STATUS_OK) {
        m << ", operand on top " << (o.operandLeft ? "" : "none ") << std::hex << o.operandOnTop
          << std::dec << ", operator on top " << (o.operatorLeft ? o.operatorOnTop : '-');
    }
    return m;
}

// The fast path called directly, as the export calls it after its reset, so that short texts,
// which the export hands to the scan at once, go through it too. A text it refuses goes the
// export's way: a short one to the scan, a long one to the fast path again, then the scan.
int32_t FastPathThenScan(const char* text, double* result) noexcept {
    g_status = STATUS_RUNNING;
    ResetStacks();
    g_expression = text;
    if (!EvaluateWellFormed(text, BoundsOf(text, std::strlen(text)))) {
        EvaluateExpression(text);
        if (g_status == STATUS_OUT_OF_MEMORY) return STATUS_RUNNING;
    }
    if (g_status == STATUS_OK) *result = g_result;
    return g_status;
}

bool Differs(const Outcome& a, const Outcome& b) {
    return a.status != b.status || a.written != b.written || a.last != b.last ||
           a.stop != b.stop || a.operandLeft != b.operandLeft ||
           a.operandOnTop != b.operandOnTop || a.operatorLeft != b.operatorLeft ||
           a.operatorOnTop != b.operatorOnTop;
}

void ExpectSame(const std::string& text) {
    Outcome oracle = Run(orrin_oracle::Orrin, text, orrin_oracle::g_cursor,
                         orrin_oracle::g_result);
    ReadTops(oracle, orrin_oracle::g_operandTop, orrin_oracle::g_operatorTop);
    Outcome direct = Run(FastPathThenScan, text, g_cursor, g_result);
    ReadTops(direct, g_operandTop, g_operatorTop);
    if (Differs(oracle, direct)) {
        ADD_FAILURE() << "\"" << text.substr(0, 200) << "\" (" << text.size() << " bytes): oracle "
                      << Describe(oracle) << "; fast path, then the scan " << Describe(direct);
    }
    Outcome library = Run(Orrin, text, g_cursor, g_result);
    ReadTops(library, g_operandTop, g_operatorTop);
    if (Differs(oracle, library)) {
        ADD_FAILURE() << "\"" << text.substr(0, 200) << "\" (" << text.size() << " bytes): oracle "
                      << Describe(oracle) << "; library " << Describe(library);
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

// A well-formed expression of about `bytes` bytes: operands of one to eight digits, all four
// operators, groups up to three deep, no divisor zero.
std::string WellFormed(std::size_t bytes, std::uint32_t seed) {
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::string text;
    int depth = 0;
    while (text.size() < bytes || depth > 0) {
        while (depth < 3 && text.size() < bytes && next(4) == 0) {
            text += '(';
            ++depth;
        }
        const std::uint32_t digits = 1 + next(8);
        text += static_cast<char>('1' + next(9));
        for (std::uint32_t i = 1; i < digits; ++i) text += static_cast<char>('0' + next(10));
        while (depth > 0 && (text.size() >= bytes || next(3) == 0)) {
            text += ')';
            --depth;
        }
        if (text.size() >= bytes && depth == 0) break;
        text += "+-*/"[next(4)];
    }
    return text;
}

// Every cause for the fast path to hand a text back, at the start, in the middle and at the end of
// long well-formed texts: each operator in turn replaced by a piece that breaks the text's shape.
TEST(Differential, EachFallbackAtTheStartMiddleAndEndOfLongTexts) {
    const char* const pieces[] = {
        "++", "+ ", " +", "+x", "+\x80", ":", "+:", ")(", ")+(", "(", "+(", ")+", "+()+", "+)",
        "/0*", "/00000000*", "/(3-3)*", "/((0-1)*0)+", "/(0*7)-", "*0/0+", "#", "#+*", "# ", "#(",
        "+#", "\t", "+1(", "+(1)2+", ")", "+(+", "/0#"};
    for (const std::size_t bytes : {300u, 5000u}) {
        const std::string body = WellFormed(bytes, static_cast<std::uint32_t>(bytes));
        ExpectSame(body + "#");
        std::vector<std::size_t> operators;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (std::strchr("+-*/", body[i]) != nullptr) operators.push_back(i);
        }
        ASSERT_GE(operators.size(), 3u);
        for (const std::size_t at :
             {operators.front(), operators[operators.size() / 2], operators.back()}) {
            for (const char* piece : pieces) {
                ExpectSame(body.substr(0, at) + piece + body.substr(at + 1) + "#");
            }
            ExpectSame(body.substr(0, at));  // the NUL before any "#"
            ExpectSame(body.substr(0, at) + "#");
        }
        for (const char* before : {"+", "-", ")", " ", "(", "((", "#", "0/"}) {
            ExpectSame(before + body + "#");
        }
        for (const char* after : {"", ")", "(", "+", "*(", ") ", "#+*2", "#+2#", "#)", "#(", "#1",
                                  "# ", "##", "/0", "/(1-1)", "*0"}) {
            ExpectSame(body + after + "#");
            ExpectSame(body + "#" + after);
        }
    }
}

// Zero divisors, some of them in terms whose value would not have mattered.
TEST(Differential, ZeroDivisorsThatCancel) {
    for (const char* text :
         {"0*(1/0)#", "(1/0)*0#", "5-5/0#", "0/5#", "0/0#", "(0-0)/(0*1)#", "1/(0-0)#",
          "1/((0-1)*0)#", "1/(1-1+0)#", "2/(1/3-1/3)#", "1/(0*7)#", "(1/(3-3))*0+1#",
          "1-1/(2-2)+1#", "1/(2*(3-3))#", "1/(0-(0-0))#", "7/(0/5)#", "7/((0-5)/(0-0+1)*0)#",
          "8/2/(4-4)#", "8/(2/2-1)/4#", "1+2*3/(4-4)*5-6#", "1/0+(#", "1/0)#", "1/0#+*",
          "3/((0-1)*0)#"}) {
        ExpectSame(text);
    }
}

std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Deep nesting ended in every way; runs of "(" whose inner levels are left one at a time.
TEST(Differential, DeepNestingWithEachEnding) {
    constexpr std::size_t kDepth = 100000;
    const std::string open(kDepth, '(');
    const std::string close(kDepth, ')');
    const std::string half(kDepth / 2, ')');
    for (const std::string& text :
         {open + "1" + close + "#", open + "1" + close + ")#", open + "1" + close.substr(1) + "#",
          open + "1" + close, open + "1" + close + "+2#", open + "1" + close + "/0#",
          open + "1" + half + "+2" + half + "#", open + "1" + half + "*(3-3)" + half + "#",
          open + "1" + half + "/(3-3)" + half + "#", open + "1" + half + ")(" + half + "#",
          open + "1" + half + "+" + half + "#", open + "#", open + ")" + close + "#",
          open + "+1" + close + "#", "1+" + open + "2" + close + "*3#",
          Repeat("(1+", kDepth / 10) + "1" + Repeat(")", kDepth / 10) + "#",
          Repeat("(1+", kDepth / 10) + "1" + Repeat(")", kDepth / 10 - 1) + "#",
          Repeat("((2)*", 1000) + "1" + Repeat(")", 1000) + "#"}) {
        ExpectSame(text);
    }
    for (const char* text :
         {"((1))#", "((1)+2)#", "(((1)+2)*3)#", "((((1)+2)*3)/4)-5#", "((1)+(((2)))*3)#",
          "(((1)))+(((2)))#", "((1)+((2)+3))#", "((((((((1+2)*3-4)/5+6)*7-8)/9+10)*11-12)/13+14)#",
          "((1)/(2))/((3))#", "(((1))#", "((1)))#", "((1)2)#", "(((1)+)#", "((1)(2))#"}) {
        ExpectSame(text);
    }
}

// Digit runs at every offset from a word's start, of every length up to two words and past the
// integer reader's reach, in texts of every short length.
TEST(Differential, DigitRunsAcrossWords) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (const std::string& prefix : {std::string(offset, '('), Repeat("1+", offset / 2) +
                                                                         std::string(offset % 2, '(')}) {
            for (std::size_t digits = 1; digits <= 21; ++digits) {
                std::string run(digits, '9');
                run[0] = static_cast<char>('1' + digits % 9);
                const std::size_t opened = static_cast<std::size_t>(
                    std::count(prefix.begin(), prefix.end(), '('));
                const std::string closes(opened, ')');
                for (const char* after : {"#", "+1#", "/7#", "", " #", "*12345678#"}) {
                    ExpectSame(prefix + run + closes + after);
                }
            }
        }
    }
}

// Every digit at every place of runs of one to eight digits, which a word's digits are summed
// from in pairs, fours and the eight: a weight or a lane out of place changes the value. The
// product in front makes each text long enough for the export's fast path, and keeps all exact.
TEST(Differential, EveryDigitAtEveryPlaceOfAWord) {
    for (std::size_t length = 1; length <= 8; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (char digit = '0'; digit <= '9'; ++digit) {
                std::string run;
                for (std::size_t i = 0; i < length; ++i) {
                    run += static_cast<char>('0' + (i * 7 + length) % 10);
                }
                run[place] = digit;
                ExpectSame("12345678*87654321-" + run + "+1-1#");
                ExpectSame("(" + run + ")/3-2*(" + run + "+" + run + ")+12345678#");
            }
        }
    }
}

#if defined(__unix__)
// Texts whose NUL is the last byte of a page with an unreadable page behind it, so that any read
// past the NUL faults, sanitizers or not.
class PageEnd {
public:
    PageEnd() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* memory = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (memory == MAP_FAILED) return;
        base_ = static_cast<char*>(memory);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            munmap(base_, 2 * page_);
            base_ = nullptr;
        }
    }
    ~PageEnd() {
        if (base_ != nullptr) munmap(base_, 2 * page_);
    }
    bool Ready() const { return base_ != nullptr; }
    std::size_t Page() const { return page_; }
    // The text placed so that its NUL ends the readable page.
    const char* Place(const std::string& text) {
        char* start = base_ + page_ - (text.size() + 1);
        std::memcpy(start, text.c_str(), text.size() + 1);
        return start;
    }

private:
    std::size_t page_;
    char* base_ = nullptr;
};

TEST(Differential, TextsEndingAtAPageEnd) {
    PageEnd page;
    ASSERT_TRUE(page.Ready());
    std::vector<std::string> texts;
    for (std::size_t digits = 1; digits <= 24; ++digits) {
        const std::string run(digits, '7');
        for (const char* before : {"", "1+", "(", "((1)*", "12345678/"}) {
            for (const char* after : {"", "#", ")#", "+", "(", "#1", "# "}) {
                texts.push_back(before + run + after);
            }
        }
    }
    for (std::size_t length = 0; length < 40; ++length) {
        texts.push_back(Repeat("(", length / 3) + "1" + Repeat(")", length / 3) + "#");
        texts.push_back(WellFormed(length, static_cast<std::uint32_t>(length)) + "#");
    }
    texts.push_back(WellFormed(page.Page() - 2, 7) + "#");
    for (const std::string& text : texts) {
        if (text.size() + 1 > page.Page()) continue;
        const char* placed = page.Place(text);
        double expected = -1.5;
        double value = -1.5;
        const int32_t expectedStatus = orrin_oracle::Orrin(placed, &expected);
        const std::ptrdiff_t expectedStop = orrin_oracle::g_cursor - placed;
        for (const OrrinFunction orrin : {OrrinFunction{Orrin}, OrrinFunction{FastPathThenScan}}) {
            value = -1.5;
            const int32_t status = orrin(placed, &value);
            EXPECT_EQ(status, expectedStatus) << '"' << text.substr(0, 60) << '"';
            EXPECT_EQ(BitsOf(value), BitsOf(expected)) << '"' << text.substr(0, 60) << '"';
            EXPECT_EQ(g_cursor - placed, expectedStop) << '"' << text.substr(0, 60) << '"';
        }
    }
}
#endif

#if defined(__x86_64__)
// On x86-64 the export leaves the caller's MXCSR in force: a rounding mode, flushing or
// denormals-are-zero set by the host, and its exception masks. Every value must then be the one
// the oracle computes under the same settings, down to a zero's sign and a subnormal's bits.
struct FloatSetting {
    const char* name;
    unsigned mxcsr;  // the whole word, exception flags clear
};

void PrintTo(const FloatSetting& setting, std::ostream* os) { *os << setting.name; }

// The oracle and both ways into the library, each under `mxcsr`, the test's own word put back
// before anything is compared.
void ExpectSameUnder(unsigned mxcsr, const std::string& text) {
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(mxcsr);
    Outcome oracle = Run(orrin_oracle::Orrin, text, orrin_oracle::g_cursor, orrin_oracle::g_result);
    Outcome direct = Run(FastPathThenScan, text, g_cursor, g_result);
    Outcome library = Run(Orrin, text, g_cursor, g_result);
    _mm_setcsr(saved);
    if (Differs(oracle, direct)) {
        ADD_FAILURE() << "\"" << text.substr(0, 80) << "\": oracle " << Describe(oracle)
                      << "; fast path, then the scan " << Describe(direct);
    }
    if (Differs(oracle, library)) {
        ADD_FAILURE() << "\"" << text.substr(0, 80) << "\": oracle " << Describe(oracle)
                      << "; library " << Describe(library);
    }
}

class UnderCallersMxcsr : public testing::TestWithParam<FloatSetting> {};

TEST_P(UnderCallersMxcsr, GivesTheOraclesBits) {
    // 10^300, so that dividing by it and by 10^10 ends below the smallest normal double.
    const std::string big = "1" + std::string(300, '0');
    for (const std::string& text :
         {std::string("0*12345678*87654321*11111#"), std::string("(0*12345678)+(0*87654321)+0#"),
          std::string("12345678-12345678+0*11111111#"), std::string("0/12345678+0/87654321+0/1234#"),
          "1/" + big + "/10000000000#", "(1/" + big + ")/100000*3#",
          "7+1/" + big + "/10000000000-7#", std::string("1/3+1/7+1/11+1/13+1/17+1/19+1/23#"),
          std::string("2/3*5/7*11/13*17/19*23/29*31#"),
          std::string("12345678*87654321-12345678*87654320+1/3#"), std::string("0*1#"),
          std::string("1-1#")}) {
        ExpectSameUnder(GetParam().mxcsr, text);
    }
}

// Rounding in bits 13 and 14, flush-to-zero bit 15, denormals-are-zero bit 6; 0x1F80 masks
// every exception.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnderCallersMxcsr,
    testing::Values(FloatSetting{"Nearest", 0x1F80}, FloatSetting{"Down", 0x3F80},
                    FloatSetting{"Up", 0x5F80}, FloatSetting{"TowardZero", 0x7F80},
                    FloatSetting{"FlushToZero", 0x9F80}, FloatSetting{"DenormalsAreZero", 0x1FC0},
                    FloatSetting{"FlushAndDenormalsAreZero", 0x9FC0},
                    FloatSetting{"DownAndDenormalsAreZero", 0x3FC0}),
    [](const testing::TestParamInfo<FloatSetting>& row) { return std::string(row.param.name); });

// A host that unmasks an exception gets a trap from an operation that raises it, so the library
// must raise none that evaluating the text does not: no division by zero where no divisor is
// zero, and nothing inexact where every operation is exact. Each row runs in a child process,
// since the fault ends the process that meets it.
struct TrapCase {
    const char* name;
    unsigned unmasked;  // MXCSR mask bits cleared: 0x200 division by zero, 0x1000 inexact
    const char* text;
};

void PrintTo(const TrapCase& row, std::ostream* os) { *os << '"' << row.text << '"'; }

class UnmaskedException : public testing::TestWithParam<TrapCase> {};

TEST_P(UnmaskedException, NotRaisedByExactIntegerTexts) {
    const TrapCase& row = GetParam();
    double expected = 0.0;
    ASSERT_EQ(orrin_oracle::Orrin(row.text, &expected), STATUS_OK);
    EXPECT_EXIT(
        {
            _mm_setcsr(0x1F80u & ~row.unmasked);
            double value = 0.0;
            const int32_t status = Orrin(row.text, &value);
            _mm_setcsr(0x1F80u);
            std::exit(status == STATUS_OK && BitsOf(value) == BitsOf(expected) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnmaskedException,
    testing::Values(
        TrapCase{"ZeroFirstDivideByZero", 0x200, "0+12345678+12345678+1234#"},
        TrapCase{"ZeroInGroupDivideByZero", 0x200, "(0)*12345678+(87654321-0)#"},
        TrapCase{"ZeroLastDivideByZero", 0x200, "12345678+12345678+1234-0#"},
        TrapCase{"ShortZeroDivideByZero", 0x200, "0+1#"},
        TrapCase{"SumsInexact", 0x1000, "12+12345678+12345678+1234#"},
        TrapCase{"ProductsInexact", 0x1000, "3*7*11*13*17*19*23*29-1#"},
        TrapCase{"ShortInexact", 0x1000, "3+7#"}),
    [](const testing::TestParamInfo<TrapCase>& row) { return std::string(row.param.name); });
#endif

// The fast path takes on the well-formed texts it is for and hands back every other, so that the
// texts above test both ways; what it takes on, it leaves as the scan does.
struct Route {
    std::string text;
    bool taken;
};

void PrintTo(const Route& route, std::ostream* os) {
    *os << '"' << route.text.substr(0, 40) << (route.text.size() > 40 ? "...\"" : "\"");
}

class FastPath : public testing::TestWithParam<Route> {};

TEST_P(FastPath, TakesWellFormedTextsOnly) {
    const std::string& text = GetParam().text;
    ResetStacks();
    g_status = STATUS_RUNNING;
    g_cursor = nullptr;
    const bool taken = EvaluateWellFormed(text.c_str(), BoundsOf(text.c_str(), text.size()));
    EXPECT_EQ(taken, GetParam().taken);
    if (!taken) {
        EXPECT_EQ(g_status, STATUS_RUNNING);
        EXPECT_EQ(g_cursor, nullptr);
        return;
    }
    // What the oracle leaves for the same text.
    double expected = 0.0;
    EXPECT_EQ(g_status, orrin_oracle::Orrin(text.c_str(), &expected));
    EXPECT_EQ(BitsOf(g_result), BitsOf(expected));
    EXPECT_EQ(g_cursor - text.c_str(), orrin_oracle::g_cursor - text.c_str());
    EXPECT_EQ(g_operandTop != nullptr, orrin_oracle::g_operandTop != nullptr);
    EXPECT_EQ(g_operatorTop != nullptr ? g_operatorTop->symbol : '-',
              orrin_oracle::g_operatorTop != nullptr ? orrin_oracle::g_operatorTop->symbol : '-');
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FastPath,
    testing::Values(
        Route{"1+2*3#", true}, Route{"((2+3)*(4-1))/5#", true}, Route{"1#", true},
        Route{"(1)#", true}, Route{"8/4/2#", true}, Route{"1+2+3+4-5*6/7#", true},
        Route{"12345678*87654321#", true}, Route{"123456789012+1#", true},
        Route{std::string(400, '9') + "-1#", true}, Route{"1#+2#", true}, Route{"1# ", true},
        Route{std::string(1000, '(') + "1" + std::string(1000, ')') + "#", true},
        Route{Repeat("1+", 5000) + "1#", true}, Route{Repeat("2*", 5000) + "1#", true},
        Route{Repeat("(1-", 300) + "1" + Repeat(")", 300) + "#", true},
        Route{"0/5#", true}, Route{"7/0#", false}, Route{"5/(3-3)#", false},
        Route{"3/((0-1)*0)#", false}, Route{"(1+2#", false}, Route{"1+2)#", false},
        Route{"+5#", false}, Route{"5+#", false}, Route{"(2)(3)#", false}, Route{"1+2", false},
        Route{"1 +2#", false}, Route{"1#+*2", false}, Route{"2(3)#", false}, Route{"()#", false},
        Route{"(-5)#", false}, Route{"", false}, Route{"#", false}, Route{"1:2#", false}));

}  // namespace
