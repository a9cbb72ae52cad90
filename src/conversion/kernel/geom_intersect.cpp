#include "conversion/kernel/geom_intersect.h"

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_line.h"

namespace rezida {

bool FbxGeomSegmentsIntersect2(const FbxGeomVec2& a0, const FbxGeomVec2& a1,
                               const FbxGeomVec2& b0, const FbxGeomVec2& b1, double tolerance,
                               FbxGeomSegmentHit* hit) {
    hit->t = -1.0;
    hit->pointValid = false;
    const FbxGeomLine3 lineA =
        FbxGeomLine3::FromPoints(FbxGeomVec3::FromVec2(a0), FbxGeomVec3::FromVec2(a1));
    const FbxGeomLine3 lineB =
        FbxGeomLine3::FromPoints(FbxGeomVec3::FromVec2(b0), FbxGeomVec3::FromVec2(b1));
    const FbxGeomAxis3 axisA = FbxGeomAxis3::FromLine(lineA);
    const FbxGeomAxis3 axisB = FbxGeomAxis3::FromLine(lineB);
    if (!axisA.direction.valid || !axisB.direction.valid) return false;

    double s0 = 0.0;
    double s1 = 0.0;
    const FbxGeomVec3 b0Lifted = FbxGeomVec3::FromVec2(b0);
    const FbxGeomVec3 b1Lifted = FbxGeomVec3::FromVec2(b1);
    const FbxGeomVec3 foot0 = FbxGeomLine3::ClosestPoint(b0Lifted, lineA, &s0);
    const FbxGeomVec3 foot1 = FbxGeomLine3::ClosestPoint(b1Lifted, lineA, &s1);
    const double squaredTolerance = tolerance * tolerance;
    if (FbxGeomVec3::SquaredLength(FbxGeomVec3::Difference(b0Lifted, foot0)) < squaredTolerance &&
        FbxGeomVec3::SquaredLength(FbxGeomVec3::Difference(b1Lifted, foot1)) < squaredTolerance) {
        // Collinear: the segments meet where their parameter ranges on a
        // overlap by more than a touch.
        FbxGeomInterval range = FbxGeomInterval::FromValue(s0);
        FbxGeomInterval::Extend(range, s1);
        if (!FbxGeomInterval::Overlaps(FbxGeomInterval{0.0, 1.0}, range, 0.0)) return false;
        const double lo = range.lo > 0.0 ? range.lo : 0.0;
        const double hi = range.hi > 1.0 ? 1.0 : range.hi;
        if (hi - lo < 0.001) {
            const FbxGeomVec3 from = FbxGeomLine3::PointAt(lineA, lo);
            const FbxGeomVec3 to = FbxGeomLine3::PointAt(lineA, hi);
            if (FbxGeomVec3::EqualsWithin(from, to, tolerance)) {
                hit->point = {from.x, from.y};
                hit->pointValid = true;
            }
        }
        hit->t = lo;
        return true;
    }

    bool found = false;
    const FbxGeomVec3 meeting =
        FbxGeomAxis3::ClosestPointToAxis(axisA, axisB, FbxGeomAngleSinSquared, &found);
    if (!found) return false;
    hit->point = {meeting.x, meeting.y};
    hit->pointValid = true;
    const double ta = FbxGeomLine3::ParameterOf(meeting, lineA);
    const double tb = FbxGeomLine3::ParameterOf(meeting, lineB);
    const bool nearA = (ta < 0.0 && FbxGeomVec2::EqualsWithin(hit->point, a0, tolerance)) ||
                       (ta > 1.0 && FbxGeomVec2::EqualsWithin(hit->point, a1, tolerance));
    const bool nearB = (tb < 0.0 && FbxGeomVec2::EqualsWithin(hit->point, b0, tolerance)) ||
                       (tb > 1.0 && FbxGeomVec2::EqualsWithin(hit->point, b1, tolerance));
    if ((!nearA && (ta < 0.0 || ta > 1.0)) || (!nearB && (tb < 0.0 || tb > 1.0))) return false;
    hit->t = ta;
    return true;
}

}  // namespace rezida
