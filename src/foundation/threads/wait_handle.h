// FbxWaitHandle: a semaphore or a manual-reset event that threads wait on.
#pragma once

#include <cstdint>

#include "platform/waitable.h"

namespace rezida {

class FbxWaitHandle {
public:
    enum class Kind {
        Semaphore,  // starts at count 0, at most 2147483647
        Event,      // manual reset, starts unsignalled
    };

    explicit FbxWaitHandle(Kind kind);
    ~FbxWaitHandle();
    FbxWaitHandle(const FbxWaitHandle&) = delete;
    FbxWaitHandle& operator=(const FbxWaitHandle&) = delete;

    // Waits without limit; true once signalled (a semaphore is counted down).
    // The wait is alertable: calls queued to the waiting thread run during
    // it, and it waits on after them.
    bool Wait();
    // n successful waits in a row; false at the first that fails.
    bool WaitTimes(std::int64_t n);
    // True when the object is signalled now (a semaphore is counted down);
    // calls queued to the thread run first.
    bool Poll();
    // Releases a semaphore n times; false at the first release refused.
    bool ReleaseCount(std::int64_t n);
    // Set and reset an event; false for a semaphore.
    bool Signal();
    bool Unsignal();

private:
    platform::Waitable object_;
    // An object the system refused is never touched; every operation fails.
    bool valid_;
};

}  // namespace rezida
