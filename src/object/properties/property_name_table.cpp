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
    slots_.Release();
    used_ = 0;
}

bool FbxPropertyNameTable::Rehash(int size) {
    FbxDynArray<Entry> grown;
    if (!grown.Resize(size)) return false;  // zero-filled: every slot free
    const std::uint32_t mask = static_cast<std::uint32_t>(size) - 1;
    for (const Entry& entry : slots_) {
        if (entry.name == nullptr) continue;
        std::uint32_t at = Start(entry.parentId, entry.textHash, mask);
        while (grown[static_cast<int>(at)].name != nullptr) at = (at + 1) & mask;
        grown[static_cast<int>(at)] = entry;
    }
    slots_.Swap(grown);
    return true;
}

bool FbxPropertyNameTable::Reserve(int count) {
    if (count < 0 || count > (1 << 28)) return false;
    int size = slots_.Count() > 0 ? slots_.Count() : kSmallestSize;
    while (size < 2 * count) size *= 2;
    return size == slots_.Count() || Rehash(size);
}

bool FbxPropertyNameTable::Add(std::int32_t parentId, FbxPooledText name, std::int32_t id) {
    const char* text = name.Text();
    const std::uint32_t textHash = FbxTextPool::HashOf(name);
    if (!slots_.IsEmpty()) {
        const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
        for (std::uint32_t at = Start(parentId, textHash, mask);; at = (at + 1) & mask) {
            Entry& entry = slots_[static_cast<int>(at)];
            if (entry.name == nullptr) break;
            if (entry.textHash == textHash && entry.parentId == parentId &&
                (entry.name == text || std::strcmp(entry.name, text) == 0)) {
                if (id < entry.id) entry.id = id;
                return true;
            }
        }
    }
    if (2 * (used_ + 1) > slots_.Count() &&
        !Reserve(slots_.IsEmpty() ? kFirstGrowth / 2 : used_ + 1)) {
        return false;
    }
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
    std::uint32_t at = Start(parentId, textHash, mask);
    while (slots_[static_cast<int>(at)].name != nullptr) at = (at + 1) & mask;
    slots_[static_cast<int>(at)] = Entry{text, textHash, parentId, id};
    ++used_;
    return true;
}

std::int32_t FbxPropertyNameTable::Find(std::int32_t parentId, const char* name,
                                        std::uint32_t textHash) const noexcept {
    if (slots_.IsEmpty()) return -1;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
    for (std::uint32_t at = Start(parentId, textHash, mask);; at = (at + 1) & mask) {
        const Entry& entry = slots_[static_cast<int>(at)];
        if (entry.name == nullptr) return -1;
        if (entry.textHash == textHash && entry.parentId == parentId &&
            (entry.name == name || std::strcmp(entry.name, name) == 0)) {
            return entry.id;
        }
    }
}

}  // namespace rezida
