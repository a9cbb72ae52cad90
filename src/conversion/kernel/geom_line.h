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
    // A copy, normalised again.
    static FbxGeomDir3 Copy(const FbxGeomDir3& d) { return FromXyz(d.x, d.y, d.z); }
    FbxGeomVec3 AsVec3() const { return {x, y, z}; }

    // acos of the dot product clamped to [-1, 1].
    static double Angle(const FbxGeomDir3& a, const FbxGeomDir3& b);
    // The same; false and pi / 2 when either direction is invalid.
    static bool AngleIfValid(const FbxGeomDir3& a, const FbxGeomDir3& b, double* angle);
    // atan2(d . v, d . u) in the frame of axes u and v, made positive by
    // adding 2 pi when asked; 0 for an invalid direction.
    static double AngleInFrame(const FbxGeomDir3& d, const FbxGeomVec3& u, const FbxGeomVec3& v,
                               bool positive);
    // Both valid and |a . b| at least / at most the tolerance.
    static bool Parallel(const FbxGeomDir3& a, const FbxGeomDir3& b, double tolerance);
    static bool Perpendicular(const FbxGeomDir3& a, const FbxGeomDir3& b, double tolerance);
    // p turned about a by the angle (radians); unchanged for an invalid a.
    static FbxGeomVec3 RotateVector(const FbxGeomVec3& p, const FbxGeomDir3& a, double angle);
    // The direction a fraction f of the way from a to b, turning about
    // a x b (about a's perpendicular when they are opposite).
    static FbxGeomDir3 Interpolate(const FbxGeomDir3& a, const FbxGeomDir3& b, double f);
    // The interpolated direction of two vectors, scaled by the interpolated
    // length.
    static FbxGeomVec3 InterpolateVectors(const FbxGeomVec3& a, const FbxGeomVec3& b, double f);
};

// A 2D line or segment: parameter t names origin + t * delta.
struct FbxGeomLine2 {
    FbxGeomVec2 origin;
    FbxGeomVec2 delta;

    static FbxGeomVec2 PointAt(const FbxGeomLine2& line, double t);
    // The foot of p with its parameter limited to [lo, hi].
    static FbxGeomVec2 ClosestPointClamped(const FbxGeomVec2& p, const FbxGeomLine2& line,
                                           double lo, double hi, double* parameter);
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
    // The foot of p with its parameter limited to [lo, hi].
    static FbxGeomVec3 ClosestPointClamped(const FbxGeomVec3& p, const FbxGeomLine3& line,
                                           double lo, double hi, double* parameter);
    static FbxGeomLine3 Translated(const FbxGeomLine3& line, const FbxGeomVec3& offset);
    static bool Equals(const FbxGeomLine3& a, const FbxGeomLine3& b);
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
    // The foot of p: t = (p - origin) . d, origin + t d.
    static FbxGeomVec3 Foot(const FbxGeomVec3& p, const FbxGeomAxis3& axis, double* parameter);
    // Parallel within FbxGeomAngleCos, and b's origin within 1e-12 of a.
    static bool Coincide(const FbxGeomAxis3& a, const FbxGeomAxis3& b);
    static FbxGeomAxis3 Translated(const FbxGeomAxis3& axis, const FbxGeomVec3& offset);
    static bool Equals(const FbxGeomAxis3& a, const FbxGeomAxis3& b);
};

// The plane through `origin` with unit `normal`.
struct FbxGeomPlane3 {
    FbxGeomVec3 origin;
    FbxGeomDir3 normal;

    static FbxGeomPlane3 FromPointNormal(const FbxGeomVec3& origin, const FbxGeomVec3& normal);
    // -(normal . origin): the plane is normal . p + constant = 0.
    static double Constant(const FbxGeomPlane3& plane);
    // Normal (b - a) x (c - a), or u x v, normalised.
    static FbxGeomPlane3 FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                    const FbxGeomVec3& c);
    static FbxGeomPlane3 FromPointAndVectors(const FbxGeomVec3& origin, const FbxGeomVec3& u,
                                             const FbxGeomVec3& v);
    static FbxGeomVec3 ProjectPoint(const FbxGeomVec3& p, const FbxGeomPlane3& plane);
    static FbxGeomVec3 ProjectVector(const FbxGeomVec3& v, const FbxGeomPlane3& plane);
    static double SignedDistance(const FbxGeomVec3& p, const FbxGeomPlane3& plane);
    static bool IsOnPositiveSide(const FbxGeomVec3& p, const FbxGeomPlane3& plane,
                                 double tolerance);
    // Normals parallel within FbxGeomAngleCos, b's origin within 1e-12.
    static bool Coincide(const FbxGeomPlane3& a, const FbxGeomPlane3& b);
    // The line where two planes meet; parallel planes give false and the
    // first plane's origin and normal as the line.
    static bool Meet(const FbxGeomPlane3& a, const FbxGeomPlane3& b, FbxGeomAxis3* line);
    // The point where three planes meet.
    static bool Meet3(const FbxGeomPlane3& a, const FbxGeomPlane3& b, const FbxGeomPlane3& c,
                      FbxGeomVec3* point);
    // An axis projected onto the plane; false when its direction vanishes.
    static bool ProjectAxis(const FbxGeomAxis3& axis, const FbxGeomPlane3& plane,
                            FbxGeomAxis3* projected);
    static FbxGeomPlane3 TurnedOver(const FbxGeomPlane3& plane);
    static FbxGeomPlane3 Translated(const FbxGeomPlane3& plane, const FbxGeomVec3& offset);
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
    // v is replaced by its component along the normalised normal x u, and
    // rescaled to u's length when asked.
    static FbxGeomPlaneFrame3 Make(const FbxGeomVec3& origin, const FbxGeomVec3& normal,
                                   const FbxGeomVec3& u, const FbxGeomVec3& v, bool rescale);
    // u = b - a, v = c - a, rescaled.
    static FbxGeomPlaneFrame3 FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                         const FbxGeomVec3& c);
    // Normals parallel within FbxGeomAngleCos; origins and axes within 1e-12.
    static bool EqualsWithin(const FbxGeomPlaneFrame3& a, const FbxGeomPlaneFrame3& b);
    static bool Equals(const FbxGeomPlaneFrame3& a, const FbxGeomPlaneFrame3& b);
    // Normal and u negated.
    static FbxGeomPlaneFrame3 TurnedOver(const FbxGeomPlaneFrame3& frame);
    static FbxGeomPlaneFrame3 Translated(const FbxGeomPlaneFrame3& frame,
                                         const FbxGeomVec3& offset);
    // ((p - origin) . u / |u|^2, (p - origin) . v / |v|^2), a coordinate being
    // 0 when its axis is shorter than the zero tolerance.
    static FbxGeomVec2 Coordinates(const FbxGeomPlaneFrame3& frame, const FbxGeomVec3& p);
    static FbxGeomVec3 PointAt(const FbxGeomPlaneFrame3& frame, const FbxGeomVec2& coordinates);
};

}  // namespace rezida
