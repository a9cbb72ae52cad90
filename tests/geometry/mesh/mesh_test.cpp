/*
 * Checks the polygon storage of a mesh and what travels with it: material, texture and UV indices
 * on layer 0, subdivision settings, copying, clearing and behaviour when memory runs out. Polygons
 * are built by opening one and appending corners to it, or in bulk from encoded entries, and both
 * ways must give the same mesh. Opening the first polygon also creates layer 0, and index channels
 * fill only once their mapping and reference modes allow it. The last tests make allocations fail
 * one after another and check that polygon sizes, corner counts and copy results still agree.
 */
#include "geometry/mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/registered_types.h"
#include "object/classes/class_info.h"
#include "scene/nodes/node.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using C = FbxLayerChannel;
using K = FbxValueKind;

// Reads an index array back as integers. Should ValueAt leave the output alone, -99 ends up in the
// result, a value that no expectation in these tests contains.
std::vector<std::int32_t> Values(FbxChannelArray& array) {
    std::vector<std::int32_t> values;
    for (int i = 0; i < array.Count(); ++i) {
        std::int32_t value = -99;
        array.ValueAt(i, &value, K::kInteger);
        values.push_back(value);
    }
    return values;
}

// For a polygon that does not exist PolygonSize is -1, so the loop does not run and the list is
// empty, just as for a polygon without corners.
std::vector<int> Corners(const FbxMesh& mesh, int polygon) {
    std::vector<int> corners;
    for (int i = 0; i < mesh.PolygonSize(polygon); ++i) {
        corners.push_back(mesh.PolygonVertex(polygon, i));
    }
    return corners;
}

class MeshTest : public testing::RegisteredTypesTest {
protected:
    FbxMesh* NewMesh(const char* name = "mesh") {
        FbxMesh* mesh = FbxMesh::Create(registered_.Manager(), name);
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    // A triangle (group 4) over points 0-2 and a quadrilateral over 3-6.
    static void AddTriangleAndQuad(FbxMesh& mesh) {
        // The arguments are the material index, the texture index, the group, and whether the
        // texture index is to be used; -1 stands for no index or no group.
        mesh.OpenPolygon(-1, -1, 4, false);
        for (int c : {0, 1, 2}) mesh.AppendPolygonVertex(c);
        // Closing is not required before the next OpenPolygon: other tests here open polygons one
        // after another without it and get the same ranges.
        mesh.ClosePolygon();
        mesh.OpenPolygon(-1, -1, -1, false);
        for (int c : {3, 4, 5, 6}) mesh.AppendPolygonVertex(c);
        mesh.ClosePolygon();
    }
};

TEST_F(MeshTest, ANewMeshIsAnEmptyMeshGeometry) {
    FbxMesh* mesh = NewMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(mesh->ClassIdOf()), "FbxMesh");
    EXPECT_STREQ(FbxClassInfo::TypeName(mesh->ClassIdOf(), false), "Geometry");
    EXPECT_STREQ(mesh->SubTypeName(), "Mesh");
    EXPECT_STREQ(mesh->ClassNamePrefix(), "Geometry::");
    EXPECT_TRUE(mesh->IsOfClass(FbxGeometry::StaticClassId()));
    EXPECT_EQ(mesh->AttributeKind(), FbxAttributeKind::kMesh);
    EXPECT_EQ(FbxCastToMesh(mesh), mesh);
    EXPECT_EQ(FbxCastToMesh(nullptr), nullptr);
    FbxGeometry* geometry = FbxGeometry::Create(registered_.Manager(), "g");
    EXPECT_EQ(FbxCastToMesh(geometry), nullptr);
    // CreateIn takes its manager from the object it is given, so null yields no mesh.
    EXPECT_EQ(FbxMesh::CreateIn(nullptr, "x"), nullptr);
    EXPECT_NE(FbxMesh::CreateIn(geometry, "inside"), nullptr);

    EXPECT_EQ(mesh->PolygonCount(), 0);
    EXPECT_EQ(mesh->PolygonVertexCount(), 0);
    EXPECT_EQ(mesh->PolygonVertexIndices(), nullptr);
    // With no polygons there is none that is not a triangle, so an empty mesh counts as all
    // triangles. Code that needs triangles to work on has to check PolygonCount as well.
    EXPECT_TRUE(mesh->AllTriangles());
    EXPECT_EQ(mesh->PolygonSize(0), -1);
    EXPECT_EQ(mesh->LayerCount(), 0);
    EXPECT_EQ(mesh->Smoothness(), 0);
    EXPECT_EQ(mesh->PreviewLevels(), 0);
    EXPECT_FALSE(mesh->ShowSubdivisions());
    EXPECT_FALSE(mesh->EdgeHardnessSpread());
}

