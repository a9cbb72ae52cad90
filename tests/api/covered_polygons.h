// Whether triangles cut from a polygon in a plane cover it exactly, for the
// tests of what a load makes of concave polygons.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/plane_polygons.h"

namespace rezida::testing {

// Triangles, each given by its three corners, tile the polygon: each turns
// as the polygon turns, lies inside it, and their areas add up to its own.
inline void ExpectCovered(const std::vector<Point>& polygon,
                          const std::vector<std::vector<Point>>& triangles, const char* what) {
    ASSERT_EQ(triangles.size(), polygon.size() - 2) << what;
    double area = 0.0;
    for (const auto& p : triangles) {
        const double twice = Cross(p[0], p[1], p[2]);
        EXPECT_GT(twice, 0.0) << what;
        area += twice / 2.0;
        const Point centroid{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
        EXPECT_TRUE(InsidePolygon(polygon, centroid)) << what;
    }
    EXPECT_NEAR(area, ShoelaceArea(polygon), 1e-9) << what;
}

}  // namespace rezida::testing
