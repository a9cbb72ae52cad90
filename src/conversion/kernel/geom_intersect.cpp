/*
 * Finds where lines, rays and segments meet each other, circles and boxes, and tests triangles for
 * overlap and degeneracy. Results are mostly parameters along a line, with 0 at its origin and 1
 * one direction vector further on, so callers can limit a hit to a segment by checking for 0 to 1.
 * The functions keep no shared state and report through return values and output arguments, some
 * of which are written even when the answer is no. The circle test rests on the quadratic solver,
 * and the box clipping on the tolerant containment test of the box operations.
 */
#include "conversion/kernel/geom_intersect.h"

#include <cmath>

#include "conversion/kernel/geom_affine34.h"

namespace rezida {

// Decides first whether b lies along a's line, then otherwise intersects the two lines and checks
// the parameters. A miss past the ends returns false with t still -1, but the lines' meeting point
// is already stored in hit, so the return value must be read first.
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
    // A segment without a valid direction defines no line to project on, so it is rejected before
    // the parameters are computed.
    if (!axisA.direction.valid || !axisB.direction.valid) return false;

    double s0 = 0.0;
    double s1 = 0.0;
    const FbxGeomVec3 b0Lifted = FbxGeomVec3::FromVec2(b0);
    const FbxGeomVec3 b1Lifted = FbxGeomVec3::FromVec2(b1);
    const FbxGeomVec3 foot0 = FbxGeomLine3::ClosestPoint(b0Lifted, lineA, &s0);
    const FbxGeomVec3 foot1 = FbxGeomLine3::ClosestPoint(b1Lifted, lineA, &s1);
    const double squaredTolerance = tolerance * tolerance;
    // Both ends of b must lie close to a's line; one alone would also fit a segment that merely
    // starts on it. Squared lengths are compared with the squared tolerance.
    if (FbxGeomVec3::SquaredLength(FbxGeomVec3::Difference(b0Lifted, foot0)) < squaredTolerance &&
        FbxGeomVec3::SquaredLength(FbxGeomVec3::Difference(b1Lifted, foot1)) < squaredTolerance) {
        // Collinear: the segments meet where their parameter ranges on a
        // overlap by more than a touch.
        FbxGeomInterval range = FbxGeomInterval::FromValue(s0);
        // Extend orders the parameters, so b may run against a: s0 = 1.5 and s1 = 0.5 give [0.5,
        // 1.5], clipped below to [0.5, 1] with t = 0.5.
        FbxGeomInterval::Extend(range, s1);
        if (!FbxGeomInterval::Overlaps(FbxGeomInterval{0.0, 1.0}, range, 0.0)) return false;
        const double lo = range.lo > 0.0 ? range.lo : 0.0;
        const double hi = range.hi > 1.0 ? 1.0 : range.hi;
        // The limit is a fraction of a's length, so the ends are also compared by distance. A
        // point is stored only for such a very short overlap; a longer one reports just its start
        // in t.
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
    // An overshoot is forgiven when the meeting point is within tolerance of the end it passed.
    // With a 10 long and tolerance 0.01, ta = 1.0005 is 0.005 past a1 and counts; t is not
    // clamped, so it may lie slightly outside 0 to 1.
    const bool nearA = (ta < 0.0 && FbxGeomVec2::EqualsWithin(hit->point, a0, tolerance)) ||
                       (ta > 1.0 && FbxGeomVec2::EqualsWithin(hit->point, a1, tolerance));
    const bool nearB = (tb < 0.0 && FbxGeomVec2::EqualsWithin(hit->point, b0, tolerance)) ||
                       (tb > 1.0 && FbxGeomVec2::EqualsWithin(hit->point, b1, tolerance));
    if ((!nearA && (ta < 0.0 || ta > 1.0)) || (!nearB && (tb < 0.0 || tb > 1.0))) return false;
    hit->t = ta;
    return true;
}

// Solves a t^2 + b t + c = 0 and returns the number of roots written. Two roots come in ascending
// order, and a double root is returned as two equal values. With a result of 0 the array is left
// untouched.
int FbxGeomQuadraticRoots(double a, double b, double c, double roots[2]) {
    const double zero = FbxGeomZeroTolerance;
    if (std::fabs(a) < zero) {
        if (std::fabs(b) < zero) return 0;
        roots[0] = -c / b;
        return 1;
    }
    // With h = b / 2a the roots are h (-1 - r) and h (-1 + r), where r = sqrt(1 - k) and k = 4ac /
    // b^2. A vanishing h would break the division for k, hence the separate case.
    const double h = b / (2.0 * a);
    if (std::fabs(h * h * a) < zero) {
        // a t^2 + c = 0.
        if (std::fabs(c) < zero) {
            roots[0] = 0.0;
            roots[1] = 0.0;
            return 2;
        }
        // Real roots need c and a of opposite signs (c < 0 for a > 0).
        if (c / a >= 0.0) return 0;
        const double root = std::sqrt(-c / a);
        roots[0] = -root;
        roots[1] = root;
        return 2;
    }
    const double k = c / (h * h * a);
    if (1.0 - k < 0.0) return 0;
    // This factor is at most -1, so it can be divided by. The second root comes from the product
    // of the roots, c / a, which avoids subtracting nearly equal numbers. For a = 1, b = -3, c =
    // 2: h = -1.5, k = 8/9, the factor is -4/3, and the roots are 2 and 1.
    const double far = -1.0 - std::sqrt(1.0 - k);
    const double first = h * far;
    const double second = k * h / far;
    roots[0] = first < second ? first : second;
    roots[1] = first < second ? second : first;
    return 2;
}

// Returns 0, 1 or 2 meetings and writes both parameters for 1 as well, where they nearly coincide.
// They are handed back as parameters of the given line, which relies on the rigid move leaving
// them unchanged.
int FbxGeomLineMeetsCircle(const FbxGeomLine3& line, const FbxGeomVec3& centre,
                           const FbxGeomDir3& normal, double radius, double parameters[2]) {
    // The circle moved to the origin and turned into the xy plane.
    FbxGeomAffine34 toPlane;
    toPlane.RotateBeforeTaking(normal, FbxGeomDir3::FromXyz(0, 0, 1));
    toPlane.TranslateBefore(-centre.x, -centre.y, -centre.z);
    const FbxGeomLine3 moved = toPlane.TransformLine(line);
    // Coefficients of |origin + t direction|^2 = radius^2 in x and y. Origin (-5, 0), direction
    // (1, 0) and radius 3 give 1, -10 and 16, so t is 2 and 8. Since z is left out, the points lie
    // on the circle itself when the line lies in its plane.
    const double a = moved.direction.x * moved.direction.x + moved.direction.y * moved.direction.y;
    const double b = 2.0 * (moved.origin.x * moved.direction.x + moved.origin.y * moved.direction.y);
    const double c =
        moved.origin.x * moved.origin.x + moved.origin.y * moved.origin.y - radius * radius;
    double roots[2];
    if (FbxGeomQuadraticRoots(a, b, c, roots) != 2) return 0;
    parameters[0] = roots[0];
    parameters[1] = roots[1];
    return std::fabs(roots[1] - roots[0]) < FbxGeomZeroTolerance ? 1 : 2;
}

// Intersects the line with the six face planes and returns the parameter range spanned by the hits
// on the box. The line is unbounded, so parameters may be negative or above 1.
FbxGeomInterval FbxGeomClipLineToBox(const FbxGeomLine3& line, const FbxGeomBox3& box) {
    const FbxGeomPlane3 faces[6] = {
        {{0, 0, box.minZ}, FbxGeomDir3::FromXyz(0, 0, 1)},
        {{0, 0, box.maxZ}, FbxGeomDir3::FromXyz(0, 0, 1)},
        {{box.minX, 0, 0}, FbxGeomDir3::FromXyz(1, 0, 0)},
        {{box.maxX, 0, 0}, FbxGeomDir3::FromXyz(1, 0, 0)},
        {{0, box.minY, 0}, FbxGeomDir3::FromXyz(0, 1, 0)},
        {{0, box.maxY, 0}, FbxGeomDir3::FromXyz(0, 1, 0)},
    };
    FbxGeomInterval range = FbxGeomInterval::Empty();
    int hits = 0;
    for (const FbxGeomPlane3& face : faces) {
        bool found = false;
        const FbxGeomVec3 point =
            FbxGeomLine3::IntersectPlane(line, face, FbxGeomAngleSinSquared, &found);
        // A face's plane reaches beyond the box, so a hit counts only if it lies in the box,
        // within a small tolerance that keeps hits on the faces from being lost to rounding.
        if (!found || !FbxGeomBox3Ops::Contains(box, point, FbxGeomZeroTolerance)) continue;
        const double t = FbxGeomLine3::ParameterOf(point, line);
        // The first hit must seed the range, because Extend ignores an empty interval.
        if (hits++ == 0) {
            range = FbxGeomInterval::FromValue(t);
        } else {
            FbxGeomInterval::Extend(range, t);
        }
    }
    // A single hit bounds no stretch. For the unit cube and a line from (-1, 0.5, 0.5) along (1,
    // 0, 0), the two x faces give [1, 2].
    return hits < 2 ? FbxGeomInterval::Empty() : range;
}

bool FbxGeomLineHitsBox2(const FbxGeomLine2& line, const FbxGeomBox2& box,
                         const FbxGeomInterval& range) {
    if (box.IsEmpty()) return true;
    double entry = -HUGE_VAL;
    double exit = HUGE_VAL;
    const double origins[2] = {line.origin.x, line.origin.y};
    const double deltas[2] = {line.delta.x, line.delta.y};
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(deltas[i]) < FbxGeomZeroTolerance) continue;
        const FbxGeomInterval slab = box.Axis(i);
        const double t0 = (slab.lo - origins[i]) / deltas[i];
        const double t1 = (slab.hi - origins[i]) / deltas[i];
        // A negative delta makes t0 the larger value, so the pair is ordered first. The line is
        // inside the box from the latest entry to the earliest exit.
        entry = std::fmax(entry, std::fmin(t0, t1));
        exit = std::fmin(exit, std::fmax(t0, t1));
    }
    // The slabs' ranges must also meet each other.
    return entry <= exit && entry < range.hi && exit > range.lo;
}

