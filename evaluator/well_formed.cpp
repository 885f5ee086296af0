// The fast path for well-formed text: units of "("* digits ")"* operator, the last operator the
// closing "#", parentheses balanced and no divisor zero. Such a text passes every pair rule of
// the pre-check up to its "#", and the precedence table groups it in a fixed way, so it can be
// evaluated with few branches whose outcome depends on the text. Anything else (another byte, a
// NUL before the "#", ")(", a missing operand, an imbalance, a zero divisor, a workspace that
// cannot grow) is handed back, and the scan evaluates the text from its start as before.
//
// The table's grouping, per nesting level: a sum is a right-to-left chain of additions over
// left-to-right chains of subtractions, a term a right-to-left chain of multiplications over
// left-to-right chains of divisions (1+2+3 is 1+(2+3), 5-3+1 is (5-3)+1, 2*3*4 is 2*(3*4), 6/2*3
// is (6/2)*3). The running subtraction and division chains stay in registers, each with a mask
// saying whether it is pending; the left operands of pending additions and multiplications wait
// in one array, those of "+" growing up from the bottom, those of "*" down from the top. Every
// operator takes the same steps, selected by masks from its own record rather than by branches,
// and each step is the operation the scan would apply to the same operands, or one that leaves
// its operand exact whatever it is (v / 1.0, 1.0 * v), so every value comes out bit for bit.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "digit_words.h"
#include "orrin_internal.h"

namespace {

using Vec = __m128d;  // a double in the low lane; masks are all ones or all zeros there

inline Vec Select(Vec mask, Vec yes, Vec no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

inline Vec Load(const double* slot) { return _mm_load_sd(slot); }
inline void Store(double* slot, Vec value) { _mm_store_sd(slot, value); }

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// What one of "+", "-", "*" and "/" does to the level's registers.
struct alignas(64) OperatorStep {
    std::uint64_t divides[2];     // the division chain goes on
    std::uint64_t keeps[2];       // the term goes on, so the subtraction chain waits
    std::uint64_t subtracts[2];   // the subtraction chain goes on
    std::size_t endsTerm;         // all ones for "+" and "-"
    std::uint8_t factorPushes;    // 1 for "*"
    std::uint8_t termPushes;      // 1 for "+"
    std::uint8_t chainIndex;      // 2 for "/": where the division chain is read back
};

constexpr std::size_t kAllIndices = ~std::size_t{0};

constexpr OperatorStep kOperatorSteps[4] = {
    {{0, 0}, {0, 0}, {0, 0}, kAllIndices, 0, 1, 0},                // +
    {{0, 0}, {0, 0}, {kAll, kAll}, kAllIndices, 0, 0, 0},          // -
    {{0, 0}, {kAll, kAll}, {0, 0}, 0, 1, 0, 0},                    // *
    {{kAll, kAll}, {kAll, kAll}, {0, 0}, 0, 0, 0, 2},              // /
};

inline Vec Mask(const std::uint64_t (&bits)[2]) {
    return _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(bits)));
}

// An enclosing level while an inner one is evaluated, and how many levels that hold nothing but
// the next one in lie between it and that inner one: a run of k "(" writes one record.
struct LevelRecord {
    double subtraction;
    double division;
    double subtracting;  // the masks, as bits
    double dividing;
    std::size_t plusBase;
    std::size_t timesBase;
    std::size_t empties;
};

// The workspace. Small texts need no allocation; a grown array is kept for the next call unless
// it is large, as the stacks are.
constexpr std::size_t kInlineSlots = 1024;
constexpr std::size_t kInlineRecords = 128;
constexpr std::size_t kKeptSlots = 8192;
constexpr std::size_t kKeptRecords = 2048;

double g_inlineSlots[kInlineSlots];
LevelRecord g_inlineRecords[kInlineRecords];
double* g_slots = g_inlineSlots;
std::size_t g_slotCount = kInlineSlots;
LevelRecord* g_records = g_inlineRecords;
std::size_t g_recordCount = kInlineRecords;

