/*
 * Implements a growable array of untyped elements whose size, copying, construction, destruction
 * and distance come from a traits table. Insertions turn the caller's address into an index, make
 * room, shift the tail by bytes and fill the gap through the traits. Operations that build new
 * contents work in a temporary array and swap it in, so a failed allocation leaves the old
 * contents alone. Growth and shifting move elements as plain bytes, so element types must tolerate
 * being relocated that way. Addresses into the array stop being valid once the buffer is
 * reallocated.
 */
#include "conversion/element_array.h"

#include <climits>
#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// The distance functions divide this by their element size, so both pointers must belong to one
// buffer, or both be null for a distance of 0.
std::ptrdiff_t ByteDistance(const void* first, const void* last) {
    return static_cast<const char*>(last) - static_cast<const char*>(first);
}

// Copy-one functions tolerate a null destination: a caller that pushes a
// slot and copies into it without looking at the result must not crash.
void CopyInt32(void* destination, const void* source) {
    if (destination != nullptr) std::memcpy(destination, source, sizeof(std::int32_t));
}
void CopyInt32s(void* destination, const void* source, int count) {
    // The count check keeps the null pointers of an empty range away from memcpy.
    if (count > 0) std::memcpy(destination, source, static_cast<std::size_t>(count) * 4);
}
std::ptrdiff_t Int32Distance(const void* first, const void* last) {
    return ByteDistance(first, last) / 4;
}

struct Point2 {
    double x;
    double y;
};
void CopyPoint2(void* destination, const void* source) {
    if (destination == nullptr) return;
    const auto* from = static_cast<const Point2*>(source);
    auto* to = static_cast<Point2*>(destination);
    to->x = from->x;
    to->y = from->y;
}
void CopyPoint2s(void* destination, const void* source, int count) {
    for (int i = 0; i < count; ++i) {
        CopyPoint2(static_cast<Point2*>(destination) + i, static_cast<const Point2*>(source) + i);
    }
}
void Point2NoOp(void*, int) {}
std::ptrdiff_t Point2Distance(const void* first, const void* last) {
    return ByteDistance(first, last) / 16;
}

void CopyWord(void* destination, const void* source) {
    if (destination != nullptr) std::memcpy(destination, source, sizeof(void*));
}
void CopyWords(void* destination, const void* source, int count) {
    if (count > 0) {
        std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(void*));
    }
}
void WordNoOp(void*, int) {}
std::ptrdiff_t WordDistance(const void* first, const void* last) {
    return ByteDistance(first, last) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

void CopyTriple(void* destination, const void* source) {
    if (destination != nullptr) std::memcpy(destination, source, 24);
}
void CopyTriples(void* destination, const void* source, int count) {
    if (count > 0) std::memcpy(destination, source, static_cast<std::size_t>(count) * 24);
}
std::ptrdiff_t TripleDistance(const void* first, const void* last) {
    return ByteDistance(first, last) / 24;
}

}  // namespace

// Null entries make the array skip the construct or destroy call, which for these plain values has
// the same effect as the no-op functions in the other tables. The last number is the element size
// in bytes and has to match the divisor in the distance function.
const FbxElementTraits FbxInt32ElementTraits = {&CopyInt32, &CopyInt32s,    nullptr,
                                                nullptr,    &Int32Distance, 4};
const FbxElementTraits FbxPoint2ElementTraits = {&CopyPoint2, &CopyPoint2s,    &Point2NoOp,
                                                 &Point2NoOp, &Point2Distance, 16};
const FbxElementTraits FbxPointerElementTraits = {
    &CopyWord, &CopyWords, &WordNoOp, &WordNoOp, &WordDistance, static_cast<int>(sizeof(void*))};
const FbxElementTraits FbxTripleElementTraits = {&CopyTriple, &CopyTriples,    nullptr,
                                                 nullptr,     &TripleDistance, 24};

// Replaces the contents with n elements, set up by the given function or, without one, by the
// traits. If neither exists the new elements are left uninitialised. The old elements go away with
// the temporary after the swap.
bool FbxElementArray::MakeWithCount(int n, FbxElementTraits::ConstructFn construct) {
    if (n < 0) return false;
    FbxElementArray made(*traits_);
    if (n > 0 && !made.Reallocate(n)) return false;
    made.count_ = n;
    if (n > 0) {
        if (construct != nullptr) {
            construct(made.data_, n);
        } else if (traits_->construct != nullptr) {
            traits_->construct(made.data_, n);
        }
    }
    Swap(made);
    return true;
}

// Allocation is the only step that can fail, and it comes before the first copy; the value may
// therefore still lie in the old buffer, which lives until the swap.
bool FbxElementArray::MakeWithCopies(int n, const void* value) {
    if (n < 0) return false;
    FbxElementArray made(*traits_);
    if (n > 0 && !made.Reallocate(n)) return false;
    for (int i = 0; i < n; ++i) traits_->copyOne(made.At(i), value);
    made.count_ = n;
    Swap(made);
    return true;
}

