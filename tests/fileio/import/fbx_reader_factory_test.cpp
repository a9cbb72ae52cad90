#include "fileio/import/fbx_reader_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec/vector_stream.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/importer.h"
#include "fileio/import/type_count_list.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "foundation/files/disk_file.h"
#include "foundation/files/memory_file.h"
#include "foundation/memory/memory_hooks.h"
#include "import/import_test_support.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::DataPath;
using testing::ImportTest;
using testing::ScratchFolder;

enum class Kind { kNone, kV5, kV6, kV7 };

Kind KindOf(FbxFileReader* reader) {
    if (reader == nullptr) return Kind::kNone;
    if (dynamic_cast<FbxReaderV7*>(reader) != nullptr) return Kind::kV7;
    if (dynamic_cast<FbxReaderV6*>(reader) != nullptr) return Kind::kV6;
    if (dynamic_cast<FbxReaderV5*>(reader) != nullptr) return Kind::kV5;
    return Kind::kNone;
}

struct FileCase {
    const char* file;
    Kind kind;
    int major;
};

const FileCase kFiles[] = {
    {"ok/handmade_header_only_5800_ascii.fbx", Kind::kV5, 5},
    {"ok/handmade_header_only_6100_ascii.fbx", Kind::kV6, 6},
    {"ok/handmade_header_only_7400_ascii.fbx", Kind::kV7, 7},
    {"ok/handmade_header_only_7700_ascii.fbx", Kind::kV7, 7},
    {"ok/modeller_cube_7400_binary.fbx", Kind::kV7, 7},
    {"ok/reencoded_cube_7500_binary.fbx", Kind::kV7, 7},
    {"errors/handmade_header_only_8000_ascii.fbx", Kind::kNone, 0},
    {"ok/no_such_file.fbx", Kind::kNone, 0},
};

// The importer's open flags: the global settings, the counts of the file's
// definitions, each read at the opening or not.
struct OpenFlagsCase {
    bool globalSettings, objectCounts;
};
constexpr OpenFlagsCase kOpenFlagsCases[] = {
    {false, true}, {true, false}, {true, true}, {false, false}};

class FbxReaderFactoryTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        importer_ = FbxImporter::Create(manager_, "Importer");
        ASSERT_NE(importer_, nullptr);
    }

    // The factory's choice for an importer that names the file.
    Kind ChooseByName(const std::string& path) {
        importer_->FbxIOBase::Initialize(path.c_str(), 0, nullptr);
        FbxFileReader* reader = CreateFbxReader(manager_, importer_, 0, 0);
        const Kind kind = KindOf(reader);
        FbxDelete(reader);
        return kind;
    }

    // The importer initialized on the named file with the open flags of a
    // case; false, with a failure reported, when it does not initialize.
    ::testing::AssertionResult InitializeWith(const OpenFlagsCase& c, const std::string& path) {
        importer_->SetReadGlobalSettingsOnOpen(c.globalSettings);
        importer_->SetReadObjectCountsOnOpen(c.objectCounts);
        if (!importer_->Initialize(path.c_str(), -1, nullptr) || !importer_->Status().Succeeded()) {
            return ::testing::AssertionFailure() << importer_->Status().Message();
        }
        return ::testing::AssertionSuccess();
    }

    FbxImporter* importer_ = nullptr;
};

TEST_F(FbxReaderFactoryTest, TheReaderFollowsTheMajorVersionOfANamedFile) {
    for (const FileCase& c : kFiles) {
        EXPECT_EQ(ChooseByName(DataPath(c.file)), c.kind) << c.file;
    }
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    EXPECT_EQ(ChooseByName(folder.WriteFile("text.fbx", "not an FBX file at all\n")), Kind::kNone);
    // Nothing to read: the FBX 7 reader, without probing.
    importer_->FbxIOBase::Initialize("", 0, nullptr);
    FbxFileReader* reader = CreateFbxReader(manager_, importer_, 0, 0);
    EXPECT_EQ(KindOf(reader), Kind::kV7);
    FbxDelete(reader);
    EXPECT_EQ(CreateFbxReader(manager_, nullptr, 0, 0), nullptr);
}

