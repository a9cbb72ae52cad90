/*
 * Tests the loops that trim a surface and the trimmed surface that gathers them. The first fixture
 * builds loops from straight-edged curves, so that closure, turning direction and containment can
 * be checked by eye. The second groups loops into regions. That grouping is held twice, in a table
 * of region ends and in the boundaries' outer flags, and the tests follow how the two are kept in
 * step as boundaries are attached, rebuilt, copied and destroyed.
 */
#include "geometry/surfaces/boundary.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/registered_types.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using Curve = FbxNurbsCurve;
using Point = std::pair<double, double>;

class BoundaryTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // A two-dimensional curve of order 2 through the points, clamped.
    Curve* NewCurve(std::vector<Point> points, int form = Curve::kOpen, int dimension = 2) {
        Curve* curve = Curve::Create(Manager(), "curve");
        EXPECT_NE(curve, nullptr);
        // Order 2 makes the curve run straight from point to point, so a loop of points is a
        // polygon.
        curve->StoreOrder(2);
        curve->StoreDimension(dimension);
        curve->AllocateControlPoints(static_cast<int>(points.size()), form);
        for (std::size_t i = 0; i < points.size(); ++i) {
            curve->StoreControlPoint(FbxVec4(points[i].first, points[i].second, 0, 1),
                                     static_cast<int>(i));
        }
        // Clamped: the first two knots equal, the last two equal.
        const int knots = curve->KnotCount();
        for (int i = 0; i < knots; ++i) {
            // Seven knots come out as 0 0 2 3 4 7 7. They must not decrease, and the equal pairs
            // pin the curve's ends to its first and last points, which the closure check relies
            // on.
            curve->Knots()[i] = i < 2 ? 0.0 : (i >= knots - 2 ? knots : i);
        }
        return curve;
    }

    FbxBoundary* NewBoundary(std::initializer_list<Curve*> curves) {
        FbxBoundary* boundary = FbxBoundary::Create(Manager(), "boundary");
        EXPECT_NE(boundary, nullptr);
        for (Curve* curve : curves) EXPECT_TRUE(boundary->AttachCurve(curve));
        return boundary;
    }

    // A unit square, counter-clockwise unless reversed. The first corner is repeated as the fifth
    // point, so the loop ends where it starts either way round.
    FbxBoundary* Square(bool reversed = false) {
        const std::vector<Point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        const std::vector<Point> points =
            reversed ? std::vector<Point>(square.rbegin(), square.rend()) : square;
        return NewBoundary({NewCurve(points, Curve::kClosed)});
    }
};

TEST_F(BoundaryTest, WellFormedBoundariesAreClosedLoopsOfPlaneCurves) {
    EXPECT_EQ(Square()->AttributeKind(), FbxAttributeKind::kBoundary);
    EXPECT_TRUE(Square()->IsWellFormed(true));
    EXPECT_FALSE(NewBoundary({})->IsWellFormed(false));
    // One open curve does not close a loop, even with the end comparison off. A periodic one does,
    // and a closed one of dimension 3 is refused for not being a plane curve.
    EXPECT_FALSE(NewBoundary({NewCurve({{0, 0}, {1, 0}})})->IsWellFormed(false));
    EXPECT_TRUE(NewBoundary({NewCurve({{0, 0}, {1, 0}}, Curve::kPeriodic)})->IsWellFormed(false));
    EXPECT_FALSE(
        NewBoundary({NewCurve({{0, 0}, {1, 0}}, Curve::kClosed, 3)})->IsWellFormed(false));

    // Two open curves meet at both ends, or not.
    FbxBoundary* closed =
        NewBoundary({NewCurve({{0, 0}, {1, 0}, {1, 1}}), NewCurve({{1, 1}, {0, 1}, {0, 0}})});
    EXPECT_TRUE(closed->IsWellFormed(true));
    FbxBoundary* gap =
        NewBoundary({NewCurve({{0, 0}, {1, 0}, {1, 1}}), NewCurve({{1, 2}, {0, 1}, {0, 0}})});
    // The first curve ends at (1, 1) and the second starts at (1, 2). Ends are compared only when
    // the argument is true, so the gap passes with false.
    EXPECT_TRUE(gap->IsWellFormed(false));
    EXPECT_FALSE(gap->IsWellFormed(true));
    FbxBoundary* mixed =
        NewBoundary({NewCurve({{0, 0}, {1, 0}}), NewCurve({{1, 0}, {0, 0}}, Curve::kClosed)});
    // Among several curves a closed one is refused, although the end points here would meet.
    EXPECT_FALSE(mixed->IsWellFormed(false));

    // An unclamped curve is not compared; one without points cannot close.
    Curve* unclamped = NewCurve({{5, 5}, {0, 1}, {0, 0}});
    // The first two knots are now 0 and 0.5, so the curve need not start at its first point.
    // Comparing (5, 5) with the other curve's end at (1, 0) would fail the boundary.
    unclamped->Knots()[1] = 0.5;
    EXPECT_TRUE(NewBoundary({NewCurve({{0, 0}, {1, 0}}), unclamped})->IsWellFormed(true));
    Curve* empty = NewCurve({});
    EXPECT_FALSE(NewBoundary({NewCurve({{0, 0}, {1, 0}}), empty})->IsWellFormed(true));
}

