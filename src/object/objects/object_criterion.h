// Criteria on the ends of connections: is-a class, exact class, "a property,
// not an object", and their and, or and not. Every count and fetch of
// connected objects passes one, and each link point keeps a filtered view per
// distinct criterion, so equal requests are interned: a process-wide cache
// hands out shared, reference-counted nodes, and asking twice for is-a FbxNode
// gives the same node.
#pragma once

#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "object/properties/link_point.h"

namespace rezida {

class FbxClassInfo;
class FbxPropertyRef;
class FbxQueryNode;

// The filter face that link point views hold: a counted reference to a
// criterion. The base face has no criterion and accepts nothing.
class FbxQueryHolderBase : public FbxLinkFilter {
public:
    virtual ~FbxQueryHolderBase() = default;
    // Takes a reference; gives the face to keep.
    const FbxQueryHolderBase* Reference() const override;
    // Drops the reference taken by Reference.
    void Release() const override;
    // The kind code of the criterion; 0 for the base face.
    virtual std::int32_t Kind() const;
    // The criterion's test of the property a link point belongs to; false
    // for a link point without an owner (a view).
    bool Test(const FbxLinkPoint* point) const override;
    // The same; the connection type does not change the answer.
    bool TestTyped(const FbxLinkPoint* point, std::int32_t type) const override;
    // True when both faces have the same kind and equal criteria.
    bool Equals(const FbxLinkFilter* other) const override;
    // The criterion behind the face; null for the base face.
    virtual const FbxQueryNode* Node() const;

    FbxQueryHolderBase() = default;
    FbxQueryHolderBase(const FbxQueryHolderBase&) = delete;
    FbxQueryHolderBase& operator=(const FbxQueryHolderBase&) = delete;
};

// The face of a criterion node.
class FbxQueryHolder final : public FbxQueryHolderBase {
public:
    explicit FbxQueryHolder(const FbxQueryNode* node) noexcept : node_(node) {}
    const FbxQueryHolderBase* Reference() const override;
    void Release() const override;
    std::int32_t Kind() const override;
    bool Test(const FbxLinkPoint* point) const override;
    bool TestTyped(const FbxLinkPoint* point, std::int32_t type) const override;
    bool Equals(const FbxLinkFilter* other) const override;
    const FbxQueryNode* Node() const override { return node_; }

private:
    const FbxQueryNode* node_;
};

// A shared criterion node, freed through the memory hooks when its last
// reference goes. References are not atomic: criteria are used on the thread
// that drives the object managers.
class FbxQueryNode {
public:
    enum : std::int32_t {
        kKindBase = 0x14000000,
        kKindBinary = 0x14000001,
        kKindNot = 0x14000002,
        kKindIsA = 0x14000003,
        kKindClassEquals = 0x14000004,
        kKindPropertyElement = 0x14000005,
    };

    virtual std::int32_t Kind() const;
    // Whether the property (one end of a connection) passes.
    virtual bool Test(const FbxPropertyRef& property) const;
    // Structural equality with a node of the same kind.
    virtual bool Equals(const FbxQueryNode& other) const;
    virtual ~FbxQueryNode() = default;

    FbxQueryNode(const FbxQueryNode&) = delete;
    FbxQueryNode& operator=(const FbxQueryNode&) = delete;

    void AddRef() const noexcept { ++references_; }
    // At zero the node is destroyed, releasing its operands.
    void Release() const noexcept;
    int ReferenceCount() const noexcept { return references_; }
    const FbxQueryHolder& Face() const noexcept { return face_; }

