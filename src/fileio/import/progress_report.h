// How far a long operation has come: an amount done out of a total, with an
// optional callback that is told whenever the amount has grown by more than a
// threshold and that may cancel. Without a callback the report guards itself
// with a spin lock, so one thread can advance it while another polls it (a
// non-blocking import); with a callback it takes no lock and the callback runs
// on the thread that advances the report.
#pragma once

#include <atomic>

#include "foundation/strings/char_string.h"
#include "foundation/threads/spin_lock.h"

namespace rezida {

class FbxProgressReport {
public:
    // False asks the operation to stop.
    using Callback = bool (*)(void* userData, float percent, const char* status);

    FbxProgressReport() = default;
    FbxProgressReport(const FbxProgressReport&) = delete;
    FbxProgressReport& operator=(const FbxProgressReport&) = delete;

    // Installed or removed only while no other thread uses the report: each
    // operation decides at its start whether to lock.
    void SetCallback(Callback callback, void* userData);
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // A total that is not above 0 becomes 0.
    void SetTotal(float total);
    float Total() const { return total_.load(std::memory_order_relaxed); }
    // The growth, in percent of the total, that calls the callback again;
    // clamped to 0..100.
    void SetThreshold(float percent);
    float Step() const { return step_; }
    // Nothing done, no text, not cancelled.
    void Reset();
    // Adds delta (clamped to 0..total) and takes the text; nothing at all
    // once cancelled. The callback runs when the amount has grown by more
    // than the step since it last ran; its false cancels.
    void Update(float delta, const char* status);
    // All done: the callback is told once more, whatever the threshold and
    // even after cancellation. Returns what the callback answers.
    bool Complete(const char* status);
    // True without a callback, else the callback's answer for the present
    // state.
    bool Report();

    // value / total in percent, clamped to 0..100; 100 for 0 / 0.
    float Percent() const;
    // The percentage and, when `status` is not null, a copy of the text,
    // read consistently with a concurrent Update.
    float GetProgress(FbxCharString* status);

    // Take the lock while no callback is installed, and release it when
    // Lock took it, whatever callback was installed since.
    void Lock();
    void Unlock();

private:
    bool Locks() const { return callback_ == nullptr; }

    FbxSpinLock lock_;
    // Whether the holder of the lock took it; written only while it is held.
    bool held_ = false;
    // Atomic so that Percent may read them without the lock.
    std::atomic<float> value_{0.0f};
    float lastReported_ = 0.0f;
    std::atomic<float> total_{100.0f};
    float step_ = 0.01f;
    FbxCharString status_;
    Callback callback_ = nullptr;
    void* userData_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace rezida