TEST_F(FbxReaderFactoryTest, FileObjectsAndStreamsChooseAsTheirNameWould) {
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.file);
        const testing::Bytes bytes = testing::ReadFixture(c.file);
        if (bytes.empty()) continue;

        auto* block = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(bytes.size()));
        ASSERT_NE(block, nullptr);
        std::copy(bytes.begin(), bytes.end(), block);
        auto* file = FbxNew<FbxMemoryFile>();
        ASSERT_TRUE(file->AttachBlock(block, bytes.size()));
        const bool fromFile = importer_->InitializeFromFile(file, nullptr);
        EXPECT_EQ(fromFile, c.kind != Kind::kNone) << importer_->Status().Message();
        int major = -1;
        importer_->FileVersion(&major, nullptr, nullptr);
        EXPECT_EQ(major, c.major);
        importer_->Initialize("", -1, nullptr);  // releases the file object
        FbxMemoryHooks::Release(block);

        std::vector<unsigned char> copy(bytes.begin(), bytes.end());
        testing::VectorStream stream(&copy);
        EXPECT_EQ(importer_->InitializeFromStream(&stream, nullptr, 0, nullptr),
                  c.kind != Kind::kNone);
        importer_->FileVersion(&major, nullptr, nullptr);
        EXPECT_EQ(major, c.major);
        importer_->Initialize("", -1, nullptr);  // the reader lets go of the stream
    }
}

// An importer that opens a named file takes the factory's probe of the
// chosen kind as its reader, already open: whatever open flags the importer
// holds, it must stand as a fresh reader opened with them would (the counts
// of the file's definitions are read at the opening only when asked for; the
// FBX 7 reader reads the global settings either way), and the header record must still hold what every probe wrote (the FBX 5
// probe reads the "OtherFlags" of an FBX 7 file, which the FBX 7 reader
// does not copy).
TEST_F(FbxReaderFactoryTest, AnImporterHoldsWhatAFreshReaderOfTheFileWouldDeclare) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("flags.fbx", R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
	Creator: "Rezida tests"
	OtherFlags:  {
		FlagPLE: 1
		FlagIOPlugin: 1
	}
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "TimeMode", "enum", "", "",6
	}
}
Definitions:  {
	Version: 100
	Count: 3
	ObjectType: "Model" {
		Count: 2
	}
	ObjectType: "Geometry" {
		Count: 1
	}
}
)");
    for (const OpenFlagsCase& c : kOpenFlagsCases) {
        SCOPED_TRACE(::testing::Message() << c.globalSettings << c.objectCounts);
        ASSERT_TRUE(InitializeWith(c, path));
        int mode = 0;
        EXPECT_TRUE(importer_->FileTimeMode(&mode));
        EXPECT_EQ(mode, 6);
        FbxTypeCountList counts;
        EXPECT_TRUE(importer_->TypeCounts(&counts));
        EXPECT_EQ(counts.Count(), c.objectCounts ? 2 : 0);
        EXPECT_EQ(importer_->ProgressReport().Total(), c.objectCounts ? 3.0f : 0.0f);
        const FbxFileHeaderRecord& header = *importer_->FileHeaderInfo();
        EXPECT_EQ(header.fbx_version, 7400);
        EXPECT_STREQ(header.creator.Text(), "Rezida tests");
        EXPECT_TRUE(header.ple_flag);
        EXPECT_TRUE(header.plugin_flag);
        // Importing reads the file the reader holds open.
        FbxScene* scene = FbxScene::Create(manager_, "Scene");
        EXPECT_TRUE(importer_->Import(scene)) << importer_->Status().Message();
        scene->Dispose();
    }
}

