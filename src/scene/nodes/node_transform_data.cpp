/*
 * Turns a node's stored offsets, pivots, limits and pre- and post-rotation into the matrices and
 * vectors used to evaluate it. The setters keep flag bits next to the values, and the composition
 * methods read those bits to leave out terms that add nothing. A rotation space is allocated only
 * when a pre- or post-rotation can't be expressed by two shared constant matrices; until then two
 * bits in zeroTurns_ say which constant the getters return. RotationMatrix and RotationFromMatrix
 * are a pair, as are TranslationWithPivots and TranslationWithoutPivots, and each pair undoes
 * itself only when given the same settings and arguments.
 */
#include "scene/nodes/node_transform_data.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// Any of x, y, z not exactly 0; a NaN compares unequal and so counts.
bool AnyNonZero3(const FbxVec4& value) {
    return value.x() != 0.0 || value.y() != 0.0 || value.z() != 0.0;
}

std::uint8_t WithBit(std::uint8_t flags, std::uint8_t bit, bool on) {
    return static_cast<std::uint8_t>(on ? (flags | bit) : (flags & ~bit));
}

// Built on the first call and kept for the life of the program, so the matrix getters can return
// it by reference when a node has no space.
const FbxAffine4& Identity() noexcept {
    static const FbxAffine4 identity;
    return identity;
}

// The matrix of zero angles, which holds negative zeros, and its inverse:
// what every node whose file gives no pre- or post-rotation stores.
const FbxAffine4& ZeroTurn() noexcept {
    static const FbxAffine4 turn = [] {
        FbxAffine4 matrix;
        matrix.SetEulerDegrees(FbxVec4(0.0, 0.0, 0.0, 1.0));
        return matrix;
    }();
    return turn;
}

const FbxAffine4& ZeroTurnInverse() noexcept {
    static const FbxAffine4 inverse = ZeroTurn().Inverted();
    return inverse;
}

// Bit for bit: a matrix with a negative zero elsewhere is kept as made.
bool SameBits(const FbxAffine4& a, const FbxAffine4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double x = a.Element(r, c);
            const double y = b.Element(r, c);
            // Comparing with == would treat -0.0 and 0.0 as equal and lose the difference between
            // the identity and the matrix of zero angles.
            if (std::memcmp(&x, &y, sizeof x) != 0) return false;
        }
    }
    return true;
}

// Whether x, y and z are all +0.0 bit for bit: the angles of ZeroTurn, whose
// matrix and inverse are then taken as made once instead of computed again.
bool IsZeroTurn(const FbxVec4& degrees) {
    constexpr double kPositiveZero = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double angle = degrees[axis];
        if (std::memcmp(&angle, &kPositiveZero, sizeof angle) != 0) return false;
    }
    return true;
}

// The flag must be the result of IsZeroTurn for the same angles. It is passed in because
// SetPostRotation also needs it to choose the inverse.
FbxAffine4 TurnMatrix(const FbxVec4& degrees, bool zeroTurn) {
    if (zeroTurn) return ZeroTurn();
    FbxAffine4 matrix;
    matrix.SetEulerDegrees(degrees);
    return matrix;
}

}  // namespace

// Bits shift, shift + 1 and shift + 2 hold x, y and z. With shift 1 the minimums take 0x02, 0x04
// and 0x08, with shift 4 the maximums take 0x10, 0x20 and 0x40; together they are kBoundBits,
// 0x7E, and the active bit 0x01 is left alone.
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
    // The bit is cleared as well as set, so storing a zero vector takes an earlier pivot out of
    // PivotCorrection. The w component has no say.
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

// The box owns its space: a pointer obtained from Get or Make dangles once the box is destroyed or
// is assigned from an empty one.
FbxRotationSpaceBox::~FbxRotationSpaceBox() { FbxDelete(space_); }

FbxRotationSpaceBox& FbxRotationSpaceBox::operator=(const FbxRotationSpaceBox& other) {
    if (this == &other) return *this;
    // An empty source empties this box, an existing space is overwritten in place, and otherwise a
    // new one is made, so two boxes don't share a space.
    if (other.space_ == nullptr) {
        FbxDelete(space_);
        space_ = nullptr;
    } else if (space_ != nullptr) {
        *space_ = *other.space_;
    } else {
        space_ = FbxNew<FbxRotationSpace>(*other.space_);
    }
    return *this;
}

