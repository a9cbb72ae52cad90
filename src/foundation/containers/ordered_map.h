// The library's balanced-tree map and set: a red-black tree whose nodes come
// one by one from the memory hooks.
#pragma once

#include <climits>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"

namespace rezida {

// The links and colour of a tree node. The balancing works on these alone, so
// one copy of it serves every key and value type.
class FbxTreeLinks {
public:
    FbxTreeLinks* ParentLink() const noexcept { return parent_; }
    FbxTreeLinks* LeftLink() const noexcept { return child_[0]; }
    FbxTreeLinks* RightLink() const noexcept { return child_[1]; }
    bool IsBlack() const noexcept { return black_; }
    bool IsRed() const noexcept { return !black_; }

private:
    friend class FbxTreeBalance;

    FbxTreeLinks* parent_ = nullptr;
    // Left and right by index, so that each balancing case is written once
    // for a side and its mirror.
    FbxTreeLinks* child_[2] = {nullptr, nullptr};
    bool black_ = false;  // new nodes are red
};

// The red-black algorithms over the links.
class FbxTreeBalance {
public:
    // Hangs `node` under `parent` (as its left or right child; the root when
    // `parent` is null) and restores the red-black properties.
    static void LinkAndRebalance(FbxTreeLinks*& root, FbxTreeLinks* parent, bool asLeft,
                                 FbxTreeLinks* node) noexcept;

    // Unlinks `node`, restoring the red-black properties, and clears its
    // links. Every other node stays where it is in memory, so pointers to
    // other nodes remain valid.
    static void Unlink(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept;

    // In-order walk: the leftmost node of a subtree (null for null) and the
    // successor of a node (null after the last).
    static FbxTreeLinks* Leftmost(FbxTreeLinks* node) noexcept;
    static FbxTreeLinks* Successor(const FbxTreeLinks* node) noexcept;

private:
    static void Rotate(FbxTreeLinks*& root, FbxTreeLinks* node, int side) noexcept;
    static void Replace(FbxTreeLinks*& root, FbxTreeLinks* node, FbxTreeLinks* with) noexcept;
    static void RebalanceInsert(FbxTreeLinks*& root, FbxTreeLinks* node) noexcept;
    static void RebalanceErase(FbxTreeLinks*& root, FbxTreeLinks* node,
                               FbxTreeLinks* parent) noexcept;
};

// Three-way order of map keys: negative when `a` sorts before `b`. Pointers
// compare as unsigned addresses; other types through their `<`, which for
// std::pair compares the first members, then the second.
template <typename K>
struct FbxKeyOrder {
    template <typename Lookup>
    int operator()(const K& a, const Lookup& b) const noexcept {
        if constexpr (std::is_pointer_v<K>) {
            const auto x = reinterpret_cast<std::uintptr_t>(a);
            const auto y = reinterpret_cast<std::uintptr_t>(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        } else {
            return a < b ? -1 : (b < a ? 1 : 0);
        }
    }
};

// How a key or value is copied into a new node. Plain types copy by
// assignment; a type whose copy needs memory specialises this so a failed
// copy reports false instead of storing a broken value.
template <typename T>
struct FbxStoredCopy {
    template <typename Source>
    static bool Assign(T& target, const Source& source) {
        target = source;
        return true;
    }
};

namespace ordered_map_detail {

template <typename K, typename V>
struct Entry {
    K key{};
    V value{};
};
template <typename K>
struct Entry<K, void> {
    K key{};
};

}  // namespace ordered_map_detail

// A node of a map (key and value) or of a set (key alone, V = void).
template <typename K, typename V>
class FbxOrderedMapNode : public FbxTreeLinks {
public:
    const K& Key() const noexcept { return entry_.key; }
    auto& Value() noexcept requires(!std::is_void_v<V>) { return entry_.value; }
    const auto& Value() const noexcept requires(!std::is_void_v<V>) { return entry_.value; }

