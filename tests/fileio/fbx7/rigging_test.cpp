// Rigging read from FBX 7 files: the nodes of bind and rest poses,
// characters and their links, constraints, and character poses.
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/import/io_settings.h"
#include "foundation/math/matrix44.h"
#include "foundation/math/vector.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/pose.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Adds the type prefix a name has in the file: Model(10, "Hips") writes "Model::Hips", and the
// loaded node is called "Hips".
Rec Model(std::int64_t id, const char* name) {
    return Object("Model", id, std::string("Model::") + name, "Null");
}

// The record has no values of its own; the node's id goes into a "Node" field, placed in front of
// the fields passed in.
Rec PoseNode(std::int64_t id, std::vector<Rec> fields) {
    fields.insert(fields.begin(), R("Node", {L(id)}));
    return R("PoseNode", {}, std::move(fields));
}

// Includes the fourth component, so the comparisons below also check that it has its default of 1.
std::vector<double> Components(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

// Sequence(3) is 1, 2, 3. No value is zero and none repeats, so an element that is missing or in
// the wrong place of a matrix shows at once.
std::vector<double> Sequence(int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(i + 1.0);
    return values;
}

// The bind pose covers a full matrix, a shortened one and an entry that is no node; the rest pose
// covers a missing matrix, an empty one and an unknown id. Both give counts that do not match
// their entries.
TEST_F(Fbx7Test, PosesHoldTheirNodesWithMatricesAndLocalFlags) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 3), ObjectType("Material", 1), ObjectType("Pose", 2)},
        {Model(10, "Hips"), Model(11, "Spine"), Model(12, "Head"),
         Object("Material", 50, "Material::Skin", "Phong"),
         Object("Pose", 80, "Pose::Bind", "BindPose",
                {R("Type", {S("BindPose")}), R("NbPoseNodes", {I(4)}),
                 PoseNode(10, {R("Matrix", {Sequence(16)})}),
                 // A material is no node.
                 PoseNode(50, {R("Matrix", {Sequence(16)})}),
                 // Bind poses hold no local matrices.
                 PoseNode(11, {R("Matrix", {Sequence(12)}), R("Local", {I(1)})})}),
         Object("Pose", 81, "Pose::Rest", "RestPose",
                {R("NbPoseNodes", {I(3)}), PoseNode(11, {R("Local", {I(1)})}),
                 PoseNode(12, {R("Matrix", {std::vector<double>{}})}),
                 // Not registered.
                 PoseNode(99, {})})},
        {Connection("OO", {L(10), L(0)}), Connection("OO", {L(11), L(10)}),
         Connection("OO", {L(12), L(11)})});
    ForBothForms("poses", fileDesc, [&](FbxScene& scene) {
        auto* bind = dynamic_cast<FbxPose*>(SourceNamed(scene, "Bind"));
        ASSERT_NE(bind, nullptr);
        EXPECT_TRUE(bind->IsBindPose());
        // The count in the file is 4 and three entries are written, but the one for the material
        // is dropped. The entries close up, so "Spine" is at index 1 and not 2.
        ASSERT_EQ(bind->EntryCount(), 2);
        EXPECT_STREQ(bind->NodeAt(0)->NameText(), "Hips");
        EXPECT_STREQ(bind->NodeAt(1)->NameText(), "Spine");
        const FbxMatrix44 full = bind->MatrixAt(0);
        const FbxMatrix44 shortened = bind->MatrixAt(1);
        // Value i belongs at row i / 4, column i % 4: i = 7 is row 1, column 3, and holds 8. The
        // second matrix has only 12 values, so its last row is all zeros, including the corner
        // where an identity matrix would have a 1.
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            // Row by row.
            EXPECT_EQ(full.Element(i / 4, i % 4), i + 1.0);
            EXPECT_EQ(shortened.Element(i / 4, i % 4), i < 12 ? i + 1.0 : 0.0);
        }
        EXPECT_FALSE(bind->IsLocalMatrix(1));

        auto* rest = dynamic_cast<FbxPose*>(SourceNamed(scene, "Rest"));
        ASSERT_NE(rest, nullptr);
        EXPECT_TRUE(rest->IsRestPose());
        // The entry with the id 99 matches no object of the file and is dropped, which leaves two
        // of three.
        ASSERT_EQ(rest->EntryCount(), 2);
        EXPECT_TRUE(rest->IsLocalMatrix(0));
        // Without a "Matrix" field the entry keeps the default matrix.
        EXPECT_EQ(rest->MatrixAt(0), FbxMatrix44());
        EXPECT_FALSE(rest->IsLocalMatrix(1));
        // A "Matrix" field with no values is not the same as a missing one: every element becomes
        // zero, as with the last row of the shortened matrix above.
        EXPECT_EQ(rest->MatrixAt(1), FbxMatrix44() * 0.0);
    });
}

