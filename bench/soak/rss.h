// Resident memory of this process, for the soak runs.
#ifndef BENCH_SOAK_RSS_H
#define BENCH_SOAK_RSS_H

#include <cstdio>
#include <cstring>

namespace soak {

// VmRSS from /proc/self/status, in KiB; -1 when it cannot be read.
inline long ResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// Prints the three readings; false when the second half grew by more than the allowance.
inline bool ResidentStayedFlat(long start, long middle, long end, long allowanceKiB) {
    std::printf("VmRSS KiB: start %ld, middle %ld, end %ld (end - middle %+ld, allowed %ld)\n",
                start, middle, end, end - middle, allowanceKiB);
    if (start < 0 || end - middle > allowanceKiB) {
        std::printf("FAIL: resident memory grew in the second half\n");
        return false;
    }
    return true;
}

}  // namespace soak

#endif
