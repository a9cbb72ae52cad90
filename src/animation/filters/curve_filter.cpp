/*
 * Carries a curve filter from a node, an object or an animation stack down to single curves. Each
 * of those forms first gathers the curves into an array and passes it to the array form, which
 * skips null entries and calls the single-curve form for the rest. The helpers below find key
 * ranges, unroll Euler angles, unwrap key curves, make working copies and report status. The time
 * shift and scale filter at the end uses this path and supplies the step that edits one curve.
 */
#include "animation/filters/curve_filter.h"

#include <cmath>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_stack.h"
#include "foundation/containers/result.h"
#include "foundation/math/rotation_order.h"
#include "object/objects/object.h"

namespace rezida {

// ---- Gathering forms ----

bool FbxCurveFilter::NeedApply(FbxAnimCurve& /*curve*/, FbxResult* /*status*/) { return true; }

// The per-curve answers are dropped: the result is true even for a null or empty array, so only
// the status can carry what a curve reported.
bool FbxCurveFilter::NeedApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) {
    for (int i = 0; i < count && curves != nullptr; ++i) {
        if (curves[i] != nullptr) (void)NeedApply(*curves[i], status);
    }
    return true;
}

// True means that the array was walked, not that a key changed. A curve that fails does not stop
// the ones after it.
bool FbxCurveFilter::ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) {
    for (int i = 0; i < count && curves != nullptr; ++i) {
        if (curves[i] != nullptr) (void)ApplyCurve(*curves[i], status);
    }
    return true;
}

// A node without curves counts as a failure here, whereas the object and stack forms succeed even
// when they gather nothing. When gathering fails, the callers return false and leave the status as
// it was.
bool FbxCurveFilter::GatherNode(FbxAnimCurveNode* node, FbxDynArray<FbxAnimCurve*>& curves) const {
    if (node == nullptr || !node->HasCurves(false)) return false;
    node->AppendCurves(curves);
    return true;
}

bool FbxCurveFilter::GatherObject(FbxObject* object, FbxAnimStack* stack,
                                  FbxDynArray<FbxAnimCurve*>& curves) {
    if (object == nullptr || stack == nullptr) return false;
    FbxAnimCurveNode::CollectObjectCurves(object, stack, curves);
    return true;
}

bool FbxCurveFilter::GatherStack(FbxAnimStack* stack, FbxDynArray<FbxAnimCurve*>& curves) {
    if (stack == nullptr) return false;
    stack->CollectCurves(curves);
    return true;
}

bool FbxCurveFilter::NeedApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherNode(node, curves)) return false;
    return NeedApplyCurves(curves.Data(), curves.Count(), status);
}

bool FbxCurveFilter::ApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherNode(node, curves)) return false;
    return ApplyCurves(curves.Data(), curves.Count(), status);
}

bool FbxCurveFilter::NeedApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherObject(object, stack, curves)) return false;
    return NeedApplyCurves(curves.Data(), curves.Count(), status);
}

bool FbxCurveFilter::ApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherObject(object, stack, curves)) return false;
    return ApplyCurves(curves.Data(), curves.Count(), status);
}

bool FbxCurveFilter::NeedApplyStack(FbxAnimStack* stack, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherStack(stack, curves)) return false;
    return NeedApplyCurves(curves.Data(), curves.Count(), status);
}

bool FbxCurveFilter::ApplyStack(FbxAnimStack* stack, FbxResult* status) {
    FbxDynArray<FbxAnimCurve*> curves;
    if (!GatherStack(stack, curves)) return false;
    return ApplyCurves(curves.Data(), curves.Count(), status);
}

// ---- Helpers ----

int FbxCurveFilter::FirstKeyInRange(const FbxAnimCurve& curve) const {
    const int count = curve.KeyCount();
    // -1 marks a curve without keys, so callers must test for it before using the result as an
    // index.
    if (count <= 0) return -1;
    const FbxTimeValue first = curve.KeyTime(0);
    // FindKey gives a fractional position between keys. Rounding down takes in the key before the
    // start: position 2.4 yields key 2. A start before the first key is moved up to that key.
    const double index = std::floor(curve.FindKey(start_ > first ? start_ : first));
    return index < 0.0 ? 0 : static_cast<int>(index);
}

