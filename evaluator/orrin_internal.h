// The library's module state and routines, shared by its sources and its internal tests.
// Nothing here is exported: the shared library shows only Orrin.
#ifndef ORRIN_INTERNAL_H
#define ORRIN_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "orrin/orrin.h"

// Hidden also where only declared, so the library reaches its state directly, not by address
// tables.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(hidden)
#endif

// MXCSR's exception flags (bits 0 to 5), the caller's record rather than a setting, and the word
// the evaluation is exact under: every exception masked (bits 7 to 12), round to nearest,
// neither denormals-are-zero nor flush-to-zero.
inline constexpr unsigned kMxcsrFlags = 0x3F;
inline constexpr unsigned kMxcsrDefault = 0x1F80;

// Internal only: a stack could not grow. The export reports it as STATUS_RUNNING, since the
// evaluation did not finish; being non-zero, it stops every loop like any other status.
constexpr int32_t STATUS_OUT_OF_MEMORY = 16;

// One entry of each stack. The stacks are contiguous arrays, so an entry has no link: the one
// beneath it is the one before it in memory.
struct OperandNode {
    double value;
};

struct OperatorNode {
    char symbol;
};

extern int32_t g_status;
extern const char* g_expression;
extern const char* g_cursor;
extern double g_result;
// The top entries, null when a stack is empty.
extern OperandNode* g_operandTop;
extern OperatorNode* g_operatorTop;

// Where the stacks and the fast path's workspace get their memory; tests replace it to simulate
// failure.
extern void* (*g_allocate)(std::size_t size);

// Row: the incoming character's index; column: the index of the symbol on top of the stack.
extern const char PrecedenceTable[49];

// What each byte is to the pre-check and to the scan at once.
enum ByteCode : unsigned char {
    kCodeOther,  // skipped by the scan, a non-operator to the pre-check ("#" is one there too)
    kCodeDigit,
    kCodePlus,
    kCodeMinus,
    kCodeTimes,
    kCodeDivide,
    kCodeOpen,
    kCodeClose,
    kCodeHash,
    kCodeEnd,  // the NUL
    kCodeCount
};

struct ByteCodeTable {
    unsigned char of[256];
};

constexpr ByteCodeTable MakeByteCodeTable() {
    ByteCodeTable table{};
    for (unsigned char d = '0'; d <= '9'; ++d) table.of[d] = kCodeDigit;
    table.of[static_cast<unsigned char>('+')] = kCodePlus;
    table.of[static_cast<unsigned char>('-')] = kCodeMinus;
    table.of[static_cast<unsigned char>('*')] = kCodeTimes;
    table.of[static_cast<unsigned char>('/')] = kCodeDivide;
    table.of[static_cast<unsigned char>('(')] = kCodeOpen;
    table.of[static_cast<unsigned char>(')')] = kCodeClose;
    table.of[static_cast<unsigned char>('#')] = kCodeHash;
    table.of[0] = kCodeEnd;
    return table;
}

inline constexpr ByteCodeTable kByteCode = MakeByteCodeTable();

// What a byte x followed by a byte y means to the pre-check.
enum Verdict : unsigned char {
    kPass,
    kRefuseSecond,  // y breaks a rule: digit "(", "()", ")" digit, two operators, "(" operator
    kRefuseFirst,   // x is an operator directly before ")"
};

struct VerdictTable {
    unsigned char of[kCodeCount * kCodeCount];
};

constexpr bool IsOperatorCode(int code) { return code >= kCodePlus && code <= kCodeDivide; }

constexpr VerdictTable MakeVerdictTable() {
    VerdictTable table{};
    const auto set = [&table](int x, int y, Verdict v) { table.of[x * kCodeCount + y] = v; };
    set(kCodeDigit, kCodeOpen, kRefuseSecond);
    set(kCodeOpen, kCodeClose, kRefuseSecond);
    set(kCodeClose, kCodeDigit, kRefuseSecond);
    for (int x = 0; x < kCodeCount; ++x) {
        for (int y = 0; y < kCodeCount; ++y) {
            if (!IsOperatorCode(y)) continue;
            if (IsOperatorCode(x) || x == kCodeOpen) set(x, y, kRefuseSecond);
        }
        if (IsOperatorCode(x)) set(x, kCodeClose, kRefuseFirst);
    }
    return table;
}

inline constexpr VerdictTable kVerdict = MakeVerdictTable();

// Frees a stack that grew past what is kept between calls.
void ReleaseLargeStacks();

// Make room for one more entry above `top`; return the new top's address for the old top (the
// stack may have moved), or null when no memory is left, with the stack as it was.
OperandNode* GrowOperands(OperandNode* top);
OperatorNode* GrowOperators(OperatorNode* top);
// The slot below the bottom entry: the scan's top pointer rests there while a stack is empty.
extern OperandNode* g_operandFloor;
extern OperandNode* g_operandLimit;  // the last slot
extern OperatorNode* g_operatorFloor;
extern OperatorNode* g_operatorLimit;

// Empties both stacks; called at the start of every call, so kept inline.
inline void ResetStacks() {
    g_operandTop = nullptr;
    g_operatorTop = nullptr;
    constexpr std::ptrdiff_t kKeptEntries = 4095;
    if (g_operandLimit - g_operandFloor > kKeptEntries ||
        g_operatorLimit - g_operatorFloor > kKeptEntries) {
        ReleaseLargeStacks();
    }
}

void CheckExpression();
// The pre-check from `x` on, x counting as the first byte; true if a rule refuses the text.
// `stop` is where the walk stopped.
bool CheckFrom(const char* x, const char** stop);
// Evaluates `text`, the pre-check included, on stacks just emptied by ResetStacks and with
// g_status at STATUS_RUNNING; the outcome is g_status, also returned, and on STATUS_OK g_result.
// A text of a few words or more tries the fast path first.
int32_t EvaluateExpression(const char* text);
// The fast path for well-formed text, right after the reset: true when it has evaluated the text
// to STATUS_OK and set the state as the scan would; false, with nothing but its own workspace and
// the operator stack's memory touched, for any text it does not take on.
struct Bounds;
bool EvaluateWellFormed(const char* text, const Bounds& bounds);
double ReadNumber(const char* start);
int OperatorIndex(char symbol);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
