// Polygons shaped against the triangulator, small: each must be tiled by
// n - 2 counter-clockwise triangles inside it, and the shortcuts that keep
// the large ones near-linear (a cavity's triangles found apart from the
// recursion once its scans pass their budget, the points put in again in a
// spatial order once they flip too much) must give the triangles the plain
// steps give: in the same order for the former, the same set for the latter
// where the answer is unique. Ordinary polygons (regular n-gons, whose
// corners all lie on one circle) never reach either budget.
//
// Points of any shape (at random, repeated, along shared lines, on one
// circle) pass the budget of the plain searches and are then found from a
// nearby point: each must still go into a face that holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "conversion/triangulator/polygon_triangulator.h"
#include "hostile_polygons.h"
#include "mesh_invariants.h"

namespace rezida {
namespace {

using testing::PolygonShape;
using Points = std::vector<FbxGeomVec2>;
using Triangle = std::array<int, 3>;

struct Outcome {
    bool ok = false;
    std::vector<int> triangles;
    bool spatialOrder = false;
    bool apart = false;
};

Outcome Triangulated(FbxPolygonTriangulator& triangulator, const Points& polygon) {
    const int n = static_cast<int>(polygon.size());
    FbxElementArray points(FbxPoint2ElementTraits);
    FbxElementArray contour(FbxInt32ElementTraits);
    FbxElementArray lengths(FbxInt32ElementTraits);
    FbxElementArray triangles(FbxInt32ElementTraits);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(points.Push(polygon[static_cast<std::size_t>(i)]));
        EXPECT_TRUE(contour.Push(static_cast<std::int32_t>(i)));
    }
    EXPECT_TRUE(contour.Push(std::int32_t{0}));
    EXPECT_TRUE(lengths.Push(static_cast<std::int32_t>(n + 1)));
    Outcome outcome;
    outcome.ok = triangulator.Triangulate(points, n, contour, lengths, true, triangles);
    const auto* data = triangles.DataAs<std::int32_t>();
    outcome.triangles.assign(data, data + triangles.Count());
    outcome.spatialOrder = triangulator.InsertedInSpatialOrder();
    outcome.apart = triangulator.RetriangulatedApart();
    return outcome;
}

// n - 2 counter-clockwise triangles on the polygon's corners, inside it,
// whose areas add up to the polygon's.
void ExpectTiles(const Points& points, const Outcome& outcome) {
    const int n = static_cast<int>(points.size());
    std::vector<testing::Point> polygon;
    for (const FbxGeomVec2& p : points) polygon.push_back({p.x, p.y});
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(static_cast<int>(outcome.triangles.size()), 3 * (n - 2));
    double area = 0;
    int outside = 0;
    for (std::size_t t = 0; t < outcome.triangles.size(); t += 3) {
        const Triangle corners = {outcome.triangles[t], outcome.triangles[t + 1],
                                  outcome.triangles[t + 2]};
        for (const int c : corners) ASSERT_TRUE(c >= 0 && c < n);
        const testing::Point& a = polygon[static_cast<std::size_t>(corners[0])];
        const testing::Point& b = polygon[static_cast<std::size_t>(corners[1])];
        const testing::Point& c = polygon[static_cast<std::size_t>(corners[2])];
        const double doubled = testing::Cross(a, b, c);
        EXPECT_GT(doubled, 0) << "triangle " << t / 3 << " is not counter-clockwise";
        area += doubled / 2;
        if (!testing::InsidePolygon(polygon, {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3})) {
            ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
    const double expected = testing::ShoelaceArea(polygon);
    EXPECT_NEAR(area, expected, 1e-9 * std::fabs(expected));
}

// The triangles as a set: each from its smallest corner, sorted.
std::vector<Triangle> AsSet(const std::vector<int>& triangles) {
    std::vector<Triangle> set;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        Triangle corners = {triangles[t], triangles[t + 1], triangles[t + 2]};
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()),
                    corners.end());
        set.push_back(corners);
    }
    std::sort(set.begin(), set.end());
    return set;
}

Points Shape(PolygonShape shape, int n) {
    Points points;
    for (const testing::PolygonCorner& c : testing::HostilePolygon(shape, n)) {
        points.push_back({c.x, c.y});
    }
    return points;
}

// The comb with its corners moved a little, each its own way, so that no
// four are on one circle and its answer is unique.
Points ShiftedComb(int n) {
    Points points = Shape(PolygonShape::kComb, n);
    for (std::size_t i = 2; i < points.size(); ++i) {
        points[i].x += 0.01 * static_cast<double>((i * 7919) % 97) / 97.0;
        points[i].y += 0.01 * static_cast<double>((i * 104729) % 89) / 89.0;
    }
    return points;
}

