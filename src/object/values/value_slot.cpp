#include "object/values/value_slot.h"

#include <cstddef>
#include <new>

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"

namespace rezida {

struct FbxSharedBlock {
    // The slot and its companion, while each lives.
    std::int32_t occupants;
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

FbxValueSlot* FbxValueSlot::CreateWithCompanion(std::int32_t kind, std::size_t companionBytes,
                                                void** companion, FbxSharedBlock** block) {
    const std::size_t slotEnd = kSharedHeaderBytes + kSlotBytes + RoundUp(FbxValueKind::SizeOf(kind));
    void* memory = FbxMemoryHooks::Allocate(slotEnd + companionBytes);
    if (memory == nullptr) return nullptr;
    auto* bytes = static_cast<unsigned char*>(memory);
    FbxValueSlot* slot = BuildAt(bytes + kSharedHeaderBytes, kind);
    if (slot == nullptr) {
        FbxMemoryHooks::Release(memory);
        return nullptr;
    }
    slot->shared_ = true;
    *block = ::new (memory) FbxSharedBlock{2};
    *companion = bytes + slotEnd;
    return slot;
}

void FbxValueSlot::LeaveSharedBlock(FbxSharedBlock* block) noexcept {
    if (--block->occupants <= 0) FbxMemoryHooks::Release(block);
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
