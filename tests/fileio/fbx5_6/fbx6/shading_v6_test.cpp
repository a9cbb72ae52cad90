// Materials, file textures, layered textures, implementations, binding
// tables and binding operators of FBX 6 files.
#include <filesystem>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "object/classes/class_info.h"
#include "object/properties/property_ref.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"

namespace rezida::testing {
namespace {

using Fbx6Test = Fbx7Test;

// Two tests pass this path to SetBoolOption with false, between Open and Import, and then check
// that the paths written in the file come through as they stand.
constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// Each case becomes one Material record, and its name after "Material::" is the key by which
// SourceNamed finds the object again. Case names must therefore stay distinct from each other and
// from "Layered", which is added by hand.
TEST_F(Fbx6Test, MaterialClassComesFromTheShadingModel) {
    struct Case {
        const char* name;
        const char* header;
        std::vector<Rec> fields;
        const char* expectedClass;
        const char* shadingModel;  // null: not looked at
    };
    // HeaderWins gives the two sources different answers, Lambert in the header and Phong in the
    // field, and the header decides. Upper and lower case do not matter: "lambert" and "Lambert"
    // both give FbxSurfaceLambert. Blinn is taken as Phong. A model without a class of its own,
    // "Anisotropic", becomes the plain FbxSurfaceMaterial, and its name must then survive in the
    // ShadingModel property.
    const std::vector<Case> cases = {
        {"Default", "", {}, "FbxSurfacePhong", nullptr},
        {"Field", "", {R("ShadingModel", {S("lambert")})}, "FbxSurfaceLambert", nullptr},
        {"Blinn", "blinn", {}, "FbxSurfacePhong", nullptr},
        {"HeaderWins", "Lambert", {R("ShadingModel", {S("Phong")})}, "FbxSurfaceLambert", nullptr},
        {"Aniso", "Anisotropic", {}, "FbxSurfaceMaterial", "Anisotropic"},
    };
    std::vector<Rec> objects;
    for (const Case& c : cases) {
        objects.push_back(Obj("Material", (std::string("Material::") + c.name).c_str(), c.header,
                              c.fields));
    }
    // This record stands outside the table because it checks a property read from a field, not the
    // choice of class.
    objects.push_back(Obj("Material", "Material::Layered", "Phong", {R("MultiLayer", {I(1)})}));
    ForBothForms("material_classes", Fbx6({Type("Material")}, objects), [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FbxObject* material = SourceNamed(scene, c.name);
            // ASSERT_NE returns from the lambda on failure, so the lines below never use a null
            // material.
            ASSERT_NE(material, nullptr);
            // The class name is compared instead of using dynamic_cast, since a cast to
            // FbxSurfaceMaterial would also accept a class derived from it.
            EXPECT_STREQ(material->ClassIdOf()->ClassName(), c.expectedClass);
            if (c.shadingModel != nullptr) {
                EXPECT_EQ(material->PropertyByName("ShadingModel").GetString(),
                          FbxCharString(c.shadingModel));
            }
        }
        FbxObject* layered = SourceNamed(scene, "Layered");
        ASSERT_NE(layered, nullptr);
        EXPECT_TRUE(layered->PropertyByName("MultiLayer").GetBool());
        // The material without the field must answer false, which shows that the true above came
        // from the record. Its pointer needs no check here, because the loop has already asserted
        // that "Default" exists.
        EXPECT_FALSE(SourceNamed(scene, "Default")->PropertyByName("MultiLayer").GetBool());
    });
}

// The two materials differ only in name and version, so a difference between their results can
// come only from the version number. The values are exact binary fractions or whole numbers, which
// lets the doubles be compared with EXPECT_EQ.
TEST_F(Fbx6Test, OlderMaterialsMoveTheirColoursToTheCurrentProperties) {
    const auto material = [](const char* name, int version) {
        return Obj("Material", name, "Phong",
                   {R("Version", {I(version)}),
                    Props60({Prop("Opacity", "double", "", {D(0.25)}),
                             Prop("Shininess", "double", "", {D(20)}),
                             Prop("Reflectivity", "double", "", {D(0.5)}),
                             Prop("Diffuse", "ColorRGB", "", {D(1), D(0.5), D(0)}),
                             Prop("Specular", "ColorRGB", "", {D(0), D(1), D(0)})})});
    };
    // Versions 101 and 102 lie on either side of the limit: the first has its older properties
    // carried over, the second does not. Moving the limit in the reader means moving both numbers.
    const FileDescription fileDesc =
        Fbx6({Type("Material")}, {material("Material::Old", 101), material("Material::New", 102)});
    ForBothForms("older_materials", fileDesc, [&](FbxScene& scene) {
        FbxObject* old = SourceNamed(scene, "Old");
        // The cast gives null for a missing object as well as for a wrong class, so one assertion
        // covers both.
        ASSERT_NE(dynamic_cast<FbxSurfacePhong*>(old), nullptr);
        // Opacity is turned round on the way: 1 - 0.25 = 0.75.
        EXPECT_EQ(old->PropertyByName("TransparencyFactor").GetDouble(), 0.75);
        EXPECT_EQ(old->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(1, 0.5, 0));
        // The record writes no factor. The colour arrives unscaled in DiffuseColor and the factor
        // is expected to be 1.0, so their product is still the colour written.
        EXPECT_EQ(old->PropertyByName("DiffuseFactor").GetDouble(), 1.0);
        EXPECT_EQ(old->PropertyByName("SpecularColor").GetVec3(), FbxVec3(0, 1, 0));
        EXPECT_EQ(old->PropertyByName("ShininessExponent").GetDouble(), 20.0);
        EXPECT_EQ(old->PropertyByName("ReflectionFactor").GetDouble(), 0.5);
        // The older properties stay.
        EXPECT_EQ(old->PropertyByName("Opacity").GetDouble(), 0.25);

        FbxObject* current = SourceNamed(scene, "New");
        ASSERT_NE(current, nullptr);
        // With the conversion this would be 0.75, as for "Old". The next two checks only demand
        // that the older values did not arrive, and so do not depend on what the defaults are.
        EXPECT_EQ(current->PropertyByName("TransparencyFactor").GetDouble(), 0.0);
        EXPECT_NE(current->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(1, 0.5, 0));
        EXPECT_NE(current->PropertyByName("ReflectionFactor").GetDouble(), 0.5);
    });
}

TEST_F(Fbx6Test, TexturesReadTheirNamesAndMappingInTheOrderWritten) {
    // The folder and the file in it must exist on disk before the import, because "Beside" is to
    // be found there. The folder itself serves "Folder", whose relative name leads to a directory.
    const std::string beside = folder / "textures";
    std::filesystem::create_directories(beside);
    (void)folder.WriteFile("textures/found.png", "png");
    const auto texture = [](const char* name, std::vector<Rec> fields) {
        return Obj("Texture", name, "", std::move(fields));
    };
    // "Black" and "Lower" differ only in the case of the alpha token. "Beside" and "Folder" both
    // have a full name under /elsewhere and a relative name that does exist under the test's
    // folder, the first as a file and the second as a directory.
    const FileDescription fileDesc = Fbx6(
        {Type("Texture")},
        {texture("Texture::Full",
                 {R("TextureName", {S("Texture::Renamed")}), R("FileName", {S("/nowhere/a.png")}),
                  R("RelativeFilename", {S("a.png")}), R("Media", {S("Video::Clip")}),
                  R("ModelUVTranslation", {D(0.25), D(0.75)}),
                  R("ModelUVScaling", {D(2.0), D(3.0)}),
                  R("Texture_Alpha_Source", {S("RGB_Intensity")}),
                  R("Cropping", {I(1), I(2), I(3), I(4)})}),
         texture("Texture::Black", {R("Texture_Alpha_Source", {S("Alpha_Black")})}),
         texture("Texture::Lower", {R("Texture_Alpha_Source", {S("alpha_black")})}),
         texture("Texture::Beside", {R("FileName", {S("/elsewhere/found.png")}),
                                     R("RelativeFilename", {S("textures/found.png")})}),
         texture("Texture::Folder", {R("FileName", {S("/elsewhere/textures")}),
                                     R("RelativeFilename", {S("textures")})}),
         texture("Texture::Empty", {R("TextureName", {S("Texture::")})})});
    ForBothForms("textures", fileDesc, [&](FbxScene& scene) {
        // The header says "Full", but the TextureName field replaces it, with its "Texture::"
        // prefix removed, so the object is looked up as "Renamed".
        auto* full = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Renamed"));
        ASSERT_NE(full, nullptr);
        // Names are cleaned: they take the system's separator.
        EXPECT_EQ(full->FileName(), testing::NormalPath("/nowhere/a.png"));
        EXPECT_STREQ(full->RelativeFileName(), "a.png");
        // The media name loses its "Video::" prefix in the same way.
        EXPECT_STREQ(full->MediaName().Text(), "Clip");
        EXPECT_EQ(full->ModelUVTranslation(), FbxVec2(0.25, 0.75));
        EXPECT_EQ(full->ModelUVScaling(), FbxVec2(2.0, 3.0));
        EXPECT_EQ(full->AlphaSource(), kAlphaSourceRgbIntensity);
        // Four different numbers make a swapped pair visible; the translation and scaling above
        // use unequal parts for the same reason.
        EXPECT_EQ(full->CroppingFirst(), 1);
        EXPECT_EQ(full->CroppingSecond(), 2);
        EXPECT_EQ(full->CroppingThird(), 3);
        EXPECT_EQ(full->CroppingFourth(), 4);

        auto* black = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Black"));
        auto* lower = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Lower"));
        ASSERT_NE(black, nullptr);
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(black->AlphaSource(), kAlphaSourceBlack);
        // The tokens are compared exactly.
        EXPECT_EQ(lower->AlphaSource(), kAlphaSourceNone);

        // A missing file is looked for beside the file read; a folder found
        // there is no file.
        auto* found = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Beside"));
        ASSERT_NE(found, nullptr);
        // The result is the test's folder joined with the relative name, "textures/found.png", and
        // no longer the full name from the file.
        EXPECT_EQ(std::string(found->FileName()), testing::NormalPath(folder / "textures/found.png"));
        auto* notFile = dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "Folder"));
        ASSERT_NE(notFile, nullptr);
        EXPECT_EQ(notFile->FileName(), testing::NormalPath("/elsewhere/textures"));

        EXPECT_NE(dynamic_cast<FbxFileTexture*>(SourceNamed(scene, "")), nullptr);
    });

    // Without extraction nothing is looked for.
    ASSERT_TRUE(Open(Write("textures_off.fbx", fileDesc)));
    // The option is set after Open and before Import, the call whose behaviour it has to change.
    ASSERT_TRUE(Settings()->SetBoolOption(kExtractOption, false));
    FbxScene* scene = FbxScene::Create(manager, "off");
    ASSERT_TRUE(importer->Import(scene));
    // textures/found.png is still on disk and the same record gave its path above, yet now the
    // written name is kept.
    auto* kept = dynamic_cast<FbxFileTexture*>(SourceNamed(*scene, "Beside"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->FileName(), testing::NormalPath("/elsewhere/found.png"));
}

