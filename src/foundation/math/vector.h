// Two-, three- and four-component double vectors: plain values used for
// control points, normals, transform vectors and property values. Every
// operation is double precision and reports nothing; degenerate input gives
// the plain arithmetic result (infinities and not-a-number included).
#pragma once

#include <concepts>

namespace rezida {

class FbxQuat;

// The storage and component access shared by the vectors and the quaternion:
// N doubles as one contiguous array, by index (not range-checked) and by name.
template <int N>
class FbxComponents {
public:
    double* Data() { return data_; }
    const double* Data() const { return data_; }
    double& operator[](int i) { return data_[i]; }
    double operator[](int i) const { return data_[i]; }

    double& x() { return data_[0]; }
    double x() const { return data_[0]; }
    double& y() { return data_[1]; }
    double y() const { return data_[1]; }
    double& z() requires(N >= 3) { return data_[2]; }
    double z() const requires(N >= 3) { return data_[2]; }
    double& w() requires(N >= 4) { return data_[3]; }
    double w() const requires(N >= 4) { return data_[3]; }

protected:
    constexpr FbxComponents() = default;
    template <std::same_as<double>... Values>
    constexpr explicit FbxComponents(Values... values) : data_{values...} {
        static_assert(sizeof...(Values) == N);
    }

    double data_[N] = {};
};

class FbxVec2 : public FbxComponents<2> {
public:
    constexpr FbxVec2() = default;
    constexpr FbxVec2(double x, double y) : FbxComponents(x, y) {}

    void SetXY(double x, double y) {
        data_[0] = x;
        data_[1] = y;
    }

    FbxVec2& operator+=(double s);
    FbxVec2& operator-=(double s);
    FbxVec2& operator*=(double s);
    FbxVec2& operator/=(double s);
    FbxVec2& operator+=(const FbxVec2& v);
    FbxVec2& operator-=(const FbxVec2& v);
    FbxVec2& operator*=(const FbxVec2& v);
    FbxVec2& operator/=(const FbxVec2& v);
    FbxVec2 operator+(double s) const { return FbxVec2(*this) += s; }
    FbxVec2 operator-(double s) const { return FbxVec2(*this) -= s; }
    FbxVec2 operator*(double s) const { return FbxVec2(*this) *= s; }
    FbxVec2 operator/(double s) const { return FbxVec2(*this) /= s; }
    FbxVec2 operator+(const FbxVec2& v) const { return FbxVec2(*this) += v; }
    FbxVec2 operator-(const FbxVec2& v) const { return FbxVec2(*this) -= v; }
    FbxVec2 operator*(const FbxVec2& v) const { return FbxVec2(*this) *= v; }
    FbxVec2 operator/(const FbxVec2& v) const { return FbxVec2(*this) /= v; }
    FbxVec2 operator-() const { return FbxVec2(-data_[0], -data_[1]); }

    double Dot(const FbxVec2& v) const { return data_[0] * v.data_[0] + data_[1] * v.data_[1]; }
    double SquaredLength() const { return Dot(*this); }
    double Length() const;
    double Distance(const FbxVec2& v) const { return (*this - v).Length(); }
    // Divides by the length and returns it; a zero vector becomes not-a-number.
    double Normalize();

    // Exact comparison: a not-a-number component is never equal.
    bool operator==(const FbxVec2& v) const {
        return data_[0] == v.data_[0] && data_[1] == v.data_[1];
    }

    // True when the first n components are +0.0 bit for bit (-0.0 is not zero).
    bool IsZero(int n) const;
    // Not-a-number and out-of-range components become 0.0.
    void FixIncorrectValues();
};

// Three doubles: the value of the "Vector" property kind.
class FbxVec3 : public FbxComponents<3> {
public:
    constexpr FbxVec3() = default;
    constexpr FbxVec3(double x, double y, double z) : FbxComponents(x, y, z) {}

    bool operator==(const FbxVec3& v) const {
        return data_[0] == v.data_[0] && data_[1] == v.data_[1] && data_[2] == v.data_[2];
    }
};

// A point or direction in x, y, z with a fourth component w. The operations
// named ...3 read x, y, z only and leave w alone unless stated.
class FbxVec4 : public FbxComponents<4> {
public:
    constexpr FbxVec4() = default;
    constexpr FbxVec4(double x, double y, double z, double w) : FbxComponents(x, y, z, w) {}