// Returns true when the lines cross anywhere; withinBoth tells whether the crossing lies on both
// stretches from 0 to 1. The crossing is left unwritten for near-parallel lines.
bool FbxGeomLinesCross2(const FbxGeomLine2& a, const FbxGeomLine2& b,
                        FbxGeomLineCrossing* crossing) {
    const double determinant = a.delta.x * b.delta.y - a.delta.y * b.delta.x;
    if (std::fabs(determinant) < FbxGeomZeroTolerance) return false;
    const FbxGeomVec2 offset = FbxGeomVec2::Difference(b.origin, a.origin);
    // Cross products with one direction eliminate the other line's parameter. For a from (0, 0) by
    // (2, 0) and b from (1, -1) by (0, 2) the determinant is 4, and ta and tb are both 0.5.
    crossing->ta = (offset.x * b.delta.y - offset.y * b.delta.x) / determinant;
    crossing->tb = (offset.x * a.delta.y - offset.y * a.delta.x) / determinant;
    crossing->withinBoth = crossing->ta >= 0.0 && crossing->ta <= 1.0 && crossing->tb >= 0.0 &&
                           crossing->tb <= 1.0;
    return true;
}

bool FbxGeomRayHitsSegment2(const FbxGeomVec2& start, const FbxGeomVec2& direction,
                            const FbxGeomVec2& p, const FbxGeomVec2& q, double* rayParameter,
                            double* segmentParameter) {
    // A zero direction has no ray, and equal ends would make the division by tq - tp in the
    // parallel case fail.
    if (FbxGeomVec2::Length(direction) < FbxGeomZeroTolerance ||
        FbxGeomVec2::EqualsWithin(p, q, FbxGeomZeroTolerance)) {
        return false;
    }
    const FbxGeomVec2 segment = FbxGeomVec2::Difference(q, p);
    const FbxGeomVec2 toP = FbxGeomVec2::Difference(p, start);
    const double cross = direction.x * segment.y - direction.y * segment.x;
    if (std::fabs(cross) >= FbxGeomZeroTolerance) {
        // The ray parameter counts in lengths of direction, which need not be 1. Both outputs are
        // written even if the hit is then rejected as behind the start or off the segment.
        const double t = (toP.x * segment.y - toP.y * segment.x) / cross;
        const double s = (toP.x * direction.y - toP.y * direction.x) / cross;
        *rayParameter = t;
        *segmentParameter = s;
        return t >= 0.0 && s >= 0.0 && s <= 1.0;
    }
    // Parallel: only a segment on the ray's line can be met, at its nearest
    // end ahead of the start (or at the start when the segment covers it).
    const double offLine = toP.x * direction.y - toP.y * direction.x;
    // The cross product is the distance from the line times the length of direction, so scaling
    // the limit by that length compares a true distance.
    if (std::fabs(offLine) >= FbxGeomZeroTolerance * FbxGeomVec2::Length(direction)) return false;
    const double tp = FbxGeomVec2::ProjectionParameter(toP, direction);
    const double tq =
        FbxGeomVec2::ProjectionParameter(FbxGeomVec2::Difference(q, start), direction);
    if (tp < 0.0 && tq < 0.0) return false;
    // With tp = -1 and tq = 3 the start is covered, giving t = 0 and segment parameter 0.25; with
    // tp = 5 and tq = 2 the nearer end q gives t = 2 and 1.
    const double t = (tp < 0.0 || tq < 0.0) ? 0.0 : (tp < tq ? tp : tq);
    *rayParameter = t;
    *segmentParameter = (t - tp) / (tq - tp);
    return true;
}

