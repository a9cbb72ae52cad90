/*
 * Tests a re-entrant lock in two ways: a thread that holds it twice keeps a second thread waiting
 * until both holds are given up, and four threads that share a plain counter lose no increment
 * while they alternate between the two ways of entering.
 */
#include "foundation/threads/critical_lock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "concurrent.h"
#include "foundation/threads/atomic.h"
#include "foundation/threads/system_clock.h"
#include "foundation/threads/worker_thread.h"

namespace rezida {
namespace {

struct Contender {
    FbxCriticalLock* lock;
    alignas(8) std::int64_t entered = 0;
    static void Run(void* argument) {
        auto* self = static_cast<Contender*>(argument);
        self->lock->Enter();
        FbxAtomic::Store(self->entered, 1);
        self->lock->Leave();
    }
};

TEST(FbxCriticalLock, InitiallyHeldLockKeepsOthersOutUntilItsLastLeave) {
    FbxCriticalLock lock(true);
    lock.Enter();  // re-entry by the owner
    Contender contender{&lock};
    FbxWorkerThread worker(&Contender::Run, &contender, false);
    lock.Leave();
    // Gives the worker time to get in if the lock let it; a worker that starts late can't make the
    // check fail.
    FbxSystemClock::Sleep(20);
    EXPECT_EQ(FbxAtomic::Load(contender.entered), 0);  // still held once
    lock.Leave();
    EXPECT_TRUE(worker.Wait());
    EXPECT_EQ(contender.entered, 1);
}

TEST(FbxCriticalLock, ExcludesConcurrentUpdatesEnteredEitherWay) {
    constexpr int kRounds = 20000;
    FbxCriticalLock lock;
    std::int64_t counter = 0;  // plain: only the lock protects it
    auto body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            if (i % 2 == 0) {
                lock.Enter();
            } else {
                // ASSERT_TRUE returns from the lambda only, so a failed thread stops early and the
                // total comes out short.
                ASSERT_TRUE(lock.EnterSpinning());
            }
            counter = counter + 1;
            lock.Leave();
        }
    };
    testing::RunConcurrently(body);
    EXPECT_EQ(counter, 4 * kRounds);
}

}  // namespace
}  // namespace rezida