template <typename T>
void ReleaseIfLarge(T*& array, std::size_t& count, T* inlineArray, std::size_t inlineCount,
                    std::size_t kept) {
    if (count <= kept) return;
    std::free(array);
    array = inlineArray;
    count = inlineCount;
}

struct ReleaseOnReturn {
    ~ReleaseOnReturn() {
        ReleaseIfLarge(g_slots, g_slotCount, g_inlineSlots, kInlineSlots, kKeptSlots);
        ReleaseIfLarge(g_records, g_recordCount, g_inlineRecords, kInlineRecords, kKeptRecords);
    }
};

// Doubles the array of pending operands: the "+" part stays at the bottom, the "*" part moves to
// the new top, and every index into it moves with it.
bool GrowSlots(std::size_t plusTop, std::size_t& timesTop, std::size_t& timesBase,
               std::size_t depth) {
    const std::size_t count = g_slotCount;
    if (count > (static_cast<std::size_t>(-1) / sizeof(double)) / 2) return false;
    double* const fresh = static_cast<double*>(g_allocate(2 * count * sizeof(double)));
    if (fresh == nullptr) return false;
    const std::size_t shift = count;
    std::copy(g_slots, g_slots + plusTop + 1, fresh);
    std::copy(g_slots + timesTop, g_slots + count, fresh + timesTop + shift);
    if (g_slots != g_inlineSlots) std::free(g_slots);
    g_slots = fresh;
    g_slotCount = 2 * count;
    timesTop += shift;
    timesBase += shift;
    for (std::size_t i = 0; i < depth; ++i) g_records[i].timesBase += shift;
    return true;
}

bool GrowRecords() {
    const std::size_t count = g_recordCount;
    if (count > (static_cast<std::size_t>(-1) / sizeof(LevelRecord)) / 2) return false;
    auto* const fresh =
        static_cast<LevelRecord*>(g_allocate(2 * count * sizeof(LevelRecord)));
    if (fresh == nullptr) return false;
    std::copy(g_records, g_records + count, fresh);
    if (g_records != g_inlineRecords) std::free(g_records);
    g_records = fresh;
    g_recordCount = 2 * count;
    return true;
}

// How many bytes from `p` on are `symbol`; at least one is.
std::size_t CountRun(const char* p, char symbol, const Bounds& bounds) {
    const std::size_t readable = static_cast<std::size_t>(bounds.end - p) + 1;  // with the NUL
    std::size_t count = 0;
    const __m128i pattern = _mm_set1_epi8(symbol);
    while (count + 16 <= readable) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + count));
        const unsigned same =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)));
        if (same != 0xFFFFu) return count + static_cast<std::size_t>(__builtin_ctz(~same));
        count += 16;
    }
    while (p[count] == symbol) ++count;  // the NUL ends it
    return count;
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The value of the first `count` (1 to 8) digits of `word`, as DigitsValue gives it, converted to
// a double in the vector unit: pairs, fours and the eight summed by three multiply-adds of 16-bit
// lanes, half as many instructions as the scalar sum and its conversion, on a walk bound by the
// number of its instructions. Every sum is exact (below 10^8) and so is the conversion.
inline Vec DigitsAsDouble(std::uint64_t word, int count) {
    const std::uint64_t chunk = (word - EveryByte('0')) << (8 * (8 - count));
    // The most significant digit in the lowest byte; each 16-bit lane then one digit.
    const __m128i digits =
        _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(chunk)), _mm_setzero_si128());
    const __m128i pairs = _mm_madd_epi16(digits, _mm_set1_epi32(1 << 16 | 10));
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_set1_epi32(1 << 16 | 100));
    const __m128i eight =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
    return _mm_cvtepi32_pd(eight);
}

// Where the walk stopped, and what it needs before it can go on.
enum Stop { kFinished, kLongRun, kNoRoom, kNoRecord, kRefused };

// Where the walk begins: at the text's first byte, at the unit where it stopped, or past that
// unit's operand, which the walk was given.
enum Start { kFromText, kAtUnit, kAfterOperand };

