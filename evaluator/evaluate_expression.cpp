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
#include "digit_words.h"

// Bytes are gathered into words with the first byte lowest.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the digit reader expects a little-endian machine"
#endif

// ">" push the incoming character; "<" apply the stacked operator first; "E" a ")" that was never
// opened meets the closing "#". "=" stands where "(" meets ")", ")" meets "(" and "#" meets "#",
// cells whose outcome the step table below fixes apart from the relation.
// constexpr, so that the step table can be derived from it while compiling.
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

// What an incoming operator character does against the symbol on top of the operator stack
// depends on nothing but the two and their relation in PrecedenceTable, so the outcome for each
// pair is worked out once while compiling. The scan repeats the lookup, applying the stacked
// operator each time the outcome is kApply, until the character is placed or a status is set.
enum Step : unsigned char {
    kApply,          // pop the stacked operator, apply it to the top two operands, look again
    kPush,           // push the incoming character
    kCloseGroup,     // ")" meets "(": pop the "(" and discard both
    kParenMismatch,  // STATUS_PAREN_MISMATCH
    kFinish,         // "#" meets the bottom "#": STATUS_OK, the incoming "#" not pushed
};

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
            // Tried in this order, the first that applies deciding: a ")" never opened or a "("
            // never closed meets the closing "#"; the closing "#" meets the bottom one; a ">"
            // relation, or any "(", is pushed; ")" closes its group; all else ("<") applies.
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

constexpr std::uint64_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                           100000000};

// Nineteen digits always fit an unsigned 64-bit integer.
constexpr int kDigitsInInteger = 19;

// The nearest double to a 64-bit integer. 32-bit x86 has no SSE2 instruction for this and would
// convert on the x87 unit, whose rounding follows the caller's control word; there the two
// halves convert exactly through 32-bit signed integers and one SSE2 addition rounds.
inline double NearestDouble(std::uint64_t value) {
#if defined(__i386__) || defined(_M_IX86)
    constexpr double kTwoTo31 = 2147483648.0;
    const auto half = [](std::uint32_t bits) {
        return static_cast<double>(static_cast<std::int32_t>(bits ^ 0x80000000u)) + kTwoTo31;
    };
    return half(static_cast<std::uint32_t>(value >> 32)) * 4294967296.0 +
           half(static_cast<std::uint32_t>(value));
#else
    return static_cast<double>(value);
#endif
}

struct Run {
    double value;
    const char* after;  // the first byte past the run
};

// A run too long for an integer: the correctly rounded double, and infinity past the largest.
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
Run ReadLongRun(const char* start) {
    const char* end = start;
    while (static_cast<unsigned char>(*end - '0') <= 9) ++end;
    // Integers alone, so that neither the x87 precision nor any rounding mode has a say: the
    // run's exact value in 32-bit limbs, its top 64 bits rounded to 53, ties to even.
    const char* digit = start;
    while (digit != end && *digit == '0') ++digit;
    constexpr std::size_t kMostDigits = 309;  // 10^309 is past the largest double
    constexpr int kLimbs = 33;                // 10^309 < 2^1056
    std::uint64_t bits = 0;                   // +0 for a run of zeros
    if (static_cast<std::size_t>(end - digit) > kMostDigits) {
        bits = 0x7FF0000000000000u;
    } else if (digit != end) {
        std::uint32_t limb[kLimbs] = {};
        int used = 0;
        // Nine digits at a time, the first group shorter so that the rest are whole.
        std::size_t group = static_cast<std::size_t>(end - digit) % 9;
        if (group == 0) group = 9;
        while (digit != end) {
            std::uint32_t value = 0;
            std::uint32_t scale = 1;
            for (const char* stop = digit + group; digit != stop; ++digit) {
                value = value * 10 + static_cast<std::uint32_t>(*digit - '0');
                scale *= 10;
            }
            group = 9;
            std::uint64_t carry = value;
            for (int i = 0; i < used; ++i) {
                const std::uint64_t product = std::uint64_t{limb[i]} * scale + carry;
                limb[i] = static_cast<std::uint32_t>(product);
                carry = product >> 32;
            }
            if (carry != 0 && used < kLimbs) limb[used++] = static_cast<std::uint32_t>(carry);
        }
        const auto at = [&](int i) -> std::uint64_t { return i < used ? limb[i] : 0; };
        int length = 32 * used - __builtin_clz(limb[used - 1]);  // in bits
        // The 64 bits from the highest set one down, and whether any bit below them is set.
        std::uint64_t head;
        bool below = false;
        if (length <= 64) {
            head = (at(1) << 32 | at(0)) << (64 - length);
        } else {
            const int shift = length - 64;
            const int word = shift / 32;
            const int offset = shift % 32;
            const std::uint64_t low = at(word + 1) << 32 | at(word);
            head = offset == 0 ? low : low >> offset | at(word + 2) << (64 - offset);
            below = (at(word) & ((std::uint64_t{1} << offset) - 1)) != 0;
            for (int i = 0; i < word && !below; ++i) below = limb[i] != 0;
        }
        std::uint64_t mantissa = head >> 11;
        const std::uint64_t rest = head & 0x7FF;
        if (rest > 0x400 || (rest == 0x400 && (below || (mantissa & 1) != 0))) {
            if (++mantissa == std::uint64_t{1} << 53) {
                mantissa >>= 1;
                ++length;
            }
        }
        const int exponent = length - 1;
        bits = exponent > 1023 ? 0x7FF0000000000000u
                               : static_cast<std::uint64_t>(exponent + 1023) << 52 |
                                     (mantissa & ((std::uint64_t{1} << 52) - 1));
    }
    double parsed;
    std::memcpy(&parsed, &bits, sizeof parsed);
    return {parsed, end};
}

