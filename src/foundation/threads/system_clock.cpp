/*
 * Passes sleeping and counter reads to the platform layer and keeps the tick frequency after one
 * query.
 */
#include "foundation/threads/system_clock.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace rezida {

void FbxSystemClock::Sleep(std::uint32_t milliseconds) {
    platform::SleepMilliseconds(milliseconds);
}

std::int64_t FbxSystemClock::Counter() { return platform::PerformanceCounter(); }

std::int64_t FbxSystemClock::Frequency() {
    // Initialised once even when threads race here; a queried 0 or -1 becomes 1.
    static const std::int64_t frequency = [] {
        const std::int64_t queried = platform::PerformanceFrequency();
        return queried > 0 ? queried : 1;
    }();
    return frequency;
}

}  // namespace rezida
