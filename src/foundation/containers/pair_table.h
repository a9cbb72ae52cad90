// Sorted tables of (key, value) items: FbxPairTable with pointer-size keys and
// FbxNamedPairTable with owned text keys. Both grow by whole blocks of items
// and sort lazily, before the lookup that follows a change that may have
// broken the order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/containers/sorted_search.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

// The item block both tables share: a count, a capacity of blockCount ×
// blockSize items (the block count doubles when the items fill it), and the
// flag that says the items may be out of order.
class FbxPairTableStorage {
public:
    int Count() const noexcept { return count_; }
    int BlockSize() const noexcept { return blockSize_; }
    int Capacity() const noexcept { return blockCount_ * blockSize_; }

protected:
    // A requested block size below 2 becomes 1.
    explicit FbxPairTableStorage(int blockSize) noexcept
        : blockSize_(blockSize < 2 ? 1 : blockSize) {}
    ~FbxPairTableStorage() { ReleaseItems(); }
    FbxPairTableStorage(const FbxPairTableStorage&) = delete;
    FbxPairTableStorage& operator=(const FbxPairTableStorage&) = delete;

    // Makes room for one more item, adding a block when the table is full.
    // False, with nothing changed, when the grown size overflows or the block
    // cannot be had.
    bool MakeRoomForOne(std::size_t itemSize) noexcept;
    // Replaces this table's items with a copy of the other's (count, blocks,
    // block size and flag included). False, with this table empty, when the
    // copy cannot be allocated.
    bool CopyItemsFrom(const FbxPairTableStorage& other, std::size_t itemSize) noexcept;
    // Moves the items from `position` up one place (room must exist); count + 1.
    void OpenGap(int position, std::size_t itemSize) noexcept;
    // Moves the items after `index` down one place; count − 1.
    void CloseGap(int index, std::size_t itemSize) noexcept;
    // Frees the items: count, block count and flag 0; the block size stays.
    void ReleaseItems() noexcept;

    void* items_ = nullptr;
    int count_ = 0;
    int blockCount_ = 0;
    int blockSize_;
    bool dirty_ = false;
};