// The count is the largest 32-bit signed integer. A reader that reserved room or looped by it
// would run out of memory or time, so the number of entries must come from the records that are
// there.
TEST_F(Fbx7Test, APoseCountBeyondItsNodesReadsWhatIsThere) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 1), ObjectType("Pose", 1)},
        {Model(10, "Hips"),
         Object("Pose", 80, "Pose::Bind", "BindPose",
                {R("NbPoseNodes", {I(2147483647)}), PoseNode(10, {}),
                 // A "PoseNode" without a block is passed over.
                 R("PoseNode", {I(3)})})},
        {Connection("OO", {L(10), L(0)})});
    ForBothForms("pose_count", fileDesc, [&](FbxScene& scene) {
        auto* bind = dynamic_cast<FbxPose*>(SourceNamed(scene, "Bind"));
        ASSERT_NE(bind, nullptr);
        // Of the two "PoseNode" records only the one with a block makes an entry.
        ASSERT_EQ(bind->EntryCount(), 1);
        EXPECT_EQ(bind->MatrixAt(0), FbxMatrix44());
    });
}

// The name is the record's only value. An empty one leaves the reader to go by position, as the
// "SPECIAL" group of the next test shows.
Rec Link(const char* name, std::vector<Rec> fields) {
    return R("LINK", {S(name)}, std::move(fields));
}

