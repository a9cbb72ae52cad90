/*
 * Tests a rig character through its whole life: the properties it declares, its static name and
 * parameter tables, the nodes bound to it, the input that drives it, the upgrade of old roll
 * values, copies and clones, and its end. A thread through these tests is that a slot naming a
 * node and the reference kept by that node must agree, also after failed allocations. References
 * read as kind, id and sub-index, with kind 0 for a character link, 1 for a control link, 2 for an
 * effector and 3 for an auxiliary effector.
 */
#include "scene/rigging/character.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "character_property_rows.h"
#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "rigging_test_support.h"
#include "scene/copying/duplicator.h"
#include "scene/rigging/character_control_set.h"
#include "scene/rigging/control_set_plug.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using G = FbxCharacterGroup;
using P = FbxCharacterProperty;

using CharacterTest = testing::RigTest;
using Refs = testing::CharacterRefs;

// The node's back-references to a character.
Refs RefsOf(const FbxNode* node, const FbxObject* owner) {
    return testing::CharacterRefsOf(node, owner);
}

// ---- Properties ----

TEST_F(CharacterTest, SettingsAreDeclaredInOrderWithTypesDefaultsAndFlags) {
    std::vector<FbxPropertyRef> children;
    // Following the siblings gives the order of declaration, which the index arithmetic below
    // depends on.
    for (FbxPropertyRef p = character->RootProperty().FirstChild(); p.IsUsable();
         p = p.NextSibling()) {
        children.push_back(p);
    }
    constexpr int kBase = FbxConstraint::kPropertyCount;
    // The constraint base declares its properties first, then come the 236 settings and last the
    // 201 links. A property added to one part shifts the parts after it.
    ASSERT_EQ(children.size(), std::size_t{kBase + 236 + 201});
    EXPECT_STREQ(children[2].NameText(), "Weight");

    for (int i = 0; i < FbxCharacter::kPropertyCount; ++i) {
        const testing::CharacterPropertyRow& row = testing::kCharacterPropertyRows[i];
        // The setting's enum value is its position after the base's properties, so the expected
        // table, the enum and the declarations must all keep one order.
        const FbxPropertyRef& property = children[static_cast<std::size_t>(kBase + i)];
        SCOPED_TRACE(row.name);
        ASSERT_STREQ(property.NameText(), row.name);
        EXPECT_EQ(property, character->Property(static_cast<P>(i)));
        EXPECT_STREQ(FbxCharacter::PropertyName(static_cast<P>(i)), row.name);
        EXPECT_STREQ(property.ValueTypeOf().NameText(), row.type);
        // The expected table does not list the declared flag, so it is masked out here and checked
        // by itself on the next line.
        EXPECT_EQ(property.Flags() & ~FbxPropertyFlags::kDeclared, row.flags);
        EXPECT_TRUE(property.TestFlag(FbxPropertyFlags::kDeclared));
        testing::ExpectPropertyValue(property, row.value);
    }

    // Then one link property per node id, tagged with the id.
    for (int id = 0; id < FbxCharacter::kNodeIdCount; ++id) {
        const FbxPropertyRef& property = children[static_cast<std::size_t>(kBase + 236 + id)];
        const char* name = nullptr;
        ASSERT_TRUE(FbxCharacter::NodeNameById(id, name));
        EXPECT_EQ(std::string(property.NameText()), std::string(name) + "Link");
        EXPECT_EQ(property.UserTag(), id + 1000);
        EXPECT_STREQ(property.ValueTypeOf().NameText(), "object");
        // The link record holds a handle to the same property at index 0, and the link tests go
        // through that handle.
        EXPECT_EQ(property, character->CharacterLink(id)->properties[0]);
    }
    // Reference has id 67, so its property is the one at offset 67 among the links.
    EXPECT_STREQ(children[kBase + 236 + 67].NameText(), "ReferenceLink");
}

TEST_F(CharacterTest, EnumLabelsAreDeclaredOnce) {
    struct Case {
        P property;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {P::kPosture, {"Biped", "Quadruped"}},
        {P::kScaleCompensationMode, {"Off", "Auto", "User"}},
        {P::kRollExtractionMode, {"Relative", "Absolute"}},
        {P::kHandFloorPivot, {"Auto", "Ankle", "Toes"}},
        {P::kHipsTranslationMode, {"World Rigid", "Body Rigid"}},
        {P::kDisplacementMemoryMode, {"Auto", "User"}},
        {P::kFootContactType, {"Normal", "Ankle", "ToeBase", "Hoof"}},
        {P::kHandContactType, {"Normal", "Wrist", "FingerBase", "Hoof"}},
        {P::kHandFingerContactMode, {"Sticky", "Spread", "Sticky & Spread"}},
        {P::kContactBehaviour, {"Never Sync", "Sync On Key", "Always Sync"}},
    };
    // A second character builds from the class template: labels are not
    // added twice.
    FbxCharacter* second = MakeCharacter("second");
    ASSERT_NE(second, nullptr);
    for (const Case& c : cases) {
        const FbxPropertyRef property = second->Property(c.property);
        SCOPED_TRACE(property.NameText());
        // The exact count catches a second round of adding: Posture would then have four labels
        // instead of two.
        ASSERT_EQ(property.EnumCount(), static_cast<int>(c.labels.size()));
        for (int i = 0; i < property.EnumCount(); ++i) {
            // One side is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(property.EnumValue(i), c.labels[static_cast<std::size_t>(i)]);
        }
    }
    // The setting starts at index 1, so its default reads as the second label, which also shows
    // that value and label order fit together.
    EXPECT_STREQ(second->Property(P::kScaleCompensationMode)
                     .EnumValue(second->Property(P::kScaleCompensationMode).GetInteger()),
                 "Auto");
}

TEST_F(CharacterTest, IsAConstraintWithoutSourcesOrConstrainedObject) {
    const FbxConstraint& constraint = *character;
    EXPECT_EQ(constraint.ConstraintKind(), FbxConstraintKind::kCharacter);
    EXPECT_EQ(constraint.SourceCount(), 0);
    EXPECT_EQ(constraint.ConstrainedOf(), nullptr);
    EXPECT_EQ(character->Version(), 460);
    EXPECT_NE(character->ControlSet(), nullptr);
    EXPECT_EQ(character->ControlSet()->Owner(), character);
    const FbxCharStringList flags = character->TypeFlagList();
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.ItemAt(0)->text.Text(), "Character");

    EXPECT_EQ(FbxCharacter::AsCharacter(character), character);
    // A different kind of constraint is turned away, so the conversion checks the real class and
    // does not just accept a constraint.
    EXPECT_EQ(FbxCharacter::AsCharacter(FbxConstraintPosition::Create(manager, "p")), nullptr);
    EXPECT_EQ(FbxCharacter::AsCharacter(nullptr), nullptr);
}

