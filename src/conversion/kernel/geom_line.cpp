/*
 * Computes with unit directions, lines and axes: feet of points, plane crossings, angles,
 * rotations and interpolated directions. A raw vector becomes a direction through
 * FbxGeomDir3::Normalize, which FromXyz and FromVec3 call, and later code branches on the `valid`
 * flag set there. Lines measure parameters in multiples of their own direction, axes in plain
 * length, so a parameter from one must not be fed to the other. The functions are static and keep
 * no state between calls, apart from Normalize, which changes its own object.
 */
#include "conversion/kernel/geom_line.h"

#include <cmath>
#include <numbers>

namespace rezida {

void FbxGeomDir3::Normalize() {
    const double squared = x * x + y * y + z * z;
    // A NaN component makes this comparison false, so such input also ends as the zero, invalid
    // direction. For (3, 0, 4) the square is 25 and the inverse 0.2, giving (0.6, 0, 0.8).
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
    // The flag starts false only as a placeholder; Normalize sets it either way.
    FbxGeomDir3 d{x, y, z, false};
    d.Normalize();
    return d;
}

FbxGeomDir3 FbxGeomDir3::FromVec3(const FbxGeomVec3& v) { return FromXyz(v.x, v.y, v.z); }

// Flipping signs keeps the length, so the flag can be carried over without normalising again.
FbxGeomDir3 FbxGeomDir3::Negated(const FbxGeomDir3& d) { return {-d.x, -d.y, -d.z, d.valid}; }

FbxGeomLine3 FbxGeomLine3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a, FbxGeomVec3::Difference(b, a)};
}

FbxGeomVec3 FbxGeomLine3::PointAt(const FbxGeomLine3& line, double t) {
    return FbxGeomVec3::Sum(line.origin, FbxGeomVec3::Scaled(t, line.direction));
}

double FbxGeomLine3::ParameterOf(const FbxGeomVec3& p, const FbxGeomLine3& line) {
    const double length = FbxGeomVec3::Length(line.direction);
    // Without this guard a zero direction would divide zero by zero. ClosestPoint then yields the
    // origin, since the parameter is 0.
    if (length < FbxGeomZeroTolerance) return 0.0;
    // Dividing by the squared length makes t = 1 fall on origin + direction. With origin 0,
    // direction (2, 0, 0) and p = (3, 5, 0) this is 6 / 4 = 1.5, which PointAt turns into (3, 0,
    // 0).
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

// Shared by both IntersectPlane overloads; a template because a line holds its direction as a
// plain vector and an axis as a FbxGeomDir3. The line counts as endless both ways, so a meeting
// behind the origin is found too.
template <typename Direction>
FbxGeomVec3 MeetPlane(const FbxGeomVec3& origin, const Direction& direction,
                      const FbxGeomPlane3& plane, double tolerance, bool* found) {
    const double c = FbxGeomVec3::Dot(direction, plane.normal);
    // Written as a negated >= so that a NaN dot product is rejected as well. The tolerance has to
    // be positive to keep a zero c out of the division. For an unnormalised line c grows with the
    // direction's length, so the same tolerance is looser for a long direction.
    if (!(std::fabs(c) >= tolerance)) {
        *found = false;
        return origin;
    }
    // Solves normal . (origin + t direction) + constant = 0 for t. For the plane z = 5 the
    // constant is -5; from (0, 0, 1) along (0, 0, 2), c is 2 and t = -(1 - 5) / 2 = 2, which lands
    // on z = 5.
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

// The length of the line's direction is lost here, so parameters of the line do not carry over to
// the axis.
FbxGeomAxis3 FbxGeomAxis3::FromLine(const FbxGeomLine3& line) {
    return {line.origin, FbxGeomDir3::FromVec3(line.direction)};
}

FbxGeomAxis3 FbxGeomAxis3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return {a, FbxGeomDir3::FromVec3(FbxGeomVec3::Difference(b, a))};
}

// Takes away the part of p - origin that runs along the axis and measures what is left.
double FbxGeomAxis3::Distance(const FbxGeomVec3& p, const FbxGeomAxis3& axis) {
    const FbxGeomVec3 v = FbxGeomVec3::Difference(p, axis.origin);
    return FbxGeomVec3::Length(
        FbxGeomVec3::Difference(v, FbxGeomVec3::ProjectOnto(v, axis.direction)));
}

FbxGeomVec3 FbxGeomAxis3::ClosestPointToAxis(const FbxGeomAxis3& a, const FbxGeomAxis3& b,
                                             double tolerance, bool* found) {
    const FbxGeomVec3 n = FbxGeomVec3::Cross(a.direction, b.direction);
    // For unit directions the squared length of n is the squared sine of the angle between them,
    // so `tolerance` is a squared sine here, not an angle or a distance.
    if (FbxGeomVec3::SquaredLength(n) < tolerance) {
        *found = false;
        return a.origin;
    }
    // The plane through a that holds the common perpendicular n cuts b in
    // the point of b nearest to a.
    const FbxGeomPlane3 plane{a.origin,
                              FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(n, a.direction))};
    bool meets = false;
    // The dot product of b's direction with this plane's normal comes to |n|. As |n| is at most 1
    // it is no smaller than |n|^2, which has already reached the tolerance, so IntersectPlane
    // accepts it too, rounding aside.
    const FbxGeomVec3 point = FbxGeomLine3::IntersectPlane(b, plane, tolerance, &meets);
    *found = true;
    return point;
}


