/*
 * Checks the scene-wide passes that bring layer channels and the nodes using their geometry into
 * agreement. The convert passes work from node to channel: they fill the direct array from the
 * node's materials or textures and rewrite the indices to suit. The link passes work the other
 * way, handing a channel's textures or materials to the nodes and dropping such channels from
 * geometries that no node uses. Each test builds a channel in a chosen reference mode, runs a pass
 * on the scene, then reads back the mode, the indices and the direct elements.
 */
#include "geometry/layers/scene_channel_fixups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/registered_types.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

class SceneChannelFixupsTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        FbxObjectManager* manager = registered_.Manager();
        scene_ = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene_, nullptr);
        // Geometry and node are created in the scene because the passes are called on the scene
        // and are given no geometry or node.
        geometry_ = FbxGeometry::CreateIn(scene_, "geometry");
        node_ = FbxNode::CreateIn(scene_, "node");
        ASSERT_NE(geometry_, nullptr);
        ASSERT_NE(node_, nullptr);
        node_->AttachAttribute(geometry_);
        // NewChannel works on layer 0, so that layer has to exist before a test starts.
        ASSERT_EQ(geometry_->AppendLayer(), 0);
        for (const char* name : {"M0", "M1"}) {
            materials_.push_back(FbxSurfaceMaterial::Create(manager, name));
            node_->AddMaterial(materials_.back());
        }
        // Unlike the materials, the textures are not put on the node here; a test that needs them
        // there calls LinkNodeTextures, while others check that a pass links them.
        for (const char* name : {"T0", "T1", "T2"}) {
            textures_.push_back(FbxTexture::Create(manager, name));
        }
    }

    // The cast is unchecked, so `Channel` must be the class that belongs to `kind`. The channel
    // goes into layer 0 of the shared geometry.
    template <typename Channel>
    Channel* NewChannel(int kind, std::int32_t reference, std::vector<std::int32_t> indices,
                        std::vector<FbxObject*> direct = {}) {
        auto* channel =
            static_cast<Channel*>(geometry_->Layer(0)->CreateChannelOfKind(kind, false));
        EXPECT_NE(channel, nullptr);
        channel->SetReference(reference);
        for (std::int32_t index : indices) channel->IndexArray().AppendInt(index);
        for (FbxObject* object : direct) channel->DirectArray().Append(&object, 0);
        return channel;
    }

    static std::vector<std::int32_t> Indices(FbxTypedLayerChannel<FbxObject*>& channel) {
        std::vector<std::int32_t> list;
        for (int i = 0; i < channel.IndexArray().Count(); ++i) {
            list.push_back(channel.IndexArray().ElementRef(i));
        }
        return list;
    }
    static std::vector<FbxObject*> Direct(FbxTypedLayerChannel<FbxObject*>& channel) {
        std::vector<FbxObject*> list;
        for (int i = 0; i < channel.DirectArray().Count(); ++i) {
            list.push_back(channel.DirectArray().ElementRef(i));
        }
        return list;
    }
    // The order of linking gives the node's texture numbers: T0 is 0, T1 is 1 and T2 is 2.
    void LinkNodeTextures() {
        for (FbxObject* texture : textures_) node_->RootProperty().LinkSourceObject(texture, 0);
    }

    FbxScene* scene_ = nullptr;
    FbxGeometry* geometry_ = nullptr;
    FbxNode* node_ = nullptr;
    std::vector<FbxObject*> materials_;
    std::vector<FbxObject*> textures_;
};

TEST_F(SceneChannelFixupsTest, IndexMaterialChannelBecomesIndexToDirect) {
    auto* channel = NewChannel<FbxMaterialChannel>(C::kMaterial, C::kIndex, {0, 1, 0, 5, -2});
    scene_->ConvertMaterialIndexChannels();
    EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
    EXPECT_EQ(Direct(*channel), materials_);
    // The node has two materials, so 0 and 1 stay as they are, while 5 lies past the end and -2 is
    // negative; both become -1.
    EXPECT_EQ(Indices(*channel), (std::vector<std::int32_t>{0, 1, 0, -1, -1}));

    // Only "Index" channels are touched by the pass of the FBX 6 layout; the
    // pass of every mode remaps "IndexToDirect" ones as well.
    channel->IndexArray().StoreIntAt(0, 1);
    // Index 3 is out of range for two materials, which makes it show whether a pass has remapped
    // this channel.
    channel->IndexArray().StoreIntAt(1, 3);
    scene_->ConvertMaterialIndexChannels();
    EXPECT_EQ(Indices(*channel), (std::vector<std::int32_t>{1, 3, 0, -1, -1}));
    scene_->ConvertMaterialChannels();
    EXPECT_EQ(Indices(*channel), (std::vector<std::int32_t>{1, -1, 0, -1, -1}));
}

