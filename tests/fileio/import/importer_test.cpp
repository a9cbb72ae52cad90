/*
 * Drives the importer through opening, querying and importing, mostly with a scripted reader
 * registered as a plug-in format so that the reader's answers can be chosen. A test sets the
 * script, Initialize picks a reader by format and opens it, and the queries and Import then show
 * what the importer makes of the answers. The script is reached through one global pointer that
 * the fixture sets and clears. Imports on a worker thread are held inside Read until the test
 * releases them, and a few tests use real FBX files with the real readers instead.
 */
#include "fileio/import/importer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec/vector_stream.h"
#include "fileio/codec/file_codec.h"
#include "fileio/import/file_reader.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/io_settings.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "import/import_test_support.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::DataPath;
using testing::ImportTest;
using testing::ScratchFolder;

// What the scripted reader declares and does; the tests set it before they
// initialise an importer.
struct Script {
    // Initialize reads this version: 3.1.0 is reported as 5.0.0, and a major of 8 is refused.
    int major = 7, minor = 1, revision = 0;
    int timeMode = 0;
    bool counts = true;
    bool optionsSucceed = true;
    bool readSucceeds = true;
    bool streams = true;
    bool sceneInfo = false;
    // Keeps Read waiting until release is set, which lets a test look at an import that is still
    // running.
    bool blockRead = false;
    // Copied into the reader when it is constructed, so a change takes effect at the next opening.
    std::vector<std::string> takes;
    // Set by the reader.
    std::atomic<bool> reading{false};
    // Written by the test thread while Read polls it on the worker, hence atomic.
    std::atomic<bool> release{false};
    std::string entryName;
    int reads = 0;
};

// The registry's create callback is a plain function with no room for user data, so the reader
// finds its script through this global. It has to be set before a reader is made.
Script* script = nullptr;

// A plug-in reader of the FBX family, "scr", that reads nothing and reports
// what its script says.
class ScriptedReader : public FbxFileReader {
public:
    // Passing the importer's status to the base makes an error set by the reader show up as the
    // importer's own.
    ScriptedReader(FbxObjectManager* manager, FbxImporter* importer, int id)
        : FbxFileReader(manager, id, &importer->Status()) {
        // Shared with the importer, so the take name that ReadOptions stores there can be read
        // back through it.
        AttachSettings(importer->AttachedSettings());
        for (const std::string& name : script->takes) {
            auto* take = FbxNew<FbxTakeRecord>();
            take->name = name.c_str();
            takes_.Append(take);
        }
    }
    ~ScriptedReader() override {
        // The takes were made with FbxNew by the constructor and the list holds bare pointers, so
        // the reader deletes them itself.
        takes_.DeleteAll();
        if (info_ != nullptr) info_->Dispose();
    }

