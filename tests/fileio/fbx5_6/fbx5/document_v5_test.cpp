// The document flow of the FBX 5 reader: the older-layout rule by version
// and "Definitions", the reader the factory makes for files of header
// version 3000, the objects each layout makes, and the failures of opening,
// passwords and cut-off files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/import/fbx_reader_factory.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "v5_reader_on_file.h"

namespace rezida::testing {
namespace {

using Fbx5FlowTest = Fbx7Test;

// The stream-buffer iterators copy bytes unformatted, so whitespace and zero bytes survive. A path
// that does not open gives an empty string, which the callers' checks on find or size then catch.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncation leaves no tail when a shorter text replaces a longer one. The temporary stream closes
// at the end of the statement, so the bytes are on disk before a reader opens the path.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Renames the header's version record, as files of version 3000 that
// carry none.
void DropVersionRecord(const std::string& path) {
    std::string bytes = ReadBytes(path);
    const std::size_t at = bytes.find("FBXVersion");
    ASSERT_NE(at, std::string::npos);
    // "FBXVersion" has ten characters, so offset 9 is its final letter. Overwriting one letter
    // keeps the length, and with it the offsets a binary file stores.
    bytes[at + 9] = 'X';
    WriteBytes(path, bytes);
}

// The project's writer writes FBX 5 files as 5800 only: this gives the file
// another version, in the header extension and, for ASCII, the comment
// and the footer of a binary section (binary headers of every FBX 5 file
// say 3000).
void SetVersion(const std::string& path, bool binary, int version) {
    std::string bytes = ReadBytes(path);
    const std::size_t at = bytes.find("FBXVersion");
    ASSERT_NE(at, std::string::npos);
    if (binary) {
        // In a binary file the ten letters of the name are followed by the type code 'I' and then
        // by the four bytes of the value, hence value + 1 below.
        const std::size_t value = at + 10;
        ASSERT_EQ(bytes[value], 'I');
        // The section's footer names its version too.
        const std::size_t footer = bytes.rfind("\xF8\x5A\x8C\x6A\xDE\xF5\xD9\x7E");
        ASSERT_NE(footer, std::string::npos);
        // Guards the unsigned subtraction below: with a footer position under 128, footer - 128
        // would wrap around to a huge offset.
        ASSERT_GE(footer, 128u);
        for (const std::size_t where : {value + 1, footer - 128 + 4}) {
            for (std::size_t i = 0; i < 4; ++i) {
                // Lowest byte first. For 5701, which is 0x1645, the four bytes become 45 16 00 00.
                bytes[where + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
            }
        }
    } else {
        const std::string number = std::to_string(version);
        // The search starts at the version record, so that a "5800" standing earlier in the text
        // is left alone.
        const std::size_t value = bytes.find("5800", at);
        ASSERT_NE(value, std::string::npos);
        bytes.replace(value, 4, number);
        const std::string comment = std::string("FBX ") + number[0] + "." + number[1] + "." +
                                    std::to_string(version % 100);
        const std::size_t first = bytes.find("FBX 5.8.0");
        ASSERT_NE(first, std::string::npos);
        // For 5701 the comment becomes "FBX 5.7.1": the first two digits, then the version modulo
        // 100. The text may change length here, since 4050 gives ten characters in place of nine.
        bytes.replace(first, 9, comment);
    }
    WriteBytes(path, bytes);
}

// The tests open the file and take the reader on from there.
constexpr auto kOpened = V5ReaderOnFile::Stage::kOpened;

// A top-level model of the older layout, and a model in "Objects" that
// only the newer layout reads; "Definitions" only when asked for.
FileDescription BothLayouts(int version, bool definitions) {
    FileDescription fileDesc;
    fileDesc.version = version;
    // The two models have different names, so a test can tell from "Top" or "Inside" which layout
    // was read.
    Rec top = R("Model", {S("Model::Top")}, {R("Version", {I(100)})});
    fileDesc.records.push_back(top);
    if (definitions) {
        fileDesc.records.push_back(R("Definitions", {}, {R("Version", {I(100)}), Type("Model")}));
    }
    Rec objects = R("Objects", {}, {Obj("Model", "Model::Inside", "Mesh", {})});
    fileDesc.records.push_back(objects);
    return fileDesc;
}

// The cases fix the rule around its boundary. Versions up to 5701 are older even with
// "Definitions", 5801 is newer even without them, and at 5800 the presence of "Definitions"
// decides. Each case runs in both file forms.
TEST_F(Fbx5FlowTest, TheOlderLayoutFollowsTheVersionAndTheDefinitions) {
    struct Case {
        const char* label;
        int version;
        bool definitions;
        bool dropVersion;
        int major;
        bool older;
    };
    const Case cases[] = {
        {"3000 without version record", 3000, true, true, 3, true},
        {"4.5", 4050, true, false, 4, true},
        {"5.7.1", 5701, true, false, 5, true},
        {"5.8.0 with Definitions", 5800, true, false, 5, false},
        {"5.8.0 without Definitions", 5800, false, false, 5, true},
        {"5.8.1 without Definitions", 5801, false, false, 5, false},
        {"5.0.0 with Definitions", 5000, true, false, 5, true},
    };
    for (const Case& c : cases) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (binary ? " binary" : " ascii"));
            // Written as 5800 whatever the case asks for, because SetVersion looks for that number
            // and its comment in the ASCII text.
            FileDescription fileDesc = BothLayouts(5800, c.definitions);
            fileDesc.binary = binary;
            const std::string path = Write("layout.fbx", fileDesc);
            SetVersion(path, binary, c.version);
            // This has to follow SetVersion, which finds the record by the very name that is
            // broken here.
            if (c.dropVersion) DropVersionRecord(path);

            // The factory makes this reader for every one of them.
            ASSERT_TRUE(Open(path)) << StatusText();
            // The factory's reader belongs to the test, which deletes it. The reading below is
            // done by a second reader that V5ReaderOnFile sets up.
            FbxFileReader* made = CreateFbxReader(manager, importer, 0, 0);
            EXPECT_NE(dynamic_cast<FbxReaderV5*>(made), nullptr);
            FbxDelete(made);

            V5ReaderOnFile file(manager, path, kOpened);
            ASSERT_TRUE(file.Ready()) << file.Status().Message();
            int major = 0;
            ASSERT_TRUE(file.Reader().FileVersion(&major, nullptr, nullptr));
            EXPECT_EQ(major, c.major);
            ASSERT_TRUE(file.Reader().ReadOptions(true));
            // The layout is settled once the options are read. The same check after Read shows
            // that reading the document does not switch it.
            EXPECT_EQ(file.Reader().Codec()->IsOldLayout(), c.older);
            // Both layouts count one model, and the default of -1 would show up if ReadOptions had
            // not set the option.
            EXPECT_EQ(file.Settings().GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Model_Count", -1),
                      1);
            FbxScene* scene = FbxScene::Create(manager, "Scene");
            ASSERT_TRUE(file.Reader().Read(scene)) << file.Status().Message();
            EXPECT_EQ(file.Reader().Codec()->IsOldLayout(), c.older);
            if (c.older) {
                // The older layout registers the model under its bare name, while the newer one
                // below uses the full "Model::Inside".
                EXPECT_NE(file.Reader().ObjectNamed("Top"), nullptr);
                EXPECT_EQ(file.Reader().NodeTable().Count(), 1);
                EXPECT_EQ(SourceNamed(*scene, "Inside"), nullptr);
            } else {
                // "Objects" is read by the types "Definitions" lists.
                EXPECT_EQ(file.Reader().ObjectNamed("Top"), nullptr);
                // Without "Definitions" there are no types to go through, so 5801 without them is
                // read successfully and still makes no model.
                EXPECT_EQ(file.Reader().ObjectNamed("Model::Inside") != nullptr, c.definitions);
                EXPECT_EQ(SourceNamed(*scene, "Inside") != nullptr, c.definitions);
            }
            // In both layouts the scene's root node is registered under this name, so references
            // to it in the file resolve to the root.
            EXPECT_EQ(file.Reader().ObjectNamed("Model::Scene"), scene->RootNode());
            scene->Dispose();
        }
    }
}

