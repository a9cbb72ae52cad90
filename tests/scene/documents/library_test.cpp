/*
 * Exercises asset libraries: the three that come with a manager, the system flag and localization
 * prefix, asset membership, translation through an installed file search, and the two ways assets
 * leave their place. Importing moves members out of a document into the library, while
 * instantiating leaves the library alone and puts reference copies in a target document. The flag
 * and the prefix are kept on the library's information object, so they are lost when that object
 * goes. The translation test shares file-level variables with its search callback and must fill
 * them before the first lookup.
 */
#include "scene/documents/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "object/classes/class_info.h"
#include "scene/documents/document_info.h"
#include "scene/scene_wide/global_settings.h"
#include "scene_test_support.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/texture.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::SceneTest;
using testing::TestNode;

class LibraryTest : public SceneTest {};

TEST_F(LibraryTest, EveryManagerHasThreeRootLibraries) {
    // The casts establish that all three objects are of the library class, whatever type the
    // accessors declare.
    auto* root = dynamic_cast<FbxLibrary*>(manager->RootLibrary());
    auto* system = dynamic_cast<FbxLibrary*>(manager->SystemLibrary());
    auto* user = dynamic_cast<FbxLibrary*>(manager->UserLibrary());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(root->NameText(), "Fbx Libraries");
    EXPECT_STREQ(system->NameText(), "Fbx System Libraries");
    // The run of three spaces is part of the stored name, so tidying it up would break the
    // comparison.
    EXPECT_STREQ(user->NameText(), "Fbx User   Libraries");
    EXPECT_EQ(root->ParentLibrary(), nullptr);
    ASSERT_EQ(root->CountChildLibraries(), 2);
    EXPECT_EQ(root->ChildLibraryAt(0), system);
    EXPECT_EQ(root->ChildLibraryAt(1), user);
    EXPECT_EQ(user->ParentLibrary(), root);
    // The three documents of a manager without further content are the root, system and user
    // libraries themselves.
    EXPECT_EQ(manager->CountDocuments(), 3);

    // A second manager has its own; both end with nothing left.
    FbxObjectManager* second = FbxObjectManager::MakeManager();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->RootLibrary(), nullptr);
    EXPECT_NE(second->RootLibrary(), root);
    second->Dispose();
    manager->Dispose();
    // The manager behind this pointer is gone, so the pointer must not be used again. The live
    // count reaches 0 because the second manager was disposed of first.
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
    // An empty prefix acts as a reset: reading it back gives the default FBXASSET, not an empty
    // text.
    library->SetLocalizationPrefix("");
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "FBXASSET");

    // Without information object there is nothing to read or write.
    library->DropAllMembers();
    EXPECT_FALSE(library->IsSystemLibrary());
    // Here the answer is empty rather than FBXASSET, because the default applies only while an
    // information object is there to be asked.
    EXPECT_STREQ(library->LocalizationPrefix().Text(), "");
    EXPECT_FALSE(library->SetSystemLibrary(true));
    // Has no result to check; the call just has to return when there is no property to take the
    // value.
    library->SetLocalizationPrefix("x");
}

TEST_F(LibraryTest, AssetsAndChildren) {
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    auto* node = Make<TestNode>("node");
    auto* phong = Make<FbxSurfacePhong>("phong");
    auto* texture = Make<FbxTexture>("texture");
    auto* light = Make<FbxLight>("light");
    ASSERT_NE(phong, nullptr);

    // AttachAsset filters by class: a node is refused, as is null, while materials, textures and
    // lights are accepted below.
    EXPECT_FALSE(library->AttachAsset(node));
    EXPECT_FALSE(library->AttachAsset(nullptr));
    EXPECT_TRUE(library->AttachAsset(phong));
    EXPECT_EQ(library->CountAssets(), 1);
    // AttachChild has no such filter, so the node becomes a member. The asset count stays at 1
    // because it covers just the members that qualify as assets.
    EXPECT_TRUE(library->AttachChild(node));
    EXPECT_EQ(library->CountAssets(), 1);
    EXPECT_TRUE(library->AttachAsset(texture));
    EXPECT_TRUE(library->AttachAsset(light));
    EXPECT_EQ(library->CountAssets(), 3);
    // Asset indexes skip members that are not assets: the node was attached between phong and
    // texture, yet texture has index 1. Indexes outside 0 to 2 give null.
    EXPECT_EQ(library->AssetAt(0), phong);
    EXPECT_EQ(library->AssetAt(1), texture);
    EXPECT_EQ(library->AssetAt(2), light);
    EXPECT_EQ(library->AssetAt(3), nullptr);
    EXPECT_EQ(library->AssetAt(-1), nullptr);

    // Detaching does not apply the filter of AttachAsset, so the node can leave this way. Removing
    // the texture through DetachChild lowers the asset count from 3 to 2 all the same.
    EXPECT_TRUE(library->DetachAsset(node));
    EXPECT_TRUE(library->DetachChild(texture));
    EXPECT_EQ(library->CountAssets(), 2);

    // Creating a library inside another is enough to set up both directions, the child list and
    // the parent link.
    FbxLibrary* child = FbxLibrary::CreateIn(library, "child");
    EXPECT_EQ(library->CountChildLibraries(), 1);
    EXPECT_EQ(library->ChildLibraryAt(0), child);
    EXPECT_EQ(child->ParentLibrary(), library);
}

