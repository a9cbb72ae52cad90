// The process's peak resident memory (VmHWM), with a reset so that what a
// benchmark does before its measured runs (making its file) does not count.
#pragma once

#include <cstdio>

namespace rezida::bench {

inline void ResetPeakResident() {
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

inline double PeakResidentMiB() {
    double kib = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
        }
        std::fclose(file);
    }
    return kib / 1024.0;
}

}  // namespace rezida::bench
