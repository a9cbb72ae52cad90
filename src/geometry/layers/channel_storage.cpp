#include "geometry/layers/channel_storage.h"

#include <climits>
#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// Blocks that hold n elements, at least one.
int BlocksFor(std::int64_t n) noexcept {
    const std::int64_t blocks =
        (n + FbxChannelStorage::kBlockElements - 1) / FbxChannelStorage::kBlockElements;
    return blocks < 1 ? 1 : static_cast<int>(blocks);
}

// The most blocks whose elements can still be counted in an int.
constexpr int kMaxBlocks = INT_MAX / FbxChannelStorage::kBlockElements;

}  // namespace

FbxChannelStorage::~FbxChannelStorage() { Free(); }

void FbxChannelStorage::SetOwner(FbxLayerContainer*, int) {}

bool FbxChannelStorage::Reallocate(int blocks) noexcept {
    if (blocks < 1 || blocks > kMaxBlocks || elementSize_ <= 0) return false;
    const std::size_t bytes =
        static_cast<std::size_t>(blocks) * kBlockElements * static_cast<std::size_t>(elementSize_);
    void* moved = FbxMemoryHooks::Reallocate(elements_, bytes);
    if (moved == nullptr) return false;
    elements_ = static_cast<std::byte*>(moved);
    capacityBlocks_ = blocks;
    return true;
}

bool FbxChannelStorage::ReplaceWithZeroed(int blocks, int n) noexcept {
    if (blocks < 1 || blocks > kMaxBlocks || elementSize_ <= 0) return false;
    // Nothing is kept, so a zeroed block replaces the old one: fresh memory
    // from the system is zero already and need not be written twice.
    void* block = FbxMemoryHooks::AllocateZeroed(static_cast<std::size_t>(blocks) * kBlockElements,
                                                 static_cast<std::size_t>(elementSize_));
    if (block == nullptr) return false;
    if (elements_ != nullptr) FbxMemoryHooks::Release(elements_);
    elements_ = static_cast<std::byte*>(block);
    capacityBlocks_ = blocks;
    count_ = n;
    return true;
}

void FbxChannelStorage::ZeroElements(int from, int to) noexcept {
    if (elements_ == nullptr || to <= from) return;
    std::memset(ElementAt(from), 0,
                static_cast<std::size_t>(to - from) * static_cast<std::size_t>(elementSize_));
}

bool FbxChannelStorage::ResizeExact(int n) noexcept {
    if (n < 0) return false;
    const int blocks = BlocksFor(n);
    if (count_ == 0 && blocks > capacityBlocks_) return ReplaceWithZeroed(blocks, n);
    if (blocks != capacityBlocks_ && !Reallocate(blocks)) return false;
    // Past the new count nothing may survive: not the values cut off here,
    // nor values a count lowering left behind, which would otherwise come
    // back as "new" elements.
    ZeroElements(n < count_ ? n : count_, capacityBlocks_ * kBlockElements);
    count_ = n;
    return true;
}

bool FbxChannelStorage::GrowBy(int n) noexcept {
    if (n <= 0) return n == 0;
    const std::int64_t wanted = static_cast<std::int64_t>(count_) + n;
    if (wanted > INT_MAX) return false;
    const int blocks = BlocksFor(wanted);
    if (blocks > capacityBlocks_ && !Reallocate(blocks)) return false;
    ZeroElements(count_, blocks * kBlockElements);
    count_ = static_cast<int>(wanted);
    return true;
}

int FbxChannelStorage::InsertAt(int index, const void* value) noexcept {
    if (index < 0 || value == nullptr || elementSize_ <= 0) return -1;
    if (index > count_) index = count_;
    // The value may be one of our elements, which the move below (or the
    // reallocation) would shift under it. No kind is wider than a matrix.
    std::byte copy[128];
    if (static_cast<std::size_t>(elementSize_) > sizeof copy) return -1;
    std::memcpy(copy, value, static_cast<std::size_t>(elementSize_));
    if (count_ >= capacityBlocks_ * kBlockElements) {
        if (count_ == INT_MAX) return -1;
        int blocks = capacityBlocks_ == 0 ? 1 : capacityBlocks_ * 2;
        if (capacityBlocks_ > kMaxBlocks / 2) blocks = kMaxBlocks;
        if (blocks <= capacityBlocks_ || !Reallocate(blocks)) return -1;
    }
    if (index < count_) {
        std::memmove(
            ElementAt(index + 1), ElementAt(index),
            static_cast<std::size_t>(count_ - index) * static_cast<std::size_t>(elementSize_));
    }
    std::memcpy(ElementAt(index), copy, static_cast<std::size_t>(elementSize_));
    ++count_;
    return index;
}

void FbxChannelStorage::RemoveAt(int index) noexcept {
    if (index < 0 || index >= count_) return;
    if (index + 1 < count_) {
        std::memmove(
            ElementAt(index), ElementAt(index + 1),
            static_cast<std::size_t>(count_ - index - 1) * static_cast<std::size_t>(elementSize_));
    }
    --count_;
}

void FbxChannelStorage::Free() noexcept {
    FbxMemoryHooks::Release(elements_);
    elements_ = nullptr;
    count_ = 0;
    capacityBlocks_ = 0;
}

void FbxChannelStorage::DiscardValues() noexcept {
    const int count = count_;
    if (count == 0) {
        Free();
        return;
    }
    const int blocks = BlocksFor(count);
    const std::size_t bytes =
        static_cast<std::size_t>(blocks) * kBlockElements * static_cast<std::size_t>(elementSize_);
    void* fresh = FbxMemoryHooks::AllocateZeroed(1, bytes);
    if (fresh == nullptr) {
        ZeroElements(0, capacityBlocks_ * kBlockElements);
        return;
    }
    FbxMemoryHooks::Release(elements_);
    elements_ = static_cast<std::byte*>(fresh);
    capacityBlocks_ = blocks;
}

}  // namespace rezida
