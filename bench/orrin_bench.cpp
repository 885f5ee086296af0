// One-shot evaluation through the export, next to muparser on the same texts and a plain pass
// to the NUL over the same bytes. Every evaluator's values are checked against a reference before timing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <muParser.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "differential_texts.h"
#include "oracle_internal.h"
#include "orrin/orrin.h"

namespace {

OrrinFunction g_orrin = nullptr;

// The longest text muparser accepts is 19,999 characters.
constexpr std::size_t kMuparserLimit = 19999;

struct TextSet {
    std::string group;
    std::vector<std::string> expressions;  // without the closing "#"
    std::vector<std::string> orrinTexts;   // with it
};

// Left-to-right recursive descent in long double: the values every evaluator is held to.
class Reference {
public:
    explicit Reference(const std::string& text) : text_(text) {}
    long double Evaluate() { return Sum(); }

private:
    long double Sum() {
        long double value = Product();
        while (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            const char op = text_[pos_++];
            const long double right = Product();
            value = op == '+' ? value + right : value - right;
        }
        return value;
    }
    long double Product() {
        long double value = Primary();
        while (pos_ < text_.size() && (text_[pos_] == '*' || text_[pos_] == '/')) {
            const char op = text_[pos_++];
            const long double right = Primary();
            value = op == '*' ? value * right : value / right;
        }
        return value;
    }
    long double Primary() {
        if (text_[pos_] == '(') {
            ++pos_;
            const long double value = Sum();
            ++pos_;  // ")"
            return value;
        }
        long double value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

// Texts like the calculator's, of operands from one to eight digits, all four operators and
// groups nested to a varied depth. Divisors are plain operands, never zero, so no value is
// amplified by a cancelling divisor and a tolerance relative to the terms holds everywhere.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Terms joined by "+" and "-" until `bytes` are reached; groups nest up to `depth` deep.
    std::string Expression(std::size_t bytes, int depth) {
        std::string text = Term(depth);
        while (text.size() < bytes) text += Sign() + Term(depth);
        return text;
    }

private:
    std::string Operand(bool divisor) {
        const std::uint32_t digits = Between(1, 8);
        std::string run(1, static_cast<char>('0' + Between(divisor ? 1 : 0, 9)));
        for (std::uint32_t i = 1; i < digits; ++i) run += static_cast<char>('0' + Between(0, 9));
        return run;
    }
    std::string Sign() { return Between(0, 1) == 0 ? "-" : "+"; }
    std::string Factor(int depth) {
        if (depth > 0 && Between(0, 3) == 0) {
            std::string group = "(" + Term(depth - 1);
            for (std::uint32_t n = Between(1, 3); n != 0; --n) group += Sign() + Term(depth - 1);
            return group + ")";
        }
        return Operand(false);
    }
    std::string Term(int depth) {
        switch (Between(0, 4)) {
            case 0: return Factor(depth) + "*" + Factor(depth);
            case 1: return Factor(depth) + "/" + Operand(true);
            case 2: return Factor(depth) + "*" + Factor(depth) + "/" + Operand(true);
            default: return Factor(depth);
        }
    }
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
    }

