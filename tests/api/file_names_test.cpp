// File names through the twelve exported functions: names of a great many
// folders, the temporary folder that holds a model's embedded media when
// the media folder beside it is a plain file or a link, and links found in
// the media folder under the names of embedded files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/strings/path_util.h"
#include "hostile_names.h"
#include "model_files.h"
#include "rezida.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

namespace fs = std::filesystem;
namespace t = rezida::testing;
namespace hostile = rezida::testing::hostile;

// Writes small FBX files into scratch folders, loads them through the exported functions and
// checks what the load did to memory and disk. One test bounds the bytes requested for names of
// very many folders. The TemporaryMediaFolderTest cases block the media folder beside the model
// and follow the temporary folder used instead, from load to finalize. The last test plants links
// in the media folder and expects embedded files to replace them.
constexpr std::uint64_t kMiB = 1024 * 1024;
// One second in FBX time units, used for key times and the length of the take.
constexpr std::int64_t kSecond = 46186158000;

TEST(FileNamesTest, NamesOfManyFoldersLoadWithBoundedAllocation) {
    const t::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"texture_7400_ascii.fbx", hostile::TextureOfManyFolders(20000)},
        {"video_7400_ascii.fbx", hostile::VideoOfManyFolders(20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.WriteFile(c.name, c.text);
        // The counter runs across tests, so only its growth during this load is compared.
        const std::uint64_t before = t::CountingHooks::BytesRequested();
        RezidaModel* handle = nullptr;
        EXPECT_EQ(rezidaInitialize(path.c_str(), &handle), REZIDA_OK);
        // With 20000 folders, copying the path anew up to each folder would take some 400 million
        // bytes even at two characters a folder, far above the 16777216 allowed here. Handling the
        // name in one pass stays below.
        EXPECT_LE(t::CountingHooks::BytesRequested() - before, 16 * kMiB);
        rezidaFinalize(handle);
    }
}

// A file of one take that embeds one image.
t::ModelSpec AnimationWithMedia() {
    t::ModelSpec model;
    model.AddNode(20, "Bone", "LimbNode", 0, {t::LclTranslation(0, 0, 2)});
    // The keys at 0 and one second move x from 0 to 6, while y stays 0 and z stays 2 as in the
    // node's own translation.
    model.AddTranslationCurves(500, 20, {0, kSecond}, {{0.0f, 6.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}});
    model.AddTakes({"Take 001"}, kSecond);
    model.objects.push_back(t::Object(
        "Video", 40, "Video::Wood", "Clip",
        {t::Properties70({t::P("Path", "KString", "XRefUrl", "", {t::S("C:/art/wood.png")})}),
         t::R("RelativeFilename", {t::S("wood.png")}), t::R("Content", {t::Raw{"PIXELS"}})}));
    // Id 0 is the root of an FBX 7 document, so the video hangs on the scene itself and not on a
    // texture.
    model.Connect(40, 0);
    return model;
}

// Points the library's temporary folder at an empty one of the test's own, so that whatever a load
// creates there can be listed, and writes the model to load. Each test first puts something in the
// place of model.fbm, then calls LoadRepeatedly().
class TemporaryMediaFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ready());
        ASSERT_TRUE(t::MakeFolder(temp));
        FbxPathUtil::SetTempOverride((temp + "/").c_str());
        std::string message;
        ASSERT_TRUE(t::WriteFbx(model, AnimationWithMedia().File(), &message)) << message;
    }
    // The override is set through a static function and would outlive this fixture, whose scratch
    // folder it names.
    void TearDown() override { FbxPathUtil::SetTempOverride(nullptr); }

    // The folders in the temporary folder, each with the files it holds.
    std::vector<std::vector<std::string>> TemporaryFolders() const {
        std::vector<std::vector<std::string>> folders;
        for (const auto& entry : fs::directory_iterator(t::ScratchFolder::PathOf(temp))) {
            // rfind with position 0 matches only at the start, so this checks the prefix. The rest
            // of the name varies and is not compared.
            EXPECT_EQ(t::TextOf(entry.path().filename()).rfind("model.fbm-", 0), 0u);
            folders.push_back(t::ScratchFolder::FilesBelow(t::TextOf(entry.path())));
        }
        return folders;
    }

    // One rezidaInitialize and three rezidaLoadAnimation of the model, twice
    // over: while a handle lives its media lie in one temporary folder, and
    // none is left once it is finalized.
    void LoadRepeatedly() {
        // One folder holding one file. The same value is expected before and after the animations
        // are loaded, as these read the same file with the same embedded image and must not add a
        // folder of their own.
        const std::vector<std::vector<std::string>> one = {{"wood.png"}};
        // The second run shows that the first left nothing behind that changes the outcome.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            RezidaModel* handle = nullptr;
            ASSERT_EQ(rezidaInitialize(model.c_str(), &handle), REZIDA_OK);
            EXPECT_EQ(TemporaryFolders(), one);
            for (int slot = 0; slot < 3; ++slot) {
                EXPECT_EQ(rezidaLoadAnimation(handle, slot, model.c_str()), REZIDA_OK);
            }
            EXPECT_EQ(TemporaryFolders(), one);
            // The folder's full name is not known here, so it is taken from the listing.
            const fs::path media = fs::directory_iterator(t::ScratchFolder::PathOf(temp))->path();
            EXPECT_EQ(t::ScratchFolder::ReadFile(media / "wood.png"), "PIXELS");
            rezidaFinalize(handle);
            EXPECT_TRUE(TemporaryFolders().empty());
        }
    }

    // Must stay the first member: the two paths below are initialized from it, and members are
    // initialized in order of declaration.
    t::ScratchFolder folder;
    const std::string temp = folder / "temp";
    const std::string model = folder / "model.fbx";
};

