// The kernel's operation families besides those the triangulator calls.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_intersect.h"
#include "conversion/kernel/geom_line.h"

namespace rezida {
namespace {

constexpr double kPi = std::numbers::pi;

// Compares component by component, so a failure names the axis that is off. The default of 1e-12
// leaves room for rounding in sines, cosines and square roots.
void ExpectNear(const FbxGeomVec3& a, const FbxGeomVec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GeomFamiliesTest, VectorFamiliesOverEveryType) {
    const FbxGeomVec4 a{1, 2, 3, 4};
    const FbxGeomVec4 b{3, 2, 1, 0};
    // The midpoint covers all four components, so w is averaged like the rest: (4 + 0) / 2 = 2.
    const FbxGeomVec4 mid = FbxGeomMidpoint(a, b);
    EXPECT_EQ(mid.x, 2);
    EXPECT_EQ(mid.w, 2);
    const FbxGeomVec3f fa{1, 0, 0};
    const FbxGeomVec3f fb{0, 1, 0};
    // The scalars go with the vector that follows them: 2 * (1, 0, 0) + 3 * (0, 1, 0) = (2, 3, 0).
    // These values are exact in float, so plain equality holds.
    const FbxGeomVec3f combined = FbxGeomAffineCombination(2.0, fa, 3.0, fb);
    EXPECT_EQ(combined.x, 2.0f);
    EXPECT_EQ(combined.y, 3.0f);
    EXPECT_EQ(FbxGeomVec3f::Cross(fa, fb).z, 1.0f);
    EXPECT_EQ(FbxGeomVec3f::Distance(fa, fb), std::sqrt(2.0f));
    EXPECT_EQ(FbxGeomVec2f::SquaredDistance({0, 0}, {3, 4}), 25.0f);
    const FbxGeomVec2 points[3] = {{0, 0}, {4, 0}, {2, 6}};
    const double weights[3] = {0.5, 0.25, 0.25};
    // x is 0 * 0.5 + 4 * 0.25 + 2 * 0.25 = 1.5 and y is 6 * 0.25 = 1.5. The weights are powers of
    // two, so nothing is rounded.
    const FbxGeomVec2 weighted = FbxGeomWeightedSum(points, weights, 3);
    EXPECT_EQ(weighted.x, 1.5);
    EXPECT_EQ(weighted.y, 1.5);
    EXPECT_EQ(FbxGeomWeightedSum(points, weights, 0).x, 0);  // n below 1 counts as 1
    const FbxGeomVec2 centroid = FbxGeomCentroid(points, 3);
    EXPECT_EQ(centroid.x, 2);
    EXPECT_EQ(centroid.y, 2);

    EXPECT_DOUBLE_EQ(FbxGeomDegreesToRadians(180), kPi);
    EXPECT_DOUBLE_EQ(FbxGeomRadiansToDegrees(kPi / 2), 90);
    EXPECT_EQ(FbxGeomMax3(1, 5, 3), 5);
    EXPECT_EQ(FbxGeomMin4(4, 2, 8, 3), 2);
    EXPECT_EQ(FbxGeomMax4(4, 2, 8, 3), 8);
    EXPECT_EQ(FbxGeomMin3(4, 2, 8), 2);

    FbxGeomVec2 v{3, 4};
    EXPECT_TRUE(FbxGeomVec2::Normalize(v));
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    // A length of 1e-13 is below the zero tolerance of 1e-12. Normalize then returns false and
    // leaves the vector as it was, so a caller that skips the result goes on with an unnormalized
    // vector.
    FbxGeomVec2 tiny{1e-13, 0};
    EXPECT_FALSE(FbxGeomVec2::Normalize(tiny));
    EXPECT_EQ(tiny.x, 1e-13);
    EXPECT_EQ(FbxGeomVec2::Perpendicular({1, 2}).x, -2);
    // The parameter is the dot product over the squared length of the second vector: (2 * 4 + 2 *
    // 0) / 16 = 0.5. It counts in multiples of that vector, not in units of length.
    EXPECT_EQ(FbxGeomVec2::ProjectionParameter({2, 2}, {4, 0}), 0.5);
    // A vector too short to project on gives 0 instead of a division by about 1e-26.
    EXPECT_EQ(FbxGeomVec2::ProjectionParameter({2, 2}, {1e-13, 0}), 0);
    EXPECT_EQ(FbxGeomVec3::Divided({2, 4, 6}, 2).z, 3);
    EXPECT_EQ(FbxGeomVec3::Negated({2, 4, 6}).y, -4);
    // NaN is unequal to itself, so two vectors with the same NaN component do not count as equal.
    EXPECT_FALSE(FbxGeomVec3::Equals({std::nan(""), 0, 0}, {std::nan(""), 0, 0}));
    // The conversion divides by w: (2, 4, 6) / 2 = (1, 2, 3).
    ExpectNear(FbxGeomVec3FromVec4({2, 4, 6, 2}), {1, 2, 3});
}

TEST(GeomFamiliesTest, Directions) {
    const FbxGeomDir3 x = FbxGeomDir3::FromXyz(1, 0, 0);
    const FbxGeomDir3 y = FbxGeomDir3::FromXyz(0, 1, 0);
    // A default-constructed direction is invalid. It serves below to pin what each operation gives
    // when it has no direction to work with.
    const FbxGeomDir3 invalid;
    EXPECT_DOUBLE_EQ(FbxGeomDir3::Angle(x, y), kPi / 2);
    double angle = 0;
    // The angle is written even when the call returns false: it was 0 before and reads pi / 2
    // after. Callers have to look at the return value, since pi / 2 is also a genuine angle.
    EXPECT_FALSE(FbxGeomDir3::AngleIfValid(x, invalid, &angle));
    EXPECT_DOUBLE_EQ(angle, kPi / 2);
    EXPECT_TRUE(FbxGeomDir3::AngleIfValid(x, FbxGeomDir3::Negated(x), &angle));
    EXPECT_DOUBLE_EQ(angle, kPi);
    const FbxGeomDir3 down = FbxGeomDir3::FromXyz(0, -1, 0);
    // The angle is measured from the first axis towards the second, so (0, -1, 0) lies at -pi / 2.
    // With the last argument true the range starts at 0 instead, and the same direction reads -pi
    // / 2 + 2 pi = 1.5 pi.
    EXPECT_DOUBLE_EQ(FbxGeomDir3::AngleInFrame(down, {1, 0, 0}, {0, 1, 0}, false), -kPi / 2);
    EXPECT_DOUBLE_EQ(FbxGeomDir3::AngleInFrame(down, {1, 0, 0}, {0, 1, 0}, true), 1.5 * kPi);
    EXPECT_EQ(FbxGeomDir3::AngleInFrame(invalid, {1, 0, 0}, {0, 1, 0}, true), 0);
    // Opposite directions count as parallel, so the sign of the cosine is left out: the dot
    // product here is -1.
    EXPECT_TRUE(FbxGeomDir3::Parallel(x, FbxGeomDir3::Negated(x), FbxGeomAngleCos));
    // An invalid direction is parallel to nothing, even with the loosest cosine limit of 0.
    EXPECT_FALSE(FbxGeomDir3::Parallel(x, invalid, 0));
    EXPECT_TRUE(FbxGeomDir3::Perpendicular(x, y, 1e-12));
    // A quarter turn about z takes (1, 0) to (0, 1), while the part along the axis, 5, stays.
    ExpectNear(FbxGeomDir3::RotateVector({1, 0, 5}, FbxGeomDir3::FromXyz(0, 0, 1), kPi / 2),
               {0, 1, 5});
    // Without a valid axis there is nothing to turn about, and the vector comes back unchanged.
    ExpectNear(FbxGeomDir3::RotateVector({1, 2, 3}, invalid, 1), {1, 2, 3});
    // Halfway between x and y is the 45 degree direction, and it has unit length: both components
    // are the square root of 0.5, not 0.5.
    const FbxGeomDir3 halfway = FbxGeomDir3::Interpolate(x, y, 0.5);
    ExpectNear(halfway.AsVec3(), {std::sqrt(0.5), std::sqrt(0.5), 0});
    // Opposite directions turn about x's perpendicular.
    const FbxGeomDir3 across = FbxGeomDir3::Interpolate(x, FbxGeomDir3::Negated(x), 0.5);
    // Opposite directions fix no plane of rotation, so just the right angle to x is checked and
    // not which perpendicular was taken.
    EXPECT_NEAR(FbxGeomVec3::Dot(across, x), 0, 1e-12);
    EXPECT_EQ(FbxGeomDir3::Interpolate(invalid, x, 0.5).valid, false);
    // The length is interpolated apart from the direction: halfway between 2 and 4 it is 3. A
    // plain average of the vectors, (1, 2, 0), would have a length of about 2.24.
    const FbxGeomVec3 grown = FbxGeomDir3::InterpolateVectors({2, 0, 0}, {0, 4, 0}, 0.5);
    EXPECT_NEAR(FbxGeomVec3::Length(grown), 3, 1e-12);
    EXPECT_TRUE(FbxGeomDir3::Copy(x).valid);
}

TEST(GeomFamiliesTest, LinesPlanesAndFrames) {
    double t = 0;
    // A line is an origin and a direction, and t counts in multiples of that direction. For (5, 1)
    // the free parameter is 5 * 2 / 4 = 2.5, which is clamped to 1 and gives the point (2, 0).
    const FbxGeomVec2 clamped =
        FbxGeomLine2::ClosestPointClamped({5, 1}, {{0, 0}, {2, 0}}, 0, 1, &t);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(clamped.x, 2);
    // Here the free parameter is -5 * 2 / 4 = -2.5, so the lower limit 0 takes over.
    FbxGeomLine3::ClosestPointClamped({-5, 1, 0}, {{0, 0, 0}, {2, 0, 0}}, 0, 1, &t);
    EXPECT_EQ(t, 0);
    const FbxGeomAxis3 axis = FbxGeomAxis3::FromPoints({0, 0, 0}, {0, 0, 2});
    // An axis has a unit direction, so t is a distance. The foot lies at 7, although the two
    // points that made the axis are 2 apart; a line made from the same points would give 3.5.
    ExpectNear(FbxGeomAxis3::Foot({3, 3, 7}, axis, &t), {0, 0, 7});
    EXPECT_EQ(t, 7);
    // Coinciding is about the set of points: the second axis starts at z = 5 and runs the other
    // way, yet covers the same line. The next one is parallel but one unit off in y.
    EXPECT_TRUE(FbxGeomAxis3::Coincide(axis, FbxGeomAxis3::FromPoints({0, 0, 5}, {0, 0, -1})));
    EXPECT_FALSE(FbxGeomAxis3::Coincide(axis, FbxGeomAxis3::FromPoints({0, 1, 5}, {0, 1, -1})));
    EXPECT_TRUE(FbxGeomAxis3::Equals(FbxGeomAxis3::Translated(axis, {1, 0, 0}),
                                     FbxGeomAxis3::FromPoints({1, 0, 0}, {1, 0, 1})));
    EXPECT_TRUE(FbxGeomLine3::Equals(FbxGeomLine3::Translated({{0, 0, 0}, {1, 0, 0}}, {0, 2, 0}),
                                     {{0, 2, 0}, {1, 0, 0}}));

    // The normal is the cross product of the edges from the first point, (1, 0, 0) x (0, 1, 0) =
    // (0, 0, 1). Swapping the last two points would turn it over and change the sign of the
    // distances below.
    const FbxGeomPlane3 floor = FbxGeomPlane3::FromPoints({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    ExpectNear(floor.normal.AsVec3(), {0, 0, 1});
    EXPECT_EQ(FbxGeomPlane3::SignedDistance({5, 5, 4}, floor), 3);
    // The tolerance reaches below the plane: a distance of -1e-9 is still within 1e-6 and counts
    // as the positive side, while -1 in the next check does not.
    EXPECT_TRUE(FbxGeomPlane3::IsOnPositiveSide({0, 0, 1 - 1e-9}, floor, 1e-6));
    EXPECT_FALSE(FbxGeomPlane3::IsOnPositiveSide({0, 0, 0}, floor, 1e-6));
    ExpectNear(FbxGeomPlane3::ProjectPoint({5, 5, 4}, floor), {5, 5, 1});
    // A vector has no position, so the plane's height of 1 plays no part and just the component
    // along the normal is dropped.
    ExpectNear(FbxGeomPlane3::ProjectVector({1, 2, 3}, floor), {1, 2, 0});
    // Moving the plane within itself and reversing its normal leaves the same set of points, which
    // is what Coincide compares.
    EXPECT_TRUE(FbxGeomPlane3::Coincide(floor, FbxGeomPlane3::TurnedOver(
                                                   FbxGeomPlane3::Translated(floor, {4, 4, 0}))));
    // The normal is (0, 1, 0) x (0, 0, 1) = (1, 0, 0), which makes this the plane x = 2.
    const FbxGeomPlane3 wall = FbxGeomPlane3::FromPointAndVectors({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    FbxGeomAxis3 meet;
    ASSERT_TRUE(FbxGeomPlane3::Meet(floor, wall, &meet));
    // The common line is x = 2, z = 1, running along y. Its origin may lie anywhere on it and its
    // direction may point either way, so the checks use distances to both planes and the absolute
    // value of y.
    EXPECT_NEAR(FbxGeomPlane3::SignedDistance(meet.origin, floor), 0, 1e-12);
    EXPECT_NEAR(FbxGeomPlane3::SignedDistance(meet.origin, wall), 0, 1e-12);
    EXPECT_NEAR(std::fabs(meet.direction.y), 1, 1e-12);
    // Parallel planes share no line, so the call returns false. The origin's z still reads 1
    // afterwards, so it is not reset to zero.
    EXPECT_FALSE(FbxGeomPlane3::Meet(floor, FbxGeomPlane3::Translated(floor, {0, 0, 3}), &meet));
    EXPECT_EQ(meet.origin.z, 1);
    FbxGeomVec3 corner;
    ASSERT_TRUE(FbxGeomPlane3::Meet3(
        floor, wall, FbxGeomPlane3::FromPointNormal({0, -3, 0}, {0, 1, 0}), &corner));
    // Each plane fixes one coordinate: the wall x = 2, the third plane y = -3 and the floor z = 1.
    ExpectNear(corner, {2, -3, 1});
    FbxGeomAxis3 projected;
    // This axis is perpendicular to the floor and shrinks to a point there, which leaves no
    // direction for a projected axis. The slanted one below keeps a direction, and its origin
    // drops from z = 5 to z = 1.
    EXPECT_FALSE(FbxGeomPlane3::ProjectAxis(axis, floor, &projected));
    EXPECT_TRUE(FbxGeomPlane3::ProjectAxis(FbxGeomAxis3::FromPoints({0, 0, 5}, {1, 0, 6}), floor,
                                           &projected));
    ExpectNear(projected.origin, {0, 0, 1});

    // The third point just picks the side on which v lies. v is made perpendicular to u and takes
    // u's length: (1, 5, 0) becomes (0, 2, 0).
    const FbxGeomPlaneFrame3 frame = FbxGeomPlaneFrame3::FromPoints({0, 0, 0}, {2, 0, 0}, {1, 5, 0});
    ExpectNear(frame.v, {0, 2, 0});
    // With the last argument false, v keeps its own length. Only its part along u is removed, so
    // (1, 5, 0) becomes (0, 5, 0).
    const FbxGeomPlaneFrame3 kept =
        FbxGeomPlaneFrame3::Make({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, {1, 5, 0}, false);
    ExpectNear(kept.v, {0, 5, 0});
    EXPECT_TRUE(FbxGeomPlaneFrame3::EqualsWithin(
        frame, FbxGeomPlaneFrame3::Translated(frame, {1e-13, 0, 0})));
    EXPECT_FALSE(FbxGeomPlaneFrame3::Equals(frame, FbxGeomPlaneFrame3::TurnedOver(frame)));
    // Turning over reverses u, so the frame's coordinates along u change sign as well.
    EXPECT_EQ(FbxGeomPlaneFrame3::TurnedOver(frame).u.x, -2);
}

TEST(GeomFamiliesTest, BoxesAndIntervals) {
    // Empty boxes report -1, which sets them apart from flat boxes of measure 0. Area has to treat
    // them as a case of its own, because the product of two sizes of -1 would be 1.
    EXPECT_EQ(FbxGeomBox2::Size(FbxGeomBox2::Empty()).x, -1);
    EXPECT_EQ(FbxGeomBox2::Area(FbxGeomBox2::Empty()), -1);
    EXPECT_EQ(FbxGeomBox3::Volume(FbxGeomBox3::Empty()), -1);
    EXPECT_EQ(FbxGeomBox3::Volume(FbxGeomBox3::FromPoints({0, 0, 0}, {2, 3, 4})), 24);
    // The corners may come in either order; they are sorted per axis, which gives 2 * 3 = 6.
    EXPECT_EQ(FbxGeomBox2::Area(FbxGeomBox2::FromPoints({2, 3}, {0, 0})), 6);

    // Extending by an empty box empties; an empty receiver stays empty.
    FbxGeomBox2 box{0, 0, 1, 1};
    // The result also covers the space between the two boxes: 0..1 and 2..3 become 0..3 on both
    // axes.
    FbxGeomBox2Ops::ExtendBy(box, {2, 2, 3, 3});
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(box, {0, 0, 3, 3}));
    FbxGeomBox2Ops::ExtendBy(box, FbxGeomBox2::Empty());
    EXPECT_TRUE(box.IsEmpty());
    FbxGeomBox2Ops::ExtendBy(box, {0, 0, 1, 1});
    EXPECT_TRUE(box.IsEmpty());
    // Intersecting with an empty box changes nothing; an empty receiver
    // takes the argument.
    FbxGeomBox2Ops::Intersect(box, {0, 0, 2, 2});
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(box, {0, 0, 2, 2}));
    // Per axis the larger minimum and the smaller maximum are kept: x from max(0, 1) to min(2, 3),
    // y from max(0, -1) to min(2, 1).
    FbxGeomBox2Ops::Intersect(box, {1, -1, 3, 1});
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(box, {1, 0, 2, 1}));
    FbxGeomBox2Ops::Intersect(box, FbxGeomBox2::Empty());
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(box, {1, 0, 2, 1}));
    // Boxes missing by less than the tolerance give the gap between them.
    const FbxGeomBox2 gap = FbxGeomBox2Ops::IntersectWithin({0, 0, 1, 1}, {1.1, 0, 2, 1}, 0.5);
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(gap, {1, 0, 1.1, 1}));
    // A gap of 4 is beyond the tolerance. x then collapses to 0..0 while y keeps its overlap 0..1,
    // so a miss shows as a box without width.
    const FbxGeomBox2 far = FbxGeomBox2Ops::IntersectWithin({0, 0, 1, 1}, {5, 0, 6, 1}, 0.5);
    EXPECT_TRUE(FbxGeomBox2Ops::Equals(far, {0, 0, 0, 1}));

    const FbxGeomBox3 cube{0, 0, 0, 1, 1, 1};
    // The tolerance widens the box on its sides: 1.05 is within 1 + 0.1, and 1.2 is not.
    EXPECT_TRUE(FbxGeomBox3Ops::Contains(cube, FbxGeomVec3{1.05, 0.5, 0.5}, 0.1));
    EXPECT_FALSE(FbxGeomBox3Ops::Contains(cube, FbxGeomVec3{1.2, 0.5, 0.5}, 0.1));
    // An empty box as the container lets even a far point through, but as the box to be contained
    // it is refused. Swapping the arguments therefore changes the answer.
    EXPECT_TRUE(FbxGeomBox3Ops::Contains(FbxGeomBox3::Empty(), FbxGeomVec3{9, 9, 9}, 0));
    EXPECT_FALSE(FbxGeomBox3Ops::ContainsBox(cube, FbxGeomBox3::Empty(), 0));
    EXPECT_TRUE(FbxGeomBox3Ops::ContainsBox(cube, {0.2, 0.2, 0.2, 0.8, 0.8, 0.8}, 0));
    // An empty box counts as overlapping. Boxes that just share the face x = 1 do not, until a
    // tolerance above 0 is given.
    EXPECT_TRUE(FbxGeomBox3Ops::Overlaps(cube, FbxGeomBox3::Empty(), 0));
    EXPECT_FALSE(FbxGeomBox3Ops::Overlaps(cube, {1, 0, 0, 2, 1, 1}, 0));
    EXPECT_TRUE(FbxGeomBox3Ops::Overlaps(cube, {1, 0, 0, 2, 1, 1}, 0.01));
    // The distance is taken per axis to the nearest side: 4 - 1 = 3, 5 - 1 = 4 and 0 for z, which
    // is inside. Together they make 5. For an empty box the next check expects 0.
    EXPECT_DOUBLE_EQ(FbxGeomBox3Ops::Distance(cube, FbxGeomVec3{4, 5, 0.5}), 5);
    EXPECT_EQ(FbxGeomBox3Ops::Distance(FbxGeomBox3::Empty(), FbxGeomVec3{4, 5, 0.5}), 0);
    EXPECT_DOUBLE_EQ(FbxGeomBox2Ops::DistanceBetween({0, 0, 1, 1}, {4, 5, 6, 6}), 5);
    EXPECT_TRUE(FbxGeomBox2Ops::EqualsWithin({0, 0, 1, 1}, {0, 0, 1, 1 + 1e-9}, 1e-6));

    const FbxGeomInterval range{2, 5};
    EXPECT_EQ(FbxGeomInterval::Midpoint(range), 3.5);
    EXPECT_EQ(FbxGeomInterval::Length(range), 3);
    EXPECT_EQ(FbxGeomInterval::Length(FbxGeomInterval::Empty()), -1);
    // Beyond the end the distance is 7 - 5 = 2, and inside it is 0. Gap likewise measures 8 - 5 =
    // 3 between two intervals, and gives 0 when one of them is empty.
    EXPECT_EQ(FbxGeomInterval::Distance(range, 7), 2);
    EXPECT_EQ(FbxGeomInterval::Distance(range, 3), 0);
    EXPECT_EQ(FbxGeomInterval::Gap(range, {8, 9}), 3);
    EXPECT_EQ(FbxGeomInterval::Gap(range, FbxGeomInterval::Empty()), 0);
    EXPECT_TRUE(FbxGeomInterval::ContainsInterval(range, {3, 4}, 0));
}

TEST(GeomFamiliesTest, QuadraticRoots) {
    // a, b and c are the coefficients of a x^2 + b x + c. r0 and r1 are the expected roots in
    // rising order and are read only as far as the count goes.
    struct Case {
        double a, b, c;
        int count;
        double r0, r1;
    };
    // A double root counts as two equal roots, and with a = 0 the equation is linear and has one.
    // With a and b both 0 the count is 0. In the last row, subtracting two numbers near 1e8 would
    // lose the digits of the small root; dividing c by the large root keeps them: 1 / 1e8 = 1e-8.
    const Case cases[] = {
        {1, -3, 2, 2, 1, 2},
        {2, 0, -8, 2, -2, 2},       // no linear term
        {-2, 0, 8, 2, -2, 2},       // the same with both signs turned
        {1, 0, 4, 0, 0, 0},
        {1, 0, 0, 2, 0, 0},
        {0, 2, -4, 1, 2, 0},        // linear
        {0, 0, 3, 0, 0, 0},
        {1, 2, 5, 0, 0, 0},         // complex
        {1, -2, 1, 2, 1, 1},        // double root
        {1, -1e8, 1, 2, 1e-8, 1e8}, // no cancellation in the small root
    };
    for (const Case& c : cases) {
        double roots[2] = {0, 0};
        const int count = FbxGeomQuadraticRoots(c.a, c.b, c.c, roots);
        EXPECT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        if (count >= 1) {
            // The tolerance grows with the root: about 1e-12 for the root 1e-8, but about 1e-4 for
            // 1e8, where doubles lie further apart.
            EXPECT_NEAR(roots[0], c.r0, 1e-12 * (1 + std::fabs(c.r0)));
        }
        if (count == 2) {
            EXPECT_NEAR(roots[1], c.r1, 1e-12 * (1 + std::fabs(c.r1)));
        }
    }
}

TEST(GeomFamiliesTest, SolversAndTests) {
    // A line through a tilted circle's centre meets it twice, one tangent to
    // it once, one beside it not at all.
    const FbxGeomDir3 normal = FbxGeomDir3::FromXyz(1, 0, 0);
    double parameters[2];
    // The circle has radius 2 about (0, 0, 1) in the plane x = 0. The line has y = -5 + t, which
    // is -2 at t = 3 and 2 at t = 7. The nearer parameter comes first.
    ASSERT_EQ(FbxGeomLineMeetsCircle({{0, -5, 1}, {0, 1, 0}}, {0, 0, 1}, normal, 2, parameters),
              2);
    EXPECT_NEAR(parameters[0], 3, 1e-12);
    EXPECT_NEAR(parameters[1], 7, 1e-12);
    const FbxGeomDir3 up = FbxGeomDir3::FromXyz(0, 0, 1);
    // The line y = 2 touches the circle of radius 2 at x = 0, so t = 5 is reported once and not as
    // two equal roots. At y = 3 it passes outside.
    ASSERT_EQ(FbxGeomLineMeetsCircle({{-5, 2, 0}, {1, 0, 0}}, {0, 0, 0}, up, 2, parameters), 1);
    EXPECT_EQ(parameters[0], 5);
    EXPECT_EQ(FbxGeomLineMeetsCircle({{-5, 3, 0}, {1, 0, 0}}, {0, 0, 0}, up, 2, parameters), 0);

    const FbxGeomBox3 cube{0, 0, 0, 1, 1, 1};
    // x = -1 + t reaches the side x = 0 at t = 1 and the side x = 1 at t = 2.
    const FbxGeomInterval through = FbxGeomClipLineToBox({{-1, 0.5, 0.5}, {1, 0, 0}}, cube);
    EXPECT_NEAR(through.lo, 1, 1e-12);
    EXPECT_NEAR(through.hi, 2, 1e-12);
    // The line runs parallel to the y sides at y = 5, so no parameter brings it into the box and
    // the interval is empty.
    EXPECT_TRUE(FbxGeomClipLineToBox({{-1, 5, 0.5}, {1, 0, 0}}, cube).IsEmpty());

    const FbxGeomBox2 square{0, 0, 1, 1};
    // The last argument limits the line's parameter. The line enters the square at t = 1, which
    // lies in 0..10 but beyond 0..0.5.
    EXPECT_TRUE(FbxGeomLineHitsBox2({{-1, 0.5}, {1, 0}}, square, {0, 10}));
    EXPECT_FALSE(FbxGeomLineHitsBox2({{-1, 0.5}, {1, 0}}, square, {0, 0.5}));
    // Over the square's width, t = 1 to 2, y runs from -0.3 to -0.1 and stays below it. The
    // diagonal after it is at y = 3 to 4 while x is 0..1. Both are within reach of the square on
    // each axis alone, but not at the same t.
    EXPECT_FALSE(FbxGeomLineHitsBox2({{-1, -0.5}, {1, 0.2}}, square, {0, 10}));
    EXPECT_FALSE(FbxGeomLineHitsBox2({{-3, 0}, {1, 1}}, square, {-10, 10}));
    // An empty box counts as hit, though the same line misses the square above.
    EXPECT_TRUE(FbxGeomLineHitsBox2({{-3, 0}, {1, 1}}, FbxGeomBox2::Empty(), {0, 1}));

    FbxGeomLineCrossing crossing;
    ASSERT_TRUE(FbxGeomLinesCross2({{0, 0}, {2, 2}}, {{0, 2}, {2, -2}}, &crossing));
    EXPECT_DOUBLE_EQ(crossing.ta, 0.5);
    EXPECT_DOUBLE_EQ(crossing.tb, 0.5);
    EXPECT_TRUE(crossing.withinBoth);
    // These lines cross at (2, 2), where both parameters are 2. The call still returns true,
    // because it is about whole lines; withinBoth tells that the crossing lies past the ends.
    ASSERT_TRUE(FbxGeomLinesCross2({{0, 0}, {1, 1}}, {{0, 4}, {1, -1}}, &crossing));
    EXPECT_FALSE(crossing.withinBoth);
    EXPECT_FALSE(FbxGeomLinesCross2({{0, 0}, {1, 1}}, {{0, 4}, {2, 2}}, &crossing));

    double rayT = 0;
    double segmentT = 0;
    // The ray has x = t and meets the upright segment x = 3 halfway up. The segment's parameter
    // runs from its first point to its second.
    EXPECT_TRUE(FbxGeomRayHitsSegment2({0, 0}, {1, 0}, {3, -1}, {3, 1}, &rayT, &segmentT));
    EXPECT_DOUBLE_EQ(rayT, 3);
    EXPECT_DOUBLE_EQ(segmentT, 0.5);
    EXPECT_FALSE(FbxGeomRayHitsSegment2({0, 0}, {-1, 0}, {3, -1}, {3, 1}, &rayT, &segmentT));
    // The segment lies along the ray, which first reaches its near end (2, 0). That is the
    // segment's second point, so its parameter is 1.
    EXPECT_TRUE(FbxGeomRayHitsSegment2({0, 0}, {1, 0}, {5, 0}, {2, 0}, &rayT, &segmentT));
    EXPECT_DOUBLE_EQ(rayT, 2);
    EXPECT_DOUBLE_EQ(segmentT, 1);
    // On the ray's line but behind its start, beside it at y = 1, and a ray without direction:
    // none of these three is a hit.
    EXPECT_FALSE(FbxGeomRayHitsSegment2({0, 0}, {1, 0}, {-5, 0}, {-2, 0}, &rayT, &segmentT));
    EXPECT_FALSE(FbxGeomRayHitsSegment2({0, 0}, {1, 0}, {2, 1}, {5, 1}, &rayT, &segmentT));
    EXPECT_FALSE(FbxGeomRayHitsSegment2({0, 0}, {0, 0}, {2, 1}, {5, 1}, &rayT, &segmentT));

    const FbxGeomVec2f inside[3] = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.8f}};
    // The first edge lies on x + y = 2 and goes through the square's corner (1, 1). In the next
    // triangle it lies on x + y = 2.1 and misses, though the bounding boxes still overlap, so
    // comparing those alone is not enough.
    const FbxGeomVec2f corner[3] = {{1.5f, 0.5f}, {0.5f, 1.5f}, {2.0f, 2.0f}};
    const FbxGeomVec2f beyond[3] = {{1.6f, 0.5f}, {0.5f, 1.6f}, {2.0f, 2.0f}};
    // The square lies wholly inside this triangle: no corner of the triangle is in the square and
    // no edges cross.
    const FbxGeomVec2f around[3] = {{-5.0f, -5.0f}, {5.0f, -5.0f}, {0.0f, 5.0f}};
    EXPECT_TRUE(FbxGeomTriangleOverlapsBox2(inside, square));
    EXPECT_TRUE(FbxGeomTriangleOverlapsBox2(corner, square));  // touches the corner (1, 1)
    EXPECT_FALSE(FbxGeomTriangleOverlapsBox2(beyond, square));
    EXPECT_TRUE(FbxGeomTriangleOverlapsBox2(around, square));

    // Two ways to be degenerate: a side shorter than the tolerance, and long sides with the third
    // point just 1e-9 off the line through the other two.
    EXPECT_TRUE(FbxGeomIsDegenerateTriangle({0, 0, 0}, {0, 0, 1e-9}, {1, 0, 0}, 1e-6));
    EXPECT_TRUE(FbxGeomIsDegenerateTriangle({0, 0, 0}, {2, 0, 0}, {1, 1e-9, 0}, 1e-6));
    EXPECT_FALSE(FbxGeomIsDegenerateTriangle({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1e-6));
}

}  // namespace
}  // namespace rezida
