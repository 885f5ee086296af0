// Runs rows of kExportCases through an Orrin entry point, however it was bound.
#ifndef TESTS_EVALUATOR_EXPORT_CHECK_H
#define TESTS_EVALUATOR_EXPORT_CHECK_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "export_cases.h"
#include "orrin/orrin.h"

inline void PrintTo(const ExportCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

inline std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A NaN with a payload, and its complement: a successful call must replace every byte of both,
// a failed one must leave both exactly as they were.
constexpr std::uint64_t kSentinels[] = {0x7FF8DEADBEEF1234u, ~0x7FF8DEADBEEF1234u};

inline void ExpectExportCase(OrrinFunction orrin, const ExportCase& c) {
    for (const std::uint64_t sentinel : kSentinels) {
        double result;
        std::memcpy(&result, &sentinel, sizeof result);
        ASSERT_EQ(orrin(c.text, &result), c.status) << '"' << c.text << '"';
        const std::uint64_t expected = c.status == STATUS_OK ? BitsOf(c.value) : sentinel;
        EXPECT_EQ(BitsOf(result), expected)
            << '"' << c.text << "\" gave " << result << std::hex << " bits 0x" << BitsOf(result);
    }
}

// Every row, run right after every other row, gives its own outcome: no call leaks into the next.
inline void ExpectCallsIndependent(OrrinFunction orrin) {
    for (const ExportCase& before : kExportCases) {
        for (const ExportCase& c : kExportCases) {
            double ignored = 0.0;
            orrin(before.text, &ignored);
            SCOPED_TRACE(testing::Message() << "after \"" << before.text << '"');
            ExpectExportCase(orrin, c);
            if (testing::Test::HasFailure()) return;
        }
    }
}

#endif
