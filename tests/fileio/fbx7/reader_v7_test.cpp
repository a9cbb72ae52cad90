// The reader itself: what it declares while opening and in its header pass,
// its failures, passwords, repeated reads and the numeric locale.
#include <clocale>
#include <string>

#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/import/type_count_list.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"
#include "object/values/unit_scale.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// The smallest scene the tests below share: one node with id 10 under the root. They take a copy
// and append records or set its form or password before writing it.
FileDescription OneNodeFile() {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 1)},
        {Object("Model", 10, "Model::Only", "Null",
                {Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(0.5), D(2), D(3)})})})},
        {Connection("OO", {L(10), L(0)})});
    return fileDesc;
}

// The defaults handed to the option getters are the opposite of what is expected, or -1 for the
// counts, so an option that was never declared fails the check instead of passing by luck.
TEST_F(Fbx7Test, TheHeaderPassDeclaresTheOptionsOfTheFile) {
    FileDescription fileDesc = OneNodeFile();
    fileDesc.records.push_back(R("Model", {S("Model::Old")}));
    fileDesc.records.push_back(R("Model", {S("Scene:~fbxexport~")}));
    fileDesc.records.push_back(R("Device", {S("Device::One")}));
    ForBothForms("header", fileDesc, [&](FbxScene&) {
        FbxIOSettings* settings = Settings();
        // The two Model records added at the top level are counted, giving 2. The node inside the
        // objects section is not, or the count would be 3.
        EXPECT_EQ(settings->GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Model_Count", -1), 2);
        EXPECT_EQ(settings->GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Device_Count", -1), 1);
        // The name "Scene:~fbxexport~" ends in the marker, and one such model is enough to mark
        // the file as a template.
        EXPECT_TRUE(settings->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Template", false));
        EXPECT_FALSE(
            settings->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable", true));
    });
    // Characters after the marker make another name.
    fileDesc = OneNodeFile();
    fileDesc.records.push_back(R("Model", {S("Model::~fbxexport~2")}));
    ForBothForms("not_template", fileDesc, [&](FbxScene&) {
        EXPECT_FALSE(Settings()->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Template", true));
    });
}

TEST_F(Fbx7Test, OpeningDeclaresSettingsAndObjectCounts) {
    FileDescription fileDesc = OneNodeFile();
    // The first record is the definitions section, and this adds a second type to it. No Character
    // object follows, so the count of 4 can come from this declaration alone.
    fileDesc.records[0].children.push_back(ObjectType("Character", 4));
    fileDesc.records.push_back(R("GlobalSettings", {},
                             {R("Version", {I(1000)}),
                              Properties70({P("UpAxis", "int", "Integer", "", {I(2)}),
                                            P("UnitScaleFactor", "double", "Number", "", {D(2.54)}),
                                            P("TimeMode", "enum", "", "", {I(6)})})}));
    // Nothing is imported in this loop: all that is checked must be known once Initialize returns.
    // The flag for reading the settings on opening is set between Create and Initialize, because
    // it governs what Initialize does.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        const std::string path = Write(binary ? "declared_b.fbx" : "declared_a.fbx", fileDesc);
        // Frees the importer of the round before, since the fixture's pointer is about to be
        // overwritten.
        if (importer != nullptr) importer->Dispose();
        importer = FbxImporter::Create(manager, "");
        importer->SetReadGlobalSettingsOnOpen(true);
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, nullptr)) << StatusText();
        FbxAxisConvention axis(0, 0, 0);
        FbxUnitScale unit;
        ASSERT_TRUE(importer->AxisAndUnit(&axis, &unit));
        // The unit factor counts centimetres, so 2.54 is the inch.
        EXPECT_EQ(unit, FbxUnitScale::Inch());
        int mode = 0;
        EXPECT_TRUE(importer->FileTimeMode(&mode));
        EXPECT_EQ(mode, 6);
        FbxTypeCountList counts;
        ASSERT_TRUE(importer->TypeCounts(&counts));
        // One entry for each declared type, in the order of the file: Model at 0 and Character at
        // 1.
        ASSERT_EQ(counts.Count(), 2);
        FbxCharString name;
        int count = 0;
        ASSERT_TRUE(counts.EntryAt(1, &name, &count));
        // The counts keep the name as written.
        EXPECT_STREQ(name.Text(), "Character");
        EXPECT_EQ(count, 4);
    }
}

TEST_F(Fbx7Test, AWrongPasswordEmptiesTheSceneAndFails) {
    FileDescription fileDesc = OneNodeFile();
    fileDesc.password = "secret";
    const std::string path = Write("locked.fbx", fileDesc);
    // Opening works without the password; the refusal comes with the import.
    ASSERT_TRUE(Open(path));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // Put into the scene beforehand to show that a refused import clears what was there and does
    // not merely add nothing.
    ASSERT_NE(FbxNode::CreateIn(scene, "Earlier"), nullptr);
    EXPECT_FALSE(importer->Import(scene));
    EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidPassword);
    EXPECT_STREQ(StatusText().c_str(), "Wrong password");
    EXPECT_EQ(scene->NodeByName(FbxCharString("Earlier")), nullptr);
    EXPECT_TRUE(Settings()->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable", false));

    ASSERT_TRUE(Open(path));
    // The file is opened anew after the failure, and the password goes into the settings before
    // Import, which is the step that compares it.
    Settings()->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "secret");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    EXPECT_NE(scene->NodeByName(FbxCharString("Only")), nullptr);
}

TEST_F(Fbx7Test, TheReaderSaysWhatItLacks) {
    FbxResult status;
    FbxReaderV7 reader(manager, nullptr, 0, &status);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // No file is open here either, yet the message is about the scene: the null scene is tested
    // first.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(status.Message(), "Invalid document handle");
    EXPECT_FALSE(reader.Read(scene));
    EXPECT_STREQ(status.Message(), "File not opened");
    // Clears the message of the failed Read. Without this the same text would still stand there
    // and the next check could not tell whether ReadOptions set it.
    status.Reset();
    EXPECT_FALSE(reader.ReadOptions(true));
    EXPECT_STREQ(status.Message(), "File not opened");
    EXPECT_FALSE(reader.FileClose());
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    // The take list exists even with no file and is merely empty, unlike the scene info, which is
    // null.
    EXPECT_EQ(reader.GetTakeList()->Count(), 0);
    FbxTypeCountList counts;
    EXPECT_FALSE(reader.GetTypeCounts(&counts));
}

TEST_F(Fbx7Test, ASecondReadStartsWithoutTheIdsOfTheFirst) {
    const std::string path = Write("twice.fbx", OneNodeFile());
    FbxResult status;
    FbxReaderV7 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    FbxScene* first = FbxScene::Create(manager, "first");
    FbxScene* second = FbxScene::Create(manager, "second");
    ASSERT_TRUE(reader.Read(first)) << status.Message();
    // The same open file is read again, with no new FileOpen in between.
    ASSERT_TRUE(reader.Read(second)) << status.Message();
    FbxNode* node = second->NodeByName(FbxCharString("Only"));
    ASSERT_NE(node, nullptr);
    // Id 10 occurs in both reads and must now lead to the node of the second scene; an entry left
    // from the first read would tie the connections to the wrong scene.
    EXPECT_EQ(reader.State().ObjectById(10), node);
    EXPECT_EQ(node->Parent(), second->RootNode());
    ASSERT_NE(first->NodeByName(FbxCharString("Only")), nullptr);
}

TEST_F(Fbx7Test, ReadsParseNumbersWhateverTheLocaleAndRestoreIt) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // A locale with a decimal comma, when the system has one.
    const char* chosen = nullptr;
    // The first name the system accepts is taken. The last one uses a decimal point, so with it
    // the test still covers the restoring of the locale but not the comma.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    FileDescription fileDesc = OneNodeFile();
    // The text form is the one where numbers have to be parsed and the locale could interfere.
    fileDesc.binary = false;
    FbxScene* scene = Import(Write("locale.fbx", fileDesc));
    const std::string after = std::setlocale(LC_NUMERIC, nullptr);
    (void)std::setlocale(LC_NUMERIC, saved.c_str());
    // The checks start after the saved locale is back in place, so a failing ASSERT cannot leave
    // the changed one to later tests.
    ASSERT_NE(scene, nullptr) << StatusText();
    if (chosen != nullptr) {
        EXPECT_EQ(after, chosen);
    }
    FbxNode* node = scene->NodeByName(FbxCharString("Only"));
    ASSERT_NE(node, nullptr);
    // With a decimal comma in force, parsing "0.5" would stop at the point and give 0, which is
    // why the first number has a fraction.
    EXPECT_EQ(node->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(0.5, 2, 3));
}

}  // namespace
}  // namespace rezida
