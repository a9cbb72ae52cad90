/*
 * Looks up a property id by parent id and name, through a hash table with open addressing. The
 * entries lie in an array in the order they were added, and a slot holds an entry's position
 * there, or -1 when empty. Adding and finding walk the same probe sequence from the same start.
 * The slot count is a power of two and at least twice the entry count, so a walk always meets an
 * empty slot and ends.
 */
#include "object/properties/property_name_table.h"

#include <cstring>

namespace rezida {

namespace {

// A table sized for what it is told to hold starts at the smallest size; one
// that grows name by name (a class declaring its properties, dozens to
// hundreds of them) starts larger, so that it is rehashed a few times only.
constexpr int kSmallestSize = 4;
constexpr int kFirstGrowth = 64;

}  // namespace

std::uint32_t FbxPropertyNameTable::Start(std::int32_t parentId, std::uint32_t textHash,
                                          std::uint32_t mask) noexcept {
    // Most names sit under the root (parent 0): the text's hash alone then.
    return (textHash ^ (static_cast<std::uint32_t>(parentId) * 0x9E3779B1u)) & mask;
}

void FbxPropertyNameTable::Release() noexcept {
    entries_.Release();
    slots_.Release();
}

// Builds the new slots aside and swaps them in last, so a failed allocation leaves the table as it
// was. The size must be a power of two, since the mask is size - 1.
bool FbxPropertyNameTable::Rehash(int size) {
    FbxDynArray<std::int32_t> grown;
    if (!grown.Resize(size)) return false;
    // Bytes of 0xFF make every 32-bit slot -1, the empty mark.
    std::memset(grown.Data(), 0xFF, static_cast<std::size_t>(size) * sizeof(std::int32_t));
    const std::uint32_t mask = static_cast<std::uint32_t>(size) - 1;
    for (int position = 0; position < entries_.Count(); ++position) {
        const Entry& entry = entries_[position];
        std::uint32_t at = Start(entry.parentId, entry.textHash, mask);
        while (grown[static_cast<int>(at)] != -1) at = (at + 1) & mask;
        grown[static_cast<int>(at)] = position;
    }
    slots_.Swap(grown);
    return true;
}

bool FbxPropertyNameTable::Reserve(int count) {
    // The upper bound keeps 2 * count and the doubled size within an int.
    if (count < 0 || count > (1 << 28)) return false;
    if (count > 0 && !entries_.Reserve(count)) return false;
    int size = slots_.Count() > 0 ? slots_.Count() : kSmallestSize;
    while (size < 2 * count) size *= 2;
    // Never shrinks. A count of 5 on an empty table takes the size from 4 through 8 to 16, the
    // first that is at least 10.
    return size == slots_.Count() || Rehash(size);
}

int FbxPropertyNameTable::Position(std::int32_t parentId, const char* name,
                                   std::uint32_t textHash) const noexcept {
    if (slots_.IsEmpty()) return -1;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
    for (std::uint32_t at = Start(parentId, textHash, mask);; at = (at + 1) & mask) {
        const std::int32_t position = slots_[static_cast<int>(at)];
        if (position == -1) return -1;
        const Entry& entry = entries_[position];
        // The cheap comparisons come first; the text is compared only when hash and parent agree
        // but the pointers differ.
        if (entry.textHash == textHash && entry.parentId == parentId &&
            (entry.name == name || std::strcmp(entry.name, name) == 0)) {
            return position;
        }
    }
}

bool FbxPropertyNameTable::Add(std::int32_t parentId, FbxPooledText name, std::int32_t id) {
    const char* text = name.Text();
    const std::uint32_t textHash = FbxTextPool::HashOf(name);
    const int held = Position(parentId, text, textHash);
    if (held != -1) {
        Entry& entry = entries_[held];
        // A name added twice under one parent keeps its smallest id, whatever the order of the
        // calls.
        if (id < entry.id) entry.id = id;
        return true;
    }
    const int count = entries_.Count();
    // With 64 slots the 33rd name triggers the growth to 128, as 66 exceeds 64.
    if (2 * (count + 1) > slots_.Count() &&
        !Rehash(slots_.IsEmpty() ? kFirstGrowth : 2 * slots_.Count())) {
        return false;
    }
    // Appended before its slot is written, so that a failure here leaves no slot naming an absent
    // entry.
    if (!entries_.Append(Entry{text, textHash, parentId, id})) return false;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
    std::uint32_t at = Start(parentId, textHash, mask);
    while (slots_[static_cast<int>(at)] != -1) at = (at + 1) & mask;
    slots_[static_cast<int>(at)] = count;
    return true;
}

// The hash must be the one the text pool gives for the same text, or a held name is missed.
std::int32_t FbxPropertyNameTable::Find(std::int32_t parentId, const char* name,
                                        std::uint32_t textHash) const noexcept {
    const int position = Position(parentId, name, textHash);
    return position != -1 ? entries_[position].id : -1;
}

}  // namespace rezida
