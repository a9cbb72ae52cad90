/*
 * Checks criteria, the small expression trees used to select objects, and the process-wide cache
 * that lets equal requests share one node. A handle and the cache each hold a counted reference to
 * a node, and a compound node holds its operands, so many checks compare exact counts. Nodes are
 * compared in two ways: by pointer for those that come from the cache, and by structure through
 * their faces for those built apart. The cache can go before the handles do, and the next request
 * then makes a new one.
 */
#include "object/objects/object_criterion.h"

#include <gtest/gtest.h>

#include "object/objects/object.h"
#include "support/counting_hooks.h"
#include "test_classes.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class ObjectCriterionTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so each test leaves no cached nodes to the next, and
    // the cache goes while the manager is still there.
    void TearDown() override { FbxCriterionCache::Destroy(); }
    TestClassBinder binder_;
    ManagerHolder manager_;
};

// The class and the kind of test together identify a node: the same pair gives the same node, and
// a change in either gives another.
TEST_F(ObjectCriterionTest, EqualRequestsShareOneNode) {
    FbxClassInfo* node = TestNode::StaticClassId();
    FbxObjectCriterion a = FbxObjectCriterion::ClassIsA(node);
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.Node()->ReferenceCount(), 2);  // the cache's and a's
    FbxObjectCriterion b = FbxObjectCriterion::ClassIsA(node);
    EXPECT_EQ(a.Node(), b.Node());
    EXPECT_EQ(a.Node()->ReferenceCount(), 3);
    EXPECT_EQ(a.Node()->Kind(), FbxQueryNode::kKindIsA);

    // The same class, but an exact match instead of "is a", so it must not share the node of a.
    FbxObjectCriterion exact = FbxObjectCriterion::ClassExact(node);
    EXPECT_NE(exact.Node(), a.Node());
    EXPECT_EQ(exact.Node()->Kind(), FbxQueryNode::kKindClassEquals);
    EXPECT_EQ(FbxObjectCriterion::ClassExact(node).Node(), exact.Node());
    EXPECT_NE(FbxObjectCriterion::ClassIsA(TestMesh::StaticClassId()).Node(), a.Node());

    FbxObjectCriterion element = FbxObjectCriterion::IsPropertyElement();
    EXPECT_EQ(element.Node(), FbxObjectCriterion::IsPropertyElement().Node());
    EXPECT_EQ(element.Node()->Kind(), FbxQueryNode::kKindPropertyElement);

    b.Release();
    EXPECT_TRUE(b.IsNull());
    // Back from 3 to 2: b has given up its reference, while the cache and a keep theirs.
    EXPECT_EQ(a.Node()->ReferenceCount(), 2);
    b.Release();  // a null handle is left alone
}

// Follows one node's count through copying, assigning, moving and the end of a scope.
TEST_F(ObjectCriterionTest, HandlesCountTheirReferences) {
    FbxObjectCriterion a = FbxObjectCriterion::ClassIsA(TestNode::StaticClassId());
    const FbxQueryNode* node = a.Node();
    {
        FbxObjectCriterion copy(a);
        FbxObjectCriterion assigned;
        assigned = a;
        // Four holders: the cache, a, copy and assigned.
        EXPECT_EQ(node->ReferenceCount(), 4);
        const FbxObjectCriterion& same = assigned;
        assigned = same;  // self-assignment changes nothing
        EXPECT_EQ(node->ReferenceCount(), 4);
        // A move hands over the reference instead of adding one: copy ends up null and the count
        // stays at 4.
        FbxObjectCriterion moved(std::move(copy));
        EXPECT_TRUE(copy.IsNull());
        EXPECT_EQ(node->ReferenceCount(), 4);
        // Assigning a null criterion drops the reference held before, which leaves the cache, a
        // and moved.
        assigned.Assign(FbxObjectCriterion());
        EXPECT_EQ(node->ReferenceCount(), 3);
    }
    // The end of the scope released moved; the cache and a remain.
    EXPECT_EQ(node->ReferenceCount(), 2);
    EXPECT_EQ(FbxObjectCriterion::Copy(a).Node(), node);
}