// The order is used only when the space is created; an existing space is returned with the order
// it has.
FbxRotationSpace* FbxRotationSpaceBox::Make(const FbxRotationOrder& order) {
    if (space_ == nullptr) {
        space_ = FbxNew<FbxRotationSpace>();
        if (space_ != nullptr) space_->order = order;
    }
    return space_;
}

const FbxAffine4& FbxNodeTransformData::PreRotationMatrix() const noexcept {
    // Once a space exists it alone decides the result, and the bit in zeroTurns_ is no longer
    // consulted.
    if (const FbxRotationSpace* space = space_.Get()) return space->preRotation;
    return (zeroTurns_ & kPreZeroTurn) != 0 ? ZeroTurn() : Identity();
}

const FbxAffine4& FbxNodeTransformData::PostRotationMatrix() const noexcept {
    if (const FbxRotationSpace* space = space_.Get()) return space->postRotation;
    return (zeroTurns_ & kPostZeroTurn) != 0 ? ZeroTurn() : Identity();
}

FbxRotationSpace* FbxNodeTransformData::MakeSpace() {
    if (FbxRotationSpace* space = space_.Get()) return space;
    const bool preTurn = (zeroTurns_ & kPreZeroTurn) != 0;
    const bool postTurn = (zeroTurns_ & kPostZeroTurn) != 0;
    FbxRotationSpace* space = space_.Make(order_);
    if (space == nullptr) return nullptr;
    // A new space starts with default matrices, so a remembered matrix of zero angles is copied
    // in. Without this, storing one rotation would change what the getter of the other returns.
    if (preTurn) space->preRotation = ZeroTurn();
    if (postTurn) {
        space->postRotation = ZeroTurn();
        space->postRotationInverse = ZeroTurnInverse();
    }
    return space;
}

// Without a rotation space neither flag is set and each matrix reads as the
// identity or as the matrix of zero angles, so a store that leaves it so
// needs no space. Without memory for the space the rotation stays as it was.
void FbxNodeTransformData::SetPreRotation(const FbxVec4& degrees) {
    const bool set = AnyNonZero3(degrees);
    const FbxAffine4 matrix = TurnMatrix(degrees, IsZeroTurn(degrees));
    // An existing space must be written even for zero angles. Storing (0, 0, 0) after (90, 0, 0)
    // goes past this block, clears the flag and replaces the old matrix.
    if (space_.Get() == nullptr && !set) {
        if (SameBits(matrix, Identity()) || SameBits(matrix, ZeroTurn())) {
            zeroTurns_ = WithBit(zeroTurns_, kPreZeroTurn, !SameBits(matrix, Identity()));
            return;
        }
    }
    FbxRotationSpace* space = MakeSpace();
    if (space == nullptr) return;
    space->flags = WithBit(space->flags, FbxRotationSpace::kPreRotationSet, set);
    space->preRotation = matrix;
}

void FbxNodeTransformData::SetPostRotation(const FbxVec4& degrees) {
    const bool set = AnyNonZero3(degrees);
    const bool zeroTurn = IsZeroTurn(degrees);
    const FbxAffine4 matrix = TurnMatrix(degrees, zeroTurn);
    const FbxAffine4 inverse = zeroTurn ? ZeroTurnInverse() : matrix.Inverted();
    if (space_.Get() == nullptr && !set) {
        const bool identity = SameBits(matrix, Identity()) && SameBits(inverse, Identity());
        // The matrix and its inverse must both match, because MakeSpace later rebuilds the pair
        // from the constants.
        if (identity || (SameBits(matrix, ZeroTurn()) && SameBits(inverse, ZeroTurnInverse()))) {
            zeroTurns_ = WithBit(zeroTurns_, kPostZeroTurn, !identity);
            return;
        }
    }
    FbxRotationSpace* space = MakeSpace();
    if (space == nullptr) return;
    space->flags = WithBit(space->flags, FbxRotationSpace::kPostRotationSet, set);
    space->postRotation = matrix;
    space->postRotationInverse = inverse;
}

// ---- Limits ----

