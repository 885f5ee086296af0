// The operator-precedence evaluator: one forward pass over the text with an operand stack, an
// operator stack and a 7x7 table of relations between an incoming operator and the stacked one.
//
// The pass checks the pairs of neighbouring bytes it meets for the pre-check's rules as it goes,
// so a text is walked once; only where the scan stops early does the pre-check walk on alone,
// since a refusal anywhere in the text decides the call. The tops of both stacks and the symbol
// on top of the operator stack stay in registers, and a digit run is read eight bytes at a time.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "orrin_internal.h"

// Bytes are gathered into words with the first byte lowest.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the digit reader expects a little-endian machine"
#endif

// ">" push the incoming character; "<" apply the stacked operator first; "=" decided by
// HandleOperator's own steps; "E" a ")" that was never opened meets the closing "#".
// constexpr, so that the steps below can be derived from it while compiling.
extern constexpr char PrecedenceTable[49] = {
    //     +    -    *    /    (    )    #      <- symbol on top of the stack
    '>', '<', '<', '<', '>', '>', '>',  // incoming +
    '>', '<', '<', '<', '>', '>', '>',  // incoming -
    '>', '>', '>', '<', '>', '>', '>',  // incoming *
    '>', '>', '>', '<', '>', '>', '>',  // incoming /
    '<', '<', '<', '<', '<', '=', '<',  // incoming (
    '<', '<', '<', '<', '=', '>', '>',  // incoming )
    '<', '<', '<', '<', '<', 'E', '=',  // incoming #
};

namespace {

constexpr char kSymbols[] = "+-*/()#";  // in the order of OperatorIndex

// The stacked symbols "#" to "/" lie within 13 byte values, so a symbol minus "#" is a column.
constexpr int kColumns = '/' - '#' + 1;
constexpr int Column(char symbol) { return symbol - '#'; }

// Steps 2 to 8 of HandleOperator depend on nothing but the incoming character, the stacked
// symbol and their relation, so the outcome for each pair is worked out once, in the steps' order.
enum Step : unsigned char { kApply, kPush, kCloseGroup, kParenMismatch, kFinish };

struct StepTable {
    unsigned char of[7 * kColumns];
    unsigned char operation[kColumns];  // "+" 0, "-" 1, "*" 2, "/" 3
};

constexpr StepTable MakeStepTable() {
    StepTable table{};
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            const char c = kSymbols[row];
            const char t = kSymbols[column];
            const char r = PrecedenceTable[row * 7 + column];
            Step step = kApply;
            if (r == 'E' || (c == '#' && t == '(')) {
                step = kParenMismatch;
            } else if (c == '#' && t == '#') {
                step = kFinish;
            } else if (r == '>' || c == '(') {
                step = kPush;
            } else if (c == ')' && t == '(') {
                step = kCloseGroup;
            }
            table.of[row * kColumns + Column(t)] = step;
        }
    }
    for (int i = 0; i < 4; ++i) table.operation[Column(kSymbols[i])] = static_cast<unsigned char>(i);
    return table;
}

constexpr StepTable kSteps = MakeStepTable();

static_assert(kCodeMinus == kCodePlus + 1 && kCodeTimes == kCodePlus + 2 &&
                  kCodeDivide == kCodePlus + 3 && kCodeOpen == kCodePlus + 4 &&
                  kCodeClose == kCodePlus + 5 && kCodeHash == kCodePlus + 6,
              "a symbol's byte code minus kCodePlus is its OperatorIndex");

constexpr std::uint64_t EveryByte(unsigned char b) { return 0x0101010101010101u * b; }

