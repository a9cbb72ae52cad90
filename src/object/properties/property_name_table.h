// The index of property names a store answers exact names from: the names
// under each parent id, each with the earliest property that bears it. A
// class declaring its properties looks every name up before it adds it, and
// a store of hundreds of properties is asked for names one by one, so the
// index is a hash table: a look-up hashes the name once and compares the
// one candidate it finds.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/text_pool.h"

namespace rezida {

class FbxPropertyNameTable {
public:
    FbxPropertyNameTable() noexcept = default;
    FbxPropertyNameTable(const FbxPropertyNameTable&) = delete;
    FbxPropertyNameTable& operator=(const FbxPropertyNameTable&) = delete;

    // Number of distinct keys held.
    int Count() const noexcept { return entries_.Count(); }
    bool IsEmpty() const noexcept { return entries_.IsEmpty(); }
    void Release() noexcept;
    void Swap(FbxPropertyNameTable& other) noexcept {
        entries_.Swap(other.entries_);
        slots_.Swap(other.slots_);
    }
    // Whether `check` (parentId, name, id) holds for every key filed.
    template <typename Check>
    bool EveryKey(Check check) const {
        for (const Entry& entry : entries_) {
            if (!check(entry.parentId, entry.name, entry.id)) return false;
        }
        return true;
    }
    // Room for `count` keys without growing; false when memory runs out.
    [[nodiscard]] bool Reserve(int count);
    // Files the name under the parent for the id. A key held already keeps
    // the smaller id: the earliest property keeps a name whatever the order
    // in which the properties are filed. False when memory runs out, with
    // the table as it was.
    [[nodiscard]] bool Add(std::int32_t parentId, FbxPooledText name, std::int32_t id);
    // The id filed for the name under the parent, or -1. `textHash` is
    // FbxTextPool::HashOf(name), for a caller that asks several tables.
    std::int32_t Find(std::int32_t parentId, const char* name,
                      std::uint32_t textHash) const noexcept;
    std::int32_t Find(std::int32_t parentId, const char* name) const noexcept {
        return Find(parentId, name, FbxTextPool::HashOf(name));
    }

private:
    struct Entry {
        const char* name;
        std::uint32_t textHash;
        std::int32_t parentId;
        std::int32_t id;
    };
    static std::uint32_t Start(std::int32_t parentId, std::uint32_t textHash,
                               std::uint32_t mask) noexcept;
    // The position in `entries_` of the key, or -1.
    int Position(std::int32_t parentId, const char* name, std::uint32_t textHash) const noexcept;
    [[nodiscard]] bool Rehash(int size);

    // The keys in the order they were filed, and a power of two of slots
    // holding positions in it (-1 for a free slot), at most half of them
    // used: growing rewrites the small slots only.
    FbxDynArray<Entry> entries_;
    FbxDynArray<std::int32_t> slots_;
};

}  // namespace rezida
