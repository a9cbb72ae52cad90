// Curve filters over animation curves: value objects that rewrite the keys of
// FbxAnimCurve objects in place. A filter holds the time span it may touch
// and applies to one curve, an array of curves, the curves of one curve
// node, the curves that animate one object in a stack, or every curve of a
// stack; the node, object and stack forms only gather curves and hand them
// to the array form, which hands them one by one to the single-curve form.
//
// Filters are not objects of the object system: the code that uses one
// constructs it on the stack, sets its parameters, applies it and lets it
// go. Every status argument may be null; failures set code 1 with a fixed
// message and return false.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxAnimCurve;
class FbxAnimCurveKFCurve;
class FbxAnimCurveNode;
class FbxAnimStack;
class FbxObject;
class FbxResult;
class KFCurve;

class FbxCurveFilter {
public:
    static constexpr std::int64_t kMinusInfinite = -9223372036854775807LL;
    static constexpr std::int64_t kPlusInfinite = 9223372036854775807LL;

    FbxCurveFilter() = default;
    virtual ~FbxCurveFilter() = default;
    FbxCurveFilter(const FbxCurveFilter&) = delete;
    FbxCurveFilter& operator=(const FbxCurveFilter&) = delete;

    // The filter's name; the base has none.
    virtual const char* Name() const { return nullptr; }

    virtual bool NeedApply(FbxAnimCurve& curve, FbxResult* status);
    // Each curve's NeedApply in turn; true (the answers are not combined).
    virtual bool NeedApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status);
    // False without visiting anything when no channel's first curve has a
    // key; otherwise NeedApplyCurves over the node's curves.
    virtual bool NeedApplyNode(FbxAnimCurveNode* node, FbxResult* status);
    virtual bool NeedApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status);
    virtual bool NeedApplyStack(FbxAnimStack* stack, FbxResult* status);

    virtual bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) = 0;
    virtual bool ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status);
    virtual bool ApplyNode(FbxAnimCurveNode* node, FbxResult* status);
    virtual bool ApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status);
    virtual bool ApplyStack(FbxAnimStack* stack, FbxResult* status);

    // The span back to unbounded.
    virtual void Reset() { ResetSpan(); }

    FbxTimeValue Start() const noexcept { return start_; }
    void SetStart(FbxTimeValue start) noexcept { start_ = start; }
    FbxTimeValue Stop() const noexcept { return stop_; }
    void SetStop(FbxTimeValue stop) noexcept { stop_ = stop; }
    void ResetSpan() noexcept {
        start_ = FbxTimeValue(kMinusInfinite);
        stop_ = FbxTimeValue(kPlusInfinite);
    }

    // The key at or before the span's start (0 when the start lies before
    // the first key), and the key at or after its stop (the last key when
    // the stop lies after it); -1 for a curve without keys.
    int FirstKeyInRange(const FbxAnimCurve& curve) const;
    int LastKeyInRange(const FbxAnimCurve& curve) const;

    // The whole-turn offsets (plus 180 on each axis when the other Euler
    // form of the rotation is the nearer one, which the result then tells)
    // that bring `value` next to `reference` in the rotation order: value +
    // out is the nearest triple, its Y taken as out.y - value.y when the
    // form flipped.
    static bool UnrollDelta(int order, FbxVec4& out, const FbxVec4& value,
                            const FbxVec4& reference);

    // The key curve of each non-null curve, in order; nothing when either
    // array is null.
    static void CollectKFCurves(FbxAnimCurve* const* curves, int count, KFCurve** out,
                                int& outCount);

protected:
    // Code 1 with the message, when there is a status.
    static void Fail(FbxResult* status, const char* message);
    // Working storage could not be had.
    static void FailMemory(FbxResult* status);
    static void ResetStatus(FbxResult* status);
    // The curve's key curve; null for a curve of another kind.
    static KFCurve* KeyCurveOf(FbxAnimCurve& curve);
    // A working copy of the curve (its keys when asked) made beside it: in
    // the scene that holds it, or in its manager when it is in no scene.
    // Null when none can be made.
    static FbxAnimCurveKFCurve* MakeWorkingCopy(FbxAnimCurve& source, const char* name,
                                                bool withKeys);
    static void DisposeWorkingCopy(FbxAnimCurveKFCurve* copy);

private:
    bool GatherNode(FbxAnimCurveNode* node, FbxDynArray<FbxAnimCurve*>& curves) const;
    static bool GatherObject(FbxObject* object, FbxAnimStack* stack,
                             FbxDynArray<FbxAnimCurve*>& curves);
    static bool GatherStack(FbxAnimStack* stack, FbxDynArray<FbxAnimCurve*>& curves);

    FbxTimeValue start_{kMinusInfinite};
    FbxTimeValue stop_{kPlusInfinite};
};

// The base of the filters that work on several curves at once (the three
// of a rotation, the nine of a transform): their single-curve, object and
// stack forms do nothing and return false.
class FbxCurveSetFilter : public FbxCurveFilter {
public:
    bool NeedApply(FbxAnimCurve& curve, FbxResult* status) override;
    bool NeedApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status) override;
    bool NeedApplyStack(FbxAnimStack* stack, FbxResult* status) override;
    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    bool ApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status) override;
    bool ApplyStack(FbxAnimStack* stack, FbxResult* status) override;
};

// "TimeShiftAndScaleFilter": every key moves to (time + shift) × scale, the
// time taken in seconds; the span is not consulted. The readers of the
// older layouts move a take's animation by its import offset with it.
class FbxCurveFilterTimeShiftScale : public FbxCurveFilter {
public:
    const char* Name() const override { return "TimeShiftAndScaleFilter"; }

    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    // The gathering forms never fill the caller's status.
    bool ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
    bool ApplyNode(FbxAnimCurveNode* node, FbxResult* status) override;
    bool ApplyObject(FbxObject* object, FbxAnimStack* stack, FbxResult* status) override;
    bool ApplyStack(FbxAnimStack* stack, FbxResult* status) override;
    // Shift and scale only; the span stays.
    void Reset() override;

    FbxTimeValue Shift() const noexcept { return shift_; }
    void SetShift(FbxTimeValue shift) noexcept { shift_ = shift; }
    double Scale() const noexcept { return scale_; }
    void SetScale(double scale) noexcept { scale_ = scale; }

private:
    FbxTimeValue shift_{0};
    double scale_ = 1.0;
};

}  // namespace rezida
