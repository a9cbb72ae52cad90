// Runs one body on several platform threads at once, for the tests that
// check exclusion and atomicity under contention.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/thread.h"

namespace rezida::testing {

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
