/*
 * Checks that an environment object answers its lighting question from a Bool property looked up
 * by exact name, and that a metadata object starts with no child properties yet can contain other
 * objects. Objects are made through the manager that the scene fixture supplies.
 */
#include "scene/documents/environment.h"

#include <gtest/gtest.h>

#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "scene/documents/object_meta_data.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

class EnvironmentTest : public testing::SceneTest {};

TEST_F(EnvironmentTest, ProvidesLightingComesFromAProperty) {
    FbxEnvironment* environment = FbxEnvironment::Create(manager, "env");
    ASSERT_NE(environment, nullptr);
    EXPECT_FALSE(environment->ProvidesLighting());
    const FbxPropertyRef root = FbxPropertyRef::RootOf(environment);

    // The lookup is case sensitive: a true value under the lower-case name must leave the answer
    // false.
    const FbxPropertyRef wrongCase =
        root.AppendChild(FbxValueTypeRegistry::ByName("Bool"), "provideslighting", "", true);
    ASSERT_TRUE(wrongCase.SetBool(true));
    EXPECT_FALSE(environment->ProvidesLighting());

    const FbxPropertyRef property =
        root.AppendChild(FbxValueTypeRegistry::ByName("Bool"), "ProvidesLighting", "", true);
    // A property that exists but has not been set still reads false, so its presence alone does
    // not count as lighting.
    EXPECT_FALSE(environment->ProvidesLighting());
    ASSERT_TRUE(property.SetBool(true));
    EXPECT_TRUE(environment->ProvidesLighting());
}

TEST_F(EnvironmentTest, MetadataHasNoPropertiesOfItsOwn) {
    FbxObjectMetaData* metadata = FbxObjectMetaData::Create(manager, "meta");
    ASSERT_NE(metadata, nullptr);
    EXPECT_FALSE(FbxPropertyRef::RootOf(metadata).FirstChild().IsUsable());
    FbxEnvironment* environment = FbxEnvironment::CreateIn(metadata, "env");
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(FbxObjectMetaData::CreateIn(nullptr, "x"), nullptr);
}

}  // namespace
}  // namespace rezida
