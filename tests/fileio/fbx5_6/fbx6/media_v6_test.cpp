// Videos, thumbnails, caches and containers of FBX 6 files, embedded
// content, the precomputed files of stereo cameras, the relinking of file
// names and the texture file-name pass after the objects.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/embedded_media.h"
#include "geometry/cache/cache.h"
#include "object/properties/property_ref.h"
#include "scene/documents/container.h"
#include "scene/documents/thumbnail.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/video.h"

namespace rezida::testing {
namespace {

namespace fs = std::filesystem;
using Fbx6Test = Fbx7Test;

constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// Builds one Video record with Path inside its Properties60 block. The other fields, such as
// RelativeFilename and Content, are siblings of that block, not properties in it, so callers pass
// them separately.
Rec Video(const char* fullName, const char* path, std::vector<Rec> fields) {
    std::vector<Rec> children = {Props60({Prop("Path", "KString", "", {S(path)})})};
    // The extra fields follow the property block in the order given, so Path comes before Content
    // in the written file.
    children.insert(children.end(), fields.begin(), fields.end());
    return Obj("Video", fullName, "Clip", std::move(children));
}

// Covers three ways a video gets its file name: from its own content, from a file found through
// its relative name, and unchanged when neither applies. The second half repeats the import with
// extraction switched off.
TEST_F(Fbx6Test, VideosExtractTheirContentAndFindMissingFilesBesideTheFile) {
    fs::create_directories(folder / "textures");
    (void)folder.WriteFile("textures/a.png", "beside");
    // Embedded carries content, Beside has none but its relative name leads to the textures/a.png
    // just written, and Old has neither. Old also has Version 100 where Embedded has 101, which
    // decides whether OriginalFilename is taken.
    const FileDescription fileDesc = Fbx6(
        {Type("Video")},
        {Video("Video::Embedded", "C:/art/stone.png",
               {R("UseMipMap", {I(1)}), R("Version", {I(101)}), R("OriginalFormat", {I(1)}),
                R("OriginalFilename", {S("C:/art/original.png")}),
                R("RelativeFilename", {S("stone.png")}), R("Content", {Raw{"PIXELS"}})}),
         Video("Video::Beside", "/missing/a.png", {R("RelativeFilename", {S("textures/a.png")})}),
         Video("Video::Old", "/missing/old.png",
               {R("Version", {I(100)}), R("OriginalFilename", {S("ignored")})})});
    // The callback runs once for the ASCII and once for the binary file written from the same
    // description. A failing ASSERT inside it leaves only the lambda, so the code after this call
    // still runs.
    ForBothForms("videos", fileDesc, [&](FbxScene& scene) {
        auto* embedded = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Embedded"));
        ASSERT_NE(embedded, nullptr);
        EXPECT_TRUE(embedded->UseMipMap());
        EXPECT_TRUE(embedded->OriginalFormat());
        EXPECT_STREQ(embedded->OriginalFilename(), "C:/art/original.png");
        // The name is expected to change from C:/art/stone.png to stone.png inside a folder ending
        // in .fbm. The folder's own name differs between the two forms, so only its extension is
        // compared.
        const fs::path extracted(embedded->FileName().Text());
        EXPECT_EQ(extracted.filename(), "stone.png");
        EXPECT_EQ(extracted.parent_path().extension(), ".fbm");
        EXPECT_EQ(ScratchFolder::ReadFile(extracted.string()), "PIXELS");
        // The relative name is relinked too: it starts at the media folder, not at the stone.png
        // that the file gave.
        EXPECT_EQ(std::string(embedded->RelativeFileName()),
                  testing::NormalPath(extracted.parent_path().filename().string() + "/stone.png"));

        auto* beside = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Beside"));
        ASSERT_NE(beside, nullptr);
        // /missing/a.png is replaced by the full path of the file that textures/a.png names, seen
        // from the folder of the FBX file.
        EXPECT_EQ(std::string(beside->FileName().Text()),
                  testing::NormalPath(folder / "textures/a.png"));

        auto* old = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Old"));
        ASSERT_NE(old, nullptr);
        // The field is present in the record, but at Version 100 its value must not reach the
        // video.
        EXPECT_STRNE(old->OriginalFilename(), "ignored");
        EXPECT_STREQ(old->FileName().Text(), "/missing/old.png");
    });

    // With the extraction option off nothing is written and nothing relinked.
    const ScratchFolder other;
    // A second scratch folder keeps the media folders extracted above out of the exact file
    // listing below.
    fs::create_directories(other / "textures");
    (void)other.WriteFile("textures/a.png", "beside");
    std::string message;
    FileDescription off = fileDesc;
    ASSERT_TRUE(WriteFbx(other / "off.fbx", off, &message)) << message;
    ASSERT_TRUE(Open(other / "off.fbx"));
    // Set after Open and before Import, so that it is in force when the objects are read.
    ASSERT_TRUE(Settings()->SetBoolOption(kExtractOption, false));
    FbxScene* scene = FbxScene::Create(manager, "off");
    ASSERT_TRUE(importer->Import(scene));
    // The list must match exactly, so a media folder holding even one file would fail here.
    EXPECT_EQ(ScratchFolder::FilesBelow(other.Path()), (std::vector<std::string>{"off.fbx", "textures/a.png"}));
    auto* embedded = dynamic_cast<FbxVideo*>(SourceNamed(*scene, "Embedded"));
    ASSERT_NE(embedded, nullptr);
    EXPECT_STREQ(embedded->FileName().Text(), "C:/art/stone.png");
    auto* beside = dynamic_cast<FbxVideo*>(SourceNamed(*scene, "Beside"));
    ASSERT_NE(beside, nullptr);
    // The file does exist at textures/a.png, so keeping the missing name shows that the option
    // governs relinking as well as writing.
    EXPECT_STREQ(beside->FileName().Text(), "/missing/a.png");
}

// Names from a hostile file: content goes into the media folder under a
// base name or nowhere, and template names make folders and files only
// from plain base names.
TEST_F(Fbx6Test, HostileContentAndTemplateNamesWriteNothingOutsideTheMediaFolder) {
    // The two extends entries pair by position with the contents that follow: UP belongs to
    // ../../up.escape and BASE to base.shape.
    const std::string templates =
        "<templates><template><extends template=\"../../up.escape\"/>"
        "<extends template=\"base.shape\"/></template></templates>";
    // The first Content is the template text itself, and each later one belongs to the next
    // extends entry. A refused entry must still use up its content, or UP would end up in the file
    // meant for BASE.
    const auto container = [&](const char* fullName, const char* templateName) {
        return Obj("Container", fullName, "",
                   {Props60({Prop("templateName", "KString", "", {S(templateName)})}),
                    R("Content", {Raw{templates}}), R("Content", {Raw{"UP"}}),
                    R("Content", {Raw{"BASE"}})});
    };
    // The first three paths reduce to a plain base name: climb.png, drive.png and share.png, with
    // slash and backslash both ending a folder part. Dots and Control leave no usable name. Of the
    // template names, lib.shapes.box becomes folders lib and shapes and file box.template, while a
    // slash or an empty part between dots rules a name out.
    const FileDescription fileDesc = Fbx6(
        {Type("Video"), Type("Container")},
        {Video("Video::Climb", "../../../climb.png", {R("Content", {Raw{"CLIMB"}})}),
         Video("Video::Drive", "C:\\evil\\..\\drive.png", {R("Content", {Raw{"DRIVE"}})}),
         Video("Video::Share", "\\\\server\\share\\share.png", {R("Content", {Raw{"SHARE"}})}),
         Video("Video::Dots", "..", {R("Content", {Raw{"DOTS"}})}),
         Video("Video::Control", "bad\x01.png", {R("Content", {Raw{"CTRL"}})}),
         container("Container::Good", "lib.shapes.box"),
         container("Container::Escape", "../../escape"),
         container("Container::Slash", "lib/../../x.box"),
         container("Container::Empty", "lib..box")});
    // Only the videos that get a file are looked up here. What happens to Dots and Control shows
    // in the folder listing after the loop.
    ForBothForms("hostile", fileDesc, [&](FbxScene& scene) {
        for (const char* name : {"Climb", "Drive", "Share"}) {
            auto* video = dynamic_cast<FbxVideo*>(SourceNamed(scene, name));
            ASSERT_NE(video, nullptr) << name;
        }
        auto* good = dynamic_cast<FbxContainer*>(SourceNamed(scene, "Good"));
        ASSERT_NE(good, nullptr);
        const std::string templatePath =
            good->Property(FbxContainer::Prop::kTemplatePath).GetString().Text();
        EXPECT_TRUE(
            templatePath.ends_with(testing::NormalPath("templates/lib/shapes") + "/box.template"))
            << templatePath;
        EXPECT_EQ(ScratchFolder::ReadFile(templatePath), templates);
        // The container itself is still imported when its template name is refused; only its
        // template path stays empty.
        auto* escape = dynamic_cast<FbxContainer*>(SourceNamed(scene, "Escape"));
        ASSERT_NE(escape, nullptr);
        EXPECT_EQ(escape->Property(FbxContainer::Prop::kTemplatePath).GetString(), FbxCharString());
    });
    // Only the two files read and their media folders hold anything.
    const std::vector<std::string> expected = {
        "hostile_ascii.fbm/climb.png",
        "hostile_ascii.fbm/drive.png",
        "hostile_ascii.fbm/share.png",
        "hostile_ascii.fbm/templates/base/shape.template",
        "hostile_ascii.fbm/templates/lib/shapes/box.template",
        "hostile_ascii.fbx",
        "hostile_binary.fbm/climb.png",
        "hostile_binary.fbm/drive.png",
        "hostile_binary.fbm/share.png",
        "hostile_binary.fbm/templates/base/shape.template",
        "hostile_binary.fbm/templates/lib/shapes/box.template",
        "hostile_binary.fbx",
    };
    // Both sides are complete sorted lists, so an extra file beside the media folders fails as
    // surely as a missing one inside them.
    EXPECT_EQ(ScratchFolder::FilesBelow(folder.Path()), expected);
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "hostile_binary.fbm/climb.png"), "CLIMB");
    // Shows that the contents stayed in step with their entries after the refused first one.
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "hostile_binary.fbm/templates/base/shape.template"),
              "BASE");
}

