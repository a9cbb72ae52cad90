/*
 * Builds planes and plane frames and answers questions about them: projections, signed distances,
 * coordinates and the meetings of two or three planes. Planes get their unit normal through
 * FbxGeomDir3::FromVec3, so degenerate input shows up as an invalid, zero normal. The distance and
 * projection functions rest on that normal having unit length. Meet reduces two planes to an axis
 * by way of FbxGeomLine3::IntersectPlane, and Meet3 cuts that axis with the third plane. Frames
 * add two axes whose lengths set the scale of the coordinates.
 */
#include "conversion/kernel/geom_line.h"

#include <cmath>

namespace rezida {

FbxGeomPlane3 FbxGeomPlane3::FromPointNormal(const FbxGeomVec3& origin,
                                             const FbxGeomVec3& normal) {
    return {origin, FbxGeomDir3::FromVec3(normal)};
}

double FbxGeomPlane3::Constant(const FbxGeomPlane3& plane) {
    return -FbxGeomVec3::Dot(plane.normal, plane.origin);
}

// Keeps u and v as given, even when they are not at right angles; Make is the one that squares
// them up.
FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::FromAxes(const FbxGeomVec3& origin, const FbxGeomVec3& u,
                                                const FbxGeomVec3& v) {
    return {origin, FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(u, v)), u, v};
}

namespace {

double AxisCoordinate(const FbxGeomVec3& offset, const FbxGeomVec3& axis) {
    const double length = FbxGeomVec3::Length(axis);
    // Keeps a vanished axis from causing a division by zero.
    if (length < FbxGeomZeroTolerance) return 0.0;
    return FbxGeomVec3::Dot(offset, axis) / (length * length);
}

}  // namespace

// Measures each axis on its own, so it undoes PointAt only when u and v are at right angles. With
// u = (2, 0, 0), v = (0, 4, 0) and an offset of (3, 2, 7) the coordinates are 6 / 4 = 1.5 and 8 /
// 16 = 0.5; PointAt then gives the offset (3, 2, 0), without the part along the normal.
FbxGeomVec2 FbxGeomPlaneFrame3::Coordinates(const FbxGeomPlaneFrame3& frame,
                                            const FbxGeomVec3& p) {
    const FbxGeomVec3 offset = FbxGeomVec3::Difference(p, frame.origin);
    return {AxisCoordinate(offset, frame.u), AxisCoordinate(offset, frame.v)};
}

FbxGeomVec3 FbxGeomPlaneFrame3::PointAt(const FbxGeomPlaneFrame3& frame,
                                        const FbxGeomVec2& coordinates) {
    return FbxGeomVec3::Sum(FbxGeomVec3::Sum(frame.origin,
                                             FbxGeomVec3::Scaled(coordinates.x, frame.u)),
                            FbxGeomVec3::Scaled(coordinates.y, frame.v));
}

FbxGeomPlane3 FbxGeomPlane3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                        const FbxGeomVec3& c) {
    return FromPointAndVectors(a, FbxGeomVec3::Difference(b, a), FbxGeomVec3::Difference(c, a));
}

// The order of u and v decides which way the normal faces; swapping them turns the plane over.
// Parallel vectors leave the normal invalid.
FbxGeomPlane3 FbxGeomPlane3::FromPointAndVectors(const FbxGeomVec3& origin,
                                                 const FbxGeomVec3& u, const FbxGeomVec3& v) {
    return {origin, FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(u, v))};
}

// Steps back along the normal by the signed distance, which works from either side. With an
// invalid normal the distance is 0 and p comes back unchanged.
FbxGeomVec3 FbxGeomPlane3::ProjectPoint(const FbxGeomVec3& p, const FbxGeomPlane3& plane) {
    return FbxGeomVec3::Difference(p, FbxGeomVec3::Scaled(SignedDistance(p, plane), plane.normal));
}

// The plane's origin plays no part, since a vector has no position.
FbxGeomVec3 FbxGeomPlane3::ProjectVector(const FbxGeomVec3& v, const FbxGeomPlane3& plane) {
    return FbxGeomVec3::Difference(v, FbxGeomVec3::ProjectOnto(v, plane.normal));
}

double FbxGeomPlane3::SignedDistance(const FbxGeomVec3& p, const FbxGeomPlane3& plane) {
    return FbxGeomVec3::Dot(FbxGeomVec3::Difference(p, plane.origin), plane.normal);
}

bool FbxGeomPlane3::IsOnPositiveSide(const FbxGeomVec3& p, const FbxGeomPlane3& plane,
                                     double tolerance) {
    // Points up to `tolerance` behind the plane still count: with 0.01, a distance of -0.005
    // passes and -0.02 does not.
    return SignedDistance(p, plane) >= -tolerance;
}

// Planes facing opposite ways coincide too, because Parallel ignores the sign. The origins may lie
// far apart within the plane, as only b's distance from a is measured.
bool FbxGeomPlane3::Coincide(const FbxGeomPlane3& a, const FbxGeomPlane3& b) {
    return FbxGeomDir3::Parallel(a.normal, b.normal, FbxGeomAngleCos) &&
           std::fabs(SignedDistance(b.origin, a)) < FbxGeomZeroTolerance;
}

