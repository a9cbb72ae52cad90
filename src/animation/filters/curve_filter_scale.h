// Value filters over animation curves: "Filter Scale" multiplies key values
// (and, through a curve node, the node's channel values) by a factor;
// "ScaleCompensate" divides a scaling curve by its parent's, key by key, so
// that a child's scaling cancels the scaling it inherits.
#pragma once

#include "animation/filters/curve_filter.h"

namespace rezida {

class FbxIOSettings;

class FbxCurveFilterScale : public FbxCurveFilter {
public:
    const char* Name() const override { return "Filter Scale"; }

    // The values of the keys in the span times the factor; a negative
    // factor also turns the slopes of user and automatic keys around.
    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    // Every channel value, and every channel's first curve, keyed or not.
    bool ApplyNode(FbxAnimCurveNode* node, FbxResult* status) override;
    void Reset() override;

    double Scale() const noexcept { return scale_; }
    void SetScale(double scale) noexcept { scale_ = scale; }

private:
    double scale_ = 1.0;
};

class FbxCurveFilterScaleCompensate : public FbxCurveFilter {
public:
    const char* Name() const override { return "ScaleCompensate"; }

    // Needs the pair of curves: one curve alone is refused.
    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    // curves[0] is the child's scaling curve, curves[1] the parent's: the
    // child is resampled at the settings' sampling rate over the two
    // curves' joint key range and each key divided by the parent's value
    // there.
    virtual bool ApplyWithSettings(FbxAnimCurve* const* curves, int count,
                                   const FbxIOSettings* settings, FbxResult* status);
};

}  // namespace rezida
