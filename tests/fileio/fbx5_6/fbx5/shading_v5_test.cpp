// Materials, textures and videos of FBX 5 files: the newer layout's objects,
// the older layout's material and texture fields inside a geometry, and the
// merging of equal textures and materials after the objects.
#include <filesystem>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/layers/material_channel.h"
#include "geometry/mesh/mesh.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/camera.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/video.h"
#include "v5_reader_on_file.h"

namespace rezida::testing {
namespace {

namespace fs = std::filesystem;
using Fbx5ShadingTest = Fbx7Test;

constexpr const char kExtractFolderOption[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// A newer-layout FBX 5 file: "Definitions" and "Objects" at version 5800.
FileDescription NewerFile(std::vector<Rec> types, std::vector<Rec> objects,
                          std::vector<Rec> others = {}) {
    // Only the version differs from an FBX 6 description. The other records, such as
    // "Connections", are added behind the objects they refer to.
    FileDescription fileDesc = Fbx6(std::move(types), std::move(objects));
    fileDesc.version = 5800;
    for (Rec& record : others) fileDesc.records.push_back(std::move(record));
    return fileDesc;
}

// An older-layout file (5800 without "Definitions") of one model whose
// block holds the records.
FileDescription OlderModel(std::vector<Rec> inside) {
    // The model is flagged as a block so that the reader can enter it; the embedded materials and
    // textures are then read from inside.
    FileDescription fileDesc;
    fileDesc.version = 5800;
    Rec model = R("Model", {S("Model::Box")}, std::move(inside));
    model.block = true;
    fileDesc.records = {model};
    return fileDesc;
}

Rec Block5(const char* name, std::vector<Rec> records) {
    Rec block = R(name, {}, std::move(records));
    block.block = true;
    return block;
}

FbxVec3 Colour(const FbxObject& object, const char* name) {
    return object.PropertyByName(name).GetVec3();
}
double Number(const FbxObject& object, const char* name) {
    return object.PropertyByName(name).GetDouble();
}

// The status is dropped on purpose: the pointer starts as null, and callers see a failed read as a
// null or wrong object.
FbxObject* ReferenceAt(FbxChannelArray& array, int index) {
    FbxObject* object = nullptr;
    (void)array.ValueAt(index, &object, FbxValueKind::kReference);
    return object;
}

TEST_F(Fbx5ShadingTest, NewerLayoutMaterialsArePhongWithTheirModelInLowerCase) {
    // Red gives every field the test looks at, Plain gives none, so the second material shows the
    // defaults.
    const FileDescription fileDesc = NewerFile(
        {Type("Material")},
        {Obj("Material", "Material::Red", "",
             {R("Version", {I(100)}), R("ShadingModel", {S("Lambert")}), R("MultiLayer", {I(1)}),
              Block5("Properties", {R("Version", {I(100)}), R("BumpFactor", {D(0.5)})})}),
         Obj("Material", "Material::Plain", "", {})});
    ForBothForms("materials", fileDesc, [&](FbxScene& scene) {
        // Even a material that calls itself "Lambert" is created as a Phong object. Only its
        // ShadingModel text tells the difference, in lower case.
        auto* red = dynamic_cast<FbxSurfacePhong*>(SourceNamed(scene, "Red"));
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->PropertyByName("ShadingModel").GetString(), FbxCharString("lambert"));
        EXPECT_TRUE(red->PropertyByName("MultiLayer").GetBool());
        EXPECT_EQ(Number(*red, "BumpFactor"), 0.5);
        auto* plain = dynamic_cast<FbxSurfacePhong*>(SourceNamed(scene, "Plain"));
        ASSERT_NE(plain, nullptr);
        // With no ShadingModel in the file the text is "phong", already in lower case.
        EXPECT_EQ(plain->PropertyByName("ShadingModel").GetString(), FbxCharString("phong"));
        EXPECT_FALSE(plain->PropertyByName("MultiLayer").GetBool());
    });
}

TEST_F(Fbx5ShadingTest, NewerLayoutTexturesKeepTheirNamesAsWritten) {
    // A file under the relative name beside the file read is not taken here:
    // FBX 5 textures are relinked by media name after the objects.
    (void)folder.WriteFile("a.png", "beside");
    const FileDescription fileDesc = NewerFile(
        {Type("Texture")},
        {Obj("Texture", "Texture::Written", "",
             {R("TextureName", {S("Texture::Renamed")}), R("FileName", {S("/nowhere/a.png")}),
              R("RelativeFilename", {S("a.png")}), R("Media", {S("Video::Clip")}),
              Block5("Properties", {R("Version", {I(100)}), R("UVSwap", {I(1)})}),
              R("ModelUVTranslation", {D(0.25), D(0.5)}), R("ModelUVScaling", {D(2.0), D(3.0)}),
              R("Texture_Alpha_Source", {S("Alpha_Black")}),
              R("Cropping", {I(1), I(2), I(3), I(4)})})});
    ForBothForms("textures", fileDesc, [&](FbxScene& scene) {
        ASSERT_EQ(scene.TextureCount(), 1);
        const auto* texture = scene.TextureAt<FbxFileTexture>(0);
        ASSERT_NE(texture, nullptr);
        // TextureName wins over the object's own name, "Written". The prefix is cut from it and
        // from the media name: "Texture::Renamed" gives "Renamed", "Video::Clip" gives "Clip".
        EXPECT_STREQ(texture->NameText(), "Renamed");
        // The absolute path stays although nothing exists there and a.png does lie beside the
        // file.
        EXPECT_STREQ(texture->FileName(), "/nowhere/a.png");
        EXPECT_STREQ(texture->RelativeFileName(), "a.png");
        EXPECT_EQ(texture->MediaName(), FbxCharString("Clip"));
        EXPECT_TRUE(texture->SwapUV());
        EXPECT_EQ(texture->ModelUVTranslation(), FbxVec2(0.25, 0.5));
        EXPECT_EQ(texture->ModelUVScaling(), FbxVec2(2.0, 3.0));
        EXPECT_EQ(texture->AlphaSource(), kAlphaSourceBlack);
        // The first and last of the four numbers are enough to catch a shifted or reversed order.
        EXPECT_EQ(texture->CroppingFirst(), 1);
        EXPECT_EQ(texture->CroppingFourth(), 4);
    });
}

// Embedded content lands in the file's own media folder whatever the
// extraction folder option says; a missing file is not looked for.
TEST_F(Fbx5ShadingTest, NewerLayoutVideosExtractIntoTheFilesMediaFolder) {
    (void)folder.WriteFile("beside.png", "beside");
    // The path belongs inside the "Properties" block, while the remaining fields are direct
    // children of the video, placed after it.
    const auto video = [](const char* fullName, const char* path, std::vector<Rec> fields) {
        std::vector<Rec> children = {
            Block5("Properties", {R("Version", {I(100)}), R("Path", {S(path)})})};
        children.insert(children.end(), fields.begin(), fields.end());
        return Obj("Video", fullName, "Clip", std::move(children));
    };
    // The first video carries content and must be written out. The second has none, and its
    // relative name matches the real file made above, which tempts the reader to relink it.
    const FileDescription fileDesc = NewerFile(
        {Type("Video")},
        {video("Video::Embedded", "C:/art/stone.png",
               {R("UseMipMap", {I(1)}), R("Version", {I(101)}), R("OriginalFormat", {I(0)}),
                R("OriginalFilename", {S("C:/art/original.png")}),
                R("RelativeFilename", {S("stone.png")}), R("Content", {Raw{"PIXELS"}})}),
         video("Video::Missing", "/missing/beside.png",
               {R("RelativeFilename", {S("beside.png")})})});
    // Declared outside the loop so that the folder outlives both imports and can be checked after
    // them.
    const ScratchFolder elsewhere;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription form = fileDesc;
        form.binary = binary;
        // Each form gets its own file name and with it its own media folder. Under a shared name
        // the second pass could find the first pass's extracted image and succeed without writing
        // anything.
        const std::string path = Write(binary ? "videos_binary.fbx" : "videos_ascii.fbx", form);
        ASSERT_TRUE(Open(path));
        // Set after Open and before Import, or the import would not run with it.
        Settings()->SetStringOption(kExtractFolderOption, elsewhere.Path().c_str());
        FbxScene* scene = FbxScene::Create(manager, "videos");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        auto* embedded = dynamic_cast<FbxVideo*>(SourceNamed(*scene, "Embedded"));
        ASSERT_NE(embedded, nullptr);
        EXPECT_TRUE(embedded->UseMipMap());
        EXPECT_FALSE(embedded->OriginalFormat());
        EXPECT_STREQ(embedded->OriginalFilename(), "C:/art/original.png");
        const fs::path written(embedded->FileName().Text());
        // The media folder is the path of the file read with its extension changed:
        // videos_binary.fbx gives videos_binary.fbm. The image is called stone.png there; the
        // original file name, original.png, plays no part.
        EXPECT_EQ(written, fs::path(path).replace_extension(".fbm") / "stone.png");
        EXPECT_EQ(ScratchFolder::ReadFile(written.string()), "PIXELS");
        auto* missing = dynamic_cast<FbxVideo*>(SourceNamed(*scene, "Missing"));
        ASSERT_NE(missing, nullptr);
        // The stored path is kept as written, although beside.png exists under the relative name.
        EXPECT_STREQ(missing->FileName().Text(), "/missing/beside.png");
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
}

// Older-layout materials and textures are fields of the geometry's block:
// materials join layer 0, textures the reader's texture list.
TEST_F(Fbx5ShadingTest, OlderLayoutMaterialsReadTheirColoursAndNumbers) {
    // Shiny sets every field the older layout is tested for, each with its own number so that a
    // swapped pair shows. Plain is an empty block and gets the defaults.
    const FileDescription fileDesc = OlderModel(
        {R("Material", {S("Material::Shiny")},
           {R("ShadingModel", {S("Lambert")}), R("Ambient", {D(0.1), D(0.2), D(0.3)}),
            R("Diffuse", {D(0.4), D(0.5), D(0.6)}), R("Specular", {D(0.7), D(0.8), D(0.9)}),
            R("Emissive", {D(1.0), D(0.5), D(0.0)}), R("Shininess", {D(12.8)}),
            R("Reflectivity", {D(0.4)}), R("Alpha", {D(0.3)})}),
         Block("Material", {S("Material::Plain")})});
    V5ReaderOnFile file(manager, Write("older_materials.fbx", fileDesc));
    ASSERT_TRUE(file.Ready()) << file.Status().Message();
    // Makes sure that the file took the older path at all; a "Definitions" record would send it
    // down the other one.
    ASSERT_TRUE(file.Codec().IsOldLayout());
    // The reader takes the fields of the record it stands in, so the model has to be entered
    // before any of its embedded parts are read.
    ASSERT_TRUE(file.EnterRecord("Model"));
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    ASSERT_TRUE(file.Reader().ReadEmbeddedMaterials(mesh));
    // The mesh starts without layers; reading the materials creates layer 0 and adds them to its
    // channel in file order.
    ASSERT_EQ(mesh->LayerCount(), 1);
    FbxMaterialChannel* channel = mesh->Layer(0)->MaterialChannel();
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->DirectArray().Count(), 2);
    auto* shiny = dynamic_cast<FbxSurfacePhong*>(ReferenceAt(channel->DirectArray(), 0));
    ASSERT_NE(shiny, nullptr);
    EXPECT_STREQ(shiny->NameText(), "Shiny");
    EXPECT_EQ(shiny->PropertyByName("ShadingModel").GetString(), FbxCharString("lambert"));
    const struct {
        const char* colour;
        const char* factor;
        FbxVec3 value;
    } colours[] = {{"AmbientColor", "AmbientFactor", FbxVec3(0.1, 0.2, 0.3)},
                   {"DiffuseColor", "DiffuseFactor", FbxVec3(0.4, 0.5, 0.6)},
                   {"SpecularColor", "SpecularFactor", FbxVec3(0.7, 0.8, 0.9)},
                   {"EmissiveColor", "EmissiveFactor", FbxVec3(1.0, 0.5, 0.0)}};
    // The file holds a colour only, while the material splits it into colour and factor. The whole
    // value goes to the colour and the factor is 1, so their product is what the file says.
    for (const auto& c : colours) {
        EXPECT_EQ(Colour(*shiny, c.colour), c.value) << c.colour;
        EXPECT_EQ(Number(*shiny, c.factor), 1.0) << c.factor;
    }
    EXPECT_DOUBLE_EQ(Number(*shiny, "ShininessExponent"), 12.8);
    // Reflectivity works the other way round: the file gives a single number, which becomes the
    // factor, over a white colour.
    EXPECT_EQ(Number(*shiny, "ReflectionFactor"), 0.4);
    EXPECT_EQ(Colour(*shiny, "ReflectionColor"), FbxVec3(1.0, 1.0, 1.0));
    // Alpha is opacity and the property is transparency, so 0.3 is stored as 1 - 0.3 = 0.7. The
    // comparison allows for rounding in that subtraction.
    EXPECT_DOUBLE_EQ(Number(*shiny, "TransparencyFactor"), 0.7);
    EXPECT_EQ(Colour(*shiny, "TransparentColor"), FbxVec3(1.0, 1.0, 1.0));
    auto* plain = dynamic_cast<FbxSurfacePhong*>(ReferenceAt(channel->DirectArray(), 1));
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->NameText(), "Plain");
    EXPECT_EQ(plain->PropertyByName("ShadingModel").GetString(), FbxCharString("phong"));
    // No scene owns the mesh, so the test disposes of it itself.
    mesh->Dispose();
}