TEST_F(TemporaryMediaFolderTest, AMediaFolderThatIsAPlainFile) {
    // The file takes the name that the media folder of model.fbx would have, so no folder can be
    // made there.
    folder.WriteFile("model.fbm", "not a folder");
    LoadRepeatedly();
    EXPECT_EQ(t::ScratchFolder::ReadFile(folder / "model.fbm"), "not a folder");
}

TEST_F(TemporaryMediaFolderTest, AMediaFolderThatIsALink) {
    // Kept empty, so that any file written through the link would show up in it.
    const std::string elsewhere = folder / "elsewhere";
    ASSERT_TRUE(t::MakeFolder(elsewhere));
    if (!t::MakeLink(elsewhere, folder / "model.fbm")) {
        GTEST_SKIP() << "the system makes no symbolic links for this process";
    }
    LoadRepeatedly();
    // Nothing was written through the link, nor removed.
    EXPECT_TRUE(t::ScratchFolder::FilesBelow(elsewhere).empty());
    EXPECT_TRUE(fs::is_symlink(t::ScratchFolder::PathOf(folder / "model.fbm")));
}

// The ways a file embeds a file, each here embedding "victim.png" and
// "dangling.png": the "Embedding" section and videos of FBX 7, videos of
// FBX 6 and the "Media" section of FBX 5.
t::Rec EmbeddingEntry(const char* name) {
    return t::R("File", {}, {t::R("Filename", {t::S(name)}),
                             t::R("Content", {t::I(6)}, {t::R("BinaryData", {t::Raw{"PIXELS"}})})});
}

t::FileDescription Fbx7Embedding() {
    t::ModelSpec model;
    // One name has folders and the other has none; both are expected in the media folder under the
    // last part of the name.
    model.others.push_back(t::R("Embedding", {},
                                {EmbeddingEntry("C:/art/victim.png"), EmbeddingEntry("dangling.png")}));
    return model.File();
}

t::FileDescription Fbx7Videos() {
    t::ModelSpec model;
    std::int64_t id = 40;
    for (const char* name : {"victim.png", "dangling.png"}) {
        model.objects.push_back(t::Object(
            "Video", id, std::string("Video::") + name, "Clip",
            {t::Properties70({t::P("Path", "KString", "XRefUrl", "", {t::S(name)})}),
             t::R("RelativeFilename", {t::S(name)}), t::R("Content", {t::Raw{"PIXELS"}})}));
        // The id moves on only after the connection, so the object and its connection share it: 40
        // for the first video, 41 for the second.
        model.Connect(id++, 0);
    }
    return model.File();
}

// Same as t::R() but with the block flag set, as the FBX 6 and FBX 5 builders below need for
// several of their records.
t::Rec BlockRecord(const char* name, std::vector<t::Value> values, std::vector<t::Rec> children) {
    t::Rec record = t::R(name, std::move(values), std::move(children));
    record.block = true;
    return record;
}

