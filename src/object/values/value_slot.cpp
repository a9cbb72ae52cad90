#include "object/values/value_slot.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"

namespace rezida {

struct FbxSharedBlock {
    // The slot and its companion, while each lives; for an arena's block,
    // the pairs carved from it and the arena while it carves.
    std::int32_t occupants;
    // The arena's block a pair was carved from; null for a block of its own.
    FbxSharedBlock* within;
};

namespace {

constexpr std::size_t RoundUp(std::size_t bytes) {
    return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
           alignof(std::max_align_t);
}

// The slot's own bytes, rounded so that the value after them is aligned for
// any kind.
constexpr std::size_t kSlotBytes = RoundUp(sizeof(FbxValueSlot));
// A shared block opens with its count, then the slot.
constexpr std::size_t kSharedHeaderBytes = RoundUp(sizeof(FbxSharedBlock));

}  // namespace

void* FbxValueSlot::StorageAddress() const noexcept {
    return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(this)) + kSlotBytes;
}

FbxValueSlot* FbxValueSlot::BuildAt(void* memory, std::int32_t kind) {
    auto* slot = ::new (memory) FbxValueSlot(kind);
    if (FbxValueKind::SizeOf(kind) == 0) return slot;
    if (FbxValueKind::ConstructValue(kind, slot->StorageAddress()) == nullptr) {
        slot->~FbxValueSlot();
        return nullptr;
    }
    slot->hasStorage_ = true;
    return slot;
}

FbxValueSlot* FbxValueSlot::Create(const void* initial, std::int32_t kind) {
    // The value lives in the slot's block, right after the slot: one block
    // per property value instead of two.
    void* block = FbxMemoryHooks::Allocate(kSlotBytes + FbxValueKind::SizeOf(kind));
    if (block == nullptr) return nullptr;
    FbxValueSlot* slot = BuildAt(block, kind);
    if (slot == nullptr) {
        FbxMemoryHooks::Release(block);
        return nullptr;
    }
    // A reference is never copied by value: the slot starts null.
    if (initial != nullptr && slot->hasStorage_ && kind != FbxValueKind::kReference &&
        !FbxValueConvert::Convert(slot->StorageAddress(), kind, initial, kind)) {
        slot->Destroy();
        return nullptr;
    }
    return slot;
}

FbxValueSlot* FbxValueSlot::Clone() const { return Create(Storage(), kind_); }

void FbxSlotArena::Close() noexcept {
    if (current_ != nullptr) FbxValueSlot::LeaveSharedBlock(current_);
    current_ = nullptr;
    used_ = capacity_ = 0;
}

void* FbxSlotArena::Carve(std::size_t bytes, FbxSharedBlock** block) {
    // Blocks grow from a few pairs to a few dozen: a class declares from a
    // handful to a few hundred properties.
    constexpr std::size_t kFirstBytes = 2048;
    constexpr std::size_t kLargestBytes = 16384;
    if (current_ == nullptr || capacity_ - used_ < bytes) {
        if (nextCapacity_ == 0) nextCapacity_ = kFirstBytes;
        const std::size_t capacity = std::max(nextCapacity_, kSharedHeaderBytes + bytes);
        void* memory = FbxMemoryHooks::Allocate(capacity);
        if (memory == nullptr) return nullptr;
        Close();
        current_ = ::new (memory) FbxSharedBlock{1, nullptr};
        used_ = kSharedHeaderBytes;
        capacity_ = capacity;
        nextCapacity_ = std::min(2 * nextCapacity_, kLargestBytes);
    }
    void* room = reinterpret_cast<unsigned char*>(current_) + used_;
    used_ += bytes;
    ++current_->occupants;
    *block = current_;
    return room;
}

FbxValueSlot* FbxValueSlot::CreateWithCompanion(std::int32_t kind, std::size_t companionBytes,
                                                void** companion, FbxSharedBlock** block,
                                                FbxSlotArena* arena) {
    const std::size_t slotEnd =
        kSharedHeaderBytes + kSlotBytes + RoundUp(FbxValueKind::SizeOf(kind));
    const std::size_t bytes = slotEnd + RoundUp(companionBytes);
    FbxSharedBlock* within = nullptr;
    void* memory = arena != nullptr ? arena->Carve(bytes, &within)
                                    : FbxMemoryHooks::Allocate(bytes);
    if (memory == nullptr) return nullptr;
    auto* at = static_cast<unsigned char*>(memory);
    FbxValueSlot* slot = BuildAt(at + kSharedHeaderBytes, kind);
    if (slot == nullptr) {
        if (within != nullptr) {
            LeaveSharedBlock(within);
        } else {
            FbxMemoryHooks::Release(memory);
        }
        return nullptr;
    }
    slot->shared_ = true;
    *block = ::new (memory) FbxSharedBlock{2, within};
    *companion = at + slotEnd;
    return slot;
}

void FbxValueSlot::LeaveSharedBlock(FbxSharedBlock* block) noexcept {
    if (--block->occupants > 0) return;
    FbxSharedBlock* within = block->within;
    if (within == nullptr) {
        FbxMemoryHooks::Release(block);
    } else {
        LeaveSharedBlock(within);
    }
}

void FbxValueSlot::Destroy() {
    if (hasStorage_) FbxValueKind::DestroyValue(kind_, StorageAddress());
    const bool shared = shared_;
    this->~FbxValueSlot();
    if (shared) {
        LeaveSharedBlock(
            reinterpret_cast<FbxSharedBlock*>(reinterpret_cast<unsigned char*>(this) - kSharedHeaderBytes));
    } else {
        FbxMemoryHooks::Release(this);
    }
}

void FbxValueSlot::Release() {
    if (--references_ <= 0) Destroy();
}

bool FbxValueSlot::ReadAs(void* destination, std::int32_t wanted) const {
    return hasStorage_ && FbxValueConvert::Convert(destination, wanted, StorageAddress(), kind_);
}

bool FbxValueSlot::WriteFrom(const void* source, std::int32_t given) {
    return hasStorage_ && FbxValueConvert::Convert(StorageAddress(), kind_, source, given);
}

}  // namespace rezida
