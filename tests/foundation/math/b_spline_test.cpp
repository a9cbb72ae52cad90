#include "foundation/math/b_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math_testing.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::VecNear;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Cox-de Boor by its recursive definition on half-open intervals, 0/0 read as 0.
double ReferenceBasis(const std::vector<double>& knots, int i, int p, double u) {
    if (p == 0) return knots[i] <= u && u < knots[i + 1] ? 1.0 : 0.0;
    double value = 0.0;
    const double leftSpan = knots[i + p] - knots[i];
    if (leftSpan != 0.0) value += (u - knots[i]) / leftSpan * ReferenceBasis(knots, i, p - 1, u);
    const double rightSpan = knots[i + p + 1] - knots[i + 1];
    if (rightSpan != 0.0) {
        value += (knots[i + p + 1] - u) / rightSpan * ReferenceBasis(knots, i + 1, p - 1, u);
    }
    return value;
}

// Σ N(i, p, u)·P[wrap(i)] over the p + 1 functions that can be non-zero at u.
FbxVec4 ReferencePoint(const std::vector<double>& knots, int span, int p, double u,
                       const std::vector<FbxVec4>& points, int (*wrap)(int, int)) {
    // The recursion reads one knot past those the evaluation needs; its value
    // does not change the result inside the range.
    std::vector<double> extended = knots;
    extended.push_back(knots.back() + 1.0);
    FbxVec4 sum;
    for (int i = span - p; i <= span; ++i) {
        sum += points[wrap(i, static_cast<int>(points.size()))] * ReferenceBasis(extended, i, p, u);
    }
    return sum.w() != 0.0 ? FbxVec4(sum.x() / sum.w(), sum.y() / sum.w(), sum.z() / sum.w(), 1.0)
                          : sum;
}

int WrapOpen(int i, int count) { return i < count ? i : count - 1; }
int WrapClosed(int i, int count) { return i < count ? i : 0; }
int WrapPeriodic(int i, int count) { return i < count ? i : i - count; }

const std::vector<double> kClamped = {0, 0, 0, 1, 2, 3, 3, 3};

std::vector<FbxVec4> Points(int count) {
    std::vector<FbxVec4> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(FbxVec4(i * 1.0, (i * i) % 5 - 2.0, 0.5 * i, 1.0));
    }
    return points;
}

TEST(BSpline, FindSpanOfTheWorkedKnotVector) {
    struct Case {
        double u;
        int span;
    };
    const Case cases[] = {{0.0, 2},   {0.5, 2}, {1.0, 3},  {1.5, 3}, {2.0, 4},
                          {2.999, 4}, {3.0, 4}, {-1.0, 2}, {7.0, 4}, {kNaN, 4}};
    for (const Case& c : cases) EXPECT_EQ(FbxBSpline::FindSpan(4, 2, c.u, kClamped), c.span) << c.u;
}

TEST(BSpline, BasisFunctionsMatchTheRecursiveDefinition) {
    double basis[3];
    ASSERT_TRUE(FbxBSpline::BasisFunctions(4, FbxBSpline::kOpen, 2, 4, 3.0, kClamped, basis));
    EXPECT_EQ(basis[0], 0.0);
    EXPECT_EQ(basis[1], 0.0);
    EXPECT_EQ(basis[2], 1.0);

    // The last span [2, 3) included: only its end takes the end rule.
    for (double u = 0.0; u < 3.0; u += 0.125) {
        const int span = FbxBSpline::FindSpan(4, 2, u, kClamped);
        ASSERT_TRUE(FbxBSpline::BasisFunctions(4, FbxBSpline::kOpen, 2, span, u, kClamped, basis));
        double sum = 0.0;
        for (int j = 0; j <= 2; ++j) {
            EXPECT_NEAR(basis[j], ReferenceBasis(kClamped, span - 2 + j, 2, u), 1e-15) << u;
            sum += basis[j];
        }
        EXPECT_NEAR(sum, 1.0, 1e-15) << u;
    }
}

