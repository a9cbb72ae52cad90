/*
 * Covers semaphores and events behind the common Waitable type: creation limits, counting, manual
 * and automatic reset, timeouts and waking across threads. Waits with a timeout of 0 serve as
 * probes that report the present state without blocking, though a successful probe still takes a
 * semaphore count or resets an automatic event. The order of the calls is thus part of each check.
 */
#include "platform/waitable.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/thread.h"

namespace rezida::platform {
namespace {

TEST(PlatformWaitable, SemaphoreRefusesInvalidCounts) {
    struct Case {
        std::int32_t initial;
        std::int32_t maximum;
        bool made;
    };
    // The maximum must be at least 1 and the initial count must lie between 0 and the maximum,
    // both ends included.
    const Case cases[] = {{0, 1, true},  {3, 3, true},   {0, 2147483647, true},
                          {0, 0, false}, {-1, 5, false}, {6, 5, false}};
    for (const Case& c : cases) {
        Waitable semaphore;
        const bool made = InitSemaphore(&semaphore, c.initial, c.maximum);
        EXPECT_EQ(made, c.made) << c.initial << " of " << c.maximum;
        if (made) CloseWaitable(&semaphore);
    }
}

TEST(PlatformWaitable, SemaphoreCountsDownAndStopsAtItsMaximum) {
    Waitable semaphore;
    ASSERT_TRUE(InitSemaphore(&semaphore, 0, 3));
    EXPECT_EQ(WaitForWaitable(&semaphore, 0), WaitResult::TimedOut);
    EXPECT_TRUE(ReleaseSemaphore(&semaphore, 2));
    // The count stays at 2 after this refusal, so exactly two waits succeed below and the third
    // times out. Had the release been clipped to the maximum of 3, the third would succeed as
    // well.
    EXPECT_FALSE(ReleaseSemaphore(&semaphore, 2));  // 4 > 3: refused whole
    EXPECT_FALSE(ReleaseSemaphore(&semaphore, 0));
    EXPECT_FALSE(SetEvent(&semaphore));
    EXPECT_EQ(WaitForWaitable(&semaphore, 0), WaitResult::Signalled);
    // An endless wait returns at once here because one count is left.
    EXPECT_EQ(WaitForWaitable(&semaphore, kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(WaitForWaitable(&semaphore, 0), WaitResult::TimedOut);
    CloseWaitable(&semaphore);
}

TEST(PlatformWaitable, EventsStaySignalledOnlyWhenManualReset) {
    Waitable manual;
    Waitable automatic;
    ASSERT_TRUE(InitEvent(&manual, true, true));
    ASSERT_TRUE(InitEvent(&automatic, false, true));
    EXPECT_FALSE(ReleaseSemaphore(&manual, 1));

    EXPECT_EQ(WaitForWaitable(&manual, 0), WaitResult::Signalled);
    EXPECT_EQ(WaitForWaitable(&manual, 0), WaitResult::Signalled);
    EXPECT_TRUE(ResetEvent(&manual));
    EXPECT_EQ(WaitForWaitable(&manual, 0), WaitResult::TimedOut);

    EXPECT_EQ(WaitForWaitable(&automatic, 0), WaitResult::Signalled);
    // The successful wait before this one consumed the signal.
    EXPECT_EQ(WaitForWaitable(&automatic, 0), WaitResult::TimedOut);
    EXPECT_TRUE(SetEvent(&automatic));
    EXPECT_TRUE(SetEvent(&automatic));  // an event does not count
    EXPECT_EQ(WaitForWaitable(&automatic, 0), WaitResult::Signalled);
    EXPECT_EQ(WaitForWaitable(&automatic, 0), WaitResult::TimedOut);

    CloseWaitable(&manual);
    CloseWaitable(&automatic);
}

TEST(PlatformWaitable, TimedWaitLastsAtLeastItsTimeout) {
    Waitable event;
    ASSERT_TRUE(InitEvent(&event, true, false));
    const std::int64_t before = PerformanceCounter();
    EXPECT_EQ(WaitForWaitable(&event, 30), WaitResult::TimedOut);
    // The counter is read before the wait begins, so the difference covers all of it. Multiplying
    // before dividing keeps precision: at 10,000,000 ticks a second, 30 ms is 300,000 ticks.
    EXPECT_GE(PerformanceCounter() - before, PerformanceFrequency() * 30 / 1000);
    CloseWaitable(&event);
}

TEST(PlatformWaitable, SignalFromAnotherThreadWakesTheWaiter) {
    // Bundles both waitables because a thread entry receives a single pointer. It must outlive the
    // thread, which is why the thread is waited for before the test closes them.
    struct Pair {
        Waitable request;
        Waitable reply;
    } pair;
    ASSERT_TRUE(InitSemaphore(&pair.request, 0, 2147483647));
    ASSERT_TRUE(InitEvent(&pair.reply, true, false));
    // The lambda captures nothing, so it converts to the plain function pointer that StartThread
    // takes.
    auto echo = [](void* argument) -> std::uint32_t {
        auto* p = static_cast<Pair*>(argument);
        if (WaitForWaitable(&p->request, kWaitInfinite) != WaitResult::Signalled) return 1;
        SetEvent(&p->reply);
        return 0;
    };
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, echo, &pair, false));
    EXPECT_TRUE(ReleaseSemaphore(&pair.request, 1));
    EXPECT_EQ(WaitForWaitable(&pair.reply, kWaitInfinite), WaitResult::Signalled);
    // The reply can arrive while the thread is still returning from its entry, so its end is
    // awaited separately before the exit code is read.
    EXPECT_EQ(WaitForThread(&thread, kWaitInfinite), WaitResult::Signalled);
    // Starts at a value the entry never returns, so a 0 must have been written by the call.
    std::uint32_t code = 99;
    EXPECT_TRUE(GetExitCodeThread(&thread, &code));
    EXPECT_EQ(code, 0u);
    CloseThread(&thread);
    CloseWaitable(&pair.request);
    CloseWaitable(&pair.reply);
}

}  // namespace
}  // namespace rezida::platform
