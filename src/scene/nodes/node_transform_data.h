// The transform settings of a node in the form the evaluator reads them: the
// offsets and pivots with flags telling which are non-zero, the limits of
// translation, rotation and scaling, the inherit type, and the pre- and
// post-rotation kept as matrices with the rotation order; and the operations
// that turn a node's translation, rotation and scaling into matrices with
// them.
//
// Matrices are FbxAffine4 (points are row vectors, the translation is the
// last row), and A × B below means A.Product(B): B applies first. A node's
// local transform is
//   T × Ro × Rp × Rpre × R × Rpost⁻¹ × Rp⁻¹ × So × Sp × S × Sp⁻¹
// (translation, rotation offset and pivot, pre-rotation, the rotation in the
// node's order, the inverse post-rotation, scaling offset and pivot, the
// scaling); the rotation and scaling part of it is R' × S with
// R' = Rpre × R × Rpost⁻¹, and the pivots and offsets only move its
// translation (PivotCorrection).
#pragma once

#include <cstdint>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"
#include "foundation/math/vector.h"

namespace rezida {

// A minimum and a maximum per axis, each with its own bit, and an active
// bit that the node's "TranslationActive", "RotationActive" or
// "ScalingActive" mirrors. Apply clamps by the axis bits alone: whether the
// limits are in force is the caller's question.
class FbxTransformLimits {
public:
    enum : int { kX = 0, kY = 1, kZ = 2 };

    bool IsActive() const noexcept { return (flags_ & kActive) != 0; }
    void SetActive(bool on) noexcept { Change(kActive, on); }
    void MinActive(bool& x, bool& y, bool& z) const noexcept;
    void MaxActive(bool& x, bool& y, bool& z) const noexcept;
    void SetMinActive(bool x, bool y, bool z) noexcept;
    void SetMaxActive(bool x, bool y, bool z) noexcept;
    // One axis's bit (kX, kY, kZ).
    bool MinActiveAt(int axis) const noexcept { return (flags_ & MinBit(axis)) != 0; }
    bool MaxActiveAt(int axis) const noexcept { return (flags_ & MaxBit(axis)) != 0; }
    void SetMinActiveAt(int axis, bool on) noexcept { Change(MinBit(axis), on); }
    void SetMaxActiveAt(int axis, bool on) noexcept { Change(MaxBit(axis), on); }
    // Any minimum or maximum bit.
    bool HasBounds() const noexcept { return (flags_ & kBoundBits) != 0; }
    const FbxVec3& Min() const noexcept { return min_; }
    const FbxVec3& Max() const noexcept { return max_; }
    void SetMin(const FbxVec3& value) noexcept { min_ = value; }
    void SetMax(const FbxVec3& value) noexcept { max_ = value; }
    std::uint8_t FlagBits() const noexcept { return flags_; }
    void Assign(const FbxTransformLimits& other) noexcept { *this = other; }

    // Per axis, x then y then z: below a minimum in force the value becomes
    // the minimum, then above a maximum in force the maximum (so a maximum
    // below the minimum wins). Without any axis bit the value is returned as
    // it is; w is kept.
    FbxVec4 Apply(const FbxVec4& value) const noexcept;

    friend bool operator==(const FbxTransformLimits&, const FbxTransformLimits&) = default;

private:
    static constexpr std::uint8_t kActive = 0x01;
    static constexpr int kMinShift = 1;
    static constexpr int kMaxShift = 4;
    static constexpr std::uint8_t kBoundBits = 0x7E;

    void Change(std::uint8_t bits, bool on) noexcept {
        flags_ = static_cast<std::uint8_t>(on ? (flags_ | bits) : (flags_ & ~bits));
    }
    static std::uint8_t MinBit(int axis) noexcept {
        return static_cast<std::uint8_t>(1u << (kMinShift + axis));
    }
    static std::uint8_t MaxBit(int axis) noexcept {
        return static_cast<std::uint8_t>(1u << (kMaxShift + axis));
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

    // Rpre × R(angles, order) × Rpost⁻¹, each of the two only when set.
    FbxAffine4 RotationMatrix(const FbxVec4& angles) const;
    // The angles, in the order, of Rpre⁻¹ × matrix × Rpost: the inverse of
    // RotationMatrix.
    FbxVec4 EulerFromMatrix(const FbxAffine4& matrix) const;

    std::uint8_t flags = 0;
    FbxAffine4 preRotation;
    FbxAffine4 postRotation;
    // Kept with the post-rotation: every evaluation needs it.
    FbxAffine4 postRotationInverse;
    FbxRotationOrder order;
};

// The rotation space of a node's transform data, made on the first store of
// a pre- or post-rotation that sets a flag or whose matrix is neither the
// identity nor that of zero angles: a scene of many plain nodes keeps none.
// A copy copies the space.
class FbxRotationSpaceBox {
public:
    FbxRotationSpaceBox() noexcept = default;
    ~FbxRotationSpaceBox();
    FbxRotationSpaceBox(const FbxRotationSpaceBox& other) { *this = other; }
    // Without memory for the copy, this box is left holding no space.
    FbxRotationSpaceBox& operator=(const FbxRotationSpaceBox& other);

