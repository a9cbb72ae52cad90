/*
 * Tests a polygon triangulator from three sides: small cases with pinned output, random polygons
 * judged by their properties, and pairs of runs compared with each other. The helpers turn points
 * and contours into element arrays, make the call and copy the success flag and triangle indexes
 * into an Outcome, which the tiling and soundness checks judge against the input points. Several
 * tests keep one triangulator through many calls, so state left behind by one polygon would show
 * in the next. Random inputs come from fixed seeds, so a failing round comes back on the next run.
 */
#include "conversion/triangulator/polygon_triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "mesh_invariants.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CheckMeshInvariants;
using testing::ForEachFailedAllocation;
using Points = std::vector<FbxGeomVec2>;
using Contours = std::vector<std::vector<int>>;

// The triangles are copied out whether the call succeeded or not, so a test can also check that a
// refused call leaves nothing in its output array.
struct Outcome {
    bool ok = false;
    std::vector<int> triangles;
};

// A failed push is reported with EXPECT_TRUE because gtest's ASSERT macros return without a value
// and cannot be used in a function that returns an array.
FbxElementArray PointArray(const Points& points) {
    FbxElementArray array(FbxPoint2ElementTraits);
    for (const FbxGeomVec2& p : points) EXPECT_TRUE(array.Push(p));
    return array;
}

FbxElementArray IntArray(const std::vector<int>& values) {
    FbxElementArray array(FbxInt32ElementTraits);
    for (int v : values) EXPECT_TRUE(array.Push(static_cast<std::int32_t>(v)));
    return array;
}

// Copies the Count() entries out as plain ints, so results compare with == and gtest prints them
// on a mismatch. An empty array gives an empty vector.
std::vector<int> ReadInts(const FbxElementArray& array) {
    const auto* data = array.DataAs<std::int32_t>();
    return std::vector<int>(data, data + array.Count());
}

// Flattens the contours into one index array and one array of lengths: {0,1,2,3,0} and {4,7,6,5,4}
// become ten indexes with lengths 5 and 5. A negative insertionStart stands for the number of
// points, so a start that is really negative has to be tested by calling Triangulate directly.
Outcome Triangulated(FbxPolygonTriangulator& triangulator, const Points& points, const Contours& contours,
            int insertionStart = -1, bool counterClockwise = true) {
    std::vector<int> indexes;
    std::vector<int> lengths;
    for (const std::vector<int>& contour : contours) {
        indexes.insert(indexes.end(), contour.begin(), contour.end());
        lengths.push_back(static_cast<int>(contour.size()));
    }
    const FbxElementArray p = PointArray(points);
    const FbxElementArray c = IntArray(indexes);
    const FbxElementArray l = IntArray(lengths);
    FbxElementArray t(FbxInt32ElementTraits);
    Outcome outcome;
    outcome.ok = triangulator.Triangulate(
        p, insertionStart < 0 ? static_cast<int>(points.size()) : insertionStart, c, l,
        counterClockwise, t);
    outcome.triangles = ReadInts(t);
    return outcome;
}

// Runs on a triangulator of its own, so the result owes nothing to earlier calls. Tests about
// reuse pass their triangulator in instead.
Outcome Triangulated(const Points& points, const Contours& contours, int insertionStart = -1) {
    FbxPolygonTriangulator triangulator;
    return Triangulated(triangulator, points, contours, insertionStart);
}

// The contour the mesh triangulation passes: 0, 1, ..., n-1, 0.
std::vector<int> Closed(int n) {
    // The first index is repeated at the end, so n corners give n + 1 entries: Closed(4) is 0, 1,
    // 2, 3, 0. Without the repeat the contour counts as open, and EdgeCases shows that an open one
    // cuts nothing away.
    std::vector<int> contour;
    for (int i = 0; i < n; ++i) contour.push_back(i);
    contour.push_back(0);
    return contour;
}

// Twice the signed area of the triangle o, a, b, positive when it turns counter-clockwise: (0,0),
// (1,0), (0,1) gives 1, and swapping the last two gives -1.
double Cross(const FbxGeomVec2& o, const FbxGeomVec2& a, const FbxGeomVec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Sums the cross products of neighbouring corners, the last one paired with the first by the
// modulo. The sign tells the winding: the unit square taken counter-clockwise sums to 2 and gives
// 1, taken clockwise it gives -1.
double PolygonArea(const Points& polygon) {
    double doubled = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const FbxGeomVec2& a = polygon[i];
        const FbxGeomVec2& b = polygon[(i + 1) % polygon.size()];
        doubled += a.x * b.y - b.x * a.y;
    }
    return doubled / 2;
}

