// Quaternions (vector part x, y, z first, scalar w last) and dual quaternions
// made of a real and a dual quaternion. Products are Hamilton products with
// this on the left. Plain values: nothing here allocates or reports errors.
#pragma once

#include "foundation/math/vector.h"

namespace rezida {

class FbxQuat : public FbxComponents<4> {
public:
    // The identity rotation.
    constexpr FbxQuat() : FbxComponents(0.0, 0.0, 0.0, 1.0) {}
    constexpr FbxQuat(double x, double y, double z, double w) : FbxComponents(x, y, z, w) {}
    // Same as FromAxisAngle.
    FbxQuat(const FbxVec4& axis, double degrees);

    void Set(double x, double y, double z, double w) {
        data_[0] = x;
        data_[1] = y;
        data_[2] = z;
        data_[3] = w;
    }

    double& ComponentRef(int i) { return data_[i]; }
    double Component(int i) const { return data_[i]; }
    void SetComponent(int i, double value) { data_[i] = value; }

    // A scalar is a quaternion with only a w part, so + and - touch w alone.
    FbxQuat& operator+=(double s) {
        data_[3] += s;
        return *this;
    }
    FbxQuat& operator-=(double s) {
        data_[3] -= s;
        return *this;
    }
    FbxQuat& operator*=(double s);
    // Multiplies by the reciprocal 1/s.
    FbxQuat& operator/=(double s) { return *this *= 1.0 / s; }
    FbxQuat operator+(double s) const { return FbxQuat(*this) += s; }
    FbxQuat operator-(double s) const { return FbxQuat(*this) -= s; }
    FbxQuat operator*(double s) const { return FbxQuat(*this) *= s; }
    FbxQuat operator/(double s) const { return FbxQuat(*this) /= s; }

    FbxQuat& operator+=(const FbxQuat& q);
    FbxQuat& operator-=(const FbxQuat& q);
    FbxQuat operator+(const FbxQuat& q) const { return FbxQuat(*this) += q; }
    FbxQuat operator-(const FbxQuat& q) const { return FbxQuat(*this) -= q; }
    FbxQuat operator-() const { return FbxQuat(-data_[0], -data_[1], -data_[2], -data_[3]); }

    // Hamilton product this·q.
    FbxQuat Multiply(const FbxQuat& q) const;
    FbxQuat operator*(const FbxQuat& q) const { return Multiply(q); }
    FbxQuat& operator*=(const FbxQuat& q) { return *this = Multiply(q); }
    // this·inverse(q).
    FbxQuat operator/(const FbxQuat& q) const;
    FbxQuat& operator/=(const FbxQuat& q) { return *this = *this / q; }

    double Dot(const FbxQuat& q) const;
    double Length() const;
    // Divides all four by the length and returns it; zero becomes not-a-number.
    double Normalize();
    // Negates x, y, z.
    void Conjugate();
    // In place: zero stays zero; otherwise scaled by 1/(squared length) and
    // conjugated (a unit quaternion is only conjugated).
    void Inverse();

    // Tolerance 0.0 compares the 32 bytes; otherwise non-zero when a component
    // differs by more than the tolerance.
    int Compare(const FbxQuat& q, double tolerance) const;
    bool operator==(const FbxQuat& q) const { return Compare(q, 1e-6) == 0; }

