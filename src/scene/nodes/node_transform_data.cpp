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
}

}  // namespace rezida
