/*
 * Runs the caller's entry through a start routine that can hold it back until the suspend count
 * reaches zero. One mutex guards the changing state, and one condition announces both the release
 * from suspension and the end of the thread, so each waiter tests its own predicate in a loop. The
 * entry itself runs with the mutex free. A started thread must be closed, and closing joins it
 * before the mutex and condition are destroyed.
 */
#include "platform/thread.h"

#include <sched.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/condition.h"

namespace rezida::platform {
namespace {

// Shared by the new thread and the users of its handle; it must stay in place until CloseThread
// has joined.
struct ThreadState {
    pthread_t handle;
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    ThreadEntry entry;
    void* argument;
    std::int32_t suspendCount;  // the entry starts once this reaches 0
    std::int32_t priority;
    std::uint32_t exitCode;
    bool entered;  // the entry has been called: suspension is no longer possible
    bool ended;
    bool abandoned;  // closed before it ever ran: the entry is skipped
};

ThreadState* StateOf(Thread* thread) { return detail::StateOf<ThreadState>(thread->state); }

void* threadMain(void* raw) {
    ThreadState* thread = static_cast<ThreadState*>(raw);
    pthread_mutex_lock(&thread->mutex);
    while (thread->suspendCount > 0 && !thread->abandoned) {
        pthread_cond_wait(&thread->changed, &thread->mutex);
    }
    const bool run = !thread->abandoned;
    // Set under the same mutex as the loop's test, so SuspendThread either counts in time to hold
    // the entry back or sees this flag and returns -1.
    thread->entered = run;
    pthread_mutex_unlock(&thread->mutex);

    // An abandoned thread ends with exit code 0 without calling the entry.
    const std::uint32_t exitCode = run ? thread->entry(thread->argument) : 0;

    pthread_mutex_lock(&thread->mutex);
    thread->exitCode = exitCode;
    thread->ended = true;
    // A broadcast, since several threads may be waiting for the end.
    pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->mutex);
    return nullptr;
}

}  // namespace

// Sets all that the new thread reads before pthread_create. On failure whatever was made is
// destroyed again, so there is nothing to close.
bool StartThread(Thread* handle, ThreadEntry entry, void* argument, bool startSuspended) {
    if (entry == nullptr) return false;
    ThreadState* thread = detail::PlaceState<ThreadState>(handle->state);
    if (pthread_mutex_init(&thread->mutex, nullptr) != 0) return false;
    if (!detail::InitMonotonicCondition(&thread->changed)) {
        pthread_mutex_destroy(&thread->mutex);
        return false;
    }
    thread->entry = entry;
    thread->argument = argument;
    thread->suspendCount = startSuspended ? 1 : 0;
    thread->priority = kThreadPriorityNormal;
    thread->exitCode = kThreadStillActive;
    thread->entered = false;
    thread->ended = false;
    thread->abandoned = false;
    if (pthread_create(&thread->handle, nullptr, &threadMain, thread) != 0) {
        pthread_cond_destroy(&thread->changed);
        pthread_mutex_destroy(&thread->mutex);
        return false;
    }
    return true;
}

// Returns the count before the call, or -1 once the entry has been released to run; a running
// thread is not stopped.
std::int32_t SuspendThread(Thread* handle) {
    ThreadState* thread = StateOf(handle);
    pthread_mutex_lock(&thread->mutex);
    std::int32_t previous = -1;
    if (!thread->entered && !thread->ended) previous = thread->suspendCount++;
    pthread_mutex_unlock(&thread->mutex);
    return previous;
}

// Returns the count before the call: from 2 it gives 2 and the thread stays held, the next call
// gives 1 and releases it, and a further one gives 0.
std::int32_t ResumeThread(Thread* handle) {
    ThreadState* thread = StateOf(handle);
    pthread_mutex_lock(&thread->mutex);
    const std::int32_t previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0) pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->mutex);
    return previous;
}

// Records the level for GetThreadPriority; the scheduler is not told.
bool SetThreadPriority(Thread* handle, std::int32_t priority) {
    ThreadState* thread = StateOf(handle);
    if (!IsThreadPriorityLevel(priority)) return false;
    pthread_mutex_lock(&thread->mutex);
    thread->priority = priority;
    pthread_mutex_unlock(&thread->mutex);
    return true;
}

std::int32_t GetThreadPriority(Thread* handle) {
    ThreadState* thread = StateOf(handle);
    pthread_mutex_lock(&thread->mutex);
    const std::int32_t priority = thread->priority;
    pthread_mutex_unlock(&thread->mutex);
    return priority;
}

// Gives kThreadStillActive until the thread has ended, so an entry returning that same value
// cannot be told from a running one.
bool GetExitCodeThread(Thread* handle, std::uint32_t* exitCode) {
    ThreadState* thread = StateOf(handle);
    pthread_mutex_lock(&thread->mutex);
    *exitCode = thread->ended ? thread->exitCode : kThreadStillActive;
    pthread_mutex_unlock(&thread->mutex);
    return true;
}

WaitResult WaitForThreadAlertably(Thread* handle, std::uint32_t timeoutMilliseconds) {
    return WaitForThread(handle, timeoutMilliseconds);
}

WaitResult WaitForThread(Thread* handle, std::uint32_t timeoutMilliseconds) {
    ThreadState* thread = StateOf(handle);
    if (pthread_mutex_lock(&thread->mutex) != 0) return WaitResult::Failed;
    // The ended flag stays set, so later waits succeed at once. A suspended thread does not end by
    // itself: an infinite wait on it lasts until another thread resumes or closes it.
    const WaitResult result = detail::WaitLocked(
        &thread->mutex, &thread->changed, timeoutMilliseconds, [thread] { return thread->ended; });
    pthread_mutex_unlock(&thread->mutex);
    return result;
}

// Blocks until the entry has returned, however long that takes. Call it once, and from another
// thread, as a thread cannot join itself.
bool CloseThread(Thread* handle) {
    ThreadState* thread = StateOf(handle);
    pthread_mutex_lock(&thread->mutex);
    // Held back by a suspension, the entry could never run; let the thread
    // finish without it instead of leaving it blocked on storage about to go.
    if (!thread->entered && thread->suspendCount > 0) {
        thread->abandoned = true;
        pthread_cond_broadcast(&thread->changed);
    }
    pthread_mutex_unlock(&thread->mutex);
    pthread_join(thread->handle, nullptr);
    pthread_cond_destroy(&thread->changed);
    pthread_mutex_destroy(&thread->mutex);
    return true;
}

void SleepMilliseconds(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // 2500 ms becomes 2 s and 500,000,000 ns; the remainder keeps the nanoseconds below one
    // second, as nanosleep demands.
    timespec remaining{static_cast<time_t>(milliseconds / 1000u),
                       static_cast<long>(milliseconds % 1000u) * 1000000L};
    // After a signal nanosleep has written back the time left, so the loop sleeps only the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace rezida::platform
