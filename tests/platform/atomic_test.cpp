/*
 * Checks the 64-bit atomic operations by both the value returned and the value left in the word,
 * first on one thread, then with four threads on shared counters. Exchange, exchange-add and
 * compare-exchange report the old value; increment and decrement report the new one.
 */
#include "platform/atomic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "test_threads.h"

namespace rezida::platform {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(PlatformAtomic, ExchangeAndCompareExchangeReportThePreviousValue) {
    alignas(8) std::int64_t word = 5;
    EXPECT_EQ(AtomicExchange(&word, -7), 5);
    EXPECT_EQ(AtomicLoad(&word), -7);

    // A mismatch leaves the word alone and reports what it held.
    EXPECT_EQ(AtomicCompareExchange(&word, 100, 3), -7);
    EXPECT_EQ(word, -7);
    EXPECT_EQ(AtomicCompareExchange(&word, 100, -7), -7);
    EXPECT_EQ(word, 100);

    AtomicStore(&word, kMin);
    EXPECT_EQ(AtomicLoad(&word), kMin);
}

TEST(PlatformAtomic, ArithmeticWrapsAtTheEndsOfTheRange) {
    alignas(8) std::int64_t word = kMax;
    // kMax + 1 wraps to kMin, and the decrement wraps back. Adding 2 then leaves kMin + 1, and
    // subtracting 3 crosses the boundary again to kMax - 1.
    EXPECT_EQ(AtomicIncrement(&word), kMin);
    EXPECT_EQ(AtomicDecrement(&word), kMax);
    EXPECT_EQ(AtomicExchangeAdd(&word, 2), kMax);
    EXPECT_EQ(word, kMin + 1);
    EXPECT_EQ(AtomicExchangeAdd(&word, -3), kMin + 1);
    EXPECT_EQ(word, kMax - 1);
}

TEST(PlatformAtomic, ConcurrentUpdatesAreNeverLost) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    alignas(8) std::int64_t counter = 0;
    alignas(8) std::int64_t casCounter = 0;
    auto body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            // The three calls add 1 + 2 - 1 = 2 per round, so four threads end at 160000.
            AtomicIncrement(&counter);
            AtomicExchangeAdd(&counter, 2);
            AtomicDecrement(&counter);
            std::int64_t seen = AtomicLoad(&casCounter);
            for (;;) {
                const std::int64_t before = AtomicCompareExchange(&casCounter, seen + 1, seen);
                if (before == seen) break;
                // The failed exchange already reported the current value, so the retry needs no
                // fresh load.
                seen = before;
            }
        }
    };
    testing::RunOnThreads(kThreads, body);
    EXPECT_EQ(counter, 2 * kThreads * kRounds);
    EXPECT_EQ(casCounter, kThreads * kRounds);
}

}  // namespace
}  // namespace rezida::platform
