// Texts for holding the evaluator to its oracle: random bytes weighted towards the expression
// alphabet, and grammar-built expressions, some of them damaged by a few random edits.
#ifndef TESTS_EVALUATOR_DIFFERENTIAL_TEXTS_H
#define TESTS_EVALUATOR_DIFFERENTIAL_TEXTS_H

#include <cstdint>
#include <string>

class DifferentialTexts {
public:
    explicit DifferentialTexts(std::uint64_t seed) : state_(seed) {}

    // The next text, without its NUL; alternately random and grammar-built.
    std::string Next() {
        std::string text = (count_++ % 2 == 0) ? Random() : Built();
        return text;
    }

private:
    // SplitMix64: fast, and good enough for choosing among a few cases.
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return low + static_cast<std::uint32_t>(z % (std::uint64_t{high} - low + 1));
    }
    bool OneIn(std::uint32_t n) { return Between(1, n) == 1; }

    // Mostly the bytes the evaluator knows; now and then any byte, those that look like digits
    // to a careless word test (":" to "?", "0" + 0x80, 0x06 below "0") among them.
    char Byte() {
        static const char kAlphabet[] = "0123456789012345678900000+-*/+-*/(()))(#  ";
        static const unsigned char kTricky[] = {':', ';', '<', '=', '>', '?', '/', '*',
                                                0xB0, 0xB9, 0x2A, 0x29, 0x3F, 0xF9, 0x40, 0x1F};
        if (OneIn(40)) return static_cast<char>(Between(1, 255));
        if (OneIn(30)) return static_cast<char>(kTricky[Between(0, sizeof kTricky - 1)]);
        return kAlphabet[Between(0, sizeof kAlphabet - 2)];
    }

    std::string Random() {
        const std::uint32_t length = OneIn(10) ? Between(0, 300) : Between(0, 40);
        std::string text;
        for (std::uint32_t i = 0; i < length; ++i) text += Byte();
        return text;
    }

    std::string Operand() {
        std::uint32_t digits = Between(1, 8);
        if (OneIn(8)) digits = Between(9, 24);
        if (OneIn(200)) digits = Between(25, 400);
        std::string run;
        for (std::uint32_t i = 0; i < digits; ++i) {
            run += static_cast<char>('0' + (OneIn(6) ? 0 : Between(0, 9)));
        }
        return run;
    }

    std::string Expression(int depth) {
        std::string text = Term(depth);
        for (std::uint32_t n = Between(0, 3); n != 0; --n) {
            text += (OneIn(2) ? "+" : "-") + Term(depth);
        }
        return text;
    }
    std::string Term(int depth) {
        std::string text = Factor(depth);
        for (std::uint32_t n = Between(0, 2); n != 0; --n) {
            text += (OneIn(2) ? "*" : "/") + Factor(depth);
        }
        return text;
    }
    std::string Factor(int depth) {
        if (depth > 0 && OneIn(4)) return "(" + Expression(depth - 1) + ")";
        return Operand();
    }

    std::string Built() {
        std::string text = Expression(static_cast<int>(Between(0, 6)));
        if (!OneIn(10)) text += '#';
        if (OneIn(5)) {
            for (std::uint32_t n = Between(1, 6); n != 0; --n) text += Byte();
        }
        if (OneIn(2)) {
            for (std::uint32_t edits = Between(1, 3); edits != 0; --edits) {
                const std::uint32_t at = Between(0, static_cast<std::uint32_t>(text.size()));
                switch (Between(0, 2)) {
                    case 0: text.insert(at, 1, Byte()); break;
                    case 1: if (at < text.size()) text.erase(at, 1); break;
                    default: if (at < text.size()) text[at] = Byte(); break;
                }
            }
        }
        return text;
    }

    std::uint64_t state_;
    std::uint64_t count_ = 0;
};

#endif
