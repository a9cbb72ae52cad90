// An ordered array whose entries leave from any place at a bounded cost: a
// removed entry stays in its slot as a tombstone (the `Vacancy` policy marks
// it and recognises it), a count of the live entries per slot range (a
// Fenwick tree, made on the first tombstone between live entries) turns an
// index into a slot and back, and the slots are packed again only once the
// tombstones are as many as the live entries, or when the array must grow.
// Tombstones at either end are trimmed at once.
//
// An entry keeps its slot (its "position") until the array packs or shifts
// its entries: every operation that moves entries reports each move through
// a callback (entry, from, to), so that whoever records positions (the other end of
// a connection, a filtered copy of the list) follows. Elements are moved
// with byte copies.
#pragma once

#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

template <typename T, typename Vacancy>
class FbxTombstoneArray {
    static_assert(std::is_trivially_copyable_v<T>, "FbxTombstoneArray moves its elements with byte copies");

public:
    FbxTombstoneArray() noexcept = default;
    ~FbxTombstoneArray() { Release(); }
    FbxTombstoneArray(const FbxTombstoneArray&) = delete;
    FbxTombstoneArray& operator=(const FbxTombstoneArray&) = delete;

    int Count() const noexcept { return end_ - head_ - dead_; }
    bool IsEmpty() const noexcept { return Count() == 0; }
    // Whether tombstones lie between live entries.
    bool HasTombstones() const noexcept { return dead_ > 0; }

    // The slots in use are [FirstPosition(), EndPosition()); a slot among
    // them is live or a tombstone.
    int FirstPosition() const noexcept { return head_; }
    int EndPosition() const noexcept { return end_; }
    bool IsLive(int position) const noexcept { return !Vacancy::Is(data_[position]); }
    T& AtPosition(int position) noexcept {
        assert(position >= head_ && position < end_);
        return data_[position];
    }
    const T& AtPosition(int position) const noexcept {
        assert(position >= head_ && position < end_);
        return data_[position];
    }

    // The slot of the live entry at `index`, and the index of a live slot.
    int PositionOf(int index) const noexcept {
        assert(index >= 0 && index < Count());
        if (dead_ == 0) return head_ + index;
        // The lowest slot with index + 1 live slots up to it.
        int position = 0;
        int remaining = index + 1;
        for (int step = HighestBit(end_); step > 0; step >>= 1) {
            const int next = position + step;
            if (next <= end_ && tree_[next] < remaining) {
                position = next;
                remaining -= tree_[next];
            }
        }
        return position;
    }
    int IndexOf(int position) const noexcept {
        assert(position >= head_ && position < end_);
        if (dead_ == 0) return position - head_;
        int live = 0;
        for (int i = position; i > 0; i -= i & -i) live += tree_[i];
        return live;
    }

    T& operator[](int index) noexcept { return data_[PositionOf(index)]; }
    const T& operator[](int index) const noexcept { return data_[PositionOf(index)]; }

    // Whether an entry can be appended without moving any.
    bool HasRoom() const noexcept { return end_ < capacity_; }