// ---- Node-id and parameter tables ----

TEST_F(CharacterTest, NodeIdTablesAnswerByNameIdAndGroup) {
    // One count per group, in the order of the group enum. They add up to 200, one fewer than the
    // 201 ids, because Reference with id 67 belongs to no group, as a lookup further down
    // confirms.
    const int counts[] = {15, 9, 9, 16, 1, 30, 30, 5, 12, 9, 30, 30, 4};
    for (int g = 0; g < FbxCharacter::kGroupCount; ++g) {
        EXPECT_EQ(FbxCharacter::GroupNodeCount(static_cast<G>(g)), counts[g]);
    }
    // Every id has a name, and each name leads back to its id.
    for (int id = 0; id <= 200; ++id) {
        const char* name = nullptr;
        ASSERT_TRUE(FbxCharacter::NodeNameById(id, name)) << id;
        int back = -1;
        // A name shared by two ids would fail here, since the lookup could lead back to only one
        // of them.
        EXPECT_TRUE(FbxCharacter::NodeIdByName(name, back));
        EXPECT_EQ(back, id) << name;
    }

    struct Case {
        int id;
        const char* name;  // null: no such id
        int version;
    };
    const Case cases[] = {
        {0, "Hips", 4000},           {67, "Reference", 4000},         {98, "LeftFingerBase", 4500},
        {92, "LeftArmRollEx", 4600}, {70, "HipsTranslation", 4000},   {198, "RightFootExtraFinger4", 4500},
        {201, nullptr, 0},           {-1, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The marker shows whether a failed lookup leaves the caller's variable alone, which is
        // checked for the two ids out of range.
        const char* name = "unchanged";
        int version = -7;
        EXPECT_EQ(FbxCharacter::NodeNameById(c.id, name), c.name != nullptr) << c.id;
        EXPECT_EQ(FbxCharacter::NodeVersionById(c.id, version), c.name != nullptr) << c.id;
        if (c.name == nullptr) {
            EXPECT_STREQ(name, "unchanged");
            continue;
        }
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(version, c.version);
    }

    int id = -1;
    EXPECT_TRUE(FbxCharacter::NodeIdByName("Reference", id));
    EXPECT_EQ(id, 67);
    // Names are matched with their case, so "hips" is not found although "Hips" has id 0.
    EXPECT_FALSE(FbxCharacter::NodeIdByName("hips", id));
    EXPECT_FALSE(FbxCharacter::NodeIdByName(nullptr, id));

    G group = G::kBase;
    int position = -1;
    // With false the search goes through the groups and reports where it found the name, so the
    // starting value of the group does not matter.
    EXPECT_TRUE(FbxCharacter::FindGroupEntryByName("LeftArmRollEx", false, group, position));
    EXPECT_EQ(group, G::kRoll);
    EXPECT_EQ(position, 13);
    // Position 12 holds id 93, while LeftArmRollEx with id 92 is at position 13, so the order
    // inside a group is not the order of the ids.
    EXPECT_EQ(FbxCharacter::GroupNodeId(G::kRoll, 12), 93);
    // With true the group is an input that limits the search: the same name is missed in the spine
    // group and found in the roll group.
    group = G::kSpine;
    EXPECT_FALSE(FbxCharacter::FindGroupEntryByName("LeftArmRollEx", true, group, position));
    group = G::kRoll;
    EXPECT_TRUE(FbxCharacter::FindGroupEntryByName("LeftArmRollEx", true, group, position));
    EXPECT_FALSE(FbxCharacter::FindGroupEntryById(67, group, position));
    EXPECT_TRUE(FbxCharacter::FindGroupEntryById(96, group, position));
    EXPECT_EQ(group, G::kFloorContact);
    EXPECT_EQ(position, 2);
    EXPECT_STREQ(FbxCharacter::GroupNodeName(G::kLeftFoot, 29), "LeftFootExtraFinger4");
}

TEST_F(CharacterTest, ParametersMapOntoTheSettings) {
    // A null value or mode means that the parameter has no setting of that sort. The component
    // picks an axis of a vector setting, so HipsTOffsetY leads to HipsTOffset with component 1.
    struct Case {
        const char* parameter;
        const char* value;
        const char* mode;
        int component;
    };
    const Case cases[] = {
        {"PullIterationCount", "PullIterationCount", nullptr, 0},
        // The first of the two rows of this name.
        {"ShoulderCorrection", "ShoulderCorrection", nullptr, 0},
        {"FloorContact", "FootFloorContact", "FootFloorContact", 0},
        {"HipsTOffsetY", "HipsTOffset", nullptr, 1},
        {"ChestTOffsetZ", "ChestTOffset", nullptr, 2},
        {"Mirror", nullptr, "MirrorMode", 0},
        {"LeftLegRoll", "LeftLegRoll", "LeftLegRollMode", 0},
        {"Orientation", "OrientationDamping", "OrientationDampingMode", 0},
        {"ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        // The markers make sure that a missing part is written as null: for Mirror the value must
        // change from "x" to null.
        const char* value = "x";
        const char* mode = "x";
        int component = -1;
        ASSERT_TRUE(FbxCharacter::FindParameter(c.parameter, value, mode, component));
        // A null pointer must not be turned into a std::string, so it is replaced by a readable
        // word that also prints well on failure.
        EXPECT_EQ(value == nullptr ? std::string("(none)") : std::string(value),
                  c.value == nullptr ? std::string("(none)") : std::string(c.value));
        EXPECT_EQ(mode == nullptr ? std::string("(none)") : std::string(mode),
                  c.mode == nullptr ? std::string("(none)") : std::string(c.mode));
        EXPECT_EQ(component, c.component);
    }
    const char* value = nullptr;
    const char* mode = nullptr;
    int component = 5;
    // The name must match whole and with its case: a lower-case form, a shortened one, a longer
    // one and an empty one are refused. The checks after the loop show that the outputs keep their
    // earlier values.
    for (const char* unknown : {"mirror", "Mirro", "MirrorModeX", ""}) {
        EXPECT_FALSE(FbxCharacter::FindParameter(unknown, value, mode, component)) << unknown;
    }
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(component, 5);

    // Every row names settings the character has; the second
    // "ShoulderCorrection" row is reached by index.
    int realisticShoulder = -1;
    for (int i = 0; i < FbxCharacter::ParameterCount(); ++i) {
        const char* parameter = nullptr;
        ASSERT_TRUE(FbxCharacter::ParameterAt(i, value, mode, component, parameter));
        for (const char* name : {value, mode}) {
            if (name != nullptr) {
                EXPECT_TRUE(character->PropertyByName(name).IsUsable()) << name;
            }
        }
        // The parameter name occurs twice, so the row is recognised by the setting it leads to.
        if (value != nullptr && std::strcmp(value, "RealisticShoulder") == 0) {
            EXPECT_STREQ(parameter, "ShoulderCorrection");
            realisticShoulder = i;
        }
    }
    // The lookup by name finds the first row of that name, so this second one cannot be at index
    // 0; -1 would mean that it was not met at all.
    EXPECT_GT(realisticShoulder, 0);
    const char* parameter = nullptr;
    // The last valid index is 198, so the table has 199 rows.
    EXPECT_TRUE(FbxCharacter::ParameterAt(198, value, mode, component, parameter));
    EXPECT_STREQ(parameter, "SnSReachHead");
    EXPECT_FALSE(FbxCharacter::ParameterAt(199, value, mode, component, parameter));
    EXPECT_FALSE(FbxCharacter::ParameterAt(-1, value, mode, component, parameter));
}

// ---- Links ----

TEST_F(CharacterTest, ConnectingANodeToALinkPropertyBindsIt) {
    FbxNode* hand = MakeNode("hand", scene);
    const FbxPropertyRef link = character->CharacterLink(14)->properties[0];
    // Only the property is connected here; the record and the node's reference have to follow from
    // the connection itself.
    ASSERT_TRUE(link.LinkSourceObject(hand));
    FbxCharacterLinkRecord record;
    ASSERT_TRUE(character->GetCharacterLink(14, &record));
    EXPECT_EQ(record.node, hand);
    EXPECT_EQ(RefsOf(hand, character), (Refs{{0, 14, 0}}));

    ASSERT_TRUE(link.UnlinkSourceObject(hand));
    EXPECT_EQ(character->CharacterLink(14)->node, nullptr);
    // With the node gone and no template name set, nothing marks the link as used any more.
    EXPECT_FALSE(character->GetCharacterLink(14, nullptr));
    EXPECT_EQ(hand->CharacterRefCount(), 0);

    // Objects other than nodes bind nothing.
    FbxObject* other = FbxObject::Create(manager, "other");
    // The connection as such succeeds, because the property takes objects of other classes, yet
    // the record stays without a node.
    EXPECT_TRUE(link.LinkSourceObject(other));
    EXPECT_EQ(character->CharacterLink(14)->node, nullptr);
}

TEST_F(CharacterTest, SetCharacterLinkMovesTheBackReferenceAndTheLinkProperty) {
    FbxNode* a = MakeNode("a", scene);
    FbxNode* b = MakeNode("b", scene);
    FbxCharacterLinkRecord record;
    record.node = a;
    record.templateName = "LeftFoot";
    record.offsetT = FbxVec4(1, 2, 3, 1);
    ASSERT_TRUE(character->SetCharacterLink(3, record));
    const FbxPropertyRef link = character->CharacterLink(3)->properties[0];
    // SetCharacterLink also connects the node to the link property, so the binding can be seen
    // from the record, from the property and from the node.
    EXPECT_EQ(link.CountSourceObjects(), 1);
    EXPECT_EQ(link.SourceObjectAt(0), a);
    EXPECT_EQ(RefsOf(a, character), (Refs{{0, 3, 0}}));

    record.node = b;
    ASSERT_TRUE(character->SetCharacterLink(3, record));
    // The new node replaces the old one as the source; a count of 2 would mean that it was only
    // added.
    EXPECT_EQ(link.CountSourceObjects(), 1);
    EXPECT_EQ(link.SourceObjectAt(0), b);
    EXPECT_EQ(a->CharacterRefCount(), 0);
    EXPECT_EQ(RefsOf(b, character), (Refs{{0, 3, 0}}));
    FbxCharacterLinkRecord out;
    ASSERT_TRUE(character->GetCharacterLink(3, &out));
    EXPECT_STREQ(out.templateName.Text(), "LeftFoot");
    EXPECT_VEC4_EQ(out.offsetT, FbxVec4(1, 2, 3, 1));
    // The test never sets the scale offset, so this is the default of a fresh record, a scale of
    // one.
    EXPECT_VEC4_EQ(out.offsetS, FbxVec4(1, 1, 1, 1));

    // Without the update the property keeps its sources.
    record.node = a;
    // The last argument turns off only the update of the property. The references still move from
    // b to a, so record and property name different nodes afterwards.
    ASSERT_TRUE(character->SetCharacterLink(3, record, false));
    EXPECT_EQ(link.SourceObjectAt(0), b);
    EXPECT_EQ(b->CharacterRefCount(), 0);
    EXPECT_EQ(RefsOf(a, character), (Refs{{0, 3, 0}}));

    // A name alone makes a used link.
    FbxCharacterLinkRecord named;
    named.templateName = "Spine";
    ASSERT_TRUE(character->SetCharacterLink(9, named));
    // A link counts as used when it has a node or a name, so link 9 is used without a node and the
    // untouched link 10 is not.
    EXPECT_TRUE(character->GetCharacterLink(9, nullptr));
    EXPECT_FALSE(character->GetCharacterLink(10, nullptr));

    // Valid ids run from 0 to 200. Outside them the two calls with a record return false and
    // direct access gives null, so a caller has to test the pointer first.
    EXPECT_FALSE(character->SetCharacterLink(201, record));
    EXPECT_FALSE(character->SetCharacterLink(-1, record));
    EXPECT_FALSE(character->GetCharacterLink(201, nullptr));
    EXPECT_NE(character->CharacterLink(0), nullptr);
    EXPECT_NE(character->CharacterLink(200), nullptr);
    EXPECT_EQ(character->CharacterLink(201), nullptr);
    EXPECT_EQ(character->CharacterLink(-1), nullptr);
}

TEST_F(CharacterTest, EventsTellNodesPlugsAndCharactersApartByTheirRootProperty) {
    FbxNode* node = MakeNode("node", scene);
    FbxControlSetPlug* plug = FbxControlSetPlug::Create(manager, "plug");
    ASSERT_NE(plug, nullptr);
    // The event keeps pointers to these handles, so they are named variables that live as long as
    // the event does.
    const FbxPropertyRef nodeRoot = node->RootProperty();
    const FbxPropertyRef nodeChild = node->Property(FbxNodeProperty::kLclTranslation);
    const FbxPropertyRef plugRoot = plug->RootProperty();
    const FbxPropertyRef characterRoot = character->RootProperty();
    FbxConnectionEvent event;
    event.destination = &characterRoot;
    event.source = &nodeRoot;
    EXPECT_EQ(FbxCharacter::EventOtherNode(event), node);
    EXPECT_EQ(FbxCharacter::EventOtherPlug(event), nullptr);
    event.source = &nodeChild;
    // A connection from one of the node's own properties is not a connection from the node, so
    // only the root property counts.
    EXPECT_EQ(FbxCharacter::EventOtherNode(event), nullptr);
    event.source = &plugRoot;
    EXPECT_EQ(FbxCharacter::EventOtherPlug(event), plug);
    EXPECT_EQ(FbxCharacter::EventOtherCharacter(event), nullptr);
    event.source = nullptr;
    EXPECT_EQ(FbxCharacter::EventOtherNode(event), nullptr);
}

// ---- Input ----

TEST_F(CharacterTest, AConnectedPlugOrCharacterBecomesTheInput) {
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputNone);
    FbxControlSetPlug* plug = scene->ControlSetPlugAt<FbxControlSetPlug>(
        scene->CreateControlSetPlug("plug"));
    ASSERT_NE(plug, nullptr);
    FbxNode* hips = MakeNode("hips", scene);
    // The value is passed by address, so it needs a variable of its own.
    const int type = 2;
    ASSERT_TRUE(plug->Property(FbxControlSetPlug::kControlSetType)
                    .WriteValue(&type, FbxValueKind::kEnum, false));
    // The first link property belongs to id 0, the hips, so the node should come back as control
    // link 0.
    ASSERT_TRUE(plug->LinkPropertyAt(0).LinkSourceObject(hips));

    // One connection to the character's root does several things: it makes the plug the input,
    // connects it to the two input properties and reads its type and nodes into the control set.
    ASSERT_TRUE(character->RootProperty().LinkSourceObject(plug));
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputControlSet);
    EXPECT_EQ(character->InputObject(), plug);
    EXPECT_EQ(character->Property(P::kControlSet).SourceObjectAt(0), plug);
    EXPECT_EQ(character->ControlSet()->TypeOf(), 2);
    FbxControlLinkEntry link;
    ASSERT_TRUE(character->ControlSet()->LinkOf(0, &link));
    EXPECT_EQ(link.node, hips);
    // The same source twice is refused.
    EXPECT_FALSE(character->RootProperty().LinkSourceObject(plug));

    FbxCharacter* other = MakeCharacter("other");
    ASSERT_TRUE(character->RootProperty().LinkSourceObject(other));
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputCharacter);
    EXPECT_EQ(character->InputObject(), other);
    // The source-object property is shared by both sorts of input, so the plug has to leave it
    // when the other character comes in.
    EXPECT_EQ(character->Property(P::kSourceObject).CountSourceObjects(), 1);
    EXPECT_EQ(character->Property(P::kCharacter).SourceObjectAt(0), other);

    // Objects of the wrong class, and other types, are ignored.
    character->SetInput(FbxCharacter::kInputCharacter, plug);
    character->SetInput(FbxCharacter::kInputControlSet, other);
    character->SetInput(3, plug);
    character->SetInput(FbxCharacter::kInputControlSet, nullptr);
    EXPECT_EQ(character->InputObject(), other);
    character->SetInput(FbxCharacter::kInputControlSet, plug);
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputControlSet);

    // An input of another class reads as none.
    FbxObject* thing = FbxObject::Create(manager, "thing");
    // The property is changed directly, past SetInput, so an object of a class that SetInput would
    // refuse gets in.
    ASSERT_TRUE(character->Property(P::kSourceObject).UnlinkAllSources());
    ASSERT_TRUE(character->Property(P::kSourceObject).LinkSourceObject(thing));
    // The type is judged from the object actually connected, so a foreign class gives none and not
    // the last type set.
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputNone);
}

