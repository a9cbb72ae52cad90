// FbxWorkerThread: one thread that runs a callback with its user data.
#pragma once

#include <cstdint>

#include "platform/thread.h"

namespace rezida {

class FbxWorkerThread {
public:
    using Callback = void (*)(void* userData);

    // Priority levels: 1 idle, 2 lowest, 3 below normal, 4 normal, 5 above
    // normal, 6 highest, 7 time critical.
    static constexpr int kPriorityIdle = 1;
    static constexpr int kPriorityTimeCritical = 7;

    // Starts the thread with the default stack size, held back until Resume
    // when startSuspended is set.
    FbxWorkerThread(Callback callback, void* userData, bool startSuspended);
    // Starts the thread held back, applies the priority level, and lets it run
    // unless staySuspended is set.
    FbxWorkerThread(Callback callback, void* userData, int priorityLevel, bool staySuspended);
    // Closes the thread (see Close).
    ~FbxWorkerThread();
    FbxWorkerThread(const FbxWorkerThread&) = delete;
    FbxWorkerThread& operator=(const FbxWorkerThread&) = delete;

    // Hold back and let run a thread that has not yet begun its callback;
    // false without a thread or once the callback runs (a running callback
    // cannot be held on this system).
    bool Suspend();
    bool Resume();

    // The level 1-7 of the thread's priority; 0 without a thread.
    int Priority();
    // False for a level outside 1-7 or without a thread.
    bool SetPriority(int level);

    // 1 while the thread has not ended, 0 once it has, 2 without a thread.
    int IsRunning();

    // Waits for the thread to end, then closes it; false without a thread.
    // The wait is alertable: calls queued to the waiting thread run during it.
    bool Wait();
    // Releases the thread, after which every operation reports that there is
    // none; false without a thread. A thread held back since its start is
    // ended without running the callback; a running callback is waited for,
    // since the thread uses this object until it ends.
    bool Close();

private:
    static std::uint32_t run(void* self);

    Callback callback_;
    void* userData_;
    platform::Thread thread_;
    bool hasThread_ = false;
};

}  // namespace rezida
