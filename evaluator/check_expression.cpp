// The pre-check: one walk over the whole text that refuses misplaced operators and parentheses,
// each recognised from one byte and its two neighbours.
#include "orrin_internal.h"

namespace {

bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void CheckExpression() {
    bool previousWasOperator = false;
    const char* const first = g_cursor;
    for (; g_status == STATUS_RUNNING && *g_cursor != '\0'; ++g_cursor) {
        const char c = *g_cursor;
        const bool hasPrevious = g_cursor != first;
        const char p = hasPrevious ? g_cursor[-1] : '\0';
        const char n = g_cursor[1];  // the NUL itself when c is the last byte

        if (hasPrevious && ((c == '(' && IsDigit(p)) || (c == ')' && p == '(') ||
                            (IsDigit(c) && p == ')'))) {
            g_status = STATUS_OPERAND_MISMATCH;
            return;
        }
        if (IsOperator(c)) {
            if (previousWasOperator || n == ')' || (hasPrevious && p == '(')) {
                g_status = STATUS_OPERAND_MISMATCH;
                return;
            }
            previousWasOperator = true;
        } else {
            previousWasOperator = false;
        }
    }
}
