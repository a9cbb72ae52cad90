// The process's peak resident memory (VmHWM), with a reset so that what a
// benchmark does before its measured runs (making its file) does not count;
// and the peak of the bytes the library holds through its memory hooks.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/memory/memory_hooks.h"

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

// Bytes live through the library's memory hooks, and their peak since the
// last reset. The C library's own block sizes keep the count, so that blocks
// made before the hooks went in are counted out as they are freed.
class PeakHooks {
public:
    static void Install() {
        static const bool installed = [] {
            rezida::FbxMemoryHooks::InstallAllocate(&Allocate);
            rezida::FbxMemoryHooks::InstallAllocateZeroed(&AllocateZeroed);
            rezida::FbxMemoryHooks::InstallReallocate(&Reallocate);
            rezida::FbxMemoryHooks::InstallRelease(&Release);
            return true;
        }();
        (void)installed;
    }
    static void ResetPeak() { peak_ = live_ = 0; }
    static double PeakMiB() { return static_cast<double>(peak_) / (1024.0 * 1024.0); }

private:
    static void Add(std::int64_t bytes) {
        live_ += bytes;
        if (live_ > peak_) peak_ = live_;
    }
    static void* Allocate(std::size_t size) {
        void* block = std::malloc(size);
        if (block != nullptr) Add(static_cast<std::int64_t>(malloc_usable_size(block)));
        return block;
    }
    static void* AllocateZeroed(std::size_t count, std::size_t size) {
        void* block = std::calloc(count, size);
        if (block != nullptr) Add(static_cast<std::int64_t>(malloc_usable_size(block)));
        return block;
    }
    static void* Reallocate(void* block, std::size_t size) {
        const auto before = static_cast<std::int64_t>(malloc_usable_size(block));
        void* moved = std::realloc(block, size);
        if (moved != nullptr) {
            Add(static_cast<std::int64_t>(malloc_usable_size(moved)) - before);
        } else if (size == 0 && block != nullptr) {
            Add(-before);
        }
        return moved;
    }
    static void Release(void* block) {
        Add(-static_cast<std::int64_t>(malloc_usable_size(block)));
        std::free(block);
    }
    static inline std::int64_t live_ = 0;
    static inline std::int64_t peak_ = 0;
};

}  // namespace rezida::bench
