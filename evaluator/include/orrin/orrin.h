// Orrin: checks and evaluates one arithmetic expression per call.
//
// This is the library's only public header. Callers that load the library at run time include it
// for the status constants and the function-pointer type, and never link against the library.
#ifndef ORRIN_ORRIN_H
#define ORRIN_ORRIN_H

#include <stdint.h>

// stdcall on 32-bit Windows (the callee removes its arguments); the platform default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define ORRIN_CALL __stdcall
#else
#define ORRIN_CALL
#endif

// On Windows a .def file names the export; elsewhere the build hides every other symbol.
#if defined(ORRIN_BUILDING_LIBRARY) && !defined(_WIN32)
#define ORRIN_API __attribute__((visibility("default")))
#else
#define ORRIN_API
#endif

// Each call returns exactly one of these; compare for equality, never combine them.
// The evaluation did not finish: the text ended at its NUL before a "#" completed it ("1+2").
constexpr int32_t STATUS_RUNNING = 0;
// Success: the value was written to *result ("1+2*3#" gives 7).
constexpr int32_t STATUS_OK = 1;
// A division met a divisor equal to zero, negative zero included ("7/0#", "3/((0-1)*0)#").
constexpr int32_t STATUS_DIV_ZERO = 2;
// A "(" was never closed or a ")" never opened ("(1+2#", "1+2)#").
constexpr int32_t STATUS_PAREN_MISMATCH = 4;
// Operators, operands and parentheses do not fit together ("5+*3#", "(-5)#", "+5#", "2(3)#").
constexpr int32_t STATUS_OPERAND_MISMATCH = 8;

extern "C" {

// Evaluates `expression`, single-byte text ending in NUL that holds the expression followed by "#".
// Writes the value to *result on STATUS_OK only and returns the status. Both pointers must be valid;
// neither is kept after the call. Not reentrant: calls must not overlap.
ORRIN_API int32_t ORRIN_CALL Orrin(const char* expression, double* result) noexcept;

}

// The export's type, for binding it by name at run time.
using OrrinFunction = int32_t(ORRIN_CALL*)(const char* expression, double* result) noexcept;

#endif
