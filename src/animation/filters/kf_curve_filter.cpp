/*
 * Carries the span, tree walk and failure message shared by the key-curve filters, and two filters
 * that rest on them. The key synchroniser collects a channel's child curves and inserts the
 * missing keys, taking each value from copies made before any change. The constant key reducer
 * picks its band from the channel, walks the tree and lets the scan in its settings class remove
 * the flat runs of each curve. A failure reported through Fail leaves its message in the status
 * until Reset clears it or another failure replaces it.
 */
#include "animation/filters/kf_curve_filter.h"

#include <cmath>
#include <memory>

#include "animation/channels/curve_channel.h"
#include "animation/curves/kf_curve.h"
#include "foundation/files/disk_file.h"

namespace rezida {

// ---- Base ----

bool KFCurveFilter::NeedApply(KFCurve& /*curve*/) { return true; }

// The single answers are dropped, so true does not mean that some curve needs the filter; a null
// array also gives true. A filter that can tell overrides this, as the key synchroniser does.
bool KFCurveFilter::NeedApplyCurves(KFCurve* const* curves, int count) {
    for (int i = 0; i < count && curves != nullptr; ++i) {
        if (curves[i] != nullptr) (void)NeedApply(*curves[i]);
    }
    return true;
}

bool KFCurveFilter::NeedApplyChannel(KFCurveChannel& channel, bool recursive) {
    if (recursive) {
        for (int i = 0; i < channel.ChildCount(); ++i) {
            if (KFCurveChannel* child = channel.Child(i)) (void)NeedApplyChannel(*child, recursive);
        }
    }
    if (KFCurve* curve = channel.Curve()) {
        KFCurve* const own[1] = {curve};
        (void)NeedApplyCurves(own, 1);
    }
    return true;
}

void KFCurveFilter::Reset() {
    start_ = FbxTimeValue(kMinusInfinite);
    stop_ = FbxTimeValue(kPlusInfinite);
    status_.Reset();
}

bool KFCurveFilter::ApplyEachCurve(KFCurve* const* curves, int count) {
    for (int i = 0; i < count && curves != nullptr; ++i) {
        if (curves[i] != nullptr) (void)Apply(*curves[i]);
    }
    return true;
}

// Children go through the virtual ApplyChannel, so each one meets the derived filter's own checks
// and settings. A child that fails does not stop its siblings or the node's own curve.
bool KFCurveFilter::ApplyChannelTree(KFCurveChannel& channel, bool recursive) {
    if (recursive) {
        for (int i = 0; i < channel.ChildCount(); ++i) {
            if (KFCurveChannel* child = channel.Child(i)) (void)ApplyChannel(*child, recursive);
        }
    }
    if (KFCurve* curve = channel.Curve()) (void)Apply(*curve);
    return true;
}

// FindKey gives a fractional index between keys, and the cast cuts it down: a start halfway
// between keys 2 and 3 yields 2, the key before the start.
int KFCurveFilter::FirstKeyInSpan(const KFCurve& curve) const {
    const int count = curve.KeyCount();
    if (count <= 0) return -1;
    const FbxTimeValue first = curve.KeyTime(0);
    const double index = curve.FindKey(start_ > first ? start_ : first);
    return index < 0.0 ? 0 : static_cast<int>(index);
}

// Cutting down here gives the last key not after the stop: a stop between keys 2 and 3 yields 2.
int KFCurveFilter::LastKeyInSpan(const KFCurve& curve) const {
    const int count = curve.KeyCount();
    if (count <= 0) return -1;
    const FbxTimeValue last = curve.KeyTime(count - 1);
    const double index = curve.FindKey(stop_ < last ? stop_ : last);
    if (index >= static_cast<double>(count - 1)) return count - 1;
    return index < 0.0 ? 0 : static_cast<int>(index);
}

// When the buffer fills up, the rest of the token stays in the stream for the next call. In word
// mode two separators in a row give an empty string, not null, because a byte was read.
char* KFCurveFilter::ReadToken(FbxDiskFile& stream, char* buffer, int size, bool word) {
    if (buffer == nullptr || size <= 0) return nullptr;
    int length = 0;
    bool readAny = false;
    while (length < size - 1) {
        char byte = 0;
        if (stream.Read(&byte, 1) != 1) break;
        readAny = true;
        if (word) {
            // Tab to carriage return, or a blank, ends a word and is dropped.
            if ((byte >= '\t' && byte <= '\r') || byte == ' ') break;
            buffer[length++] = byte;
        } else {
            buffer[length++] = byte;
            if (byte == '\r' || byte == '\n') break;
        }
    }
    buffer[length] = '\0';
    return readAny ? buffer : nullptr;
}

// Returns false so that callers can report and leave in one statement. The message goes through
// "%s", so a percent sign in it is not taken as a format.
bool KFCurveFilter::Fail(const char* message) {
    status_.SetCodeFormatted(FbxResult::kUnknownError, "%s", message);
    return false;
}

// ---- Key synchroniser ----

bool KFCurveFilterKeySync::NeedApply(KFCurve& /*curve*/) { return false; }

// The first curve is the reference and must exist, while other null curves are skipped. Counts are
// compared before times, so that k is a valid key in both curves.
bool KFCurveFilterKeySync::NeedApplyCurves(KFCurve* const* curves, int count) {
    if (curves == nullptr || count < 1 || curves[0] == nullptr) return false;
    const int keys = curves[0]->KeyCount();
    for (int c = 1; c < count; ++c) {
        if (curves[c] == nullptr) continue;
        if (curves[c]->KeyCount() != keys) return true;
        for (int k = 0; k < keys; ++k) {
            if (curves[c]->KeyTime(k) != curves[0]->KeyTime(k)) return true;
        }
    }
    return false;
}

// The limit is on children, not on curves found, which guarantees that the caller's array of 20
// cannot overflow in the loop below.
bool KFCurveFilterKeySync::ChildCurves(const KFCurveChannel& channel,
                                       KFCurve* curves[kMaxSyncedCurves], int& count) {
    count = 0;
    if (channel.ChildCount() > kMaxSyncedCurves) {
        return Fail("Curve count is too high. No support above 20 curves");
    }
    // Children without a curve have no keys to share and take none.
    for (int i = 0; i < channel.ChildCount(); ++i) {
        const KFCurveChannel* child = channel.Child(i);
        if (child != nullptr && child->Curve() != nullptr) curves[count++] = child->Curve();
    }
    return true;
}

bool KFCurveFilterKeySync::NeedApplyChannel(KFCurveChannel& channel, bool /*recursive*/) {
    KFCurve* curves[kMaxSyncedCurves];
    int count = 0;
    if (!ChildCurves(channel, curves, count)) return false;
    return NeedApplyCurves(curves, count);
}

bool KFCurveFilterKeySync::ApplyChannel(KFCurveChannel& channel, bool /*recursive*/) {
    KFCurve* curves[kMaxSyncedCurves];
    int count = 0;
    if (!ChildCurves(channel, curves, count)) return false;
    return ApplyCurves(curves, count);
}

bool KFCurveFilterKeySync::Apply(KFCurve& /*curve*/) {
    return Fail("No keys were changed by filter");
}

void KFCurveFilterKeySync::SyncKeyTimes(KFCurve* const* curves, const KFCurve* const* before,
                                        int count, FbxTimeValue start, FbxTimeValue stop) {
    // Counted before any insertion, since the key counts grow while the rounds run.
    std::int64_t total = 0;
    for (int c = 0; c < count; ++c) total += curves[c]->KeyCount();
    // The search wants times strictly after t, so t begins one tick early to include a key exactly
    // at the start. An unbounded start is kept as it is and makes the search begin at index 0.
    FbxTimeValue t = start.Ticks() == kMinusInfinite ? start : start - FbxTimeValue(1);
    int hints[kMaxSyncedCurves] = {};
    // Each round moves t to a key time the curves had before, so the rounds
    // never outnumber their keys.
    for (std::int64_t round = 0; round < total && t < stop; ++round) {
        // Each round finds the earliest key time after t over all curves and puts a key there in
        // every curve. With keys at 0 and 10 in one curve and 0, 5 and 10 in another, the rounds
        // handle 0, 5 and 10, and the fourth finds nothing and stops.
        bool found = false;
        FbxTimeValue next;
        for (int c = 0; c < count; ++c) {
            const KFCurve& curve = *curves[c];
            const int keys = curve.KeyCount();
            if (keys <= 0) continue;
            int index = 0;
            if (t.Ticks() != kMinusInfinite) {
                int* hint = c < kMaxSyncedCurves ? &hints[c] : nullptr;
                // Rounding up gives the first key at or after the next tick: an index of 2.5
                // becomes key 3.
                const double at = std::ceil(curve.FindKey(t + FbxTimeValue(1), hint));
                index = at >= static_cast<double>(keys - 1) ? keys - 1
                                                            : (at < 0.0 ? 0 : static_cast<int>(at));
            }
            const FbxTimeValue time = curve.KeyTime(index);
            // The index is clamped to the last key, so a curve that has run out of keys yields a
            // time not after t and drops out here.
            if (time <= t) continue;
            if (!found || time < next) next = time;
            found = true;
        }
        if (!found || next > stop) break;
        for (int c = 0; c < count; ++c) {
            const int index = curves[c]->InsertKey(next);
            if (index >= 0 && index < curves[c]->KeyCount()) {
                // Read from the copy, because keys already inserted may have altered the shape of
                // the live curve.
                curves[c]->SetKeyValue(index, before[c]->Evaluate(next));
            }
        }
        t = next;
    }
}

namespace {

struct KeyCurveDeleter {
    void operator()(KFCurve* curve) const { KFCurve::Delete(curve); }
};

}  // namespace

bool KFCurveFilterKeySync::ApplyCurves(KFCurve* const* curves, int count) {
    if (curves == nullptr || count < 2 || count > kMaxSyncedCurves) {
        return Fail("No key were changed by filter");
    }
    for (int c = 0; c < count; ++c) {
        if (curves[c] == nullptr) return Fail("No key were changed by filter");
    }
    int largest = 0;
    for (int c = 0; c < count; ++c) {
        if (curves[c]->KeyCount() > largest) largest = curves[c]->KeyCount();
    }
    // The deleter hands the copies to KFCurve::Delete on every way out. All copies exist before
    // the first curve is touched, so a failed clone leaves the curves unchanged.
    std::unique_ptr<KFCurve, KeyCurveDeleter> copies[kMaxSyncedCurves];
    const KFCurve* before[kMaxSyncedCurves] = {};
    for (int c = 0; c < count; ++c) {
        copies[c].reset(curves[c]->Clone(FbxTimeValue(kMinusInfinite), FbxTimeValue(kPlusInfinite)));
        if (copies[c] == nullptr) return Fail("No key were changed by filter");
        before[c] = copies[c].get();
    }
    for (int c = 0; c < count; ++c) {
        (void)curves[c]->ReserveKeysUnlessLocked(largest, false);
        curves[c]->ModifyBegin();
    }
    SyncKeyTimes(curves, before, count, Start(), Stop());
    for (int c = 0; c < count; ++c) curves[c]->ModifyEnd();
    return true;
}

// ---- Constant key reducer ----

bool KFCurveFilterConstantKeyReducer::IsFlatAround(const KFCurve& curve, int k, int first,
                                                   int last, float low, float high,
                                                   bool autoOnly) {
    // Looking two keys to each side protects the keys next to a change of level. With values 5, 5,
    // 5, 5, 9 and the band around 5, key 2 is not flat because it sees key 4, but key 1 is.
    // Neighbours outside the range are passed over.
    for (int i = k + 2; i >= k - 2; --i) {
        if (i < first || i > last || i < 0 || i >= curve.KeyCount()) continue;
        if ((curve.KeyFlags(i) & KFCurveKeyAttr::Cubic) != 0) {
            if (autoOnly) {
                if (!curve.IsFlatAuto(i)) return false;
            } else if (curve.LeftAuto(i, false) != 0.0f || curve.RightAuto(i, false) != 0.0f) {
                return false;
            }
        }
        const float value = curve.KeyValue(i);
        // Both ends belong to the band. Written as a negation, the test also rejects a value that
        // is not a number.
        if (!(value >= low && value <= high)) return false;
    }
    return true;
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve& curve) {
    // Besides reporting, this keeps the -1 of the span lookups on an empty curve out of the scan.
    if (curve.KeyCount() <= 0) return Fail("No key to be filtered");
    const double tolerance = ValueTolerance();
    RemoveFlatRuns(
        FirstKeyInSpan(curve), LastKeyInSpan(curve),
        [&](int k, double& low, double& high) {
            // The band's ends are single-precision numbers.
            const double value = curve.KeyValue(k);
            low = static_cast<float>(value - tolerance);
            high = static_cast<float>(value + tolerance);
        },
        [&](int k, int first, int last, double low, double high) {
            return IsFlatAround(curve, k, first, last, static_cast<float>(low),
                                static_cast<float>(high), AutoTangentsOnly());
        },
        [&] { return curve.KeyCount(); },
        [&](int from, int to) { (void)curve.RemoveKeyRange(from, to); },
        [&] {
            // The curve keeps its level as its default value.
            const float level = curve.KeyValue(0);
            // The level had to be read first, as no key 0 is left after this.
            curve.ClearKeys();
            curve.SetDefaultValue(level);
        });
    return true;
}

bool KFCurveFilterConstantKeyReducer::ApplyCurves(KFCurve* const* curves, int count) {
    return ApplyEachCurve(curves, count);
}

bool KFCurveFilterConstantKeyReducer::ApplyChannel(KFCurveChannel& channel, bool recursive) {
    // Both refusals come before the tolerances change, so there is nothing to restore, and they
    // set no message.
    if (channel.QuaternionMode() != 0) return false;
    if (KFCurveChannel::AllKeysHaveInterpolation(channel, KFCurveKeyAttr::Constant, false)) {
        return false;
    }
    // Every nested call restores what it found, so once the children are done the node's own curve
    // is again filtered with the node's band. A child "X" under "T" takes the translation
    // precision through its parent's name.
    const double savedTolerance = Tolerance();
    const double savedValueTolerance = ValueTolerance();
    const double precision = PrecisionFor(&channel);
    SetTolerance(precision);
    SetValueTolerance(precision);
    const bool result = ApplyChannelTree(channel, recursive);
    SetTolerance(savedTolerance);
    SetValueTolerance(savedValueTolerance);
    return result;
}

void KFCurveFilterConstantKeyReducer::Reset() {
    // Only the settings part of the temporary is copied; the span and the status are reset by the
    // base class in the next call.
    ResetSettings(KFCurveFilterConstantKeyReducer());
    KFCurveFilter::Reset();
}

}  // namespace rezida
