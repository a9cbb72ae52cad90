#include "conversion/kernel/geom_line.h"

#include <cmath>

namespace rezida {

void FbxGeomDir3::Normalize() {
    const double squared = x * x + y * y + z * z;
    if (squared > FbxGeomZeroToleranceSquared) {
        const double inverse = 1.0 / std::sqrt(squared);
        x *= inverse;
        y *= inverse;
        z *= inverse;
        valid = true;
    } else {
        x = 0.0;
        y = 0.0;
        z = 0.0;
        valid = false;
    }
}

FbxGeomDir3 FbxGeomDir3::FromXyz(double x, double y, double z) {
    FbxGeomDir3 d{x, y, z, false};
    d.Normalize();
    return d;
}

FbxGeomDir3 FbxGeomDir3::FromVec3(const FbxGeomVec3& v) { return FromXyz(v.x, v.y, v.z); }

FbxGeomDir3 FbxGeomDir3::Negated(const FbxGeomDir3& d) { return {-d.x, -d.y, -d.z, d.valid}; }

FbxGeomLine3 FbxGeomLine3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a, FbxGeomVec3::Difference(b, a)};
}

FbxGeomVec3 FbxGeomLine3::PointAt(const FbxGeomLine3& line, double t) {
    return FbxGeomVec3::Sum(line.origin, FbxGeomVec3::Scaled(t, line.direction));
}

double FbxGeomLine3::ParameterOf(const FbxGeomVec3& p, const FbxGeomLine3& line) {
    const double length = FbxGeomVec3::Length(line.direction);
    if (length < FbxGeomZeroTolerance) return 0.0;
    return FbxGeomVec3::Dot(FbxGeomVec3::Difference(p, line.origin), line.direction) /
           (length * length);
}

FbxGeomVec3 FbxGeomLine3::ClosestPoint(const FbxGeomVec3& p, const FbxGeomLine3& line,
                                       double* parameter) {
    const double t = ParameterOf(p, line);
    if (parameter != nullptr) *parameter = t;
    return PointAt(line, t);
}

namespace {

template <typename Direction>
FbxGeomVec3 MeetPlane(const FbxGeomVec3& origin, const Direction& direction,
                      const FbxGeomPlane3& plane, double tolerance, bool* found) {
    const double c = FbxGeomVec3::Dot(direction, plane.normal);
    if (!(std::fabs(c) >= tolerance)) {
        *found = false;
        return origin;
    }
    const double t =
        -(FbxGeomVec3::Dot(plane.normal, origin) + FbxGeomPlane3::Constant(plane)) / c;
    *found = true;
    return {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
}

}  // namespace

FbxGeomVec3 FbxGeomLine3::IntersectPlane(const FbxGeomLine3& line, const FbxGeomPlane3& plane,
                                         double tolerance, bool* found) {
    return MeetPlane(line.origin, line.direction, plane, tolerance, found);
}

FbxGeomVec3 FbxGeomLine3::IntersectPlane(const FbxGeomAxis3& line, const FbxGeomPlane3& plane,
                                         double tolerance, bool* found) {
    return MeetPlane(line.origin, line.direction, plane, tolerance, found);
}

FbxGeomAxis3 FbxGeomAxis3::FromLine(const FbxGeomLine3& line) {
    return {line.origin, FbxGeomDir3::FromVec3(line.direction)};
}

FbxGeomAxis3 FbxGeomAxis3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a, FbxGeomDir3::FromVec3(FbxGeomVec3::Difference(b, a))};
}

double FbxGeomAxis3::Distance(const FbxGeomVec3& p, const FbxGeomAxis3& axis) {
    const FbxGeomVec3 v = FbxGeomVec3::Difference(p, axis.origin);
    return FbxGeomVec3::Length(
        FbxGeomVec3::Difference(v, FbxGeomVec3::ProjectOnto(v, axis.direction)));
}

FbxGeomVec3 FbxGeomAxis3::ClosestPointToAxis(const FbxGeomAxis3& a, const FbxGeomAxis3& b,
                                             double tolerance, bool* found) {
    const FbxGeomVec3 n = FbxGeomVec3::Cross(a.direction, b.direction);
    if (FbxGeomVec3::SquaredLength(n) < tolerance) {
        *found = false;
        return a.origin;
    }
    // The plane through a that holds the common perpendicular n cuts b in
    // the point of b nearest to a.
    const FbxGeomPlane3 plane{a.origin,
                              FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(n, a.direction))};
    bool meets = false;
    const FbxGeomVec3 point = FbxGeomLine3::IntersectPlane(b, plane, tolerance, &meets);
    *found = true;
    return point;
}

FbxGeomPlane3 FbxGeomPlane3::FromPointNormal(const FbxGeomVec3& origin,
                                             const FbxGeomVec3& normal) {
    return {origin, FbxGeomDir3::FromVec3(normal)};
}

double FbxGeomPlane3::Constant(const FbxGeomPlane3& plane) {
    return -FbxGeomVec3::Dot(plane.normal, plane.origin);
}

FbxGeomPlaneFrame3 FbxGeomPlaneFrame3::FromAxes(const FbxGeomVec3& origin, const FbxGeomVec3& u,
                                                const FbxGeomVec3& v) {
    return {origin, FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(u, v)), u, v};
}

namespace {

double AxisCoordinate(const FbxGeomVec3& offset, const FbxGeomVec3& axis) {
    const double length = FbxGeomVec3::Length(axis);
    if (length < FbxGeomZeroTolerance) return 0.0;
    return FbxGeomVec3::Dot(offset, axis) / (length * length);
}

}  // namespace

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

}  // namespace rezida