// Each group of links tests one way of finding the slot: "REFERENCE" holds its fields directly,
// "SPECIAL" has links without names, and "AUXILIARY" has links with names, one of them with a type
// prefix. The numbers passed to CharacterLink() are the slots these end up in.
TEST_F(Fbx7Test, CharactersReadTheirLinksByNameAndByPosition) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Constraint", 1)},
        {Object("Constraint", 90, "Constraint::Hero", "Character",
                {R("Version", {I(400)}), R("LOCK_XFORM", {I(1)}),
                 R("REFERENCE", {},
                   {R("NAME", {S("Ground")}), R("TOFFSETX", {D(5)}),
                    R("ROTATIONSPACE", {},
                      {R("PRE", {D(10), D(20), D(30)}), R("ORDER", {I(3)}), R("AXISLEN", {D(2.5)}),
                       R("YMINENABLE", {I(1)}), R("MIN", {D(-1), D(-2), D(-3)})})}),
                 // Positional: one slot only, the second link is passed over.
                 R("SPECIAL", {},
                   {Link("", {R("NAME", {S("Pelvis")})}), Link("", {R("NAME", {S("Extra")})})}),
                 // Named: Hips lies in an earlier group, which then bounds the
                 // search, so LeftToeBase is no longer found.
                 R("AUXILIARY", {},
                   {Link("Character::Hips", {R("NAME", {S("MyHips")}), R("SOFFSETY", {D(2)})}),
                    Link("LeftToeBase", {R("NAME", {S("Toe")})})})})},
        {});
    ForBothForms("character", fileDesc, [&](FbxScene& scene) {
        FbxCharacter* character = FbxCharacter::AsCharacter(SourceNamed(scene, "Hero"));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->Version(), 400);
        // Set from "LOCK_XFORM" in the file. The other lock has no field there and must stay off,
        // so the two are not mixed up.
        EXPECT_TRUE(character->PropertyByName("LockXForm").GetBool());
        EXPECT_FALSE(character->PropertyByName("LockPick").GetBool());

        const FbxCharacterLinkRecord* reference = character->CharacterLink(67);
        EXPECT_STREQ(reference->templateName.Text(), "Ground");
        // Only "TOFFSETX" is in the file. The other components keep their defaults, which are 0
        // for a translation and, on the next line, 1 for a scale.
        EXPECT_EQ(Components(reference->offsetT), (std::vector<double>{5, 0, 0, 1}));
        EXPECT_EQ(Components(reference->offsetS), (std::vector<double>{1, 1, 1, 1}));
        // The flag goes with the "ROTATIONSPACE" block: it is 1 for this link, and 0 for the hips
        // further down, which have no such block.
        EXPECT_EQ(reference->flag, 1);
        EXPECT_EQ(Components(reference->preRotation), (std::vector<double>{10, 20, 30, 1}));
        EXPECT_EQ(reference->rotationOrder, 3);
        EXPECT_EQ(reference->axisLength, 2.5);
        // "YMINENABLE" switches on the lower limit of the second axis alone. The limit values are
        // stored for all three axes all the same, as the check of Min() shows.
        EXPECT_TRUE(reference->rotationLimits.MinActiveAt(1));
        EXPECT_FALSE(reference->rotationLimits.MinActiveAt(0));
        EXPECT_EQ(reference->rotationLimits.Min(), FbxVec3(-1, -2, -3));

        // The first link of the group fills the slot; "Extra" must not replace it.
        EXPECT_STREQ(character->CharacterLink(70)->templateName.Text(), "Pelvis");
        const FbxCharacterLinkRecord* hips = character->CharacterLink(0);
        EXPECT_STREQ(hips->templateName.Text(), "MyHips");
        // "SOFFSETY" changes the second component only, and the rest of the scale stays at 1.
        EXPECT_EQ(Components(hips->offsetS), (std::vector<double>{1, 2, 1, 1}));
        EXPECT_EQ(hips->flag, 0);
        // This slot stays blank although the file has a link with the name "Toe", because the
        // search for its name stopped short.
        EXPECT_TRUE(character->CharacterLink(4)->templateName.IsBlank());
        // Absent from the file: the default link.
        EXPECT_FALSE(character->CharacterLink(97)->IsUsed());
    });
}

TEST_F(Fbx7Test, OlderParentConstraintsReadTheirFirstOffsets) {
    // Builds a file with one constraint whose two offset properties are zero. A result other than
    // zero can then only have come from the "Offset" field.
    const auto file = [](int version, bool offset) {
        std::vector<Rec> fields = {
            R("Version", {I(version)}),
            Properties70({P("Hips.Offset T", "Vector3D", "Vector", "A+U", {D(0), D(0), D(0)}),
                          P("Hips.Offset R", "Vector3D", "Vector", "A+U", {D(0), D(0), D(0)})})};
        // Six values, rotation first: 0, 90, 0 go to "Offset R" and 1, 2, 3 to "Offset T". All but
        // the zeros differ, so swapped halves would be noticed.
        if (offset) fields.push_back(R("Offset", {D(0), D(90), D(0), D(1), D(2), D(3)}));
        FileDescription fileDesc;
        fileDesc.records = SceneRecords(
            {ObjectType("Constraint", 1)},
            {Object("Constraint", 90, "Constraint::Follow", "Parent-Child", std::move(fields))},
            {});
        return fileDesc;
    };
    // Version 101 takes the "Offset" field if there is one and otherwise keeps the properties;
    // version 100 keeps the properties even though the field is there.
    const struct {
        int version;
        bool offset;
        FbxVec3 rotation;
        FbxVec3 translation;
    } kCases[] = {{101, true, FbxVec3(0, 90, 0), FbxVec3(1, 2, 3)},
                  {101, false, FbxVec3(0, 0, 0), FbxVec3(0, 0, 0)},
                  {100, true, FbxVec3(0, 0, 0), FbxVec3(0, 0, 0)}};
    for (const auto& c : kCases) {
        // Two traces, because the version alone does not tell the first two cases apart.
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.offset);
        ForBothForms("parent", file(c.version, c.offset), [&](FbxScene& scene) {
            FbxObject* constraint = SourceNamed(scene, "Follow");
            ASSERT_NE(constraint, nullptr);
            EXPECT_EQ(constraint->PropertyByName("Hips.Offset R").GetVec3(), c.rotation);
            EXPECT_EQ(constraint->PropertyByName("Hips.Offset T").GetVec3(), c.translation);
        });
    }
}