// The run of digits at `start`. Every run reads as the correctly rounded double of its decimal
// value: exactly up to 2^53, and a run too long for any double reads as infinity.
inline Run ReadRun(const char* start, const Bounds& bounds) {
    std::uint64_t word = LoadEight(start, bounds);
    int count = LeadingDigits(word);
    // Runs of one to eight digits take one path, so their varied lengths cost no branch; the
    // byte after an eight-digit run is at most the NUL, so it may be read.
    if (count < 8 || static_cast<unsigned char>(start[8] - '0') > 9) {
        return {static_cast<double>(static_cast<std::int32_t>(DigitsValue(word, count))),
                start + count};
    }
    std::uint64_t value = DigitsValue(word, 8);
    int digits = 8;
    for (;;) {
        word = LoadEight(start + digits, bounds);
        count = LeadingDigits(word);
        if (count == 0) break;
        if (digits + count > kDigitsInInteger) return ReadLongRun(start);
        value = value * kPowersOfTen[count] + DigitsValue(word, count);
        digits += count;
        if (count < 8) break;
    }
    return {NearestDouble(value), start + digits};
}

}  // namespace

int OperatorIndex(char symbol) {
    const int code = kByteCode.of[static_cast<unsigned char>(symbol)];
    return code >= kCodePlus && code <= kCodeHash ? code - kCodePlus : 6;  // others as "#"
}

double ReadNumber(const char* start) {
    const Run run = ReadRun(start, BoundsOf(start, std::strlen(start)));
    g_cursor = run.after - 1;
    return run.value;
}

void ReadLongDigits(const char* start, const Bounds& bounds, double* value, const char** after) {
    const Run run = ReadRun(start, bounds);
    *value = run.value;
    *after = run.after;
}