TEST(BSpline, ZeroLengthKnotIntervalsContributeNothing) {
    // A knot of full multiplicity in the middle: several denominators are 0.
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    // Span 4 is the empty interval [1, 1): its recurrence meets 0/0 denominators.
    double basis[3];
    ASSERT_TRUE(FbxBSpline::BasisFunctions(5, FbxBSpline::kOpen, 2, 4, 1.0, knots, basis));
    for (double value : basis) EXPECT_EQ(value, 0.0);
    const std::vector<FbxVec4> points = Points(6);
    FbxVec4 result;
    FbxBSpline::CurvePoint(5, FbxBSpline::kOpen, 2, 1.0, knots, points, result);
    EXPECT_TRUE(VecNear(result, points[3], 1e-15));  // the curve passes through the point
}

TEST(BSpline, OpenCurveFromEndToEnd) {
    const std::vector<FbxVec4> points = Points(5);
    FbxVec4 result;
    FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, 2, 0.0, kClamped, points, result);
    EXPECT_TRUE(VecNear(result, points[0], 0.0));
    FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, 2, 3.0, kClamped, points, result);
    EXPECT_TRUE(VecNear(result, points[4], 0.0));
    for (double u : {0.25, 1.0, 1.5, 2.0, 2.75}) {
        FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, 2, u, kClamped, points, result);
        const int span = FbxBSpline::FindSpan(4, 2, u, kClamped);
        EXPECT_TRUE(VecNear(result, ReferencePoint(kClamped, span, 2, u, points, WrapOpen), 1e-14))
            << u;
    }
}

TEST(BSpline, RationalPointsAreDividedByTheWeightSum) {
    // A quarter circle: weights (1, √½, 1), x, y, z premultiplied by the weight.
    const double h = std::sqrt(0.5);
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    const std::vector<FbxVec4> points = {FbxVec4(1, 0, 0, 1), FbxVec4(h, h, 0, h),
                                         FbxVec4(0, 1, 0, 1)};
    for (double u = 0.0; u <= 1.0; u += 0.125) {
        FbxVec4 result;
        FbxBSpline::CurvePoint(2, FbxBSpline::kOpen, 2, u, knots, points, result);
        EXPECT_EQ(result.w(), 1.0);
        EXPECT_NEAR(result.x() * result.x() + result.y() * result.y(), 1.0, 1e-15) << u;
    }

    const std::vector<FbxVec4> weightless = {FbxVec4(1, 2, 3, 0), FbxVec4(1, 2, 3, 0),
                                             FbxVec4(1, 2, 3, 0)};
    FbxVec4 result;
    FbxBSpline::CurvePoint(2, FbxBSpline::kOpen, 2, 0.5, knots, weightless, result);
    EXPECT_TRUE(VecNear(result, FbxVec4(1, 2, 3, -1), 1e-15));
}

TEST(BSpline, ClosedCurveWrapsToTheFirstPoint) {
    // Four points, last span index count + 1: the two spans past the end reach
    // indices 4 and 5, which all read point 0 on a closed curve and the last
    // point on an open one.
    const std::vector<FbxVec4> points = Points(4);
    const std::vector<double> knots = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const int n = 5, p = 2;
    for (int type : {FbxBSpline::kClosed, FbxBSpline::kOpen}) {
        auto wrap = type == FbxBSpline::kClosed ? WrapClosed : WrapOpen;
        for (double u = 2.0; u < 6.0; u += 0.25) {
            FbxVec4 result;
            FbxBSpline::CurvePoint(n, type, p, u, knots, points, result);
            const int span = FbxBSpline::FindSpan(n, p, u, knots);
            EXPECT_TRUE(VecNear(result, ReferencePoint(knots, span, p, u, points, wrap), 1e-14))
                << type << " " << u;
        }
        // The end of the range gives the last basis function in full.
        FbxVec4 end;
        FbxBSpline::CurvePoint(n, type, p, 6.0, knots, points, end);
        EXPECT_TRUE(VecNear(end, points[wrap(5, 4)], 1e-15)) << type;
    }
}