// The FBX 5 probe opens an FBX 6 file as the FBX 6 reader would, and that
// reader takes the open file over instead of opening it again: what the
// importer declares must be what a fresh FBX 6 reader of the file declares
// with the same open flags.
TEST_F(FbxReaderFactoryTest, AnFbx6ReaderTakesOverTheFileTheProbeOpened) {
    const std::string path = DataPath("ok/legacy_textured_cube_6100_ascii.fbx");
    for (const OpenFlagsCase& c : kOpenFlagsCases) {
        SCOPED_TRACE(::testing::Message() << c.globalSettings << c.objectCounts);
        ASSERT_TRUE(InitializeWith(c, path));

        FbxResult status;
        FbxReaderV6 fresh(manager_, nullptr, 0, &status);
        const int flags = (c.globalSettings ? FbxFileReader::kReadGlobalSettings : 0) |
                          (c.objectCounts ? FbxFileReader::kReadObjectCounts : 0);
        ASSERT_TRUE(fresh.OpenFile(path.c_str(), flags));
        int mode = 0, freshMode = 0;
        EXPECT_EQ(importer_->FileTimeMode(&mode), fresh.FileTimeMode(&freshMode));
        EXPECT_EQ(mode, freshMode);
        FbxTypeCountList counts, freshCounts;
        (void)importer_->TypeCounts(&counts);
        EXPECT_EQ(fresh.GetTypeCounts(&freshCounts), c.objectCounts);
        ASSERT_EQ(counts.Count(), freshCounts.Count());
        for (int i = 0; i < counts.Count(); ++i) {
            FbxCharString type, freshType;
            int count = 0, freshCount = 0;
            ASSERT_TRUE(counts.EntryAt(i, &type, &count));
            ASSERT_TRUE(freshCounts.EntryAt(i, &freshType, &freshCount));
            EXPECT_STREQ(type.Text(), freshType.Text());
            EXPECT_EQ(count, freshCount);
        }
        EXPECT_EQ(counts.Count() > 0, c.objectCounts);
        int major = 0, minor = 0;
        importer_->FileVersion(&major, &minor, nullptr);
        EXPECT_EQ(major * 10 + minor, 61);
        EXPECT_EQ(importer_->FileHeaderInfo()->fbx_version, 6100);

        FbxScene* scene = FbxScene::Create(manager_, "Scene");
        EXPECT_TRUE(importer_->Import(scene)) << importer_->Status().Message();
        EXPECT_GT(scene->RootNode()->DirectChildCount(), 0);
        scene->Dispose();
    }
}

// A file is taken over only from a reader that opened it as the taker
// would, and only for the name it was opened by.
TEST_F(FbxReaderFactoryTest, AnOpenFileIsTakenOverOnlyAsTheTakerWouldOpenIt) {
    FbxResult status;
    const std::string v6File = DataPath("ok/legacy_textured_cube_6100_ascii.fbx");
    const std::string v5File = DataPath("ok/handmade_header_only_5800_ascii.fbx");

    FbxReaderV5 opener(manager_, importer_, 0, &status);
    ASSERT_TRUE(opener.FileOpen(v6File.c_str()));
    // The FBX 7 reader opens files in another codec mode.
    FbxReaderV7 v7(manager_, importer_, 0, &status);
    EXPECT_FALSE(v7.TakeOpenedFile(opener, v6File.c_str()));
    EXPECT_TRUE(opener.IsFileOpen());

    FbxReaderV6 taker(manager_, importer_, 0, &status);
    ASSERT_TRUE(taker.TakeOpenedFile(opener, v6File.c_str()));
    EXPECT_FALSE(opener.IsFileOpen());
    EXPECT_FALSE(taker.IsFileOpen());
    // Nothing left to take.
    EXPECT_FALSE(FbxReaderV6(manager_, importer_, 0, &status).TakeOpenedFile(opener, v6File.c_str()));
    // Another name is opened for itself.
    ASSERT_TRUE(taker.FileOpen(v5File.c_str()));
    int major = 0;
    EXPECT_TRUE(taker.FileVersion(&major, nullptr, nullptr));
    EXPECT_EQ(major, 5);

    ASSERT_TRUE(opener.FileOpen(v6File.c_str()));
    ASSERT_TRUE(taker.FileClose());
    ASSERT_TRUE(taker.TakeOpenedFile(opener, v6File.c_str()));
    ASSERT_TRUE(taker.FileOpen(v6File.c_str()));
    EXPECT_TRUE(taker.FileVersion(&major, nullptr, nullptr));
    EXPECT_EQ(major, 6);
    // A reader dropped with a file taken and never opened lets it go.
    ASSERT_TRUE(opener.FileOpen(v6File.c_str()));
    FbxReaderV6 dropped(manager_, importer_, 0, &status);
    EXPECT_TRUE(dropped.TakeOpenedFile(opener, v6File.c_str()));
}

