// The conversion of the older material layout: textures assigned through
// layer channels become sources of material copies' properties, layers of
// textures become layered textures, and the texture channels go. Scenes are
// built in code; one FBX 6 file written by the project's codec is read and
// converted as the reader's fix-ups will do.
#include "fileio/fbx5_6/shared/material_converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

using L = FbxLayerChannel;
using ObjectChannel = FbxTypedLayerChannel<FbxObject*>;
constexpr int kDiffuse = L::kDiffuseTexture;
// The channel kind whose textures end as sources of "SpecularColor"; the test of the UV sets
// relies on that pairing.
constexpr int kSpecular = 20;

// Copies the channel's index array so that it can be compared as a whole. A null channel gives an
// empty list, which makes a comparison with expected indices fail instead of crashing the test.
std::vector<std::int32_t> Indices(ObjectChannel* channel) {
    std::vector<std::int32_t> list;
    if (channel == nullptr) return list;
    for (int i = 0; i < channel->IndexArray().Count(); ++i) {
        list.push_back(channel->IndexArray().ElementRef(i));
    }
    return list;
}

// Keeps the order of the connections. Tests of layered textures depend on it, because there the
// order of the sources is the order of the layers.
std::vector<FbxObject*> Sources(const FbxPropertyRef& property) {
    std::vector<FbxObject*> list;
    for (int i = 0; i < property.CountSourceObjects(); ++i) {
        list.push_back(property.SourceObjectAt(i));
    }
    return list;
}

// A null material and a material without diffuse texture both give an empty list. Callers that go
// on with at(0) then get an exception, which gtest reports as a failure of that test.
std::vector<FbxObject*> DiffuseOf(const FbxObject* material) {
    return material != nullptr ? Sources(material->PropertyByName("DiffuseColor"))
                               : std::vector<FbxObject*>{};
}

// Lists the materials in the order that the material channel's indices refer to. Comparing two
// lists compares object addresses, so equal lists mean shared materials, not merely similar ones.
std::vector<FbxObject*> MaterialsOf(const FbxNode* node) {
    std::vector<FbxObject*> list;
    for (int i = 0; i < node->MaterialCount(); ++i) list.push_back(node->MaterialObjectAt(i));
    return list;
}

// Counts the objects connected directly to the scene that are a T or derived from it. An object
// that lives on in the manager but has left the scene is not counted here.
template <typename T>
int CountMembers(const FbxScene& scene) {
    int count = 0;
    const FbxPropertyRef root = scene.RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        count += dynamic_cast<T*>(root.SourceObjectAt(i)) != nullptr ? 1 : 0;
    }
    return count;
}

// Builds older-style scenes by hand. A test makes a mesh with its node, gives the node materials,
// adds material and texture channels by layer, runs Convert and then inspects node, channels and
// scene. The channels hold numbers only: a material index counts the node's materials, a texture
// index the texture channel's own direct array, so the indices passed in must fit what was added.
class MaterialConverterTest : public Fbx7Test {
protected:
    // The base set-up has to run first, because the scene is created in the manager.
    void SetUp() override {
        Fbx7Test::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
    }

    // A node with a mesh of `polygons` triangles and its layer 0; null when
    // they cannot be made.
    FbxMesh* AddMesh(const char* nodeName, int polygons) {
        FbxNode* node = FbxNode::CreateIn(scene, nodeName);
        FbxMesh* mesh = FbxMesh::CreateIn(scene, (std::string(nodeName) + "Mesh").c_str());
        if (node == nullptr || mesh == nullptr) return nullptr;
        // The mesh must be attached before NodeOf can find its node.
        node->AttachAttribute(mesh);
        // Every triangle uses the vertices 0, 1 and 2. The shape plays no part in these tests;
        // only the number of polygons matters, as by-polygon channels need an index for each.
        for (int p = 0; p < polygons; ++p) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int v = 0; v < 3; ++v) mesh->AppendPolygonVertex(v);
        }
        // Calling LayerOf here also creates layer 0, so later calls for that layer find it in
        // place.
        return LayerOf(mesh, 0) != nullptr && NodeOf(mesh) != nullptr ? mesh : nullptr;
    }
    // Each mesh of these tests is attached to one node, so the first is the one that holds its
    // materials.
    static FbxNode* NodeOf(FbxMesh* mesh) { return mesh->NodeAt(0); }
    FbxSurfacePhong* Material(const char* name) { return FbxSurfacePhong::CreateIn(scene, name); }
    FbxFileTexture* Texture(const char* name) { return FbxFileTexture::CreateIn(scene, name); }

    // Appends layers until the index exists, so asking for layer 2 of a mesh with one layer adds
    // two. A failed append ends the loop instead of repeating forever, and the callers test the
    // result for null.
    static FbxGeometryLayer* LayerOf(FbxMesh* mesh, int layer) {
        while (mesh->LayerCount() <= layer) {
            if (mesh->AppendLayer() < 0) break;
        }
        return mesh->Layer(layer);
    }
    // Adds to the arrays without clearing them, so it is meant for a channel just created. The
    // assertion leaves only this function: Materials and Textures carry on after a failure and
    // return the null channel to the test.
    static void Fill(ObjectChannel* channel, std::int32_t mapping, std::int32_t reference,
                     const std::vector<std::int32_t>& indices,
                     const std::vector<FbxObject*>& direct) {
        ASSERT_NE(channel, nullptr);
        channel->SetMapping(mapping);
        channel->SetReference(reference);
        for (std::int32_t index : indices) channel->IndexArray().AppendInt(index);
        // The array takes the address of the element to add, here the address of the pointer and
        // not the object itself.
        for (FbxObject* object : direct) channel->DirectArray().Append(&object, 0);
    }
    // Leaves the direct array empty on purpose: with this layout the indices select among the
    // materials of the node, which the test adds separately with AddMaterial.
    static FbxMaterialChannel* Materials(FbxMesh* mesh, int layer, std::int32_t mapping,
                                         std::vector<std::int32_t> indices,
                                         std::int32_t reference = L::kIndexToDirect) {
        FbxGeometryLayer* found = LayerOf(mesh, layer);
        auto* channel =
            found != nullptr
                ? static_cast<FbxMaterialChannel*>(found->CreateChannelOfKind(L::kMaterial, false))
                : nullptr;
        Fill(channel, mapping, reference, indices, {});
        return channel;
    }
    // Unlike a material channel, a texture channel brings its own objects: index 1 means the
    // second entry of `direct`. The default blend 5 is the mode a fresh signature holds, so tests
    // that do not care about blending stay neutral.
    static FbxTextureChannel* Textures(FbxMesh* mesh, int layer, int kind, std::int32_t mapping,
                                       std::vector<std::int32_t> indices,
                                       std::vector<FbxObject*> direct, std::int32_t blend = 5,
                                       std::int32_t reference = L::kIndexToDirect) {
        FbxGeometryLayer* found = LayerOf(mesh, layer);
        auto* channel =
            found != nullptr
                ? static_cast<FbxTextureChannel*>(found->CreateChannelOfKind(kind, false))
                : nullptr;
        Fill(channel, mapping, reference, indices, direct);
        if (channel != nullptr) channel->SetBlend(blend);
        return channel;
    }

    // Uses a new converter for each call, so a second conversion in the same test cannot lean on
    // anything the first converter object remembered. What it finds already done, it finds in the
    // scene.
    bool Convert() {
        FbxMaterialConverter converter(manager);
        return converter.ConvertScene(scene);
    }

    FbxScene* scene = nullptr;
};