TEST_F(MeshTest, NodesFindTheirMeshAsGeometryAndAsMesh) {
    FbxNode* node = FbxNode::Create(registered_.Manager(), "node");
    ASSERT_NE(node, nullptr);
    FbxMesh* mesh = NewMesh();
    ASSERT_NE(mesh, nullptr);
    // One attached attribute answers both lookups, since a mesh is also a geometry, and the link
    // can be followed back from the mesh to its node.
    node->AttachAttribute(mesh);
    EXPECT_EQ(node->Mesh<FbxMesh>(), mesh);
    EXPECT_EQ(node->Geometry<FbxGeometry>(), mesh);
    EXPECT_EQ(mesh->NodeAt(0), node);
}

TEST_F(MeshTest, PolygonsAreRangesOfOneCornerArray) {
    FbxMesh* mesh = NewMesh();
    AddTriangleAndQuad(*mesh);
    mesh->OpenPolygon(-1, -1, 7, false);  // left without corners
    mesh->OpenPolygon(-1, -1, -1, false);
    mesh->AppendPolygonVertex(8);

    // The corner array holds 0-2 for polygon 0, 3-6 for polygon 1, nothing for polygon 2 and one
    // corner for polygon 3. Polygons 2 and 3 therefore both start at position 7, and a start
    // position alone does not identify a polygon.
    ASSERT_EQ(mesh->PolygonCount(), 4);
    EXPECT_EQ(mesh->PolygonVertexCount(), 8);
    EXPECT_EQ(Corners(*mesh, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(*mesh, 1), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(mesh->PolygonSize(2), 0);
    EXPECT_EQ(mesh->PolygonFirstVertex(2), mesh->PolygonFirstVertex(3));
    EXPECT_EQ(mesh->PolygonFirstVertex(1), 3);
    EXPECT_EQ(mesh->PolygonGroup(0), 4);
    EXPECT_EQ(mesh->PolygonGroup(2), 7);
    EXPECT_EQ(mesh->PolygonGroup(1), -1);
    EXPECT_FALSE(mesh->AllTriangles());
    ASSERT_NE(mesh->PolygonVertexIndices(), nullptr);
    EXPECT_EQ(mesh->PolygonVertexIndices()[7], 8);

    struct Miss {
        int polygon;
        int position;
    };
    // Position 3 is just past the triangle. Although the shared array continues there with the
    // corner of the next polygon, the lookup stays within its own polygon and gives -1. Polygon 2
    // exists but is empty, so even position 0 misses.
    for (const Miss& miss : {Miss{0, 3}, Miss{0, -1}, Miss{-1, 0}, Miss{4, 0}, Miss{2, 0}}) {
        SCOPED_TRACE(::testing::Message() << miss.polygon << ", " << miss.position);
        EXPECT_EQ(mesh->PolygonVertex(miss.polygon, miss.position), -1);
    }
    for (int polygon : {-1, 4}) {
        EXPECT_EQ(mesh->PolygonSize(polygon), -1);
        EXPECT_EQ(mesh->PolygonFirstVertex(polygon), -1);
        // A group of -1 is ambiguous, as polygon 1 has no group and gives the same answer.
        // PolygonSize tells the two apart: 0 or more for a polygon that exists, -1 for one that
        // does not.
        EXPECT_EQ(mesh->PolygonGroup(polygon), -1);
    }
}

TEST_F(MeshTest, TrianglesOnlyAndTheTestBox) {
    FbxMesh* mesh = NewMesh();
    mesh->OpenPolygon(-1, -1, -1, false);
    for (int c : {0, 1, 2}) mesh->AppendPolygonVertex(c);
    // The triangle has not been closed, yet its three corners already count.
    EXPECT_TRUE(mesh->AllTriangles());

    FbxMesh* box = FbxMesh::MakeTestBox(registered_.Manager());
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->NameText(), "TestMesh");
    EXPECT_EQ(box->ControlPointCount(), 8);
    ASSERT_EQ(box->PolygonCount(), 6);
    // Six faces of four corners each give 24 corners over the eight shared points.
    EXPECT_EQ(box->PolygonVertexCount(), 24);
    EXPECT_EQ(Corners(*box, 4), (std::vector<int>{1, 7, 5, 3}));
    EXPECT_EQ(Corners(*box, 5), (std::vector<int>{6, 0, 2, 4}));
    EXPECT_EQ(box->LayerCount(), 1);
    EXPECT_EQ(box->Layer(0)->TextureChannel(C::kDiffuseTexture), nullptr);
}

TEST_F(MeshTest, TheFirstPolygonGivesTheMeshItsFirstLayer) {
    FbxMesh* mesh = NewMesh();
    mesh->OpenPolygon(-1, -1, -1, false);
    ASSERT_EQ(mesh->LayerCount(), 1);
    EXPECT_EQ(mesh->Layer(0)->MaterialChannel(), nullptr);
    mesh->OpenPolygon(-1, -1, -1, false);
    EXPECT_EQ(mesh->LayerCount(), 1);
}

// A material index on a later polygon does not create the channel, so a mesh that needs materials
// must pass one with its first polygon or create the channel itself.
TEST_F(MeshTest, MaterialChannelsAreMadeOnlyForTheFirstPolygon) {
    FbxMesh* later = NewMesh("later");
    later->OpenPolygon(-1, -1, -1, false);
    later->OpenPolygon(2, -1, -1, false);
    EXPECT_EQ(later->Layer(0)->MaterialChannel(), nullptr);

    FbxMesh* mesh = NewMesh();
    mesh->OpenPolygon(2, -1, -1, false);
    FbxMaterialChannel* materials = mesh->Layer(0)->MaterialChannel();
    ASSERT_NE(materials, nullptr);
    EXPECT_STREQ(materials->Name().Text(), "");
    // The new channel has no mapping yet, so index 2 of the polygon that caused it is not stored.
    // The caller has to set the mapping and reference modes before polygons can leave their
    // indices there.
    EXPECT_EQ(materials->Mapping(), C::kNoMapping);
    EXPECT_EQ(materials->Owner(), mesh);
    EXPECT_EQ(materials->IndexArray().Count(), 0);
}

TEST_F(MeshTest, PolygonIndicesGoWhereTheChannelMapsByPolygonThroughAnIndex) {
    struct Case {
        const char* what;
        std::int32_t mapping;
        std::int32_t reference;
        std::vector<std::int32_t> stored;
    };
    // Three polygons are opened with indices 2, 0 and 5. They are stored only if the mapping is by
    // polygon and the reference goes through an index; any other combination leaves the array
    // empty without an error.
    const std::vector<Case> cases = {
        {"by polygon, index to direct", C::kByPolygon, C::kIndexToDirect, {2, 0, 5}},
        {"by polygon, index", C::kByPolygon, C::kIndex, {2, 0, 5}},
        {"by polygon, direct", C::kByPolygon, C::kDirect, {}},
        {"all same", C::kAllSame, C::kIndexToDirect, {}},
        {"by polygon vertex", C::kByPolygonVertex, C::kIndexToDirect, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxMesh* mesh = NewMesh();
        // The layer and its channels are set up before the first polygon, so that even the first
        // index has a place to go.
        ASSERT_EQ(mesh->AppendLayer(), 0);
        FbxGeometryLayer* layer = mesh->Layer(0);
        auto* materials =
            static_cast<FbxMaterialChannel*>(layer->CreateChannelOfKind(C::kMaterial, false));
        auto* textures =
            static_cast<FbxTextureChannel*>(layer->CreateChannelOfKind(C::kDiffuseTexture, false));
        ASSERT_NE(materials, nullptr);
        ASSERT_NE(textures, nullptr);
        for (FbxLayerChannel* channel :
             {static_cast<FbxLayerChannel*>(materials), static_cast<FbxLayerChannel*>(textures)}) {
            channel->SetMapping(c.mapping);
            channel->SetReference(c.reference);
        }
        mesh->OpenPolygon(2, 2, -1, true);
        mesh->OpenPolygon(0, 0, -1, true);
        mesh->OpenPolygon(5, 5, -1, true);
        EXPECT_EQ(Values(materials->IndexArray()), c.stored);
        EXPECT_EQ(Values(textures->IndexArray()), c.stored);
        mesh->Dispose();
    }
}

// Entries as files keep them, decoded straight into the mesh, make the mesh
// that opening a polygon before each one and appending each corner makes:
// after polygons already there, with -1 in the index channels layer 0
// keeps by polygon.
TEST_F(MeshTest, PolygonEntriesMakeThePolygonsThatOpeningAndAppendingMake) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> entries;
    };
    // The last corner of a polygon is stored as its bitwise complement, which is negative for any
    // valid point: {0, 1, ~2} is {0, 1, -3}. Complement rather than negation lets point 0 end a
    // polygon, as ~0 is -1. The largest point, 2147483647, becomes -2147483648 and still fits.
    const std::vector<Case> cases = {
        {"one triangle", {0, 1, ~2}},
        {"a triangle and a quadrilateral", {0, 1, ~2, 3, 4, 5, ~6}},
        {"a single corner", {~0}},
        {"left open", {0, 1, 2}},
        {"open after a closed one", {0, ~1, 2, 3}},
        {"extreme points", {2147483647, ~2147483647}},
    };
    const int kIndexedKinds[] = {C::kMaterial, C::kDiffuseTexture};
    // Puts start, group and corners of each polygon into one list, so a single comparison covers
    // all three. The polygon made beforehand reads {0, 9, 7}, and a decoded triangle after it
    // reads {1, -1, 0, 1, 2}.
    const auto describe = [](FbxMesh& mesh) {
        std::vector<std::vector<int>> polygons;
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            std::vector<int> polygon = {mesh.PolygonFirstVertex(p), mesh.PolygonGroup(p)};
            for (int c : Corners(mesh, p)) polygon.push_back(c);
            polygons.push_back(polygon);
        }
        return polygons;
    };
    for (const bool withChannels : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (withChannels ? ", channels" : ""));
            FbxMesh* meshes[2] = {NewMesh("opened"), NewMesh("decoded")};
            for (FbxMesh* mesh : meshes) {
                // One polygon before, with its material and texture index.
                mesh->OpenPolygon(3, 4, 9, true);
                mesh->AppendPolygonVertex(7);
                if (!withChannels) continue;
                FbxGeometryLayer* layer = mesh->Layer(0);
                for (const int kind : kIndexedKinds) {
                    FbxLayerChannel* channel = layer->CreateChannelOfKind(kind, false);
                    ASSERT_NE(channel, nullptr);
                    // These modes are set after the first polygon was opened, so its index was not
                    // recorded. The 5 appended by hand gives the array its entry for that polygon,
                    // and the entries added next line up with their polygons.
                    channel->SetMapping(C::kByPolygon);
                    channel->SetReference(C::kIndexToDirect);
                    (void)channel->IndexChannelArray()->AppendInt(5);
                }
            }
            FbxMesh& opened = *meshes[0];
            const int n = static_cast<int>(c.entries.size());
            opened.OpenPolygon(-1, -1, -1, true);
            for (int i = 0; i < n; ++i) {
                opened.AppendPolygonVertex(c.entries[i] < 0 ? ~c.entries[i] : c.entries[i]);
                // A new polygon is opened only if more entries follow, since a closing entry at
                // the very end would otherwise leave an empty polygon behind. For {0, ~1, 2, 3}
                // this gives the polygons {0, 1} and {2, 3}.
                if (c.entries[i] < 0 && i + 1 < n) opened.OpenPolygon(-1, -1, -1, true);
            }
            FbxMesh& decoded = *meshes[1];
            // The decoder receives room for n entries in raw form, complements included; turning
            // them into plain corners is left to the mesh.
            ASSERT_TRUE(decoded.AppendPolygonEntries(n, [&c](std::int32_t* out) {
                std::copy(c.entries.begin(), c.entries.end(), out);
                return true;
            }));
            EXPECT_EQ(describe(decoded), describe(opened));
            EXPECT_EQ(decoded.PolygonVertexCount(), opened.PolygonVertexCount());
            ASSERT_EQ(decoded.LayerCount(), 1);
            for (const int kind : kIndexedKinds) {
                FbxLayerChannel* mine = decoded.Layer(0)->ChannelOfKind(kind, false);
                FbxLayerChannel* theirs = opened.Layer(0)->ChannelOfKind(kind, false);
                // Decoding must not create a channel that opening polygons would not create, nor
                // drop one, so both meshes have the channel or neither does.
                ASSERT_EQ(mine == nullptr, theirs == nullptr);
                if (mine != nullptr) {
                    EXPECT_EQ(Values(*mine->IndexChannelArray()), Values(*theirs->IndexChannelArray()));
                }
            }
            for (FbxMesh* mesh : meshes) mesh->Dispose();
        }
    }
}

