// "FCurve Resample": the keys of a curve inside the span replaced by keys
// every period, the curve keeping its shape; keys outside the span stay.
#pragma once

#include "animation/filters/curve_filter.h"

namespace rezida {

class FbxCurveFilterResample : public FbxCurveFilter {
public:
    FbxCurveFilterResample();

    const char* Name() const override { return "FCurve Resample"; }
    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    void Reset() override;

    bool AlignToPeriod() const noexcept { return alignToPeriod_; }
    void SetAlignToPeriod(bool on) noexcept { alignToPeriod_ = on; }
    FbxTimeValue Period() const noexcept { return period_; }
    void SetPeriod(FbxTimeValue period) noexcept { period_ = period; }
    // The new keys take the kinds of the keys they fall after instead of
    // automatic cubic tangents.
    bool KeepTangents() const noexcept { return keepTangents_; }
    void SetKeepTangents(bool on) noexcept { keepTangents_ = on; }

private:
    bool alignToPeriod_ = false;
    FbxTimeValue period_;
    bool keepTangents_ = false;
};

}  // namespace rezida