// Even-odd test: counts the edges crossed by a ray from p towards larger x, and an odd count means
// inside. The index j trails i by one and starts at the last corner, so the closing edge is tested
// too.
bool InsidePolygon(const Points& polygon, const FbxGeomVec2& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const FbxGeomVec2& a = polygon[i];
        const FbxGeomVec2& b = polygon[j];
        // An edge counts when exactly one end lies above p.y. That skips horizontal edges, which
        // keeps the division from being by zero, and counts a corner level with p for just one of
        // two edges passing through it. For p = (1,1) in the square from (0,0) to (2,2), the side
        // at x = 2 flips the flag and the side at x = 0 does not.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// A simple counter-clockwise polygon must come out as n - 2 counter-clockwise
// triangles on its own vertices that tile it.
void ExpectTiles(const Points& polygon, const Outcome& outcome) {
    // The checks work together. Count, winding and total area could still be met by triangles that
    // overlap in one place and miss another, so each centroid is tested against the outline as
    // well. A failed ASSERT leaves this helper but not the test that called it.
    const int n = static_cast<int>(polygon.size());
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(static_cast<int>(outcome.triangles.size()), 3 * (n - 2));
    double area = 0;
    for (std::size_t t = 0; t < outcome.triangles.size(); t += 3) {
        const int i = outcome.triangles[t];
        const int j = outcome.triangles[t + 1];
        const int k = outcome.triangles[t + 2];
        // The indexes must be proved in range before they are used to read the polygon below.
        ASSERT_TRUE(i >= 0 && i < n && j >= 0 && j < n && k >= 0 && k < n);
        // Strictly greater than zero, so a triangle without area fails too. Polygons with repeated
        // or collinear corners therefore go through ExpectSoundOutcome instead.
        const double doubled = Cross(polygon[i], polygon[j], polygon[k]);
        EXPECT_GT(doubled, 0) << "triangle " << t / 3 << " is not counter-clockwise";
        area += doubled / 2;
        const FbxGeomVec2 centroid{(polygon[i].x + polygon[j].x + polygon[k].x) / 3,
                                   (polygon[i].y + polygon[j].y + polygon[k].y) / 3};
        EXPECT_TRUE(InsidePolygon(polygon, centroid)) << "triangle " << t / 3 << " lies outside";
    }
    const double expected = PolygonArea(polygon);
    // The tolerance scales with the area, since rounding in the sum grows with the size of the
    // coordinates.
    EXPECT_NEAR(area, expected, 1e-9 * std::fabs(expected));
}

// What every call must give: n - 2 triangles on the points, or false with
// nothing, or nothing for a degenerate set.
void ExpectSoundOutcome(const Points& points, const Outcome& outcome, bool degenerateAllowed) {
    // Accepts three outcomes: a refusal with an empty output, a success with an empty output if
    // the caller allows it, or a success with exactly n - 2 triangles whose indexes are in range.
    // It does not look at area or winding, so it also suits polygons that cross or touch
    // themselves.
    const int n = static_cast<int>(points.size());
    if (!outcome.ok) {
        EXPECT_TRUE(outcome.triangles.empty());
        return;
    }
    if (outcome.triangles.empty()) {
        EXPECT_TRUE(degenerateAllowed) << "success without triangles";
        return;
    }
    ASSERT_EQ(static_cast<int>(outcome.triangles.size()), 3 * (n - 2));
    for (int index : outcome.triangles) ASSERT_TRUE(index >= 0 && index < n);
}

// The lists pin the order in which points go in: first those from s upwards, then every fifth one
// below s, then the rest below s in turn. For n = 12 and s = 7 that is 7 to 11, then 0 and 5, then
// 1, 2, 3, 4 and 6. Passing -1 asks for the first index and a negative answer ends the walk.
TEST(PolygonTriangulatorTest, InsertionOrders) {
    auto order = [](int n, int s) {
        std::vector<int> indexes;
        for (int i = FbxPolygonTriangulator::NextInsertionIndex(n, s, -1); i >= 0;
             i = FbxPolygonTriangulator::NextInsertionIndex(n, s, i)) {
            indexes.push_back(i);
            // Stops a walk that would go round for ever, so a broken order fails the comparison
            // instead of hanging the test. The longest list expected here has 12 entries.
            if (indexes.size() > 100) break;
        }
        return indexes;
    };
    EXPECT_EQ(order(12, 12), (std::vector<int>{0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}));
    EXPECT_EQ(order(12, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(order(12, 7), (std::vector<int>{7, 8, 9, 10, 11, 0, 5, 1, 2, 3, 4, 6}));
    EXPECT_EQ(order(5, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(order(6, 6), (std::vector<int>{0, 5, 1, 2, 3, 4}));
    EXPECT_EQ(order(1, 1), (std::vector<int>{0}));
    EXPECT_TRUE(order(0, 0).empty());
}

TEST(PolygonTriangulatorTest, SuperTriangleOfAKnownBox) {
    const Points points = {{0, 0}, {6, 8}, {2, 5}};
    FbxGeomVec2 corners[3];
    // Centre (3, 4), radius 5 to the box's corner, b = 10.
    FbxPolygonTriangulator::ComputeSuperTriangle(points.data(), 3, true, corners);
    // The apex lies 2b above the centre, 4 + 20 = 24, and the base b below it, 4 - 10 = -6. Half
    // the base is b times the square root of 3, so the circle inscribed in this triangle has
    // radius 10, twice the distance to the box's corner.
    EXPECT_EQ(corners[0].x, 3);
    EXPECT_EQ(corners[0].y, 24);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the shortened root is part of what
    // is pinned: ten times the full square root of 3 differs by about 9e-12 and would fail.
    EXPECT_DOUBLE_EQ(corners[1].x, 3 - 17.32050807568);
    EXPECT_EQ(corners[1].y, -6);
    EXPECT_DOUBLE_EQ(corners[2].x, 3 + 17.32050807568);
    EXPECT_EQ(corners[2].y, -6);
    // Asking for the other winding swaps the two base corners, which makes the enclosing triangle
    // turn clockwise.
    FbxGeomVec2 mirrored[3];
    FbxPolygonTriangulator::ComputeSuperTriangle(points.data(), 3, false, mirrored);
    EXPECT_EQ(mirrored[1].x, corners[2].x);
    EXPECT_EQ(mirrored[2].x, corners[1].x);
}

TEST(PolygonTriangulatorTest, SideOfLineIsExactlyAntisymmetric) {
    // The codes are 1 for left of the directed line, 2 for right of it and 0 for on it.
    EXPECT_EQ(FbxPolygonTriangulator::SideOfLine({0, 1}, {0, 0}, {1, 0}), 1);
    EXPECT_EQ(FbxPolygonTriangulator::SideOfLine({0, -1}, {0, 0}, {1, 0}), 2);
    EXPECT_EQ(FbxPolygonTriangulator::SideOfLine({5, 0}, {0, 0}, {1, 0}), 0);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        const FbxGeomVec2 p{coordinate(random), coordinate(random)};
        const FbxGeomVec2 a{coordinate(random), coordinate(random)};
        // Nearly on the line, where rounding would decide without the rule.
        const FbxGeomVec2 b{a.x + (p.x - a.x) * 3.0, a.y + (p.y - a.y) * 3.0};
        // Two triangles that share an edge run along it in opposite directions, so both calls must
        // put the point on the same physical side. Swapping the ends exchanges 1 and 2, which 3 -
        // forward does, while 0 has to stay 0.
        const int forward = FbxPolygonTriangulator::SideOfLine(p, a, b);
        const int backward = FbxPolygonTriangulator::SideOfLine(p, b, a);
        EXPECT_EQ(forward == 0 ? 0 : 3 - forward, backward);
    }
}

// The first two points are the ends of the shared edge and the next two are the corners facing it.
// The edge must go when the angles at those corners add up to more than 180 degrees.
TEST(PolygonTriangulatorTest, EdgeLegality) {
    // A square's diagonal: both opposite angles right: legal either way.
    EXPECT_FALSE(FbxPolygonTriangulator::EdgeMustFlip({0, 0}, {1, 1}, {0, 1}, {1, 0}, true));
    EXPECT_FALSE(FbxPolygonTriangulator::EdgeMustFlip({1, 0}, {0, 1}, {1, 1}, {0, 0}, true));
    // A long diagonal of a flat rhombus sees two obtuse angles.
    EXPECT_TRUE(FbxPolygonTriangulator::EdgeMustFlip({0, 0}, {4, 0}, {2, 1}, {2, -1}, true));
    // The short diagonal of the same rhombus is seen at about 53 degrees from either side, 106 in
    // all, while the long one is seen at about 127 from either side, 254 in all. A flip must
    // therefore not be answered by a flip back.
    EXPECT_FALSE(FbxPolygonTriangulator::EdgeMustFlip({2, -1}, {2, 1}, {0, 0}, {4, 0}, true));
    // One obtuse and one acute angle: the sum decides.
    EXPECT_TRUE(FbxPolygonTriangulator::EdgeMustFlip({0, 0}, {4, 0}, {2, 0.5}, {2, -3}, true));
    // From (2,-3) the edge is seen at about 67 degrees. The corner (2,0.5) adds about 152, which
    // makes 219 and a flip; (2,1.9) adds about 93, which makes 160 and no flip, although that
    // angle is still obtuse.
    EXPECT_FALSE(FbxPolygonTriangulator::EdgeMustFlip({0, 0}, {4, 0}, {2, 1.9}, {2, -3}, true));
    // The circle through the first three points has its centre at (1,1) and a radius of about
    // 1.41. The centre itself gives a positive value and (3,3), about 2.83 away, a negative one.
    EXPECT_GT(FbxPolygonTriangulator::InCircle({0, 0}, {2, 0}, {0, 2}, {1, 1}), 0);
    EXPECT_LT(FbxPolygonTriangulator::InCircle({0, 0}, {2, 0}, {0, 2}, {3, 3}), 0);
}

TEST(PolygonTriangulatorTest, EdgeCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Points points;
        Contours contours;
        bool ok;
        std::vector<int> triangles;  // checked when not empty or when ok is false
        int triangleCount;           // -1: not checked
    };
    // Three points come back as 0, 1, 2 even when they are collinear or equal, while four or more
    // in that state give success without triangles. A coordinate that is not a number fails even
    // among three points, so that shortcut does not bypass the check. The open contour leaves the
    // whole hull of its five points: four hull corners and one inner point make 4 triangles, where
    // the closed polygon would have 3.
    const Case cases[] = {
        {"no points", {}, {}, true, {}, 0},
        {"two points", {{0, 0}, {1, 0}}, {{0, 1}}, true, {}, 0},
        {"three collinear points", {{0, 0}, {1, 0}, {2, 0}}, {Closed(3)}, true, {0, 1, 2}, 1},
        {"three equal points", {{1, 1}, {1, 1}, {1, 1}}, {}, true, {0, 1, 2}, 1},
        {"four equal points", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {Closed(4)}, true, {}, 0},
        {"two distinct points", {{1, 1}, {2, 1}, {1, 1}, {2, 1}}, {Closed(4)}, true, {}, 0},
        {"points within 1e-12 of a line",
         {{0, 0}, {1, 1e-13}, {2, 0}, {3, -1e-13}, {4, 0}}, {Closed(5)}, true, {}, 0},
        {"four points without contours", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, {}, true, {}, 4},
        {"kite along its Delaunay diagonal", {{0, 0}, {4, -1}, {5, 0}, {4, 1}}, {Closed(4)}, true,
         {}, 2},
        {"repeated contour entry", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 1, 1, 2, 3, 0}}, true,
         {}, 2},
        {"open contour removes nothing", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}},
         {{0, 1, 2, 3, 4}}, true, {}, 4},
        {"not finite", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, {Closed(4)}, false, {}, 0},
        {"infinite", {{0, 0}, {1, 0}, {1, 1}, {0, std::numeric_limits<double>::infinity()}},
         {Closed(4)}, false, {}, 0},
        {"not finite among three", {{0, 0}, {1, 0}, {nan, 1}}, {Closed(3)}, false, {}, 0},
        {"contour index past the points", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 4, 0}},
         false, {}, 0},
        {"negative contour index", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, -2, 3, 0}}, false,
         {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Triangulated(c.points, c.contours);
        EXPECT_EQ(outcome.ok, c.ok);
        // An empty list is not compared, so the rows that expect no output rely on a triangleCount
        // of 0 instead.
        if (!c.triangles.empty()) {
            EXPECT_EQ(outcome.triangles, c.triangles);
        }
        if (c.triangleCount >= 0) {
            EXPECT_EQ(static_cast<int>(outcome.triangles.size()), 3 * c.triangleCount);
        }
    }
}

