/*
 * Checks that a layered texture holds a blend mode and an alpha for the textures linked to its
 * root property, and that these records are added and removed along with the links. Connect and
 * Disconnect change the links, and RecordsOf reads the records back as pairs so that a whole stack
 * is compared at once. Other tests cover records sized before a texture is linked, the values the
 * setters accept, and what equality and copying look at. The last test turns to procedural
 * textures and the byte block they carry.
 */
#include "shading/textures/layered_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "media_test_support.h"
#include "object/values/byte_block.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/procedural_texture.h"

namespace rezida {
namespace {

class LayeredTextureTest : public testing::MediaTest {
protected:
    FbxFileTexture* Layer(const char* name) { return FbxFileTexture::Create(manager, name); }
    // The link has to go to the root property: a texture linked to another property, such as the
    // alpha, is not a layer and leaves the records as they are.
    static bool Connect(FbxLayeredTexture* layered, FbxObject* texture) {
        return layered->RootProperty().LinkSourceObject(texture);
    }
    static bool Disconnect(FbxLayeredTexture* layered, FbxObject* texture) {
        return layered->RootProperty().UnlinkSourceObject(texture);
    }
    // Blend mode and alpha of every record.
    static std::vector<std::pair<int, double>> RecordsOf(const FbxLayeredTexture& layered) {
        std::vector<std::pair<int, double>> records;
        for (int i = 0; i < layered.LayerRecordCount(); ++i) {
            // Both values start at -1, which no record in these tests holds, so a getter that
            // reported success without writing would show up in the compared pairs.
            std::int32_t mode = -1;
            double alpha = -1.0;
            // EXPECT is needed here because gtest's ASSERT macros return without a value and do
            // not compile in a function that returns one.
            EXPECT_TRUE(layered.TextureBlendMode(i, mode));
            EXPECT_TRUE(layered.TextureAlpha(i, alpha));
            records.emplace_back(mode, alpha);
        }
        return records;
    }
};

using Records = std::vector<std::pair<int, double>>;

TEST_F(LayeredTextureTest, RecordsFollowTheLayersConnected) {
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(manager, "stack");
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(layered->ClassIdOf()), "FbxLayeredTexture");
    EXPECT_EQ(FbxLayeredTexture::CreateIn(nullptr, "x"), nullptr);
    EXPECT_EQ(layered->LayerRecordCount(), 0);

    FbxFileTexture* a = Layer("a");
    FbxFileTexture* b = Layer("b");
    FbxFileTexture* c = Layer("c");
    for (FbxFileTexture* texture : {a, b, c}) ASSERT_TRUE(Connect(layered, texture));
    // A record made by a connection starts with blend mode 5 and alpha 1.0.
    EXPECT_EQ(RecordsOf(*layered), (Records{{5, 1.0}, {5, 1.0}, {5, 1.0}}));
    // Mode 12 marks the third record. Once the middle texture is gone, modes 5, 5, 12 have to
    // become 5, 12; dropping the last record instead would leave 5, 5 and give c the wrong mode.
    ASSERT_TRUE(layered->SetTextureBlendMode(2, 12));
    ASSERT_TRUE(Disconnect(layered, b));
    // The third layer's record moved down with its texture.
    EXPECT_EQ(RecordsOf(*layered), (Records{{5, 1.0}, {12, 1.0}}));
    EXPECT_EQ(layered->SourceTextureAt(1), c);

    // Objects that are no textures, and textures on other properties, leave the
    // records alone.
    FbxObject* plain = FbxObject::Create(manager, "plain");
    ASSERT_TRUE(Connect(layered, plain));
    ASSERT_TRUE(layered->Property(FbxTextureProperty::kTextureAlpha).LinkSourceObject(b));
    ASSERT_TRUE(layered->Property(FbxTextureProperty::kTextureAlpha).UnlinkSourceObject(b));
    EXPECT_EQ(layered->LayerRecordCount(), 2);

