/*
 * Checks the structure of KFCurveChannel trees: creation by type, searches, child lists, curve
 * binding, listeners, time warps, cloning and locks. Much of it is about ownership. A channel
 * normally takes over the curve and children given to it, shared children stay with their first
 * owner, and a time warp lives as long as some channel holds it. Changes reach listeners as bits,
 * either at once or gathered until immediate notification is switched back on. ChannelPtr holds
 * the roots; raw pointers stand for channels that a tree or a holder takes over, or that a test
 * destroys by hand.
 */
#include "animation/channels/curve_channel.h"

#include <gtest/gtest.h>

#include <vector>

#include "channels/channel_test_support.h"

namespace rezida {
namespace {

using namespace rezida::testing;
using Type = KFCurveChannelType;

class CurveChannelTest : public CurveTest {};

// Records the bits of each listener call, so a test can check both how often it was called and
// with what. Listen is static because AddListener takes a plain function, and the log comes back
// through the user pointer. The log must therefore stay alive while it is registered.
struct ChangeLog {
    std::vector<std::uint32_t> bits;
    static void Listen(KFCurveChannel*, KFCurveChannelListeners* changes, void* user) {
        static_cast<ChangeLog*>(user)->bits.push_back(changes->pendingBits);
    }
};

TEST_F(CurveChannelTest, CreationNamesAndShapes) {
    ChannelPtr plain(KFCurveChannel::Create("Roll", FixedType(Type::kRollType), 0, 0));
    EXPECT_STREQ(plain->UserName(), "Roll");
    EXPECT_STREQ(plain->TypeName(), "Roll");
    EXPECT_EQ(plain->Flags(), 0x60u);
    // A channel that is not a layer of another is its own base layer, so code can follow BaseLayer
    // without testing for null.
    EXPECT_EQ(plain->BaseLayer(), plain.get());
    // An infinite cached time stands for nothing evaluated yet.
    EXPECT_EQ(plain->CachedTime().Ticks(), FbxTimeValue::kInfinite);

    ChannelPtr warp(KFCurveChannel::Create("Warp", FixedType(Type::kTimeWarpType), 0, 0));
    // Unlike the roll channel above, a time warp does not take its name as user name.
    EXPECT_STREQ(warp->UserName(), "");

    ChannelPtr vector4(KFCurveChannel::CreateForType(FixedType(Type::kVector4Type), "V"));
    EXPECT_EQ(vector4->LayerType(), KFCurveChannel::kTranslation);
    ASSERT_EQ(vector4->ChildCount(), 4);
    // The fourth component is named with a single space here, not W as in a quaternion channel, so
    // a search for W would miss it.
    const char* names[] = {"X", "Y", "Z", " "};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(vector4->Child(i)->Name(), names[i]);

    ChannelPtr rotation(KFCurveChannel::CreateForType(FixedType(Type::kLclRotationType), "R"));
    EXPECT_EQ(rotation->LayerType(), KFCurveChannel::kRotation);
    ChannelPtr scaling(KFCurveChannel::CreateForType(FixedType(Type::kScalingUVType), "S"));
    EXPECT_EQ(scaling->LayerType(), KFCurveChannel::kScaling);

    // An unknown type name still yields a channel. Its type is null, but TypeName gives an empty
    // string, so it can be compared without a null check.
    ChannelPtr unknown(KFCurveChannel::CreateByTypeName("N", "n", "No Such Type", 0, 0));
    EXPECT_EQ(unknown->Type(), nullptr);
    EXPECT_STREQ(unknown->TypeName(), "");

    // A copy shares the names; the user name changes for both.
    ChannelPtr copy(KFCurveChannel::Duplicate(*plain));
    EXPECT_EQ(copy->NameRecord(), plain->NameRecord());
    EXPECT_EQ(copy->Source(), plain.get());
    copy->SetUserName("Tilt");
    EXPECT_STREQ(plain->UserName(), "Tilt");
}

TEST_F(CurveChannelTest, SearchesGoDepthFirst) {
    ChannelPtr root(Node("Root"));
    KFCurveChannel* t =
        KFCurveChannel::Create("Lcl Translation", FixedType(Type::kLclTranslationType), 1, 0);
    KFCurveChannel* r =
        KFCurveChannel::Create("Lcl Rotation", FixedType(Type::kLclRotationType), 2, 0);
    KFCurveChannel* s =
        KFCurveChannel::Create("Lcl Scaling", FixedType(Type::kLclScalingType), 3, 0);
    root->AddChild(t);
    root->AddChild(r);
    root->AddChild(s);
    KFCurveChannel* deepX = Node("X", NewCurve());
    t->AddChild(deepX);
    root->AddChild(Node("X"));

    // The search matches the short name R, although the channel was created as "Lcl Rotation".
    EXPECT_EQ(root->FindByName("R"), r);
    // Root has an X of its own at index 3, but the search goes down into t, at index 0, before it
    // gets there.
    EXPECT_EQ(root->FindByName("X"), deepX);
    EXPECT_EQ(root->FindByType(FixedType(Type::kLclScalingType)), s);
    EXPECT_EQ(root->ChildByType(FixedType(Type::kLclRotationType)), r);
    EXPECT_EQ(root->ChildIndexByName("X"), 3);
    EXPECT_EQ(root->ChildIndexByName("Q"), -1);
    // With true the whole subtree is searched; with false only direct children count, and deepX is
    // a grandchild.
    EXPECT_TRUE(root->IsDescendant(deepX, true));
    EXPECT_FALSE(root->IsDescendant(deepX, false));
    EXPECT_EQ(deepX->Parent(), t);

    KFCurve* tc[3];
    KFCurve* rc[3];
    KFCurve* sc[3];
    // Only t has an axis so far, and just X. The call needs all nine curves and fails until the
    // loop below supplies them.
    EXPECT_FALSE(root->TransformCurves(tc, rc, sc));
    for (KFCurveChannel* part : {t, r, s}) {
        // An existing axis is reused: t keeps deepX as its X, which is why tc[0] is still deepX's
        // curve.
        for (const char* axis : {"X", "Y", "Z"}) part->ChildOrCreate(axis, true);
    }
    ASSERT_TRUE(root->TransformCurves(tc, rc, sc));
    EXPECT_EQ(tc[0], deepX->Curve());
    EXPECT_EQ(rc[2], r->Child(2)->Curve());
}

TEST_F(CurveChannelTest, LayerTypesKeepTheirComponents) {
    ChannelPtr rotation(Components("R", KFCurveChannel::kRotation, {0, 0, 0}));
    // Changing to a quaternion adds W as a fourth child with an empty curve of its own; changing
    // back removes it.
    rotation->SetLayerType(KFCurveChannel::kQuaternion);
    ASSERT_EQ(rotation->ChildCount(), 4);
    EXPECT_STREQ(rotation->Child(3)->Name(), "W");
    ASSERT_NE(rotation->Child(3)->Curve(), nullptr);
    EXPECT_EQ(rotation->Child(3)->Curve()->KeyCount(), 0);
    rotation->SetLayerType(KFCurveChannel::kRotation);
    EXPECT_EQ(rotation->ChildCount(), 3);

    ChannelPtr pair(Components("P", 0, {0, 0}));
    // With two components no W is added, yet the layer type changes all the same. The type alone
    // therefore does not promise four children.
    pair->SetLayerType(KFCurveChannel::kQuaternion);
    EXPECT_EQ(pair->ChildCount(), 2);
    EXPECT_EQ(pair->LayerType(), KFCurveChannel::kQuaternion);
}

TEST_F(CurveChannelTest, BindingCurves) {
    ChannelPtr node(Node("N"));
    ChangeLog log;
    ASSERT_TRUE(node->AddListener(&ChangeLog::Listen, &log));
    KFCurve* first = KFCurve::Create();
    EXPECT_EQ(node->SetCurve(first, false), nullptr);
    // Binding the curve that is already bound does nothing: no previous curve comes back and no
    // change is reported.
    EXPECT_EQ(node->SetCurve(first, false), nullptr);
    EXPECT_EQ(log.bits.size(), 1u);

    KFCurve* second = KFCurve::Create();
    // With false the replaced curve is handed back and the caller must delete it. With true, as
    // below, the channel deletes it and returns null.
    KFCurve* previous = node->SetCurve(second, false);
    EXPECT_EQ(previous, first);  // still alive, now the caller's
    EXPECT_EQ(previous->KeyCount(), 0);
    KFCurve::Delete(previous);

    EXPECT_EQ(node->SetCurve(KFCurve::Create(), true), nullptr);  // the second is gone
    // Three real changes, from first to second to third curve; the repeated binding is not among
    // them.
    EXPECT_EQ(log.bits.size(), 3u);
    EXPECT_EQ(log.bits.back(), KFCurveChannel::kChangeCurve);
    EXPECT_EQ(node->NotifyCount(), 3);
    // The log is declared after node and so is destroyed first. Removing the listener leaves no
    // pointer to a dead log in the channel.
    node->RemoveListener(&ChangeLog::Listen, &log);
}

TEST_F(CurveChannelTest, NotificationsNeedAListenerRecord) {
    ChannelPtr node(Node("N"));
    // With no listener ever added there is no record to count in, so the change is dropped.
    node->NotifyChange(KFCurveChannel::kChangeTagged);
    EXPECT_EQ(node->NotifyCount(), 0);

    ChangeLog log;
    ASSERT_TRUE(node->AddListener(&ChangeLog::Listen, &log));
    // While immediate notification is off, changes only gather their bits; the listener stays
    // silent.
    node->SetImmediateNotify(false);
    node->SetTagged(true, false, false, -1);
    node->SetTimeWarp(nullptr);  // unchanged: nothing
    node->NotifyChange(KFCurveChannel::kChangeTimeWarp);
    EXPECT_TRUE(log.bits.empty());
    // Switching it back on delivers what has gathered in a single call, with the tagged and time
    // warp bits combined.
    node->SetImmediateNotify(true);
    ASSERT_EQ(log.bits.size(), 1u);
    EXPECT_EQ(log.bits[0], KFCurveChannel::kChangeTagged | KFCurveChannel::kChangeTimeWarp);
    EXPECT_TRUE(node->Tagged());

    // Removing a listener that is not there frees an empty record.
    node->RemoveListener(&ChangeLog::Listen, &log);
    node->RemoveListener(&ChangeLog::Listen, &log);
    node->NotifyChange(KFCurveChannel::kChangeCurve);
    // The two gathered changes were counted one by one although the listener ran once. The curve
    // change finds no record and adds nothing.
    EXPECT_EQ(node->NotifyCount(), 2);
}

TEST_F(CurveChannelTest, TimeWarpsLiveWhileHeld) {
    // Not wrapped in a ChannelPtr, because the channels that hold the warp free it; a second owner
    // would free it twice.
    KFCurveChannel* warp = ConstantLeaf("Warp", 1.0f);
    KFCurveChannel* first = Node("A");
    ChannelPtr second(Node("B"));
    first->SetTimeWarp(warp);
    second->SetTimeWarp(warp);
    EXPECT_EQ(warp->Holders(), 2);
    KFCurveChannel::Destroy(first);
    // Destroying one holder only lowers the count, and the warp stays usable through the other.
    EXPECT_EQ(warp->Holders(), 1);
    EXPECT_STREQ(second->TimeWarp()->Name(), "Warp");
    second.reset();  // the last holder takes the warp with it (no leak, no double free)
}

TEST_F(CurveChannelTest, SharedChildrenSurviveClear) {
    ChannelPtr owner(Node("Owner"));
    KFCurveChannel* child = Node("Child");
    owner->AddChild(child);
    ChannelPtr sharing(Node("Sharing"));
    // This has to come before AddChild, which would otherwise make the new channel the child's
    // parent.
    sharing->SetChildrenShared(true);
    EXPECT_EQ(sharing->AddChild(child), 0);
    EXPECT_EQ(child->Parent(), owner.get());  // shared children keep their parent
    // Clearing empties the list but leaves a shared child alive, still attached to its owner.
    sharing->Clear();
    EXPECT_EQ(sharing->ChildCount(), 0);
    EXPECT_EQ(child->Parent(), owner.get());
    EXPECT_EQ(owner->Child(0), child);
}

TEST_F(CurveChannelTest, ChildrenComeAndGo) {
    ChannelPtr node(Node("N"));
    // Inserted as b, a, c and kept in name order, so the list reads a, b, c.
    node->InsertChildSorted(Node("b"));
    node->InsertChildSorted(Node("a"));
    node->InsertChildSorted(Node("c"));
    ASSERT_EQ(node->ChildCount(), 3);
    EXPECT_STREQ(node->Child(0)->Name(), "a");
    EXPECT_STREQ(node->Child(2)->Name(), "c");
    EXPECT_EQ(node->Child(3), nullptr);
    EXPECT_EQ(node->Child(-1), nullptr);

    // The pointer is taken before detaching, since afterwards the list no longer leads to b and
    // the test is its only owner.
    KFCurveChannel* b = node->Child(1);
    // Detaching unlinks without destroying. The list goes from a, b, c to a, c, then a, c, b once
    // b is added again. DeleteChild takes b out, RemoveChild(0) takes a, and index 7 is out of
    // range and changes nothing, which leaves c.
    node->DetachChild(1);
    EXPECT_EQ(b->Parent(), nullptr);
    node->AddChild(b);
    node->DeleteChild(b);
    node->RemoveChild(0);
    node->DetachChild(7);
    ASSERT_EQ(node->ChildCount(), 1);
    EXPECT_STREQ(node->Child(0)->Name(), "c");

    // A child destroyed on its own leaves its parent's list (sorted
    // insertion sets no parent, AddChild does).
    EXPECT_EQ(node->Child(0)->Parent(), nullptr);
    node->RemoveChild(0);
    KFCurveChannel* c = Node("c");
    node->AddChild(c);
    // The parent set by AddChild lets c take itself off the list; otherwise node would keep a
    // pointer to a destroyed channel.
    KFCurveChannel::Destroy(c);
    EXPECT_EQ(node->ChildCount(), 0);
}

TEST_F(CurveChannelTest, ClonesCopyOrRenewCurves) {
    ChannelPtr tree(Components("T", KFCurveChannel::kTranslation, {1, 2, 3}));
    tree->Child(0)->Curve()->AppendKey(Sec(0), 5.0f);
    tree->SetRotationOrder(3);
    tree->SetTagged(true, false, false, -1);

    // This clone copies the keys into curves of its own, along with the rotation order and the
    // tag.
    ChannelPtr copy(KFCurveChannel::CloneWithCurves(*tree, false));
    ASSERT_EQ(copy->ChildCount(), 3);
    EXPECT_EQ(copy->Child(0)->Curve()->KeyCount(), 1);
    EXPECT_NE(copy->Child(0)->Curve(), tree->Child(0)->Curve());
    EXPECT_EQ(copy->RotationOrder(), 3);
    EXPECT_TRUE(copy->Tagged());

    // Made as layer 2 of tree: the base layer points back to tree, and the leaves get new curves
    // without its keys.
    ChannelPtr fresh(KFCurveChannel::Clone(*tree, false, false, true, 2));
    EXPECT_EQ(fresh->LayerId(), 2);
    EXPECT_EQ(fresh->BaseLayer(), tree.get());
    ASSERT_NE(fresh->Child(0)->Curve(), nullptr);
    EXPECT_EQ(fresh->Child(0)->Curve()->KeyCount(), 0);

    // Shares the name records but leaves the leaves without curves until EnsureCurves supplies
    // them.
    ChannelPtr bare(KFCurveChannel::Clone(*tree, true, false, false, -1));
    EXPECT_EQ(bare->NameRecord(), tree->NameRecord());
    EXPECT_EQ(bare->Child(0)->Curve(), nullptr);
    EXPECT_FALSE(bare->AllLeavesHaveCurves());
    bare->EnsureCurves();
    EXPECT_TRUE(bare->AllLeavesHaveCurves());

    ChannelPtr other(Components("O", 0, {0, 0, 0}));
    // Names are shared child by child, not just at the root.
    other->ShareNames(*tree);
    EXPECT_EQ(other->NameRecord(), tree->NameRecord());
    EXPECT_EQ(other->Child(2)->NameRecord(), tree->Child(2)->NameRecord());
    // With true, children are paired by position, so child 1 refers to tree's child 1.
    other->SetReference(tree.get(), true);
    EXPECT_EQ(other->Child(1)->ReferenceRoot(), tree->Child(1));
    // A channel set as its own reference ends up with none, which avoids a cycle when references
    // are followed.
    other->SetReference(other.get(), false);
    EXPECT_EQ(other->Reference(), nullptr);
}

TEST_F(CurveChannelTest, LocksAndFlagsReachTheSubtree) {
    ChannelPtr tree(Components("T", 1, {0, 0, 0}));
    tree->Lock();
    EXPECT_TRUE(tree->Child(2)->IsLocked());
    // The last argument decides whether the lock is respected: true makes the setter refuse on a
    // locked channel, false writes regardless.
    EXPECT_FALSE(tree->Child(0)->SetPreExtrapolation(ExtrapolationRepetition, true));
    EXPECT_TRUE(tree->Child(0)->SetPreExtrapolation(ExtrapolationRepetition, false));
    tree->Unlock();
    EXPECT_FALSE(tree->Child(2)->IsLocked());
    EXPECT_TRUE(tree->Child(0)->SetPostExtrapolationCount(3, true));
    EXPECT_EQ(tree->Child(0)->Curve()->PostExtrapolationCount(), 3);
    // Tree is unlocked by now; the call fails because the root has no curve to set.
    EXPECT_FALSE(tree->SetPreExtrapolation(ExtrapolationRepetition, false));  // no curve

    tree->SetLayersEnabled(false);
    EXPECT_FALSE(tree->Child(1)->LayersEnabled());
    // With layers disabled, a request for layer 3 resolves to the base layer, 0.
    EXPECT_EQ(tree->EffectiveLayer(3), 0);
    tree->SetTagged(true, true, false, -1);
    EXPECT_TRUE(tree->Child(1)->TaggedWithCurve());
}

}  // namespace
}  // namespace rezida