TEST(PolygonTriangulatorTest, ArgumentsOutOfRangeFail) {
    FbxPolygonTriangulator triangulator;
    const FbxElementArray points = PointArray({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const FbxElementArray indexes = IntArray({0, 1, 2, 3, 0});
    // The array is given an entry before the first call, so finding it empty afterwards shows that
    // a refused call clears old contents.
    FbxElementArray triangles(FbxInt32ElementTraits);
    (void)triangles.Push(std::int32_t{9});
    // Lengths past the index array, a negative length, an insertion start
    // outside 0..n.
    EXPECT_FALSE(triangulator.Triangulate(points, 4, indexes, IntArray({6}), true, triangles));
    EXPECT_TRUE(triangles.IsEmpty());
    // The lengths 3 and -1 add up to 2, which fits in the five indexes, so a check of the sum
    // alone would let this pair through.
    EXPECT_FALSE(triangulator.Triangulate(points, 4, indexes, IntArray({3, -1}), true, triangles));
    EXPECT_FALSE(triangulator.Triangulate(points, 5, indexes, IntArray({5}), true, triangles));
    EXPECT_FALSE(triangulator.Triangulate(points, -1, indexes, IntArray({5}), true, triangles));
    // The start may lie anywhere from 0 to 4 here. The same triangulator and arrays work again
    // after four refusals, and four corners give two triangles, so six indexes.
    EXPECT_TRUE(triangulator.Triangulate(points, 2, indexes, IntArray({5}), true, triangles));
    EXPECT_EQ(triangles.Count(), 6);
}

TEST(PolygonTriangulatorTest, KiteAndSquare) {
    // The kite's short diagonal 1-3 is the Delaunay one.
    const Outcome kite = Triangulated({{0, 0}, {4, -1}, {5, 0}, {4, 1}}, {Closed(4)});
    // Seen from corner 1 or corner 3, the other diagonal 0-2 spans about 121 degrees, 242
    // together, so it cannot stay. With 1-3 as the shared edge, both triangles must contain both
    // of those corners.
    ASSERT_TRUE(kite.ok);
    for (std::size_t t = 0; t < kite.triangles.size(); t += 3) {
        const std::set<int> corners(kite.triangles.begin() + static_cast<long>(t),
                                    kite.triangles.begin() + static_cast<long>(t) + 3);
        EXPECT_TRUE(corners.count(1) && corners.count(3));
    }
    // The square keeps the diagonal 0-2 its insertion made: no flip between
    // two equally good ones.
    const Points square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Outcome first = Triangulated(square, {Closed(4)});
    ExpectTiles(square, first);
    // Pins the order of the triangles and the corner each one starts with, not just the diagonal,
    // so a change in how the output is written shows up here.
    EXPECT_EQ(first.triangles, (std::vector<int>{2, 3, 0, 2, 0, 1}));
}

// Memory given back between calls changes nothing the next call gives.
TEST(PolygonTriangulatorTest, ReleasedMemoryLeavesTheTriangulatorUsable) {
    const Points lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    FbxPolygonTriangulator triangulator;
    const Outcome before = Triangulated(triangulator, lShape, {Closed(6)});
    ASSERT_TRUE(before.ok);
    // Giving the memory back also empties the mesh. The second release further down has nothing
    // left to give back and must do no harm.
    triangulator.ReleaseMemory();
    EXPECT_EQ(triangulator.Mesh().FaceCount(), 0);
    EXPECT_EQ(triangulator.Mesh().VertexCount(), 0);
    triangulator.ReleaseMemory();
    const Outcome after = Triangulated(triangulator, lShape, {Closed(6)});
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.triangles, before.triangles);
    EXPECT_EQ(CheckMeshInvariants(triangulator.Mesh()), "");
}

// A large polygon gives back part of its work memory before the triangles
// are written; the triangulator must still answer the same for it and for
// the polygons after it.
TEST(PolygonTriangulatorTest, LargePolygonsLeaveTheTriangulatorUsable) {
    // The radius alternates between 10 and 7, so the corner count must be even for the pattern to
    // close without two equal neighbours.
    Points star;
    const int corners = 4400;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * 3.141592653589793 * i / corners;
        const double radius = i % 2 == 0 ? 10.0 : 7.0;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    const Points lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    FbxPolygonTriangulator triangulator;
    const Outcome first = Triangulated(triangulator, star, {Closed(corners)});
    // The centroid test walks the whole outline for each triangle, about 4398 times 4400 edge
    // tests here, so the cost grows with the square of the corner count.
    ExpectTiles(star, first);
    const Outcome small = Triangulated(triangulator, lShape, {Closed(6)});
    // Compared with a fresh triangulator, so leftovers from the large polygon would show as a
    // difference.
    EXPECT_EQ(small.triangles, Triangulated(lShape, {Closed(6)}).triangles);
    const Outcome again = Triangulated(triangulator, star, {Closed(corners)});
    EXPECT_EQ(again.triangles, first.triangles);
    EXPECT_EQ(CheckMeshInvariants(triangulator.Mesh()), "");
}

TEST(PolygonTriangulatorTest, ConcavePolygonsStayInside) {
    // The corner (1,1) is reflex. A triangulation that ignored the contour would fill the notch
    // beyond it, which the count and the centroid test both catch.
    const Points lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    ExpectTiles(lShape, Triangulated(lShape, {Closed(6)}));
    const Points comb = {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3},
                         {3, 3}, {3, 1}, {2, 1}, {2, 3}, {1, 3}, {1, 1}, {0, 1}};
    ExpectTiles(comb, Triangulated(comb, {Closed(14)}));
    // A spiral whose every contour edge has to be forced in.
    Points spiral;
    // The first loop runs outwards along one wall and the second comes back along the other, 0.3
    // further out. One turn takes about 18 steps and widens the radius by about 1.8, so
    // neighbouring arms of the spiral do not touch.
    for (int i = 0; i < 40; ++i) {
        const double angle = 0.35 * i;
        spiral.push_back({(1 + 0.1 * i) * std::cos(angle), (1 + 0.1 * i) * std::sin(angle)});
    }
    for (int i = 39; i >= 0; --i) {
        const double angle = 0.35 * i;
        spiral.push_back({(1.3 + 0.1 * i) * std::cos(angle), (1.3 + 0.1 * i) * std::sin(angle)});
    }
    std::reverse(spiral.begin(), spiral.end());  // counter-clockwise
    // The tiling check needs a counter-clockwise outline, so a change to the loops above that
    // turned it round fails here, where the cause is plain.
    ASSERT_GT(PolygonArea(spiral), 0);
    ExpectTiles(spiral, Triangulated(spiral, {Closed(80)}));
}

