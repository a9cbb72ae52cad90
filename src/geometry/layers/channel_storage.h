// The element block behind a channel array: elements of one size, stored
// contiguously and grown in blocks of four. The array does all the locking
// and status keeping; the storage only holds bytes, plus two hooks that run
// when the array is locked and unlocked, which storages that mirror scene
// state (the node-material storage) override.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

class FbxLayerContainer;

class FbxChannelStorage {
public:
    // Elements grow in blocks of this many.
    static constexpr int kBlockElements = 4;

    explicit FbxChannelStorage(int elementSize) noexcept : elementSize_(elementSize) {}
    virtual ~FbxChannelStorage();

    FbxChannelStorage(const FbxChannelStorage&) = delete;
    FbxChannelStorage& operator=(const FbxChannelStorage&) = delete;

    // Run when the write lock of the array is given back, and whenever the
    // array takes a read or write lock. The plain storage does nothing.
    virtual void Unlock() {}
    virtual void Lock() {}
    // The geometry and node instance a scene-mirroring storage follows; the
    // plain storage ignores them.
    virtual void SetOwner(FbxLayerContainer* owner, int nodeInstance);

    int ElementSize() const noexcept { return elementSize_; }
    bool HasBlock() const noexcept { return elements_ != nullptr; }
    int Count() const noexcept { return count_; }
    // Capacity in blocks of four elements.
    int CapacityBlocks() const noexcept { return capacityBlocks_; }
    // Element 0, or null without a block. The caller keeps indices within
    // 0..count-1 when it steps from here.
    std::byte* Elements() noexcept { return elements_; }
    const std::byte* Elements() const noexcept { return elements_; }
    std::byte* ElementAt(int index) noexcept {
        return elements_ + static_cast<std::size_t>(index) * static_cast<std::size_t>(elementSize_);
    }
    const std::byte* ElementAt(int index) const noexcept {
        return elements_ + static_cast<std::size_t>(index) * static_cast<std::size_t>(elementSize_);
    }

    // Exactly the blocks n elements need (at least one, so a block once made
    // survives a resize to zero); elements from min(old count, n) to the end
    // of the capacity become zero. False, with nothing changed, for a
    // negative n or when the block cannot be moved.
    bool ResizeExact(int n) noexcept;
    // n more elements, all zero; the block moves only when the capacity is
    // too small for them. False, with nothing changed, when it cannot.
    bool GrowBy(int n) noexcept;
    // Only lowers the count: the memory and the values past it stay.
    void CutCount(int n) noexcept {
        if (n >= 0 && n < count_) count_ = n;
    }
    // Inserts a copy of the value's element-size bytes at `index` (past the
    // end appends); a full block doubles its capacity. The value may be one
    // of the elements. The position, or -1 when the block cannot grow.
    int InsertAt(int index, const void* value) noexcept;
    // Moves the later elements down over element `index`; the memory stays.
    void RemoveAt(int index) noexcept;
    // Frees the block: count 0 and no memory.
    void Free() noexcept;
    // Replaces the elements by the same count of zero elements in a block
    // sized as GrowBy would size it. When that block cannot be had the
    // elements are zeroed where they are, so the result is the same.
    void DiscardValues() noexcept;

private:
    bool Reallocate(int blocks) noexcept;
    // ResizeExact of an empty storage that needs a larger block.
    bool ReplaceWithZeroed(int blocks, int n) noexcept;
    void ZeroElements(int from, int to) noexcept;

    std::byte* elements_ = nullptr;
    int count_ = 0;
    int capacityBlocks_ = 0;
    int elementSize_;
};

}  // namespace rezida
