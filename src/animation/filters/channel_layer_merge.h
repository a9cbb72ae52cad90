// The settings of the layer merge of channel trees (the merge itself,
// KFCurveChannel::MergeLayers, and the layer arithmetic it is built on are
// operations of the channel tree, defined beside the curve filters).
#pragma once

#include "animation/channels/curve_channel.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"

namespace rezida {

// What KFCurveChannel::MergeLayers does besides sampling the combined value
// on a grid.
struct KFCurveLayerMergeOptions {
    KFCurveLayerMergeOptions();

    // Also build a reduced result keyed at the source key times.
    bool reduce = false;
    // Reduced keys get tangents fitted to the dense result when their own
    // slopes differ from it by more than the tolerance.
    bool fitTangents = true;
    double tangentTolerance = 1.0;
    // Samples around each source key, and the step of the slope estimates.
    FbxTimeValue keyWindow;
    // Keys are inserted where the reduced result leaves the dense one by
    // more than the tolerance.
    bool refine = true;
    double refineTolerance = 0.25;
    // Bit 0: inserted keys get fitted tangents. Bit 1 (kRefineSiblings): a
    // key inserted into one child curve is inserted at the same time into
    // its sibling curves, with the dense siblings' values, so that the X, Y
    // and Z of a vector keep their keys together.
    static constexpr int kRefineSiblings = 2;
    int refineFitsTangents = 1;
    int refineSubdivisions = 2;
    bool reserved = true;
    // The dense result is written even when a reduced one was built.
    bool keepDenseResult = false;
};

// A span, a period and the options of a merge.
struct KFCurveLayerMergeSettings {
    KFCurveLayerMergeSettings();

    FbxTimeValue start;
    FbxTimeValue stop;
    FbxTimeValue period;
    KFCurveLayerMergeOptions options;
};

// The next source key of one layer: up to four curves, each with its own
// search position.
struct KFCurveLayerKeySearch {
    static constexpr int kMaxCurves = 4;

    KFCurve* curves[kMaxCurves] = {};
    int hints[kMaxCurves] = {};
    int count = 0;
};

// The Euler rotation (XYZ, degrees) that turns the direction origin → from
// into origin → to along the shortest arc.
void FbxVec4LookAtRotation(const FbxVec4& origin, const FbxVec4& from, const FbxVec4& to,
                           FbxVec4& out);

}  // namespace rezida
