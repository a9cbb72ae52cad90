/*
 * Wraps one platform semaphore or event. The result of creating it, kept in valid_, gates the
 * waits of one thread and the releases or signals with which another lets it through.
 */
#include "foundation/threads/wait_handle.h"

namespace rezida {

FbxWaitHandle::FbxWaitHandle(Kind kind)
    : valid_(kind == Kind::Semaphore ? platform::InitSemaphore(&object_, 0, 2147483647)
                                     : platform::InitEvent(&object_, true, false)) {}

FbxWaitHandle::~FbxWaitHandle() {
    if (valid_) platform::CloseWaitable(&object_);
}

bool FbxWaitHandle::Wait() {
    if (!valid_) return false;
    // The waiting thread runs the calls queued to it, then waits on.
    platform::WaitResult result;
    // Alerted means queued calls ran, not that the object was signalled, so only that result
    // repeats the wait; a failure ends it with false.
    do {
        result = platform::WaitForWaitableAlertably(&object_, platform::kWaitInfinite);
    } while (result == platform::WaitResult::Alerted);
    return result == platform::WaitResult::Signalled;
}

bool FbxWaitHandle::WaitTimes(std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (!Wait()) return false;
    }
    return true;
}

bool FbxWaitHandle::Poll() {
    return valid_ &&
           platform::WaitForWaitableAlertably(&object_, 0) == platform::WaitResult::Signalled;
}

bool FbxWaitHandle::ReleaseCount(std::int64_t n) {
    if (!valid_) return false;
    // Releases one at a time, so those before a refusal stand: from a count of 2147483646, n = 3
    // adds one and gives false.
    for (std::int64_t i = 0; i < n; ++i) {
        if (!platform::ReleaseSemaphore(&object_, 1)) return false;
    }
    return true;
}

bool FbxWaitHandle::Signal() { return valid_ && platform::SetEvent(&object_); }

bool FbxWaitHandle::Unsignal() { return valid_ && platform::ResetEvent(&object_); }

}  // namespace rezida
