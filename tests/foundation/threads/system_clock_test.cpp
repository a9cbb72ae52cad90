/*
 * Checks that the counter has a positive, steady frequency and that a sleep of 10 ms moves it on
 * by at least frequency / 100 ticks, a hundredth of a second.
 */
#include "foundation/threads/system_clock.h"

#include <gtest/gtest.h>

namespace rezida {
namespace {

TEST(FbxSystemClock, SleepAdvancesTheCounterByAtLeastItsTime) {
    const std::int64_t frequency = FbxSystemClock::Frequency();
    ASSERT_GT(frequency, 0);
    EXPECT_EQ(FbxSystemClock::Frequency(), frequency);
    const std::int64_t before = FbxSystemClock::Counter();
    FbxSystemClock::Sleep(0);
    FbxSystemClock::Sleep(10);
    EXPECT_GE(FbxSystemClock::Counter() - before, frequency / 100);
}

}  // namespace
}  // namespace rezida