    static constexpr FbxVec4 FromXYZW(double x, double y, double z, double w) {
        return FbxVec4(x, y, z, w);
    }
    // A point: w = 1.0.
    static constexpr FbxVec4 FromPoint3(double x, double y, double z) {
        return FbxVec4(x, y, z, 1.0);
    }
    void SetXYZW(double x, double y, double z, double w) {
        data_[0] = x;
        data_[1] = y;
        data_[2] = z;
        data_[3] = w;
    }
    void AssignPoint3(double x, double y, double z) { SetXYZW(x, y, z, 1.0); }

    // All four components.
    FbxVec4& ScaleBy(double s);
    FbxVec4& DivideBy(double s);
    FbxVec4 Scaled(double s) const { return FbxVec4(*this).ScaleBy(s); }
    FbxVec4 Divided(double s) const { return FbxVec4(*this).DivideBy(s); }
    FbxVec4& Add(const FbxVec4& v);
    FbxVec4& Subtract(const FbxVec4& v);
    FbxVec4 Sum(const FbxVec4& v) const { return FbxVec4(*this).Add(v); }
    FbxVec4 Difference(const FbxVec4& v) const { return FbxVec4(*this).Subtract(v); }

    FbxVec4& operator+=(double s);
    FbxVec4& operator-=(double s);
    FbxVec4& operator*=(double s) { return ScaleBy(s); }
    FbxVec4& operator/=(double s) { return DivideBy(s); }
    FbxVec4& operator+=(const FbxVec4& v) { return Add(v); }
    FbxVec4& operator-=(const FbxVec4& v) { return Subtract(v); }
    FbxVec4& operator*=(const FbxVec4& v);
    FbxVec4& operator/=(const FbxVec4& v);
    FbxVec4 operator+(double s) const { return FbxVec4(*this) += s; }
    FbxVec4 operator-(double s) const { return FbxVec4(*this) -= s; }
    FbxVec4 operator*(double s) const { return Scaled(s); }
    FbxVec4 operator/(double s) const { return Divided(s); }
    FbxVec4 operator+(const FbxVec4& v) const { return Sum(v); }
    FbxVec4 operator-(const FbxVec4& v) const { return Difference(v); }
    FbxVec4 operator*(const FbxVec4& v) const { return FbxVec4(*this) *= v; }
    FbxVec4 operator/(const FbxVec4& v) const { return FbxVec4(*this) /= v; }
    FbxVec4 operator-() const { return FbxVec4(-data_[0], -data_[1], -data_[2], -data_[3]); }

    double Dot3(const FbxVec4& v) const {
        return data_[0] * v.data_[0] + data_[1] * v.data_[1] + data_[2] * v.data_[2];
    }
    double SquaredLength3() const { return Dot3(*this); }
    double Length3() const;
    double Distance3(const FbxVec4& v) const { return (*this - v).Length3(); }
    // x, y, z divided by their length; a zero length gives x = y = z = 0.
    void Normalize3();
    // Cross product of x, y, z; the result's w is 1.0.
    FbxVec4 Cross3(const FbxVec4& v) const;

    // x, y, z each within 1e-6 (a not-a-number difference counts as equal).
    bool Equals3(const FbxVec4& v) const;
    bool Differs3(const FbxVec4& v) const { return !Equals3(v); }
    // Tolerance 0.0 compares the bytes of x, y, z, so 0.0 and -0.0 differ.
    bool Differs3Within(const FbxVec4& v, double tolerance) const;

    // True when the first n components are +0.0 bit for bit (-0.0 is not zero).
    bool IsZero(int n) const;
    // Not-a-number and out-of-range x, y, z become 0.0; w is untouched.
    void FixIncorrectValues();

    // Sets this to the order-0 Euler angles in degrees of the rotation q, w = 0.
    void EulerFromQuat(const FbxQuat& q);
    // Euler angles in degrees (order 0) that turn the direction from this point
    // towards a into the direction towards b; writes x, y, z of `angles` only.
    void RotationBetween(const FbxVec4& a, const FbxVec4& b, FbxVec4& angles) const;
};

}  // namespace rezida
