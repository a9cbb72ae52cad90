// The growable array of the geometry conversion. One implementation serves
// every element type: what differs per type (size, copying, construction and
// destruction) comes from a table of element operations shared by all arrays
// of that type.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

// The operations an array needs on its elements. Elements are relocated with
// byte moves when the buffer grows, so every element type must survive that.
struct FbxElementTraits {
    using CopyOneFn = void (*)(void* destination, const void* source);
    using CopyManyFn = void (*)(void* destination, const void* source, int count);
    using ConstructFn = void (*)(void* first, int count);
    using DestroyFn = void (*)(void* first, int count);
    using DistanceFn = std::ptrdiff_t (*)(const void* first, const void* last);

    CopyOneFn copyOne;
    CopyManyFn copyMany;
    ConstructFn construct;  // may be null: nothing to do
    DestroyFn destroy;      // may be null: nothing to do
    DistanceFn distance;    // elements from `first` to `last`
    int size;               // bytes per element
};

// int32 elements (contour indexes, triangle corners).
extern const FbxElementTraits FbxInt32ElementTraits;
// 2D points of two doubles.
extern const FbxElementTraits FbxPoint2ElementTraits;
// Pointers (mesh vertices and half-edges of the triangulator).
extern const FbxElementTraits FbxPointerElementTraits;
// Records of three doubles (3D points).
extern const FbxElementTraits FbxTripleElementTraits;

// A contiguous array of elements described by an FbxElementTraits table.
// One-element insertions grow the capacity by 8 below 32 and double it from
// there; bulk operations size the buffer to exactly what they need. Every
// operation that needs memory reports a failed allocation, or a count past
// the int32 range, through its result and then leaves the array as it was.
class FbxElementArray {
public:
    using InitFn = void (*)(void* element);
    using InitWithFn = void (*)(void* element, void* argument);

    explicit FbxElementArray(const FbxElementTraits& traits) noexcept : traits_(&traits) {}
    ~FbxElementArray() { Release(); }

    // Copying needs memory and is spelled out (MakeCopyOf, Assign); moving
    // takes the buffer.
    FbxElementArray(const FbxElementArray&) = delete;
    FbxElementArray& operator=(const FbxElementArray&) = delete;
    FbxElementArray(FbxElementArray&& other) noexcept : traits_(other.traits_) { Swap(other); }

    // Makes: n elements (each run through `construct` when given), n copies
    // of a value, or a copy of another array with its traits. What the array
    // held before is released first.
    [[nodiscard]] bool MakeWithCount(int n, FbxElementTraits::ConstructFn construct = nullptr);
    [[nodiscard]] bool MakeWithCopies(int n, const void* value);
    [[nodiscard]] bool MakeCopyOf(const FbxElementArray& other);

    int Count() const noexcept { return count_; }
    int Capacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    const FbxElementTraits& Traits() const noexcept { return *traits_; }
    void* Data() noexcept { return data_; }
    const void* Data() const noexcept { return data_; }
    // Address of an element; `index` may be Count() for the end address.
    void* At(int index) noexcept { return Address(data_, index); }
    const void* At(int index) const noexcept { return Address(data_, index); }
    void* End() noexcept { return At(count_); }

    // Typed views for callers that know the element type of their traits.
    template <typename T>
    T* DataAs() noexcept {
        return static_cast<T*>(data_);
    }
    template <typename T>
    const T* DataAs() const noexcept {
        return static_cast<const T*>(data_);
    }
    template <typename T>
    T& Get(int index) noexcept {
        return DataAs<T>()[index];
    }
    template <typename T>
    const T& Get(int index) const noexcept {
        return DataAs<T>()[index];
    }

    // One more element at the end. The slot form leaves it uninitialised;
    // the others copy a value into it, run an init function over it, or store
    // a pointer-sized word. Each returns the new element, or null when the
    // array could not grow.
    void* PushBackSlot();
    void* PushBack(const void* value);
    void* PushBackInit(InitFn init);
    void* PushBackInit(InitWithFn init, void* argument);
    void* PushBackWord(std::uintptr_t word);
    template <typename T>
    [[nodiscard]] bool Push(const T& value) {
        return PushBack(&value) != nullptr;
    }

    // One element before `address` (an element of this array or its end):
    // the tail moves up by one, the free slot is run through `init` when
    // given. Returns the slot, or null.
    void* InsertAt(void* address, InitFn init = nullptr);
    // n copies of a value, or the elements [first, last) of another buffer,
    // before `address`.
    [[nodiscard]] bool InsertCopiesAt(void* address, int n, const void* value);
    [[nodiscard]] bool InsertRangeAt(void* address, const void* first, const void* last);

    // The other array's elements after these; the buffer is resized to
    // exactly the new count.
    [[nodiscard]] bool Append(const FbxElementArray& other);
    // Replaces the contents by the elements [first, last) or by the other
    // array's elements.
    [[nodiscard]] bool AssignRange(const void* first, const void* last);
    [[nodiscard]] bool Assign(const FbxElementArray& other);

    // Changes the count: new elements are constructed (or set to `value`),
    // dropped ones destroyed. A larger count reallocates to exactly n when n
    // exceeds the capacity; a smaller one keeps the buffer.
    [[nodiscard]] bool Resize(int n, FbxElementTraits::ConstructFn construct = nullptr);
    [[nodiscard]] bool ResizeFill(int n, const void* value);
    [[nodiscard]] bool Reserve(int n);

    void PopBack() noexcept;
    // Removes an element or a range; returns the address that now holds the
    // element after them.
    void* EraseAt(void* address) noexcept;
    void* EraseRange(void* first, void* last) noexcept;
    // Destroys the elements and keeps the buffer.
    void Clear() noexcept;
    // Destroys the elements and frees the buffer.
    void Release() noexcept;
    // Exchanges buffers, counts and capacities (not the traits).
    void Swap(FbxElementArray& other) noexcept;

private:
    void* Address(void* base, int index) const noexcept {
        return static_cast<char*>(base) + static_cast<std::ptrdiff_t>(index) * traits_->size;
    }
    const void* Address(const void* base, int index) const noexcept {
        return static_cast<const char*>(base) + static_cast<std::ptrdiff_t>(index) * traits_->size;
    }
    int IndexOf(const void* address) const noexcept;
    void Destroy(void* first, int n) const noexcept;
    bool Reallocate(int capacity) noexcept;
    bool GrowForOne() noexcept;
    // Room for n more elements, reallocating to exactly count + n when the
    // capacity is short.
    bool MakeRoomFor(int n) noexcept;
    // Moves the elements from `index` on up by n (room already made).
    void OpenGap(int index, int n) noexcept;

    const FbxElementTraits* traits_;
    void* data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

}  // namespace rezida
