/*
 * Checks that a critical section is recursive for its owner and exclusive between threads. A probe
 * thread tests from outside whether the section is free, since a try by the owner succeeds through
 * re-entry. A second test lets four threads race on a plain counter, whose total would show lost
 * updates.
 */
#include "platform/critical_section.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/thread.h"
#include "test_threads.h"

namespace rezida::platform {
namespace {

struct TryFromAnotherThread {
    CriticalSection* section;
    bool entered = false;
    static std::uint32_t Run(void* argument) {
        auto* self = static_cast<TryFromAnotherThread*>(argument);
        // The result lands in the caller's struct; a successful try is undone at once, so the
        // probe leaves the section as it found it.
        self->entered = TryEnterCriticalSection(self->section);
        if (self->entered) LeaveCriticalSection(self->section);
        return 0;
    }
};

bool enteredFromAnotherThread(CriticalSection* section) {
    TryFromAnotherThread probe{section};
    Thread thread;
    EXPECT_TRUE(StartThread(&thread, &TryFromAnotherThread::Run, &probe, false));
    // The thread writes into probe on this stack frame, so it must finish before the function
    // returns.
    WaitForThread(&thread, kWaitInfinite);
    CloseThread(&thread);
    return probe.entered;
}

TEST(PlatformCriticalSection, OwnerReentersAndOthersWaitUntilTheLastLeave) {
    CriticalSection section;
    ASSERT_TRUE(InitializeCriticalSection(&section));
    EnterCriticalSection(&section);
    ASSERT_TRUE(TryEnterCriticalSection(&section));  // re-entry by the owner
    LeaveCriticalSection(&section);
    EXPECT_FALSE(enteredFromAnotherThread(&section));  // still entered once
    LeaveCriticalSection(&section);
    EXPECT_TRUE(enteredFromAnotherThread(&section));
    DeleteCriticalSection(&section);
}

TEST(PlatformCriticalSection, ExcludesConcurrentUpdates) {
    CriticalSection section;
    ASSERT_TRUE(InitializeCriticalSection(&section));
    constexpr int kRounds = 20000;
    std::int64_t counter = 0;  // plain: only the section protects it
    auto body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            EnterCriticalSection(&section);
            counter = counter + 1;
            LeaveCriticalSection(&section);
        }
    };
    testing::RunOnThreads(4, body);
    EXPECT_EQ(counter, 4 * kRounds);
    DeleteCriticalSection(&section);
}

}  // namespace
}  // namespace rezida::platform
