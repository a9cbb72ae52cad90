/*
 * Does the arithmetic of quaternions held as x, y, z, w and of dual quaternions made from two of
 * them: a real part for the rotation and a dual part holding half the translation times that
 * rotation. The conversions from angles normalize their result, while sums, products and
 * interpolation leave the length as it comes out. Slerp, Power and the dual-quaternion transforms
 * assume unit rotations, so normalize first if lengths may have drifted. Multiply underlies
 * division, the dual products and the moving of points.
 */
#include "foundation/math/quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rezida {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// π/360: half an angle in degrees, in radians.
constexpr double kHalfDegreesToRadians = 0.008726646259971648;
// 360/π: twice an angle in radians, in degrees.
constexpr double kRadiansToDoubleDegrees = 114.59155902616465;
constexpr double kHalfPi = 1.5707963267948966;
// The single-precision 1e-6, as the spheric conversion has always used it.
constexpr double kSingleEpsilon = 9.999999974752427e-7;
// Slerp blends linearly once 1 - |dot| is at or below this, an angle of about 0.0014 radians
// between the quaternions.
constexpr double kSlerpTolerance = 1e-6;
constexpr double kDoubleEpsilon = 2.220446049250313e-16;

}  // namespace

// ---- FbxQuat ----

FbxQuat::FbxQuat(const FbxVec4& axis, double degrees) : FbxQuat(FromAxisAngle(axis, degrees)) {}

FbxQuat& FbxQuat::operator*=(double s) {
    for (double& c : data_) c *= s;
    return *this;
}

FbxQuat& FbxQuat::operator+=(const FbxQuat& q) {
    for (int i = 0; i < 4; ++i) data_[i] += q.data_[i];
    return *this;
}

FbxQuat& FbxQuat::operator-=(const FbxQuat& q) {
    for (int i = 0; i < 4; ++i) data_[i] -= q.data_[i];
    return *this;
}

// The order matters: the unit x quaternion times the unit y one gives z, the reverse gives -z. As
// a rotation, b applies first.
FbxQuat FbxQuat::Multiply(const FbxQuat& b) const {
    const FbxQuat& a = *this;
    return FbxQuat(a.w() * b.x() + a.x() * b.w() + a.y() * b.z() - a.z() * b.y(),
                   a.w() * b.y() - a.x() * b.z() + a.y() * b.w() + a.z() * b.x(),
                   a.w() * b.z() + a.x() * b.y() - a.y() * b.x() + a.z() * b.w(),
                   a.w() * b.w() - a.x() * b.x() - a.y() * b.y() - a.z() * b.z());
}

// The inverse goes on the right, so (a / q) times q gives a back. A zero divisor has a zero
// inverse and yields zero.
FbxQuat FbxQuat::operator/(const FbxQuat& q) const {
    FbxQuat inverse(q);
    inverse.Inverse();
    return Multiply(inverse);
}

double FbxQuat::Dot(const FbxQuat& q) const {
    return data_[0] * q.data_[0] + data_[1] * q.data_[1] + data_[2] * q.data_[2] +
           data_[3] * q.data_[3];
}

double FbxQuat::Length() const { return std::sqrt(Dot(*this)); }

// Returns the length from before the division, which must not be zero.
double FbxQuat::Normalize() {
    const double length = Length();
    for (double& c : data_) c /= length;
    return length;
}

void FbxQuat::Conjugate() {
    data_[0] = -data_[0];
    data_[1] = -data_[1];
    data_[2] = -data_[2];
}

void FbxQuat::Inverse() {
    // This is the squared length, so conjugating and dividing by it inverts any non-zero
    // quaternion: (0, 0, 0, 2) has n = 4 and w becomes 0.5.
    const double n = Dot(*this);
    if (n == 0.0) {
        Set(0.0, 0.0, 0.0, 0.0);
        return;
    }
    if (n != 1.0) *this *= 1.0 / n;
    Conjugate();
}

// A zero tolerance compares bytes, so 0.0 and -0.0 differ. In either mode q and -q count as
// different although they are the same rotation.
int FbxQuat::Compare(const FbxQuat& q, double tolerance) const {
    if (tolerance == 0.0) return std::memcmp(data_, q.data_, sizeof data_) != 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(data_[i] - q.data_[i]) > tolerance) return 1;
    }
    return 0;
}

// The sum in w halves the angle without trigonometry, but the result is not normalized. For the x
// and y axes it is (0, 0, 1, 1), a quarter turn about z of length √2. Opposite vectors give all
// zeros.
FbxQuat FbxQuat::FromTwoVectors(const FbxVec4& a, const FbxVec4& b) {
    const FbxVec4 axis = a.Cross3(b);
    return FbxQuat(axis.x(), axis.y(), axis.z(), a.Dot3(b) + a.Length3() * b.Length3());
}