TEST_F(Fbx5FlowTest, NewerLayoutObjectsAreMadeByTypeAndSubtype) {
    FileDescription fileDesc;
    fileDesc.version = 5800;
    // "Texture" is defined twice and some objects carry subtypes the reader does not know, so the
    // checks below cover both repetition and refusal.
    fileDesc.records = {
        R("Definitions", {},
          {Type("Model"), Type("Texture"), Type("Material"), Type("Video"), Type("Deformer"),
           Type("Pose"), Type("GenericNode"), Type("Constraint"), Type("ControlSetPlug"),
           Type("Texture"), Type("Character")}),
        R("Objects", {},
          {Obj("Model", "Model::Arm", "Limb", {}), Obj("Material", "Material::Red", "", {}),
           Obj("Texture", "Texture::Second", "", {}), Obj("Texture", "Texture::First", "", {}),
           Obj("Video", "Video::Clip", "Clip", {}), Obj("Deformer", "Deformer::Skin", "Skin", {}),
           Obj("Deformer", "SubDeformer::Bone", "Cluster", {}),
           Obj("Deformer", "Deformer::Odd", "Morph", {}),
           Obj("Pose", "Pose::Bind", "BindPose", {}), Obj("Pose", "Pose::Rest", "RestPose", {}),
           Obj("GenericNode", "GenericNode::Thing", "", {R("Version", {I(100)})}),
           Obj("Constraint", "Constraint::Aim", "Aim", {}),
           Obj("Constraint", "Constraint::Hero", "Character", {}),
           Obj("Constraint", "Constraint::Odd", "Mystery", {}),
           Obj("ControlSetPlug", "ControlSetPlug::Plug", "ControlSetPlug",
               {R("Version", {I(100)})}),
           Obj("Character", "Character::Nobody", "", {})}),
    };
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        V5ReaderOnFile file(manager, Write("objects.fbx", fileDesc), kOpened);
        ASSERT_TRUE(file.Ready());
        FbxScene* scene = FbxScene::Create(manager, "Scene");
        ASSERT_TRUE(file.Reader().Read(scene)) << file.Status().Message();
        FbxReaderV5& reader = file.Reader();
        for (const char* name : {"Model::Arm", "Material::Red", "Texture::First", "Video::Clip",
                                 "Deformer::Skin", "SubDeformer::Bone", "GenericNode::Thing",
                                 "Constraint::Aim", "Constraint::Hero",
                                 "ControlSetPlug::Plug"}) {
            EXPECT_NE(reader.ObjectNamed(name), nullptr) << name;
        }
        // An unknown subtype makes no object and does not fail the read. The "Character" object is
        // not made either, although its type is defined.
        for (const char* name : {"Deformer::Odd", "Constraint::Odd", "Character::Nobody"}) {
            EXPECT_EQ(reader.ObjectNamed(name), nullptr) << name;
        }
        // The scene knows the model by its bare name, while the reader's own lookup uses the
        // prefixed one.
        EXPECT_NE(dynamic_cast<FbxNode*>(SourceNamed(*scene, "Arm")), nullptr);
        EXPECT_NE(SourceNamed(*scene, "Red"), nullptr);
        // Textures in the order of the file, each once though the type is
        // defined twice (a model read after them would have emptied the list).
        ASSERT_EQ(reader.TextureList().Count(), 2);
        EXPECT_STREQ(reader.TextureList()[0]->NameText(), "Second");
        EXPECT_STREQ(reader.TextureList()[1]->NameText(), "First");
        EXPECT_EQ(scene->PoseCount(), 2);
        // This one character comes from the constraint "Hero" of subtype "Character", not from the
        // "Character" object.
        EXPECT_EQ(scene->CharacterCount(), 1);
        EXPECT_EQ(scene->ControlSetPlugCount(), 1);
        scene->Dispose();
    }
}

