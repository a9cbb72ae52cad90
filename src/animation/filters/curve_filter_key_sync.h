// "FCurve Key Synchronizer": gives several curves one set of key times.
// Every curve receives a key wherever any of them has one inside the span,
// holding the value the curve had there before, so the curves keep their
// shapes.
#pragma once

#include "animation/filters/curve_filter.h"

namespace rezida {

class FbxCurveFilterKeySync : public FbxCurveFilter {
public:
    const char* Name() const override { return "FCurve Key Synchronizer"; }

    // One curve never needs it.
    bool NeedApply(FbxAnimCurve& curve, FbxResult* status) override;
    // True when the curves differ in key count or in a key time (the
    // status then says which); false for fewer than two curves.
    bool NeedApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
    // Nothing to do on one curve.
    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    bool ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
};

}  // namespace rezida
