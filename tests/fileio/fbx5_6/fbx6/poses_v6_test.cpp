// Bind and rest poses and selection nodes of FBX 6 files, and the pose
// fields of FBX 5 files.
#include <gtest/gtest.h>

#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/import/io_settings.h"
#include "scene/documents/selection_set.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/pose.h"

namespace rezida::testing {
namespace {

using Fbx6PoseTest = Fbx7Test;

// Builds one entry of a pose. The fields come by value, so the insertion changes only this
// function's own copy.
Rec Entry(const char* node, std::vector<Rec> fields) {
    // The node's name goes in front of whatever the caller passed, so an entry starts with "Node"
    // even when it has no other fields.
    fields.insert(fields.begin(), R("Node", {S(node)}));
    return R("PoseNode", {}, std::move(fields));
}

// Builds an identity matrix with one changed element, so that each entry can be recognised by a
// single number.
Rec Matrix(double translation) {
    std::vector<Value> values;
    // In a list of 16 numbers the diagonal of a 4 by 4 matrix lies at 0, 5, 10 and 15, which are
    // the multiples of 5.
    for (int i = 0; i < 16; ++i) values.push_back(D(i % 5 == 0 ? 1.0 : 0.0));
    // Place 12 is row 3, column 0, since 3 * 4 + 0 = 12; the tests read it back as Element(3, 0).
    values[12] = D(translation);
    return R("Matrix", std::move(values));
}

// Returns the first pose of that name, or null if the scene has none. The name is turned into a
// string so that the texts are compared and not their addresses.
FbxPose* PoseNamed(const FbxScene& scene, const char* name) {
    for (int i = 0; i < scene.PoseCount(); ++i) {
        FbxPose* pose = scene.PoseAt(i);
        if (pose != nullptr && std::string(pose->NameText()) == name) return pose;
    }
    return nullptr;
}

// All four poses hold the same five entries and differ only in subtype and stated count, so any
// difference in the result comes from those two.
TEST_F(Fbx6PoseTest, PoseEntriesFindTheirNodesByFullName) {
    // Of these entries two survive. "Model::Missing" names no object, the second "Model::A"
    // repeats a node already listed, and "Material::M" exists but is not a node. That leaves A and
    // B, in file order.
    const std::vector<Rec> entries = {
        Entry("Model::A", {Matrix(1.0), R("Local", {I(1)})}),
        Entry("Model::Missing", {Matrix(2.0)}),
        Entry("Model::B", {}),
        Entry("Model::A", {Matrix(3.0)}),
        Entry("Material::M", {Matrix(4.0)}),
    };
    // The count is a parameter of its own and is not taken from the entries, so that a pose can
    // state fewer or more than it holds.
    const auto pose = [&](const char* name, const char* subtype, int count) {
        std::vector<Rec> body = {R("Type", {S(subtype)}), R("Version", {I(100)}),
                                 R("NbPoseNodes", {I(count)})};
        body.insert(body.end(), entries.begin(), entries.end());
        return Obj("Pose", name, subtype, body);
    };
    // The stated count limits the entries read, not the entries kept. "Short" says 2, which covers
    // "Model::A" and "Model::Missing"; the second is dropped, so one node is left and B is never
    // reached.
    const FileDescription fileDesc =
        Fbx6({Type("Model"), Type("Material"), Type("Pose")},
             {Obj("Model", "Model::A", "Null", {}), Obj("Model", "Model::B", "Null", {}),
              Obj("Material", "Material::M", "", {}), pose("Pose::Bind", "BindPose", 5),
              pose("Pose::Rest", "RestPose", 5), pose("Pose::Short", "BindPose", 2),
              // A count past the entries stops at the first missing one.
              pose("Pose::Huge", "RestPose", 2147483647)});
    // The expected result of one pose: its kind, its nodes in order, and whether the matrix of the
    // first node counts as local.
    struct Case {
        const char* pose;
        bool bind;
        std::vector<const char*> nodes;
        bool firstLocal;
    };
    const Case cases[] = {
        {"Bind", true, {"A", "B"}, false},
        {"Rest", false, {"A", "B"}, true},
        {"Short", true, {"A"}, false},
        {"Huge", false, {"A", "B"}, true},
    };
    ForBothForms("poses", fileDesc, [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pose);
            FbxPose* pose = PoseNamed(scene, c.pose);
            ASSERT_NE(pose, nullptr);
            EXPECT_EQ(pose->IsBindPose(), c.bind);
            // This must stop the check on a mismatch, because the loop below uses the pose's own
            // count to index the expected names.
            ASSERT_EQ(pose->EntryCount(), static_cast<int>(c.nodes.size()));
            for (int i = 0; i < pose->EntryCount(); ++i) {
                EXPECT_STREQ(pose->NodeAt(i)->NameText(), c.nodes[i]);
            }
            // The node named twice keeps its first matrix; a "Local" counts
            // only in rest poses; no "Matrix" is the identity.
            EXPECT_EQ(pose->MatrixAt(0).Element(3, 0), 1.0);
            EXPECT_EQ(pose->IsLocalMatrix(0), c.firstLocal);
            // "Short" keeps a single entry, so the second one may only be asked for in the other
            // poses.
            if (pose->EntryCount() > 1) {
                EXPECT_EQ(pose->MatrixAt(1), FbxMatrix44());
                EXPECT_FALSE(pose->IsLocalMatrix(1));
            }
        }
    });
}

