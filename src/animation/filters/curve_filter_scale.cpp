/*
 * Rescales key values in two ways: by one constant factor, or by dividing a child's curve by its
 * parent's value at the same time. The constant factor works key by key in place, and on a node it
 * also goes into the channel values before each channel's curve is handled. The division first
 * resamples the child at a regular rate, reading the old values from a working copy while the new
 * ones are written into the curve itself.
 */
#include "animation/filters/curve_filter_scale.h"

#include <cmath>

#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "object/values/value_kind.h"

namespace rezida {

bool FbxCurveFilterScale::ApplyCurve(FbxAnimCurve& curve, FbxResult* status) {
    ResetStatus(status);
    if (scale_ == 0.0 || scale_ == 1.0) {
        Fail(status, "FilterScale, No key were changed by filter");
        return false;
    }
    if (curve.KeyCount() <= 0) return true;
    const int first = FirstKeyInRange(curve);
    const int last = LastKeyInRange(curve);
    const KFCurve* keys = KeyCurveOf(curve);
    const auto factor = static_cast<float>(scale_);
    for (int i = first; i <= last; ++i) {
        curve.ScaleKeyValue(i, factor);
        // Only a negative factor goes on to the slopes: mirroring the values turns a rising curve
        // into a falling one, so a slope of 3 has to become -3.
        if (scale_ > 0.0 || keys == nullptr) continue;
        const std::uint32_t flags = keys->KeyFlags(i);
        constexpr std::uint32_t kTurned = KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::TangeantAuto;
        if ((flags & KFCurveKeyAttr::Cubic) == 0 || (flags & kTurned) == 0) continue;
        // Both slopes are read before either is written, so setting the right one cannot influence
        // the left value used.
        const float right = curve.RightDerivative(i);
        const float left = curve.LeftDerivative(i);
        curve.SetRightDerivative(i, -right);
        curve.SetLeftDerivative(i, -left);
    }
    return true;
}

bool FbxCurveFilterScale::ApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    if (node == nullptr) return false;
    bool result = true;
    const int channels = node->ChannelCount();
    for (int c = 0; c < channels; ++c) {
        const FbxPropertyRef channel = node->ChannelProperty(c);
        float value = 0.0f;
        // A channel that cannot be read as a float counts as zero, and zero is then written to it.
        if (!channel.ReadValue(&value, FbxValueKind::kFloat)) value = 0.0f;
        const auto scaled = static_cast<float>(scale_ * static_cast<double>(value));
        (void)channel.WriteValue(&scaled, FbxValueKind::kFloat, false);
        if (FbxAnimCurve* curve = node->CurveAt(c, 0)) {
            // The call stands before the && so that the remaining curves are still scaled after
            // one has failed.
            result = ApplyCurve(*curve, status) && result;
        }
    }
    return result;
}

void FbxCurveFilterScale::Reset() {
    scale_ = 1.0;
    ResetSpan();
}

bool FbxCurveFilterScaleCompensate::ApplyCurve(FbxAnimCurve& /*curve*/, FbxResult* status) {
    Fail(status, "This filter only works on 2 curves");
    return false;
}

namespace {

// The parent values within this of zero are taken as this, with their sign.
constexpr double kSmallest = 0.000001;

// A multiple of the period, the quotient truncated toward zero.
FbxTimeValue OnGrid(FbxTimeValue time, FbxTimeValue period) {
    // With a period of 10 ticks, 25 becomes 20 and -25 becomes -20. The period must not be zero,
    // as it is the divisor.
    return FbxTimeValue(time.Ticks() / period.Ticks() * period.Ticks());
}

}  // namespace

bool FbxCurveFilterScaleCompensate::ApplyWithSettings(FbxAnimCurve* const* curves, int count,
                                                      const FbxIOSettings* settings,
                                                      FbxResult* status) {
    ResetStatus(status);
    if (curves == nullptr || count != 2 || curves[0] == nullptr || curves[1] == nullptr) {
        Fail(status, "This filter only works on 2 curves");
        return false;
    }
    FbxAnimCurve& child = *curves[0];
    FbxAnimCurve& parent = *curves[1];
    KFCurve* childKeys = KeyCurveOf(child);
    if (childKeys == nullptr) {
        Fail(status, "This filter only works on 2 curves");
        return false;
    }

    // The range starts out inverted, so two curves without keys leave start above stop and skip
    // the grid step below.
    FbxTimeValue start(kPlusInfinite);
    FbxTimeValue stop(kMinusInfinite);
    for (const FbxAnimCurve* curve : {&child, &parent}) {
        const int keys = curve->KeyCount();
        if (keys <= 0) continue;
        if (curve->KeyTime(0) < start) start = curve->KeyTime(0);
        if (curve->KeyTime(keys - 1) > stop) stop = curve->KeyTime(keys - 1);
    }

    double rate = settings != nullptr
                      ? settings->GetDoubleOption(
                            "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 30.0)
                      : 30.0;
    // A rate of zero or below has no period: the default rate stands in.
    if (!(rate > 0.0)) rate = 30.0;
    FbxTimeValue period;
    period.SetSeconds(1.0 / rate);
    // A very high rate can round to a period of zero ticks, which OnGrid could not divide by.
    if (period.Ticks() <= 0) period.SetSeconds(1.0 / 30.0);
    if (start <= stop) {
        start = OnGrid(start, period);
        stop = OnGrid(stop, period);
        // A rate too high for the span would make keys without bound.
        if (KFCurve::SamplesWithin(start, stop, period) < 0) {
            Fail(status, "Bad period");
            return false;
        }
    }

    // The copy keeps the child's values as they were. Reading them from the child inside the loop
    // would mix keys already divided with keys still to come.
    FbxAnimCurveKFCurve* before = MakeWorkingCopy(child, "", true);
    if (before == nullptr) {
        FailMemory(status);
        return false;
    }
    before->KeyCurve()->ResampleKeepingTangents(*childKeys, start, stop, period, false);

    int childHint = 0;
    int parentHint = 0;
    // Counted after the resampling, which changes the number of keys in the child.
    const int keys = child.KeyCount();
    child.ModifyBegin();
    for (int i = 0; i < keys; ++i) {
        const FbxTimeValue time = child.KeyTime(i);
        const double f = before->Evaluate(time, &childHint);
        double g = parent.Evaluate(time, &parentHint);
        // A parent value near zero is pushed out to 0.000001 with its sign kept, so the division
        // stays finite. A child value of 3 under a parent value of 2 becomes 1.5; under a parent
        // value of 1 the key is left as resampled.
        if (std::fabs(g) <= kSmallest) g = g < 0.0 ? -kSmallest : kSmallest;
        if (std::fabs(g - 1.0) > kSmallest) child.SetKeyValue(i, static_cast<float>(1.0 / g * f));
    }
    child.ModifyEnd();
    DisposeWorkingCopy(before);
    return true;
}

}  // namespace rezida