// Pointer-size keys order as unsigned addresses: a signed key is widened with
// its sign first, so negative keys sort after every positive one.
template <typename K>
std::uintptr_t FbxPairKeyRank(K key) noexcept {
    if constexpr (std::is_pointer_v<K>) {
        return reinterpret_cast<std::uintptr_t>(key);
    } else if constexpr (std::is_enum_v<K>) {
        return FbxPairKeyRank(static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (std::is_signed_v<K>) {
        return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(key));
    } else {
        return static_cast<std::uintptr_t>(key);
    }
}

// Sorted table of (key, value) items with pointer-size keys (pointers,
// integers, enums) and values. Duplicate keys are allowed.
template <typename K = void*, typename V = void*>
class FbxPairTable : public FbxPairTableStorage {
    static_assert(std::is_scalar_v<K> && !std::is_floating_point_v<K> && sizeof(K) <= sizeof(void*),
                  "pair table keys are pointer-size integers, enums or pointers");
    static_assert(std::is_scalar_v<V> && sizeof(V) <= sizeof(void*),
                  "pair table values are pointer-size scalars");

public:
    struct Item {
        K key;
        V value;
    };

    explicit FbxPairTable(int blockSize = 20) noexcept : FbxPairTableStorage(blockSize) {}

    // Makes this table a copy of the other; false, with this table empty,
    // when the copy cannot be allocated.
    [[nodiscard]] bool Assign(const FbxPairTable& other) noexcept {
        if (this == &other) return true;
        return CopyItemsFrom(other, sizeof(Item));
    }

    void Clear() noexcept { ReleaseItems(); }

    // Inserts before any item with an equal key. False, with the table
    // unchanged, when it cannot grow.
    bool Insert(K key, V value) noexcept {
        if (!MakeRoomForOne(sizeof(Item))) return false;
        int position = count_;
        FbxSortedSearch(FbxPairKeyRank(key), Items(), position, &CompareItem);
        if (position == count_) {
            Items()[count_++] = Item{key, value};
            dirty_ = true;
            return true;
        }
        OpenGap(position, sizeof(Item));
        Items()[position] = Item{key, value};
        return true;
    }

    // The value of an item with the key (zero when absent) and its index (-1
    // when absent).
    V Find(K key, int* index = nullptr) noexcept {
        Sort();
        const int found = Search(key);
        if (index != nullptr) *index = found;
        return found < 0 ? V{} : Items()[found].value;
    }

    // Replaces the value of an item with the key; false when absent.
    bool SetValue(K key, V value) noexcept {
        Sort();
        const int found = Search(key);
        if (found < 0) return false;
        Items()[found].value = value;
        return true;
    }

    // The value at an index in key order and, when asked, its key; zero for
    // an index outside the table.
    V ItemAt(int index, K* key = nullptr) noexcept {
        if (index < 0 || index >= count_) return V{};
        Sort();
        if (key != nullptr) *key = Items()[index].key;
        return Items()[index].value;
    }

    bool RemoveAt(int index) noexcept {
        if (index < 0 || index >= count_) return false;
        CloseGap(index, sizeof(Item));
        return true;
    }
    bool Remove(K key) noexcept {
        int index;
        Find(key, &index);
        return RemoveAt(index);
    }
    // Removes every item holding the value; true when any was removed.
    bool RemoveValue(V value) noexcept {
        bool removed = false;
        for (int i = 0; i < count_;) {
            if (Items()[i].value == value) {
                CloseGap(i, sizeof(Item));
                removed = true;
            } else {
                ++i;
            }
        }
        return removed;
    }

    // Swaps key and value of every item, then sorts by the new keys.
    void Invert() noexcept requires std::is_same_v<K, V> {
        for (Item& item : *this) std::swap(item.key, item.value);
        dirty_ = true;
        Sort();
    }

    // Brings the items into key order when a change may have broken it.
    void Sort() noexcept {
        if (!dirty_) return;
        std::sort(Items(), Items() + count_, [](const Item& a, const Item& b) {
            return FbxPairKeyRank(a.key) < FbxPairKeyRank(b.key);
        });
        dirty_ = false;
    }
    // Binary search alone (the items must be in order): the index of an item
    // with the key, or -1.
    int Search(K key) const noexcept {
        int position = count_;
        const bool found = FbxSortedSearch(FbxPairKeyRank(key), Items(), position, &CompareItem);
        return found ? position : -1;
    }

    // The items as they stand; call Sort first to walk them in key order.
    Item* begin() noexcept { return Items(); }
    Item* end() noexcept { return Items() + count_; }
    const Item* begin() const noexcept { return Items(); }
    const Item* end() const noexcept { return Items() + count_; }

private:
    Item* Items() const noexcept { return static_cast<Item*>(items_); }
    static int CompareItem(const Item& item, const std::uintptr_t& rank) noexcept {
        const std::uintptr_t own = FbxPairKeyRank(item.key);
        return own < rank ? -1 : (own > rank ? 1 : 0);
    }
};

// Three-way comparison of two table keys: byte-wise, or without regard to
// ASCII case.
int FbxCompareTableKeys(const char* a, const char* b, bool caseSensitive) noexcept;

// Sorted table of (text key, value) items. The table owns a copy of every
// key. Keys compare without regard to case until SetCaseSensitive(true).
// Duplicate keys are allowed.
template <typename V = void*>
class FbxNamedPairTable : public FbxPairTableStorage {
    static_assert(std::is_trivially_copyable_v<V>, "values are moved with byte copies");

public:
    struct Item {
        char* key;  // owned
        V value;
    };

    explicit FbxNamedPairTable(int blockSize = 20) noexcept : FbxPairTableStorage(blockSize) {}
    ~FbxNamedPairTable() { Clear(); }

    bool IsCaseSensitive() const noexcept { return caseSensitive_; }
    // Takes effect at the next sort; call it while the table is empty.
    void SetCaseSensitive(bool caseSensitive) noexcept {
        if (caseSensitive_ != caseSensitive) dirty_ = true;
        caseSensitive_ = caseSensitive;
    }

    // Frees every key and the items; the case flag stays.
    void Clear() noexcept {
        for (int i = 0; i < count_; ++i) FbxMemoryHooks::Release(Items()[i].key);
        ReleaseItems();
        sorted_ = 0;
    }

    // Inserts a copy of the key before any item with an equal key. False,
    // with the table unchanged, for a null key or when memory runs out. A
    // key that sorts inside the table waits in a tail, merged in by the next
    // lookup: a run of insertions then costs one merge instead of moving
    // the table once per key.
    bool Insert(const char* key, V value) noexcept {
        if (key == nullptr) return false;
        char* copy = FbxMemoryHooks::DuplicateText(key);
        if (copy == nullptr) return false;
        if (!MakeRoomForOne(sizeof(Item))) {
            FbxMemoryHooks::Release(copy);
            return false;
        }
        int position = count_;
        // Keys that come in order (names numbered as they are read) go after
        // the last item: one comparison tells, instead of a search.
        if (sorted_ == count_ && (count_ == 0 || Comparison()(Items()[count_ - 1], copy) >= 0)) {
            FbxSortedSearch(copy, Items(), position, Comparison());
        }
        Items()[count_++] = Item{copy, value};
        // An append leaves the order flag as it was.
        if (position == count_ - 1 && sorted_ == count_ - 1) ++sorted_;
        return true;
    }

    // The value of an item with the key (zero when absent) and its index (-1
    // when absent).
    V Find(const char* key, int* index = nullptr) noexcept {
        Sort();
        const int found = Search(key);
        if (index != nullptr) *index = found;
        return found < 0 ? V{} : Items()[found].value;
    }

    // The value at an index in key order and, when asked, its key; zero for
    // an index outside the table.
    V ItemAt(int index, const char** key = nullptr) noexcept {
        if (index < 0 || index >= count_) return V{};
        Sort();
        if (key != nullptr) *key = Items()[index].key;
        return Items()[index].value;
    }

    // The value slot at an index in key order; null outside the table.
    V* ValueRef(int index) noexcept {
        if (index < 0 || index >= count_) return nullptr;
        Sort();
        return &Items()[index].value;
    }

    // Frees the key at an index and closes the gap; false outside the table.
    bool RemoveAt(int index) noexcept {
        if (index < 0 || index >= count_) return false;
        FbxMemoryHooks::Release(Items()[index].key);
        CloseGap(index, sizeof(Item));
        if (index < sorted_) --sorted_;
        return true;
    }
    bool Remove(const char* key) noexcept {
        int index;
        Find(key, &index);
        return RemoveAt(index);
    }

    void Sort() noexcept {
        const bool caseSensitive = caseSensitive_;
        const auto before = [caseSensitive](const Item& a, const Item& b) {
            return FbxCompareTableKeys(a.key, b.key, caseSensitive) < 0;
        };
        if (dirty_) {
            std::sort(Items(), Items() + count_, before);
            dirty_ = false;
        } else if (sorted_ < count_) {
            MergeTail(before);
        }
        sorted_ = count_;
    }
    // Binary search alone (the items must be in order): the index of an item
    // with the key, or -1 (also for a null key).
    int Search(const char* key) const noexcept {
        if (key == nullptr) return -1;
        int position = count_;
        return FbxSortedSearch(key, Items(), position, Comparison()) ? position : -1;
    }

    // The items as they stand; call Sort first to walk them in key order.
    const Item* begin() const noexcept { return Items(); }
    const Item* end() const noexcept { return Items() + count_; }

private:
    Item* Items() const noexcept { return static_cast<Item*>(items_); }
    auto Comparison() const noexcept {
        return [caseSensitive = caseSensitive_](const Item& item, const char* key) {
            return FbxCompareTableKeys(item.key, key, caseSensitive);
        };
    }

    // Brings the tail into the ordered items, the newer of two equal keys
    // first. Without memory for the merge, the tail goes in key by key.
    template <typename Before>
    void MergeTail(Before before) noexcept {
        Item* items = Items();
        const int tail = count_ - sorted_;
        auto* scratch = static_cast<Item*>(
            FbxMemoryHooks::Allocate(sizeof(Item) * static_cast<std::size_t>(count_)));
        if (scratch == nullptr) {
            for (int next = sorted_; next < count_; ++next) {
                const Item item = items[next];
                Item* at = std::lower_bound(items, items + next, item, before);
                std::copy_backward(at, items + next, items + next + 1);
                *at = item;
            }
            return;
        }
        // A stable merge sort of the reversed tail puts the newer of two
        // equal keys first; merges keep the first range first on ties.
        std::reverse(items + sorted_, items + count_);
        Item* from = items + sorted_;
        Item* to = scratch;
        for (int width = 1; width < tail; width *= 2) {
            for (int low = 0; low < tail; low += 2 * width) {
                const int middle = std::min(low + width, tail);
                const int high = std::min(low + 2 * width, tail);
                std::merge(from + low, from + middle, from + middle, from + high, to + low,
                           before);
            }
            std::swap(from, to);
        }
        if (from != items + sorted_) std::copy(from, from + tail, items + sorted_);
        std::merge(items + sorted_, items + count_, items, items + sorted_, scratch, before);
        std::copy(scratch, scratch + count_, items);
        FbxMemoryHooks::Release(scratch);
    }

    bool caseSensitive_ = false;
    // The items before this index are in key order; the rest wait.
    int sorted_ = 0;
};

}  // namespace rezida