// The first content with a given file name lands in the media folder itself. Later ones with the
// same name go to subfolders 1, 2 and 3, while other.png clashes with nothing and needs no
// subfolder.
TEST_F(Fbx6Test, ContentsSharingAFileNameTakeNumberedFoldersAndLeaveNoOther) {
    // The empty content fails to extract: it keeps no folder of its own.
    const FileDescription fileDesc = Fbx6(
        {Type("Video")},
        {Video("Video::A", "a/tex.png", {R("Content", {Raw{"A"}})}),
         Video("Video::B", "b/tex.png", {R("Content", {Raw{"B"}})}),
         Video("Video::C", "c/tex.png", {R("Content", {Raw{"C"}})}),
         Video("Video::D", "d/tex.png", {R("Content", {Raw{"D"}})}),
         Video("Video::Empty", "e/tex.png", {R("Content", {Raw{""}})}),
         Video("Video::Other", "o/other.png", {R("Content", {Raw{"O"}})})});
    // Nothing in the scenes is checked; the import is run for the files it leaves behind.
    ForBothForms("same", fileDesc, [&](FbxScene&) {});
    for (const char* form : {"same_ascii.fbm", "same_binary.fbm"}) {
        std::vector<std::string> entries;
        // The recursive walk lists folders as well as files, so an empty folder 4 left by the
        // failed content would show up as an entry.
        for (const auto& entry : fs::recursive_directory_iterator(folder / form)) {
            entries.push_back(fs::relative(entry.path(), folder / form).generic_string());
        }
        // Directory iteration has no fixed order, so the entries are sorted before they are
        // compared.
        std::sort(entries.begin(), entries.end());
        const std::vector<std::string> expected = {"1", "1/tex.png", "2", "2/tex.png", "3",
                                                   "3/tex.png", "other.png", "tex.png"};
        EXPECT_EQ(entries, expected) << form;
        const fs::path media = folder / form;
        // The numbering follows the order of the videos in the file: A keeps the plain name, and
        // B, C and D take 1, 2 and 3.
        EXPECT_EQ(ScratchFolder::ReadFile((media / "tex.png").string()), "A");
        EXPECT_EQ(ScratchFolder::ReadFile((media / "1/tex.png").string()), "B");
        EXPECT_EQ(ScratchFolder::ReadFile((media / "2/tex.png").string()), "C");
        EXPECT_EQ(ScratchFolder::ReadFile((media / "3/tex.png").string()), "D");
    }
}

