/*
 * Checks how a mesh turns layer channels into values for its corners, edges, control points and
 * polygons. For a corner, the mapping picks a position from the control point, the corner or the
 * polygon, and the reference says whether that position is the value's index or leads to it
 * through the index array. The tests fill channels by hand or let the mesh prepare them on layer
 * 0, then compare single reads, whole-mesh reads and writes. Many cases leave an array too short
 * or an index out of range, to fix what a failed call returns and what it does to its outputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
constexpr int kDiffuse = C::kDiffuseTexture;
// Marks a corner whose value must not resolve.
constexpr int kFails = -2;

// The x component is the value's own index, so a test can tell from x which value was picked.
FbxVec4 NormalAt(int i) { return FbxVec4(i, 1.0, 0.0, 0.0); }
FbxVec2 UVAt(int i) { return FbxVec2(i, 0.5); }

class MeshChannelsTest : public testing::RegisteredTypesTest {
protected:
    // Two triangles over four points, (2, 0, 1) and (1, 3, 2): six corners
    // whose polygon-vertex order is not the control points' order.
    FbxMesh* NewTriangles() {
        FbxMesh* mesh = FbxMesh::Create(registered_.Manager(), "mesh");
        EXPECT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->AllocateControlPoints(4));
        // The corners in order name the points 2, 0, 1, 1, 3, 2. Points 1 and 2 occur in both
        // triangles, so a by-point value must show up at two corners.
        for (const auto& corners : {std::vector<int>{2, 0, 1}, std::vector<int>{1, 3, 2}}) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int c : corners) mesh->AppendPolygonVertex(c);
        }
        return mesh;
    }

    // Appends to whatever the channel already holds, so it needs an empty channel for the indices
    // to mean what the caller wrote. Indices go in unchecked, which lets the tests store ones that
    // are out of range.
    template <typename Channel, typename Value>
    static void Fill(Channel& channel, std::int32_t mapping, std::int32_t reference, int values,
                     const std::vector<int>& indices, Value (*valueAt)(int)) {
        channel.SetMapping(mapping);
        channel.SetReference(reference);
        for (int i = 0; i < values; ++i) {
            const Value value = valueAt(i);
            channel.DirectArray().Append(value.Data(), FbxDirectKind<Value>());
        }
        for (int index : indices) channel.IndexArray().AppendInt(index);
    }

    // Anything but FbxVec4 is taken for a two-component vector, so another value type needs a
    // branch of its own here.
    template <typename Value>
    static constexpr std::int32_t FbxDirectKind() {
        return std::is_same_v<Value, FbxVec4> ? K::kVector4 : K::kVector2;
    }
};

TEST_F(MeshChannelsTest, EveryMappingAndReferenceResolvesEachCorner) {
    struct Case {
        const char* what;
        std::int32_t mapping;
        std::int32_t reference;
        int values;
        std::vector<int> indices;
        // The direct index each corner reads, in polygon-vertex order.
        std::vector<int> expected;
    };
    // Take "by point, indexed": corner 0 names point 2, entry 2 of {1, 0, 0, 1} is 0, so value 0
    // is expected. Corner 1 names point 0, whose entry is 1. In "by point, values short" corner 4
    // names point 3, but the values end at 2. In "index beyond" both 7 and -5 miss the three
    // values. The last two mappings give a corner no position at all.
    const std::vector<Case> cases = {
        {"by point, direct", C::kByControlPoint, C::kDirect, 4, {}, {2, 0, 1, 1, 3, 2}},
        {"by point, indexed", C::kByControlPoint, C::kIndexToDirect, 2, {1, 0, 0, 1},
         {0, 1, 0, 0, 1, 0}},
        {"by point, values short", C::kByControlPoint, C::kDirect, 3, {},
         {2, 0, 1, 1, kFails, 2}},
        {"by corner, direct", C::kByPolygonVertex, C::kDirect, 6, {}, {0, 1, 2, 3, 4, 5}},
        {"by corner, indexed", C::kByPolygonVertex, C::kIndexToDirect, 3, {2, 2, 1, 0, 1, 2},
         {2, 2, 1, 0, 1, 2}},
        {"by corner, index", C::kByPolygonVertex, C::kIndex, 3, {2, 2, 1, 0, 1, 2},
         {2, 2, 1, 0, 1, 2}},
        {"by corner, indices short", C::kByPolygonVertex, C::kIndexToDirect, 3, {0, 1, 2},
         {0, 1, 2, kFails, kFails, kFails}},
        {"by corner, index beyond", C::kByPolygonVertex, C::kIndexToDirect, 3,
         {0, 7, 2, -5, 1, 1}, {0, kFails, 2, kFails, 1, 1}},
        {"by polygon, direct", C::kByPolygon, C::kDirect, 2, {}, {0, 0, 0, 1, 1, 1}},
        {"by polygon, indexed", C::kByPolygon, C::kIndexToDirect, 2, {1, 0}, {1, 1, 1, 0, 0, 0}},
        {"all same", C::kAllSame, C::kDirect, 1, {}, std::vector<int>(6, kFails)},
        {"by edge", C::kByEdge, C::kDirect, 6, {}, std::vector<int>(6, kFails)},
    };
    for (const Case& c : cases) {
        // Each case gets a mesh of its own, since Fill would otherwise add to the values of the
        // case before.
        FbxMesh* mesh = NewTriangles();
        FbxNormalChannel* normals = mesh->CreateChannelOf<C::kNormal>();
        Fill(*normals, c.mapping, c.reference, c.values, c.indices, &NormalAt);
        FbxUVChannel* uvs = mesh->CreateUVChannel("map", kDiffuse);
        ASSERT_NE(uvs, nullptr);
        Fill(*uvs, c.mapping, c.reference, c.values, c.indices, &UVAt);

        for (int corner = 0; corner < 6; ++corner) {
            // Both polygons have three corners, so corner 4 is polygon 1, corner 1.
            const int p = corner / 3;
            const int k = corner % 3;
            const int expected = c.expected[corner];
            // No expected index is -9 and the flag starts as true, so a call that reports success
            // without writing its outputs is caught.
            FbxVec4 normal(-9, -9, -9, -9);
            FbxVec2 uv(-9, -9);
            bool unmapped = true;
            EXPECT_EQ(mesh->PolygonVertexNormal(p, k, normal), expected != kFails)
                << c.what << " corner " << corner;
            EXPECT_EQ(mesh->PolygonVertexUV(p, k, "map", uv, unmapped), expected != kFails)
                << c.what << " corner " << corner;
            if (expected == kFails) continue;
            EXPECT_EQ(normal.x(), expected) << c.what << " corner " << corner;
            EXPECT_EQ(uv.x(), expected) << c.what << " corner " << corner;
            EXPECT_FALSE(unmapped);
        }
        FbxDynArray<FbxVec4> allNormals;
        FbxDynArray<FbxVec2> allUVs;
        // Reading the whole mesh is all or nothing. In "by point, values short" five of the six
        // corners resolve one by one, yet the call returns false and the array ends up empty.
        const bool complete =
            std::find(c.expected.begin(), c.expected.end(), kFails) == c.expected.end();
        EXPECT_EQ(mesh->AllPolygonVertexNormals(allNormals), complete) << c.what;
        EXPECT_EQ(mesh->AllPolygonVertexUVs("map", allUVs), complete) << c.what;
        EXPECT_EQ(allNormals.Count(), complete ? 6 : 0) << c.what;
        EXPECT_EQ(allUVs.Count(), complete ? 6 : 0) << c.what;
        // An incomplete case has empty arrays, so the loop must not index them.
        for (int i = 0; complete && i < 6; ++i) {
            EXPECT_EQ(allNormals[i].x(), c.expected[i]) << c.what;
            EXPECT_EQ(allUVs[i].x(), c.expected[i]) << c.what;
        }
    }
}

TEST_F(MeshChannelsTest, CornersOutsideTheMeshAndUnmappedCornersAreToldApart) {
    FbxMesh* mesh = NewTriangles();
    FbxUVChannel* uvs = mesh->CreateUVChannel("map", kDiffuse);
    // Corner 2 has the index -1, which marks it as unmapped. That is not an error, unlike the -5
    // in the table above.
    Fill(*uvs, C::kByPolygonVertex, C::kIndexToDirect, 2, {0, 1, -1, 0, 1, 0}, &UVAt);

    FbxDynArray<FbxVec2> all;
    FbxDynArray<std::int32_t> unmapped;
    ASSERT_TRUE(mesh->AllPolygonVertexUVs("map", all, &unmapped));
    ASSERT_EQ(all.Count(), 6);
    // The unmapped corner still takes a place in the result, filled with zeros, so the later
    // corners keep their positions.
    EXPECT_EQ(all[2].x(), 0.0);
    EXPECT_EQ(all[2].y(), 0.0);
    EXPECT_EQ(all[1].x(), 1.0);
    ASSERT_EQ(unmapped.Count(), 1);
    // The list holds polygon-vertex indices, counted through the whole mesh: polygon 0, corner 2
    // is 2.
    EXPECT_EQ(unmapped[0], 2);
    FbxVec2 uv(7, 7);
    bool isUnmapped = false;
    EXPECT_TRUE(mesh->PolygonVertexUV(0, 2, "map", uv, isUnmapped));
    EXPECT_TRUE(isUnmapped);
    // The single read also succeeds for an unmapped corner but leaves uv as it was, so a caller
    // must look at the flag before using the value.
    EXPECT_EQ(uv.x(), 7.0);
    EXPECT_FALSE(mesh->AllPolygonVertexUVs("other", all, &unmapped));
    // An unknown channel name empties the six values left by the earlier call.
    EXPECT_EQ(all.Count(), 0);

    int index = 5;
    // The mesh has polygons 0 and 1 with corners 0 to 2, so each pair is one step outside in one
    // direction.
    for (auto [p, k] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{0, -1}}) {
        EXPECT_FALSE(mesh->ChannelValueIndex(*uvs, p, k, index)) << p << " " << k;
        // The index is overwritten on failure too: it does not keep the 5 it started with.
        EXPECT_EQ(index, -1);
        EXPECT_FALSE(mesh->PolygonVertexUV(p, k, "map", uv, isUnmapped));
        EXPECT_EQ(mesh->PolygonVertexUVIndex(p, k, kDiffuse), -1);
    }

    // A corner naming no control point reads no by-point value.
    mesh->AppendPolygonVertex(9);
    // The corner naming 9 went into polygon 1 as its corner 3. This opens polygon 2, whose single
    // corner names -4.
    mesh->OpenPolygon(-1, -1, -1, false);
    mesh->AppendPolygonVertex(-4);
    FbxNormalChannel* normals = mesh->CreateChannelOf<C::kNormal>();
    Fill(*normals, C::kByControlPoint, C::kDirect, 4, {}, &NormalAt);
    FbxVec4 normal;
    // Polygon 1 keeps its readable corners: corner 2 names point 2, while corner 3 names 9, beyond
    // the four points.
    EXPECT_TRUE(mesh->PolygonVertexNormal(1, 2, normal));
    EXPECT_FALSE(mesh->PolygonVertexNormal(1, 3, normal));
    EXPECT_FALSE(mesh->PolygonVertexNormal(2, 0, normal));
    EXPECT_FALSE(mesh->ChannelValueIndex(*normals, 2, 0, index));
}

TEST_F(MeshChannelsTest, LayerZeroChannelsArePreparedInTheirModes) {
    FbxMesh* empty = FbxMesh::Create(registered_.Manager(), "empty");
    empty->PrepareMaterialIndices(C::kByControlPoint);
    FbxMaterialChannel* materials = empty->Layer(0)->MaterialChannel();
    ASSERT_NE(materials, nullptr);
    // A mesh without points or polygons still gets its material channel with the reference set,
    // but with no mapping and no entries.
    EXPECT_EQ(materials->Reference(), C::kIndexToDirect);
    EXPECT_EQ(materials->Mapping(), C::kNoMapping);
    EXPECT_EQ(materials->IndexArray().Count(), 0);

    FbxMesh* mesh = NewTriangles();
    struct Case {
        int choice;
        std::int32_t mapping;
        int count;
    };
    // The same mesh is prepared three times, and the counts 4, 2 and 1 show that the entries are
    // replaced and not added to. A choice by corner falls back to one entry for the whole mesh.
    for (const Case c : {Case{C::kByControlPoint, C::kByControlPoint, 4},
                         Case{C::kByPolygon, C::kByPolygon, 2},
                         Case{C::kByPolygonVertex, C::kAllSame, 1}}) {
        mesh->PrepareMaterialIndices(c.choice);
        FbxMaterialChannel* channel = mesh->Layer(0)->MaterialChannel();
        EXPECT_EQ(channel->Mapping(), c.mapping) << c.choice;
        EXPECT_EQ(channel->IndexArray().Count(), c.count) << c.choice;
        mesh->PrepareTextureIndices(c.choice, 20);
        FbxTextureChannel* textures = mesh->Layer(0)->TextureChannel(20);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->Reference(), C::kIndexToDirect);
        // Textures are narrower than materials: a choice by control point also ends as all-same
        // here.
        EXPECT_EQ(textures->Mapping(), c.choice == C::kByPolygon ? C::kByPolygon : C::kAllSame);
    }
    // These two calls have no result to check. They are here to show that a null channel and the
    // kind 31 are put up with.
    mesh->ShapeTextureIndices(nullptr, C::kByPolygon);
    mesh->PrepareTextureIndices(C::kByPolygon, 31);

    struct UVCase {
        int choice;
        std::int32_t mapping;
        std::int32_t reference;
    };
    // Only the mapping by corner brings an index array into use. A choice by polygon is not taken
    // for UVs and leaves the channel without a mapping.
    for (const UVCase c : {UVCase{C::kByControlPoint, C::kByControlPoint, C::kDirect},
                           UVCase{C::kByPolygonVertex, C::kByPolygonVertex, C::kIndexToDirect},
                           UVCase{C::kAllSame, C::kAllSame, C::kDirect},
                           UVCase{C::kByPolygon, C::kNoMapping, C::kDirect}}) {
        mesh->PrepareUVChannel(c.choice, kDiffuse);
        FbxUVChannel* uvs = mesh->Layer(0)->UVChannelForTexture(kDiffuse);
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(uvs->Mapping(), c.mapping) << c.choice;
        EXPECT_EQ(uvs->Reference(), c.reference) << c.choice;
    }
    mesh->PrepareUVValues(3, kDiffuse);
    EXPECT_EQ(mesh->LayerZeroUVCount(kDiffuse), 3);
    // Three values are already there, so the appended one becomes number 3.
    mesh->AppendUV(FbxVec2(0.25, 0.75), kDiffuse);
    FbxChannelArray* array = nullptr;
    ASSERT_TRUE(mesh->LayerZeroUVArray(&array, kDiffuse));
    EXPECT_EQ(array->ElementAsVec2(3).y(), 0.75);
    EXPECT_FALSE(mesh->LayerZeroUVArray(&array, 21));
    // A failed lookup sets the pointer to null, so the array found before cannot be used by
    // mistake.
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(mesh->LayerZeroUVCount(21), 0);
    EXPECT_TRUE(mesh->LayerZeroMaterialIndices(&array));
    EXPECT_TRUE(mesh->LayerZeroTextureIndices(&array, 20));
    // The diffuse kind has a UV channel on this layer but no texture channel, and the two are
    // looked up separately.
    EXPECT_FALSE(mesh->LayerZeroTextureIndices(&array, kDiffuse));
    EXPECT_FALSE(mesh->LayerZeroMaterialIndices(nullptr));
    EXPECT_EQ(mesh->SmoothingIndexCount(), 0);
    mesh->Layer(0)->CreateChannelOfKind(C::kSmoothing, false);
    mesh->Layer(0)->SmoothingChannel()->IndexArray().SetCount(5);
    EXPECT_EQ(mesh->SmoothingIndexCount(), 5);

    ASSERT_EQ(mesh->AppendLayer(), 1);
    // The new layer has no UVs yet, so it does not count.
    EXPECT_EQ(mesh->CountLayersWithTextureUVs(), 1);
    // Kind 22 is created before 18, yet the list below gives 18 first: the order is by kind and
    // not by creation. Both lie on one layer, so the layer count rises by one.
    mesh->Layer(1)->CreateChannelOfKind(22, true);
    mesh->Layer(1)->CreateChannelOfKind(18, true);
    EXPECT_EQ(mesh->CountLayersWithTextureUVs(), 2);
    FbxDynArray<int> kinds;
    ASSERT_EQ(mesh->UVTextureKinds(1, kinds).Count(), 2);
    EXPECT_EQ(kinds[0], 18);
    EXPECT_EQ(kinds[1], 22);
    EXPECT_EQ(mesh->UVTextureKinds(5, kinds).Count(), 0);
}

TEST_F(MeshChannelsTest, UVIndicesAreStoredPerCornerOfAnIndexedChannel) {
    FbxMesh* mesh = NewTriangles();
    // Nothing can be stored before the channel exists, as storing does not create it.
    EXPECT_FALSE(mesh->StorePolygonVertexUVIndex(0, 0, 1, kDiffuse));
    mesh->PrepareUVChannel(C::kByPolygonVertex, kDiffuse);
    EXPECT_TRUE(mesh->StorePolygonVertexUVIndex(1, 2, 4, kDiffuse));
    // One entry for each corner exists after the first store. Polygon 1, corner 2 is entry 5, and
    // an entry not stored to reads as 0.
    EXPECT_EQ(mesh->Layer(0)->UVChannelForTexture(kDiffuse)->IndexArray().Count(), 6);
    EXPECT_EQ(mesh->PolygonVertexUVIndex(1, 2, kDiffuse), 4);
    EXPECT_EQ(mesh->PolygonVertexUVIndex(1, 0, kDiffuse), 0);
    EXPECT_EQ(mesh->PolygonVertexUVIndex(1, 3, kDiffuse), -1);
    EXPECT_FALSE(mesh->StorePolygonVertexUVIndex(1, 3, 4, kDiffuse));
    EXPECT_FALSE(mesh->StorePolygonVertexUVIndex(-1, 0, 4, kDiffuse));
    mesh->PrepareUVChannel(C::kByControlPoint, kDiffuse);
    // Preparing the channel again by control point makes it direct, so a corner no longer has an
    // index to give.
    EXPECT_EQ(mesh->PolygonVertexUVIndex(1, 2, kDiffuse), -1);
}

TEST_F(MeshChannelsTest, CreasesAndHolesAreReadAndWrittenInTheirOwnModes) {
    FbxMesh* mesh = NewTriangles();
    EXPECT_TRUE(mesh->BuildEdges());
    // The two triangles have six sides and share the one between points 1 and 2, which leaves five
    // edges.
    ASSERT_EQ(mesh->EdgeCount(), 5);
    // Without a channel a read gives 0.0, the same as a real crease of zero, while a write reports
    // the failure.
    EXPECT_EQ(mesh->EdgeCrease(0), 0.0);
    EXPECT_FALSE(mesh->StoreEdgeCrease(0, 1.0));
    FbxChannelArray* array = nullptr;
    EXPECT_FALSE(mesh->EdgeCreaseArray(&array));

    mesh->Layer(0)->CreateChannelOfKind(C::kEdgeCrease, false);
    FbxCreaseChannel* edges = mesh->Layer(0)->EdgeCreaseChannel();
    edges->SetMapping(C::kByEdge);
    // Four values for five edges, so that edge 4 exists but has no value of its own.
    edges->DirectArray().SetCount(4);
    EXPECT_TRUE(mesh->EdgeCreaseArray(&array));
    EXPECT_TRUE(mesh->StoreEdgeCrease(3, 0.5));
    EXPECT_EQ(mesh->EdgeCrease(3), 0.5);
    // An edge without a value, and one past the edges.
    EXPECT_FALSE(mesh->StoreEdgeCrease(4, 0.5));
    EXPECT_EQ(mesh->EdgeCrease(4), 0.0);
    EXPECT_FALSE(mesh->StoreEdgeCrease(5, 0.5));
    EXPECT_FALSE(mesh->StoreEdgeCrease(-1, 0.5));
    FbxDynArray<double> weights;
    // A list is taken when it covers the channel's values, here four, and not the number of edges.
    // An empty list and one of three are refused.
    EXPECT_FALSE(mesh->StoreEdgeCrease(weights));
    for (double w : {0.1, 0.2, 0.3}) weights.Append(w);
    EXPECT_FALSE(mesh->StoreEdgeCrease(weights));
    weights.Append(0.4);
    EXPECT_TRUE(mesh->StoreEdgeCrease(weights));
    EXPECT_EQ(mesh->EdgeCrease(1), 0.2);
    edges->SetReference(C::kIndexToDirect);
    // The 0.2 stored above is not read any more: creases are read by a direct reference, and an
    // indexed channel gives 0.0.
    EXPECT_EQ(mesh->EdgeCrease(1), 0.0);

    mesh->Layer(0)->CreateChannelOfKind(C::kVertexCrease, false);
    FbxCreaseChannel* points = mesh->Layer(0)->VertexCreaseChannel();
    points->SetMapping(C::kByControlPoint);
    points->DirectArray().SetCount(4);
    EXPECT_TRUE(mesh->StoreVertexCrease(2, 0.75));
    EXPECT_EQ(mesh->VertexCrease(2), 0.75);
    EXPECT_FALSE(mesh->StoreVertexCrease(4, 0.75));
    EXPECT_TRUE(mesh->VertexCreaseArray(&array));
    weights.Release();
    for (double w : {1.0, 2.0, 3.0, 4.0, 5.0}) weights.Append(w);
    // The list may be longer than the values: the fifth weight has no control point to go to.
    EXPECT_TRUE(mesh->StoreVertexCrease(weights));
    EXPECT_EQ(mesh->VertexCrease(3), 4.0);

    mesh->Layer(0)->CreateChannelOfKind(C::kHole, false);
    mesh->Layer(0)->HoleChannel()->SetMapping(C::kByPolygon);
    mesh->Layer(0)->HoleChannel()->DirectArray().SetCount(2);
    EXPECT_FALSE(mesh->IsHole(1));
    EXPECT_TRUE(mesh->StoreHole(1, true));
    EXPECT_TRUE(mesh->IsHole(1));
    EXPECT_FALSE(mesh->StoreHole(2, true));
    EXPECT_TRUE(mesh->HoleArray(&array));
    FbxDynArray<bool> holes;
    holes.Append(true);
    // One flag for two polygons is too few, so the list is refused.
    EXPECT_FALSE(mesh->StoreHole(holes));
    holes.Append(false);
    EXPECT_TRUE(mesh->StoreHole(holes));
    EXPECT_TRUE(mesh->IsHole(0));
    // The list overwrites both flags, so the hole stored for polygon 1 above is gone.
    EXPECT_FALSE(mesh->IsHole(1));
}

}  // namespace
}  // namespace rezida