// Writers before version 3000 kept the shininess scaled by 1.28.
TEST_F(Fbx5ShadingTest, OlderShininessIsScaledBelowVersion3000) {
    // 3000 itself is among the cases because it is the boundary: 12.8 / 1.28 = 10 for 2000, while
    // 3000 and later keep 12.8.
    const struct {
        const char* header;
        int version;
        double exponent;
    } cases[] = {{"; FBX 2.0.0 project file", 2000, 10.0},
                 {"; FBX 3.0.0 project file", 3000, 12.8},
                 {"; FBX 5.0.0 project file", 5000, 12.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Written as text by hand because the version comes from the header comment here, with no
        // version field in the file.
        const std::string text = std::string(c.header) +
                                 "\nModel: \"Model::Box\" {\n"
                                 "    Material: \"Material::M\" {\n"
                                 "        Shininess: 12.8\n"
                                 "    }\n"
                                 "}\n";
        V5ReaderOnFile file(manager, folder.WriteFile("shininess.fbx", text));
        ASSERT_TRUE(file.Ready()) << file.Status().Message();
        ASSERT_TRUE(file.EnterRecord("Model"));
        // Checked before the material is read, so that a header read wrongly is reported as such
        // and not as a wrong shininess.
        ASSERT_EQ(file.Codec().CurrentSectionVersion(), c.version);
        FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
        ASSERT_TRUE(file.Reader().ReadEmbeddedMaterials(mesh));
        FbxObject* material = ReferenceAt(mesh->Layer(0)->MaterialChannel()->DirectArray(), 0);
        ASSERT_NE(material, nullptr);
        EXPECT_DOUBLE_EQ(Number(*material, "ShininessExponent"), c.exponent);
        mesh->Dispose();
    }
}

TEST_F(Fbx5ShadingTest, OlderLayoutTexturesReadTheirParametersAndTokens) {
    // Wood gives a valid value for each parameter, Odd gives values that are out of range or
    // misspelt.
    const FileDescription fileDesc = OlderModel(
        {R("Texture", {S("Texture::Wood")},
           {R("Media", {S("Video::WoodClip")}), R("Translation", {D(0.5), D(0.25)}),
            R("Rotation", {D(10.0), D(20.0), D(30.0)}), R("Scaling", {D(2.0), D(3.0)}),
            R("TextureAlpha", {D(1.5)}), R("ModelUVTranslation", {D(0.125), D(0.75)}),
            R("Texture_Alpha_Source", {S("RGB_Intensity")}),
            R("Cropping", {I(1), I(2), I(3), I(4)}), R("Texture_Mapping_Type", {S("Cylindrical")}),
            R("Texture_Planar_Mapping_Normal", {S("Z")}), R("SwapUV", {I(1)}),
            R("MaterialMode", {I(1)}), R("TextureUse", {S("LightMap")}), R("WrapU", {I(1)}),
            R("WrapV", {I(1)}), R("BlendMode", {I(2)})}),
         // Tokens are exact; anything else is 0, and the alpha is held to 0..1.
         R("Texture", {S("Texture::Odd")},
           {R("TextureAlpha", {D(-2.0)}), R("Texture_Mapping_Type", {S("cylindrical")}),
            R("TextureUse", {S("Unknown")}), R("Texture_Alpha_Source", {S("alpha_black")})})});
    V5ReaderOnFile file(manager, Write("older_textures.fbx", fileDesc));
    ASSERT_TRUE(file.Ready()) << file.Status().Message();
    ASSERT_TRUE(file.EnterRecord("Model"));
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    ASSERT_TRUE(file.Reader().ReadEmbeddedTextures(mesh));
    // Textures are not attached to the mesh at this point. They wait in the reader's list in the
    // order of the file, so index 0 is Wood and 1 is Odd.
    const FbxDynArray<FbxObject*>& list = file.Reader().TextureList();
    ASSERT_EQ(list.Count(), 2);
    const auto* wood = dynamic_cast<const FbxFileTexture*>(list[0]);
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->NameText(), "Wood");
    EXPECT_EQ(wood->MediaName(), FbxCharString("WoodClip"));
    // Wood has a media name but no FileName field, which leaves an empty string.
    EXPECT_STREQ(wood->FileName(), "");
    // The file gives two numbers for translation and scaling but three for rotation. The missing
    // third one is filled with the neutral value: 0 for a translation, 1 for a scaling.
    EXPECT_TRUE(wood->TranslationVector().Equals3(FbxVec4(0.5, 0.25, 0.0, 1.0)));
    EXPECT_TRUE(wood->RotationVector().Equals3(FbxVec4(10.0, 20.0, 30.0, 1.0)));
    EXPECT_TRUE(wood->ScalingVector().Equals3(FbxVec4(2.0, 3.0, 1.0, 1.0)));
    // The file says 1.5, which is cut to the upper limit.
    EXPECT_EQ(wood->DefaultAlpha(), 1.0);
    EXPECT_EQ(wood->ModelUVTranslation(), FbxVec2(0.125, 0.75));
    EXPECT_EQ(wood->AlphaSource(), kAlphaSourceRgbIntensity);
    EXPECT_EQ(wood->CroppingThird(), 3);
    EXPECT_EQ(wood->MappingType(), kMappingCylindrical);
    EXPECT_EQ(wood->PlanarMappingNormal(), kPlanarNormalZ);
    EXPECT_TRUE(wood->SwapUV());
    EXPECT_EQ(wood->MaterialUse(), 1);
    EXPECT_EQ(wood->TextureUse(), kTextureUseLightMap);
    // The numbers in the file map onto the texture's enums: 1 for either wrap field means clamp,
    // and blend mode 2 means modulate.
    EXPECT_EQ(wood->WrapModeU(), FbxTexture::kClamp);
    EXPECT_EQ(wood->WrapModeV(), FbxTexture::kClamp);
    EXPECT_EQ(wood->BlendMode(), FbxTexture::kModulate);

    const auto* odd = dynamic_cast<const FbxFileTexture*>(list[1]);
    ASSERT_NE(odd, nullptr);
    // -2 is raised to the lower limit, 0.
    EXPECT_EQ(odd->DefaultAlpha(), 0.0);
    // "cylindrical" differs from the valid token only in its first letter, which is enough for it
    // to count as unknown and give no mapping. The lower-case "alpha_black" below fails in the
    // same way.
    EXPECT_EQ(odd->MappingType(), kMappingNone);
    // Odd has no planar normal field at all; the default is X.
    EXPECT_EQ(odd->PlanarMappingNormal(), kPlanarNormalX);
    EXPECT_EQ(odd->TextureUse(), kTextureUseStandard);
    EXPECT_EQ(odd->AlphaSource(), kAlphaSourceNone);
    EXPECT_EQ(odd->MaterialUse(), 0);
    mesh->Dispose();
}

