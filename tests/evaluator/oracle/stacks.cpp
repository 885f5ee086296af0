// The operand and operator stacks: singly linked lists of heap nodes.
//
// Popped nodes go to a small free list instead of straight back to the heap, so a typical
// evaluation allocates nothing after the first calls. The lists are capped, so a huge
// expression cannot leave more than a few pages behind it.
#include <cstdlib>
#include <new>

#include "oracle_internal.h"

namespace orrin_oracle {

OperandNode* g_operandTop = nullptr;
OperatorNode* g_operatorTop = nullptr;
void* (*g_allocateNode)(std::size_t size) = std::malloc;

namespace {

constexpr std::size_t kPoolCapacity = 4096;

template <typename Node>
struct NodePool {
    Node* head = nullptr;
    std::size_t count = 0;

    Node* Take() {
        if (head == nullptr) {
            void* memory = g_allocateNode(sizeof(Node));
            return memory == nullptr ? nullptr : new (memory) Node{};
        }
        Node* node = head;
        head = node->next;
        --count;
        return node;
    }

    void Give(Node* node) {
        if (count == kPoolCapacity) {
            std::free(node);
            return;
        }
        node->next = head;
        head = node;
        ++count;
    }

    void Release() {
        while (head != nullptr) {
            Node* node = head;
            head = node->next;
            std::free(node);
        }
        count = 0;
    }
};

NodePool<OperandNode> g_operandPool;
NodePool<OperatorNode> g_operatorPool;

}  // namespace

void PushOperand(double value) {
    OperandNode* node = g_operandPool.Take();
    if (node == nullptr) {
        if (g_status == STATUS_RUNNING) g_status = STATUS_OUT_OF_MEMORY;
        return;
    }
    node->value = value;
    node->next = g_operandTop;
    g_operandTop = node;
}

double PopOperand() {
    OperandNode* node = g_operandTop;
    const double value = node->value;
    g_operandTop = node->next;
    g_operandPool.Give(node);
    return value;
}

void PushOperator(char symbol) {
    OperatorNode* node = g_operatorPool.Take();
    if (node == nullptr) {
        if (g_status == STATUS_RUNNING) g_status = STATUS_OUT_OF_MEMORY;
        return;
    }
    node->symbol = symbol;
    node->next = g_operatorTop;
    g_operatorTop = node;
}

char PopOperator() {
    OperatorNode* node = g_operatorTop;
    const char symbol = node->symbol;
    g_operatorTop = node->next;
    g_operatorPool.Give(node);
    return symbol;
}

void ResetStacks() {
    while (g_operandTop != nullptr) PopOperand();
    while (g_operatorTop != nullptr) PopOperator();
}

void ReleaseNodePools() {
    g_operandPool.Release();
    g_operatorPool.Release();
}

std::size_t PooledNodeCount() { return g_operandPool.count + g_operatorPool.count; }

}  // namespace orrin_oracle
