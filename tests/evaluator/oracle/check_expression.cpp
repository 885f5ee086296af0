// The pre-check: one walk over the whole text that refuses misplaced operators and parentheses,
// each recognised from one byte and its two neighbours.
//
// Every rule looks at one pair of neighbouring bytes, so the walk classifies each byte once and
// looks the pair up in a small table, with a single branch per byte that is almost never taken.
#include "oracle_internal.h"

namespace orrin_oracle {

namespace {

enum ByteClass : unsigned char { kOther, kDigit, kOperator, kOpen, kClose, kEnd, kClassCount };

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable MakeClassTable() {
    ClassTable table{};
    for (unsigned char d = '0'; d <= '9'; ++d) table.of[d] = kDigit;
    table.of[static_cast<unsigned char>('+')] = kOperator;
    table.of[static_cast<unsigned char>('-')] = kOperator;
    table.of[static_cast<unsigned char>('*')] = kOperator;
    table.of[static_cast<unsigned char>('/')] = kOperator;
    table.of[static_cast<unsigned char>('(')] = kOpen;
    table.of[static_cast<unsigned char>(')')] = kClose;
    table.of[0] = kEnd;
    return table;
}

constexpr ClassTable kClass = MakeClassTable();

// What a byte x followed by a byte y means for the walk.
enum Verdict : unsigned char {
    kPass,
    kRefuseSecond,  // y breaks a rule: digit "(", "()", ")" digit, two operators, "(" operator
    kRefuseFirst,   // x is an operator directly before ")"
    kStop,          // y is the NUL
};

struct VerdictTable {
    unsigned char of[kClassCount * kClassCount];
};

constexpr VerdictTable MakeVerdictTable() {
    VerdictTable table{};
    const auto set = [&table](ByteClass x, ByteClass y, Verdict v) {
        table.of[x * kClassCount + y] = v;
    };
    set(kDigit, kOpen, kRefuseSecond);
    set(kOpen, kClose, kRefuseSecond);
    set(kClose, kDigit, kRefuseSecond);
    set(kOperator, kOperator, kRefuseSecond);
    set(kOpen, kOperator, kRefuseSecond);
    set(kOperator, kClose, kRefuseFirst);
    for (int x = 0; x < kClassCount; ++x) set(static_cast<ByteClass>(x), kEnd, kStop);
    return table;
}

constexpr VerdictTable kVerdict = MakeVerdictTable();

unsigned ClassOf(char c) { return kClass.of[static_cast<unsigned char>(c)]; }

}  // namespace

// A refusal at a byte is found at the pair that ends there or, for an operator before ")", at the
// pair that begins there; pairs are met in text order, so the first violation is the one reported.
void CheckExpression() {
    if (g_status != STATUS_RUNNING) return;
    const char* x = g_cursor;
    unsigned previous = ClassOf(*x);
    if (previous == kEnd) return;
    for (const char* y = x + 1;; ++y) {
        const unsigned current = ClassOf(*y);
        const unsigned verdict = kVerdict.of[previous * kClassCount + current];
        if (verdict != kPass) {
            if (verdict == kStop) {
                g_cursor = y;
            } else {
                g_status = STATUS_OPERAND_MISMATCH;
                g_cursor = verdict == kRefuseFirst ? y - 1 : y;
            }
            return;
        }
        previous = current;
    }
}

}  // namespace orrin_oracle