TEST_F(Fbx5ShadingTest, OlderLayoutOptionsTurnEmbeddedMaterialsAndTexturesOff) {
    const FileDescription fileDesc =
        OlderModel({Block("Material", {S("Material::M")}), Block("Texture", {S("Texture::T")})});
    V5ReaderOnFile file(manager, Write("options.fbx", fileDesc));
    ASSERT_TRUE(file.Ready());
    // Both options are set before the model is entered and read; with them on, the same records
    // would give one material and one texture.
    ASSERT_TRUE(file.Settings().SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Material", false));
    ASSERT_TRUE(file.Settings().SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Texture", false));
    ASSERT_TRUE(file.EnterRecord("Model"));
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    // A read that is switched off still counts as a success, so the rest of the file goes on
    // loading.
    EXPECT_TRUE(file.Reader().ReadEmbeddedMaterials(mesh));
    EXPECT_TRUE(file.Reader().ReadEmbeddedTextures(mesh));
    // Not even an empty layer may be left behind on the mesh.
    EXPECT_EQ(mesh->LayerCount(), 0);
    EXPECT_EQ(file.Reader().TextureList().Count(), 0);
    mesh->Dispose();
}

// Equal textures (names equal but for trailing digits) and equal materials
// collapse into the first: the geometry, the camera and the connections
// read by name use it.
TEST_F(Fbx5ShadingTest, EqualTexturesAndMaterialsMergeIntoTheFirst) {
    const auto texture = [](const char* fullName, const char* file) {
        return Obj("Texture", fullName, "", {R("FileName", {S(file)})});
    };
    const auto material = [](const char* fullName, double bump) {
        return Obj("Material", fullName, "",
                   {Block5("Properties", {R("Version", {I(100)}), R("BumpFactor", {D(bump)})})});
    };
    // Brick1 and Brick2 share a file and differ only in the last digit, while Brick3 has another
    // file. Red and Red2 share a bump factor, and Blue does not. The connections name the second
    // of each pair on purpose, so they must be led to an object that survives.
    const FileDescription fileDesc = NewerFile(
        {Type("Model"), Type("Material"), Type("Texture")},
        {Obj("Model", "Model::Box", "Mesh", {}), texture("Texture::Brick1", "/x/brick.png"),
         texture("Texture::Brick2", "/x/brick.png"), texture("Texture::Brick3", "/x/other.png"),
         material("Material::Red", 0.5), material("Material::Red2", 0.5),
         material("Material::Blue", 0.25)},
        {R("Connections", {},
           {R("Connect", {S("OO"), S("Texture::Brick2"), S("Model::Box")}),
            R("Connect", {S("OO"), S("Material::Red2"), S("Model::Box")})})});
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription form = fileDesc;
        form.binary = binary;
        // The reader is used directly and not through the importer, because the checks need its
        // name lookup and its texture list after the read.
        V5ReaderOnFile file(manager, Write("merge.fbx", form));
        ASSERT_TRUE(file.Ready());
        FbxScene* scene = FbxScene::Create(manager, "merge");
        ASSERT_TRUE(file.Reader().Read(scene)) << file.Status().Message();
        ASSERT_EQ(scene->TextureCount(), 2);
        FbxObject* brick = file.Reader().ObjectNamed("Texture::Brick1");
        ASSERT_NE(brick, nullptr);
        // The name of a merged object still resolves, now to the one kept. Without that, the
        // connection to "Texture::Brick2" would find nothing to attach.
        EXPECT_EQ(file.Reader().ObjectNamed("Texture::Brick2"), brick);
        EXPECT_NE(file.Reader().ObjectNamed("Texture::Brick3"), brick);
        // The entry of the merged texture is overwritten, not removed, so positions in the list
        // that were noted earlier stay valid.
        EXPECT_EQ(file.Reader().TextureList()[1], brick);
        ASSERT_EQ(scene->MaterialCount(), 2);
        FbxObject* red = file.Reader().ObjectNamed("Material::Red");
        EXPECT_EQ(file.Reader().ObjectNamed("Material::Red2"), red);
        auto* box = dynamic_cast<FbxNode*>(SourceNamed(*scene, "Box"));
        ASSERT_NE(box, nullptr);
        // The textures and materials hang on the node's root property, which is where the
        // name-based connections put them.
        EXPECT_TRUE(box->RootProperty().HasSourceObject(brick));
        EXPECT_TRUE(box->RootProperty().HasSourceObject(red));
        scene->Dispose();
    }
}

TEST_F(Fbx5ShadingTest, MergedObjectsAreReplacedInChannelsAndConnections) {
    // The scene is built by hand, without a file, to test the two merge steps alone and each place
    // that may hold a merged object: texture channel, material channel and camera property.
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    FbxMesh* mesh = FbxMesh::CreateIn(scene, "mesh");
    FbxFileTexture* first = FbxFileTexture::CreateIn(scene, "Stone 1");
    FbxFileTexture* second = FbxFileTexture::CreateIn(scene, "Stone 2");
    // The names "a" and "b" differ in more than trailing digits and the two still merge below, so
    // materials, unlike textures, are compared without regard to their names.
    FbxObject* materialA = FbxSurfacePhong::CreateIn(scene, "a");
    FbxObject* materialB = FbxSurfacePhong::CreateIn(scene, "b");
    auto* camera = FbxCamera::CreateIn(scene, "camera");
    ASSERT_TRUE(node != nullptr && mesh != nullptr && first != nullptr && second != nullptr &&
                materialA != nullptr && materialB != nullptr && camera != nullptr);
    ASSERT_TRUE(first->StoreFileName("/x/stone.png"));
    ASSERT_TRUE(second->StoreFileName("/x/stone.png"));
    // The second texture is added to the mesh before the first. The one kept must therefore follow
    // the order in the scene, not the order in the channel.
    ASSERT_GE(mesh->AppendTexture(second, 0, FbxLayerChannel::kDiffuseTexture), 0);
    ASSERT_GE(mesh->AppendTexture(first, 0, FbxLayerChannel::kDiffuseTexture), 0);
    // Only the second material is on the mesh, so finding the first one there later proves that
    // the entry was replaced.
    ASSERT_GE(mesh->AppendMaterial(materialB, 0, nullptr, true), 0);
    const FbxPropertyRef background = camera->PropertyByName("Background Texture");
    ASSERT_TRUE(background.IsUsable());
    ASSERT_TRUE(background.LinkSourceObject(second));

    FbxResult status;
    // The merge steps work on the scene they are given, so a reader built without a file is
    // enough.
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    reader.MergeDuplicateTextures(scene);
    reader.MergeDuplicateMaterials(scene);
    EXPECT_EQ(scene->TextureCount(), 1);
    EXPECT_EQ(scene->MaterialCount(), 1);
    FbxChannelArray& textures =
        mesh->Layer(0)->TextureChannel(FbxLayerChannel::kDiffuseTexture)->DirectArray();
    // Both entries stay, although they now hold the same texture. Removing one would shift the
    // indices by which polygons refer to the array.
    ASSERT_EQ(textures.Count(), 2);
    EXPECT_EQ(ReferenceAt(textures, 0), first);
    EXPECT_EQ(ReferenceAt(textures, 1), first);
    FbxChannelArray& materials = mesh->Layer(0)->MaterialChannel()->DirectArray();
    ASSERT_EQ(materials.Count(), 1);
    EXPECT_EQ(ReferenceAt(materials, 0), materialA);
    // The old link is replaced, not joined by a second one.
    EXPECT_EQ(background.CountSourceObjects(), 1);
    EXPECT_EQ(background.SourceObjectAt(0), first);
    scene->Dispose();
}

// Many duplicates, several of them under one file name but unequal: each
// object goes to the first equal one, in every channel and connection.
TEST_F(Fbx5ShadingTest, ManyDuplicatesMergeIntoTheFirstEqualObject) {
    // 60 is a multiple of both group counts, 6 and 4, so every group has the same size: ten
    // textures or fifteen materials.
    constexpr int kCount = 60;
    FbxScene* scene = FbxScene::Create(manager, "scene");
    auto* camera = FbxCamera::CreateIn(scene, "camera");
    ASSERT_NE(camera, nullptr);
    std::vector<FbxMesh*> meshes;
    std::vector<FbxObject*> textures;
    std::vector<FbxObject*> materials;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        FbxMesh* mesh = FbxMesh::CreateIn(scene, ("mesh" + n).c_str());
        FbxFileTexture* texture = FbxFileTexture::CreateIn(scene, ("T" + n).c_str());
        auto* material = FbxSurfacePhong::CreateIn(scene, ("M" + n).c_str());
        ASSERT_TRUE(mesh != nullptr && texture != nullptr && material != nullptr);
        // Textures of one file differ by their translation: six groups.
        ASSERT_TRUE(texture->StoreFileName(("/x/stone" + std::to_string(i % 3) + ".png").c_str()));
        // File (i % 3) and translation (i % 2) together repeat every 6 steps, so textures are
        // equal exactly when i % 6 agrees. Texture 7 uses stone1.png with translation 1, like
        // texture 1. The names differ in trailing digits only and do not keep them apart.
        texture->SetTranslation(i % 2, 0.0);
        // Materials differ by their bump factor: four groups.
        ASSERT_TRUE(material->PropertyByName("BumpFactor").SetDouble(0.5 + i % 4));
        // Each mesh holds one texture and one material, so most meshes start with an object that
        // will be merged away.
        ASSERT_GE(mesh->AppendTexture(texture, 0, FbxLayerChannel::kDiffuseTexture), 0);
        ASSERT_GE(mesh->AppendMaterial(material, 0, nullptr, true), 0);
        meshes.push_back(mesh);
        textures.push_back(texture);
        materials.push_back(material);
    }
    const FbxPropertyRef background = camera->PropertyByName("Background Texture");
    // Linked to the last texture, which is a duplicate, so the camera's link has to move as well.
    ASSERT_TRUE(background.LinkSourceObject(textures[kCount - 1]));

    FbxResult status;
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    reader.MergeDuplicateTextures(scene);
    reader.MergeDuplicateMaterials(scene);
    EXPECT_EQ(scene->TextureCount(), 6);
    EXPECT_EQ(scene->MaterialCount(), 4);
    // Objects are created in the order of i, so the first of each group are textures 0 to 5 and
    // materials 0 to 3. Only those pointers are used after the merge; the others stand for objects
    // that have left the scene.
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        FbxGeometryLayer* layer = meshes[i]->Layer(0);
        EXPECT_EQ(ReferenceAt(layer->TextureChannel(FbxLayerChannel::kDiffuseTexture)->DirectArray(),
                              0),
                  textures[i % 6]);
        EXPECT_EQ(ReferenceAt(layer->MaterialChannel()->DirectArray(), 0), materials[i % 4]);
    }
    ASSERT_EQ(background.CountSourceObjects(), 1);
    // Texture 59 belongs to group 59 % 6 = 5, so the camera ends up with texture 5.
    EXPECT_EQ(background.SourceObjectAt(0), textures[(kCount - 1) % 6]);
    scene->Dispose();
}

}  // namespace
}  // namespace rezida::testing