// Looks for a separating axis in single precision: first the two box axes, then the three edge
// normals. Without a separating axis the shapes overlap, and mere contact counts as overlap.
bool FbxGeomTriangleOverlapsBox2(const FbxGeomVec2f (&triangle)[3], const FbxGeomBox2& box) {
    // The box axes.
    float lo[2] = {triangle[0].x, triangle[0].y};
    float hi[2] = {triangle[0].x, triangle[0].y};
    for (const FbxGeomVec2f& corner : triangle) {
        lo[0] = std::fmin(lo[0], corner.x);
        hi[0] = std::fmax(hi[0], corner.x);
        lo[1] = std::fmin(lo[1], corner.y);
        hi[1] = std::fmax(hi[1], corner.y);
    }
    if (hi[0] < static_cast<float>(box.minX) || lo[0] > static_cast<float>(box.maxX) ||
        hi[1] < static_cast<float>(box.minY) || lo[1] > static_cast<float>(box.maxY)) {
        return false;
    }
    // The edge normals: the box's corners all beyond one edge separate them.
    const FbxGeomVec2f corners[4] = {
        {static_cast<float>(box.minX), static_cast<float>(box.minY)},
        {static_cast<float>(box.maxX), static_cast<float>(box.minY)},
        {static_cast<float>(box.maxX), static_cast<float>(box.maxY)},
        {static_cast<float>(box.minX), static_cast<float>(box.maxY)}};
    for (int i = 0; i < 3; ++i) {
        const FbxGeomVec2f& a = triangle[i];
        const FbxGeomVec2f& b = triangle[(i + 1) % 3];
        const FbxGeomVec2f& opposite = triangle[(i + 2) % 3];
        const float nx = -(b.y - a.y);
        const float ny = b.x - a.x;
        // The third corner shows which side of the edge is inside, so the winding does not matter.
        const float inside = nx * (opposite.x - a.x) + ny * (opposite.y - a.y);
        bool separated = true;
        for (const FbxGeomVec2f& corner : corners) {
            const float side = nx * (corner.x - a.x) + ny * (corner.y - a.y);
            // One corner on the inner side or on the edge line rules this edge out. For the
            // triangle (0, 0), (1, 0), (0, 1) and the box from 0.8 to 1 on both axes, the slanted
            // edge gives inside = 1 and negative sides for all box corners, so it separates them.
            if (side * inside >= 0.0f) {
                separated = false;
                break;
            }
        }
        if (separated) return false;
    }
    return true;
}

