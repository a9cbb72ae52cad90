// Monotonic high-resolution counter, standing in for the Windows performance
// counter pair (QueryPerformanceCounter / QueryPerformanceFrequency).
#pragma once

#include <cstdint>

namespace rezida::platform {

// Ticks of a monotonic clock; only differences between two readings mean anything.
std::int64_t PerformanceCounter();
// Ticks per second of PerformanceCounter.
std::int64_t PerformanceFrequency();

}  // namespace rezida::platform
