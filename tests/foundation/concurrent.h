// Runs one body on several worker threads at once, for the tests that check
// exclusion and atomicity under contention.
#pragma once

#include <gtest/gtest.h>

#include "foundation/threads/worker_thread.h"

namespace rezida::testing {

template <typename Body>
void RunConcurrently(Body& body) {
    constexpr int kThreads = 4;
    auto call = [](void* argument) { (*static_cast<Body*>(argument))(); };
    // Held back until all exist, so that they start as close together as possible.
    FbxWorkerThread w0(call, &body, true), w1(call, &body, true), w2(call, &body, true),
        w3(call, &body, true);
    FbxWorkerThread* workers[kThreads] = {&w0, &w1, &w2, &w3};
    for (FbxWorkerThread* worker : workers) ASSERT_EQ(worker->IsRunning(), 1);
    for (FbxWorkerThread* worker : workers) EXPECT_TRUE(worker->Resume());
    for (FbxWorkerThread* worker : workers) EXPECT_TRUE(worker->Wait());
}

}  // namespace rezida::testing
