/*
 * Runs a callback on its own platform thread, which receives this object's address and enters
 * through run. hasThread_ gates the operations: a successful start sets it, and Close, reached
 * directly, through Wait or from the destructor, clears it for good.
 */
#include "foundation/threads/worker_thread.h"

namespace rezida {
namespace {

// The system priority of each level, index 0 standing for level 1.
constexpr std::int32_t kSystemPriorities[] = {
    platform::kThreadPriorityIdle,         platform::kThreadPriorityLowest,
    platform::kThreadPriorityBelowNormal,  platform::kThreadPriorityNormal,
    platform::kThreadPriorityAboveNormal,  platform::kThreadPriorityHighest,
    platform::kThreadPriorityTimeCritical,
};

bool isLevel(int level) {
    return level >= FbxWorkerThread::kPriorityIdle &&
           level <= FbxWorkerThread::kPriorityTimeCritical;
}

}  // namespace

FbxWorkerThread::FbxWorkerThread(Callback callback, void* userData, bool startSuspended)
    : callback_(callback), userData_(userData) {
    // The callback and its data are stored first because the thread may enter run before this
    // constructor returns.
    hasThread_ = platform::StartThread(&thread_, &run, this, startSuspended);
}

FbxWorkerThread::FbxWorkerThread(Callback callback, void* userData, int priorityLevel,
                                 bool staySuspended)
    : callback_(callback), userData_(userData) {
    // Started held back so that the priority is in place before the callback begins; a level
    // outside 1-7 is refused, and the thread then keeps the priority it started with.
    hasThread_ = platform::StartThread(&thread_, &run, this, true);
    if (!hasThread_) return;
    SetPriority(priorityLevel);
    if (!staySuspended) Resume();
}

FbxWorkerThread::~FbxWorkerThread() { Close(); }

std::uint32_t FbxWorkerThread::run(void* self) {
    auto* worker = static_cast<FbxWorkerThread*>(self);
    if (worker->callback_ != nullptr) worker->callback_(worker->userData_);
    return 0;
}

bool FbxWorkerThread::Suspend() { return hasThread_ && platform::SuspendThread(&thread_) != -1; }

bool FbxWorkerThread::Resume() { return hasThread_ && platform::ResumeThread(&thread_) != -1; }

int FbxWorkerThread::Priority() {
    if (!hasThread_) return 0;
    const std::int32_t priority = platform::GetThreadPriority(&thread_);
    for (int level = kPriorityIdle; level <= kPriorityTimeCritical; ++level) {
        // Level 4 reads index 3, normal; a system priority that is not in the table gives 0, as a
        // missing thread does.
        if (kSystemPriorities[level - 1] == priority) return level;
    }
    return 0;
}

bool FbxWorkerThread::SetPriority(int level) {
    if (!hasThread_ || !isLevel(level)) return false;
    return platform::SetThreadPriority(&thread_, kSystemPriorities[level - 1]);
}

int FbxWorkerThread::IsRunning() {
    std::uint32_t exitCode = 0;
    if (!hasThread_ || !platform::GetExitCodeThread(&thread_, &exitCode)) return 2;
    return exitCode == platform::kThreadStillActive ? 1 : 0;
}

bool FbxWorkerThread::Wait() {
    if (!hasThread_) return false;
    // Alertable: the waiting thread runs the calls queued to it meanwhile.
    // Closing waits on for a thread that has not ended.
    platform::WaitForThreadAlertably(&thread_, platform::kWaitInfinite);
    return Close();
}

bool FbxWorkerThread::Close() {
    if (!hasThread_) return false;
    // Cleared before closing, so a second Close, or the destructor after Wait, returns at once and
    // the thread is not released twice.
    hasThread_ = false;
    return platform::CloseThread(&thread_);
}

}  // namespace rezida
