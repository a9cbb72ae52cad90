/*
 * Tests a waitable object in its two kinds, a semaphore that successful waits count down and an
 * event that stays signalled until it is reset. Later tests use a worker thread to end a wait and
 * check that calls queued to the waiting thread run without ending it.
 */
#include "foundation/threads/wait_handle.h"

#include <gtest/gtest.h>

#include "foundation/threads/system_clock.h"
#include "foundation/threads/worker_thread.h"
#include "support/system.h"

namespace rezida {
namespace {

TEST(FbxWaitHandle, SemaphoreCountsReleasesDown) {
    FbxWaitHandle semaphore(FbxWaitHandle::Kind::Semaphore);
    EXPECT_FALSE(semaphore.Poll());
    EXPECT_TRUE(semaphore.ReleaseCount(3));
    EXPECT_TRUE(semaphore.WaitTimes(2));
    // Three releases less the two waits leave one for this Poll; the next finds zero.
    EXPECT_TRUE(semaphore.Poll());
    EXPECT_FALSE(semaphore.Poll());
    EXPECT_TRUE(semaphore.WaitTimes(0));
    // Signal and Unsignal belong to events; a semaphore refuses them, as the event below refuses
    // ReleaseCount.
    EXPECT_FALSE(semaphore.Signal());
    EXPECT_FALSE(semaphore.Unsignal());
}

TEST(FbxWaitHandle, EventStaysSignalledUntilUnsignalled) {
    FbxWaitHandle event(FbxWaitHandle::Kind::Event);
    EXPECT_FALSE(event.Poll());
    EXPECT_FALSE(event.ReleaseCount(1));
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Poll());
    EXPECT_TRUE(event.WaitTimes(3));  // manual reset: every wait passes
    EXPECT_TRUE(event.Unsignal());
    EXPECT_FALSE(event.Poll());
}

TEST(FbxWaitHandle, WaitEndsWhenAnotherThreadReleases) {
    struct Exchange {
        FbxWaitHandle request{FbxWaitHandle::Kind::Semaphore};
        FbxWaitHandle reply{FbxWaitHandle::Kind::Event};
    } exchange;
    auto echo = [](void* argument) {
        auto* e = static_cast<Exchange*>(argument);
        if (e->request.WaitTimes(2)) e->reply.Signal();
    };
    // Declared after exchange, so it is destroyed first and the thread can't outlive the handles
    // it uses.
    FbxWorkerThread worker(echo, &exchange, false);
    EXPECT_TRUE(exchange.request.ReleaseCount(2));
    EXPECT_TRUE(exchange.reply.Wait());
    EXPECT_TRUE(worker.Wait());
}

// Waits are alertable: a call queued to the waiting thread runs, and the wait
// goes on until the object is signalled.
TEST(FbxWaitHandle, WaitsRunTheCallsQueuedToTheirThreadAndWaitOn) {
    int ran = 0;
    const auto count = [](void* argument) { ++*static_cast<int*>(argument); };
    if (!testing::QueueCallToThisThread(count, &ran)) {
        GTEST_SKIP() << "the system queues no calls to a thread";
    }
    FbxWaitHandle semaphore(FbxWaitHandle::Kind::Semaphore);
    // The semaphore is at zero, yet this Poll gives the queued call its chance to run.
    EXPECT_FALSE(semaphore.Poll());
    EXPECT_EQ(ran, 1);

    ASSERT_TRUE(testing::QueueCallToThisThread(count, &ran));
    auto release = [](void* argument) {
        // The delay lets the main thread start waiting first, so the queued call comes while the
        // count is still zero.
        FbxSystemClock::Sleep(50);
        (void)static_cast<FbxWaitHandle*>(argument)->ReleaseCount(1);
    };
    FbxWorkerThread worker(release, &semaphore, false);
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(worker.Wait());
}

}  // namespace
}  // namespace rezida
