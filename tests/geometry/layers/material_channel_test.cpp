/*
 * Checks how a material channel's direct array and its node's material list follow each other: the
 * first use of the array fills it from the node, and a released view or a stored element moves the
 * array's materials to the front of the node's list. The fixture attaches one geometry to one node
 * and makes three materials that start off the node. Since the fill waits for the first use, the
 * order of calls matters: what the node holds at that moment is what the array gets. Later tests
 * replay written content after an object is gone, and use channels that have no node.
 */
#include "geometry/layers/material_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/layers/memory_stream.h"
#include "geometry/registered_types.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using testing::MemoryStream;
using K = FbxValueKind;
using C = FbxLayerChannel;

class MaterialChannelTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        manager_ = registered_.Manager();
        geometry_ = NewContainer("geometry");
        node_ = FbxNode::Create(manager_, "node");
        ASSERT_NE(node_, nullptr);
        node_->AttachAttribute(geometry_);
        for (const char* name : {"A", "B", "C"}) {
            materials_.push_back(FbxSurfaceMaterial::Create(manager_, name));
            ASSERT_NE(materials_.back(), nullptr);
        }
    }

    // Asks the node alone and never the channel, so a check made with it cannot trigger the fill
    // of the direct array.
    std::vector<FbxObject*> NodeMaterials() const {
        std::vector<FbxObject*> list;
        for (int i = 0; i < node_->MaterialCount(); ++i) list.push_back(node_->MaterialObjectAt(i));
        return list;
    }

    std::vector<FbxObject*> Elements(FbxMaterialChannel& channel) {
        std::vector<FbxObject*> list;
        // Counting is itself a use of the array, so calling this on an unfilled channel fills it
        // from the node.
        const int count = channel.DirectArray().Count();
        for (int i = 0; i < count; ++i) {
            FbxObject* element = nullptr;
            channel.DirectArray().ValueAt(i, &element, K::kReference);
            list.push_back(element);
        }
        return list;
    }

    // A material channel of the geometry, made once the node holds the
    // first `count` materials.
    FbxMaterialChannel* ChannelOverMaterials(int count) {
        for (int i = 0; i < count; ++i) node_->AddMaterial(materials_[static_cast<std::size_t>(i)]);
        FbxMaterialChannel* channel = C::CreateMaterial(geometry_, "");
        EXPECT_NE(channel, nullptr);
        return channel;
    }

    // Writes the leading elements through a read-write view (the lock fills
    // the array first) and gives the view back.
    static void WriteThroughView(FbxMaterialChannel& channel, std::vector<FbxObject*> values) {
        FbxChannelArray& array = channel.DirectArray();
        auto* elements = array.LockAs<FbxObject*>(FbxChannelArray::kReadWrite, K::kReference);
        ASSERT_NE(elements, nullptr);
        // These are raw writes with no bounds check: `values` must not be longer than the array
        // the lock has just filled, that is, the node's material count.
        for (std::size_t i = 0; i < values.size(); ++i) elements[i] = values[i];
        void* view = elements;
        // The array cannot see writes made through the raw pointer, so the release is the step
        // that lets the new order reach the node.
        array.Release(&view, K::kReference);
    }

    FbxObjectManager* manager_ = nullptr;
    FbxLayerContainer* geometry_ = nullptr;
    FbxNode* node_ = nullptr;
    std::vector<FbxObject*> materials_;
};

TEST_F(MaterialChannelTest, TheDirectArrayMirrorsTheNodesMaterialsOnFirstUse) {
    FbxObject* a = materials_[0];
    FbxObject* b = materials_[1];
    FbxMaterialChannel* channel = ChannelOverMaterials(2);
    ASSERT_NE(channel, nullptr);
    // While objects go down in bulk the node is not looked at.
    FbxObject::SetSkipSourceDestruction(true);
    EXPECT_EQ(channel->DirectArray().Count(), 0);
    // The flag is static and shared by all objects. Left on, it would keep the next count at 0 and
    // carry over into later tests.
    FbxObject::SetSkipSourceDestruction(false);
    EXPECT_EQ(channel->DirectArray().Count(), 2);
    EXPECT_EQ(Elements(*channel), (std::vector<FbxObject*>{a, b}));
    // Filled once, it no longer follows the node.
    node_->AddMaterial(materials_[2]);
    EXPECT_EQ(channel->DirectArray().Count(), 2);
    // Emptied, it fills again.
    channel->DirectArray().Clear();
    EXPECT_EQ(channel->DirectArray().Count(), 3);
}

TEST_F(MaterialChannelTest, WritingTheArrayPutsItsMaterialsFirstOnTheNode) {
    FbxObject* a = materials_[0];
    FbxObject* b = materials_[1];
    FbxMaterialChannel* channel = ChannelOverMaterials(2);
    ASSERT_NE(channel, nullptr);
    WriteThroughView(*channel, {b, a});
    EXPECT_EQ(NodeMaterials(), (std::vector<FbxObject*>{b, a}));
}