    bool FileOpen(const char* fileName) override {
        // Only the presence of the file matters, its content is never read. An opening can thus
        // fail first and succeed once the file has been written.
        if (!std::filesystem::exists(fileName)) {
            Status()->SetCodeFormatted(1, "No file %s", fileName);
            return false;
        }
        open_ = true;
        return true;
    }
    bool OpenStream(FbxCallerStream*, void*) override { return open_ = true; }
    bool SupportsStreams() override { return script->streams; }
    bool FileClose() override { return !(open_ = false); }
    bool IsFileOpen() override { return open_; }
    bool FileVersion(int* major, int* minor, int* revision) override {
        *major = script->major;
        *minor = script->minor;
        *revision = script->revision;
        return true;
    }
    bool GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) override {
        *axis = FbxAxisConvention(3, 1, 0);
        *unit = FbxUnitScale(2.54, 1.0);
        return true;
    }
    bool FileTimeMode(int* mode) override {
        *mode = script->timeMode;
        // The value is written even when the answer is false, so the importer has to go by the
        // answer and not by the value.
        return script->timeMode != 0;
    }
    bool GetTypeCounts(FbxTypeCountList* counts) override {
        if (!script->counts) return false;
        // The importer's progress total is the sum of these counts, 3 + 2 = 5.
        return counts->Add("Model", 3) && counts->Add("Geometry", 2);
    }
    bool ReadOptions(bool parseFile) override {
        if (!parseFile || !script->optionsSucceed) return false;
        // The last take becomes the current one: with Walk and Run it is Run.
        if (AttachedSettings() != nullptr && !script->takes.empty()) {
            AttachedSettings()->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name",
                                                script->takes.back().c_str());
        }
        return true;
    }
    bool Read(FbxDocument* document) override {
        ++script->reads;
        // Set before the wait, so a test that sees it knows the worker is inside Read and, if
        // blocked, stays there until released.
        script->reading = true;
        while (script->blockRead && !script->release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (progress_ != nullptr) {
            // Five steps of 1 against a total of 5 bring the progress to 100 percent. They come
            // after the wait, so a blocked import still shows 0.
            for (int i = 0; i < 5; ++i) progress_->Update(1.0f, "Model::Cube");
        }
        // A null document and a scripted failure end the same way, with code 7 in the shared
        // status.
        if (document == nullptr || !script->readSucceeds) {
            Status()->SetCodeFormatted(7, "%s", "File is corrupted (or invalid)");
            return false;
        }
        return true;
    }
    FbxDocumentInfo* GetSceneInfo() override {
        if (!script->sceneInfo) return nullptr;
        if (info_ == nullptr) {
            info_ = FbxDocumentInfo::Create(Manager(), "SceneInfo");
            info_->title = "From the file";
            (void)info_->documentEmbeddedUrl.SetString("C:/from/file.fbm");
        }
        return info_;
    }
    const FbxDynArray<FbxTakeRecord*>* GetTakeList() override { return &takes_; }
    void SetProgress(FbxProgressReport* progress) override { progress_ = progress; }
    // Stored in the script because the tests have no pointer to the reader the importer made.
    void SetEntryName(const char* folder) override { script->entryName = folder; }

private:
    FbxDynArray<FbxTakeRecord*> takes_;
    FbxDocumentInfo* info_ = nullptr;
    FbxProgressReport* progress_ = nullptr;
    bool open_ = false;
};

const void* ScriptedInfo(int request, int) {
    static const char* const kExtensions[] = {"scr", nullptr};
    static const char* const kDescriptions[] = {"Scripted (*.scr)", nullptr};
    static const std::uint8_t kFbx = 1;
    if (request == kFormatInfoExtensions) return kExtensions;
    if (request == kFormatInfoDescriptions) return kDescriptions;
    if (request == kFormatInfoFbxFlag) return &kFbx;
    return nullptr;
}

FbxFileReader* CreateScripted(FbxObjectManager* manager, FbxImporter* importer, int, int id) {
    return FbxNew<ScriptedReader>(manager, importer, id);
}

class ImporterTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        script = &script_;
        ASSERT_TRUE(folder_.Ready());
        int count = 0;
        manager_->FormatRegistry()->RegisterReader(&CreateScripted, &ScriptedInfo, &scriptedId_,
                                                   &count, nullptr, false);
        // The built-in readers hold the ids 0 to 14, so an appended format gets 15. The tests
        // below rely on that number.
        ASSERT_EQ(scriptedId_, 15);
        importer_ = FbxImporter::Create(manager_, "Importer");
        ASSERT_NE(importer_, nullptr);
        scripted_ = folder_.WriteFile("take.scr", "scripted");
    }
    void TearDown() override {
        // A test that stopped early may leave a worker waiting in Read; releasing it lets the
        // import end before the manager goes.
        script_.release = true;
        ImportTest::TearDown();
        // Cleared last, since readers may still use the script while the manager is being disposed
        // of.
        script = nullptr;
    }

    std::string Copy(const std::string& fixture, const std::string& name) const {
        const std::string path = folder_ / name;
        // Some names contain a folder, such as old.textures/model, which must exist before the
        // copy. The target name must be new, as copy_file fails on an existing file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(DataPath(fixture), path);
        return path;
    }

    Script script_;
    ScratchFolder folder_;
    int scriptedId_ = -1;
    FbxImporter* importer_ = nullptr;
    std::string scripted_;
};