TEST(PolygonTriangulatorTest, AHoleOfOppositeWindingIsCutOut) {
    const Points points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    // The outer square runs counter-clockwise and the hole 4, 7, 6, 5 clockwise. Eight points with
    // one hole give 8 + 2 - 2 = 8 triangles, and the area left is 16 - 4 = 12.
    const Outcome outcome = Triangulated(points, {Closed(4), {4, 7, 6, 5, 4}});
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.triangles.size(), 8u * 3);
    double area = 0;
    for (std::size_t t = 0; t < outcome.triangles.size(); t += 3) {
        const FbxGeomVec2& a = points[static_cast<std::size_t>(outcome.triangles[t])];
        const FbxGeomVec2& b = points[static_cast<std::size_t>(outcome.triangles[t + 1])];
        const FbxGeomVec2& c = points[static_cast<std::size_t>(outcome.triangles[t + 2])];
        area += Cross(a, b, c) / 2;
        const FbxGeomVec2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        // The right count and area could still come from wrongly placed triangles, so no centroid
        // may fall inside the hole.
        EXPECT_FALSE(centroid.x > 1 && centroid.x < 3 && centroid.y > 1 && centroid.y < 3);
    }
    EXPECT_NEAR(area, 12, 1e-12);
}

TEST(PolygonTriangulatorTest, AContourThroughAnotherPointIsSkipped) {
    // The edge 0-2 runs through point 1, already joined to 0.
    const Points points = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
    // Each two-entry contour names a single edge and does not close. An edge that cannot be forced
    // in must not fail the call, so success with some triangles is all that is asked.
    const Outcome outcome = Triangulated(points, {{0, 2}, {1, 3}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.triangles.empty());
}

// The mesh triangulation's call: one closed contour over all points. A
// success gives n - 2 triangles; a crossing that would give fewer falls back,
// and a set that is (nearly) one line or one point gives none.
TEST(PolygonTriangulatorTest, SelfIntersectingAndRepeatedPointsFallBack) {
    // Squares of these values, 1e300 and 1e-300, still fit in a double, but a product of four, as
    // an in-circle determinant needs, overflows for the one and becomes zero for the other.
    const double big = 1e150;
    const double tiny = 1e-150;
    // kFallback means the call returns false, kTiled that it succeeds with n - 2 triangles, and
    // kNone that it succeeds with an empty result. The clockwise square falls back because
    // Triangulated asks for counter-clockwise by default.
    enum Expected { kFallback, kTiled, kNone };
    struct Case {
        const char* name;
        Points points;
        Expected expected;
    };
    const Case cases[] = {
        {"bowtie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, kFallback},
        {"pentagram",
         {{0, 1}, {0.588, -0.809}, {-0.951, 0.309}, {0.951, 0.309}, {-0.588, -0.809}},
         kFallback},
        {"figure eight", {{0, 0}, {2, 2}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}, kFallback},
        {"repeated point", {{0, 0}, {2, 0}, {2, 2}, {2, 0}, {0, 2}}, kTiled},
        {"repeated neighbours", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}, kTiled},
        {"zero area spike", {{0, 0}, {2, 0}, {2, 2}, {2, 3}, {2, 2}, {0, 2}}, kTiled},
        {"collinear run", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}, kTiled},
        {"back and forth on a line", {{0, 0}, {3, 0}, {1, 0}, {2, 0}}, kNone},
        {"huge", {{-big, -big}, {big, -big}, {0.5 * big, 0}, {big, big}, {-big, big}}, kTiled},
        {"tiny", {{-tiny, -tiny}, {tiny, -tiny}, {0, 0}, {tiny, tiny}, {-tiny, tiny}}, kNone},
        {"huge and small", {{0, 0}, {big, 0}, {big, 1}, {1, 1}, {0, big}}, kFallback},
        {"clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, kFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.points.size());
        const Outcome outcome = Triangulated(c.points, {Closed(n)});
        // Success without triangles is allowed here because the kNone rows need it. The two lines
        // below then tell the three results apart, so a kTiled row cannot pass with an empty
        // output.
        ExpectSoundOutcome(c.points, outcome, true);
        EXPECT_EQ(outcome.ok, c.expected != kFallback);
        EXPECT_EQ(outcome.triangles.empty(), c.expected != kTiled);
    }
}

// Random simple polygons, star-shaped and untangled, each tiled by n - 2
// counter-clockwise triangles.
TEST(PolygonTriangulatorTest, RandomSimplePolygonsAreTiled) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 200; ++round) {
        // Gives 4 to 60 corners. Even rounds build a star-shaped polygon, odd ones untangle a
        // random tour.
        const int n = 4 + static_cast<int>(random() % 57);
        Points polygon;
        if (round % 2 == 0) {
            // One vertex in each of n equal sectors around the centre, so
            // the polygon is star-shaped about it.
            for (int i = 0; i < n; ++i) {
                // The factor 0.9 leaves a tenth of each sector free, so the angles strictly
                // increase. Two neighbouring corners are at most 1.9 sectors apart, 171 degrees
                // for n = 4, which keeps the centre inside the polygon.
                const double angle = (i + 0.9 * unit(random)) * 2 * std::numbers::pi / n;
                const double radius = 0.2 + unit(random);
                polygon.push_back({3 + radius * std::cos(angle), -2 + radius * std::sin(angle)});
            }
        } else {
            for (int i = 0; i < n; ++i) polygon.push_back({unit(random) * 10, unit(random) * 10});
            // Untangle: reverse the stretch between two crossing edges until
            // none cross (each reversal shortens the tour).
            auto properlyCross = [](const FbxGeomVec2& a, const FbxGeomVec2& b,
                                    const FbxGeomVec2& c, const FbxGeomVec2& d) {
                // Both products must be strictly negative, so edges that only touch or lie on one
                // line do not count as crossing and cannot keep the loop below busy.
                return Cross(a, b, c) * Cross(a, b, d) < 0 && Cross(c, d, a) * Cross(c, d, b) < 0;
            };
            // A reversal can create new crossings, so the scan repeats until a whole pass finds
            // none. It ends because the tour gets shorter each time and there are finitely many
            // orders of the corners.
            for (bool changed = true; changed;) {
                changed = false;
                for (int i = 0; i < n; ++i) {
                    // Starting at i + 2 skips the next edge, which shares a corner with this one,
                    // and keeps polygon[i + 1] in range. The line below skips the closing edge
                    // against the first for the same reason, as both touch corner 0.
                    for (int j = i + 2; j < n; ++j) {
                        if (i == 0 && j == n - 1) continue;
                        if (properlyCross(polygon[i], polygon[i + 1], polygon[j],
                                          polygon[(j + 1) % n])) {
                            // Reverses corners i + 1 to j, which replaces the two crossing edges
                            // by i to j and i + 1 to j + 1. With i = 0 and j = 2, the order 0, 1,
                            // 2, 3 becomes 0, 2, 1, 3.
                            std::reverse(polygon.begin() + i + 1, polygon.begin() + j + 1);
                            changed = true;
                        }
                    }
                }
            }
            // Untangling can end in either winding, and the tiling check expects
            // counter-clockwise.
            if (PolygonArea(polygon) < 0) std::reverse(polygon.begin(), polygon.end());
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << n << " vertices");
        ExpectTiles(polygon, Triangulated(polygon, {Closed(n)}));
    }
}