TEST_F(Fbx6Test, LayeredTexturesTakeOneEntryPerBlendMode) {
    // "Modes" writes its numbers as three separate values, "Array" as a single value holding a
    // whole array. Both spellings must be read as one layer per number.
    const FileDescription fileDesc = Fbx6(
        {Type("LayeredTexture")},
        {Obj("LayeredTexture", "LayeredTexture::Modes", "",
             {R("Version", {I(100)}), R("BlendModes", {I(1), I(31), I(-2)})}),
         Obj("LayeredTexture", "LayeredTexture::Array", "",
             {R("BlendModes", {std::vector<std::int32_t>{30, 0}})}),
         Obj("LayeredTexture", "LayeredTexture::None", "", {})});
    ForBothForms("layered", fileDesc, [&](FbxScene& scene) {
        const auto modes = [&](const char* name) {
            auto* texture = dynamic_cast<FbxLayeredTexture*>(SourceNamed(scene, name));
            std::vector<std::pair<int, double>> entries;
            if (texture == nullptr) return entries;
            for (int i = 0; i < texture->LayerRecordCount(); ++i) {
                // Both start at -1, which no expected pair contains, so a getter that leaves its
                // output alone shows up in the comparison.
                std::int32_t mode = -1;
                double alpha = -1.0;
                EXPECT_TRUE(texture->TextureBlendMode(i, mode));
                EXPECT_TRUE(texture->TextureAlpha(i, alpha));
                entries.emplace_back(mode, alpha);
            }
            return entries;
        };
        using Entries = std::vector<std::pair<int, double>>;
        // Modes 0, 1 and 30 are kept as written, while 31 and -2, just above and below the
        // accepted numbers, both become 5. Thus {1, 31, -2} gives 1, 5, 5. The records hold no
        // alpha, and each layer is expected to have 1.0.
        EXPECT_EQ(modes("Modes"), (Entries{{1, 1.0}, {5, 1.0}, {5, 1.0}}));
        EXPECT_EQ(modes("Array"), (Entries{{30, 1.0}, {0, 1.0}}));
        EXPECT_EQ(modes("None"), Entries{});
    });
}

