// What threads do where the system cannot stop a running thread.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/test_threads.h"

namespace rezida::platform {
namespace {

using testing::Gate;

TEST(PlatformThread, RunningEntryCannotBeSuspended) {
    Gate gate;
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Gate::Run, &gate, false));
    while (gate.Runs() == 0) SleepMilliseconds(1);
    EXPECT_EQ(SuspendThread(&thread), -1);
    SetEvent(&gate.open);
    CloseThread(&thread);  // waits for the running entry
    EXPECT_EQ(gate.Runs(), 1);
}

}  // namespace
}  // namespace rezida::platform
