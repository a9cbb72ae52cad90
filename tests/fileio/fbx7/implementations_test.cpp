// Binding tables, selection nodes and caches of "Objects".
#include <filesystem>
#include <fstream>
#include <string>

#include "fbx7_test_support.h"
#include "geometry/cache/cache.h"
#include "scene/documents/selection_set.h"
#include "shading/binding_table.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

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
        EXPECT_STREQ(table->EntryAt(0)->EntryKind(true), "FbxPropertyEntry");
        EXPECT_STREQ(table->EntryAt(0)->Destination(), "DiffuseTexture");
        EXPECT_STREQ(table->EntryAt(0)->EntryKind(false), "FbxSemanticEntry");
        EXPECT_STREQ(table->EntryAt(1)->Source(), "Maya|normal");
        EXPECT_STREQ(table->EntryAt(1)->Destination(), "NormalTexture");
        auto* empty = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "Empty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->EntryCount(), 0);
    });
}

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
        EXPECT_EQ(parts->VertexIndices()[0], 3);
        EXPECT_EQ(parts->EdgeIndices().Count(), 0);
        ASSERT_EQ(parts->PolygonIndices().Count(), 1);
        EXPECT_EQ(parts->PolygonIndices()[0], 7);
    });
}

TEST_F(Fbx7Test, CachesFindTheirFileBesideTheModelOnly) {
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
    ForBothForms("caches", fileDesc, [&](FbxScene& scene) {
        auto* moved = dynamic_cast<FbxCache*>(SourceNamed(scene, "Moved"));
        auto* away = dynamic_cast<FbxCache*>(SourceNamed(scene, "Away"));
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(away, nullptr);
        FbxCharString relative;
        FbxCharString absolute;
        moved->FileNames(relative, absolute);
        EXPECT_STREQ(relative.Text(), "anim.pc2");
        EXPECT_EQ(std::filesystem::path(absolute.Text()),
                  std::filesystem::path(std::string(folder / "anim.pc2")));
        EXPECT_NE(std::string(moved->ModelFolder()), "");
        away->FileNames(relative, absolute);
        EXPECT_STREQ(absolute.Text(), "/other/machine/outside.pc2");
    });
}

}  // namespace
}  // namespace rezida