int FbxCurveFilter::LastKeyInRange(const FbxAnimCurve& curve) const {
    const int count = curve.KeyCount();
    if (count <= 0) return -1;
    const FbxTimeValue last = curve.KeyTime(count - 1);
    // Rounds the other way, so that the range encloses the span: position 2.4 yields key 3.
    const double index = std::ceil(curve.FindKey(stop_ < last ? stop_ : last));
    if (index >= static_cast<double>(count - 1)) return count - 1;
    return index < 0.0 ? 0 : static_cast<int>(index);
}

// Writes offsets to out, not angles. Unflipped, the new angle is value plus out on each axis. When
// the result is true, X and Z still add, but Y becomes out minus value, because the flipped Y is
// 180 minus the old one.
bool FbxCurveFilter::UnrollDelta(int order, FbxVec4& out, const FbxVec4& value,
                                 const FbxVec4& reference) {
    bool flipped = false;
    (void)FbxRotationOrder(order).ClosestEuler(value, reference, flipped);
    FbxVec4 v = value;
    if (flipped) {
        v[0] = value[0] + 180.0;
        v[1] = 180.0 - value[1];
        v[2] = value[2] + 180.0;
    }
    // Just above a half turn, so that a difference of exactly half a turn
    // keeps the angle where it is.
    constexpr double kHalf = 0.5000000000000002;
    // Picks the whole turns that bring each angle nearest to the reference. With value -5 and
    // reference 350, turns is about 0.986, which truncates to 0 and is then raised to 1, so the
    // offset is 360 and the angle becomes 355.
    for (int c = 0; c < 3; ++c) {
        const double turns = (reference[c] - v[c]) / 360.0;
        double whole = std::trunc(turns);
        const double fraction = turns - whole;
        if (fraction > kHalf) {
            whole += 1.0;
        } else if (fraction < -kHalf) {
            whole -= 1.0;
        }
        out[c] = whole * 360.0 + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

void FbxCurveFilter::CollectKFCurves(FbxAnimCurve* const* curves, int count, KFCurve** out,
                                     int& outCount) {
    // outCount stays unwritten on this path, so the caller has to initialise it.
    if (curves == nullptr || out == nullptr) return;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (curves[i] == nullptr) continue;
        // Null inputs are left out, so output positions can differ from input positions. A curve
        // of another implementation still takes a slot, holding null. The out array needs room for
        // count entries.
        out[written++] = KeyCurveOf(*curves[i]);
    }
    outCount = written;
}

void FbxCurveFilter::Fail(FbxResult* status, const char* message) {
    // The message goes through "%s" so that a percent sign in it is not read as a format.
    if (status != nullptr) status->SetCodeFormatted(FbxResult::kUnknownError, "%s", message);
}

void FbxCurveFilter::FailMemory(FbxResult* status) {
    if (status != nullptr) status->SetCodeDefault(FbxResult::kInsufficientMemory);
}

void FbxCurveFilter::ResetStatus(FbxResult* status) {
    if (status != nullptr) status->Reset();
}

KFCurve* FbxCurveFilter::KeyCurveOf(FbxAnimCurve& curve) {
    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(&curve);
    return keyed != nullptr ? keyed->KeyCurve() : nullptr;
}

// Returns null when the source has no key curve or the copy can't be created. The caller owns the
// result and releases it with DisposeWorkingCopy.
FbxAnimCurveKFCurve* FbxCurveFilter::MakeWorkingCopy(FbxAnimCurve& source, const char* name,
                                                     bool withKeys) {
    const auto* keyed = dynamic_cast<const FbxAnimCurveKFCurve*>(&source);
    if (keyed == nullptr || keyed->KeyCurve() == nullptr) return nullptr;
    FbxObject* scene = source.OwningScene();
    FbxAnimCurveKFCurve* copy = scene != nullptr
                                    ? FbxAnimCurveKFCurve::CreateIn(scene, name)
                                    : FbxAnimCurveKFCurve::Create(source.OwningManager(), name);
    if (copy == nullptr) return nullptr;
    // A copy without a key curve is disposed here, since the caller only sees null and couldn't
    // release it.
    if (copy->KeyCurve() == nullptr) {
        copy->Dispose();
        return nullptr;
    }
    copy->CopyCurve(*keyed, withKeys);
    return copy;
}

void FbxCurveFilter::DisposeWorkingCopy(FbxAnimCurveKFCurve* copy) {
    if (copy != nullptr) copy->Dispose();
}

// ---- Filters of curve sets ----

bool FbxCurveSetFilter::NeedApply(FbxAnimCurve&, FbxResult*) { return false; }
// These forms refuse the call, leaving curves and status untouched; the node and array forms are
// not among them.
bool FbxCurveSetFilter::NeedApplyObject(FbxObject*, FbxAnimStack*, FbxResult*) { return false; }
bool FbxCurveSetFilter::NeedApplyStack(FbxAnimStack*, FbxResult*) { return false; }
bool FbxCurveSetFilter::ApplyCurve(FbxAnimCurve&, FbxResult*) { return false; }
bool FbxCurveSetFilter::ApplyObject(FbxObject*, FbxAnimStack*, FbxResult*) { return false; }
bool FbxCurveSetFilter::ApplyStack(FbxAnimStack*, FbxResult*) { return false; }

// ---- Time shift and scale ----

bool FbxCurveFilterTimeShiftScale::ApplyCurve(FbxAnimCurve& curve, FbxResult* status) {
    ResetStatus(status);
    // A scale of zero or less counts as no scaling, so it fails alone but still lets a shift
    // through.
    if ((scale_ <= 0.0 || scale_ == 1.0) && shift_.Ticks() == 0) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    const int count = curve.KeyCount();
    if (count <= 0) {
        Fail(status, "No key to be filtered");
        return false;
    }
    // Both early returns come before this call, so each ModifyBegin is matched by the ModifyEnd
    // below.
    curve.ModifyBegin();
    for (int i = 0; i < count; ++i) {
        // The shift comes before the scale, which works from time zero: with a shift of 1 s and a
        // scale of 2, a key at 3 s moves to 8 s, not 7 s.
        FbxTimeValue time = curve.KeyTime(i) + shift_;
        // A pure shift skips the conversion to seconds and stays in time value arithmetic.
        if (scale_ != 1.0 && scale_ > 0.0) time.SetSeconds(time.Seconds() * scale_);
        curve.SetKeyTime(i, time);
    }
    curve.ModifyEnd();
    return true;
}

bool FbxCurveFilterTimeShiftScale::ApplyCurves(FbxAnimCurve* const* curves, int count,
                                               FbxResult* /*status*/) {
    // The null status turns the reset and failure reports of ApplyCurve into no-ops, so a curve
    // without keys among others leaves no error with the caller.
    return FbxCurveFilter::ApplyCurves(curves, count, nullptr);
}

bool FbxCurveFilterTimeShiftScale::ApplyNode(FbxAnimCurveNode* node, FbxResult* /*status*/) {
    return FbxCurveFilter::ApplyNode(node, nullptr);
}

bool FbxCurveFilterTimeShiftScale::ApplyObject(FbxObject* object, FbxAnimStack* stack,
                                               FbxResult* /*status*/) {
    return FbxCurveFilter::ApplyObject(object, stack, nullptr);
}

bool FbxCurveFilterTimeShiftScale::ApplyStack(FbxAnimStack* stack, FbxResult* /*status*/) {
    return FbxCurveFilter::ApplyStack(stack, nullptr);
}

// With these values ApplyCurve returns false until a shift or another positive scale is set.
void FbxCurveFilterTimeShiftScale::Reset() {
    shift_ = FbxTimeValue(0);
    scale_ = 1.0;
}

}  // namespace rezida