// Setting the input makes the new input the only source of each input
// property: property sources go with the object sources, whether the input
// comes through SetInput or through a connection to the character.
TEST_F(CharacterTest, TheInputBecomesTheOnlySourceOfEachInputProperty) {
    FbxNode* stray = MakeNode("stray", scene);
    const FbxPropertyRef strayProperty = stray->PropertyByName("Lcl Translation");
    ASSERT_TRUE(strayProperty.IsUsable());
    // An assertion that fails in here leaves the lambda and not the test, so later checks would
    // still run.
    const auto stainWithAProperty = [&](P which) {
        ASSERT_TRUE(character->Property(which).LinkSourceProperty(strayProperty));
        ASSERT_EQ(character->Property(which).CountSources(), 1);
    };
    const auto onlySourceIs = [&](P which, FbxObject* input) {
        const FbxPropertyRef& property = character->Property(which);
        ASSERT_EQ(property.CountSources(), 1) << FbxCharacter::PropertyName(which);
        // Connecting an object connects its root property, which is why the input appears as a
        // source in this form.
        EXPECT_EQ(property.SourceAt(0), input->RootProperty());
        EXPECT_FALSE(property.HasSourceProperty(strayProperty));
    };

    FbxCharacter* other = MakeCharacter("other");
    stainWithAProperty(P::kSourceObject);
    stainWithAProperty(P::kCharacter);
    character->SetInput(FbxCharacter::kInputCharacter, other);
    onlySourceIs(P::kSourceObject, other);
    onlySourceIs(P::kCharacter, other);

    FbxControlSetPlug* plug =
        scene->ControlSetPlugAt<FbxControlSetPlug>(scene->CreateControlSetPlug("plug"));
    ASSERT_NE(plug, nullptr);
    // The helper is not used here because the property already holds the other character: this
    // second source makes two, and the helper insists on one.
    ASSERT_TRUE(character->Property(P::kSourceObject).LinkSourceProperty(strayProperty));
    stainWithAProperty(P::kControlSet);
    // This time the input comes in through a connection to the character, where the first half
    // used SetInput; both ways must clear out the stray property.
    ASSERT_TRUE(character->RootProperty().LinkSourceObject(plug));
    onlySourceIs(P::kSourceObject, plug);
    onlySourceIs(P::kControlSet, plug);
    EXPECT_EQ(character->InputType(), FbxCharacter::kInputControlSet);
}

