/*
 * Exercises the control set that a character owns: its links, effectors and auxiliary effectors
 * name nodes, and a node records where it is named. The tests store through the set and then look
 * from both sides, at what the set reads back and at the node's references, written as kind, id
 * and sub-index with 1 for a link, 2 for an effector and 3 for an auxiliary effector. The plug
 * tests carry a set over to another character through an object whose properties hold the nodes as
 * sources, which keeps the nodes but loses names, flags and locks.
 */
#include "scene/rigging/character_control_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/values/value_kind.h"
#include "rigging_test_support.h"
#include "scene/rigging/character.h"
#include "scene/rigging/control_set_plug.h"

namespace rezida {
namespace {

using Set = FbxCharacterControlSet;

// The set is borrowed from the character, and the nodes and plugs are made in the scene, so this
// class frees none of them itself.
class ControlSetTest : public testing::RigTest {
protected:
    void SetUp() override {
        // The base has to run first, since the character and the scene used below come from it.
        RigTest::SetUp();
        set = character->ControlSet();
        ASSERT_NE(set, nullptr);
        a = MakeNode("a", scene);
        b = MakeNode("b", scene);
    }

    FbxControlSetPlug* MakePlug(const char* name) {
        return scene->ControlSetPlugAt<FbxControlSetPlug>(scene->CreateControlSetPlug(name));
    }

    // A null node with a name makes a name-only entry, which the set still counts as used; a null
    // node with the default empty name makes the entry that clears a link.
    static FbxControlLinkEntry Link(FbxNode* node, const char* name = "") {
        FbxControlLinkEntry entry;
        entry.Assign(node, name);
        return entry;
    }
    static FbxEffectorEntry Effector(FbxNode* node, bool translationActive = false) {
        FbxEffectorEntry entry;
        entry.node = node;
        entry.translationActive = translationActive;
        return entry;
    }

    // The node's back-references to the character.
    testing::CharacterRefs RefsOf(const FbxNode* node) const {
        return testing::CharacterRefsOf(node, character);
    }

