#include "conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "run_time_error.h"

namespace platform {

namespace {

// 2^53: every whole value below it is shown digit for digit.
constexpr char kExactWholeLimitDigits[] = "9007199254740992";

// A non-negative decimal number: 0.digits times 10^point. No leading or trailing zero digits;
// no digits at all for zero.
struct Decimal {
    std::string digits;
    int point = 0;
};

Decimal Normalized(std::string digits, int point) {
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    digits.erase(0, first);
    point -= static_cast<int>(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {std::move(digits), point};
}

// Every digit of a finite magnitude: its binary places end within 53 - exponent decimal places
// (1074 at most), so fixed notation with that many places writes it without rounding. Rounding
// works on these digits, never on the double scaled by 10^places, which stops being exact
// above about 2^43.
Decimal ExactDecimal(double magnitude) {
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int places = std::clamp(53 - exponent, 0, 1074);
    std::string text(std::numeric_limits<double>::max_exponent10 + places + 3, '\0');
    const auto written = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                       std::chars_format::fixed, places);
    text.resize(static_cast<size_t>(written.ptr - text.data()));
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return Normalized(text, static_cast<int>(text.size()));
    text.erase(dot, 1);
    return Normalized(std::move(text), static_cast<int>(dot));
}

// Half away from zero, keeping the places down to 10^-places (negative: above the point).
Decimal RoundedAt(const Decimal& value, int places) {
    const int kept = value.point + places;  // digits that stay
    if (kept < 0 || value.digits.empty()) return {};
    if (kept >= static_cast<int>(value.digits.size())) return value;
    std::string digits = value.digits.substr(0, static_cast<size_t>(kept));
    int point = value.point;
    if (value.digits[static_cast<size_t>(kept)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    return Normalized(std::move(digits), point);
}

// The general form of a value already rounded to what it shows; `inFull` keeps a whole value
// out of exponent form.
QString GeneralText(bool negative, const Decimal& value, bool inFull) {
    const int digitCount = static_cast<int>(value.digits.size());
    const int power = value.point - 1;  // of the leading digit
    std::string text = negative ? "-" : "";
    if (!inFull && (power >= 15 || power < -4)) {
        text += value.digits.front();
        if (digitCount > 1) text += '.' + value.digits.substr(1);
        text += power < 0 ? "E-" : "E+";
        const int size = std::abs(power);
        if (size < 10) text += '0';
        text += std::to_string(size);
    } else if (value.point <= 0) {
        text += "0." + std::string(static_cast<size_t>(-value.point), '0') + value.digits;
    } else if (digitCount <= value.point) {
        text += value.digits + std::string(static_cast<size_t>(value.point - digitCount), '0');
    } else {
        text += value.digits.substr(0, static_cast<size_t>(value.point)) + '.' +
                value.digits.substr(static_cast<size_t>(value.point));
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString NumberToText(double value, int decimals) {
    if (!std::isfinite(value)) throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    const bool negative = std::signbit(value);
    const Decimal exact = ExactDecimal(std::fabs(value));
    const Decimal rounded = RoundedAt(exact, decimals);
    if (rounded.digits.empty()) return QStringLiteral("0");  // negative zero too
    const int digitCount = static_cast<int>(rounded.digits.size());
    const bool whole = digitCount <= rounded.point;
    if (whole && (rounded.point < 16 ||
                  (rounded.point == 16 &&
                   rounded.digits + std::string(static_cast<size_t>(16 - digitCount), '0') <
                       kExactWholeLimitDigits))) {
        return GeneralText(negative, rounded, true);
    }
    // Fifteen significant digits, from one rounding of the exact value at the coarser of the
    // fifteenth digit and the last decimal place: rounding twice could carry a tie the value
    // never reached.
    const int places = std::min(decimals, 15 - exact.point);
    return GeneralText(negative, RoundedAt(exact, places), false);
}

int16_t ToInt16(double value) {
    if (!(value > -32768.5 && value < 32767.5)) {
        throw RunTimeError(kErrorOverflow, QStringLiteral("溢出"));
    }
    return static_cast<int16_t>(std::lround(value));
}

}  // namespace platform
