// The keypad and the keyboard map as data: one place to change, and tests loop over them.
#ifndef TESSEL_WINDOW_KEY_TABLE_H
#define TESSEL_WINDOW_KEY_TABLE_H

#include <QColor>
#include <cstdint>

namespace keys {

constexpr int16_t kKeyCount = 20;
constexpr int16_t kPoint = 10;
constexpr int16_t kPlus = 11;
constexpr int16_t kMinus = 12;
constexpr int16_t kTimes = 13;
constexpr int16_t kDivide = 14;
constexpr int16_t kOpenParen = 15;
constexpr int16_t kCloseParen = 16;
constexpr int16_t kClearEntry = 17;
constexpr int16_t kBackspace = 18;
constexpr int16_t kEquals = 19;

enum class CaptionColour { Blue, Red, Green };

inline QColor ColourOf(CaptionColour colour) {
    switch (colour) {
        case CaptionColour::Red: return QColor(255, 0, 0);
        case CaptionColour::Green: return QColor(0, 128, 0);
        default: return QColor(0, 0, 255);
    }
}

struct KeyDefinition {
    int16_t index;
    const char* caption;  // UTF-8
    CaptionColour colour;
    int left;  // twips, inside the keypad frame
    int top;
};

constexpr int kKeySize = 500;  // twips, square

// Columns 240, 840, 1440, 2160: the fourth stands 720 right of the third.
inline constexpr KeyDefinition kKeys[kKeyCount] = {
    {0, "0", CaptionColour::Blue, 240, 2760},
    {1, "1", CaptionColour::Blue, 240, 2160},
    {2, "2", CaptionColour::Blue, 840, 2160},
    {3, "3", CaptionColour::Blue, 1440, 2160},
    {4, "4", CaptionColour::Blue, 240, 1560},
    {5, "5", CaptionColour::Blue, 840, 1560},
    {6, "6", CaptionColour::Blue, 1440, 1560},
    {7, "7", CaptionColour::Blue, 240, 960},
    {8, "8", CaptionColour::Blue, 840, 960},
    {9, "9", CaptionColour::Blue, 1440, 960},
    {10, "  .", CaptionColour::Blue, 840, 2760},
    {11, "+", CaptionColour::Red, 2160, 2760},
    {12, "-", CaptionColour::Red, 2160, 2160},
    {13, "\u00d7", CaptionColour::Red, 2160, 1560},
    {14, "\u00f7", CaptionColour::Red, 2160, 960},
    {15, "(", CaptionColour::Blue, 240, 360},
    {16, ")", CaptionColour::Blue, 840, 360},
    {17, "CE", CaptionColour::Green, 1440, 360},
    {18, "\u2190", CaptionColour::Green, 2160, 360},
    {19, "=", CaptionColour::Green, 1440, 2760},
};

// What a screen reader says for each key, by index (UTF-8): the captions are symbols, or padded.
inline constexpr const char* kSpokenNames[kKeyCount] = {
    "零", "一", "二", "三", "四", "五", "六", "七", "八", "九",
    "小数点", "加", "减", "乘", "除", "左括号", "右括号", "清除", "退格", "等于",
};

// Typed character code to key index, or -1 when the character is ignored.
inline int16_t KeyForCharacter(int16_t code) {
    if (code >= '0' && code <= '9') return static_cast<int16_t>(code - 48);
    if (code == '(' || code == ')') return static_cast<int16_t>(code - 25);
    switch (code) {
        case '.': return kPoint;
        case 8: return kBackspace;
        case 27: return kClearEntry;
        case '+': return kPlus;
        case '-': return kMinus;
        case '*': return kTimes;
        case '/': return kDivide;
        case '=':
        case 13: return kEquals;
        default: return -1;
    }
}

}  // namespace keys

#endif
