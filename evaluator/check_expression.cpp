// The pre-check: refuses misplaced operators and parentheses, each recognised from one byte and
// its two neighbours.
//
// Every rule looks at one pair of neighbouring bytes, so the walk classifies each byte once and
// looks the pair up in a small table, with a single branch per byte that is almost never taken.
// The scan does the same for the pairs it meets on its way; this walk covers the rest of the text.
#include "orrin_internal.h"

// A refusal at a byte is found at the pair that ends there or, for an operator before ")", at the
// pair that begins there; pairs are met in text order, so the first violation is the one reported.
bool CheckFrom(const char* x, const char** stop) {
    unsigned previous = kByteCode.of[static_cast<unsigned char>(*x)];
    if (previous == kCodeEnd) {
        *stop = x;
        return false;
    }
    for (const char* y = x + 1;; ++y) {
        const unsigned current = kByteCode.of[static_cast<unsigned char>(*y)];
        const unsigned verdict = kVerdict.of[previous * kCodeCount + current];
        if (verdict != kPass) {
            *stop = verdict == kRefuseFirst ? y - 1 : y;
            return true;
        }
        if (current == kCodeEnd) {
            *stop = y;
            return false;
        }
        previous = current;
    }
}

void CheckExpression() {
    if (g_status != STATUS_RUNNING) return;
    if (CheckFrom(g_cursor, &g_cursor)) g_status = STATUS_OPERAND_MISMATCH;
}
