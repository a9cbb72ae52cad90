/*
 * Implements semaphores and events on one mutex, one condition variable and a count kept in the
 * caller's storage. An event is treated as a semaphore whose maximum is 1, so both kinds share a
 * single wait path that sleeps until the count is above zero. Initialisation must succeed before
 * any other call. After it only the count changes, under the mutex, and raising it wakes the
 * waiters. Timed waits rely on the condition and the deadline using the same monotonic clock.
 */
#include "platform/waitable.h"

#include <cerrno>
#include <ctime>

#include "platform/posix/condition.h"

namespace rezida::platform {
namespace detail {

// A timed wait compares its absolute deadline with the condition's own clock, so this must name
// the clock that DeadlineAfter reads. Changes to the wall clock then neither shorten nor stretch a
// wait.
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
    // Both parts are below one second, so the sum stays under 2,000,000,000, which fits a 32-bit
    // long, and one carry is enough. With the clock at 10 s 700,000,000 ns, 1500 ms gives 11 s
    // 1,200,000,000 ns, carried to 12 s 200,000,000 ns.
    deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000u) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace detail

namespace {

// The mutex guards count. The remaining values are written during initialisation only, which is
// why isEvent can be read without the lock.
struct WaitableState {
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    std::int32_t count;    // semaphore count; for an event 1 when signalled
    std::int32_t maximum;  // semaphore maximum; 1 for an event
    bool isEvent;
    bool manualReset;  // events only: a wait leaves the event signalled
};

WaitableState* StateOf(Waitable* object) { return detail::StateOf<WaitableState>(object->state); }

// Places a fresh state in the object's room; null when the system refuses.
WaitableState* initCommon(Waitable* object) {
    WaitableState* state = detail::PlaceState<WaitableState>(object->state);
    if (pthread_mutex_init(&state->mutex, nullptr) != 0) return nullptr;
    if (!detail::InitMonotonicCondition(&state->changed)) {
        // Undoing the mutex here means a failed initialisation leaves nothing to destroy.
        pthread_mutex_destroy(&state->mutex);
        return nullptr;
    }
    return state;
}

}  // namespace

bool InitSemaphore(Waitable* object, std::int32_t initialCount, std::int32_t maximumCount) {
    // Rejected before anything is created, so 0 <= count <= maximum holds from the start.
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return false;
    WaitableState* state = initCommon(object);
    if (state == nullptr) return false;
    state->count = initialCount;
    state->maximum = maximumCount;
    state->isEvent = false;
    state->manualReset = false;
    return true;
}

bool InitEvent(Waitable* object, bool manualReset, bool initiallySignalled) {
    WaitableState* state = initCommon(object);
    if (state == nullptr) return false;
    state->count = initiallySignalled ? 1 : 0;
    state->maximum = 1;
    state->isEvent = true;
    state->manualReset = manualReset;
    return true;
}

// No thread may still be waiting on the object or holding its mutex.
void CloseWaitable(Waitable* object) {
    WaitableState* state = StateOf(object);
    pthread_cond_destroy(&state->changed);
    pthread_mutex_destroy(&state->mutex);
}

WaitResult WaitForWaitableAlertably(Waitable* object, std::uint32_t timeoutMilliseconds) {
    return WaitForWaitable(object, timeoutMilliseconds);
}

WaitResult WaitForWaitable(Waitable* object, std::uint32_t timeoutMilliseconds) {
    WaitableState* state = StateOf(object);
    if (pthread_mutex_lock(&state->mutex) != 0) return WaitResult::Failed;
    const WaitResult result =
        detail::WaitLocked(&state->mutex, &state->changed, timeoutMilliseconds,
                           [state] { return state->count > 0; });
    // The count is taken before the mutex is released, so two waiters cannot consume the same
    // unit. A manual-reset event keeps its 1 and lets later waits through until ResetEvent.
    if (result == WaitResult::Signalled && !(state->isEvent && state->manualReset)) {
        --state->count;
    }
    pthread_mutex_unlock(&state->mutex);
    return result;
}

bool ReleaseSemaphore(Waitable* object, std::int32_t count) {
    WaitableState* state = StateOf(object);
    if (state->isEvent || count < 1) return false;
    if (pthread_mutex_lock(&state->mutex) != 0) return false;
    // Comparing with the free room avoids overflow in the sum. With maximum 5 and count 3,
    // releasing 2 fits and releasing 3 changes nothing.
    const bool fits = count <= state->maximum - state->count;
    if (fits) {
        state->count += count;
        pthread_cond_broadcast(&state->changed);
    }
    pthread_mutex_unlock(&state->mutex);
    return fits;
}

bool SetEvent(Waitable* object) {
    WaitableState* state = StateOf(object);
    if (!state->isEvent) return false;
    if (pthread_mutex_lock(&state->mutex) != 0) return false;
    // Assigned, not added: setting an event twice before a wait still releases only one wait when
    // it is auto-reset.
    state->count = 1;
    pthread_cond_broadcast(&state->changed);
    pthread_mutex_unlock(&state->mutex);
    return true;
}

bool ResetEvent(Waitable* object) {
    WaitableState* state = StateOf(object);
    if (!state->isEvent) return false;
    if (pthread_mutex_lock(&state->mutex) != 0) return false;
    state->count = 0;
    pthread_mutex_unlock(&state->mutex);
    return true;
}

}  // namespace rezida::platform