    FbxOrderedMapNode* Parent() const noexcept { return Cast(ParentLink()); }
    FbxOrderedMapNode* Left() const noexcept { return Cast(LeftLink()); }
    FbxOrderedMapNode* Right() const noexcept { return Cast(RightLink()); }

private:
    template <typename, typename, typename>
    friend class FbxOrderedMap;

    static FbxOrderedMapNode* Cast(FbxTreeLinks* links) noexcept {
        return static_cast<FbxOrderedMapNode*>(links);
    }

    ordered_map_detail::Entry<K, V> entry_;
};

// A red-black tree map from K to V, or a set of K when V is void. `Order` is
// a three-way comparison (see FbxKeyOrder); lookups accept any type the order
// compares with a K, so a text-keyed map can be searched with a plain text.
// Keys and values are stored by copy and belong to their node: an owned value
// is destroyed with the node. An equal key is found, never inserted twice.
template <typename K, typename V, typename Order = FbxKeyOrder<K>>
class FbxOrderedMap {
public:
    using Node = FbxOrderedMapNode<K, V>;
    using KeyOrder = Order;

    struct InsertResult {
        Node* node;     // null when the insertion failed
        bool inserted;  // false for a key already present (or a failure)
    };

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Node*, Node*>;
        using reference = std::conditional_t<Const, const Node&, Node&>;

