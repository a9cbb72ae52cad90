/*
 * Checks the values a new light starts with and how textures are attached to it. Properties are
 * reached through FbxLightProperty keys, and a walk over the property tree confirms how many of
 * them the class declares. Textures go in through ConnectTexture and come back through
 * FirstTexture.
 */
#include "shading/node_attributes/light.h"

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "object/classes/class_info.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using P = FbxLightProperty;

class LightTest : public testing::MediaTest {};

TEST_F(LightTest, ANewLight) {
    const FbxClassInfo* classId = FbxLight::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::SubtypeName(classId), "Light");
    FbxLight* light = FbxLight::Create(manager, "light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->AttributeKind(), FbxAttributeKind::kLight);
    EXPECT_EQ(light->Property(P::kLightType).GetInteger(), FbxLight::kPoint);
    EXPECT_STREQ(light->Property(P::kLightType).EnumValue(0), "Point Light");
    EXPECT_EQ(light->Property(P::kIntensity).GetDouble(), 100.0);
    EXPECT_EQ(light->Property(P::kOuterAngle).GetDouble(), 45.0);
    EXPECT_EQ(light->Property(P::kFog).GetDouble(), 50.0);
    EXPECT_EQ(light->Property(P::kShadowColor).GetVec3().x(), 0.0);
    EXPECT_TRUE(light->Property(P::kCastLightOnObject).GetBool());
    EXPECT_STREQ(light->Property(P::kDecayType).EnumValue(3), "Cubic");

    // The attribute's "Color" and the light's are one property, white.
    EXPECT_EQ(light->Property(P::kColor), light->ColorProperty());
    EXPECT_EQ(light->ColorProperty().GetVec3().y(), 1.0);
    EXPECT_TRUE(light->Property(P::kColor).TestFlag(FbxPropertyFlags::kAnimatable));
    // Written through one accessor and read through the other, so a separate "Color" with the same
    // starting white would be noticed.
    light->Property(P::kColor).SetVec3(FbxVec3(0.5, 0.5, 0.5));
    EXPECT_EQ(light->ColorProperty().GetVec3().z(), 0.5);

    const FbxPropertyRef& door = light->Property(P::kLeftBarnDoor);
    EXPECT_EQ(door.GetFloat(), 20.0f);
    EXPECT_EQ(door.Minimum(), -90.0);
    EXPECT_EQ(door.Maximum(), 90.0);
    EXPECT_STREQ(door.ValueTypeOf().NameText(), "Float");

    // 27 class-built properties, "Color" counted once.
    int declared = 0;
    const FbxPropertyRef root = light->RootProperty();
    // Each step is asked of the root with the current property, and an unusable reference ends the
    // walk.
    for (FbxPropertyRef p = root.FirstDescendant(); p.IsUsable(); p = root.NextDescendant(p)) {
        if (p.TestFlag(FbxPropertyFlags::kDeclared)) ++declared;
    }
    // A second "Color" would raise the count by one and fail here.
    EXPECT_EQ(declared, FbxLight::kPropertyCount);
}

TEST_F(LightTest, Textures) {
    FbxLight* light = FbxLight::Create(manager, "light");
    EXPECT_EQ(light->FirstTexture(), nullptr);
    EXPECT_FALSE(light->ConnectTexture(nullptr));
    FbxObject* plain = FbxObject::Create(manager, "plain");
    FbxFileTexture* texture = FbxFileTexture::Create(manager, "t");
    ASSERT_TRUE(light->ConnectTexture(plain));
    ASSERT_TRUE(light->ConnectTexture(texture));
    // The plain object was accepted and linked first, yet the texture is returned: FirstTexture
    // passes over sources that are no textures, while ConnectTexture does not refuse them.
    EXPECT_EQ(light->FirstTexture(), texture);
}

}  // namespace
}  // namespace rezida