// Needs no scene, as the functions under test are static, hence a plain test without the fixture.
TEST(MaterialConverterHashTest, HashAndBlendModesFollowTheirRules) {
    const unsigned char one[] = {1};
    const unsigned char high[] = {0xFF};
    const unsigned char pair[] = {0x80, 0x7F};
    // No bytes give hash 0. The other expectations are fixed numbers, so a change to the mixing
    // fails here even if equal input would still hash alike.
    EXPECT_EQ(FbxMaterialConverter::SignatureHash(one, 0), 0u);
    EXPECT_EQ(FbxMaterialConverter::SignatureHash(one, 1), 302425101u);
    // Bytes count as signed values.
    EXPECT_EQ(FbxMaterialConverter::SignatureHash(high, 1), 1834670820u);
    EXPECT_EQ(FbxMaterialConverter::SignatureHash("abc", 3), 4152146534u);
    EXPECT_EQ(FbxMaterialConverter::SignatureHash(pair, 2), 3934203097u);

    // Equal signatures hash alike; any field tells them apart.
    FbxMaterialSignature a;
    FbxMaterialSignature b;
    // A fresh signature starts with blend mode 5 in its slots, the same value that unknown modes
    // are turned into below.
    EXPECT_EQ(a.blendModes[16], 5);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(FbxMaterialConverter::SignatureHash(a), FbxMaterialConverter::SignatureHash(b));
    b.blendModes[3] = 1;
    EXPECT_FALSE(a == b);
    // Holds for this pair. Different signatures may share a hash in general, so a lookup by hash
    // still needs the comparison with ==.
    EXPECT_NE(FbxMaterialConverter::SignatureHash(a), FbxMaterialConverter::SignatureHash(b));

    // Modes from 0 to 30 pass unchanged and both ends are tested. Anything outside, such as 31 or
    // -1, becomes 5.
    const std::pair<std::int32_t, std::int32_t> kModes[] = {{0, 0},  {1, 1},  {30, 30},
                                                            {31, 5}, {-1, 5}, {1000, 5}};
    for (const auto& [mode, expected] : kModes) {
        EXPECT_EQ(FbxMaterialConverter::BlendModeOf(mode), expected) << mode;
    }
}

// The basic case: one material, one texture, both applied to the whole mesh. The result is a copy
// of the material with the texture as source of its diffuse colour, and the original is replaced
// rather than edited.
TEST_F(MaterialConverterTest, OneTextureMovesOntoACopyOfTheMaterial) {
    FbxMesh* mesh = AddMesh("Box", 2);
    FbxSurfacePhong* material = Material("Red");
    FbxFileTexture* texture = Texture("Bricks");
    NodeOf(mesh)->AddMaterial(material);
    FbxMaterialChannel* materials = Materials(mesh, 0, L::kAllSame, {0});
    Textures(mesh, 0, kDiffuse, L::kAllSame, {0}, {texture});
    // The texture is linked to the node too, as in a file that was read. The conversion has to
    // remove this link along with the channel, which the source texture count of 0 checks.
    NodeOf(mesh)->RootProperty().LinkSourceObject(texture);
    // A material no node with geometry holds stays.
    FbxSurfacePhong* spare = Material("Spare");

    EXPECT_TRUE(Convert());
    ASSERT_EQ(NodeOf(mesh)->MaterialCount(), 1);
    FbxObject* copy = NodeOf(mesh)->MaterialObjectAt(0);
    // From here on `material` serves only as an address to compare with; it must not be
    // dereferenced after the conversion.
    EXPECT_NE(copy, material);
    EXPECT_STREQ(copy->NameText(), "Red");
    EXPECT_NE(dynamic_cast<FbxSurfacePhong*>(copy), nullptr);
    EXPECT_EQ(DiffuseOf(copy), std::vector<FbxObject*>{texture});
    // The material read is gone; the copy joined the scene in its place.
    EXPECT_EQ(CountMembers<FbxSurfaceMaterial>(*scene), 2);
    EXPECT_EQ(SourceNamed(*scene, "Red"), copy);
    EXPECT_EQ(SourceNamed(*scene, "Spare"), spare);
    // The channels: no texture channel, no texture on the node, the
    // material channel all-same and indexing the copy.
    EXPECT_EQ(mesh->Layer(0)->TextureChannel(kDiffuse), nullptr);
    EXPECT_EQ(NodeOf(mesh)->SourceTextureCount(), 0);
    // The material channel is the same object as before, with its contents rewritten. Other tests
    // rely on this when they read through a channel pointer taken before Convert.
    EXPECT_EQ(mesh->Layer(0)->MaterialChannel(), materials);
    EXPECT_EQ(materials->Mapping(), L::kAllSame);
    EXPECT_EQ(Indices(materials), std::vector<std::int32_t>{0});
}

