#include "object/values/value_slot.h"

#include <cstddef>
#include <new>

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"

namespace rezida {

namespace {

// The slot's own bytes, rounded so that the value after them is aligned for
// any kind.
constexpr std::size_t kSlotBytes =
    (sizeof(FbxValueSlot) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

}  // namespace

FbxValueSlot* FbxValueSlot::Create(const void* initial, std::int32_t kind) {
    // The value lives in the slot's block, right after the slot: one block
    // per property value instead of two.
    const std::size_t size = FbxValueKind::SizeOf(kind);
    void* block = FbxMemoryHooks::Allocate(kSlotBytes + size);
    if (block == nullptr) return nullptr;
    auto* slot = ::new (block) FbxValueSlot(kind);
    if (size == 0) return slot;
    slot->storage_ =
        FbxValueKind::ConstructValue(kind, static_cast<unsigned char*>(block) + kSlotBytes);
    // A reference is never copied by value: the slot starts null.
    if (initial != nullptr && kind != FbxValueKind::kReference &&
        !FbxValueConvert::Convert(slot->storage_, kind, initial, kind)) {
        slot->Destroy();
        return nullptr;
    }
    return slot;
}

FbxValueSlot* FbxValueSlot::Clone() const { return Create(storage_, kind_); }

void FbxValueSlot::Destroy() {
    FbxValueKind::DestroyValue(kind_, storage_);
    this->~FbxValueSlot();
    FbxMemoryHooks::Release(this);
}

void FbxValueSlot::Release() {
    if (--references_ <= 0) Destroy();
}

bool FbxValueSlot::ReadAs(void* destination, std::int32_t wanted) const {
    return storage_ != nullptr && FbxValueConvert::Convert(destination, wanted, storage_, kind_);
}

bool FbxValueSlot::WriteFrom(const void* source, std::int32_t given) {
    return storage_ != nullptr && FbxValueConvert::Convert(storage_, kind_, source, given);
}

}  // namespace rezida
