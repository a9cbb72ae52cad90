// Fixed-size items carved from large chunks, so that the many small records
// of a triangulation cost one allocation per chunk.
#pragma once

#include <cstddef>

#include "foundation/containers/dyn_array.h"

namespace rezida {

// Items are carved in address order from each chunk and come back to their
// chunk's free list (last released, first reused); chunks are freed only by
// Clear. The first chunk is small and each further one doubles up to the
// largest chunk size, so a pool that serves a handful of records does not
// hold a megabyte.
class FbxChunkPool {
public:
    // Items of `itemSize` bytes (raised to at least 8 and to a multiple of 8,
    // so that every item is aligned for pointers and doubles); chunks of
    // `firstChunkSize` bytes growing to `chunkSize`.
    FbxChunkPool(std::size_t itemSize, std::size_t chunkSize, std::size_t firstChunkSize) noexcept;
    explicit FbxChunkPool(std::size_t itemSize, std::size_t chunkSize = 1048576) noexcept
        : FbxChunkPool(itemSize, chunkSize, chunkSize) {}
    ~FbxChunkPool() { Clear(); }
    FbxChunkPool(const FbxChunkPool&) = delete;
    FbxChunkPool& operator=(const FbxChunkPool&) = delete;

    // An item, or null when a new chunk could not be had. Its bytes are not
    // initialised.
    void* Allocate() noexcept;
    // Gives an item of this pool back to its chunk.
    void Release(void* item) noexcept;
    // Frees every chunk.
    void Clear() noexcept;
    void Swap(FbxChunkPool& other) noexcept;

    std::size_t ItemSize() const noexcept { return itemSize_; }
    std::size_t Available() const noexcept { return available_; }
    int ChunkCount() const noexcept { return chunks_.Count(); }

private:
    struct Chunk {
        char* base;
        std::size_t bytes;
        void* freeHead;  // a free item's first bytes point to the next one
        int carved;      // items ever carved from the chunk
        int capacity;    // items the chunk holds
    };
    bool AddChunk() noexcept;
    bool HasRoom(const Chunk& chunk) const noexcept {
        return chunk.freeHead != nullptr || chunk.carved < chunk.capacity;
    }
    int ChunkHolding(const void* item) const noexcept;

    std::size_t itemSize_;
    std::size_t chunkSize_;
    std::size_t nextChunkSize_;
    std::size_t firstChunkSize_;
    std::size_t available_ = 0;
    int current_ = -1;  // chunk serving the next request, -1 for none
    FbxDynArray<Chunk> chunks_;  // sorted by base address
};

}  // namespace rezida