// The parabola seen in a mirror, its corners turned back to
// counter-clockwise: the fan's corner ends the ring instead of starting it.
Points MirroredParabola(int n) {
    Points points = Shape(PolygonShape::kParabola, n);
    for (FbxGeomVec2& p : points) p.x = -p.x;
    std::reverse(points.begin(), points.end());
    return points;
}

TEST(HostilePolygonsTest, EachShapeIsTiledAsThePlainStepsTileIt) {
    struct Case {
        const char* name;
        Points polygon;
        // Which shortcuts the shape takes: a point order past the flip
        // budget, a cavity found apart past the scan budget (the convex
        // ones, whose closing edge crosses a fan of them).
        bool spatialOrder;
        bool apart;
        // Ties between equally good triangles (four corners on a circle)
        // may go either way once the order differs.
        bool unique;
    };
    const Case cases[] = {
        {"parabola", Shape(PolygonShape::kParabola, 300), false, true, true},
        {"mirrored parabola", MirroredParabola(300), false, true, true},
        {"circle", Shape(PolygonShape::kCircle, 300), false, false, true},
        {"spiral", Shape(PolygonShape::kSpiral, 300), false, false, true},
        {"comb", Shape(PolygonShape::kComb, 3000), true, true, false},
        {"shifted comb", ShiftedComb(3000), true, true, true},
        {"collinear runs", Shape(PolygonShape::kCollinearRuns, 12000), true, false, false},
        {"star", Shape(PolygonShape::kStar, 300), false, false, true},
    };
    FbxPolygonTriangulator fast;
    FbxPolygonTriangulator plain;
    plain.UsePlainSearches(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome actual = Triangulated(fast, c.polygon);
        ExpectTiles(c.polygon, actual);
        EXPECT_EQ(actual.spatialOrder, c.spatialOrder);
        EXPECT_EQ(actual.apart, c.apart);
        if (!c.unique) continue;
        const Outcome expected = Triangulated(plain, c.polygon);
        EXPECT_FALSE(expected.spatialOrder || expected.apart);
        if (!actual.spatialOrder) {
            EXPECT_EQ(actual.triangles, expected.triangles);
        } else {
            EXPECT_EQ(AsSet(actual.triangles), AsSet(expected.triangles));
        }
    }
}