// A decoder that fails, no entries, or no memory append nothing.
TEST_F(MeshTest, PolygonEntriesThatCannotBeHadAppendNothing) {
    FbxMesh* mesh = NewMesh();
    AddTriangleAndQuad(*mesh);
    bool called = false;
    // The assignment makes the decoder return true, so the false result can come only from the
    // count of 0, and the flag proves that the decoder was not even called.
    EXPECT_FALSE(mesh->AppendPolygonEntries(0, [&called](std::int32_t*) { return called = true; }));
    EXPECT_FALSE(called);
    // One entry is written before the decoder gives up. The counts below must be those from before
    // the call, so a half-filled buffer never shows up as corners.
    EXPECT_FALSE(mesh->AppendPolygonEntries(3, [](std::int32_t* out) {
        out[0] = 1;
        return false;
    }));
    EXPECT_EQ(mesh->PolygonCount(), 2);
    EXPECT_EQ(mesh->PolygonVertexCount(), 7);
    EXPECT_EQ(Corners(*mesh, 1), (std::vector<int>{3, 4, 5, 6}));

    FbxObjectManager* manager = registered_.Manager();
    ForEachFailedAllocation([manager] {
        FbxMesh* built = FbxMesh::Create(manager, "mesh");
        if (built == nullptr) return;
        const bool appended = built->AppendPolygonEntries(4, [](std::int32_t* out) {
            const std::int32_t entries[4] = {0, 1, ~2, ~3};
            std::copy(entries, entries + 4, out);
            return true;
        });
        // The four entries hold the polygons {0, 1, 2} and {3}. Whichever allocation fails, the
        // call adds both or neither, and its result tells which, so a caller need not undo
        // anything after false.
        EXPECT_EQ(built->PolygonCount(), appended ? 2 : 0);
        EXPECT_EQ(built->PolygonVertexCount(), appended ? 4 : 0);
        built->Dispose();
    });
}

