/*
 * Checks a scene reference object's ten properties, their names and defaults, and that copying
 * from a peer carries changed values over. Properties are reached through the class's own
 * enumeration, so the tests tie the enumerators to property names and value types.
 */
#include "scene/documents/scene_reference.h"

#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;
using R = FbxSceneReference::Prop;

class SceneReferenceTest : public SceneTest {};

TEST_F(SceneReferenceTest, NewReferenceHasTheTenDefaultsAndNoConnections) {
    FbxSceneReference* reference = FbxSceneReference::Create(manager, "ref");
    ASSERT_NE(reference, nullptr);
    // The five text properties, each with its expected name, so that an enumerator tied to the
    // wrong property is noticed. One integer and four flags below bring the total to ten.
    const struct {
        R which;
        const char* name;
    } texts[] = {{R::kReferenceFilePath, "ReferenceFilePath"},
                 {R::kReferenceNameSpace, "ReferenceNameSpace"},
                 {R::kReferenceNodeName, "ReferenceNodeName"},
                 {R::kProxyManagerName, "ProxyManagerName"},
                 {R::kProxyTag, "ProxyTag"}};
    for (const auto& t : texts) {
        EXPECT_STREQ(reference->Property(t.which).NameText(), t.name);
        EXPECT_STREQ(reference->Property(t.which).GetString().Text(), "");
    }
    EXPECT_EQ(reference->Property(R::kReferenceDepth).GetInteger(), 0);
    for (R flag : {R::kIsLoaded, R::kIsLocked, R::kIsOriginalProxy, R::kIsActiveProxy}) {
        EXPECT_FALSE(reference->Property(flag).GetBool());
    }
    EXPECT_EQ(FbxPropertyRef::RootOf(reference).CountSourceObjects(), 0);
    EXPECT_EQ(FbxPropertyRef::RootOf(reference).CountDestinationObjects(), 0);
    EXPECT_EQ(FbxSceneReference::CreateIn(nullptr, "none"), nullptr);
}

TEST_F(SceneReferenceTest, CopyTakesEveryValue) {
    FbxSceneReference* source = FbxSceneReference::Create(manager, "source");
    FbxSceneReference* copy = FbxSceneReference::Create(manager, "copy");
    ASSERT_TRUE(source->Property(R::kReferenceDepth).SetInteger(3));
    ASSERT_TRUE(source->Property(R::kIsActiveProxy).SetBool(true));
    ASSERT_TRUE(source->Property(R::kReferenceFilePath).SetString("../other.fbx"));
    // Both objects exist before the source is changed, so the values can reach the copy only
    // through this call. Depth 3, the true flag and the path all differ from the defaults.
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->Property(R::kReferenceDepth).GetInteger(), 3);
    EXPECT_TRUE(copy->Property(R::kIsActiveProxy).GetBool());
    EXPECT_STREQ(copy->Property(R::kReferenceFilePath).GetString().Text(), "../other.fbx");
}

}  // namespace
}  // namespace rezida