namespace {

// The whole evaluation of a text on stacks just emptied, with g_status at STATUS_RUNNING, so
// nothing is read back from them. Its routines are small and called once per byte or token: let
// them be inlined here.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
int32_t Scan(const char* text, const Bounds& bounds) {
    int32_t status = STATUS_RUNNING;

    // The stacks as the scan keeps them: each top pointer rests on the floor slot while empty.
    // The limits stay in memory: they are compared with, not worked on, and they change only
    // when a stack grows.
    OperandNode* operand = g_operandFloor;
    // The top operand's value lives here, and reaches its slot only when another is pushed
    // above it or the scan ends, so a chain of operators waits on no store.
    double topValue = 0.0;
    OperatorNode* op = g_operatorFloor;

    const char* p = text;
    bool refused = false;

    // The bottom "#".
    if (op == g_operatorLimit) op = GrowOperators(op);
    char top = '#';
    if (op == nullptr) {
        op = g_operatorFloor;
        status = STATUS_OUT_OF_MEMORY;
    } else {
        (++op)->symbol = top;
    }

    unsigned previous = kCodeOther;  // the first byte has no predecessor
    while (status == STATUS_RUNNING) {
        unsigned code = kByteCode.of[static_cast<unsigned char>(*p)];
        if (kVerdict.of[previous * kCodeCount + code] != kPass) {
            refused = true;
            break;
        }
        previous = code;
        if (code == kCodeDigit) {
            const Run run = ReadRun(p, bounds);
            p = run.after;
            if (operand == g_operandLimit) {
                OperandNode* moved = GrowOperands(operand);
                if (moved == nullptr) {
                    status = STATUS_OUT_OF_MEMORY;
                    break;
                }
                operand = moved;
            }
            operand->value = topValue;  // the floor slot takes it when the stack is empty
            ++operand;
            topValue = run.value;
            // A run is nearly always followed by an operator character: take it here, so that
            // this test and the one above learn separate habits.
            code = kByteCode.of[static_cast<unsigned char>(*p)];
            if (code - kCodePlus > kCodeHash - kCodePlus) continue;
            if (kVerdict.of[kCodeDigit * kCodeCount + code] != kPass) {
                refused = true;
                break;
            }
            previous = code;
        } else if (code == kCodeOther) {
            ++p;
            continue;
        } else if (code == kCodeEnd) {
            break;
        }

        // The incoming operator character against the stacked symbols, one step of kSteps at a
        // time, until it is placed or a status is set.
        const char symbol = *p++;
        const unsigned char* const steps = kSteps.of + (code - kCodePlus) * kColumns;
        for (;;) {
            const unsigned step = steps[Column(top)];
            if (step == kPush) {
                if (op == g_operatorLimit) {
                    OperatorNode* moved = GrowOperators(op);
                    if (moved == nullptr) {
                        status = STATUS_OUT_OF_MEMORY;
                        break;
                    }
                    op = moved;
                }
                (++op)->symbol = symbol;
                top = symbol;
                break;
            }
            if (step == kApply) {
                // The stacked operator on the top two operands, the right one on top; only "+",
                // "-", "*" and "/" get here, since the bottom "#" and any ")" are never popped.
                // Fewer than two operands is STATUS_OPERAND_MISMATCH.
                if (operand - g_operandFloor < 2) {
                    status = STATUS_OPERAND_MISMATCH;
                    break;
                }
                const double right = topValue;
                const double left = (operand - 1)->value;
                double value;
                if (top == '/') {
                    if (right == 0.0) {  // true for -0.0 too
                        status = STATUS_DIV_ZERO;
                        break;
                    }
                    value = left / right;
                } else {
                    // All three worked out and one picked, which the compiler may do without
                    // a branch. (left + -right would flip the sign of a NaN on the right.)
                    const double sum = left + right;
                    const double difference = left - right;
                    const double product = left * right;
                    value = top == '*' ? product : top == '-' ? difference : sum;
                }
                --operand;
                topValue = value;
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

    if (operand != g_operandFloor) operand->value = topValue;
    g_operandTop = operand == g_operandFloor ? nullptr : operand;
    g_operatorTop = op == g_operatorFloor ? nullptr : op;
    if (refused) {
        g_status = STATUS_OPERAND_MISMATCH;
        g_cursor = text;
        return STATUS_OPERAND_MISMATCH;
    }
    g_cursor = p;
    if (status == STATUS_OK) {
        if (g_operandTop == nullptr) {
            status = STATUS_OPERAND_MISMATCH;
        } else {
            g_result = operand->value;
            --operand;
            g_operandTop = operand == g_operandFloor ? nullptr : operand;
        }
    }
    g_status = status;
    return status;
}

}  // namespace

// Below about three words of text the fast path's own set-up costs more than it saves (the
// typical calculator inputs took 25 ns through it and 21 ns through the scan).
constexpr std::size_t kFastPathShortest = 24;

namespace {

// Whatever the fast path does not finish, the scan does again from the start. Apart from the
// short texts' scan, so that the call does not change how that one is compiled.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t EvaluateLong(const char* text, std::size_t length) {
    const Bounds bounds = BoundsOf(text, length);
    if (EvaluateWellFormed(text, bounds)) return STATUS_OK;
    return Scan(text, bounds);
}

}  // namespace

int32_t EvaluateExpression(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length >= kFastPathShortest) return EvaluateLong(text, length);
    return Scan(text, BoundsOf(text, length));
}
