/*
 * Checks how file names are matched to files on disk through named project folders and through the
 * folders a document's information points at. The fixture builds a real folder tree in a scratch
 * folder, and the tests register parts of it as projects before asking the store for a path.
 * Projects live in the manager's path resolver, so what is added through the store is visible to
 * other objects of that manager, which the last test relies on. Lookups report success by their
 * return value and write the path to an output argument that may change on failure too.
 */
#include "fileio/codec/embedded_file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/strings/path_util.h"
#include "import/import_test_support.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/library.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ImportTest;
using testing::NormalPath;
using testing::ScratchFolder;

class EmbeddedFileStoreTest : public ImportTest {
protected:
    // The base set-up runs first because the store and the document are both made from `manager_`.
    // A failed ASSERT here keeps the test body from running, so the tests use the document
    // information without checking it again.
    void SetUp() override {
        ImportTest::SetUp();
        ASSERT_TRUE(folder_.Ready());
        store_ = std::make_unique<FbxEmbeddedFileStore>(*manager_);
        document_ = FbxDocument::Create(manager_, "Car");
        ASSERT_NE(document_->DocumentInfo(), nullptr);
    }

    // Parent folders are created before the write, so a test can name a nested file in one call.
    // The content is a single byte because the lookups are judged by path alone.
    std::string Make(const std::string& relative) const {
        const std::string path = folder_ / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return folder_.WriteFile(relative, "x");
    }
    std::string Folder(const std::string& relative) const {
        const std::string path = folder_ / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // Expected paths go through the same cleaning as the store's results, so a comparison doesn't
    // depend on how separators are spelled.
    static std::string Clean(const std::string& path) {
        return FbxPathUtil::Clean(path.c_str()).Text();
    }

    // Declared before `store_` and therefore destroyed after it.
    ScratchFolder folder_;
    std::unique_ptr<FbxEmbeddedFileStore> store_;
    FbxDocument* document_ = nullptr;
};

TEST_F(EmbeddedFileStoreTest, ProjectsAreKeptByNameInOrder) {
    EXPECT_EQ(store_->ProjectPath(FbxEmbeddedFileStore::kEmbeddedFileProject), nullptr);
    EXPECT_TRUE(store_->AddProject("A", "/p"));
    EXPECT_TRUE(store_->AddProject("B", "described", "/b/./c/../d"));
    // Adding a name again replaces its path and keeps its place, while "a" differs from "A" by
    // case and is a new project: four calls, three projects.
    EXPECT_TRUE(store_->AddProject("A", "/q"));
    EXPECT_TRUE(store_->AddProject("a", "/r"));
    ASSERT_EQ(store_->ProjectCount(), 3);
    EXPECT_STREQ(store_->ProjectName(0), "A");
    EXPECT_EQ(store_->ProjectPathAt(0), NormalPath("/q"));
    EXPECT_EQ(store_->ProjectPath("B"), NormalPath("/b/d"));
    EXPECT_EQ(store_->ProjectName(3), nullptr);
    // The manager's search folders are the store's projects.
    EXPECT_STREQ(manager_->PathResolver().DescriptionAt(1), "described");

    EXPECT_FALSE(store_->RemoveProject("C"));
    EXPECT_TRUE(store_->RemoveProject("B"));
    // Later projects close the gap: "a" moves from index 2 to index 1.
    EXPECT_STREQ(store_->ProjectName(0), "A");
    EXPECT_STREQ(store_->ProjectName(1), "a");
    EXPECT_FALSE(store_->AddProject("", "/x"));
    EXPECT_TRUE(store_->RemoveAllProjects());
    EXPECT_EQ(store_->ProjectCount(), 0);
}

TEST_F(EmbeddedFileStoreTest, DocumentFoldersComeFromItsInformation) {
    EXPECT_STREQ(FbxEmbeddedFileStore::DocumentFolder(document_, false).Text(), "");
    EXPECT_STREQ(FbxEmbeddedFileStore::EmbeddedFolder(nullptr).Text(), "");
    FbxDocumentInfo* info = document_->DocumentInfo();
    (void)info->documentUrl.SetString("C:/work/car.fbx");
    (void)info->srcDocumentUrl.SetString("/in/scene.FBX");
    (void)info->documentEmbeddedUrl.SetString("D:/media/./car.fbm");
    // Cleaned folders in the system's form; the separator appended is '/'.
    EXPECT_EQ(FbxEmbeddedFileStore::DocumentFolder(document_, false).Text(), NormalPath("C:/work"));
    // With the flag set, the document's extension is swapped for .fbm and a separator is appended:
    // C:/work/car.fbx gives C:/work/car.fbm/.
    EXPECT_EQ(FbxEmbeddedFileStore::DocumentFolder(document_, true).Text(),
              NormalPath("C:/work/car.fbm") + "/");
    EXPECT_EQ(FbxEmbeddedFileStore::SourceDocumentFolder(document_, true).Text(),
              NormalPath("/in/scene.fbm") + "/");
    EXPECT_EQ(FbxEmbeddedFileStore::EmbeddedFolder(document_).Text(),
              NormalPath("D:/media/car.fbm") + "/");

    // The project takes the document's name, "Car", and its path is stored without the trailing
    // separator.
    EXPECT_TRUE(store_->AddDocumentProject(document_));
    EXPECT_EQ(store_->ProjectPath("Car"), NormalPath("D:/media/car.fbm"));
    (void)info->documentEmbeddedUrl.SetString("");
    // With no embedded URL the source document's folder comes next, although `documentUrl` is set
    // too. The second call replaces the path held under "Car".
    EXPECT_TRUE(store_->AddDocumentProject(document_));
    EXPECT_EQ(store_->ProjectPath("Car"), NormalPath("/in/scene.fbm"));
    EXPECT_FALSE(store_->AddDocumentProject(nullptr));
}

TEST_F(EmbeddedFileStoreTest, UrlListsAreSplitAtBars) {
    FbxDocumentInfo* info = document_->DocumentInfo();
    (void)info->documentUrl.SetString("a.png|sub/../b.png");
    EXPECT_EQ(FbxEmbeddedFileStore::UrlCount(info->documentUrl), 2);
    // Entries are cleaned one by one, so sub/../b.png gives b.png. Index 2 is past the end and
    // gives an empty string.
    EXPECT_STREQ(FbxEmbeddedFileStore::UrlAt(info->documentUrl, 1).Text(), "b.png");
    EXPECT_STREQ(FbxEmbeddedFileStore::UrlAt(info->documentUrl, 2).Text(), "");
    EXPECT_TRUE(FbxEmbeddedFileStore::IsUrlRelative(info->documentUrl, 0));
    EXPECT_EQ(FbxEmbeddedFileStore::UrlCount("x|y|z"), 3);
}

TEST_F(EmbeddedFileStoreTest, RelativeNamesAreFoundInProjectsAndByTheirFileAlone) {
    const std::string wood = Make("project/wood.png");
    Make("other/textures/stone.png");
    ASSERT_TRUE(store_->AddProject("Other", (folder_ / "other").c_str()));
    ASSERT_TRUE(store_->AddProject("Project", (folder_ / "project").c_str()));
    FbxCharString path("untouched");
    // A null name returns before the output is touched, unlike the failed search further down.
    EXPECT_FALSE(store_->FindInProjects(nullptr, path));
    EXPECT_STREQ(path.Text(), "untouched");
    EXPECT_TRUE(store_->FindInProjects("textures/stone.png", path));
    EXPECT_EQ(std::string(path.Text()), Clean(folder_ / "other/textures/stone.png"));
    // No "textures" folder in the project: its file part is found there.
    EXPECT_TRUE(store_->FindInProjects("textures/wood.png", path));
    EXPECT_EQ(std::string(path.Text()), Clean(wood));
    // The output is overwritten although nothing was found, so callers must go by the return
    // value.
    EXPECT_FALSE(store_->FindInProjects("textures/./glass.png", path));
    EXPECT_STREQ(path.Text(), "glass.png");  // the last pass looked for the file alone
    EXPECT_TRUE(store_->FindInProjects(wood.c_str(), path));
    EXPECT_FALSE(store_->FindInProjects((folder_ / "none.png").c_str(), path));
}

TEST_F(EmbeddedFileStoreTest, ResolutionTriesTheDocumentsFoldersFirst) {
    const std::string beside = Make("work/paint.png");
    Make("work/car.fbm/paint.png");
    const std::string media = Make("work/car.fbm/decal.png");
    FbxDocumentInfo* info = document_->DocumentInfo();
    (void)info->documentUrl.SetString((folder_ / "work/car.fbx").c_str());
    FbxCharString path;
    // paint.png exists both beside the document and in car.fbm; the copy beside it wins. decal.png
    // exists only in car.fbm, which shows that this folder is tried as well.
    ASSERT_TRUE(store_->Resolve("paint.png", document_, path));
    EXPECT_EQ(std::string(path.Text()), NormalPath(folder_ / "work") + "/paint.png");
    ASSERT_TRUE(store_->Resolve("decal.png", document_, path));
    EXPECT_EQ(Clean(path.Text()), Clean(media));
    EXPECT_FALSE(store_->Resolve("", document_, path));
    EXPECT_STREQ(path.Text(), "");
    EXPECT_FALSE(store_->Resolve(nullptr, nullptr, path));
    ASSERT_TRUE(store_->Resolve(beside.c_str(), nullptr, path));
    EXPECT_EQ(std::string(path.Text()), beside);

    // A file that moved with the folders around its document is found
    // through the projects, relative to where the document was.
    (void)info->srcDocumentUrl.SetString("/old/place/scene.fbx");
    Make("moved/tex/a.png");
    ASSERT_TRUE(store_->AddProject("Moved", (folder_ / "moved").c_str()));
    // Relative to /old/place the name is tex/a.png, which exists under the project "Moved".
    ASSERT_TRUE(store_->Resolve("/old/place/tex/a.png", document_, path));
    EXPECT_EQ(std::string(path.Text()), Clean(folder_ / "moved/tex/a.png"));
    // On failure the output holds the name that was asked for.
    EXPECT_FALSE(store_->Resolve("/old/place/tex/b.png", document_, path));
    EXPECT_STREQ(path.Text(), "/old/place/tex/b.png");
}

TEST_F(EmbeddedFileStoreTest, FilesAreFoundByPrefixAndExtension) {
    Make("lang/fr-CA.xlf");
    Make("lang/fr-noext");
    Make("lang/de-DE.xlf");
    // A folder whose name fits both prefix and extension, to show that folders aren't returned as
    // files.
    Folder("lang/fr-folder.xlf");
    ASSERT_TRUE(store_->AddProject("Lang", (folder_ / "lang").c_str()));
    FbxCharString path;
    EXPECT_FALSE(store_->FindFileByPrefix(nullptr, "xlf", document_, path));
    // Prefix and extension match without regard to case, and the extension's leading dot is
    // optional.
    for (const char* extension : {"xlf", ".XLF"}) {
        ASSERT_TRUE(store_->FindFileByPrefix("FR-", extension, document_, path)) << extension;
        EXPECT_EQ(std::string(path.Text()), Clean(folder_ / "lang/fr-CA.xlf"));
    }
    // An empty extension asks for a file without one, so fr-CA.xlf is passed over despite its
    // prefix.
    ASSERT_TRUE(store_->FindFileByPrefix("fr-", "", nullptr, path));
    EXPECT_EQ(std::string(path.Text()), Clean(folder_ / "lang/fr-noext"));
    EXPECT_FALSE(store_->FindFileByPrefix("it-", nullptr, nullptr, path));
    // The prefix may carry its own folder; here the file name has to begin with de-.
    ASSERT_TRUE(store_->FindFileByPrefix((folder_ / "lang/de-").c_str(), "xlf", nullptr, path));
    EXPECT_EQ(std::string(path.Text()), Clean(folder_ / "lang/de-DE.xlf"));
}

TEST_F(EmbeddedFileStoreTest, LibrariesFindTheirTranslationsThroughTheStore) {
    Make("lang/FBXASSET-fr.xlf");
    // The library is never handed `store_`; it reaches this project through the manager they
    // share.
    ASSERT_TRUE(store_->AddProject("Lang", (folder_ / "lang").c_str()));
    FbxLibrary* library = FbxLibrary::Create(manager_, "Assets");
    ASSERT_NE(library, nullptr);
    // The result is the folder holding FBXASSET-fr.xlf, not the file itself; a prefix that matches
    // nothing gives an empty string.
    EXPECT_EQ(std::string(library->LocalizationFolder("FBXASSET").Text()), Clean(folder_ / "lang"));
    EXPECT_STREQ(library->LocalizationFolder("NOPE").Text(), "");
}

}  // namespace
}  // namespace rezida