// The three index lists have fixed places: vertices in 0, edges in 1 and polygons in 2. Each list
// is compared as a whole, so both content and order count.
TEST_F(Fbx6PoseTest, SelectionNodesKeepTheirIndexListsInFileOrder) {
    // "Model::Cube" is named but not defined in this file, and the selection node must be read all
    // the same. "All" leaves out "IsTheNodeInSet" and the vertex list, which gives false and an
    // empty list. Its polygons are written as 4, 3 to show that nothing sorts them.
    const FileDescription fileDesc =
        Fbx6({Type("SelectionNode"), Type("Collection")},
             {Obj("SelectionNode", "SelectionNode::Verts", "",
                  {R("SelectionNode", {I(100)}), R("Node", {S("Model::Cube")}),
                   R("IsTheNodeInSet", {I(1)}), R("VertexIndexArray", {I(0), I(5), I(7)})}),
              Obj("SelectionNode", "SelectionNode::All", "",
                  {R("EdgeIndexArray", {I(2)}), R("PolygonIndexArray", {I(4), I(3)})}),
              Obj("Collection", "SelectionSet::Set", "SelectionSet",
                  {R("Collection", {I(100)}), R("NbSelectionNodes", {I(2)})})});
    struct Case {
        const char* name;
        bool inSet;
        std::vector<int> lists[3];
    };
    const Case cases[] = {
        {"Verts", true, {{0, 5, 7}, {}, {}}},
        {"All", false, {{}, {2}, {4, 3}}},
    };
    ForBothForms("selection", fileDesc, [&](FbxScene& scene) {
        EXPECT_NE(dynamic_cast<FbxSelectionSet*>(SourceNamed(scene, "Set")), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto* node = dynamic_cast<FbxSelectionNode*>(SourceNamed(scene, c.name));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->IsWholeObject(), c.inSet);
            for (int list = 0; list < 3; ++list) {
                // A list that the file does not mention is still present and empty; null is not an
                // accepted answer for 0 to 2.
                const FbxDynArray<int>* held = node->IndexList(list);
                ASSERT_NE(held, nullptr);
                std::vector<int> values(held->begin(), held->end());
                EXPECT_EQ(values, c.lists[list]) << "list " << list;
            }
        }
    });
}

