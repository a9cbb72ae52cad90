/*
 * Checks the two NURBS surface kinds, mostly through the grid base class they share. Orders are
 * stored first, and the allocation then derives the knot vectors from the orders, counts and
 * forms; a later order change does not resize them. A request that cannot be met leaves an empty
 * grid, so the point count stays the product of the two direction counts. Copies must carry over
 * points, knots, multiplicities and settings, and curve nodes are duplicated instead of shared.
 * The last tests make allocations fail one after another to see that these rules still hold.
 */
#include "geometry/surfaces/nurbs.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "geometry/registered_types.h"
#include "scene/nodes/node.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using Grid = FbxNurbsGridGeometry;

// A null array becomes an empty vector, so a missing multiplicity array shows up as a failed
// comparison and is not dereferenced.
std::vector<int> Values(const std::int32_t* values, int count) {
    return values == nullptr ? std::vector<int>() : std::vector<int>(values, values + count);
}

class NurbsTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // Writes through the pointer with no bounds check, so the grid must already be allocated with
    // at least as many knots as there are values. Two open points at order 2 give 2 + 2 = 4 knots,
    // which fits the lists of four used below.
    void SetKnots(double* knots, std::initializer_list<double> values) {
        for (double value : values) *knots++ = value;
    }
};

TEST_F(NurbsTest, StartsReset) {
    FbxNurbs* nurbs = FbxNurbs::Create(Manager(), "nurbs");
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(nurbs->AttributeKind(), FbxAttributeKind::kNurbs);
    EXPECT_EQ(nurbs->UOrder(), 0);
    EXPECT_EQ(nurbs->VCount(), 0);
    EXPECT_EQ(nurbs->UStep(), 0);
    EXPECT_EQ(nurbs->UForm(), Grid::kOpen);
    EXPECT_EQ(nurbs->VForm(), Grid::kOpen);
    EXPECT_EQ(nurbs->DisplayMode(), 4);
    EXPECT_EQ(nurbs->UKnots(), nullptr);
    EXPECT_EQ(nurbs->UMultiplicity(), nullptr);
    EXPECT_FALSE(nurbs->SwapUVFlag());
    EXPECT_FALSE(nurbs->SwapLinksFlag());
    // With order 0 and no points there are no spans to count, which is reported as -1 and not as
    // 0.
    EXPECT_EQ(nurbs->USpanCount(), -1);

    FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
    EXPECT_EQ(surface->AttributeKind(), FbxAttributeKind::kNurbsSurface);
    EXPECT_FALSE(surface->FlipNormals());
    EXPECT_EQ(surface->VSpanCount(), -1);
}

