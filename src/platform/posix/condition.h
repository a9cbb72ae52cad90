// Internal to the platform layer: condition variables on the monotonic clock
// and the bounded wait that the waitable objects and threads share.
#pragma once

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/waitable.h"

namespace rezida::platform::detail {

// A condition variable whose timed waits follow the monotonic clock, so that
// changing the wall clock neither shortens nor stretches a timeout.
[[nodiscard]] bool InitMonotonicCondition(pthread_cond_t* condition);

// Absolute monotonic deadline timeoutMilliseconds from now.
timespec DeadlineAfter(std::uint32_t timeoutMilliseconds);

// With the mutex held, waits on the condition until ready() is true or the
// timeout has passed; the mutex is held again on return.
template <typename Ready>
WaitResult WaitLocked(pthread_mutex_t* mutex, pthread_cond_t* condition,
                      std::uint32_t timeoutMilliseconds, Ready ready) {
    if (timeoutMilliseconds == kWaitInfinite) {
        while (!ready()) {
            if (pthread_cond_wait(condition, mutex) != 0) return WaitResult::Failed;
        }
        return WaitResult::Signalled;
    }
    const timespec deadline = DeadlineAfter(timeoutMilliseconds);
    while (!ready()) {
        const int error = pthread_cond_timedwait(condition, mutex, &deadline);
        // A wake-up that races the deadline still counts when the state is ready.
        if (error == ETIMEDOUT) return ready() ? WaitResult::Signalled : WaitResult::TimedOut;
        if (error != 0) return WaitResult::Failed;
    }
    return WaitResult::Signalled;
}

}  // namespace rezida::platform::detail
