/*
 * Exercises a geometry layer as a set of slots addressed by kind number and, for texture kinds, by
 * a flag choosing the texture or the UV channel. The fixture makes a container with one layer;
 * channels are registered with the container and only referenced from the layer's slots, so a
 * channel pushed out of a slot still counts as owned. Tests that compare two layers append a
 * second one to the same container, then stream or copy into it. Expected counts and byte sizes
 * are worked out by hand from the number of kinds, so adding a kind or changing a record means
 * redoing that arithmetic.
 */
#include "geometry/layers/geometry_layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/layer_container.h"
#include "geometry/layers/memory_stream.h"
#include "geometry/registered_types.h"

namespace rezida {
namespace {

using testing::MemoryStream;
using K = FbxValueKind;
using C = FbxLayerChannel;

// Starts a test with a container whose only layer, at index 0, is empty. Layers added by the tests
// therefore get index 1.
class GeometryLayerTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        owner_ = NewContainer();
        // A fatal assertion in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them again.
        ASSERT_NE(owner_, nullptr);
        ASSERT_EQ(owner_->AppendLayer(), 0);
        layer_ = owner_->Layer(0);
    }

    // Every kind's channel, created by kind: 12 of kinds 1-13 (user data
    // needs a declaration), then a texture and a UV channel per texture
    // kind.
    void CreateEveryKind(FbxGeometryLayer& layer) {
        // Kind 6 is inside this range, so a UV channel is made here before the diffuse one in the
        // next loop takes its place.
        for (int kind = C::kNormal; kind <= C::kVisibility; ++kind) {
            if (kind == C::kUserData) continue;
            // ASSERT_NE returns from this helper only, which is why the helper returns void; a
            // test calling it carries on after a failure here.
            ASSERT_NE(layer.CreateChannelOfKind(kind, false), nullptr) << kind;
        }
        for (int kind = C::kFirstTextureKind; kind <= C::kLastTextureKind; ++kind) {
            ASSERT_NE(layer.CreateChannelOfKind(kind, false), nullptr) << kind;
            ASSERT_NE(layer.CreateChannelOfKind(kind, true), nullptr) << kind;
        }
    }

    FbxLayerContainer* owner_ = nullptr;
    // Fetched once and still used after tests append layer 1, so appending a layer must leave the
    // address of an existing one unchanged.
    FbxGeometryLayer* layer_ = nullptr;
};

