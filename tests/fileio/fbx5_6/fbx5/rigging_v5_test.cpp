// Characters, control sets and constraints of FBX 5 files: the older
// layout's "CHARACTER" blocks with their models, filter sets, control sets,
// plugs and inputs; the newer layout's character and constraint objects;
// the offsets of the oldest parent constraints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "foundation/math/vector.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_control_set.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/control_set_plug.h"
#include "v5_reader_on_file.h"

namespace rezida::testing {
namespace {

using Fbx5RiggingTest = Fbx7Test;

// The two options gate different objects: the character option decides whether the older layout's
// "CHARACTER" blocks are read, the constraint option whether the newer layout's constraint objects
// are. A newer-layout character loads whatever the constraint option says.
constexpr char kCharacterOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Character";
constexpr char kConstraintOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";

// The link's name is the record's own value here, as "BASE" wants it. Effector links carry theirs
// in a "NAME" field instead, so the control set test builds them with its own lambda.
Rec Link(const char* name, std::vector<Rec> fields) {
    return R("LINK", {S(name)}, std::move(fields));
}
Rec Model(const char* name) { return R("Model", {S(name)}, {R("Version", {I(100)})}); }
// The block flag is set by hand because some cases pass no fields at all, and Character({}) must
// still describe a block.
Rec Character(std::vector<Rec> fields) {
    Rec record = R("CHARACTER", {}, std::move(fields));
    record.block = true;
    return record;
}

// A file of the older layout (5.8.0 without "Definitions").
FileDescription Older(std::vector<Rec> records) {
    FileDescription fileDesc;
    fileDesc.version = 5800;
    fileDesc.records = std::move(records);
    return fileDesc;
}

// Gives the first character of that name, or null when there is none. Tests that mix named and
// unnamed characters search by name, so that they do not depend on the order in the scene.
FbxCharacter* CharacterNamed(const FbxScene& scene, const char* name) {
    for (int i = 0; i < scene.CharacterCount(); ++i) {
        auto* character = scene.CharacterAt<FbxCharacter>(i);
        if (character != nullptr && std::string(character->NameText()) == name) return character;
    }
    return nullptr;
}

// A null node reads as "-", which no model in these files is called, so a missing node shows up as
// a plain string mismatch instead of a null dereference.
const char* NodeName(const FbxNode* node) { return node != nullptr ? node->NameText() : "-"; }

// All four components are kept, so the comparisons below also pin the fourth one, which is 1 in
// each expected vector.
std::vector<double> Components(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

TEST_F(Fbx5RiggingTest, OlderCharactersNameTheirLinksModels) {
    // Hero covers the ways a link can name its model: with the "Model::" prefix, without it, and
    // by a name that leads nowhere. The three empty blocks after it test only the naming.
    const FileDescription fileDesc = Older(
        {Model("Model::Hips"), Model("Model::Ground"), Model("Model::Foot"),
         Character(
             {R("CONSTRAINT", {S("Constraint::Hero")}), R("LOCK_XFORM", {I(1)}),
              R("REFERENCE", {}, {R("MODEL", {S("Model::Ground")}), R("NAME", {S("Ref")})}),
              R("BASE", {},
                {Link("Hips", {R("MODEL", {S("Model::Hips")}), R("TOFFSETY", {D(2)}),
                               R("ROTATIONSPACE", {}, {R("XMINENABLE", {I(1)})})}),
                 // A model that is not read: the link has no node.
                 Link("LeftFoot", {R("MODEL", {S("Model::Missing")}), R("NAME", {S("Lf")})})}),
              R("GAMEMODEPARENT", {}, {Link("", {R("MODEL", {S("Foot")})})})}),
         // Without "CONSTRAINT" names, numbered in turn.
         Character({}), Character({}), Character({})});
    ForBothForms("older_links", fileDesc, [&](FbxScene& scene) {
        // Hero and the three unnamed blocks make four. The first unnamed one is plain "Character"
        // and the count starts with the next, so Hero, although it comes first in the file, uses
        // up no number.
        ASSERT_EQ(scene.CharacterCount(), 4);
        for (const char* name : {"Character", "Character1", "Character2"}) {
            EXPECT_NE(CharacterNamed(scene, name), nullptr) << name;
        }
        FbxCharacter* hero = CharacterNamed(scene, "Hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_TRUE(hero->Property(FbxCharacterProperty::kLockXForm).GetBool());
        // Links are asked for by fixed number, not by their order in the file: 0 is "Hips", 3 is
        // "LeftFoot", 67 is the "REFERENCE" block's link and 76 the first entry of
        // "GAMEMODEPARENT".
        const FbxCharacterLinkRecord* reference = hero->CharacterLink(67);
        EXPECT_STREQ(NodeName(reference->node), "Ground");
        EXPECT_STREQ(reference->templateName.Text(), "Ref");
        const FbxCharacterLinkRecord* hips = hero->CharacterLink(0);
        EXPECT_STREQ(NodeName(hips->node), "Hips");
        // Only TOFFSETY is in the file, so 2 lands in the second component and the others keep
        // their defaults: 0 for an offset, 1 for a scale.
        EXPECT_EQ(Components(hips->offsetT), (std::vector<double>{0, 2, 0, 1}));
        EXPECT_EQ(Components(hips->offsetS), (std::vector<double>{1, 1, 1, 1}));
        EXPECT_EQ(hips->flag, 1);
        // XMINENABLE sits inside the nested ROTATIONSPACE block; index 0 is the X axis.
        EXPECT_TRUE(hips->rotationLimits.MinActiveAt(0));
        // A model that cannot be found costs the link its node only. The name "Lf" is still kept
        // and the file still loads.
        const FbxCharacterLinkRecord* foot = hero->CharacterLink(3);
        EXPECT_EQ(foot->node, nullptr);
        EXPECT_STREQ(foot->templateName.Text(), "Lf");
        // The game-mode parents are read by position, models without prefix.
        EXPECT_STREQ(NodeName(hero->CharacterLink(76)->node), "Foot");
        // The link's property names its node too.
        EXPECT_EQ(hero->CharacterLink(0)->properties[0].SourceObjectAt(0), hips->node);
    });
}

TEST_F(Fbx5RiggingTest, OlderFilterSetsGiveTheSolverSettings) {
    // NAME is put in front of the fields given, so each case below lists only the values it is
    // about.
    const auto param = [](const char* name, std::vector<Rec> fields) {
        fields.insert(fields.begin(), R("NAME", {S(name)}));
        return R("PARAM", {}, std::move(fields));
    };
    // Each parameter tests one rule: which of VALUE0 and VALUE counts, how a number becomes an
    // integer or a flag, where MODE goes, and that an unknown name is passed over without failing
    // the import.
    const FileDescription fileDesc = Older({Character(
        {R("FILTERSET", {},
           {param("PullIterationCount",
                  {R("VALUE0", {D(12.7)}), R("VALUE", {D(3)}), R("MIN", {D(1)}), R("MAX", {D(20)})}),
            param("HipsTOffsetY", {R("VALUE", {D(3.5)})}),
            param("ScaleCompensation", {R("VALUE0", {D(42)}), R("MODE", {I(2)})}),
            param("ApplyLimits", {R("MODE", {I(1)})}),
            param("ForceActorSpace", {R("MODE", {I(2)})}),
            param("Posture", {R("VALUE0", {D(1.9)})}),
            param("MassCenterCompensation", {R("VALUE0", {D(1e300)})}),
            param("NoSuchParameter", {R("VALUE0", {D(5)})})})})});
    ForBothForms("older_filters", fileDesc, [&](FbxScene& scene) {
        ASSERT_EQ(scene.CharacterCount(), 1);
        auto* character = scene.CharacterAt<FbxCharacter>(0);
        using P = FbxCharacterProperty;
        const FbxPropertyRef& pull = character->Property(P::kPullIterationCount);
        // VALUE0 wins over VALUE when both are present, and the integer property cuts the fraction
        // off: 12.7 gives 12, neither 13 nor the 3 of VALUE.
        EXPECT_EQ(pull.GetInteger(), 12);
        EXPECT_EQ(pull.Minimum(), 1.0);
        EXPECT_EQ(pull.Maximum(), 20.0);
        // With no VALUE0 the number comes from VALUE. The parameter stands for one axis of a
        // vector property, so 3.5 goes to Y, while X and Z stay 0.
        EXPECT_EQ(character->Property(P::kHipsTOffset).GetVec3(), FbxVec3(0, 3.5, 0));
        // One parameter feeds two properties here: VALUE0 gives the amount, 42, and MODE the
        // separate mode property, 2.
        EXPECT_EQ(character->Property(P::kScaleCompensation).GetDouble(), 42.0);
        EXPECT_EQ(character->Property(P::kScaleCompensationMode).GetInteger(), 2);
        // A flag parameter takes its state from MODE, and not every nonzero mode means on: 1 reads
        // as true, 2 as false.
        EXPECT_TRUE(character->Property(P::kApplyLimits).GetBool());
        EXPECT_FALSE(character->Property(P::kForceActorSpace).GetBool());
        EXPECT_EQ(character->Property(P::kPosture).GetInteger(), 1);
        // 1e300 is far beyond the range of an int, so this fails if a double property's value ever
        // passes through an integer on its way.
        EXPECT_EQ(character->Property(P::kMassCenterCompensation).GetDouble(), 1e300);
    });
}

// Control sets: type and locks, links by model or name, effectors and their
// auxiliary nodes; the plugs made for them and the inputs characters name.
TEST_F(Fbx5RiggingTest, OlderControlSetsMakePlugsAndInputs) {
    // Both inserts go to the front, so the last one made comes first: the record reads NAME, then
    // MODEL, then the extra fields.
    const auto effector = [](const char* name, const char* model, std::vector<Rec> more = {}) {
        more.insert(more.begin(), R("MODEL", {S(model)}));
        more.insert(more.begin(), R("NAME", {S(name)}));
        return R("LINK", {}, std::move(more));
    };
    // This one description serves characters A and B, so any difference between them below comes
    // from the type and the record name alone.
    const Rec controlSet = R(
        "CONTROLSET", {},
        {R("TYPE", {I(1)}), R("LOCK_PICK", {I(1)}),
         R("REFERENCE", {}, {R("MODEL", {S("Model::Ground")})}),
         R("BASE", {},
           {Link("Hips", {R("MODEL", {S("Model::Hips")}), R("NAME", {S("H")})}),
            // Neither a node nor a name: the link stays empty.
            Link("LeftFoot", {R("MODEL", {S("Model::Missing")})}),
            Link("Head", {R("NAME", {S("OnlyAName")})})}),
         R("EFFECTOR", {},
           {effector("HipsEffector", "Model::Hips", {R("TACTIVE", {I(1)}), R("SHOW", {I(0)})}),
            effector("NoSuchEffector", "Model::Hips"),
            effector("LeftAnkleEffector", "Model::Missing")}),
         R("EFFECTOR_AUX1", {},
           {effector("HipsEffector", "Model::Foot"), effector("LeftAnkleEffector", "Foot")})});
    // TYPE has to stay the first child of the control set above, because it is replaced by
    // position; another field in that place would be lost and the type would stay 1. The changed
    // record name also shows that "MB_CONTROLSET" is read like "CONTROLSET".
    Rec typeZero = controlSet;
    typeZero.name = "MB_CONTROLSET";
    typeZero.children[0] = R("TYPE", {I(0)});
    const FileDescription fileDesc = Older(
        {Model("Model::Hips"), Model("Model::Ground"), Model("Model::Foot"),
         // A control set plug of its own as input.
         Character({R("CONSTRAINT", {S("A")}), R("INPUTOUTPUTTYPE", {I(2)}), controlSet}),
         // Type 0 makes no plug, so no input either.
         Character({R("CONSTRAINT", {S("B")}), R("INPUTOUTPUTTYPE", {I(2)}), typeZero}),
         // Character 0 as input, whatever plug it has.
         Character({R("CONSTRAINT", {S("C")}), R("INPUTOUTPUTTYPE", {I(1)}),
                    R("CHARACTERINDEX", {I(0)})}),
         // Indices outside the characters and actors set nothing.
         Character({R("CONSTRAINT", {S("D")}), R("INPUTOUTPUTTYPE", {I(1)}),
                    R("CHARACTERINDEX", {I(9)})}),
         Character({R("CONSTRAINT", {S("E")}), R("INPUTOUTPUTTYPE", {I(0)}),
                    R("ACTORINDEX", {I(0)})})});
    ForBothForms("older_control_sets", fileDesc, [&](FbxScene& scene) {
        FbxCharacter* a = CharacterNamed(scene, "A");
        FbxCharacter* b = CharacterNamed(scene, "B");
        FbxCharacter* c = CharacterNamed(scene, "C");
        ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
        const FbxCharacterControlSet& set = *a->ControlSet();
        EXPECT_EQ(set.TypeOf(), 1);
        // The file gives LOCK_PICK but no field for the transform lock, so that one stays off.
        EXPECT_FALSE(set.LockXformOf());
        EXPECT_TRUE(set.LockPickOf());
        FbxControlLinkEntry link;
        ASSERT_TRUE(set.LinkOf(67, &link));
        EXPECT_STREQ(NodeName(link.node), "Ground");
        ASSERT_TRUE(set.LinkOf(0, &link));
        EXPECT_STREQ(NodeName(link.node), "Hips");
        EXPECT_STREQ(link.templateName.Text(), "H");
        // Null may be passed for the result when only the presence of a link matters.
        EXPECT_FALSE(set.LinkOf(3, nullptr));
        // A name alone is enough to keep a link, unlike "LeftFoot" above, which has neither a node
        // nor a name and is dropped.
        ASSERT_TRUE(set.LinkOf(20, &link));
        EXPECT_EQ(link.node, nullptr);
        EXPECT_STREQ(link.templateName.Text(), "OnlyAName");
        FbxEffectorEntry hips;
        const int hipsId = FbxCharacterControlSet::EffectorIdByName("HipsEffector");
        ASSERT_TRUE(set.EffectorOf(hipsId, &hips));
        EXPECT_STREQ(NodeName(hips.node), "Hips");
        // TACTIVE and SHOW are read from the file; rotation has no field there and stays inactive.
        EXPECT_TRUE(hips.translationActive);
        EXPECT_FALSE(hips.show);
        EXPECT_FALSE(hips.rotationActive);
        const int ankleId = FbxCharacterControlSet::EffectorIdByName("LeftAnkleEffector");
        // An effector whose model is not found is left out altogether, yet its auxiliary node
        // further down is still stored: the two are kept independently.
        EXPECT_FALSE(set.EffectorOf(ankleId, nullptr));
        // Auxiliary models are looked up as written: with the prefix, none.
        FbxNode* auxiliary = nullptr;
        EXPECT_FALSE(set.AuxEffectorOf(hipsId, &auxiliary, 1));
        ASSERT_TRUE(set.AuxEffectorOf(ankleId, &auxiliary, 1));
        EXPECT_STREQ(NodeName(auxiliary), "Foot");

        // B's block is the fallback control set, of type 0.
        EXPECT_EQ(b->ControlSet()->TypeOf(), 0);
        EXPECT_TRUE(b->ControlSet()->LinkOf(0, nullptr));
        // Two control sets were read but only A's makes a plug, which takes the character's name
        // with "_Ctrl" added and the type of the set.
        ASSERT_EQ(scene.ControlSetPlugCount(), 1);
        auto* plug = scene.ControlSetPlugAt<FbxControlSetPlug>(0);
        ASSERT_NE(plug, nullptr);
        EXPECT_STREQ(plug->NameText(), "A_Ctrl");
        EXPECT_EQ(plug->Property(FbxControlSetPlug::kControlSetType).GetInteger(), 1);
        EXPECT_EQ(a->InputType(), FbxCharacter::kInputControlSet);
        EXPECT_EQ(a->InputObject(), plug);
        // B asks for input type 2 just as A does. With no plug to point to it ends with no input,
        // not with a type that has a null object.
        EXPECT_EQ(b->InputType(), FbxCharacter::kInputNone);
        EXPECT_EQ(c->InputType(), FbxCharacter::kInputCharacter);
        // Indices follow the order of the blocks in the file, so index 0 is A.
        EXPECT_EQ(c->InputObject(), scene.CharacterAt(0));
        // D names character 9 where the valid indices are 0 to 4, and E names actor 0 in a file
        // without actors. Both load, with no input.
        for (const char* name : {"D", "E"}) {
            FbxCharacter* other = CharacterNamed(scene, name);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->InputType(), FbxCharacter::kInputNone) << name;
        }
    });
}

TEST_F(Fbx5RiggingTest, OlderCharactersFollowTheCharacterOption) {
    FileDescription fileDesc = Older({Character({}), Character({})});
    // The option also picks the file form, so the two passes cover binary with the option on and
    // ASCII with it off, not all four pairs.
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option);
        fileDesc.binary = option;
        // The option has to be set between Open and Import: the settings are asked for once the
        // file is open, and the import reads them.
        ASSERT_TRUE(Open(Write("option5.fbx", fileDesc)));
        ASSERT_NE(Settings(), nullptr);
        ASSERT_TRUE(Settings()->SetBoolOption(kCharacterOption, option));
        FbxScene* scene = FbxScene::Create(manager, "originalScene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        // Turning the option off leaves the characters out but is no error; the import still
        // succeeds.
        EXPECT_EQ(scene->CharacterCount(), option ? 2 : 0);
        scene->Dispose();
    }
}

// The newer layout keeps characters and constraints as objects; its
// top-level "CHARACTER" fields are not read.
TEST_F(Fbx5RiggingTest, NewerCharactersAndConstraintsAreObjects) {
    FileDescription fileDesc;
    fileDesc.version = 5800;
    // "Definitions" is what makes version 5800 count as the newer layout. Without it the stray
    // block at the top would be read as a character and the count below would be 2.
    fileDesc.records = {
        Character({R("CONSTRAINT", {S("Stray")})}),
        R("Definitions", {}, {Type("Model"), Type("Constraint")}),
        R("Objects", {},
          {Obj("Model", "Model::Hips", "Limb", {}),
           Obj("Constraint", "Constraint::Hero", "Character",
               {R("Properties", {}, {R("Version", {I(100)}), R("PullIterationCount", {I(4)})}),
                R("CHARACTERIZE", {I(1)}),
                // No models in this layout: the connections give the nodes.
                R("BASE", {}, {Link("Hips", {R("MODEL", {S("Model::Hips")}), R("NAME", {S("N")})})}),
                R("GAMEMODEPARENT", {}, {Link("", {R("NAME", {S("G")})})})}),
           Obj("Constraint", "Constraint::Follow", "Parent-Child", {}),
           Obj("Constraint", "Constraint::Look", "Aim", {})})};
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option);
        fileDesc.binary = option;
        ASSERT_TRUE(Open(Write("newer5.fbx", fileDesc)));
        ASSERT_NE(Settings(), nullptr);
        ASSERT_TRUE(Settings()->SetBoolOption(kConstraintOption, option));
        FbxScene* scene = FbxScene::Create(manager, "originalScene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        // Holds for both option values: Hero is stored as a "Constraint" object, but its
        // "Character" type keeps it out of the constraint option's reach.
        ASSERT_EQ(scene->CharacterCount(), 1);
        auto* hero = scene->CharacterAt<FbxCharacter>(0);
        EXPECT_STREQ(hero->NameText(), "Hero");
        EXPECT_EQ(hero->Property(FbxCharacterProperty::kPullIterationCount).GetInteger(), 4);
        EXPECT_TRUE(hero->Property(FbxCharacterProperty::kCharacterize).GetBool());
        // The model does exist in this file, so the null node shows that the MODEL field is passed
        // over, not that the lookup failed.
        EXPECT_EQ(hero->CharacterLink(0)->node, nullptr);
        EXPECT_STREQ(hero->CharacterLink(0)->templateName.Text(), "N");
        // Only the links in "BASE" take a NAME here; the "G" of the game-mode parent is dropped.
        EXPECT_TRUE(hero->CharacterLink(76)->templateName.IsBlank());
        EXPECT_EQ(SourceNamed(*scene, "Follow") != nullptr, option);
        EXPECT_EQ(SourceNamed(*scene, "Look") != nullptr, option);
        scene->Dispose();
    }
}

TEST_F(Fbx5RiggingTest, OldestParentConstraintsReadOffsetsByAnyNameHoldingThem) {
    const struct {
        const char* label;
        int version;
        bool offset;
        // A property whose name holds ".Offset R" before its end comes first.
        bool inner;
        // The six numbers of "Offset" are the rotation and then the translation: 0, 90, 0 and 1,
        // 2, 3. The cases that expect zeros are those where the numbers are missing, ignored for
        // version 100, or taken by another property.
        std::vector<double> rotation;
        std::vector<double> translation;
    } cases[] = {
        {"101", 101, true, false, {0, 90, 0, 1}, {1, 2, 3, 1}},
        {"101, inner name first", 101, true, true, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"101 without Offset", 101, false, false, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"100", 100, true, false, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Rec> fields = {R("Version", {I(c.version)})};
        if (c.offset) fields.push_back(R("Offset", {D(0), D(90), D(0), D(1), D(2), D(3)}));
        const FileDescription fileDesc = Older({R("Thing", {}, std::move(fields))});
        // The file is only opened, not imported, so that ReadConstraint can be called alone on a
        // constraint prepared by the test. The record must be entered first, since the reader
        // takes its fields from the current one.
        V5ReaderOnFile at(manager, Write("parent5.fbx", fileDesc),
                          V5ReaderOnFile::Stage::kOpened);
        ASSERT_TRUE(at.Ready() && at.EnterRecord("Thing"));
        FbxConstraintParent* constraint = FbxConstraintParent::Create(manager, "Follow");
        const FbxValueType vector = manager->ValueTypeByName("Vector3D");
        FbxPropertyRef innerR;
        FbxPropertyRef innerT;
        // These must be added before the sources. The reader takes the first property whose name
        // holds the offset text, so "Old.Offset R1" gets 0, 90, 0 and Arm's own offset stays zero;
        // added later, they would not be reached first.
        if (c.inner) {
            innerR = constraint->AddProperty(vector, "Old.Offset R1", "", true);
            innerT = constraint->AddProperty(vector, "Old.Offset T1", "", true);
        }
        FbxNode* arm = FbxNode::Create(manager, "Arm");
        FbxNode* leg = FbxNode::Create(manager, "Leg");
        constraint->AddSource(arm);
        constraint->AddSource(leg);
        EXPECT_TRUE(at.Reader().ReadConstraint(constraint));
        EXPECT_EQ(Components(constraint->OffsetROf(arm)), c.rotation);
        EXPECT_EQ(Components(constraint->OffsetTOf(arm)), c.translation);
        // The record holds one offset, and it goes to the first source only; Leg, added second,
        // keeps the default.
        EXPECT_EQ(Components(constraint->OffsetROf(leg)), (std::vector<double>{0, 0, 0, 1}));
        if (c.inner) {
            EXPECT_EQ(innerR.GetVec3(), FbxVec3(0, 90, 0));
            EXPECT_EQ(innerT.GetVec3(), FbxVec3(1, 2, 3));
        }
        // These objects were created on the manager and belong to no scene, so no scene's disposal
        // would take them along.
        constraint->Dispose();
        arm->Dispose();
        leg->Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
