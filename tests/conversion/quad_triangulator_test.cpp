// The quad path must answer exactly what the polygon triangulator answers:
// the same triangles in the same order from the same corner, the same
// degenerate successes and the same failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "conversion/quad_triangulator.h"
#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {
namespace {

using Outcome = FbxQuadTriangulator::Outcome;

struct GeneralAnswer {
    bool ok;
    std::vector<std::int32_t> triangles;
};

GeneralAnswer AskGeneral(FbxPolygonTriangulator& triangulator, const FbxGeomVec2* points, int n) {
    FbxElementArray pts(FbxPoint2ElementTraits);
    FbxElementArray contour(FbxInt32ElementTraits);
    FbxElementArray lengths(FbxInt32ElementTraits);
    FbxElementArray out(FbxInt32ElementTraits);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(pts.Push(points[i]));
    for (int i = 0; i <= n; ++i) EXPECT_TRUE(contour.Push<std::int32_t>(i % n));
    EXPECT_TRUE(lengths.Push<std::int32_t>(n + 1));
    GeneralAnswer answer;
    answer.ok = triangulator.Triangulate(pts, n, contour, lengths, true, out);
    for (int i = 0; i < out.Count(); ++i) answer.triangles.push_back(out.Get<std::int32_t>(i));
    return answer;
}

// The families a model's quads come from, and the awkward ones.
enum Family {
    kRandom,
    kGridCell,
    kConvex,
    kLattice,
    kScaled,
    kClockwise,
    kFineGrid,
    kFamilyCount
};

void MakeQuad(Family family, std::mt19937_64& rng, long serial, FbxGeomVec2 p[4]) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    switch (family) {
        case kRandom:
            for (int i = 0; i < 4; ++i) p[i] = {u(rng), u(rng)};
            return;
        case kGridCell: {
            // Cells of a regular grid: cocircular corners, every rotation.
            const double x = std::floor(u(rng) * 100.0);
            const double y = std::floor(u(rng) * 100.0);
            const double w = 1.0 + std::floor((u(rng) + 1.0) * 2.0);
            const double h = 1.0 + std::floor((u(rng) + 1.0) * 2.0);
            const FbxGeomVec2 cell[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            for (int i = 0; i < 4; ++i) p[i] = cell[(i + serial) % 4];
            return;
        }
        case kConvex:
        case kClockwise: {
            const double start = u(rng) * 3.14159;
            const double turn = family == kConvex ? 1.5708 : -1.5708;
            for (int i = 0; i < 4; ++i) {
                const double a = start + i * turn + 0.6 * u(rng);
                const double r = 1.0 + 0.1 * u(rng);
                p[i] = {r * std::cos(a), r * std::sin(a)};
            }
            return;
        }
        case kLattice:
            // Repeated, collinear and cocircular points.
            for (int i = 0; i < 4; ++i) p[i] = {std::floor(u(rng) * 3.0), std::floor(u(rng) * 3.0)};
            return;
        case kScaled: {
            const double s = std::pow(10.0, std::floor(u(rng) * 12.0));
            const double start = u(rng) * 3.14159;
            for (int i = 0; i < 4; ++i) {
                const double a = start + i * 1.5708 + 0.7 * u(rng);
                p[i] = {s * std::cos(a) + 3.0 * s, s * std::sin(a)};
            }
            return;
        }
        case kFineGrid: {
            // Cells of a large grid whose spacing no double holds exactly:
            // nearly cocircular corners that round either way.
            const int x = static_cast<int>((u(rng) + 1.0) * 400.0);
            const int y = static_cast<int>((u(rng) + 1.0) * 400.0);
            const auto at = [](int i, int j) { return FbxGeomVec2{i * 0.1412 - 50, j * 0.1412 - 50}; };
            const FbxGeomVec2 cell[4] = {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)};
            for (int i = 0; i < 4; ++i) p[i] = cell[(i + serial) % 4];
            return;
        }
        case kFamilyCount:
            return;
    }
}

TEST(QuadTriangulatorTest, AnswersExactlyAsTheTriangulatorOnRandomQuads) {
    FbxPolygonTriangulator triangulator;
    // One object for all quads: its remembered answers must not change any
    // outcome.
    FbxQuadTriangulator quads;
    std::mt19937_64 rng(29);
    long undecided[kFamilyCount] = {};
    long decided = 0;
    for (long serial = 0; serial < 60000; ++serial) {
        const auto family = static_cast<Family>(serial % kFamilyCount);
        FbxGeomVec2 p[4];
        MakeQuad(family, rng, serial / kFamilyCount, p);
        std::int32_t fast[6];
        const Outcome outcome = quads.Triangulate(p, fast);
        if (outcome == Outcome::kUndecided) {
            ++undecided[family];
            continue;
        }
        ++decided;
        const GeneralAnswer general = AskGeneral(triangulator, p, 4);
        switch (outcome) {
            case Outcome::kTriangles:
                ASSERT_TRUE(general.ok) << serial;
                ASSERT_EQ(general.triangles, std::vector<std::int32_t>(fast, fast + 6)) << serial;
                break;
            case Outcome::kDegenerate:
                ASSERT_TRUE(general.ok) << serial;
                ASSERT_TRUE(general.triangles.empty()) << serial;
                break;
            default:
                ASSERT_FALSE(general.ok) << serial;
                break;
        }
    }
    // The quads models are made of never need the general triangulator.
    EXPECT_EQ(undecided[kGridCell], 0);
    EXPECT_EQ(undecided[kConvex], 0);
    EXPECT_EQ(undecided[kScaled], 0);
    EXPECT_EQ(undecided[kFineGrid], 0);
    EXPECT_GT(decided, 40000);
}

