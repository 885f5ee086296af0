// Texts passed to the export with the status and value expected, shared by every suite that
// calls the export: the internal one, the one that loads the shared library, and the Windows one.
#ifndef TESTS_EVALUATOR_EXPORT_CASES_H
#define TESTS_EVALUATOR_EXPORT_CASES_H

#include <cstdint>

#include "orrin/orrin.h"

// Pins the evaluator's results down as a compile-time table of expression texts. ExpectExportCase
// passes a row's text to an entry point, compares the returned status first, then the result bit
// for bit, so expected values are written as double arithmetic grouped the way the evaluator must
// group it. The assertions after the table work some of those sums out both ways and stop the
// build if the operands no longer tell the groupings apart. They repeat the operands by hand, so a
// changed row needs its assertion changed too.
struct ExportCase {
    const char* name;  // unique, usable as a test name
    // Evaluation stops at the first '#', yet later bytes can still refuse the text: "1#+2#" gives
    // 1, but "1#+*2" is an operand mismatch.
    const char* text;
    int32_t status;
    // Compared by bits, so -0.0 and 0 are different answers. For any other status the checker
    // expects the caller's double to be untouched and ignores the 0 written here.
    double value;  // meaningful for STATUS_OK only
};

// Where a text has two faults, the row fixes which one is reported: "(1/0#" is a division by zero,
// not a parenthesis mismatch. ExpectCallsIndependent runs every ordered pair of rows, so its cost
// grows with the square of the table's length.
inline constexpr ExportCase kExportCases[] = {
    {"PrecedenceMulOverAdd", "1+2*3#", STATUS_OK, 7},
    {"ParenthesesFirst", "(1+2)*3#", STATUS_OK, 9},
    {"SubThenAdd", "5-3+1#", STATUS_OK, 3},
    {"AlternatingSigns", "1-2+3-4#", STATUS_OK, -2},
    {"MixedChain", "10-2*3+1#", STATUS_OK, 5},
    {"DivThenMul", "6/2*3#", STATUS_OK, 9},
    {"DivChain", "8/4/2#", STATUS_OK, 1},
    {"MulThenDiv", "2*6/3#", STATUS_OK, 4},
    {"FractionalQuotient", "100/8#", STATUS_OK, 12.5},
    {"NegativeResult", "0-7#", STATUS_OK, -7},
    {"NestedMixed", "2*(3+4)-5/(1+1)#", STATUS_OK, 11.5},
    {"NestedGroups", "((2+3)*(4-1))/5#", STATUS_OK, 3},
    {"LeadingZeros", "007+1#", STATUS_OK, 8},
    {"OneThird", "1/3#", STATUS_OK, 1.0 / 3.0},
    {"DivByZero", "7/0#", STATUS_DIV_ZERO, 0},
    {"DivByZeroGroup", "5/(3-3)#", STATUS_DIV_ZERO, 0},
    {"DivByZeroBeforeUnclosed", "(1/0#", STATUS_DIV_ZERO, 0},
    {"DivByNegativeZero", "3/((0-1)*0)#", STATUS_DIV_ZERO, 0},
    {"UnclosedParen", "(1+2#", STATUS_PAREN_MISMATCH, 0},
    {"UnopenedParen", "1+2)#", STATUS_PAREN_MISMATCH, 0},
    {"ExtraClosingParen", "(1+2))#", STATUS_PAREN_MISMATCH, 0},
    {"LeadingOperator", "+5#", STATUS_OPERAND_MISMATCH, 0},
    {"TrailingOperator", "5+#", STATUS_OPERAND_MISMATCH, 0},
    {"StrayCloseThenOperator", ")+5#", STATUS_OPERAND_MISMATCH, 0},
    {"AdjacentGroups", "(2)(3)#", STATUS_OK, 3},
    {"StopsAtFirstHash", "1#+2#", STATUS_OK, 1},
    {"NoHash", "1+2", STATUS_RUNNING, 0},
    {"DigitBeforeParen", "2(3)#", STATUS_OPERAND_MISMATCH, 0},
    {"EmptyParens", "()#", STATUS_OPERAND_MISMATCH, 0},
    {"DigitAfterParen", "(2)3#", STATUS_OPERAND_MISMATCH, 0},
    {"TwoOperators", "5+*3#", STATUS_OPERAND_MISMATCH, 0},
    {"DoubleMinus", "5--3#", STATUS_OPERAND_MISMATCH, 0},
    {"OperatorBeforeClose", "(5+)#", STATUS_OPERAND_MISMATCH, 0},
    {"SignAfterOpen", "(-5)#", STATUS_OPERAND_MISMATCH, 0},
    {"SkippedByteBetweenOperators", "5+ +3#", STATUS_OPERAND_MISMATCH, 0},
    {"OperatorsAfterHash", "1#+*2", STATUS_OPERAND_MISMATCH, 0},
    {"HashAlone", "#", STATUS_OPERAND_MISMATCH, 0},
    {"ElevenDigitOperand", "12345678901#", STATUS_OK, 12345678901.0},
    {"LargestInt32Operand", "2147483647#", STATUS_OK, 2147483647.0},
    {"TwentyDigitOperand", "18446744073709551617#", STATUS_OK, 18446744073709551616.0},
    {"ProductAboveTwoTo53", "99999999*99999999#", STATUS_OK, 99999999.0 * 99999999.0},
    // "+" and "*" chains group to the right; each of these rounds differently left to right.
    {"SumGroupsRight", "67108864*134217728+1+1#", STATUS_OK,
     67108864.0 * 134217728.0 + (1.0 + 1.0)},
    {"SumThenDifferenceGroupsRight", "67108864*134217728+1-1#", STATUS_OK,
     67108864.0 * 134217728.0 + (1.0 - 1.0)},
    {"QuotientSumGroupsRight", "1/7+2/3+1/11#", STATUS_OK, 1.0 / 7.0 + (2.0 / 3.0 + 1.0 / 11.0)},
    {"ProductGroupsRight", "99999998*99999987*99999971#", STATUS_OK,
     99999998.0 * (99999987.0 * 99999971.0)},
    {"ProductThenQuotientGroupsRight", "3*1/10#", STATUS_OK, 3.0 * (1.0 / 10.0)},
    {"NegativeZeroQuotient", "0/(0-1)#", STATUS_OK, -0.0},
    {"NegativeZeroProduct", "0*(0-1)#", STATUS_OK, -0.0},
    {"ZeroByNegativeZero", "0/(0*(0-1))#", STATUS_DIV_ZERO, 0},
    {"DivByZeroBeforeStrayClose", "1+2)+1/0#", STATUS_DIV_ZERO, 0},
    {"OperatorBeforeHashAfterGroup", "(1+2)*#", STATUS_OPERAND_MISMATCH, 0},
    {"StrayCloseAlone", ")#", STATUS_PAREN_MISMATCH, 0},
    {"OpenAlone", "(#", STATUS_PAREN_MISMATCH, 0},
    {"SpaceSeparatesOperands", "1 2#", STATUS_OK, 2},
    {"SkippedBytes", " 1 +\t2 x#", STATUS_OK, 3},
    {"EmptyText", "", STATUS_RUNNING, 0},
    {"NoHashAfterGroup", "(1+2)*3", STATUS_RUNNING, 0},
    // Texts of three words or more, which the export evaluates on its fast path when they are
    // well formed: the same groupings, and each way of leaving the fast path.
    {"LongSumGroupsRight", "(67108864*134217728)+1+1+0#", STATUS_OK,
     67108864.0 * 134217728.0 + (1.0 + (1.0 + 0.0))},
    {"LongQuotientSumGroupsRight", "(1/7)+(2/3)+(1/11)+(0*99)#", STATUS_OK,
     1.0 / 7.0 + (2.0 / 3.0 + (1.0 / 11.0 + 0.0))},
    {"LongProductGroupsRight", "99999998*99999987*99999971*1#", STATUS_OK,
     99999998.0 * (99999987.0 * (99999971.0 * 1.0))},
    {"LongProductThenQuotient", "3*1/10+0*12345678*87654321#", STATUS_OK, 3.0 * (1.0 / 10.0)},
    {"LongExactMix", "(1000000/64+3)*(7-2)/(4*4)-1#", STATUS_OK, 4882.75},
    {"LongExactProduct", "12345678*87654321+99999999-12345678#", STATUS_OK, 1082152110028959.0},
    {"DeepGroupTimesThree", "((((((((((((((((((((7))))))))))))))))))))*3#", STATUS_OK, 21},
    {"LongRunOnFastPath", "123456789012345678901234567890+1#", STATUS_OK,
     123456789012345678901234567890.0},
    {"LongNegativeZeroQuotient", "(0*(12345678-12345679))/(1+2+3)#", STATUS_OK, -0.0},
    {"LongZeroSum", "12345678+87654321-99999999#+2#", STATUS_OK, 0},
    {"LongRefusedAfterHash", "12345678+87654321-99999999#+*", STATUS_OPERAND_MISMATCH, 0},
    {"LongDivByZeroGroup", "1+2+3+4+5+6+7+8+9/(10-10)#", STATUS_DIV_ZERO, 0},
    {"LongUnclosedParen", "((1+2+3+4+5+6+7+8+9+10)#", STATUS_PAREN_MISMATCH, 0},
    {"LongUnopenedParen", "(1+2+3+4+5+6+7+8+9+10))#", STATUS_PAREN_MISMATCH, 0},
    {"LongAdjacentGroups", "(12345678+1)(87654321+2)#", STATUS_OK, 87654323},
    {"LongNoHash", "12345678+87654321-99999999", STATUS_RUNNING, 0},
};

