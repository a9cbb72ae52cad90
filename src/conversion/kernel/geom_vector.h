// Points and vectors of the geometric kernel, and the kernel's tolerances.
// The kernel's values are plain records passed by value; nothing here
// allocates or fails: degenerate input answers through flags and defined
// fallback values.
#pragma once

namespace rezida {

// A length, determinant, projection denominator or distance below this
// counts as zero.
extern const double FbxGeomZeroTolerance;         // 1e-12
// A squared length at or below this makes a direction invalid.
extern const double FbxGeomZeroToleranceSquared;  // 1e-24
// 1e-5 degrees in radians, and the two values derived from it with the C
// library's sine and cosine when the library's static data is set up.
extern const double FbxGeomAngleTolerance;
// Unit directions whose cross product has a smaller squared length are
// parallel.
extern const double FbxGeomAngleSinSquared;
// Unit directions whose dot product has at least this magnitude are
// parallel.
extern const double FbxGeomAngleCos;

struct FbxGeomDir3;

struct FbxGeomVec2 {
    double x = 0.0;
    double y = 0.0;

    static FbxGeomVec2 Set(double x, double y) { return {x, y}; }
    static double Distance(const FbxGeomVec2& a, const FbxGeomVec2& b);
    static double SquaredDistance(const FbxGeomVec2& a, const FbxGeomVec2& b);
    // Every coordinate differs by less than `tolerance` (so 0 never matches).
    static bool EqualsWithin(const FbxGeomVec2& a, const FbxGeomVec2& b, double tolerance);
    static bool Equals(const FbxGeomVec2& a, const FbxGeomVec2& b);
    static double Length(const FbxGeomVec2& v);
    static double SquaredLength(const FbxGeomVec2& v);
    static double Dot(const FbxGeomVec2& a, const FbxGeomVec2& b);
    static FbxGeomVec2 Sum(const FbxGeomVec2& a, const FbxGeomVec2& b);
    static FbxGeomVec2 Difference(const FbxGeomVec2& a, const FbxGeomVec2& b);
    static FbxGeomVec2 Scaled(double s, const FbxGeomVec2& v);
    // (-y, x): the vector turned a quarter counter-clockwise.
    static FbxGeomVec2 Perpendicular(const FbxGeomVec2& v);
    // (a . b) / |b|^2, or 0 when b is shorter than the zero tolerance.
    static double ProjectionParameter(const FbxGeomVec2& a, const FbxGeomVec2& b);
    // Scales to unit length; false and unchanged when shorter than the zero
    // tolerance.
    static bool Normalize(FbxGeomVec2& v);
};

struct FbxGeomVec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static FbxGeomVec3 Set(double x, double y, double z) { return {x, y, z}; }
    // (p.x, p.y, 0).
    static FbxGeomVec3 FromVec2(const FbxGeomVec2& p) { return {p.x, p.y, 0.0}; }
    static FbxGeomVec3 Sum(const FbxGeomVec3& a, const FbxGeomVec3& b);
    static FbxGeomVec3 Difference(const FbxGeomVec3& a, const FbxGeomVec3& b);
    static FbxGeomVec3 Scaled(double s, const FbxGeomVec3& v);
    // The direction's three components; its valid flag is not consulted.
    static FbxGeomVec3 Scaled(double s, const FbxGeomDir3& v);
    // Cross and dot products of any mix of vectors and directions (flags
    // ignored).
    template <typename A, typename B>
    static FbxGeomVec3 Cross(const A& a, const B& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    template <typename A, typename B>
    static double Dot(const A& a, const B& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static double Length(const FbxGeomVec3& v);
    static double SquaredLength(const FbxGeomVec3& v);
    static double Distance(const FbxGeomVec3& a, const FbxGeomVec3& b);
    static bool EqualsWithin(const FbxGeomVec3& a, const FbxGeomVec3& b, double tolerance);
    static bool Equals(const FbxGeomVec3& a, const FbxGeomVec3& b);
    // (v . d) d, with d taken as given (callers pass unit directions).
    static FbxGeomVec3 ProjectOnto(const FbxGeomVec3& v, const FbxGeomDir3& d);
    // A vector at right angles to v: with c = -z when x y > 0 and z y > 0,
    // else c = z, the cross product (c, x, y) x v.
    static FbxGeomVec3 Perpendicular(const FbxGeomVec3& v);
    // (a . b) / |b|^2, or 0 when b is shorter than the zero tolerance.
    static double ProjectionParameter(const FbxGeomVec3& a, const FbxGeomVec3& b);
    // The average of n >= 1 points: their sum times 1 / n.
    static FbxGeomVec3 Centroid(const FbxGeomVec3* points, int n);
};

}  // namespace rezida
