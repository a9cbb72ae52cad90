/*
 * Checks the three material classes against each other: which properties each one builds, what
 * text its ShadingModel holds, and in what order the properties stand on the object. It also
 * covers the static name tables, creation inside a container and the cast to the base class.
 * Objects come from the manager of the base fixture, and their values are read by name or by
 * FbxSurfaceMaterialProperty. The name tables are indexed in orders of their own, apart from that
 * enumeration.
 */
#include "shading/materials/surface_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_test_support.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using P = FbxSurfaceMaterialProperty;

class SurfaceMaterialTest : public testing::MediaTest {};

TEST_F(SurfaceMaterialTest, EachClassImposesItsShadingModel) {
    // Made derived class first: each class builds its own template.
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(manager, "p");
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(manager, "l");
    FbxSurfaceMaterial* material = FbxSurfaceMaterial::Create(manager, "m");
    ASSERT_NE(phong, nullptr);
    EXPECT_STREQ(material->Property(P::kShadingModel).GetString().Text(), "Unknown");
    EXPECT_STREQ(lambert->Property(P::kShadingModel).GetString().Text(), "Lambert");
    EXPECT_STREQ(phong->Property(P::kShadingModel).GetString().Text(), "Phong");
    EXPECT_FALSE(material->PropertyByName("DiffuseColor").IsUsable());
    // Asking by enumerator for a property the class does not build gives an unusable reference,
    // the same as asking by name, so a plain material can be asked for a Lambert property.
    EXPECT_FALSE(material->Property(P::kDiffuseColor).IsUsable());
    EXPECT_FALSE(lambert->PropertyByName("SpecularColor").IsUsable());
    EXPECT_EQ(phong->Property(P::kShininessExponent).GetDouble(), 20.0);
    // Every object of a class reads the class's text, inherited.
    FbxSurfacePhong* second = FbxSurfacePhong::Create(manager, "p2");
    EXPECT_STREQ(second->Property(P::kShadingModel).GetString().Text(), "Phong");

    // A reader's text stays until the class's text is restored.
    ASSERT_TRUE(lambert->Property(P::kShadingModel).SetString("lambert"));
    EXPECT_STREQ(lambert->Property(P::kShadingModel).GetString().Text(), "lambert");
    EXPECT_TRUE(lambert->RestoreShadingModel());
    EXPECT_STREQ(lambert->Property(P::kShadingModel).GetString().Text(), "Lambert");
    ASSERT_TRUE(phong->Property(P::kShadingModel).SetString("Blinn"));
    // The text restored is that of the object's own class: "Blinn" must turn into "Phong", not
    // into the "Lambert" of the parent class.
    EXPECT_TRUE(phong->RestoreShadingModel());
    EXPECT_STREQ(phong->Property(P::kShadingModel).GetString().Text(), "Phong");
}

TEST_F(SurfaceMaterialTest, PhongPropertiesInBuildOrder) {
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(manager, "p");
    std::vector<std::string> declared;
    const FbxPropertyRef root = phong->RootProperty();
    for (FbxPropertyRef p = root.FirstChild(); p.IsUsable(); p = p.NextSibling()) {
        if (p.TestFlag(FbxPropertyFlags::kDeclared)) declared.emplace_back(p.NameText());
    }
    // The base class comes first, then each derived class in turn: two names from
    // FbxSurfaceMaterial, fifteen from FbxSurfaceLambert and five from FbxSurfacePhong, 22 in all.
    // A property inserted into a parent class therefore moves the later ones.
    const std::vector<std::string> expected = {"ShadingModel",
                                               "MultiLayer",
                                               "EmissiveColor",
                                               "EmissiveFactor",
                                               "AmbientColor",
                                               "AmbientFactor",
                                               "DiffuseColor",
                                               "DiffuseFactor",
                                               "Bump",
                                               "NormalMap",
                                               "BumpFactor",
                                               "TransparentColor",
                                               "TransparencyFactor",
                                               "DisplacementColor",
                                               "DisplacementFactor",
                                               "VectorDisplacementColor",
                                               "VectorDisplacementFactor",
                                               "SpecularColor",
                                               "SpecularFactor",
                                               "ShininessExponent",
                                               "ReflectionColor",
                                               "ReflectionFactor"};
    EXPECT_EQ(declared, expected);
    // The enumerators count in build order, so value 8 must reach Bump, the ninth name. The index
    // into expected is not checked, so kPropertyCount must not grow past the list.
    for (int i = 0; i < FbxSurfaceMaterial::kPropertyCount; ++i) {
        EXPECT_STREQ(phong->Property(static_cast<P>(i)).NameText(), expected[i].c_str());
    }
}

