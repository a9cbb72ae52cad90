// File names through the twelve exported functions: names of a great many
// folders, and the temporary folder that holds a model's embedded media when
// the media folder beside it is a plain file or a link.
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

constexpr std::uint64_t kMiB = 1024 * 1024;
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
        const std::uint64_t before = t::CountingHooks::BytesRequested();
        RezidaModel* handle = nullptr;
        EXPECT_EQ(rezidaInitialize(path.c_str(), &handle), REZIDA_OK);
        EXPECT_LE(t::CountingHooks::BytesRequested() - before, 16 * kMiB);
        rezidaFinalize(handle);
    }
}

// A file of one take that embeds one image.
t::ModelSpec AnimationWithMedia() {
    t::ModelSpec model;
    model.AddNode(20, "Bone", "LimbNode", 0, {t::LclTranslation(0, 0, 2)});
    model.AddTranslationCurves(500, 20, {0, kSecond}, {{0.0f, 6.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}});
    model.AddTakes({"Take 001"}, kSecond);
    model.objects.push_back(t::Object(
        "Video", 40, "Video::Wood", "Clip",
        {t::Properties70({t::P("Path", "KString", "XRefUrl", "", {t::S("C:/art/wood.png")})}),
         t::R("RelativeFilename", {t::S("wood.png")}), t::R("Content", {t::Raw{"PIXELS"}})}));
    model.Connect(40, 0);
    return model;
}

class TemporaryMediaFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ready());
        ASSERT_TRUE(t::MakeFolder(temp));
        FbxPathUtil::SetTempOverride((temp + "/").c_str());
        std::string message;
        ASSERT_TRUE(t::WriteFbx(model, AnimationWithMedia().File(), &message)) << message;
    }
    void TearDown() override { FbxPathUtil::SetTempOverride(nullptr); }

    // The folders in the temporary folder, each with the files it holds.
    std::vector<std::vector<std::string>> TemporaryFolders() const {
        std::vector<std::vector<std::string>> folders;
        for (const auto& entry : fs::directory_iterator(t::ScratchFolder::PathOf(temp))) {
            EXPECT_EQ(t::TextOf(entry.path().filename()).rfind("model.fbm-", 0), 0u);
            folders.push_back(t::ScratchFolder::FilesBelow(t::TextOf(entry.path())));
        }
        return folders;
    }

    // One rezidaInitialize and three rezidaLoadAnimation of the model, twice
    // over: while a handle lives its media lie in one temporary folder, and
    // none is left once it is finalized.
    void LoadRepeatedly() {
        const std::vector<std::vector<std::string>> one = {{"wood.png"}};
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            RezidaModel* handle = nullptr;
            ASSERT_EQ(rezidaInitialize(model.c_str(), &handle), REZIDA_OK);
            EXPECT_EQ(TemporaryFolders(), one);
            for (int slot = 0; slot < 3; ++slot) {
                EXPECT_EQ(rezidaLoadAnimation(handle, slot, model.c_str()), REZIDA_OK);
            }
            EXPECT_EQ(TemporaryFolders(), one);
            const fs::path media = fs::directory_iterator(t::ScratchFolder::PathOf(temp))->path();
            EXPECT_EQ(t::ScratchFolder::ReadFile(media / "wood.png"), "PIXELS");
            rezidaFinalize(handle);
            EXPECT_TRUE(TemporaryFolders().empty());
        }
    }

    t::ScratchFolder folder;
    const std::string temp = folder / "temp";
    const std::string model = folder / "model.fbx";
};

TEST_F(TemporaryMediaFolderTest, AMediaFolderThatIsAPlainFile) {
    folder.WriteFile("model.fbm", "not a folder");
    LoadRepeatedly();
    EXPECT_EQ(t::ScratchFolder::ReadFile(folder / "model.fbm"), "not a folder");
}

TEST_F(TemporaryMediaFolderTest, AMediaFolderThatIsALink) {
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

}  // namespace
}  // namespace rezida