    FbxRotationSpace* Get() const noexcept { return space_; }
    // The space, made with the order when missing; null without memory.
    FbxRotationSpace* Make(const FbxRotationOrder& order);

private:
    FbxRotationSpace* space_ = nullptr;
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
    // The FbxRotationSpace bits of the pre- and post-rotation.
    std::uint8_t RotationFlags() const noexcept {
        return space_.Get() != nullptr ? space_.Get()->flags : 0;
    }
    // The identity until a rotation is stored.
    const FbxAffine4& PreRotationMatrix() const noexcept;
    const FbxAffine4& PostRotationMatrix() const noexcept;
    bool HasPreRotation() const noexcept {
        return (RotationFlags() & FbxRotationSpace::kPreRotationSet) != 0;
    }
    bool HasPostRotation() const noexcept {
        return (RotationFlags() & FbxRotationSpace::kPostRotationSet) != 0;
    }

    int InheritType() const noexcept { return inheritType_; }
    void SetInheritType(int type) noexcept { inheritType_ = type; }
    const FbxRotationOrder& RotationOrder() const noexcept { return order_; }
    void SetRotationOrder(int order) noexcept {
        order_.SetOrder(order);
        if (FbxRotationSpace* space = space_.Get()) space->order.SetOrder(order);
    }
    bool RotationSpaceForLimitOnly() const noexcept { return rotationSpaceForLimitOnly_; }
    void SetRotationSpaceForLimitOnly(bool on) noexcept { rotationSpaceForLimitOnly_ = on; }

    FbxTransformLimits& TranslationLimits() noexcept { return translationLimits_; }
    FbxTransformLimits& RotationLimits() noexcept { return rotationLimits_; }
    FbxTransformLimits& ScalingLimits() noexcept { return scalingLimits_; }
    const FbxTransformLimits& TranslationLimits() const noexcept { return translationLimits_; }
    const FbxTransformLimits& RotationLimits() const noexcept { return rotationLimits_; }
    const FbxTransformLimits& ScalingLimits() const noexcept { return scalingLimits_; }

    // ---- Composition ----

    // What the pivots and offsets add to a node's translation, given its
    // rotation R (R' above) and its scaling matrix S (its diagonal is read):
    // the translation of Ro × Rp × R × Rp⁻¹ × So × Sp × S × Sp⁻¹. Only the
    // vectors whose flags are set take part; w = 0.
    FbxVec4 PivotCorrection(const FbxAffine4& rotation, const FbxAffine4& scaling) const;
    // translation + PivotCorrection, and its inverse translation −
    // PivotCorrection (all four components).
    FbxVec4 TranslationWithPivots(const FbxVec4& translation, const FbxAffine4& rotation,
                                  const FbxAffine4& scaling) const;
    FbxVec4 TranslationWithoutPivots(const FbxVec4& translation, const FbxAffine4& rotation,
                                     const FbxAffine4& scaling) const;

    // The rotation of Euler angles: with pre- and post-rotation in the
    // node's order (FbxRotationSpace) while the rotation limits are active
    // and either the rotation space is not for limits only or `asked` says
    // it is wanted; otherwise plain XYZ angles.
    FbxAffine4 RotationMatrix(const FbxVec4& angles, bool asked) const;
    // The inverse of RotationMatrix under the same condition.
    FbxVec4 RotationFromMatrix(const FbxAffine4& matrix, bool asked) const;

    // The scaling and shear part of a node's global matrix from its parent's
    // (PGS: the parent's global with its rotation taken off the left), the
    // node's scaling LS and rotation LR, and the parent's local scaling, by
    // inherit type, translations ignored:
    //   0 "RrSs": PGS × LS
    //   1 "RSrs": LR⁻¹ × PGS × LR × LS
    //   2 "Rrs":  LR⁻¹ × PGS × PLS⁻¹ × LR × LS (PLS: the parent's local scaling)
    // A value outside 0-2 (a damaged file) composes as 0, the default.
    FbxAffine4 ComposeGlobalScaling(const FbxAffine4& parentScaling, const FbxAffine4& scaling,
                                    const FbxAffine4& rotation,
                                    const FbxVec4& parentLocalScaling) const;
    // Translation(c) × rotation × scaling, the scaling's translation ignored.
    static FbxAffine4 ComposeGlobal(const FbxVec4& translation, const FbxAffine4& rotation,
                                    const FbxAffine4& scaling);

private:
    void StorePivot(FbxVec4& field, std::uint8_t bit, const FbxVec4& value);
    bool UsesRotationSpace(bool asked) const noexcept;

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
    // Without a rotation space: which of the pre- and post-rotation matrices
    // read as the matrix of zero angles rather than the identity.
    static constexpr std::uint8_t kPreZeroTurn = 0x1;
    static constexpr std::uint8_t kPostZeroTurn = 0x2;
    // The space, made with the matrices read so far; null without memory.
    FbxRotationSpace* MakeSpace();

    std::uint8_t zeroTurns_ = 0;
    // The rotation order, also while there is no rotation space (whose own
    // order is kept equal to it).
    FbxRotationOrder order_;
    FbxRotationSpaceBox space_;
};

}  // namespace rezida