// Up to eight bytes from `p` on, the first in the lowest byte, never reading past the NUL at
// `end`; bytes past the NUL read as zero. `text` is where the readable bytes begin.
std::uint64_t LoadEight(const char* p, const char* text, const char* end) {
    std::uint64_t word = 0;
    const std::ptrdiff_t left = end - p;  // bytes before the NUL
    if (left >= 7) {
        std::memcpy(&word, p, 8);
    } else if (end - text >= 7) {
        // The eight bytes that end with the NUL, shifted so that `p` comes first.
        std::memcpy(&word, end - 7, 8);
        word >>= 8 * (7 - left);
    } else {
        for (std::ptrdiff_t i = 0; i < left; ++i) {
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
    }
    return word;
}

// How many bytes of `word`, from the lowest, are digits: 0 to 8.
int LeadingDigits(std::uint64_t word) {
    const std::uint64_t high = word & EveryByte(0xF0);
    const std::uint64_t low = word & EveryByte(0x0F);
    const std::uint64_t other = (high ^ EveryByte(0x30)) | ((low + EveryByte(0x06)) & EveryByte(0xF0));
    return other == 0 ? 8 : __builtin_ctzll(other) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`: the rest is shifted out, the digits
// summed in pairs, then fours, then all eight.
std::uint64_t DigitsValue(std::uint64_t word, int count) {
    std::uint64_t chunk = (word - EveryByte('0')) << (8 * (8 - count));
    chunk = (chunk * 10 + (chunk >> 8)) & 0x00FF00FF00FF00FFu;
    chunk = (chunk * 100 + (chunk >> 16)) & 0x0000FFFF0000FFFFu;
    return (chunk * 10000 + (chunk >> 32)) & 0xFFFFFFFFu;
}

constexpr std::uint64_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                           100000000};

// Nineteen digits always fit an unsigned 64-bit integer.
constexpr int kDigitsInInteger = 19;

// A run too long for an integer: the correctly rounded double, and infinity past the largest.
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
double ReadLongRun(const char* start, const char** after) {
    const char* end = start;
    while (static_cast<unsigned char>(*end - '0') <= 9) ++end;
    *after = end;
    double parsed = 0.0;
    const std::from_chars_result read = std::from_chars(start, end, parsed, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return parsed;
}

// The run of digits at `start`: its value, and in `after` the first byte past it. Every run reads
// as the correctly rounded double of its decimal value: exactly up to 2^53, and a run too long
// for any double reads as infinity.
inline double ReadRun(const char* start, const char* text, const char* end, const char** after) {
    std::uint64_t word = LoadEight(start, text, end);
    int count = LeadingDigits(word);
    if (count < 8) {
        *after = start + count;
        return static_cast<double>(static_cast<std::int64_t>(DigitsValue(word, count)));
    }
    std::uint64_t value = DigitsValue(word, 8);
    int digits = 8;
    for (;;) {
        word = LoadEight(start + digits, text, end);
        count = LeadingDigits(word);
        if (count == 0) break;
        if (digits + count > kDigitsInInteger) return ReadLongRun(start, after);
        value = value * kPowersOfTen[count] + DigitsValue(word, count);
        digits += count;
        if (count < 8) break;
    }
    *after = start + digits;
    return static_cast<double>(value);
}

}  // namespace

int OperatorIndex(char symbol) {
    const int code = kByteCode.of[static_cast<unsigned char>(symbol)];
    return code >= kCodePlus && code <= kCodeHash ? code - kCodePlus : 6;  // others as "#"
}

double ReadNumber(const char* start) {
    const char* after = start;
    const double value = ReadRun(start, start, start + std::strlen(start), &after);
    g_cursor = after - 1;
    return value;
}

// The scan's routines are small and called once per byte or token: let them be inlined here.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
void EvaluateExpression(const char* text) {
    const char* const end = text + std::strlen(text);
    int32_t status = g_status;

    // The stacks as the scan keeps them: each top pointer rests on the floor slot while empty.
    OperandNode* operandFloor = g_operandFloor;
    OperandNode* operandLimit = g_operandLimit;
    OperandNode* operand = g_operandTop != nullptr ? g_operandTop : operandFloor;
    OperatorNode* op = g_operatorTop != nullptr ? g_operatorTop : g_operatorFloor;
    OperatorNode* opLimit = g_operatorLimit;

    const char* p = text;
    bool refused = false;

    // The bottom "#".
    if (op == opLimit) {
        op = GrowOperators(op);
        opLimit = g_operatorLimit;
    }
    char top = '#';
    if (op == nullptr) {
        op = g_operatorTop != nullptr ? g_operatorTop : g_operatorFloor;
        if (status == STATUS_RUNNING) status = STATUS_OUT_OF_MEMORY;
    } else {
        (++op)->symbol = top;
    }

    unsigned previous = kCodeOther;  // the first byte has no predecessor
    while (status == STATUS_RUNNING) {
        const unsigned code = kByteCode.of[static_cast<unsigned char>(*p)];
        if (kVerdict.of[previous * kCodeCount + code] != kPass) {
            refused = true;
            break;
        }
        previous = code;
        if (code == kCodeDigit) {
            const double value = ReadRun(p, text, end, &p);
            if (operand == operandLimit) {
                OperandNode* moved = GrowOperands(operand);
                if (moved == nullptr) {
                    status = STATUS_OUT_OF_MEMORY;
                    break;
                }
                operand = moved;
                operandFloor = g_operandFloor;
                operandLimit = g_operandLimit;
            }
            (++operand)->value = value;
            continue;
        }
        if (code == kCodeOther) {
            ++p;
            continue;
        }
        if (code == kCodeEnd) break;

        // HandleOperator: the incoming symbol against the stacked ones until it is placed.
        const char symbol = *p++;
        const unsigned char* const steps = kSteps.of + (code - kCodePlus) * kColumns;
        for (;;) {
            const unsigned step = steps[Column(top)];
            if (step == kPush) {
                if (op == opLimit) {
                    OperatorNode* moved = GrowOperators(op);
                    if (moved == nullptr) {
                        status = STATUS_OUT_OF_MEMORY;
                        break;
                    }
                    op = moved;
                    opLimit = g_operatorLimit;
                }
                (++op)->symbol = symbol;
                top = symbol;
                break;
            }
            if (step == kApply) {
                // ApplyOperator: only "+", "-", "*" and "/" get here, since the bottom "#" and
                // any ")" are never popped.
                if (operand - operandFloor < 2) {
                    status = STATUS_OPERAND_MISMATCH;
                    break;
                }
                const double right = operand->value;
                const double left = (operand - 1)->value;
                const unsigned operation = kSteps.operation[Column(top)];
                const bool zero = right == 0.0;  // true for -0.0 too
                if (operation == 3 && zero) {
                    status = STATUS_DIV_ZERO;
                    break;
                }
                // Worked out side by side and picked, so the operator costs no branch.
                const double values[4] = {left + right, left - right, left * right,
                                          left / (zero ? 1.0 : right)};
                (--operand)->value = values[operation];
                top = (--op)->symbol;
                continue;
            }
            if (step == kCloseGroup) {
                top = (--op)->symbol;
                break;
            }
            // The bottom "#" stays and the incoming one is not pushed.
            status = step == kFinish ? STATUS_OK : STATUS_PAREN_MISMATCH;
            break;
        }
    }

    // The pairs the scan did not reach: a refusal among them decides the call as well.
    if (!refused && *p != '\0') {
        const char* stop = nullptr;
        refused = CheckFrom(p == text ? p : p - 1, &stop);
    }

    g_operandTop = operand == operandFloor ? nullptr : operand;
    g_operatorTop = op == g_operatorFloor ? nullptr : op;
    if (refused) {
        g_status = STATUS_OPERAND_MISMATCH;
        g_cursor = text;
        return;
    }
    g_cursor = p;
    if (status == STATUS_OK) {
        if (g_operandTop == nullptr) {
            status = STATUS_OPERAND_MISMATCH;
        } else {
            g_result = operand->value;
            --operand;
            g_operandTop = operand == operandFloor ? nullptr : operand;
        }
    }
    g_status = status;
}
