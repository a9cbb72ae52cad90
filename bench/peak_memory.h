// The process's peak resident memory (VmHWM), with a reset so that what a
// benchmark does before its measured runs (making its file) does not count.
#pragma once

#include <sys/resource.h>

#include <cstdio>

namespace rezida::bench {

inline void ResetPeakResident() {
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// A line of /proc/self/status ("VmHWM: %lf kB" or "VmRSS: %lf kB") in MiB.
inline double StatusMiB(const char* format) {
    double kib = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::sscanf(line, format, &kib) == 1) break;
        }
        std::fclose(file);
    }
    return kib / 1024.0;
}

inline double PeakResidentMiB() { return StatusMiB("VmHWM: %lf kB"); }

// The resident memory now: what a peak is counted from.
inline double ResidentMiB() { return StatusMiB("VmRSS: %lf kB"); }

// MiB of memory the process has touched for the first time so far (minor
// page faults, one per 4 KiB page). On a virtual machine a first touch can
// cost more than the work done on the page, so benchmarks report it too.
inline double FirstTouchMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt) * 4096.0 / (1024.0 * 1024.0);
}

}  // namespace rezida::bench