    std::mt19937 random_;
};

TextSet MakeSet(std::string group, std::vector<std::string> expressions) {
    TextSet set{std::move(group), std::move(expressions), {}};
    for (const std::string& e : set.expressions) set.orrinTexts.push_back(e + "#");
    return set;
}

// `count` distinct texts of about `bytes` bytes each.
std::vector<std::string> Distinct(Generator& generator, std::size_t count, std::size_t bytes,
                                  int depth) {
    std::set<std::string> seen;
    std::vector<std::string> texts;
    while (texts.size() < count) {
        std::string text = generator.Expression(bytes, depth);
        if (seen.insert(text).second) texts.push_back(std::move(text));
    }
    return texts;
}

constexpr std::size_t kDeepNesting = 1000000;
constexpr std::size_t kFreshCount = 4096;

std::vector<TextSet> MakeTextSets() {
    std::vector<TextSet> sets;
    sets.push_back(MakeSet("typical", {"1+2", "12*34", "7/2", "99999999/7", "100-25*3",
                                       "(12+34)*56", "1+2*3-4/5", "12345678*87654321",
                                       "(1+2)*(3+4)/5", "25*4-(12/3+8)", "81/9/3+7*6",
                                       "1000000-999999*2", "0-7", "123456+654321",
                                       "2*(3+4)-5/(1+1)", "((2+3)*(4-1))/5"}));
    Generator generator(20261224);
    sets.push_back(MakeSet("fresh20", Distinct(generator, kFreshCount, 4, 1)));
    sets.push_back(MakeSet("fresh300", Distinct(generator, kFreshCount, 235, 3)));
    sets.push_back(MakeSet("1MB", Distinct(generator, 2, 1 << 20, 6)));
    sets.push_back(MakeSet("deep", {std::string(kDeepNesting, '(') + "1" +
                                    std::string(kDeepNesting, ')')}));
    return sets;
}

bool Close(double value, long double reference, long double magnitude) {
    return std::fabs(static_cast<long double>(value) - reference) <= 1e-12L * magnitude;
}

// Exits when any evaluator disagrees with the reference, or muparser cannot take a text it is
// timed on. Rounding differs between groupings, so the tolerance is relative to the size of the
// terms: the same text evaluated with every "-" turned into "+".
void CheckValues(const std::vector<TextSet>& sets) {
    mu::Parser parser;
    for (const TextSet& set : sets) {
        for (std::size_t i = 0; i < set.expressions.size(); ++i) {
            const std::string& e = set.expressions[i];
            if (set.group == "deep") {  // too deep for the recursive reference
                double value = 0.0;
                const int32_t status = g_orrin(set.orrinTexts[i].c_str(), &value);
                if (status != STATUS_OK || value != 1.0) {
                    std::fprintf(stderr, "Orrin gives %d, %.17g for the deep text\n", status, value);
                    std::exit(1);
                }
                continue;
            }
            std::string allPlus = e;
            for (char& c : allPlus) c = c == '-' ? '+' : c;
            const long double reference = Reference(e).Evaluate();
            const long double magnitude = Reference(allPlus).Evaluate();
            double value = 0.0;
            const int32_t status = g_orrin(set.orrinTexts[i].c_str(), &value);
            if (status != STATUS_OK || !Close(value, reference, magnitude)) {
                std::fprintf(stderr, "Orrin gives %d, %.17g for %s text %zu; expected %.17Lg\n",
                             status, value, set.group.c_str(), i, reference);
                std::exit(1);
            }
            if (e.size() > kMuparserLimit) continue;
            try {
                parser.SetExpr(e);
                const double mu = parser.Eval();
                if (!Close(mu, reference, magnitude)) {
                    std::fprintf(stderr, "muparser gives %.17g for %s text %zu; expected %.17Lg\n",
                                 mu, set.group.c_str(), i, reference);
                    std::exit(1);
                }
            } catch (const mu::Parser::exception_type& error) {
                std::fprintf(stderr, "muparser refuses %s text %zu: %s\n", set.group.c_str(), i,
                             error.GetMsg().c_str());
                std::exit(1);
            }
        }
    }
}

// Exits unless the library agrees with its oracle, its version before the rewrite for speed, on
// every text of the differential generator: the same status and the same bits written.
// ORRIN_BENCH_DIFFERENTIAL sets how many texts; 0 skips the check.
void CheckAgainstOracle() {
    const char* setting = std::getenv("ORRIN_BENCH_DIFFERENTIAL");
    const std::uint64_t count = setting != nullptr ? std::strtoull(setting, nullptr, 10) : 4000000;
    DifferentialTexts texts(0x0BE7C4);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string text = texts.Next();
        double expected = -1.5;
        double value = -1.5;
        const int32_t expectedStatus = orrin_oracle::Orrin(text.c_str(), &expected);
        const int32_t status = g_orrin(text.c_str(), &value);
        if (status != expectedStatus || std::memcmp(&value, &expected, sizeof value) != 0) {
            std::fprintf(stderr, "Orrin gives %d, %.17g for \"%.200s\"; its oracle %d, %.17g\n",
                         status, value, text.c_str(), expectedStatus, expected);
            std::exit(1);
        }
    }
    std::fprintf(stderr, "Orrin agrees with its oracle on %llu texts\n",
                 static_cast<unsigned long long>(count));
}

std::int64_t TotalBytes(const std::vector<std::string>& texts) {
    std::int64_t bytes = 0;
    for (const std::string& t : texts) bytes += static_cast<std::int64_t>(t.size());
    return bytes;
}