namespace {

// Expects lo <= hi. A NaN fails both comparisons and is returned as it is.
double Clamped(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

double FbxGeomDir3::Angle(const FbxGeomDir3& a, const FbxGeomDir3& b) {
    // Rounding can push the dot product of two unit directions just past 1, where acos would
    // return NaN; hence the clamp. An invalid direction has a zero dot product and so gives pi /
    // 2, the value AngleIfValid reports for it.
    return std::acos(Clamped(FbxGeomVec3::Dot(a, b), -1.0, 1.0));
}

bool FbxGeomDir3::AngleIfValid(const FbxGeomDir3& a, const FbxGeomDir3& b, double* angle) {
    if (!a.valid || !b.valid) {
        *angle = std::numbers::pi / 2;
        return false;
    }
    *angle = Angle(a, b);
    return true;
}

// Only the ratio of the two dot products matters, so u and v should have equal length or the angle
// is skewed. The part of d outside their plane has no effect when u and v are at right angles to
// d's remainder.
double FbxGeomDir3::AngleInFrame(const FbxGeomDir3& d, const FbxGeomVec3& u,
                                 const FbxGeomVec3& v, bool positive) {
    if (!d.valid) return 0.0;
    double angle = std::atan2(FbxGeomVec3::Dot(d, v), FbxGeomVec3::Dot(d, u));
    // atan2 answers within [-pi, pi]. A direction along -v gives -pi / 2, which becomes 3 pi / 2
    // here.
    if (positive && angle < 0.0) angle += 2 * std::numbers::pi;
    return angle;
}

// The tolerance is a cosine, close to 1, and the absolute value lets opposite directions count as
// parallel. In Perpendicular it is a small number near 0 instead, so the two must not share a
// constant.
bool FbxGeomDir3::Parallel(const FbxGeomDir3& a, const FbxGeomDir3& b, double tolerance) {
    return a.valid && b.valid && std::fabs(FbxGeomVec3::Dot(a, b)) >= tolerance;
}

bool FbxGeomDir3::Perpendicular(const FbxGeomDir3& a, const FbxGeomDir3& b, double tolerance) {
    return a.valid && b.valid && std::fabs(FbxGeomVec3::Dot(a, b)) <= tolerance;
}

// Splits p into a part along a, which the turn leaves alone, and a part across it, which is turned
// in its own plane. With a = z, p = (1, 0, 2) and a quarter turn, along is (0, 0, 2), across
// becomes (0, 1, 0) and the result is (0, 1, 2).
FbxGeomVec3 FbxGeomDir3::RotateVector(const FbxGeomVec3& p, const FbxGeomDir3& a, double angle) {
    if (!a.valid) return p;
    const FbxGeomVec3 along = FbxGeomVec3::Scaled(FbxGeomVec3::Dot(p, a), a);
    const FbxGeomVec3 across = FbxGeomVec3::Difference(p, along);
    return FbxGeomVec3::Sum(
        FbxGeomVec3::Sum(along, FbxGeomVec3::Scaled(std::cos(angle), across)),
        FbxGeomVec3::Scaled(std::sin(angle), FbxGeomVec3::Cross(a, across)));
}

FbxGeomDir3 FbxGeomDir3::Interpolate(const FbxGeomDir3& a, const FbxGeomDir3& b, double f) {
    if (!a.valid || !b.valid) return a;
    const double angle = Angle(a, b);
    FbxGeomDir3 axis = FromVec3(FbxGeomVec3::Cross(a, b));
    // The cross product vanishes both for equal and for opposite directions; the angle tells them
    // apart. Equal ones need no turn. Opposite ones leave the axis open, so one perpendicular to a
    // is picked: from (1, 0, 0) it is (0, 0, -1), and f = 0.5 gives (0, -1, 0).
    if (!axis.valid) {
        if (angle <= std::numbers::pi / 2) return a;
        axis = FromVec3(FbxGeomVec3::Perpendicular(a.AsVec3()));
    }
    // The angle grows evenly with f, and an f outside [0, 1] turns beyond the ends. FromVec3
    // removes the rounding drift in length.
    return FromVec3(RotateVector(a.AsVec3(), axis, f * angle));
}

// Direction and length are blended separately, so the vector does not shorten midway as a straight
// blend would. Between (2, 0, 0) and (0, 4, 0) at f = 0.5 the result has length 3 at 45 degrees.
FbxGeomVec3 FbxGeomDir3::InterpolateVectors(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                            double f) {
    const FbxGeomDir3 direction = Interpolate(FromVec3(a), FromVec3(b), f);
    const double length = (1.0 - f) * FbxGeomVec3::Length(a) + f * FbxGeomVec3::Length(b);
    return FbxGeomVec3::Scaled(length, direction);
}

FbxGeomVec2 FbxGeomLine2::PointAt(const FbxGeomLine2& line, double t) {
    return FbxGeomVec2::Sum(line.origin, FbxGeomVec2::Scaled(t, line.delta));
}

FbxGeomVec2 FbxGeomLine2::ClosestPointClamped(const FbxGeomVec2& p, const FbxGeomLine2& line,
                                              double lo, double hi, double* parameter) {
    // A delta too short to project on gives parameter 0, which is still clamped, so the reported
    // parameter stays within [lo, hi].
    const double t = Clamped(
        FbxGeomVec2::ProjectionParameter(FbxGeomVec2::Difference(p, line.origin), line.delta), lo,
        hi);
    if (parameter != nullptr) *parameter = t;
    return PointAt(line, t);
}

FbxGeomVec3 FbxGeomLine3::ClosestPointClamped(const FbxGeomVec3& p, const FbxGeomLine3& line,
                                              double lo, double hi, double* parameter) {
    const double t = Clamped(ParameterOf(p, line), lo, hi);
    if (parameter != nullptr) *parameter = t;
    return PointAt(line, t);
}

FbxGeomLine3 FbxGeomLine3::Translated(const FbxGeomLine3& line, const FbxGeomVec3& offset) {
    return {FbxGeomVec3::Sum(line.origin, offset), line.direction};
}

// Compares the stored numbers exactly: the same line in space with another origin or a rescaled
// direction is unequal.
bool FbxGeomLine3::Equals(const FbxGeomLine3& a, const FbxGeomLine3& b) {
    return FbxGeomVec3::Equals(a.origin, b.origin) && FbxGeomVec3::Equals(a.direction, b.direction);
}

FbxGeomVec3 FbxGeomAxis3::Foot(const FbxGeomVec3& p, const FbxGeomAxis3& axis,
                               double* parameter) {
    // No division is needed because the direction has unit length. An invalid direction gives t =
    // 0 and hence the origin.
    const double t = FbxGeomVec3::Dot(FbxGeomVec3::Difference(p, axis.origin), axis.direction);
    if (parameter != nullptr) *parameter = t;
    return FbxGeomVec3::Sum(axis.origin, FbxGeomVec3::Scaled(t, axis.direction));
}

// Once the directions are parallel, a single point of b near a is enough to place the whole axis.
// Axes running opposite ways also coincide.
bool FbxGeomAxis3::Coincide(const FbxGeomAxis3& a, const FbxGeomAxis3& b) {
    return FbxGeomDir3::Parallel(a.direction, b.direction, FbxGeomAngleCos) &&
           Distance(b.origin, a) < FbxGeomZeroTolerance;
}

FbxGeomAxis3 FbxGeomAxis3::Translated(const FbxGeomAxis3& axis, const FbxGeomVec3& offset) {
    return {FbxGeomVec3::Sum(axis.origin, offset), axis.direction};
}

bool FbxGeomAxis3::Equals(const FbxGeomAxis3& a, const FbxGeomAxis3& b) {
    return FbxGeomVec3::Equals(a.origin, b.origin) &&
           FbxGeomVec3::Equals(a.direction.AsVec3(), b.direction.AsVec3()) &&
           a.direction.valid == b.direction.valid;
}

}  // namespace rezida
