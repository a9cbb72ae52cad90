// The document flow of the FBX 6 reader: the header pass with and without a
// summary, the open flags, a read into a document that is not a scene, the
// progress of the object pass, the import events around a read and the
// media folder the read leaves in the document's information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/progress_report.h"
#include "fileio/import/type_count_list.h"
#include "foundation/files/module_loader.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node_attribute.h"
#include "shading/materials/surface_material.h"

namespace rezida::testing {
namespace {

// Ends with the separator, so a bare option name can be appended: Option("Model_Count") gives
// "Import|AdvOptGrp|FileFormat|Fbx|Model_Count".
constexpr const char kOptions[] = "Import|AdvOptGrp|FileFormat|Fbx|";

std::string Option(const char* name) { return std::string(kOptions) + name; }

// A reader of its own on a file, with settings of its own.
class ReaderOnFile {
public:
    // The settings are filled and attached before the file is opened, so the reader has them from
    // the first access on. The outcome of the opening is kept rather than asserted, because a
    // fatal gtest assertion cannot be used in a constructor; each test asserts Opened() itself.
    ReaderOnFile(FbxObjectManager* manager, const std::string& path, int flags)
        : settings_(FbxIOSettings::Create(manager, "IOSRoot")),
          reader_(manager, nullptr, 0, &status_) {
        if (settings_ != nullptr) FillFbxReaderOptions(*settings_, FbxReaderEntry{});
        reader_.AttachSettings(settings_);
        opened_ = reader_.OpenFile(path.c_str(), flags);
    }
    // The file is closed while the settings attached to the reader still exist. The reader itself
    // is destroyed only after this body, when the settings are already disposed of.
    ~ReaderOnFile() {
        (void)reader_.FileClose();
        if (settings_ != nullptr) settings_->Dispose();
    }
    bool Opened() const { return opened_; }
    FbxReaderV6& Reader() { return reader_; }
    FbxIOSettings& Settings() { return *settings_; }
    const FbxResult& Status() const { return status_; }

private:
    // The order of the members matters: the reader is built with the address of the status and so
    // has to come after it. Members are destroyed in reverse, which also lets the status outlive
    // the reader.
    FbxResult status_;
    FbxIOSettings* settings_;
    FbxReaderV6 reader_;
    bool opened_ = false;
};

// Copies the reader's list into plain pairs, in list order, so that a test can compare it as a
// whole and gtest can print it. Whether the reader had counts at all goes into `answered`, which
// keeps "no answer" apart from an empty list.
std::vector<std::pair<std::string, int>> Counts(FbxReaderV6& reader, bool* answered) {
    FbxTypeCountList counts;
    *answered = reader.GetTypeCounts(&counts);
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < counts.Count(); ++i) {
        FbxCharString name;
        int count = 0;
        if (counts.EntryAt(i, &name, &count)) entries.emplace_back(name.Text(), count);
    }
    return entries;
}

using Fbx6FlowTest = Fbx7Test;

// The file of the description with a second section that holds only the
// record given (a summary, as a writer appends it).
std::string WriteWithLastSection(const std::string& path, const FileDescription& fileDesc,
                                 const Rec& last) {
    // Drives the codec directly. Each step runs only if the ones before it succeeded, and the
    // first error message is looked for in this status at the end.
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    FbxFileHeaderRecord header;
    header.fbx_version = fileDesc.version;
    bool ok = codec.CreateFileForWrite(path.c_str(), nullptr, fileDesc.version, fileDesc.binary,
                                       false) &&
              codec.BeginWrite();
    if (ok) {
        codec.BeginHeaderExtension();
        codec.WriteHeaderExtensionFields(&header);
        codec.EndHeaderExtension();
        ok = codec.BeginBody();
    }
    if (ok) {
        // The records of the description fill the first section, which must be closed before the
        // second one is begun. The last record is then alone in its section.
        for (const Rec& record : fileDesc.records) WriteRecord(codec, record);
        codec.CloseSection();
        ok = codec.BeginWriteSection(false);
    }
    if (ok) WriteRecord(codec, last);
    // Close() stands on the left so that it runs even after a failed step; with the operands
    // swapped, a failure would skip it and leave the file open.
    ok = codec.Close() && ok;
    // A non-fatal check, since a fatal one needs a function that returns void. The path is
    // returned even when writing failed, and the caller then fails at its own opening.
    EXPECT_TRUE(ok) << status.Message();
    return path;
}

TEST_F(Fbx6FlowTest, ASummaryInTheLastSectionAnswersTheHeaderPass) {
    // The figures differ from the rest of the file on purpose: the summary claims 5 models where
    // the definitions count 1, so each later check shows which of the two sources answered.
    const Rec summary = R(
        "Summary", {},
        {R("Version", {I(101)}), R("Template", {I(1)}), R("PasswordProtection", {I(0)}),
         R("ContentCount", {},
           {R("Version", {S("100")}), R("Model", {I(5)}), R("Device", {I(0)}),
            R("Character", {I(2)}), R("Media", {I(3)})}),
         R("Takes", {}, {R("Current", {S("Walk")}), R("Take", {S("Walk")}), R("Take", {S("Run")})})});
    // The definitions list models and videos: their counts stand, and no
    // media count is added beside the videos.
    Rec video = Type("Video");
    const FileDescription fileDesc =
        Fbx6({Type("Model"), video}, {Obj("Model", "Model::Cube", "Null", {})});
    const std::string path =
        WriteWithLastSection(folder / "summary.fbx", fileDesc, summary);

    ReaderOnFile file(manager, path, 2);
    ASSERT_TRUE(file.Opened()) << file.Status().Message();
    bool answered = false;
    // Model stays at 1 from the definitions, not 5 from the summary. Character is known to the
    // summary alone and is appended with its 2. Device has a count of 0 and gets no entry, and the
    // 3 media are left out because Video is listed.
    EXPECT_EQ(Counts(file.Reader(), &answered),
              (std::vector<std::pair<std::string, int>>{{"Model", 1}, {"Video", 1},
                                                        {"Character", 2}}));
    EXPECT_TRUE(answered);
    // With a summary present, the call succeeds even with false as its argument; the next test
    // shows the same call answering false for files without one.
    ASSERT_TRUE(file.Reader().ReadOptions(false));
    EXPECT_TRUE(file.Settings().GetBoolOption(Option("Template").c_str(), false));
    // The options take the summary's own figures, so here the model count is 5 although the type
    // counts above say 1.
    EXPECT_EQ(file.Settings().GetIntOption(Option("Model_Count").c_str(), 0), 5);
    EXPECT_EQ(file.Settings().GetIntOption(Option("Media_Count").c_str(), 0), 3);
    EXPECT_STREQ(
        file.Settings().GetStringOption(Option("Current_Take_Name").c_str(), "").Text(),
        "Walk");
    const FbxDynArray<FbxTakeRecord*>* takes = file.Reader().GetTakeList();
    // Fatal, because the next line indexes the second take.
    ASSERT_EQ(takes->Count(), 2);
    EXPECT_STREQ((*takes)[1]->name.Text(), "Run");

    // The document still reads from section 0.
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(file.Reader().Read(scene)) << file.Status().Message();
    EXPECT_NE(SourceNamed(*scene, "Cube"), nullptr);
}

// Without a summary the header pass looks at the top level of section 0:
// a template only for a top-level model named exactly "~fbxexport~" after
// its last colon, the counts of top-level models and devices, the lock.
TEST_F(Fbx6FlowTest, WithoutASummaryTheTopLevelGivesTheOptions) {
    // One file per case: the names of its top-level models in order, the number of devices,
    // whether it has a password, and whether it must be taken for a template.
    struct Case {
        std::vector<const char*> models;
        int devices;
        bool locked;
        bool template_;
    };
    // In "A:B:~fbxexport~" the text after the last colon matches, and a name without a colon is
    // compared whole. An extra "a" in front, a blank behind or capitals are enough to miss. The
    // fourth case puts the template second, so looking at the first model alone would not do, and
    // its model count of 2 includes the template.
    const Case cases[] = {
        {{}, 0, false, false},
        {{"Model::~fbxexport~"}, 0, false, true},
        {{"~fbxexport~"}, 1, false, true},
        {{"Model::Cube", "A:B:~fbxexport~"}, 2, false, true},
        {{"Model::a~fbxexport~"}, 0, false, false},
        {{"Model::~fbxexport~ "}, 0, false, false},
        {{"Model::~FBXEXPORT~"}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models.empty() ? "no model" : c.models.back());
        std::vector<Rec> top;
        for (const char* model : c.models) top.push_back(R("Model", {S(model)}, {R("Version", {I(232)})}));
        for (int i = 0; i < c.devices; ++i) top.push_back(R("Device", {S("Device::Pad")}, {R("Version", {I(1)})}));
        // The object list stays empty and the models go in as top-level records, so the counts
        // below can come only from there. The definitions list Model in every case, even where the
        // expected count is 0.
        FileDescription fileDesc = Fbx6({Type("Model")}, {}, top);
        if (c.locked) fileDesc.password = "secret";
        ReaderOnFile file(manager, Write("header.fbx", fileDesc), 0);
        ASSERT_TRUE(file.Opened()) << file.Status().Message();
        // A missing summary makes this call answer false without being an error: the status still
        // reads success afterwards. The second call, with true, is the one that goes through the
        // top level.
        EXPECT_FALSE(file.Reader().ReadOptions(false));
        EXPECT_TRUE(file.Reader().ReadOptions(true));
        EXPECT_EQ(file.Status().Code(), FbxResult::kSuccess);
        FbxIOSettings& settings = file.Settings();
        EXPECT_EQ(settings.GetBoolOption(Option("Template").c_str(), false), c.template_);
        // The fallback of -1 can never equal an expected count, and the password check falls back
        // to the opposite of what it expects. An option the reader failed to set therefore fails
        // the test instead of passing by chance.
        EXPECT_EQ(settings.GetIntOption(Option("Model_Count").c_str(), -1),
                  static_cast<int>(c.models.size()));
        EXPECT_EQ(settings.GetIntOption(Option("Device_Count").c_str(), -1), c.devices);
        EXPECT_EQ(settings.GetBoolOption(Option("Password_Enable").c_str(), !c.locked), c.locked);
    }
}

TEST_F(Fbx6FlowTest, OpenFlagsDecideWhetherTypeCountsAreRead) {
    // The file defines two types but holds no objects, so the counts of 1 expected below can come
    // only from the definitions.
    const std::string path = Write("counts.fbx", Fbx6({Type("Model"), Type("Material")}, {}));
    for (const int flags : {0, 2}) {
        SCOPED_TRACE(flags);
        ReaderOnFile file(manager, path, flags);
        ASSERT_TRUE(file.Opened()) << file.Status().Message();
        bool answered = false;
        const auto counts = Counts(file.Reader(), &answered);
        // Without flag 2 the reader has no counts to give: it answers false and the list stays
        // empty, although the opening itself succeeds.
        EXPECT_EQ(answered, flags == 2);
        using Entries = std::vector<std::pair<std::string, int>>;
        const Entries expected =
            flags == 2 ? Entries{{"Model", 1}, {"Material", 1}} : Entries{};
        EXPECT_EQ(counts, expected);
    }
}

// A document of another kind keeps what it held, takes the objects it can
// hold and none of a scene's own: no deformers, poses or root node entry,
// and scene-only types become plain objects.
TEST_F(Fbx6FlowTest, ADocumentThatIsNoSceneReadsObjectsWithoutTheSceneSteps) {
    // Holds one object per behaviour: some a plain document can take, some only a scene can use,
    // and a deformer whose subtype "Wobble" differs from the ordinary "Skin".
    const FileDescription fileDesc = Fbx6(
        {Type("Material"), Type("Model"), Type("Deformer"), Type("Pose"), Type("Constraint"),
         Type("GenericNode"), Type("ControlSetPlug")},
        {Obj("Material", "Material::Red", "", {}), Obj("Model", "Model::Cube", "Null", {}),
         Obj("Deformer", "Deformer::Skin", "Skin", {}),
         Obj("Deformer", "Deformer::Odd", "Wobble", {}),
         Obj("Pose", "Pose::Bind", "BindPose", {}),
         Obj("Constraint", "Constraint::Hero", "Character", {}),
         Obj("GenericNode", "GenericNode::Gen", "", {}),
         Obj("ControlSetPlug", "ControlSetPlug::Plug", "ControlSetPlug", {})});
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // The form is changed on a copy, so the scene read after the loop still starts from the
        // description as it was built.
        FileDescription copy = fileDesc;
        copy.binary = binary;
        ReaderOnFile file(manager, Write("document.fbx", copy), 2);
        ASSERT_TRUE(file.Opened());
        FbxDocument* document = FbxDocument::Create(manager, "Library");
        ASSERT_NE(document, nullptr);
        // Made before the read to show that a plain document is not cleared. It must come first in
        // the member list below, whereas a scene loses its earlier node in the password test.
        FbxSurfaceMaterial* earlier = FbxSurfaceMaterial::CreateIn(document, "Earlier");
        ASSERT_NE(earlier, nullptr);
        ASSERT_TRUE(file.Reader().Read(document)) << file.Status().Message();

        std::vector<std::string> members;
        const FbxPropertyRef root = document->RootProperty();
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            const FbxObject* member = root.SourceObjectAt(i);
            // The model's attribute comes along with it.
            if (dynamic_cast<const FbxNodeAttribute*>(member) == nullptr) {
                members.emplace_back(member->NameText());
            }
        }
        EXPECT_EQ(members, (std::vector<std::string>{"Earlier", "Red", "Cube", "Hero", "Gen",
                                                     "Plug"}));
        EXPECT_EQ(file.Reader().ObjectNamed("Model::Scene"), nullptr);
        // Asks the reader, not the document: the deformer must be unknown to the reader too,
        // rather than read and merely left unconnected.
        EXPECT_EQ(file.Reader().ObjectNamed("Deformer::Skin"), nullptr);
        EXPECT_EQ(file.Reader().ObjectNamed("Pose::Bind"), nullptr);
        EXPECT_NE(file.Reader().ObjectNamed("ControlSetPlug::Plug"), nullptr);
    }
    // Into a scene the scene's root node stands for "Model::Scene".
    ReaderOnFile file(manager, Write("scene.fbx", fileDesc), 2);
    // The same description read into a scene is the counter-check: the skin is found here, so its
    // absence above is due to the kind of document and not to the file.
    ASSERT_TRUE(file.Opened());
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(file.Reader().Read(scene));
    EXPECT_EQ(file.Reader().ObjectNamed("Model::Scene"), scene->RootNode());
    EXPECT_NE(file.Reader().ObjectNamed("Deformer::Skin"), nullptr);
}

