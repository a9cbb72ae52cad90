// The transform settings of a node in the form the evaluator reads them: the
// offsets and pivots with flags telling which are non-zero, the limits of
// translation, rotation and scaling, the inherit type, and the pre- and
// post-rotation kept as matrices with the rotation order.
#pragma once

#include <cstdint>

#include "foundation/affine_matrix.h"
#include "foundation/vector.h"

namespace rezida {

// A minimum and a maximum per axis, each in force only when its own bit and
// the record's active bit are set.
class FbxTransformLimits {
public:
    bool IsActive() const noexcept { return (flags_ & kActive) != 0; }
    void SetActive(bool on) noexcept { Change(kActive, on); }
    void MinActive(bool& x, bool& y, bool& z) const noexcept;
    void MaxActive(bool& x, bool& y, bool& z) const noexcept;
    void SetMinActive(bool x, bool y, bool z) noexcept;
    void SetMaxActive(bool x, bool y, bool z) noexcept;
    // Any minimum or maximum bit.
    bool HasBounds() const noexcept { return (flags_ & kBoundBits) != 0; }
    const FbxVec3& Min() const noexcept { return min_; }
    const FbxVec3& Max() const noexcept { return max_; }
    void SetMin(const FbxVec3& value) noexcept { min_ = value; }
    void SetMax(const FbxVec3& value) noexcept { max_ = value; }
    std::uint8_t FlagBits() const noexcept { return flags_; }

    friend bool operator==(const FbxTransformLimits&, const FbxTransformLimits&) = default;

private:
    static constexpr std::uint8_t kActive = 0x01;
    static constexpr int kMinShift = 1;
    static constexpr int kMaxShift = 4;
    static constexpr std::uint8_t kBoundBits = 0x7E;

    void Change(std::uint8_t bits, bool on) noexcept {
        flags_ = static_cast<std::uint8_t>(on ? (flags_ | bits) : (flags_ & ~bits));
    }
    void SetAxes(int shift, bool x, bool y, bool z) noexcept;
    void ReadAxes(int shift, bool& x, bool& y, bool& z) const noexcept;

    std::uint8_t flags_ = 0;
    FbxVec3 min_;
    FbxVec3 max_;
};

// The pre- and post-rotation as matrices, with flags telling which of them
// is not the identity's zero angles, and the rotation order: 0 to 5 the
// Euler orders XYZ, XZY, YZX, YXZ, ZXY, ZYX, 6 spheric XYZ.
struct FbxRotationSpace {
    static constexpr std::uint8_t kPreRotationSet = 0x1;
    static constexpr std::uint8_t kPostRotationSet = 0x2;

    std::uint8_t flags = 0;
    FbxAffine4 preRotation;
    FbxAffine4 postRotation;
    int order = 0;
};

class FbxNodeTransformData {
public:
    // Bits of the pivot flags: which vector has a non-zero x, y or z.
    enum : std::uint8_t {
        kRotationOffsetSet = 0x1,
        kRotationPivotSet = 0x2,
        kScalingOffsetSet = 0x4,
        kScalingPivotSet = 0x8,
    };

    // Inherit types, the values of the node's "InheritType".
    enum : int { kInheritRrSs = 0, kInheritRSrs = 1, kInheritRrs = 2 };

    void Assign(const FbxNodeTransformData& other) { *this = other; }

    // Each stores the vector and sets its pivot flag when any of x, y, z is
    // not exactly 0 (a NaN counts as not 0).
    void SetRotationOffset(const FbxVec4& value);
    void SetRotationPivot(const FbxVec4& value);
    void SetScalingOffset(const FbxVec4& value);
    void SetScalingPivot(const FbxVec4& value);
    const FbxVec4& RotationOffset() const noexcept { return rotationOffset_; }
    const FbxVec4& RotationPivot() const noexcept { return rotationPivot_; }
    const FbxVec4& ScalingOffset() const noexcept { return scalingOffset_; }
    const FbxVec4& ScalingPivot() const noexcept { return scalingPivot_; }
    std::uint8_t PivotFlags() const noexcept { return pivotFlags_; }
    bool HasPivotFlag(std::uint8_t bit) const noexcept { return (pivotFlags_ & bit) != 0; }

    // Euler degrees applied x, then y, then z; the flag follows the angles
    // as for the pivots.
    void SetPreRotation(const FbxVec4& degrees);
    void SetPostRotation(const FbxVec4& degrees);
    const FbxRotationSpace& RotationSpace() const noexcept { return rotationSpace_; }
    const FbxAffine4& PreRotationMatrix() const noexcept { return rotationSpace_.preRotation; }
    const FbxAffine4& PostRotationMatrix() const noexcept { return rotationSpace_.postRotation; }
    bool HasPreRotation() const noexcept {
        return (rotationSpace_.flags & FbxRotationSpace::kPreRotationSet) != 0;
    }
    bool HasPostRotation() const noexcept {
        return (rotationSpace_.flags & FbxRotationSpace::kPostRotationSet) != 0;
    }

    int InheritType() const noexcept { return inheritType_; }
    void SetInheritType(int type) noexcept { inheritType_ = type; }
    int RotationOrder() const noexcept { return rotationSpace_.order; }
    void SetRotationOrder(int order) noexcept { rotationSpace_.order = order; }
    bool RotationSpaceForLimitOnly() const noexcept { return rotationSpaceForLimitOnly_; }
    void SetRotationSpaceForLimitOnly(bool on) noexcept { rotationSpaceForLimitOnly_ = on; }

    FbxTransformLimits& TranslationLimits() noexcept { return translationLimits_; }
    FbxTransformLimits& RotationLimits() noexcept { return rotationLimits_; }
    FbxTransformLimits& ScalingLimits() noexcept { return scalingLimits_; }
    const FbxTransformLimits& TranslationLimits() const noexcept { return translationLimits_; }
    const FbxTransformLimits& RotationLimits() const noexcept { return rotationLimits_; }
    const FbxTransformLimits& ScalingLimits() const noexcept { return scalingLimits_; }

private:
    void StorePivot(FbxVec4& field, std::uint8_t bit, const FbxVec4& value);

    std::uint8_t pivotFlags_ = 0;
    int inheritType_ = kInheritRrSs;
    FbxVec4 rotationOffset_;
    FbxVec4 rotationPivot_;
    FbxVec4 scalingOffset_;
    FbxVec4 scalingPivot_;
    FbxTransformLimits translationLimits_;
    FbxTransformLimits rotationLimits_;
    FbxTransformLimits scalingLimits_;
    bool rotationSpaceForLimitOnly_ = false;
    FbxRotationSpace rotationSpace_;
};

}  // namespace rezida
