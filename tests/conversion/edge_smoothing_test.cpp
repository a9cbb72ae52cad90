// Per-edge smoothing turned into per-polygon smoothing groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "conversion_test_support.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;

class EdgeSmoothingTest : public testing::ConversionTest {
protected:
    // A row of `count` unit quads: bottom corners 0..count, top corners
    // count+1 .. 2count+1; quad k is (k, k+1, top k+1, top k).
    FbxMesh* MakeRow(int count) {
        std::vector<FbxVec4> points;
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i <= count; ++i) points.push_back(FbxVec4(i, row, 0, 0));
        }
        testing::Polygons quads;
        const int top = count + 1;
        for (int k = 0; k < count; ++k) quads.push_back({k, k + 1, top + k + 1, top + k});
        FbxMesh* mesh = MakeMesh(points, quads);
        EXPECT_TRUE(mesh->BuildEdges());
        return mesh;
    }

    // A smoothing channel by edge with every edge hard, then the listed
    // control-point pairs made smooth.
    static FbxSmoothingChannel* Smooth(FbxMesh& mesh, bool allSmooth,
                                       const std::vector<std::pair<int, int>>& smooth) {
        auto* channel = AddChannel<FbxSmoothingChannel>(mesh, C::kSmoothing, C::kByEdge, C::kDirect);
        for (int e = 0; e < mesh.EdgeCount(); ++e) channel->DirectArray().AppendInt(allSmooth ? 1 : 0);
        for (const auto& [a, b] : smooth) {
            bool reversed = false;
            const int edge = mesh.EdgeBetween(a, b, reversed);
            EXPECT_GE(edge, 0) << a << "-" << b;
            channel->DirectArray().StoreIntAt(edge, 1);
        }
        return channel;
    }

    static std::vector<int> Groups(FbxSmoothingChannel& channel) {
        std::vector<int> values;
        for (int i = 0; i < channel.DirectArray().Count(); ++i) {
            std::int32_t value = 0;
            EXPECT_TRUE(channel.DirectArray().ValueAt(i, &value, K::kInteger));
            values.push_back(value);
        }
        return values;
    }

    bool Convert(FbxMesh& mesh) {
        FbxGeometryConversion conversion(manager);
        return conversion.EdgeSmoothingToGroups(mesh, 0);
    }
};

TEST_F(EdgeSmoothingTest, ACubeOfHardEdgesHasNoGroupsAndOfSmoothEdgesOne) {
    for (const bool smooth : {false, true}) {
        FbxMesh* cube = MakeCube();
        FbxSmoothingChannel* channel = Smooth(*cube, smooth, {});
        ASSERT_TRUE(Convert(*cube));
        EXPECT_EQ(channel->Mapping(), C::kByPolygon);
        EXPECT_EQ(Groups(*channel), std::vector<int>(6, smooth ? 1 : 0)) << smooth;
    }
}

TEST_F(EdgeSmoothingTest, RegionsGrowAcrossSmoothEdgesAndDifferAcrossHardOnes) {
    const struct {
        const char* what;
        int quads;
        std::vector<std::pair<int, int>> smooth;
        std::vector<int> expected;
    } cases[] = {
        // Quads 0 and 1 share a smooth edge; quad 2 touches quad 1 only
        // across a hard edge and has no smooth edge at all.
        {"pair and a loner", 3, {{1, 5}}, {1, 1, 0}},
        // Two smooth pairs side by side across a hard edge.
        {"two regions", 4, {{1, 6}, {3, 8}}, {1, 1, 2, 2}},
        // A region that meets the first one only across a hard edge, and a
        // third that meets only the second.
        {"three regions", 6, {{1, 8}, {3, 10}, {5, 12}}, {1, 1, 2, 2, 1, 1}},
    };
    for (const auto& c : cases) {
        FbxMesh* mesh = MakeRow(c.quads);
        FbxSmoothingChannel* channel = Smooth(*mesh, false, c.smooth);
        ASSERT_TRUE(Convert(*mesh)) << c.what;
        EXPECT_EQ(Groups(*channel), c.expected) << c.what;
    }
}

TEST_F(EdgeSmoothingTest, OnlyDirectChannelsByEdgeAreConverted) {
    const struct {
        std::int32_t mapping;
        std::int32_t reference;
    } cases[] = {
        {C::kByPolygon, C::kDirect},
        {C::kByEdge, C::kIndexToDirect},
    };
    for (const auto& c : cases) {
        FbxMesh* cube = MakeCube();
        FbxSmoothingChannel* channel = Smooth(*cube, true, {});
        channel->SetMapping(c.mapping);
        channel->SetReference(c.reference);
        EXPECT_FALSE(Convert(*cube));
        EXPECT_EQ(channel->Mapping(), c.mapping);
        EXPECT_EQ(Groups(*channel), std::vector<int>(12, 1));
    }
    FbxMesh* bare = MakeCube();
    EXPECT_FALSE(Convert(*bare));
}

// Out of memory at any step, the conversion either gives every group or
// fails with the channel by edge and its values as they were.
TEST_F(EdgeSmoothingTest, AFailedAllocationLeavesTheEdgeValuesWhole) {
    std::vector<int> edges;
    int failed = 0;
    testing::ForEachFailedAllocationOf(
        [&] {
            FbxMesh* mesh = MakeRow(3);
            FbxSmoothingChannel* channel = Smooth(*mesh, false, {{1, 5}});
            edges = Groups(*channel);
            return std::make_pair(mesh, channel);
        },
        [&](const auto& made) { return Convert(*made.first); },
        [&](const auto& made, bool converted) {
            FbxSmoothingChannel& channel = *made.second;
            if (converted) {
                EXPECT_EQ(channel.Mapping(), C::kByPolygon);
                EXPECT_EQ(Groups(channel), (std::vector<int>{1, 1, 0}));
            } else {
                ++failed;
                EXPECT_EQ(channel.Mapping(), C::kByEdge);
                EXPECT_EQ(Groups(channel), edges);
            }
            made.first->Dispose();
        });
    EXPECT_GT(failed, 0);
}

// The triangles of a mesh carry the groups its polygons had.
TEST_F(EdgeSmoothingTest, TrianglesCarryTheirPolygonsGroup) {
    FbxMesh* mesh = MakeRow(3);
    Smooth(*mesh, false, {{1, 5}});
    FbxGeometryConversion conversion(manager);
    FbxMesh* result = conversion.TriangulateMesh(*mesh);
    ASSERT_NE(result, nullptr);
    FbxSmoothingChannel* channel = result->Layer(0)->SmoothingChannel();
    EXPECT_EQ(channel->Mapping(), C::kByPolygon);
    EXPECT_EQ(Groups(*channel), (std::vector<int>{1, 1, 1, 1, 0, 0}));
    // The source keeps its edge values.
    FbxSmoothingChannel* own = mesh->Layer(0)->SmoothingChannel();
    EXPECT_EQ(own->Mapping(), C::kByEdge);
    EXPECT_EQ(own->DirectArray().Count(), mesh->EdgeCount());
}

}  // namespace
}  // namespace rezida