    // True for the same node, or two nodes of one kind that are equal.
    static bool Same(const FbxQueryNode* a, const FbxQueryNode* b);

protected:
    FbxQueryNode() noexcept = default;

private:
    FbxQueryHolder face_{this};
    mutable int references_ = 1;
};

// Both (or-flag 0) or either (or-flag 1) of two criteria, the first tested
// first.
class FbxQueryBinary final : public FbxQueryNode {
public:
    FbxQueryBinary(const FbxQueryNode* first, const FbxQueryNode* second, bool either) noexcept;
    ~FbxQueryBinary() override;
    std::int32_t Kind() const override { return kKindBinary; }
    bool Test(const FbxPropertyRef& property) const override;
    bool Equals(const FbxQueryNode& other) const override;

private:
    const FbxQueryNode* first_;
    const FbxQueryNode* second_;
    std::int32_t either_;
};

class FbxQueryNot final : public FbxQueryNode {
public:
    explicit FbxQueryNot(const FbxQueryNode* operand) noexcept;
    ~FbxQueryNot() override;
    std::int32_t Kind() const override { return kKindNot; }
    bool Test(const FbxPropertyRef& property) const override;
    bool Equals(const FbxQueryNode& other) const override;

private:
    const FbxQueryNode* operand_;
};

// The root property of an object whose class is the class or derives from it.
class FbxQueryIsA final : public FbxQueryNode {
public:
    explicit FbxQueryIsA(const FbxClassInfo* classId) noexcept : classId_(classId) {}
    std::int32_t Kind() const override { return kKindIsA; }
    bool Test(const FbxPropertyRef& property) const override;
    bool Equals(const FbxQueryNode& other) const override;

private:
    const FbxClassInfo* classId_;
};

// The root property of an object of exactly the class.
class FbxQueryClassEquals final : public FbxQueryNode {
public:
    explicit FbxQueryClassEquals(const FbxClassInfo* classId) noexcept : classId_(classId) {}
    std::int32_t Kind() const override { return kKindClassEquals; }
    bool Test(const FbxPropertyRef& property) const override;
    bool Equals(const FbxQueryNode& other) const override;

private:
    const FbxClassInfo* classId_;
};

// Anything but an object's root property: the properties of objects, and a
// handle without a store.
class FbxQueryNode5 final : public FbxQueryNode {
public:
    std::int32_t Kind() const override { return kKindPropertyElement; }
    bool Test(const FbxPropertyRef& property) const override;
    bool Equals(const FbxQueryNode& other) const override;
};

// A handle to a shared criterion node holding one reference of its own; null
// (no criterion) selects everything where a criterion is asked for, and is
// what the constructors give when memory runs out.
class FbxObjectCriterion {
public:
    FbxObjectCriterion() noexcept = default;
    FbxObjectCriterion(const FbxObjectCriterion& other) noexcept;
    FbxObjectCriterion(FbxObjectCriterion&& other) noexcept : node_(other.node_) {
        other.node_ = nullptr;
    }
    FbxObjectCriterion& operator=(const FbxObjectCriterion& other) noexcept;
    FbxObjectCriterion& operator=(FbxObjectCriterion&& other) noexcept;
    ~FbxObjectCriterion() { Release(); }

    static FbxObjectCriterion ClassIsA(const FbxClassInfo* classId);
    static FbxObjectCriterion ClassExact(const FbxClassInfo* classId);
    static FbxObjectCriterion IsPropertyElement();
    static FbxObjectCriterion BothOf(const FbxObjectCriterion& first,
                                     const FbxObjectCriterion& second);
    static FbxObjectCriterion EitherOf(const FbxObjectCriterion& first,
                                       const FbxObjectCriterion& second);
    static FbxObjectCriterion Negation(const FbxObjectCriterion& criterion);

    static FbxObjectCriterion Copy(const FbxObjectCriterion& other) noexcept { return other; }
    void Assign(const FbxObjectCriterion& other) noexcept { *this = other; }
    // Drops the handle's reference; the handle becomes null.
    void Release() noexcept;

    const FbxQueryNode* Node() const noexcept { return node_; }
    bool IsNull() const noexcept { return node_ == nullptr; }

private:
    // Takes over one reference the caller holds.
    explicit FbxObjectCriterion(const FbxQueryNode* adopted) noexcept : node_(adopted) {}

    const FbxQueryNode* node_ = nullptr;
};

// The process-wide intern table of criterion nodes, made on the first
// request and destroyed by the last object manager.
class FbxCriterionCache {
public:
    // The cache, made when there is none; null when it cannot be allocated.
    static FbxCriterionCache* Instance();
    // Releases every reference the cache holds and forgets it. Nodes still
    // held elsewhere live on until those references go.
    static void Destroy() noexcept;
    static bool Exists() noexcept;

    // The interned node for the request with one reference for the caller;
    // null when memory runs out.
    const FbxQueryNode* IsA(const FbxClassInfo* classId);
    const FbxQueryNode* ClassEquals(const FbxClassInfo* classId);
    const FbxQueryNode* PropertyElement();
    const FbxQueryNode* Binary(const FbxQueryNode* first, const FbxQueryNode* second,
                               bool either);
    const FbxQueryNode* Not(const FbxQueryNode* operand);

    FbxCriterionCache() = default;
    ~FbxCriterionCache();
    FbxCriterionCache(const FbxCriterionCache&) = delete;
    FbxCriterionCache& operator=(const FbxCriterionCache&) = delete;

private:
    using ClassMap = FbxOrderedMap<const FbxClassInfo*, const FbxQueryNode*>;
    using NodeMap = FbxOrderedMap<const FbxQueryNode*, const FbxQueryNode*>;
    // First operand to the map from second operand to the node.
    using PairMap = FbxOrderedMap<const FbxQueryNode*, NodeMap*>;

    // Interns a new node under its key; the map's entry holds the node's
    // first reference. Gives the node with one more reference, or null (the
    // node destroyed) when the entry cannot be made.
    template <typename Map, typename Key>
    static const FbxQueryNode* Intern(Map& map, const Key& key, const FbxQueryNode* made);
    static void EmptyPairMap(PairMap& map) noexcept;
    static void EmptyNodeMap(NodeMap& map) noexcept;

    // Every node in a map carries one reference held by the cache, and every
    // node used as a key of the binary or negation maps one more, held by
    // its entry.
    ClassMap isA_;
    ClassMap exact_;
    const FbxQueryNode* propertyElement_ = nullptr;
    PairMap and_;
    PairMap or_;
    NodeMap not_;
};

}  // namespace rezida
