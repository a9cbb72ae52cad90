/*
 * Puts semaphores and events behind one waitable object whose state is a kernel handle and a flag
 * for its kind. An Init call must succeed before the object is waited on or signalled, and
 * CloseWaitable gives the handle back. Both waits end in WaitForHandle, which thread waits share
 * and which turns the system's answer into a WaitResult.
 */
#include "platform/waitable.h"

#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

struct WaitableState {
    HANDLE handle;
    // Lets a release of an event, or a set or reset of a semaphore, be refused before the system
    // is asked.
    bool isEvent;
};

WaitableState* StateOf(Waitable* object) { return detail::StateOf<WaitableState>(object->state); }

}  // namespace

bool InitSemaphore(Waitable* object, std::int32_t initialCount, std::int32_t maximumCount) {
    // A maximum of 3 allows initial counts from 0 to 3; a refused pair leaves the object's state
    // unplaced.
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return false;
    WaitableState* state = detail::PlaceState<WaitableState>(object->state);
    state->handle = CreateSemaphoreW(nullptr, initialCount, maximumCount, nullptr);
    state->isEvent = false;
    return state->handle != nullptr;
}

bool InitEvent(Waitable* object, bool manualReset, bool initiallySignalled) {
    WaitableState* state = detail::PlaceState<WaitableState>(object->state);
    // A manual-reset event stays signalled until ResetEvent; the other kind is cleared by the one
    // wait it releases.
    state->handle = CreateEventW(nullptr, manualReset ? TRUE : FALSE,
                                 initiallySignalled ? TRUE : FALSE, nullptr);
    state->isEvent = true;
    return state->handle != nullptr;
}

void CloseWaitable(Waitable* object) { CloseHandle(StateOf(object)->handle); }

namespace detail {

WaitResult WaitForHandle(HANDLE handle, std::uint32_t timeoutMilliseconds, bool alertable) {
    // The timeout goes on as it stands: 0 polls, and 0xFFFFFFFF is the system's INFINITE.
    switch (WaitForSingleObjectEx(handle, timeoutMilliseconds, alertable ? TRUE : FALSE)) {
        case WAIT_OBJECT_0:
            return WaitResult::Signalled;
        case WAIT_TIMEOUT:
            return WaitResult::TimedOut;
        case WAIT_IO_COMPLETION:
            // The wait ended without the object being signalled, so a caller that still needs it
            // must wait again.
            return WaitResult::Alerted;
        default:
            return WaitResult::Failed;
    }
}

}  // namespace detail

WaitResult WaitForWaitable(Waitable* object, std::uint32_t timeoutMilliseconds) {
    return detail::WaitForHandle(StateOf(object)->handle, timeoutMilliseconds, false);
}

WaitResult WaitForWaitableAlertably(Waitable* object, std::uint32_t timeoutMilliseconds) {
    return detail::WaitForHandle(StateOf(object)->handle, timeoutMilliseconds, true);
}

bool ReleaseSemaphore(Waitable* object, std::int32_t count) {
    const WaitableState* state = StateOf(object);
    if (state->isEvent || count < 1) return false;
    // The system refuses, changing nothing, a release past the maximum.
    return ::ReleaseSemaphore(state->handle, count, nullptr) != 0;
}

bool SetEvent(Waitable* object) {
    const WaitableState* state = StateOf(object);
    return state->isEvent && ::SetEvent(state->handle) != 0;
}

bool ResetEvent(Waitable* object) {
    const WaitableState* state = StateOf(object);
    return state->isEvent && ::ResetEvent(state->handle) != 0;
}

}  // namespace rezida::platform