// ---- Roll upgrade ----

class CharacterUpgradeTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        FbxAnimStack* first = FbxAnimStack::CreateIn(scene, "Take 001");
        FbxAnimStack* second = FbxAnimStack::CreateIn(scene, "Take 002");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Two layers in one stack and one in another: an upgrade that stopped at the first layer
        // or the first stack would leave keys behind.
        layers = {FbxAnimLayer::CreateIn(first, "base"), FbxAnimLayer::CreateIn(first, "over"),
                  FbxAnimLayer::CreateIn(second, "base")};
        for (FbxAnimLayer* layer : layers) ASSERT_NE(layer, nullptr);
    }

    // A curve of channel 0 in every layer, with the values as keys.
    std::vector<FbxAnimCurve*> Animate(const FbxPropertyRef& property,
                                       const std::vector<float>& values) {
        std::vector<FbxAnimCurve*> curves;
        for (FbxAnimLayer* layer : layers) {
            // The last argument asks for the curve to be made when the layer has none yet.
            FbxAnimCurve* curve = property.AnimCurveFor(layer, property.NameText(), nullptr, true);
            EXPECT_NE(curve, nullptr);
            // The failure has been recorded already. Skipping keeps the helper from using a null
            // curve and leaves the result shorter than the list of layers, which a caller can
            // check.
            if (curve == nullptr) continue;
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Times grow by 100 from 0, so the keys are distinct and stay in the order of the
                // values.
                const int key = curve->InsertKey(FbxTimeValue(static_cast<std::int64_t>(i) * 100));
                curve->SetKeyValue(key, values[i]);
            }
            curves.push_back(curve);
        }
        return curves;
    }

    static std::vector<float> KeysOf(const FbxAnimCurve* curve) {
        std::vector<float> keys;
        for (int i = 0; i < curve->KeyCount(); ++i) keys.push_back(curve->KeyValue(i));
        return keys;
    }

    std::vector<FbxAnimLayer*> layers;
};