// One step per object of the object pass, in definition order, named after
// the object; templates and reads outside the pass make none.
TEST_F(Fbx6FlowTest, TheObjectPassStepsTheProgressOncePerObject) {
    Rec nodeTemplate = R("PropertyTemplate", {S("FbxNode")},
                         {Props60({Prop("Visibility", "Visibility", "A", {D(1.0)})})});
    // The objects are written models first, but the definitions name Material first, so the
    // expected steps are Red, Blue, Cube, Lamp. "Unread" is defined without an object and adds no
    // step.
    const FileDescription fileDesc = Fbx6(
        {Type("Material"), Type("Model", {nodeTemplate}), Type("Unread")},
        {Obj("Model", "Model::Cube", "Null", {}), Obj("Model", "Model::Lamp", "Light", {}),
         Obj("Material", "Material::Red", "", {}), Obj("Material", "Material::Blue", "", {})});
    ReaderOnFile file(manager, Write("progress.fbx", fileDesc), 2);
    ASSERT_TRUE(file.Opened());
    FbxProgressReport progress;
    std::vector<std::string> steps;
    // The lambda captures nothing, so the vector reaches it through the data pointer given as the
    // second argument. The vector must outlive every call of the report.
    progress.SetCallback(
        [](void* data, float, const char* status) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(status);
            return true;
        },
        &steps);
    progress.SetTotal(1000.0f);
    // With the threshold at 0 all four steps reach the callback, although the total is set as high
    // as 1000.
    progress.SetThreshold(0.0f);
    file.Reader().SetProgress(&progress);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(file.Reader().Read(scene));
    EXPECT_EQ(steps, (std::vector<std::string>{"Red", "Blue", "Cube", "Lamp"}));
    steps.clear();
    // The report is still attached and the list was just emptied, so an empty list afterwards
    // means that the call itself makes no steps.
    file.Reader().ReadObjectProperties(scene);
    EXPECT_TRUE(steps.empty());
}