// Copies are shared across meshes by what they combine. A and B both pair "Red" with "Bricks" and
// end with one object, while C pairs it with "Stone" and needs its own. That makes two materials
// in the scene, with the original no longer among them.
TEST_F(MaterialConverterTest, MeshesWithTheSameMaterialAndTextureShareOneCopy) {
    FbxSurfacePhong* material = Material("Red");
    FbxFileTexture* texture = Texture("Bricks");
    FbxFileTexture* other = Texture("Stone");
    std::vector<FbxMesh*> meshes;
    for (const char* name : {"A", "B", "C"}) {
        meshes.push_back(AddMesh(name, 1));
        NodeOf(meshes.back())->AddMaterial(material);
        Materials(meshes.back(), 0, L::kAllSame, {0});
    }
    Textures(meshes[0], 0, kDiffuse, L::kAllSame, {0}, {texture});
    Textures(meshes[1], 0, kDiffuse, L::kAllSame, {0}, {texture});
    Textures(meshes[2], 0, kDiffuse, L::kAllSame, {0}, {other});

    EXPECT_TRUE(Convert());
    FbxObject* shared = NodeOf(meshes[0])->MaterialObjectAt(0);
    EXPECT_EQ(NodeOf(meshes[1])->MaterialObjectAt(0), shared);
    FbxObject* own = NodeOf(meshes[2])->MaterialObjectAt(0);
    EXPECT_NE(own, shared);
    EXPECT_EQ(DiffuseOf(shared), std::vector<FbxObject*>{texture});
    EXPECT_EQ(DiffuseOf(own), std::vector<FbxObject*>{other});
    EXPECT_EQ(CountMembers<FbxSurfaceMaterial>(*scene), 2);
}

// Without any material channel the conversion makes both the material and the channel. The name is
// that of the node with "Mat" added, so "Crate" gives "CrateMat".
TEST_F(MaterialConverterTest, TexturesWithoutMaterialGetAPhongNamedAfterTheNode) {
    FbxMesh* mesh = AddMesh("Crate", 1);
    FbxFileTexture* texture = Texture("Wood");
    Textures(mesh, 0, kDiffuse, L::kAllSame, {0}, {texture});

    EXPECT_TRUE(Convert());
    ASSERT_EQ(NodeOf(mesh)->MaterialCount(), 1);
    FbxObject* copy = NodeOf(mesh)->MaterialObjectAt(0);
    EXPECT_STREQ(copy->NameText(), "CrateMat");
    EXPECT_NE(dynamic_cast<FbxSurfacePhong*>(copy), nullptr);
    EXPECT_EQ(DiffuseOf(copy), std::vector<FbxObject*>{texture});
    FbxMaterialChannel* materials = mesh->Layer(0)->MaterialChannel();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->Mapping(), L::kAllSame);
    EXPECT_EQ(materials->Reference(), L::kIndexToDirect);
    EXPECT_EQ(Indices(materials), std::vector<std::int32_t>{0});

    // A mesh without textures is left as it is.
    FbxMesh* plain = AddMesh("Plain", 1);
    Materials(plain, 0, L::kAllSame, {0});
    NodeOf(plain)->AddMaterial(Material("Grey"));
    // This second run also meets the crate converted above, which has no texture channels left. It
    // must be passed over, and the result is still true.
    EXPECT_TRUE(Convert());
    EXPECT_STREQ(NodeOf(plain)->MaterialObjectAt(0)->NameText(), "Grey");
}

