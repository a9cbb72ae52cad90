/*
 * Exercises the member lists of plain and exclusive collections, using a manager that comes with
 * the SceneTest fixture. Nodes, a material and other collections are added, removed and looked up,
 * and the tests compare counts, order and object lifetime after each step. Filtered lookups take a
 * criterion built by IsA, and their index counts matching members rather than positions in the
 * full list. Later tests cover when a second add is refused and what disposing a collection does
 * to its members.
 */
#include "scene/documents/collection.h"

#include <gtest/gtest.h>

#include "object/properties/property_ref.h"
#include "scene/documents/display_layer.h"
#include "scene_test_support.h"
#include "shading/materials/surface_material.h"

namespace rezida {
namespace {

using testing::SceneTest;
using testing::TestNode;

class CollectionTest : public SceneTest {};

FbxObjectCriterion IsA(FbxClassInfo* classId) { return FbxObjectCriterion::ClassIsA(classId); }

TEST_F(CollectionTest, MembersKeepConnectionOrderAndFilterByClass) {
    FbxCollection* collection = FbxCollection::Create(manager, "set");
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->MemberCount(), 0);
    // Asking an empty collection for index 0 gives null, so a caller can probe an index without
    // checking the count first.
    EXPECT_EQ(collection->MemberAt(0), nullptr);

    auto* a = Make<TestNode>("A");
    auto* material = Make<FbxSurfaceMaterial>("M");
    auto* b = Make<TestNode>("B");
    auto* c = Make<TestNode>("C");
    // The casts give the braced list one element type; with mixed pointer types the range could
    // not be deduced.
    for (FbxObject* object : {static_cast<FbxObject*>(a), static_cast<FbxObject*>(material),
                              static_cast<FbxObject*>(b), static_cast<FbxObject*>(c)}) {
        EXPECT_TRUE(collection->AddMember(object));
    }
    EXPECT_FALSE(collection->AddMember(nullptr));
    EXPECT_EQ(collection->MemberCount(), 4);
    // The members stand in the order A, M, B, C. The filter skips M, so filtered index 1 is B,
    // index 2 is C and index 3 lies past the end, which gives null.
    EXPECT_EQ(collection->MemberCount(IsA(TestNode::StaticClassId())), 3);
    EXPECT_EQ(collection->MemberAt(IsA(TestNode::StaticClassId()), 1), b);
    EXPECT_EQ(collection->MemberOfAt<TestNode>(2), c);
    EXPECT_EQ(collection->MemberAt(IsA(TestNode::StaticClassId()), 3), nullptr);
    EXPECT_EQ(collection->MemberAt(-1), nullptr);

    EXPECT_TRUE(collection->RemoveMember(b));
    // B has no connection left, so a second removal reports false. The gap closes as well: the
    // order is now A, M, C, which puts C at filtered index 1 and at unfiltered index 2.
    EXPECT_FALSE(collection->RemoveMember(b));
    EXPECT_FALSE(collection->HoldsMember(b));
    EXPECT_EQ(collection->MemberAt(IsA(TestNode::StaticClassId()), 1), c);
    EXPECT_EQ(collection->MemberAt(2), c);