// Polygons on a coarse grid: collinear runs, repeated points, crossings and
// zero areas everywhere. No call may crash or loop.
TEST(PolygonTriangulatorTest, RandomPolygonsOnACoarseGridNeverBreak) {
    std::mt19937 random(99);
    // One triangulator serves all rounds, so a call that fails must also leave a state from which
    // the next one can start.
    FbxPolygonTriangulator reused;
    for (int round = 0; round < 3000; ++round) {
        // Gives 4 to 12 corners on a grid of 2 by 2 up to 4 by 4 places. With a span of 2 there
        // are four places, so five or more corners must repeat one.
        const int n = 4 + static_cast<int>(random() % 9);
        const int span = 2 + static_cast<int>(random() % 3);
        Points polygon;
        for (int i = 0; i < n; ++i) {
            polygon.push_back({static_cast<double>(random() % static_cast<unsigned>(span)),
                               static_cast<double>(random() % static_cast<unsigned>(span))});
        }
        SCOPED_TRACE(round);
        ExpectSoundOutcome(polygon, Triangulated(reused, polygon, {Closed(n)}), true);
        // The mesh is checked after refused calls too, not only after those that gave triangles.
        EXPECT_EQ(CheckMeshInvariants(reused.Mesh()), "");
    }
}

// The shortcuts (the short walk from the last point's wedge, a flip's test
// of its far corners round the smaller fan) must decide as the plain
// searches: the same success, triangles and order, on random, star, convex,
// curve, grid, collinear and repeated inputs, some with a hole, from every
// kind of insertion start and in both windings.
TEST(PolygonTriangulatorTest, TheShortcutsDecideAsThePlainSearches) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> unit(0, 1);
    FbxPolygonTriangulator fast;
    FbxPolygonTriangulator plain;
    // Both triangulators see the same sequence of inputs and keep their state between rounds; this
    // switch is the one difference between them.
    plain.UsePlainSearches(true);
    constexpr int kKinds = 8;
    int tiled = 0;
    for (int round = 0; round < 640; ++round) {
        const int kind = round % kKinds;
        // The tiny grid and the degenerate kind get 4 to 12 points, the other kinds 4 to 123. Each
        // of the eight kinds comes up 80 times in the 640 rounds.
        const int n = kind == 4 || kind == 7 ? 4 + static_cast<int>(random() % 9)
                                             : 4 + static_cast<int>(random() % 120);
        Points points;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * std::numbers::pi * i / n;
            switch (kind) {
                case 0:  // scattered, as an untidy polygon gives
                    points.push_back({unit(random) * 10, unit(random) * 10});
                    break;
                case 1: {  // star: cocircular runs, slivers across the disc
                    const double radius = i % 2 == 0 ? 1.0 : 0.6;
                    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
                    break;
                }
                case 2:  // a wavy curve with points on a line through it
                    points.push_back(i % 7 == 0 ? FbxGeomVec2{angle, 0.0}
                                                : FbxGeomVec2{angle, std::sin(3 * angle)});
                    break;
                case 3:  // a coarse grid: points on edges and repeated points
                    points.push_back({static_cast<double>(random() % 6),
                                      static_cast<double>(random() % 6)});
                    break;
                case 4:  // a tiny grid
                    points.push_back({static_cast<double>(random() % 3),
                                      static_cast<double>(random() % 3)});
                    break;
                case 5: {  // convex: an ellipse, its corners spaced unevenly
                    const double at = 2 * std::numbers::pi * (i + 0.8 * unit(random)) / n;
                    points.push_back({3 * std::cos(at), std::sin(at)});
                    break;
                }
                case 6:  // a convex outline around a smaller one turned the other way
                    // The first n / 2 points form the outline and the rest the hole, whose
                    // negative angle makes it turn clockwise. For n = 9 that is 4 corners outside
                    // and 5 inside. Moving the hole up by 0.1 stops the two rings from sharing a
                    // centre.
                    if (i < n / 2) {
                        const double at = 2 * std::numbers::pi * i / (n / 2);
                        points.push_back({2 * std::cos(at), 2 * std::sin(at)});
                    } else {
                        const double at = -2 * std::numbers::pi * (i - n / 2) / (n - n / 2);
                        points.push_back({0.5 * std::cos(at), 0.5 * std::sin(at) + 0.1});
                    }
                    break;
                default:  // degenerate: on one line, or all one point
                    // This kind comes up when round % 16 is 7 or 15: the first puts all points on
                    // (1,2), the second spaces them evenly along the line y = x / 2.
                    points.push_back(round % 16 == 7 ? FbxGeomVec2{1.0, 2.0}
                                                     : FbxGeomVec2{i * 0.5, i * 0.25});
                    break;
            }
        }
        Contours contours = {Closed(n)};
        // Each ring must be closed on its own first index, so the inner contour ends with n / 2
        // and not with 0.
        if (kind == 6) {
            std::vector<int> outer, inner;
            for (int i = 0; i < n / 2; ++i) outer.push_back(i);
            outer.push_back(0);
            for (int i = n / 2; i < n; ++i) inner.push_back(i);
            inner.push_back(n / 2);
            contours = {outer, inner};
        }
        // The modulus is n + 1 so that both ends of the permitted range, 0 and n, can come up.
        const int start = static_cast<int>(random() % static_cast<unsigned>(n + 1));
        // Every third round asks for clockwise. As 3 and 8 share no factor, each kind of input
        // meets both settings.
        const bool counterClockwise = round % 3 != 0;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << n << " points");
        const Outcome expected = Triangulated(plain, points, contours, start, counterClockwise);
        const Outcome actual = Triangulated(fast, points, contours, start, counterClockwise);
        EXPECT_EQ(actual.ok, expected.ok);
        // Compares the lists entry by entry, so a shortcut that found the same triangles in
        // another order would fail as well.
        EXPECT_EQ(actual.triangles, expected.triangles);
        if (actual.ok && !actual.triangles.empty()) ++tiled;
    }
    // Two refusals or two empty results agree too, so this makes sure that enough rounds compared
    // real triangles.
    EXPECT_GT(tiled, 150);
}

