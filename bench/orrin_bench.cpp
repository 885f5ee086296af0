// One-shot evaluation through the export of the shipped library, loaded at run time as the window
// program loads it, and through the same core linked into this program; next to muparser on the
// same texts and a plain pass to the NUL over the same bytes. Every evaluator's values are checked
// against a reference before timing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <muParser.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <chrono>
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

OrrinFunction g_orrin = nullptr;          // the shipped library's export, loaded by path
constexpr OrrinFunction kStaticOrrin = Orrin;  // the same core, linked into this program

// The longest text muparser accepts is 19,999 characters.
constexpr std::size_t kMuparserLimit = 19999;

struct TextSet {
    std::string group;
    std::vector<std::string> expressions;  // without the closing "#"
    std::vector<std::string> orrinTexts;   // with it
    bool disturbed = false;                // caches and predictor disturbed before each call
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
    TextSet set{std::move(group), std::move(expressions), {}, false};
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
    const std::vector<std::string> typical = {
        "1+2", "12*34", "7/2", "99999999/7", "100-25*3", "(12+34)*56", "1+2*3-4/5",
        "12345678*87654321", "(1+2)*(3+4)/5", "25*4-(12/3+8)", "81/9/3+7*6", "1000000-999999*2",
        "0-7", "123456+654321", "2*(3+4)-5/(1+1)", "((2+3)*(4-1))/5"};
    sets.push_back(MakeSet("typical", typical));
    Generator generator(20261224);
    sets.push_back(MakeSet("fresh20", Distinct(generator, kFreshCount, 4, 1)));
    sets.push_back(MakeSet("fresh300", Distinct(generator, kFreshCount, 235, 3)));
    sets.push_back(MakeSet("1MB", Distinct(generator, 2, 1 << 20, 6)));
    sets.push_back(MakeSet("deep", {std::string(kDeepNesting, '(') + "1" +
                                    std::string(kDeepNesting, ')')}));
    sets.push_back(MakeSet("disturbed", typical));
    sets.back().disturbed = true;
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
                for (const OrrinFunction orrin : {g_orrin, kStaticOrrin}) {
                    double value = 0.0;
                    const int32_t status = orrin(set.orrinTexts[i].c_str(), &value);
                    if (status != STATUS_OK || value != 1.0) {
                        std::fprintf(stderr, "Orrin gives %d, %.17g for the deep text\n", status,
                                     value);
                        std::exit(1);
                    }
                }
                continue;
            }
            std::string allPlus = e;
            for (char& c : allPlus) c = c == '-' ? '+' : c;
            const long double reference = Reference(e).Evaluate();
            const long double magnitude = Reference(allPlus).Evaluate();
            for (const OrrinFunction orrin : {g_orrin, kStaticOrrin}) {
                double value = 0.0;
                const int32_t status = orrin(set.orrinTexts[i].c_str(), &value);
                if (status != STATUS_OK || !Close(value, reference, magnitude)) {
                    std::fprintf(stderr, "Orrin gives %d, %.17g for %s text %zu; expected %.17Lg\n",
                                 status, value, set.group.c_str(), i, reference);
                    std::exit(1);
                }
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

// Exits unless the library agrees with its oracle, a plain reading of the same rules, on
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
void TimeOrrin(benchmark::State& state, const TextSet* set, OrrinFunction orrin) {
    const std::vector<std::string>& texts = set->orrinTexts;
    std::size_t next = 0;
    for (auto _ : state) {
        double value = 0.0;
        const int32_t status = orrin(texts[next].c_str(), &value);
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

// Calls as the window program makes them, one now and then, after other work: before each timed
// call 2 MiB of other data are read (twice the L2 of the machine in the README, so the library's
// code and data and the text leave L1 and L2, though not L3), and 8192 branches run at 1024
// distinct sites through indirect calls to random sites, each branch going the way of a random
// bit, so that the predictor and the branch target buffer hold other code's history.
template <unsigned I>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
unsigned BranchSite(unsigned x) {
    if (((x >> (I % 23)) & 1u) != 0) {
        asm volatile("" ::: "memory");  // a real branch, not a conditional move
        return x * 2654435761u + I;
    }
    return (x ^ (x >> 13)) + I;
}

using Site = unsigned (*)(unsigned);
constexpr std::size_t kSites = 1024;

template <std::size_t... I>
constexpr std::array<Site, sizeof...(I)> MakeSites(std::index_sequence<I...>) {
    return {&BranchSite<static_cast<unsigned>(I)>...};
}

const std::array<Site, kSites> kBranchSites = MakeSites(std::make_index_sequence<kSites>{});

class Disturber {
public:
    Disturber()
        : lines_(Setting("ORRIN_BENCH_DISTURB_KIB", 2048) * 1024 / sizeof(std::uint64_t), 1),
          branches_(Setting("ORRIN_BENCH_DISTURB_BRANCHES", 8192)) {}
    void Run() {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < lines_.size(); i += 64 / sizeof(std::uint64_t)) sum += lines_[i];
        unsigned x = random_ ^ static_cast<unsigned>(sum);
        for (std::size_t i = 0; i < branches_; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            x = kBranchSites[x % kSites](x);
        }
        random_ = x | 1u;
        benchmark::DoNotOptimize(random_);
    }

private:
    // ORRIN_BENCH_DISTURB_KIB sets how much data is read, ORRIN_BENCH_DISTURB_BRANCHES how many
    // random branches run, so that the two parts of the disturbance can be told apart.
    static std::size_t Setting(const char* name, std::size_t byDefault) {
        const char* setting = std::getenv(name);
        return setting != nullptr ? std::strtoull(setting, nullptr, 10) : byDefault;
    }
    std::vector<std::uint64_t> lines_;
    std::size_t branches_;
    unsigned random_ = 0x9E3779B9u;
};

// ORRIN_BENCH_DISTURB_WARM_TEXT=1 reads the text again after the disturbance, so that only the
// code, the tables and the predictor are cold: the difference is the text's own cold read.
bool WarmText() {
    const char* setting = std::getenv("ORRIN_BENCH_DISTURB_WARM_TEXT");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

// One call is timed with the time-stamp counter, fenced so that the call has finished before the
// second read; the cost of the two reads alone is subtracted.
std::uint64_t Ticks() {
    _mm_lfence();
    const std::uint64_t ticks = __rdtsc();
    _mm_lfence();
    return ticks;
}

struct TickClock {
    double perSecond = 0;
    double emptyTicks = 0;  // two reads with nothing between them, median
};

TickClock CalibrateTicks() {
    TickClock clock;
    const auto wallStart = std::chrono::steady_clock::now();
    const std::uint64_t tickStart = Ticks();
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(200)) {
    }
    const std::uint64_t tickEnd = Ticks();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    clock.perSecond = static_cast<double>(tickEnd - tickStart) / seconds;
    std::vector<std::uint64_t> empty(10001);
    for (std::uint64_t& e : empty) {
        const std::uint64_t start = Ticks();
        e = Ticks() - start;
    }
    std::nth_element(empty.begin(), empty.begin() + empty.size() / 2, empty.end());
    clock.emptyTicks = static_cast<double>(empty[empty.size() / 2]);
    return clock;
}

TickClock g_ticks;
constexpr int kDisturbedCalls = 10000;

// `call(i)` evaluates text i of the set; only it is timed.
template <typename Call>
void TimeDisturbed(benchmark::State& state, const TextSet* set, Call call) {
    Disturber disturber;
    const bool warmText = WarmText();
    std::size_t next = 0;
    for (auto _ : state) {
        disturber.Run();
        if (warmText) benchmark::DoNotOptimize(SumToNul(set->orrinTexts[next].c_str()));
        const std::uint64_t start = Ticks();
        call(next);
        const std::uint64_t end = Ticks();
        const double ticks = std::max(0.0, static_cast<double>(end - start) - g_ticks.emptyTicks);
        state.SetIterationTime(ticks / g_ticks.perSecond);
        if (++next == set->orrinTexts.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * TotalBytes(set->orrinTexts) /
                            static_cast<std::int64_t>(set->orrinTexts.size()));
}

void RegisterDisturbed(const TextSet& set) {
    const TextSet* s = &set;
    const auto orrin = [s](OrrinFunction function, const char* name) {
        benchmark::RegisterBenchmark((s->group + "/" + name).c_str(),
                                     [s, function](benchmark::State& state) {
                                         TimeDisturbed(state, s, [s, function](std::size_t i) {
                                             double value = 0.0;
                                             const int32_t status =
                                                 function(s->orrinTexts[i].c_str(), &value);
                                             benchmark::DoNotOptimize(status);
                                             benchmark::DoNotOptimize(value);
                                         });
                                     })
            ->UseManualTime()
            ->Iterations(kDisturbedCalls);
    };
    orrin(g_orrin, "orrin");
    orrin(kStaticOrrin, "orrin_static");
    benchmark::RegisterBenchmark((s->group + "/muparser").c_str(),
                                 [s](benchmark::State& state) {
                                     mu::Parser parser;
                                     TimeDisturbed(state, s, [s, &parser](std::size_t i) {
                                         parser.SetExpr(s->expressions[i]);
                                         const double value = parser.Eval();
                                         benchmark::DoNotOptimize(value);
                                     });
                                 })
        ->UseManualTime()
        ->Iterations(kDisturbedCalls);
    benchmark::RegisterBenchmark((s->group + "/floor").c_str(),
                                 [s](benchmark::State& state) {
                                     TimeDisturbed(state, s, [s](std::size_t i) {
                                         benchmark::DoNotOptimize(SumToNul(s->orrinTexts[i].c_str()));
                                     });
                                 })
        ->UseManualTime()
        ->Iterations(kDisturbedCalls);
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
        std::printf("\n%-9s %9s %10s %11s %10s %12s %10s %8s %12s %9s\n", "texts", "bytes",
                    "Orrin ns", "Orrin MB/s", "static ns", "muparser ns", "floor ns", "ns/byte",
                    "vs muparser", "vs floor");
        for (const TextSet& set : sets) {
            const Figures* orrin = Find(set.group, "orrin");
            const Figures* linked = Find(set.group, "orrin_static");
            const Figures* mu = Find(set.group, "muparser");
            const Figures* floor = Find(set.group, "floor");
            if (orrin == nullptr) continue;
            const double ns = orrin->nsPerExpression;
            const double bytes = static_cast<double>(TotalBytes(set.orrinTexts)) /
                                 static_cast<double>(set.orrinTexts.size());
            std::printf("%-9s %9.0f %10.1f %11.0f %10s %12s %10s %8.3f %12s %9s\n",
                        set.group.c_str(), bytes, ns, orrin->megabytesPerSecond,
                        Format("%.1f", linked, linked ? linked->nsPerExpression : 0).c_str(),
                        Format("%.1f", mu, mu ? mu->nsPerExpression : 0).c_str(),
                        Format("%.1f", floor, floor ? floor->nsPerExpression : 0).c_str(),
                        ns / bytes, Format("%.1fx", mu, mu ? mu->nsPerExpression / ns : 0).c_str(),
                        Format("%.2fx", floor, floor ? ns / floor->nsPerExpression : 0).c_str());
        }
        std::printf("Orrin: the shipped library, loaded by path; static: the same core linked in.\n"
                    "vs muparser: times faster than muparser; "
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
    // ORRIN_BENCH_LIBRARY names another build of the library to load, such as an installed one.
    const char* setting = std::getenv("ORRIN_BENCH_LIBRARY");
    const char* const path = setting != nullptr ? setting : ORRIN_LIBRARY_PATH;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    g_orrin = reinterpret_cast<OrrinFunction>(dlsym(library, "Orrin"));
    if (g_orrin == nullptr) {
        std::fprintf(stderr, "no Orrin in %s\n", path);
        return 1;
    }
    std::fprintf(stderr, "timing %s\n", path);

    const std::vector<TextSet> sets = MakeTextSets();
    CheckAgainstOracle();
    CheckValues(sets);
    g_ticks = CalibrateTicks();
    for (const TextSet& set : sets) {
        if (set.disturbed) {
            RegisterDisturbed(set);
            continue;
        }
        benchmark::RegisterBenchmark((set.group + "/orrin").c_str(), TimeOrrin, &set, g_orrin);
        benchmark::RegisterBenchmark((set.group + "/orrin_static").c_str(), TimeOrrin, &set,
                                     kStaticOrrin);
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
