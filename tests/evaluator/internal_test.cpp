// The evaluator's routines and module state, reached through the static core.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "export_cases.h"
#include "export_check.h"
#include "orrin_internal.h"
#include "stack_support.h"

namespace {

// Counts allocations; once `g_allocationsLeft` is used up, refuses every further one.
std::size_t g_allocations = 0;
// Counts only the requests turned down, so zero after a call means that the call got all the
// memory it asked for.
std::size_t g_refusals = 0;
std::size_t g_allocationsLeft = std::numeric_limits<std::size_t>::max();

// Memory comes from std::malloc even while counting, so std::free can release it whichever
// allocator `g_allocate` points to by then.
void* CountingAllocate(std::size_t size) {
    if (g_allocationsLeft == 0) {
        ++g_refusals;
        return nullptr;
    }
    --g_allocationsLeft;
    ++g_allocations;
    return std::malloc(size);
}

// The fixture swaps the module's allocator for the counting one around each test. The stacks'
// arrays are module state too and outlive a test, so a test that depends on starting without them
// has to call FreeStacks itself.
class Core : public testing::Test {
protected:
    void SetUp() override { UseCountingAllocator(std::numeric_limits<std::size_t>::max()); }
    void TearDown() override {
        g_allocate = std::malloc;
        g_status = STATUS_RUNNING;
    }
    // Restarts the counters but leaves the stacks' arrays alone: pushes that fit in memory already
    // held never reach the allocator and are not counted.
    static void UseCountingAllocator(std::size_t allowed) {
        g_allocations = 0;
        g_refusals = 0;
        g_allocationsLeft = allowed;
        g_allocate = CountingAllocate;
    }
    // Frees the stacks' arrays, so the next call takes its stack memory from the allocator.
    static void FreeStacks() { ReleaseStackMemory(); }
};

struct CheckCase {
    const char* buffer;
    std::size_t start;  // the text begins here; the bytes before it are not the text's
    int32_t status;
    std::size_t stop;   // where the walk leaves g_cursor, from the start of the text
};

// In "5+ +3#" the blank separates the two operators, so the walk passes and stops at the NUL,
// offset 6. In "(5+)#" the refused byte is the operator before ")", hence 2 and not 3, while
// "2(3)#" is refused at the "(" itself, offset 1.
constexpr CheckCase kCheckCases[] = {
    {"1+2#", 0, STATUS_RUNNING, 4},
    {"", 0, STATUS_RUNNING, 0},
    {"1+2", 0, STATUS_RUNNING, 3},
    {"5+#", 0, STATUS_RUNNING, 3},
    {"+5#", 0, STATUS_RUNNING, 3},
    {"-#", 0, STATUS_RUNNING, 2},
    {"5+ +3#", 0, STATUS_RUNNING, 6},
    {"5+#-3#", 0, STATUS_RUNNING, 6},
    {"(2)(3)#", 0, STATUS_RUNNING, 7},
    {"((2+3)*(4-1))/5#", 0, STATUS_RUNNING, 16},
    {"1#+2#", 0, STATUS_RUNNING, 5},
    {"(1+2#", 0, STATUS_RUNNING, 5},
    {"1+2))#", 0, STATUS_RUNNING, 6},
    {")#", 0, STATUS_RUNNING, 2},
    {"x(1)#", 0, STATUS_RUNNING, 5},
    {") 1#", 0, STATUS_RUNNING, 4},
    // The byte before the text must not count as a predecessor of the first byte.
    {"9(1)#", 1, STATUS_RUNNING, 4},
    {"()+1#", 1, STATUS_RUNNING, 4},
    {")3#", 1, STATUS_RUNNING, 2},
    {"(-5)#", 1, STATUS_RUNNING, 4},
    {"2(3)#", 0, STATUS_OPERAND_MISMATCH, 1},
    {"12(#", 0, STATUS_OPERAND_MISMATCH, 2},
    {"()#", 0, STATUS_OPERAND_MISMATCH, 1},
    {"(2)3#", 0, STATUS_OPERAND_MISMATCH, 3},
    {"5+*3#", 0, STATUS_OPERAND_MISMATCH, 2},
    {"5--3#", 0, STATUS_OPERAND_MISMATCH, 2},
    {"*+#", 0, STATUS_OPERAND_MISMATCH, 1},
    {"(5+)#", 0, STATUS_OPERAND_MISMATCH, 2},
    {"(-5)#", 0, STATUS_OPERAND_MISMATCH, 1},
    {"+)#", 0, STATUS_OPERAND_MISMATCH, 0},
    {"1#+*2", 0, STATUS_OPERAND_MISMATCH, 3},
    // Only the first violation in text order counts.
    {"(2)3+()#", 0, STATUS_OPERAND_MISMATCH, 3},
    {"5+*3+()#", 0, STATUS_OPERAND_MISMATCH, 2},
    {"2(3)+*4#", 0, STATUS_OPERAND_MISMATCH, 1},
};

TEST_F(Core, CheckExpressionRefusesMisplacedOperatorsOnly) {
    for (const CheckCase& c : kCheckCases) {
        const char* const text = c.buffer + c.start;
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        // Status and cursor are the pre-check's only inputs here. Without this reset, a refusal in
        // one row would still stand in the next.
        g_status = STATUS_RUNNING;
        g_cursor = text;
        CheckExpression();
        EXPECT_EQ(g_status, c.status);
        EXPECT_EQ(static_cast<std::size_t>(g_cursor - text), c.stop);
    }
    // The pre-check must work without stack memory; FailedAllocationEndsTheCallWithoutAValue
    // relies on that when it expects a refusal to survive an allocator that grants nothing.
    EXPECT_EQ(g_allocations, 0u);
}

TEST_F(Core, ExportCasesThroughTheCore) {
    for (const ExportCase& c : kExportCases) {
        SCOPED_TRACE(c.name);
        double ignored = 0.0;
        // Puts a known 41 into `g_result` before each row, so a failing row can show that it did
        // not overwrite it.
        ASSERT_EQ(Orrin("41#", &ignored), STATUS_OK);
        ExpectExportCase(Orrin, c);
        EXPECT_EQ(g_status, c.status);
        // On character pointers EXPECT_EQ compares addresses: the module must hold the caller's
        // own pointer, not a copy of the text.
        EXPECT_EQ(g_expression, c.text);
        // A failed call leaves the last successful value where it was.
        EXPECT_EQ(BitsOf(g_result), BitsOf(c.status == STATUS_OK ? c.value : 41.0));
    }
}

// Both groups leave an operand, 2 below 3. The closing "#" takes the 3 as the result, so the 2 and
// the bottom "#" stay stacked after a successful call.
TEST_F(Core, LeftoverEntriesWaitForTheNextReset) {
    double result = 0.0;
    ASSERT_EQ(Orrin("(2)(3)#", &result), STATUS_OK);
    ASSERT_NE(g_operandTop, nullptr);
    EXPECT_EQ(g_operandTop->value, 2.0);
    ASSERT_NE(g_operatorTop, nullptr);
    EXPECT_EQ(g_operatorTop->symbol, '#');
    ResetStacks();
    EXPECT_EQ(g_operandTop, nullptr);
    EXPECT_EQ(g_operatorTop, nullptr);
}

// The rows sit where rounding or range changes: 9007199254740993 is 2^53 + 1, halfway between two
// doubles, and goes to the even one, ...992. Four hundred nines exceed any double and read as
// infinity, but 400 zeros before "12" still give 12, so length alone must not decide overflow.
TEST_F(Core, ReadNumberGivesTheCorrectlyRoundedValue) {
    struct Row {
        std::string run;
        double expected;
    };
    const std::string twentyFive = "1234567890123456789012345";
    const Row rows[] = {
        {"0", 0.0},
        {"007", 7.0},
        {"2147483647", 2147483647.0},
        {"2147483648", 2147483648.0},
        {"12345678901", 12345678901.0},
        {"9007199254740993", 9007199254740992.0},
        {"9999999999999999999", std::strtod("9999999999999999999", nullptr)},
        {"18446744073709551617", 18446744073709551616.0},
        {twentyFive, std::strtod(twentyFive.c_str(), nullptr)},
        {std::string(400, '0') + "12", 12.0},
        {std::string(400, '0'), 0.0},
        {"1" + std::string(308, '0'), 1e308},
        {std::string(400, '9'), std::numeric_limits<double>::infinity()},
    };
    for (const Row& row : rows) {
        // The run has to end equally well at the NUL, the "#", an operator or a blank.
        for (const char* tail : {"", "#", "+1#", " 5"}) {
            const std::string text = row.run + tail;
            SCOPED_TRACE(testing::Message() << '"' << text.substr(0, 40) << "\", " << text.size());
            g_cursor = nullptr;
            EXPECT_EQ(BitsOf(ReadNumber(text.c_str())), BitsOf(row.expected));
            // The cursor rests on the last digit, not after it: offset 2 for "007+1#".
            EXPECT_EQ(g_cursor, text.c_str() + row.run.size() - 1);
        }
    }
}

TEST_F(Core, PrecedenceTableHoldsTheSevenRelations) {
    // Rows: incoming + - * / ( ) #; columns: the same symbols on top of the stack.
    const char* const rows[7] = {"><<<>>>", "><<<>>>", ">>><>>>", ">>><>>>",
                                 "<<<<<=<", "<<<<=>>", "<<<<<E="};
    const char symbols[] = "+-*/()#";
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(OperatorIndex(symbols[row]), row);
        // The table is 49 characters without terminators, so the length 7 is needed to cut out a
        // row. Row 6, the incoming "#", starts at 42, which puts its "E" at 47.
        EXPECT_EQ(std::string(PrecedenceTable + row * 7, 7), rows[row]) << "row " << symbols[row];
    }
}

