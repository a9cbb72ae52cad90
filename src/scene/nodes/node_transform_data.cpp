#include "scene/nodes/node_transform_data.h"

namespace rezida {
namespace {

// Any of x, y, z not exactly 0; a NaN compares unequal and so counts.
bool AnyNonZero3(const FbxVec4& value) {
    return value.x() != 0.0 || value.y() != 0.0 || value.z() != 0.0;
}

std::uint8_t WithBit(std::uint8_t flags, std::uint8_t bit, bool on) {
    return static_cast<std::uint8_t>(on ? (flags | bit) : (flags & ~bit));
}

}  // namespace

void FbxTransformLimits::SetAxes(int shift, bool x, bool y, bool z) noexcept {
    Change(static_cast<std::uint8_t>(1u << shift), x);
    Change(static_cast<std::uint8_t>(1u << (shift + 1)), y);
    Change(static_cast<std::uint8_t>(1u << (shift + 2)), z);
}

void FbxTransformLimits::ReadAxes(int shift, bool& x, bool& y, bool& z) const noexcept {
    x = (flags_ & (1u << shift)) != 0;
    y = (flags_ & (1u << (shift + 1))) != 0;
    z = (flags_ & (1u << (shift + 2))) != 0;
}

void FbxTransformLimits::MinActive(bool& x, bool& y, bool& z) const noexcept {
    ReadAxes(kMinShift, x, y, z);
}

void FbxTransformLimits::MaxActive(bool& x, bool& y, bool& z) const noexcept {
    ReadAxes(kMaxShift, x, y, z);
}

void FbxTransformLimits::SetMinActive(bool x, bool y, bool z) noexcept {
    SetAxes(kMinShift, x, y, z);
}

void FbxTransformLimits::SetMaxActive(bool x, bool y, bool z) noexcept {
    SetAxes(kMaxShift, x, y, z);
}

void FbxNodeTransformData::StorePivot(FbxVec4& field, std::uint8_t bit, const FbxVec4& value) {
    field = value;
    pivotFlags_ = WithBit(pivotFlags_, bit, AnyNonZero3(value));
}

void FbxNodeTransformData::SetRotationOffset(const FbxVec4& value) {
    StorePivot(rotationOffset_, kRotationOffsetSet, value);
}

void FbxNodeTransformData::SetRotationPivot(const FbxVec4& value) {
    StorePivot(rotationPivot_, kRotationPivotSet, value);
}

void FbxNodeTransformData::SetScalingOffset(const FbxVec4& value) {
    StorePivot(scalingOffset_, kScalingOffsetSet, value);
}

void FbxNodeTransformData::SetScalingPivot(const FbxVec4& value) {
    StorePivot(scalingPivot_, kScalingPivotSet, value);
}

void FbxNodeTransformData::SetPreRotation(const FbxVec4& degrees) {
    rotationSpace_.flags =
        WithBit(rotationSpace_.flags, FbxRotationSpace::kPreRotationSet, AnyNonZero3(degrees));
    rotationSpace_.preRotation.SetEulerDegrees(degrees);
}

void FbxNodeTransformData::SetPostRotation(const FbxVec4& degrees) {
    rotationSpace_.flags =
        WithBit(rotationSpace_.flags, FbxRotationSpace::kPostRotationSet, AnyNonZero3(degrees));
    rotationSpace_.postRotation.SetEulerDegrees(degrees);
    rotationSpace_.postRotationInverse = rotationSpace_.postRotation.Inverted();
}

// ---- Limits ----

FbxVec4 FbxTransformLimits::Apply(const FbxVec4& value) const noexcept {
    if (!HasBounds()) return value;
    FbxVec4 out = value;
    for (int axis = kX; axis <= kZ; ++axis) {
        if (MinActiveAt(axis) && out[axis] < min_[axis]) out[axis] = min_[axis];
        if (MaxActiveAt(axis) && out[axis] > max_[axis]) out[axis] = max_[axis];
    }
    return out;
}

// ---- Rotation space ----

FbxAffine4 FbxRotationSpace::RotationMatrix(const FbxVec4& angles) const {
    FbxAffine4 matrix = order.EulerToMatrix(angles);
    if ((flags & kPreRotationSet) != 0) matrix = preRotation.Product(matrix);
    if ((flags & kPostRotationSet) != 0) matrix = matrix.Product(postRotationInverse);
    return matrix;
}

FbxVec4 FbxRotationSpace::EulerFromMatrix(const FbxAffine4& matrix) const {
    FbxAffine4 rotation = matrix;
    if ((flags & kPreRotationSet) != 0) rotation = preRotation.Inverted().Product(rotation);
    if ((flags & kPostRotationSet) != 0) rotation = rotation.Product(postRotation);
    return order.MatrixToEuler(rotation);
}

// ---- Composition ----

FbxVec4 FbxNodeTransformData::PivotCorrection(const FbxAffine4& rotation,
                                              const FbxAffine4& scaling) const {
    FbxVec4 v;
    if (HasPivotFlag(kScalingPivotSet)) {
        v.SetXYZW((1.0 - scaling.Element(0, 0)) * scalingPivot_.x(),
                  (1.0 - scaling.Element(1, 1)) * scalingPivot_.y(),
                  (1.0 - scaling.Element(2, 2)) * scalingPivot_.z(), 0.0);
    }
    if (HasPivotFlag(kScalingOffsetSet)) {
        v.SetXYZW(v.x() + scalingOffset_.x(), v.y() + scalingOffset_.y(),
                  v.z() + scalingOffset_.z(), 0.0);
    }
    if (HasPivotFlag(kRotationPivotSet)) {
        // The rotation turns about the pivot, not about the origin.
        const FbxVec4 turned =
            rotation.TransformPoint(FbxVec4(v.x() - rotationPivot_.x(), v.y() - rotationPivot_.y(),
                                            v.z() - rotationPivot_.z(), 0.0));
        v.SetXYZW(rotationPivot_.x() + turned.x(), rotationPivot_.y() + turned.y(),
                  rotationPivot_.z() + turned.z(), 0.0);
    } else if (HasPivotFlag(kScalingOffsetSet) || HasPivotFlag(kScalingPivotSet)) {
        v = rotation.TransformPoint(v);
    }
    if (HasPivotFlag(kRotationOffsetSet)) {
        v.SetXYZW(v.x() + rotationOffset_.x(), v.y() + rotationOffset_.y(),
                  v.z() + rotationOffset_.z(), 0.0);
    }
    return v;
}

FbxVec4 FbxNodeTransformData::TranslationWithPivots(const FbxVec4& translation,
                                                    const FbxAffine4& rotation,
                                                    const FbxAffine4& scaling) const {
    if (pivotFlags_ == 0) return translation;
    return translation + PivotCorrection(rotation, scaling);
}

FbxVec4 FbxNodeTransformData::TranslationWithoutPivots(const FbxVec4& translation,
                                                       const FbxAffine4& rotation,
                                                       const FbxAffine4& scaling) const {
    if (pivotFlags_ == 0) return translation;
    return translation - PivotCorrection(rotation, scaling);
}

bool FbxNodeTransformData::UsesRotationSpace(bool asked) const noexcept {
    return rotationLimits_.IsActive() && (!rotationSpaceForLimitOnly_ || asked);
}

FbxAffine4 FbxNodeTransformData::RotationMatrix(const FbxVec4& angles, bool asked) const {
    if (UsesRotationSpace(asked)) return rotationSpace_.RotationMatrix(angles);
    FbxAffine4 matrix;
    matrix.SetEulerDegrees(angles);
    return matrix;
}

FbxVec4 FbxNodeTransformData::RotationFromMatrix(const FbxAffine4& matrix, bool asked) const {
    if (UsesRotationSpace(asked)) return rotationSpace_.EulerFromMatrix(matrix);
    return matrix.EulerOfRotationPart();
}

FbxAffine4 FbxNodeTransformData::ComposeGlobalScaling(const FbxAffine4& parentScaling,
                                                      const FbxAffine4& scaling,
                                                      const FbxAffine4& rotation,
                                                      const FbxVec4& parentLocalScaling) const {
    FbxAffine4 pgs = parentScaling;
    FbxAffine4 ls = scaling;
    pgs.SetTranslationOnly(FbxVec4());
    ls.SetTranslationOnly(FbxVec4());
    if (inheritType_ != kInheritRSrs && inheritType_ != kInheritRrs) return pgs.Product(ls);
    FbxAffine4 lr = rotation;
    lr.SetTranslationOnly(FbxVec4());
    FbxAffine4 middle = pgs;
    if (inheritType_ == kInheritRrs) {
        // The parent's own scaling is taken back out: the node keeps its size.
        FbxAffine4 parentLocal;
        parentLocal.ScaleRows(parentLocalScaling);
        middle = middle.Product(parentLocal.Inverted());
    }
    return lr.Inverted().Product(middle).Product(lr).Product(ls);
}

FbxAffine4 FbxNodeTransformData::ComposeGlobal(const FbxVec4& translation,
                                               const FbxAffine4& rotation,
                                               const FbxAffine4& scaling) {
    FbxAffine4 global = rotation;
    global.SetTranslationOnly(translation);
    FbxAffine4 shape = scaling;
    shape.SetTranslationOnly(FbxVec4());
    return global.Product(shape);
}

}  // namespace rezida
