/*
 * Builds semaphores and events from a mutex, a condition variable and a count held directly in the
 * object. A wait succeeds once the count is above zero and then takes one, except on a
 * manual-reset event. Releasing or setting raises the count under the mutex and wakes the waiters,
 * which test it again. The kind and the maximum are fixed at initialisation, which must come
 * before every other call.
 */
#include "platform/waitable.h"

#include <cerrno>
#include <ctime>

#include "platform/condition.h"

namespace rezida::platform {
namespace detail {

// Ties the condition to CLOCK_MONOTONIC, the clock DeadlineAfter reads; with different clocks a
// deadline would be meaningless to the wait.
bool InitMonotonicCondition(pthread_cond_t* condition) {
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0) return false;
    const bool made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
                      pthread_cond_init(condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    return made;
}

timespec DeadlineAfter(std::uint32_t timeoutMilliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMilliseconds / 1000u);
    deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000u) * 1000000L;
    // The nanosecond sum is below two seconds, so a single carry normalises it; timed waits reject
    // a tv_nsec of 1,000,000,000 or more. From 5 s 900,000,000 ns, 2300 ms ends at 8 s 200,000,000
    // ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace detail

namespace {

// Creates both primitives or neither, so callers can return false without cleaning up. The count
// and kind are left for the caller to fill in.
bool initCommon(Waitable* object) {
    if (pthread_mutex_init(&object->mutex, nullptr) != 0) return false;
    if (!detail::InitMonotonicCondition(&object->changed)) {
        pthread_mutex_destroy(&object->mutex);
        return false;
    }
    return true;
}

}  // namespace

bool InitSemaphore(Waitable* object, std::int32_t initialCount, std::int32_t maximumCount) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return false;
    if (!initCommon(object)) return false;
    object->count = initialCount;
    object->maximum = maximumCount;
    object->isEvent = false;
    object->manualReset = false;
    return true;
}

bool InitEvent(Waitable* object, bool manualReset, bool initiallySignalled) {
    if (!initCommon(object)) return false;
    object->count = initiallySignalled ? 1 : 0;
    object->maximum = 1;
    object->isEvent = true;
    object->manualReset = manualReset;
    return true;
}

// Valid only after a successful initialisation and once no thread uses the object.
void CloseWaitable(Waitable* object) {
    pthread_cond_destroy(&object->changed);
    pthread_mutex_destroy(&object->mutex);
}

WaitResult WaitForWaitable(Waitable* object, std::uint32_t timeoutMilliseconds) {
    if (pthread_mutex_lock(&object->mutex) != 0) return WaitResult::Failed;
    const WaitResult result =
        detail::WaitLocked(&object->mutex, &object->changed, timeoutMilliseconds,
                           [object] { return object->count > 0; });
    // Still under the mutex, so the unit that ended the wait cannot be taken by another thread
    // first. For an auto-reset event the decrement from 1 to 0 is the reset.
    if (result == WaitResult::Signalled && !(object->isEvent && object->manualReset)) {
        --object->count;
    }
    pthread_mutex_unlock(&object->mutex);
    return result;
}

bool ReleaseSemaphore(Waitable* object, std::int32_t count) {
    if (object->isEvent || count < 1) return false;
    if (pthread_mutex_lock(&object->mutex) != 0) return false;
    // The subtraction cannot overflow because count stays within 0..maximum, whereas adding first
    // could.
    const bool fits = count <= object->maximum - object->count;
    if (fits) {
        object->count += count;
        // Several units may have been added, so all waiters are woken; those that find the count
        // back at zero do not succeed.
        pthread_cond_broadcast(&object->changed);
    }
    pthread_mutex_unlock(&object->mutex);
    return fits;
}

bool SetEvent(Waitable* object) {
    if (!object->isEvent) return false;
    if (pthread_mutex_lock(&object->mutex) != 0) return false;
    object->count = 1;
    pthread_cond_broadcast(&object->changed);
    pthread_mutex_unlock(&object->mutex);
    return true;
}

bool ResetEvent(Waitable* object) {
    if (!object->isEvent) return false;
    if (pthread_mutex_lock(&object->mutex) != 0) return false;
    object->count = 0;
    pthread_mutex_unlock(&object->mutex);
    return true;
}

}  // namespace rezida::platform