// The axis must have unit length for the angle to hold, because normalizing cannot restore it: (0,
// 0, 2) with 90 degrees turns by about 126.9.
FbxQuat FbxQuat::FromAxisAngle(const FbxVec4& axis, double degrees) {
    const double half = degrees * kDegreesToRadians * 0.5;
    const double s = std::sin(half);
    FbxQuat q(s * axis.x(), s * axis.y(), s * axis.z(), std::cos(half));
    q.Normalize();
    return q;
}

FbxQuat FbxQuat::FromSphericXYZ(const FbxVec4& angles) {
    const double ax = angles.x() * kHalfDegreesToRadians;
    const double ay = angles.y() * kHalfDegreesToRadians;
    const double az = angles.z() * kHalfDegreesToRadians;
    const double cx = std::cos(ax), sx = std::sin(ax);
    const double cy = std::cos(ay), sy = std::sin(ay);
    const double cz = std::cos(az), sz = std::sin(az);
    // Equals the swing (0, sy, sz, cy·cz) times a twist (sx, 0, 0, cx) about x, the twist applying
    // first. The swing has squared length 1 + sy²·sz², hence the normalization.
    FbxQuat q(sx * cy * cz, cx * sy + sx * sz, cx * sz - sx * sy, cx * cy * cz);
    q.Normalize();
    return q;
}

FbxVec4 FbxQuat::SphericXYZ() const {
    FbxQuat q(*this);
    const double length = q.Length();
    for (double& c : q.data_) c /= length;
    const double x = q.x(), y = q.y(), z = q.z(), w = q.w();

    // Row 0 of the rotation matrix is the image of the x axis, which the twist about x leaves
    // alone, so p and r recover the y and z of the normalized swing.
    const double m00 = 2.0 * (0.5 - y * y - z * z);
    const double m01 = 2.0 * (w * z + x * y);
    const double m02 = 2.0 * (x * z - w * y);
    const double n = std::sqrt(m02 * m02 + m01 * m01 + (m00 + 1.0) * (m00 + 1.0));
    const double p = -m02 / n;
    const double r = m01 / n;

    // Undoes the normalization in FromSphericXYZ: o is the length it divided by. For y = z = 90
    // degrees, l = 0.16 and root = 0.36, giving o² = 1.25, which is 1 + 0.5·0.5. For tiny l the
    // quotient would tend to 0/0, so o stays 1.
    const double l = p * p * (r * r);
    double root = 1.0 - 4.0 * l;
    if (root < 0.0) root = 0.0;
    double o = 1.0;
    if (l > kSingleEpsilon) o = std::sqrt(0.5 / l * (1.0 - std::sqrt(root)));

    // x / w is the tangent of half the twist; when w is almost zero the half angle is taken as 90
    // degrees.
    const double first = std::fabs(w) > kSingleEpsilon ? std::atan(x / w) : kHalfPi;
    const double second = std::asin(p * o);
    const double third = std::asin(r * o);
    return FbxVec4(first * kRadiansToDoubleDegrees, second * kRadiansToDoubleDegrees,
                   third * kRadiansToDoubleDegrees, 0.0);
}

FbxQuat FbxQuat::Slerp(const FbxQuat& q2, double t) const {
    const FbxQuat& q1 = *this;
    const double d = q1.Dot(q2);
    double m = std::fabs(d);

    // Exactly the identity against its negation: hand back the target as it is.
    if (!(d + 1.0 > kSlerpTolerance) && std::fabs(q1.w() + q2.w()) < kDoubleEpsilon &&
        std::fabs(q1.w() - 1.0) < kDoubleEpsilon && std::fabs(q1.x()) < kDoubleEpsilon &&
        std::fabs(q1.y()) < kDoubleEpsilon && std::fabs(q1.z()) < kDoubleEpsilon) {
        return q2;
    }

    // q and -q are the same rotation, so a negative dot product (nearly
    // opposite quaternions included) blends towards -q2: the shorter arc.
    double s1, s2;
    if (1.0 - m > kSlerpTolerance) {
        if (m > 1.0) m = 1.0;
        const double theta = std::acos(m);
        const double sinTheta = std::sin(theta);
        s1 = std::sin((1.0 - t) * theta) / sinTheta;
        s2 = std::sin(t * theta) / sinTheta;
    } else {
        // The sine of so small an angle is too close to zero to divide by, and the linear weights
        // differ negligibly.
        s1 = 1.0 - t;
        s2 = t;
    }
    if (d < 0.0) s2 = -s2;
    return FbxQuat(s1 * q1.x() + s2 * q2.x(), s1 * q1.y() + s2 * q2.y(), s1 * q1.z() + s2 * q2.z(),
                   s1 * q1.w() + s2 * q2.w());
}

