/*
 * Carves map nodes out of growing blocks and keeps them in a balanced tree ordered by id. An
 * insert takes the slot inside the map first and asks the pool only after that, then links the
 * node and updates two shortcuts, the last node used and the highest one. Erasing unlinks a node
 * but frees no memory; only a clear or the end of the map does.
 */
#include "object/properties/property_record_map.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

std::size_t FbxPropertyNodePool::HeaderSize() noexcept {
    constexpr std::size_t align = alignof(std::max_align_t);
    // Rounds up so the first node after the header is aligned: a 24-byte header with 16-byte
    // alignment takes (24 + 15) / 16 * 16 = 32 bytes.
    return (sizeof(Block) + align - 1) / align * align;
}

bool FbxPropertyNodePool::Reserve(std::int64_t count) {
    if (count <= 0) return true;
    // Only the newest block counts; room left in older ones is not used again.
    if (blocks_ != nullptr && blocks_->capacity - blocks_->used >= count) return true;
    // A block of exactly the room asked for, taken now and handed out node
    // by node afterwards.
    if (Take(count) == nullptr) return false;
    // Take has advanced the count, so the slots go back for later calls to hand out.
    blocks_->used -= count;
    return true;
}

void* FbxPropertyNodePool::Take(std::int64_t count) {
    if (count <= 0 || nodeSize_ == 0) return nullptr;
    if (blocks_ == nullptr || blocks_->capacity - blocks_->used < count) {
        // Taking nodes singly gives blocks of 4, 4, 8 and 16, so the total doubles from the second
        // block on.
        const std::int64_t capacity =
            std::max({count, allocated_, kFirstBlockNodes});
        const std::int64_t limit =
            static_cast<std::int64_t>((SIZE_MAX - HeaderSize()) / nodeSize_);
        // Keeps the byte count below from wrapping around.
        if (capacity > limit) return nullptr;
        void* memory = FbxMemoryHooks::Allocate(HeaderSize() +
                                                static_cast<std::size_t>(capacity) * nodeSize_);
        if (memory == nullptr) return nullptr;
        blocks_ = ::new (memory) Block{blocks_, capacity, 0};
        allocated_ += capacity;
    }
    unsigned char* base = reinterpret_cast<unsigned char*>(blocks_) + HeaderSize();
    void* slot = base + static_cast<std::size_t>(blocks_->used) * nodeSize_;
    blocks_->used += count;
    return slot;
}

void FbxPropertyNodePool::Release() noexcept {
    while (blocks_ != nullptr) {
        // The link lives in the block about to be freed, so it is read first.
        Block* next = blocks_->next;
        FbxMemoryHooks::Release(blocks_);
        blocks_ = next;
    }
    allocated_ = 0;
}

int FbxPropertyNodePool::BlockCount() const noexcept {
    int count = 0;
    for (const Block* block = blocks_; block != nullptr; block = block->next) ++count;
    return count;
}

FbxPropertyRecordMap::Node* FbxPropertyRecordMap::Find(std::int32_t id) const noexcept {
    if (last_ != nullptr && last_->Key() == id) return last_;
    Node* node = Root();
    while (node != nullptr && node->Key() != id) {
        node = id < node->Key() ? node->Left() : node->Right();
    }
    if (node != nullptr) last_ = node;
    return node;
}

FbxPropertyRecordMap::Node* FbxPropertyRecordMap::FindOrInsert(std::int32_t id,
                                                               const FbxPropertyRecord& record) {
    if (last_ != nullptr && last_->Key() == id) return last_;
    Node* parent = nullptr;
    bool asLeft = false;
    // An id equal to the highest takes the walk, which finds it.
    if (highest_ != nullptr && id > highest_->Key()) {
        // The largest node has no right child: a larger id goes there.
        parent = highest_;
    } else {
        for (Node* node = Root(); node != nullptr;) {
            if (node->Key() == id) return last_ = node;
            parent = node;
            asLeft = id < node->Key();
            node = asLeft ? node->Left() : node->Right();
        }
    }
    void* slot = firstTaken_ ? pool_.Take(1) : firstNode_;
    if (slot == nullptr) return nullptr;
    firstTaken_ = true;
    Node* node = ::new (slot) Node(id, record);
    FbxTreeBalance::LinkAndRebalance(root_, parent, asLeft, node);
    ++count_;
    last_ = node;
    if (highest_ == nullptr || id > highest_->Key()) highest_ = node;
    return node;
}

void FbxPropertyRecordMap::Erase(Node* node) noexcept {
    FbxTreeBalance::Unlink(root_, node);
    if (node == last_) last_ = nullptr;
    if (node == highest_) {
        // The tree is already without the node, so its rightmost node is the new highest.
        highest_ = Root();
        while (highest_ != nullptr && highest_->Right() != nullptr) highest_ = highest_->Right();
    }
    --count_;
}

bool FbxPropertyRecordMap::Reserve(int count) {
    // The map's own slot serves one record: a count of 1 asks for 0 nodes and makes no block.
    return pool_.Reserve(firstTaken_ ? count : count - 1);
}

void FbxPropertyRecordMap::Clear() noexcept {
    // Nodes hold nothing to destroy (the records' parts are the store's to
    // release): their blocks go at once.
    root_ = nullptr;
    last_ = nullptr;
    highest_ = nullptr;
    count_ = 0;
    firstTaken_ = false;
    pool_.Release();
}

}  // namespace rezida
