// The operator-precedence evaluator: one forward pass over the text with an operand stack, an
// operator stack and a 7x7 table of relations between an incoming operator and the stacked one.
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "orrin_internal.h"

// ">" push the incoming character; "<" apply the stacked operator first; "=" decided by
// HandleOperator's own steps; "E" a ")" that was never opened meets the closing "#".
const char PrecedenceTable[49] = {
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOperatorSymbol(char c) {
    switch (c) {
        case '+': case '-': case '*': case '/': case '(': case ')': case '#':
            return true;
        default:
            return false;
    }
}

// Nineteen digits always fit an unsigned 64-bit integer.
constexpr int kDigitsInInteger = 19;

}  // namespace

int OperatorIndex(char symbol) {
    switch (symbol) {
        case '+': return 0;
        case '-': return 1;
        case '*': return 2;
        case '/': return 3;
        case '(': return 4;
        case ')': return 5;
        default: return 6;  // '#'
    }
}

// Every run reads as the correctly rounded double of its decimal value: exactly up to 2^53,
// and a run too long for any double reads as infinity.
double ReadNumber(const char* start) {
    const char* end = start;
    std::uint64_t value = 0;
    while (IsDigit(*end) && end - start < kDigitsInInteger) {
        value = value * 10 + static_cast<std::uint64_t>(*end - '0');
        ++end;
    }
    if (!IsDigit(*end)) {
        g_cursor = end - 1;
        return static_cast<double>(value);
    }
    while (IsDigit(*end)) ++end;
    g_cursor = end - 1;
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
    const char c = symbol;
    while (g_status == STATUS_RUNNING) {
        const char t = g_operatorTop->symbol;
        const char r = PrecedenceTable[OperatorIndex(c) * 7 + OperatorIndex(t)];
        if (r == 'E' || (c == '#' && t == '(')) {
            g_status = STATUS_PAREN_MISMATCH;
            return;
        }
        if (c == '#' && t == '#') {
            g_status = STATUS_OK;
            return;
        }
        if (r == '>' || c == '(') {
            PushOperator(c);
            return;
        }
        if (c == ')' && t == '(') {
            PopOperator();
            return;
        }
        // Only "+", "-", "*" and "/" get here: the bottom "#" and any ")" are never popped.
        const double value = ApplyOperator(PopOperator());
        if (g_status == STATUS_RUNNING) PushOperand(value);
    }
}

void EvaluateExpression(const char* text) {
    g_cursor = text;
    CheckExpression();

    g_cursor = text;
    PushOperator('#');
    while (g_status == STATUS_RUNNING && *g_cursor != '\0') {
        const char c = *g_cursor;
        if (IsOperatorSymbol(c)) {
            HandleOperator(c);
        } else if (IsDigit(c)) {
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