    // Makes HasRoom() true, packing the entries in place when the
    // tombstones and the free front take half the slots, else into a block
    // twice as large. False, with nothing changed, when memory runs out.
    template <typename Moved>
    [[nodiscard]] bool MakeRoom(Moved moved) {
        if (end_ < capacity_) return true;
        if (capacity_ > 0 && 2 * Count() <= capacity_) {
            Pack(data_, moved);
            return true;
        }
        if (capacity_ > INT_MAX / 2) return false;
        const int grown = capacity_ > 0 ? capacity_ * 2 : 1;
        if (static_cast<std::size_t>(grown) > static_cast<std::size_t>(-1) / sizeof(T)) return false;
        T* block = static_cast<T*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(grown) * sizeof(T)));
        if (block == nullptr) return false;
        T* old = data_;
        Pack(block, moved);
        FbxMemoryHooks::Release(old);
        FbxFreeTree();
        capacity_ = grown;
        return true;
    }

    // Appends the entry; the array must have room. Returns its slot.
    int Append(const T& element) noexcept {
        assert(end_ < capacity_);
        const int position = end_++;
        data_[position] = element;
        if (treeValid_) Add(position, 1);
        return position;
    }

    // Inserts before the live entry at `index` (at the end for the count),
    // moving the shorter side of a packed array by one slot. The array must
    // have room, and no tombstones unless the entry goes at the end.
    // Returns the new entry's slot.
    template <typename Moved>
    int InsertAt(int index, const T& element, Moved moved) {
        assert(index >= 0 && index <= Count());
        if (index == Count()) return Append(element);
        assert(dead_ == 0);
        treeValid_ = false;
        const int position = head_ + index;
        if (head_ > 0 && index < Count() / 2) {
            for (int from = head_; from < position; ++from) {
                data_[from - 1] = data_[from];
                moved(data_[from - 1], from, from - 1);
            }
            --head_;
            data_[position - 1] = element;
            return position - 1;
        }
        assert(end_ < capacity_);
        for (int from = end_ - 1; from >= position; --from) {
            data_[from + 1] = data_[from];
            moved(data_[from + 1], from, from + 1);
        }
        ++end_;
        data_[position] = element;
        return position;
    }

    // Moves the live entry at index `from` of a packed array so that it
    // ends at index `to`, the entries between shifting by one slot.
    template <typename Moved>
    void MoveEntry(int from, int to, Moved moved) {
        assert(dead_ == 0 && from >= 0 && from < Count() && to >= 0 && to < Count());
        treeValid_ = false;
        const T kept = data_[head_ + from];
        const int step = from < to ? 1 : -1;
        for (int i = from; i != to; i += step) {
            data_[head_ + i] = data_[head_ + i + step];
            moved(data_[head_ + i], head_ + i + step, head_ + i);
        }
        data_[head_ + to] = kept;
        moved(data_[head_ + to], head_ + from, head_ + to);
    }

    // Makes the live entry at `position` a tombstone (trimmed at once at
    // either end). False when the count of live slots could not be made:
    // the tombstone is then in place and the array must be packed before
    // any index is asked.
    [[nodiscard]] bool RemoveAt(int position) {
        assert(position >= head_ && position < end_ && IsLive(position));
        Vacancy::Mark(data_[position]);
        ++dead_;
        if (treeValid_) Add(position, -1);
        if (position == head_ || position == end_ - 1) {
            Trim();
            return true;
        }
        return treeValid_ || BuildTree();
    }

    // Whether packing now costs less than the tombstones already cost.
    bool WorthPacking() const noexcept { return dead_ > 16 && dead_ >= Count(); }

    // Packs the live entries to the front of the block.
    template <typename Moved>
    void Pack(Moved moved) {
        if (dead_ == 0 && head_ == 0) return;
        Pack(data_, moved);
    }

    // The live entries of a packed array (after Pack), for whole-array
    // algorithms such as sorting; whoever records slots reads them again.
    T* begin() noexcept {
        assert(dead_ == 0);
        return data_ + head_;
    }
    T* end() noexcept {
        assert(dead_ == 0);
        return data_ + end_;
    }
    // Keeps the first `count` entries of a packed array.
    void Truncate(int count) noexcept {
        assert(dead_ == 0 && count >= 0 && count <= Count());
        end_ = head_ + count;
        if (count == 0) head_ = end_ = 0;
        treeValid_ = false;
    }

    // Frees the block: count and capacity 0.
    void Release() noexcept {
        FbxMemoryHooks::Release(data_);
        data_ = nullptr;
        head_ = end_ = dead_ = capacity_ = 0;
        FbxFreeTree();
    }

private:
    static int HighestBit(int n) noexcept {
        int bit = 1;
        while (bit <= n / 2) bit <<= 1;
        return n > 0 ? bit : 0;
    }

    void Add(int position, int delta) noexcept {
        for (int i = position + 1; i <= treeSize_; i += i & -i) tree_[i] += delta;
    }

    void FbxFreeTree() noexcept {
        FbxMemoryHooks::Release(tree_);
        tree_ = nullptr;
        treeSize_ = 0;
        treeValid_ = false;
    }

    // Counts the live slots over the whole capacity, so that appends until
    // the array grows keep it up to date.
    bool BuildTree() {
        if (treeSize_ < capacity_) {
            FbxFreeTree();
            const std::size_t bytes = (static_cast<std::size_t>(capacity_) + 1) * sizeof(int);
            tree_ = static_cast<int*>(FbxMemoryHooks::Allocate(bytes));
            if (tree_ == nullptr) return false;
            treeSize_ = capacity_;
        }
        tree_[0] = 0;
        for (int i = 1; i <= treeSize_; ++i) {
            tree_[i] = i - 1 >= head_ && i - 1 < end_ && IsLive(i - 1) ? 1 : 0;
        }
        for (int i = 1; i <= treeSize_; ++i) {
            const int parent = i + (i & -i);
            if (parent <= treeSize_) tree_[parent] += tree_[i];
        }
        treeValid_ = true;
        return true;
    }

    // Drops the tombstones at both ends.
    void Trim() noexcept {
        while (end_ > head_ && !IsLive(end_ - 1)) {
            --end_;
            --dead_;
        }
        while (head_ < end_ && !IsLive(head_)) {
            ++head_;
            --dead_;
        }
        if (head_ == end_) {
            head_ = end_ = dead_ = 0;
            treeValid_ = false;
        }
    }

    template <typename Moved>
    void Pack(T* block, Moved moved) {
        int to = 0;
        for (int from = head_; from < end_; ++from) {
            if (!IsLive(from)) continue;
            block[to] = data_[from];
            if (from != to || block != data_) moved(block[to], from, to);
            ++to;
        }
        data_ = block;
        head_ = 0;
        end_ = to;
        dead_ = 0;
        treeValid_ = false;
    }

    T* data_ = nullptr;
    // Slots [head_, end_) are in use; dead_ of them are tombstones, none of
    // them at either end.
    int head_ = 0;
    int end_ = 0;
    int dead_ = 0;
    int capacity_ = 0;
    // 1-based Fenwick tree of the live slots, over treeSize_ slots; kept up
    // to date while treeValid_.
    int* tree_ = nullptr;
    int treeSize_ = 0;
    bool treeValid_ = false;
};

}  // namespace rezida
