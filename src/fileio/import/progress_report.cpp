/*
 * Tracks an amount against a total and works in one of two ways, depending on whether a callback
 * is installed. Without one, updates and polls hold the spin lock, so a poll sees an amount and
 * text that belong together. With one, no lock is taken, and Update calls Report once the growth
 * passes the step. A false answer there sets the cancel flag, and later updates do nothing until
 * Reset.
 */
#include "fileio/import/progress_report.h"

#include <cmath>

namespace rezida {

namespace {

// Holds the report's lock, when it takes one, for a scope.
class ReportLock {
public:
    explicit ReportLock(FbxProgressReport& report) : report_(report) { report_.Lock(); }
    ~ReportLock() { report_.Unlock(); }
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

private:
    FbxProgressReport& report_;
};

}  // namespace

void FbxProgressReport::SetCallback(Callback callback, void* userData) {
    callback_ = callback;
    userData_ = userData;
}

void FbxProgressReport::Lock() {
    if (!Locks()) return;
    lock_.Acquire();
    held_ = true;
}

void FbxProgressReport::Unlock() {
    // Tests held_ rather than the callback, so a lock taken before a callback was installed is
    // still released.
    if (!held_) return;
    // Cleared before the release; afterwards it could overwrite the true set by the next holder.
    held_ = false;
    lock_.Release();
}

void FbxProgressReport::SetTotal(float total) {
    ReportLock guard(*this);
    total_.store(total > 0.0f ? total : 0.0f, std::memory_order_relaxed);
}

void FbxProgressReport::SetThreshold(float percent) {
    ReportLock guard(*this);
    float clamped = percent;
    // The negated comparison also catches NaN, which becomes 100. A percent of 1 gives a step of
    // 0.01.
    if (!(percent < 100.0f)) clamped = 100.0f;
    else if (!(percent > 0.0f)) clamped = 0.0f;
    step_ = clamped / 100.0f;
}

void FbxProgressReport::Reset() {
    ReportLock guard(*this);
    value_.store(0.0f, std::memory_order_relaxed);
    lastReported_ = 0.0f;
    status_ = "";
    cancelled_.store(false, std::memory_order_relaxed);
}

void FbxProgressReport::Update(float delta, const char* status) {
    if (IsCancelled()) return;
    {
        ReportLock guard(*this);
        const float total = total_.load(std::memory_order_relaxed);
        float value = value_.load(std::memory_order_relaxed) + delta;
        // A NaN sum fails the comparison and ends up as the total.
        if (!(value < total)) value = total;
        if (!(value > 0.0f)) value = 0.0f;
        value_.store(value, std::memory_order_relaxed);
        status_ = status;
    }
    if (Locks()) return;
    const float value = value_.load(std::memory_order_relaxed);
    // A negative delta does not lower lastReported_, so the callback stays quiet until the amount
    // passes the old mark by more than the step. With total 200 and step 0.01, that is more than
    // 2.
    if (value - lastReported_ > step_ * total_.load(std::memory_order_relaxed)) {
        lastReported_ = value;
        if (!Report()) Cancel();
    }
}

bool FbxProgressReport::Complete(const char* status) {
    {
        ReportLock guard(*this);
        const float total = total_.load(std::memory_order_relaxed);
        value_.store(total, std::memory_order_relaxed);
        lastReported_ = total;
        status_ = status;
    }
    // A false answer goes to the caller and does not set the cancel flag, unlike in Update.
    return Report();
}

bool FbxProgressReport::Report() {
    if (callback_ == nullptr) return true;
    return callback_(userData_, Percent(), status_.Text());
}

float FbxProgressReport::Percent() const {
    const float quotient = value_.load(std::memory_order_relaxed) /
                           total_.load(std::memory_order_relaxed) * 100.0f;
    // 0 / 0 is not a number: an operation with nothing to do is complete.
    if (!(quotient < 100.0f)) return 100.0f;
    return quotient > 0.0f ? quotient : 0.0f;
}

float FbxProgressReport::GetProgress(FbxCharString* status) {
    ReportLock guard(*this);
    if (status != nullptr) *status = status_;
    return Percent();
}

}  // namespace rezida