    // Names match byte for byte, from the start index on.
    const FbxObjectCriterion nodes = IsA(TestNode::StaticClassId());
    EXPECT_EQ(collection->FindMember(nodes, "C"), c);
    EXPECT_EQ(collection->FindMember(nodes, "c"), nullptr);
    // Starting at 1 passes over A, which sits at index 0. The search for "M" below fails on class,
    // although a member of that name exists.
    EXPECT_EQ(collection->FindMember(nodes, "A", 1), nullptr);
    EXPECT_EQ(collection->FindMember(nodes, "M"), nullptr);
}

TEST_F(CollectionTest, CreateInMakesAMember) {
    FbxCollection* outer = FbxCollection::Create(manager, "outer");
    FbxCollection* inner = FbxCollection::CreateIn(outer, "inner");
    ASSERT_NE(inner, nullptr);
    // CreateIn connects the new object to its owner, so no AddMember call is needed. Without an
    // owner or a manager, creation returns null.
    EXPECT_TRUE(outer->HoldsMember(inner));
    EXPECT_EQ(FbxCollection::CreateIn(nullptr, "x"), nullptr);
    EXPECT_EQ(FbxCollection::Create(nullptr, "x"), nullptr);
}

TEST_F(CollectionTest, APlainCollectionTakesAnObjectTwice) {
    FbxCollection* collection = FbxCollection::Create(manager, "set");
    auto* node = Make<TestNode>("N");
    EXPECT_TRUE(collection->AddMember(node));
    // Two adds make two connections to one node, and one removal undoes a single connection. The
    // count goes from 2 to 1 and the node is still held.
    EXPECT_TRUE(collection->AddMember(node));
    EXPECT_EQ(collection->MemberCount(), 2);
    EXPECT_TRUE(collection->RemoveMember(node));
    EXPECT_EQ(collection->MemberCount(), 1);
    EXPECT_TRUE(collection->HoldsMember(node));
}

TEST_F(CollectionTest, DropAllMembersKeepsThemAliveAndConnectedElsewhere) {
    FbxCollection* first = FbxCollection::Create(manager, "first");
    FbxCollection* second = FbxCollection::Create(manager, "second");
    auto* a = Make<TestNode>("A");
    auto* b = Make<TestNode>("B");
    for (FbxCollection* collection : {first, second}) {
        collection->AddMember(a);
        collection->AddMember(b);
    }
    const int objects = manager->CountObjects();
    EXPECT_TRUE(first->DropAllMembers());
    EXPECT_EQ(first->MemberCount(), 0);
    // An unchanged object count shows that the members were disconnected, not destroyed. The
    // connections of the second collection are separate and stay.
    EXPECT_EQ(manager->CountObjects(), objects);
    EXPECT_EQ(second->MemberCount(), 2);
    EXPECT_TRUE(second->HoldsMember(a));
}

TEST_F(CollectionTest, SetMembersTaggedMarksMembersOnly) {
    FbxCollection* collection = FbxCollection::Create(manager, "set");
    auto* a = Make<TestNode>("A");
    auto* b = Make<TestNode>("B");
    auto* outsider = Make<TestNode>("X");
    collection->AddMember(a);
    collection->AddMember(b);
    collection->SetMembersTagged(true);
    EXPECT_TRUE(a->TestMarkBit());
    EXPECT_TRUE(b->TestMarkBit());
    EXPECT_FALSE(outsider->TestMarkBit());
    collection->SetMembersTagged(false);
    EXPECT_FALSE(a->TestMarkBit());
}

TEST_F(CollectionTest, ExclusiveCollectionsHoldAnObjectOnce) {
    FbxCollectionExclusive* e1 = FbxCollectionExclusive::Create(manager, "E1");
    FbxCollectionExclusive* e2 = FbxCollectionExclusive::Create(manager, "E2");
    FbxCollection* plain = FbxCollection::Create(manager, "plain");
    auto* node = Make<TestNode>("N");

    EXPECT_TRUE(e1->AddMember(node));
    EXPECT_FALSE(e1->AddMember(node));
    // Exclusivity reaches across collections: E2 refuses the node while E1 holds it. The plain
    // collection may hold it at the same time, and that does not stop E2 from taking it once E1
    // has let go.
    EXPECT_FALSE(e2->AddMember(node));
    EXPECT_TRUE(plain->AddMember(node));
    EXPECT_TRUE(e1->RemoveMember(node));
    EXPECT_TRUE(e2->AddMember(node));
    EXPECT_EQ(e2->MemberCount(), 1);
    EXPECT_FALSE(e2->AddMember(nullptr));
}

TEST_F(CollectionTest, ExclusivityFollowsTheCollectionsOwnClass) {
    FbxCollectionExclusive* exclusive = FbxCollectionExclusive::Create(manager, "E");
    auto* layer = FbxDisplayLayer::Create(manager, "Layer");
    ASSERT_NE(layer, nullptr);
    auto* inLayer = Make<TestNode>("inLayer");
    auto* inExclusive = Make<TestNode>("inExclusive");

    // A display layer is an exclusive collection, not the reverse.
    EXPECT_TRUE(layer->AddMember(inLayer));
    // What counts is whether the present holder is of the adding collection's class. The layer is
    // such a holder for the exclusive collection, but the exclusive collection is none for the
    // layer, so the last add succeeds.
    EXPECT_FALSE(exclusive->AddMember(inLayer));
    EXPECT_TRUE(exclusive->AddMember(inExclusive));
    EXPECT_TRUE(layer->AddMember(inExclusive));
}

TEST_F(CollectionTest, NonRecursiveDestructionKeepsMembers) {
    FbxCollection* collection = FbxCollection::Create(manager, "set");
    auto* node = Make<TestNode>("N");
    collection->AddMember(node);
    const int objects = manager->CountObjects();
    collection->Dispose(false);
    EXPECT_EQ(manager->CountObjects(), objects - 1);
    EXPECT_EQ(FbxPropertyRef::RootOf(node).CountDestinationObjects(), 0);

    FbxCollection* owner = FbxCollection::Create(manager, "owner");
    owner->AddMember(node);
    owner->Dispose(true);
    // The recursive disposal takes the node along. Measured against the earlier count, the first
    // collection and the node are gone, while "owner" was made and destroyed since, hence minus 2.
    EXPECT_EQ(manager->CountObjects(), objects - 2);
}

}  // namespace
}  // namespace rezida