FbxVec4 FbxTransformLimits::Apply(const FbxVec4& value) const noexcept {
    if (!HasBounds()) return value;
    FbxVec4 out = value;
    for (int axis = kX; axis <= kZ; ++axis) {
        // With value 4, minimum 5 and maximum 3, this line gives 5 and the next one 3. A NaN fails
        // both comparisons and passes through.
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
    // The factors come off from the outside: Rpre⁻¹ on the left and Rpost on the right leave R
    // alone. A factor whose flag is clear was not put in by RotationMatrix, so it is not taken out
    // here.
    if ((flags & kPreRotationSet) != 0) rotation = preRotation.Inverted().Product(rotation);
    if ((flags & kPostRotationSet) != 0) rotation = rotation.Product(postRotation);
    return order.MatrixToEuler(rotation);
}

// ---- Composition ----

FbxVec4 FbxNodeTransformData::PivotCorrection(const FbxAffine4& rotation,
                                              const FbxAffine4& scaling) const {
    FbxVec4 v;
    if (HasPivotFlag(kScalingPivotSet)) {
        // This is the translation of Sp × S × Sp⁻¹. With scale 2 and pivot 3 it is (1 - 2) * 3 =
        // -3, so the point 3 goes to 6 - 3 = 3 and stays in place.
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
        // For a pivot at (1, 0, 0), no scaling terms and a half turn about z, (-1, 0, 0) turns to
        // (1, 0, 0) and the sum is (2, 0, 0): the pivot itself goes to -1 + 2 = 1 and doesn't
        // move.
        v.SetXYZW(rotationPivot_.x() + turned.x(), rotationPivot_.y() + turned.y(),
                  rotationPivot_.z() + turned.z(), 0.0);
    } else if (HasPivotFlag(kScalingOffsetSet) || HasPivotFlag(kScalingPivotSet)) {
        // The scaling terms stand to the right of the rotation, so they are turned even without a
        // rotation pivot.
        v = rotation.TransformPoint(v);
    }
    // The rotation offset stands to the left of the rotation, so it is added last and unturned.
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
    // The correction doesn't depend on the translation, so subtracting it undoes
    // TranslationWithPivots, provided the rotation and scaling are the same.
    return translation - PivotCorrection(rotation, scaling);
}

bool FbxNodeTransformData::UsesRotationSpace(bool asked) const noexcept {
    // Only the active bit of the limits counts, not their minimum or maximum bits. While it is
    // clear, the stored pre- and post-rotation and the node's order have no effect on either
    // conversion, whatever was asked.
    return rotationLimits_.IsActive() && (!rotationSpaceForLimitOnly_ || asked);
}

FbxAffine4 FbxNodeTransformData::RotationMatrix(const FbxVec4& angles, bool asked) const {
    if (UsesRotationSpace(asked)) {
        // Without a space no pre- or post-rotation is set: the angles alone
        // in the node's order.
        const FbxRotationSpace* space = space_.Get();
        return space != nullptr ? space->RotationMatrix(angles) : order_.EulerToMatrix(angles);
    }
    FbxAffine4 matrix;
    matrix.SetEulerDegrees(angles);
    return matrix;
}

// Pass the same asked value as to RotationMatrix. The angles may differ from the original ones,
// since several sets of Euler angles describe one rotation.
FbxVec4 FbxNodeTransformData::RotationFromMatrix(const FbxAffine4& matrix, bool asked) const {
    if (UsesRotationSpace(asked)) {
        const FbxRotationSpace* space = space_.Get();
        return space != nullptr ? space->EulerFromMatrix(matrix) : order_.MatrixToEuler(matrix);
    }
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
    // Type 0 and unknown values need neither the rotation nor the parent's local scaling.
    if (inheritType_ != kInheritRSrs && inheritType_ != kInheritRrs) return pgs.Product(ls);
    FbxAffine4 lr = rotation;
    lr.SetTranslationOnly(FbxVec4());
    FbxAffine4 middle = pgs;
    if (inheritType_ == kInheritRrs) {
        // The parent's own scaling is taken back out: the node keeps its size.
        FbxAffine4 parentLocal;
        parentLocal.ScaleRows(parentLocalScaling);
        // If the parent's scaling is just its own local (2, 2, 2), this product is the identity
        // and nothing of it reaches the node.
        middle = middle.Product(parentLocal.Inverted());
    }
    // LR⁻¹ and LR around the middle express the parent's scaling in the node's axes: a parent
    // scale of (2, 1, 1) seen by a node turned 90 degrees about z becomes (1, 2, 1).
    return lr.Inverted().Product(middle).Product(lr).Product(ls);
}

FbxAffine4 FbxNodeTransformData::ComposeGlobal(const FbxVec4& translation,
                                               const FbxAffine4& rotation,
                                               const FbxAffine4& scaling) {
    FbxAffine4 global = rotation;
    // The translation goes in before the product, on the left side, so the scaling applied first
    // doesn't stretch it.
    global.SetTranslationOnly(translation);
    FbxAffine4 shape = scaling;
    shape.SetTranslationOnly(FbxVec4());
    return global.Product(shape);
}

}  // namespace rezida