TEST_F(MaterialChannelTest, TheNodesOtherMaterialsFollowInTheirOrder) {
    FbxObject* a = materials_[0];
    FbxObject* b = materials_[1];
    FbxObject* c = materials_[2];
    FbxMaterialChannel* channel = ChannelOverMaterials(3);
    ASSERT_NE(channel, nullptr);
    // A store checks its index before the lock fills the array.
    channel->DirectArray().StoreReferenceAt(0, b);
    // The array is still empty, so even index 0 is out of range; the refused store leaves the
    // node's order alone.
    EXPECT_EQ(channel->DirectArray().Status(), FbxChannelArray::kInvalidArgument);
    EXPECT_EQ(NodeMaterials(), (std::vector<FbxObject*>{a, b, c}));

    EXPECT_TRUE(channel->DirectArray().Resize(1));  // filled with A, B, C, then cut to [A]
    // Cutting the array to [A] takes nothing off the node: A comes first, and B and C follow as
    // before.
    EXPECT_EQ(NodeMaterials(), (std::vector<FbxObject*>{a, b, c}));
    channel->DirectArray().StoreReferenceAt(0, b);
    // The array is now [B], so B moves from second place to the front without being listed twice,
    // and A and C keep their order behind it.
    EXPECT_EQ(NodeMaterials(), (std::vector<FbxObject*>{b, a, c}));
    EXPECT_EQ(Elements(*channel), (std::vector<FbxObject*>{b}));
}

TEST_F(MaterialChannelTest, StoredAddressesComeBackOnlyAsLiveObjects) {
    FbxObject* a = materials_[0];
    FbxObject* b = materials_[1];
    FbxObject* c = materials_[2];
    FbxMaterialChannel* written = ChannelOverMaterials(3);
    ASSERT_NE(written, nullptr);
    WriteThroughView(*written, {c, b, a});
    FbxTextureChannel* textures = C::CreateTexture(geometry_, "");
    ASSERT_NE(textures, nullptr);
    // This array needs its slots before the stores, since a store does not extend an array.
    EXPECT_TRUE(textures->DirectArray().Resize(3));
    textures->DirectArray().StoreReferenceAt(0, c);
    textures->DirectArray().StoreReferenceAt(2, b);
    // An address that belongs to no object. It has to go through writing and reading as a plain
    // number and come back as null.
    textures->DirectArray().StoreReferenceAt(1, reinterpret_cast<const void*>(std::uintptr_t{64}));
    MemoryStream materialStream;
    MemoryStream textureStream;
    ASSERT_TRUE(written->WriteContent(materialStream));
    ASSERT_TRUE(textures->WriteContent(textureStream));

    // B goes, and the node takes A before C again.
    b->Dispose();
    node_->DetachAllMaterials();
    node_->AddMaterial(a);
    node_->AddMaterial(c);
    FbxMaterialChannel* read = C::CreateMaterial(geometry_, "");
    MemoryStream replay = materialStream.Replay();
    ASSERT_TRUE(read->ReadContent(replay));
    // The slot of the disposed B stays as null, so C and A keep positions 0 and 2. The null is
    // passed over when the node is reordered from [A, C] to [C, A].
    EXPECT_EQ(Elements(*read), (std::vector<FbxObject*>{c, nullptr, a}));
    EXPECT_EQ(NodeMaterials(), (std::vector<FbxObject*>{c, a}));

    FbxTextureChannel* readTextures = C::CreateTexture(geometry_, "");
    MemoryStream textureReplay = textureStream.Replay();
    ASSERT_TRUE(readTextures->ReadContent(textureReplay));
    const std::vector<FbxObject*> expected{c, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        // Starts as a real object, so a null result shows that ValueAt wrote the null and did not
        // just leave the variable untouched.
        FbxObject* texture = a;
        readTextures->DirectArray().ValueAt(i, &texture, K::kReference);
        EXPECT_EQ(texture, expected[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(MaterialChannelTest, WithoutANodeTheArrayIsAPlainReferenceArray) {
    FbxLayerContainer* unused = NewContainer("unused");
    FbxMaterialChannel* channel = C::CreateMaterial(unused, "");
    EXPECT_EQ(channel->DirectArray().Count(), 0);
    ASSERT_GE(channel->DirectArray().Append(&materials_[1], K::kReference), 0);
    EXPECT_EQ(Elements(*channel), (std::vector<FbxObject*>{materials_[1]}));
    // The second node instance of a geometry used by one node is no node.
    node_->AddMaterial(materials_[0]);
    FbxMaterialChannel* second = C::CreateMaterial(geometry_, "");
    // Instances count from 0, so 1 is accepted here although it names no node, and the array then
    // has nothing to fill from.
    ASSERT_TRUE(second->SetNodeInstance(1));
    EXPECT_EQ(second->DirectArray().Count(), 0);
    ASSERT_TRUE(second->SetNodeInstance(0));
    // The earlier count left the array empty, so going back to instance 0 lets it fill with the
    // node's one material.
    EXPECT_EQ(second->DirectArray().Count(), 1);
}

}  // namespace
}  // namespace rezida