// Runs each text with 0, 1, 2... allocations allowed until a run meets no refusal. Every shorter
// run must report STATUS_RUNNING and leave the result's bits alone, unless the pre-check had
// already refused the text. Chain's expected value groups from the right because an incoming "+"
// is pushed on top of a stacked "+".
TEST_F(Core, FailedAllocationEndsTheCallWithoutAValue) {
    const ExportCase texts[] = {
        {"Nested", "((1+2)*(3-4))/(5+6)*7#", STATUS_OK,
         ((1.0 + 2.0) * (3.0 - 4.0)) / (5.0 + 6.0) * 7.0},
        {"Chain", "1+2+3+4*5*6#", STATUS_OK, 1.0 + (2.0 + (3.0 + 4.0 * (5.0 * 6.0)))},
        {"Unopened", "1+2)#", STATUS_PAREN_MISMATCH, 0},
        {"RefusedFirst", "5+*3#", STATUS_OPERAND_MISMATCH, 0},
    };
    for (const ExportCase& c : texts) {
        g_status = STATUS_RUNNING;
        g_cursor = c.text;
        CheckExpression();
        // A status the pre-check set before any stack memory was needed stays the call's status.
        const bool refusedFirst = g_status != STATUS_RUNNING;
        bool finished = false;
        for (std::size_t allowed = 0; !finished; ++allowed) {
            ASSERT_LT(allowed, 64u) << c.text << " never finished";
            SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with " << allowed << " allocations");
            // Arrays kept from the previous round would serve the pushes, and the loop would end
            // without having tested a refusal.
            FreeStacks();
            UseCountingAllocator(allowed);
            double result;
            std::memcpy(&result, &kSentinels[0], sizeof result);
            const int32_t status = Orrin(c.text, &result);
            // Has to be read before the allocator is set up again below, which zeroes the refusal
            // count.
            finished = g_refusals == 0;
            if (finished || refusedFirst) {
                EXPECT_EQ(status, c.status);
                EXPECT_EQ(BitsOf(result), c.status == STATUS_OK ? BitsOf(c.value) : kSentinels[0]);
            } else {
                EXPECT_EQ(status, STATUS_RUNNING);
                EXPECT_EQ(BitsOf(result), kSentinels[0]);
            }
            UseCountingAllocator(std::numeric_limits<std::size_t>::max());
            // With memory available again, an ordinary call must succeed on whatever the failed
            // one left behind.
            ExpectExportCase(Orrin, kExportCases[0]);
        }
    }
}

