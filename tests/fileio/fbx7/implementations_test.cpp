// Binding tables, selection nodes, containers and caches of "Objects".
#include <filesystem>
#include <fstream>
#include <string>

#include "fbx7_test_support.h"
#include "geometry/cache/cache.h"
#include "scene/documents/container.h"
#include "scene/documents/selection_set.h"
#include "shading/implementations/binding_table.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// An "Entry" holds four strings: source, kind of the source, destination, kind of the destination.
// The second entry has an odd source kind and an empty destination kind, and must still be counted
// and give both names.
TEST_F(Fbx7Test, BindingTablesReadTheirEntriesInFileOrder) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("BindingTable", 2)},
        {Object("BindingTable", 60, "BindingTable::Root", "",
                {R("Version", {I(100)}),
                 Properties70({P("TargetName", "KString", "", "", {S("root")})}),
                 R("Entry", {S("Maya|diffuse"), S("FbxPropertyEntry"), S("DiffuseTexture"),
                             S("FbxSemanticEntry")}),
                 R("Entry", {S("Maya|normal"), S("odd kind"), S("NormalTexture"), S("")})}),
         Object("BindingTable", 61, "BindingTable::Empty", "", {R("Version", {I(100)})})});
    ForBothForms("binding_tables", fileDesc, [&](FbxScene& scene) {
        auto* table = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "Root"));
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->PropertyByName("TargetName").GetString().Text(), "root");
        ASSERT_EQ(table->EntryCount(), 2);
        EXPECT_STREQ(table->EntryAt(0)->Source(), "Maya|diffuse");
        // The flag picks the side: true asks for the kind of the source, the entry's second
        // string, and false for that of the destination, its fourth.
        EXPECT_STREQ(table->EntryAt(0)->EntryKind(true), "FbxPropertyEntry");
        EXPECT_STREQ(table->EntryAt(0)->Destination(), "DiffuseTexture");
        EXPECT_STREQ(table->EntryAt(0)->EntryKind(false), "FbxSemanticEntry");
        EXPECT_STREQ(table->EntryAt(1)->Source(), "Maya|normal");
        EXPECT_STREQ(table->EntryAt(1)->Destination(), "NormalTexture");
        auto* empty = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "Empty"));
        ASSERT_NE(empty, nullptr);
        // A table without any "Entry" field is still read as an object and simply holds no
        // entries.
        EXPECT_EQ(empty->EntryCount(), 0);
    });
}

// One node is selected as a whole and has no lists; the other names single vertices and polygons
// and has no "IsTheNodeInSet". A list that the file leaves out, such as the edges of "Parts",
// reads as empty. "Node" names a model that the file does not contain, which must not keep the
// lists from being read.
TEST_F(Fbx7Test, SelectionNodesReadTheirIndexLists) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("SelectionNode", 2)},
        {Object("SelectionNode", 70, "SelectionNode::Whole", "", {R("IsTheNodeInSet", {I(1)})}),
         Object("SelectionNode", 71, "SelectionNode::Parts", "",
                {R("Node", {S("Model::Cube")}),
                 R("VertexIndexArray", {std::vector<std::int32_t>{3, 1, 2}}),
                 R("PolygonIndexArray", {std::vector<std::int32_t>{7}})})});
    ForBothForms("selection_nodes", fileDesc, [&](FbxScene& scene) {
        auto* whole = dynamic_cast<FbxSelectionNode*>(SourceNamed(scene, "Whole"));
        auto* parts = dynamic_cast<FbxSelectionNode*>(SourceNamed(scene, "Parts"));
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(parts, nullptr);
        EXPECT_TRUE(whole->IsWholeObject());
        EXPECT_EQ(whole->VertexIndices().Count(), 0);
        EXPECT_FALSE(parts->IsWholeObject());
        ASSERT_EQ(parts->VertexIndices().Count(), 3);
        // The file lists 3, 1, 2. A reader that sorted the indices would put 1 here.
        EXPECT_EQ(parts->VertexIndices()[0], 3);
        EXPECT_EQ(parts->EdgeIndices().Count(), 0);
        ASSERT_EQ(parts->PolygonIndices().Count(), 1);
        EXPECT_EQ(parts->PolygonIndices()[0], 7);
    });
}

