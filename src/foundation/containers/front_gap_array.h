// A growable array for lists that are emptied from the front: a document's
// root lists every member and the object manager every object, and both are
// torn down from their first entry on. Removals near the front move the front
// part up into a gap instead of the whole tail down, so emptying the list
// from the front costs a step per entry, not a pass over the list. Elements
// are moved with byte copies, as in FbxDynArray.
#pragma once

#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

template <typename T>
class FbxFrontGapArray {
    static_assert(std::is_trivially_copyable_v<T>, "FbxFrontGapArray moves its elements with byte copies");

public:
    FbxFrontGapArray() noexcept = default;
    ~FbxFrontGapArray() { Release(); }
    FbxFrontGapArray(const FbxFrontGapArray&) = delete;
    FbxFrontGapArray& operator=(const FbxFrontGapArray&) = delete;

    int Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    // The entries the list takes without allocating. A gap at the front
    // counts once it is as large as the list (filling the end then closes it
    // in place, paid for by the removals that opened it); a smaller one does
    // not, so a list that is full at its end grows.
    int Capacity() const noexcept { return head_ >= count_ ? capacity_ : capacity_ - head_; }

    T& operator[](int index) noexcept {
        assert(index >= 0 && index < count_);
        return data_[head_ + index];
    }
    const T& operator[](int index) const noexcept {
        assert(index >= 0 && index < count_);
        return data_[head_ + index];
    }
    T* begin() noexcept { return data_ + head_; }
    T* end() noexcept { return data_ + head_ + count_; }
    const T* begin() const noexcept { return data_ + head_; }
    const T* end() const noexcept { return data_ + head_ + count_; }

    // Makes Capacity() at least n; the entries move to the front of a new
    // buffer. False, with the list unchanged, for n below 1 or no memory.
    [[nodiscard]] bool Reserve(int n) {
        if (n < 1) return false;
        if (n <= Capacity()) return true;
        if (static_cast<std::size_t>(n) > static_cast<std::size_t>(-1) / sizeof(T)) return false;
        T* block = static_cast<T*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(n) * sizeof(T)));
        if (block == nullptr) return false;
        if (count_ > 0) {
            std::memcpy(static_cast<void*>(block), static_cast<const void*>(data_ + head_),
                        static_cast<std::size_t>(count_) * sizeof(T));
        }
        FbxMemoryHooks::Release(data_);
        data_ = block;
        capacity_ = n;
        head_ = 0;
        return true;
    }

    // Inserts before the entry at `position`, clamped to the count. Never
    // allocates while Count() < Capacity(); otherwise the list doubles.
    // Returns the position used, or -1 (the list unchanged) for a negative
    // position or no memory.
    int InsertAt(int position, const T& element) {
        if (position < 0) return -1;
        const T copy = element;  // the element may live in the buffer
        if (position > count_) position = count_;
        if (position == 0 && head_ > 0) {
            --head_;
            data_[head_] = copy;
            ++count_;
            return 0;
        }
        if (head_ + count_ == capacity_) {
            if (head_ > 0) {
                Compact();
            } else if (!Reserve(capacity_ > INT_MAX / 2 ? INT_MAX : (capacity_ > 0 ? capacity_ * 2 : 1))) {
                return -1;
            }
        }
        T* at = data_ + head_ + position;
        if (position < count_) {
            std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at),
                         static_cast<std::size_t>(count_ - position) * sizeof(T));
        }
        *at = copy;
        ++count_;
        return position;
    }
    bool Append(const T& element) { return InsertAt(count_, element) >= 0; }

    // Removes the entry at `index`, moving whichever side of it is shorter;
    // false for an index outside the list.
    bool RemoveAt(int index) noexcept {
        if (index < 0 || index >= count_) return false;
        T* at = data_ + head_ + index;
        if (index < count_ / 2) {
            std::memmove(static_cast<void*>(data_ + head_ + 1), static_cast<const void*>(data_ + head_),
                         static_cast<std::size_t>(index) * sizeof(T));
            ++head_;
        } else {
            std::memmove(static_cast<void*>(at), static_cast<const void*>(at + 1),
                         static_cast<std::size_t>(count_ - index - 1) * sizeof(T));
        }
        if (--count_ == 0) head_ = 0;
        return true;
    }

    void RemoveLast() noexcept {
        assert(count_ > 0);
        if (count_ > 0 && --count_ == 0) head_ = 0;
    }

    // Frees the buffer: count and capacity 0.
    void Release() noexcept {
        FbxMemoryHooks::Release(data_);
        data_ = nullptr;
        head_ = 0;
        count_ = 0;
        capacity_ = 0;
    }

private:
    void Compact() noexcept {
        std::memmove(static_cast<void*>(data_), static_cast<const void*>(data_ + head_),
                     static_cast<std::size_t>(count_) * sizeof(T));
        head_ = 0;
    }

    T* data_ = nullptr;
    int head_ = 0;
    int count_ = 0;
    int capacity_ = 0;
};

}  // namespace rezida