struct Outcome {
    double value;  // on kFinished
    Stop why;
};

// The walk's registers, kept here only while it has stopped. The tops of the two lists are
// read back from their slots.
struct Walk {
    const char* p;
    Vec operand;  // after kLongRun: the run's value, for the walk to go on with
    Vec subtraction;
    Vec subtracting;
    Vec division;
    Vec dividing;
    Vec zeroDivisor;
    std::size_t plusBase;
    std::size_t plusTop;
    std::size_t timesBase;
    std::size_t timesTop;
    std::size_t depth;  // records in use; zero exactly when the outermost level is open
};

// The units from the start of the text, or from where the walk stopped, until the "#" or until
// something is needed that would take a call. Nothing is called from here: the floating-point
// registers are not saved across a call, and a call on any path of the loop made the compiler
// keep the level's registers in memory throughout.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Outcome WalkUnits(Walk& w, const char* text, const Bounds& bounds, Start start) {
    const Vec zero = _mm_setzero_pd();
    const Vec minusZero = _mm_set_sd(-0.0);
    const Vec one = _mm_set_sd(1.0);
    double* const slots = g_slots;
    LevelRecord* const records = g_records;
    const std::size_t recordCount = g_recordCount;

    // The innermost open level. Its pending "+" operands lie above plusBase up to plusTop, its
    // pending "*" operands below timesBase down to timesTop, and the top of each is also held in
    // a register. The slot at plusBase holds -0.0 and the one at timesBase 1.0, so the top of an
    // empty list adds or multiplies exactly.
    const char* p = text;
    Vec subtraction = zero;
    Vec subtracting = zero;
    Vec division = one;
    Vec dividing = zero;
    Vec zeroDivisor = zero;
    std::size_t plusBase = 0;
    std::size_t plusTop = 0;
    std::size_t timesBase = g_slotCount - 1;
    std::size_t timesTop = timesBase;
    std::size_t depth = 0;
    Vec v = zero;
    if (start != kFromText) {
        p = w.p;
        subtraction = w.subtraction;
        subtracting = w.subtracting;
        division = w.division;
        dividing = w.dividing;
        zeroDivisor = w.zeroDivisor;
        plusBase = w.plusBase;
        plusTop = w.plusTop;
        timesBase = w.timesBase;
        timesTop = w.timesTop;
        depth = w.depth;
        v = w.operand;
    } else {
        Store(slots + plusBase, minusZero);
        Store(slots + timesBase, one);
    }
    Vec plusHead = Load(slots + plusTop);
    Vec timesHead = Load(slots + timesTop);

    const auto stop = [&](Stop why) {
        w.p = p;
        w.operand = v;
        w.subtraction = subtraction;
        w.subtracting = subtracting;
        w.division = division;
        w.dividing = dividing;
        w.zeroDivisor = zeroDivisor;
        w.plusBase = plusBase;
        w.plusTop = plusTop;
        w.timesBase = timesBase;
        w.timesTop = timesTop;
        w.depth = depth;
        return Outcome{0.0, why};
    };

    // The division chain taken on by `v`: the quotient when a division is pending, else v. Both
    // are stored and the one wanted is loaded back by its index, so that v, which is nearly
    // always read from the text, does not wait for a quotient that is not wanted; the two lie
    // apart, so that they are not stored as one. Like the scan's sums and products that are
    // not picked, the quotient not wanted may raise a flag of its own (division by zero,
    // inexact), which stays raised for the caller; it never traps, since the walk runs only
    // with every exception masked.
    alignas(16) double candidates[4];
    const auto indexOf = [](Vec pending) {
        return static_cast<std::size_t>(_mm_movemask_pd(pending) & 1) * 2;
    };
    std::size_t chainIndex = indexOf(dividing);  // 2 while a division is pending
    const auto divisionChain = [&](Vec operand) {
        zeroDivisor = _mm_or_pd(zeroDivisor, _mm_and_pd(dividing, _mm_cmpeq_sd(operand, zero)));
        Store(candidates, operand);
        Store(candidates + 2, _mm_div_sd(division, operand));
        return Load(candidates + chainIndex);
    };

    // The value of the innermost level, `operand` being its last operand.
    const auto finish = [&](Vec operand) {
        Vec term = _mm_mul_sd(timesHead, divisionChain(operand));
        for (std::size_t i = timesTop + 1; i < timesBase; ++i) {
            term = _mm_mul_sd(Load(slots + i), term);
        }
        Vec sum = _mm_add_sd(plusHead, Select(subtracting, _mm_sub_sd(subtraction, term), term));
        // The next pending term with no branch, the base slot's -0.0 standing in for it when
        // there is none: a group seldom holds more than two.
        sum = _mm_add_sd(Load(slots + plusTop - static_cast<std::size_t>(plusTop > plusBase)), sum);
        for (std::size_t i = plusTop; i > plusBase + 2; --i) sum = _mm_add_sd(Load(slots + i - 2), sum);
        return sum;
    };

    bool skipOperand = start == kAfterOperand;
    for (;;) {
        if (!skipOperand) {
            // Room for two base slots and one operand of each list.
            if (timesTop - plusTop < 5) return stop(kNoRoom);
            if (*p == '(') {
                if (depth == recordCount) return stop(kNoRecord);
                const std::size_t opened = CountRun(p, '(', bounds);
                p += opened;
                LevelRecord& record = records[depth++];
                Store(&record.subtraction, subtraction);
                Store(&record.division, division);
                Store(&record.subtracting, subtracting);
                Store(&record.dividing, dividing);
                record.plusBase = plusBase;
                record.timesBase = timesBase;
                record.empties = opened - 1;
                plusBase = ++plusTop;
                timesBase = --timesTop;
                Store(slots + plusBase, minusZero);
                Store(slots + timesBase, one);
                plusHead = minusZero;
                timesHead = one;
                subtracting = zero;
                dividing = zero;
                chainIndex = 0;
            }

            // Up to eight digits at once, with no branch on their count.
            const std::uint64_t word = LoadEight(p, bounds);
            const int digits = LeadingDigits(word);
            if (digits == 0) return stop(kRefused);
            // Only a word of eight digits can go on; the byte after it is at most the NUL.
            if (digits == 8 && IsDigit(p[8])) return stop(kLongRun);
            v = DigitsAsDouble(word, digits);
            p += digits;
        }
        skipOperand = false;

        if (*p == ')') {
            std::size_t closes = CountRun(p, ')', bounds);
            p += closes;
            for (;;) {
                v = finish(v);
                --closes;
                if (depth == 0) return stop(kRefused);  // a ")" never opened
                LevelRecord& record = records[depth - 1];
                // Levels that hold only the one just closed give its value unchanged.
                const std::size_t passed = std::min(record.empties, closes);
                record.empties -= passed;
                closes -= passed;
                if (record.empties != 0) {
                    // The operator that follows belongs to the next of those levels; it keeps
                    // the base slots of the one just closed.
                    --record.empties;
                    plusTop = plusBase;
                    timesTop = timesBase;
                    plusHead = minusZero;
                    timesHead = one;
                    subtracting = zero;
                    dividing = zero;
                    chainIndex = 0;
                    break;
                }
                plusTop = plusBase - 1;
                timesTop = timesBase + 1;
                plusBase = record.plusBase;
                timesBase = record.timesBase;
                plusHead = Load(slots + plusTop);
                timesHead = Load(slots + timesTop);
                subtraction = Load(&record.subtraction);
                division = Load(&record.division);
                subtracting = Load(&record.subtracting);
                dividing = Load(&record.dividing);
                chainIndex = indexOf(dividing);
                --depth;
                if (closes == 0) break;
            }
        }

        const unsigned code = kByteCode.of[static_cast<unsigned char>(*p)];
        if (code - kCodePlus > kCodeDivide - kCodePlus) {
            if (code != kCodeHash || depth != 0) return stop(kRefused);  // or a "(" never closed
            const Vec value = finish(v);
            w.p = p;
            w.zeroDivisor = zeroDivisor;
            double result;
            Store(&result, value);
            return Outcome{result, kFinished};
        }
        ++p;

        // The operator: the division chain takes v; "/" goes on with it, "*" pushes it, "+" and
        // "-" end the term, which the subtraction chain takes; "-" goes on with that, "+"
        // pushes it.
        const OperatorStep& step = kOperatorSteps[code - kCodePlus];
        const Vec chain = divisionChain(v);
        Store(slots + timesTop - 1, chain);
        Vec term = _mm_mul_sd(timesHead, chain);
        if (((timesBase - timesTop) & step.endsTerm) > 1) {
            for (std::size_t i = timesTop + 1; i < timesBase; ++i) {
                term = _mm_mul_sd(Load(slots + i), term);
            }
        }
        const Vec difference = Select(subtracting, _mm_sub_sd(subtraction, term), term);
        Store(slots + plusTop + 1, difference);
        const Vec keeps = Mask(step.keeps);
        subtraction = Select(keeps, subtraction, difference);
        subtracting = _mm_or_pd(_mm_and_pd(keeps, subtracting), Mask(step.subtracts));
        division = chain;
        dividing = Mask(step.divides);
        chainIndex = step.chainIndex;
        timesTop = ((timesTop - step.factorPushes) & ~step.endsTerm) | (timesBase & step.endsTerm);
        plusTop += step.termPushes;
        // Read back from the slots just written: the next operator is far enough away.
        timesHead = Load(slots + timesTop);
        plusHead = Load(slots + plusTop);
    }
}

}  // namespace