TEST_F(Fbx6Test, ThumbnailsTakeOneValuePerByteUpToTheirSize) {
    // Small declares size 64 but supplies only three data values, which leaves most of its image
    // unfilled. None has data but size 0.
    const FileDescription fileDesc = Fbx6(
        {Type("Thumbnail")},
        {Obj("Thumbnail", "Thumbnail::Small", "",
             {R("Version", {I(100)}), R("Format", {I(0)}), R("Size", {I(64)}),
              R("ImageEncoding", {I(0)}), R("ImageData", {I(7), I(8), I(9)})}),
         Obj("Thumbnail", "Thumbnail::None", "", {R("Size", {I(0)}), R("ImageData", {I(1)})})});
    ForBothForms("thumbnails", fileDesc, [&](FbxScene& scene) {
        auto* small = dynamic_cast<FbxThumbnail*>(SourceNamed(scene, "Small"));
        ASSERT_NE(small, nullptr);
        // 64 by 64 pixels at three bytes each make 12288 bytes. The buffer length follows from the
        // size, not from the three values given. This is an ASSERT because the reads below rely on
        // it.
        ASSERT_EQ(small->ByteSize(), 64 * 64 * 3);
        const std::uint8_t* pixels = small->PixelBuffer();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], 7);
        EXPECT_EQ(pixels[2], 9);
        // The first byte past the supplied values reads as zero, so the rest of the buffer must be
        // cleared and not left undefined.
        EXPECT_EQ(pixels[3], 0);
        // A thumbnail without a size keeps no image, but stays.
        auto* none = dynamic_cast<FbxThumbnail*>(SourceNamed(scene, "None"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->SizeCode(), 0);
    });
}

