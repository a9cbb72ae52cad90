// Materials, file and layered textures, videos and thumbnails of "Objects".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "object/properties/property_ref.h"
#include "scene/documents/thumbnail.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"
#include "shading/textures/video.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Describes scenes holding materials, textures, videos or thumbnails as records, has them written
// and imported in both forms, and checks the objects that come out. The checks sit in a callback
// that runs once per form, so they must hold for either form and carry no state from one run to
// the next. Objects are mostly fetched by name from the scene's root. Touch makes real files in
// the test's folder, which must exist before the import because the reader looks for them on disk
// while it settles a texture's name.
void Touch(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary) << content;
}

// Two materials carry the same properties and differ only in name, id and version, so any
// difference between them after the import comes from the version: 101 is converted, 102 is not.
TEST_F(Fbx7Test, OlderMaterialsMoveTheirColoursToTheCurrentProperties) {
    const auto material = [](std::int64_t id, const char* name, int version) {
        return Object(
            "Material", id, std::string("Material::") + name, "Phong",
            {R("Version", {I(version)}),
             Properties70({P("Opacity", "double", "Number", "", {D(0.25)}),
                           P("Shininess", "double", "Number", "", {D(20)}),
                           P("Reflectivity", "double", "Number", "", {D(0.5)}),
                           P("Diffuse", "Vector3D", "Vector", "", {D(1), D(0.5), D(0)}),
                           P("Specular", "Vector3D", "Vector", "", {D(0), D(1), D(0)})})});
    };
    FileDescription fileDesc;
    // The materials are looked up later by "Old" and "Current", the names without the "Material::"
    // class prefix.
    fileDesc.records = SceneRecords({ObjectType("Material", 2)},
                                {material(20, "Old", 101), material(21, "Current", 102)});
    ForBothForms("older_materials", fileDesc, [&](FbxScene& scene) {
        FbxObject* old = SourceNamed(scene, "Old");
        // The cast also yields null when no object of that name was found, so this one check
        // guards every use of the pointer below.
        ASSERT_NE(dynamic_cast<FbxSurfacePhong*>(old), nullptr);
        // Opacity turns into its opposite: 1 - 0.25 = 0.75.
        EXPECT_EQ(old->PropertyByName("TransparencyFactor").GetDouble(), 0.75);
        // Shininess and reflectivity move over with their values unchanged, only under another
        // property name.
        EXPECT_EQ(old->PropertyByName("ShininessExponent").GetDouble(), 20.0);
        EXPECT_EQ(old->PropertyByName("ReflectionFactor").GetDouble(), 0.5);
        EXPECT_EQ(old->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(1, 0.5, 0));
        // The colour goes whole into DiffuseColor, so its factor must be 1: a smaller factor would
        // darken the colour the file wrote.
        EXPECT_EQ(old->PropertyByName("DiffuseFactor").GetDouble(), 1.0);
        EXPECT_EQ(old->PropertyByName("SpecularColor").GetVec3(), FbxVec3(0, 1, 0));
        // Colours the file did not write keep the class defaults.
        EXPECT_EQ(old->PropertyByName("EmissiveFactor").GetDouble(), 1.0);
        // The older properties stay.
        EXPECT_EQ(old->PropertyByName("Opacity").GetDouble(), 0.25);

        // From version 102 on the file is taken to hold the current properties itself, so the old
        // names must not be moved.
        FbxObject* current = SourceNamed(scene, "Current");
        ASSERT_NE(current, nullptr);
        // A converted opacity of 0.25 would show up as 0.75 here.
        EXPECT_EQ(current->PropertyByName("TransparencyFactor").GetDouble(), 0.0);
        // These two only rule out the values the file wrote under the old names, so they do not
        // depend on the exact defaults of the class.
        EXPECT_NE(current->PropertyByName("ReflectionFactor").GetDouble(), 0.5);
        EXPECT_NE(current->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(1, 0.5, 0));
    });
}