TEST_F(MeshTest, TextureIndicesFollowTheTextureFlagAndTheirKind) {
    constexpr int kBump = 24;
    FbxMesh* mesh = NewMesh();
    mesh->OpenPolygon(-1, 3, -1, false);
    EXPECT_EQ(mesh->Layer(0)->TextureChannel(C::kDiffuseTexture), nullptr);

    FbxMesh* textured = NewMesh("textured");
    textured->OpenPolygon(-1, 3, -1, true);
    FbxTextureChannel* diffuse = textured->Layer(0)->TextureChannel(C::kDiffuseTexture);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->Reference(), C::kIndexToDirect);
    EXPECT_EQ(diffuse->IndexArray().Count(), 0);

    FbxMesh* kinds = NewMesh("kinds");
    int byKind[31];
    // The array is indexed by channel kind, and -1 marks a kind for which the polygon has no
    // texture. Only kBump is set, so no diffuse channel appears.
    for (int& index : byKind) index = -1;
    byKind[kBump] = 1;
    kinds->OpenPolygonWithTextures(-1, byKind);
    ASSERT_EQ(kinds->PolygonCount(), 1);
    EXPECT_EQ(kinds->PolygonGroup(0), -1);
    FbxTextureChannel* bump = kinds->Layer(0)->TextureChannel(kBump);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(kinds->Layer(0)->TextureChannel(C::kDiffuseTexture), nullptr);
    bump->SetMapping(C::kByPolygon);
    byKind[kBump] = 6;
    kinds->OpenPolygonWithTextures(-1, byKind);
    // Index 1 of the first polygon was lost because the channel had no mapping then. When polygon
    // 1 stores its 6, the place of polygon 0 is filled with 0 so that the position in the array
    // still equals the polygon number.
    EXPECT_EQ(Values(bump->IndexArray()), (std::vector<std::int32_t>{0, 6}));
}

