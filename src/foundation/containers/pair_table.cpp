#include "foundation/containers/pair_table.h"

#include <strings.h>

#include <climits>
#include <cstring>

namespace rezida {

bool FbxPairTableStorage::MakeRoomForOne(std::size_t itemSize) noexcept {
    if (count_ < Capacity()) return true;
    // The block count doubles, so that a table filled item by item is copied
    // a bounded number of times per item (readers fill tables of every node
    // of a file). The capacity stays within an int, and its bytes within a
    // size_t.
    const int addedBlocks = blockCount_ > 0 ? blockCount_ : 1;
    if (addedBlocks > (INT_MAX - Capacity()) / blockSize_) return false;
    const int grownBlocks = blockCount_ + addedBlocks;
    const int grownCapacity = grownBlocks * blockSize_;
    if (static_cast<std::size_t>(grownCapacity) > static_cast<std::size_t>(-1) / itemSize) {
        return false;
    }
    void* block =
        FbxMemoryHooks::Reallocate(items_, static_cast<std::size_t>(grownCapacity) * itemSize);
    if (block == nullptr) return false;
    items_ = block;
    blockCount_ = grownBlocks;
    return true;
}

bool FbxPairTableStorage::CopyItemsFrom(const FbxPairTableStorage& other,
                                        std::size_t itemSize) noexcept {
    ReleaseItems();
    const std::size_t capacity = static_cast<std::size_t>(other.Capacity());
    if (capacity != 0) {
        items_ = FbxMemoryHooks::Allocate(capacity * itemSize);
        if (items_ == nullptr) return false;
        std::memcpy(items_, other.items_, static_cast<std::size_t>(other.count_) * itemSize);
    }
    count_ = other.count_;
    blockCount_ = other.blockCount_;
    blockSize_ = other.blockSize_;
    dirty_ = other.dirty_;
    return true;
}

void FbxPairTableStorage::OpenGap(int position, std::size_t itemSize) noexcept {
    char* at = static_cast<char*>(items_) + static_cast<std::size_t>(position) * itemSize;
    std::memmove(at + itemSize, at, static_cast<std::size_t>(count_ - position) * itemSize);
    ++count_;
}

void FbxPairTableStorage::CloseGap(int index, std::size_t itemSize) noexcept {
    char* at = static_cast<char*>(items_) + static_cast<std::size_t>(index) * itemSize;
    std::memmove(at, at + itemSize, static_cast<std::size_t>(count_ - index - 1) * itemSize);
    --count_;
}

void FbxPairTableStorage::ReleaseItems() noexcept {
    FbxMemoryHooks::Release(items_);
    items_ = nullptr;
    count_ = 0;
    blockCount_ = 0;
    dirty_ = false;
}

int FbxCompareTableKeys(const char* a, const char* b, bool caseSensitive) noexcept {
    // The C library's comparisons; only the sign is used.
    return caseSensitive ? std::strcmp(a, b) : strcasecmp(a, b);
}

}  // namespace rezida