TEST_F(CharacterUpgradeTest, OldVersionsInvertTheRollsAndTheirKeysInEveryLayer) {
    const FbxPropertyRef legRoll = character->Property(P::kLeftLegRoll);
    const FbxPropertyRef upLegRoll = character->Property(P::kLeftUpLegRoll);
    const std::vector<FbxAnimCurve*> legCurves = Animate(legRoll, {10.0f, 75.0f});
    const std::vector<FbxAnimCurve*> upLegCurves = Animate(upLegRoll, {10.0f});
    ASSERT_EQ(legCurves.size(), layers.size());

    // Stamping an old version is what makes the upgrade act, since a new character already has the
    // current one.
    character->SetVersion(0);
    EXPECT_TRUE(character->NeedsUpgrade());
    character->UpgradeProperties();
    EXPECT_EQ(character->Version(), 460);
    // The inversion is 100 minus the value, so the default 60 becomes 40 and the forearm rolls go
    // from 0 to 100. The upper leg roll is not among the inverted settings and stays at 0.
    EXPECT_EQ(legRoll.GetDouble(), 40.0);
    EXPECT_EQ(character->Property(P::kRightLegRoll).GetDouble(), 40.0);
    EXPECT_EQ(character->Property(P::kLeftForeArmRoll).GetDouble(), 100.0);
    EXPECT_EQ(character->Property(P::kRightForeArmRoll).GetDouble(), 100.0);
    EXPECT_EQ(upLegRoll.GetDouble(), 0.0);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The keys follow the same rule, 10 to 90 and 75 to 25, whereas the upper leg's key of 10
        // is untouched.
        EXPECT_EQ(KeysOf(legCurves[i]), (std::vector<float>{90.0f, 25.0f})) << i;
        EXPECT_EQ(KeysOf(upLegCurves[i]), (std::vector<float>{10.0f})) << i;
        FbxAnimCurveNode* node = legRoll.AnimCurveNodeIn(layers[i], false);
        ASSERT_NE(node, nullptr);
        // The curve node of each layer holds a value of its own besides the keys, and it has to be
        // inverted with them; -1 would mean that the channel is missing.
        EXPECT_EQ(node->ChannelValueAt(0, -1.0f), 40.0f);
    }

    // The stamp is current now: a second run changes nothing.
    character->UpgradeProperties();
    // A second inversion would bring back 60, and with it the keys 10 and 75.
    EXPECT_EQ(legRoll.GetDouble(), 40.0);
    EXPECT_EQ(KeysOf(legCurves[0]), (std::vector<float>{90.0f, 25.0f}));
}

TEST_F(CharacterUpgradeTest, CurrentVersionsKeepTheirRolls) {
    const std::vector<FbxAnimCurve*> curves =
        Animate(character->Property(P::kLeftLegRoll), {10.0f});
    character->SetVersion(460);
    EXPECT_FALSE(character->NeedsUpgrade());
    character->UpgradeProperties();
    EXPECT_EQ(character->Property(P::kLeftLegRoll).GetDouble(), 60.0);
    EXPECT_EQ(KeysOf(curves[0]), (std::vector<float>{10.0f}));

    // The writing side's counterpart inverts whatever the version.
    character->StampAndInvertRolls(500);
    EXPECT_EQ(character->Version(), 500);
    EXPECT_EQ(character->Property(P::kLeftLegRoll).GetDouble(), 40.0);
    EXPECT_EQ(KeysOf(curves[0]), (std::vector<float>{90.0f}));
}