// Each iteration takes the next text of the set, so one iteration is one expression.
void TimeOrrin(benchmark::State& state, const TextSet* set) {
    const std::vector<std::string>& texts = set->orrinTexts;
    std::size_t next = 0;
    for (auto _ : state) {
        double value = 0.0;
        const int32_t status = g_orrin(texts[next].c_str(), &value);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(value);
        if (++next == texts.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * TotalBytes(texts) /
                            static_cast<std::int64_t>(texts.size()));
}

void TimeMuparser(benchmark::State& state, const TextSet* set) {
    const std::vector<std::string>& texts = set->expressions;
    mu::Parser parser;
    std::size_t next = 0;
    for (auto _ : state) {
        parser.SetExpr(texts[next]);
        const double value = parser.Eval();
        benchmark::DoNotOptimize(value);
        if (++next == texts.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * TotalBytes(texts) /
                            static_cast<std::int64_t>(texts.size()));
}

// The least any evaluator reading the text to its NUL has to spend: one load, one add and one
// compare per byte. The empty asm makes each sum a value the next byte's step needs, so no
// compiler can turn the loop into a vector one, whatever the optimisation level.
unsigned SumToNul(const char* text) {
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        sum += *p;
        asm("" : "+r"(sum));
    }
    return sum;
}

void TimeFloor(benchmark::State& state, const TextSet* set) {
    const std::vector<std::string>& texts = set->orrinTexts;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SumToNul(texts[next].c_str()));
        benchmark::ClobberMemory();
        if (++next == texts.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * TotalBytes(texts) /
                            static_cast<std::int64_t>(texts.size()));
}

struct Figures {
    double nsPerExpression = 0;
    double megabytesPerSecond = 0;
};

// Prints the usual table and keeps each benchmark's figures for the summary; with repetitions,
// the median stands for the benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.function_name;
            if (!median && medians_.count(name) != 0) continue;
            if (median) medians_.insert(name);
            Figures f;
            f.nsPerExpression =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end()) f.megabytesPerSecond = bytes->second.value / 1e6;
            figures_[name] = f;
        }
    }

    void PrintSummary(const std::vector<TextSet>& sets) const {
        std::printf("\n%-9s %9s %11s %12s %10s %11s %8s %12s %9s\n", "texts", "bytes", "Orrin ns",
                    "muparser ns", "floor ns", "Orrin MB/s", "ns/byte", "vs muparser", "vs floor");
        for (const TextSet& set : sets) {
            const Figures* orrin = Find(set.group, "orrin");
            const Figures* mu = Find(set.group, "muparser");
            const Figures* floor = Find(set.group, "floor");
            if (orrin == nullptr) continue;
            const double ns = orrin->nsPerExpression;
            const double bytes = static_cast<double>(TotalBytes(set.orrinTexts)) /
                                 static_cast<double>(set.orrinTexts.size());
            std::printf("%-9s %9.0f %11.1f %12s %10s %11.0f %8.3f %12s %9s\n", set.group.c_str(),
                        bytes, ns, Format("%.1f", mu, mu ? mu->nsPerExpression : 0).c_str(),
                        Format("%.1f", floor, floor ? floor->nsPerExpression : 0).c_str(),
                        orrin->megabytesPerSecond, ns / bytes,
                        Format("%.1fx", mu, mu ? mu->nsPerExpression / ns : 0).c_str(),
                        Format("%.1fx", floor, floor ? ns / floor->nsPerExpression : 0).c_str());
        }
        std::printf("vs muparser: times faster than muparser; "
                    "vs floor: times slower than one plain pass over the same bytes\n");
    }

private:
    const Figures* Find(const std::string& group, const char* evaluator) const {
        const auto found = figures_.find(group + "/" + evaluator);
        return found == figures_.end() ? nullptr : &found->second;
    }
    // "-" where the benchmark did not run (muparser on the 1 MB text, or a filtered run).
    static std::string Format(const char* format, const Figures* present, double value) {
        if (present == nullptr) return "-";
        char cell[32];
        std::snprintf(cell, sizeof cell, format, value);
        return cell;
    }

    std::map<std::string, Figures> figures_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    void* library = dlopen(ORRIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", ORRIN_LIBRARY_PATH, dlerror());
        return 1;
    }
    g_orrin = reinterpret_cast<OrrinFunction>(dlsym(library, "Orrin"));
    if (g_orrin == nullptr) {
        std::fprintf(stderr, "no Orrin in %s\n", ORRIN_LIBRARY_PATH);
        return 1;
    }

    const std::vector<TextSet> sets = MakeTextSets();
    CheckAgainstOracle();
    CheckValues(sets);
    for (const TextSet& set : sets) {
        benchmark::RegisterBenchmark((set.group + "/orrin").c_str(), TimeOrrin, &set);
        if (set.expressions.front().size() <= kMuparserLimit) {
            benchmark::RegisterBenchmark((set.group + "/muparser").c_str(), TimeMuparser, &set);
        }
        benchmark::RegisterBenchmark((set.group + "/floor").c_str(), TimeFloor, &set);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary(sets);
    benchmark::Shutdown();
    return 0;
}