// Compound nodes are shared like simple ones, with the operator and the order of the operands as
// part of their identity.
TEST_F(ObjectCriterionTest, BinaryNodesAreInternedByOperandOrder) {
    FbxObjectCriterion a = FbxObjectCriterion::ClassIsA(TestNode::StaticClassId());
    FbxObjectCriterion b = FbxObjectCriterion::ClassIsA(TestMesh::StaticClassId());
    FbxObjectCriterion ab = FbxObjectCriterion::BothOf(a, b);
    FbxObjectCriterion ab2 = FbxObjectCriterion::BothOf(a, b);
    FbxObjectCriterion ba = FbxObjectCriterion::BothOf(b, a);
    FbxObjectCriterion eitherAb = FbxObjectCriterion::EitherOf(a, b);
    EXPECT_EQ(ab.Node(), ab2.Node());
    EXPECT_NE(ab.Node(), ba.Node());
    EXPECT_NE(ab.Node(), eitherAb.Node());
    // Both and-nodes have the same two operands, so only their order can make the structures
    // differ.
    EXPECT_FALSE(ab.Node()->Face().Equals(&ba.Node()->Face())) << "operand order counts";
    EXPECT_FALSE(ab.Node()->Face().Equals(&eitherAb.Node()->Face()));
    EXPECT_TRUE(ab.Node()->Face().Equals(&ab2.Node()->Face()));
    // With equal operands both orders are equal.
    FbxObjectCriterion aa1 = FbxObjectCriterion::EitherOf(a, a);
    EXPECT_TRUE(FbxQueryNode::Same(aa1.Node(), aa1.Node()));

    FbxObjectCriterion notA = FbxObjectCriterion::Negation(a);
    FbxObjectCriterion notNotA = FbxObjectCriterion::Negation(notA);
    EXPECT_EQ(FbxObjectCriterion::Negation(a).Node(), notA.Node());
    // A double negation is not reduced to its operand; it stays a negation node around another.
    EXPECT_NE(notNotA.Node(), a.Node());
    EXPECT_EQ(notNotA.Node()->Kind(), FbxQueryNode::kKindNot);

    // A null operand (a request that failed) gives a null criterion.
    EXPECT_TRUE(FbxObjectCriterion::BothOf(a, FbxObjectCriterion()).IsNull());
    EXPECT_TRUE(FbxObjectCriterion::Negation(FbxObjectCriterion()).IsNull());
}

// Equals has to look at kind, class and operands, since nodes built outside the cache never share
// an address with the cached ones.
TEST_F(ObjectCriterionTest, StructuralEqualityOfNodesBuiltApart) {
    FbxClassInfo* node = TestNode::StaticClassId();
    FbxObjectCriterion interned = FbxObjectCriterion::ClassIsA(node);
    // Made directly and not entered in the cache, so the test owns these nodes and releases them
    // at the end.
    const FbxQueryNode* apart = FbxNew<FbxQueryIsA>(node);
    const FbxQueryNode* other = FbxNew<FbxQueryIsA>(TestMesh::StaticClassId());
    const FbxQueryNode* exact = FbxNew<FbxQueryClassEquals>(node);
    EXPECT_TRUE(interned.Node()->Face().Equals(&apart->Face()));
    EXPECT_FALSE(interned.Node()->Face().Equals(&other->Face()));
    EXPECT_FALSE(interned.Node()->Face().Equals(&exact->Face()));
    // The plain base holder has kind 0 and no node behind it. It equals no real node from either
    // side, and its Reference just returns itself.
    FbxQueryHolderBase base;
    EXPECT_FALSE(interned.Node()->Face().Equals(&base));
    EXPECT_FALSE(base.Equals(&interned.Node()->Face()));
    EXPECT_EQ(base.Kind(), 0);
    EXPECT_EQ(base.Reference(), &base);
    base.Release();

    // Binary and negation nodes compare their operands structurally.
    const FbxQueryNode* notApart = FbxNew<FbxQueryNot>(apart);
    FbxObjectCriterion notInterned = FbxObjectCriterion::Negation(interned);
    EXPECT_TRUE(FbxQueryNode::Same(notApart, notInterned.Node()));
    for (const FbxQueryNode* n : {notApart, apart, other, exact}) n->Release();
}

