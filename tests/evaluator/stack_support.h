// What the tests ask of the stacks' memory and the shipped library never does: giving all of it
// back, and counting what is kept between calls.
#ifndef ORRIN_TESTS_STACK_SUPPORT_H
#define ORRIN_TESTS_STACK_SUPPORT_H

#include <cstddef>
#include <cstdlib>

#include "orrin_internal.h"

// Empties both stacks and frees their arrays, so that the next push allocates afresh.
inline void ReleaseStackMemory() {
    ResetStacks();
    std::free(g_operandFloor);
    g_operandFloor = g_operandLimit = nullptr;
    std::free(g_operatorFloor);
    g_operatorFloor = g_operatorLimit = nullptr;
}

// Entries the two stacks keep allocated between calls.
inline std::size_t KeptStackEntries() {
    const auto entries = [](const auto* floor, const auto* limit) {
        return floor == nullptr ? std::size_t{0} : static_cast<std::size_t>(limit - floor);
    };
    return entries(g_operandFloor, g_operandLimit) + entries(g_operatorFloor, g_operatorLimit);
}

#endif