    // Unnormalized quaternion turning direction a towards direction b.
    static FbxQuat FromTwoVectors(const FbxVec4& a, const FbxVec4& b);
    // Rotation of `degrees` about the axis (x, y, z), normalized afterwards.
    static FbxQuat FromAxisAngle(const FbxVec4& axis, double degrees);
    // The "Spheric XYZ" rotation convention (angles in degrees in x, y, z).
    static FbxQuat FromSphericXYZ(const FbxVec4& angles);
    // The inverse of FromSphericXYZ: angles in degrees, w = 0.0.
    FbxVec4 SphericXYZ() const;
    // Spherical interpolation from this (t = 0) to q (t = 1) along the shorter arc.
    FbxQuat Slerp(const FbxQuat& q, double t) const;
    // The unit rotation raised to the power t: the same axis, t times the
    // angle. A rotation within 2^-52 of no turn comes back unchanged.
    FbxQuat Power(double t) const;
};

// real + ε·dual; the default has the identity in both parts.
class FbxDualQuat {
public:
    constexpr FbxDualQuat() = default;
    constexpr FbxDualQuat(const FbxQuat& real, const FbxQuat& dual) : real_(real), dual_(dual) {}
    constexpr FbxDualQuat(double rx, double ry, double rz, double rw, double dx, double dy,
                          double dz, double dw)
        : real_(rx, ry, rz, rw), dual_(dx, dy, dz, dw) {}

    void Set(double rx, double ry, double rz, double rw, double dx, double dy, double dz,
             double dw) {
        real_.Set(rx, ry, rz, rw);
        dual_.Set(dx, dy, dz, dw);
    }

    FbxQuat& Real() { return real_; }
    const FbxQuat& Real() const { return real_; }
    FbxQuat& Dual() { return dual_; }
    const FbxQuat& Dual() const { return dual_; }

    // A scalar changes w of both parts.
    FbxDualQuat& operator+=(double s);
    FbxDualQuat& operator-=(double s);
    FbxDualQuat& operator*=(double s);
    FbxDualQuat& operator/=(double s);
    FbxDualQuat operator+(double s) const { return FbxDualQuat(*this) += s; }
    FbxDualQuat operator-(double s) const { return FbxDualQuat(*this) -= s; }
    FbxDualQuat operator*(double s) const { return FbxDualQuat(*this) *= s; }
    FbxDualQuat operator/(double s) const { return FbxDualQuat(*this) /= s; }

    FbxDualQuat& operator+=(const FbxDualQuat& q);
    FbxDualQuat& operator-=(const FbxDualQuat& q);
    FbxDualQuat operator+(const FbxDualQuat& q) const { return FbxDualQuat(*this) += q; }
    FbxDualQuat operator-(const FbxDualQuat& q) const { return FbxDualQuat(*this) -= q; }
    FbxDualQuat operator-() const { return FbxDualQuat(-real_, -dual_); }

    // Part by part: real·real' and dual·dual' (not the dual-number product).
    FbxDualQuat PartProduct(const FbxDualQuat& q) const;
    FbxDualQuat operator*(const FbxDualQuat& q) const { return PartProduct(q); }
    FbxDualQuat& operator*=(const FbxDualQuat& q) { return *this = PartProduct(q); }
    // Part by part: real·inverse(real') and dual·inverse(dual').
    FbxDualQuat PartQuotient(const FbxDualQuat& q) const;
    FbxDualQuat operator/(const FbxDualQuat& q) const { return PartQuotient(q); }
    FbxDualQuat& operator/=(const FbxDualQuat& q) { return *this = PartQuotient(q); }
    // The dual-number product: (r1·r2, r1·d2 + d1·r2).
    FbxDualQuat Product(const FbxDualQuat& q) const;

    // In place: both parts conjugated.
    void Conjugate();
    // In place: the dual part negated.
    void DualConjugate();
    // In place: both parts conjugated, then the dual part negated.
    void CombinedConjugate();
    // In place; nothing changes when the real part is (nearly) zero.
    void Normalize();
    void Inverse();

    bool operator==(const FbxDualQuat& q) const { return real_ == q.real_ && dual_ == q.dual_; }

    // The rigid transform rotating by q, then translating by (t.x, t.y, t.z).
    static FbxDualQuat FromRotationTranslation(const FbxQuat& q, const FbxVec4& t);
    // (x, y, z, 1.0) of the translation.
    FbxVec4 Translation() const;
    // The point (x, y, z) transformed; the result's w is 1.0.
    FbxVec4 TransformPoint(const FbxVec4& p) const;

private:
    FbxQuat real_;
    FbxQuat dual_;
};

}  // namespace rezida
