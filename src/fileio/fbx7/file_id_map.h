// The reader's two maps between the 64-bit ids of a file and the objects
// read from it. A big scene registers one pair per object and looks an id
// up for both ends of every connection, so both directions are hashed
// (open addressing, linear probing) instead of kept as trees: no
// allocation per object, one probe on average. Nothing iterates the maps,
// so their order is of no concern.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxObject;

class FbxFileIdMap {
public:
    FbxFileIdMap() noexcept = default;
    FbxFileIdMap(const FbxFileIdMap&) = delete;
    FbxFileIdMap& operator=(const FbxFileIdMap&) = delete;

    // Enters id -> object and object -> id; an id or an object already
    // present keeps its first pair. A null object enters nothing. A pair
    // that cannot be stored for want of memory is left out.
    void Register(std::int64_t id, FbxObject* object);
    // Removes the object and, when the id it was registered with still
    // names it, that id.
    void Forget(const FbxObject* object);
    // The object registered under the id, or null.
    FbxObject* ObjectOf(std::int64_t id) const noexcept;
    // The id the object was registered with; false when it never was.
    bool IdOf(const FbxObject* object, std::int64_t* id) const noexcept;
    // Empties both directions.
    void Clear() noexcept;
    int IdCount() const noexcept { return ids_.count; }
    int ObjectCount() const noexcept { return objects_.count; }

private:
    // One direction. A slot whose object is null is free, so null objects
    // are never keys or values.
    struct Slot {
        std::int64_t id;
        FbxObject* object;
    };
    struct Table {
        FbxDynArray<Slot> slots;
        int count = 0;
    };
    using HashOf = std::uint64_t (*)(const Slot&) noexcept;

    static std::uint64_t HashId(const Slot& slot) noexcept;
    static std::uint64_t HashObject(const Slot& slot) noexcept;
    // The slot holding the key (same id, or same object), or the free slot
    // where it would go; -1 when the table has no slots.
    static int Probe(const Table& table, const Slot& key, bool byId) noexcept;
    static bool Insert(Table& table, const Slot& pair, bool byId);
    static bool Grow(Table& table, bool byId);
    static void EraseAt(Table& table, int at, bool byId) noexcept;

    Table ids_;
    Table objects_;
};

}  // namespace rezida