TEST_F(MeshTest, UVIndicesGoToTheDiffuseUVChannelByPolygonVertex) {
    FbxMesh* mesh = NewMesh();
    mesh->OpenPolygon(-1, -1, -1, false);
    mesh->AppendPolygonVertex(0, 5);
    FbxUVChannel* uvs = mesh->Layer(0)->UVChannelForTexture(C::kDiffuseTexture);
    ASSERT_NE(uvs, nullptr);
    EXPECT_STREQ(uvs->Name().Text(), "");
    EXPECT_EQ(mesh->Layer(0)->ChannelOfKind(C::kUV, false), uvs);
    // Passing a UV index creates the channel, but the index itself is dropped until the mapping
    // and reference modes are set.
    EXPECT_EQ(uvs->IndexArray().Count(), 0);

    uvs->SetMapping(C::kByPolygonVertex);
    uvs->SetReference(C::kIndexToDirect);
    mesh->AppendPolygonVertex(1, 7);
    mesh->AppendPolygonVertex(2);
    mesh->AppendPolygonVertex(3, 9);
    // There is one entry per corner, and corners without a stored UV index read 0: corner 0 came
    // before the mapping was set and corner 2 was given no index. The 0 keeps 7 and 9 at positions
    // 1 and 3, but looks the same as a real index 0.
    EXPECT_EQ(Values(uvs->IndexArray()), (std::vector<std::int32_t>{0, 7, 0, 9}));
    EXPECT_EQ(mesh->PolygonSize(0), 4);

    // The index mode alone does not carry UV indices.
    uvs->SetReference(C::kIndex);
    mesh->AppendPolygonVertex(4, 11);
    // This differs from the material and texture channels, which do store polygon indices in
    // kIndex mode.
    EXPECT_EQ(uvs->IndexArray().Count(), 4);
}