// Mapping of the material and the texture channel, their indices, and what
// the polygons end with: the material channel's mapping and indices, and the
// diffuse textures of the node's materials in order.
TEST_F(MaterialConverterTest, PolygonsWithDistinctTexturesGetDistinctCopies) {
    // Inputs for a mesh of three polygons on a node with two materials and two textures, followed
    // by the expected result.
    struct Case {
        const char* name;
        std::int32_t materialMapping;
        std::vector<std::int32_t> materialIndices;
        std::int32_t textureMapping;
        std::vector<std::int32_t> textureIndices;
        std::int32_t mapping;
        std::vector<std::int32_t> indices;
        std::vector<int> diffuse;  // texture of each node material, -1: none
    };
    // In "AllSameMaterial" the polygons pair material 0 with textures 0, 1, 0. That is two
    // different pairs, so two copies result, the channel turns to by-polygon and its indices
    // become 0, 1, 0. In "AllSame" a single pair is left, and the node shrinks from two materials
    // to one. In "AllSameTexture" the indices stay 1, 0, 1: a copy takes the slot of its material
    // rather than the next free one in polygon order.
    const std::vector<Case> cases = {
        {"AllSame", L::kAllSame, {0}, L::kAllSame, {1}, L::kAllSame, {0}, {1}},
        {"AllSameMaterial",
         L::kAllSame,
         {0},
         L::kByPolygon,
         {0, 1, 0},
         L::kByPolygon,
         {0, 1, 0},
         {0, 1}},
        {"AllSameTexture",
         L::kByPolygon,
         {1, 0, 1},
         L::kAllSame,
         {0},
         L::kByPolygon,
         {1, 0, 1},
         {0, 0}},
        // One material carrying two textures: a copy for each (the second
        // index lies past the node's materials until the copies replace them).
        {"SharedIndex",
         L::kByPolygon,
         {0, 0, 0},
         L::kByPolygon,
         {0, 1, 1},
         L::kByPolygon,
         {0, 1, 1},
         {0, 1}},
        // -1 stays; a short texture channel leaves later polygons bare.
        {"NoMaterial",
         L::kByPolygon,
         {0, -1, 1},
         L::kByPolygon,
         {1},
         L::kByPolygon,
         {0, -1, 1},
         {1, -1}},
    };
    // The meshes of earlier cases stay in the scene and are visited again by each later Convert.
    // This works because a converted mesh has no texture channels left to act on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxMesh* mesh = AddMesh(c.name, 3);
        FbxNode* node = NodeOf(mesh);
        // Prefixing the case name keeps the materials of different cases distinct in the scene.
        node->AddMaterial(Material((std::string(c.name) + "M0").c_str()));
        node->AddMaterial(Material((std::string(c.name) + "M1").c_str()));
        std::vector<FbxObject*> textures = {Texture("T0"), Texture("T1")};
        FbxMaterialChannel* materials = Materials(mesh, 0, c.materialMapping, c.materialIndices);
        Textures(mesh, 0, kDiffuse, c.textureMapping, c.textureIndices, textures);

        EXPECT_TRUE(Convert());
        EXPECT_EQ(materials->Mapping(), c.mapping);
        EXPECT_EQ(Indices(materials), c.indices);
        // Must stop the test on a mismatch, because the loop below uses the node's material count
        // to index the expected list.
        ASSERT_EQ(node->MaterialCount(), static_cast<int>(c.diffuse.size()));
        for (int m = 0; m < node->MaterialCount(); ++m) {
            const std::vector<FbxObject*> expected =
                c.diffuse[m] < 0 ? std::vector<FbxObject*>{}
                                 : std::vector<FbxObject*>{textures[c.diffuse[m]]};
            EXPECT_EQ(DiffuseOf(node->MaterialObjectAt(m)), expected) << m;
        }
    }
}

