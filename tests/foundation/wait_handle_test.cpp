/*
 * Checks the two kinds of wait handle on one thread, then across two. A semaphore spends one
 * release for each wait that passes, while an event stays signalled until Unsignal; each kind
 * refuses the raising calls of the other.
 */
#include "foundation/wait_handle.h"

#include <gtest/gtest.h>

#include "foundation/worker_thread.h"

namespace rezida {
namespace {

TEST(FbxWaitHandle, SemaphoreCountsReleasesDown) {
    FbxWaitHandle semaphore(FbxWaitHandle::Kind::Semaphore);
    EXPECT_FALSE(semaphore.Poll());
    EXPECT_TRUE(semaphore.ReleaseCount(3));
    EXPECT_TRUE(semaphore.WaitTimes(2));
    EXPECT_TRUE(semaphore.Poll());
    EXPECT_FALSE(semaphore.Poll());
    // The count is already zero here, so asking for zero waits succeeds without needing a release.
    EXPECT_TRUE(semaphore.WaitTimes(0));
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
    // The worker signals reply only after taking both releases, so the order request, reply,
    // worker.Wait cannot deadlock.
    FbxWorkerThread worker(echo, &exchange, false);
    EXPECT_TRUE(exchange.request.ReleaseCount(2));
    EXPECT_TRUE(exchange.reply.Wait());
    EXPECT_TRUE(worker.Wait());
}

}  // namespace
}  // namespace rezida
