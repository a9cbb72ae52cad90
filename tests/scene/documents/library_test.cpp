#include "scene/documents/library.h"

#include <gtest/gtest.h>

#include "object/class_info.h"
#include "scene/documents/document_info.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;
using testing::TestLight;
using testing::TestNode;
using testing::TestSurfacePhong;
using testing::TestTexture;

class LibraryTest : public SceneTest {};

TEST_F(LibraryTest, EveryManagerHasThreeRootLibraries) {
    auto* root = dynamic_cast<FbxLibrary*>(manager->RootLibrary());
    auto* system = dynamic_cast<FbxLibrary*>(manager->SystemLibrary());
    auto* user = dynamic_cast<FbxLibrary*>(manager->UserLibrary());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(root->NameText(), "Fbx Libraries");
    EXPECT_STREQ(system->NameText(), "Fbx System Libraries");
    EXPECT_STREQ(user->NameText(), "Fbx User   Libraries");
    EXPECT_EQ(root->ParentLibrary(), nullptr);
    ASSERT_EQ(root->CountChildLibraries(), 2);
    EXPECT_EQ(root->ChildLibraryAt(0), system);
    EXPECT_EQ(root->ChildLibraryAt(1), user);
    EXPECT_EQ(user->ParentLibrary(), root);
    EXPECT_EQ(manager->CountDocuments(), 3);

    // A second manager has its own; both end with nothing left.
    FbxObjectManager* second = FbxObjectManager::MakeManager();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->RootLibrary(), nullptr);
    EXPECT_NE(second->RootLibrary(), root);
    second->Dispose();
    manager->Dispose();
    manager = nullptr;
    EXPECT_EQ(FbxObjectManager::LiveManagerCount(), 0);
}

TEST_F(LibraryTest, ANewLibrary) {
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->IsSystemLibrary());
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "FBXASSET");
    EXPECT_EQ(library->CountChildLibraries(), 0);
    EXPECT_EQ(library->CountAssets(), 0);
    EXPECT_EQ(library->AssetAt(0), nullptr);
    // The two descriptive properties live on the information object.
    const FbxPropertyRef info = FbxPropertyRef::RootOf(library->DocumentInfo());
    EXPECT_TRUE(info.ChildByName("SystemLibrary", true).IsUsable());
    EXPECT_TRUE(info.ChildByName("LocalizationPrefix", true).IsUsable());
    // They are the library's alone, not every information object's.
    FbxDocumentInfo* plain = FbxDocumentInfo::Create(manager, "");
    EXPECT_FALSE(FbxPropertyRef::RootOf(plain).ChildByName("SystemLibrary", true).IsUsable());
}

TEST_F(LibraryTest, SystemFlagAndLocalizationPrefix) {
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    EXPECT_TRUE(library->SetSystemLibrary(true));
    EXPECT_TRUE(library->IsSystemLibrary());
    library->SetLocalizationPrefix("assets-");
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "assets-");
    library->SetLocalizationPrefix("");
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "FBXASSET");

    // Without information object there is nothing to read or write.
    library->DropAllMembers();
    EXPECT_FALSE(library->IsSystemLibrary());
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "");
    EXPECT_FALSE(library->SetSystemLibrary(true));
    library->SetLocalizationPrefix("x");
}

TEST_F(LibraryTest, AssetsAndChildren) {
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    auto* node = Make<TestNode>("node");
    auto* phong = Make<TestSurfacePhong>("phong");
    auto* texture = Make<TestTexture>("texture");
    auto* light = Make<TestLight>("light");
    ASSERT_NE(phong, nullptr);

    EXPECT_FALSE(library->AttachAsset(node));
    EXPECT_FALSE(library->AttachAsset(nullptr));
    EXPECT_TRUE(library->AttachAsset(phong));
    EXPECT_EQ(library->CountAssets(), 1);
    EXPECT_TRUE(library->AttachChild(node));
    EXPECT_EQ(library->CountAssets(), 1);
    EXPECT_TRUE(library->AttachAsset(texture));
    EXPECT_TRUE(library->AttachAsset(light));
    EXPECT_EQ(library->CountAssets(), 3);
    EXPECT_EQ(library->AssetAt(0), phong);
    EXPECT_EQ(library->AssetAt(1), texture);
    EXPECT_EQ(library->AssetAt(2), light);
    EXPECT_EQ(library->AssetAt(3), nullptr);
    EXPECT_EQ(library->AssetAt(-1), nullptr);

    EXPECT_TRUE(library->DetachAsset(node));
    EXPECT_TRUE(library->DetachChild(texture));
    EXPECT_EQ(library->CountAssets(), 2);

    FbxLibrary* child = FbxLibrary::CreateIn(library, "child");
    EXPECT_EQ(library->CountChildLibraries(), 1);
    EXPECT_EQ(library->ChildLibraryAt(0), child);
    EXPECT_EQ(child->ParentLibrary(), library);
}

TEST_F(LibraryTest, HeldObjectDisposal) {
    FbxObject* held = Make<TestNode>("temporary");
    const int objects = manager->CountObjects();
    FbxHeldObject::Dispose(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(manager->CountObjects(), objects - 1);
    FbxHeldObject::Dispose(held);
}

}  // namespace
}  // namespace rezida