TEST_F(GeometryLayerTest, HoldsOneChannelPerKindAndATextureAndUVChannelPerTextureKind) {
    CreateEveryKind(*layer_);
    EXPECT_NE(layer_->NormalChannel(), nullptr);
    EXPECT_NE(layer_->BinormalChannel(), nullptr);
    EXPECT_NE(layer_->TangentChannel(), nullptr);
    EXPECT_NE(layer_->MaterialChannel(), nullptr);
    EXPECT_NE(layer_->PolygonGroupChannel(), nullptr);
    EXPECT_NE(layer_->VertexColorChannel(), nullptr);
    EXPECT_NE(layer_->SmoothingChannel(), nullptr);
    EXPECT_NE(layer_->VertexCreaseChannel(), nullptr);
    EXPECT_NE(layer_->EdgeCreaseChannel(), nullptr);
    // Both crease kinds hold the same channel class, so this catches two slots being wired to one
    // channel.
    EXPECT_NE(layer_->VertexCreaseChannel(), layer_->EdgeCreaseChannel());
    EXPECT_NE(layer_->HoleChannel(), nullptr);
    // Empty because the helper skips user data, the kind that cannot be created from its number
    // alone.
    EXPECT_EQ(layer_->UserDataChannel(), nullptr);
    EXPECT_NE(layer_->VisibilityChannel(), nullptr);
    for (int kind = C::kFirstTextureKind; kind <= C::kLastTextureKind; ++kind) {
        FbxTextureChannel* texture = layer_->TextureChannel(kind);
        FbxUVChannel* uv = layer_->UVChannelForTexture(kind);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(layer_->ChannelOfKind(kind, false), texture);
        EXPECT_EQ(layer_->ChannelOfKind(kind, true), uv);
        // Creation by kind leaves the general texture type on the channel. A type belonging to the
        // texture kind is given by SetTextureChannel, as the next test shows.
        EXPECT_STREQ(texture->ValueType().NameText(), "LayerElementTexture");
    }
    // The UV channel made last for the diffuse kind is the kind-6 channel.
    EXPECT_EQ(layer_->ChannelOfKind(C::kUV, false), layer_->UVChannelForTexture(14));
    // The kind-6 slot is not counted on top: it holds the same channel as kind 14, so kinds 14 to
    // 30 give 17.
    EXPECT_EQ(layer_->UVChannelCount(), 17);
    FbxDynArray<int> kinds;
    ASSERT_TRUE(layer_->TextureKindsWithUV(kinds));
    ASSERT_EQ(kinds.Count(), 17);
    EXPECT_EQ(kinds[0], 14);
    EXPECT_EQ(kinds[16], 30);
    FbxDynArray<FbxUVChannel*> uvs;
    ASSERT_TRUE(layer_->UVChannels(uvs));
    ASSERT_EQ(uvs.Count(), 17);
    // The list runs in kind order from 14, so position 3 is kind 14 + 3 = 17.
    EXPECT_EQ(uvs[3], layer_->UVChannelForTexture(17));
    // The first UV channel, made by kind 6, was replaced in its slots but
    // stays with the owner.
    EXPECT_EQ(owner_->OwnedChannelCount(), 12 + 17 + 17);
    // 0 and 31 lie directly outside the valid range of 1 to 30, and -3 covers negative numbers.
    // Both lookup and creation answer null.
    for (int outside : {0, 31, -3}) {
        EXPECT_EQ(layer_->ChannelOfKind(outside, false), nullptr);
        EXPECT_EQ(layer_->ChannelOfKind(outside, true), nullptr);
        EXPECT_EQ(layer_->CreateChannelOfKind(outside, false), nullptr);
    }
    EXPECT_EQ(layer_->CreateChannelOfKind(C::kUserData, false), nullptr);
    // Still 46: a refused creation must not leave a channel registered with the owner.
    EXPECT_EQ(owner_->OwnedChannelCount(), 12 + 17 + 17);
}

TEST_F(GeometryLayerTest, TheDiffuseUVSlotAndTheKindSixSlotMoveTogetherOnlyThroughTheUVSetter) {
    FbxUVChannel* diffuse = C::CreateUV(owner_, "diffuse");
    FbxUVChannel* other = C::CreateUV(owner_, "other");
    // Kind 15 is a texture kind other than diffuse, so the kind-6 slot must stay empty.
    layer_->SetUVChannelForTexture(other, 15);
    EXPECT_EQ(layer_->ChannelOfKind(C::kUV, false), nullptr);
    layer_->SetUVChannelForTexture(diffuse, 14);
    EXPECT_EQ(layer_->ChannelOfKind(C::kUV, false), diffuse);
    // Going through the general setter with kind 6 changes that slot alone, so from here the two
    // slots hold different channels.
    layer_->SetChannelOfKind(other, C::kUV, false);
    EXPECT_EQ(layer_->ChannelOfKind(C::kUV, false), other);
    EXPECT_EQ(layer_->UVChannelForTexture(14), diffuse);
    layer_->SetUVChannelForTexture(diffuse, 9);  // not a texture kind
    EXPECT_EQ(layer_->UVChannelForTexture(9), nullptr);

    // A slot takes only a channel of its own class.
    FbxNormalChannel* normals = C::CreateNormal(owner_, "");
    layer_->SetChannelOfKind(normals, C::kBinormal, false);
    EXPECT_EQ(layer_->BinormalChannel(), nullptr);
    // With the flag set, a texture kind addresses its UV slot, which refuses a normal channel just
    // as the binormal slot does.
    layer_->SetChannelOfKind(normals, 20, true);
    EXPECT_EQ(layer_->UVChannelForTexture(20), nullptr);
    // Kinds below the texture range have a single slot, so the flag makes no difference and the
    // channel is stored.
    layer_->SetChannelOfKind(normals, C::kNormal, true);
    EXPECT_EQ(layer_->NormalChannel(), normals);

    FbxTextureChannel* texture = C::CreateTexture(owner_, "");
    // Storing through this setter also rewrites the channel's value type to suit the kind. Storing
    // the same channel under kind 22 below replaces that type again.
    layer_->SetTextureChannel(16, texture);
    EXPECT_STREQ(texture->ValueType().NameText(), "Emissive");
    EXPECT_EQ(texture->ValueType().KindOf(), K::kVector);
    layer_->SetTextureChannel(22, texture);
    EXPECT_STREQ(texture->ValueType().NameText(), "Shininess");
    layer_->SetChannelOfKind(texture, 18, false);  // no value type here
    EXPECT_STREQ(texture->ValueType().NameText(), "Shininess");
}