TEST_F(Fbx6Test, CachesFindTheirFileBesideTheModelAndRecordItsFolder) {
    (void)folder.WriteFile("anim.pc2", "x");
    // Takes the relative name first and the absolute one second, the same order in which FileNames
    // hands them back.
    const auto cache = [](const char* name, const char* relative, const char* absolute) {
        return Obj("Cache", name, "",
                   {Props60({Prop("CacheFileName", "KString", "", {S(relative)}),
                             Prop("CacheAbsoluteFileName", "KString", "", {S(absolute)})})});
    };
    // Neither absolute path is expected to exist. Only anim.pc2 was written beside the FBX file,
    // so Moved can be found again and Lost cannot.
    const FileDescription fileDesc = Fbx6(
        {Type("Cache")}, {cache("Cache::Moved", "anim.pc2", "/other/machine/anim.pc2"),
                          cache("Cache::Lost", "lost.pc2", "/other/machine/lost.pc2")});
    ForBothForms("caches", fileDesc, [&](FbxScene& scene) {
        auto* moved = dynamic_cast<FbxCache*>(SourceNamed(scene, "Moved"));
        auto* lost = dynamic_cast<FbxCache*>(SourceNamed(scene, "Lost"));
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(lost, nullptr);
        FbxCharString relative;
        FbxCharString absolute;
        moved->FileNames(relative, absolute);
        EXPECT_STREQ(relative.Text(), "anim.pc2");
        // Compared as paths, not strings, so that a different separator style does not matter.
        EXPECT_EQ(fs::path(absolute.Text()), fs::path(folder / "anim.pc2"));
        EXPECT_EQ(fs::path(moved->ModelFolder()), fs::path(folder.Path()));
        // The same two strings are filled again. With no file to find, the absolute name stays as
        // the file wrote it.
        lost->FileNames(relative, absolute);
        EXPECT_STREQ(absolute.Text(), "/other/machine/lost.pc2");
    });
}