TEST_F(Fbx7Test, MaterialClassComesFromTheShadingModel) {
    // One row per material: the subtype and fields written, the class expected, and the shading
    // model expected. A null shading model means that the property is not checked for that row.
    const struct {
        const char* subtype;
        std::vector<Rec> fields;
        const char* className;
        const char* shadingModel;  // of a plain material
    } cases[] = {
        {"lambert", {}, "FbxSurfaceLambert", nullptr},
        {"Blinn", {}, "FbxSurfacePhong", nullptr},
        {"", {}, "FbxSurfacePhong", nullptr},
        // The field counts only without a subtype.
        {"", {R("ShadingModel", {S("LAMBERT")})}, "FbxSurfaceLambert", nullptr},
        {"Toon", {R("ShadingModel", {S("Lambert")})}, "FbxSurfaceMaterial", "Toon"},
    };
    std::vector<Rec> objects;
    std::int64_t id = 20;
    // Ids run from 20 and also make the names, M20 to M24, so that the callback can find the
    // material of each row again.
    for (const auto& c : cases) {
        objects.push_back(
            Object("Material", id, "Material::M" + std::to_string(id), c.subtype, c.fields));
        ++id;
    }
    FileDescription fileDesc;
    // The object count is written by hand and has to follow the number of rows above.
    fileDesc.records = SceneRecords({ObjectType("Material", 5)}, objects);
    ForBothForms("material_classes", fileDesc, [&](FbxScene& scene) {
        // The counter starts again inside the callback, since the callback runs once for each
        // form.
        std::int64_t at = 20;
        for (const auto& c : cases) {
            // The trace takes the id before the next line moves it on, so a failure shows the
            // material it belongs to.
            SCOPED_TRACE(at);
            FbxObject* material = SourceNamed(scene, ("M" + std::to_string(at++)).c_str());
            ASSERT_NE(material, nullptr);
            // The name of the stored class is compared instead of casting, because a cast would
            // also accept a class derived from the expected one.
            EXPECT_STREQ(FbxClassInfo::Name(material->StoredClassId()), c.className);
            // Only the "Toon" row gets here: its subtype is no known model, so it ends as a plain
            // material that keeps "Toon", and the "Lambert" in its field does not count.
            if (c.shadingModel != nullptr) {
                EXPECT_STREQ(material->PropertyByName("ShadingModel").GetString().Text(),
                             c.shadingModel);
            }
        }
    });
}

TEST_F(Fbx7Test, TexturesKeepTheirNamesAndFindTheirFilesBesideTheFile) {
    // The relative name "brick.png" can win over the absolute one only if it leads to a real file,
    // so the file is made first.
    Touch(folder / "brick.png");
    // A folder that exists under the relative name tells a test for a file apart from a mere test
    // for existence.
    std::filesystem::create_directories(std::string(folder / "adir"));
    // The three textures share their absolute name and differ in the relative one, which alone
    // decides the final file name.
    const auto texture = [](std::int64_t id, const char* name, const char* relative,
                            std::vector<Rec> extra) {
        std::vector<Rec> fields = {R("TextureName", {S("Texture::Renamed")}),
                                   R("FileName", {S("/elsewhere/machine/brick.png")}),
                                   R("RelativeFilename", {S(relative)}),
                                   R("Media", {S("Video::Clip")})};
        fields.insert(fields.end(), extra.begin(), extra.end());
        return Object("Texture", id, std::string("Texture::") + name, "", fields);
    };
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Texture", 3)},
        {texture(30, "Found", "brick.png",
                 {R("ModelUVTranslation", {D(0.5), D(0.25)}), R("ModelUVScaling", {D(2), D(3)}),
                  R("Texture_Alpha_Source", {S("RGB_Intensity")}),
                  R("Cropping", {I(1), I(2), I(3), I(4)})}),
         texture(31, "Folder", "adir", {R("Texture_Alpha_Source", {S("rgb_intensity")})}),
         texture(32, "Missing", "nothing.png", {R("Texture_Alpha_Source", {S("Alpha_Black")})})});
    ForBothForms("textures", fileDesc, [&](FbxScene& scene) {
        // All three end up named "Renamed", so they cannot be told apart by name. They are
        // collected by class, and the checks rely on the order of the records: Found, Folder,
        // Missing.
        std::vector<FbxFileTexture*> textures;
        for (int i = 0; i < scene.RootProperty().CountSourceObjects(); ++i) {
            if (auto* t = dynamic_cast<FbxFileTexture*>(scene.RootProperty().SourceObjectAt(i)))
                textures.push_back(t);
        }
        // Fatal on a mismatch, because the checks below index the list up to 2.
        ASSERT_EQ(textures.size(), 3u);
        FbxFileTexture* found = textures[0];
        // "TextureName" renames the texture.
        EXPECT_STREQ(found->NameText(), "Renamed");
        // Paths are compared element by element, so another spelling of the separators does not
        // fail the check.
        EXPECT_EQ(std::filesystem::path(found->FileName()),
                  std::filesystem::path(std::string(folder / "brick.png")));
        EXPECT_STREQ(found->RelativeFileName(), "brick.png");
        // The "Video::" prefix of the media name is taken off, as it is for object names.
        EXPECT_STREQ(found->MediaName().Text(), "Clip");
        EXPECT_EQ(found->ModelUVTranslation(), FbxVec2(0.5, 0.25));
        EXPECT_EQ(found->ModelUVScaling(), FbxVec2(2, 3));
        // The spelling matters: "RGB_Intensity" is recognised here, while the same word in lower
        // case reads as no alpha source for the second texture.
        EXPECT_EQ(found->AlphaSource(), kAlphaSourceRgbIntensity);
        // The first and the last of four different numbers show that the cropping values keep
        // their order.
        EXPECT_EQ(found->CroppingFirst(), 1);
        EXPECT_EQ(found->CroppingFourth(), 4);
        // A folder under the relative name, or nothing, keeps the name read.
        EXPECT_STREQ(textures[1]->FileName(), "/elsewhere/machine/brick.png");
        EXPECT_EQ(textures[1]->AlphaSource(), kAlphaSourceNone);
        EXPECT_STREQ(textures[2]->FileName(), "/elsewhere/machine/brick.png");
        EXPECT_EQ(textures[2]->AlphaSource(), kAlphaSourceBlack);
    });
}