TEST(PolygonTriangulatorTest, EveryFailedAllocationFailsTheCallCleanly) {
    const Points comb = {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3},
                         {3, 3}, {3, 1}, {2, 1}, {2, 3}, {1, 3}, {1, 1}, {0, 1}};
    const Points hole = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    // The expected results are worked out before any allocation is made to fail.
    const Outcome expectedComb = Triangulated(comb, {Closed(14)});
    const Outcome expectedHole = Triangulated(hole, {Closed(4), {4, 7, 6, 5, 4}});
    ASSERT_TRUE(expectedComb.ok);
    // Built outside the lambda, so that making these arrays is not part of the body that is run
    // with failing allocations.
    const FbxElementArray combPoints = PointArray(comb);
    const FbxElementArray combIndexes = IntArray(Closed(14));
    const FbxElementArray combLengths = IntArray({15});
    const FbxElementArray holePoints = PointArray(hole);
    const FbxElementArray holeIndexes = IntArray({0, 1, 2, 3, 0, 4, 7, 6, 5, 4});
    const FbxElementArray holeLengths = IntArray({5, 5});
    int failures = 0;
    ForEachFailedAllocation([&] {
        FbxPolygonTriangulator triangulator;
        FbxElementArray triangles(FbxInt32ElementTraits);
        // A call hit by a failure may still succeed, but then it has to give exactly the usual
        // triangles; a changed or partial result is not accepted.
        if (triangulator.Triangulate(combPoints, 14, combIndexes, combLengths, true, triangles)) {
            EXPECT_EQ(ReadInts(triangles), expectedComb.triangles);
        } else {
            EXPECT_TRUE(triangles.IsEmpty());
            ++failures;
        }
        // A second call on the same triangulator reuses what it has.
        if (triangulator.Triangulate(holePoints, 8, holeIndexes, holeLengths, true, triangles)) {
            EXPECT_EQ(ReadInts(triangles), expectedHole.triangles);
        } else {
            // If the first call succeeded, the array still held its triangles, so this also shows
            // that a failing call clears what was there before.
            EXPECT_TRUE(triangles.IsEmpty());
        }
    });
    // Counts the runs in which the first call failed. Without this lower bound the test would pass
    // even if no failure ever reached the triangulator.
    EXPECT_GT(failures, 5);
}

