// The map from property id to record inside a property store. Its tree nodes
// come from blocks the map owns: a store makes a node for every property it
// declares or overrides, and thousands of objects each hold a few, so nodes
// are carved from blocks instead of being allocated one by one, after the
// first, which the map holds itself. Nodes of erased records are not reused;
// every block goes with the map.
#pragma once

#include <cstdint>

#include "foundation/containers/ordered_map.h"

namespace rezida {

class FbxLinkEntry;
class FbxPropertyDefinition;
class FbxValueSlot;

// The flags a record decides for one property: a bit set in the mask takes
// this record's value; a bit clear in the mask is inherited.
struct FbxPropertyFlagSet {
    // The 23 bits the property system keeps.
    static constexpr std::uint32_t kAllBits = 0x7FFFFF;

    std::uint32_t values = 0;
    std::uint32_t mask = 0;
};

// What one store holds for one id. Each part is a counted reference, null
// when the store relies on its parent's.
struct FbxPropertyRecord {
    FbxPropertyDefinition* definition = nullptr;
    FbxValueSlot* value = nullptr;
    FbxLinkEntry* link = nullptr;
    std::int32_t parentId = -1;
    FbxPropertyFlagSet flags;

    // No definition, value or link entry, and no flag decided here.
    bool IsEmpty() const noexcept {
        return definition == nullptr && value == nullptr && link == nullptr && flags.mask == 0;
    }
};

// Hands out node-sized slots from blocks. Most stores hold a handful of
// records (an object's connected root property and a few written values), so
// the first block is small; when the last block has no room a new one is
// added, of the requested count or of as many nodes as all blocks so far hold,
// whichever is larger: a store of many records makes few blocks.
class FbxPropertyNodePool {
public:
    static constexpr std::int64_t kFirstBlockNodes = 4;

    explicit FbxPropertyNodePool(std::size_t nodeSize) noexcept : nodeSize_(nodeSize) {}
    ~FbxPropertyNodePool() { Release(); }
    FbxPropertyNodePool(const FbxPropertyNodePool&) = delete;
    FbxPropertyNodePool& operator=(const FbxPropertyNodePool&) = delete;

    // Room for `count` nodes, uninitialised; null when memory runs out.
    void* Take(std::int64_t count);
    // Makes sure the next `count` nodes taken one by one come from one block;
    // false when memory runs out (nothing changes then).
    bool Reserve(std::int64_t count);
    // Frees every block.
    void Release() noexcept;

    std::int64_t NodesAllocated() const noexcept { return allocated_; }
    int BlockCount() const noexcept;

private:
    struct Block {
        Block* next;
        std::int64_t capacity;  // nodes
        std::int64_t used;      // nodes
    };
    static std::size_t HeaderSize() noexcept;

    std::size_t nodeSize_;
    Block* blocks_ = nullptr;  // newest first
    std::int64_t allocated_ = 0;
};

class FbxPropertyRecordMap {
public:
    class Node : public FbxTreeLinks {
    public:
        std::int32_t Key() const noexcept { return id_; }
        // The record lives in the node: a store's records cost no allocation
        // of their own, and stay where they are until the map clears.
        FbxPropertyRecord* Value() const noexcept { return &record_; }
        Node* Left() const noexcept { return static_cast<Node*>(LeftLink()); }
        Node* Right() const noexcept { return static_cast<Node*>(RightLink()); }

    private:
        friend class FbxPropertyRecordMap;
        Node(std::int32_t id, const FbxPropertyRecord& record) noexcept
            : id_(id), record_(record) {}

        std::int32_t id_;
        mutable FbxPropertyRecord record_;
    };

    FbxPropertyRecordMap() noexcept : pool_(sizeof(Node)) {}
    ~FbxPropertyRecordMap() = default;
    FbxPropertyRecordMap(const FbxPropertyRecordMap&) = delete;
    FbxPropertyRecordMap& operator=(const FbxPropertyRecordMap&) = delete;

    int Count() const noexcept { return count_; }
    Node* Root() const noexcept { return static_cast<Node*>(root_); }
    Node* First() const noexcept { return static_cast<Node*>(FbxTreeBalance::Leftmost(root_)); }
    // The node of the largest id; null when empty.
    Node* Last() const noexcept { return highest_; }
    static Node* Next(const Node* node) noexcept {
        return static_cast<Node*>(FbxTreeBalance::Successor(node));
    }
    Node* Find(std::int32_t id) const noexcept;
    // The node of the id, holding a copy of the given record when it is new;
    // an id already present keeps its record. Null when no node can be had.
    Node* FindOrInsert(std::int32_t id, const FbxPropertyRecord& record);
    // Unlinks the node; its slot, record included, stays in its block until
    // the map goes. The record's parts are the caller's to release.
    void Erase(Node* node) noexcept;
    // Forgets every node and frees the blocks.
    void Clear() noexcept;
    // Room for `count` more records taken in one block at most: a map about
    // to receive a known number of records (a class template taking over
    // what its first instance declared) then grows once. False when memory
    // runs out; the map works as before then.
    bool Reserve(int count);

    const FbxPropertyNodePool& Pool() const noexcept { return pool_; }

private:
    FbxTreeLinks* root_ = nullptr;
    // The node found or inserted last: a property is usually asked for
    // several times in a row (declared, then labelled, flagged and given its
    // default), and a tree walk costs a dozen steps in a large store.
    mutable Node* last_ = nullptr;
    // The node of the largest id: properties are declared in increasing id
    // order, so most inserts hang the new node right below it.
    Node* highest_ = nullptr;
    int count_ = 0;
    // Whether the node held by the map itself is in use (or was, by a record
    // erased since).
    bool firstTaken_ = false;
    FbxPropertyNodePool pool_;
    // The first node lives in the map: most stores hold a single record (an
    // object's connected root property), for which a block costs several
    // times the node.
    alignas(Node) unsigned char firstNode_[sizeof(Node)];
};

}  // namespace rezida
