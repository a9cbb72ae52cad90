/*
 * Pins the numbers that the geometry kernel promises at the edges of its tolerances: segment
 * intersection, segments against boxes, intervals, directions, lines, axes, planes and plane
 * frames. The two segment tests are tables run by one loop, so a new case is a new row. Much of
 * the rest feeds in input that is too short, parallel or empty, and fixes the fallback value that
 * comes back. The tests share no state, but within a test the variables for results such as found
 * are used again, so each check belongs right after its call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_intersect.h"
#include "conversion/kernel/geom_line.h"

namespace rezida {
namespace {

TEST(GeomKernelTest, ToleranceConstants) {
    EXPECT_EQ(FbxGeomZeroTolerance, 1e-12);
    EXPECT_EQ(FbxGeomZeroToleranceSquared, 1e-24);
    // The angle tolerance is 1e-5 degrees in radians: 1e-5 * pi / 180 = 1.745e-7. The squared sine
    // below is practically its square, 3.046e-14.
    EXPECT_DOUBLE_EQ(FbxGeomAngleTolerance, 1.7453292519943297e-7);
    EXPECT_NEAR(FbxGeomAngleSinSquared, 3.0461741978670860e-14, 1e-26);
    // The cosine is about 1 - 1.5e-14, very close to 1 but still a separate double. Were it
    // rounded to 1, unit directions whose dot product comes out just below 1 would fail a parallel
    // test.
    EXPECT_LT(FbxGeomAngleCos, 1.0);
    EXPECT_GT(FbxGeomAngleCos, 1.0 - 1e-13);
}

TEST(GeomKernelTest, SegmentIntersectionCases) {
    struct Case {
        const char* name;
        FbxGeomVec2 a0, a1, b0, b1;
        bool meets;
        double t;  // checked when meets
        bool pointValid;
        FbxGeomVec2 point;  // checked when pointValid
    };
    // NaN in the t column marks rows where t is not checked. It has to be found with isnan, as NaN
    // equals nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The tolerance is a distance, 1e-6. An end 5e-7 short of the other segment still meets it,
    // with t just above 1; an end 0.001 short does not. For a collinear overlap t is where the
    // overlap starts, 1 / 2 = 0.5. An overlap of 1e-9 shrinks to a point, while segments that just
    // touch end to end do not meet. The row with the small angle tilts by 1e-8 / 3 radians, far
    // below the angle tolerance, and counts as parallel. A t of -1 stands for no intersection.
    const Case cases[] = {
        {"crossing interiors", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5, true, {1, 1}},
        {"meeting at an end", {0, 0}, {1, 0}, {1, -1}, {1, 1}, true, 1.0, true, {1, 0}},
        {"end short of the other segment by less than the tolerance",
         {0, 0}, {1 - 5e-7, 0}, {1, -1}, {1, 1}, true, 1.0 / (1 - 5e-7), true, {1, 0}},
        {"end short by more than the tolerance", {0, 0}, {0.999, 0}, {1, -1}, {1, 1}, false,
         nan, true, {1, 0}},
        {"zero length", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, -1, false, {}},
        {"length below 1e-12", {1, 1}, {1 + 1e-13, 1}, {0, 0}, {2, 2}, false, -1, false, {}},
        {"parallel one unit apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, -1, false, {}},
        {"angle below 1e-5 degrees", {0, 0}, {1, 0}, {-1, 1}, {2, 1 + 1e-8}, false, -1, false,
         {}},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, 0.5, false, {}},
        {"collinear end touch", {0, 0}, {1, 0}, {1, 0}, {2, 0}, false, -1, false, {}},
        {"collinear overlap shrinking to a point", {0, 0}, {1, 0}, {1 - 1e-9, 0}, {2, 0}, true,
         1 - 1e-9, true, {1 - 1e-9, 0}},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, -1, false, {}},
        {"crossing beyond both ends", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, nan, true,
         {1.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxGeomSegmentHit hit;
        EXPECT_EQ(FbxGeomSegmentsIntersect2(c.a0, c.a1, c.b0, c.b1, 1e-6, &hit), c.meets);
        if (!std::isnan(c.t)) {
            EXPECT_NEAR(hit.t, c.t, 1e-12);
        }
        // This is checked apart from the result, because neither follows from the other: a
        // collinear overlap meets without a single point, and lines crossing beyond the ends have
        // a point without meeting.
        EXPECT_EQ(hit.pointValid, c.pointValid);
        if (c.pointValid) {
            EXPECT_NEAR(hit.point.x, c.point.x, 1e-12);
            EXPECT_NEAR(hit.point.y, c.point.y, 1e-12);
        }
    }
}

TEST(GeomKernelTest, SegmentAgainstBox) {
    const FbxGeomBox2 box{0, 0, 2, 2};
    struct Case {
        FbxGeomVec2 p, q;
        int expected;
    };
    // The codes: 0 when both ends are beyond the same side, 1 when both are inside, 2 when one is,
    // 3 for a pass between opposite sides. 4 is left for other pairs of outside ends and does not
    // prove a real crossing: both rows with 4 touch the box at just one corner, (0, 0) and (2, 2).
    const Case cases[] = {
        {{-2, 0.5}, {-1, 1.5}, 0},  // both left
        {{0.5, 0.5}, {1.5, 1.5}, 1},
        {{0.5, 0.5}, {3, 3}, 2},
        {{-1, 1}, {3, 1}, 3},   // left to right inside the height
        {{1, -1}, {1, 3}, 3},   // below to above
        {{-1, 1}, {1, -1}, 4},  // left to below
        {{2, 2}, {2, 0}, 1},    // ends on the boundary are inside
        {{2, 1}, {5, 1}, 2},
        {{3, 3}, {4, 5}, 0},
        {{3, 1}, {1, 3}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FbxGeomBox2::ClassifySegment(box, c.p, c.q), c.expected)
            << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
    }
}

TEST(GeomKernelTest, BoxesAndIntervals) {
    FbxGeomBox2 box = FbxGeomBox2::FromPoint({1, 2});
    FbxGeomBox2::Extend(box, {-1, 5});
    FbxGeomBox2::Extend(box, {3, 0});
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.maxY, 5);
    // The centre is the middle of the sides, (-1 + 3) / 2 = 1 and (0 + 5) / 2 = 2.5, not the mean
    // of the points added.
    EXPECT_EQ(FbxGeomBox2::Centre(box).x, 1);
    EXPECT_EQ(FbxGeomBox2::Centre(box).y, 2.5);
    // Extending an empty box leaves it empty, so a box has to be started from its first point, as
    // above, and not from Empty().
    FbxGeomBox2 empty = FbxGeomBox2::Empty();
    FbxGeomBox2::Extend(empty, {0, 0});
    EXPECT_TRUE(empty.IsEmpty());

    FbxGeomInterval range = FbxGeomInterval::FromValue(2);
    FbxGeomInterval::Extend(range, -1);
    EXPECT_EQ(range.lo, -1);
    EXPECT_EQ(range.hi, 2);
    const FbxGeomInterval unit{0, 1};
    // Intervals that share just an end do not overlap at tolerance 0, on either side; 0.1 is
    // enough to join them. An empty interval on either side counts as overlapping.
    EXPECT_FALSE(FbxGeomInterval::Overlaps(unit, {1, 2}, 0));
    EXPECT_TRUE(FbxGeomInterval::Overlaps(unit, {1, 2}, 0.1));
    EXPECT_FALSE(FbxGeomInterval::Overlaps(unit, {-2, 0}, 0));
    EXPECT_TRUE(FbxGeomInterval::Overlaps(unit, {0.5, 0.6}, 0));
    EXPECT_TRUE(FbxGeomInterval::Overlaps(unit, FbxGeomInterval::Empty(), 0));
    EXPECT_TRUE(FbxGeomInterval::Overlaps(FbxGeomInterval::Empty(), {5, 6}, 0));
}

TEST(GeomKernelTest, DirectionsAndLines) {
    // Below a length of 1e-12 a direction is marked invalid and its components are set to 0, not
    // left at the input. 1e-11 is just long enough and is scaled to full unit length.
    const FbxGeomDir3 tiny = FbxGeomDir3::FromXyz(1e-13, 0, 0);
    EXPECT_FALSE(tiny.valid);
    EXPECT_EQ(tiny.x, 0);
    const FbxGeomDir3 small = FbxGeomDir3::FromXyz(1e-11, 0, 0);
    EXPECT_TRUE(small.valid);
    EXPECT_DOUBLE_EQ(small.x, 1);
    const FbxGeomDir3 d = FbxGeomDir3::FromVec3({3, 0, 4});
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    EXPECT_DOUBLE_EQ(d.z, 0.8);

    const FbxGeomLine3 shortLine{{1, 1, 0}, {1e-13, 0, 0}};
    // The line's direction is too short to divide by its squared length, so the parameter falls
    // back to 0.
    EXPECT_EQ(FbxGeomLine3::ParameterOf({5, 5, 0}, shortLine), 0);
    const FbxGeomLine3 line = FbxGeomLine3::FromPoints({0, 0, 0}, {2, 0, 0});
    double t = 0;
    // The direction keeps its length of 2, so t is a fraction of it: 1 * 2 / 4 = 0.5, and the foot
    // is at x = 1.
    const FbxGeomVec3 foot = FbxGeomLine3::ClosestPoint({1, 3, 0}, line, &t);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(foot.x, 1);
    EXPECT_EQ(foot.y, 0);

    const FbxGeomAxis3 axis = FbxGeomAxis3::FromPoints({0, 0, 0}, {0, 5, 0});
    // The position along the axis, 7, does not count: the distance is the root of 3^2 + 4^2. With
    // equal points the next axis has no direction, and the distance is taken to its origin: (0, 3,
    // 4), again 5.
    EXPECT_DOUBLE_EQ(FbxGeomAxis3::Distance({3, 7, 4}, axis), 5);
    const FbxGeomAxis3 point = FbxGeomAxis3::FromPoints({1, 1, 1}, {1, 1, 1});
    EXPECT_FALSE(point.direction.valid);
    EXPECT_DOUBLE_EQ(FbxGeomAxis3::Distance({1, 4, 5}, point), 5);

    // A line and a plane, and one parallel to it.
    const FbxGeomPlane3 plane = FbxGeomPlane3::FromPointNormal({0, 0, 2}, {0, 0, 1});
    // The constant is minus the dot product of normal and origin, so that normal * p + constant is
    // 0 on the plane.
    EXPECT_EQ(FbxGeomPlane3::Constant(plane), -2);
    bool found = false;
    const FbxGeomVec3 hit =
        FbxGeomLine3::IntersectPlane(FbxGeomLine3{{1, 1, 0}, {0, 0, 4}}, plane, 1e-12, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(hit.z, 2);
    // A line parallel to the plane gives its own origin back, a usable point but not a hit, so
    // found has to be read first.
    const FbxGeomVec3 miss =
        FbxGeomLine3::IntersectPlane(FbxGeomLine3{{1, 1, 0}, {1, 0, 0}}, plane, 1e-12, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(miss.x, 1);

    // Axes in one plane meet; parallel ones report the first origin.
    const FbxGeomAxis3 xAxis = FbxGeomAxis3::FromPoints({0, 0, 0}, {1, 0, 0});
    // The slanted axis starts at (3, -1) and rises 2 for each 1 in x, so it reaches y = 0 at x =
    // 3.5.
    const FbxGeomAxis3 slanted = FbxGeomAxis3::FromPoints({3, -1, 0}, {4, 1, 0});
    const FbxGeomVec3 meet =
        FbxGeomAxis3::ClosestPointToAxis(xAxis, slanted, FbxGeomAngleSinSquared, &found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(meet.x, 3.5, 1e-12);
    EXPECT_NEAR(meet.y, 0, 1e-12);
    const FbxGeomAxis3 parallel = FbxGeomAxis3::FromPoints({0, 2, 0}, {5, 2, 0});
    const FbxGeomVec3 none =
        FbxGeomAxis3::ClosestPointToAxis(xAxis, parallel, FbxGeomAngleSinSquared, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(none.x, 0);
}

TEST(GeomKernelTest, VectorsAndPlaneFrames) {
    const FbxGeomVec3 v{1, 2, 3};
    const FbxGeomVec3 p = FbxGeomVec3::Perpendicular(v);
    EXPECT_NEAR(FbxGeomVec3::Dot(p, v), 0, 1e-12);
    // Besides being at right angles, the result must stay well away from zero length, so that it
    // can be normalized. Its exact length is left open.
    EXPECT_GT(FbxGeomVec3::Length(p), 0.5);
    const FbxGeomVec3 points[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 3}};
    const FbxGeomVec3 centroid = FbxGeomVec3::Centroid(points, 3);
    EXPECT_EQ(centroid.x, 1);
    EXPECT_EQ(centroid.z, 1);
    EXPECT_TRUE(FbxGeomVec2::EqualsWithin({1, 1}, {1.5, 1}, 0.6));
    // The comparison is strict: a difference of 0 is not below a tolerance of 0, so even equal
    // points fail.
    EXPECT_FALSE(FbxGeomVec2::EqualsWithin({1, 1}, {1, 1}, 0));
    EXPECT_EQ(FbxGeomVec2::Distance({0, 0}, {3, 4}), 5);

    // The normal is u x v = (2, 0, 0) x (0, 0, 4) = (0, -8, 0), scaled to (0, -1, 0).
    const FbxGeomPlaneFrame3 frame = FbxGeomPlaneFrame3::FromAxes({1, 0, 0}, {2, 0, 0}, {0, 0, 4});
    EXPECT_TRUE(frame.normal.valid);
    EXPECT_EQ(frame.normal.y, -1);
    // Coordinates count in multiples of the axes from the origin (1, 0, 0): (5 - 1) / 2 = 2 and 2
    // / 4 = 0.5. The offset of 7 along the normal is lost, so PointAt returns the projected point.
    const FbxGeomVec2 c = FbxGeomPlaneFrame3::Coordinates(frame, {5, 7, 2});
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 0.5);
    const FbxGeomVec3 back = FbxGeomPlaneFrame3::PointAt(frame, c);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.z, 2);
    const FbxGeomPlaneFrame3 flat =
        FbxGeomPlaneFrame3::FromAxes({0, 0, 0}, {1, 0, 0}, {1e-13, 0, 0});
    // The second axis is too short to divide by, so the coordinate along it is 0.
    EXPECT_EQ(FbxGeomPlaneFrame3::Coordinates(flat, {3, 3, 3}).y, 0);
}

}  // namespace
}  // namespace rezida
