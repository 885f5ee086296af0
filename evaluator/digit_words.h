// Reading a text eight bytes at a time without reading past its NUL, and the digit runs in
// such words; shared by the scan and the fast path for well-formed text.
#ifndef ORRIN_DIGIT_WORDS_H
#define ORRIN_DIGIT_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bytes are gathered into words with the first byte lowest.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the digit reader expects a little-endian machine"
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(hidden)
#endif

constexpr std::uint64_t EveryByte(unsigned char b) { return 0x0101010101010101u * b; }

constexpr std::size_t kWord = 8;

// Where a digit run may be read a word at a time: up to the NUL, never past it. A text shorter
// than a word is gathered into one word once, with two loads that may overlap.
struct Bounds {
    const char* text;
    const char* end;          // the NUL
    std::uintptr_t lastWhole;  // the last address from which eight bytes can be read, or 0
    std::uint64_t shortText;   // a text shorter than a word, its first byte lowest
};

template <typename Unsigned>
inline std::uint64_t Load(const char* p) {
    Unsigned value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline Bounds BoundsOf(const char* text, std::size_t length) {
    Bounds bounds{text, text + length, 0, 0};
    const std::size_t bytes = length + 1;  // the NUL included
    if (bytes > kWord) {
        bounds.lastWhole = reinterpret_cast<std::uintptr_t>(bounds.end - (kWord - 1));
    } else if (bytes >= 4) {
        bounds.shortText = Load<std::uint32_t>(text) |
                           Load<std::uint32_t>(text + bytes - 4) << (8 * (bytes - 4));
    } else if (bytes >= 2) {
        bounds.shortText = Load<std::uint16_t>(text) |
                           Load<std::uint16_t>(text + bytes - 2) << (8 * (bytes - 2));
    }
    return bounds;
}

// Eight bytes from `p` on, the first in the lowest byte; bytes past the NUL read as zero.
inline std::uint64_t LoadEight(const char* p, const Bounds& bounds) {
    if (reinterpret_cast<std::uintptr_t>(p) <= bounds.lastWhole) return Load<std::uint64_t>(p);
    if (bounds.lastWhole == 0) return bounds.shortText >> (8 * (p - bounds.text));
    // The eight bytes that end with the NUL, shifted so that `p` comes first.
    return Load<std::uint64_t>(bounds.end - (kWord - 1)) >>
           (8 * ((kWord - 1) - static_cast<std::size_t>(bounds.end - p)));
}

// How many bytes of `word`, from the lowest, are digits: 0 to 8. A byte below "0" borrows and
// one above "9" carries into its top bit; a borrow or carry can only come from a lower byte that
// is not a digit, so the lowest flagged byte is the first that is not a digit.
inline int LeadingDigits(std::uint64_t word) {
    const std::uint64_t less = word - EveryByte('0');
    const std::uint64_t other = (less | (less + EveryByte(0x80 - 10))) & EveryByte(0x80);
    return other == 0 ? 8 : __builtin_ctzll(other) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`: the rest is shifted out, the digits
// summed in pairs, then fours, then all eight.
inline std::uint64_t DigitsValue(std::uint64_t word, int count) {
    std::uint64_t chunk = (word - EveryByte('0')) << (8 * (8 - count));
    chunk = (chunk * 10 + (chunk >> 8)) & 0x00FF00FF00FF00FFu;
    chunk = (chunk * 100 + (chunk >> 16)) & 0x0000FFFF0000FFFFu;
    return (chunk * 10000 + (chunk >> 32)) & 0xFFFFFFFFu;
}

// The run of digits at `start`, two or more words long: its correctly rounded value, and in
// `after` the first byte past it. Outside the scan's loop, for runs longer than a word. The value
// is stored, not returned, since 32-bit x86 returns a double through the x87 unit.
void ReadLongDigits(const char* start, const Bounds& bounds, double* value, const char** after);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