TEST_F(NurbsTest, KnotsAndSpansFollowCountOrderAndForm) {
    struct Case {
        int count, order, form, knots, spans;
    };
    // Open grids have count + order knots, closed ones one more, and periodic ones count + 2 *
    // order - 1, so 6 points at order 3 give 6 + 6 - 1 = 11. Spans are count - order + 1 when
    // open, one more when closed, and equal to the count when periodic. For 5 points at order 4
    // that makes 2 open or 3 closed.
    const Case cases[] = {
        {5, 4, Grid::kOpen, 9, 2},     {6, 3, Grid::kPeriodic, 11, 6},
        {5, 4, Grid::kClosed, 10, 3},  {4, 2, Grid::kOpen, 6, 3},
        {4, 2, 7, 6, 3},  // an unknown form counts as open
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Grid::KnotCountFor(c.count, c.order, c.form), c.knots) << c.count << c.form;
        EXPECT_EQ(Grid::SpanCountFor(c.count, c.order, c.form), c.spans) << c.count << c.form;
    }
    // The periodic count would be INT_MAX + 7, which does not fit an int, so -1 stands for a size
    // that cannot be expressed.
    EXPECT_EQ(Grid::KnotCountFor(INT_MAX, 4, Grid::kPeriodic), -1);

    for (FbxNurbsGridGeometry* grid : std::initializer_list<FbxNurbsGridGeometry*>{
             FbxNurbs::Create(Manager(), "nurbs"), FbxNurbsSurface::Create(Manager(), "surface")}) {
        // U and V get different orders, counts and forms, so a mix-up of the two directions
        // changes the results: U has 5 + 4 = 9 knots, V has 6 + 2 * 3 - 1 = 11.
        grid->StoreOrders(4, 3);
        grid->AllocateControlPoints(5, Grid::kOpen, 6, Grid::kPeriodic);
        EXPECT_EQ(grid->ControlPointCount(), 30);
        EXPECT_EQ(grid->UCount(), 5);
        EXPECT_EQ(grid->VCount(), 6);
        EXPECT_EQ(grid->UKnotCount(), 9);
        EXPECT_EQ(grid->VKnotCount(), 11);
        EXPECT_EQ(grid->USpanCount(), 2);
        EXPECT_EQ(grid->VSpanCount(), 6);
        ASSERT_NE(grid->VKnots(), nullptr);
        // Index 10 is the last of the eleven knots; fresh knots are zero up to the end.
        EXPECT_EQ(grid->VKnots()[10], 0.0);
    }
    FbxNurbs* nurbs = FbxNurbs::Create(Manager(), "multiplicities");
    nurbs->StoreOrders(4, 3);
    nurbs->AllocateControlPoints(5, Grid::kOpen, 6, Grid::kPeriodic);
    // There is one multiplicity per control point in each direction, and each begins at 1.
    EXPECT_EQ(Values(nurbs->UMultiplicity(), nurbs->UMultiplicityCount()),
              (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(Values(nurbs->VMultiplicity(), nurbs->VMultiplicityCount()), std::vector<int>(6, 1));
}

TEST_F(NurbsTest, SizesThatCannotBeAllocatedAllocateNothing) {
    struct Case {
        int uOrder, vOrder, uCount, vCount;
    };
    // The first two cases have an order below 2, the next two a negative count. 65536 * 65536 is
    // 2^32, which would wrap to 0 in 32 bits, so the product has to be checked before it is used.
    const Case cases[] = {
        {1, 3, 5, 6}, {4, 0, 5, 6}, {4, 3, -1, 6}, {4, 3, 5, -6}, {4, 3, 65536, 65536},
        // An empty grid has no knots, whatever its orders would size.
        {4, 200000000, 0, 0},
    };
    for (const Case& c : cases) {
        FbxNurbs* nurbs = FbxNurbs::Create(Manager(), "nurbs");
        nurbs->StoreOrders(4, 3);
        // A small grid is requested first, so the empty state below has to come from the refused
        // call and not from a fresh object. Only V uses the closed form in that call.
        nurbs->AllocateControlPoints(2, Grid::kOpen, 2, Grid::kOpen);
        nurbs->StoreOrders(c.uOrder, c.vOrder);
        nurbs->AllocateControlPoints(c.uCount, Grid::kOpen, c.vCount, Grid::kClosed);
        EXPECT_EQ(nurbs->ControlPointCount(), 0);
        EXPECT_EQ(nurbs->UCount(), 0);
        EXPECT_EQ(nurbs->VCount(), 0);
        EXPECT_EQ(nurbs->UKnots(), nullptr);
        EXPECT_EQ(nurbs->VKnotCount(), 0);
        EXPECT_EQ(nurbs->UMultiplicity(), nullptr);
        EXPECT_EQ(nurbs->USpanCount(), -1);
    }
}

TEST_F(NurbsTest, ALaterOrderChangeKeepsTheAllocatedKnots) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
    surface->StoreOrders(2, 2);
    surface->AllocateControlPoints(2, Grid::kOpen, 2, Grid::kOpen);
    SetKnots(surface->UKnots(), {0, 0, 1, 1});
    SetKnots(surface->VKnots(), {0, 0, 1, 1});
    // The four knots stay, and they remain valid because no value repeats more than nine times.
    // Orders of -3 and 0 below make the same knots invalid.
    surface->StoreOrders(9, 9);
    EXPECT_EQ(surface->UKnotCount(), 4);
    EXPECT_TRUE(surface->KnotsAreValid());
    surface->StoreOrders(-3, 0);
    EXPECT_FALSE(surface->KnotsAreValid());

    // A copy takes the knots the vectors were allocated with.
    surface->StoreOrders(2, 2);
    FbxNurbsSurface* copy = FbxNurbsSurface::Create(Manager(), "copy");
    surface->StoreOrders(5, 2);
    copy->CopyFromPeer(*surface);
    // The copy sizes its U knots from the order it takes over, 2 points + 5 = 7, while the source
    // still has four. Those four fill the front, so index 3 holds 1.0, and the rest up to index 6
    // stays zero.
    EXPECT_EQ(copy->UKnotCount(), 7);
    EXPECT_EQ(copy->UKnots()[3], 1.0);
    EXPECT_EQ(copy->UKnots()[6], 0.0);
}

