// The media of older-layout FBX 5 files: the clips of "Media", their
// embedded content written into the media folder, and the textures, camera
// backgrounds and lights that take the files of the clips they name.
#include <filesystem>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "object/properties/property_ref.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"
#include "support/counting_hooks.h"
#include "v5_reader_on_file.h"

namespace rezida::testing {
namespace {

namespace fs = std::filesystem;
using Fbx5MediaTest = Fbx7Test;

// Full path of the import option that the extraction test switches off after opening the file and
// before opening its section.
constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// Builds one "Video" record. "Type" goes in ahead of the caller's fields, so a table entry gives
// its type once, as an argument, and not in its field list.
Rec Clip(const char* fullName, const char* type, std::vector<Rec> fields) {
    fields.insert(fields.begin(), R("Type", {S(type)}));
    Rec clip = R("Video", {S(fullName)}, std::move(fields));
    clip.block = true;
    return clip;
}

// An older-layout file whose "Media" section lists the clips; with
// "Definitions" the same file is of the newer layout.
FileDescription MediaFile(std::vector<Rec> clips, bool definitions = false) {
    // The version stays 5800 in both cases. Only the added "Definitions" record makes the codec
    // report the newer layout, which OnlyTheOlderLayoutListsClips asserts before it relies on it.
    FileDescription fileDesc;
    fileDesc.version = 5800;
    Rec video = R("Video", {}, std::move(clips));
    video.block = true;
    fileDesc.records = {R("Media", {}, {video})};
    if (definitions) fileDesc.records.push_back(R("Definitions", {}, {R("Version", {I(100)})}));
    return fileDesc;
}

// The scene of the test: textures, a camera and a light naming media.
struct MediaUsers {
    // Owns the scene for the length of a test. The destructor disposes of it, so an ASSERT that
    // returns early still releases the scene and the objects created in it.
    explicit MediaUsers(FbxObjectManager* manager) : scene(FbxScene::Create(manager, "scene")) {}
    ~MediaUsers() { scene->Dispose(); }
    // The clip name serves as both the object name and the media name. An empty `relative` stands
    // for a texture without a relative name of its own, so only its clip can supply the file.
    FbxFileTexture* Texture(const char* media, const char* relative = "") {
        FbxFileTexture* texture = FbxFileTexture::CreateIn(scene, media);
        texture->StoreMediaName(media);
        (void)texture->StoreRelativeFileName(relative);
        return texture;
    }
    FbxScene* scene;
};

// Eight records with seven distinct names, because "Embedded" is listed twice. Together they cover
// content to extract, a file found through its relative name, files that do not exist, a type
// other than "Clip", and file names that point out of the folder by "..", or to a network share.
std::vector<Rec> HostileAndOrdinaryClips() {
    return {
        Clip("Video::Embedded", "Clip",
             {R("Filename", {S("C:/art/stone.png")}), R("RelativeFilename", {S("..\\stone.png")}),
              R("Content", {Raw{"PIXELS"}})}),
        // A name listed already is not read again.
        Clip("Video::Embedded", "Clip",
             {R("Filename", {S("C:/art/again.png")}), R("Content", {Raw{"AGAIN"}})}),
        Clip("Video::Beside", "Clip",
             {R("Filename", {S("/missing/a.png")}), R("RelativeFilename", {S("textures/a.png")})}),
        Clip("Video::Absent", "Clip", {R("Filename", {S("/missing/b.png")})}),
        Clip("Video::Relative", "Clip", {R("RelativeFilename", {S("textures/gone.png")})}),
        Clip("Video::Other", "Still", {R("Filename", {S("/x/still.png")})}),
        Clip("Video::Climb", "Clip",
             {R("Filename", {S("../../../climb.png")}), R("Content", {Raw{"CLIMB"}})}),
        Clip("Video::Share", "Clip",
             {R("Filename", {S("\\\\server\\share\\share.png")}), R("Content", {Raw{"SHARE"}})}),
    };
}

// Writes the same clips in binary and ASCII form, relinks a scene against each and compares every
// name taken. The file list at the end covers both passes at once.
TEST_F(Fbx5MediaTest, TexturesCamerasAndLightsTakeTheFilesOfTheirClips) {
    // Made once, before either file is read, because "Beside" and the texture with its own
    // relative name must find textures/a.png on disk in both passes.
    fs::create_directories(folder / "textures");
    (void)folder.WriteFile("textures/a.png", "beside");
    // Each form gets its own file name, so the two media folders stay apart and the second pass
    // cannot be satisfied by files the first one extracted.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription fileDesc = MediaFile(HostileAndOrdinaryClips());
        fileDesc.binary = binary;
        const std::string name = binary ? "media_binary" : "media_ascii";
        const std::string path = Write(name + ".fbx", fileDesc);
        // The media folder sits beside the file and swaps its extension: media_binary.fbx gives
        // media_binary.fbm.
        const fs::path media = fs::path(path).replace_extension(".fbm");
        V5ReaderOnFile file(manager, path);
        ASSERT_TRUE(file.Ready()) << file.Status().Message();
        // Eight records less the repeated "Embedded" give 7, so the "Still" clip is counted
        // although it yields no file name later. The fallback of -1 tells a count that was not
        // stored from a count of zero.
        EXPECT_EQ(file.Settings().GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Media_Count", -1),
                  7);
        ASSERT_TRUE(file.OpenSection());
        // Declared after `file`, so the scene is disposed of before the reader and its file are
        // destroyed.
        MediaUsers users(manager);
        FbxFileTexture* embedded = users.Texture("Embedded");
        FbxFileTexture* beside = users.Texture("Beside");
        FbxFileTexture* absent = users.Texture("Absent");
        // A texture of its own relative name is looked for there.
        FbxFileTexture* ownRelative = users.Texture("Absent", "textures/a.png");
        // This clip has a relative name only, and the file it names does not exist. The texture is
        // still expected to get that name resolved against the folder of the FBX file.
        FbxFileTexture* relative = users.Texture("Relative");
        FbxFileTexture* other = users.Texture("Other");
        FbxFileTexture* climb = users.Texture("Climb");
        auto* camera = FbxCamera::CreateIn(users.scene, "camera");
        // Both slots name the same clip, which can be found. The differing results below therefore
        // come from the slot and not from the clip.
        camera->StoreBackgroundMediaName("Beside");
        camera->StoreForegroundMediaName("Beside");
        auto* light = FbxLight::CreateIn(users.scene, "light");
        // The light keeps the clip's name in its "FileName" property, the same property that
        // relinking then overwrites with the file's path: "Absent" becomes /missing/b.png.
        ASSERT_TRUE(light->PropertyByName("FileName").SetString(FbxCharString("Absent")));

        ASSERT_TRUE(file.Reader().RelinkMedia(users.scene));
        // Relinked names are cleaned: they take the system's separator.
        const std::string stone = testing::TextOf(media) + "/stone.png";
        EXPECT_EQ(std::string(embedded->FileName()), testing::NormalPath(stone));
        // The relative name starts at the folder of the FBX file, so it keeps the media folder in
        // it: media_binary.fbm/stone.png.
        EXPECT_EQ(std::string(embedded->RelativeFileName()), testing::NormalPath(name + ".fbm/stone.png"));
        // Reading "PIXELS" and not "AGAIN" shows that the first clip of a repeated name wins and
        // that the second one's content does not overwrite it.
        EXPECT_EQ(ScratchFolder::ReadFile(stone), "PIXELS");
        // The absolute name /missing/a.png does not exist, so the clip's relative name is tried
        // next to the FBX file and found.
        EXPECT_EQ(std::string(beside->FileName()), testing::NormalPath(folder / "textures/a.png"));
        // Nothing exists under this name and the clip has no relative one to try, so the texture
        // keeps the absolute name as written.
        EXPECT_EQ(absent->FileName(), testing::NormalPath("/missing/b.png"));
        // The texture's own relative name leads to an existing file and beats the clip's
        // /missing/b.png. The texture `absent` names the same clip without it and ends with the
        // missing path.
        EXPECT_EQ(std::string(ownRelative->FileName()), testing::NormalPath(folder / "textures/a.png"));
        EXPECT_EQ(std::string(relative->FileName()), testing::NormalPath(folder / "textures/gone.png"));
        EXPECT_STREQ(other->FileName(), "");
        // Only the last part of ../../../climb.png is used, so the content goes straight into the
        // media folder.
        EXPECT_EQ(std::string(climb->FileName()), testing::NormalPath(testing::TextOf(media) + "/climb.png"));
        EXPECT_EQ(std::string(camera->BackgroundFileName()), testing::NormalPath(folder / "textures/a.png"));
        // Relinking fills the background name only. The foreground stays null although its media
        // name was stored as well.
        EXPECT_EQ(camera->ForegroundFileName(), nullptr);
        EXPECT_EQ(light->PropertyByName("FileName").GetString().Text(), testing::NormalPath("/missing/b.png"));
    }
    // Nothing lands outside the media folders.
    const std::vector<std::string> expected = {"media_ascii.fbm/climb.png",
                                               "media_ascii.fbm/share.png",
                                               "media_ascii.fbm/stone.png",
                                               "media_ascii.fbx",
                                               "media_binary.fbm/climb.png",
                                               "media_binary.fbm/share.png",
                                               "media_binary.fbm/stone.png",
                                               "media_binary.fbx",
                                               "textures/a.png"};
    // Compares names, number and order. share.png is there although no texture names its clip, so
    // extraction does not depend on users; again.png is missing because its clip was a repeat.
    EXPECT_EQ(ScratchFolder::FilesBelow(folder.Path()), expected);
}

// With extraction off, each texture takes its clip's absolute name untouched. Neither the disk nor
// any relative name changes the result.
TEST_F(Fbx5MediaTest, WithoutExtractionClipsStandForTheirFilesAsNamed) {
    fs::create_directories(folder / "textures");
    (void)folder.WriteFile("textures/a.png", "beside");
    const std::string path = Write("off.fbx", MediaFile(HostileAndOrdinaryClips()));
    V5ReaderOnFile file(manager, path);
    ASSERT_TRUE(file.Ready());
    // The option must be set between opening the file and opening its section, so that it is in
    // force when the clips are worked on.
    ASSERT_TRUE(file.Settings().SetBoolOption(kExtractOption, false));
    ASSERT_TRUE(file.OpenSection());
    MediaUsers users(manager);
    FbxFileTexture* embedded = users.Texture("Embedded");
    FbxFileTexture* beside = users.Texture("Beside");
    FbxFileTexture* ownRelative = users.Texture("Absent", "textures/a.png");
    ASSERT_TRUE(file.Reader().RelinkMedia(users.scene));
    EXPECT_EQ(embedded->FileName(), testing::NormalPath("C:/art/stone.png"));
    // textures/a.png exists beside the file here too, yet the clip's missing absolute name is
    // kept. With extraction on, the same clip resolves to the existing file.
    EXPECT_EQ(beside->FileName(), testing::NormalPath("/missing/a.png"));
    EXPECT_EQ(ownRelative->FileName(), testing::NormalPath("/missing/b.png"));
    // Only the FBX file and the texture written by the test remain, so no media folder was filled.
    EXPECT_EQ(ScratchFolder::FilesBelow(folder.Path()),
              (std::vector<std::string>{"off.fbx", "textures/a.png"}));
}

// The same clips in a file of the newer layout: relinking still succeeds, but it finds no clip for
// the texture and extracts nothing.
TEST_F(Fbx5MediaTest, OnlyTheOlderLayoutListsClips) {
    const std::string path = Write("newer.fbx", MediaFile(HostileAndOrdinaryClips(), true));
    V5ReaderOnFile file(manager, path);
    ASSERT_TRUE(file.Ready());
    // Checks the premise of the test. Were the file taken for the older layout, the empty results
    // below would have another cause.
    ASSERT_FALSE(file.Codec().IsOldLayout());
    ASSERT_TRUE(file.OpenSection());
    MediaUsers users(manager);
    FbxFileTexture* embedded = users.Texture("Embedded");
    ASSERT_TRUE(file.Reader().RelinkMedia(users.scene));
    EXPECT_STREQ(embedded->FileName(), "");
    EXPECT_FALSE(fs::exists(fs::path(path).replace_extension(".fbm")));
}

// Every allocation of a merge and a relink failing in turn ends cleanly,
// without a fault or a leak.
TEST_F(Fbx5MediaTest, FailedAllocationsInMergeAndRelinkEndCleanly) {
    // One clip with content is enough to bring both the extraction and the name lookup under the
    // failing allocations.
    const FileDescription fileDesc = MediaFile(
        {Clip("Video::Embedded", "Clip", {R("Filename", {S("a.png")}), R("Content", {Raw{"A"}})})});
    V5ReaderOnFile file(manager, Write("alloc.fbx", fileDesc));
    ASSERT_TRUE(file.Ready());
    ASSERT_TRUE(file.OpenSection());
    // Made outside the callback, so the scene itself exists in every round and only the work
    // inside is made to fail.
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    ForEachFailedAllocation([&] {
        // Two textures name the same clip, which gives the merge a pair to consider. Either may be
        // null when its own allocation is the one that fails, hence the check before its media
        // name is stored.
        for (const char* name : {"Embedded 1", "Embedded 2"}) {
            FbxFileTexture* texture = FbxFileTexture::CreateIn(scene, name);
            if (texture != nullptr) texture->StoreMediaName("Embedded");
        }
        file.Reader().MergeDuplicateTextures(scene);
        file.Reader().MergeDuplicateMaterials(scene);
        (void)file.Reader().RelinkMedia(scene);
        while (scene->TextureCount() > 0) scene->TextureAt<FbxObject>(0)->Dispose();
    });
    // Each round has already emptied the scene of textures, so rounds start alike and only the
    // scene is left to release.
    scene->Dispose();
}

// The embedded image of a real FBX 5.8 file lands in the media folder of a
// copy; the copy itself is not changed.
TEST_F(Fbx5MediaTest, TheEmbeddedImageOfARealFileLandsBesideTheCopy) {
    // The import runs on a copy because the media folder is created next to the file that is read,
    // which would otherwise be the test data folder.
    const std::string original = DataPath("ok/legacy_textured_cube_embedded_5800_binary.fbx");
    const std::string copy = folder / "cube.fbx";
    fs::copy_file(original, copy);
    FbxScene* scene = Import(copy);
    ASSERT_NE(scene, nullptr) << StatusText();
    const std::vector<std::string> files = ScratchFolder::FilesBelow(folder.Path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], "cube.fbx");
    // rfind with position 0 tests for a prefix only, so the extracted name may carry something
    // after ".png". The folder's file comes first in the list because "cube.fbm" sorts before
    // "cube.fbx".
    EXPECT_EQ(files[0].rfind("cube.fbm/tiny_clouds.png", 0), 0u) << files[0];
    const std::string image = ScratchFolder::ReadFile(folder / files[0]);
    EXPECT_EQ(image.size(), 2487u);
    // Skips the first byte of the PNG signature, which is not a printable character, and compares
    // the three letters after it.
    EXPECT_EQ(image.substr(1, 3), "PNG");
    EXPECT_EQ(ScratchFolder::ReadFile(copy), ScratchFolder::ReadFile(original));
}

}  // namespace
}  // namespace rezida::testing
