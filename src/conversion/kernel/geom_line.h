// Unit directions, lines, axes, planes and plane frames of the geometric
// kernel.
#pragma once

#include "conversion/kernel/geom_vector.h"

namespace rezida {

// A unit direction. Valid implies length 1 (to rounding); invalid implies
// x = y = z = 0. Every way of storing into a direction normalises it.
struct FbxGeomDir3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool valid = false;

    // Scales to unit length when the squared length exceeds 1e-24; below it
    // the direction becomes the zero, invalid one.
    void Normalize();
    static FbxGeomDir3 FromXyz(double x, double y, double z);
    static FbxGeomDir3 FromVec3(const FbxGeomVec3& v);
    static FbxGeomDir3 Negated(const FbxGeomDir3& d);
    FbxGeomVec3 AsVec3() const { return {x, y, z}; }
};

struct FbxGeomAxis3;
struct FbxGeomPlane3;

// A line or segment with an unnormalised direction: parameter t names
// origin + t * direction, so the segment is t in [0, 1].
struct FbxGeomLine3 {
    FbxGeomVec3 origin;
    FbxGeomVec3 direction;

    static FbxGeomLine3 FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b);
    static FbxGeomVec3 PointAt(const FbxGeomLine3& line, double t);
    // The parameter of p's foot on the line, relative to the direction's
    // length; 0 for a direction shorter than the zero tolerance.
    static double ParameterOf(const FbxGeomVec3& p, const FbxGeomLine3& line);
    static FbxGeomVec3 ClosestPoint(const FbxGeomVec3& p, const FbxGeomLine3& line,
                                    double* parameter);
    // Where the line meets a plane. A line whose direction's dot product with
    // the normal is below `tolerance` in magnitude gives its own origin and a
    // false flag. Only the origin and the three direction components are
    // read, so an axis serves as the line too.
    static FbxGeomVec3 IntersectPlane(const FbxGeomLine3& line, const FbxGeomPlane3& plane,
                                      double tolerance, bool* found);
    static FbxGeomVec3 IntersectPlane(const FbxGeomAxis3& line, const FbxGeomPlane3& plane,
                                      double tolerance, bool* found);
};

// A line with a unit direction; parameters along it are arc lengths.
struct FbxGeomAxis3 {
    FbxGeomVec3 origin;
    FbxGeomDir3 direction;

    static FbxGeomAxis3 FromLine(const FbxGeomLine3& line);
    static FbxGeomAxis3 FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b);
    // Distance of p from the axis (from its origin when the direction is
    // invalid).
    static double Distance(const FbxGeomVec3& p, const FbxGeomAxis3& axis);
    // The point of axis b closest to axis a: for axes in one plane their
    // crossing. Parallel axes (|a x b|^2 below `tolerance`) give a's origin
    // and a false flag.
    static FbxGeomVec3 ClosestPointToAxis(const FbxGeomAxis3& a, const FbxGeomAxis3& b,
                                          double tolerance, bool* found);
};

// The plane through `origin` with unit `normal`.
struct FbxGeomPlane3 {
    FbxGeomVec3 origin;
    FbxGeomDir3 normal;

    static FbxGeomPlane3 FromPointNormal(const FbxGeomVec3& origin, const FbxGeomVec3& normal);
    // -(normal . origin): the plane is normal . p + constant = 0.
    static double Constant(const FbxGeomPlane3& plane);
};

// A plane with two in-plane axes: coordinates (a, b) name the point
// origin + a u + b v.
struct FbxGeomPlaneFrame3 {
    FbxGeomVec3 origin;
    FbxGeomDir3 normal;
    FbxGeomVec3 u;
    FbxGeomVec3 v;

    // The frame of two axes; its normal is the normalised u x v.
    static FbxGeomPlaneFrame3 FromAxes(const FbxGeomVec3& origin, const FbxGeomVec3& u,
                                       const FbxGeomVec3& v);
    // ((p - origin) . u / |u|^2, (p - origin) . v / |v|^2), a coordinate being
    // 0 when its axis is shorter than the zero tolerance.
    static FbxGeomVec2 Coordinates(const FbxGeomPlaneFrame3& frame, const FbxGeomVec3& p);
    static FbxGeomVec3 PointAt(const FbxGeomPlaneFrame3& frame, const FbxGeomVec2& coordinates);
};

}  // namespace rezida
