#include "fileio/fbx7/file_id_map.h"

#include <chrono>
#include <climits>

namespace rezida {
namespace {

// The tables grow before they are three quarters full.
constexpr int kFirstSlots = 64;

std::uint64_t Mix(std::uint64_t value) noexcept {
    // The finaliser of splitmix64: file ids are often counted up from one
    // base and object addresses are aligned, so the low bits alone would
    // crowd into a few runs of slots.
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Ids come from the file: mixed with a key the file cannot know, a crafted
// file cannot put its ids into one run of slots and make every look-up walk
// it.
std::uint64_t ProcessKey() noexcept {
    static const std::uint64_t key = Mix(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key)));
    return key;
}

}  // namespace

std::uint64_t FbxFileIdMap::HashId(const Slot& slot) noexcept {
    return Mix(static_cast<std::uint64_t>(slot.id) ^ ProcessKey());
}

std::uint64_t FbxFileIdMap::HashObject(const Slot& slot) noexcept {
    return Mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(slot.object)));
}

int FbxFileIdMap::Probe(const Table& table, const Slot& key, bool byId) noexcept {
    const int size = table.slots.Count();
    if (size == 0) return -1;
    const std::uint64_t mask = static_cast<std::uint64_t>(size - 1);
    std::uint64_t at = (byId ? HashId(key) : HashObject(key)) & mask;
    for (;; at = (at + 1) & mask) {
        const Slot& slot = table.slots[static_cast<int>(at)];
        if (slot.object == nullptr) return static_cast<int>(at);
        if (byId ? slot.id == key.id : slot.object == key.object) return static_cast<int>(at);
    }
}

bool FbxFileIdMap::Grow(Table& table, bool byId) {
    const int size = table.slots.Count();
    if (size > INT_MAX / 2) return false;
    const int grown = size == 0 ? kFirstSlots : size * 2;
    FbxDynArray<Slot> old;
    old.Swap(table.slots);
    // Resize gives zeroed slots: every one free.
    if (!table.slots.Resize(grown)) {
        table.slots.Swap(old);
        return false;
    }
    for (const Slot& slot : old) {
        if (slot.object != nullptr) table.slots[Probe(table, slot, byId)] = slot;
    }
    return true;
}

bool FbxFileIdMap::Insert(Table& table, const Slot& pair, bool byId) {
    int at = Probe(table, pair, byId);
    if (at >= 0 && table.slots[at].object != nullptr) return false;
    if ((std::int64_t{table.count} + 1) * 4 > std::int64_t{table.slots.Count()} * 3) {
        if (!Grow(table, byId)) return false;
        at = Probe(table, pair, byId);
    }
    table.slots[at] = pair;
    ++table.count;
    return true;
}

void FbxFileIdMap::EraseAt(Table& table, int at, bool byId) noexcept {
    // Backward shift: every later slot of the run whose home lies at or
    // before the hole moves into it, so lookups never meet a gap that
    // splits a run.
    const std::uint64_t mask = static_cast<std::uint64_t>(table.slots.Count() - 1);
    std::uint64_t hole = static_cast<std::uint64_t>(at);
    for (std::uint64_t next = (hole + 1) & mask;; next = (next + 1) & mask) {
        Slot& slot = table.slots[static_cast<int>(next)];
        if (slot.object == nullptr) break;
        const std::uint64_t home = (byId ? HashId(slot) : HashObject(slot)) & mask;
        // The slot stays when its home lies cyclically in (hole, next].
        if (((next - home) & mask) < ((next - hole) & mask)) continue;
        table.slots[static_cast<int>(hole)] = slot;
        hole = next;
    }
    table.slots[static_cast<int>(hole)] = Slot{0, nullptr};
    --table.count;
}

void FbxFileIdMap::Register(std::int64_t id, FbxObject* object) {
    if (object == nullptr) return;
    const Slot pair{id, object};
    (void)Insert(ids_, pair, true);
    (void)Insert(objects_, pair, false);
}

void FbxFileIdMap::Forget(const FbxObject* object) {
    if (object == nullptr) return;
    const Slot key{0, const_cast<FbxObject*>(object)};
    const int at = Probe(objects_, key, false);
    if (at < 0 || objects_.slots[at].object == nullptr) return;
    const Slot byId{objects_.slots[at].id, nullptr};
    const int idAt = Probe(ids_, byId, true);
    if (idAt >= 0 && ids_.slots[idAt].object == object) EraseAt(ids_, idAt, true);
    EraseAt(objects_, at, false);
}

FbxObject* FbxFileIdMap::ObjectOf(std::int64_t id) const noexcept {
    const int at = Probe(ids_, Slot{id, nullptr}, true);
    return at >= 0 ? ids_.slots[at].object : nullptr;
}

bool FbxFileIdMap::IdOf(const FbxObject* object, std::int64_t* id) const noexcept {
    if (object == nullptr) return false;
    const int at = Probe(objects_, Slot{0, const_cast<FbxObject*>(object)}, false);
    if (at < 0 || objects_.slots[at].object == nullptr) return false;
    if (id != nullptr) *id = objects_.slots[at].id;
    return true;
}

void FbxFileIdMap::Clear() noexcept {
    ids_.slots.Release();
    ids_.count = 0;
    objects_.slots.Release();
    objects_.count = 0;
}

}  // namespace rezida
