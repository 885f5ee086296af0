// The operand and operator stacks: two contiguous arrays that double when full.
//
// Slot 0 of each array lies below the bottom entry, so the scan can keep its top pointer there
// while a stack is empty and test for room with one comparison. Arrays up to a few pages are kept
// from call to call, so a typical evaluation allocates nothing after the first; larger ones are
// freed by the next reset, so a huge expression leaves nothing big behind it.
#include <cstdlib>
#include <cstring>

#include "orrin_internal.h"

OperandNode* g_operandTop = nullptr;
OperatorNode* g_operatorTop = nullptr;
void* (*g_allocate)(std::size_t size) = std::malloc;

OperandNode* g_operandFloor = nullptr;
OperandNode* g_operandLimit = nullptr;
OperatorNode* g_operatorFloor = nullptr;
OperatorNode* g_operatorLimit = nullptr;

namespace {

constexpr std::size_t kFirstEntries = 255;
constexpr std::size_t kKeptEntries = 4095;  // as in ResetStacks

template <typename Node>
std::size_t EntriesOf(const Node* floor, const Node* limit) {
    return floor == nullptr ? 0 : static_cast<std::size_t>(limit - floor);
}

template <typename Node>
Node* Grow(Node* top, Node*& floor, Node*& limit) {
    const std::size_t used = top == floor ? 0 : static_cast<std::size_t>(top - floor);
    const std::size_t entries = EntriesOf(floor, limit);
    const std::size_t wanted = entries == 0 ? kFirstEntries : entries * 2 + 1;
    if (wanted > (static_cast<std::size_t>(-1) / sizeof(Node)) - 1) return nullptr;
    void* memory = g_allocate((wanted + 1) * sizeof(Node));
    if (memory == nullptr) return nullptr;
    Node* fresh = static_cast<Node*>(memory);
    if (used != 0) std::memcpy(fresh + 1, floor + 1, used * sizeof(Node));
    std::free(floor);
    floor = fresh;
    limit = fresh + wanted;
    return fresh + used;
}

template <typename Node>
void Release(Node*& floor, Node*& limit) {
    std::free(floor);
    floor = nullptr;
    limit = nullptr;
}

}  // namespace

OperandNode* GrowOperands(OperandNode* top) { return Grow(top, g_operandFloor, g_operandLimit); }

OperatorNode* GrowOperators(OperatorNode* top) {
    return Grow(top, g_operatorFloor, g_operatorLimit);
}

void ReleaseLargeStacks() {
    if (EntriesOf(g_operandFloor, g_operandLimit) > kKeptEntries) {
        Release(g_operandFloor, g_operandLimit);
    }
    if (EntriesOf(g_operatorFloor, g_operatorLimit) > kKeptEntries) {
        Release(g_operatorFloor, g_operatorLimit);
    }
}
