/*
 * Exercises how materials and textures enter a mesh's geometry layers, and how those layers behave
 * once the mesh joins a node or a document. A fixture makes the objects in one manager, and two
 * helpers flatten a channel's direct array or a node's material list into vectors, so that
 * comparisons cover order and duplicates as well as membership. The tests act through the mesh and
 * then inspect the channel, node or scene behind it. Order of calls matters: what a material
 * channel lists after the mesh is attached depends on whether it had entries of its own before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/layer_container.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/texture.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
// Kept as a plain int because the tests add to it (kDiffuse + 1, kDiffuse + 2) to name kinds for
// which the layer has no channel.
constexpr int kDiffuse = C::kDiffuseTexture;

std::vector<FbxObject*> Elements(FbxChannelArray& array) {
    std::vector<FbxObject*> elements;
    for (int i = 0; i < array.Count(); ++i) {
        // Starts as null and the read's result is ignored, so a slot that cannot be read shows up
        // as a null entry and the list keeps the array's length.
        FbxObject* element = nullptr;
        array.ValueAt(i, &element, K::kReference);
        elements.push_back(element);
    }
    return elements;
}

std::vector<FbxObject*> MaterialsOf(const FbxNode& node) {
    std::vector<FbxObject*> materials;
    for (int i = 0; i < node.MaterialCount(); ++i) materials.push_back(node.MaterialObjectAt(i));
    return materials;
}

class LayerMaterialsTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }
    FbxObject* NewMaterial(const char* name) { return FbxSurfaceMaterial::Create(Manager(), name); }
    FbxObject* NewTexture(const char* name) { return FbxTexture::Create(Manager(), name); }
    // With a container, such as a scene, the mesh is created inside it, which lets a test see
    // materials reach that scene. The check is an EXPECT because the fatal ASSERT macros cannot be
    // used in a function that returns a value.
    FbxMesh* NewMesh(FbxObject* container = nullptr) {
        FbxMesh* mesh = container != nullptr ? FbxMesh::CreateIn(container, "mesh")
                                             : FbxMesh::Create(Manager(), "mesh");
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }
};

TEST_F(LayerMaterialsTest, MaterialsJoinALayerOnceAndTheScene) {
    FbxScene* scene = FbxScene::Create(Manager(), "scene");
    FbxMesh* mesh = NewMesh(scene);
    FbxObject* a = NewMaterial("A");
    FbxObject* b = NewMaterial("B");

    // Asking for layer 2 of a mesh without layers makes layers 0, 1 and 2. The returned 0 is the
    // material's position in the channel, not the layer.
    EXPECT_EQ(mesh->AppendMaterial(a, 2, nullptr, true), 0);
    EXPECT_EQ(mesh->LayerCount(), 3);
    // A material already in the layer gives -1, not its existing position; textures behave
    // differently, as the next test shows.
    EXPECT_EQ(mesh->AppendMaterial(a, 2, nullptr, true), -1);
    FbxMaterialChannel* channel = mesh->Layer(2)->MaterialChannel();
    ASSERT_NE(channel, nullptr);
    // One material for the whole mesh, then a second: per polygon now.
    channel->SetMapping(C::kAllSame);
    EXPECT_EQ(mesh->AppendMaterial(b, 2, nullptr, true), 1);
    EXPECT_EQ(channel->Mapping(), C::kByPolygon);
    EXPECT_EQ(Elements(channel->DirectArray()), (std::vector<FbxObject*>{a, b}));
    // Nothing here adds a material to the scene directly: both got there through the mesh, which
    // was created in it.
    EXPECT_EQ(scene->MaterialCount(), 2);
    EXPECT_EQ(channel->Owner(), mesh);

    EXPECT_EQ(mesh->AppendMaterial(nullptr, 0, nullptr, true), -1);
    EXPECT_EQ(mesh->AppendMaterial(a, -1, nullptr, true), -1);
    // Not in a layer: the material goes to the node, and without one nowhere.
    EXPECT_EQ(mesh->AppendMaterial(a, 0, nullptr, false), -1);
    FbxNode* node = FbxNode::Create(Manager(), "node");
    // With the last argument false the results 0 and 1 are positions in the node's material list,
    // and the layer index plays no visible part.
    EXPECT_EQ(mesh->AppendMaterial(a, 0, node, false), 0);
    EXPECT_EQ(mesh->AppendMaterial(b, 0, node, false), 1);
    EXPECT_EQ(MaterialsOf(*node), (std::vector<FbxObject*>{a, b}));
}

TEST_F(LayerMaterialsTest, TexturesJoinALayerOnceAndAreFoundByIndexAndName) {
    FbxMesh* mesh = NewMesh();
    FbxObject* plate = NewTexture("plate");
    FbxObject* grain = NewTexture("grain");
    EXPECT_EQ(mesh->AppendTexture(plate, 0, kDiffuse), 0);
    // Adding the same texture again returns the position it already has, so the count further down
    // is 2 after three successful calls.
    EXPECT_EQ(mesh->AppendTexture(plate, 0, kDiffuse), 0);
    EXPECT_EQ(mesh->AppendTexture(grain, 0, kDiffuse), 1);
    // A kind that does not hold textures is refused, even for a texture the layer already lists.
    EXPECT_EQ(mesh->AppendTexture(grain, 0, C::kNormal), -1);
    EXPECT_EQ(mesh->AppendTexture(nullptr, 0, kDiffuse), -1);

    EXPECT_EQ(mesh->TextureAt(1, 0, kDiffuse), grain);
    EXPECT_EQ(mesh->TextureAt(2, 0, kDiffuse), nullptr);
    EXPECT_EQ(mesh->TextureAt(-1, 0, kDiffuse), nullptr);
    // Layer 1 does not exist here, while in the next line the layer exists but has no channel of
    // that kind. Both cases read as null.
    EXPECT_EQ(mesh->TextureAt(0, 1, kDiffuse), nullptr);
    EXPECT_EQ(mesh->TextureAt(0, 0, kDiffuse + 1), nullptr);
    EXPECT_EQ(mesh->TextureIndexByName("grain", 0, kDiffuse), 1);
    // Names are matched with case, so "Grain" does not find "grain".
    EXPECT_EQ(mesh->TextureIndexByName("Grain", 0, kDiffuse), -1);
    EXPECT_EQ(mesh->TextureIndexByName(nullptr, 0, kDiffuse), -1);
    EXPECT_EQ(mesh->TextureIndexByName("grain", 3, kDiffuse), -1);
    EXPECT_EQ(mesh->TextureCount(0, kDiffuse), 2);
    EXPECT_EQ(mesh->TextureCount(0, kDiffuse + 2), 0);
}

TEST_F(LayerMaterialsTest, IndexedTexturesCountTheNodesTexturesTheyUse) {
    struct Case {
        int nodeTextures;
        int expected;
    };
    for (const Case c : {Case{3, 3}, Case{2, 2}, Case{0, 0}}) {
        FbxMesh* mesh = NewMesh();
        // This texture brings the channel into being. Once the reference mode is changed below,
        // the results come from the node's textures instead.
        ASSERT_EQ(mesh->AppendTexture(NewTexture("t"), 0, kDiffuse), 0);
        FbxTextureChannel* channel = mesh->Layer(0)->TextureChannel(kDiffuse);
        channel->SetReference(C::kIndex);
        // Four entries with three distinct values: 0, 1 and 3. With three node textures the
        // expected count is 3, although index 3 lies past the last of them; with two it is 2 and
        // with none 0. The count is thus neither the number of index entries nor the single entry
        // of the direct array.
        for (int index : {0, 0, 1, 3}) channel->IndexArray().AppendInt(index);
        FbxNode* node = FbxNode::Create(Manager(), "node");
        node->AttachAttribute(mesh);
        std::vector<FbxObject*> textures;
        for (int i = 0; i < c.nodeTextures; ++i) {
            textures.push_back(NewTexture("node texture"));
            ASSERT_TRUE(node->RootProperty().LinkSourceObject(textures.back()));
        }
        EXPECT_EQ(mesh->TextureCount(0, kDiffuse), c.expected) << c.nodeTextures;
        // Index 1 addresses the node's list directly. Going through the index array, whose entry 1
        // is 0, would have given textures[0].
        EXPECT_EQ(mesh->TextureAt(1, 0, kDiffuse), c.nodeTextures > 1 ? textures[1] : nullptr);
    }
}

TEST_F(LayerMaterialsTest, DirectMaterialChannelsBecomeIndexed) {
    FbxMesh* mesh = NewMesh();
    // Without a material channel there is nothing to convert, and the call reports false.
    EXPECT_FALSE(mesh->IndexMaterialChannel(0));
    for (const char* name : {"A", "B", "C"}) mesh->AppendMaterial(NewMaterial(name), 0, nullptr, true);
    ASSERT_TRUE(mesh->IndexMaterialChannel(0));
    FbxMaterialChannel* channel = mesh->Layer(0)->MaterialChannel();
    EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
    ASSERT_EQ(channel->IndexArray().Count(), 3);
    // Entry i refers to direct element i, so A, B and C get 0, 1 and 2 and keep their meaning. The
    // value starts at -1 so that a read which wrote nothing cannot pass for index 0.
    for (int i = 0; i < 3; ++i) {
        std::int32_t value = -1;
        EXPECT_TRUE(channel->IndexArray().ValueAt(i, &value, K::kInteger));
        EXPECT_EQ(value, i);
    }
    // A channel that is already indexed is refused and left alone: a second run must not append
    // another three indices.
    EXPECT_FALSE(mesh->IndexMaterialChannel(0));
    EXPECT_EQ(channel->IndexArray().Count(), 3);
    EXPECT_FALSE(mesh->IndexMaterialChannel(1));

    // An index array that cannot be made leaves the channel direct and says so.
    FbxMesh* other = NewMesh();
    for (const char* name : {"D", "E"}) other->AppendMaterial(NewMaterial(name), 0, nullptr, true);
    FbxMaterialChannel* direct = other->Layer(0)->MaterialChannel();
    // Arms the hook so that the next allocation fails; -1 disarms it. The outcome is saved and the
    // hook disarmed before the fatal assertion, since leaving the test while it is armed would
    // make later allocations fail too.
    testing::CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(other->IndexMaterialChannel(0));
    const bool failed = testing::CountingHooks::FailureDelivered();
    testing::CountingHooks::FailAllocationAfter(-1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(direct->Reference(), C::kDirect);
    EXPECT_EQ(direct->IndexArray().Count(), 0);
    // The same call succeeds once memory is available, so the failed attempt left nothing behind
    // that blocks a retry.
    EXPECT_TRUE(other->IndexMaterialChannel(0));
}

TEST_F(LayerMaterialsTest, MaterialChannelsFollowTheNodeTheGeometryJoins) {
    FbxNode* node = FbxNode::Create(Manager(), "node");
    FbxObject* x = NewMaterial("X");
    FbxObject* y = NewMaterial("Y");
    node->AddMaterial(x);
    node->AddMaterial(y);

    // A channel readers index into: it lists the node's materials once the
    // mesh is the node's.
    FbxMesh* indexed = NewMesh();
    indexed->PrepareMaterialIndices(C::kByPolygon);
    FbxMaterialChannel* mirror = indexed->Layer(0)->MaterialChannel();
    EXPECT_EQ(mirror->DirectArray().Count(), 0);
    EXPECT_EQ(indexed->NodeMaterialCount(), 0);
    node->AttachAttribute(indexed);
    EXPECT_EQ(Elements(mirror->DirectArray()), (std::vector<FbxObject*>{x, y}));
    EXPECT_EQ(indexed->NodeMaterialCount(), 2);
    EXPECT_EQ(indexed->NodeMaterialIndex("Y"), 1);
    EXPECT_EQ(indexed->NodeMaterialIndex("Z"), -1);
    EXPECT_EQ(indexed->NodeMaterialAt(0), x);
    // An explicit node replaces the mesh's own in the look-up: the new node has no materials, so
    // index 0 is null although the mesh's node has X there.
    EXPECT_EQ(indexed->NodeMaterialAt(0, FbxNode::Create(Manager(), "other")), nullptr);

    // A channel that listed its own materials keeps them, owned by the mesh,
    // and from then on puts them first among the node's.
    FbxNode* second = FbxNode::Create(Manager(), "second");
    second->AddMaterial(x);
    FbxMesh* listing = NewMesh();
    FbxObject* a = NewMaterial("A");
    ASSERT_EQ(listing->AppendMaterial(a, 0, nullptr, true), 0);
    // Taken before the mesh is attached, to show that joining the node neither adds nor drops an
    // owned channel.
    const int owned = listing->OwnedChannelCount();
    second->AttachAttribute(listing);
    FbxMaterialChannel* channel = listing->Layer(0)->MaterialChannel();
    EXPECT_EQ(channel->Owner(), listing);
    EXPECT_EQ(listing->OwnedChannelCount(), owned);
    EXPECT_EQ(Elements(channel->DirectArray()), (std::vector<FbxObject*>{a}));
    FbxObject* b = NewMaterial("B");
    ASSERT_EQ(listing->AppendMaterial(b, 0, nullptr, true), 1);
    // The node held x alone before. Appending b to the layer leaves a and b in channel order ahead
    // of x, which moves to position 2.
    EXPECT_EQ(MaterialsOf(*second), (std::vector<FbxObject*>{a, b, x}));
}

TEST_F(LayerMaterialsTest, JoiningADocumentBringsTheTexturesAlong) {
    FbxMesh* mesh = NewMesh();
    FbxObject* plate = NewTexture("plate");
    FbxObject* bump = NewTexture("bump");
    ASSERT_EQ(mesh->AppendTexture(plate, 0, kDiffuse), 0);
    ASSERT_EQ(mesh->AppendTexture(bump, 1, 24), 0);
    // An indexed channel is included on purpose: its texture must still be found when the mesh
    // joins a document, and the mode must read the same afterwards.
    mesh->Layer(1)->TextureChannel(24)->SetReference(C::kIndex);
    FbxDocument* first = FbxDocument::Create(Manager(), "first");
    FbxDocument* second = FbxDocument::Create(Manager(), "second");

    mesh->AttachToDocument(first);
    EXPECT_EQ(mesh->OwningDocument(), first);
    EXPECT_EQ(plate->OwningDocument(), first);
    EXPECT_EQ(bump->OwningDocument(), first);
    EXPECT_EQ(mesh->Layer(1)->TextureChannel(24)->Reference(), C::kIndex);

    FbxObject* late = NewTexture("late");
    ASSERT_EQ(mesh->AppendTexture(late, 0, kDiffuse), 1);
    // A mesh that is in a document does not move to another one directly. The late texture shows
    // it: neither being appended to a mesh in the first document nor this refused move gives it a
    // document.
    mesh->AttachToDocument(second);
    EXPECT_EQ(mesh->OwningDocument(), first);
    EXPECT_EQ(late->OwningDocument(), nullptr);
    mesh->AttachToDocument(nullptr);
    EXPECT_EQ(mesh->OwningDocument(), nullptr);
    // Detaching the mesh does not take the textures out again; they stay in the document they were
    // brought into.
    EXPECT_EQ(plate->OwningDocument(), first);
}

}  // namespace
}  // namespace rezida
