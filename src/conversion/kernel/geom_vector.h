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

// Degrees to radians and back.
inline double FbxGeomDegreesToRadians(double degrees) { return degrees * 0.017453292519943295; }
inline double FbxGeomRadiansToDegrees(double radians) { return radians * 57.29577951308232; }
double FbxGeomMax3(double a, double b, double c);
double FbxGeomMin3(double a, double b, double c);
double FbxGeomMax4(double a, double b, double c, double d);
double FbxGeomMin4(double a, double b, double c, double d);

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
    static FbxGeomVec2 Divided(const FbxGeomVec2& v, double s) { return Scaled(1.0 / s, v); }
    static FbxGeomVec2 Negated(const FbxGeomVec2& v) { return {-v.x, -v.y}; }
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
    static FbxGeomVec3 Divided(const FbxGeomVec3& v, double s) { return Scaled(1.0 / s, v); }
    static FbxGeomVec3 Negated(const FbxGeomVec3& v) { return {-v.x, -v.y, -v.z}; }
};

// A homogeneous 3D value.
struct FbxGeomVec4 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
};

// Single-precision twins of the 2D and 3D values.
struct FbxGeomVec2f {
    float x = 0.0f;
    float y = 0.0f;

    static float Distance(const FbxGeomVec2f& a, const FbxGeomVec2f& b);
    static float SquaredDistance(const FbxGeomVec2f& a, const FbxGeomVec2f& b);
};

struct FbxGeomVec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static float Distance(const FbxGeomVec3f& a, const FbxGeomVec3f& b);
    static float SquaredDistance(const FbxGeomVec3f& a, const FbxGeomVec3f& b);
    static FbxGeomVec3f Cross(const FbxGeomVec3f& a, const FbxGeomVec3f& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
};

// Widening and the homogeneous division.
inline FbxGeomVec3 FbxGeomVec3FromFloat(const FbxGeomVec3f& v) { return {v.x, v.y, v.z}; }
inline FbxGeomVec3 FbxGeomVec3FromVec4(const FbxGeomVec4& v) {
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

// The component-wise families over every vector type (2, 3, 4, 2f, 3f):
// each applies `f` to the matching components of one or two values.
template <typename F>
FbxGeomVec2 FbxGeomZip(const FbxGeomVec2& a, const FbxGeomVec2& b, F f) {
    return {f(a.x, b.x), f(a.y, b.y)};
}
template <typename F>
FbxGeomVec3 FbxGeomZip(const FbxGeomVec3& a, const FbxGeomVec3& b, F f) {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}
template <typename F>
FbxGeomVec4 FbxGeomZip(const FbxGeomVec4& a, const FbxGeomVec4& b, F f) {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}
template <typename F>
FbxGeomVec2f FbxGeomZip(const FbxGeomVec2f& a, const FbxGeomVec2f& b, F f) {
    return {f(a.x, b.x), f(a.y, b.y)};
}
template <typename F>
FbxGeomVec3f FbxGeomZip(const FbxGeomVec3f& a, const FbxGeomVec3f& b, F f) {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}

// (a + b) * 0.5.
template <typename V>
V FbxGeomMidpoint(const V& a, const V& b) {
    return FbxGeomZip(a, b, [](auto x, auto y) {
        using T = decltype(x);
        return static_cast<T>((x + y) * T(0.5));
    });
}

// s a + r b.
template <typename V>
V FbxGeomAffineCombination(double s, const V& a, double r, const V& b) {
    return FbxGeomZip(a, b, [s, r](auto x, auto y) {
        using T = decltype(x);
        return static_cast<T>(T(s) * x + T(r) * y);
    });
}

// w0 p0 + ... + w(n-1) p(n-1); the first term starts the sum and n below 1
// counts as 1.
template <typename V>
V FbxGeomWeightedSum(const V* points, const double* weights, int n) {
    const double first = weights[0];
    V sum = FbxGeomZip(points[0], points[0], [first](auto x, auto) {
        using T = decltype(x);
        return static_cast<T>(T(first) * x);
    });
    for (int i = 1; i < n; ++i) sum = FbxGeomAffineCombination(1.0, sum, weights[i], points[i]);
    return sum;
}

// (p0 + ... + p(n-1)) * (1 / n), for n of at least 1.
template <typename V>
V FbxGeomCentroid(const V* points, int n) {
    V sum = points[0];
    for (int i = 1; i < n; ++i) {
        sum = FbxGeomZip(sum, points[i], [](auto x, auto y) {
            using T = decltype(x);
            return static_cast<T>(x + y);
        });
    }
    const double inverse = 1.0 / n;
    return FbxGeomZip(sum, sum, [inverse](auto x, auto) {
        using T = decltype(x);
        return static_cast<T>(x * T(inverse));
    });
}

}  // namespace rezida