TEST_F(MeshTest, CornersNeedAnOpenPolygon) {
    FbxMesh* mesh = NewMesh();
    mesh->AppendPolygonVertex(3, 1);
    // Without an open polygon the corner is ignored as a whole: its UV index does not create a
    // layer or a channel either.
    EXPECT_EQ(mesh->PolygonVertexCount(), 0);
    EXPECT_EQ(mesh->LayerCount(), 0);
}

TEST_F(MeshTest, SubdivisionSettingsAreStoredAsGivenButLevelsNeverNegative) {
    FbxMesh* mesh = NewMesh();
    mesh->StoreSmoothness(-3);
    mesh->StorePreviewLevels(-3);
    mesh->StoreRenderLevels(-1);
    mesh->StoreBoundaryRule(-2);
    EXPECT_EQ(mesh->Smoothness(), -3);
    // Negative levels become 0, while smoothness and boundary rule keep whatever they are given,
    // so code reading those two has to cope with values outside the expected range.
    EXPECT_EQ(mesh->PreviewLevels(), 0);
    EXPECT_EQ(mesh->RenderLevels(), 0);
    EXPECT_EQ(mesh->BoundaryRule(), -2);
    mesh->StorePreviewLevels(2);
    mesh->StoreRenderLevels(3);
    mesh->StoreShowSubdivisions(true);
    mesh->StoreKeepBorders(true);
    mesh->StoreKeepHardEdges(true);
    mesh->StoreEdgeHardnessSpread(true);
    EXPECT_EQ(mesh->PreviewLevels(), 2);
    EXPECT_EQ(mesh->RenderLevels(), 3);
    EXPECT_TRUE(mesh->ShowSubdivisions());
    EXPECT_TRUE(mesh->KeepBorders());
    EXPECT_TRUE(mesh->KeepHardEdges());
    EXPECT_TRUE(mesh->EdgeHardnessSpread());
    mesh->ResetContent();
    EXPECT_EQ(mesh->Smoothness(), 0);
    EXPECT_EQ(mesh->RenderLevels(), 0);
    EXPECT_FALSE(mesh->KeepBorders());
}

TEST_F(MeshTest, CopiesTakePolygonsAndSettingsFromMeshesOnly) {
    FbxMesh* source = NewMesh("source");
    source->AllocateControlPoints(7);
    AddTriangleAndQuad(*source);
    source->StoreSmoothness(2);
    source->StoreKeepHardEdges(true);

    FbxMesh* target = NewMesh("target");
    // The target starts with a polygon of its own to show that a copy replaces polygons instead of
    // adding to them: the count afterwards is 2, not 3.
    target->OpenPolygon(-1, -1, -1, false);
    target->CopyFromPeer(*source);
    EXPECT_EQ(target->ControlPointCount(), 7);
    ASSERT_EQ(target->PolygonCount(), 2);
    EXPECT_EQ(Corners(*target, 1), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(target->PolygonGroup(0), 4);
    EXPECT_EQ(target->Smoothness(), 2);
    EXPECT_TRUE(target->KeepHardEdges());
    EXPECT_EQ(target->LayerCount(), 1);
    // The copy has its own corner array, so changing or disposing of one mesh leaves the corners
    // of the other alone.
    EXPECT_NE(target->PolygonVertexIndices(), source->PolygonVertexIndices());
    EXPECT_EQ(source->PolygonCount(), 2);

    FbxGeometry* geometry = FbxGeometry::Create(registered_.Manager(), "geometry");
    geometry->AllocateControlPoints(1);
    // A plain geometry has no polygons to give, so the whole copy is refused. Even the single
    // control point and the name are not taken; the name is still the one from the first copy.
    target->CopyFromPeer(*geometry);
    EXPECT_EQ(target->ControlPointCount(), 7);
    EXPECT_EQ(target->PolygonCount(), 2);
    EXPECT_STREQ(target->NameText(), "source");

    FbxObject* copy = source->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
    FbxMesh* duplicate = FbxCastToMesh(copy);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->PolygonVertexCount(), 7);
    EXPECT_EQ(duplicate->Smoothness(), 2);
}