// Only binary files carry a stereo camera's precomputed file.
TEST_F(Fbx6Test, StereoCamerasOfBinaryFilesExtractTheirPrecomputedFile) {
    const FileDescription fileDesc = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Rig", "CameraStereo",
             {Props60({Prop("PrecompFileName", "KString", "", {S("C:/rigs/rig.precomp")}),
                       Prop("RelativePrecompFileName", "KString", "", {S("rig.precomp")})}),
              R("PrecompFileContent", {Raw{"RIG"}})})});
    ForBothForms("stereo", fileDesc, [&](FbxScene& scene) {
        auto* node = dynamic_cast<FbxNode*>(SourceNamed(scene, "Rig"));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->NodeAttribute(), nullptr);
        // The camera keeps the names it read.
        EXPECT_EQ(node->NodeAttribute()->PropertyByName("PrecompFileName").GetString(),
                  FbxCharString("C:/rigs/rig.precomp"));
    });
    // Checked after both imports, because the two forms differ: the same description yields a file
    // from the binary form and none from the ASCII one.
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "stereo_binary.fbm/rig.precomp"), "RIG");
    EXPECT_FALSE(fs::exists(folder / "stereo_ascii.fbm/rig.precomp"));
}

TEST_F(Fbx6Test, TextureFileNamesAreCleanedAndLightsTakeTheFileOfTheirMedia) {
    // Lamp names Clip and Gobo has Video::Clip as its media, so the two are matched by the part
    // after the prefix. No such video object is in the file, and the lamp stands before the
    // texture, so the match cannot be made while the lamp is being read.
    const FileDescription fileDesc = Fbx6(
        {Type("Model"), Type("Texture")},
        {Obj("Model", "Model::Lamp", "Light",
             {Props60({Prop("FileName", "KString", "", {S("Clip")})})}),
         Obj("Texture", "Texture::Gobo", "",
             {R("FileName", {S("/art/./gobos/../gobo.png")}), R("Media", {S("Video::Clip")})})});
    ForBothForms("texture_names", fileDesc, [&](FbxScene& scene) {
        auto* texture = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Gobo"));
        ASSERT_NE(texture, nullptr);
        // The single dot is dropped and gobos/.. cancels out, which turns /art/./gobos/../gobo.png
        // into /art/gobo.png.
        EXPECT_EQ(texture->FileName(), testing::NormalPath("/art/gobo.png"));
        // The relative name is the cleaned name seen from the file's folder.
        const fs::path relative = fs::path(folder.Path()) / texture->RelativeFileName();
        // ("/art" lies on the drive of the folder where paths have drives.)
        EXPECT_EQ(relative.lexically_normal(),
                  fs::path(testing::TextOf(fs::path(folder.Path()).root_name()) + "/art/gobo.png"));
        auto* lamp = dynamic_cast<FbxNode*>(SourceNamed(scene, "Lamp"));
        ASSERT_NE(lamp, nullptr);
        auto* light = dynamic_cast<FbxLight*>(lamp->NodeAttribute());
        ASSERT_NE(light, nullptr);
        // The light ends up with the texture's cleaned file name in place of Clip.
        EXPECT_EQ(light->PropertyByName("FileName").GetString().Text(),
                  testing::NormalPath("/art/gobo.png"));
    });

    // With the texture option off the names stay as written.
    ASSERT_TRUE(Open(Write("texture_names_off.fbx", fileDesc)));
    ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Texture", false));
    FbxScene* scene = FbxScene::Create(manager, "off");
    ASSERT_TRUE(importer->Import(scene));
    auto* texture = dynamic_cast<FbxFileTexture*>(SourceNamed(*scene, "Gobo"));
    ASSERT_NE(texture, nullptr);
    // The dot parts are still there, so the option turns off the cleaning of the name.
    EXPECT_STREQ(texture->FileName(), "/art/./gobos/../gobo.png");
}

