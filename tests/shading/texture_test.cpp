/*
 * Exercises a texture from two sides: its setters and getters, and the properties that files
 * carry. The mapping exists both as a type with a planar normal and as a single index property,
 * and the tests write one side and read the other to see that they stay in step. Further tests
 * cover the UV transform, the reset, and what Equals and CopyFromPeer take into account.
 */
#include "shading/textures/texture.h"

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "object/classes/class_info.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using P = FbxTextureProperty;

class TextureTest : public testing::MediaTest {
protected:
    FbxTexture* Make(const char* name) { return FbxTexture::Create(manager, name); }
    // Reads the stored index straight from the property, so that it can be compared with what
    // MappingType() reports.
    static int MappingIndex(const FbxTexture& texture) {
        return texture.Property(P::kCurrentMappingType).GetInteger();
    }
};

TEST_F(TextureTest, ANewTexture) {
    const FbxClassInfo* classId = FbxTexture::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(classId), "FbxTexture");
    FbxTexture* texture = Make("wood");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->MappingType(), kMappingUV);
    EXPECT_EQ(MappingIndex(*texture), 0);
    EXPECT_EQ(texture->PlanarMappingNormal(), kPlanarNormalX);
    EXPECT_EQ(texture->ModelUVScaling().x(), 1.0);
    EXPECT_EQ(texture->ModelUVScaling().y(), 1.0);
    EXPECT_EQ(texture->DefaultAlpha(), 1.0);
    EXPECT_TRUE(texture->PremultipliedAlpha());
    EXPECT_EQ(texture->BlendMode(), FbxTexture::kAdditive);
    EXPECT_STREQ(texture->Property(P::kUVSet).GetString().Text(), "default");
    EXPECT_EQ(texture->ScalingVector().z(), 1.0);
    EXPECT_TRUE(texture->Property(P::kTranslation).TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_FALSE(texture->Property(P::kUVSwap).TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_STREQ(texture->Property(P::kCurrentMappingType).EnumValue(10), "Face");
    EXPECT_STREQ(FbxTexture::TextureTypeText().Text(), "TextureVideoClip");
    EXPECT_EQ(FbxTexture::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(TextureTest, MappingFollowsTheIndexFilesCarry) {
    FbxTexture* texture = Make("t");
    struct Case {
        FbxTextureMappingType type;
        FbxTexturePlanarNormal normal;
        int index;
    };
    // Planar mapping takes three indexes, one for each normal: Z gives 1, X gives 2 and Y gives 3.
    // The other types have one index each, and none of them gives 7.
    const Case cases[] = {
        {kMappingUV, kPlanarNormalX, 0},          {kMappingPlanar, kPlanarNormalZ, 1},
        {kMappingPlanar, kPlanarNormalX, 2},      {kMappingPlanar, kPlanarNormalY, 3},
        {kMappingSpherical, kPlanarNormalX, 4},   {kMappingCylindrical, kPlanarNormalX, 5},
        {kMappingEnvironment, kPlanarNormalX, 6}, {kMappingBox, kPlanarNormalX, 8},
        {kMappingFace, kPlanarNormalX, 9},        {kMappingNone, kPlanarNormalX, 10},
    };
    for (const Case& c : cases) {
        // The normal goes in first, so on the first planar row, where the mapping is still UV, the
        // index 1 has to come from SetMappingType combining the new type with the stored normal.
        texture->SetPlanarMappingNormal(c.normal);
        texture->SetMappingType(c.type);
        EXPECT_EQ(MappingIndex(*texture), c.index) << c.type;
        // The property event gives the same mapping back.
        EXPECT_EQ(texture->MappingType(), c.type) << c.index;
        // Only planar indexes tell the normals apart, so the normal is not compared for the other
        // types.
        if (c.type == kMappingPlanar) {
            EXPECT_EQ(texture->PlanarMappingNormal(), c.normal);
        }
    }
    // Setting the index by hand: 4 is spherical; 7, 10 and any index beyond
    // the list give no mapping.
    for (const auto& [index, type] :
         {std::pair{4, kMappingSpherical}, std::pair{7, kMappingNone}, std::pair{10, kMappingNone},
          std::pair{0, kMappingUV}, std::pair{42, kMappingNone}}) {
        texture->Property(P::kCurrentMappingType).SetInteger(index);
        EXPECT_EQ(texture->MappingType(), type) << index;
    }
    // The normal alone writes only while the mapping is planar.
    texture->SetMappingType(kMappingCylindrical);
    texture->SetPlanarMappingNormal(kPlanarNormalZ);
    EXPECT_EQ(texture->PlanarMappingNormal(), kPlanarNormalZ);
    EXPECT_EQ(MappingIndex(*texture), 5);
    texture->SetMappingType(kMappingPlanar);
    // The mapping is planar by now, so this call rewrites the index itself, to 3 for Y.
    texture->SetPlanarMappingNormal(kPlanarNormalY);
    EXPECT_EQ(MappingIndex(*texture), 3);
}

TEST_F(TextureTest, UseAndUVTransformThroughTheProperties) {
    FbxTexture* texture = Make("t");
    EXPECT_TRUE(texture->SetTextureUse(kTextureUseShadowMap));
    EXPECT_EQ(texture->Property(P::kTextureTypeUse).GetInteger(), 3);
    EXPECT_EQ(texture->TextureUse(), kTextureUseShadowMap);
    // A value outside the enumeration is stored as 0, replacing the 3 written before.
    texture->SetTextureUse(static_cast<FbxTextureUse>(9));
    EXPECT_EQ(texture->Property(P::kTextureTypeUse).GetInteger(), 0);
    texture->Property(P::kTextureTypeUse).SetInteger(1);
    EXPECT_EQ(texture->TextureUse(), kTextureUseSphericalReflexionMap);

    texture->SetScale(2, 3);
    texture->SetTranslation(4, 5);
    texture->SetRotation(6, 7, 8);
    // SetScale and SetTranslation take two values; the third must be 1 for the scale and 0 for the
    // translation, the neutral value of each.
    EXPECT_EQ(texture->Property(P::kScaling).GetVec3().z(), 1.0);
    EXPECT_EQ(texture->Property(P::kTranslation).GetVec3().z(), 0.0);
    EXPECT_EQ(texture->ScaleU(), 2.0);
    EXPECT_EQ(texture->ScaleV(), 3.0);
    EXPECT_EQ(texture->TranslationV(), 5.0);
    EXPECT_EQ(texture->RotationW(), 8.0);
    EXPECT_EQ(texture->TranslationVector().w(), 1.0);
    EXPECT_TRUE(texture->SetWrapMode(FbxTexture::kClamp, FbxTexture::kClamp));
    texture->SetWrapMode(FbxTexture::kRepeat, FbxTexture::kClamp);
    EXPECT_EQ(texture->WrapModeU(), FbxTexture::kRepeat);

    // Resetting touches the members only.
    texture->SetModelUVTranslation(FbxVec2(5, 5));
    texture->SetAlphaSource(kAlphaSourceBlack);
    texture->ResetParameters();
    EXPECT_EQ(texture->ModelUVTranslation().x(), 0.0);
    EXPECT_EQ(texture->AlphaSource(), kAlphaSourceNone);
    // The translation lives in a property, so its 4 survives the reset that brought the model UV
    // translation back to 0.
    EXPECT_EQ(texture->TranslationU(), 4.0);
}

TEST_F(TextureTest, EqualityAndCopy) {
    FbxTexture* wood1 = Make("Wood1");
    FbxTexture* wood2 = Make("Wood 2");
    // Digits and blanks at the end of a name do not count, so "Wood1" and "Wood 2" are equal, but
    // case does: "wood" is different.
    EXPECT_TRUE(wood1->Equals(*wood2));
    EXPECT_FALSE(wood1->Equals(*Make("wood")));
    EXPECT_TRUE(wood1->Equals(*Make("Wood \t42")));
    EXPECT_STREQ(FbxTexture::NormalisedName("12 3").Text(), "");

    wood2->SetWrapMode(FbxTexture::kClamp, FbxTexture::kClamp);
    wood2->Property(P::kUVSet).SetString("map2");
    EXPECT_TRUE(wood1->Equals(*wood2)) << "wrap modes and UV set are not compared";
    // Rotation is compared, so this difference comes last: once it is set, the check before it
    // could no longer expect equality.
    wood2->SetRotation(0, 0, 1);
    EXPECT_FALSE(wood1->Equals(*wood2));

    FbxTexture* source = Make("Source");
    source->SetCropping(1, 2, 3, 4);
    source->SetMappingType(kMappingBox);
    source->SetModelUVScaling(FbxVec2(2, 2));
    FbxTexture* copy = Make("Copy");
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->MappingType(), kMappingBox);
    EXPECT_EQ(copy->ModelUVScaling().x(), 2.0);
    EXPECT_EQ(copy->CroppingFirst(), 0) << "cropping stays the copy's own";
    // The cropping of 1, 2, 3, 4 is the difference here; clearing it on the source below makes the
    // two equal, although they were made under different names.
    EXPECT_FALSE(copy->Equals(*source));
    source->SetCropping(0, 0, 0, 0);
    EXPECT_TRUE(copy->Equals(*source));
    EXPECT_EQ(FbxCastToTexture(FbxFileTexture::Create(manager, "f")) != nullptr, true);
    EXPECT_EQ(FbxCastToTexture(FbxObject::Create(manager, "o")), nullptr);
}

}  // namespace
}  // namespace rezida
