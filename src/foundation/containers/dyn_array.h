// The library's growable array, and the small helpers that go with owned
// elements: freeing a slot, destroying an owned text, doing nothing.
#pragma once

#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

class FbxCharString;

// Frees the block a slot holds, when there is one, and nulls the slot.
template <typename T>
void FbxFreeAndNull(T*& slot) {
    if (slot == nullptr) return;
    FbxMemoryHooks::Release(const_cast<std::remove_cv_t<T>*>(slot));
    slot = nullptr;
}

// Destroys an owned text and frees its block; null does nothing. The element
// destructor of containers that hold owned texts by pointer.
void DestroyCharString(FbxCharString* text) noexcept;

// The empty function, for callbacks and element destructors that have nothing
// to do: `&FbxNoOp<void*>` has the type `void (*)(void*)`.
template <typename... Args>
constexpr void FbxNoOp(Args...) noexcept {}

// A contiguous array that grows by doubling. Elements are moved with byte
// copies, so only trivially copyable types (pointers, handles, plain records)
// may be stored. Slots between the count and the capacity hold no defined
// value unless an operation says it zero-fills them. Every failed growth
// leaves the array exactly as it was.
//
// The array owns its buffer, never its elements: arrays of owned pointers are
// emptied with DeleteAll, DeleteOwnedStrings or DeleteElementsAndFree.
template <typename T>
class FbxDynArray {
    static_assert(std::is_trivially_copyable_v<T>,
                  "FbxDynArray moves its elements with byte copies");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    FbxDynArray() noexcept = default;
    ~FbxDynArray() { Release(); }

    // Copying needs an allocation that could fail, so it is spelled out by
    // the caller (Resize, then copy the elements); moving never allocates.
    FbxDynArray(const FbxDynArray&) = delete;
    FbxDynArray& operator=(const FbxDynArray&) = delete;
    FbxDynArray(FbxDynArray&& other) noexcept { Swap(other); }
    FbxDynArray& operator=(FbxDynArray&& other) noexcept {
        if (this != &other) {
            Release();
            Swap(other);
        }
        return *this;
    }

    int Count() const noexcept { return count_; }
    int Capacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    T* Data() noexcept { return data_; }
    const T* Data() const noexcept { return data_; }