// Relinking tests for a file only where that touches a local file alone.
TEST(EmbeddedMedia, ShareAndDeviceNamesAreNeverProbed) {
    // Device names count in any part of the path, in either case and with any extension, as
    // con.png and LPT1.txt show. A colon is accepted only in a leading drive such as C:, which is
    // why a stream suffix and a later C: fail. Doubled slashes, dot parts and a trailing slash
    // inside a local path do no harm.
    const struct {
        const char* path;
        bool probeable;
    } cases[] = {
        {"/tmp/a.png", true},
        {"textures/a.png", true},
        {"C:/art/a.png", true},
        {"../a.png", true},
        {"", false},
        {"//server/share/a.png", false},
        {"\\\\server\\share\\a.png", false},
        {"\\\\?\\C:\\a.png", false},
        {"\\\\.\\COM1", false},
        {"/tmp/NUL", false},
        {"C:/art/con.png", false},
        {"textures/LPT1.txt/a.png", false},
        {"C:/art/a.png:stream", false},
        // Only a leading part may be a drive.
        {"C:", true},
        {"x/C:/a.png", false},
        {"::/a.png", false},
        {"a//./../b/", true},
    };
    for (const auto& c : cases) {
        // Printing the path identifies the failing row, and EXPECT lets the remaining rows run.
        EXPECT_EQ(FbxIsProbeablePath(c.path), c.probeable) << c.path;
    }
}

// The embedded images of real FBX 6 files land in the media folder of a
// copy, and the videos and textures name the written files.
TEST_F(Fbx6Test, RealFilesExtractTheirMediaBesideTheCopy) {
    // Each row gives a file and the number of videos it embeds. A byte size can be set only for a
    // file whose extracted images all have that size.
    const struct {
        const char* name;
        int videos;
        std::uintmax_t firstBytes;  // 0: not looked at
    } cases[] = {
        {"legacy_textured_cube_embedded_6100_binary.fbx", 6, 0},
        {"legacy_textured_d20_embedded_6100_binary.fbx", 1, 3090},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = folder / c.name;
        // Media is written beside the file that is read, so importing a copy keeps the test data
        // folder unchanged.
        fs::copy_file(DataPath(std::string("ok/") + c.name), copy);
        FbxScene* scene = Import(copy);
        ASSERT_NE(scene, nullptr) << StatusText();
        const fs::path media = fs::path(copy).replace_extension(".fbm");
        ASSERT_EQ(scene->VideoCount(), c.videos);
        int files = 0;
        for (const auto& entry : fs::directory_iterator(media)) {
            // The walk does not descend, and folders are not counted. The total therefore matches
            // only if each video has its own file directly in the media folder, with none moved to
            // a numbered subfolder.
            if (entry.is_regular_file()) ++files;
            if (c.firstBytes != 0) {
                // Applied to each entry, which suits the d20 file with its single image of 3090
                // bytes.
                EXPECT_EQ(entry.file_size(), c.firstBytes);
            }
        }
        EXPECT_EQ(files, c.videos);
        for (int i = 0; i < scene->VideoCount(); ++i) {
            const auto* video = scene->VideoAt<FbxVideo>(i);
            ASSERT_NE(video, nullptr);
            // The video must point straight into the media folder of the copy, not at the path
            // stored in the file.
            EXPECT_EQ(fs::path(video->FileName().Text()).parent_path(), media);
            EXPECT_TRUE(fs::exists(video->FileName().Text()));
        }
        for (int i = 0; i < scene->TextureCount(); ++i) {
            const auto* texture = scene->TextureAt<FbxFileTexture>(i);
            ASSERT_NE(texture, nullptr);
            // Each texture names a file written or one of the file's names.
            EXPECT_NE(std::string(texture->FileName()), "");
        }
    }
    // A texture whose file is nowhere keeps the name written.
    FbxScene* scene = Import(DataPath("ok/legacy_textured_cube_6100_ascii.fbx"));
    ASSERT_NE(scene, nullptr) << StatusText();
    // Guards the access to index 0 below.
    ASSERT_EQ(scene->TextureCount(), 1);
    EXPECT_STREQ(scene->TextureAt<FbxFileTexture>(0)->FileName(), "C:/art/textures/tiny_clouds.png");
}

}  // namespace
}  // namespace rezida::testing