TEST_F(SurfaceMaterialTest, NameTables) {
    EXPECT_STREQ(FbxSurfaceMaterial::PropertyNameAt(0), "ShadingModel");
    // This table has its own order, which is not that of FbxSurfaceMaterialProperty: index 8 is
    // SpecularColor here, while enumerator 8 in the test above is Bump. The two numbers must not
    // be exchanged.
    EXPECT_STREQ(FbxSurfaceMaterial::PropertyNameAt(8), "SpecularColor");
    EXPECT_STREQ(FbxSurfaceMaterial::PropertyNameAt(21), "VectorDisplacementFactor");
    // The entry after the 22 property names is still a text; 23 and -1 lie outside the table and
    // give null.
    EXPECT_STREQ(FbxSurfaceMaterial::PropertyNameAt(22), "Unknown");
    EXPECT_EQ(FbxSurfaceMaterial::PropertyNameAt(23), nullptr);
    EXPECT_EQ(FbxSurfaceMaterial::PropertyNameAt(-1), nullptr);
    const char* byKind[] = {"DiffuseColor",
                            "DiffuseFactor",
                            "EmissiveColor",
                            "EmissiveFactor",
                            "AmbientColor",
                            "AmbientFactor",
                            "SpecularColor",
                            "SpecularFactor",
                            "ShininessExponent",
                            "NormalMap",
                            "Bump",
                            "TransparentColor",
                            "TransparencyFactor",
                            "ReflectionColor",
                            "ReflectionFactor",
                            "DisplacementColor",
                            "VectorDisplacementColor"};
    for (int kind = 14; kind <= 30; ++kind) {
        // Kinds start at 14, so kind 24 gives byKind[10], which is Bump. The list must hold 17
        // names for kinds 14 to 30; 13 and 31 below probe the values just outside.
        EXPECT_STREQ(FbxSurfaceMaterial::PropertyForTextureKind(kind), byKind[kind - 14]);
    }
    EXPECT_EQ(FbxSurfaceMaterial::PropertyForTextureKind(13), nullptr);
    EXPECT_EQ(FbxSurfaceMaterial::PropertyForTextureKind(31), nullptr);
}

TEST_F(SurfaceMaterialTest, CreationInContainersAndTheClassTest) {
    EXPECT_EQ(FbxSurfaceMaterial::CreateIn(nullptr, "m"), nullptr);
    EXPECT_EQ(FbxSurfacePhong::CreateIn(nullptr, "m"), nullptr);
    FbxObject* container = FbxObject::Create(manager, "container");
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::CreateIn(container, "l");
    ASSERT_NE(lambert, nullptr);
    // CreateIn does more than make the object: the new material must also be connected as a source
    // of the container's root property.
    EXPECT_TRUE(container->RootProperty().HasSourceObject(lambert));
    EXPECT_STREQ(lambert->PrefixedName().Text(), "Material::l");

    EXPECT_EQ(FbxCastToSurfaceMaterial(lambert), lambert);
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(manager, "p");
    // A derived object passes the cast and keeps its address; null and an object of an unrelated
    // class both give null, so one check on the result is enough.
    EXPECT_EQ(FbxCastToSurfaceMaterial(phong), phong);
    EXPECT_EQ(FbxCastToSurfaceMaterial(nullptr), nullptr);
    EXPECT_EQ(FbxCastToSurfaceMaterial(FbxFileTexture::Create(manager, "t")), nullptr);
}

}  // namespace
}  // namespace rezida