TEST_F(GeometryLayerTest, ALayerWithOnlyADiffuseUVStreamsTwoOfItsRecords) {
    // Creating kind 6 fills the diffuse UV slot as well, which is why this one channel is counted
    // twice in the sizes below.
    FbxUVChannel* uvs = static_cast<FbxUVChannel*>(layer_->CreateChannelOfKind(C::kUV, false));
    EXPECT_TRUE(uvs->DirectArray().Resize(2));
    uvs->DirectArray().StoreVec2At(1, FbxVec2(0.25, 0.75));
    ASSERT_TRUE(uvs->SetName("map1"));
    MemoryStream stream;
    ASSERT_TRUE(layer_->WriteContent(stream));
    // One UV channel takes 56 bytes: a 4-byte count, two 16-byte elements, a 4-byte index count
    // with no indices after it, 12 further bytes, and the four letters of "map1".
    const std::size_t channelBytes = 4 + 2 * 16 + 4 + 12 + 4;
    // There are 47 records, 13 for the plain kinds plus 17 texture and 17 UV, costing 5 bytes each
    // even when empty. The channel's content is written under both of its slots, giving 235 + 112
    // = 347 bytes.
    EXPECT_EQ(stream.bytes.size(), 47 * 5 + 2 * channelBytes);
    // The 32 bytes are the two UV elements, added once per slot and so twice for this channel.
    EXPECT_EQ(layer_->MemorySize(), 392 + 2 * 32);

    ASSERT_EQ(owner_->AppendLayer(), 1);
    FbxGeometryLayer* read = owner_->Layer(1);
    MemoryStream replay = stream.Replay();
    ASSERT_TRUE(read->ReadContent(replay));
    FbxUVChannel* readUVs = read->UVChannelForTexture(14);
    ASSERT_NE(readUVs, nullptr);
    EXPECT_EQ(read->ChannelOfKind(C::kUV, false), readUVs);
    EXPECT_EQ(read->UVChannelCount(), 1);
    EXPECT_STREQ(readUVs->Name().Text(), "map1");
    EXPECT_TRUE(readUVs->DirectArray().SameElements(uvs->DirectArray()));
    // One channel per layer: although the stream holds the content twice, reading must not leave a
    // second copy with the owner.
    EXPECT_EQ(owner_->OwnedChannelCount(), 2);

    // Limits run 0, 7, up to 343, all short of the 347 bytes needed, so writing has to report
    // failure wherever the stream gives out.
    for (std::size_t limit = 0; limit < stream.bytes.size(); limit += 7) {
        MemoryStream shortWrite;
        shortWrite.limit = limit;
        EXPECT_FALSE(layer_->WriteContent(shortWrite)) << limit;
    }
}

