// The ordered tree of the triangulator: a red-black tree whose node layout
// and key and value handling are described at run time by a traits table, so
// that one implementation serves maps and sets of any plain key and value.
// The balancing is the foundation's; this adds the node layout, a free list
// that lets a cleared tree refill without allocating, and the multimap and
// hinted insertions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "foundation/containers/ordered_map.h"

namespace rezida {

// How the nodes of one kind of tree are laid out and how their keys and
// values are made. A node starts with its links; the key sits at
// `keyOffset`, the value at `valueOffset` (equal to `nodeSize` for a set).
// A missing construction or destruction function is skipped.
struct FbxRbTreeTraits {
    int nodeSize;
    int keyOffset;
    int valueOffset;
    bool (*keyLess)(const void* a, const void* b);
    void (*constructKey)(void* key, const void* from);
    void (*constructValue)(void* value, const void* from);
    void (*constructDefaultValue)(void* value);
    void (*destroyKey)(void* key);
    void (*destroyValue)(void* value);
};

using FbxRbTreeNode = FbxTreeLinks;

class FbxRbTree {
public:
    struct InsertResult {
        FbxRbTreeNode* node;  // null when the node could not be had
        bool inserted;
    };

    explicit FbxRbTree(const FbxRbTreeTraits& traits) noexcept : traits_(&traits) {}
    ~FbxRbTree() {
        Clear();
        ReleaseFreeNodes();
    }
    FbxRbTree(const FbxRbTree&) = delete;
    FbxRbTree& operator=(const FbxRbTree&) = delete;

    const FbxRbTreeTraits& Traits() const noexcept { return *traits_; }
    int Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }

    // In-order positions; null stands for the end. The predecessor of the
    // end is the last node.
    FbxRbTreeNode* First() const noexcept { return leftmost_; }
    FbxRbTreeNode* Last() const noexcept { return rightmost_; }
    static FbxRbTreeNode* Successor(const FbxRbTreeNode* node) noexcept;
    FbxRbTreeNode* Predecessor(const FbxRbTreeNode* node) const noexcept;

    const void* KeyOf(const FbxRbTreeNode* node) const noexcept {
        return reinterpret_cast<const char*>(node) + traits_->keyOffset;
    }
    void* ValueOf(FbxRbTreeNode* node) const noexcept {
        return reinterpret_cast<char*>(node) + traits_->valueOffset;
    }

    // First node whose key is not less than `key` / greater than `key`.
    FbxRbTreeNode* LowerBound(const void* key) const noexcept { return Bound(key, false); }
    FbxRbTreeNode* UpperBound(const void* key) const noexcept { return Bound(key, true); }
    // The node of an equal key, or null.
    FbxRbTreeNode* Find(const void* key) const noexcept;
    int CountKey(const void* key) const noexcept;
    std::pair<FbxRbTreeNode*, FbxRbTreeNode*> EqualRange(const void* key) const noexcept;

    // The value of an equal key, or of a new node with a default value; null
    // when a new node could not be had.
    void* FindOrInsert(const void* key);
    // The node of an equal key (nothing changes), or a new node with the key
    // and `value` (default-made when null).
    InsertResult InsertUnique(const void* key, const void* value);
    // A new node after any equal keys; null when it could not be had.
    FbxRbTreeNode* InsertMulti(const void* key, const void* value);
    // Inserts next to `hint` (null: the end) when the order allows it there,
    // otherwise as InsertUnique; an equal key at the hint is returned as is.
    FbxRbTreeNode* InsertWithHint(FbxRbTreeNode* hint, const void* key, const void* value);

    // Removes a node; returns its successor.
    FbxRbTreeNode* Erase(FbxRbTreeNode* node) noexcept;
    FbxRbTreeNode* EraseRange(FbxRbTreeNode* first, FbxRbTreeNode* last) noexcept;
    int EraseKey(const void* key) noexcept;

    // Makes this tree (emptied first) a copy of `other`, which must have the
    // same traits. On failure the tree is left empty.
    [[nodiscard]] bool CopyFrom(const FbxRbTree& other);

    // Moves every node to the free list, for reuse by later insertions.
    void Clear() noexcept;
    // Gives the free list's nodes back to the memory hooks.
    void ReleaseFreeNodes() noexcept;
    int FreeNodeCount() const noexcept;

private:
    bool Less(const void* a, const void* b) const noexcept { return traits_->keyLess(a, b); }
    FbxRbTreeNode* Bound(const void* key, bool upper) const noexcept;
    // The parent a new key hangs under (null for an empty tree), equal keys
    // going right; `goLeft` tells the side.
    FbxRbTreeNode* InsertionPlace(const void* key, bool* goLeft) const noexcept;
    FbxRbTreeNode* MakeNode(const void* key, const void* value);
    void DisposeNode(FbxRbTreeNode* node) noexcept;
    FbxRbTreeNode* Attach(FbxRbTreeNode* parent, bool asLeft, const void* key,
                          const void* value);
    void ReleaseSubtree(FbxRbTreeNode* node) noexcept;