bool EvaluateWellFormed(const char* text, const Bounds& bounds) {
#if defined(__x86_64__)
    // Here the caller's MXCSR stays in force (orrin.cpp). The walk's exact extra steps are exact
    // only under its defaults: rounding down makes -0.0 + 0.0 a -0.0, denormals-are-zero reads a
    // subnormal as 0 in 1.0 * x, and the quotient not wanted would trap once its exception is
    // unmasked. Under any other word the scan, which does only the text's own operations,
    // evaluates the text. One read on a text of three words or more.
    if ((_mm_getcsr() & ~kMxcsrFlags) != kMxcsrDefault) return false;
#endif
    const ReleaseOnReturn release;
    Walk w;
    Outcome outcome = WalkUnits(w, text, bounds, kFromText);
    while (outcome.why != kFinished) {
        Start start = kAtUnit;
        if (outcome.why == kRefused) {
            return false;
        } else if (outcome.why == kLongRun) {
            double value = 0.0;
            const char* after = nullptr;
            ReadLongDigits(w.p, bounds, &value, &after);
            w.operand = _mm_set_sd(value);
            w.p = after;
            start = kAfterOperand;
        } else if (outcome.why == kNoRoom) {
            if (!GrowSlots(w.plusTop, w.timesTop, w.timesBase, w.depth)) return false;
        } else if (!GrowRecords()) {
            return false;
        }
        outcome = WalkUnits(w, text, bounds, start);
    }

    if ((_mm_movemask_pd(w.zeroDivisor) & 1) != 0) return false;
    const char* const hash = w.p;
    // The pre-check walks on past the "#" to the NUL.
    if (hash[1] != '\0') {
        const char* stop = nullptr;
        if (CheckFrom(hash, &stop)) return false;
    }
    // The state the scan leaves: the bottom "#" alone on the operator stack, the operand stack
    // empty once the result is popped.
    OperatorNode* const floor = g_operatorFloor != nullptr ? g_operatorFloor : GrowOperators(nullptr);
    if (floor == nullptr) return false;
    g_operatorTop = floor + 1;
    g_operatorTop->symbol = '#';
    g_operandTop = nullptr;
    g_cursor = hash + 1;
    g_result = outcome.value;
    g_status = STATUS_OK;
    return true;
}