TEST_F(MeshTest, ClearingKeepsThePolygonsAndResettingDropsThem) {
    FbxMesh* mesh = NewMesh();
    mesh->AllocateControlPoints(7);
    AddTriangleAndQuad(*mesh);
    // This refers to the source kept inside the mesh, so the checks after ClearContent see the
    // mesh's own state and not a copy.
    FbxMeshTriangulationSource& source = mesh->TriangulationSource();
    source.polygons = FbxNew<FbxDynArray<FbxMeshPolygon>>();
    source.polygonVertices = FbxNew<FbxDynArray<std::int32_t>>();
    ASSERT_NE(source.polygonVertices, nullptr);
    ASSERT_TRUE(source.polygonVertices->Append(3));
    source.controlPointCount = 12;
    // Points and layers go, but the polygons keep naming points 0-6. Until new points are
    // allocated, corners must not be used to look up control points.
    mesh->ClearContent();
    EXPECT_EQ(mesh->ControlPointCount(), 0);
    EXPECT_EQ(mesh->LayerCount(), 0);
    EXPECT_EQ(mesh->PolygonCount(), 2);
    EXPECT_EQ(mesh->PolygonVertexCount(), 7);
    // The mesh owns the arrays hung on its triangulation source: clearing drops both, sets the
    // pointers to null and puts the count back to 0.
    EXPECT_EQ(source.polygons, nullptr);
    EXPECT_EQ(source.polygonVertices, nullptr);
    EXPECT_EQ(source.controlPointCount, 0);

    mesh->CompactMemory();
    EXPECT_EQ(Corners(*mesh, 0), (std::vector<int>{0, 1, 2}));
    mesh->ResetContent();
    EXPECT_EQ(mesh->PolygonCount(), 0);
    EXPECT_EQ(mesh->PolygonVertexCount(), 0);

    // A mesh ends with whatever the conversion left on it.
    mesh->TriangulationSource().polygons = FbxNew<FbxDynArray<FbxMeshPolygon>>();
    mesh->Dispose();
}

TEST_F(MeshTest, MemoryUsageCountsPointsAndChannelsOnly) {
    FbxMesh* mesh = NewMesh();
    mesh->AllocateControlPoints(2);
    AddTriangleAndQuad(*mesh);
    // Two points of four doubles take 64 bytes, and the size of layer 0 is added. The two polygons
    // with their seven corners do not change the sum, so this number understates what a mesh with
    // many polygons holds.
    EXPECT_EQ(mesh->MemoryUsage(), 264 + 2 * 32 + mesh->Layer(0)->MemorySize());
}

// Every allocation of building, copying and duplicating a mesh may fail: the
// sizes still add up to the corners, and nothing leaks.
TEST_F(MeshTest, BuildingAndCopyingSurviveEveryFailedAllocation) {
    FbxObjectManager* manager = registered_.Manager();
    ForEachFailedAllocation([manager] {
        FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
        if (mesh == nullptr) return;
        (void)mesh->AllocateControlPoints(7);
        mesh->OpenPolygon(1, 2, -1, true);
        // Opening the polygon may have failed to create the layer or its material channel, so both
        // are tested before use. Setting the modes here lets the second polygon store its material
        // index, which adds allocations that can fail.
        if (FbxGeometryLayer* layer = mesh->Layer(0)) {
            if (FbxMaterialChannel* materials = layer->MaterialChannel()) {
                materials->SetMapping(C::kByPolygon);
                materials->SetReference(C::kIndexToDirect);
            }
        }
        for (int c : {0, 1, 2}) mesh->AppendPolygonVertex(c, c);
        mesh->OpenPolygon(3, 0, -1, true);
        for (int c : {3, 4, 5, 6}) mesh->AppendPolygonVertex(c, -1);
        mesh->StorePivot(FbxAffine4());

        int corners = 0;
        for (int p = 0; p < mesh->PolygonCount(); ++p) corners += mesh->PolygonSize(p);
        // A corner that could not be stored must be missing from both the polygon's size and the
        // total. If only one of them grew, the ranges of later polygons would shift against the
        // array.
        EXPECT_EQ(corners, mesh->PolygonVertexCount());

        FbxObject* copy = mesh->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
        if (FbxMesh* duplicate = FbxCastToMesh(copy)) {
            for (int p = 0; p < duplicate->PolygonCount(); ++p) {
                for (int i = 0; i < duplicate->PolygonSize(p); ++i) {
                    EXPECT_GE(duplicate->PolygonVertex(p, i), -1);
                }
            }
            duplicate->Dispose();
        }
        mesh->Dispose();
    });
}

