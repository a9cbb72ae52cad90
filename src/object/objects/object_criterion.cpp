/*
 * Decides whether the property at one end of a connection passes a test, mostly on its object's
 * class, and shares the tests so that equal requests meet the same node. A handle's factory asks
 * the one cache, which looks the request up by class or by operand nodes and makes a node on a
 * miss. A link point view reaches a node through the face embedded in it, which turns the point
 * into a property handle for the node's test. Handles, faces, composite nodes and cache entries
 * share one plain count per node, so each reference taken needs exactly one release.
 */
#include "object/objects/object_criterion.h"

#include <typeinfo>

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"

#include "object/properties/link_point.h"
#include "object/properties/property_ref.h"

namespace rezida {
namespace {

FbxCriterionCache* theCache = nullptr;

// Nodes are made with FbxNew as their own class.
void DestroyNode(const FbxQueryNode* node) noexcept {
    auto* mutableNode = const_cast<FbxQueryNode*>(node);
    // The address of the complete object must be taken while the node is alive: dynamic_cast to
    // void* reads the dynamic type, which the destructor ends. The virtual destructor then
    // releases any operands before the block goes.
    void* block = dynamic_cast<void*>(mutableNode);
    mutableNode->~FbxQueryNode();
    FbxMemoryHooks::Release(block);
}

void ReleaseNode(const FbxQueryNode* node) noexcept {
    if (node != nullptr) node->Release();
}

// The object whose root property the handle names; null for any other
// property, a handle without a store and a class template's root.
FbxObject* RootOwner(const FbxPropertyRef& property) {
    if (property.Store() == nullptr || property.Id() != 0) return nullptr;
    return property.OwnerObject();
}

bool TestLinkPoint(const FbxQueryNode& node, const FbxLinkPoint* point) {
    const FbxLinkEntry* owner = point != nullptr ? point->Owner() : nullptr;
    // A point without an owner fails before the node is asked, so even a negated criterion gives
    // false for it.
    if (owner == nullptr) return false;
    return node.Test(FbxPropertyRef(owner->Store(), owner->Id()));
}

}  // namespace

// ---- Filter faces. ----

const FbxQueryHolderBase* FbxQueryHolderBase::Reference() const { return this; }
void FbxQueryHolderBase::Release() const {}
std::int32_t FbxQueryHolderBase::Kind() const { return 0; }
bool FbxQueryHolderBase::Test(const FbxLinkPoint* /*point*/) const { return false; }
bool FbxQueryHolderBase::TestTyped(const FbxLinkPoint* /*point*/, std::int32_t /*type*/) const {
    return false;
}
bool FbxQueryHolderBase::Equals(const FbxLinkFilter* /*other*/) const { return false; }
const FbxQueryNode* FbxQueryHolderBase::Node() const { return nullptr; }

// The face is a member of its node and has no count of its own; keeping the face means keeping the
// node.
const FbxQueryHolderBase* FbxQueryHolder::Reference() const {
    node_->AddRef();
    return this;
}

// When this was the last reference, the node goes and this face with it, so the caller must not
// touch the face afterwards.
void FbxQueryHolder::Release() const { node_->Release(); }

std::int32_t FbxQueryHolder::Kind() const { return node_->Kind(); }

bool FbxQueryHolder::Test(const FbxLinkPoint* point) const {
    return TestLinkPoint(*node_, point);
}

bool FbxQueryHolder::TestTyped(const FbxLinkPoint* point, std::int32_t /*type*/) const {
    return Test(point);
}

bool FbxQueryHolder::Equals(const FbxLinkFilter* other) const {
    // Equal criteria are interned: the same face is the common answer, and
    // the one a view lookup meets for every count and fetch.
    if (other == this) return true;
    // Only the face of another node can equal this one, and that face's
    // class is final: its type answers without a search of the hierarchy.
    if (other == nullptr || typeid(*other) != typeid(FbxQueryHolder)) return false;
    const auto* face = static_cast<const FbxQueryHolder*>(other);
    // The kinds must agree before the nodes are compared, because a node's Equals casts its
    // argument to its own class without a check.
    if (face->Kind() != Kind()) return false;
    const FbxQueryNode* otherNode = face->Node();
    // Structural comparison still matters across caches: a node held past Destroy and one made
    // later for the same request have different addresses.
    return otherNode != nullptr && (otherNode == node_ || node_->Equals(*otherNode));
}

// ---- Nodes. ----

void FbxQueryNode::Release() const noexcept {
    // A node starts with a count of 1. Destroying a composite node can bring its operands to zero
    // in turn, so one call may free a whole tree.
    if (--references_ == 0) DestroyNode(this);
}

bool FbxQueryNode::Same(const FbxQueryNode* a, const FbxQueryNode* b) {
    if (a == b) return true;
    return a != nullptr && b != nullptr && a->Kind() == b->Kind() && a->Equals(*b);
}

std::int32_t FbxQueryNode::Kind() const { return kKindBase; }
bool FbxQueryNode::Test(const FbxPropertyRef& /*property*/) const { return true; }
bool FbxQueryNode::Equals(const FbxQueryNode& /*other*/) const { return false; }

FbxQueryBinary::FbxQueryBinary(const FbxQueryNode* first, const FbxQueryNode* second,
                               bool either) noexcept
    : first_(first), second_(second), either_(either ? 1 : 0) {
    first_->AddRef();
    second_->AddRef();
}

FbxQueryBinary::~FbxQueryBinary() {
    first_->Release();
    second_->Release();
}

bool FbxQueryBinary::Test(const FbxPropertyRef& property) const {
    const bool first = first_->Test(property);
    // The first answer is final when it is true for an or, or false for an and; otherwise the
    // second decides. With either_ 0 and a first answer of true, !first is false, so the second
    // test gives the result.
    if (either_ != 0 ? first : !first) return first;
    return second_->Test(property);
}

bool FbxQueryBinary::Equals(const FbxQueryNode& other) const {
    const auto& binary = static_cast<const FbxQueryBinary&>(other);
    // Operand order counts: a and b is not equal to b and a, though both accept the same
    // properties.
    return either_ == binary.either_ && Same(first_, binary.first_) &&
           Same(second_, binary.second_);
}

FbxQueryNot::FbxQueryNot(const FbxQueryNode* operand) noexcept : operand_(operand) {
    operand_->AddRef();
}

FbxQueryNot::~FbxQueryNot() { operand_->Release(); }

bool FbxQueryNot::Test(const FbxPropertyRef& property) const { return !operand_->Test(property); }

bool FbxQueryNot::Equals(const FbxQueryNode& other) const {
    return Same(operand_, static_cast<const FbxQueryNot&>(other).operand_);
}

bool FbxQueryIsA::Equals(const FbxQueryNode& other) const {
    return classId_ == static_cast<const FbxQueryIsA&>(other).classId_;
}

bool FbxQueryClassEquals::Equals(const FbxQueryNode& other) const {
    return classId_ == static_cast<const FbxQueryClassEquals&>(other).classId_;
}

bool FbxQueryNode5::Equals(const FbxQueryNode& /*other*/) const { return true; }

bool FbxQueryIsA::Test(const FbxPropertyRef& property) const {
    const FbxObject* owner = RootOwner(property);
    return owner != nullptr && owner->IsOfClass(classId_);
}

bool FbxQueryClassEquals::Test(const FbxPropertyRef& property) const {
    const FbxObject* owner = RootOwner(property);
    return owner != nullptr && owner->StoredClassId() == classId_;
}

bool FbxQueryNode5::Test(const FbxPropertyRef& property) const {
    // Not the exact opposite of having an object: a class template's root has a store and id 0 but
    // no owner, so it fails this test and the class tests as well.
    return property.Store() == nullptr || property.Id() != 0;
}

// ---- Handles. ----

FbxObjectCriterion::FbxObjectCriterion(const FbxObjectCriterion& other) noexcept
    : node_(other.node_) {
    if (node_ != nullptr) node_->AddRef();
}

FbxObjectCriterion& FbxObjectCriterion::operator=(const FbxObjectCriterion& other) noexcept {
    // Referencing the new node first makes self-assignment harmless.
    if (other.node_ != nullptr) other.node_->AddRef();
    ReleaseNode(node_);
    node_ = other.node_;
    return *this;
}

FbxObjectCriterion& FbxObjectCriterion::operator=(FbxObjectCriterion&& other) noexcept {
    // Without this test a self-move would release the node and leave the handle null.
    if (this != &other) {
        ReleaseNode(node_);
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

void FbxObjectCriterion::Release() noexcept {
    ReleaseNode(node_);
    node_ = nullptr;
}

FbxObjectCriterion FbxObjectCriterion::ClassIsA(const FbxClassInfo* classId) {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    // The cache's answer already carries a reference for the caller, which the private constructor
    // adopts; adding another here would keep the node from ever being freed.
    return FbxObjectCriterion(cache != nullptr ? cache->IsA(classId) : nullptr);
}

FbxObjectCriterion FbxObjectCriterion::ClassExact(const FbxClassInfo* classId) {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    return FbxObjectCriterion(cache != nullptr ? cache->ClassEquals(classId) : nullptr);
}

FbxObjectCriterion FbxObjectCriterion::IsPropertyElement() {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    return FbxObjectCriterion(cache != nullptr ? cache->PropertyElement() : nullptr);
}

FbxObjectCriterion FbxObjectCriterion::BothOf(const FbxObjectCriterion& first,
                                              const FbxObjectCriterion& second) {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    // If either operand is a null handle the result is null too, not the other operand.
    return FbxObjectCriterion(cache != nullptr ? cache->Binary(first.node_, second.node_, false)
                                               : nullptr);
}

FbxObjectCriterion FbxObjectCriterion::EitherOf(const FbxObjectCriterion& first,
                                                const FbxObjectCriterion& second) {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    return FbxObjectCriterion(cache != nullptr ? cache->Binary(first.node_, second.node_, true)
                                               : nullptr);
}

FbxObjectCriterion FbxObjectCriterion::Negation(const FbxObjectCriterion& criterion) {
    FbxCriterionCache* cache = FbxCriterionCache::Instance();
    return FbxObjectCriterion(cache != nullptr ? cache->Not(criterion.node_) : nullptr);
}

// ---- The cache. ----

FbxCriterionCache* FbxCriterionCache::Instance() {
    if (theCache == nullptr) theCache = FbxNew<FbxCriterionCache>();
    return theCache;
}

void FbxCriterionCache::Destroy() noexcept {
    FbxDelete(theCache);
    theCache = nullptr;
}

bool FbxCriterionCache::Exists() noexcept { return theCache != nullptr; }

FbxCriterionCache::~FbxCriterionCache() {
    // Keys and values of these three maps have references of their own, so the maps can be emptied
    // in any order; a node held elsewhere outlives its entry.
    EmptyPairMap(and_);
    EmptyPairMap(or_);
    EmptyNodeMap(not_);
    ReleaseNode(propertyElement_);
    propertyElement_ = nullptr;
    for (ClassMap* map : {&exact_, &isA_}) {
        for (auto& entry : *map) entry.Value()->Release();
        map->Clear();
    }
}

void FbxCriterionCache::EmptyNodeMap(NodeMap& map) noexcept {
    for (auto& entry : map) {
        entry.Key()->Release();
        entry.Value()->Release();
    }
    map.Clear();
}

void FbxCriterionCache::EmptyPairMap(PairMap& map) noexcept {
    for (auto& entry : map) {
        EmptyNodeMap(*entry.Value());
        FbxDelete(entry.Value());
        entry.Key()->Release();
    }
    map.Clear();
}

// The caller must have looked the key up and missed: only the entry's existence is checked here,
// not which node it holds. A new node comes with a count of 1, which becomes the map's until the
// cache is destroyed, and leaves with 2.
template <typename Map, typename Key>
const FbxQueryNode* FbxCriterionCache::Intern(Map& map, const Key& key,
                                              const FbxQueryNode* made) {
    if (made == nullptr) return nullptr;
    if (map.FindOrInsert(key, made).node == nullptr) {
        made->Release();
        return nullptr;
    }
    made->AddRef();
    return made;
}

const FbxQueryNode* FbxCriterionCache::IsA(const FbxClassInfo* classId) {
    if (const auto* found = isA_.Find(classId)) {
        found->Value()->AddRef();
        return found->Value();
    }
    return Intern(isA_, classId, FbxNew<FbxQueryIsA>(classId));
}

const FbxQueryNode* FbxCriterionCache::ClassEquals(const FbxClassInfo* classId) {
    if (const auto* found = exact_.Find(classId)) {
        found->Value()->AddRef();
        return found->Value();
    }
    return Intern(exact_, classId, FbxNew<FbxQueryClassEquals>(classId));
}

const FbxQueryNode* FbxCriterionCache::PropertyElement() {
    if (propertyElement_ == nullptr) {
        propertyElement_ = FbxNew<FbxQueryNode5>();
        if (propertyElement_ == nullptr) return nullptr;
    }
    propertyElement_->AddRef();
    return propertyElement_;
}

// Looks up the first operand, then the second, in the table of the operator. Asked for a and b
// twice, the first call makes a map for a with a node under b, and the second finds that node and
// adds a reference. Asking for b and a makes a separate node.
const FbxQueryNode* FbxCriterionCache::Binary(const FbxQueryNode* first,
                                              const FbxQueryNode* second, bool either) {
    // A criterion that could not be made cannot be combined.
    if (first == nullptr || second == nullptr) return nullptr;
    PairMap& outer = either ? or_ : and_;
    NodeMap* inner = nullptr;
    if (const auto* found = outer.Find(first)) {
        inner = found->Value();
        if (const auto* node = inner->Find(second)) {
            node->Value()->AddRef();
            return node->Value();
        }
    } else {
        inner = FbxNew<NodeMap>();
        if (inner == nullptr) return nullptr;
        if (outer.FindOrInsert(first, inner).node == nullptr) {
            FbxDelete(inner);
            return nullptr;
        }
        first->AddRef();  // the outer entry's reference on its key
    }
    // If this fails after a new inner map was added, the empty map stays, its key held by the
    // reference above, and a later request can fill it.
    const FbxQueryNode* node = Intern(*inner, second, FbxNew<FbxQueryBinary>(first, second, either));
    if (node != nullptr) second->AddRef();  // the inner entry's reference on its key
    return node;
}

const FbxQueryNode* FbxCriterionCache::Not(const FbxQueryNode* operand) {
    if (operand == nullptr) return nullptr;
    if (const auto* found = not_.Find(operand)) {
        found->Value()->AddRef();
        return found->Value();
    }
    const FbxQueryNode* node = Intern(not_, operand, FbxNew<FbxQueryNot>(operand));
    if (node != nullptr) operand->AddRef();  // the entry's reference on its key
    return node;
}

}  // namespace rezida