TEST(BSpline, PeriodicCurveClosesOnItself) {
    // Uniform cubic over four points: last span index count + degree.
    const std::vector<FbxVec4> points = Points(4);
    const std::vector<double> knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const int n = 7, p = 3;
    FbxVec4 start, end, wrapped;
    FbxBSpline::CurvePoint(n, FbxBSpline::kPeriodic, p, 3.0, knots, points, start);
    FbxBSpline::CurvePoint(n, FbxBSpline::kPeriodic, p, 7.0, knots, points, wrapped);
    EXPECT_TRUE(VecNear(start, wrapped, 1e-15));
    // No end rule on a periodic curve: the range end continues the last span.
    FbxBSpline::CurvePoint(n, FbxBSpline::kPeriodic, p, 8.0, knots, points, end);
    FbxVec4 four;
    FbxBSpline::CurvePoint(n, FbxBSpline::kPeriodic, p, 4.0, knots, points, four);
    EXPECT_TRUE(VecNear(end, four, 1e-15));
    for (double u = 3.0; u < 8.0; u += 0.25) {
        FbxVec4 result;
        FbxBSpline::CurvePoint(n, FbxBSpline::kPeriodic, p, u, knots, points, result);
        const int span = FbxBSpline::FindSpan(n, p, u, knots);
        EXPECT_TRUE(VecNear(result, ReferencePoint(knots, span, p, u, points, WrapPeriodic), 1e-14))
            << u;
    }
}

TEST(BSpline, ArgumentsThatDoNotFitAreRefused) {
    const std::vector<FbxVec4> points = Points(5);
    const FbxVec4 refused(0, 0, 0, -1);
    FbxVec4 result(7, 7, 7, 7);
    FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, -1, 1.0, kClamped, points, result);
    EXPECT_TRUE(VecNear(result, refused, 0.0));

    struct Case {
        int n, p, type;
        std::size_t knotCount, pointCount;
    };
    const Case cases[] = {
        {4, 2, FbxBSpline::kOpen, 6, 5},      // knots too short for the last span
        {1, 2, FbxBSpline::kOpen, 8, 5},      // fewer spans than the degree
        {4, 2, FbxBSpline::kOpen, 8, 0},      // no control points
        {4, 2, FbxBSpline::kPeriodic, 8, 1},  // index still past the end after wrapping
        {4, 2, 5, 8, 2},                      // unknown type: indices are not wrapped
        {4, 0, FbxBSpline::kOpen, 4, 5},      // degree 0 still needs knots[n + 1]
    };
    for (const Case& c : cases) {
        const std::span<const double> knots(kClamped.data(), c.knotCount);
        const std::span<const FbxVec4> some(points.data(), c.pointCount);
        for (double u : {0.0, 1.5, 3.0}) {
            result = FbxVec4(7, 7, 7, 7);
            FbxBSpline::CurvePoint(c.n, c.type, c.p, u, knots, some, result);
            EXPECT_TRUE(VecNear(result, refused, 0.0)) << c.n << " " << c.p << " " << u;
        }
    }
    double basis[3];
    EXPECT_EQ(FbxBSpline::FindSpan(4, 2, 1.0, std::span<const double>(kClamped.data(), 6)), -1);
    EXPECT_FALSE(FbxBSpline::BasisFunctions(4, 0, 2, 5, 1.0, kClamped, basis));  // span > n
    EXPECT_FALSE(FbxBSpline::BasisFunctions(4, 0, 2, 1, 1.0, kClamped, basis));  // span < p
    EXPECT_FALSE(
        FbxBSpline::BasisFunctions(4, 0, 2, 3, 1.0, kClamped, std::span<double>(basis, 2)));
}

TEST(BSpline, FailedScratchAllocationRejectsThePoint) {
    const std::vector<FbxVec4> points = Points(5);
    const FbxVec4 good = [&] {
        FbxVec4 r;
        FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, 2, 1.5, kClamped, points, r);
        return r;
    }();
    rezida::testing::ForEachFailedAllocation([&] {
        FbxVec4 result;
        FbxBSpline::CurvePoint(4, FbxBSpline::kOpen, 2, 1.5, kClamped, points, result);
        if (rezida::testing::CountingHooks::FailureDelivered()) {
            EXPECT_TRUE(VecNear(result, FbxVec4(0, 0, 0, -1), 0.0));
        } else {
            EXPECT_TRUE(VecNear(result, good, 0.0));
        }
    });
}

}  // namespace
}  // namespace rezida