TEST(PolygonTriangulatorTest, PointsIn3D) {
    // A concave quad in a tilted plane, given clockwise as seen from +z.
    const std::vector<FbxGeomVec3> points = {{0, 0, 0}, {0, 2, 2}, {1, 0.5, 0.5}, {2, 0, 0}};
    FbxElementArray array(FbxTripleElementTraits);
    for (const FbxGeomVec3& p : points) ASSERT_TRUE(array.Push(p));
    const FbxElementArray indexes = IntArray(Closed(4));
    const FbxElementArray lengths = IntArray({5});
    FbxElementArray triangles(FbxInt32ElementTraits);
    FbxPolygonTriangulator triangulator;
    ASSERT_TRUE(triangulator.Triangulate3D(array, indexes, lengths, triangles));
    const std::vector<int> t = ReadInts(triangles);
    ASSERT_EQ(t.size(), 6u);
    // The reflex corner 2 is in both triangles; the diagonal 0-3 is not.
    EXPECT_EQ(std::count(t.begin(), t.end(), 2), 2);
    // Both triangles turn the same way as the contour: their normals agree.
    auto normal = [&](int k) {
        // Corner k of the flat index list starts at 3 * k, so normal(0) and normal(1) read entries
        // 0 to 2 and 3 to 5.
        const FbxGeomVec3& a = points[static_cast<std::size_t>(t[3 * k])];
        const FbxGeomVec3& b = points[static_cast<std::size_t>(t[3 * k + 1])];
        const FbxGeomVec3& c = points[static_cast<std::size_t>(t[3 * k + 2])];
        return FbxGeomVec3::Cross(FbxGeomVec3::Difference(b, a), FbxGeomVec3::Difference(c, a));
    };
    EXPECT_GT(FbxGeomVec3::Dot(normal(0), normal(1)), 0);

    // Refused in turn: a call without contours, one with two points, and one whose points share a
    // line and so fix no plane. The last differs from the flat version, where four collinear
    // points succeed with no triangles.
    EXPECT_FALSE(triangulator.Triangulate3D(array, indexes, IntArray({}), triangles));
    FbxElementArray two(FbxTripleElementTraits);
    ASSERT_TRUE(two.Push(points[0]));
    ASSERT_TRUE(two.Push(points[1]));
    EXPECT_FALSE(triangulator.Triangulate3D(two, IntArray({0, 1, 0}), IntArray({3}), triangles));
    const std::vector<FbxGeomVec3> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    FbxElementArray collinear(FbxTripleElementTraits);
    for (const FbxGeomVec3& p : line) ASSERT_TRUE(collinear.Push(p));
    EXPECT_FALSE(triangulator.Triangulate3D(collinear, indexes, lengths, triangles));
}