TEST_F(Fbx5FlowTest, ConstraintKindsAreNamedInWords) {
    // Names match whole and with their case: "aim" and "Position" give 0, as do an empty name and
    // a null one.
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"Position From Positions", 1}, {"Rotation From Rotations", 2},
                 {"Scale From Scales", 3},       {"Parent-Child", 4},
                 {"Single Chain IK", 5},         {"Aim", 6},
                 {"Character", 7},               {"aim", 0},
                 {"Position", 0},                {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(FbxReaderV5::ConstraintKindFromName(c.name), c.kind) << c.name;
    EXPECT_EQ(FbxReaderV5::ConstraintKindFromName(nullptr), 0);
}

TEST_F(Fbx5FlowTest, AWrongPasswordEmptiesTheSceneAndReadsNothing) {
    FileDescription fileDesc = BothLayouts(5800, true);
    fileDesc.password = "secret";
    const std::string path = Write("locked.fbx", fileDesc);
    // The right password comes last, as proof that the same file reads well and that the two
    // failures before it come from the password.
    for (const char* password : {"wrong", "", "secret"}) {
        SCOPED_TRACE(password);
        V5ReaderOnFile file(manager, path, kOpened);
        ASSERT_TRUE(file.Ready());
        ASSERT_TRUE(file.Reader().ReadOptions(true));
        EXPECT_TRUE(file.Settings().GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable",
                                                  false));
        // Set between ReadOptions, which reports that the file has a password, and Read, which
        // compares it.
        file.Settings().SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", password);
        FbxScene* scene = FbxScene::Create(manager, "Scene");
        // This node shows that Read clears the scene first: it is gone after a refused password as
        // well as after a good read.
        ASSERT_NE(FbxNode::CreateIn(scene, "Before"), nullptr);
        const bool right = std::string(password) == "secret";
        EXPECT_EQ(file.Reader().Read(scene), right);
        EXPECT_EQ(SourceNamed(*scene, "Before"), nullptr);
        EXPECT_EQ(SourceNamed(*scene, "Inside") != nullptr, right);
        if (!right) {
            EXPECT_EQ(file.Status().Code(), FbxResult::kInvalidPassword);
            EXPECT_STREQ(file.Status().Message(), "Wrong password");
        }
        scene->Dispose();
    }
}