// Names that pass through a great many folders are read whole and looked
// up at the cost of their length; one that names nothing the system could
// reach is kept as read, while a long relative name that cleans into a file
// beside the file still finds it.
TEST_F(Fbx7Test, NamesOfManyFoldersAreKeptWhole) {
    Touch(folder / "brick.png");
    std::string deep;
    // 20000 times "a/" plus "t.png" makes a name of 40005 characters, and none of its folders
    // exist.
    for (int i = 0; i < 20000; ++i) deep += "a/";
    deep += "t.png";
    std::string dots;
    // 3000 times "./" plus "brick.png" is 6009 characters. That is more than the 4096 bytes Linux
    // takes for a path, so the name has to be cleaned before the system is asked about it.
    for (int i = 0; i < 3000; ++i) dots += "./";
    dots += "brick.png";
    const auto texture = [](std::int64_t id, const char* name, const std::string& file,
                            const std::string& relative) {
        return Object("Texture", id, std::string("Texture::") + name, "",
                      {R("FileName", {S(file.c_str())}), R("RelativeFilename", {S(relative.c_str())})});
    };
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Texture", 2), ObjectType("Video", 1)},
        {texture(30, "Deep", "/" + deep, deep), texture(31, "Dots", "/elsewhere/brick.png", dots),
         Object("Video", 40, "Video::DeepClip", "Clip",
                {Properties70({P("Path", "KString", "XRefUrl", "", {S(("/" + deep).c_str())})}),
                 R("RelativeFilename", {S(deep.c_str())})})});
    ForBothForms("many_folders", fileDesc, [&](FbxScene& scene) {
        auto* textureDeep = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Deep"));
        ASSERT_NE(textureDeep, nullptr);
        // Nothing lies under the relative name, so the absolute one stays, and neither may be cut
        // short.
        EXPECT_EQ(textureDeep->FileName(), "/" + deep);
        EXPECT_EQ(textureDeep->RelativeFileName(), deep);
        auto* dotted = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Dots"));
        ASSERT_NE(dotted, nullptr);
        // The cleaned relative name leads to the file beside the scene and replaces
        // "/elsewhere/brick.png".
        EXPECT_EQ(std::filesystem::path(dotted->FileName()),
                  std::filesystem::path(std::string(folder / "brick.png")));
        auto* video = dynamic_cast<FbxVideo*>(SourceNamed(scene, "DeepClip"));
        ASSERT_NE(video, nullptr);
        // A video keeps its long names in the same way. It has no content here, so nothing is
        // extracted that would change its path.
        EXPECT_EQ(video->FileName().Text(), "/" + deep);
        EXPECT_EQ(video->RelativeFileName(), deep);
    });
}

