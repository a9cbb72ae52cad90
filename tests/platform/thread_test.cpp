/*
 * Exercises the life of a platform thread: starting, suspending, resuming, changing priority,
 * waiting and closing. Most tests run Gate::Run, which counts its run and then holds until the
 * gate's event is set, so the test decides when the entry may end. The event must therefore be set
 * before any endless wait on a thread that runs it.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/test_threads.h"

namespace rezida::platform {
namespace {

using testing::Gate;

TEST(PlatformThread, ReportsStillActiveUntilItEndsWithItsEntrysResult) {
    Gate gate;
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Gate::Run, &gate, false));
    std::uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeThread(&thread, &code));
    EXPECT_EQ(code, kThreadStillActive);
    // The entry cannot return while the gate is shut, so this wait has to time out however the
    // threads are scheduled.
    EXPECT_EQ(WaitForThread(&thread, 20), WaitResult::TimedOut);

    SetEvent(&gate.open);
    EXPECT_EQ(WaitForThread(&thread, kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(WaitForThread(&thread, 0), WaitResult::Signalled);  // stays signalled
    ASSERT_TRUE(GetExitCodeThread(&thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(gate.Runs(), 1);
    EXPECT_TRUE(CloseThread(&thread));
}

TEST(PlatformThread, SuspendedThreadStartsOnlyWhenEverySuspensionIsResumed) {
    Gate gate;
    // Opened in advance, so that only the suspensions can hold the thread back.
    SetEvent(&gate.open);
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Gate::Run, &gate, true));
    // Both calls return the count from before the change: starting suspended makes it 1, this
    // raises it to 2, the first resume lowers it to 1 and the second to 0, which lets the entry
    // run.
    EXPECT_EQ(SuspendThread(&thread), 1);
    EXPECT_EQ(ResumeThread(&thread), 2);
    EXPECT_EQ(WaitForThread(&thread, 20), WaitResult::TimedOut);
    EXPECT_EQ(gate.Runs(), 0);

    EXPECT_EQ(ResumeThread(&thread), 1);
    EXPECT_EQ(WaitForThread(&thread, kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(gate.Runs(), 1);
    EXPECT_EQ(ResumeThread(&thread), 0);
    EXPECT_EQ(SuspendThread(&thread), -1);  // ended: nothing left to hold
    CloseThread(&thread);
}

TEST(PlatformThread, ClosingANeverResumedThreadSkipsItsEntry) {
    Gate gate;
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Gate::Run, &gate, true));
    EXPECT_TRUE(CloseThread(&thread));
    EXPECT_EQ(gate.Runs(), 0);
}

TEST(PlatformThread, AcceptsOnlyTheSchedulingLevels) {
    Gate gate;
    SetEvent(&gate.open);
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Gate::Run, &gate, true));
    EXPECT_EQ(GetThreadPriority(&thread), kThreadPriorityNormal);
    const std::int32_t levels[] = {-15, -2, -1, 0, 1, 2, 15};
    for (std::int32_t level : levels) {
        EXPECT_TRUE(SetThreadPriority(&thread, level)) << level;
        EXPECT_EQ(GetThreadPriority(&thread), level);
    }
    const std::int32_t refused[] = {-16, -3, 3, 14, 16, kThreadPriorityError};
    for (std::int32_t level : refused) {
        EXPECT_FALSE(SetThreadPriority(&thread, level)) << level;
        // The accepted levels end with 15, so reading 15 back shows that a refused level leaves
        // the earlier one in place.
        EXPECT_EQ(GetThreadPriority(&thread), 15);
    }
    ResumeThread(&thread);
    CloseThread(&thread);
}

TEST(PlatformThread, RefusesAMissingEntry) {
    Thread thread;
    EXPECT_FALSE(StartThread(&thread, nullptr, nullptr, false));
}

}  // namespace
}  // namespace rezida::platform