// A mesh with points, polygons, a layer of normals and a skin, copied into
// another mesh and duplicated with each allocation of the copy failing in
// turn: a copy that reports itself whole holds all of it, and one that does
// not still has no polygon over a point it lacks.
TEST_F(MeshTest, CopiesReportAnyPartTheyCouldNotAllocate) {
    struct Made {
        FbxMesh* source;
        FbxMesh* target;
    };
    struct Result {
        bool whole;
        FbxMesh* mesh;
    };
    FbxObjectManager* manager = registered_.Manager();
    // Runs before the allocations of the copy start to fail, which is why its steps are expected
    // to succeed. The skin with a cluster of three indices makes the copy reach deformers as well
    // as points, polygons and layers.
    const auto setup = [&] {
        FbxMesh* source = NewMesh("source");
        EXPECT_TRUE(source->AllocateControlPoints(7));
        AddTriangleAndQuad(*source);
        auto* normals = static_cast<FbxNormalChannel*>(
            source->Layer(0)->CreateChannelOfKind(C::kNormal, false));
        EXPECT_TRUE(normals->DirectArray().Resize(7));
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        EXPECT_TRUE(cluster->SetControlPointCount(3));
        EXPECT_TRUE(skin->AttachCluster(cluster));
        EXPECT_GE(source->AttachDeformer(skin), 0);
        FbxMesh* target = NewMesh("target");
        // The target begins with two points, fewer than the polygons need. If the points fail to
        // copy but the polygons arrive, corners 2-6 lie beyond the points and the check for
        // partial copies notices.
        EXPECT_TRUE(target->AllocateControlPoints(2));
        return Made{source, target};
    };
    const auto check = [](const Made& made, const Result& result) {
        FbxMesh* mesh = result.mesh;
        if (result.whole) {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->ControlPointCount(), 7);
            EXPECT_EQ(mesh->PolygonCount(), 2);
            EXPECT_EQ(mesh->PolygonVertexCount(), 7);
            ASSERT_EQ(mesh->LayerCount(), 1);
            ASSERT_NE(mesh->Layer(0)->NormalChannel(), nullptr);
            EXPECT_EQ(mesh->Layer(0)->NormalChannel()->DirectArray().Count(), 7);
            ASSERT_EQ(mesh->DeformerCount(0), 1);
            auto* skin = dynamic_cast<FbxSkin*>(mesh->DeformerAt(0));
            ASSERT_NE(skin, nullptr);
            ASSERT_EQ(skin->ClusterCount(), 1);
            EXPECT_EQ(skin->Cluster(0)->ControlPointIndexCount(), 3);
        } else if (mesh != nullptr) {
            for (int p = 0; p < mesh->PolygonCount(); ++p) {
                for (int i = 0; i < mesh->PolygonSize(p); ++i) {
                    // After a failed copy there may be fewer polygons or none, but those present
                    // must name existing points, so that the mesh can still be walked without
                    // reading past its points.
                    EXPECT_LT(mesh->PolygonVertex(p, i), mesh->ControlPointCount());
                }
            }
        }
        // When copying, the result is the target itself, which is disposed of below; only a
        // duplicate is a further mesh that needs its own Dispose.
        if (mesh != nullptr && mesh != made.target) mesh->Dispose();
        made.source->Dispose();
        made.target->Dispose();
    };
    for (const bool duplicate : {false, true}) {
        SCOPED_TRACE(duplicate ? "duplicate" : "copy");
        int failures = 0;
        testing::ForEachFailedAllocationOf(
            setup,
            [&](const Made& made) {
                if (duplicate) {
                    FbxMesh* copy = FbxCastToMesh(
                        made.source->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr));
                    // Duplicate has no separate flag for success: a null result is how it reports
                    // a part it could not allocate, whereas CopyWholeFromPeer returns false and
                    // leaves the target in place.
                    return Result{copy != nullptr, copy};
                }
                return Result{made.target->CopyWholeFromPeer(*made.source), made.target};
            },
            [&](const Made& made, const Result& result) {
                failures += result.whole ? 0 : 1;
                check(made, result);
            });
        // At least one run must have reported a failure; otherwise the failing allocations never
        // reached the copy and the checks on partial results proved nothing.
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
}  // namespace rezida
