#include "platform/thread.h"

#include <atomic>

#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

struct ThreadState {
    HANDLE handle;
    ThreadEntry entry;
    void* argument;
    std::atomic<bool> entered;    // the thread is on its way into the entry
    std::atomic<bool> abandoned;  // closed while held before the entry: it is skipped
};

ThreadState* StateOf(Thread* thread) { return detail::StateOf<ThreadState>(thread->state); }

DWORD WINAPI ThreadMain(LPVOID raw) {
    ThreadState* thread = static_cast<ThreadState*>(raw);
    // Marked before the check, so that a close that sees the mark lets the
    // entry run and one that does not is seen here.
    thread->entered.store(true);
    if (thread->abandoned.load()) return 0;
    return thread->entry(thread->argument);
}

}  // namespace

static_assert(kThreadPriorityIdle == THREAD_PRIORITY_IDLE &&
              kThreadPriorityLowest == THREAD_PRIORITY_LOWEST &&
              kThreadPriorityBelowNormal == THREAD_PRIORITY_BELOW_NORMAL &&
              kThreadPriorityNormal == THREAD_PRIORITY_NORMAL &&
              kThreadPriorityAboveNormal == THREAD_PRIORITY_ABOVE_NORMAL &&
              kThreadPriorityHighest == THREAD_PRIORITY_HIGHEST &&
              kThreadPriorityTimeCritical == THREAD_PRIORITY_TIME_CRITICAL &&
              kThreadStillActive == STILL_ACTIVE &&
              kThreadPriorityError == THREAD_PRIORITY_ERROR_RETURN);

bool StartThread(Thread* handle, ThreadEntry entry, void* argument, bool startSuspended) {
    if (entry == nullptr) return false;
    ThreadState* thread = detail::PlaceState<ThreadState>(handle->state);
    thread->entry = entry;
    thread->argument = argument;
    thread->entered.store(false);
    thread->abandoned.store(false);
    thread->handle = CreateThread(nullptr, 0, &ThreadMain, thread,
                                  startSuspended ? CREATE_SUSPENDED : 0, nullptr);
    return thread->handle != nullptr;
}

std::int32_t SuspendThread(Thread* handle) {
    const HANDLE thread = StateOf(handle)->handle;
    // An ended thread has nothing left to hold.
    if (WaitForSingleObjectEx(thread, 0, FALSE) == WAIT_OBJECT_0) return -1;
    return static_cast<std::int32_t>(::SuspendThread(thread));
}

std::int32_t ResumeThread(Thread* handle) {
    return static_cast<std::int32_t>(::ResumeThread(StateOf(handle)->handle));
}

bool SetThreadPriority(Thread* handle, std::int32_t priority) {
    return IsThreadPriorityLevel(priority) && ::SetThreadPriority(StateOf(handle)->handle, priority) != 0;
}

std::int32_t GetThreadPriority(Thread* handle) {
    return static_cast<std::int32_t>(::GetThreadPriority(StateOf(handle)->handle));
}

bool GetExitCodeThread(Thread* handle, std::uint32_t* exitCode) {
    DWORD code = 0;
    if (::GetExitCodeThread(StateOf(handle)->handle, &code) == 0) return false;
    *exitCode = code;
    return true;
}

WaitResult WaitForThread(Thread* handle, std::uint32_t timeoutMilliseconds) {
    return detail::WaitForHandle(StateOf(handle)->handle, timeoutMilliseconds, false);
}

WaitResult WaitForThreadAlertably(Thread* handle, std::uint32_t timeoutMilliseconds) {
    return detail::WaitForHandle(StateOf(handle)->handle, timeoutMilliseconds, true);
}

bool CloseThread(Thread* handle) {
    ThreadState* thread = StateOf(handle);
    // Held still, a thread that a suspension keeps from its entry skips it;
    // then every suspension is lifted, so the thread ends before its storage
    // goes.
    const DWORD held = ::SuspendThread(thread->handle);
    if (held != static_cast<DWORD>(-1)) {
        if (held > 0 && !thread->entered.load()) thread->abandoned.store(true);
        DWORD previous;
        do {
            previous = ::ResumeThread(thread->handle);
        } while (previous != static_cast<DWORD>(-1) && previous > 1);
    }
    WaitForSingleObjectEx(thread->handle, INFINITE, FALSE);
    CloseHandle(thread->handle);
    return true;
}

void SleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace rezida::platform
