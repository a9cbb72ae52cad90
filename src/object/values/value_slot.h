// The holder of one property value: a kind fixed for the holder's life and
// one stored value of that kind. Holders are shared by reference between a
// class template and the properties that have not taken their own value, and
// every read and write converts between the held kind and the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

// The count of occupants of a block that a slot shares with a companion.
struct FbxSharedBlock;

// Larger blocks that many slot-and-companion pairs are carved from, for a
// caller that makes a run of pairs that live and die together (a class
// declaring its properties into what becomes its template): each pair
// still leaves on its own, and a block goes back to the hooks when the last
// pair carved from it has left and the arena has moved on.
class FbxSlotArena {
public:
    FbxSlotArena() noexcept = default;
    ~FbxSlotArena() { Close(); }
    FbxSlotArena(const FbxSlotArena&) = delete;
    FbxSlotArena& operator=(const FbxSlotArena&) = delete;

    // Gives up the block being carved; its pairs keep it until they leave.
    void Close() noexcept;

private:
    friend class FbxValueSlot;
    // Room for `bytes` (a multiple of the largest alignment) in the current
    // block, which gains an occupant; null when no block can be had.
    void* Carve(std::size_t bytes, FbxSharedBlock** block);

    FbxSharedBlock* current_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t nextCapacity_ = 0;
};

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

    // A slot of the kind's zero value, reference count 0, in one block with
    // room for a companion of `companionBytes` (aligned for any type) that
    // the caller builds at `*companion`: a property's definition, made and
    // given up with its value, so that the pair costs one block. The block
    // goes back to the hooks when both have left: the slot by its last
    // release, the companion by LeaveSharedBlock with `*block`. Null when the
    // block cannot be had.
    // With an arena, the pair is carved from the arena's current block.
    static FbxValueSlot* CreateWithCompanion(std::int32_t kind, std::size_t companionBytes,
                                             void** companion, FbxSharedBlock** block,
                                             FbxSlotArena* arena = nullptr);
    // The companion of a shared block has been destroyed.
    static void LeaveSharedBlock(FbxSharedBlock* block) noexcept;

    FbxValueSlot(const FbxValueSlot&) = delete;
    FbxValueSlot& operator=(const FbxValueSlot&) = delete;

    void AddRef() { ++references_; }
    // Drops one reference; the last one frees the value and the slot. A slot
    // nobody has referenced yet is freed too, since nothing else owns it.
    void Release();
    std::int32_t References() const { return references_; }

    std::int32_t Kind() const { return kind_; }
    bool HasStorage() const { return hasStorage_; }
    // The held value, for callers that know the kind; null without storage.
    const void* Storage() const { return hasStorage_ ? StorageAddress() : nullptr; }

    // The held value converted into a value of kind `wanted`; false, with the
    // destination untouched, without storage or when the pair is refused.
    [[nodiscard]] bool ReadAs(void* destination, std::int32_t wanted) const;
    // A value of kind `given` converted into the held kind; false, with the
    // held value untouched, without storage or when the pair is refused.
    [[nodiscard]] bool WriteFrom(const void* source, std::int32_t given);

private:
    explicit FbxValueSlot(std::int32_t kind) : kind_(kind) {}
    ~FbxValueSlot() = default;
    // Builds the slot at the start of `memory`, with its value right after
    // it; null when the kind's value cannot be made there.
    static FbxValueSlot* BuildAt(void* memory, std::int32_t kind);
    // The value lives in the slot's block, right after the slot.
    void* StorageAddress() const noexcept;
    // Destroys the value held in the slot's block, then frees the block (or
    // leaves it, when it is shared).
    void Destroy();

    std::int32_t references_ = 0;
    std::int32_t kind_;
    bool hasStorage_ = false;
    // The slot opens a block shared with a companion (CreateWithCompanion).
    bool shared_ = false;
};

}  // namespace rezida
