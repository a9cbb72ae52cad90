#include "foundation/math/rotation_order.h"

#include <cmath>
#include <initializer_list>

#include "foundation/math/quaternion.h"

namespace rezida {
namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kTwiceRadiansToDegrees = 114.59155902616465;  // 360 / pi
// At or below this the x axis is turned onto -x.
constexpr double kHalfTurnLimit = -0.9999999999;
constexpr double kSmallProduct = 1e-10;
constexpr double kGimbalTolerance = 1e-6;

bool IsEulerOrder(int order) {
    return order >= FbxRotationOrder::kEulerXZY && order <= FbxRotationOrder::kEulerZYX;
}

// The cyclic triples (x y z, y z x, z x y) are the even ones.
bool IsOddPermutation(const FbxEulerAxes& axes) { return (axes.j - axes.i + 3) % 3 != 1; }

}  // namespace

FbxAffine4 FbxRotationOrder::EulerToMatrix(const FbxVec4& angles) const {
    FbxAffine4 matrix;
    if (order_ == kSphericXYZ) {
        // The matrix holds nothing else: the rotation is written as it is,
        // without a detour through XYZ angles that would blur it near their
        // gimbal lock.
        matrix.SetRotationQuat(FbxQuat::FromSphericXYZ(angles));
    } else if (IsEulerOrder(order_)) {
        const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order_);
        matrix.SetEulerForOrder(angles[axes.i], angles[axes.j], angles[axes.k], order_);
    } else {
        matrix.SetEulerDegrees(angles);
    }
    return matrix;
}

FbxVec4 FbxRotationOrder::MatrixToEuler(const FbxAffine4& matrix) const {
    if (order_ == kSphericXYZ) {
        // s turns the x axis onto the matrix's first row: by the shortest
        // arc, or, when that row is -x and no arc is shortest, by the half
        // turn about y (angles y = 180, z = 0), which leaves the rest of the
        // rotation to x.
        FbxQuat s(0.0, 1.0, 0.0, 0.0);
        double y = 180.0;
        double z = 0.0;
        if (matrix.Element(0, 0) > kHalfTurnLimit) {
            s.Set(0.0, -matrix.Element(0, 2), matrix.Element(0, 1), matrix.Element(0, 0) + 1.0);
            s.Normalize();
            const double c = s.y() * s.y() * s.z() * s.z();
            double k = 1.0;
            if (c > kSmallProduct) k = std::sqrt(0.5 / c * (1.0 - std::sqrt(1.0 - 4.0 * c)));
            z = std::asin(k * s.z()) * kTwiceRadiansToDegrees;
            y = std::asin(k * s.y()) * kTwiceRadiansToDegrees;
        }
        FbxQuat conjugate = s;
        conjugate.Conjugate();
        FbxQuat h = conjugate.Multiply(matrix.RotationQuat());
        h.Normalize();
        const double x = std::atan2(2.0 * (h.w() * h.x() + h.y() * h.z()),
                                    1.0 - 2.0 * (h.x() * h.x() + h.z() * h.z())) *
                         kRadiansToDegrees;
        return FbxVec4(x, y, z, 0.0);
    }
    if (!IsEulerOrder(order_)) return matrix.EulerOfRotationPart();
    const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order_);
    const FbxVec4 ordered = matrix.EulerForOrder(order_);
    FbxVec4 angles;
    angles[axes.i] = ordered[0];
    angles[axes.j] = ordered[1];
    angles[axes.k] = ordered[2];
    return angles;
}

FbxVec4 FbxRotationOrder::ClosestEuler(const FbxVec4& value, const FbxVec4& reference,
                                       bool& flipped) const {
    flipped = false;
    if (order_ == kSphericXYZ) return value;
    const int order = IsEulerOrder(order_) ? order_ : kEulerXYZ;
    return FbxClosestEulerTriple(value, reference, FbxEulerAxisTable::Axes(order), flipped);
}

FbxVec4 FbxClosestEulerTriple(const FbxVec4& value, const FbxVec4& reference,
                              const FbxEulerAxes& axes, bool& flipped) {
    const int i = axes.i, j = axes.j, k = axes.k;
    FbxVec4 a = value;
    FbxVec4 b = value;
    b[i] = value[i] + 180.0;
    b[j] = 180.0 - value[j];
    b[k] = value[k] + 180.0;
    double distanceA = 0.0;
    double distanceB = 0.0;
    for (const int axis : {i, j, k}) {
        a[axis] = FbxClosestAngle(a[axis], reference[axis]);
        b[axis] = FbxClosestAngle(b[axis], reference[axis]);
        distanceA += (a[axis] - reference[axis]) * (a[axis] - reference[axis]);
        distanceB += (b[axis] - reference[axis]) * (b[axis] - reference[axis]);
    }
    flipped = !(distanceB > distanceA);
    FbxVec4 out = flipped ? b : a;

    // On the gimbal lock only the difference (or sum) of the first and last
    // angles matters: spread it so that both stay near the reference. An
    // odd order turns the other way about each axis, which swaps the two
    // locks.
    double middle = FbxNormalizeAngle(out[j]);
    if (IsOddPermutation(axes)) {
        middle = FbxNormalizeAngle(-out[j]);
    }
    if (std::fabs(middle - 90.0) <= kGimbalTolerance) {
        const double d = ((reference[k] - out[k]) + (reference[i] - out[i])) / 2.0;
        out[i] += d;
        out[k] += d;
    } else if (std::fabs(middle - 270.0) <= kGimbalTolerance) {
        const double d = ((reference[i] - out[i]) - (reference[k] - out[k])) / 2.0;
        out[i] += d;
        out[k] -= d;
    }
    return out;
}

double FbxClosestAngle(double angle, double reference) {
    double whole;
    const double fraction = std::modf((reference - angle) / 360.0, &whole);
    if (fraction > 0.5) whole += 1.0;
    if (fraction < -0.5) whole -= 1.0;
    return angle + 360.0 * whole;
}

double FbxNormalizeAngle(double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); }

}  // namespace rezida
