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
    char typed;   // the character whose typing presses the key
    char writes;  // what the key appends to the expression; 0 for none
};

constexpr int kKeySize = 500;  // twips, square

// Columns 240, 840, 1440, 2160: the fourth stands 720 right of the third.
inline constexpr KeyDefinition kKeys[kKeyCount] = {
    {0, "0", CaptionColour::Blue, 240, 2760, '0', '0'},
    {1, "1", CaptionColour::Blue, 240, 2160, '1', '1'},
    {2, "2", CaptionColour::Blue, 840, 2160, '2', '2'},
    {3, "3", CaptionColour::Blue, 1440, 2160, '3', '3'},
    {4, "4", CaptionColour::Blue, 240, 1560, '4', '4'},
    {5, "5", CaptionColour::Blue, 840, 1560, '5', '5'},
    {6, "6", CaptionColour::Blue, 1440, 1560, '6', '6'},
    {7, "7", CaptionColour::Blue, 240, 960, '7', '7'},
    {8, "8", CaptionColour::Blue, 840, 960, '8', '8'},
    {9, "9", CaptionColour::Blue, 1440, 960, '9', '9'},
    {10, "  .", CaptionColour::Blue, 840, 2760, '.', 0},
    {11, "+", CaptionColour::Red, 2160, 2760, '+', '+'},
    {12, "-", CaptionColour::Red, 2160, 2160, '-', '-'},
    {13, "\u00d7", CaptionColour::Red, 2160, 1560, '*', '*'},
    {14, "\u00f7", CaptionColour::Red, 2160, 960, '/', '/'},
    {15, "(", CaptionColour::Blue, 240, 360, '(', '('},
    {16, ")", CaptionColour::Blue, 840, 360, ')', ')'},
    {17, "CE", CaptionColour::Green, 1440, 360, '\x1b', 0},
    {18, "\u2190", CaptionColour::Green, 2160, 360, '\b', 0},
    {19, "=", CaptionColour::Green, 1440, 2760, '=', 0},
};

// What a screen reader says for each key, by index (UTF-8): the captions are symbols, or padded.
inline constexpr const char* kSpokenNames[kKeyCount] = {
    "零", "一", "二", "三", "四", "五", "六", "七", "八", "九",
    "小数点", "加", "减", "乘", "除", "左括号", "右括号", "清除", "退格", "等于",
};

// Every row stands at its own index, so that kKeys[index] is that key's row.
constexpr bool RowsInIndexOrder() {
    for (int16_t i = 0; i < kKeyCount; ++i) {
        if (kKeys[i].index != i) return false;
    }
    return true;
}
static_assert(RowsInIndexOrder());

// Enter presses "=" too, besides the character the table gives it.
constexpr int16_t kEnterCharacter = '\r';

// Typed character code to key index, or -1 when the character is ignored.
inline int16_t KeyForCharacter(int16_t code) {
    if (code == kEnterCharacter) return kEquals;
    for (const KeyDefinition& key : kKeys) {
        if (key.typed == code) return key.index;
    }
    return -1;
}

}  // namespace keys

#endif