TEST_F(NurbsTest, KnotVectorsMustNotDecreaseNorRepeatBeyondTheOrder) {
    struct Case {
        std::vector<double> u;
        bool valid;
    };
    // At order 4 a value may occur four times. The second case has five zeros and the third falls
    // from 1 to 0.5. In the last, 1e-7 is close enough to 0 to count as a fifth repeat, so
    // equality is judged with a tolerance; 0.5000001 in the fourth is well away from its
    // neighbours.
    const Case cases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, true},
        {{0, 0, 0, 0, 0, 1, 1, 1, 1}, false},
        {{0, 0, 0, 0, 1, 0.5, 1, 1, 1}, false},
        {{0, 0, 0, 0, 0.5000001, 1, 1, 1, 1}, true},
        {{0, 0, 0, 0, 1e-7, 1, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
        surface->StoreOrders(4, 2);
        // Taking the order off the list length gives the point count whose open knot vector has
        // exactly that length. V gets a valid vector below, so the result depends on U alone.
        surface->AllocateControlPoints(static_cast<int>(c.u.size()) - 4, Grid::kOpen, 2,
                                       Grid::kOpen);
        ASSERT_EQ(surface->UKnotCount(), static_cast<int>(c.u.size()));
        for (std::size_t i = 0; i < c.u.size(); ++i) surface->UKnots()[i] = c.u[i];
        SetKnots(surface->VKnots(), {0, 0, 1, 1});
        EXPECT_EQ(surface->KnotsAreValid(), c.valid) << c.u.size();
    }
}

TEST_F(NurbsTest, WeightsCountWhenTheyDifferFromOne) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
    surface->StoreOrders(2, 2);
    surface->AllocateControlPoints(2, Grid::kOpen, 2, Grid::kOpen);
    // A weight 5e-7 away from 1 still counts as 1. The weight 2.0 then goes into the last of the
    // four points, so the search has to reach the end of the grid to find it.
    for (int i = 0; i < 4; ++i) surface->StoreControlPoint(FbxVec4(i, 0, 0, 1.0 + 5e-7), i);
    EXPECT_FALSE(surface->HasWeights());
    surface->StoreControlPoint(FbxVec4(0, 0, 0, 2.0), 3);
    EXPECT_TRUE(surface->HasWeights());
}

TEST_F(NurbsTest, CopiesTakeTheGridAndDuplicateTheCurveNodes) {
    FbxNurbs* nurbs = FbxNurbs::Create(Manager(), "nurbs");
    nurbs->StoreOrders(2, 3);
    nurbs->StoreSteps(4, 5);
    nurbs->StoreDisplayMode(1);
    nurbs->StoreSwapUVFlag(true);
    // Three closed points at order 2 give 3 + 2 + 1 = 6 U knots and the grid has 3 * 3 = 9 points,
    // so the knot at 5 and the point at 8 set below are the last of each and reveal a copy that
    // stops short.
    nurbs->AllocateControlPoints(3, Grid::kClosed, 3, Grid::kOpen);
    nurbs->UMultiplicity()[1] = 2;
    nurbs->UKnots()[5] = 7.0;
    nurbs->StoreControlPoint(FbxVec4(1, 2, 3, 1), 8);
    FbxNurbs* copy = FbxNurbs::Create(Manager(), "copy");
    copy->CopyFromPeer(*nurbs);
    EXPECT_EQ(copy->UOrder(), 2);
    EXPECT_EQ(copy->VStep(), 5);
    EXPECT_EQ(copy->DisplayMode(), 1);
    EXPECT_TRUE(copy->SwapUVFlag());
    EXPECT_EQ(copy->UForm(), Grid::kClosed);
    EXPECT_EQ(copy->UKnots()[5], 7.0);
    EXPECT_EQ(copy->UMultiplicity()[1], 2);
    EXPECT_TRUE(copy->ControlPointAt(8).Equals3(FbxVec4(1, 2, 3, 1)));

    FbxNurbsSurface* surface = FbxNurbsSurface::Create(Manager(), "surface");
    FbxNode* first = FbxNode::Create(Manager(), "first");
    FbxNode* second = FbxNode::Create(Manager(), "second");
    EXPECT_TRUE(surface->AttachCurveNode(first));
    // Attaching the same node again succeeds without adding a second entry, which is why the count
    // is 2 after three successful calls.
    EXPECT_TRUE(surface->AttachCurveNode(first));
    EXPECT_TRUE(surface->AttachCurveNode(second));
    EXPECT_FALSE(surface->AttachCurveNode(nullptr));
    EXPECT_EQ(surface->CurveNodeCount(), 2);
    surface->StoreFlipNormals(true);
    FbxNurbsSurface* target = FbxNurbsSurface::Create(Manager(), "target");
    FbxNode* former = FbxNode::Create(Manager(), "former");
    ASSERT_TRUE(target->AttachCurveNode(former));
    // The copy replaces the target's list, so the node attached before is no longer in it. The new
    // entries are duplicates with the same names, and the source keeps its own nodes.
    target->CopyFromPeer(*surface);
    EXPECT_TRUE(target->FlipNormals());
    ASSERT_EQ(target->CurveNodeCount(), 2);
    EXPECT_NE(target->CurveNodeAt(0), first);
    EXPECT_STREQ(target->CurveNodeAt(0)->NameText(), "first");
    EXPECT_STREQ(target->CurveNodeAtConst(1)->NameText(), "second");
    EXPECT_EQ(target->CurveNodeAt(2), nullptr);
    EXPECT_EQ(surface->CurveNodeAt(0), first);
    EXPECT_TRUE(surface->DetachCurveNode(first));
    EXPECT_EQ(surface->CurveNodeCount(), 1);
}