// The file search the import pipeline installs, over one scratch folder.
std::string searchFolder;
// Patterns asked for, in call order. It outlives a single test, so a test has to clear it before
// counting entries.
std::vector<std::string> searchedNames;
// Records the pattern first, then tries a single candidate, the English file. For "assets-" and
// "xlf" it records "assets-*.xlf" and looks for "assets-en.xlf" in the folder. The output path is
// written only when that file opens, and a failed search still leaves its record.
bool SearchScratch(const char* nameStart, const char* extension, const FbxObject* /*object*/,
                   FbxCharString& path) {
    searchedNames.emplace_back(std::string(nameStart) + "*." + extension);
    const std::string candidate = searchFolder + "/" + nameStart + "en." + extension;
    if (!std::ifstream(candidate).good()) return false;
    path = candidate.c_str();
    return true;
}

TEST_F(LibraryTest, TranslationsComeFromTheLibrarysFiles) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    folder.WriteFile(
        "assets-en.xlf",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
        "<file source-language=\"en\" target-language=\"en\" datatype=\"FBX\"><body>\n"
        "<trans-unit id=\"HELLO\"><source>hello</source><target>Hello there</target>"
        "</trans-unit>\n</body></file></xliff>\n");
    // Both variables must be ready before the first lookup, because SearchScratch reads the folder
    // and appends to the list on its own.
    searchFolder = folder.Path();
    searchedNames.clear();
    FbxLibrary::InstallFileSearch(&SearchScratch);

    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    // The prefix is given without a dash; the library adds it, which is why the recorded pattern
    // reads "assets-*.xlf".
    library->SetLocalizationPrefix("assets");
    EXPECT_STREQ(library->TranslateText("HELLO", "default"), "Hello there");
    ASSERT_EQ(searchedNames.size(), 1u);
    EXPECT_EQ(searchedNames[0], "assets-*.xlf");
    // Ids the library lacks fall back to the manager, the default, the id.
    EXPECT_STREQ(library->TranslateText("OTHER", "default"), "default");
    EXPECT_STREQ(library->TranslateText("OTHER", nullptr), "OTHER");
    // The manager's lookups see the library's table while it lives.
    EXPECT_STREQ(manager->LocalizedText("HELLO", nullptr), "Hello there");
    // Disposing of the library takes its table away from the manager. With no text and no default
    // left, the lookup hands back the id.
    library->Dispose(false);
    EXPECT_STREQ(manager->LocalizedText("HELLO", nullptr), "HELLO");

    // A prefix that ends with "-" gets no second one.
    FbxLibrary* dashed = FbxLibrary::Create(manager, "dashed");
    dashed->SetLocalizationPrefix("other-");
    // The folder has no "other-en.xlf", so the search fails and the result is empty. The pattern
    // can still be checked because it is recorded before the file is tried.
    EXPECT_STREQ(dashed->LocalizationFolder("other-").Text(), "");
    EXPECT_EQ(searchedNames.back(), "other-*.xlf");
    // The search is installed on the class, not on one library, so leaving it in place would let
    // later tests reach this test's scratch folder.
    FbxLibrary::InstallFileSearch(nullptr);
}

