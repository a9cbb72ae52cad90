/*
 * Checks how the layers of a copied geometry are pointed at the copies of the materials and
 * textures that were duplicated with it. A duplicate set records which object became which copy,
 * and Remap goes through the original and the copied container, rewriting references in the copy.
 * The fixture builds both containers by hand with the same references, so the tests can watch
 * Remap without running a real duplication. They cover replaced and kept references, copies of an
 * unfit class, layers that do not pair up, and the hook through which the duplicator reaches the
 * function.
 */
#include "geometry/layer_references.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/registered_types.h"
#include "scene/copying/duplicator.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using K = FbxValueKind;
using C = FbxLayerChannel;

class LayerReferencesTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        manager_ = registered_.Manager();
        for (const char* name : {"A", "B", "A copy"}) {
            materials_.push_back(FbxSurfaceMaterial::Create(manager_, name));
        }
        for (const char* name : {"T", "T copy"}) {
            textures_.push_back(
                manager_->MakeObject(FbxTexture::StaticClassId(), name, nullptr, nullptr));
            // A fatal failure in SetUp keeps the test body from running, so the tests can index
            // textures_ without checking it.
            ASSERT_NE(textures_.back(), nullptr);
        }
    }

    // A container whose layer 0 holds a material channel with `materials`
    // and a diffuse texture channel with `textures`.
    FbxLayerContainer* Geometry(const char* name, const std::vector<FbxObject*>& materials,
                                const std::vector<FbxObject*>& textures) {
        FbxLayerContainer* geometry = NewContainer(name);
        const int index = geometry->AppendLayer();
        FbxGeometryLayer* layer = geometry->Layer(index);
        EXPECT_NE(layer, nullptr);
        // The checks in this helper are not fatal because it returns a value, so a missing layer
        // needs its own early exit before it is used.
        if (layer == nullptr) return geometry;
        auto* material = static_cast<FbxMaterialChannel*>(layer->CreateChannelOfKind(C::kMaterial, false));
        auto* texture = static_cast<FbxTextureChannel*>(
            layer->CreateChannelOfKind(C::kFirstTextureKind, false));
        EXPECT_NE(material, nullptr);
        EXPECT_NE(texture, nullptr);
        // Append takes the address of the value, here of the pointer itself. Going straight to the
        // array also allows the same material twice, which the mismatch test uses with {a, a}.
        for (FbxObject* object : materials) material->DirectArray().Append(&object, K::kReference);
        for (FbxObject* object : textures) texture->DirectArray().Append(&object, K::kReference);
        return geometry;
    }

    static std::vector<FbxObject*> Elements(FbxChannelArray& array) {
        std::vector<FbxObject*> list;
        for (int i = 0; i < array.Count(); ++i) {
            FbxObject* element = nullptr;
            array.ValueAt(i, &element, K::kReference);
            list.push_back(element);
        }
        return list;
    }

    static void Record(FbxDuplicateSet& set, FbxObject* object, FbxObject* copy) {
        // Insert returns the entry stored in the set, and the copy is filled in there. The
        // assertion leaves just this helper, so a calling test would continue without the record.
        FbxDuplicateEntry* entry = set.Insert(object, FbxDuplicateEntry());
        ASSERT_NE(entry, nullptr);
        entry->copy = copy;
    }

    FbxObjectManager* manager_ = nullptr;
    // In creation order: 0 is A, 1 is B and 2 is "A copy"; in textures_ 0 is T and 1 is "T copy".
    // They are unrelated objects until Record pairs them in a set.
    std::vector<FbxObject*> materials_;
    std::vector<FbxObject*> textures_;
};

TEST_F(LayerReferencesTest, CopiedGeometryRefersToTheCopiesMadeWithIt) {
    FbxObject* a = materials_[0];
    FbxObject* b = materials_[1];
    FbxObject* t = textures_[0];
    FbxLayerContainer* original = Geometry("original", {a, b}, {t});
    FbxLayerContainer* copy = Geometry("copy", {a, b}, {t});
    FbxDuplicateSet set;
    Record(set, a, materials_[2]);
    Record(set, t, textures_[1]);

    // Both containers start with {A, B} and {T}. The set pairs A and T but not B, so the copy
    // should end with {A copy, B} and {T copy}.
    ASSERT_TRUE(FbxLayerReferences::Remap(*original, *copy, set));
    FbxGeometryLayer* layer = copy->Layer(0);
    // B was not copied with the geometry: the copy keeps referring to it.
    EXPECT_EQ(Elements(layer->MaterialChannel()->DirectArray()),
              (std::vector<FbxObject*>{materials_[2], b}));
    EXPECT_EQ(Elements(layer->TextureChannel(C::kFirstTextureKind)->DirectArray()),
              (std::vector<FbxObject*>{textures_[1]}));
    // The original is untouched.
    EXPECT_EQ(Elements(original->Layer(0)->MaterialChannel()->DirectArray()),
              (std::vector<FbxObject*>{a, b}));
}

TEST_F(LayerReferencesTest, ACopyOfAnotherClassLeavesNoReference) {
    FbxObject* a = materials_[0];
    FbxLayerContainer* original = Geometry("original", {a}, {textures_[0]});
    FbxLayerContainer* copy = Geometry("copy", {a}, {textures_[0]});
    FbxDuplicateSet set;
    // The pairs are crossed on purpose: the material is recorded with a texture as its copy, and
    // the texture with a material.
    Record(set, a, textures_[1]);
    Record(set, textures_[0], materials_[2]);
    ASSERT_TRUE(FbxLayerReferences::Remap(*original, *copy, set));
    // The unfit reference is set to null, not removed: the array still has one element, so
    // positions in it do not shift. Remap reports success for this case.
    EXPECT_EQ(Elements(copy->Layer(0)->MaterialChannel()->DirectArray()),
              (std::vector<FbxObject*>{nullptr}));
    EXPECT_EQ(Elements(copy->Layer(0)->TextureChannel(C::kFirstTextureKind)->DirectArray()),
              (std::vector<FbxObject*>{nullptr}));
}

TEST_F(LayerReferencesTest, LayersThatDoNotMatchFail) {
    FbxObject* a = materials_[0];
    FbxDuplicateSet set;
    Record(set, a, materials_[2]);
    FbxLayerContainer* original = Geometry("original", {a, a}, {textures_[0]});
    // Fewer materials, no texture channel, no layer at all.
    EXPECT_FALSE(FbxLayerReferences::Remap(*original, *Geometry("short", {a}, {textures_[0]}), set));
    FbxLayerContainer* bare = NewContainer("bare");
    EXPECT_FALSE(FbxLayerReferences::Remap(*original, *bare, set));
    // Something that is no layer container at all cannot be a geometry's copy,
    // while a copied object that is none needs nothing.
    FbxNode* node = FbxNode::Create(manager_, "node");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(FbxLayerReferences::Remap(*original, *node, set));
    // The arguments are swapped compared with the line above. An original without layers has no
    // references to carry over, so this succeeds whatever the second object is.
    EXPECT_TRUE(FbxLayerReferences::Remap(*node, *original, set));
}

// Compares just the function address in the hook table. No geometry is duplicated here; the
// behaviour behind the hook is covered by the tests above.
TEST_F(LayerReferencesTest, TheCopierRepointsCopiedGeometries) {
    // Bound with the geometry classes, so copying through the duplicator
    // reaches the same remapping.
    EXPECT_EQ(FbxDuplicator::Hooks().remapLayerReferences, &FbxLayerReferences::Remap);
}

}  // namespace
}  // namespace rezida