TEST_F(ImporterTest, TheReaderIsChosenByTheNamesLastExtension) {
    const std::string fbx = "ok/handmade_header_only_7400_ascii.fbx";
    struct Case {
        std::string name;
        int format;
        const char* message;  // null: opens
    } cases[] = {
        {"", 0, "Uninitialized filename"},
        {Copy(fbx, "MODEL.Fbx"), 0, nullptr},
        {Copy(fbx, "model"), 0, nullptr},
        {Copy(fbx, "model.xyz"), 0, nullptr},
        {Copy(fbx, "old.textures/model"), 0, nullptr},
        {folder_ / "missing.fbx", 0, "Unexpected file type"},
        {Copy(fbx, "scene.obj"), 2, "Unexpected file type"},
        {Copy("errors/handmade_header_only_8000_ascii.fbx", "future.fbx"), 0,
         "Unexpected file type"},
        {scripted_, 15, nullptr},
    };
    // One importer goes through all cases, so each Initialize also has to replace the name, format
    // and status left by the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importer_->Initialize(c.name.c_str(), -1, nullptr), c.message == nullptr)
            << importer_->Status().Message();
        // The format is kept even when the opening fails: scene.obj is recognised as 2, a listed
        // format that makes no reader. Missing and unknown extensions fall back to 0.
        EXPECT_EQ(importer_->FileFormat(), c.format);
        EXPECT_STREQ(importer_->FileName().Text(), c.name.c_str());
        if (c.message != nullptr) {
            EXPECT_EQ(importer_->Status().Code(), 1);
            EXPECT_STREQ(importer_->Status().Message(), c.message);
        } else {
            EXPECT_TRUE(importer_->Status().Succeeded());
        }
    }
    // An explicit format is taken as given.
    EXPECT_TRUE(importer_->Initialize(scripted_.c_str(), 15, nullptr));
    EXPECT_FALSE(importer_->Initialize(scripted_.c_str(), 0, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "Unexpected file type");
    EXPECT_FALSE(importer_->Initialize(scripted_.c_str(), 99, nullptr));
}