TEST_F(Fbx7Test, CachesFindTheirFileBesideTheModelOnly) {
    // The stream is a temporary, so it is closed at the end of this statement and the file is on
    // disk before the import looks for it. The checks below compare paths, not contents.
    std::ofstream(std::string(folder / "anim.pc2"), std::ios::binary) << "x";
    const auto cache = [](std::int64_t id, const char* name, const char* relative,
                          const char* absolute) {
        return Object(
            "Cache", id, std::string("Cache::") + name, "",
            {Properties70({P("CacheFileName", "KString", "", "", {S(relative)}),
                           P("CacheAbsoluteFileName", "KString", "", "", {S(absolute)})})});
    };
    FileDescription fileDesc;
    fileDesc.records =
        SceneRecords({ObjectType("Cache", 2)},
                     {cache(80, "Moved", "anim.pc2", "/other/machine/anim.pc2"),
                      cache(81, "Away", "../outside.pc2", "/other/machine/outside.pc2")});
    // "Moved" has an absolute path from another machine, so its file is found through the relative
    // name and the absolute one is replaced by the path in the scratch folder. The relative name
    // of "Away" begins with "..", which leads out of the model's folder, and its absolute path
    // stays as written.
    ForBothForms("caches", fileDesc, [&](FbxScene& scene) {
        auto* moved = dynamic_cast<FbxCache*>(SourceNamed(scene, "Moved"));
        auto* away = dynamic_cast<FbxCache*>(SourceNamed(scene, "Away"));
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(away, nullptr);
        FbxCharString relative;
        FbxCharString absolute;
        moved->FileNames(relative, absolute);
        EXPECT_STREQ(relative.Text(), "anim.pc2");
        // Comparing as paths and not as text keeps a difference in the kind of separator from
        // failing the test on Windows.
        EXPECT_EQ(std::filesystem::path(absolute.Text()),
                  std::filesystem::path(std::string(folder / "anim.pc2")));
        EXPECT_NE(std::string(moved->ModelFolder()), "");
        away->FileNames(relative, absolute);
        EXPECT_STREQ(absolute.Text(), "/other/machine/outside.pc2");
    });
}

TEST_F(Fbx7Test, ContainersExtractTheirTemplatesIntoTheTemplatesFolder) {
    const std::string xml =
        "<templates><template id=\"lamp\"><extends template=\"studio.base\"/></template>"
        "</templates>";
    // The first "Content" holds the container's own template and the second the one that its
    // "extends" names. The raw bytes are checked against the extracted files, so the two texts
    // have to differ.
    const auto file = [&xml](const char* templateName) {
        FileDescription fileDesc;
        fileDesc.records = SceneRecords(
            {ObjectType("Container", 1)},
            {Object("Container", 90, "Container::Lamp", "",
                    {R("Version", {I(100)}),
                     Properties70({P("templateName", "KString", "", "", {S(templateName)})}),
                     R("Content", {Raw{xml}}), R("Content", {Raw{"base template"}})})});
        return fileDesc;
    };
    const auto templatePath = [](FbxScene& scene) {
        auto* container = dynamic_cast<FbxContainer*>(SourceNamed(scene, "Lamp"));
        // An ASSERT can't be used here, since it returns without a value and this lambda returns a
        // string.
        EXPECT_NE(container, nullptr);
        // "-" stands for a missing container or template. It has to differ from the empty string,
        // which is the expected path when a template exists but was not extracted.
        if (container == nullptr || container->Template() == nullptr) return std::string("-");
        return std::string(
            container->Template()
                ->Property(FbxContainerTemplate::Prop::kContainerTemplatePath)
                .GetString()
                .Text());
    };
    // A template name that would lead out of the templates folder writes
    // nothing.
    FbxScene* scene = Import(Write("escape.fbx", file("up/../../../evil.lamp")));
    // The refused template must not make the import fail; the scene is still read.
    ASSERT_NE(scene, nullptr) << StatusText();
    const std::filesystem::path root(folder.Path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        EXPECT_NE(entry.path().filename(), "lamp.template") << entry.path();
    }
    // The walk above covers only the scratch folder and what is below it, so the folder above it
    // needs a check of its own.
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "lamp.template"));

    int form = 0;
    ForBothForms("containers", file("studio.props.lamp"), [&](FbxScene& read) {
        // Dots in a template name separate folders, and the last part names the file:
        // "studio.props.lamp" goes to studio/props/lamp.template and "studio.base" to
        // studio/base.template. The counter tells the two runs apart and relies on the binary form
        // coming first.
        const std::filesystem::path templates =
            root / (form++ == 0 ? "containers_binary.fbm" : "containers_ascii.fbm") /
            "templates" / "studio";
        EXPECT_EQ(ScratchFolder::ReadFile((templates / "props" / "lamp.template").string()), xml);
        // The file the template extends, from the next "Content".
        EXPECT_EQ(ScratchFolder::ReadFile((templates / "base.template").string()),
                  "base template");
        EXPECT_EQ(std::filesystem::path(templatePath(read)),
                  templates / "props" / "lamp.template");
    });

    // Without extraction only the properties are read.
    const std::string path = Write("kept.fbx", file("studio.props.lamp"));
    // The file is opened and imported by hand because the option has to be set between the two
    // steps.
    ASSERT_TRUE(Open(path));
    ASSERT_NE(Settings(), nullptr);
    ASSERT_TRUE(
        Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false));
    scene = FbxScene::Create(manager, "originalScene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    // An empty string and not "-" shows that the container and its template were read and only the
    // path is unset. The folder check after it covers the whole "kept.fbm", so not even an empty
    // one may be left behind.
    EXPECT_EQ(templatePath(*scene), "");
    EXPECT_FALSE(std::filesystem::exists(std::string(folder / "kept.fbm")));
}

}  // namespace
}  // namespace rezida
