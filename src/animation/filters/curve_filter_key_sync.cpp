/*
 * Merges the key times of several curves while keeping each curve's shape. ApplyCurves first
 * checks that all inputs have a key curve, then takes a keyed copy of each, and lets
 * KFCurveFilterKeySync write new keys into the originals while reading values from the copies.
 * NeedApplyCurves is the matching test, comparing key counts first and then times index by index.
 * The single-curve forms are trivial, since one curve has nothing to be matched with.
 */
#include "animation/filters/curve_filter_key_sync.h"

#include "animation/curves/anim_curve.h"
#include "animation/filters/kf_curve_filter.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"

namespace rezida {

bool FbxCurveFilterKeySync::NeedApply(FbxAnimCurve& /*curve*/, FbxResult* /*status*/) {
    return false;
}

bool FbxCurveFilterKeySync::NeedApplyCurves(FbxAnimCurve* const* curves, int count,
                                            FbxResult* status) {
    if (curves == nullptr || count < 2) return false;
    for (int c = 0; c < count; ++c) {
        if (curves[c] == nullptr) return false;
    }
    // The early exits above leave the caller's status as it was; from here on, an answer of true
    // also comes with a failure message.
    ResetStatus(status);
    const int keys = curves[0]->KeyCount();
    for (int c = 1; c < count; ++c) {
        if (curves[c]->KeyCount() != keys) {
            Fail(status, "Key count is different in the Curves to be filtered");
            return true;
        }
    }
    for (int k = 0; k < keys; ++k) {
        const FbxTimeValue time = curves[0]->KeyTime(k);
        for (int c = 1; c < count; ++c) {
            // Times are compared exactly, by key index, and over the whole curve: the filter's
            // span plays no part here.
            if (curves[c]->KeyTime(k) != time) {
                Fail(status, "Keys are not synchronized");
                return true;
            }
        }
    }
    return false;
}

bool FbxCurveFilterKeySync::ApplyCurve(FbxAnimCurve& /*curve*/, FbxResult* /*status*/) {
    return true;
}

bool FbxCurveFilterKeySync::ApplyCurves(FbxAnimCurve* const* curves, int count,
                                        FbxResult* status) {
    ResetStatus(status);
    bool complete = curves != nullptr && count >= 2;
    for (int c = 0; complete && c < count; ++c) {
        // One null curve, or one of a kind without a key curve, rejects the whole set before
        // anything is changed.
        complete = curves[c] != nullptr && KeyCurveOf(*curves[c]) != nullptr;
    }
    if (!complete) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    int largest = 0;
    for (int c = 0; c < count; ++c) {
        if (curves[c]->KeyCount() > largest) largest = curves[c]->KeyCount();
    }

    // Each curve's shape before the change is read through a copy of it.
    FbxDynArray<FbxAnimCurveKFCurve*> copies;
    FbxDynArray<KFCurve*> keyCurves;
    FbxDynArray<const KFCurve*> before;
    bool ready = copies.Reserve(count) && keyCurves.Reserve(count) && before.Reserve(count);
    for (int c = 0; ready && c < count; ++c) {
        FbxAnimCurveKFCurve* copy = MakeWorkingCopy(*curves[c], "", true);
        (void)copies.Append(copy);
        (void)keyCurves.Append(KeyCurveOf(*curves[c]));
        (void)before.Append(copy != nullptr ? copy->KeyCurve() : nullptr);
        // The copy is appended before this test, so when one cannot be made the loop stops and the
        // earlier ones are still in `copies` for disposal.
        ready = copy != nullptr;
    }
    if (ready) {
        for (int c = 0; c < count; ++c) {
            curves[c]->ReserveKeys(largest);
            curves[c]->ModifyBegin();
        }
        // `before` must hold separate curves: keys added to an original while it was also being
        // read could alter the values found at later times.
        KFCurveFilterKeySync::SyncKeyTimes(keyCurves.Data(), before.Data(), count, Start(), Stop());
        for (int c = 0; c < count; ++c) curves[c]->ModifyEnd();
    }
    for (FbxAnimCurveKFCurve* copy : copies) DisposeWorkingCopy(copy);
    if (!ready) FailMemory(status);
    return ready;
}

}  // namespace rezida
