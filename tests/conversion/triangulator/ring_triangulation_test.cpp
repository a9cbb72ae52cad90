// The Delaunay triangles of a ring: found for convex rings of any size (the
// triangles of corners on a parabola all share its first corner), refused
// for a ring that turns the wrong way, and given up cleanly when memory runs
// out.
#include <gtest/gtest.h>

#include <vector>

#include "conversion/triangulator/ring_triangulation.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Corner i at (i, i^2): counter-clockwise, every Delaunay triangle has
// corner 0.
std::vector<FbxGeomVec2> Parabola(int corners) {
    std::vector<FbxGeomVec2> points;
    for (int i = 0; i < corners; ++i) points.push_back({double(i), double(i) * double(i)});
    return points;
}

// The triangles reached from the closing edge across their edges, each as
// its three corners from the edge it was entered by.
std::vector<std::vector<int>> Reached(const FbxRingTriangulation& ring) {
    std::vector<std::vector<int>> triangles;
    std::vector<int> work = {ring.ClosingEdge()};
    while (!work.empty()) {
        const int edge = work.back();
        work.pop_back();
        const int second = FbxRingTriangulation::Next(edge);
        const int third = FbxRingTriangulation::Next(second);
        triangles.push_back({ring.Corner(edge), ring.Corner(second), ring.Corner(third)});
        for (const int side : {second, third}) {
            if (ring.Across(side) != FbxRingTriangulation::kNone) work.push_back(ring.Across(side));
        }
    }
    return triangles;
}

TEST(RingTriangulationTest, AConvexRingOfAnySizeGivesItsDelaunayFan) {
    FbxRingTriangulation ring;
    for (const int corners : {3, 4, 33, 1000, 20000}) {
        SCOPED_TRACE(corners);
        const std::vector<FbxGeomVec2> points = Parabola(corners);
        ASSERT_TRUE(ring.Triangulate(points.data(), corners));
        const std::vector<std::vector<int>> triangles = Reached(ring);
        ASSERT_EQ(static_cast<int>(triangles.size()), corners - 2);
        // Entered across the closing edge, from corners - 1 to 0.
        EXPECT_EQ(triangles[0][0], corners - 1);
        EXPECT_EQ(triangles[0][1], 0);
        std::vector<bool> seen(static_cast<std::size_t>(corners), false);
        for (const std::vector<int>& triangle : triangles) {
            // A fan from corner 0 over the ring's consecutive corners.
            const int zero = triangle[0] == 0 ? 0 : triangle[1] == 0 ? 1 : 2;
            ASSERT_EQ(triangle[zero], 0);
            const int a = triangle[(zero + 1) % 3];
            const int b = triangle[(zero + 2) % 3];
            EXPECT_EQ(b, a + 1);
            EXPECT_FALSE(seen[static_cast<std::size_t>(a)]);
            seen[static_cast<std::size_t>(a)] = true;
        }
    }
}

TEST(RingTriangulationTest, ARingThatTurnsClockwiseIsRefused) {
    std::vector<FbxGeomVec2> points = Parabola(50);
    std::vector<FbxGeomVec2> reversed(points.rbegin(), points.rend());
    FbxRingTriangulation ring;
    EXPECT_FALSE(ring.Triangulate(reversed.data(), 50));
    EXPECT_FALSE(ring.OutOfMemory());
    // The same triangulation serves the next ring.
    EXPECT_TRUE(ring.Triangulate(points.data(), 50));
}

TEST(RingTriangulationTest, AFailedAllocationGivesUpCleanly) {
    const std::vector<FbxGeomVec2> points = Parabola(300);
    int gaveUp = 0;
    testing::ForEachFailedAllocation([&] {
        FbxRingTriangulation ring;
        if (ring.Triangulate(points.data(), 300)) {
            EXPECT_EQ(static_cast<int>(Reached(ring).size()), 298);
        } else {
            EXPECT_TRUE(ring.OutOfMemory());
            ++gaveUp;
        }
    });
    EXPECT_GT(gaveUp, 0);
}

}  // namespace
}  // namespace rezida
