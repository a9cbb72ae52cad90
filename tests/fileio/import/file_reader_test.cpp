/*
 * Checks what the reader base class does on its own, through a small subclass whose overrides note
 * their arguments and report success. Each test builds that reader on the fixture's manager, calls
 * base methods and then looks at what reached the overrides or the caller's out values. File
 * objects are traced from the base down to the name the subclass is asked to open. The plug-in
 * tests cover an extension that is absent, which leaves warnings, and one from a loaded module,
 * whose call counters must be read before it is unloaded.
 */
#include "fileio/import/file_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/import/type_count_list.h"
#include "foundation/files/disk_file.h"
#include "foundation/files/memory_file.h"
#include "foundation/files/module_loader.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "import/import_test_support.h"
#include "object/messages/notification_list.h"
#include "scene/documents/document.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ImportTest;
using testing::ScratchFolder;

// A reader that records what the base asks of it.
class RecordingReader : public FbxFileReader {
public:
    RecordingReader(FbxObjectManager* manager, FbxResult* status)
        : FbxFileReader(manager, 0, status) {}

    bool FileOpen(const char* fileName) override {
        opened = fileName;
        // The size is taken during the opening because a temporary copy is gone after the close. A
        // name that is not on disk counts as 0, as file_size would throw for it.
        openedSize = std::filesystem::exists(fileName) ? std::filesystem::file_size(fileName) : 0;
        return true;
    }
    bool FileClose() override {
        ReleaseTemporaryCopy();
        return true;
    }
    bool IsFileOpen() override { return !opened.empty(); }
    bool ReadOptions(bool) override { return true; }
    bool Read(FbxDocument*) override { return true; }
    void ReadObjectProperties(FbxObject* object) override { propertiesOf = object->NameText(); }

    std::string opened;
    std::uintmax_t openedSize = 0;
    std::string propertiesOf;
};

class FileReaderTest : public ImportTest {
protected:
    FbxResult status_;
};

TEST_F(FileReaderTest, AFileObjectWithAPathOpensThatPath) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("model.fbx", "content");
    auto* file = FbxNew<FbxDiskFile>();
    ASSERT_TRUE(file->Open(path.c_str(), FbxDiskFile::kModeRead, true));
    RecordingReader reader(manager_, &status_);
    EXPECT_TRUE(reader.OpenDiskFile(file));  // and destroys it: the leak check says so
    EXPECT_EQ(reader.opened, path);
    EXPECT_FALSE(reader.OpenDiskFile(nullptr));
}

TEST_F(FileReaderTest, ANamelessFileIsCopiedToATemporaryFileRemovedOnClose) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // The override sends the temporary copy into the scratch folder, where its place can be
    // checked. It is not tied to one reader, so the test sets it back to null at the end.
    FbxPathUtil::SetTempOverride(folder.Path().c_str());
    // 70000 bytes exceed 65536, so a size cut to 16 bits would show up as 4464.
    std::vector<unsigned char> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    auto* file = FbxNew<FbxMemoryFile>();
    ASSERT_TRUE(file->AttachBlock(bytes.data(), bytes.size()));
    {
        RecordingReader reader(manager_, &status_);
        EXPECT_TRUE(reader.OpenDiskFile(file));
        EXPECT_EQ(FbxPathUtil::FileNamePart(reader.opened.c_str(), true).FindText("kfbxreader"), 0);
        EXPECT_EQ(FbxPathUtil::FolderPart(reader.opened.c_str()).Text(), folder.Path());
        // The size was noted inside FileOpen, so the copy has to be complete before the base asks
        // the reader to open it.
        EXPECT_EQ(reader.openedSize, 70000u);
        EXPECT_EQ(ScratchFolder::ReadFile(reader.opened),
                  std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(reader.FileClose());
        EXPECT_FALSE(std::filesystem::exists(reader.opened));
    }
    FbxPathUtil::SetTempOverride(nullptr);
}

TEST_F(FileReaderTest, TheFirstStoredRenderResolutionWins) {
    RecordingReader reader(manager_, &status_);
    FbxCharString camera("untouched");
    double width = -1.0;
    // Nothing is stored yet: the answer is false and the preset values stay. Null out pointers are
    // accepted.
    EXPECT_FALSE(reader.RenderResolution(&camera, nullptr, &width, nullptr));
    EXPECT_STREQ(camera.Text(), "untouched");
    EXPECT_EQ(width, -1.0);

    reader.StoreRenderResolution("Producer Perspective", "Window size", 640.0, 480.0);
    // This second store must change nothing, or the width below would be 1 instead of 640.
    reader.StoreRenderResolution("Other", "Fixed", 1.0, 2.0);
    FbxCharString mode;
    double height = 0.0;
    EXPECT_TRUE(reader.RenderResolution(&camera, &mode, &width, &height));
    EXPECT_STREQ(camera.Text(), "Producer Perspective");
    EXPECT_STREQ(mode.Text(), "Window size");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);
}