TEST(QuadTriangulatorTest, NonFiniteAndDegenerateQuads) {
    const double inf = INFINITY;
    const struct {
        FbxGeomVec2 p[4];
        Outcome expected;
    } cases[] = {
        {{{0, 0}, {1, 0}, {inf, 1}, {0, 1}}, Outcome::kFailed},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, Outcome::kDegenerate},
        {{{0, 0}, {0, 0}, {1, 1}, {1, 1}}, Outcome::kDegenerate},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Outcome::kTriangles},
    };
    FbxQuadTriangulator quads;
    for (const auto& c : cases) {
        std::int32_t triangles[6];
        EXPECT_EQ(quads.Triangulate(c.p, triangles), c.expected);
    }
}

// Four points along a line, two of them moved off it by about the
// tolerance of the degeneracy test, at several magnitudes and directions:
// the quad path must call degenerate exactly the quads the triangulator
// does (true without triangles), whatever it answers for the others.
TEST(QuadTriangulatorTest, CallsDegenerateWhatTheTriangulatorDoesNearTheTolerance) {
    FbxPolygonTriangulator triangulator;
    FbxQuadTriangulator quads;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int degenerate = 0;
    const int total = 4000;
    for (int serial = 0; serial < total; ++serial) {
        const double scale = std::pow(10.0, std::floor(u(rng) * 5.0));
        // Rising to the right, so that the two smallest points, which set
        // the line, are the two on it.
        const double angle = u(rng) * 1.2;
        const double dx = std::cos(angle);
        const double dy = std::sin(angle);
        // About 0.4e-12 to 1.6e-12 away, on either side.
        const double off = std::ldexp(1.0, -40) * (1.0 + u(rng) * 0.6) * (u(rng) < 0 ? -1 : 1);
        FbxGeomVec2 p[4];
        for (int i = 0; i < 4; ++i) {
            const double t = scale * (0.3 * u(rng) + i);
            const double side = i < 2 ? 0.0 : off;
            p[(i + serial) % 4] = {scale + t * dx - side * dy, t * dy + side * dx};
        }
        std::int32_t triangles[6];
        const bool fast = quads.Triangulate(p, triangles) == Outcome::kDegenerate;
        const GeneralAnswer general = AskGeneral(triangulator, p, 4);
        ASSERT_EQ(fast, general.ok && general.triangles.empty()) << serial;
        if (fast) ++degenerate;
    }
    // Both verdicts are met often.
    EXPECT_GT(degenerate, total / 5);
    EXPECT_LT(degenerate, total - total / 5);
}

// The quad path asks a question once when a path would ask it again in
// another form: the side of a point from b to a, and the flip test of an
// edge's twin. Those must give exactly the answers of the first form, on
// near-degenerate points too.
TEST(QuadTriangulatorTest, RepeatedQuestionsAnswerExactlyAlike) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto mirrored = [](int side) { return side == 0 ? 0 : 3 - side; };
    for (int serial = 0; serial < 200000; ++serial) {
        FbxGeomVec2 q[4];
        if (serial % 2 == 0) {
            for (FbxGeomVec2& point : q) point = {u(rng), u(rng)};
        } else {
            // Nearly cocircular and nearly collinear points, where rounding
            // decides the answers.
            const double scale = std::pow(10.0, std::floor(u(rng) * 4.0));
            const double flatten = serial % 4 == 1 ? 1.0 : 1e-9;
            for (FbxGeomVec2& point : q) {
                const double a = u(rng) * 3.14159;
                point = {scale * (3.0 + std::cos(a)), scale * std::sin(a) * flatten};
            }
        }
        ASSERT_EQ(FbxPolygonTriangulator::SideOfLine(q[0], q[1], q[2]),
                  mirrored(FbxPolygonTriangulator::SideOfLine(q[0], q[2], q[1])))
            << serial;
        ASSERT_EQ(FbxPolygonTriangulator::EdgeMustFlip(q[0], q[1], q[2], q[3], true),
                  FbxPolygonTriangulator::EdgeMustFlip(q[1], q[0], q[3], q[2], true))
            << serial;
    }
}

// The mesh triangulation keeps one triangulator for all polygons: a call
// must not depend on the calls before it.
TEST(QuadTriangulatorTest, AReusedTriangulatorAnswersAsAFreshOne) {
    FbxPolygonTriangulator reused;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int serial = 0; serial < 3000; ++serial) {
        const int n = 4 + serial % 6;
        std::vector<FbxGeomVec2> points(n);
        const bool star = serial % 2 == 0;
        for (int i = 0; i < n; ++i) {
            const double a = 6.2831853 * i / n;
            const double r = star && i % 2 == 1 ? 0.4 : 1.0 + 0.2 * u(rng);
            points[i] = {r * std::cos(a), r * std::sin(a)};
        }
        if (serial % 7 == 0) points[n / 2] = points[0];
        FbxPolygonTriangulator fresh;
        const GeneralAnswer a = AskGeneral(reused, points.data(), n);
        const GeneralAnswer b = AskGeneral(fresh, points.data(), n);
        ASSERT_EQ(a.ok, b.ok) << serial;
        ASSERT_EQ(a.triangles, b.triangles) << serial;
    }
}

}  // namespace
}  // namespace rezida