// Both records have the type "Constraint" and differ only in their subtype, so the option must be
// applied by subtype and not to the whole type.
TEST_F(Fbx7Test, WithoutTheConstraintOptionOnlyCharactersAreRead) {
    FileDescription fileDesc;
    fileDesc.binary = false;
    fileDesc.records = SceneRecords(
        {ObjectType("Constraint", 2)},
        {Object("Constraint", 90, "Constraint::Follow", "Parent-Child"),
         Object("Constraint", 91, "Constraint::Hero", "Character", {R("Version", {I(460)})})},
        {});
    const std::string path = Write("no_constraints.fbx", fileDesc);
    // The steps are written out instead of using ForBothForms() because the option has to be
    // changed after the file is opened and before the import runs.
    ASSERT_TRUE(Open(path));
    ASSERT_NE(Settings(), nullptr);
    ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Constraint", false));
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    EXPECT_EQ(SourceNamed(*scene, "Follow"), nullptr);
    EXPECT_NE(FbxCharacter::AsCharacter(SourceNamed(*scene, "Hero")), nullptr);
}

// Unlike the entries of a bind pose, these name their node and its parent by text and not by id.
// The x of the translation differs from node to node, so a test can tell whose values were read.
Rec PoseSceneNode(const char* name, const char* parent, double x) {
    return R("PoseNode", {},
             {R("Node", {S(name)}), R("Parent", {S(parent)}),
              P("Lcl Translation", "Lcl Translation", "", "A", {D(x), D(0), D(0)}),
              P("Lcl Rotation", "Lcl Rotation", "", "A", {D(0), D(0), D(0)}),
              P("Lcl Scaling", "Lcl Scaling", "", "A", {D(1), D(1), D(1)})});
}

// A parent counts only if its node has been read already. "Hips" and "Spine" find theirs, while
// "Head" names a node that comes later and "Neck" names itself.
TEST_F(Fbx7Test, CharacterPosesBuildTheirOwnScenes) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("Pose", 2)},
        {Object("Pose", 80, "Pose::Stance", "CharacterPose",
                {R("PoseScene", {},
                   {R("NbPoseNodes", {I(4)}), PoseSceneNode("Hips", "RootNode", 1),
                    PoseSceneNode("Spine", "Hips", 2),
                    // Named only later, and itself: no parent either way.
                    PoseSceneNode("Head", "Neck", 3), PoseSceneNode("Neck", "Neck", 4),
                    R("REFERENCE", {}, {R("NAME", {S("Ground")})})})}),
         // No scene: the pose goes again.
         Object("Pose", 81, "Pose::Empty", "CharacterPose")},
        {});
    ForBothForms("character_pose", fileDesc, [&](FbxScene& scene) {
        // Two poses are in the file, but the one without a "PoseScene" must not remain.
        ASSERT_EQ(scene.CharacterPoseCount(), 1);
        auto* pose = scene.CharacterPoseAt<FbxCharacterPose>(0);
        ASSERT_NE(pose, nullptr);
        EXPECT_STREQ(pose->NameText(), "Stance");
        ASSERT_NE(pose->PoseRootNode(), nullptr);
        // "Head" and "Neck" are missing from the tree as they hang under no node, not even the
        // root. The loop below looks for them among the members of the pose's scene.
        EXPECT_EQ(Tree(pose->PoseRootNode()), "RootNode(Hips(Spine))");
        const FbxPropertyRef spine = pose->PoseScene()->RootProperty();
        int parentless = 0;
        for (int i = 0; i < spine.CountSourceObjects(); ++i) {
            auto* node = dynamic_cast<FbxNode*>(spine.SourceObjectAt(i));
            // The root has no parent either and would otherwise be counted with the parentless
            // nodes.
            if (node == nullptr || node == pose->PoseRootNode()) continue;
            if (std::string(node->NameText()) == "Spine") {
                // The value given to "Spine" in the file, which shows that the properties of a
                // pose node reach the right node.
                EXPECT_EQ(node->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(2, 0, 0));
            }
            if (node->Parent() == nullptr) ++parentless;
        }
        EXPECT_EQ(parentless, 2);
        ASSERT_NE(pose->PoseCharacterOf(), nullptr);
        // The "REFERENCE" group inside the pose fills the same slot as in a character of its own.
        EXPECT_STREQ(pose->PoseCharacterOf()->CharacterLink(67)->templateName.Text(), "Ground");
        // The pose's nodes are not the scene's.
        EXPECT_EQ(SourceNamed(scene, "Hips"), nullptr);
    });
}