bool FbxElementArray::MakeCopyOf(const FbxElementArray& other) {
    if (&other == this) return true;
    FbxElementArray made(other.Traits());
    if (!made.Append(other)) return false;
    // The old elements must be destroyed with the old traits, so the release precedes the change
    // of traits. Swap exchanges buffer, count and capacity but not traits, which is why they are
    // assigned separately.
    Release();
    traits_ = made.traits_;
    Swap(made);
    return true;
}

int FbxElementArray::IndexOf(const void* address) const noexcept {
    // An array without a buffer has just one position, 0, so an insertion into it works whatever
    // address is passed.
    if (data_ == nullptr) return 0;
    return static_cast<int>(traits_->distance(data_, address));
}

void FbxElementArray::Destroy(void* first, int n) const noexcept {
    if (n > 0 && traits_->destroy != nullptr) traits_->destroy(first, n);
}

// Sets the capacity to exactly the given number of elements. On failure the buffer and capacity
// fields keep their values; the count is never touched here.
bool FbxElementArray::Reallocate(int capacity) noexcept {
    const std::size_t bytes =
        static_cast<std::size_t>(capacity) * static_cast<std::size_t>(traits_->size);
    void* block = FbxMemoryHooks::Reallocate(data_, bytes);
    if (block == nullptr) return false;
    data_ = block;
    capacity_ = capacity;
    return true;
}

bool FbxElementArray::GrowForOne() noexcept {
    if (count_ < capacity_) return true;
    // Guards the doubling below against int overflow.
    if (capacity_ > INT_MAX / 2) return false;
    // Capacity goes 0, 8, 16, 24, 32 and then doubles to 64, 128 and so on, so long runs of single
    // pushes reallocate rarely.
    return Reallocate(capacity_ < 32 ? capacity_ + 8 : capacity_ * 2);
}

// Unlike the growth for one element, this grows to exactly the needed count. The subtraction in
// the check avoids overflowing the sum.
bool FbxElementArray::MakeRoomFor(int n) noexcept {
    if (n < 0 || count_ > INT_MAX - n) return false;
    if (count_ + n <= capacity_) return true;
    return Reallocate(count_ + n);
}

// Expects capacity for n more elements and the count still at its old value. Inserting 2 at index
// 1 of 5 elements moves 4 elements from position 1 to 3; the ranges overlap, hence memmove. The
// gap then holds stale bytes that must be overwritten, not destroyed.
void FbxElementArray::OpenGap(int index, int n) noexcept {
    const int moved = count_ - index;
    if (moved > 0 && n > 0) {
        std::memmove(At(index + n), At(index),
                     static_cast<std::size_t>(moved) * static_cast<std::size_t>(traits_->size));
    }
}

// The slot is already counted but not initialised, so the caller has to fill it before anything
// reads or destroys it. Null means the array could not grow and is unchanged.
void* FbxElementArray::PushBackSlot() {
    if (!GrowForOne()) return nullptr;
    return At(count_++);
}

void* FbxElementArray::PushBack(const void* value) {
    void* slot = PushBackSlot();
    if (slot != nullptr) traits_->copyOne(slot, value);
    return slot;
}

void* FbxElementArray::PushBackInit(InitFn init) {
    void* slot = PushBackSlot();
    if (slot != nullptr) init(slot);
    return slot;
}

void* FbxElementArray::PushBackInit(InitWithFn init, void* argument) {
    void* slot = PushBackSlot();
    if (slot != nullptr) init(slot, argument);
    return slot;
}

// Writes the bytes of a whole word regardless of the traits, so the element must be at least that
// wide.
void* FbxElementArray::PushBackWord(std::uintptr_t word) {
    void* slot = PushBackSlot();
    if (slot != nullptr) std::memcpy(slot, &word, sizeof(word));
    return slot;
}

void* FbxElementArray::InsertAt(void* address, InitFn init) {
    // The index is taken before growing, since reallocation can move the buffer and leave the
    // address dangling.
    const int index = IndexOf(address);
    if (!GrowForOne()) return nullptr;
    OpenGap(index, 1);
    ++count_;
    void* slot = At(index);
    if (init != nullptr) init(slot);
    return slot;
}

bool FbxElementArray::InsertCopiesAt(void* address, int n, const void* value) {
    const int index = IndexOf(address);
    if (!MakeRoomFor(n)) return false;
    OpenGap(index, n);
    count_ += n;
    for (int i = 0; i < n; ++i) traits_->copyOne(At(index + i), value);
    return true;
}

bool FbxElementArray::InsertRangeAt(void* address, const void* first, const void* last) {
    const int index = IndexOf(address);
    const std::ptrdiff_t n = traits_->distance(first, last);
    // Rejects a reversed range, and one too long for an int before the casts below narrow it.
    if (n < 0 || n > INT_MAX) return false;
    if (!MakeRoomFor(static_cast<int>(n))) return false;
    OpenGap(index, static_cast<int>(n));
    count_ += static_cast<int>(n);
    traits_->copyMany(At(index), first, static_cast<int>(n));
    return true;
}