// This drives the FBX 5 reader directly, without an importer, so the test itself has to do what
// normally comes before the poses: register the nodes, open the file and enter the block that
// holds the fields.
TEST_F(Fbx6PoseTest, Fbx5PoseFieldsAreReadOnceByEitherPass) {
    // Puts "Type" in front of the other fields, so the kind of the pose comes first in its block.
    const auto pose = [](const char* name, const char* type, std::vector<Rec> more) {
        std::vector<Rec> body = {R("Type", {S(type)})};
        body.insert(body.end(), more.begin(), more.end());
        return R("Pose", {S(name)}, std::move(body));
    };
    // "Bind" says 2 but names one node that is not registered, and "Rest" says 9 but holds one
    // entry, so each ends with a single entry. A pose of the unknown type "Mystery" makes nothing,
    // though its entry names a registered node.
    const std::vector<Rec> fields = {
        pose("Pose::Bind", "BindPose",
             {R("NbPoseNodes", {I(2)}),
              Entry("Model::A", {Matrix(1.0), R("Local", {I(1)})}),
              Entry("Model::Other", {Matrix(2.0)})}),
        pose("Pose::Rest", "RestPose",
             {R("NbPoseNodes", {I(9)}), Entry("Model::A", {Matrix(3.0), R("Local", {I(1)})})}),
        // Without "PoseScene" a character pose makes nothing.
        pose("Pose::Char", "CharacterPose", {}),
        pose("Pose::Odd", "Mystery", {R("NbPoseNodes", {I(1)}), Entry("Model::A", {})}),
    };
    FileDescription fileDesc;
    fileDesc.version = 5800;
    Rec thing = R("Thing", {}, fields);
    thing.block = true;
    fileDesc.records = {std::move(thing)};
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        const std::string path = Write("poses5.fbx", fileDesc);
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        FbxNode* a = FbxNode::CreateIn(scene, "A");
        FbxResult status;
        FbxReaderV5 reader(manager, nullptr, 0, &status);
        // No model record stands in this file, so the name has to be tied to the node by hand
        // before the poses are read; otherwise their entries would find nothing.
        reader.RegisterObject("Model::A", a);
        ASSERT_TRUE(reader.ForwardFileOpen(path.c_str()));
        FbxFileCodec* codec = reader.Codec();
        ASSERT_NE(codec, nullptr);
        // An index of -1 means that no section is open yet, and fields can only be looked up
        // inside one.
        if (codec->CurrentSectionIndex() == -1) {
            ASSERT_TRUE(codec->OpenFirstSection());
        }
        // The field must be found before its block can be entered; the short circuit keeps that
        // order, and the pose reads below start from inside the block.
        ASSERT_TRUE(codec->BeginField("Thing") && codec->EnterBlock());
        // The first pass reads the poses; the second finds no field left.
        EXPECT_FALSE(reader.ReadPoses(scene));
        reader.ReadBindPoses(scene);
        EXPECT_EQ(scene->CharacterPoseCount(), 0);
        // Four fields were written and two make poses. If the second pass read the fields again,
        // there would be more than two.
        ASSERT_EQ(scene->PoseCount(), 2);
        FbxPose* bind = PoseNamed(*scene, "Bind");
        FbxPose* rest = PoseNamed(*scene, "Rest");
        ASSERT_NE(bind, nullptr);
        ASSERT_NE(rest, nullptr);
        EXPECT_TRUE(bind->IsBindPose());
        EXPECT_TRUE(rest->IsRestPose());
        ASSERT_EQ(bind->EntryCount(), 1);
        ASSERT_EQ(rest->EntryCount(), 1);
        EXPECT_EQ(bind->NodeAt(0), a);
        // The entry of the bind pose has "Local" set to 1 just like the one of the rest pose, but
        // only the rest pose takes it.
        EXPECT_FALSE(bind->IsLocalMatrix(0));
        EXPECT_EQ(bind->MatrixAt(0).Element(3, 0), 1.0);
        EXPECT_TRUE(rest->IsLocalMatrix(0));
        EXPECT_EQ(rest->MatrixAt(0).Element(3, 0), 3.0);
        scene->Dispose();
    }
}

// A character pose holds a whole document of the older layout, read into
// the pose's own scene by a nested importer with eight options off for its
// duration; objects after it are read in the file's own layout again. A
// character pose without "PoseScene" goes again.
TEST_F(Fbx6PoseTest, CharacterPosesReadANestedDocumentAndRestoreTheOptions) {
    // The nested document has a header of its own with version 5800, and its model stands directly
    // in the document instead of in a list of objects. "Model::After" comes behind both poses, so
    // it is only found if the outer layout is back in force by then.
    const FileDescription fileDesc = Fbx6(
        {Type("Pose"), Type("Model")},
        {Obj("Pose", "Pose::Stance", "CharacterPose",
             {R("PoseScene", {},
                {R("FBXHeaderExtension", {}, {R("FBXVersion", {I(5800)})}),
                 R("Model", {S("Model::Hips")}, {R("Version", {I(194)})})})}),
         Obj("Pose", "Pose::Empty", "CharacterPose", {}),
         Obj("Model", "Model::After", "Null", {R("Version", {I(232)})})});
    // The two options are given opposite values, so restoring both to one fixed value would be
    // noticed.
    const char* const kModel = "Import|AdvOptGrp|FileFormat|Fbx|Model";
    const char* const kAnimation = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        FileDescription file = fileDesc;
        file.binary = binary;
        ASSERT_TRUE(Open(Write("character_pose.fbx", file)));
        ASSERT_NE(Settings(), nullptr);
        ASSERT_TRUE(Settings()->SetBoolOption(kModel, true));
        ASSERT_TRUE(Settings()->SetBoolOption(kAnimation, false));
        FbxScene* scene = FbxScene::Create(manager, "originalScene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        // The second argument is the opposite of the value expected, so an answer that merely
        // falls back on it fails the check.
        EXPECT_TRUE(Settings()->GetBoolOption(kModel, false));
        EXPECT_FALSE(Settings()->GetBoolOption(kAnimation, true));
        ASSERT_EQ(scene->CharacterPoseCount(), 1);
        auto* pose = scene->CharacterPoseAt<FbxCharacterPose>(0);
        ASSERT_NE(pose, nullptr);
        EXPECT_STREQ(pose->NameText(), "Stance");
        ASSERT_NE(pose->PoseScene(), nullptr);
        EXPECT_NE(pose->PoseScene(), scene);
        // Each scene must hold only its own model: "Hips" is in the pose's scene and not in the
        // outer one, while "After" is in the outer one.
        EXPECT_NE(pose->PoseScene()->NodeByName(FbxCharString("Hips")), nullptr);
        EXPECT_EQ(scene->NodeByName(FbxCharString("Hips")), nullptr);
        EXPECT_NE(scene->NodeByName(FbxCharString("After")), nullptr);
        scene->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
