// Characters and constraints of FBX 6 files: flags, single links and groups
// of links read by name and by position, link offsets and rotation spaces,
// the offsets of the oldest parent constraints, and the constraint option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "foundation/math/vector.h"
#include "scene/rigging/character.h"
#include "scene/rigging/constraint.h"

namespace rezida::testing {
namespace {

using Fbx6RiggingTest = Fbx7Test;

// The name given here is the label of the link itself; the template name that the character ends
// up with comes from a "NAME" record among the fields.
Rec Link(const char* name, std::vector<Rec> fields) {
    return R("LINK", {S(name)}, std::move(fields));
}

// As a vector the value is compared element by element, the fourth component included, and a
// mismatch prints all four numbers.
std::vector<double> Components(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

FileDescription CharacterFile() {
    std::vector<Rec> props;
    // One link too many for the five props.
    for (const char* name : {"P0", "P1", "P2", "P3", "P4", "P5"}) {
        // These links are told apart by their place alone: P0 is expected at id 71 and P4 at id
        // 75. P5 has no id left and must not overwrite P4.
        props.push_back(Link("", {R("NAME", {S(name)})}));
    }
    // Most values are given only in part, so that the defaults show beside them. "REFERENCE" has
    // one component for each of three offsets, its rotation space has a "MAX" but no "MIN", and
    // "RIGHT_HANDFLOOR" has no rotation space. "LOCK_PICK" is 2, so that a flag other than 0 and 1
    // is covered.
    return Fbx6(
        {Type("Constraint")},
        {Obj("Constraint", "Constraint::Hero", "Character",
             {Props60({Prop("PullIterationCount", "Integer", "", {I(7)})}),
              R("CHARACTERIZE", {I(1)}), R("LOCK_PICK", {I(2)}),
              R("REFERENCE", {},
                {R("NAME", {S("Ground")}), R("TOFFSETX", {D(5)}), R("SOFFSETZ", {D(3)}),
                 R("PARENTROFFSETY", {D(-4)}),
                 R("ROTATIONSPACE", {},
                   {R("PRE", {D(10), D(20), D(30)}), R("ORDER", {I(3)}), R("AXISLEN", {D(2.5)}),
                    R("YMINENABLE", {I(1)}), R("ZMAXENABLE", {I(1)}),
                    R("MAX", {D(7), D(8), D(9)})})}),
              R("RIGHT_HANDFLOOR", {}, {R("ROFFSETY", {D(45)})}),
              R("PROPS", {}, props),
              // Named links: names of the hips group are found from a later
              // group, and that group then bounds the search.
              R("LEFTHAND", {},
                {Link("Character::Hips", {R("NAME", {S("MyHips")})}),
                 Link("LeftHandThumb1", {R("NAME", {S("Thumb")})}),
                 Link("Head", {R("NAME", {S("MyHead")})})}),
              R("SPINE", {},
                {Link("", {R("NAME", {S("S1")})}), Link("", {R("NAME", {S("S2")})})})})});
}

TEST_F(Fbx6RiggingTest, CharactersReadFlagsLinksAndGroups) {
    // The checks run inside a lambda, so a failed ASSERT leaves only that call and not the whole
    // test.
    ForBothForms("character6", CharacterFile(), [&](FbxScene& scene) {
        ASSERT_EQ(scene.CharacterCount(), 1);
        auto* character = scene.CharacterAt<FbxCharacter>(0);
        ASSERT_NE(character, nullptr);
        EXPECT_STREQ(character->NameText(), "Hero");
        EXPECT_EQ(character->Property(FbxCharacterProperty::kPullIterationCount).GetInteger(), 7);
        // The three flags cover a value of 1, a flag the file does not give, and a value of 2,
        // which must read as true.
        EXPECT_TRUE(character->Property(FbxCharacterProperty::kCharacterize).GetBool());
        EXPECT_FALSE(character->Property(FbxCharacterProperty::kLockXForm).GetBool());
        EXPECT_TRUE(character->Property(FbxCharacterProperty::kLockPick).GetBool());

        const FbxCharacterLinkRecord* reference = character->CharacterLink(67);
        EXPECT_STREQ(reference->templateName.Text(), "Ground");
        // Components the file leaves out keep their defaults: 0 for translation and rotation, 1
        // for scaling, and 1 in fourth place. "TOFFSETX" 5 alone gives (5, 0, 0, 1), and
        // "SOFFSETZ" 3 alone gives (1, 1, 3, 1).
        EXPECT_EQ(Components(reference->offsetT), (std::vector<double>{5, 0, 0, 1}));
        EXPECT_EQ(Components(reference->offsetS), (std::vector<double>{1, 1, 3, 1}));
        EXPECT_EQ(Components(reference->parentOffsetR), (std::vector<double>{0, -4, 0, 1}));
        // Set because the link has a "ROTATIONSPACE" record; the hand floor below, which has none,
        // must show 0.
        EXPECT_EQ(reference->flag, 1);
        EXPECT_EQ(Components(reference->preRotation), (std::vector<double>{10, 20, 30, 1}));
        EXPECT_EQ(Components(reference->postRotation), (std::vector<double>{0, 0, 0, 1}));
        EXPECT_EQ(reference->rotationOrder, 3);
        EXPECT_EQ(reference->axisLength, 2.5);
        // The limits are indexed by axis from 0, so "YMINENABLE" switches on minimum 1 and
        // "ZMAXENABLE" maximum 2. Minimum 0 is checked as an axis the file does not enable.
        EXPECT_TRUE(reference->rotationLimits.MinActiveAt(1));
        EXPECT_FALSE(reference->rotationLimits.MinActiveAt(0));
        EXPECT_TRUE(reference->rotationLimits.MaxActiveAt(2));
        // No "MIN": the minimum is zero.
        EXPECT_EQ(reference->rotationLimits.Min(), FbxVec3(0, 0, 0));
        EXPECT_EQ(reference->rotationLimits.Max(), FbxVec3(7, 8, 9));

        // No "ROTATIONSPACE": the flag is cleared, the limits stay.
        const FbxCharacterLinkRecord* handFloor = character->CharacterLink(97);
        EXPECT_EQ(Components(handFloor->offsetR), (std::vector<double>{0, 45, 0, 1}));
        EXPECT_EQ(handFloor->flag, 0);
        EXPECT_EQ(handFloor->rotationLimits.Max(), FbxVec3(0, 0, 0));

        struct Expected {
            int id;
            const char* name;
        };
        // The ids of a group need not follow one another: the two "SPINE" links go to 10 and 29,
        // and 30 stays without a name. The links "Character::Hips" and "Head" both stand under
        // "LEFTHAND" but are found by their names and go to 0 and 20.
        const Expected links[] = {
            {71, "P0"}, {75, "P4"}, {0, "MyHips"}, {37, ""}, {20, "MyHead"}, {10, "S1"},
            {29, "S2"}, {30, ""}};
        for (const Expected& e : links) {
            SCOPED_TRACE(e.id);
            // The record is read through at once, so ids without a name must have a record too,
            // with an empty template name.
            EXPECT_STREQ(character->CharacterLink(e.id)->templateName.Text(), e.name);
        }
    });
}

// A parent constraint with two sources, whose offsets the file gives beside
// the property block.
FileDescription ParentFile(int version, bool offset, const char* subtype = "Parent-Child") {
    // The property block sets all four offsets to zero, so a value other than zero in the scene
    // can only have come from the "Offset" record. "Arm" stands first and is therefore the first
    // source.
    std::vector<Rec> fields = {
        R("Version", {I(version)}),
        Props60({Prop("Arm.Offset T", "Vector3D", "AU", {D(0), D(0), D(0)}),
                 Prop("Arm.Offset R", "Vector3D", "AU", {D(0), D(0), D(0)}),
                 Prop("Leg.Offset T", "Vector3D", "AU", {D(0), D(0), D(0)}),
                 Prop("Leg.Offset R", "Vector3D", "AU", {D(0), D(0), D(0)})})};
    // Rotation comes first, then translation: the six numbers are read as rotation (0, 90, 0) and
    // translation (1, 2, 3).
    if (offset) fields.push_back(R("Offset", {D(0), D(90), D(0), D(1), D(2), D(3)}));
    return Fbx6({Type("Constraint")},
                {Obj("Constraint", "Constraint::Follow", subtype, std::move(fields))});
}

TEST_F(Fbx6RiggingTest, OldestParentConstraintsReadTheFirstSourcesOffsets) {
    // Only the first case takes the record over. The others change one condition each, namely no
    // record, version 100 or another subtype, and must keep the zeros of the property block.
    const struct {
        const char* label;
        FileDescription file;
        FbxVec3 rotation;
        FbxVec3 translation;
    } cases[] = {
        {"101", ParentFile(101, true), FbxVec3(0, 90, 0), FbxVec3(1, 2, 3)},
        {"101 without Offset", ParentFile(101, false), FbxVec3(0, 0, 0), FbxVec3(0, 0, 0)},
        {"100", ParentFile(100, true), FbxVec3(0, 0, 0), FbxVec3(0, 0, 0)},
        {"aim", ParentFile(101, true, "Aim"), FbxVec3(0, 0, 0), FbxVec3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ForBothForms("parent6", c.file, [&](FbxScene& scene) {
            FbxObject* constraint = SourceNamed(scene, "Follow");
            // A dynamic_cast of a null pointer is null, so this one check covers both a missing
            // object and one of the wrong class.
            ASSERT_NE(dynamic_cast<FbxConstraint*>(constraint), nullptr);
            EXPECT_EQ(constraint->PropertyByName("Arm.Offset R").GetVec3(), c.rotation);
            EXPECT_EQ(constraint->PropertyByName("Arm.Offset T").GetVec3(), c.translation);
            // Only the first source's offsets are kept there.
            EXPECT_EQ(constraint->PropertyByName("Leg.Offset R").GetVec3(), FbxVec3(0, 0, 0));
            EXPECT_EQ(constraint->PropertyByName("Leg.Offset T").GetVec3(), FbxVec3(0, 0, 0));
        });
    }
}

TEST_F(Fbx6RiggingTest, WithoutTheConstraintOptionConstraintsAreDisposed) {
    // The appended line below relies on the last record of both descriptions being the one that
    // holds the objects; the constraint is copied out of a temporary description.
    FileDescription fileDesc = CharacterFile();
    // The parent constraint joins the character.
    fileDesc.records.back().children.push_back(ParentFile(101, true).records.back().children[0]);
    // The option also picks the form of the file: binary with the option on, ASCII with it off.
    // Each form is thus tested with one setting only.
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option);
        fileDesc.binary = option;
        const std::string path = Write("option6.fbx", fileDesc);
        ASSERT_TRUE(Open(path));
        ASSERT_NE(Settings(), nullptr);
        // Set between Open and Import, so that the import already works with the changed value.
        ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Constraint", option));
        FbxScene* scene = FbxScene::Create(manager, "originalScene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        EXPECT_EQ(SourceNamed(*scene, "Follow") != nullptr, option);
        // Disposed, not merely left out of the scene.
        int parents = 0;
        // This goes through all objects of the manager, not just those of the scene. A parent
        // constraint left over from the first pass would be counted in the second, where none is
        // expected, so the scene is disposed at the end of each pass.
        for (int i = 0; i < manager->CountObjects(); ++i) {
            if (dynamic_cast<FbxConstraintParent*>(manager->ObjectAt(i)) != nullptr) ++parents;
        }
        EXPECT_EQ(parents, option ? 1 : 0);
        // Characters are read whatever the option says.
        ASSERT_EQ(scene->CharacterCount(), 1);
        EXPECT_STREQ(scene->CharacterAt<FbxCharacter>(0)->CharacterLink(67)->templateName.Text(),
                     "Ground");
        scene->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
