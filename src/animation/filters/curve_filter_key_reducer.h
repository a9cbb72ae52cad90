// "Constant Key Reducer": removes the keys that lie on flat stretches of a
// curve. A key goes when it and its two neighbours on each side stay within
// a band around its value and none of them bends the curve (cubic keys must
// have flat automatic tangents). Through a curve node the band's width
// follows what the node animates.
#pragma once

#include "animation/filters/curve_filter.h"
#include "animation/filters/key_reducer_settings.h"

namespace rezida {

class FbxIOSettings;

class FbxCurveFilterConstantKeyReducer : public FbxCurveFilter, public FbxKeyReducerSettings {
public:
    // The defaults are single-precision values widened.
    FbxCurveFilterConstantKeyReducer()
        : FbxKeyReducerSettings(static_cast<double>(0.009f), static_cast<double>(0.00009f),
                                static_cast<double>(0.009f), static_cast<double>(0.004f)) {}

    const char* Name() const override { return "Constant Key Reducer"; }

    bool ApplyCurve(FbxAnimCurve& curve, FbxResult* status) override;
    // The band set by the node's name ("T" or "Lcl Translation", "R" or
    // "Lcl Rotation", "S" or "Lcl Scaling", anything else), then every
    // curve of the node; false for a node with a quaternion mode or whose
    // keys are all constant.
    bool ApplyNode(FbxAnimCurveNode* node, FbxResult* status) override;
    void Reset() override;

    // Keys k - 2 to k + 2 (those within first..last): values in
    // [low, high], and cubic ones without a bend (with `autoOnly` they must
    // be automatic).
    static bool IsFlatAround(FbxAnimCurve& curve, int k, int first, int last, double low,
                             double high, bool autoOnly);
    // The four precisions from the import (or export) options; an import
    // also keeps the first key when every key would go.
    void ReadSettings(bool forExport, const FbxIOSettings* settings);

};

}  // namespace rezida