    Set* set = nullptr;
    FbxNode* a = nullptr;
    FbxNode* b = nullptr;
};

using Refs = testing::CharacterRefs;

TEST_F(ControlSetTest, OperationsRefuseIdsAndSlotsOutOfBounds) {
    struct Case {
        const char* what;
        bool stored;
        bool expected;
    };
    // The stores run while the array is being initialised, in the order of the rows, so the loop
    // below only compares results. The last valid numbers are 200 for links and 43 for effectors,
    // and auxiliary slots run from 1 to 14, unlike the ids, which start at 0.
    const Case cases[] = {
        {"link 201", set->StoreLink(201, Link(a)), false},
        {"link -1", set->StoreLink(-1, Link(a)), false},
        {"link 200", set->StoreLink(200, Link(a)), true},
        {"effector 44", set->StoreEffector(44, Effector(a)), false},
        {"effector -1", set->StoreEffector(-1, Effector(a)), false},
        {"effector 43", set->StoreEffector(43, Effector(a)), true},
        {"auxiliary 0", set->StoreAuxEffector(0, a, 0), false},
        {"auxiliary 15", set->StoreAuxEffector(0, a, 15), false},
        {"auxiliary of effector 44", set->StoreAuxEffector(44, a, 1), false},
        {"auxiliary 14", set->StoreAuxEffector(0, a, 14), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.stored, c.expected) << c.what;
    // Only the stores in bounds told the node; slot 14 is sub-index 13.
    EXPECT_EQ(RefsOf(a), (Refs{{1, 200, 0}, {2, 43, 0}, {3, 0, 13}}));
    EXPECT_FALSE(set->LinkOf(201, nullptr));
    EXPECT_FALSE(set->EffectorOf(44, nullptr));
    EXPECT_FALSE(set->AuxEffectorOf(0, nullptr, 15));
    // Reading takes the same slot number as storing, 14, although the node's reference shows it as
    // sub-index 13.
    FbxNode* held = nullptr;
    ASSERT_TRUE(set->AuxEffectorOf(0, &held, 14));
    EXPECT_EQ(held, a);
}

TEST_F(ControlSetTest, LinksHoldANodeANameOrBoth) {
    // A null output only asks whether the link is in use; here nothing has been stored yet.
    EXPECT_FALSE(set->LinkOf(0, nullptr));
    ASSERT_TRUE(set->StoreLink(0, Link(nullptr, "Hips")));
    FbxControlLinkEntry out;
    ASSERT_TRUE(set->LinkOf(0, &out));
    EXPECT_EQ(out.node, nullptr);
    EXPECT_STREQ(out.templateName.Text(), "Hips");

    // Replacing the node moves the back-reference; the same node again is
    // unlinked and linked once more.
    ASSERT_TRUE(set->StoreLink(1, Link(a)));
    ASSERT_TRUE(set->StoreLink(1, Link(b)));
    EXPECT_EQ(RefsOf(a), Refs{});
    EXPECT_EQ(RefsOf(b), (Refs{{1, 1, 0}}));
    ASSERT_TRUE(set->StoreLink(1, Link(b)));
    EXPECT_EQ(RefsOf(b), (Refs{{1, 1, 0}}));

    // An empty entry clears the link.
    ASSERT_TRUE(set->StoreLink(1, FbxControlLinkEntry()));
    EXPECT_FALSE(set->LinkOf(1, &out));
    EXPECT_EQ(b->CharacterRefCount(), 0);
}

TEST_F(ControlSetTest, EffectorsWithoutNodeReturnToTheGenericDefault) {
    FbxEffectorEntry entry = Effector(a, true);
    // These flags are the opposite of what the end of the test expects, so a value left over from
    // this entry would show there.
    entry.show = false;
    entry.candidateRotationActive = true;
    ASSERT_TRUE(set->StoreEffector(0, entry));
    FbxEffectorEntry out;
    ASSERT_TRUE(set->EffectorOf(0, &out));
    EXPECT_EQ(out.node, a);
    EXPECT_FALSE(out.show);
    EXPECT_TRUE(out.translationActive);
    EXPECT_TRUE(out.candidateRotationActive);

    // Whatever flags the entry carries, also for the hips.
    entry.node = nullptr;
    ASSERT_TRUE(set->StoreEffector(0, entry));
    EXPECT_FALSE(set->EffectorOf(0, &out));
    EXPECT_EQ(a->CharacterRefCount(), 0);
    ASSERT_TRUE(set->StoreEffector(0, Effector(b)));
    ASSERT_TRUE(set->EffectorOf(0, &out));
    EXPECT_TRUE(out.show);
    EXPECT_FALSE(out.translationActive);
    EXPECT_FALSE(out.rotationActive);
    EXPECT_FALSE(out.candidateTranslationActive);
    EXPECT_FALSE(out.candidateRotationActive);
}

TEST_F(ControlSetTest, EffectorNamesAndIds) {
    EXPECT_EQ(Set::EffectorIdByName("HeadEffector"), 15);
    EXPECT_EQ(Set::EffectorIdByName("HipsEffector"), 0);
    EXPECT_EQ(Set::EffectorIdByName("RightFootExtraFingerEffector"), 43);
    // The lookup minds the case of letters, and -1 stands for both an unknown name and a null one.
    // The way back answers null for an id outside 0 to 43.
    EXPECT_EQ(Set::EffectorIdByName("headeffector"), -1);
    EXPECT_EQ(Set::EffectorIdByName(nullptr), -1);
    EXPECT_STREQ(Set::EffectorNameById(3), "LeftWristEffector");
    EXPECT_EQ(Set::EffectorNameById(44), nullptr);
    EXPECT_EQ(Set::EffectorNameById(-1), nullptr);
}

TEST_F(ControlSetTest, RestoreDefaultsEmptiesEverythingButUseAxis) {
    set->StoreType(Set::kTypeIkOnly);
    // This setting is the one the reset must leave alone, so false is expected again below, while
    // the type and both locks have to fall back.
    set->StoreUseAxis(false);
    set->StoreLockXform(true);
    set->StoreLockPick(true);
    ASSERT_TRUE(set->StoreLink(5, Link(a, "RightUpLeg")));
    ASSERT_TRUE(set->StoreEffector(2, Effector(b)));
    ASSERT_TRUE(set->StoreAuxEffector(2, a, 3));
    set->RestoreDefaults();
    EXPECT_EQ(set->TypeOf(), Set::kTypeNode);
    EXPECT_FALSE(set->UseAxisOf());
    EXPECT_FALSE(set->LockXformOf());
    EXPECT_FALSE(set->LockPickOf());
    EXPECT_FALSE(set->LinkOf(5, nullptr));
    EXPECT_FALSE(set->EffectorOf(2, nullptr));
    EXPECT_FALSE(set->AuxEffectorOf(2, nullptr, 3));
    // Node a sits in a link and in an auxiliary slot, and b in an effector. Counts of zero show
    // that the reset tells the nodes as well as emptying its own slots.
    EXPECT_EQ(a->CharacterRefCount(), 0);
    EXPECT_EQ(b->CharacterRefCount(), 0);
}

// ---- Plugs ----

TEST_F(ControlSetTest, APlugCarriesTaggedLinkAndEffectorProperties) {
    FbxControlSetPlug* plug = MakePlug("plug");
    ASSERT_NE(plug, nullptr);
    EXPECT_STREQ(plug->PrefixedName().Text(), "ControlSetPlug::plug");
    ASSERT_EQ(plug->TypeFlagList().Count(), 1);
    EXPECT_STREQ(plug->TypeFlagList().ItemAt(0)->text.Text(), "ControlSetPlug");
    EXPECT_TRUE(plug->Property(FbxControlSetPlug::kUseAxis).GetBool());
    const FbxPropertyRef type = plug->Property(FbxControlSetPlug::kControlSetType);
    EXPECT_EQ(type.GetInteger(), 0);
    ASSERT_EQ(type.EnumCount(), 3);
    EXPECT_STREQ(type.EnumValue(0), "Node");
    EXPECT_STREQ(type.EnumValue(1), "FK IK");
    EXPECT_STREQ(type.EnumValue(2), "IK Only");
    EXPECT_EQ(plug->Property(FbxControlSetPlug::kCharacter).CountSourceObjects(), 0);

    EXPECT_EQ(plug->LinkPropertyCount(), 181);
    EXPECT_EQ(plug->EffectorPropertyCount(), 44);
    // The tag is the id plus 1000, so Reference with id 67 has 1067 and HeadEffector with id 15
    // has 1015. Links and effectors share this base, so a tag alone does not tell which of the two
    // a property is.
    EXPECT_EQ(plug->PropertyByName("Reference").UserTag(), 1067);
    EXPECT_EQ(plug->PropertyByName("HeadEffector").UserTag(), 1015);
    EXPECT_EQ(plug->PropertyByName("Hips").UserTag(), 1000);
    EXPECT_TRUE(plug->PropertyByName("LeftFloorContact").IsUsable());
    for (const char* missing : {"HipsTranslation", "Props0", "Props4", "GameModeParentLeftKnee",
                                "LeftHandFloorContact", "RightHandFloorContact"}) {
        EXPECT_FALSE(plug->PropertyByName(missing).IsUsable()) << missing;
    }
    // In id order, the effectors after the links.
    int previous = -1;
    for (int i = 0; i < plug->LinkPropertyCount(); ++i) {
        // Only 181 of the 201 link ids have a property, so the ids may jump but must not repeat or
        // go back.
        const int id = plug->LinkPropertyAt(i).UserTag() - 1000;
        EXPECT_GT(id, previous);
        previous = id;
    }
    // All 44 effectors have a property, so position and id agree here, which does not hold for the
    // links.
    EXPECT_STREQ(plug->EffectorPropertyAt(43).NameText(), "RightFootExtraFingerEffector");

    // A second plug builds from the class template: the texts stay single.
    FbxControlSetPlug* second = MakePlug("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Property(FbxControlSetPlug::kControlSetType).EnumCount(), 3);
    EXPECT_EQ(second->LinkPropertyCount(), 181);
}

TEST_F(ControlSetTest, ARoundTripThroughAPlugKeepsTheNodes) {
    FbxNode* c = MakeNode("c", scene);
    set->StoreType(Set::kTypeFkIk);
    set->StoreUseAxis(false);
    set->StoreLockXform(true);
    ASSERT_TRUE(set->StoreLink(0, Link(a, "Hips")));
    ASSERT_TRUE(set->StoreLink(1, Link(nullptr, "LeftUpLeg")));  // a name does not travel
    const int wrist = Set::EffectorIdByName("LeftWristEffector");
    FbxEffectorEntry effector = Effector(a, true);
    // Both flags now differ from their defaults, so the read further down can show that the plug
    // carries the node without them.
    effector.show = false;
    ASSERT_TRUE(set->StoreEffector(wrist, effector));
    ASSERT_TRUE(set->StoreAuxEffector(wrist, b, 1));
    // A lone auxiliary effector.
    const int head = Set::EffectorIdByName("HeadEffector");
    ASSERT_TRUE(set->StoreAuxEffector(head, c, 3));

    FbxControlSetPlug* plug = MakePlug("plug");
    ASSERT_NE(plug, nullptr);
    set->WriteToPlug(*plug);
    EXPECT_EQ(plug->Property(FbxControlSetPlug::kControlSetType).GetInteger(), 1);
    EXPECT_FALSE(plug->Property(FbxControlSetPlug::kUseAxis).GetBool());
    EXPECT_EQ(plug->PropertyByName("Hips").SourceObjectAt(0), a);
    EXPECT_EQ(plug->PropertyByName("LeftUpLeg").CountSourceObjects(), 0);
    const FbxPropertyRef wristProperty = plug->PropertyByName("LeftWristEffector");
    // The order of the sources carries meaning: the effector's node comes first and the auxiliary
    // ones follow, and reading turns source 0 into the effector and source 1 into auxiliary slot
    // 1.
    ASSERT_EQ(wristProperty.CountSourceObjects(), 2);
    EXPECT_EQ(wristProperty.SourceObjectAt(1), b);

    FbxCharacter* other = scene->CharacterAt<FbxCharacter>(scene->CreateCharacter("other"));
    ASSERT_NE(other, nullptr);
    Set& read = *other->ControlSet();
    // This lock is set so that the read has something to clear. The source set had its transform
    // lock on, and that does not arrive either.
    read.StoreLockPick(true);
    read.ReadFromPlug(*plug);
    EXPECT_EQ(read.TypeOf(), Set::kTypeFkIk);
    EXPECT_FALSE(read.UseAxisOf());
    EXPECT_FALSE(read.LockXformOf());
    EXPECT_FALSE(read.LockPickOf());
    FbxControlLinkEntry link;
    ASSERT_TRUE(read.LinkOf(0, &link));
    EXPECT_EQ(link.node, a);
    EXPECT_STREQ(link.templateName.Text(), "");
    EXPECT_FALSE(read.LinkOf(1, nullptr));
    FbxEffectorEntry out;
    ASSERT_TRUE(read.EffectorOf(wrist, &out));
    EXPECT_EQ(out.node, a);
    EXPECT_TRUE(out.show);
    EXPECT_FALSE(out.translationActive);
    FbxNode* auxiliary = nullptr;
    ASSERT_TRUE(read.AuxEffectorOf(wrist, &auxiliary, 1));
    EXPECT_EQ(auxiliary, b);
    // The lone auxiliary effector comes back as the effector.
    ASSERT_TRUE(read.EffectorOf(head, &out));
    EXPECT_EQ(out.node, c);
    EXPECT_FALSE(read.AuxEffectorOf(head, nullptr, 3));
    EXPECT_FALSE(read.AuxEffectorOf(head, nullptr, 1));

    // Writing again replaces the plug's sources.
    set->RestoreDefaults();
    set->WriteToPlug(*plug);
    EXPECT_EQ(plug->PropertyByName("Hips").CountSourceObjects(), 0);
    // The handle taken earlier refers to the live property, so it sees that the two sources are
    // gone.
    EXPECT_EQ(wristProperty.CountSourceObjects(), 0);
}

TEST_F(ControlSetTest, ALinkWhoseSourceIsNoNodeReadsEmpty) {
    FbxControlSetPlug* plug = MakePlug("plug");
    ASSERT_NE(plug, nullptr);
    // A plain object can be connected to a link property, so the reader has to check what kind of
    // object it finds.
    FbxObject* thing = FbxObject::Create(manager, "thing");
    ASSERT_TRUE(plug->PropertyByName("Spine").LinkSourceObject(thing));
    // This puts a node at the id of Spine, so an empty link after the read shows that the old
    // entry was replaced and not merely left unfilled.
    ASSERT_TRUE(set->StoreLink(9, Link(a)));
    set->ReadFromPlug(*plug);
    EXPECT_FALSE(set->LinkOf(9, nullptr));
    EXPECT_EQ(a->CharacterRefCount(), 0);
}

}  // namespace
}  // namespace rezida