        Iterator() noexcept = default;
        explicit Iterator(Node* node) noexcept : node_(node) {}
        reference operator*() const noexcept { return *node_; }
        pointer operator->() const noexcept { return node_; }
        Iterator& operator++() noexcept {
            node_ = Next(node_);
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const noexcept = default;

    private:
        Node* node_ = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    FbxOrderedMap() noexcept = default;
    ~FbxOrderedMap() { Clear(); }

    // Copying needs allocations that could fail; moving never allocates.
    FbxOrderedMap(const FbxOrderedMap&) = delete;
    FbxOrderedMap& operator=(const FbxOrderedMap&) = delete;
    FbxOrderedMap(FbxOrderedMap&& other) noexcept { Swap(other); }
    FbxOrderedMap& operator=(FbxOrderedMap&& other) noexcept {
        if (this != &other) {
            Clear();
            Swap(other);
        }
        return *this;
    }
    void Swap(FbxOrderedMap& other) noexcept {
        std::swap(root_, other.root_);
        std::swap(count_, other.count_);
    }

    int Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    Node* Root() const noexcept { return Node::Cast(root_); }

    // In-order walk: the node of the smallest key, then each successor.
    Node* First() const noexcept { return Node::Cast(FbxTreeBalance::Leftmost(root_)); }
    static Node* Next(const Node* node) noexcept {
        return Node::Cast(FbxTreeBalance::Successor(node));
    }
    iterator begin() noexcept { return iterator(First()); }
    iterator end() noexcept { return iterator(); }
    const_iterator begin() const noexcept { return const_iterator(First()); }
    const_iterator end() const noexcept { return const_iterator(); }

    template <typename Lookup>
    Node* Find(const Lookup& key) const {
        FbxTreeLinks* link = root_;
        while (link != nullptr) {
            const int order = order_(Node::Cast(link)->Key(), key);
            if (order == 0) return Node::Cast(link);
            link = order < 0 ? link->RightLink() : link->LeftLink();
        }
        return nullptr;
    }

    // Returns the node of an equal key (its value left as it was) or inserts
    // a node holding copies of the key and the value. When the node or a copy
    // cannot be had, returns a null node and leaves the map unchanged.
    template <typename Lookup, typename Source>
    InsertResult FindOrInsert(const Lookup& key, const Source& value) requires(!std::is_void_v<V>) {
        return FindOrInsertWith(key, [&value](Node& node) {
            return FbxStoredCopy<V>::Assign(node.entry_.value, value);
        });
    }
    // The set's insertion; in a map the new value is value-initialised.
    template <typename Lookup>
    InsertResult FindOrInsert(const Lookup& key) {
        return FindOrInsertWith(key, [](Node&) { return true; });
    }

    // Removes a node of this map, destroying what it owns; returns its
    // successor so that a walk can go on.
    Node* Erase(Node* node) noexcept {
        Node* next = Next(node);
        FbxTreeBalance::Unlink(root_, node);
        --count_;
        FbxDelete(node);
        return next;
    }
    template <typename Lookup>
    bool EraseKey(const Lookup& key) {
        Node* node = Find(key);
        if (node == nullptr) return false;
        Erase(node);
        return true;
    }

    // Frees every node with what it owns.
    void Clear() noexcept {
        FreeSubtree(Root());
        root_ = nullptr;
        count_ = 0;
    }

private:
    template <typename Lookup, typename FillValue>
    InsertResult FindOrInsertWith(const Lookup& key, FillValue fillValue) {
        FbxTreeLinks* parent = nullptr;
        int order = 0;
        for (FbxTreeLinks* link = root_; link != nullptr;) {
            order = order_(Node::Cast(link)->Key(), key);
            if (order == 0) return {Node::Cast(link), false};
            parent = link;
            link = order < 0 ? link->RightLink() : link->LeftLink();
        }
        if (count_ == INT_MAX) return {nullptr, false};
        Node* node = FbxNew<Node>();
        if (node == nullptr) return {nullptr, false};
        if (!FbxStoredCopy<K>::Assign(node->entry_.key, key) || !fillValue(*node)) {
            FbxDelete(node);
            return {nullptr, false};
        }
        ++count_;
        FbxTreeBalance::LinkAndRebalance(root_, parent, order > 0, node);
        return {node, true};
    }

    // Post-order; the depth of a red-black tree is at most twice the
    // logarithm of its count, so the recursion stays shallow.
    static void FreeSubtree(Node* node) noexcept {
        if (node == nullptr) return;
        FreeSubtree(node->Left());
        FreeSubtree(node->Right());
        FbxDelete(node);
    }

    FbxTreeLinks* root_ = nullptr;
    int count_ = 0;
    [[no_unique_address]] Order order_{};
};

template <typename K, typename Order = FbxKeyOrder<K>>
using FbxOrderedSet = FbxOrderedMap<K, void, Order>;

// Text keys and values: copying a text needs memory, so a copy that cannot be
// made fails the insertion instead of storing an empty text.
template <>
struct FbxStoredCopy<FbxCharString> {
    static bool Assign(FbxCharString& target, const FbxCharString& source) {
        return target.Assign(source);
    }
    static bool Assign(FbxCharString& target, const char* source) {
        return target.AssignText(source);
    }
};

// Byte-wise order of texts (unsigned bytes; a null text reads as "").
struct FbxTextOrder {
    int operator()(const FbxCharString& a, const FbxCharString& b) const noexcept {
        return a.CompareText(b.Text());
    }
    int operator()(const FbxCharString& a, const char* b) const noexcept {
        return a.CompareText(b);
    }
};

template <typename V>
using FbxTextMap = FbxOrderedMap<FbxCharString, V, FbxTextOrder>;

// A key of two texts, and the same two texts borrowed for a lookup.
struct FbxTextPair {
    FbxCharString first;
    FbxCharString second;
};
struct FbxTextPairView {
    const char* first;
    const char* second;
};

template <>
struct FbxStoredCopy<FbxTextPair> {
    static bool Assign(FbxTextPair& target, const FbxTextPair& source) {
        return target.first.Assign(source.first) && target.second.Assign(source.second);
    }
    static bool Assign(FbxTextPair& target, const FbxTextPairView& source) {
        return target.first.AssignText(source.first) && target.second.AssignText(source.second);
    }
};

// Orders text pairs by the second text, then by the first, both byte-wise.
struct FbxTextPairOrder {
    int operator()(const FbxTextPair& a, const FbxTextPairView& b) const noexcept {
        const int order = a.second.CompareText(b.second);
        return order != 0 ? order : a.first.CompareText(b.first);
    }
    int operator()(const FbxTextPair& a, const FbxTextPair& b) const noexcept {
        return (*this)(a, FbxTextPairView{b.first.Text(), b.second.Text()});
    }
};

template <typename V>
using FbxTextPairMap = FbxOrderedMap<FbxTextPair, V, FbxTextPairOrder>;

}  // namespace rezida