// Before 7300 a character pose holds a whole document of the older layout,
// read by a nested importer with eight options off for its duration.
TEST_F(Fbx7Test, OlderCharacterPosesReadANestedDocumentAndRestoreTheOptions) {
    FileDescription fileDesc;
    // Below 7300, so the reader takes the block of the pose for a nested document. Its header
    // names version 6100, a layout in which objects go by name and have no id.
    fileDesc.version = 7200;
    fileDesc.records = SceneRecords(
        {ObjectType("Pose", 1), ObjectType("Constraint", 1)},
        {Object("Pose", 80, "Pose::Stance", "CharacterPose",
                {R("PoseScene", {},
                   {R("FBXHeaderExtension", {}, {R("FBXVersion", {I(6100)})}),
                    R("Model", {S("Model::Hips")}, {R("Version", {I(232)})}),
                    R("Objects", {},
                      {R("Model", {S("Model::Hips"), S("Limb")}, {R("Version", {I(232)})})})})}),
         // Read after the pose: the codec is back in the current layout.
         Object("Constraint", 91, "Constraint::Hero", "Character",
                {R("Version", {I(460)}), R("LOCK_XFORM", {I(1)})})});
    const std::string path = Write("older_pose.fbx", fileDesc);
    const char* const kModel = "Import|AdvOptGrp|FileFormat|Fbx|Model";
    const char* const kAnimation = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
    ASSERT_TRUE(Open(path));
    ASSERT_NE(Settings(), nullptr);
    // One option is on and the other off before the import. Had both the same value, a reader that
    // simply set all options to it afterwards would pass.
    ASSERT_TRUE(Settings()->SetBoolOption(kModel, true));
    ASSERT_TRUE(Settings()->SetBoolOption(kAnimation, false));
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    // The second argument is the opposite of what is expected each time, so falling back on it
    // would fail the check.
    EXPECT_TRUE(Settings()->GetBoolOption(kModel, false));
    EXPECT_FALSE(Settings()->GetBoolOption(kAnimation, true));
    // The nested document is read, and its nodes never join this scene.
    ASSERT_EQ(scene->CharacterPoseCount(), 1);
    auto* pose = scene->CharacterPoseAt<FbxCharacterPose>(0);
    ASSERT_NE(pose, nullptr);
    EXPECT_STREQ(pose->NameText(), "Stance");
    // The pose has a scene of its own, separate from the one the file was imported into.
    EXPECT_NE(pose->PoseScene(), scene);
    EXPECT_EQ(SourceNamed(*scene, "Hips"), nullptr);
    FbxCharacter* character = FbxCharacter::AsCharacter(SourceNamed(*scene, "Hero"));
    ASSERT_NE(character, nullptr);
    // Checks a field inside the block of a record that follows the pose, so the codec must have
    // left the nested document at the right place.
    EXPECT_TRUE(character->PropertyByName("LockXForm").GetBool());
}

}  // namespace
}  // namespace rezida