TEST_F(ImporterTest, ImportersAreMadeInAManagerOrAContainer) {
    // The flag the readers of the older layouts leave on the objects they
    // make is not an importer's.
    EXPECT_FALSE(importer_->TestObjectFlag(FbxObject::kFlagLegacyReader));
    EXPECT_EQ(importer_->FileFormat(), -1);
    FbxDocument* container = FbxDocument::Create(manager_, "Container");
    FbxImporter* inside = FbxImporter::CreateIn(container, "Inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->OwningManager(), manager_);
    EXPECT_EQ(FbxImporter::CreateIn(nullptr, "None"), nullptr);
    FbxIOBase* bare = FbxIOBase::Create(manager_, "Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->Initialize("any.fbx", 5, nullptr));
    EXPECT_STREQ(bare->FileName().Text(), "any.fbx");
    EXPECT_EQ(bare->DetectReaderFormat("x.DAE"), 4);
    // An unknown extension falls back to 0, the native writer, rather than to -1.
    EXPECT_EQ(bare->DetectWriterFormat("x.unknown"), 0);
}

TEST_F(ImporterTest, AnFbxFileOpensWithTheReaderOfItsVersion) {
    const std::string path = Copy("ok/handmade_header_only_7700_ascii.fbx", "model.fbx");
    ASSERT_TRUE(importer_->Initialize(path.c_str(), -1, nullptr));
    int major = 0, minor = 0, revision = 0;
    importer_->FileVersion(&major, &minor, &revision);
    // The three parts are folded into one number, so 7.7.0 gives 7 * 100 + 7 * 10 + 0 = 770.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 770);
    EXPECT_TRUE(importer_->IsNativeFormat());
    EXPECT_TRUE(importer_->HasNativeExtension());
    // A file of nothing but its header reads into an empty scene.
    FbxScene* scene = FbxScene::Create(manager_, "originalScene");
    EXPECT_TRUE(importer_->Import(scene)) << importer_->Status().Message();
    EXPECT_EQ(scene->RootNode()->ChildCount(), 0);
    EXPECT_EQ(importer_->TakeCount(), 0);
    ASSERT_NE(scene->DocumentInfo(), nullptr);
    EXPECT_STREQ(scene->DocumentInfo()->srcDocumentUrl.GetString().Text(),
                 FbxPathUtil::Clean(path.c_str()).Text());
}

TEST_F(ImporterTest, TheDeclarationsOfTheFileAreKept) {
    script_.major = 3;
    script_.timeMode = 6;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    int major = 0, minor = 9, revision = 9;
    importer_->FileVersion(&major, &minor, &revision);
    // The reader says 3.1.0, yet the importer reports 5.0.0. The nines show that minor and
    // revision are written too.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 500);
    FbxAxisConvention axis;
    FbxUnitScale unit;
    EXPECT_FALSE(importer_->AxisAndUnit(nullptr, &unit));
    ASSERT_TRUE(importer_->AxisAndUnit(&axis, &unit));
    EXPECT_TRUE(axis == FbxAxisConvention(3, 1, 0));
    EXPECT_TRUE(unit == FbxUnitScale(2.54, 1.0));
    int mode = 0;
    EXPECT_TRUE(importer_->FileTimeMode(&mode));
    EXPECT_EQ(mode, 6);
    FbxTypeCountList counts;
    ASSERT_TRUE(importer_->TypeCounts(&counts));
    EXPECT_EQ(counts.Count(), 2);
    EXPECT_FALSE(importer_->TypeCounts(nullptr));
    EXPECT_EQ(importer_->ProgressReport().Total(), 5.0f);

    // No time mode, no counts: the out value is left alone, the total is 0.
    script_.timeMode = 0;
    script_.counts = false;
    script_.major = 7;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    // The scripted reader writes its 0 and answers false, so 42 survives only if the importer
    // keeps that 0 to itself.
    mode = 42;
    EXPECT_FALSE(importer_->FileTimeMode(&mode));
    EXPECT_EQ(mode, 42);
    EXPECT_EQ(importer_->ProgressReport().Total(), 0.0f);
    EXPECT_TRUE(importer_->AxisAndUnit(&axis, &unit));

    // A reader of the FBX family that reports a version above 7.
    script_.major = 8;
    EXPECT_FALSE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    EXPECT_EQ(importer_->Status().Code(), 6);
    EXPECT_STREQ(importer_->Status().Message(), "FBX File version 8 is not supported in this product");
    // This fails only when the call succeeds with an axis other than (2, 2, 0), such as the (3, 1,
    // 0) of the earlier opening. Either a refusal or (2, 2, 0) is accepted.
    EXPECT_FALSE(importer_->AxisAndUnit(&axis, &unit) && !(axis == FbxAxisConvention(2, 2, 0)));
}

TEST_F(ImporterTest, SettingsAreMadeOnceAndBorrowedWhenGiven) {
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    FbxIOSettings* own = importer_->AttachedSettings();
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->NameText(), "IOSRoot");
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    // A second opening without given settings keeps the object made by the first, so options set
    // on it in between are not lost.
    EXPECT_EQ(importer_->AttachedSettings(), own);
    importer_->UseIOSettings(nullptr);
    EXPECT_EQ(importer_->AttachedSettings(), nullptr);

    FbxIOSettings* given = FbxIOSettings::Create(manager_, "Caller");
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, given));
    EXPECT_EQ(importer_->AttachedSettings(), given);
    importer_->Dispose();
    importer_ = nullptr;
    // The caller's settings outlive the importer.
    EXPECT_TRUE(given->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Model", false));
    given->Dispose();
}

TEST_F(ImporterTest, TakesAreCollectedOncePerOpening) {
    // Asking before any opening gives empty answers and leaves an error in the status.
    EXPECT_EQ(importer_->TakeCount(), 0);
    EXPECT_STREQ(importer_->Status().Message(), "Uninitialized filename");
    EXPECT_EQ(importer_->TakeInfo(0), nullptr);
    EXPECT_STREQ(importer_->CurrentTakeName().Text(), "");
    EXPECT_EQ(importer_->SceneInfo(), nullptr);

    script_.takes = {"Walk", "Run"};
    script_.sceneInfo = true;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    ASSERT_EQ(importer_->TakeCount(), 2);
    EXPECT_STREQ(importer_->TakeInfo(0)->name.Text(), "Walk");
    EXPECT_STREQ(importer_->TakeInfo(1)->name.Text(), "Run");
    EXPECT_EQ(importer_->TakeInfo(-1), nullptr);
    EXPECT_EQ(importer_->TakeInfo(2), nullptr);
    // ReadOptions stored the last take's name in the settings, and this is where it comes back.
    EXPECT_STREQ(importer_->CurrentTakeName().Text(), "Run");
    ASSERT_NE(importer_->SceneInfo(), nullptr);
    EXPECT_STREQ(importer_->SceneInfo()->title.Text(), "From the file");

    script_.optionsSucceed = false;
    // The opening still succeeds, as the failing ReadOptions shows only when the takes are asked
    // for. The script still names two takes, but none are reported.
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    EXPECT_EQ(importer_->TakeCount(), 0);
    EXPECT_EQ(importer_->Status().Code(), 1);
    EXPECT_STREQ(importer_->Status().Message(), "Unknown error");
}