TEST_F(BoundaryTest, TellsTheTurnAndWhatLiesInside) {
    EXPECT_TRUE(Square()->TurnsCounterClockwise());
    EXPECT_FALSE(Square(true)->TurnsCounterClockwise());
    EXPECT_FALSE(NewBoundary({})->TurnsCounterClockwise());
    // Three points on the line x = 1 enclose no area, so they turn neither way and the answer is
    // false, as it is without curves.
    EXPECT_FALSE(NewBoundary({NewCurve({{1, 0}, {1, 1}, {1, 2}})})->TurnsCounterClockwise());

    FbxBoundary* square = Square();
    struct Case {
        double x, y;
        bool inside;
    };
    for (const Case& c : {Case{0.5, 0.5, true}, Case{2, 0.5, false}, Case{0.5, -1, false},
                          Case{0.25, 0.9, true}, Case{-0.5, 0.5, false}}) {
        EXPECT_EQ(square->ContainsPoint(FbxVec4(c.x, c.y, 0, 1)), c.inside) << c.x << ", " << c.y;
    }
    FbxVec4 out;
    // The point comes back both as the result and through the argument. It lies inside the square
    // but within 0.02 of the corner where the loop starts.
    const FbxVec4 inside = square->PointInside(out);
    EXPECT_TRUE(inside.Equals3(out));
    EXPECT_TRUE(square->ContainsPoint(inside));
    EXPECT_LT(inside.Distance3(FbxVec4(0, 0, 0, 1)), 0.02);

    FbxVec4 none(7, 7, 7, 7);
    EXPECT_TRUE(NewBoundary({NewCurve({{0, 0}})})->PointInside(none).Equals3(FbxVec4()));
}

TEST_F(BoundaryTest, SegmentsCrossInThePlaneOnly) {
    struct Case {
        Point a0, a1, b0, b1;
        bool cross;
    };
    // In the second case the lines meet at (1, 1), the end of the first segment, but the second
    // covers x from 2 to 3 only, so the range of both segments matters. A vertical segment has no
    // finite slope and is tried in either position. Touching ends count as crossing, while overlap
    // along one line does not.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {{0, 0}, {1, 1}, {2, 0}, {3, -1}, false},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},    // parallel
        {{0, 0}, {1, 0}, {1, 0}, {0, 0}, false},    // reversed overlap
        {{0.5, -1}, {0.5, 2}, {0, 1}, {1, 1}, true},  // vertical first
        {{0, 1}, {1, 1}, {0.5, -1}, {0.5, 2}, true},  // vertical second
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true},       // touching ends
    };
    for (const Case& c : cases) {
        const FbxVec4 a0(c.a0.first, c.a0.second, 0, 1), a1(c.a1.first, c.a1.second, 0, 1);
        const FbxVec4 b0(c.b0.first, c.b0.second, 0, 1), b1(c.b1.first, c.b1.second, 0, 1);
        EXPECT_EQ(FbxBoundary::SegmentsCross(a0, a1, b0, b1), c.cross)
            << c.a0.first << "," << c.a0.second << " " << c.b0.first << "," << c.b0.second;
    }
}