// The import events reach the handlers of the plug-ins: one before the
// read, one after a read that succeeded. A wrong password still clears the
// scene and keeps the document's name, and sends no event after the read.
TEST_F(Fbx6FlowTest, AWrongPasswordSendsNoPostImportEvent) {
    // The test loads the plug-in for itself as well as through the manager, to reach its exported
    // functions. The counts are meaningful because the platform's loader shares one copy of a
    // module within a process.
    const FbxModuleHandle module = FbxModuleLoader::Load(REZIDA_TEST_READER_PLUGIN);
    ASSERT_NE(module, nullptr);
    // Looks the function up by name and calls it at once; the name must be one the plug-in exports
    // as taking nothing and returning int.
    const auto counter = [module](const char* name) {
        return reinterpret_cast<int (*)()>(FbxModuleLoader::Symbol(module, name))();
    };
    const auto listen = reinterpret_cast<void (*)(int, int)>(
        FbxModuleLoader::Symbol(module, "rezidaReaderPluginListenTo"));
    ASSERT_NE(listen, nullptr);
    ASSERT_TRUE(manager->LoadPluginFile(REZIDA_TEST_READER_PLUGIN));

    FileDescription fileDesc =
        Fbx6({Type("Model")}, {Obj("Model", "Model::Only", "Null", {})},
             {R("Document", {}, {R("Name", {S("FromFile")})})});
    fileDesc.password = "secret";
    const std::string path = Write("locked.fbx", fileDesc);
    for (const char* password : {"wrong", "secret"}) {
        SCOPED_TRACE(password);
        // Called in each round with the ids of the two event types. The checks below expect a
        // count of 1 in both rounds, not 2 in the second, so the counting has to start afresh
        // here.
        listen(FbxEventPreImport::StaticTypeId(), FbxEventPostImport::StaticTypeId());
        ASSERT_TRUE(Open(path));
        // The password is given after the opening: a locked file opens without it, and a wrong one
        // shows only when Import() answers false.
        Settings()->SetStringOption(Option("Password").c_str(), password);
        FbxScene* scene = FbxScene::Create(manager, "Mine");
        ASSERT_NE(FbxNode::CreateIn(scene, "Earlier"), nullptr);
        const bool right = std::string(password) == "secret";
        EXPECT_EQ(importer->Import(scene), right);
        EXPECT_EQ(counter("rezidaReaderPluginPreImports"), 1);
        EXPECT_EQ(counter("rezidaReaderPluginPostImports"), right ? 1 : 0);
        EXPECT_EQ(scene->NodeByName(FbxCharString("Earlier")), nullptr);
        EXPECT_EQ(scene->NodeByName(FbxCharString("Only")) != nullptr, right);
        EXPECT_STREQ(scene->NameText(), right ? "FromFile" : "Mine");
    }
    // The importer goes before the plug-ins are unloaded. The pointer belongs to the fixture, so
    // it is set to null to leave nothing dangling for code that runs after the test body.
    if (importer != nullptr) importer->Dispose();
    importer = nullptr;
    manager->UnloadPlugins();
    // Released last of the two loads; the function pointers taken from the module must not be
    // called after this.
    FbxModuleLoader::Unload(module);
    // The registry is global to the process, so whatever this test's event types left there is
    // removed before another test runs.
    FbxEventTypeRegistry::Global().Clear();
}

