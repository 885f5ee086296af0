// The operator-precedence evaluator: one forward pass over the text with an operand stack, an
// operator stack and a 7x7 table of relations between an incoming operator and the stacked one.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "oracle_internal.h"

namespace orrin_oracle {

// ">" push the incoming character; "<" apply the stacked operator first; "=" decided by
// HandleOperator's own steps; "E" a ")" that was never opened meets the closing "#".
// constexpr, so that the steps below can be derived from it while compiling.
extern constexpr char PrecedenceTable[49] = {
    //     +    -    *    /    (    )    #      <- symbol on top of the stack
    '>', '<', '<', '<', '>', '>', '>',  // incoming +
    '>', '<', '<', '<', '>', '>', '>',  // incoming -
    '>', '>', '>', '<', '>', '>', '>',  // incoming *
    '>', '>', '>', '<', '>', '>', '>',  // incoming /
    '<', '<', '<', '<', '<', '=', '<',  // incoming (
    '<', '<', '<', '<', '=', '>', '>',  // incoming )
    '<', '<', '<', '<', '<', 'E', '=',  // incoming #
};

namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Nineteen digits always fit an unsigned 64-bit integer.
constexpr int kDigitsInInteger = 19;

constexpr char kSymbols[] = "+-*/()#";  // in the order of OperatorIndex

// What the scan does with each byte, and each operator character's table index.
enum ScanClass : unsigned char { kSkip, kDigit, kSymbol };

struct ByteTables {
    unsigned char scanClass[256];
    unsigned char index[256];
};

constexpr ByteTables MakeByteTables() {
    ByteTables tables{};
    for (unsigned char& index : tables.index) index = 6;  // as "#"; no other byte is ever looked up
    for (unsigned char d = '0'; d <= '9'; ++d) tables.scanClass[d] = kDigit;
    for (unsigned char i = 0; i < 7; ++i) {
        const auto c = static_cast<unsigned char>(kSymbols[i]);
        tables.scanClass[c] = kSymbol;
        tables.index[c] = i;
    }
    return tables;
}

constexpr ByteTables kBytes = MakeByteTables();

// Steps 2 to 8 of HandleOperator depend on nothing but the incoming character, the stacked
// symbol and their relation, so the outcome for each pair is worked out once, in the steps' order.
enum Step : unsigned char { kApply, kPush, kCloseGroup, kParenMismatch, kFinish };

struct StepTable {
    unsigned char of[49];
};

constexpr StepTable MakeStepTable() {
    StepTable table{};
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            const char c = kSymbols[row];
            const char t = kSymbols[column];
            const char r = PrecedenceTable[row * 7 + column];
            Step step = kApply;
            if (r == 'E' || (c == '#' && t == '(')) {
                step = kParenMismatch;
            } else if (c == '#' && t == '#') {
                step = kFinish;
            } else if (r == '>' || c == '(') {
                step = kPush;
            } else if (c == ')' && t == '(') {
                step = kCloseGroup;
            }
            table.of[row * 7 + column] = step;
        }
    }
    return table;
}

constexpr StepTable kSteps = MakeStepTable();

// Eight ASCII digits, the first in the lowest byte, to their value: pairs, then fours, then all.
std::uint64_t EightDigits(const char* digits) {
    std::uint64_t chunk = 0;
    for (int i = 0; i < 8; ++i) {
        chunk |= static_cast<std::uint64_t>(static_cast<unsigned char>(digits[i]) - '0') << (8 * i);
    }
    chunk = (chunk * 10 + (chunk >> 8)) & 0x00FF00FF00FF00FFu;
    chunk = (chunk * 100 + (chunk >> 16)) & 0x0000FFFF0000FFFFu;
    return (chunk * 10000 + (chunk >> 32)) & 0xFFFFFFFFu;
}

}  // namespace

int OperatorIndex(char symbol) { return kBytes.index[static_cast<unsigned char>(symbol)]; }

// Every run reads as the correctly rounded double of its decimal value: exactly up to 2^53,
// and a run too long for any double reads as infinity.
double ReadNumber(const char* start) {
    const char* end = start + 1;
    while (IsDigit(*end)) ++end;
    g_cursor = end - 1;
    const std::ptrdiff_t length = end - start;
    if (length == 8) return static_cast<double>(EightDigits(start));  // the longest typed operand
    if (length <= kDigitsInInteger) {
        std::uint64_t value = 0;
        for (const char* digit = start; digit != end; ++digit) {
            value = value * 10 + static_cast<std::uint64_t>(*digit - '0');
        }
        return static_cast<double>(value);
    }
    double parsed = 0.0;
    const std::from_chars_result read = std::from_chars(start, end, parsed, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return parsed;
}

double ApplyOperator(char symbol) {
    if (g_operandTop == nullptr) {
        g_status = STATUS_OPERAND_MISMATCH;
        return 0.0;
    }
    const double right = PopOperand();
    if (g_operandTop == nullptr) {
        g_status = STATUS_OPERAND_MISMATCH;
        return 0.0;
    }
    const double left = PopOperand();
    switch (symbol) {
        case '+': return left + right;
        case '-': return left - right;
        case '*': return left * right;
        default:  // '/'
            if (right == 0.0) {  // true for -0.0 too
                g_status = STATUS_DIV_ZERO;
                return 0.0;
            }
            return left / right;
    }
}

void HandleOperator(char symbol) {
    const int row = OperatorIndex(symbol) * 7;
    while (g_status == STATUS_RUNNING) {
        switch (kSteps.of[row + OperatorIndex(g_operatorTop->symbol)]) {
            case kParenMismatch:
                g_status = STATUS_PAREN_MISMATCH;
                return;
            case kFinish:  // the bottom "#" stays and the incoming one is not pushed
                g_status = STATUS_OK;
                return;
            case kPush:
                PushOperator(symbol);
                return;
            case kCloseGroup:
                PopOperator();
                return;
            default: {
                // Only "+", "-", "*" and "/" get here: the bottom "#" and any ")" are never popped.
                const double value = ApplyOperator(PopOperator());
                if (g_status == STATUS_RUNNING) PushOperand(value);
            }
        }
    }
}

// The scan's routines are small and called once per byte or token: let them be inlined here.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
void EvaluateExpression(const char* text) {
    g_cursor = text;
    CheckExpression();

    g_cursor = text;
    PushOperator('#');
    while (g_status == STATUS_RUNNING && *g_cursor != '\0') {
        const char c = *g_cursor;
        const unsigned scanClass = kBytes.scanClass[static_cast<unsigned char>(c)];
        if (scanClass == kSymbol) {
            HandleOperator(c);
        } else if (scanClass == kDigit) {
            const double value = ReadNumber(g_cursor);
            PushOperand(value);
        }
        ++g_cursor;
    }

    if (g_status == STATUS_OK) {
        if (g_operandTop == nullptr) {
            g_status = STATUS_OPERAND_MISMATCH;
        } else {
            g_result = PopOperand();
        }
    }
}

}  // namespace orrin_oracle