    // A layered texture as a layer of another adds a record to that one only.
    FbxLayeredTexture* outer = FbxLayeredTexture::Create(manager, "outer");
    ASSERT_TRUE(Connect(outer, layered));
    EXPECT_EQ(outer->LayerRecordCount(), 1);
    EXPECT_EQ(layered->LayerRecordCount(), 2);
}

TEST_F(LayeredTextureTest, RecordsFilledFromAFileSurviveConnections) {
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(manager, "stack");
    // The records exist before their textures, as they do when a reader fills them first.
    ASSERT_TRUE(layered->ResizeLayerRecords(2));
    ASSERT_TRUE(layered->SetTextureBlendMode(0, 3));
    ASSERT_TRUE(layered->SetTextureAlpha(0, 0.25));
    ASSERT_TRUE(layered->SetTextureBlendMode(1, 0));
    ASSERT_TRUE(layered->SetTextureAlpha(1, 0.5));
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(Connect(layered, Layer(name)));
    // The first two connections take over the waiting records with their values, and the third
    // finds none and appends the default. Were a record added per connection, there would be five
    // here and the stored values would sit at the wrong layers.
    EXPECT_EQ(RecordsOf(*layered), (Records{{3, 0.25}, {0, 0.5}, {5, 1.0}}));
    EXPECT_FALSE(layered->ResizeLayerRecords(-1));
    EXPECT_EQ(layered->LayerRecordCount(), 3);
}

TEST_F(LayeredTextureTest, SettersRefuseWhatIsOutOfRange) {
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(manager, "stack");
    ASSERT_TRUE(Connect(layered, Layer("a")));
    // Each row tries a mode and an alpha on one index and says which of the two is stored. With
    // one texture connected, 0 is the sole valid index.
    struct Case {
        int index;
        std::int32_t mode;
        double alpha;
        bool modeStored;
        bool alphaStored;
    };
    // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
    // through. The range test must also refuse it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The ends 0.0 and 1.0 are valid alphas, and modes 0 and 30 are accepted. The setters act on
    // their own: the row with mode 7 and alpha -0.01 stores the mode and refuses the alpha.
    const Case cases[] = {
        {0, 0, 0.0, true, true},    {0, 30, 1.0, true, true}, {0, -1, 1.5, false, false},
        {0, 7, -0.01, true, false}, {0, 2, nan, true, false}, {1, 1, 0.5, false, false},
        {-1, 1, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The rows share one texture, so each starts from what the row before left. The third row
        // is refused twice, so the record must still read mode 30 and alpha 1.0 from the second.
        const Records before = RecordsOf(*layered);
        EXPECT_EQ(layered->SetTextureBlendMode(c.index, c.mode), c.modeStored);
        EXPECT_EQ(layered->SetTextureAlpha(c.index, c.alpha), c.alphaStored);
        std::int32_t mode = 0;
        double alpha = 0.0;
        if (c.index == 0) {
            ASSERT_TRUE(layered->TextureBlendMode(0, mode));
            ASSERT_TRUE(layered->TextureAlpha(0, alpha));
            EXPECT_EQ(mode, c.modeStored ? c.mode : before[0].first);
            EXPECT_EQ(alpha, c.alphaStored ? c.alpha : before[0].second);
        } else {
            EXPECT_FALSE(layered->TextureBlendMode(c.index, mode));
            EXPECT_FALSE(layered->TextureAlpha(c.index, alpha));
        }
    }
}

TEST_F(LayeredTextureTest, EqualityAndCopyCarryTheRecords) {
    FbxFileTexture* a = Layer("a");
    FbxFileTexture* b = Layer("b");
    FbxLayeredTexture* first = FbxLayeredTexture::Create(manager, "stack");
    // The names differ, yet the stacks compare equal below, so equality does not rest on the name.
    FbxLayeredTexture* second = FbxLayeredTexture::Create(manager, "stack2");
    for (FbxLayeredTexture* layered : {first, second}) {
        ASSERT_TRUE(Connect(layered, a));
        ASSERT_TRUE(Connect(layered, b));
    }
    ASSERT_TRUE(second->SetTextureAlpha(1, 0.1));
    EXPECT_TRUE(first->Equals(*second));  // alphas are not compared
    ASSERT_TRUE(second->SetTextureBlendMode(1, 2));
    EXPECT_FALSE(first->Equals(*second));

    FbxLayeredTexture* swapped = FbxLayeredTexture::Create(manager, "stack");
    ASSERT_TRUE(Connect(swapped, b));
    ASSERT_TRUE(Connect(swapped, a));
    // Same textures and same default records, so the order of the layers alone makes these
    // unequal.
    EXPECT_FALSE(first->Equals(*swapped));
    FbxLayeredTexture* shorter = FbxLayeredTexture::Create(manager, "stack");
    ASSERT_TRUE(Connect(shorter, a));
    // The single layer matches layer 0 of the longer stack, so comparing just the shared layers
    // would wrongly call them equal.
    EXPECT_FALSE(first->Equals(*shorter));

    first->CopyFromPeer(*second);
    // The second record goes from mode 5 and alpha 1.0 to mode 2 and alpha 0.1. Comparing the
    // records is needed because Equals would not notice an alpha left behind.
    EXPECT_EQ(RecordsOf(*first), RecordsOf(*second));
    // A texture of another class copies nothing.
    FbxTexture* other = FbxTexture::Create(manager, "other");
    first->CopyFromPeer(*other);
    EXPECT_EQ(RecordsOf(*first), RecordsOf(*second));
}

TEST_F(LayeredTextureTest, ProceduralTexturesCarryABlock) {
    FbxProceduralTexture* texture = FbxProceduralTexture::Create(manager, "noise");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(FbxProceduralTexture::CreateIn(nullptr, "x"), nullptr);
    const FbxPropertyRef& blob = texture->BlobProperty();
    ASSERT_TRUE(blob.IsUsable());
    EXPECT_STREQ(blob.NameText(), "BlobProp");
    EXPECT_STREQ(blob.ValueTypeOf().NameText(), "Blob");
    EXPECT_TRUE(blob.TestFlag(FbxPropertyFlags::kDeclared));
    EXPECT_FALSE(blob.TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_EQ(texture->Blob().Size(), 0);

    const unsigned char bytes[] = {1, 2, 3, 4};
    texture->SetBlob(FbxByteBlock::FromBytes(bytes, 4));
    ASSERT_EQ(texture->Blob().Size(), 4);
    EXPECT_EQ(texture->Blob().Data()[3], 4);

    FbxProceduralTexture* twin = FbxProceduralTexture::Create(manager, "noise");
    // Same length as the other block and different in the last byte, so equality has to compare
    // the contents and not just the sizes.
    const unsigned char others[] = {1, 2, 3, 5};
    twin->SetBlob(FbxByteBlock::FromBytes(others, 4));
    EXPECT_FALSE(texture->Equals(*twin));
    twin->CopyFromPeer(*texture);
    EXPECT_TRUE(texture->Equals(*twin));

    texture->SetMappingType(kMappingBox);
    texture->ResetParameters();
    EXPECT_EQ(texture->Blob().Size(), 0);
    EXPECT_EQ(texture->MappingType(), kMappingUV);
    // Resetting the source leaves the twin's four bytes in place, so a copied block does not
    // depend on what later happens to the texture it came from.
    EXPECT_EQ(twin->Blob().Size(), 4);
    EXPECT_FALSE(texture->Equals(*twin));
}

}  // namespace
}  // namespace rezida