t::FileDescription Fbx6Videos() {
    std::vector<t::Rec> videos;
    for (const char* name : {"victim.png", "dangling.png"}) {
        videos.push_back(BlockRecord(
            "Video", {t::S((std::string("Video::") + name).c_str()), t::S("Clip")},
            {BlockRecord("Properties60", {},
                         {t::R("Property", {t::S("Path"), t::S("KString"), t::S(""), t::S(name)})}),
             t::R("RelativeFilename", {t::S(name)}), t::R("Content", {t::Raw{"PIXELS"}})}));
    }
    t::FileDescription file;
    file.version = 6100;
    // The count of 2 under "Definitions" stands for the two videos made above and has to follow
    // that list.
    file.records = {
        t::R("Definitions", {}, {t::R("Version", {t::I(100)}),
                                 t::R("ObjectType", {t::S("Video")}, {t::R("Count", {t::I(2)})})}),
        BlockRecord("Objects", {}, std::move(videos))};
    return file;
}

t::FileDescription Fbx5Media() {
    std::vector<t::Rec> clips;
    for (const char* name : {"victim.png", "dangling.png"}) {
        clips.push_back(BlockRecord("Video", {t::S((std::string("Video::") + name).c_str())},
                                    {t::R("Type", {t::S("Clip")}), t::R("Filename", {t::S(name)}),
                                     t::R("Content", {t::Raw{"PIXELS"}})}));
    }
    t::FileDescription file;
    file.version = 5800;
    // The outer "Video" block is a container; the clips inside it are records of the same name.
    file.records = {t::R("Media", {}, {BlockRecord("Video", {}, std::move(clips))})};
    return file;
}

TEST(EmbeddedFilesTest, LinksInTheMediaFolderAreReplacedNeverWrittenThrough) {
    const t::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const struct {
        const char* name;
        t::FileDescription file;
    } roads[] = {
        {"fbx7_embedding", Fbx7Embedding()},
        {"fbx7_videos", Fbx7Videos()},
        {"fbx6_videos", Fbx6Videos()},
        {"fbx5_media", Fbx5Media()},
    };
    for (const auto& road : roads) {
        // Each of the four forms is written as binary and as ASCII, so there are eight loads, each
        // in a folder of its own.
        for (const bool binary : {true, false}) {
            const std::string name = std::string(road.name) + (binary ? "_binary" : "_ascii");
            SCOPED_TRACE(name);
            const std::string here = folder / name;
            const std::string media = here + "/model.fbm";
            ASSERT_TRUE(t::MakeFolder(here));
            ASSERT_TRUE(t::MakeFolder(media));
            const std::string victim = folder.WriteFile(name + "/victim.txt", "keep me");
            const std::string pointedAt = here + "/made.png";
            // The two links catch different mistakes. Writing through the first would overwrite
            // victim.txt; writing through the second, whose target does not exist, would create
            // made.png.
            if (!t::MakeLink(victim, media + "/victim.png") ||
                !t::MakeLink(pointedAt, media + "/dangling.png")) {
                GTEST_SKIP() << "the system makes no symbolic links for this process";
            }
            t::FileDescription file = road.file;
            file.binary = binary;
            std::string message;
            ASSERT_TRUE(t::WriteFbx(here + "/model.fbx", file, &message)) << message;

            RezidaModel* handle = nullptr;
            EXPECT_EQ(rezidaInitialize((here + "/model.fbx").c_str(), &handle), REZIDA_OK);
            // Finalized before the checks, so they also show that files extracted into a real
            // media folder stay there, unlike those in a temporary folder.
            rezidaFinalize(handle);

            EXPECT_EQ(t::ScratchFolder::ReadFile(victim), "keep me");
            // symlink_status does not follow links, so even a dangling link left at this path
            // would count as existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(t::ScratchFolder::PathOf(pointedAt))));
            // Each link gave way to the content, and nothing else was left.
            for (const char* written : {"/victim.png", "/dangling.png"}) {
                EXPECT_FALSE(fs::is_symlink(t::ScratchFolder::PathOf(media + written))) << written;
                EXPECT_EQ(t::ScratchFolder::ReadFile(media + written), "PIXELS") << written;
            }
            // The full listing also rules out leftovers under other names, such as a partly
            // written file.
            EXPECT_EQ(t::ScratchFolder::FilesBelow(here),
                      (std::vector<std::string>{"model.fbm/dangling.png", "model.fbm/victim.png",
                                                "model.fbx", "victim.txt"}));
        }
    }
}

}  // namespace
}  // namespace rezida