TEST_F(BoundaryTest, CopiesTakeTheFlagButNotTheCurves) {
    FbxBoundary* source = Square();
    ASSERT_TRUE(source->OuterBoundary().SetBool(true));
    FbxBoundary* copy = Square();
    // The copy has a curve of its own beforehand, so a count of 0 shows that it is dropped and
    // that none comes over. Curves take the separate call below, which makes new ones: another
    // pointer, the same five points.
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->CurveCount(), 0);
    EXPECT_TRUE(copy->OuterBoundary().GetBool());
    copy->ClearOuterFlag();
    EXPECT_FALSE(copy->OuterBoundary().GetBool());
    copy->CopyCurvesFrom(*source);
    ASSERT_EQ(copy->CurveCount(), 1);
    EXPECT_NE(copy->CurveAt(0), source->CurveAt(0));
    EXPECT_EQ(copy->CurveAtConst(0)->ControlPointCount(), 5);
    EXPECT_EQ(copy->CurveAt(1), nullptr);
    EXPECT_FALSE(copy->AttachCurve(nullptr));
}

class TrimNurbsSurfaceTest : public BoundaryTest {
protected:
    FbxTrimNurbsSurface* NewTrim() {
        FbxTrimNurbsSurface* trim = FbxTrimNurbsSurface::Create(Manager(), "trim");
        EXPECT_NE(trim, nullptr);
        return trim;
    }

    FbxNurbsSurface* NewSurface(int u, int v) {
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
        surface->StoreOrders(2, 2);
        surface->AllocateControlPoints(u, FbxNurbsSurface::kOpen, v, FbxNurbsSurface::kOpen);
        return surface;
    }

    // Works the region table out from the counts: each entry is the index of a region's last
    // boundary. Counts of 2 and 2 give 1, then 1 + 2 = 3.
    static std::vector<int> TableOf(const FbxTrimNurbsSurface& trim) {
        std::vector<int> table;
        for (int r = 0; r < trim.RegionCount(); ++r) {
            table.push_back(r == 0 ? trim.BoundaryCountInRegion(0) - 1
                                   : table.back() + trim.BoundaryCountInRegion(r));
        }
        return table;
    }
};

TEST_F(TrimNurbsSurfaceTest, AttachingBoundariesBuildsTheRegions) {
    FbxTrimNurbsSurface* trim = NewTrim();
    EXPECT_EQ(trim->AttributeKind(), FbxAttributeKind::kTrimNurbsSurface);
    FbxBoundary* a = Square();
    FbxBoundary* b = Square();
    FbxBoundary* c = Square();
    FbxBoundary* d = Square();
    EXPECT_TRUE(trim->AttachBoundary(a));
    EXPECT_TRUE(trim->AttachBoundary(b));
    // The next boundary attached becomes the first of a new region, and that first one is flagged
    // as outer.
    trim->BeginRegion();
    EXPECT_TRUE(trim->AttachBoundary(c));
    EXPECT_TRUE(trim->AttachBoundary(d));
    EXPECT_FALSE(trim->AttachBoundary(nullptr));
    EXPECT_EQ(TableOf(*trim), (std::vector<int>{1, 3}));
    EXPECT_TRUE(a->OuterBoundary().GetBool());
    EXPECT_FALSE(b->OuterBoundary().GetBool());
    EXPECT_TRUE(c->OuterBoundary().GetBool());
    EXPECT_FALSE(d->OuterBoundary().GetBool());
    EXPECT_EQ(trim->BoundaryCountInRegion(0), 2);
    EXPECT_EQ(trim->BoundaryCountInRegion(2), -1);
    EXPECT_EQ(trim->BoundaryInRegion(1, 1), d);
    // Past its region an index reaches the next one's boundaries.
    EXPECT_EQ(trim->BoundaryInRegion(2, 0), c);
    // The arguments are the place in the region, then the region. Region 1 starts at index 2, so
    // place 2 would be index 4, past the last boundary.
    EXPECT_EQ(trim->BoundaryInRegion(2, 1), nullptr);
    EXPECT_EQ(trim->BoundaryInRegion(0, 5), nullptr);
    EXPECT_EQ(trim->BoundaryAt(3), d);

    // The same table comes back from the flags alone.
    ASSERT_TRUE(a->OuterBoundary().SetBool(false));
    // The flag cleared on the first boundary is set again, because that boundary opens region 0
    // whatever its flag says.
    trim->RebuildRegionTable();
    EXPECT_EQ(TableOf(*trim), (std::vector<int>{1, 3}));
    EXPECT_TRUE(a->OuterBoundary().GetBool());
}

