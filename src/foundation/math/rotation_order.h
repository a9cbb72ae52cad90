// Rotation orders: how three Euler angles (degrees) become a rotation and
// back, and the choice, among the Euler triples that describe one rotation,
// of the one nearest to a reference (so that animated angles stay
// continuous instead of jumping by whole turns or flipping).
#pragma once

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"

namespace rezida {

class FbxRotationOrder {
public:
    // The values of a node's "RotationOrder": 0 to 5 the Euler orders
    // (the rotation about the first axis of the order applies first), 6 the
    // spheric XYZ form. Any other value reads as order 0.
    enum : int {
        kEulerXYZ = 0,
        kEulerXZY = 1,
        kEulerYZX = 2,
        kEulerYXZ = 3,
        kEulerZXY = 4,
        kEulerZYX = 5,
        kSphericXYZ = 6,
    };

    constexpr FbxRotationOrder() = default;
    constexpr explicit FbxRotationOrder(int order) : order_(order) {}
    constexpr int Order() const { return order_; }
    void SetOrder(int order) { order_ = order; }

    // An identity matrix with the rotation of the angles (x, y, z) in its
    // rotation part.
    FbxAffine4 EulerToMatrix(const FbxVec4& angles) const;
    // The angles (x, y, z) of the matrix's rotation part; w = 0.
    FbxVec4 MatrixToEuler(const FbxAffine4& matrix) const;
    // The Euler triple of the same rotation as `value` nearest to
    // `reference`; `flipped` tells whether the second form was taken. The
    // spheric order gives the value back unchanged.
    FbxVec4 ClosestEuler(const FbxVec4& value, const FbxVec4& reference, bool& flipped) const;

private:
    int order_ = kEulerXYZ;
};

// Among (v_i, v_j, v_k) and (v_i + 180, 180 - v_j, v_k + 180), each angle
// moved by whole turns towards the reference, the triple nearest to the
// reference (ties go to the second form, which sets `flipped`); when the
// middle angle lands on the gimbal lock, the turn is shared out between the
// first and the last axis to stay near the reference.
FbxVec4 FbxClosestEulerTriple(const FbxVec4& value, const FbxVec4& reference,
                              const FbxEulerAxes& axes, bool& flipped);
// The angle plus the whole turns that bring it closest to the reference.
double FbxClosestAngle(double angle, double reference);
// The angle in [0, 360).
double FbxNormalizeAngle(double angle);

}  // namespace rezida