TEST_F(FileReaderTest, TheBaseAnswersForWhatAReaderLeavesAlone) {
    RecordingReader reader(manager_, &status_);
    int major = 9, minor = 9, revision = 9, mode = 9;
    // The base answers false but still writes zeros, which the preset nines make visible.
    EXPECT_FALSE(reader.FileVersion(&major, &minor, &revision));
    EXPECT_EQ(major + minor + revision, 0);
    EXPECT_FALSE(reader.FileTimeMode(&mode));
    EXPECT_EQ(mode, 0);
    FbxTypeCountList counts;
    EXPECT_FALSE(reader.GetTypeCounts(&counts));
    EXPECT_FALSE(reader.GetAxisAndUnit(nullptr, nullptr));
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    EXPECT_EQ(reader.GetTakeList(), nullptr);
    EXPECT_FALSE(reader.SupportsStreams());
    EXPECT_FALSE(reader.OpenStream(nullptr, nullptr));
    // OpenFile hands the name on to FileOpen, which records it; no such file has to exist.
    EXPECT_TRUE(reader.OpenFile("named.fbx", FbxFileReader::kReadObjectCounts));
    EXPECT_EQ(reader.opened, "named.fbx");
    EXPECT_TRUE(reader.ReportDuplicateNames(nullptr, nullptr));
}

TEST_F(FileReaderTest, AMissingPluginLeavesAWarningAndTheReadGoesOn) {
    RecordingReader reader(manager_, &status_);
    reader.ReadPluginExtension("Absent", "1.0");  // no list: nothing recorded anywhere
    FbxNotificationList* list = manager_->CreateNotificationList(nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // The entry for missing plug-ins is already in the list, so a warning adds an occurrence and a
    // detail to it and the entry count stays the same.
    const int entries = list->EntryCount();
    reader.ReadPluginExtension("Absent", "1.0");
    reader.ReadPluginExtension("Other", "3.1");
    EXPECT_EQ(list->EntryCount(), entries);
    ASSERT_EQ(list->OccurrenceCount(), 2);
    const FbxNotificationEntry* entry = list->OccurrenceAt(0)->entry;
    ASSERT_EQ(entry, list->OccurrenceAt(1)->entry);
    EXPECT_EQ(entry->Kind(), FbxNotificationEntry::kWarning);
    ASSERT_EQ(entry->DetailCount(), 2);
    // Details follow the order of the calls: index 0 belongs to Absent, index 1 to Other.
    EXPECT_STREQ(entry->DetailAt(1),
                 "The FBX plug-in cannot locate FBX plug-in extension Other version 3.1 that is "
                 "associated with this file. The import process will continue without it, which "
                 "may cause unexpected results.");
    EXPECT_TRUE(reader.propertiesOf.empty());
}

TEST_F(FileReaderTest, PluginsReadTheirParametersAndHearOfTheRead) {
    ASSERT_TRUE(manager_->LoadPluginFile(REZIDA_TEST_READER_PLUGIN));
    // The test takes a handle of its own to look up the counters. They only match if both loads
    // reach the same module image.
    const FbxModuleHandle module = FbxModuleLoader::Load(REZIDA_TEST_READER_PLUGIN);
    ASSERT_NE(module, nullptr);
    auto counter = [module](const char* name) {
        return reinterpret_cast<int (*)()>(FbxModuleLoader::Symbol(module, name))();
    };
    const auto lastParameters = reinterpret_cast<const char* (*)()>(
        FbxModuleLoader::Symbol(module, "rezidaReaderPluginLastParameters"));

    RecordingReader reader(manager_, &status_);
    FbxDocument* document = FbxDocument::Create(manager_, "Document");
    const int objects = manager_->CountObjects();
    reader.NotifyPluginsBeforeRead(document);
    reader.ReadPluginExtension("RezidaReaderPlugin", "2.0");
    reader.ReadPluginExtension("RezidaReaderPlugin", "2.1");  // another version is missing
    reader.NotifyPluginsAfterRead(document);
    // A null document is not passed on to the plug-in, so its end counter stays at 1 after two
    // calls.
    reader.NotifyPluginsAfterRead(nullptr);
    EXPECT_EQ(counter("rezidaReaderPluginBegins"), 1);
    EXPECT_EQ(counter("rezidaReaderPluginParameters"), 1);
    EXPECT_EQ(counter("rezidaReaderPluginEnds"), 1);
    EXPECT_STREQ(lastParameters(), "RezidaReaderPlugin Parameters");
    EXPECT_EQ(reader.propertiesOf, "RezidaReaderPlugin Parameters");
    EXPECT_EQ(manager_->CountObjects(), objects);  // the parameters object is gone again
    // The counters and the returned text belong to the module, so both unloads come after the last
    // check.
    manager_->UnloadPlugins();
    FbxModuleLoader::Unload(module);
}

}  // namespace
}  // namespace rezida