TEST_F(SceneChannelFixupsTest, GeometryWithoutNodeKeepsItsMaterialChannel) {
    // Attaching null takes the geometry off the node. With no material list to resolve against,
    // both passes must leave the mode and the indices as they were.
    node_->AttachAttribute(nullptr);
    auto* channel = NewChannel<FbxMaterialChannel>(C::kMaterial, C::kIndex, {1});
    scene_->ConvertMaterialIndexChannels();
    scene_->ConvertMaterialChannels();
    EXPECT_EQ(channel->Reference(), C::kIndex);
    EXPECT_EQ(Indices(*channel), (std::vector<std::int32_t>{1}));
}

TEST_F(SceneChannelFixupsTest, TextureChannelsFollowTheNodeTextures) {
    LinkNodeTextures();
    auto* indexed = NewChannel<FbxTextureChannel>(C::kDiffuseTexture, C::kIndex, {2, 0, 9, 2});
    scene_->ConvertTextureChannels();
    EXPECT_EQ(indexed->Reference(), C::kIndexToDirect);
    // Only textures in use are taken, in order of first use: index 2 puts T2 in slot 0 and index 0
    // puts T0 in slot 1. The 9 matches no texture and becomes -1, and the second 2 reuses slot 0.
    EXPECT_EQ(Direct(*indexed), (std::vector<FbxObject*>{textures_[2], textures_[0]}));
    EXPECT_EQ(Indices(*indexed), (std::vector<std::int32_t>{0, 1, -1, 0}));

    // A direct diffuse channel is completed with the node's textures; a
    // direct channel of another kind is left alone.
    geometry_->Layer(0)->SetTextureChannel(C::kDiffuseTexture, nullptr);
    auto* diffuse =
        NewChannel<FbxTextureChannel>(C::kDiffuseTexture, C::kDirect, {}, {textures_[0]});
    auto* specular = NewChannel<FbxTextureChannel>(C::kDiffuseTexture + 1, C::kDirect, {});
    scene_->ConvertTextureChannels();
    // T0 was already in the channel and is not added twice; T1 and T2 follow it.
    EXPECT_EQ(Direct(*diffuse), textures_);
    EXPECT_EQ(diffuse->Reference(), C::kDirect);
    EXPECT_TRUE(Direct(*specular).empty());
}

TEST_F(SceneChannelFixupsTest, ChannelTexturesBecomeTheNodeTextures) {
    auto* direct = NewChannel<FbxTextureChannel>(C::kDiffuseTexture, C::kDirect, {},
                                                 {textures_[1], textures_[0]});
    auto* indexed = NewChannel<FbxTextureChannel>(C::kDiffuseTexture + 2, C::kIndexToDirect,
                                                  {0, 1, -1}, {textures_[2]});
    scene_->LinkAllChannelTexturesToNodes();
    EXPECT_EQ(direct->Reference(), C::kIndexToDirect);
    // Each direct element gets its own position as index, so two textures give 0 and 1.
    EXPECT_EQ(Indices(*direct), (std::vector<std::int32_t>{0, 1}));
    // Indices refer to the channel's own direct array, not to the node's list: T2 stays 0 here
    // although it is number 2 on the node. Index 1 is past the single element and becomes -1.
    EXPECT_EQ(Indices(*indexed), (std::vector<std::int32_t>{0, -1, -1}));
    EXPECT_EQ(node_->SourceTextureCount(), 3);
    // The node takes the diffuse channel's textures first, in that channel's order, T1 then T0,
    // and T2 from the later kind comes last.
    EXPECT_EQ(node_->SourceTextureAt(0), textures_[1]);
    EXPECT_EQ(node_->SourceTextureAt(2), textures_[2]);
    EXPECT_EQ(node_->SourceTextureAt(3), nullptr);
    EXPECT_EQ(node_->SourceTextureAt(-1), nullptr);

    // The channels of a geometry no node uses go.
    node_->AttachAttribute(nullptr);
    const int owned = geometry_->OwnedChannelCount();
    // The same channel now sits under two kinds. The pass has to empty both places yet give the
    // channel up once, so the owned count falls by two, for `direct` and `indexed`, and not by
    // three.
    geometry_->Layer(0)->SetTextureChannel(C::kDiffuseTexture + 3, indexed);
    scene_->LinkAllChannelTexturesToNodes();
    for (int kind = C::kFirstTextureKind; kind <= C::kLastTextureKind; ++kind) {
        EXPECT_EQ(geometry_->Layer(0)->TextureChannel(kind), nullptr) << kind;
    }
    EXPECT_EQ(geometry_->OwnedChannelCount(), owned - 2);
}

