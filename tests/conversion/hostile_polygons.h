// Single polygons shaped against the triangulator: convex ones whose
// corners lie on a parabola, a circle or an exponential spiral (a vertex of
// huge degree, long contour edges across many triangles), a comb of deep
// narrow teeth, a square with long collinear runs on its sides and a star.
// Each is a counter-clockwise simple polygon of about n corners in the
// plane z = 0; the tests triangulate them small and the benchmark of
// hostile files loads them large.
//
// Then polygons of any shape, most of them crossing themselves everywhere:
// points at random in a random order, corners on a small grid (repeats and
// collinear runs), three points over and over, a circle's corners
// shuffled, random points in a vertical plane or off any plane, a random
// zigzag and a random walk. Each has exactly n corners.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "support/plane_polygons.h"

namespace rezida::testing {

using PolygonCorner = Point;

struct PolygonPoint3 {
    double x;
    double y;
    double z;
};

enum class PolygonShape {
    kParabola,
    kCircle,
    kSpiral,
    kComb,
    kCollinearRuns,
    kStar,
    kRandomPoints,
    kSmallGrid,
    kThreePoints,
    kShuffledCircle,
    kVerticalPlane,
    kNonPlanar,
    kZigzag,
    kRandomWalk
};

inline constexpr PolygonShape kPolygonShapes[] = {
    PolygonShape::kParabola, PolygonShape::kCircle,        PolygonShape::kSpiral,
    PolygonShape::kComb,     PolygonShape::kCollinearRuns, PolygonShape::kStar};

inline constexpr PolygonShape kAnyPolygonShapes[] = {
    PolygonShape::kRandomPoints,   PolygonShape::kSmallGrid,     PolygonShape::kThreePoints,
    PolygonShape::kShuffledCircle, PolygonShape::kVerticalPlane, PolygonShape::kNonPlanar,
    PolygonShape::kZigzag,         PolygonShape::kRandomWalk};

inline const char* PolygonShapeName(PolygonShape shape) {
    switch (shape) {
        case PolygonShape::kParabola: return "parabola";
        case PolygonShape::kCircle: return "circle";
        case PolygonShape::kSpiral: return "spiral";
        case PolygonShape::kComb: return "comb";
        case PolygonShape::kCollinearRuns: return "collinear_runs";
        case PolygonShape::kStar: return "star";
        case PolygonShape::kRandomPoints: return "random_points";
        case PolygonShape::kSmallGrid: return "small_grid";
        case PolygonShape::kThreePoints: return "three_points";
        case PolygonShape::kShuffledCircle: return "shuffled_circle";
        case PolygonShape::kVerticalPlane: return "vertical_plane";
        case PolygonShape::kNonPlanar: return "non_planar";
        case PolygonShape::kZigzag: return "zigzag";
        case PolygonShape::kRandomWalk: return "random_walk";
    }
    return "";
}

// A fixed sequence of pseudo-random numbers in [0, 1), the same on every
// machine.
class PolygonRandom {
public:
    explicit PolygonRandom(std::uint32_t seed) : state_(seed) {}
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 16777216.0;
    }
    int Below(int n) { return static_cast<int>(Next() * n); }

private:
    std::uint32_t state_;
};

// Corner i of `shape` in space: the vertical plane stands on the x axis,
// the non-planar shape takes a random height; the others lie in z = 0.
inline PolygonPoint3 PlaceCorner(PolygonShape shape, const PolygonCorner& c, int i) {
    if (shape == PolygonShape::kVerticalPlane) return {c.x, 0.0, c.y};
    if (shape == PolygonShape::kNonPlanar) {
        PolygonRandom random(static_cast<std::uint32_t>(i) * 2654435761u);
        return {c.x, c.y, 1000.0 * random.Next()};
    }
    return {c.x, c.y, 0.0};
}

