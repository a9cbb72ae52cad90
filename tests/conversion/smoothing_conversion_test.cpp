// Smoothing conversions and per-polygon-vertex points.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "conversion_test_support.h"
#include "support/counting_hooks.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
using testing::Polygons;

// Exercises the conversions that turn polygon smoothing masks or normals into one flag per edge, 1
// for smooth and 0 for hard, and the split that gives each polygon vertex a control point of its
// own. Each test builds a small mesh, fills a channel in a given mapping and reference, converts,
// and reads back the channel or the points. Refusals matter as much as results: input that does
// not fit, or memory running out, must leave the channel as it was.
class SmoothingConversionTest : public testing::ConversionTest {};

// The cube's six faces with the group masks as given: all in one group
// makes every edge smooth, one group each every edge hard.
TEST_F(SmoothingConversionTest, GroupMasksBecomeEdgeFlags) {
    struct Case {
        std::vector<int> masks;
        int expected;
    };
    // An edge is smooth when the masks of its two faces share a bit. Masks 1 and 1 do, giving 1;
    // of 1, 2, 4, 8, 16 and 32 no two have a bit in common, giving 0.
    const Case cases[] = {{{1, 1, 1, 1, 1, 1}, 1}, {{1, 2, 4, 8, 16, 32}, 0}};
    for (const Case& c : cases) {
        FbxMesh* cube = MakeCube();
        auto* smoothing =
            AddChannel<FbxSmoothingChannel>(*cube, C::kSmoothing, C::kByPolygon, C::kDirect);
        for (const int m : c.masks) smoothing->DirectArray().AppendInt(m);
        FbxGeometryConversion conversion(manager);
        ASSERT_TRUE(conversion.PolygonSmoothingToEdges(*cube, 0));
        EXPECT_EQ(smoothing->Mapping(), C::kByEdge);
        // The channel is rewritten in place: the same pointer now holds twelve flags, one per cube
        // edge, instead of six masks.
        EXPECT_EQ(IntValues(smoothing->DirectArray()), std::vector<int>(12, c.expected));
    }
}

// Out of memory at any step, the conversion either gives every edge flag or
// fails with the channel by polygon and its masks as they were.
TEST_F(SmoothingConversionTest, AFailedAllocationLeavesThePolygonMasksWhole) {
    const std::vector<int> masks = {1, 1, 1, 1, 1, 1};
    int failed = 0;
    // Takes three callbacks: the first builds the input, the second converts it, and the third
    // sees the input again together with the result.
    testing::ForEachFailedAllocationOf(
        [&] {
            FbxMesh* cube = MakeCube();
            // The edges belong to the input and are built before the conversion starts.
            EXPECT_TRUE(cube->BuildEdges());
            auto* smoothing =
                AddChannel<FbxSmoothingChannel>(*cube, C::kSmoothing, C::kByPolygon, C::kDirect);
            for (const int m : masks) smoothing->DirectArray().AppendInt(m);
            return std::make_pair(cube, smoothing);
        },
        [&](const auto& made) {
            // The converter is made inside the callback, so each round starts with a new one.
            FbxGeometryConversion conversion(manager);
            return conversion.PolygonSmoothingToEdges(*made.first, 0);
        },
        [&](const auto& made, bool converted) {
            FbxSmoothingChannel& smoothing = *made.second;
            if (converted) {
                EXPECT_EQ(smoothing.Mapping(), C::kByEdge);
                EXPECT_EQ(IntValues(smoothing.DirectArray()), std::vector<int>(12, 1));
            } else {
                // Counts the rounds in which the conversion reported failure, for the check after
                // the loop.
                ++failed;
                EXPECT_EQ(smoothing.Mapping(), C::kByPolygon);
                // Comparing the whole list catches a half-written array: flags may not take the
                // place of masks before the conversion is sure to finish.
                EXPECT_EQ(IntValues(smoothing.DirectArray()), masks);
            }
            // Each round makes its own cube, so it is disposed of here instead of piling up in the
            // manager.
            made.first->Dispose();
        });
    // Without a failed round the branch above would never have run, and the test would pass
    // without showing anything about failure.
    EXPECT_GT(failed, 0);
}

TEST_F(SmoothingConversionTest, OtherSmoothingChannelsAreRefused) {
    struct Case {
        std::int32_t mapping;
        std::int32_t reference;
    };
    // Each case differs from the accepted pair, by polygon and direct, in one respect: the first
    // in its mapping, the second in its reference.
    for (const Case& c : {Case{C::kByEdge, C::kDirect}, Case{C::kByPolygon, C::kIndexToDirect}}) {
        FbxMesh* cube = MakeCube();
        auto* smoothing =
            AddChannel<FbxSmoothingChannel>(*cube, C::kSmoothing, c.mapping, c.reference);
        smoothing->DirectArray().AppendInt(1);
        FbxGeometryConversion conversion(manager);
        EXPECT_FALSE(conversion.PolygonSmoothingToEdges(*cube, 0));
        EXPECT_EQ(smoothing->Mapping(), c.mapping);
        // The one value is still there, so the refusal comes before the array is cleared or
        // extended.
        EXPECT_EQ(smoothing->DirectArray().Count(), 1);
    }
    // A cube without a smoothing channel is refused too; the conversion does not make one up.
    FbxMesh* bare = MakeCube();
    FbxGeometryConversion conversion(manager);
    EXPECT_FALSE(conversion.PolygonSmoothingToEdges(*bare, 0));
}