    T& operator[](int index) noexcept {
        assert(index >= 0 && index < count_);
        return data_[index];
    }
    const T& operator[](int index) const noexcept {
        assert(index >= 0 && index < count_);
        return data_[index];
    }
    T& Last() noexcept { return (*this)[count_ - 1]; }
    const T& Last() const noexcept { return (*this)[count_ - 1]; }

    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + count_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + count_; }

    void Swap(FbxDynArray& other) noexcept {
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
        std::swap(data_, other.data_);
    }

    // Stores the element after the last one, doubling the capacity when the
    // array is full. When the buffer cannot grow the element is dropped and
    // false is returned.
    bool Append(const T& element) {
        if (count_ == capacity_) {
            const T copy = element;  // the element may live in the buffer
            if (!Grow(false)) return false;
            data_[count_++] = copy;
            return true;
        }
        data_[count_++] = element;
        return true;
    }

    // Appends n elements left as the buffer holds them, for the caller to
    // write at once: one check of the room for a run of elements, where
    // Append checks it (and reloads the count) per element. The room grows
    // as Append grows it, to at least the new count. The first new slot, or
    // null for a negative n or a buffer that cannot grow (nothing changed).
    [[nodiscard]] T* AppendUninitialized(int n) {
        if (n < 0 || n > INT_MAX - count_) return nullptr;
        if (count_ + n > capacity_) {
            const int doubled = capacity_ > INT_MAX / 2 ? INT_MAX : capacity_ * 2;
            if (!Reallocate(doubled > count_ + n ? doubled : count_ + n)) return nullptr;
        }
        T* first = data_ + count_;
        count_ += n;
        return first;
    }

    // Inserts the element at `position`, clamped to the count (a position past
    // the end appends). A full array grows to twice its capacity, or by one
    // slot when `growByOne` is set. Returns the position used, or -1 for a
    // negative position or a buffer that cannot grow (the array unchanged).
    int InsertAt(int position, const T& element, bool growByOne = false) {
        if (position < 0) return -1;
        // The element may be one of ours: moving the tail up, or moving the
        // buffer, would change it before it is stored.
        const T copy = element;
        if (count_ == capacity_ && !Grow(growByOne)) return -1;
        if (position > count_) position = count_;
        if (position < count_) {
            std::memmove(static_cast<void*>(data_ + position + 1),
                         static_cast<const void*>(data_ + position),
                         static_cast<std::size_t>(count_ - position) * sizeof(T));
        }
        data_[position] = copy;
        ++count_;
        return position;
    }

    // Makes count and capacity exactly n; slots past the old count are
    // zero-filled and n = 0 frees the buffer. False, with nothing changed, for
    // a negative n or a buffer that cannot be resized.
    [[nodiscard]] bool Resize(int n) {
        if (n == count_ && n == capacity_) return true;
        if (n == 0) {
            Release();
            return true;
        }
        if (n < 0) return false;
        if (n != capacity_ && !Reallocate(n)) return false;
        if (n > count_) ZeroFill(count_, n);
        count_ = n;
        return true;
    }
    [[nodiscard]] bool ResizeExact(int n) { return Resize(n); }

    // Makes room for at least n elements without changing the count; the new
    // slots are zero-filled. False for n below 1 or when the buffer cannot
    // grow (nothing changed).
    [[nodiscard]] bool Reserve(int n) {
        if (n < 1) return false;
        if (capacity_ >= n) return true;
        if (!Reallocate(n)) return false;
        ZeroFill(count_, n);
        return true;
    }

    // As Reserve, but the new slots are left as the allocator gives them:
    // for an array filled by Append up to a known bound, whose untouched
    // pages then cost nothing until they are written.
    [[nodiscard]] bool ReserveUninitialized(int n) {
        if (n < 1) return false;
        if (capacity_ >= n) return true;
        return Reallocate(n);
    }

    // Removes the element at `index`, moving the later ones down; false for an
    // index outside the array.
    bool RemoveAt(int index) noexcept {
        if (index < 0 || index >= count_) return false;
        std::memmove(static_cast<void*>(data_ + index), static_cast<const void*>(data_ + index + 1),
                     static_cast<std::size_t>(count_ - index - 1) * sizeof(T));
        --count_;
        return true;
    }
    void RemoveLast() noexcept {
        assert(count_ > 0);
        if (count_ > 0) --count_;
    }

    // Drops every element and keeps the buffer, for an array filled again.
    void Clear() noexcept { count_ = 0; }

    // Frees the buffer: count and capacity 0.
    void Release() noexcept {
        FbxMemoryHooks::Release(data_);
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // For arrays of owned raw blocks: frees every non-null block, then the
    // buffer.
    void DeleteElementsAndFree() noexcept requires std::is_pointer_v<T> {
        for (T element : *this)
            FbxMemoryHooks::Release(const_cast<void*>(static_cast<const void*>(element)));
        Release();
    }

    // For arrays of owned objects: destroys every non-null element through
    // its (virtual) destructor and frees its block, then the buffer.
    void DeleteAll() noexcept requires std::is_pointer_v<T> &&
        std::is_class_v<std::remove_pointer_t<T>> {
        for (T element : *this) {
            if (element == nullptr) continue;
            using Object = std::remove_cv_t<std::remove_pointer_t<T>>;
            Object* object = const_cast<Object*>(element);
            // The block starts at the most derived object, which need not be
            // where a base pointer points.
            void* block;
            if constexpr (std::is_polymorphic_v<Object>) {
                block = dynamic_cast<void*>(object);
            } else {
                block = object;
            }
            object->~Object();
            FbxMemoryHooks::Release(block);
        }
        Release();
    }

    // For arrays of owned texts: destroys and frees every non-null text, then
    // the buffer.
    void DeleteOwnedStrings() noexcept requires std::is_same_v<T, FbxCharString*> {
        for (FbxCharString* text : *this) DestroyCharString(text);
        Release();
    }

private:
    // Makes room for one more element in a full array: twice the capacity, or
    // one more slot, and at least one.
    bool Grow(bool byOne) noexcept {
        if (capacity_ == INT_MAX) return false;
        int grown;
        if (byOne) {
            grown = capacity_ + 1;
        } else {
            grown = capacity_ > INT_MAX / 2 ? INT_MAX : capacity_ * 2;
        }
        if (grown < 2) grown = 1;
        return Reallocate(grown);
    }

    // Moves the buffer to exactly `capacity` slots (at least one); the count
    // is cut to fit.
    bool Reallocate(int capacity) noexcept {
        if (static_cast<std::size_t>(capacity) > static_cast<std::size_t>(-1) / sizeof(T)) {
            return false;
        }
        void* block =
            FbxMemoryHooks::Reallocate(data_, static_cast<std::size_t>(capacity) * sizeof(T));
        if (block == nullptr) return false;
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
        if (count_ > capacity_) count_ = capacity_;
        return true;
    }

    void ZeroFill(int from, int to) noexcept {
        std::memset(static_cast<void*>(data_ + from), 0,
                    static_cast<std::size_t>(to - from) * sizeof(T));
    }

    int count_ = 0;
    int capacity_ = 0;
    T* data_ = nullptr;
};

}  // namespace rezida