TEST_F(FbxReaderFactoryTest, TheFbxReadersOpenTheirFilesAndRefuseWhatTheyCannotRead) {
    FbxResult status;
    struct Case {
        const char* file;
        bool v5, v6, v7;
    } cases[] = {
        {"ok/handmade_header_only_5800_ascii.fbx", true, true, true},
        {"ok/handmade_header_only_6100_ascii.fbx", true, true, true},
        {"ok/handmade_header_only_7400_ascii.fbx", false, false, true},
        {"errors/handmade_header_only_8000_ascii.fbx", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = DataPath(c.file);
        FbxReaderV5 v5(manager_, importer_, 0, &status);
        FbxReaderV6 v6(manager_, importer_, 0, &status);
        FbxReaderV7 v7(manager_, importer_, 0, &status);
        EXPECT_EQ(v5.FileOpen(path.c_str()), c.v5);
        EXPECT_EQ(v6.FileOpen(path.c_str()), c.v6);
        EXPECT_EQ(v7.FileOpen(path.c_str()), c.v7);
        if (!c.v7) {
            EXPECT_EQ(status.Code(), FbxResult::kUnsupportedFileVersion);
            EXPECT_STREQ(status.Message(), "FBX file version 8.0.0 is not supported in this product");
        }
        EXPECT_EQ(v7.IsFileOpen(), c.v7);
        EXPECT_TRUE(v5.SupportsStreams() && v6.SupportsStreams() && v7.SupportsStreams());
        EXPECT_EQ(v5.FileKind(), 0);
    }
    FbxReaderV7 reader(manager_, importer_, 0, &status);
    ASSERT_TRUE(reader.FileOpen(DataPath("ok/modeller_cube_7400_binary.fbx").c_str()));
    int major = 0, minor = 0, revision = 0;
    EXPECT_TRUE(reader.FileVersion(&major, &minor, &revision));
    EXPECT_EQ(major * 100 + minor * 10 + revision, 740);
    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.IsFileOpen());
    EXPECT_FALSE(reader.FileVersion(&major, &minor, &revision));
    EXPECT_FALSE(reader.FileClose());
}

TEST_F(FbxReaderFactoryTest, TheFbx5ReaderReadsAHeaderOnlyFileButNoMissingDocument) {
    FbxResult status;
    FbxReaderV5 reader(manager_, importer_, 0, &status);
    ASSERT_TRUE(reader.FileOpen(DataPath("ok/handmade_header_only_5800_ascii.fbx").c_str()));
    EXPECT_TRUE(reader.ReadOptions(true));
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_STREQ(status.Message(), "Invalid document handle");
}

TEST_F(FbxReaderFactoryTest, ReadersTakeTheImportersSettingsAndHeaderRecord) {
    ASSERT_TRUE(importer_->Initialize(DataPath("ok/handmade_header_only_6100_ascii.fbx").c_str(),
                                      -1, nullptr));
    FbxCharString camera, mode;
    double width = 0.0, height = 0.0;
    ASSERT_TRUE(importer_->RenderResolution(&camera, &mode, &width, &height));
    EXPECT_STREQ(camera.Text(), "Producer Perspective");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);
    EXPECT_EQ(importer_->FileHeaderInfo()->fbx_version, 6100);

    // The FBX 7 reader keeps a resolution with both sizes and a mode name.
    ASSERT_TRUE(importer_->Initialize(DataPath("ok/handmade_header_only_7400_ascii.fbx").c_str(),
                                      -1, nullptr));
    ASSERT_TRUE(importer_->RenderResolution(&camera, &mode, &width, &height));
    EXPECT_STREQ(mode.Text(), "Window size");
    EXPECT_EQ(importer_->FileHeaderInfo()->fbx_version, 7400);
}

}  // namespace
}  // namespace rezida
