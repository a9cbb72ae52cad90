// The triangulator's exact output (success, triangles and their order) for a
// table of polygons, held as fingerprints: any change to the mesh or to the
// triangulator's steps that moves a single triangle or corner shows here.
// The inputs are built with exact arithmetic only (integers and points on a
// circle by the rational parametrisation), so they are the same bits on
// every machine and compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {
namespace {

using Points = std::vector<FbxGeomVec2>;
using Contours = std::vector<std::vector<int>>;

// The point of the unit circle at parameter t in [-1, 1]: exact
// arithmetic, no trigonometry.
FbxGeomVec2 OnCircle(double t, double radius, const FbxGeomVec2& centre = {0, 0}) {
    const double d = 1 + t * t;
    return {centre.x + radius * (1 - t * t) / d, centre.y + radius * 2 * t / d};
}

// n points around a full circle, counter-clockwise, radius(i) for each:
// the right half by t in [-1, 1), the left half mirrored.
template <typename Radius>
Points AroundCircle(int n, Radius radius) {
    Points points;
    for (int i = 0; i < n; ++i) {
        const int half = n / 2;
        const bool left = i >= half;
        const int k = left ? i - half : i;
        const int count = left ? n - half : half;
        const double t = -1 + 2.0 * k / count;
        FbxGeomVec2 p = OnCircle(t, radius(i));
        if (left) p = {-p.x, -p.y};
        points.push_back(p);
    }
    return points;
}

Points Star(int n) {
    return AroundCircle(n, [](int i) { return i % 2 == 0 ? 1.0 : 0.6; });
}

// A spiral band: an outer run of rising radius and an inner run back, so
// that contour edges cut across many Delaunay triangles.
Points Spiral(int turns, int perTurn) {
    Points outer;
    Points inner;
    const int n = turns * perTurn;
    for (int i = 0; i < n; ++i) {
        const Points ring = AroundCircle(perTurn, [&](int) { return 1.0 + 0.5 * i / perTurn; });
        const FbxGeomVec2 p = ring[static_cast<std::size_t>(i % perTurn)];
        const double scale = 1.0 + 0.5 * i / perTurn;
        outer.push_back(p);
        inner.push_back({p.x * (scale - 0.2) / scale, p.y * (scale - 0.2) / scale});
    }
    Points polygon = outer;
    polygon.insert(polygon.end(), inner.rbegin(), inner.rend());
    return polygon;
}

// A comb: a spine along the bottom and thin teeth rising from it.
Points Comb(int teeth) {
    Points polygon = {{0, 0}, {static_cast<double>(2 * teeth), 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        const double x = 2.0 * k;
        polygon.push_back({x + 2, 1});
        polygon.push_back({x + 1.5, 1});
        polygon.push_back({x + 1.5, 9.0 + k % 3});
        polygon.push_back({x + 0.5, 9.0 + k % 3});
        polygon.push_back({x + 0.5, 1});
    }
    polygon.back() = {0, 1};
    return polygon;
}

// Random points of a small integer grid joined into a simple polygon by
// reversing stretches between crossing edges (each reversal shortens it).
Points RandomSimple(int n, std::uint32_t seed) {
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    Points polygon;
    for (int i = 0; i < n; ++i) {
        polygon.push_back({static_cast<double>(next() % 1000), static_cast<double>(next() % 1000)});
    }
    auto cross = [](const FbxGeomVec2& o, const FbxGeomVec2& a, const FbxGeomVec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    auto properlyCross = [&](const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c,
                             const FbxGeomVec2& d) {
        return cross(a, b, c) * cross(a, b, d) < 0 && cross(c, d, a) * cross(c, d, b) < 0;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1) continue;
                if (properlyCross(polygon[static_cast<std::size_t>(i)],
                                  polygon[static_cast<std::size_t>(i + 1)],
                                  polygon[static_cast<std::size_t>(j)],
                                  polygon[static_cast<std::size_t>((j + 1) % n)])) {
                    std::reverse(polygon.begin() + i + 1, polygon.begin() + j + 1);
                    changed = true;
                }
            }
        }
    }
    double doubled = 0;
    for (int i = 0; i < n; ++i) {
        const FbxGeomVec2& a = polygon[static_cast<std::size_t>(i)];
        const FbxGeomVec2& b = polygon[static_cast<std::size_t>((i + 1) % n)];
        doubled += a.x * b.y - b.x * a.y;
    }
    if (doubled < 0) std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// The boundary of a w x h block of unit squares, every grid point on it a
// corner: long collinear runs and co-circular quads.
Points GridBoundary(int w, int h) {
    Points polygon;
    for (int x = 0; x < w; ++x) polygon.push_back({static_cast<double>(x), 0});
    for (int y = 0; y < h; ++y) polygon.push_back({static_cast<double>(w), static_cast<double>(y)});
    for (int x = w; x > 0; --x) polygon.push_back({static_cast<double>(x), static_cast<double>(h)});
    for (int y = h; y > 0; --y) polygon.push_back({0, static_cast<double>(y)});
    return polygon;
}

std::vector<int> Closed(int n, int offset = 0) {
    std::vector<int> contour;
    for (int i = 0; i < n; ++i) contour.push_back(offset + i);
    contour.push_back(offset);
    return contour;
}

struct Case {
    const char* name;
    Points points;
    Contours contours;
    int insertionStart;  // -1: n, as the mesh triangulation passes
    const char* expected;
};

// A convex outline with a hole of opposite winding inside it.
Case WithHole() {
    Points points = AroundCircle(24, [](int) { return 4.0; });
    const Points hole = AroundCircle(10, [](int i) { return i % 2 == 0 ? 1.0 : 1.5; });
    points.insert(points.end(), hole.rbegin(), hole.rend());
    return {"outline with a hole", points, {Closed(24), Closed(10, 24)}, -1, ""};
}

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"co-circular convex 16-gon", AroundCircle(16, [](int) { return 1.0; }), {}, -1, ""},
        {"concave L hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, -1, ""},
        {"star of 64", Star(64), {}, -1, ""},
        {"star of 2000", Star(2000), {}, -1, ""},
        {"star of 2000 from 0", Star(2000), {}, 0, ""},
        {"star of 2000 from 777", Star(2000), {}, 777, ""},
        {"spiral band", Spiral(3, 40), {}, -1, ""},
        {"comb of 30 teeth", Comb(30), {}, -1, ""},
        {"random simple 60", RandomSimple(60, 7), {}, -1, ""},
        {"random simple 300", RandomSimple(300, 11), {}, -1, ""},
        {"grid boundary 20 x 7", GridBoundary(20, 7), {}, -1, ""},
        {"square with a repeated corner",
         {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {2, 0}, {0, 2}},
         {},
         -1,
         ""},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {}, -1, ""},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}}, {}, -1, ""},
        {"duplicate points", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {}, -1, ""},
        {"open contour", Star(12), {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, -1, ""},
        {"points without a contour", RandomSimple(40, 3), {{}}, -1, ""},
        {"a loose segment", Star(16), {{0, 8}}, -1, ""},
        WithHole(),
    };
    // The expected fingerprints, taken from the triangulator as it was
    // written first; in table order.
    const std::vector<const char*> expected = {
        "ok 14 98afcc929ff5516f",    // co-circular convex 16-gon
        "ok 4 be1c5e11f5c268d5",     // concave L hexagon
        "ok 62 b7181e774ba56c8b",    // star of 64
        "ok 1998 d55b4a7759ae9627",  // star of 2000
        "ok 1998 901729fd303c4b23",  // star of 2000 from 0
        "ok 1998 964697e2a3dba255",  // star of 2000 from 777
        "ok 238 9924f82c76b4a22b",   // spiral band
        "ok 150 1a1aaeb38f8e2d3d",   // comb of 30 teeth
        "ok 58 c1765f9c2076f287",    // random simple 60
        "ok 298 321c39eace145fd9",   // random simple 300
        "ok 52 f10a32d8f1de3279",    // grid boundary 20 x 7
        "false 0 14650fb0739d0383",  // square with a repeated corner
        "false 0 14650fb0739d0383",  // bow tie
        "ok 0 14650fb0739d0383",     // collinear
        "ok 4 dbe8418bbd243f07",     // duplicate points
        "ok 16 b5ba2ad5b98df30d",    // open contour
        "ok 68 926017574356461e",    // points without a contour
        "ok 22 5707c42f81ec99e9",    // a loose segment
        "ok 34 cec6c464a5ec7c9e",    // outline with a hole
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].contours.empty()) {
            cases[i].contours = {Closed(static_cast<int>(cases[i].points.size()))};
        } else if (cases[i].contours.size() == 1 && cases[i].contours[0].empty()) {
            cases[i].contours.clear();
        }
        cases[i].expected = i < expected.size() ? expected[i] : "";
    }
    return cases;
}