// The grouping rows above only mean something while the two groupings really differ.
static_assert(67108864.0 * 134217728.0 + 1.0 + 1.0 != 67108864.0 * 134217728.0 + (1.0 + 1.0));
// The product is 2^53, where adding 1 is a tie that rounds back to 2^53. Left to right therefore
// ends at 2^53 - 1, while 1 - 1 first leaves 2^53.
static_assert(67108864.0 * 134217728.0 + 1.0 - 1.0 != 67108864.0 * 134217728.0 + (1.0 - 1.0));
// All three quotients are already rounded; the groupings then round different partial sums, about
// 0.81 against 0.76.
static_assert(1.0 / 7.0 + 2.0 / 3.0 + 1.0 / 11.0 != 1.0 / 7.0 + (2.0 / 3.0 + 1.0 / 11.0));
// Above 2^53 only even integers fit. The left pair's product, 9999998500000026, is exact; the
// right pair's, 9999995800000377, is odd and is rounded by 1. The third factor scales that to
// about 10^8, against a spacing of 2^27 in the final product, enough to change the result.
static_assert(99999998.0 * 99999987.0 * 99999971.0 != 99999998.0 * (99999987.0 * 99999971.0));
// 3/10 gives the double nearest 0.3, while 3 times the rounded 0.1 gives 0.30000000000000004.
static_assert(3.0 * 1.0 / 10.0 != 3.0 * (1.0 / 10.0));
// Equality this time: doubles near 1.2e29 are 2^44 apart, so adding 1 changes nothing, and
// LongRunOnFastPath can expect the bare literal.
static_assert(123456789012345678901234567890.0 + 1.0 == 123456789012345678901234567890.0);

#endif