FbxQuat FbxQuat::Power(double t) const {
    // Rounding can carry w of a unit quaternion just past 1, where acos has
    // no value.
    const double w = std::clamp(data_[3], -1.0, 1.0);
    // Half the rotation angle, which is then multiplied by t. A 90 degree turn with t = 0.5 has
    // angle 45 degrees and comes out as a 45 degree turn; t = -1 gives the conjugate.
    const double angle = std::acos(w);
    if (std::fabs(angle) <= kDoubleEpsilon) return *this;
    const double k = std::sin(t * angle) / std::sin(angle);
    return FbxQuat(data_[0] * k, data_[1] * k, data_[2] * k, std::cos(t * angle));
}

// ---- FbxDualQuat ----

FbxDualQuat& FbxDualQuat::operator+=(double s) {
    real_ += s;
    dual_ += s;
    return *this;
}

FbxDualQuat& FbxDualQuat::operator-=(double s) {
    real_ -= s;
    dual_ -= s;
    return *this;
}

// Translation and TransformPoint multiply two parts together, so scaling by s multiplies their
// results by s².
FbxDualQuat& FbxDualQuat::operator*=(double s) {
    real_ *= s;
    dual_ *= s;
    return *this;
}

FbxDualQuat& FbxDualQuat::operator/=(double s) {
    real_ /= s;
    dual_ /= s;
    return *this;
}

FbxDualQuat& FbxDualQuat::operator+=(const FbxDualQuat& q) {
    real_ += q.real_;
    dual_ += q.dual_;
    return *this;
}

FbxDualQuat& FbxDualQuat::operator-=(const FbxDualQuat& q) {
    real_ -= q.real_;
    dual_ -= q.dual_;
    return *this;
}

// Multiplies part by part and does not chain two motions; Product does that.
FbxDualQuat FbxDualQuat::PartProduct(const FbxDualQuat& q) const {
    return FbxDualQuat(real_.Multiply(q.real_), dual_.Multiply(q.dual_));
}

FbxDualQuat FbxDualQuat::PartQuotient(const FbxDualQuat& q) const {
    return FbxDualQuat(real_ / q.real_, dual_ / q.dual_);
}

// The product of the two dual parts is dropped because the dual unit squares to zero. As a motion,
// q applies first.
FbxDualQuat FbxDualQuat::Product(const FbxDualQuat& q) const {
    return FbxDualQuat(real_.Multiply(q.real_), real_.Multiply(q.dual_) + dual_.Multiply(q.real_));
}

void FbxDualQuat::Conjugate() {
    real_.Conjugate();
    dual_.Conjugate();
}

void FbxDualQuat::DualConjugate() { dual_ = -dual_; }

void FbxDualQuat::CombinedConjugate() {
    Conjugate();
    DualConjugate();
}

// Both parts are divided by the length of the real part alone; if that is within 2^-52 of zero,
// nothing changes.
void FbxDualQuat::Normalize() {
    const double length = real_.Length();
    if (length > kDoubleEpsilon) {
        const double scale = 1.0 / length;
        real_ *= scale;
        dual_ *= scale;
    }
}

void FbxDualQuat::Inverse() {
    // Both dot products must be taken before the parts are overwritten, and the last step needs
    // the real part already inverted. For a rigid motion b is 0 and that correction vanishes.
    const double a = real_.Dot(real_);
    const double b = dual_.Dot(real_);
    if (!(std::fabs(a) > kDoubleEpsilon)) return;
    real_.Inverse();
    dual_.Conjugate();
    dual_ *= 1.0 / a;
    dual_ -= real_ * (2.0 * b / a);
}

FbxDualQuat FbxDualQuat::FromRotationTranslation(const FbxQuat& q, const FbxVec4& t) {
    const FbxQuat translation(t.x(), t.y(), t.z(), 0.0);
    // The halving is undone by Translation: with the identity rotation and t = (2, 4, 6), the dual
    // part is (1, 2, 3, 0) and doubling it returns t.
    return FbxDualQuat(q, translation.Multiply(q * 0.5));
}

FbxVec4 FbxDualQuat::Translation() const {
    FbxQuat conjugate(real_);
    conjugate.Conjugate();
    const FbxQuat v = dual_.Multiply(conjugate) * 2.0;
    return FbxVec4(v.x(), v.y(), v.z(), 1.0);
}

FbxVec4 FbxDualQuat::TransformPoint(const FbxVec4& p) const {
    const FbxQuat point(p.x(), p.y(), p.z(), 0.0);
    // This is the motion times the point written as 1 plus a dual part.
    const FbxDualQuat a(real_, real_.Multiply(point) + dual_);
    FbxDualQuat c(*this);
    // Conjugating and negating the dual part makes the two translation halves add up instead of
    // cancelling.
    c.CombinedConjugate();
    const FbxQuat moved = a.Product(c).Dual();
    return FbxVec4(moved.x(), moved.y(), moved.z(), 1.0);
}

}  // namespace rezida