// A read leaves the media folder the file's readers chose in the
// document's information; without one the information stays untouched.
TEST_F(Fbx6FlowTest, TheMediaFolderOfTheReadGoesIntoTheDocumentInformation) {
    const std::string path = Write("media.fbx", Fbx6({Type("Model")}, {}));
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen" : "none");
        FbxResult status;
        FbxFileCodec codec(&status);
        // The codec belongs to the test and is lent to ReadDocument(), because the media folder is
        // chosen on the codec. The test therefore closes it as well.
        ASSERT_TRUE(codec.OpenFileForRead(path.c_str(), nullptr));
        const std::string extract = folder / "extract";
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        // Set in both rounds, so the "none" round shows that the extract folder in the settings
        // alone does not reach the document's information.
        settings->SetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", extract.c_str());
        FbxCharString media;
        // Asking the codec for the folder before the read is the only difference between the two
        // rounds.
        if (chosen) media = codec.MediaFolderPath(true, extract.c_str());
        FbxResult readerStatus;
        FbxReaderV6 reader(manager, nullptr, 0, &readerStatus);
        reader.AttachSettings(settings);
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_TRUE(reader.ReadDocument(scene, codec)) << readerStatus.Message();
        FbxDocumentInfo* info = scene->DocumentInfo();
        if (chosen) {
            ASSERT_NE(info, nullptr);
            // Without this check, two blank strings would satisfy the comparison that follows.
            EXPECT_FALSE(media.IsBlank());
            EXPECT_STREQ(info->documentEmbeddedUrl.GetString().Text(), media.Text());
        } else {
            // The read need not create an information object, so none at all and one with a blank
            // folder both count as untouched.
            EXPECT_TRUE(info == nullptr || info->documentEmbeddedUrl.GetString().IsBlank());
        }
        (void)codec.Close();
        settings->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