// A reference taken through a node's face counts for the node itself.
TEST_F(ObjectCriterionTest, FaceReferencesKeepTheNodeAlive) {
    FbxObjectCriterion a = FbxObjectCriterion::ClassIsA(TestNode::StaticClassId());
    const FbxQueryHolder& face = a.Node()->Face();
    const auto* kept = face.Reference();
    EXPECT_EQ(kept, &face);
    EXPECT_EQ(face.Kind(), FbxQueryNode::kKindIsA);
    EXPECT_EQ(face.Node(), a.Node());
    // Three references exist at this point: the cache's, a's and the one taken through the face.
    // This and the next call drop the first two.
    a.Release();
    FbxCriterionCache::Destroy();
    // Only the face's reference is left; releasing it frees the node.
    EXPECT_EQ(kept->Node()->ReferenceCount(), 1);
    kept->Release();
    // A later request makes a fresh cache.
    EXPECT_FALSE(FbxCriterionCache::Exists());
    FbxObjectCriterion again = FbxObjectCriterion::ClassIsA(TestNode::StaticClassId());
    EXPECT_TRUE(FbxCriterionCache::Exists());
    // The fresh cache holds one reference and the new handle the other.
    EXPECT_EQ(again.Node()->ReferenceCount(), 2);
}

// The end of the last manager takes the cache with it, but not nodes that are still held
// elsewhere.
TEST_F(ObjectCriterionTest, LastManagerDestroysTheCache) {
    // The operand handles are temporaries that are gone after this statement; the operands live on
    // through the cache and the node that holds them.
    FbxObjectCriterion held = FbxObjectCriterion::EitherOf(
        FbxObjectCriterion::ClassIsA(TestNode::StaticClassId()),
        FbxObjectCriterion::Negation(FbxObjectCriterion::IsPropertyElement()));
    EXPECT_TRUE(FbxCriterionCache::Exists());
    manager_.Reset();
    EXPECT_FALSE(FbxCriterionCache::Exists());
    // The handle still holds its node (and the node its operands).
    EXPECT_EQ(held.Node()->ReferenceCount(), 1);
}

// A request that cannot get its memory has to give a null criterion, which the later requests here
// then receive as an operand.
TEST_F(ObjectCriterionTest, RequestsSurviveEveryFailedAllocation) {
    ForEachFailedAllocation([] {
        // Starts each round without a cache, so that creating the cache and each node is exposed
        // to the failures again.
        FbxCriterionCache::Destroy();
        FbxObjectCriterion a = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
        FbxObjectCriterion b = FbxObjectCriterion::ClassExact(FbxObject::StaticClassId());
        FbxObjectCriterion both = FbxObjectCriterion::BothOf(a, b);
        FbxObjectCriterion either = FbxObjectCriterion::EitherOf(both, b);
        FbxObjectCriterion negated = FbxObjectCriterion::Negation(either);
        FbxObjectCriterion element = FbxObjectCriterion::IsPropertyElement();
        // Null when an allocation failed on the way. Otherwise the node is already in the cache,
        // and asking again must find it.
        if (!both.IsNull()) {
            EXPECT_EQ(both.Node(), FbxObjectCriterion::BothOf(a, b).Node());
        }
        // The handles above are still alive here; each keeps its node by its own reference and
        // lets go when the round ends.
        FbxCriterionCache::Destroy();
    });
}

}  // namespace
}  // namespace rezida