TEST_F(ImporterTest, AnImportFillsTheDocumentInformation) {
    script_.sceneInfo = true;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    // The name has to reach the current reader by the end of the import, where the script records
    // it.
    importer_->SetEntryName("media/folder");
    FbxDocument* document = FbxDocument::Create(manager_, "Target");
    document->AttachInfo(nullptr);
    ASSERT_TRUE(importer_->Import(document));
    EXPECT_EQ(script_.entryName, "media/folder");
    FbxDocumentInfo* info = document->DocumentInfo();
    ASSERT_NE(info, nullptr);
    // The file's scene information is copied whole, names included.
    EXPECT_STREQ(info->NameText(), "SceneInfo");
    EXPECT_STREQ(info->title.Text(), "From the file");
    EXPECT_STREQ(info->documentEmbeddedUrl.GetString().Text(), "C:/from/file.fbm");
    EXPECT_STREQ(info->srcDocumentUrl.GetString().Text(),
                 FbxPathUtil::Clean(scripted_.c_str()).Text());
    FbxCharString text;
    EXPECT_EQ(importer_->Progress(&text), 100.0f);
    EXPECT_STREQ(text.Text(), "");

    // A folder the document names already is kept.
    (void)info->documentEmbeddedUrl.SetString("D:/mine.fbm");
    ASSERT_TRUE(importer_->Import(document));
    EXPECT_STREQ(info->documentEmbeddedUrl.GetString().Text(), "D:/mine.fbm");
    EXPECT_EQ(script_.reads, 2);

    // A failed import still records where the document was read from.
    script_.readSucceeds = false;
    FbxDocument* other = FbxDocument::Create(manager_, "Other");
    ASSERT_NE(other->DocumentInfo(), nullptr);
    EXPECT_FALSE(importer_->Import(other));
    EXPECT_EQ(importer_->Status().Code(), 7);
    EXPECT_STREQ(other->DocumentInfo()->srcDocumentUrl.GetString().Text(),
                 FbxPathUtil::Clean(scripted_.c_str()).Text());
    EXPECT_FALSE(importer_->Import(nullptr));
}