std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Each text piles up about a million entries: unopened ")" are pushed like "(", and in "1+1+..."
// every "+" waits for the final "#". The two failing rows also leave their entries stacked for the
// next call to clear.
TEST_F(Core, DeepStacksAreFreedByTheNextCall) {
    constexpr std::size_t kDepth = 1000000;
    const struct {
        std::string text;
        int32_t status;
        double value;
    } rows[] = {
        {Repeat("(", kDepth) + "#", STATUS_PAREN_MISMATCH, 0},
        {Repeat(")", kDepth) + "#", STATUS_PAREN_MISMATCH, 0},
        {Repeat("(", kDepth) + "1" + Repeat(")", kDepth) + "#", STATUS_OK, 1},
        {Repeat("1+", kDepth) + "1#", STATUS_OK, kDepth + 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 4));
        double result = 0.0;
        ASSERT_EQ(Orrin(row.text.c_str(), &result), row.status);
        if (row.status == STATUS_OK) {
            EXPECT_EQ(result, row.value);
        }
        ExpectExportCase(Orrin, kExportCases[0]);
        // The limit covers both stacks together and is checked after a short call, which must have
        // given the deep arrays back.
        EXPECT_LE(KeptStackEntries(), 8192u);
    }
}

TEST_F(Core, RepeatedCallsReuseTheirStackMemory) {
    // One ")" short on purpose: at its deepest the text holds 1000 "(", 1000 "+" and the bottom
    // "#", then fails at the closing "#" with entries still stacked.
    const std::string deep = Repeat("(1+", 1000) + "1" + Repeat(")", 999) + "#";
    const auto round = [&deep] {
        for (int i = 0; i < 50; ++i) {
            for (const ExportCase& c : kExportCases) {
                double ignored = 0.0;
                Orrin(c.text, &ignored);
            }
            double ignored = 0.0;
            Orrin(deep.c_str(), &ignored);
        }
    };
    // The first round lets the arrays grow to what these texts need; only the second is measured,
    // so its count must be zero.
    round();
    const std::size_t pooled = KeptStackEntries();
    UseCountingAllocator(std::numeric_limits<std::size_t>::max());
    round();
    EXPECT_EQ(g_allocations, 0u);
    EXPECT_EQ(KeptStackEntries(), pooled);
}

}  // namespace