// The corners of `shape` with about `n` corners (the comb and the square
// round n to whole teeth and sides), counter-clockwise.
inline std::vector<PolygonCorner> HostilePolygon(PolygonShape shape, int n) {
    std::vector<PolygonCorner> corners;
    switch (shape) {
        case PolygonShape::kParabola:
            // Corner i at (i, i^2): every triangle of the points' Delaunay
            // triangulation has corner 0.
            for (int i = 0; i < n; ++i) corners.push_back({double(i), double(i) * double(i)});
            break;
        case PolygonShape::kCircle:
            for (int i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * i / n;
                corners.push_back({1000.0 * std::cos(angle), 1000.0 * std::sin(angle)});
            }
            break;
        case PolygonShape::kSpiral:
            // A quarter turn of r = e^(10 theta): the radius grows by a
            // factor of six million, the corners crowd at the inner end.
            for (int i = 0; i < n; ++i) {
                const double theta = 0.5 * std::numbers::pi * i / (n - 1);
                const double r = std::exp(10.0 * theta);
                corners.push_back({r * std::cos(theta), r * std::sin(theta)});
            }
            break;
        case PolygonShape::kComb: {
            // A spine along the bottom and teeth of width 1 and depth 1000
            // rising from it, 1 apart: five corners a tooth.
            const int teeth = n / 5 > 1 ? n / 5 : 1;
            corners.push_back({0, 0});
            corners.push_back({2.0 * teeth, 0});
            for (int k = teeth - 1; k >= 0; --k) {
                const double x = 2.0 * k;
                corners.push_back({x + 2, 1});
                corners.push_back({x + 1.5, 1});
                corners.push_back({x + 1.5, 1000.0 + k % 3});
                corners.push_back({x + 0.5, 1000.0 + k % 3});
                corners.push_back({x + 0.5, 1});
            }
            corners.back() = {0, 1};
            break;
        }
        case PolygonShape::kCollinearRuns: {
            // A square whose every side holds a quarter of the corners on
            // the points of an integer grid.
            const int side = n / 4 > 1 ? n / 4 : 1;
            const double s = side;
            for (int i = 0; i < side; ++i) corners.push_back({double(i), 0});
            for (int i = 0; i < side; ++i) corners.push_back({s, double(i)});
            for (int i = side; i > 0; --i) corners.push_back({double(i), s});
            for (int i = side; i > 0; --i) corners.push_back({0, double(i)});
            break;
        }
        case PolygonShape::kStar:
            for (int i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * i / n;
                const double radius = i % 2 == 0 ? 1.0 : 0.6;
                corners.push_back({radius * std::cos(angle), radius * std::sin(angle)});
            }
            break;
        case PolygonShape::kRandomPoints:
        case PolygonShape::kVerticalPlane:
        case PolygonShape::kNonPlanar: {
            PolygonRandom random(12345u);
            for (int i = 0; i < n; ++i) {
                const double x = 1000.0 * random.Next();
                corners.push_back({x, 1000.0 * random.Next()});
            }
            break;
        }
        case PolygonShape::kSmallGrid: {
            PolygonRandom random(777u);
            for (int i = 0; i < n; ++i) {
                const int x = random.Below(8);
                corners.push_back({double(x), double(random.Below(8))});
            }
            break;
        }
        case PolygonShape::kThreePoints: {
            const PolygonCorner three[] = {{0, 0}, {1, 0}, {0, 1}};
            for (int i = 0; i < n; ++i) corners.push_back(three[i % 3]);
            break;
        }
        case PolygonShape::kShuffledCircle: {
            for (int i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * i / n;
                corners.push_back({1000.0 * std::cos(angle), 1000.0 * std::sin(angle)});
            }
            PolygonRandom random(4242u);
            for (int i = n - 1; i > 0; --i) std::swap(corners[i], corners[random.Below(i + 1)]);
            break;
        }
        case PolygonShape::kZigzag: {
            PolygonRandom random(99u);
            for (int i = 0; i < n; ++i) {
                const double height = 1 + 1000.0 * random.Next();
                corners.push_back({double(i), i % 2 == 0 ? height : -height});
            }
            break;
        }
        case PolygonShape::kRandomWalk: {
            PolygonRandom random(2024u);
            double x = 0, y = 0;
            for (int i = 0; i < n; ++i) {
                corners.push_back({x, y});
                const double angle = 2 * std::numbers::pi * random.Next();
                x += std::cos(angle);
                y += std::sin(angle);
            }
            break;
        }
    }
    return corners;
}

}  // namespace rezida::testing