TEST_F(Fbx5FlowTest, ReadsWithoutAFileOrASceneFail) {
    FbxResult status;
    // No file has been opened on this reader, so options, reading and closing all have to fail,
    // the first two with a message.
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    FbxScene* scene = FbxScene::Create(manager, "Scene");
    EXPECT_FALSE(reader.ReadOptions(true));
    EXPECT_STREQ(status.Message(), "File not opened");
    EXPECT_FALSE(reader.Read(scene));
    EXPECT_STREQ(status.Message(), "File not opened");
    EXPECT_FALSE(reader.FileClose());
    EXPECT_FALSE(reader.FileOpen((folder / "missing.fbx").c_str()));

    V5ReaderOnFile file(manager, Write("plain.fbx", BothLayouts(5800, true)), kOpened);
    ASSERT_TRUE(file.Ready());
    EXPECT_FALSE(file.Reader().Read(nullptr));
    EXPECT_STREQ(file.Status().Message(), "Invalid document handle");
    // A document that is not a scene is refused with its own code and message, unlike the null
    // handle above.
    FbxDocument* document = FbxDocument::Create(manager, "NotAScene");
    EXPECT_FALSE(file.Reader().Read(document));
    EXPECT_EQ(file.Status().Code(), FbxResult::kUnknownError);
    EXPECT_STREQ(file.Status().Message(), "Document not supported");
}

// Every cut of a file either fails to open or reads to an end, under the
// sanitizers without a fault.
TEST_F(Fbx5FlowTest, CutOffFilesFailCleanly) {
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription fileDesc = BothLayouts(5800, true);
        fileDesc.binary = binary;
        const std::string whole = ReadBytes(Write("whole.fbx", fileDesc));
        ASSERT_GT(whole.size(), 100u);
        const std::string cut = folder / "cut.fbx";
        int opened = 0;
        // The length stays below the full size, so the complete file is not among the cuts. Length
        // 0 covers an empty file.
        for (std::size_t length = 0; length < whole.size(); length += 7) {
            WriteBytes(cut, whole.substr(0, length));
            V5ReaderOnFile file(manager, cut, kOpened);
            // A refused opening is a valid outcome. The results of the calls below are dropped for
            // the same reason, as the test asks just that they return.
            if (!file.Ready()) continue;
            ++opened;
            (void)file.Reader().ReadOptions(true);
            FbxScene* scene = FbxScene::Create(manager, "Scene");
            (void)file.Reader().Read(scene);
            scene->Dispose();
        }
        SCOPED_TRACE(opened);
    }
}

}  // namespace
}  // namespace rezida::testing
