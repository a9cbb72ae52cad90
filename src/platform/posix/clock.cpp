/*
 * Counts monotonic nanoseconds at a fixed rate; the difference of two counts divided by the
 * frequency gives elapsed seconds.
 */
#include "platform/clock.h"

#include <ctime>

namespace rezida::platform {

std::int64_t PerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000; }

}  // namespace rezida::platform
