// Threads in caller-provided storage, standing in for the Windows thread calls
// (CreateThread, SuspendThread, ResumeThread, SetThreadPriority,
// GetThreadPriority, GetExitCodeThread, WaitForSingleObjectEx on a thread,
// CloseHandle, Sleep).
#pragma once

#include <cstdint>

#include "platform/opaque_storage.h"
#include "platform/waitable.h"

namespace rezida::platform {

// Runs on the new thread; its result becomes the thread's exit code.
using ThreadEntry = std::uint32_t (*)(void* argument);

// Exit code of a thread that has not ended.
inline constexpr std::uint32_t kThreadStillActive = 259;
// Result of GetThreadPriority when there is nothing to read.
inline constexpr std::int32_t kThreadPriorityError = 0x7FFFFFFF;

// The scheduling levels a thread accepts.
inline constexpr std::int32_t kThreadPriorityIdle = -15;
inline constexpr std::int32_t kThreadPriorityLowest = -2;
inline constexpr std::int32_t kThreadPriorityBelowNormal = -1;
inline constexpr std::int32_t kThreadPriorityNormal = 0;
inline constexpr std::int32_t kThreadPriorityAboveNormal = 1;
inline constexpr std::int32_t kThreadPriorityHighest = 2;
inline constexpr std::int32_t kThreadPriorityTimeCritical = 15;

// Opaque to callers. The running thread uses this storage until CloseThread
// returns, so it must not be copied, moved or freed before that.
struct Thread {
    detail::OpaqueStorage<256> state;
};

// Starts a thread with the default stack size that calls entry(argument);
// with startSuspended the entry waits for ResumeThread. False when no thread
// could be made; the storage is then unusable and must not be closed.
[[nodiscard]] bool StartThread(Thread* thread, ThreadEntry entry, void* argument,
                               bool startSuspended);

// Adds one to the suspend count; returns the previous count, or -1 when the
// thread can no longer be held. Windows stops the thread wherever it is; POSIX
// cannot stop a thread at an arbitrary point, so there only a thread whose
// entry has not yet begun can be suspended.
std::int32_t SuspendThread(Thread* thread);
// Takes one from the suspend count (the entry begins when it reaches 0);
// returns the previous count (0: the thread was not suspended).
std::int32_t ResumeThread(Thread* thread);

// Sets one of the kThreadPriority levels; false for any other value. Windows
// schedules by the level; the default POSIX scheduling policy has no
// per-thread levels, so there the level is a recorded hint that
// GetThreadPriority gives back.
bool SetThreadPriority(Thread* thread, std::int32_t priority);
// Whether the value is one of the kThreadPriority levels.
bool IsThreadPriorityLevel(std::int32_t priority);
std::int32_t GetThreadPriority(Thread* thread);

// kThreadStillActive until the thread has ended, then the entry's result.
bool GetExitCodeThread(Thread* thread, std::uint32_t* exitCode);

// Waits until the thread has ended, at most timeoutMilliseconds
// (kWaitInfinite: without limit). A thread that stays suspended never ends.
WaitResult WaitForThread(Thread* thread, std::uint32_t timeoutMilliseconds);
// The same wait, alertable (see waitable.h): Alerted when it ended to run the
// calls queued to the waiting thread.
WaitResult WaitForThreadAlertably(Thread* thread, std::uint32_t timeoutMilliseconds);

// Releases the thread. A thread whose entry never began is ended without
// calling it; a running thread is waited for, because it still uses the
// storage. Always true.
bool CloseThread(Thread* thread);

// Blocks the calling thread; 0 gives up the rest of its time slice.
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace rezida::platform