// Two quads sharing the edge 1-4: equal normals across it make it smooth,
// different ones hard; border edges are hard.
TEST_F(SmoothingConversionTest, NormalsGiveEdgeFlags) {
    for (const bool equal : {true, false}) {
        FbxMesh* mesh = MakeMesh(
            {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}},
            {{0, 1, 4, 3}, {1, 2, 5, 4}});
        EXPECT_TRUE(mesh->BuildEdges());
        auto* normals =
            AddChannel<FbxNormalChannel>(*mesh, C::kNormal, C::kByPolygonVertex, C::kDirect);
        for (int i = 0; i < 8; ++i) {
            // Corners 0 to 3 belong to the first quad and 4 to 7 to the second, so i >= 4 tilts
            // the whole second quad. The normals then differ at both ends of the shared edge.
            const FbxVec4 n(0, i >= 4 && !equal ? 1 : 0, 1, 0);
            normals->DirectArray().Append(n.Data(), K::kVector4);
        }
        FbxGeometryConversion conversion(manager);
        ASSERT_TRUE(conversion.NormalsToEdgeSmoothing(*mesh));
        // The mesh had no smoothing channel before; the conversion makes one in layer 0.
        FbxSmoothingChannel* smoothing = mesh->Layer(0)->SmoothingChannel();
        ASSERT_NE(smoothing, nullptr);
        EXPECT_EQ(smoothing->Mapping(), C::kByEdge);
        // Starts with every edge hard. The two quads have 8 sides and share one, so there are 7
        // edges, 6 of them on the border.
        std::vector<int> expected(mesh->EdgeCount(), 0);
        bool reversed = false;
        // The shared edge is looked up by its end points because its index depends on how the
        // edges were built. Its direction is of no interest here.
        const int shared = mesh->EdgeBetween(1, 4, reversed);
        ASSERT_GE(shared, 0);
        expected[shared] = equal ? 1 : 0;
        EXPECT_EQ(IntValues(smoothing->DirectArray()), expected);
    }
    FbxMesh* cube = MakeCube();
    // With one normal per control point, two faces meeting at an edge read the same normals there,
    // so each edge is smooth. No normals are even appended for this case.
    AddChannel<FbxNormalChannel>(*cube, C::kNormal, C::kByControlPoint, C::kDirect);
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.NormalsToEdgeSmoothing(*cube));
    EXPECT_EQ(IntValues(cube->Layer(0)->SmoothingChannel()->DirectArray()),
              std::vector<int>(12, 1));
    FbxMesh* indexed = MakeCube();
    // Polygon-vertex normals read through an index are refused, unlike the direct ones above.
    AddChannel<FbxNormalChannel>(*indexed, C::kNormal, C::kByPolygonVertex, C::kIndex);
    EXPECT_FALSE(conversion.NormalsToEdgeSmoothing(*indexed));
}

// Tries to add a smoothing bit to one polygon's mask. A neighbour across a hard edge that already
// has the bit blocks it, since sharing the bit would make that edge smooth.
TEST_F(SmoothingConversionTest, TryAssignSmoothingBitRespectsHardEdges) {
    FbxMesh* mesh = MakeMesh(
        {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}},
        {{0, 1, 4, 3}, {1, 2, 5, 4}});
    EXPECT_TRUE(mesh->BuildEdges());
    FbxMesh::Adjacency edgeToPolygons;
    FbxMesh::Adjacency polygonToEdges;
    ASSERT_TRUE(mesh->EdgePolygonAdjacency(edgeToPolygons, polygonToEdges));
    FbxSmoothingChannel* channel = FbxLayerChannel::CreateSmoothing(mesh, "");
    FbxChannelArray& flags = channel->DirectArray();
    EXPECT_TRUE(flags.Resize(mesh->EdgeCount()));
    FbxDynArray<std::int32_t> masks;
    ASSERT_TRUE(masks.Resize(2));
    // Polygon 1 has bit 4 and polygon 0 starts with none. They meet at one edge, so the flag of
    // that edge decides the outcome.
    masks[1] = 4;
    // Every edge hard: polygon 1's bit 4 keeps it from polygon 0.
    EXPECT_FALSE(FbxGeometryConversion::TryAssignSmoothingBit(4, masks, 0, edgeToPolygons,
                                                              polygonToEdges, flags));
    EXPECT_TRUE(FbxGeometryConversion::TryAssignSmoothingBit(2, masks, 0, edgeToPolygons,
                                                             polygonToEdges, flags));
    // Exactly 2 also shows that the refused bit 4 left no trace: otherwise the mask would be 6.
    EXPECT_EQ(masks[0], 2);
    // The shared edge smooth: nothing stands in the way.
    for (int e = 0; e < mesh->EdgeCount(); ++e) flags.StoreIntAt(e, 1);
    EXPECT_TRUE(FbxGeometryConversion::TryAssignSmoothingBit(4, masks, 0, edgeToPolygons,
                                                             polygonToEdges, flags));
    // The bit is added to those already there: 2 | 4 = 6.
    EXPECT_EQ(masks[0], 6);
    // The channel was created by hand and not put into a layer, so the test destroys it itself.
    FbxLayerChannel::Destroy(channel);
}