TEST_F(CharacterUpgradeTest, BoolsAreNegatedAndOtherKindsLeftAlone) {
    const FbxPropertyRef mode = character->Property(P::kLeftLegRollMode);
    ASSERT_TRUE(mode.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
    const std::vector<FbxAnimCurve*> curves = Animate(mode, {0.0f, 1.0f, 0.5f});
    ASSERT_FALSE(curves.empty());
    EXPECT_TRUE(character->InvertProperty(mode));
    EXPECT_FALSE(mode.GetBool());
    // A key counts as on when it is not zero, so 0.5 becomes 0 like 1 does and is not mapped to
    // 0.5.
    EXPECT_EQ(KeysOf(curves[0]), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    FbxAnimCurveNode* node = mode.AnimCurveNodeIn(layers[0], false);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->ChannelBoolOf(0, true));
    // The node has no channel 5, so the read gives back the default passed in, which is true here
    // to tell it from the negated channel 0.
    EXPECT_TRUE(node->ChannelBoolOf(5, true));
    node->StoreChannelBool(5, false);

    const FbxPropertyRef posture = character->Property(P::kPosture);
    const int quadruped = 1;
    ASSERT_TRUE(posture.WriteValue(&quadruped, FbxValueKind::kEnum, false));
    // True here means that the property was accepted, not that it changed: the enum keeps its
    // value 1. Only the empty handle below gives false.
    EXPECT_TRUE(character->InvertProperty(posture));
    EXPECT_EQ(posture.GetInteger(), 1);
    EXPECT_FALSE(character->InvertProperty(FbxPropertyRef()));
}

TEST_F(CharacterUpgradeTest, ACharacterOutsideAScenesOnlyInvertsItsValues) {
    FbxCharacter* loose = FbxCharacter::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    // This character was made by the manager alone, so there are no stacks or layers to go through
    // and just the value goes from 60 to 40.
    loose->SetVersion(0);
    loose->UpgradeProperties();
    EXPECT_EQ(loose->Property(P::kRightLegRoll).GetDouble(), 40.0);
}

// ---- Copies and clones ----

// A character with a used link, control links, an effector and an
// auxiliary effector, all on nodes of the scene.
class CharacterCopyTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // Each of the four nodes fills a slot of a different kind, so a lost or misplaced
        // reference can be traced to the kind that caused it. On the character they read 0,5,0 and
        // 1,2,0 and 2,3,0 and 3,3,0.
        linked = MakeNode("linked", scene);
        control = MakeNode("control", scene);
        effector = MakeNode("effector", scene);
        auxiliary = MakeNode("auxiliary", scene);
        FbxCharacterLinkRecord record;
        record.node = linked;
        record.templateName = "RightUpLeg";
        record.offsetR = FbxVec4(0, 90, 0, 1);
        ASSERT_TRUE(character->SetCharacterLink(5, record));
        FbxCharacterControlSet& set = *character->ControlSet();
        set.StoreType(FbxCharacterControlSet::kTypeFkIk);
        set.StoreLockPick(true);
        FbxControlLinkEntry link;
        link.node = control;
        ASSERT_TRUE(set.StoreLink(2, link));
        FbxEffectorEntry entry;
        entry.node = effector;
        entry.rotationActive = true;
        ASSERT_TRUE(set.StoreEffector(3, entry));
        ASSERT_TRUE(set.StoreAuxEffector(3, auxiliary, 1));
    }

    FbxNode* linked = nullptr;
    FbxNode* control = nullptr;
    FbxNode* effector = nullptr;
    FbxNode* auxiliary = nullptr;
};

TEST_F(CharacterCopyTest, ACopyTakesLinksWithoutNodesAndTheControlSet) {
    FbxCharacter* copy = MakeCharacter("copy");
    ASSERT_NE(copy, nullptr);
    character->Property(P::kPullIterationCount).SetInteger(3);
    copy->CopyFromPeer(*character);
    // The copy was made as "copy", so the name of the source, "rig", travels along with the
    // property values.
    EXPECT_STREQ(copy->NameText(), "rig");
    EXPECT_EQ(copy->Property(P::kPullIterationCount).GetInteger(), 3);

    FbxCharacterLinkRecord record;
    ASSERT_TRUE(copy->GetCharacterLink(5, &record));
    // A copied link keeps its name and offsets but lets go of the node, so the linked node gains
    // no reference to the copy.
    EXPECT_EQ(record.node, nullptr);
    EXPECT_STREQ(record.templateName.Text(), "RightUpLeg");
    EXPECT_VEC4_EQ(record.offsetR, FbxVec4(0, 90, 0, 1));
    EXPECT_EQ(copy->CharacterLink(5)->properties[0].CountSourceObjects(), 0);
    EXPECT_EQ(RefsOf(linked, copy), Refs{});
    EXPECT_EQ(RefsOf(linked, character), (Refs{{0, 5, 0}}));

    const FbxCharacterControlSet& set = *copy->ControlSet();
    EXPECT_EQ(set.TypeOf(), FbxCharacterControlSet::kTypeFkIk);
    EXPECT_TRUE(set.LockPickOf());
    FbxControlLinkEntry link;
    ASSERT_TRUE(set.LinkOf(2, &link));
    // Control links and effectors do keep their nodes, so two characters now name the same ones
    // and each node holds a reference for both.
    EXPECT_EQ(link.node, control);
    FbxEffectorEntry entry;
    ASSERT_TRUE(set.EffectorOf(3, &entry));
    EXPECT_EQ(entry.node, effector);
    EXPECT_TRUE(entry.rotationActive);
    // Auxiliary effectors are not part of a copy.
    EXPECT_FALSE(set.AuxEffectorOf(3, nullptr, 1));
    EXPECT_EQ(RefsOf(control, copy), (Refs{{1, 2, 0}}));
    EXPECT_EQ(RefsOf(effector, copy), (Refs{{2, 3, 0}}));

    // Another class, or itself, is not copied.
    copy->CopyFromPeer(*copy);
    copy->CopyFromPeer(*FbxConstraintAim::Create(manager, "aim"));
    // Copying from itself must not empty the link first, and a constraint of another class must
    // not touch it.
    EXPECT_TRUE(copy->GetCharacterLink(5, nullptr));
}

TEST_F(CharacterCopyTest, AClonesControlSetNamesClonesOfTheNodes) {
    // No set of copies is given, so the nodes named by the control set are cloned for this
    // character.
    auto* clone = dynamic_cast<FbxCharacter*>(character->Duplicate(FbxObject::kCloneCopy, scene,
                                                                   nullptr));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, character);
    EXPECT_TRUE(scene->RootProperty().HasSourceObject(clone));
    FbxCharacterLinkRecord record;
    ASSERT_TRUE(clone->GetCharacterLink(5, &record));
    // The character link loses its node as it does in a plain copy; only the control set gets
    // clones.
    EXPECT_EQ(record.node, nullptr);

    const FbxCharacterControlSet& set = *clone->ControlSet();
    FbxControlLinkEntry link;
    ASSERT_TRUE(set.LinkOf(2, &link));
    ASSERT_NE(link.node, nullptr);
    EXPECT_NE(link.node, control);
    EXPECT_STREQ(link.node->NameText(), "control");
    FbxEffectorEntry entry;
    ASSERT_TRUE(set.EffectorOf(3, &entry));
    ASSERT_NE(entry.node, nullptr);
    EXPECT_NE(entry.node, effector);
    EXPECT_TRUE(entry.rotationActive);
    FbxNode* auxiliaryClone = nullptr;
    // Here the auxiliary effector comes along, unlike in CopyFromPeer, and it too names a clone.
    ASSERT_TRUE(set.AuxEffectorOf(3, &auxiliaryClone, 1));
    EXPECT_NE(auxiliaryClone, auxiliary);
    EXPECT_STREQ(auxiliaryClone->NameText(), "auxiliary");
    EXPECT_EQ(RefsOf(link.node, clone), (Refs{{1, 2, 0}}));
    EXPECT_EQ(RefsOf(auxiliaryClone, clone), (Refs{{3, 3, 0}}));
    // The originals keep only the original's references.
    EXPECT_EQ(RefsOf(control, clone), Refs{});
    EXPECT_EQ(RefsOf(control, character), (Refs{{1, 2, 0}}));

    // A reference clone is the object base's.
    FbxObject* reference = character->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->HasReferencedObject());
}