// Cylinder caps and other regular n-gons: every corner on one circle, so
// ties everywhere, which the plain steps break their own way. Each is cut
// exactly as the plain steps cut it, whatever its size, place and turn.
TEST(HostilePolygonsTest, RegularPolygonsAreCutAsThePlainStepsCutThem) {
    FbxPolygonTriangulator fast;
    FbxPolygonTriangulator plain;
    plain.UsePlainSearches(true);
    struct Placement {
        double turn;  // of a corner's step
        double radius;
        FbxGeomVec2 centre;
    };
    const Placement placements[] = {{0.0, 1.0, {0, 0}}, {0.25, 37.5, {10, -3}},
                                    {0.123456, 1000.0, {-250, 4000}}};
    int differing = 0;
    for (int n = 3; n <= 512; ++n) {
        for (const Placement& placement : placements) {
            Points polygon;
            for (int i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * (i + placement.turn) / n;
                polygon.push_back({placement.centre.x + placement.radius * std::cos(angle),
                                   placement.centre.y + placement.radius * std::sin(angle)});
            }
            const Outcome actual = Triangulated(fast, polygon);
            const Outcome expected = Triangulated(plain, polygon);
            const bool same = actual.ok == expected.ok && actual.triangles == expected.triangles &&
                              !actual.spatialOrder && !actual.apart;
            if (!same && ++differing <= 5) {
                ADD_FAILURE() << n << " corners, turned " << placement.turn << ", radius "
                              << placement.radius << ": cut otherwise than the plain steps cut it";
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The points alone, with no contour: every triangle of the points'
// triangulation stays in the mesh, the enclosing one's too.
struct PointSet {
    bool ok = false;
    std::vector<int> triangles;
    bool nearby = false;
    std::string invariants;
    int vertices = 0;
    int clockwise = 0;
};

PointSet TriangulatedPoints(FbxPolygonTriangulator& triangulator, const Points& input) {
    FbxElementArray points(FbxPoint2ElementTraits);
    const FbxElementArray none(FbxInt32ElementTraits);
    FbxElementArray triangles(FbxInt32ElementTraits);
    for (const FbxGeomVec2& p : input) EXPECT_TRUE(points.Push(p));
    PointSet outcome;
    outcome.ok = triangulator.Triangulate(points, static_cast<int>(input.size()), none, none,
                                          true, triangles);
    const auto* data = triangles.DataAs<std::int32_t>();
    outcome.triangles.assign(data, data + triangles.Count());
    outcome.nearby = triangulator.LocatedFromNearbyPoints();
    const FbxHalfEdgeMesh& mesh = triangulator.Mesh();
    outcome.invariants = testing::CheckMeshInvariants(mesh);
    outcome.vertices = mesh.VertexCount();
    for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
        FbxGeomVec2 c[3];
        FbxPolygonTriangulator::TriangleCorners(f, c);
        if ((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x) < 0) {
            ++outcome.clockwise;
        }
    }
    return outcome;
}

// Repeated corners, corners along shared lines and corners on one circle
// made the plain walk scan every face for each point. Past the plain
// searches' budget every point goes into a face that holds it: the mesh
// stays sound, every point becomes a vertex, no face turns clockwise (a
// point put in a face that does not hold it turns one), and where the
// corners are in general position the triangles are those of the plain
// searches (the points past the budget go in in another order, so the
// triangles come out in another order too).
TEST(HostilePolygonsTest, PointsOfAnyShapeGoIntoTheFacesHoldingThem) {
    struct Case {
        const char* name;
        Points points;
        // Whether the plain searches pass their budget at this size.
        bool nearby;
        bool unique;
    };
    Points collinear;
    for (int i = 0; i < 3000; ++i) collinear.push_back({double(i % 500), 0.0});
    collinear.push_back({250.0, 1.0});
    collinear.push_back({250.0, -1.0});
    Points stacked = Shape(PolygonShape::kThreePoints, 600);
    const Points circle = Shape(PolygonShape::kShuffledCircle, 2000);
    stacked.insert(stacked.end(), circle.begin(), circle.end());
    const Case cases[] = {
        {"random points", Shape(PolygonShape::kRandomPoints, 12000), true, true},
        {"small grid", Shape(PolygonShape::kSmallGrid, 3000), true, false},
        {"three points", Shape(PolygonShape::kThreePoints, 3000), true, false},
        {"repeats inside a circle", stacked, true, false},
        {"shuffled circle", Shape(PolygonShape::kShuffledCircle, 6000), false, false},
        {"zigzag", Shape(PolygonShape::kZigzag, 6000), false, false},
        {"random walk", Shape(PolygonShape::kRandomWalk, 6000), false, false},
        {"repeats on one line", collinear, false, false},
    };
    FbxPolygonTriangulator fast;
    FbxPolygonTriangulator plain;
    plain.UsePlainSearches(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.points.size());
        const PointSet actual = TriangulatedPoints(fast, c.points);
        ASSERT_TRUE(actual.ok);
        EXPECT_EQ(actual.nearby, c.nearby);
        EXPECT_EQ(actual.invariants, "");
        EXPECT_EQ(actual.vertices, n + 3);
        EXPECT_EQ(actual.clockwise, 0);
        for (const int corner : actual.triangles) ASSERT_TRUE(corner >= 0 && corner < n);
        if (!c.unique) continue;
        const PointSet expected = TriangulatedPoints(plain, c.points);
        EXPECT_EQ(AsSet(actual.triangles), AsSet(expected.triangles));
    }
}

// The same shapes as polygons, as the mesh triangulation passes them: each
// is cut into n - 2 triangles or refused (they cross themselves), and a
// corner that is not a number or infinite is refused before any search.
TEST(HostilePolygonsTest, PolygonsOfAnyShapeAreCutOrRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    FbxPolygonTriangulator triangulator;
    for (const PolygonShape shape : testing::kAnyPolygonShapes) {
        SCOPED_TRACE(testing::PolygonShapeName(shape));
        const Points polygon = Shape(shape, 6000);
        const Outcome outcome = Triangulated(triangulator, polygon);
        if (outcome.ok) {
            EXPECT_EQ(outcome.triangles.size(), 3 * (polygon.size() - 2));
        } else {
            EXPECT_TRUE(outcome.triangles.empty());
        }
        for (const double bad : {nan, infinity, -infinity}) {
            Points damaged = polygon;
            damaged[damaged.size() / 2].y = bad;
            const Outcome refused = Triangulated(triangulator, damaged);
            EXPECT_FALSE(refused.ok);
            EXPECT_TRUE(refused.triangles.empty());
            EXPECT_FALSE(triangulator.LocatedFromNearbyPoints());
        }
    }
}

}  // namespace
}  // namespace rezida
