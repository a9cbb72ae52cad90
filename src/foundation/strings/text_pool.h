// The process-wide pool of interned texts (property names and labels). Equal
// texts intern to the same handle, so whoever holds handles compares texts by
// comparing handles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

// A handle to one interned text, or null. It counts no reference: its text
// stays valid as long as the pool exists and must not be read after
// FbxTextPool::Destroy. Handles are plain pointers, trivially copyable, so
// they may sit in the library's arrays.
class FbxPooledText {
public:
    constexpr FbxPooledText() noexcept = default;

    bool IsNull() const noexcept { return text_ == nullptr; }
    // The interned text; the empty text for the null handle.
    const char* Text() const noexcept { return text_ != nullptr ? text_ : ""; }

    // Handle identity, which is text equality for handles of one pool.
    friend bool operator==(FbxPooledText a, FbxPooledText b) noexcept = default;

private:
    friend class FbxTextPool;
    explicit FbxPooledText(const char* text) noexcept : text_(text) {}

    const char* text_ = nullptr;
};

// Created by the first object manager and destroyed by the last; texts are
// never removed in between. Every operation works on the one process-wide
// pool and is safe to call while it does not exist. Not guarded: the pool is
// used from the thread that drives the object managers.
class FbxTextPool {
public:
    // Makes the pool when there is none; false when it cannot be allocated.
    static bool Create();
    // Frees every interned text and the pool; handles become invalid.
    static void Destroy() noexcept;
    static bool Exists() noexcept;
    // Number of distinct texts interned; 0 without a pool.
    static int Count() noexcept;

    // The handle of the text, interning it on first use; a null text interns
    // the empty text. The null handle when no pool exists or when a new text
    // cannot be stored (out of memory).
    static FbxPooledText Intern(const char* text);
    // The same, but a null text gives the null handle.
    static FbxPooledText InternOrNull(const char* text);
    // The hash the pool files a text under. A pooled text keeps its hash
    // beside it, so a table keyed by pooled names hashes them for nothing
    // and a look-up by plain text hashes it once, the same way. The null
    // handle hashes as the empty text.
    static std::uint32_t HashOf(const char* text) noexcept;
    static std::uint32_t HashOf(FbxPooledText text) noexcept;

    FbxTextPool() noexcept = default;
    ~FbxTextPool();
    FbxTextPool(const FbxTextPool&) = delete;
    FbxTextPool& operator=(const FbxTextPool&) = delete;

private:
    // Open addressing with linear probing over a power-of-two table kept at
    // most half full. A slot is the text alone: its hash sits in the four
    // bytes before it, so a probe rarely has to compare a text that cannot
    // match, and the table of a manager's names stays at 32 KB (a block of
    // 64 KB or more makes glibc sweep its free lists when it is freed).
    struct Slot {
        const char* text;  // zero-terminated, in a block of the pool's own
    };

    // The texts sit one after another in blocks the pool owns, so that a
    // manager's thousands of names cost a few allocations and freeing the
    // pool frees a few blocks instead of every text.
    struct TextBlock {
        TextBlock* previous;
        std::size_t used;
        std::size_t capacity;
    };

    FbxPooledText Find(const char* text);
    static std::uint32_t StoredHash(const char* stored) noexcept;
    [[nodiscard]] bool Grow();
    // Room for `size` bytes in the current block or a new one; null when
    // memory runs out.
    char* Store(std::size_t size);

    FbxDynArray<Slot> slots_;
    int count_ = 0;
    TextBlock* block_ = nullptr;
};

}  // namespace rezida
