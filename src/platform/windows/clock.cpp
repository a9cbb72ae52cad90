/*
 * Reads the system's high-resolution counter and its rate: the difference of two counts divided by
 * the frequency gives the elapsed seconds.
 */
#include "platform/clock.h"

#include "platform/windows/windows_api.h"

namespace rezida::platform {

std::int64_t PerformanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::int64_t>(now.QuadPart);
}

std::int64_t PerformanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<std::int64_t>(frequency.QuadPart);
}

}  // namespace rezida::platform