bool FbxGeomIsDegenerateTriangle(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                 const FbxGeomVec3& c, double tolerance) {
    // Coinciding corners are caught here by absolute distance, before an axis is laid through two
    // of them.
    if (FbxGeomVec3::EqualsWithin(a, b, tolerance) || FbxGeomVec3::EqualsWithin(b, c, tolerance) ||
        FbxGeomVec3::EqualsWithin(c, a, tolerance)) {
        return true;
    }
    // The longest side and the corner facing it.
    const FbxGeomVec3* from = &a;
    const FbxGeomVec3* to = &b;
    const FbxGeomVec3* facing = &c;
    double longest = FbxGeomVec3::Distance(a, b);
    if (FbxGeomVec3::Distance(b, c) > longest) {
        longest = FbxGeomVec3::Distance(b, c);
        from = &b;
        to = &c;
        facing = &a;
    }
    if (FbxGeomVec3::Distance(c, a) > longest) {
        longest = FbxGeomVec3::Distance(c, a);
        from = &c;
        to = &a;
        facing = &b;
    }
    // The height over the longest side is the triangle's smallest, and it is judged relative to
    // that side: with length 10 and tolerance 0.01, a height of 0.05 is within 0.1 and counts as
    // degenerate.
    return FbxGeomAxis3::Distance(*facing, FbxGeomAxis3::FromPoints(*from, *to)) <=
           tolerance * longest;
}

}  // namespace rezida