    struct FreeNode {
        FreeNode* next;
    };

    const FbxRbTreeTraits* traits_;
    FbxTreeLinks* root_ = nullptr;
    FbxRbTreeNode* leftmost_ = nullptr;
    FbxRbTreeNode* rightmost_ = nullptr;
    int count_ = 0;
    FreeNode* freeNodes_ = nullptr;
};

// Orders by `<`; pointers by their unsigned addresses.
template <typename K>
struct FbxRbTreeLess {
    bool operator()(const K& a, const K& b) const noexcept {
        if constexpr (std::is_pointer_v<K>) {
            return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
        } else {
            return a < b;
        }
    }
};

namespace rb_tree_detail {

constexpr int AlignUp(std::size_t offset, std::size_t alignment) {
    return static_cast<int>((offset + alignment - 1) / alignment * alignment);
}

template <typename K, typename V>
struct Layout {
    static constexpr int kKey = AlignUp(sizeof(FbxTreeLinks), alignof(K));
    static constexpr int kValue = AlignUp(kKey + sizeof(K), alignof(V));
    static constexpr int kSize = AlignUp(kValue + sizeof(V), alignof(std::max_align_t));
};
template <typename K>
struct Layout<K, void> {
    static constexpr int kKey = AlignUp(sizeof(FbxTreeLinks), alignof(K));
    static constexpr int kSize = AlignUp(kKey + sizeof(K), alignof(std::max_align_t));
    static constexpr int kValue = kSize;
};

}  // namespace rb_tree_detail

// The traits table of a tree of plain keys K and values V (a set when V is
// void), ordered by Less.
template <typename K, typename V, typename Less>
struct FbxRbTreeTraitsOf {
    static_assert(std::is_trivially_copyable_v<K>, "tree keys are plain data");
    using L = rb_tree_detail::Layout<K, V>;

    static bool KeyLess(const void* a, const void* b) {
        return Less{}(*static_cast<const K*>(a), *static_cast<const K*>(b));
    }
    static void ConstructKey(void* key, const void* from) {
        ::new (key) K(*static_cast<const K*>(from));
    }
    static void ConstructValue(void* value, const void* from) {
        if constexpr (!std::is_void_v<V>) ::new (value) V(*static_cast<const V*>(from));
    }
    static void ConstructDefaultValue(void* value) {
        if constexpr (!std::is_void_v<V>) ::new (value) V{};
    }

    static constexpr FbxRbTreeTraits kTable = {
        L::kSize, L::kKey, L::kValue, &KeyLess, &ConstructKey,
        std::is_void_v<V> ? nullptr : &ConstructValue,
        std::is_void_v<V> ? nullptr : &ConstructDefaultValue, nullptr, nullptr};
};

// A typed view of FbxRbTree for plain keys and values: a map from K to V, or
// a set of K when V is void.
template <typename K, typename V = void, typename Less = FbxRbTreeLess<K>>
class FbxRbTreeOf {
public:
    using Node = FbxRbTreeNode;

    FbxRbTreeOf() noexcept : tree_(FbxRbTreeTraitsOf<K, V, Less>::kTable) {}

    FbxRbTree& Tree() noexcept { return tree_; }
    const FbxRbTree& Tree() const noexcept { return tree_; }
    int Count() const noexcept { return tree_.Count(); }
    bool IsEmpty() const noexcept { return tree_.IsEmpty(); }
    Node* First() const noexcept { return tree_.First(); }
    static Node* Next(const Node* node) noexcept { return FbxRbTree::Successor(node); }

    const K& Key(const Node* node) const noexcept {
        return *static_cast<const K*>(tree_.KeyOf(node));
    }
    template <typename W = V>
    W& Value(Node* node) const noexcept requires(!std::is_void_v<W>) {
        return *static_cast<W*>(tree_.ValueOf(node));
    }

    Node* Find(const K& key) const noexcept { return tree_.Find(&key); }
    // The value of the key, made with the default value when new; null when
    // the node could not be had.
    template <typename W = V>
    W* FindOrInsert(const K& key) requires(!std::is_void_v<W>) {
        return static_cast<W*>(tree_.FindOrInsert(&key));
    }
    // The set's insertion: the node of the key, null when it could not be
    // had.
    Node* Insert(const K& key) { return tree_.InsertUnique(&key, nullptr).node; }
    template <typename W = V>
    FbxRbTree::InsertResult Insert(const K& key, const W& value) requires(!std::is_void_v<W>) {
        return tree_.InsertUnique(&key, &value);
    }
    Node* Erase(Node* node) noexcept { return tree_.Erase(node); }
    void Clear() noexcept { tree_.Clear(); }

private:
    FbxRbTree tree_;
};

}  // namespace rezida