TEST_F(GeometryLayerTest, EveryChannelOfAFullLayerStreamsAndReadsBack) {
    CreateEveryKind(*layer_);
    EXPECT_TRUE(layer_->NormalChannel()->DirectArray().Resize(3));
    layer_->NormalChannel()->SetMapping(C::kByPolygonVertex);
    layer_->TextureChannel(21)->IndexArray().AppendInt(0);
    MemoryStream stream;
    ASSERT_TRUE(layer_->WriteContent(stream));
    ASSERT_EQ(owner_->AppendLayer(), 1);
    FbxGeometryLayer* read = owner_->Layer(1);
    MemoryStream replay = stream.Replay();
    ASSERT_TRUE(read->ReadContent(replay));
    // Reading must consume exactly what was written; leftover bytes would mean that the two sides
    // disagree about a record.
    EXPECT_EQ(replay.readPosition, stream.bytes.size());
    EXPECT_EQ(read->MemorySize(), layer_->MemorySize());
    for (int kind = C::kNormal; kind <= C::kLastTextureKind; ++kind) {
        for (bool uv : {false, true}) {
            // The flag does not matter for plain kinds, so checking them once is enough.
            if (uv && kind < C::kFirstTextureKind) continue;
            EXPECT_EQ(read->ChannelOfKind(kind, uv) != nullptr,
                      layer_->ChannelOfKind(kind, uv) != nullptr)
                << kind << uv;
        }
    }
    EXPECT_EQ(read->NormalChannel()->DirectArray().Count(), 3);
    EXPECT_EQ(read->NormalChannel()->Mapping(), C::kByPolygonVertex);
    EXPECT_EQ(read->TextureChannel(21)->IndexArray().Count(), 1);
}

TEST_F(GeometryLayerTest, AUserDataRecordNeedsADeclaredChannelToBeRead) {
    const FbxValueType types[] = {FbxValueType::ForKind(K::kBool)};
    const char* const names[] = {"flag"};
    // A user data channel is built from a list of types and names, here a single Bool called
    // "flag". A layer cannot make that up from a kind number.
    layer_->SetUserDataChannel(C::CreateUserData(owner_, "", 1, types, names, 1));
    MemoryStream stream;
    ASSERT_TRUE(layer_->WriteContent(stream));
    ASSERT_EQ(owner_->AppendLayer(), 1);
    MemoryStream replay = stream.Replay();
    // Layer 1 has no user data channel to read into, so the whole read reports failure instead of
    // skipping the record.
    EXPECT_FALSE(owner_->Layer(1)->ReadContent(replay));
    // The channel's own layer takes its record back.
    MemoryStream own = stream.Replay();
    EXPECT_TRUE(layer_->ReadContent(own));
}

