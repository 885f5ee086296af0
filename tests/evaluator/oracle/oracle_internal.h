// The oracle: the evaluator as a plain reading of its rules, with linked stacks of one heap node
// per push and a walk of its own for the pre-check before the scan, in its own namespace so
// that the differential tests can hold the library to it: statuses, values and cursor alike.
#ifndef ORRIN_ORACLE_INTERNAL_H
#define ORRIN_ORACLE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "orrin/orrin.h"

namespace orrin_oracle {

int32_t Orrin(const char* expression, double* result) noexcept;

// Internal only: a stack node could not be allocated. The export reports it as STATUS_RUNNING,
// since the evaluation did not finish; being non-zero, it stops every loop like any other status.
constexpr int32_t STATUS_OUT_OF_MEMORY = 16;

struct OperandNode {
    double value;
    OperandNode* next;
};

struct OperatorNode {
    char symbol;
    OperatorNode* next;
};

extern int32_t g_status;
extern const char* g_expression;
extern const char* g_cursor;
extern double g_result;
extern OperandNode* g_operandTop;
extern OperatorNode* g_operatorTop;

// Where stack nodes come from when the free lists are empty; tests replace it to simulate failure.
extern void* (*g_allocateNode)(std::size_t size);

// Row: the incoming character's index; column: the index of the symbol on top of the stack.
extern const char PrecedenceTable[49];

void ResetStacks();
// Gives every pooled node back to the heap, so the next push allocates afresh.
void ReleaseNodePools();
std::size_t PooledNodeCount();

void CheckExpression();
void EvaluateExpression(const char* text);
double ReadNumber(const char* start);
void HandleOperator(char symbol);
double ApplyOperator(char symbol);
int OperatorIndex(char symbol);

void PushOperand(double value);
double PopOperand();
void PushOperator(char symbol);
char PopOperator();

}  // namespace orrin_oracle

#endif
