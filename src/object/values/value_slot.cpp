#include "object/values/value_slot.h"

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"

namespace rezida {

FbxValueSlot* FbxValueSlot::Create(const void* initial, std::int32_t kind) {
    auto* slot = FbxNew<FbxValueSlot>(kind);
    if (slot == nullptr) return nullptr;
    if (FbxValueKind::SizeOf(kind) == 0) return slot;
    slot->storage_ = FbxValueKind::AllocateValue(kind);
    bool ok = slot->storage_ != nullptr;
    // A reference is never copied by value: the slot starts null.
    if (ok && initial != nullptr && kind != FbxValueKind::kReference) {
        ok = FbxValueConvert::Convert(slot->storage_, kind, initial, kind);
    }
    if (!ok) {
        FbxDelete(slot);
        return nullptr;
    }
    return slot;
}

FbxValueSlot* FbxValueSlot::Clone() const { return Create(storage_, kind_); }

FbxValueSlot::~FbxValueSlot() { (void)FbxValueKind::FreeValue(kind_, storage_); }

void FbxValueSlot::Release() {
    if (--references_ <= 0) FbxDelete(this);
}

bool FbxValueSlot::ReadAs(void* destination, std::int32_t wanted) const {
    return storage_ != nullptr && FbxValueConvert::Convert(destination, wanted, storage_, kind_);
}

bool FbxValueSlot::WriteFrom(const void* source, std::int32_t given) {
    return storage_ != nullptr && FbxValueConvert::Convert(storage_, kind_, source, given);
}

}  // namespace rezida