// Each case takes a mesh that would convert and breaks one condition. The mesh must then be
// refused as a whole, with node, channels and material untouched, and must not keep the rest of
// the scene from being converted.
TEST_F(MaterialConverterTest, RefusedChannelsStayAsTheyWere) {
    struct Case {
        const char* name;
        // Gets the mesh and its two channels after they are built and makes the one change that
        // leads to the refusal.
        std::function<void(FbxMesh*, FbxMaterialChannel*, FbxTextureChannel*)> change;
    };
    // The node has one material and the texture channel one texture, so index 1 is already out of
    // range in both. An index of -1 means none and is accepted, which makes -2 the first bad
    // value. "TooFewMaterialIndices" asks for an index per polygon while the channel has one for
    // two polygons. "MaterialOnLayer1" is refused although layer 0 has a proper material channel
    // as well.
    const std::vector<Case> cases = {
        {"MaterialOnLayer1", [](FbxMesh* mesh, FbxMaterialChannel*,
                                FbxTextureChannel*) { Materials(mesh, 1, L::kAllSame, {0}); }},
        {"DirectTexture",
         [](FbxMesh*, FbxMaterialChannel*, FbxTextureChannel* t) { t->SetReference(L::kDirect); }},
        {"IndexTexture",
         [](FbxMesh*, FbxMaterialChannel*, FbxTextureChannel* t) { t->SetReference(L::kIndex); }},
        {"IndexMaterial",
         [](FbxMesh*, FbxMaterialChannel* m, FbxTextureChannel*) { m->SetReference(L::kIndex); }},
        {"MaterialBelowMinusOne", [](FbxMesh*, FbxMaterialChannel* m,
                                     FbxTextureChannel*) { m->IndexArray().StoreIntAt(0, -2); }},
        {"TextureBelowMinusOne", [](FbxMesh*, FbxMaterialChannel*,
                                    FbxTextureChannel* t) { t->IndexArray().StoreIntAt(0, -2); }},
        {"MaterialPastTheNode", [](FbxMesh*, FbxMaterialChannel* m,
                                   FbxTextureChannel*) { m->IndexArray().StoreIntAt(0, 1); }},
        {"TexturePastTheDirectArray",
         [](FbxMesh*, FbxMaterialChannel*, FbxTextureChannel* t) {
             t->IndexArray().StoreIntAt(0, 1);
         }},
        {"PolygonVertexMapping", [](FbxMesh*, FbxMaterialChannel*,
                                    FbxTextureChannel* t) { t->SetMapping(L::kByPolygonVertex); }},
        {"TooFewMaterialIndices",
         [](FbxMesh*, FbxMaterialChannel* m, FbxTextureChannel*) { m->SetMapping(L::kByPolygon); }},
        {"NoMaterialChannel",
         [](FbxMesh* mesh, FbxMaterialChannel*, FbxTextureChannel*) {
             // Material channels only on a higher layer are refused. This differs from a mesh with
             // no material channel at all, for which the conversion makes a material itself.
             mesh->Layer(0)->SetMaterialChannel(nullptr);
             Materials(mesh, 1, L::kAllSame, {0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxMesh* mesh = AddMesh(c.name, 2);
        FbxSurfacePhong* material = Material("Red");
        FbxFileTexture* texture = Texture("Bricks");
        NodeOf(mesh)->AddMaterial(material);
        FbxMaterialChannel* materials = Materials(mesh, 0, L::kAllSame, {0});
        FbxTextureChannel* textures = Textures(mesh, 0, kDiffuse, L::kAllSame, {0}, {texture});
        c.change(mesh, materials, textures);
        // Taken after the change, since several cases alter the indices themselves. What must stay
        // the same is the channel as the conversion finds it.
        const std::vector<std::int32_t> before = Indices(materials);

        EXPECT_FALSE(Convert());
        EXPECT_EQ(MaterialsOf(NodeOf(mesh)), std::vector<FbxObject*>{material});
        EXPECT_EQ(mesh->Layer(0)->TextureChannel(kDiffuse), textures);
        // Read through the pointer from the set-up, as in the last case the channel is no longer
        // attached to layer 0.
        EXPECT_EQ(Indices(materials), before);
        EXPECT_TRUE(DiffuseOf(material).empty());
        // The other meshes of the scene are still converted.
        FbxMesh* good = AddMesh((std::string(c.name) + "Good").c_str(), 1);
        NodeOf(good)->AddMaterial(Material("Blue"));
        Materials(good, 0, L::kAllSame, {0});
        Textures(good, 0, kDiffuse, L::kAllSame, {0}, {texture});
        // Still false, because the refused mesh is in the scene and is met again. A false result
        // therefore says that some mesh was refused, not that nothing was converted.
        EXPECT_FALSE(Convert());
        EXPECT_EQ(good->Layer(0)->TextureChannel(kDiffuse), nullptr);
        EXPECT_EQ(DiffuseOf(NodeOf(good)->MaterialObjectAt(0)), std::vector<FbxObject*>{texture});
        // Both nodes go before the next case. A refused mesh left behind would make every later
        // Convert return false and hide a case that is wrongly accepted.
        NodeOf(mesh)->Dispose();
        NodeOf(good)->Dispose();
    }
}

// Covers polygons with textures on more than one layer. Their textures are put together in a
// layered texture, and equal stacks are shared between polygons and between meshes just as equal
// material copies are.
TEST_F(MaterialConverterTest, TexturesOfHigherLayersStackIntoLayeredTextures) {
    FbxSurfacePhong* material = Material("Red");
    std::vector<FbxObject*> textures = {Texture("T0"), Texture("T1"), Texture("T2")};
    // Makes a two-polygon mesh with one all-same texture on each layer, T0 on layer 0, T1 on layer
    // 1 and so on. Meshes with the same number of layers therefore need identical stacks.
    const auto stacked = [&](const char* name, int layers) {
        FbxMesh* mesh = AddMesh(name, 2);
        NodeOf(mesh)->AddMaterial(material);
        Materials(mesh, 0, L::kByPolygon, {0, 0});
        // The third mode lies past the accepted range, so only the three-layer mesh meets the
        // fallback to 5.
        const std::int32_t blends[] = {1, 3, 40};
        for (int l = 0; l < layers; ++l) {
            Textures(mesh, l, kDiffuse, L::kAllSame, {0}, {textures[l]}, blends[l]);
        }
        return NodeOf(mesh);
    };
    FbxNode* first = stacked("First", 2);
    FbxNode* second = stacked("Second", 2);
    FbxNode* third = stacked("Third", 3);
    FbxMesh* mixed = AddMesh("Mixed", 3);
    NodeOf(mixed)->AddMaterial(material);
    Materials(mixed, 0, L::kAllSame, {0});
    Textures(mixed, 0, kDiffuse, L::kAllSame, {0}, {textures[0]}, 1);
    // Polygons 0 and 1 stack T1 over T0 with the blends 1 and 3, exactly as "First" does, while
    // polygon 2 stacks T2 over T0. The mesh thus needs one stack that exists already and one new
    // one.
    Textures(mixed, 1, kDiffuse, L::kByPolygon, {0, 0, 1}, {textures[1], textures[2]}, 3);

    EXPECT_TRUE(Convert());
    // Both polygons of both two-layer meshes share one layered texture and
    // one copy.
    ASSERT_EQ(first->MaterialCount(), 1);
    // Compares addresses: the second node must hold the very copy the first one holds.
    EXPECT_EQ(MaterialsOf(second), MaterialsOf(first));
    const std::vector<FbxObject*> diffuse = DiffuseOf(first->MaterialObjectAt(0));
    ASSERT_EQ(diffuse.size(), 1u);
    auto* layered = dynamic_cast<FbxLayeredTexture*>(diffuse[0]);
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(layered->NameText(), "NewLayeredTexture0");
    // Sources follow the layers from the lowest up, and the blend mode at an index belongs to the
    // source at the same index.
    EXPECT_EQ(Sources(layered->RootProperty()),
              (std::vector<FbxObject*>{textures[0], textures[1]}));
    std::int32_t mode = -1;
    EXPECT_TRUE(layered->TextureBlendMode(0, mode));
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(layered->TextureBlendMode(1, mode));
    EXPECT_EQ(mode, 3);

    // Three layers make a stack of their own; a blend mode past 30 reads 5.
    auto* deeper = dynamic_cast<FbxLayeredTexture*>(DiffuseOf(third->MaterialObjectAt(0)).at(0));
    ASSERT_NE(deeper, nullptr);
    EXPECT_NE(deeper, layered);
    // The number in the name starts again at 0 for each mesh. Two different stacks of a scene can
    // therefore have the same name, and a name does not identify one.
    EXPECT_STREQ(deeper->NameText(), "NewLayeredTexture0");
    EXPECT_EQ(Sources(deeper->RootProperty()), textures);
    EXPECT_TRUE(deeper->TextureBlendMode(2, mode));
    EXPECT_EQ(mode, 5);
    // Every stack made counts, also those that go at once: the third
    // polygon's stack is the third made on its mesh.
    ASSERT_EQ(NodeOf(mixed)->MaterialCount(), 2);
    EXPECT_EQ(Indices(mixed->Layer(0)->MaterialChannel()), (std::vector<std::int32_t>{0, 0, 1}));
    // The stack first made for another mesh is used here as well, so sharing does not stop at the
    // mesh.
    EXPECT_EQ(DiffuseOf(NodeOf(mixed)->MaterialObjectAt(0)), std::vector<FbxObject*>{layered});
    auto* later =
        dynamic_cast<FbxLayeredTexture*>(DiffuseOf(NodeOf(mixed)->MaterialObjectAt(1)).at(0));
    ASSERT_NE(later, nullptr);
    EXPECT_STREQ(later->NameText(), "NewLayeredTexture2");
    EXPECT_EQ(Sources(later->RootProperty()), (std::vector<FbxObject*>{textures[0], textures[2]}));
    // The stacks made again for later polygons and meshes are gone.
    EXPECT_EQ(CountMembers<FbxLayeredTexture>(*scene), 3);
    int live = 0;
    // Searches the whole manager and not just the scene, since a discarded stack that was only
    // disconnected would be missing from the count above and yet still be alive.
    for (int i = 0; i < manager->CountObjects(); ++i) {
        live += dynamic_cast<FbxLayeredTexture*>(manager->ObjectAt(i)) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(live, 3);
}

// A layered texture that comes with the scene may be used in other places, so it serves as a
// single source of a new stack. Adding the decal to it directly would change it wherever it is
// used.
TEST_F(MaterialConverterTest, LayeredTexturesOfTheFileAreNeverChanged) {
    FbxMesh* mesh = AddMesh("Box", 3);
    FbxSurfacePhong* material = Material("Red");
    FbxLayeredTexture* fromFile = FbxLayeredTexture::CreateIn(scene, "Layers");
    FbxFileTexture* base = Texture("Base");
    FbxFileTexture* decal = Texture("Decal");
    fromFile->RootProperty().LinkSourceObject(base);
    NodeOf(mesh)->AddMaterial(material);
    Materials(mesh, 0, L::kByPolygon, {0, 0, 0});
    Textures(mesh, 0, kDiffuse, L::kByPolygon, {0, 0, 0}, {fromFile});
    // The -1 leaves polygon 2 without a decal. With just one texture it gets no stack: its
    // material copy takes the file's layered texture itself as source, while polygons 0 and 1
    // share a new stack.
    Textures(mesh, 1, kDiffuse, L::kByPolygon, {0, 0, -1}, {decal}, 2);

    EXPECT_TRUE(Convert());
    EXPECT_EQ(Sources(fromFile->RootProperty()), std::vector<FbxObject*>{base});
    ASSERT_EQ(NodeOf(mesh)->MaterialCount(), 2);
    EXPECT_EQ(Indices(mesh->Layer(0)->MaterialChannel()), (std::vector<std::int32_t>{0, 0, 1}));
    auto* stack =
        dynamic_cast<FbxLayeredTexture*>(DiffuseOf(NodeOf(mesh)->MaterialObjectAt(0)).at(0));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(Sources(stack->RootProperty()), (std::vector<FbxObject*>{fromFile, decal}));
    EXPECT_EQ(DiffuseOf(NodeOf(mesh)->MaterialObjectAt(1)), std::vector<FbxObject*>{fromFile});
}

// Follows the UV channels through the conversion. Nameless ones get names, each texture records
// the name of the set it is laid with, and the channels end in diffuse slots, since the texture
// kinds they belonged to are gone from the layers.
TEST_F(MaterialConverterTest, UVSetsAreNamedAndMovedToDiffuseSlots) {
    FbxMesh* mesh = AddMesh("Box", 1);
    FbxFileTexture* color = Texture("Color");
    FbxFileTexture* shine = Texture("Shine");
    FbxFileTexture* glow = Texture("Glow");
    NodeOf(mesh)->AddMaterial(Material("Red"));
    Materials(mesh, 0, L::kAllSame, {0});
    Textures(mesh, 0, kDiffuse, L::kAllSame, {0}, {color});
    Textures(mesh, 0, kSpecular, L::kAllSame, {0}, {shine});
    // This kind ends in "EmissiveColor". It gets no UV channel of its own, so that the fallback to
    // the diffuse set is tested.
    Textures(mesh, 0, kDiffuse + 2, L::kAllSame, {0}, {glow});
    FbxUVChannel* diffuseUV = L::CreateUV(mesh, "");
    FbxUVChannel* specularUV = L::CreateUV(mesh, "");
    // The only UV channel with a name. It checks that numbering leaves existing names alone.
    FbxUVChannel* layerOneUV = L::CreateUV(mesh, "Named");
    mesh->Layer(0)->SetUVChannelForTexture(diffuseUV, kDiffuse);
    mesh->Layer(0)->SetUVChannelForTexture(specularUV, kSpecular);
    // Also creates layer 1, whose diffuse slot is still free. That is what lets this channel move
    // within its layer.
    LayerOf(mesh, 1)->SetUVChannelForTexture(layerOneUV, kSpecular);

    EXPECT_TRUE(Convert());
    // Nameless channels are numbered from 0, the diffuse one before the specular one here.
    EXPECT_EQ(diffuseUV->Name(), FbxCharString("UVSet0"));
    EXPECT_EQ(specularUV->Name(), FbxCharString("UVSet1"));
    EXPECT_EQ(layerOneUV->Name(), FbxCharString("Named"));
    // A texture without a UV channel of its kind is laid with the diffuse
    // one.
    EXPECT_EQ(color->Property(FbxTextureProperty::kUVSet).GetString(), FbxCharString("UVSet0"));
    // A texture with a UV channel of its own kind takes the name of that one and not the diffuse
    // name.
    EXPECT_EQ(shine->Property(FbxTextureProperty::kUVSet).GetString(), FbxCharString("UVSet1"));
    EXPECT_EQ(glow->Property(FbxTextureProperty::kUVSet).GetString(), FbxCharString("UVSet0"));
    // The specular channel of layer 0 found its diffuse slot taken: a new
    // layer holds it; layer 1's moved to its own diffuse slot.
    ASSERT_EQ(mesh->LayerCount(), 3);
    EXPECT_EQ(mesh->Layer(0)->UVChannelForTexture(kDiffuse), diffuseUV);
    EXPECT_EQ(mesh->Layer(0)->UVChannelForTexture(kSpecular), nullptr);
    EXPECT_EQ(mesh->Layer(1)->UVChannelForTexture(kDiffuse), layerOneUV);
    EXPECT_EQ(mesh->Layer(1)->UVChannelForTexture(kSpecular), nullptr);
    // The mesh had two layers. The specular channel could not stay on layer 0 and did not go to
    // layer 1 either, so it ends alone on an appended layer 2.
    EXPECT_EQ(mesh->Layer(2)->UVChannelForTexture(kDiffuse), specularUV);
    const std::vector<FbxObject*> specular =
        Sources(NodeOf(mesh)->MaterialObjectAt(0)->PropertyByName("SpecularColor"));
    EXPECT_EQ(specular, std::vector<FbxObject*>{shine});
    const std::vector<FbxObject*> emissive =
        Sources(NodeOf(mesh)->MaterialObjectAt(0)->PropertyByName("EmissiveColor"));
    EXPECT_EQ(emissive, std::vector<FbxObject*>{glow});
}

// Tests a fix-up of the reader by itself: each layer record of a layered texture takes over the
// default alpha of the texture connected at that position.
TEST_F(MaterialConverterTest, LayeredTexturesTakeTheAlphasOfTheirTextures) {
    FbxLayeredTexture* layered = FbxLayeredTexture::CreateIn(scene, "Layers");
    const double alphas[] = {1.0, 0.5, 0.0};
    for (double alpha : alphas) {
        FbxFileTexture* texture = Texture("T");
        // For 1.0 the setter may report false without failing the test; for the other two alphas
        // it must report success.
        ASSERT_TRUE(texture->SetDefaultAlpha(alpha) || alpha == 1.0);
        layered->RootProperty().LinkSourceObject(texture);
        // Linking the texture has just added the last layer record. It is set to 0.25, which none
        // of the textures has, so a record the fix-up skips cannot match by chance.
        ASSERT_TRUE(layered->SetTextureAlpha(layered->LayerRecordCount() - 1, 0.25));
    }
    FbxReaderV6::FixLayeredTextureAlphas(scene);
    for (int i = 0; i < 3; ++i) {
        // Starts at a value that no texture has, so a call that leaves it unset shows up in the
        // comparison.
        double alpha = -1.0;
        EXPECT_TRUE(layered->TextureAlpha(i, alpha));
        EXPECT_EQ(alpha, alphas[i]) << i;
    }
}

// An FBX 6 file assigns textures the older way: material and texture
// elements of two layers, the objects linked to the model by "Connect"
// records. The fix-ups of the read make the channels index the node's
// materials and textures, and the conversion gives the polygons their copies.
TEST_F(MaterialConverterTest, FileOfTheOlderLayoutEndsWithTexturedMaterials) {
    // Builds a material or texture layer element. A null blend leaves the field out, as for
    // materials. Each element is written with the number 0, including the second texture element
    // that layer 1 refers to as 1, so the order in the file tells the two apart.
    const auto element = [](const char* field, const char* mapping, const char* blend,
                            const char* indexField, std::vector<Value> indices) {
        std::vector<Rec> children = {R("Version", {I(101)}),
                                     R("MappingInformationType", {S(mapping)}),
                                     R("ReferenceInformationType", {S("IndexToDirect")})};
        if (blend != nullptr) children.push_back(R("BlendMode", {S(blend)}));
        children.push_back(R(indexField, std::move(indices)));
        return R(field, {I(0)}, std::move(children));
    };
    // Refers to element 0 of a type, which suits layer 0 only. The entry of layer 1 is therefore
    // written out by hand with the index 1.
    const auto entry = [](const char* type) {
        return R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(0)})});
    };
    // Twelve numbers are the coordinates of four points.
    std::vector<Value> points;
    for (int i = 0; i < 12; ++i) points.push_back(D(i));
    // The last vertex of each polygon is stored as its bitwise complement: -3 stands for 2 and -4
    // for 3, giving the triangles 0 1 2 and 1 2 3. The indices in the elements count the objects
    // in the order of their connections to the box, so material 0 is "Red" and texture 1 is
    // "Decal". Changing the order of the "Connect" records would change which polygon gets what.
    const FileDescription file = Fbx6(
        {Type("Model"), Type("Material"), Type("Texture")},
        {Obj("Model", "Model::Box", "Mesh",
             {R("Vertices", points),
              R("PolygonVertexIndex", {I(0), I(1), I(-3), I(1), I(2), I(-4)}),
              element("LayerElementMaterial", "ByPolygon", nullptr, "Materials", {I(0), I(1)}),
              element("LayerElementTexture", "ByPolygon", "Translucent", "TextureId",
                      {I(0), I(-1)}),
              element("LayerElementTexture", "AllSame", "Add", "TextureId", {I(1)}),
              R("Layer", {I(0)},
                {R("Version", {I(100)}), entry("LayerElementMaterial"),
                 entry("LayerElementTexture")}),
              R("Layer", {I(1)},
                {R("Version", {I(100)}),
                 R("LayerElement", {},
                   {R("Type", {S("LayerElementTexture")}), R("TypedIndex", {I(1)})})})}),
         Obj("Material", "Material::Red", "", {R("ShadingModel", {S("phong")})}),
         Obj("Material", "Material::Blue", "", {R("ShadingModel", {S("phong")})}),
         Obj("Texture", "Texture::Bricks", "TextureVideoClip", {R("FileName", {S("bricks.png")})}),
         Obj("Texture", "Texture::Decal", "TextureVideoClip", {R("FileName", {S("decal.png")})})},
        {R("Connections", {},
           {R("Connect", {S("OO"), S("Model::Box"), S("Model::Scene")}),
            R("Connect", {S("OO"), S("Material::Red"), S("Model::Box")}),
            R("Connect", {S("OO"), S("Material::Blue"), S("Model::Box")}),
            R("Connect", {S("OO"), S("Texture::Bricks"), S("Model::Box")}),
            R("Connect", {S("OO"), S("Texture::Decal"), S("Model::Box")})})});
    // Convert is not called here. The scene arrives converted from the read, for both forms of the
    // file.
    ForBothForms("older_materials", file, [&](FbxScene& read) {
        auto* node = dynamic_cast<FbxNode*>(SourceNamed(read, "Box"));
        ASSERT_NE(node, nullptr);
        auto* mesh = dynamic_cast<FbxMesh*>(node->NodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->PolygonCount(), 2);
        FbxObject* bricks = SourceNamed(read, "Bricks");
        FbxObject* decal = SourceNamed(read, "Decal");
        // The fix-ups of the read converted the channels and the materials.
        ASSERT_EQ(node->MaterialCount(), 2);
        EXPECT_STREQ(node->MaterialObjectAt(0)->NameText(), "Red");
        EXPECT_STREQ(node->MaterialObjectAt(1)->NameText(), "Blue");
        // Each polygon already had a material of its own, so the copies take the slots of "Red"
        // and "Blue" and the indices keep their values.
        EXPECT_EQ(Indices(mesh->Layer(0)->MaterialChannel()), (std::vector<std::int32_t>{0, 1}));
        // Polygon 0 stacks the decal over the bricks; polygon 1 has only the
        // decal.
        auto* stack = dynamic_cast<FbxLayeredTexture*>(DiffuseOf(node->MaterialObjectAt(0)).at(0));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(Sources(stack->RootProperty()), (std::vector<FbxObject*>{bricks, decal}));
        std::int32_t mode = -1;
        EXPECT_TRUE(stack->TextureBlendMode(1, mode));
        // The "Add" of the second texture element arrives as the blend mode of the stack's second
        // layer.
        EXPECT_EQ(mode, FbxTextureChannel::kAdd);
        EXPECT_EQ(DiffuseOf(node->MaterialObjectAt(1)), std::vector<FbxObject*>{decal});
        EXPECT_EQ(node->SourceTextureCount(), 0);
        EXPECT_EQ(mesh->Layer(0)->TextureChannel(kDiffuse), nullptr);
        EXPECT_EQ(mesh->Layer(1)->TextureChannel(kDiffuse), nullptr);
        // The copies have replaced the two materials that were read, so the count does not grow to
        // four.
        EXPECT_EQ(CountMembers<FbxSurfaceMaterial>(read), 2);
    });
}

// Whatever allocation of the conversion fails, it ends with a scene whose
// objects all go with the manager.
TEST_F(MaterialConverterTest, FailedAllocationsEndCleanly) {
    // Lives outside the lambda so that the loop can dispose of the node of the previous round.
    FbxNode* node = nullptr;
    // Gives the conversion as much varied work as a small mesh allows. Polygon 0 stacks C over A
    // and polygon 1 has only C, so a layered texture and two material copies are made. The
    // nameless UV channel in the specular slot has to be named and moved.
    const auto build = [&] {
        FbxMesh* mesh = AddMesh("Box", 2);
        ASSERT_NE(mesh, nullptr);
        node = NodeOf(mesh);
        node->AddMaterial(Material("Red"));
        Materials(mesh, 0, L::kByPolygon, {0, 0});
        Textures(mesh, 0, kDiffuse, L::kByPolygon, {0, -1}, {Texture("A")});
        Textures(mesh, 1, kDiffuse, L::kAllSame, {0}, {Texture("C")}, 1);
        FbxUVChannel* uv = L::CreateUV(mesh, "");
        ASSERT_NE(uv, nullptr);
        mesh->Layer(0)->SetUVChannelForTexture(uv, kSpecular);
    };
    build();
    // A first run without failures shows how many allocations a whole conversion makes. The loop
    // then lets each of them fail in turn, from the first to the last.
    const std::uint64_t before = CountingHooks::Allocations();
    EXPECT_TRUE(Convert());
    const std::uint64_t total = CountingHooks::Allocations() - before;
    for (std::uint64_t i = 0; i < total; ++i) {
        // The node goes with its mesh; what the conversion made stays in the
        // scene until the manager ends.
        node->Dispose();
        // Building comes before the failure is armed, so that it strikes within the conversion and
        // not in the set-up.
        build();
        CountingHooks::FailAllocationAfter(static_cast<std::int64_t>(i));
        (void)Convert();
        // Switches the failures off again before the next round disposes and builds. The result of
        // Convert is ignored, as either answer is acceptable here; what counts is that the run
        // goes on and the scene can still be used.
        CountingHooks::FailAllocationAfter(-1);
    }
}

}  // namespace
}  // namespace rezida::testing
