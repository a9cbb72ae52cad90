// Helpers of the thread tests: a body that holds until released, and one
// body run on several platform threads at once, for the tests that check
// exclusion and atomicity under contention.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/atomic.h"
#include "platform/thread.h"
#include "platform/waitable.h"

namespace rezida::testing {

// A thread body that records that it ran and then holds until released.
struct Gate {
    platform::Waitable open;
    alignas(8) std::int64_t runs = 0;

    Gate() { EXPECT_TRUE(platform::InitEvent(&open, true, false)); }
    ~Gate() { platform::CloseWaitable(&open); }

    static std::uint32_t Run(void* argument) {
        auto* gate = static_cast<Gate*>(argument);
        platform::AtomicIncrement(&gate->runs);
        platform::WaitForWaitable(&gate->open, platform::kWaitInfinite);
        return 42;
    }
    std::int64_t Runs() { return platform::AtomicLoad(&runs); }
};

template <typename Body>
void RunOnThreads(int threadCount, Body& body) {
    constexpr int kMaxThreads = 8;
    ASSERT_LE(threadCount, kMaxThreads);
    platform::Thread threads[kMaxThreads];
    auto entry = [](void* argument) -> std::uint32_t {
        (*static_cast<Body*>(argument))();
        return 0;
    };
    // All start suspended so that they begin as close together as possible.
    for (int i = 0; i < threadCount; ++i) {
        ASSERT_TRUE(platform::StartThread(&threads[i], entry, &body, true));
    }
    for (int i = 0; i < threadCount; ++i) platform::ResumeThread(&threads[i]);
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(platform::WaitForThread(&threads[i], platform::kWaitInfinite),
                  platform::WaitResult::Signalled);
        platform::CloseThread(&threads[i]);
    }
}

}  // namespace rezida::testing
