/*
 * Checks NURBS curves and the polylines made from them. A curve is set up in a fixed sequence:
 * order, then control points with the form, then knot values, because the allocation sizes the
 * knot vector from the order held at that moment. The tests go on to sample the curve, query its
 * knot structure, copy it or turn it into a line. Some change the order or form after allocating,
 * to show that reads stay within the knots that exist. The line tests share the fixture but fill
 * the index and end point lists by hand.
 */
#include "geometry/surfaces/nurbs_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/registered_types.h"
#include "geometry/surfaces/line.h"

namespace rezida {
namespace {

using Curve = FbxNurbsCurve;

std::vector<int> IndicesOf(const FbxLine& line) {
    std::vector<int> indices;
    for (int i = 0; i < line.IndexCount(); ++i) indices.push_back(line.PointIndexAt(i));
    return indices;
}

std::vector<int> EndsOf(const FbxLine& line) {
    std::vector<int> ends;
    for (int i = 0; i < line.EndPointCount(); ++i) ends.push_back(line.EndPointAt(i));
    return ends;
}

class NurbsCurveTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // A curve of the order over the knots, with `points` control points
    // along x.
    Curve* NewCurve(int order, int points, int form, std::vector<double> knots) {
        Curve* curve = Curve::Create(Manager(), "curve");
        EXPECT_NE(curve, nullptr);
        // The order has to be in place before the allocation, which derives the knot count from
        // it. The points get weight 1 and lie on y = x * x, so the first three are (0, 0), (1, 1)
        // and (2, 4).
        curve->StoreOrder(order);
        curve->AllocateControlPoints(points, form);
        for (int i = 0; i < points; ++i) curve->StoreControlPoint(FbxVec4(i, i * i, 0, 1), i);
        if (!knots.empty()) {
            EXPECT_EQ(curve->KnotCount(), static_cast<int>(knots.size()));
        }
        // A failed check above does not leave the helper, since gtest's fatal assertions need a
        // void function, so the loop itself guards against a null knot vector. With an empty list
        // the knots stay as allocated, for the caller to fill.
        for (std::size_t i = 0; i < knots.size() && curve->Knots() != nullptr; ++i) {
            curve->Knots()[i] = knots[i];
        }
        return curve;
    }
};

TEST_F(NurbsCurveTest, StartsUnsetAndCountsKnotsByForm) {
    Curve* curve = Curve::Create(Manager(), "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Order(), -1);
    EXPECT_EQ(curve->Form(), Curve::kOpen);
    EXPECT_EQ(curve->Dimension(), 3);
    EXPECT_EQ(curve->Step(), 16);
    EXPECT_TRUE(curve->IsRational());
    EXPECT_EQ(curve->Knots(), nullptr);
    EXPECT_EQ(curve->SpanCount(), -1);
    EXPECT_EQ(curve->AttributeKind(), FbxAttributeKind::kNurbsCurve);

    struct Case {
        int form, knots, spans;
    };
    // With order 4 and 6 points, an open curve has 6 + 4 = 10 knots, a closed one has one more,
    // and a periodic one has 6 + 2 * 4 - 1 = 13. The spans are 6 - 4 + 1 = 3 when open, one more
    // when closed, and one per point when periodic.
    for (const Case& c : {Case{Curve::kOpen, 10, 3}, Case{Curve::kPeriodic, 13, 6},
                          Case{Curve::kClosed, 11, 4}}) {
        curve->StoreOrder(4);
        curve->AllocateControlPoints(6, c.form);
        EXPECT_EQ(curve->ControlPointCount(), 6);
        EXPECT_EQ(curve->KnotCount(), c.knots) << c.form;
        EXPECT_EQ(curve->SpanCount(), c.spans) << c.form;
    }
    // A later order change leaves the knots as they were allocated.
    curve->StoreOrder(40);
    EXPECT_EQ(curve->KnotCount(), 11);
}

TEST_F(NurbsCurveTest, OrdersBelowTwoAndNegativeCountsAllocateNothing) {
    struct Case {
        int order, count;
    };
    for (const Case& c : {Case{-1, 4}, Case{0, 4}, Case{1, 4}, Case{4, -1}, Case{2, INT_MAX},
                         // An empty curve has no knots, whatever its order would size.
                         Case{200000000, 0}}) {
        // Starting with two points and four knots makes the zeros below meaningful: a refused
        // allocation also drops what the curve held before. INT_MAX points at order 2 would need
        // more knots than an int can count.
        Curve* curve = NewCurve(2, 2, Curve::kOpen, {0, 0, 1, 1});
        curve->StoreOrder(c.order);
        curve->AllocateControlPoints(c.count, Curve::kOpen);
        EXPECT_EQ(curve->ControlPointCount(), 0) << c.order << ", " << c.count;
        EXPECT_EQ(curve->KnotCount(), 0);
        FbxDynArray<FbxVec4> points;
        EXPECT_EQ(curve->SamplePoints(points, 10), 0);
        EXPECT_EQ(curve->ToLine(10), nullptr);
    }
}

TEST_F(NurbsCurveTest, RecognisesClampedEndsAndBezierForm) {
    struct Case {
        int order, points;
        std::vector<double> knots;
        bool clamped, bezier;
    };
    // Clamped ends repeat the first and last knot as often as the order says, and Bezier form
    // repeats interior knots order - 1 times. In the second case, at order 4, the knot 1 occurs
    // three times, so both hold; in the third it occurs once. The fourth begins with only three
    // zeros. The last shows that the two answers are independent: at order 2 a single occurrence
    // is enough for Bezier form, although the ends are not clamped.
    const Case cases[] = {
        {4, 6, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, true, false},
        {4, 7, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, true, true},
        {4, 5, {0, 0, 0, 0, 1, 2, 2, 2, 2}, true, false},
        {4, 6, {0, 0, 0, 1, 1, 2, 3, 3, 3, 3}, false, false},
        {2, 3, {0, 1, 2, 3, 4}, false, true},
    };
    for (const Case& c : cases) {
        Curve* curve = NewCurve(c.order, c.points, Curve::kOpen, c.knots);
        EXPECT_EQ(curve->HasClampedEnds(), c.clamped) << c.knots.size();
        EXPECT_EQ(curve->IsBezierForm(), c.bezier) << c.knots.size();
    }
    // An order larger than the knots never reads past them.
    Curve* curve = NewCurve(2, 2, Curve::kOpen, {0, 0, 1, 1});
    curve->StoreOrder(50);
    EXPECT_FALSE(curve->HasClampedEnds());
    EXPECT_FALSE(curve->IsBezierForm());
}

TEST_F(NurbsCurveTest, SamplesEachKnotIntervalAndTheEnd) {
    Curve* curve = NewCurve(4, 4, Curve::kOpen, {0, 0, 0, 0, 1, 1, 1, 1});
    FbxDynArray<FbxVec4> points;
    // The only interval of nonzero length gives ten samples, and the end of the curve adds the
    // eleventh.
    ASSERT_EQ(curve->SamplePoints(points, 10), 11);
    // A Bezier cubic: the ends are the end control points.
    EXPECT_TRUE(points[0].Equals3(FbxVec4(0, 0, 0, 1)));
    EXPECT_TRUE(points[10].Equals3(FbxVec4(3, 9, 0, 1)));
    for (const FbxVec4& point : points) EXPECT_EQ(point.w(), 1.0);
    // Halfway: (0 + 3 * 1 + 3 * 2 + 3) / 8 in x.
    EXPECT_NEAR(points[5].x(), 1.5, 1e-12);

    // A zero weight sum drops the point.
    Curve* weightless = NewCurve(2, 2, Curve::kOpen, {0, 0, 1, 1});
    weightless->StoreControlPoint(FbxVec4(0, 0, 0, 0), 0);
    weightless->StoreControlPoint(FbxVec4(1, 0, 0, 0), 1);
    FbxDynArray<FbxVec4> none;
    EXPECT_EQ(weightless->SamplePoints(none, 4), 0);
}

TEST_F(NurbsCurveTest, SamplingAfterALateOrderChangeStaysInTheKnots) {
    // Sanitizers watch these: no read past the knots or the points.
    for (int order : {2, 3, 5, 9, 1000}) {
        for (int form : {0, 1, 2, 7}) {
            Curve* curve = NewCurve(4, 4, form, {});
            for (int i = 0; i < curve->KnotCount(); ++i) curve->Knots()[i] = i;
            curve->StoreOrder(order);
            // The curve allocated with form 7 is switched to periodic here, so it is sampled under
            // a form its knots were not sized for.
            curve->StoreForm(form == 7 ? Curve::kPeriodic : form);
            FbxDynArray<FbxVec4> points;
            const int count = curve->SamplePoints(points, 3);
            EXPECT_EQ(count, points.Count());
        }
    }
    Curve* odd = NewCurve(2, 2, Curve::kOpen, {0, 0, 1, 1});
    // NaN compares false with every number, so a search through the knots cannot count on their
    // order. The result is left open; the call just has to return without a bad read.
    odd->Knots()[0] = std::nan("");
    FbxDynArray<FbxVec4> points;
    (void)odd->SamplePoints(points, 2);
}

TEST_F(NurbsCurveTest, CopiesAndTurnsIntoALine) {
    Curve* curve = NewCurve(3, 3, Curve::kOpen, {0, 0, 0, 1, 1, 1});
    // These three differ from the initial 3, true and 16, so a member the copy missed would show.
    curve->StoreDimension(2);
    curve->StoreRational(false);
    curve->StoreStep(8);
    Curve* copy = Curve::Create(Manager(), "copy");
    copy->CopyFromPeer(*curve);
    EXPECT_EQ(copy->Order(), 3);
    EXPECT_EQ(copy->Dimension(), 2);
    EXPECT_FALSE(copy->IsRational());
    EXPECT_EQ(copy->Step(), 8);
    ASSERT_EQ(copy->KnotCount(), 6);
    EXPECT_EQ(copy->Knots()[3], 1.0);
    EXPECT_TRUE(copy->ControlPointAt(2).Equals3(FbxVec4(2, 4, 0, 1)));

    // Four samples of the single interval plus the end make five points, joined in sequence as one
    // polyline with its only end at 4.
    FbxLine* line = curve->ToLine(4);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->NameText(), "curve");
    EXPECT_EQ(line->ControlPointCount(), 5);
    EXPECT_EQ(IndicesOf(*line), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(EndsOf(*line), (std::vector<int>{4}));
    EXPECT_TRUE(line->ControlPointAt(4).Equals3(FbxVec4(2, 4, 0, 1)));

    EXPECT_EQ(Curve::Create(Manager(), "empty")->ToLine(4), nullptr);
}

// TEST_F names the suite after the fixture class, so this empty class gives the line tests their
// own suite with the same set-up.
class LineTest : public NurbsCurveTest {};

TEST_F(LineTest, HoldsPolylinesAsIndicesAndEndPoints) {
    FbxLine* line = FbxLine::Create(Manager(), "line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->AttributeKind(), FbxAttributeKind::kLine);
    EXPECT_FALSE(line->Renderable().GetBool());
    ASSERT_TRUE(line->AllocateControlPoints(5));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(line->AppendPointIndex(i, i == 2));
    EXPECT_TRUE(line->AppendEndPoint(4));
    EXPECT_EQ(IndicesOf(*line), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(EndsOf(*line), (std::vector<int>{2, 4}));
    // Ends must increase and stay within the five entries: 2 and 4 do not exceed the last end, 4,
    // and 5 is out of range.
    EXPECT_FALSE(line->AppendEndPoint(2));
    EXPECT_FALSE(line->AppendEndPoint(4));
    EXPECT_FALSE(line->AppendEndPoint(5));
    EXPECT_EQ(line->EndPointAt(2), -1);
    EXPECT_EQ(line->PointIndexAt(-1), -1);

    EXPECT_FALSE(line->AppendPointIndex(5, false));
    EXPECT_FALSE(line->AppendPointIndex(-1, false));
    // The point comes first and the position in the index list second. One call fails on point 5,
    // the other on position 5; both run from 0 to 4.
    EXPECT_FALSE(line->StorePointIndex(5, 0, false));
    EXPECT_FALSE(line->StorePointIndex(1, 5, false));
    EXPECT_TRUE(line->StorePointIndex(3, 0, false));
    // Stored, though the end point is refused.
    EXPECT_FALSE(line->StorePointIndex(0, 1, true));
    // An end at this entry would come before the last end, 4, so the call reports false, yet the
    // index has been written.
    EXPECT_EQ(line->PointIndexAt(1), 0);
    EXPECT_FALSE(line->ResizeIndices(-1));

    ASSERT_TRUE(line->Renderable().SetBool(true));
    FbxLine* copy = FbxLine::Create(Manager(), "copy");
    copy->CopyFromPeer(*line);
    EXPECT_EQ(IndicesOf(*copy), (std::vector<int>{3, 0, 2, 3, 4}));
    EXPECT_EQ(EndsOf(*copy), (std::vector<int>{2, 4}));
    EXPECT_TRUE(copy->Renderable().GetBool());
    EXPECT_EQ(copy->ControlPointCount(), 5);

    line->ResetData();
    EXPECT_EQ(line->ControlPointCount(), 0);
    EXPECT_EQ(line->IndexCount(), 0);
    EXPECT_EQ(line->EndPointCount(), 0);
}

}  // namespace
}  // namespace rezida