TEST(PolygonTriangulatorTest, FurtherOperations) {
    // The class is 1 inside the circle, 11 outside and 12 on it within the tolerance. The point
    // (2,2) is as far from the centre (1,1) as the three given corners, so it falls in the last
    // class.
    EXPECT_EQ(FbxPolygonTriangulator::InCircleClass({0, 0}, {2, 0}, {0, 2}, {1, 1}, 1e-9), 1);
    EXPECT_EQ(FbxPolygonTriangulator::InCircleClass({0, 0}, {2, 0}, {0, 2}, {5, 5}, 1e-9), 11);
    EXPECT_EQ(FbxPolygonTriangulator::InCircleClass({0, 0}, {2, 0}, {0, 2}, {2, 2}, 1e-9), 12);
    EXPECT_EQ(FbxPolygonTriangulator::ContourLengthSum(IntArray({3, 4, 5})), 12);
    int position = 0;
    // The search starts at index 2, so it finds the second 6 at index 3 and not the first at index
    // 1. The range 0, 1 covers index 0 alone, so the 6 next to it is missed and the position is
    // set to -1 over the earlier 3.
    EXPECT_TRUE(FbxPolygonTriangulator::FindInRange(IntArray({5, 6, 7, 6}), 2, 4, 6, &position));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(FbxPolygonTriangulator::FindInRange(IntArray({5, 6, 7}), 0, 1, 6, &position));
    EXPECT_EQ(position, -1);
    FbxElementArray fan(FbxInt32ElementTraits);
    ASSERT_TRUE(FbxPolygonTriangulator::FanTriangulation(IntArray({7, 8, 9, 10}), fan));
    // Each triangle starts at the first entry, and the output holds the entries themselves, not
    // their positions. Fewer than three entries cannot make a triangle, so two are refused.
    EXPECT_EQ(ReadInts(fan), (std::vector<int>{7, 8, 9, 7, 9, 10}));
    EXPECT_FALSE(FbxPolygonTriangulator::FanTriangulation(IntArray({7, 8}), fan));

    FbxPolygonTriangulator triangulator;
    const Points square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    ASSERT_TRUE(Triangulated(triangulator, square, {Closed(4)}).ok);
    const FbxHalfEdgeMesh& mesh = triangulator.Mesh();
    EXPECT_TRUE(triangulator.AllFacesAreTriangles());
    EXPECT_TRUE(triangulator.HasVertex(mesh.FirstVertex()));
    EXPECT_FALSE(triangulator.HasVertex(nullptr));
    EXPECT_TRUE(triangulator.SwapTest({0, 0}, {4, 0}, {2, 1}, {2, -1}));

    // The diagonal of the square: two triangles forming a convex quad, not a
    // contour edge; the square's sides are.
    const FbxElementArray contour = IntArray(Closed(4));
    const FbxElementArray lengths = IntArray({5});
    const FbxHalfEdge* diagonal = nullptr;
    int contourEdges = 0;
    mesh.ForEachHalfEdge([&](const FbxHalfEdge* h) {
        const int from = triangulator.PointIndexOf(h->origin);
        const int to = triangulator.PointIndexOf(FbxHalfEdgeMesh::End(h));
        // In the closed square, sides join indexes that differ by 1 or 3 and diagonals ones that
        // differ by 2. The limits of 4 keep out vertices that are not corners of the square.
        // Either diagonal is accepted.
        if (from < 4 && to < 4 && std::abs(from - to) == 2) diagonal = h;
        if (triangulator.IsContourEdge(h, contour, lengths)) ++contourEdges;
    });
    // The checks that follow read through this pointer, so the test has to stop here if no
    // diagonal was found.
    ASSERT_NE(diagonal, nullptr);
    EXPECT_TRUE(FbxPolygonTriangulator::IsConvexQuad(diagonal));
    EXPECT_FALSE(triangulator.IsContourEdge(diagonal, contour, lengths));
    EXPECT_EQ(contourEdges, 4);

    FbxElementArray vertices(FbxPointerElementTraits);
    FbxElementArray corners(FbxPoint2ElementTraits);
    ASSERT_TRUE(FbxPolygonTriangulator::FaceCorners(diagonal->face, vertices, corners));
    EXPECT_EQ(vertices.Count(), 3);
    FbxGeomVec2 three[3];
    FbxPolygonTriangulator::TriangleCorners(diagonal->face, three);
    // Both functions must list the corners of a face from the same starting point, as later steps
    // may pair their results by position.
    EXPECT_EQ(three[0].x, corners.Get<FbxGeomVec2>(0).x);
    const FbxHalfEdgeVertex* corner = diagonal->origin;
    FbxElementArray outgoing(FbxPointerElementTraits);
    ASSERT_TRUE(FbxPolygonTriangulator::CollectOutgoingHalfEdges(corner, outgoing));
    EXPECT_EQ(outgoing.Count(), FbxPolygonTriangulator::VertexDegree(corner));

    // Flag the faces around the diagonal's origin, then clear them.
    FbxPolygonTriangulator::FaceFlags flags;
    ASSERT_TRUE(triangulator.CollectFacesBetween(outgoing.Get<FbxHalfEdge*>(0), nullptr, flags));
    // Makes sure there is something to clear; with no flags the loop further down would pass
    // without checking anything.
    EXPECT_GT(flags.Count(), 0);
    FbxPolygonTriangulator::ClearFaceFlags(diagonal->face, flags);
    for (FbxRbTreeNode* n = flags.First(); n != nullptr; n = flags.Next(n)) {
        EXPECT_EQ(flags.Value(n), 0);
    }

    // Splitting the diagonal at the centre gives four triangles.
    const int faces = mesh.FaceCount();
    // The centre (1,1) is the midpoint of either diagonal. The const_cast is needed because the
    // mesh is visited through a const reference, though the triangulator that owns it is not
    // const. Splitting changes the faces and half-edges the pointers above refer to, so checks
    // that use them belong before this step.
    ASSERT_NE(triangulator.SplitEdgeAtVertex(const_cast<FbxHalfEdge*>(diagonal), {1, 1}), nullptr);
    // The mesh is held by reference, so its count reflects the split. Each of the two triangles
    // beside the diagonal is cut in two, which adds two faces.
    EXPECT_EQ(mesh.FaceCount(), faces + 2);
    EXPECT_TRUE(triangulator.AllFacesAreTriangles());
    EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

}  // namespace
}  // namespace rezida
