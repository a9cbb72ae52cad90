// Simple polygons in a plane, for tests of triangulation: the signed area,
// the turn of three points and whether a point lies inside.
#pragma once

#include <cstddef>
#include <vector>

namespace rezida::testing {

struct Point {
    double x;
    double y;
};

// Twice the signed area of the triangle o, a, b: positive when it turns
// counter-clockwise.
inline double Cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline double ShoelaceArea(const std::vector<Point>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2.0;
}

inline bool InsidePolygon(const std::vector<Point>& polygon, const Point& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

}  // namespace rezida::testing