TEST_F(ImporterTest, AnImportOnAWorkerIsPolledUntilItEnds) {
    bool result = true;
    EXPECT_FALSE(importer_->IsImporting(&result));
    // With no import to report on, the out value is left alone.
    EXPECT_TRUE(result);

    script_.blockRead = true;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    FbxDocument* document = FbxDocument::Create(manager_, "Target");
    ASSERT_TRUE(importer_->Import(document, true));
    while (!script_.reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(importer_->IsImporting(&result));
    EXPECT_FALSE(importer_->Import(document));  // one import at a time
    FbxCharString text;
    EXPECT_EQ(importer_->Progress(&text), 0.0f);
    script_.release = true;
    result = false;
    while (importer_->IsImporting(&result)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The call that first finds the worker finished delivers the outcome and clears it. The next
    // one finds nothing and leaves the preset false in place.
    EXPECT_TRUE(result);
    result = false;
    EXPECT_FALSE(importer_->IsImporting(&result));
    EXPECT_FALSE(result);
    EXPECT_EQ(script_.reads, 1);
    EXPECT_EQ(importer_->Progress(&text), 100.0f);
}

TEST_F(ImporterTest, InitializingWaitsForARunningImport) {
    script_.blockRead = true;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    FbxDocument* document = FbxDocument::Create(manager_, "Target");
    ASSERT_TRUE(importer_->Import(document, true));
    while (!script_.reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The release comes from another thread because Initialize below blocks this one until the
    // worker is done. The 20 milliseconds make it likely that it is already waiting by then.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        script_.release = true;
    });
    script_.blockRead = false;
    ASSERT_TRUE(importer_->Initialize(scripted_.c_str(), -1, nullptr));
    releaser.join();
    EXPECT_EQ(script_.reads, 1);
    bool result = false;
    EXPECT_FALSE(importer_->IsImporting(&result));
    // Initialize has waited the import out, so there is no outcome left to fetch and result stays
    // false.
    EXPECT_FALSE(result);
}

TEST_F(ImporterTest, AnImportAfterAFailedOpeningReopensByName) {
    // The opening fails but the name is kept, and Import opens it again once the file is there.
    ASSERT_FALSE(importer_->Initialize((folder_ / "gone.scr").c_str(), -1, nullptr));
    folder_.WriteFile("gone.scr", "now here");
    FbxDocument* document = FbxDocument::Create(manager_, "Target");
    // On the worker too: the reopening there must not wait for itself.
    ASSERT_TRUE(importer_->Import(document, true));
    bool result = false;
    while (importer_->IsImporting(&result)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(result);
    EXPECT_EQ(script_.reads, 1);
}

TEST_F(ImporterTest, FileObjectsAndStreamsNeedSomethingToRead) {
    EXPECT_FALSE(importer_->InitializeFromFile(nullptr, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "Uninitialized filename");
    EXPECT_FALSE(importer_->InitializeFromStream(nullptr, nullptr, -1, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "Uninitialized filename");

    std::vector<unsigned char> bytes;
    testing::VectorStream stream(&bytes);
    // The stream names no reader of its own.
    EXPECT_FALSE(importer_->InitializeFromStream(&stream, nullptr, -1, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "Unexpected file type");
    // With -1 the format would have to come from the stream, so the id is given here.
    ASSERT_TRUE(importer_->InitializeFromStream(&stream, nullptr, scriptedId_, nullptr));
    EXPECT_EQ(importer_->Stream(), &stream);
    script_.streams = false;
    EXPECT_FALSE(importer_->InitializeFromStream(&stream, nullptr, scriptedId_, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "Reader doesn't support streams");
}

TEST_F(ImporterTest, OpeningAndImportingSurviveEveryFailedAllocation) {
    // Made before the loop so that the passes borrow the same settings and a failed allocation
    // does not hit their creation.
    FbxIOSettings* settings = FbxIOSettings::Create(manager_, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    const std::string path = Copy("ok/handmade_header_only_5800_ascii.fbx", "model.fbx");
    testing::ForEachFailedAllocation([&] {
        FbxImporter* importer = FbxImporter::Create(manager_, "Importer");
        if (importer == nullptr) return;
        // The scene may be null when its allocation fails; Import then has to refuse it instead of
        // using it.
        FbxScene* scene = FbxScene::Create(manager_, "Scene");
        if (importer->Initialize(path.c_str(), -1, settings)) {
            int major = 0;
            importer->FileVersion(&major, nullptr, nullptr);
            EXPECT_EQ(major, 5);
            // Fails cleanly or reads the empty document.
            (void)importer->Import(scene);
        } else {
            // A failed opening has to leave an error behind, even if memory ran out on the way.
            EXPECT_FALSE(importer->Status().Succeeded());
        }
        // Each pass disposes of what it made, or the objects would pile up in the shared manager.
        importer->Dispose();
        if (scene != nullptr) scene->Dispose();
    });
    settings->Dispose();
}

TEST_F(ImporterTest, CodecPassesGoThroughATemporaryFbx5Reader) {
    EXPECT_FALSE(importer_->ReadHeaderFromCodec(nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "File not created");
    EXPECT_FALSE(importer_->ReadDocumentFromCodec(nullptr, nullptr));
    EXPECT_STREQ(importer_->Status().Message(), "File not created");

    // The codec gets a status of its own, so the messages checked below come from the importer.
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(codec.OpenFileForRead(DataPath("ok/handmade_header_only_5800_ascii.fbx").c_str()));
    FbxScene* scene = FbxScene::Create(manager_, "Embedded");
    FbxDocument* document = FbxDocument::Create(manager_, "NotAScene");
    // Only a scene can take a document of these files.
    for (FbxDocument* target : std::vector<FbxDocument*>{document, nullptr}) {
        // Both refusals must leave the codec usable, as the scene below is read from the same one.
        EXPECT_FALSE(importer_->ReadDocumentFromCodec(target, &codec));
        EXPECT_STREQ(importer_->Status().Message(), "Unknown error");
    }
    EXPECT_TRUE(importer_->ReadDocumentFromCodec(scene, &codec)) << importer_->Status().Message();
    EXPECT_TRUE(importer_->ReadHeaderFromCodec(&codec));
}

}  // namespace
}  // namespace rezida
