/*
 * Supplies the tolerances of the kernel and the basic arithmetic on 2D and 3D vectors in double
 * and single precision. Length, distance and projection functions build on the squared forms and
 * dot products, so the root is taken only where a true length is wanted. Divisions by a length are
 * guarded by FbxGeomZeroTolerance, and callers get 0 or false for a vector too short to have a
 * direction. The functions keep no state; the 2D Normalize is the one that changes its argument.
 */
#include "conversion/kernel/geom_vector.h"

#include <cmath>

#include "conversion/kernel/geom_line.h"

namespace rezida {

const double FbxGeomZeroTolerance = 1e-12;
// Has to remain the square of the value above, since some checks compare lengths and others
// squared lengths against the same limit.
const double FbxGeomZeroToleranceSquared = 1e-24;
// The factor is pi / 180, so the tolerance is 1e-5 degrees, about 1.75e-7 radians.
const double FbxGeomAngleTolerance = 1e-5 * 0.017453292519943295;
// About 3.05e-14, for comparison with squared sines such as the squared cross product of unit
// directions.
const double FbxGeomAngleSinSquared = std::sin(FbxGeomAngleTolerance) *
                                      std::sin(FbxGeomAngleTolerance);
// Lies only about 1.5e-14 below 1, so a dot product tested against it needs directions normalised
// in double precision.
const double FbxGeomAngleCos = std::cos(FbxGeomAngleTolerance);

double FbxGeomVec2::Distance(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return std::sqrt(SquaredDistance(a, b));
}

double FbxGeomVec2::SquaredDistance(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Compares each coordinate on its own, so the accepted region is a square, not a circle: with
// 0.001, differences of 0.0009 in both x and y pass although the distance is about 0.0013. The
// comparison is strict, so a tolerance of 0 accepts nothing, not even identical points.
bool FbxGeomVec2::EqualsWithin(const FbxGeomVec2& a, const FbxGeomVec2& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// Exact comparison: 0.0 equals -0.0, and a vector holding a NaN does not equal itself.
bool FbxGeomVec2::Equals(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return a.x == b.x && a.y == b.y;
}

double FbxGeomVec2::Length(const FbxGeomVec2& v) { return std::sqrt(SquaredLength(v)); }

double FbxGeomVec2::SquaredLength(const FbxGeomVec2& v) { return v.x * v.x + v.y * v.y; }

double FbxGeomVec2::Dot(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return a.x * b.x + a.y * b.y;
}

FbxGeomVec2 FbxGeomVec2::Sum(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return {a.x + b.x, a.y + b.y};
}

FbxGeomVec2 FbxGeomVec2::Difference(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return {a.x - b.x, a.y - b.y};
}

FbxGeomVec2 FbxGeomVec2::Scaled(double s, const FbxGeomVec2& v) { return {s * v.x, s * v.y}; }

// A quarter turn counter-clockwise that keeps the length: (1, 0) becomes (0, 1).
FbxGeomVec2 FbxGeomVec2::Perpendicular(const FbxGeomVec2& v) { return {-v.y, v.x}; }

// How many times b fits into the projection of a onto it; a = (3, 5) on b = (2, 0) gives 6 / 4 =
// 1.5. The result is not limited to [0, 1].
double FbxGeomVec2::ProjectionParameter(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    if (Length(b) < FbxGeomZeroTolerance) return 0.0;
    return Dot(a, b) / SquaredLength(b);
}

bool FbxGeomVec2::Normalize(FbxGeomVec2& v) {
    const double length = Length(v);
    // A vector that is too short stays as it was, unlike FbxGeomDir3::Normalize, which zeroes it;
    // the caller has to look at the result.
    if (length < FbxGeomZeroTolerance) return false;
    const double inverse = 1.0 / length;
    v.x *= inverse;
    v.y *= inverse;
    return true;
}

FbxGeomVec3 FbxGeomVec3::Sum(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

FbxGeomVec3 FbxGeomVec3::Difference(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

FbxGeomVec3 FbxGeomVec3::Scaled(double s, const FbxGeomVec3& v) {
    return {s * v.x, s * v.y, s * v.z};
}

// Returns a plain vector, as a scaled direction no longer has unit length. An invalid direction
// gives zero.
FbxGeomVec3 FbxGeomVec3::Scaled(double s, const FbxGeomDir3& v) {
    return {s * v.x, s * v.y, s * v.z};
}

double FbxGeomVec3::Length(const FbxGeomVec3& v) { return std::sqrt(SquaredLength(v)); }

double FbxGeomVec3::SquaredLength(const FbxGeomVec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

double FbxGeomVec3::Distance(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return Length(Difference(a, b));
}

bool FbxGeomVec3::EqualsWithin(const FbxGeomVec3& a, const FbxGeomVec3& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

bool FbxGeomVec3::Equals(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

FbxGeomVec3 FbxGeomVec3::ProjectOnto(const FbxGeomVec3& v, const FbxGeomDir3& d) {
    // Needs no division because d has unit length; an invalid d gives the zero vector.
    return Scaled(Dot(v, d), d);
}

// Crosses v with a shuffled copy of itself, which must not be parallel to v. The shuffle (z, x, y)
// is parallel only when the three components are equal, so the first one changes sign when they
// all share a sign. For (1, 1, 1) the copy is (-1, 1, 1) and the result (0, 2, -2). The result is
// not normalised, and a zero v gives zero.
FbxGeomVec3 FbxGeomVec3::Perpendicular(const FbxGeomVec3& v) {
    const double c = (v.x * v.y > 0.0 && v.z * v.y > 0.0) ? -v.z : v.z;
    return Cross(FbxGeomVec3{c, v.x, v.y}, v);
}

double FbxGeomVec3::ProjectionParameter(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    if (Length(b) < FbxGeomZeroTolerance) return 0.0;
    return Dot(a, b) / SquaredLength(b);
}

FbxGeomVec3 FbxGeomVec3::Centroid(const FbxGeomVec3* points, int n) {
    return FbxGeomCentroid(points, n);
}

float FbxGeomVec2f::Distance(const FbxGeomVec2f& a, const FbxGeomVec2f& b) {
    return std::sqrt(SquaredDistance(a, b));
}

// Stays in single precision throughout, so coordinate differences beyond about 1.8e19 overflow to
// infinity when squared.
float FbxGeomVec2f::SquaredDistance(const FbxGeomVec2f& a, const FbxGeomVec2f& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float FbxGeomVec3f::Distance(const FbxGeomVec3f& a, const FbxGeomVec3f& b) {
    return std::sqrt(SquaredDistance(a, b));
}

float FbxGeomVec3f::SquaredDistance(const FbxGeomVec3f& a, const FbxGeomVec3f& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Comparisons with NaN are false and then pick the later operand, so a NaN in the last argument is
// returned while one in an earlier argument is passed over. The other minimum and maximum
// functions here behave alike.
double FbxGeomMax3(double a, double b, double c) {
    const double ab = a > b ? a : b;
    return ab > c ? ab : c;
}

double FbxGeomMin3(double a, double b, double c) {
    const double ab = a < b ? a : b;
    return ab < c ? ab : c;
}

double FbxGeomMax4(double a, double b, double c, double d) {
    const double abc = FbxGeomMax3(a, b, c);
    return abc > d ? abc : d;
}

double FbxGeomMin4(double a, double b, double c, double d) {
    const double abc = FbxGeomMin3(a, b, c);
    return abc < d ? abc : d;
}

}  // namespace rezida