// The 8-point cube with 24 polygon vertices becomes 24 points: every corner
// keeps its position and normal, and point 0's cluster weight goes to each
// of the three points made from it.
TEST_F(SmoothingConversionTest, CubeCornersBecomeTheirOwnPoints) {
    FbxMesh* cube = MakeCube();
    // Taken before the split, which renumbers the polygon vertices and would leave nothing to
    // compare with.
    const Polygons before = CornersOf(*cube);
    auto* normals =
        AddChannel<FbxNormalChannel>(*cube, C::kNormal, C::kByPolygonVertex, C::kDirect);
    for (int i = 0; i < 24; ++i) {
        // The x component carries the corner number, so a value that ends up at the wrong point
        // gives itself away.
        const FbxVec4 n(i, 0, 0, 0);
        normals->DirectArray().Append(n.Data(), K::kVector4);
    }
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    ASSERT_GE(cube->AttachDeformer(skin), 0);
    FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
    EXPECT_TRUE(cluster->AppendControlPoint(0, 0.75));
    ASSERT_TRUE(skin->AttachCluster(cluster));
    // Positions laid out by corner: entry i is where corner i was, which is also where new point i
    // must be.
    std::vector<FbxVec4> positions;
    for (const auto& polygon : before) {
        for (const int q : polygon) positions.push_back(cube->ControlPointAt(q));
    }

    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.SplitPointsPerPolygonVertex(*cube));
    ASSERT_EQ(cube->ControlPointCount(), 24);
    // Corner i becomes point i, so the normals keep their order and just the mapping changes.
    EXPECT_EQ(normals->Mapping(), C::kByControlPoint);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(cube->PolygonVertexIndices()[i], i);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cube->ControlPointAt(i)[c], positions[i][c]);
        EXPECT_EQ(normals->DirectArray().ElementAsVec4(i)[0], i);
    }
    // The cluster is read again through the skin, so the check holds whether the conversion
    // changed it or put another in its place.
    ASSERT_EQ(skin->ClusterCount(), 1);
    const FbxCluster* mapped = skin->Cluster(0);
    std::vector<int> carried;
    for (int k = 0; k < mapped->ControlPointIndexCount(); ++k) {
        carried.push_back(mapped->ControlPointIndices()[k]);
        // The weight is repeated in full, not shared out: each of the three points gets 0.75, not
        // 0.25.
        EXPECT_DOUBLE_EQ(mapped->ControlPointWeights()[k], 0.75);
    }
    std::vector<int> expected;
    int corner = 0;
    for (const auto& polygon : before) {
        for (const int q : polygon) {
            // The number of a corner is the number of its new point, so the corners that named
            // point 0 are the points that must carry the weight.
            if (q == 0) expected.push_back(corner);
            ++corner;
        }
    }
    // The order counts as well: the indices come in corner order, rising.
    EXPECT_EQ(carried, expected);
    EXPECT_EQ(expected.size(), 3u);
}

TEST_F(SmoothingConversionTest, SplittingRefusesWhatDoesNotFit) {
    FbxGeometryConversion conversion(manager);
    FbxMesh* unnormalled = MakeCube();
    // The mesh has no normal channel, and the split refuses to go on without one.
    EXPECT_FALSE(conversion.SplitPointsPerPolygonVertex(*unnormalled));
    // A polygon vertex outside the points changes nothing.
    FbxMesh* stray = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}});
    // Written straight into the index array of a finished mesh; the three points allow 0 to 2.
    stray->PolygonVertexIndices()[2] = 7;
    auto* normals =
        AddChannel<FbxNormalChannel>(*stray, C::kNormal, C::kByPolygonVertex, C::kDirect);
    // One normal for each of the three corners, so the stray index is the sole reason left for a
    // refusal.
    for (int i = 0; i < 3; ++i) {
        const FbxVec4 n(0, 0, 1, 0);
        normals->DirectArray().Append(n.Data(), K::kVector4);
    }
    EXPECT_FALSE(conversion.SplitPointsPerPolygonVertex(*stray));
    EXPECT_EQ(stray->ControlPointCount(), 3);
    EXPECT_EQ(normals->Mapping(), C::kByPolygonVertex);
}

}  // namespace
}  // namespace rezida
