/*
 * Hands out items of one size from large blocks that it gets from the memory hooks. Allocate
 * serves from the current chunk, taking a released item before carving a new one, and turns to
 * AddChunk when no chunk has anything left. Release finds an item's chunk by its address, which is
 * why the chunk table is kept in address order. The available count and the current index tie
 * these paths together: a current index of 0 or more names a chunk that still has room.
 */
#include "conversion/triangulator/chunk_pool.h"

#include <climits>
#include <cstdint>
#include <new>
#include <utility>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

struct FreeItem {
    FreeItem* next;
};

}  // namespace

// Each size is clamped against the members set before it, so the initialisers depend on the order
// of declaration. An item size of 20 becomes 24, and no chunk is smaller than one item.
FbxChunkPool::FbxChunkPool(std::size_t itemSize, std::size_t chunkSize,
                           std::size_t firstChunkSize) noexcept
    : itemSize_(itemSize < 8 ? 8 : (itemSize + 7) / 8 * 8),
      chunkSize_(chunkSize < itemSize_ ? itemSize_ : chunkSize),
      nextChunkSize_(firstChunkSize < itemSize_   ? itemSize_
                     : firstChunkSize > chunkSize_ ? chunkSize_
                                                   : firstChunkSize),
      firstChunkSize_(nextChunkSize_) {}

bool FbxChunkPool::AddChunk() noexcept {
    const std::size_t bytes = nextChunkSize_;
    const std::size_t items = bytes / itemSize_;
    // The item counts of a chunk and the chunk indexes are kept as int.
    if (items > INT_MAX || chunks_.Count() == INT_MAX) return false;
    void* block = FbxMemoryHooks::Allocate(bytes);
    if (block == nullptr) return false;
    const Chunk chunk{static_cast<char*>(block), bytes, nullptr, 0, static_cast<int>(items)};
    // The table stays sorted by base address for the search on release.
    int position = 0;
    int high = chunks_.Count();
    while (position < high) {
        const int middle = position + (high - position) / 2;
        if (reinterpret_cast<std::uintptr_t>(chunks_[middle].base) <
            reinterpret_cast<std::uintptr_t>(chunk.base)) {
            position = middle + 1;
        } else {
            high = middle;
        }
    }
    if (chunks_.InsertAt(position, chunk) < 0) {
        FbxMemoryHooks::Release(block);
        return false;
    }
    // Setting the index anew also matters because the insertion may have shifted the chunks behind
    // it.
    current_ = position;
    available_ += items;
    if (nextChunkSize_ < chunkSize_) {
        // Comparing with half the limit keeps the doubling from passing it or overflowing: with a
        // limit of 1000, 400 grows to 800 and 800 to 1000.
        nextChunkSize_ = nextChunkSize_ > chunkSize_ / 2 ? chunkSize_ : nextChunkSize_ * 2;
    }
    return true;
}

void* FbxChunkPool::Allocate() noexcept {
    if (available_ == 0) {
        if (!AddChunk()) return nullptr;
    } else if (current_ < 0) {
        // Some chunk has room here, since the available count is the sum of what all chunks can
        // still give.
        for (int i = 0; i < chunks_.Count(); ++i) {
            if (HasRoom(chunks_[i])) {
                current_ = i;
                break;
            }
        }
    }
    Chunk& chunk = chunks_[current_];
    void* item;
    if (chunk.freeHead != nullptr) {
        auto* head = static_cast<FreeItem*>(chunk.freeHead);
        chunk.freeHead = head->next;
        head->~FreeItem();
        item = head;
    } else {
        item = chunk.base + static_cast<std::size_t>(chunk.carved) * itemSize_;
        ++chunk.carved;
    }
    --available_;
    // A full chunk must not stay current, as the next request takes from the current chunk without
    // checking it.
    if (!HasRoom(chunk)) current_ = -1;
    return item;
}

// Chunks do not overlap, so their ends rise in the same order as their bases. The result may be
// the chunk count, or a chunk that begins above the item, so the caller checks both.
int FbxChunkPool::ChunkHolding(const void* item) const noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(item);
    // The first chunk whose end lies above the item.
    int low = 0;
    int high = chunks_.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const Chunk& chunk = chunks_[middle];
        if (reinterpret_cast<std::uintptr_t>(chunk.base) + chunk.bytes <= address) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void FbxChunkPool::Release(void* item) noexcept {
    if (item == nullptr) return;
    // The current chunk is tried first, which often saves the search.
    int index = current_;
    if (index >= 0) {
        const Chunk& chunk = chunks_[index];
        const auto address = reinterpret_cast<std::uintptr_t>(item);
        const auto base = reinterpret_cast<std::uintptr_t>(chunk.base);
        if (address < base || address >= base + chunk.bytes) index = -1;
    }
    if (index < 0) index = ChunkHolding(item);
    if (index >= chunks_.Count()) return;  // not an item of this pool
    Chunk& chunk = chunks_[index];
    if (reinterpret_cast<std::uintptr_t>(item) < reinterpret_cast<std::uintptr_t>(chunk.base)) {
        return;
    }
    // The link is written over the item's first bytes, so its old content is lost from here on.
    chunk.freeHead = ::new (item) FreeItem{static_cast<FreeItem*>(chunk.freeHead)};
    ++available_;
    if (current_ < 0) current_ = index;
}

void FbxChunkPool::Clear() noexcept {
    for (int i = 0; i < chunks_.Count(); ++i) FbxMemoryHooks::Release(chunks_[i].base);
    chunks_.Release();
    current_ = -1;
    available_ = 0;
    // Growth starts over, so a cleared pool begins with a small chunk again.
    nextChunkSize_ = firstChunkSize_;
}

void FbxChunkPool::Swap(FbxChunkPool& other) noexcept {
    std::swap(itemSize_, other.itemSize_);
    std::swap(chunkSize_, other.chunkSize_);
    std::swap(nextChunkSize_, other.nextChunkSize_);
    std::swap(firstChunkSize_, other.firstChunkSize_);
    std::swap(available_, other.available_);
    std::swap(current_, other.current_);
    chunks_.Swap(other.chunks_);
}

}  // namespace rezida