TEST_F(NurbsTest, AllocationSurvivesEveryFailedAllocation) {
    FbxNurbs* nurbs = FbxNurbs::Create(Manager(), "nurbs");
    nurbs->StoreOrders(4, 3);
    testing::ForEachFailedAllocation([&] {
        // The same object is used in every round, so an attempt may begin with the grid left by an
        // earlier one. Whatever fails, the U knots are either absent or complete at 5 + 4 = 9.
        nurbs->AllocateControlPoints(5, Grid::kOpen, 6, Grid::kPeriodic);
        // The counts describe the points there are.
        EXPECT_EQ(nurbs->ControlPointCount(), nurbs->UCount() * nurbs->VCount());
        EXPECT_TRUE(nurbs->UKnotCount() == 0 || nurbs->UKnotCount() == 9);
    });
}

// A copy of either NURBS kind, into another object or as a duplicate, with
// each of its allocations failing in turn: whole means points, knots and
// multiplicities all there, and a copy that is not whole is at least a grid
// whose counts describe its points.
TEST_F(NurbsTest, CopiesReportPointsAndKnotsTheyCouldNotAllocate) {
    struct Made {
        Grid* source;
        Grid* target;
    };
    // The unary plus turns each lambda into a plain function pointer. Both then have the same
    // type, which the deduced initializer list needs, and the declared return type converts each
    // result to the base pointer.
    const auto makers = {
        +[](FbxObjectManager* m, const char* name) -> Grid* { return FbxNurbs::Create(m, name); },
        +[](FbxObjectManager* m, const char* name) -> Grid* {
            return FbxNurbsSurface::Create(m, name);
        },
    };
    for (auto make : makers) {
        for (const bool duplicate : {false, true}) {
            int failures = 0;
            testing::ForEachFailedAllocationOf(
                [&] {
                    // Source and target are made anew for each round, so a failed copy cannot
                    // influence the next. The knot check confirms that the source itself is
                    // complete.
                    Grid* source = make(Manager(), "source");
                    source->StoreOrders(4, 3);
                    source->AllocateControlPoints(5, Grid::kOpen, 6, Grid::kPeriodic);
                    EXPECT_EQ(source->UKnotCount(), 9);
                    return Made{source, make(Manager(), "target")};
                },
                [&](const Made& made) -> Grid* {
                    // Both routes end in one pointer: the whole copy, or null on failure. A
                    // dynamic_cast of null gives null, so a failed duplication needs no check of
                    // its own.
                    if (!duplicate) {
                        return made.target->CopyWholeFromPeer(*made.source) ? made.target
                                                                            : nullptr;
                    }
                    return dynamic_cast<Grid*>(
                        made.source->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr));
                },
                [&](const Made& made, Grid* whole) {
                    SCOPED_TRACE(duplicate ? "duplicate" : "copy");
                    if (whole != nullptr) {
                        EXPECT_EQ(whole->ControlPointCount(), 30);
                        EXPECT_EQ(whole->UKnotCount(), 9);
                        EXPECT_EQ(whole->VKnotCount(), made.source->VKnotCount());
                        // Only one of the two kinds has multiplicities; for the other the cast
                        // gives null and the check is skipped.
                        if (auto* nurbs = dynamic_cast<FbxNurbs*>(whole)) {
                            EXPECT_EQ(nurbs->UMultiplicityCount(), 5);
                            EXPECT_EQ(nurbs->VMultiplicityCount(), 6);
                        }
                    } else {
                        ++failures;
                        const Grid& target = *made.target;
                        EXPECT_EQ(target.ControlPointCount(), target.UCount() * target.VCount());
                    }
                    // A duplicate is a third object and needs its own disposal, whereas a plain
                    // copy is the target itself, which must not be disposed of twice.
                    if (whole != nullptr && whole != made.target) whole->Dispose();
                    made.source->Dispose();
                    made.target->Dispose();
                });
            // Without a failed round the branch for incomplete copies would never have run, and
            // the test would pass without checking it.
            EXPECT_GT(failures, 0);
        }
    }
}

}  // namespace
}  // namespace rezida