bool FbxGeomPlane3::Meet(const FbxGeomPlane3& a, const FbxGeomPlane3& b, FbxGeomAxis3* line) {
    const FbxGeomVec3 cross = FbxGeomVec3::Cross(a.normal, b.normal);
    // The same limit that Normalize uses, so a cross product that gets past it always yields a
    // valid direction below. An invalid normal gives a zero cross product and is treated as
    // parallel.
    if (FbxGeomVec3::SquaredLength(cross) <= FbxGeomZeroToleranceSquared) {
        *line = {a.origin, a.normal};
        return false;
    }
    const FbxGeomDir3 direction = FbxGeomDir3::FromVec3(cross);
    // The line of b through its origin at right angles to the meeting line
    // crosses a on that line.
    const FbxGeomLine3 across{b.origin, FbxGeomVec3::Cross(b.normal, direction)};
    bool found = false;
    // The dot product of a's normal with the direction of `across` equals the length of the cross
    // product, here above 1e-12, so the far smaller tolerance does not reject it. For a: z = 0 and
    // b: x = 3 with b's origin at (3, 0, 5), `across` runs along z and meets a at (3, 0, 0), on a
    // line along y.
    const FbxGeomVec3 origin =
        FbxGeomLine3::IntersectPlane(across, a, FbxGeomZeroToleranceSquared, &found);
    *line = {origin, direction};
    return found;
}

bool FbxGeomPlane3::Meet3(const FbxGeomPlane3& a, const FbxGeomPlane3& b, const FbxGeomPlane3& c,
                          FbxGeomVec3* point) {
    FbxGeomAxis3 line;
    // On this exit `point` is left untouched. If only the third plane fails, it receives the
    // origin of the line shared by a and b, so the result has to be checked before the point is
    // used.
    if (!Meet(a, b, &line)) return false;
    bool found = false;
    *point = FbxGeomLine3::IntersectPlane(line, c, FbxGeomAngleSinSquared, &found);
    return found;
}

// Fails when the axis stands at right angles to the plane and its direction projects to nothing;
// the projected origin is written even then.
bool FbxGeomPlane3::ProjectAxis(const FbxGeomAxis3& axis, const FbxGeomPlane3& plane,
                                FbxGeomAxis3* projected) {
    *projected = {ProjectPoint(axis.origin, plane),
                  FbxGeomDir3::FromVec3(ProjectVector(axis.direction.AsVec3(), plane))};
    return projected->direction.valid;
}

// The same points remain in the plane, but signed distances change sign.
FbxGeomPlane3 FbxGeomPlane3::TurnedOver(const FbxGeomPlane3& plane) {
    return {plane.origin, FbxGeomDir3::Negated(plane.normal)};
}

FbxGeomPlane3 FbxGeomPlane3::Translated(const FbxGeomPlane3& plane, const FbxGeomVec3& offset) {
    return {FbxGeomVec3::Sum(plane.origin, offset), plane.normal};
}

// Keeps u as it is and bends only v. With normal z, u = (2, 0, 0) and v = (1, 3, 0), `across` is
// (0, 1, 0) and w is (0, 3, 0); rescaling multiplies by 2 / 3 to give (0, 2, 0). A v on the other
// side of u keeps its side, so w then points against `across`.
FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::Make(const FbxGeomVec3& origin, const FbxGeomVec3& normal,
                                            const FbxGeomVec3& u, const FbxGeomVec3& v,
                                            bool rescale) {
    const FbxGeomDir3 n = FbxGeomDir3::FromVec3(normal);
    const FbxGeomDir3 across = FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(n, u));
    FbxGeomVec3 w = FbxGeomVec3::ProjectOnto(v, across);
    if (rescale) {
        const double length = FbxGeomVec3::Length(w);
        // When v runs along u, or u along the normal, w is zero and has no length to scale from;
        // it stays zero.
        if (length >= FbxGeomZeroTolerance) {
            w = FbxGeomVec3::Scaled(FbxGeomVec3::Length(u) / length, w);
        }
    }
    return {origin, n, u, w};
}

FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                                  const FbxGeomVec3& c) {
    const FbxGeomVec3 u = FbxGeomVec3::Difference(b, a);
    const FbxGeomVec3 v = FbxGeomVec3::Difference(c, a);
    // As the normal comes from u x v, the third point always falls on the positive side of u, and
    // it affects only the plane and that side, not the length of v.
    return Make(a, FbxGeomVec3::Cross(u, v), u, v, true);
}

// Stricter than Coincide for planes: the origin and axes have to match as well, because they fix
// what coordinates mean.
bool FbxGeomPlaneFrame3::EqualsWithin(const FbxGeomPlaneFrame3& a, const FbxGeomPlaneFrame3& b) {
    return FbxGeomDir3::Parallel(a.normal, b.normal, FbxGeomAngleCos) &&
           FbxGeomVec3::EqualsWithin(a.origin, b.origin, FbxGeomZeroTolerance) &&
           FbxGeomVec3::EqualsWithin(a.u, b.u, FbxGeomZeroTolerance) &&
           FbxGeomVec3::EqualsWithin(a.v, b.v, FbxGeomZeroTolerance);
}

bool FbxGeomPlaneFrame3::Equals(const FbxGeomPlaneFrame3& a, const FbxGeomPlaneFrame3& b) {
    return FbxGeomVec3::Equals(a.origin, b.origin) &&
           FbxGeomVec3::Equals(a.normal.AsVec3(), b.normal.AsVec3()) &&
           a.normal.valid == b.normal.valid && FbxGeomVec3::Equals(a.u, b.u) &&
           FbxGeomVec3::Equals(a.v, b.v);
}

// Negating u together with the normal keeps the normal in step with u x v. A given point keeps its
// second coordinate and has its first negated.
FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::TurnedOver(const FbxGeomPlaneFrame3& frame) {
    return {frame.origin, FbxGeomDir3::Negated(frame.normal), FbxGeomVec3::Negated(frame.u),
            frame.v};
}

FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::Translated(const FbxGeomPlaneFrame3& frame,
                                                  const FbxGeomVec3& offset) {
    return {FbxGeomVec3::Sum(frame.origin, offset), frame.normal, frame.u, frame.v};
}

}  // namespace rezida
