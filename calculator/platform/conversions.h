// Numbers as the windows show and store them: a double as text, a double as a 16-bit integer.
#ifndef TESSEL_PLATFORM_CONVERSIONS_H
#define TESSEL_PLATFORM_CONVERSIONS_H

#include <QString>
#include <cstdint>

namespace platform {

// The exact value of `value` rounded half away from zero to `decimals` places, in the general
// form: no grouping, no trailing zeros, "." as the separator, whole values below 2^53 in full,
// anything else in 15 significant digits, as 1.23456789012346E+20 from 10^15 on. Digits past
// the fifteenth are rounded together with the places, once. Raises the overflow error when
// `value` is not finite.
QString NumberToText(double value, int decimals);

// A double to the nearest 16-bit integer; raises the overflow error outside that range.
int16_t ToInt16(double value);

}  // namespace platform

#endif