// A direct channel whose index array cannot be resized (here a reader holds
// it) stays direct and whole, and the node still gets its textures.
TEST_F(SceneChannelFixupsTest, ADirectChannelWhoseIndicesCannotGrowStaysDirect) {
    // The channel gets one index for three textures, so turning it into an indexed one would need
    // the index array to grow.
    const std::vector<FbxObject*> named = {textures_[1], textures_[0], textures_[2]};
    auto* channel = NewChannel<FbxTextureChannel>(C::kDiffuseTexture, C::kDirect, {0}, named);
    auto* held = channel->IndexArray().LockAs<std::int32_t>(FbxChannelArray::kRead,
                                                            FbxValueKind::kInteger);
    ASSERT_NE(held, nullptr);
    scene_->LinkAllChannelTexturesToNodes();
    // The view is held across the whole pass, since the lock is what blocks the resize, and is
    // given back only afterwards.
    channel->IndexArray().ReleaseView(held, FbxValueKind::kInteger);
    EXPECT_EQ(channel->Reference(), C::kDirect);
    EXPECT_EQ(Direct(*channel), named);
    EXPECT_EQ(node_->SourceTextureCount(), 3);
    EXPECT_EQ(node_->SourceTextureAt(0), textures_[1]);
}

TEST_F(SceneChannelFixupsTest, AssetMaterialIsReplacedByOneStandInOnEveryNode) {
    FbxNode* other = FbxNode::CreateIn(scene_, "other");
    other->AttachAttribute(geometry_);
    for (FbxObject* material : materials_) other->AddMaterial(material);
    // This property on M1 is what sets it apart from M0, which has none and stays on the nodes as
    // it is.
    const FbxPropertyRef asset = FbxPropertyRef::RootOf(materials_[1]).CreateChild(
        "ZIVUAssetReferenceID", FbxValueTypeRegistry::ByName("KString"), "");
    ASSERT_TRUE(asset.SetString(FbxCharString("asset-7")));
    auto* channel = NewChannel<FbxMaterialChannel>(C::kMaterial, C::kIndexToDirect, {0, 1});
    // A geometry no node uses loses its material channel.
    FbxGeometry* unused = FbxGeometry::CreateIn(scene_, "unused");
    ASSERT_EQ(unused->AppendLayer(), 0);
    ASSERT_NE(unused->Layer(0)->CreateChannelOfKind(C::kMaterial, false), nullptr);

    scene_->LinkChannelMaterialsToNodes();
    EXPECT_EQ(unused->Layer(0)->MaterialChannel(), nullptr);
    EXPECT_EQ(unused->OwnedChannelCount(), 0);
    const auto anyObject = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    FbxObject* proxy = FbxPropertyRef::RootOf(node_).SourceObjectByName(anyObject, "M1", 0);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(FbxPropertyRef::RootOf(other).SourceObjectByName(anyObject, "M1", 0), proxy);
    EXPECT_STREQ(FbxPropertyRef::RootOf(proxy)
                     .ChildByName("ZIVUAssetReferenceID")
                     .GetString()
                     .Text(),
                 "asset-7");
    EXPECT_EQ(node_->MaterialCount(), 1);
    EXPECT_EQ(other->MaterialCount(), 1);
    EXPECT_EQ(node_->MaterialObjectAt(0), materials_[0]);
    int named = 0;
    for (int i = 0; i < registered_.Manager()->CountObjects(); ++i) {
        if (FbxCharString("M1").EqualsText(registered_.Manager()->ObjectAt(i)->NameText())) ++named;
    }
    EXPECT_EQ(named, 1) << "the material itself is destroyed";
    // This geometry has nodes, so its channel survives with its owner and mode unchanged, unlike
    // the channel of `unused`.
    EXPECT_EQ(channel->Owner(), geometry_);
    EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
}

}  // namespace
}  // namespace rezida
