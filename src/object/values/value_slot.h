// The holder of one property value: a kind fixed for the holder's life and
// one stored value of that kind. Holders are shared by reference between a
// class template and the properties that have not taken their own value, and
// every read and write converts between the held kind and the caller's.
#pragma once

#include <cstdint>

namespace rezida {

class FbxValueSlot {
public:
    // A slot with reference count 0 holding the kind's zero value, or a copy
    // of `initial` (a value of the same kind) when given; "Reference" slots
    // ignore the initial value. Undefined kinds get a slot without storage.
    // Null when a block, or the copy of the initial value, cannot be had.
    static FbxValueSlot* Create(const void* initial, std::int32_t kind);
    // A new slot, reference count 0, of the same kind holding a copy of this
    // slot's value; null when it cannot be made.
    FbxValueSlot* Clone() const;

    FbxValueSlot(const FbxValueSlot&) = delete;
    FbxValueSlot& operator=(const FbxValueSlot&) = delete;

    void AddRef() { ++references_; }
    // Drops one reference; the last one frees the value and the slot. A slot
    // nobody has referenced yet is freed too, since nothing else owns it.
    void Release();
    std::int32_t References() const { return references_; }

    std::int32_t Kind() const { return kind_; }
    bool HasStorage() const { return storage_ != nullptr; }
    // The held value, for callers that know the kind; null without storage.
    const void* Storage() const { return storage_; }

    // The held value converted into a value of kind `wanted`; false, with the
    // destination untouched, without storage or when the pair is refused.
    [[nodiscard]] bool ReadAs(void* destination, std::int32_t wanted) const;
    // A value of kind `given` converted into the held kind; false, with the
    // held value untouched, without storage or when the pair is refused.
    [[nodiscard]] bool WriteFrom(const void* source, std::int32_t given);

private:
    explicit FbxValueSlot(std::int32_t kind) : kind_(kind) {}
    ~FbxValueSlot() = default;
    // Destroys the value held in the slot's block, then frees the block.
    void Destroy();

    std::int32_t references_ = 0;
    std::int32_t kind_;
    void* storage_ = nullptr;
};

}  // namespace rezida
