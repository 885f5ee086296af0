// One million calls of the export, loaded by path as the window program loads it: valid,
// failing and very deep texts mixed, each status checked, and resident memory printed at the
// start, the middle and the end. Exits non-zero on a wrong status or when the memory at the end
// has grown more than the allowance above the middle.
//
//   orrin_soak [calls] [allowance KiB]      defaults: 1000000 2048
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orrin/orrin.h"
#include "rss.h"

namespace {

struct Text {
    std::string text;
    int32_t status;
    double value;  // for STATUS_OK
};

std::string Nested(int depth, const char* inner, bool closed) {
    std::string text(static_cast<std::size_t>(depth), '(');
    text += inner;
    if (closed) text.append(static_cast<std::size_t>(depth), ')');
    return text + "#";
}

std::string Chain(int terms) {
    std::string text = "1";
    for (int i = 1; i < terms; ++i) text += (i % 2 != 0) ? "+2" : "*3";
    return text + "#";
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long allowanceKiB = argc > 2 ? std::atol(argv[2]) : 2048;
    if (calls < 2) {
        std::fprintf(stderr, "usage: orrin_soak [calls >= 2] [allowance KiB]\n");
        return 2;
    }

    void* library = dlopen(ORRIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", ORRIN_LIBRARY_PATH, dlerror());
        return 2;
    }
    const auto orrin = reinterpret_cast<OrrinFunction>(dlsym(library, "Orrin"));
    if (orrin == nullptr) {
        std::fprintf(stderr, "no export Orrin: %s\n", dlerror());
        return 2;
    }

    const std::vector<Text> everyday = {
        {"1+2*3#", STATUS_OK, 7.0},
        {"((2+3)*(4-1))/5#", STATUS_OK, 3.0},
        {"12345678*87654321-99999999/3#", STATUS_OK, 12345678.0 * 87654321.0 - 99999999.0 / 3.0},
        {"10/4-7*(8-2)#", STATUS_OK, 10.0 / 4.0 - 42.0},
        {"7/0#", STATUS_DIV_ZERO, 0},
        {"3/((0-1)*0)#", STATUS_DIV_ZERO, 0},
        {"(1+2#", STATUS_PAREN_MISMATCH, 0},
        {"1+2)*3#", STATUS_PAREN_MISMATCH, 0},
        {"5+*3#", STATUS_OPERAND_MISMATCH, 0},
        {"+5#", STATUS_OPERAND_MISMATCH, 0},
        {"2(3)#", STATUS_OPERAND_MISMATCH, 0},
        {"1+2", STATUS_RUNNING, 0},
    };
    // Every 1000th call one of these; the unclosed one leaves 10,000 nodes for the next reset.
    const std::vector<Text> deep = {
        {Nested(10000, "1+2", true), STATUS_OK, 3.0},
        {Nested(10000, "1", false), STATUS_PAREN_MISMATCH, 0},
        {Nested(10000, "7/0", true), STATUS_DIV_ZERO, 0},
        {Chain(10001), STATUS_OK, 1.0 + 5000 * 2.0 * 3.0},
    };

    long wrong = 0;
    long statusCount[9] = {};
    const auto call = [&](long i) {
        const bool isDeep = i % 1000 == 999;
        const Text& t = isDeep ? deep[static_cast<std::size_t>((i / 1000) % deep.size())]
                               : everyday[static_cast<std::size_t>(i % static_cast<long>(everyday.size()))];
        double result = -1.0;
        const int32_t status = orrin(t.text.c_str(), &result);
        if (status >= 0 && status <= 8) ++statusCount[status];
        if (status != t.status || (status == STATUS_OK && result != t.value) ||
            (status != STATUS_OK && result != -1.0)) {
            if (wrong++ < 5) {
                std::fprintf(stderr, "call %ld: %.40s... gave %d (%g), expected %d\n", i, t.text.c_str(),
                             status, result, t.status);
            }
        }
    };

    const long start = soak::ResidentKiB();
    const auto began = std::chrono::steady_clock::now();
    const long half = calls / 2;
    for (long i = 0; i < half; ++i) call(i);
    const long middle = soak::ResidentKiB();
    for (long i = half; i < calls; ++i) call(i);
    const long end = soak::ResidentKiB();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("orrin_soak: %ld calls in %.2f s (%.0f ns a call)\n", calls, seconds,
                seconds * 1e9 / static_cast<double>(calls));
    std::printf("statuses: ok %ld, div-zero %ld, paren %ld, operand %ld, running %ld; wrong %ld\n",
                statusCount[STATUS_OK], statusCount[STATUS_DIV_ZERO],
                statusCount[STATUS_PAREN_MISMATCH], statusCount[STATUS_OPERAND_MISMATCH],
                statusCount[STATUS_RUNNING], wrong);
    const bool flat = soak::ResidentStayedFlat(start, middle, end, allowanceKiB);
    return wrong == 0 && flat ? 0 : 1;
}
