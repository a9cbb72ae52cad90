/*
 * Tests a thread wrapper that runs a callback with a pointer to user data: its states, joining,
 * suspending, priority and destruction. Each test hands the worker a job whose event holds the
 * callback back, so the test decides when it may end, and reads the job's counters to see how far
 * it got. The job is declared before its worker, so that the worker is destroyed first and the
 * callback doesn't use a dead job.
 */
#include "foundation/threads/worker_thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/memory/memory_hooks.h"
#include "foundation/threads/atomic.h"
#include "foundation/threads/system_clock.h"
#include "foundation/threads/wait_handle.h"
#include "support/system.h"

namespace rezida {
namespace {

// The callback's user data: counts its runs, holds until let go, and marks
// its end a little later.
struct Job {
    FbxWaitHandle go{FbxWaitHandle::Kind::Event};
    alignas(8) std::int64_t runs = 0;
    alignas(8) std::int64_t finished = 0;

    static void Run(void* userData) {
        auto* job = static_cast<Job*>(userData);
        FbxAtomic::Increment(job->runs);
        job->go.Wait();
        FbxSystemClock::Sleep(5);
        FbxAtomic::Store(job->finished, 1);
    }
    std::int64_t Runs() { return FbxAtomic::Load(runs); }
    std::int64_t Finished() { return FbxAtomic::Load(finished); }
};

TEST(FbxWorkerThread, RunsReportsRunningAndJoins) {
    Job job;
    FbxWorkerThread worker(&Job::Run, &job, false);
    // IsRunning gives 1 for a thread that hasn't ended, also while suspended, 0 for one that has
    // ended but isn't joined, and 2 when there is no thread.
    EXPECT_EQ(worker.IsRunning(), 1);
    EXPECT_EQ(worker.Priority(), 4);
    job.go.Signal();
    EXPECT_TRUE(worker.Wait());
    EXPECT_EQ(job.Finished(), 1);
    // Joined and closed: every operation now finds no thread.
    EXPECT_EQ(worker.IsRunning(), 2);
    EXPECT_FALSE(worker.Wait());
    EXPECT_FALSE(worker.Close());
    EXPECT_FALSE(worker.Resume());
    EXPECT_FALSE(worker.Suspend());
    EXPECT_EQ(worker.Priority(), 0);
    EXPECT_FALSE(worker.SetPriority(4));
}

TEST(FbxWorkerThread, ReportsTheEndBeforeItIsJoined) {
    Job job;
    job.go.Signal();
    FbxWorkerThread worker(&Job::Run, &job, false);
    while (worker.IsRunning() == 1) FbxSystemClock::Sleep(1);
    EXPECT_EQ(worker.IsRunning(), 0);
    // The ended thread still has to be closed; only then does the state go from 0 to 2.
    EXPECT_TRUE(worker.Close());
    EXPECT_EQ(worker.IsRunning(), 2);
}

TEST(FbxWorkerThread, SuspendedThreadRunsOnlyAfterResume) {
    Job job;
    job.go.Signal();
    FbxWorkerThread worker(&Job::Run, &job, true);
    EXPECT_EQ(worker.IsRunning(), 1);
    EXPECT_TRUE(worker.Suspend());  // held twice now
    EXPECT_TRUE(worker.Resume());
    // Two holds less one Resume leave one, so the callback must still not start in this time.
    FbxSystemClock::Sleep(20);
    EXPECT_EQ(job.Runs(), 0);
    EXPECT_TRUE(worker.Resume());
    EXPECT_TRUE(worker.Wait());
    EXPECT_EQ(job.Runs(), 1);
}

TEST(FbxWorkerThread, RunningCallbackIsSuspendedOnlyWhereTheSystemCan) {
    Job job;
    FbxWorkerThread worker(&Job::Run, &job, false);
    while (job.Runs() == 0) FbxSystemClock::Sleep(1);
    if (testing::RunningThreadsCanBeSuspended()) {
        EXPECT_TRUE(worker.Suspend());
        EXPECT_EQ(worker.IsRunning(), 1);
        EXPECT_TRUE(worker.Resume());
    } else {
        EXPECT_FALSE(worker.Suspend());
    }
    job.go.Signal();
    EXPECT_TRUE(worker.Wait());
}

TEST(FbxWorkerThread, PriorityConstructorAppliesTheLevel) {
    for (int level = 1; level <= 7; ++level) {
        Job job;
        job.go.Signal();
        FbxWorkerThread worker(&Job::Run, &job, level, true);
        EXPECT_EQ(worker.Priority(), level);
        EXPECT_EQ(job.Runs(), 0);  // stays suspended
        EXPECT_TRUE(worker.Resume());
        EXPECT_TRUE(worker.Wait());
        EXPECT_EQ(job.Runs(), 1);
    }
    Job job;
    job.go.Signal();
    FbxWorkerThread worker(&Job::Run, &job, 9, false);  // out of range: runs at normal
    EXPECT_EQ(worker.Priority(), 4);
    // Levels run from 1 to 7; these values lie outside and are refused.
    for (int level : {0, 8, -1}) EXPECT_FALSE(worker.SetPriority(level)) << level;
    EXPECT_TRUE(worker.SetPriority(2));
    EXPECT_EQ(worker.Priority(), 2);
    EXPECT_TRUE(worker.Wait());
}

TEST(FbxWorkerThread, DestroyingANeverResumedThreadSkipsTheCallback) {
    Job job;
    auto* worker = FbxNew<FbxWorkerThread>(&Job::Run, &job, true);
    ASSERT_NE(worker, nullptr);
    // The destructor has to end a thread that was suspended from the start, without running the
    // callback and without waiting for a Resume.
    FbxDelete(worker);
    EXPECT_EQ(job.Runs(), 0);
}

TEST(FbxWorkerThread, DestroyingARunningThreadWaitsForTheCallback) {
    Job job;
    {
        FbxWorkerThread worker(&Job::Run, &job, false);
        while (job.Runs() == 0) FbxSystemClock::Sleep(1);
        // Run sleeps 5 ms between this signal and setting finished, so a destructor that didn't
        // wait would leave 0 below.
        job.go.Signal();
    }
    EXPECT_EQ(job.Finished(), 1);
}

}  // namespace
}  // namespace rezida
