// "FCurve Matrix Converter": re-expresses the translation, rotation and
// scaling animation of a node when the fixed matrices around those three
// parts change (pivots, offsets, pre- and post-rotation, rotation order).
// The nine curves are sampled every period; at each sample the transform is
// composed with the source arrangement of fixed matrices and split again
// into translation, rotation and scaling for the destination arrangement.
// The static values of the three curve nodes are converted the same way.
#pragma once

#include "animation/filters/curve_filter.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"
#include "scene/nodes/node_transform_data.h"

namespace rezida {

// Thirteen matrices around the translation (0 to 2), the rotation (3, 4, 9,
// 10, 11) and the scaling (5 to 8, 12), each with a flag telling whether it
// is the identity. The composition skips the entries flagged identity.
class FbxConversionMatrixTable {
public:
    static constexpr int kEntries = 13;

    FbxConversionMatrixTable();

    // Stores a copy; its flag follows the matrix (identity within 0.000001
    // per element) and the all-identity flag can only be lost this way.
    void Set(int k, const FbxAffine4& matrix);
    const FbxAffine4& At(int k) const { return entries_[k]; }
    bool IsIdentity(int k) const { return identity_[k]; }
    bool AllIdentity() const { return allIdentity_; }
    // Every flag back to identity, the matrices kept.
    void ResetFlags();
    // No entry differs from its counterpart by more than 0.000001.
    bool Equals(const FbxConversionMatrixTable& other) const;

private:
    FbxAffine4 entries_[kEntries];
    bool identity_[kEntries];
    bool allIdentity_ = true;
};

class FbxCurveFilterMatrixConverter : public FbxCurveSetFilter {
public:
    FbxCurveFilterMatrixConverter() = default;

    const char* Name() const override { return "FCurve Matrix Converter"; }

    // Tx, Ty, Tz, Rx, Ry, Rz, Sx, Sy, Sz, with static values (0, 0, 0),
    // (0, 0, 0) and (1, 1, 1).
    bool ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) override;
    // The switches, the tables' flags and the span back to their defaults;
    // the period, rotation orders and limits stay.
    void Reset() override;

    // True when none of the three nodes is null.
    virtual bool NeedApplyNodes(FbxAnimCurveNode* translation, FbxAnimCurveNode* rotation,
                                FbxAnimCurveNode* scaling, FbxResult* status);
    // The curves of the three nodes (made where a channel has none) and
    // their channel values converted, then unrolled and resampled, reduced,
    // and the channels left without keys lose their curves.
    virtual bool ApplyNodes(FbxAnimCurveNode* translation, FbxAnimCurveNode* rotation,
                            FbxAnimCurveNode* scaling, FbxResult* status);

    // The nine curves with the caller's static values, which receive the
    // converted ones: t[3], r[3], s[3].
    bool ApplyCurvesWithValues(FbxAnimCurve* const* curves, double values[9], FbxResult* status);
    bool ConvertCurves(FbxAnimCurve* const* curves, FbxVec4& translation, FbxVec4& rotation,
                       FbxVec4& scaling, FbxResult* status);

    // The transform of the parts in the source arrangement.
    FbxAffine4 ComposeSource(const FbxAffine4& translation, const FbxAffine4& rotation,
                             const FbxAffine4& scaling);
    // Translation, XYZ rotation (degrees) and scaling of a transform in the
    // destination arrangement, whose entries are the identity.
    void DecomposeDestination(const FbxAffine4& matrix, FbxVec4& translation, FbxVec4& rotation,
                              FbxVec4& scaling) const;
    // One sample: the parts in the source arrangement, in place, become the
    // parts in the destination one.
    void ConvertSample(FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling);

    const FbxAffine4& SourceMatrix(int k) const { return source_.At(k); }
    void SetSourceMatrix(int k, const FbxAffine4& matrix);
    const FbxAffine4& DestinationMatrix(int k) const { return destination_.At(k); }
    void SetDestinationMatrix(int k, const FbxAffine4& matrix);
    FbxTimeValue Period() const noexcept { return period_; }
    void SetPeriod(FbxTimeValue period) noexcept { period_ = period; }
    bool AlignToPeriod() const noexcept { return alignToPeriod_; }
    void SetAlignToPeriod(bool on) noexcept { alignToPeriod_ = on; }
    bool ApplyUnroll() const noexcept { return applyUnroll_; }
    void SetApplyUnroll(bool on) noexcept { applyUnroll_ = on; }
    bool ApplyKeyReducer() const noexcept { return applyKeyReducer_; }
    void SetApplyKeyReducer(bool on) noexcept { applyKeyReducer_ = on; }
    void SetSourceRotationOrder(int order) noexcept { sourceOrder_.SetOrder(order); }
    void SetDestinationRotationOrder(int order) noexcept { destinationOrder_.SetOrder(order); }
    bool FinalKeyAtEnd() const noexcept { return finalKeyAtEnd_; }
    void SetFinalKeyAtEnd(bool on) noexcept { finalKeyAtEnd_ = on; }
    bool TranslationAffected() const noexcept { return translationAffected_; }
    void SetTranslationAffected(bool on) noexcept { translationAffected_ = on; }
    bool ForceConversion() const noexcept { return forceConversion_; }
    void SetForceConversion(bool on) noexcept { forceConversion_ = on; }
    void SetTranslationLimits(const FbxTransformLimits& limits) { translationLimits_ = limits; }
    void SetRotationLimits(const FbxTransformLimits& limits) { rotationLimits_ = limits; }
    void SetScalingLimits(const FbxTransformLimits& limits) { scalingLimits_ = limits; }

private:
    FbxConversionMatrixTable source_;
    FbxConversionMatrixTable destination_;
    FbxTimeValue period_{0};
    bool alignToPeriod_ = true;
    bool applyUnroll_ = true;
    bool applyKeyReducer_ = true;
    FbxRotationOrder sourceOrder_;
    FbxRotationOrder destinationOrder_;
    bool finalKeyAtEnd_ = true;
    bool translationAffected_ = true;
    bool forceConversion_ = false;
    FbxTransformLimits translationLimits_;
    FbxTransformLimits rotationLimits_;
    FbxTransformLimits scalingLimits_;
    // The rotation node whose channels are evaluated through its channel
    // mirror (quaternion interpolation); not owned.
    FbxAnimCurveNode* rotationNode_ = nullptr;
};

}  // namespace rezida
