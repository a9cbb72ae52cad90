// Semaphores and events in caller-provided storage, standing in for the
// Windows waitable kernel objects (CreateSemaphoreW, ReleaseSemaphore,
// CreateEventW, SetEvent, ResetEvent, WaitForSingleObjectEx, CloseHandle).
// A plain wait never ends early; an alertable one also runs the calls queued
// to the waiting thread (Windows' asynchronous procedure calls and I/O
// completion routines) and then ends. POSIX queues no calls to a thread, so
// there an alertable wait is the plain one.
#pragma once

#include <cstdint>

#include "platform/opaque_storage.h"

namespace rezida::platform {

// Timeout that never expires.
inline constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

enum class WaitResult {
    Signalled,  // the object was signalled (a semaphore was counted down)
    TimedOut,
    Alerted,    // an alertable wait ran the calls queued to its thread, unsignalled
    Failed,
};

// Opaque to callers; must not be copied or moved while initialised.
struct Waitable {
    detail::OpaqueStorage<128> state;
};

// A semaphore holding initialCount, never above maximumCount. False for
// maximumCount < 1 or initialCount outside 0..maximumCount, or when the
// system refuses; the storage is then unusable and must not be closed.
[[nodiscard]] bool InitSemaphore(Waitable* object, std::int32_t initialCount,
                                 std::int32_t maximumCount);
// An event; an auto-reset event is reset by the wait that it releases.
[[nodiscard]] bool InitEvent(Waitable* object, bool manualReset, bool initiallySignalled);
void CloseWaitable(Waitable* object);

// Waits until the object is signalled, at most timeoutMilliseconds
// (kWaitInfinite: without limit; 0: a poll). A successful wait counts a
// semaphore down by one and resets an auto-reset event.
WaitResult WaitForWaitable(Waitable* object, std::uint32_t timeoutMilliseconds);
// The same wait, alertable: Alerted when it ended to run queued calls.
WaitResult WaitForWaitableAlertably(Waitable* object, std::uint32_t timeoutMilliseconds);

// Adds count to a semaphore; false (nothing changed) when count < 1, when the
// sum would pass the maximum, or for an event.
[[nodiscard]] bool ReleaseSemaphore(Waitable* object, std::int32_t count);
// False for a semaphore.
bool SetEvent(Waitable* object);
bool ResetEvent(Waitable* object);

}  // namespace rezida::platform