bool FbxElementArray::Append(const FbxElementArray& other) {
    const int added = other.count_;
    if (added == 0) return true;
    if (count_ > INT_MAX - added) return false;
    // Appending an array to itself copies from its own (moved) buffer.
    const bool self = &other == this;
    // Reallocates to exactly the combined count, even if spare capacity was there.
    if (!Reallocate(count_ + added)) return false;
    traits_->copyMany(At(count_), self ? data_ : other.data_, added);
    count_ += added;
    return true;
}

bool FbxElementArray::AssignRange(const void* first, const void* last) {
    const std::ptrdiff_t n = traits_->distance(first, last);
    if (n < 0 || n > INT_MAX) return false;
    if (n > capacity_) {
        // A fresh buffer first, so that a failure leaves the old contents.
        FbxElementArray fresh(*traits_);
        if (!fresh.Reallocate(static_cast<int>(n))) return false;
        traits_->copyMany(fresh.data_, first, static_cast<int>(n));
        fresh.count_ = static_cast<int>(n);
        Release();
        Swap(fresh);
        return true;
    }
    // The elements fit, so the old ones are destroyed and the buffer is reused; the copies then
    // land on destroyed slots, and the capacity stays.
    Destroy(data_, count_);
    if (n > 0) traits_->copyMany(data_, first, static_cast<int>(n));
    count_ = static_cast<int>(n);
    return true;
}

bool FbxElementArray::Assign(const FbxElementArray& other) {
    if (&other == this) return true;
    // A source without a buffer becomes a null pair with distance 0, which empties this array but
    // keeps its capacity.
    return AssignRange(other.data_ == nullptr ? nullptr : other.At(0),
                       other.data_ == nullptr ? nullptr : other.At(other.count_));
}

bool FbxElementArray::Resize(int n, FbxElementTraits::ConstructFn construct) {
    if (n < 0) return false;
    if (n == count_) return true;
    if (n < count_) {
        // Shrinking destroys the tail and keeps the capacity, so growing back needs no allocation.
        Destroy(At(n), count_ - n);
        count_ = n;
        return true;
    }
    if (n > capacity_ && !Reallocate(n)) return false;
    const int added = n - count_;
    // A given function takes precedence over the traits; with neither, the added elements stay
    // uninitialised.
    if (construct != nullptr) {
        construct(At(count_), added);
    } else if (traits_->construct != nullptr) {
        traits_->construct(At(count_), added);
    }
    count_ = n;
    return true;
}

bool FbxElementArray::ResizeFill(int n, const void* value) {
    if (n < 0) return false;
    // The value is used only for added elements; shrinking or keeping the size ignores it.
    if (n <= count_) return Resize(n);
    if (n > capacity_ && !Reallocate(n)) return false;
    for (int i = count_; i < n; ++i) traits_->copyOne(At(i), value);
    count_ = n;
    return true;
}

bool FbxElementArray::Reserve(int n) {
    if (n <= capacity_) return true;
    return Reallocate(n);
}

void FbxElementArray::PopBack() noexcept {
    if (count_ == 0) return;
    --count_;
    Destroy(At(count_), 1);
}

void* FbxElementArray::EraseAt(void* address) noexcept {
    return EraseRange(address, Address(address, 1));
}

// Destroys the range and closes the hole by moving the tail down: erasing positions 1 to 3 (3
// excluded) of 5 elements moves 2 and leaves 3. The returned address is then that of the element
// after the erased ones, or the end. An empty or reversed range changes nothing.
void* FbxElementArray::EraseRange(void* first, void* last) noexcept {
    const int from = IndexOf(first);
    const int to = IndexOf(last);
    if (to <= from) return first;
    Destroy(first, to - from);
    const int moved = count_ - to;
    if (moved > 0) {
        std::memmove(first, last,
                     static_cast<std::size_t>(moved) * static_cast<std::size_t>(traits_->size));
    }
    count_ -= to - from;
    return first;
}

// Keeps the buffer for reuse, whereas Release also gives it back.
void FbxElementArray::Clear() noexcept {
    Destroy(data_, count_);
    count_ = 0;
}

void FbxElementArray::Release() noexcept {
    // Elements are destroyed while their buffer still exists; afterwards the array is empty and
    // can be filled again.
    Clear();
    FbxMemoryHooks::Release(data_);
    data_ = nullptr;
    capacity_ = 0;
}

// Traits are not exchanged, so both arrays must hold the same element type.
void FbxElementArray::Swap(FbxElementArray& other) noexcept {
    void* data = data_;
    data_ = other.data_;
    other.data_ = data;
    const int count = count_;
    count_ = other.count_;
    other.count_ = count;
    const int capacity = capacity_;
    capacity_ = other.capacity_;
    other.capacity_ = capacity;
}

}  // namespace rezida