// Success, triangle count and an FNV-1a hash of the triangles in order;
// with `plain`, through the plain searches the shortcuts answer as.
std::string Fingerprint(const Case& c, bool plain) {
    std::vector<std::int32_t> indexes;
    std::vector<std::int32_t> lengths;
    for (const std::vector<int>& contour : c.contours) {
        indexes.insert(indexes.end(), contour.begin(), contour.end());
        lengths.push_back(static_cast<std::int32_t>(contour.size()));
    }
    FbxElementArray points(FbxPoint2ElementTraits);
    FbxElementArray contourIndices(FbxInt32ElementTraits);
    FbxElementArray contourLengths(FbxInt32ElementTraits);
    FbxElementArray triangles(FbxInt32ElementTraits);
    for (const FbxGeomVec2& p : c.points) EXPECT_TRUE(points.Push(p));
    for (std::int32_t i : indexes) EXPECT_TRUE(contourIndices.Push(i));
    for (std::int32_t l : lengths) EXPECT_TRUE(contourLengths.Push(l));
    const int n = static_cast<int>(c.points.size());
    FbxPolygonTriangulator triangulator;
    triangulator.UsePlainSearches(plain);
    const bool ok = triangulator.Triangulate(points, c.insertionStart < 0 ? n : c.insertionStart,
                                             contourIndices, contourLengths, true, triangles);
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < triangles.Count(); ++i) {
        hash =
            (hash ^ static_cast<std::uint32_t>(triangles.Get<std::int32_t>(i))) * 1099511628211ull;
    }
    std::ostringstream out;
    out << (ok ? "ok " : "false ") << triangles.Count() / 3 << " " << std::hex << hash;
    return out.str();
}

// Every case, a star of 2,000 corners and a comb among them, stays below the
// budgets past which the shortcuts leave the plain steps: the plain searches
// give the same fingerprint.
TEST(TriangulatorFingerprintTest, OutputStaysExactlyAsItWas) {
    const std::vector<Case> cases = Cases();
    std::string table;
    for (const Case& c : cases) {
        const std::string actual = Fingerprint(c, false);
        EXPECT_EQ(actual, c.expected) << c.name;
        EXPECT_EQ(Fingerprint(c, true), c.expected) << c.name << ", plain searches";
        table += "\"" + actual + "\",  // " + c.name + "\n";
    }
    if (HasFailure()) ADD_FAILURE() << "the fingerprints now:\n" << table;
}

}  // namespace
}  // namespace rezida