TEST_F(TrimNurbsSurfaceTest, RebuildingFollowsTheOuterFlags) {
    FbxTrimNurbsSurface* trim = NewTrim();
    std::vector<FbxBoundary*> boundaries;
    for (bool outer : {false, false, true, false}) {
        boundaries.push_back(Square());
        // Linked directly instead of through AttachBoundary, so the rebuild has only the flags to
        // go by. The flagged third boundary opens region 1, which ends region 0 at index 1.
        ASSERT_TRUE(trim->RootProperty().LinkSourceObject(boundaries.back()));
        (void)boundaries.back()->OuterBoundary().SetBool(outer);
        ASSERT_EQ(boundaries.back()->OuterBoundary().GetBool(), outer);
    }
    trim->RebuildRegionTable();
    EXPECT_EQ(TableOf(*trim), (std::vector<int>{1, 3}));
    EXPECT_TRUE(boundaries[0]->OuterBoundary().GetBool());
}

TEST_F(TrimNurbsSurfaceTest, ControlPointsAreTheSurfaces) {
    FbxTrimNurbsSurface* trim = NewTrim();
    FbxResult status;
    EXPECT_EQ(trim->ControlPointCount(), 0);
    EXPECT_EQ(trim->ControlPoints(&status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    trim->StoreControlPointAndNormal(FbxVec4(1, 1, 1, 1), FbxVec4(), 0, true);

    FbxNurbsSurface* surface = NewSurface(4, 4);
    trim->AttachSurface(NewSurface(2, 2));
    // A second surface takes the place of the first. Control points are then read and written on
    // it directly: 4 times 4 gives 16, and the pointer is the surface's own.
    trim->AttachSurface(surface);
    EXPECT_EQ(trim->Surface(), surface);
    EXPECT_EQ(trim->ControlPointCount(), 16);
    EXPECT_EQ(trim->ControlPoints(&status), surface->ControlPoints());
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
    (void)surface->AppendLayer();
    trim->StoreControlPointAndNormal(FbxVec4(1, 2, 3, 1), FbxVec4(), 5, true);
    EXPECT_TRUE(surface->ControlPointAt(5).Equals3(FbxVec4(1, 2, 3, 1)));
    trim->AttachSurface(nullptr);
    EXPECT_EQ(trim->SurfaceConst(), nullptr);
}

TEST_F(TrimNurbsSurfaceTest, WellFormedRegionsNeedACounterClockwiseOuterLoopAndASurface) {
    FbxTrimNurbsSurface* trim = NewTrim();
    // Having no boundaries is accepted even without a surface; once there is a region, the surface
    // is required.
    EXPECT_TRUE(trim->IsWellFormed(true));
    EXPECT_TRUE(trim->AttachBoundary(Square()));
    // A clockwise loop is accepted here as the region's second boundary. As the first of a region
    // it fails, which the later region 1 shows.
    EXPECT_TRUE(trim->AttachBoundary(Square(true)));
    EXPECT_FALSE(trim->RegionIsWellFormed(0, true));  // no surface yet
    trim->AttachSurface(NewSurface(2, 2));
    EXPECT_TRUE(trim->RegionIsWellFormed(0, true));
    EXPECT_TRUE(trim->IsWellFormed(true));
    EXPECT_FALSE(trim->RegionIsWellFormed(1, true));
    trim->BeginRegion();
    EXPECT_TRUE(trim->AttachBoundary(Square(true)));
    EXPECT_FALSE(trim->RegionIsWellFormed(1, true));
    EXPECT_FALSE(trim->IsWellFormed(true));
    trim->EndRegion();
    EXPECT_TRUE(trim->AttachBoundary(NewBoundary({NewCurve({{0, 0}, {1, 0}, {1, 1}})})));
    // An open curve on its own does not close a loop, so false is expected even though the ends
    // are not compared.
    EXPECT_FALSE(trim->RegionIsWellFormed(2, false));
}

TEST_F(TrimNurbsSurfaceTest, ACopyHoldsTheTableButNotTheBoundaries) {
    FbxTrimNurbsSurface* trim = NewTrim();
    ASSERT_TRUE(trim->AttachBoundary(Square()));
    trim->BeginRegion();
    ASSERT_TRUE(trim->AttachBoundary(Square()));
    ASSERT_TRUE(trim->AttachBoundary(Square(true)));
    trim->AttachSurface(NewSurface(2, 2));
    trim->StoreFlipNormals(true);

    FbxTrimNurbsSurface* copy = NewTrim();
    ASSERT_TRUE(copy->AttachBoundary(Square()));
    // Drops the boundary the copy had and takes over the table and the flip flag, but neither
    // boundaries nor surface. The table then stands for three boundaries while the copy holds
    // none.
    copy->CopyFromPeer(*trim);
    EXPECT_TRUE(copy->FlipNormals());
    EXPECT_EQ(TableOf(*copy), (std::vector<int>{0, 2}));
    EXPECT_EQ(copy->BoundaryCount(), 0);
    EXPECT_EQ(copy->Surface(), nullptr);
    // Positions without a boundary fail their region and are never reached.
    EXPECT_EQ(copy->BoundaryInRegion(0, 1), nullptr);
    EXPECT_FALSE(copy->RegionIsWellFormed(0, false));
    EXPECT_FALSE(copy->IsWellFormed(false));
    // Clears the table as well, even when there is no boundary left to destroy.
    copy->DestroyBoundaries();
    EXPECT_EQ(copy->RegionCount(), 0);

    copy->CopyBoundariesFrom(*trim);
    EXPECT_EQ(TableOf(*copy), (std::vector<int>{0, 2}));
    EXPECT_EQ(copy->BoundaryCount(), 3);
    EXPECT_NE(copy->BoundaryAt(0), trim->BoundaryAt(0));
    EXPECT_EQ(copy->BoundaryAt(1)->CurveCount(), 0);
    const int before = Manager()->CountObjects();
    copy->DestroyBoundaries();
    EXPECT_EQ(copy->BoundaryCount(), 0);
    // The boundaries are destroyed and not just unlinked. They were copied without curves, so the
    // count drops by exactly 3.
    EXPECT_EQ(Manager()->CountObjects(), before - 3);
}

// Attaching has to both link the boundary and extend the table. If memory runs out it must do
// neither, or the region counts would no longer match the boundaries held.
TEST_F(TrimNurbsSurfaceTest, AttachingSurvivesEveryFailedAllocation) {
    testing::ForEachFailedAllocation([&] {
        FbxTrimNurbsSurface* trim = FbxTrimNurbsSurface::Create(Manager(), "trim");
        FbxBoundary* boundary = FbxBoundary::Create(Manager(), "boundary");
        if (trim == nullptr || boundary == nullptr) return;
        const bool attached = trim->AttachBoundary(boundary);
        // A boundary is held exactly when the table counts it.
        EXPECT_EQ(trim->BoundaryCount(), attached ? 1 : 0);
        EXPECT_EQ(trim->RegionCount(), attached ? 1 : 0);
    });
}

}  // namespace
}  // namespace rezida