TEST_F(GeometryLayerTest, CopiesAreNewChannelsWithTheSourceValues) {
    FbxNormalChannel* normals =
        static_cast<FbxNormalChannel*>(layer_->CreateChannelOfKind(C::kNormal, false));
    ASSERT_TRUE(normals->SetName("n"));
    // Index mode decides what is copied: the two direct elements resized in below must not reach
    // the copy.
    normals->SetReference(C::kIndex);
    EXPECT_TRUE(normals->DirectArray().Resize(2));
    ASSERT_GE(normals->IndexArray().AppendInt(1), 0);
    FbxTextureChannel* texture =
        static_cast<FbxTextureChannel*>(layer_->CreateChannelOfKind(25, false));
    // The channel is already in this slot; storing it again through this setter is what gives it a
    // value type specific to the kind.
    layer_->SetTextureChannel(25, texture);
    texture->SetBlend(FbxTextureChannel::kModulate);
    texture->SetAlpha(0.5);
    EXPECT_TRUE(texture->DirectArray().Resize(1));
    ASSERT_GE(texture->IndexArray().AppendInt(0), 0);
    FbxUVChannel* uvs = static_cast<FbxUVChannel*>(layer_->CreateChannelOfKind(14, true));
    EXPECT_TRUE(uvs->DirectArray().Resize(4));
    const FbxValueType types[] = {FbxValueType::ForKind(K::kNumber)};
    const char* const names[] = {"w"};
    FbxUserDataChannel* data = C::CreateUserData(owner_, "ud", 3, types, names, 1);
    data->ResizeArrays(2);
    layer_->SetUserDataChannel(data);

    ASSERT_EQ(owner_->AppendLayer(), 1);
    FbxGeometryLayer* copy = owner_->Layer(1);
    copy->CreateChannelOfKind(C::kSmoothing, false);  // replaced by the copy
    EXPECT_TRUE(copy->CopyFrom(*layer_));
    // The source has no smoothing channel, so copying must also empty slots and not merely fill
    // them.
    EXPECT_EQ(copy->SmoothingChannel(), nullptr);
    FbxNormalChannel* copiedNormals = copy->NormalChannel();
    ASSERT_NE(copiedNormals, nullptr);
    EXPECT_NE(copiedNormals, normals);
    EXPECT_STREQ(copiedNormals->Name().Text(), "n");
    // The source is in index mode, so only its indices arrive and the new channel's direct array
    // stays empty.
    EXPECT_EQ(copiedNormals->DirectArray().Count(), 0);
    EXPECT_TRUE(copiedNormals->IndexArray().SameElements(normals->IndexArray()));
    FbxTextureChannel* copiedTexture = copy->TextureChannel(25);
    ASSERT_NE(copiedTexture, nullptr);
    EXPECT_EQ(copiedTexture->Blend(), texture->Blend());
    EXPECT_EQ(copiedTexture->Alpha(), 0.5);
    // The copy has the type from creation, not the one SetTextureChannel gave the source.
    EXPECT_STREQ(copiedTexture->ValueType().NameText(), "LayerElementTexture");
    EXPECT_EQ(copiedTexture->DirectArray().Count(), 1);
    // Texture channels start in index-to-direct mode, so both arrays are copied, unlike those of
    // the normals above.
    EXPECT_EQ(copiedTexture->IndexArray().Count(), 1);
    ASSERT_NE(copy->UVChannelForTexture(14), nullptr);
    EXPECT_EQ(copy->ChannelOfKind(C::kUV, false), copy->UVChannelForTexture(14));
    EXPECT_EQ(copy->UVChannelForTexture(14)->DirectArray().Count(), 4);
    FbxUserDataChannel* copiedData = copy->UserDataChannel();
    ASSERT_NE(copiedData, nullptr);
    EXPECT_NE(copiedData, data);
    EXPECT_STREQ(copiedData->Name().Text(), "ud");
    EXPECT_EQ(copiedData->DataArrayAt(0)->Count(), 2);
    // Copying leaves the target layer's own owner in place, and the new channels are registered
    // with that owner.
    EXPECT_EQ(copy->Owner(), owner_);
    EXPECT_EQ(copiedNormals->Owner(), owner_);
}

TEST_F(GeometryLayerTest, DestroyingTheChannelsEmptiesEverySlotOnce) {
    CreateEveryKind(*layer_);
    // One channel in two slots is destroyed once.
    layer_->SetUVChannelForTexture(layer_->UVChannelForTexture(20), 21);
    const int unreferenced = 1 + 1;  // the kind-6 UV channel and the replaced kind-21 one
    layer_->DestroyChannels();
    for (int kind = C::kNormal; kind <= C::kLastTextureKind; ++kind) {
        EXPECT_EQ(layer_->ChannelOfKind(kind, false), nullptr) << kind;
        EXPECT_EQ(layer_->ChannelOfKind(kind, true), nullptr) << kind;
    }
    // Of 46 owned channels, 44 are reachable through slots: 11 plain ones, 17 textures and 16
    // distinct UV channels, the diffuse one also filling the kind-6 slot. The other two stay with
    // the owner.
    EXPECT_EQ(owner_->OwnedChannelCount(), unreferenced);
}

}  // namespace
}  // namespace rezida
