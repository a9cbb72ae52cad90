/*
 * Replaces the keys of one curve within a span by keys at a regular period. The span comes from
 * the filter's start and stop, with the curve's first and last key standing in for an open end.
 * Period, span and sample count are checked first, then the sampling runs on two temporary curves.
 * The result is merged into the given curve as the last step, so a refused call leaves its keys
 * alone.
 */
#include "animation/filters/curve_filter_resample.h"

#include <memory>

#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "foundation/containers/result.h"

namespace rezida {

namespace {

// One frame of the global time mode.
FbxTimeValue OneFrame() {
    FbxTimeValue frame;
    frame.FromFields(0, 0, 0, 1, 0, 0);
    return frame;
}

struct KeyCurveDeleter {
    void operator()(KFCurve* curve) const { KFCurve::Delete(curve); }
};

}  // namespace

// The frame length is read here and in Reset, so a later change of the time mode does not alter
// the period of an existing filter.
FbxCurveFilterResample::FbxCurveFilterResample() : period_(OneFrame()) {}

void FbxCurveFilterResample::Reset() {
    alignToPeriod_ = false;
    keepTangents_ = false;
    period_ = OneFrame();
    ResetSpan();
}

bool FbxCurveFilterResample::ApplyCurve(FbxAnimCurve& curve, FbxResult* status) {
    ResetStatus(status);
    const std::int64_t period = period_.Ticks();
    if (period <= 0) {
        Fail(status, "Bad period");
        return false;
    }
    KFCurve* own = KeyCurveOf(curve);
    const int count = curve.KeyCount();
    // On a curve without keys an open end stays infinite and is refused below as a bad interval.
    const FbxTimeValue first = count > 0 ? curve.KeyTime(0) : FbxTimeValue(kMinusInfinite);
    const FbxTimeValue last = count > 0 ? curve.KeyTime(count - 1) : FbxTimeValue(kPlusInfinite);
    FbxTimeValue start = Start().Ticks() == kMinusInfinite ? first : Start();
    const FbxTimeValue stop = Stop().Ticks() == kPlusInfinite ? last : Stop();
    if (own == nullptr || start.Ticks() == kMinusInfinite || stop.Ticks() == kPlusInfinite) {
        Fail(status, "Bad interval");
        return false;
    }
    if (alignToPeriod_ && start.Ticks() % period != 0) {
        // With a period of 10, a start of 25 gives 20 here and moves up to 30; a start of 7 gives
        // 0 and stays at 7.
        const std::int64_t below = start.Ticks() / period * period;
        // A start within the first period, or before zero, stays.
        if (below > 0) start = FbxTimeValue(below) + period_;
    }
    if (stop <= start) {
        Fail(status, "Bad interval");
        return false;
    }
    // A period too small for the span would make keys without bound; room
    // is kept for the final key at the stop.
    const std::int64_t samples = KFCurve::SamplesWithin(start, stop, period_);
    if (samples < 0 || samples >= KFCurve::kMaxSamples) {
        Fail(status, "Bad period");
        return false;
    }

    std::unique_ptr<KFCurve, KeyCurveDeleter> whole(KFCurve::Create());
    std::unique_ptr<KFCurve, KeyCurveDeleter> resampled(KFCurve::Create());
    if (whole == nullptr || resampled == nullptr) {
        FailMemory(status);
        return false;
    }
    whole->CopyFrom(*own, true);
    resampled->CopyFrom(*own, false);
    if (keepTangents_) {
        whole->ResampleKeepingTangents(*resampled, start, stop, period_, true);
    } else {
        whole->Resample(*resampled, start, stop, period_, KFCurveKeyAttr::Cubic,
                        KFCurveKeyAttr::TangeantAuto, true);
    }
    whole->MergeResampledRange(*resampled, *own);
    return true;
}

}  // namespace rezida
