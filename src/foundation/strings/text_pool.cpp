#include "foundation/strings/text_pool.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

FbxTextPool* pool = nullptr;

// A manager interns about five hundred names while it imports a file: the
// first table holds a thousand at most half full, so that making a manager
// neither grows and rehashes the table nor clears more than 16 KB.
constexpr int kFirstCapacity = 2048;
// Bytes of text per block: a manager interns a few thousand short names.
constexpr std::size_t kBlockBytes = 16384;

// Mixes eight bytes at a time: names of properties are mostly 8 to 30 bytes,
// so a byte-wise hash would spend more time than the probe that follows.
std::uint32_t HashBytes(const char* text, std::size_t length) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = length * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text + at, 8);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (at < length) {
        std::uint64_t chunk = 0;
        const std::size_t rest = length - at;
        if (at != 0 && std::endian::native == std::endian::little) {
            // The last eight bytes, read at once and shifted so that only
            // the rest remains: a copy of a variable length is a call.
            std::memcpy(&chunk, text + length - 8, 8);
            chunk >>= 8 * (8 - rest);
        } else {
            for (std::size_t i = 0; i < rest; ++i) {
                chunk |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
            }
        }
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    hash *= kMultiplier;
    return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

FbxTextPool::~FbxTextPool() {
    while (block_ != nullptr) {
        TextBlock* previous = block_->previous;
        FbxMemoryHooks::Release(block_);
        block_ = previous;
    }
}

char* FbxTextPool::Store(std::size_t size) {
    if (block_ == nullptr || block_->capacity - block_->used < size) {
        // A text longer than a block gets a block of its own.
        const std::size_t capacity = size > kBlockBytes ? size : kBlockBytes;
        auto* block =
            static_cast<TextBlock*>(FbxMemoryHooks::Allocate(sizeof(TextBlock) + capacity));
        if (block == nullptr) return nullptr;
        *block = TextBlock{block_, 0, capacity};
        block_ = block;
    }
    char* at = reinterpret_cast<char*>(block_ + 1) + block_->used;
    block_->used += size;
    return at;
}

bool FbxTextPool::Create() {
    if (pool == nullptr) pool = FbxNew<FbxTextPool>();
    return pool != nullptr;
}

void FbxTextPool::Destroy() noexcept {
    FbxDelete(pool);
    pool = nullptr;
}

bool FbxTextPool::Exists() noexcept { return pool != nullptr; }

int FbxTextPool::Count() noexcept { return pool != nullptr ? pool->count_ : 0; }

FbxPooledText FbxTextPool::Intern(const char* text) {
    if (pool == nullptr) return {};
    return pool->Find(text != nullptr ? text : "");
}

FbxPooledText FbxTextPool::InternOrNull(const char* text) {
    if (pool == nullptr || text == nullptr) return {};
    return pool->Find(text);
}

std::uint32_t FbxTextPool::HashOf(const char* text) noexcept {
    if (text == nullptr) text = "";
    return HashBytes(text, std::strlen(text));
}

std::uint32_t FbxTextPool::HashOf(FbxPooledText text) noexcept {
    return text.IsNull() ? HashOf("") : StoredHash(text.text_);
}

std::uint32_t FbxTextPool::StoredHash(const char* stored) noexcept {
    std::uint32_t hash;
    std::memcpy(&hash, stored - sizeof hash, sizeof hash);
    return hash;
}

FbxPooledText FbxTextPool::Find(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX) - 1 - sizeof(std::uint32_t)) return {};
    const std::uint32_t hash = HashBytes(text, length);
    if (slots_.Count() != 0) {
        const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
        for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
            const char* stored = slots_[static_cast<int>(i)].text;
            if (stored == nullptr) break;
            // The hash covers the length: equal hashes mostly mean equal texts.
            if (StoredHash(stored) == hash && std::strcmp(stored, text) == 0) {
                return FbxPooledText(stored);
            }
        }
    }

    // A new text: make room first so that a failure leaves the pool as it was.
    if (2 * (count_ + 1) > slots_.Count() && !Grow()) return {};
    char* place = Store(sizeof hash + length + 1);
    if (place == nullptr) return {};
    std::memcpy(place, &hash, sizeof hash);
    char* stored = place + sizeof hash;
    std::memcpy(stored, text, length + 1);
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.Count()) - 1;
    std::uint32_t i = hash & mask;
    while (slots_[static_cast<int>(i)].text != nullptr) i = (i + 1) & mask;
    slots_[static_cast<int>(i)] = Slot{stored};
    ++count_;
    return FbxPooledText(stored);
}

bool FbxTextPool::Grow() {
    const int oldCapacity = slots_.Count();
    if (oldCapacity > (1 << 29)) return false;
    const int capacity = oldCapacity == 0 ? kFirstCapacity : 2 * oldCapacity;
    FbxDynArray<Slot> grown;
    if (!grown.Resize(capacity)) return false;  // zero-filled: every slot empty
    const std::uint32_t mask = static_cast<std::uint32_t>(capacity) - 1;
    for (const Slot& slot : slots_) {
        if (slot.text == nullptr) continue;
        std::uint32_t i = StoredHash(slot.text) & mask;
        while (grown[static_cast<int>(i)].text != nullptr) i = (i + 1) & mask;
        grown[static_cast<int>(i)] = slot;
    }
    slots_.Swap(grown);
    return true;
}

}  // namespace rezida