TEST_F(CharacterCopyTest, WithACopySetTheClonesComeFromTheSet) {
    FbxDuplicateSet set;
    FbxNode* madeControl = MakeNode("control copy", scene);
    FbxDuplicateEntry made;
    made.copy = madeControl;
    // The set covers three situations: the control node has a finished copy, the effector and the
    // character have entries still without one, and the auxiliary node is left out altogether.
    ASSERT_NE(set.Insert(control, made), nullptr);
    ASSERT_NE(set.Insert(effector, FbxDuplicateEntry()), nullptr);
    ASSERT_NE(set.Insert(character, FbxDuplicateEntry()), nullptr);

    auto* clone = dynamic_cast<FbxCharacter*>(
        character->Duplicate(FbxObject::kCloneCopy, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    // The clone is entered into the set, which is what lets the last line of the test get the same
    // object back.
    EXPECT_EQ(set.CopyOf(character), clone);
    const FbxCharacterControlSet& controls = *clone->ControlSet();
    FbxControlLinkEntry link;
    ASSERT_TRUE(controls.LinkOf(2, &link));
    EXPECT_EQ(link.node, madeControl);
    // The effector's entry had no copy yet: the node's own copy is made and
    // recorded.
    FbxEffectorEntry entry;
    ASSERT_TRUE(controls.EffectorOf(3, &entry));
    ASSERT_NE(entry.node, nullptr);
    EXPECT_NE(entry.node, effector);
    EXPECT_EQ(set.CopyOf(effector), entry.node);
    // A node the set does not hold has no clone.
    EXPECT_FALSE(controls.AuxEffectorOf(3, nullptr, 1));

    // The set's clone is given back the next time.
    EXPECT_EQ(character->Duplicate(FbxObject::kCloneCopy, nullptr, &set), clone);
}

// ---- Ends of nodes and characters ----

TEST_F(CharacterCopyTest, DestroyedNodesLeaveNoSlotNamingThem) {
    FbxCharacter* copy = MakeCharacter("copy");
    ASSERT_NE(copy, nullptr);
    copy->CopyFromPeer(*character);
    FbxDuplicateSet set;
    for (FbxNode* node : {control, effector, auxiliary}) {
        FbxDuplicateEntry same;
        // Naming the node as its own copy makes the clone refer to the original nodes, so one node
        // is then held by several characters at once.
        same.copy = node;
        ASSERT_NE(set.Insert(node, same), nullptr);
    }
    auto* clone = dynamic_cast<FbxCharacter*>(
        character->Duplicate(FbxObject::kCloneCopy, scene, &set));
    ASSERT_NE(clone, nullptr);
    // The clone names the same nodes.
    FbxNode* held = nullptr;
    ASSERT_TRUE(clone->ControlSet()->AuxEffectorOf(3, &held, 1));
    ASSERT_EQ(held, auxiliary);

    // The nodes go first while the three characters live on, so each character has to be told of
    // the loss and empty its slots.
    for (FbxNode* node : {linked, control, effector, auxiliary}) node->Dispose();
    for (FbxCharacter* rig : {character, copy, clone}) {
        SCOPED_TRACE(rig->NameText());
        EXPECT_EQ(rig->CharacterLink(5)->node, nullptr);
        EXPECT_TRUE(rig->GetCharacterLink(5, nullptr));  // the name stays
        FbxControlLinkEntry link;
        // The control link was stored without a name, so losing its node leaves it unused, whereas
        // the character link stays used through its name.
        EXPECT_FALSE(rig->ControlSet()->LinkOf(2, &link));
        EXPECT_FALSE(rig->ControlSet()->EffectorOf(3, nullptr));
        EXPECT_FALSE(rig->ControlSet()->AuxEffectorOf(3, nullptr, 1));
    }
}

TEST_F(CharacterCopyTest, ADestroyedCharacterReleasesItsNodes) {
    // This is the opposite order: the character goes first, and the nodes must not keep references
    // to it.
    character->Dispose();
    for (FbxNode* node : {linked, control, effector, auxiliary}) {
        EXPECT_EQ(node->CharacterRefCount(), 0) << node->NameText();
    }
}

TEST_F(CharacterCopyTest, ResetLinksEmptiesTheLinksAndTheControlSet) {
    character->ResetLinks();
    EXPECT_STREQ(character->NameText(), "");
    EXPECT_FALSE(character->GetCharacterLink(5, nullptr));
    // The link property stays, but the record no longer holds it.
    EXPECT_FALSE(character->CharacterLink(5)->properties[0].IsUsable());
    EXPECT_TRUE(character->PropertyByName("RightUpLegLink").IsUsable());
    EXPECT_EQ(character->ControlSet()->TypeOf(), FbxCharacterControlSet::kTypeNode);
    for (FbxNode* node : {linked, control, effector, auxiliary}) {
        EXPECT_EQ(node->CharacterRefCount(), 0) << node->NameText();
    }
}

// A failed allocation anywhere leaves a rig that can still be used and
// destroyed, and no node keeps a reference to a rig that is gone. Creating
// and cloning a rig cost some two thousand allocations each, most of them
// alike property records, so those two are taken at a prime stride; the
// operations in between fail at every allocation.
TEST_F(CharacterTest, FailedAllocationsLeaveARigThatCanBeDestroyed) {
    FbxNode* node = MakeNode("hips", scene);
    ASSERT_NE(node, nullptr);
    FbxControlSetPlug* plug =
        scene->ControlSetPlugAt<FbxControlSetPlug>(scene->CreateControlSetPlug("plug"));
    ASSERT_NE(plug, nullptr);
    // Any step may fail here, so the results are dropped on purpose and the control set is tested
    // for null. A later step runs even when an earlier one failed, which leaves the rig half made
    // in many different ways.
    const auto rigUp = [&](FbxCharacter& rig) {
        FbxCharacterLinkRecord record;
        record.node = node;
        (void)rig.SetCharacterLink(0, record);
        if (FbxCharacterControlSet* set = rig.ControlSet()) {
            FbxEffectorEntry effector;
            effector.node = node;
            (void)set->StoreEffector(0, effector);
            (void)set->StoreAuxEffector(0, node, 1);
            // The set is written to the plug before the plug becomes the input, so connecting it
            // reads back the effector just stored.
            set->WriteToPlug(*plug);
        }
        (void)rig.RootProperty().LinkSourceObject(plug);
    };
    const auto cloneOf = [&](FbxCharacter& rig) {
        FbxDuplicateSet copies;
        FbxDuplicateEntry same;
        // The node stands for its own copy, so the clone refers to the same node and adds
        // references to it, which disposing of the clone has to take away again.
        same.copy = node;
        if (!copies.Insert(node, same)) return;
        if (FbxObject* clone = rig.Duplicate(FbxObject::kCloneCopy, nullptr, &copies)) {
            clone->Dispose();
        }
    };
    // Fails allocation `at` of the step, and tells whether the step reached it.
    const auto failing = [](std::int64_t at, const auto& step) {
        // The hook is armed just before the step and switched off right after it, so checks and
        // clean-up outside run with working allocation. The result tells whether the step got as
        // far as the failure; false means it finished without it.
        testing::CountingHooks::FailAllocationAfter(at);
        step();
        const bool reached = testing::CountingHooks::FailureDelivered();
        testing::CountingHooks::FailAllocationAfter(-1);
        return reached;
    };

    bool reached = true;
    // The failing allocation moves on by 101 each round, until creating a character needs fewer
    // allocations than that.
    for (std::int64_t at = 0; reached; at += 101) {
        reached = failing(at, [&] {
            if (FbxCharacter* rig = FbxCharacter::Create(manager, "rig")) rig->Dispose();
        });
    }
    FbxCharacter* rig = FbxCharacter::Create(manager, "rig");
    ASSERT_NE(rig, nullptr);
    reached = true;
    for (std::int64_t at = 0; reached; ++at) {
        reached = failing(at, [&] { rigUp(*rig); });
        // The setup stores the node in three slots, a character link, an effector and an auxiliary
        // effector, so more than three references would mean that one was entered twice.
        EXPECT_LE(testing::CharacterRefsOf(node, rig).size(), std::size_t{3});
        // The same rig serves all rounds, so links and input are cleared to start the next one
        // empty. The plug has to be unlinked too, because connecting the same source again would
        // be refused.
        rig->ResetLinks();
        (void)rig->RootProperty().UnlinkSourceObject(plug);
        EXPECT_EQ(node->CharacterRefCount(), 0) << "allocation " << at;
    }
    rig->Dispose();
    // The loop before ended with false, so the flag is set again or the cloning loop would not run
    // at all.
    reached = true;
    rig = FbxCharacter::Create(manager, "rig");
    ASSERT_NE(rig, nullptr);
    // Nothing fails in this call, so the rig is complete before its clones are put to the test.
    rigUp(*rig);
    for (std::int64_t at = 0; reached; at += 97) {
        reached = failing(at, [&] { cloneOf(*rig); });
        EXPECT_EQ(testing::CharacterRefsOf(node, rig).size(), std::size_t{3});
        // The rig accounts for three references and the node holds three in total, so neither a
        // finished clone nor a broken-off one has left any behind.
        EXPECT_EQ(node->CharacterRefCount(), 3) << "allocation " << at;
    }
    rig->Dispose();
    EXPECT_EQ(node->CharacterRefCount(), 0);
}

// A slot that could not give its node a back-reference does not keep the
// node: destroying the node afterwards leaves nothing that names it.
TEST_F(CharacterTest, ASlotWhoseNodeCannotBeToldDropsTheNode) {
    FbxCharacterControlSet& set = *character->ControlSet();
    // The four ways to store a node share one signature, so a single loop can test them alike.
    // They all use slot 0, or auxiliary slot 1 of effector 0.
    const auto stores = std::vector<std::pair<const char*, std::function<bool(FbxNode*)>>>{
        {"link",
         [&](FbxNode* node) {
             FbxCharacterLinkRecord record;
             record.node = node;
             record.templateName = "Hips";
             return character->SetCharacterLink(0, record);
         }},
        {"control link",
         [&](FbxNode* node) {
             FbxControlLinkEntry link;
             link.node = node;
             return set.StoreLink(0, link);
         }},
        {"effector",
         [&](FbxNode* node) {
             FbxEffectorEntry effector;
             effector.node = node;
             return set.StoreEffector(0, effector);
         }},
        {"auxiliary", [&](FbxNode* node) { return set.StoreAuxEffector(0, node, 1); }},
    };
    for (const auto& [what, store] : stores) {
        bool reached = true;
        for (std::int64_t at = 0; reached; ++at) {
            SCOPED_TRACE(::testing::Message() << what << ", allocation " << at);
            // A new node is needed each round because the round ends by destroying it.
            FbxNode* node = MakeNode("node", scene);
            ASSERT_NE(node, nullptr);
            testing::CountingHooks::FailAllocationAfter(at);
            const bool stored = store(node);
            reached = testing::CountingHooks::FailureDelivered();
            testing::CountingHooks::FailAllocationAfter(-1);
            // Success means the node was told.
            EXPECT_EQ(node->CharacterRefCount(), stored ? 1 : 0);
            // The node is destroyed before the slots are read, so a slot still naming it now would
            // hold a dead pointer.
            node->Dispose();
            FbxCharacterLinkRecord record;
            // The character link was stored with a name, so it may still count as used; what
            // matters is that it has no node. Effectors have no name to keep, so those slots must
            // read as empty.
            if (character->GetCharacterLink(0, &record)) {
                EXPECT_EQ(record.node, nullptr);
            }
            FbxControlLinkEntry link;
            if (set.LinkOf(0, &link)) {
                EXPECT_EQ(link.node, nullptr);
            }
            EXPECT_FALSE(set.EffectorOf(0, nullptr));
            EXPECT_FALSE(set.AuxEffectorOf(0, nullptr, 1));
            // Takes away what the round left, such as the template name, so the next failure
            // starts from an empty character.
            character->ResetLinks();
        }
    }
}

TEST_F(CharacterCopyTest, DestroyingTheSceneFreesTheRig) {
    FbxScene::DestroyScene(scene);
    // The scene is gone after the call above, so the pointer must not be used again.
    scene = nullptr;
}

}  // namespace
}  // namespace rezida