TEST_F(Fbx7Test, VideosExtractTheirContentUnlessTheyAreInstances) {
    // Both videos carry the same content, so what keeps the second from being extracted is only
    // the reference. The extra values go on the record itself, behind its subtype, not among its
    // fields.
    const auto video = [](std::int64_t id, const char* name, const char* file,
                          std::vector<Value> extra = {}) {
        return Object(
            "Video", id, std::string("Video::") + name, "Clip",
            {Properties70({P("Path", "KString", "XRefUrl", "", {S(file)})}), R("UseMipMap", {I(1)}),
             R("RelativeFilename", {S("stone.png")}), R("Content", {Raw{"PIXELS"}})},
            extra);
    };
    FileDescription fileDesc;
    // The reference entry ties the name "Stone" to object 40, and the second video names that
    // entry to become an instance of the first.
    fileDesc.records =
        SceneRecords({ObjectType("Video", 2)},
                     {video(40, "Stone", "/far/away/stone.png"),
                      video(41, "Copy", "/far/away/copy.png", {S("ReferenceTo"), S("Stone")})},
                     {},
                     {R("References", {},
                        {R("Reference", {S("Stone"), S("Internal")},
                           {R("Object", {L(40), S("Video::Stone")})})})});
    ForBothForms("videos", fileDesc, [&](FbxScene& scene) {
        auto* stone = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Stone"));
        ASSERT_NE(stone, nullptr);
        EXPECT_TRUE(stone->UseMipMap());
        EXPECT_TRUE(stone->OriginalFormat());
        // Extraction gives the video a new file name, and the path the file wrote lives on as the
        // original one.
        EXPECT_STREQ(stone->OriginalFilename(), "/far/away/stone.png");
        // The content lands in the media folder under the file's base name.
        const std::string extracted = stone->FileName().Text();
        EXPECT_EQ(std::filesystem::path(extracted).filename(), "stone.png");
        // Opened in binary mode so that the bytes compared are exactly those on disk.
        std::ifstream in(extracted, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PIXELS");
        // An instance reads its properties alone: its content is not
        // extracted and its path stays as written.
        auto* copy = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Copy"));
        ASSERT_NE(copy, nullptr);
        // The instance must point to the very object read for id 40, not to an equal copy.
        EXPECT_EQ(copy->ReferencedObject(), stone);
        EXPECT_STREQ(copy->FileName().Text(), "/far/away/copy.png");
    });
}

TEST_F(Fbx7Test, ThumbnailsTakeTheirPixelsUpToTheirSize) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Thumbnail", 2)},
        {Object("Thumbnail", 50, "Thumbnail::Small", "",
                {R("Version", {I(100)}), R("Format", {I(0)}), R("Size", {I(64)}),
                 R("ImageEncoding", {I(0)}), R("ImageData", {std::vector<std::uint8_t>{7, 8, 9}})}),
         Object("Thumbnail", 51, "Thumbnail::None", "", {R("Size", {I(0)})})});
    ForBothForms("thumbnails", fileDesc, [&](FbxScene& scene) {
        auto* small = dynamic_cast<FbxThumbnail*>(SourceNamed(scene, "Small"));
        ASSERT_NE(small, nullptr);
        // The buffer is sized by the announced size and not by the data: 64 * 64 pixels of 3 bytes
        // are 12288 bytes.
        ASSERT_EQ(small->ByteSize(), 64 * 64 * 3);
        const std::uint8_t* pixels = small->PixelBuffer();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], 7);
        EXPECT_EQ(pixels[2], 9);
        // The three bytes fill indices 0 to 2. Index 3, the first behind them, and 12287, the last
        // one, must be zero and not left unset.
        EXPECT_EQ(pixels[3], 0);
        EXPECT_EQ(pixels[64 * 64 * 3 - 1], 0);
        // A thumbnail without pixels is still read as an object of the scene.
        EXPECT_NE(SourceNamed(scene, "None"), nullptr);
    });
}

// The number of layers follows the blend modes. Modes outside the known range are replaced, alphas
// are clamped to 0 to 1, and missing alphas count as 1.
TEST_F(Fbx7Test, LayeredTexturesReadTheirBlendModesAndAlphas) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("LayeredTexture", 2)},
        {Object("LayeredTexture", 40, "LayeredTexture::Stack", "",
                {R("BlendModes", {std::vector<std::int32_t>{1, 31, -2}}),
                 // One alpha more than there are layers.
                 R("Alphas", {std::vector<double>{0.5, 2, -1, 0.25}})}),
         Object("LayeredTexture", 41, "LayeredTexture::Plain", "",
                {R("BlendModes", {std::vector<std::int32_t>{30, 0}})})},
        {});
    ForBothForms("layered", fileDesc, [&](FbxScene& scene) {
        // Returns one pair of mode and alpha per layer. A texture that is missing gives an empty
        // list, so the comparison fails instead of a null pointer being used.
        const auto records = [&](const char* name) {
            std::vector<std::pair<int, double>> out;
            auto* layered = dynamic_cast<FbxLayeredTexture*>(SourceNamed(scene, name));
            if (layered == nullptr) return out;
            for (int i = 0; i < layered->LayerRecordCount(); ++i) {
                // Both start at -1, a value no expected pair contains, so a read that leaves them
                // alone shows in the comparison.
                std::int32_t mode = -1;
                double alpha = -1;
                EXPECT_TRUE(layered->TextureBlendMode(i, mode));
                EXPECT_TRUE(layered->TextureAlpha(i, alpha));
                out.emplace_back(mode, alpha);
            }
            return out;
        };
        // Modes 31 and -2 both become 5, alpha 2 is cut to 1 and -1 is raised to 0, and the fourth
        // alpha makes no fourth layer.
        EXPECT_EQ(records("Stack"),
                  (std::vector<std::pair<int, double>>{{1, 0.5}, {5, 1.0}, {5, 0.0}}));
        // Mode 30 is still kept where 31 was replaced, and 0 is kept at the lower end. Without an
        // "Alphas" field both layers are opaque.
        EXPECT_EQ(records("Plain"), (std::vector<std::pair<int, double>>{{30, 1.0}, {0, 1.0}}));
    });
}

}  // namespace
}  // namespace rezida