TEST_F(LibraryTest, HeldObjectDisposal) {
    FbxObject* held = Make<TestNode>("temporary");
    const int objects = manager->CountObjects();
    // The pointer is taken by reference and set to null, which makes the second call below
    // harmless.
    FbxHeldObject::Dispose(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(manager->CountObjects(), objects - 1);
    FbxHeldObject::Dispose(held);
}

TEST_F(LibraryTest, ImportAssetsMovesMembersWithWhatTheyDependOn) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    FbxDocument* document = FbxDocument::Create(manager, "doc");
    FbxGlobalSettings* settings = FbxGlobalSettings::CreateIn(document, "GlobalSettings");
    FbxCollection* plain = FbxCollection::CreateIn(document, "plain");
    auto* material = Make<FbxSurfacePhong>("material", document);
    // The texture is no member of the document: it comes as the material's
    // dependent.
    auto* texture = Make<FbxTexture>("texture");
    // This link is the sole tie between the texture and the import, since the texture belongs
    // neither to the document nor to the library.
    ASSERT_TRUE(FbxPropertyRef::RootOf(material).LinkSourceObject(texture));
    FbxObject* thing = FbxObject::CreateIn(document, "thing");
    // The source path decides where the media folder goes: "assets.fbx" leads to "assets.fbm" in
    // the same folder.
    const std::string source = folder / "assets.fbx";
    ASSERT_TRUE(library->DocumentInfo()->srcDocumentUrl.SetString(FbxCharString(source.c_str())));
    // Counted after the test's own objects exist, so an equal count later means that the import
    // left no helper object behind.
    const int objects = manager->CountObjects();

    EXPECT_TRUE(library->ImportAssets(document));
    for (const FbxObject* moved : {static_cast<FbxObject*>(material), thing}) {
        EXPECT_TRUE(library->HoldsMember(moved));
        EXPECT_FALSE(document->HoldsMember(moved));
    }
    EXPECT_TRUE(library->HoldsMember(texture));
    // The library gained material, texture and thing, but thing is a plain object and does not
    // count as an asset.
    EXPECT_EQ(library->CountAssets(), 2);
    // Global settings and plain collections stay.
    EXPECT_TRUE(document->HoldsMember(settings));
    EXPECT_TRUE(document->HoldsMember(plain));
    EXPECT_EQ(document->MemberCount(), 2);
    // The media folder beside the source document is made; the file copier
    // is gone again.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "assets.fbm"));
    EXPECT_EQ(manager->CountObjects(), objects);

    // Nothing left to move.
    EXPECT_TRUE(library->ImportAssets(document));
    EXPECT_FALSE(library->ImportAssets(nullptr));
}

TEST_F(LibraryTest, InstantiatedAssetsAreReferenceCopiesWithTheirDependents) {
    FbxLibrary* library = FbxLibrary::Create(manager, "lib");
    auto* material = Make<FbxSurfacePhong>("material", library);
    auto* texture = Make<FbxTexture>("texture", library);
    ASSERT_TRUE(FbxPropertyRef::RootOf(material).LinkSourceObject(texture));
    FbxDocument* target = FbxDocument::Create(manager, "target");

    FbxObject* copy = FbxLibrary::InstantiateAsset(material, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, material);
    EXPECT_EQ(copy->ReferencedObject(), material);
    EXPECT_TRUE(target->HoldsMember(copy));
    // The link between material and texture is rebuilt among the copies: the material's copy must
    // lead to a new texture, not to the library's own.
    FbxObject* textureCopy = FbxPropertyRef::RootOf(copy).SourceObjectAt(0);
    ASSERT_NE(textureCopy, nullptr);
    EXPECT_NE(textureCopy, texture);
    EXPECT_EQ(textureCopy->ReferencedObject(), texture);
    EXPECT_TRUE(target->HoldsMember(textureCopy));
    // The library's objects keep to themselves.
    EXPECT_EQ(FbxPropertyRef::RootOf(material).CountSourceObjects(), 1);
    // Still just the material and the texture, so the copies joined the target and not the library
    // they came from.
    EXPECT_EQ(library->MemberCount(), 2);

    EXPECT_EQ(FbxLibrary::InstantiateAsset(nullptr, target), nullptr);
}

}  // namespace
}  // namespace rezida
