/*
 * Exercises selection sets, selection nodes and display layers on objects created through the
 * fixture's manager. Membership, and the object a selection node stands for, are both connections
 * between objects, so the tests work through AddMember and AttachObject as well as through links
 * made or cut on a root property. Which end cuts a link matters: the object leaving from its own
 * side also takes the selection node out of its sets. The index queries write to a caller's array,
 * and the tests reuse one array to tell a replaced result from an untouched one.
 */
#include "scene/documents/selection_set.h"

#include <gtest/gtest.h>

#include "object/values/value_kind.h"
#include "scene/documents/display_layer.h"
#include "scene/nodes/node.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;

class SelectionSetTest : public SceneTest {};

// Copies into a vector so that EXPECT_EQ can compare the whole list with a literal and print both
// on failure.
std::vector<int> Values(const FbxDynArray<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

TEST_F(SelectionSetTest, NewObjectsCarryTheirDefaults) {
    FbxSelectionSet* set = FbxSelectionSet::Create(manager, "set");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->annotation.GetString().Text(), "");
    EXPECT_STREQ(set->annotation.NameText(), "SelectionSetAnnotation");

    FbxDisplayLayer* layer = FbxDisplayLayer::Create(manager, "layer");
    ASSERT_NE(layer, nullptr);
    using L = FbxDisplayLayer::Prop;
    EXPECT_TRUE(layer->Property(L::kColor).GetVec3() == FbxVec3(0.8, 0.8, 0.8));
    EXPECT_TRUE(layer->Property(L::kShow).GetBool());
    EXPECT_FALSE(layer->Property(L::kFreeze).GetBool());
    EXPECT_FALSE(layer->Property(L::kLODBox).GetBool());
    EXPECT_STREQ(layer->Property(L::kLODBox).NameText(), "LODBox");

    FbxSelectionNode* node = FbxSelectionNode::Create(manager, "part");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsWholeObject());
    EXPECT_FALSE(node->HasObject());
    // An index with nothing behind it gives null, for the sets that hold the node as well as for
    // its index lists. CreateIn also returns null when there is no container to create in.
    EXPECT_EQ(node->SelectionSet(0), nullptr);
    EXPECT_EQ(node->IndexList(3), nullptr);
    EXPECT_EQ(FbxSelectionSet::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(SelectionSetTest, IndexListsOfAMemberAreCopiedFromItsSelectionNode) {
    FbxSelectionSet* set = FbxSelectionSet::Create(manager, "set");
    FbxSelectionNode* part = FbxSelectionNode::Create(manager, "part");
    FbxNode* mesh = FbxNode::Create(manager, "mesh");
    FbxNode* plain = FbxNode::Create(manager, "plain");
    ASSERT_TRUE(part->AttachObject(mesh));
    for (int v : {3, 7, 9}) ASSERT_TRUE(part->VertexIndices().Append(v));
    ASSERT_TRUE(part->PolygonIndices().Append(4));
    // A selection node is the destination of the object it stands for.
    ASSERT_TRUE(FbxPropertyRef::RootOf(part).LinkDestinationObject(set));
    ASSERT_TRUE(set->AddMember(mesh));

    FbxDynArray<int> out;
    // The 42 shows that the query replaces the array's content: the result is 3, 7, 9 with no 42
    // in front.
    ASSERT_TRUE(out.Append(42));
    set->VertexIndicesOf(part, out);
    EXPECT_EQ(Values(out), (std::vector<int>{3, 7, 9}));
    // The part has no edge indices, so its empty list is copied and 3, 7, 9 disappear. An empty
    // list therefore differs from having no selection node, which leaves the array alone.
    set->EdgeIndicesOf(part, out);
    EXPECT_TRUE(out.IsEmpty());
    set->PolygonIndicesOf(mesh, out);  // through the member's selection node
    EXPECT_EQ(Values(out), (std::vector<int>{4}));

    // The array still holds the 4 from the polygon query, so 4, 5 must survive both calls below.
    ASSERT_TRUE(out.Append(5));
    set->VertexIndicesOf(plain, out);  // no selection node: left as it is
    set->VertexIndicesOf(nullptr, out);
    EXPECT_EQ(Values(out), (std::vector<int>{4, 5}));
}

TEST_F(SelectionSetTest, MembersSplitIntoSelectionNodesAndWholeObjects) {
    FbxSelectionSet* set = FbxSelectionSet::Create(manager, "set");
    FbxSelectionNode* part = FbxSelectionNode::Create(manager, "part");
    FbxNode* node = FbxNode::Create(manager, "node");
    // The plain node joins before the selection node, so the split has to go by the kind of member
    // and not by position.
    ASSERT_TRUE(set->AddMember(node));
    ASSERT_TRUE(set->AddMember(part));
    FbxDynArray<FbxObject*> nodes;
    FbxDynArray<FbxObject*> direct;
    set->SplitMembers(nodes, direct);
    ASSERT_EQ(nodes.Count(), 1);
    EXPECT_EQ(nodes[0], part);
    ASSERT_EQ(direct.Count(), 1);
    EXPECT_EQ(direct[0], node);
}

TEST_F(SelectionSetTest, NodeLeavesItsSetsWhenItsObjectLeavesIt) {
    FbxSelectionSet* first = FbxSelectionSet::Create(manager, "first");
    FbxSelectionSet* second = FbxSelectionSet::Create(manager, "second");
    FbxSelectionNode* part = FbxSelectionNode::Create(manager, "part");
    FbxNode* a = FbxNode::Create(manager, "A");
    FbxNode* b = FbxNode::Create(manager, "B");
    ASSERT_TRUE(first->AddMember(part));
    ASSERT_TRUE(second->AddMember(part));
    ASSERT_TRUE(part->AttachObject(a));

    // Changing the object keeps the node in its sets.
    ASSERT_TRUE(part->AttachObject(b));
    EXPECT_EQ(part->Object(), b);
    // One source object means that B replaced A instead of being added next to it.
    EXPECT_EQ(FbxPropertyRef::RootOf(part).CountSourceObjects(), 1);
    EXPECT_EQ(part->SelectionSet(1), second);
    // Attaching null returns false but still detaches the current object, so false does not mean
    // that nothing changed. B has to be attached again before the next step.
    EXPECT_FALSE(part->AttachObject(nullptr));
    EXPECT_FALSE(part->HasObject());
    ASSERT_TRUE(part->AttachObject(b));

    // Disconnected from the node's side, nothing else happens.
    ASSERT_TRUE(FbxPropertyRef::RootOf(part).UnlinkSourceObject(b));
    EXPECT_EQ(part->SelectionSet(1), second);
    ASSERT_TRUE(part->AttachObject(b));

    // B leaving from its own side takes the node out of every set.
    ASSERT_TRUE(FbxPropertyRef::RootOf(b).UnlinkDestinationObject(part));
    // Null at index 0 means that no set is left, whereas the checks above look at index 1 to show
    // that both sets are still there.
    EXPECT_EQ(part->SelectionSet(0), nullptr);
    EXPECT_FALSE(first->HoldsMember(part));
    EXPECT_FALSE(second->HoldsMember(part));
}

TEST_F(SelectionSetTest, AnObjectJoinsAtMostOneDisplayLayer) {
    FbxDisplayLayer* first = FbxDisplayLayer::Create(manager, "first");
    FbxDisplayLayer* second = FbxDisplayLayer::Create(manager, "second");
    FbxNode* node = FbxNode::Create(manager, "node");
    ASSERT_TRUE(first->AddMember(node));
    // The refusal comes from the node's membership in the first layer, and it must leave the
    // second layer empty.
    EXPECT_FALSE(second->AddMember(node));
    EXPECT_FALSE(first->AddMember(node)) << "not twice in one layer either";
    EXPECT_EQ(second->MemberCount(), 0);
    // Leaving the first layer frees the node, so the call that failed above now succeeds.
    ASSERT_TRUE(first->RemoveMember(node));
    EXPECT_TRUE(second->AddMember(node));
}

}  // namespace
}  // namespace rezida
