// The result text against exact integer arithmetic on each double's mantissa and exponent:
// the value rounded half away from zero at the fourth decimal, whole values below 2^53 in
// full, everything else in fifteen significant digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/conversions.h"
#include "platform/run_time_error.h"

namespace {

__extension__ typedef unsigned __int128 Wide;

// Sanitized builds run each check many times slower; a quarter of the draws still covers
// every family.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDrawScale = 4;
#else
constexpr int kDrawScale = 1;
#endif

constexpr uint64_t kTwoTo53 = uint64_t{1} << 53;

std::string Shown(double value) {
    return platform::NumberToText(value, 4).toStdString();
}

std::string ToDecimal(Wide n) {
    if (n == 0) return "0";
    std::string digits;
    for (; n != 0; n /= 10) digits.insert(digits.begin(), static_cast<char>('0' + int(n % 10)));
    return digits;
}

Wide Pow10(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// A finite, non-zero magnitude as mantissa * 2^exponent, the mantissa below 2^53.
struct Binary {
    uint64_t mantissa;
    int exponent;
};

Binary Decompose(double magnitude) {
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    return {static_cast<uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

// The magnitude times 10^places, rounded half away from zero to a whole number. Exact for
// magnitudes from 1e-7 to 1e17 and places from -3 to 4: every term stays below 2^100.
Wide ScaledRounded(Binary b, int places) {
    Wide numerator = b.mantissa;
    Wide denominator = 1;
    if (places >= 0) {
        numerator *= Pow10(places);
    } else {
        denominator *= Pow10(-places);
    }
    if (b.exponent >= 0) {
        numerator <<= b.exponent;
    } else {
        denominator <<= -b.exponent;
    }
    Wide quotient = numerator / denominator;
    if (2 * (numerator % denominator) >= denominator) ++quotient;
    return quotient;
}

// Whether the magnitude is at least 10^power.
bool AtLeastPowerOfTen(Binary b, int power) {
    Wide left = b.mantissa;
    Wide right = 1;
    if (power >= 0) {
        right *= Pow10(power);
    } else {
        left *= Pow10(-power);
    }
    if (b.exponent >= 0) {
        left <<= b.exponent;
    } else {
        right <<= -b.exponent;
    }
    return left >= right;
}

// The position of the leading digit: 10^power <= magnitude < 10^(power + 1).
int LeadingPower(double magnitude, Binary b) {
    int power = static_cast<int>(std::floor(std::log10(magnitude)));
    while (!AtLeastPowerOfTen(b, power)) --power;
    while (AtLeastPowerOfTen(b, power + 1)) ++power;
    return power;
}

// The expected text of a value of magnitude 1e-7 to 1e17 (or zero).
std::string Expected(double value) {
    if (value == 0.0) return "0";
    const double magnitude = std::fabs(value);
    const Binary b = Decompose(magnitude);
    const std::string sign = value < 0 ? "-" : "";

    const Wide tenThousandths = ScaledRounded(b, 4);
    if (tenThousandths == 0) return "0";
    if (tenThousandths % 10000 == 0 && tenThousandths / 10000 < kTwoTo53) {
        return sign + ToDecimal(tenThousandths / 10000);
    }

    // Fifteen significant digits, or fewer where the fourth decimal comes first; one
    // rounding of the exact value, at whichever of the two places is the coarser.
    const int places = std::min(4, 14 - LeadingPower(magnitude, b));
    std::string digits = ToDecimal(ScaledRounded(b, places));
    const int power = static_cast<int>(digits.size()) - 1 - places;
    if (power >= 15) {
        std::string rest = digits.substr(1);
        while (!rest.empty() && rest.back() == '0') rest.pop_back();
        return sign + digits.substr(0, 1) + (rest.empty() ? "" : "." + rest) + "E+" +
               (power < 10 ? "0" : "") + std::to_string(power);
    }
    if (static_cast<int>(digits.size()) <= places) {
        digits.insert(0, static_cast<size_t>(places + 1) - digits.size(), '0');
    }
    const std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(places));
    std::string fraction = digits.substr(whole.size());
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

struct Case {
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name << " " << testing::PrintToString(c.value);
}

class NumberTextCases : public testing::TestWithParam<Case> {};

TEST_P(NumberTextCases, ShowsText) {
    const Case& c = GetParam();
    EXPECT_EQ(Shown(c.value), c.text);
    // The oracle agrees on every fixed case it can reach.
    if (std::fabs(c.value) <= 1e17) {
        EXPECT_EQ(Expected(c.value), c.text);
    }
}

const Case kFixedCases[] = {
    // Halfway at the fifth decimal: away from zero, whichever the sign.
    Case{"OneThirtySecond", 1.0 / 32, "0.0313"},
    Case{"MinusOneThirtySecond", -1.0 / 32, "-0.0313"},
    Case{"ThreeThirtySeconds", 3.0 / 32, "0.0938"},
    Case{"HalfOfLastPlace", 0.00005, "0.0001"},
    Case{"MinusHalfOfLastPlace", -0.00005, "-0.0001"},
    // 0.00375 is stored a hair below the half, so it rounds down.
    Case{"StoredBelowHalf", 0.00375, "0.0037"},
    Case{"BelowHalfOfLastPlace", 0.0000499999, "0"},
    Case{"NoNegativeZero", -0.00004, "0"},
    Case{"Zero", 0.0, "0"},
    Case{"NegativeZero", -0.0, "0"},
    Case{"TenThirds", 10.0 / 3, "3.3333"},
    Case{"TwoThirds", 2.0 / 3, "0.6667"},
    Case{"SevenEighths", 7.0 / 8, "0.875"},
    Case{"PointOnePlusPointTwo", 0.1 + 0.2, "0.3"},
    Case{"RoundsUpToWhole", 2.99996, "3"},
    // Whole values below 2^53 digit for digit, the reported product among them.
    Case{"ReportedProduct", 65687836.0 * 32274244.0, "2120025246895984"},
    Case{"AboveTwoTo43", 8796093022209.0, "8796093022209"},
    Case{"BelowTwoTo53", 9007199254740991.0, "9007199254740991"},
    Case{"MinusBelowTwoTo53", -9007199254740991.0, "-9007199254740991"},
    // Non-whole values above 1e11: one rounding, at the fifteenth digit. The stored value is
    // 123456789012.345489..., so .345, not the .346 that rounding 123456789012.3455 (the
    // value at four places) again would give. An exact tie goes away from zero.
    Case{"FifteenDigitsOnce", 123456789012.34549, "123456789012.345"},
    Case{"FifteenDigitsHalfway", 1234567890123.125, "1234567890123.13"},
    Case{"FifteenDigitsToWhole", 1234567890123.0049, "1234567890123"},
    Case{"NonWholeAtOneE15", 1000000000000000.5, "1E+15"},
    Case{"CarriesToOneE15", 999999999999999.9, "1E+15"},
    Case{"NonWholeAboveOneE15", 1234567890123456.75, "1.23456789012346E+15"},
    // 2^53 and above in fifteen significant digits with "E+".
    Case{"TwoTo53", 9007199254740992.0, "9.00719925474099E+15"},
    Case{"EightDigitSquare", 99999999.0 * 99999999.0, "9.9999998E+15"},
    Case{"OneE17", 1e17, "1E+17"},
    Case{"EightDigitCube", -99999999.0 * 99999999.0 * 99999999.0, "-9.9999997E+23"},
    Case{"LargestDouble", std::numeric_limits<double>::max(), "1.79769313486232E+308"},
};

INSTANTIATE_TEST_SUITE_P(Fixed, NumberTextCases, testing::ValuesIn(kFixedCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

TEST(NumberText, OtherPlaceCounts) {
    EXPECT_EQ(platform::NumberToText(2.0 / 3, 0), "1");
    EXPECT_EQ(platform::NumberToText(-2.5, 0), "-3");
    EXPECT_EQ(platform::NumberToText(0.125, 2), "0.13");
    EXPECT_EQ(platform::NumberToText(1.5e-7, 10), "1.5E-07");
    EXPECT_EQ(platform::NumberToText(1234.5, -2), "1200");
}

TEST(NumberText, NonFiniteIsOverflowError) {
    for (const double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        try {
            Shown(value);
            ADD_FAILURE() << "no error for " << value;
        } catch (const platform::RunTimeError& error) {
            EXPECT_EQ(error.number(), platform::kErrorOverflow);
        }
    }
}

// The 16-bit conversion rounds to the nearest integer and fails where that integer does not
// fit: the range ends at 32767.5 and -32768.5, which round outwards.
struct Int16Case {
    double value;
    int expected;  // kOverflow when the conversion must fail
};
constexpr int kOverflow = 1 << 20;

TEST(ToInt16, RoundsOrFailsAtTheRangeEnds) {
    const Int16Case cases[] = {
        {0.0, 0},           {2.4, 2},
        {2.5, 3},           {-2.5, -3},
        {32767.0, 32767},   {32767.49, 32767},
        {32767.5, kOverflow}, {32768.0, kOverflow},
        {-32768.0, -32768}, {-32768.49, -32768},
        {-32768.5, kOverflow}, {40000.0, kOverflow},
        {std::numeric_limits<double>::infinity(), kOverflow},
        {std::numeric_limits<double>::quiet_NaN(), kOverflow},
    };
    for (const Int16Case& c : cases) {
        try {
            const int converted = platform::ToInt16(c.value);
            EXPECT_EQ(converted, c.expected) << "for " << c.value;
        } catch (const platform::RunTimeError& error) {
            EXPECT_EQ(c.expected, kOverflow) << "error for " << c.value;
            EXPECT_EQ(error.number(), platform::kErrorOverflow);
        }
    }
}

// Stops a family at its first few mismatches, so a fault shows as a readable list.
class Mismatches {
   public:
    void Check(double value, const std::string& expected) {
        const std::string shown = Shown(value);
        if (shown == expected) return;
        if (++count_ <= 10) {
            ADD_FAILURE() << "value " << testing::PrintToString(value) << " (hex " << std::hexfloat
                          << value << std::defaultfloat << ") shows " << shown << ", expected "
                          << expected;
        }
    }
    int count() const { return count_; }

   private:
    int count_ = 0;
};

TEST(NumberText, RandomMagnitudesMatchExactArithmetic) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> power(-6.0, 17.0);
    Mismatches mismatches;
    for (int i = 0; i < 300000 / kDrawScale; ++i) {
        const double magnitude = std::pow(10.0, power(random));
        const double value = (random() & 1) != 0 ? -magnitude : magnitude;
        mismatches.Check(value, Expected(value));
    }
    EXPECT_EQ(mismatches.count(), 0);
}

TEST(NumberText, WholeValuesAboveTwoTo43MatchExactArithmetic) {
    std::mt19937_64 random(43);
    std::uniform_int_distribution<uint64_t> whole(uint64_t{1} << 43, kTwoTo53 - 1);
    Mismatches mismatches;
    for (int i = 0; i < 100000 / kDrawScale; ++i) {
        const uint64_t n = whole(random);
        mismatches.Check(static_cast<double>(n), std::to_string(n));
    }
    EXPECT_EQ(mismatches.count(), 0);
}

// Dyadic values whose fifth decimal is an exact half, and decimal halves that the nearest
// double puts a hair above or below.
TEST(NumberText, HalfwayValuesMatchExactArithmetic) {
    std::mt19937_64 random(32);
    std::uniform_int_distribution<uint64_t> numerator(1, uint64_t{1} << 45);
    std::uniform_int_distribution<int> shift(5, 14);
    std::uniform_int_distribution<uint64_t> tenThousandths(0, uint64_t{1} << 40);
    Mismatches mismatches;
    for (int i = 0; i < 100000 / kDrawScale; ++i) {
        const double dyadic = std::ldexp(static_cast<double>(numerator(random)), -shift(random));
        mismatches.Check(dyadic, Expected(dyadic));
        mismatches.Check(-dyadic, Expected(-dyadic));
        const double half = static_cast<double>(tenThousandths(random) * 10 + 5) / 1e5;
        mismatches.Check(half, Expected(half));
    }
    EXPECT_EQ(mismatches.count(), 0);
}

// What the calculator multiplies most: two operands of eight digits. Below 2^53 the product
// is exact and shows every digit; above, the stored whole value in fifteen digits. Every other
// pair is drawn from the top of the range, where products pass 2^53.
TEST(NumberText, EightDigitProductsMatchIntegerArithmetic) {
    std::mt19937_64 random(8);
    std::uniform_int_distribution<uint64_t> operand(10000000, 99999999);
    std::uniform_int_distribution<uint64_t> topOperand(90000000, 99999999);
    Mismatches mismatches;
    int exact = 0;
    int above = 0;
    for (int i = 0; i < 200000 / kDrawScale; ++i) {
        auto& draw = i % 2 == 0 ? operand : topOperand;
        const uint64_t a = draw(random);
        const uint64_t b = draw(random);
        const uint64_t product = a * b;
        const double value = static_cast<double>(a) * static_cast<double>(b);
        if (product < kTwoTo53) {
            ++exact;
            mismatches.Check(value, std::to_string(product));
        } else {
            // 16 digits: the stored whole value rounded half away from zero at the tens.
            ++above;
            const auto stored = static_cast<uint64_t>(value);
            std::string digits = std::to_string((stored + 5) / 10);
            const int power = static_cast<int>(digits.size());
            while (digits.back() == '0') digits.pop_back();
            const std::string rest = digits.substr(1);
            mismatches.Check(value, digits.substr(0, 1) + (rest.empty() ? "" : "." + rest) + "E+" +
                                        std::to_string(power));
        }
    }
    EXPECT_EQ(mismatches.count(), 0);
    EXPECT_GT(exact, 10000 / kDrawScale);
    EXPECT_GT(above, 10000 / kDrawScale);
}

}  // namespace
