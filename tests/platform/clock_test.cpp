/*
 * Times a sleep with the performance counter, scaled by its frequency.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace rezida::platform {
namespace {

TEST(PlatformClock, CounterNeverGoesBackAndSleepLastsAtLeastItsTime) {
    const std::int64_t frequency = PerformanceFrequency();
    ASSERT_GT(frequency, 0);
    const std::int64_t before = PerformanceCounter();
    SleepMilliseconds(0);  // only yields
    SleepMilliseconds(20);
    const std::int64_t after = PerformanceCounter();
    // The frequency is in ticks per second, so a fiftieth of it is the 20 ms slept.
    EXPECT_GE(after - before, frequency / 50);
}

}  // namespace
}  // namespace rezida::platform