// The entries of a table exactly as written, and the description files it
// carries extracted into the media folder.
TEST_F(Fbx6Test, BindingTablesKeepTheirEntriesAndExtractTheirFiles) {
    // The order of the four values matters: the source and its kind, then the destination and its
    // kind. EntryKind(true) is later checked against the second value and EntryKind(false) against
    // the fourth.
    const auto entry = [](const char* source, const char* sourceKind, const char* destination,
                          const char* destinationKind) {
        return R("Entry", {S(source), S(sourceKind), S(destination), S(destinationKind)});
    };
    const auto file = [](const char* name, const char* relative, const char* content) {
        return R("File", {},
                 {R("Filename", {S(name)}), R("RelativeFilename", {S(relative)}),
                  R("Content", {Raw{content}})});
    };
    // Both tables start from the same two addresses. They are replaced in "Table", where files get
    // written, and kept in "Unextracted", so the outcome depends on the extraction alone.
    const Rec descProps = Props60({Prop("DescAbsoluteURL", "KString", "", {S("/old/abs.fx")}),
                                   Prop("DescRelativeURL", "KString", "", {S("old/rel.fx")})});
    // The second file's name climbs with ".." steps, yet it must end up beside the first one under
    // its last part only. In "bad\x01name" the escape ends before the n, which is no hexadecimal
    // digit, so the name holds one control character.
    const FileDescription fileDesc = Fbx6(
        {Type("Implementation"), Type("BindingTable"), Type("BindingOperator")},
        {Obj("Implementation", "Implementation::Impl", "",
             {R("Version", {I(100)}),
              Props60({Prop("ShaderLanguage", "KString", "", {S("CGFX")}),
                       Prop("RenderAPI", "KString", "", {S("GL")})})}),
         Obj("BindingTable", "BindingTable::Table", "",
             {descProps, entry("Maya|DiffuseTexture", "FbxPropertyEntry", "diffuseMap", "FbxSemanticEntry"),
              entry("Maya|Bump", "FbxPropertyEntry", "bumpMap", "FbxSemanticEntry"),
              file("C:/shaders/first.fx", "shaders/first.fx", "FIRST"),
              file("/x/../../second.cgfx", "second.cgfx", "SECOND"),
              file("", "", "NONAME")}),
         Obj("BindingTable", "BindingTable::Unextracted", "",
             {descProps, R("File", {}, {R("Filename", {S("bad\x01name")}), R("Content", {Raw{"X"}})})}),
         Obj("BindingOperator", "BindingOperator::Op", "",
             {entry("a", "FbxOperatorEntry", "b", "FbxConstantEntry")})});
    ForBothForms("bindings", fileDesc, [&](FbxScene& scene) {
        auto* implementation = dynamic_cast<FbxImplementation*>(SourceNamed(scene, "Impl"));
        ASSERT_NE(implementation, nullptr);
        EXPECT_EQ(implementation->ShaderLanguageProperty().GetString(), FbxCharString("CGFX"));

        auto* table = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "Table"));
        ASSERT_NE(table, nullptr);
        // The count is asserted first because the lines below read entries 0 and 1.
        ASSERT_EQ(table->EntryCount(), 2);
        const FbxBindingEntry* first = table->EntryAt(0);
        EXPECT_STREQ(first->Source(), "Maya|DiffuseTexture");
        EXPECT_STREQ(first->EntryKind(true), "FbxPropertyEntry");
        EXPECT_STREQ(first->Destination(), "diffuseMap");
        EXPECT_STREQ(first->EntryKind(false), "FbxSemanticEntry");
        EXPECT_STREQ(table->EntryAt(1)->Source(), "Maya|Bump");

        // Two files written; the one without a name adds nothing.
        const std::string absolute = table->DescAbsoluteUrlProperty().GetString().Text();
        const std::string relative = table->DescRelativeUrlProperty().GetString().Text();
        // The extracted paths are joined with '|' in the order of the File records. The assertion
        // on the bar is needed: npos + 1 wraps to 0, and both substr calls below would then return
        // the whole text.
        const std::size_t bar = absolute.find('|');
        ASSERT_NE(bar, std::string::npos);
        EXPECT_EQ(absolute.find('|', bar + 1), std::string::npos);
        const std::string firstFile = absolute.substr(0, bar);
        const std::string secondFile = absolute.substr(bar + 1);
        EXPECT_EQ(std::filesystem::path(firstFile).filename(), "first.fx");
        EXPECT_EQ(std::filesystem::path(secondFile).filename(), "second.cgfx");
        EXPECT_EQ(std::filesystem::path(firstFile).parent_path(),
                  std::filesystem::path(secondFile).parent_path());
        EXPECT_EQ(ScratchFolder::ReadFile(firstFile), "FIRST");
        EXPECT_EQ(ScratchFolder::ReadFile(secondFile), "SECOND");
        // The media folder's name is taken from the extracted path, not spelled out. With a folder
        // m, the relative text must be "m/first.fx|m/second.cgfx", so the "shaders/" part of the
        // first relative name is dropped.
        const std::string media =
            testing::TextOf(std::filesystem::path(firstFile).parent_path().filename());
        EXPECT_EQ(relative, testing::NormalPath(media + "/first.fx|" + media + "/second.cgfx"));

        // A table whose file cannot be written keeps its block's values.
        auto* unextracted = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "Unextracted"));
        ASSERT_NE(unextracted, nullptr);
        EXPECT_EQ(unextracted->DescAbsoluteUrlProperty().GetString(), FbxCharString("/old/abs.fx"));
        EXPECT_EQ(unextracted->DescRelativeUrlProperty().GetString(), FbxCharString("old/rel.fx"));

        // Binding operators take the same Entry records as tables, with other kinds on both sides.
        auto* op = dynamic_cast<FbxBindingOperator*>(SourceNamed(scene, "Op"));
        ASSERT_NE(op, nullptr);
        ASSERT_EQ(op->EntryCount(), 1);
        EXPECT_STREQ(op->EntryAt(0)->EntryKind(true), "FbxOperatorEntry");
        EXPECT_STREQ(op->EntryAt(0)->EntryKind(false), "FbxConstantEntry");
    });

    // Without extraction the files are not read and nothing is written.
    const std::string path = Write("bindings_off.fbx", fileDesc);
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(Settings()->SetBoolOption(kExtractOption, false));
    FbxScene* scene = FbxScene::Create(manager, "off");
    ASSERT_TRUE(importer->Import(scene));
    auto* table = dynamic_cast<FbxBindingTable*>(SourceNamed(*scene, "Table"));
    ASSERT_NE(table, nullptr);
    // Switching extraction off leaves the entries alone; just the File records are passed over.
    EXPECT_EQ(table->EntryCount(), 2);
    EXPECT_EQ(table->DescAbsoluteUrlProperty().GetString(), FbxCharString("/old/abs.fx"));
    // This file name is used nowhere else in the test, so the .fbm folder cannot be left over from
    // the runs above.
    EXPECT_FALSE(std::filesystem::exists(folder / "bindings_off.fbm"));
}

}  // namespace
}  // namespace rezida::testing
