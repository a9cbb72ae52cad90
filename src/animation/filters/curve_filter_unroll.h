// "Unroll Filter": makes the three Euler rotation curves of a node
// continuous. Each key's rotation is re-expressed, in the rotation order,
// as the equivalent triple (whole turns added, or the other Euler form of
// the same rotation) closest to the previous key's, so that interpolation
// no longer turns the long way round. Keys outside the span stay, offset so
// that the curve stays continuous at the span's ends.
#pragma once

#include "animation/filters/curve_filter.h"

namespace rezida {

class FbxCurveFilterUnroll : public FbxCurveSetFilter {
public:
    FbxCurveFilterUnroll();

    const char* Name() const override { return "Unroll Filter"; }

    // True for three curves.
    bool NeedApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
    // The X, Y and Z curves, in this order.
    bool ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
    // An Euler rotation node: its rotation order, then its three curves.
    bool NeedApplyNode(FbxAnimCurveNode* node, FbxResult* status) override;
    bool ApplyNode(FbxAnimCurveNode* node, FbxResult* status) override;
    void Reset() override;

    // How far apart two triples are in Euler space for the rotation they
    // differ by: the squared rotation angle over the squared Euler distance
    // (100 for equal triples). Small when the Euler change overstates the
    // turn.
    static double RotationScore(const FbxVec4& previous, const FbxVec4& candidate);

    double Precision() const noexcept { return precision_; }
    void SetPrecision(double precision) noexcept { precision_ = precision; }
    bool QualityTest() const noexcept { return qualityTest_; }
    void SetQualityTest(bool on) noexcept { qualityTest_ = on; }
    // Flipped keys with user tangents get clamped automatic tangents.
    bool TangentRepair() const noexcept { return tangentRepair_; }
    void SetTangentRepair(bool on) noexcept { tangentRepair_ = on; }
    void SetRotationOrder(int order) noexcept { rotationOrder_ = order; }
    int RotationOrder() const noexcept { return rotationOrder_; }

private:
    // The node's channel kind and, for an Euler rotation node, its three
    // curves and rotation order; false (with the message) otherwise.
    bool InspectNode(FbxAnimCurveNode* node, FbxResult* status, bool takeOrder,
                     FbxAnimCurve* curves[3], int& curveCount);
    void WriteBack(FbxAnimCurve* const* curves, FbxAnimCurveKFCurve* const* copies);

    double precision_;
    bool qualityTest_;
    bool tangentRepair_ = false;
    int rotationOrder_ = 0;
    // The channel kind of the last node tested or applied (2 = Euler
    // rotation): only curves of a rotation node are kept continuous at the
    // span's ends.
    int nodeKind_ = 0;
};

}  // namespace rezida
