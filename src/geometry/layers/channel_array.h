// The typed element array of a layer channel: elements of one value kind in
// an FbxChannelStorage, with a reader count, a write flag and the access
// mode of the view last handed out. Nothing here fails loudly: every
// operation leaves its outcome in Status(). The locks are an access
// discipline for one thread; they never block.
//
// Views in another value kind are converted copies; a writable one is
// converted back into the elements when it is released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "geometry/layers/channel_storage.h"
#include "object/values/rgba.h"
#include "object/values/value_kind.h"

namespace rezida {

class FbxChannelArray {
public:
    // The outcome of the last operation.
    enum Status : std::int32_t {
        kSuccess = 0,
        // A kind argument other than 0 differs from the array's kind.
        kKindMismatch = 1,
        // A writable view in another kind did not convert back.
        kConvertBackFailed = 2,
        // No storage, a null argument or an index outside the elements.
        kInvalidArgument = 3,
        // Lock refused: reading while write-locked, or writing only while
        // readers hold the array.
        kLockRefused = 4,
        // Write access was asked for (stays when readers hold the array).
        kWriteRequested = 5,
        // Read access was asked for (stays when a writer holds the array, and
        // after a search that found nothing).
        kReadRequested = 6,
        // Release was given a pointer this array never handed out.
        kForeignPointer = 7,
        // The access mode of an outstanding view forbids the operation.
        kViewForbids = 8,
    };
    // View access bits.
    enum Access : std::int32_t { kNoAccess = 0, kRead = 1, kWrite = 2, kReadWrite = 3 };

    explicit FbxChannelArray(std::int32_t kind);
    virtual ~FbxChannelArray();

    FbxChannelArray(const FbxChannelArray&) = delete;
    FbxChannelArray& operator=(const FbxChannelArray&) = delete;

    std::int32_t Kind() const noexcept { return kind_; }
    std::int32_t Status() const noexcept { return status_; }
    int ReaderCount() const noexcept { return readers_; }
    bool IsWriteLocked() const noexcept { return writeLocked_; }
    std::int32_t ViewAccess() const noexcept { return viewAccess_; }
    // Bytes of one element in the array's own kind (8 for references).
    int ElementSize() const noexcept { return elementSize_; }

    // A view of the elements in `kind`: the elements themselves in the
    // array's own kind (or kind 0 on a reference array), else a converted
    // copy. Mode kRead keeps a reader, kReadWrite and kWrite the write flag
    // until Release; kWrite discards the values first. Null when refused, when
    // there are no elements or when the conversion fails; no lock is kept
    // then.
    virtual void* Lock(std::int32_t mode, std::int32_t kind);
    // Gives back the view whose pointer the holder contains and nulls it. A
    // writable converted view is converted back into the elements.
    virtual void Release(void** holder, std::int32_t kind);
    // Bytes per element of the view last locked.
    virtual std::size_t ViewElementSize() const { return viewElementSize_; }
    // A converted copy of the elements in `kind`, recorded as an outstanding
    // view; null when a value does not convert.
    virtual void* ConvertedCopy(std::int32_t kind);

    template <typename T>
    T* LockAs(std::int32_t mode, std::int32_t kind) {
        return static_cast<T*>(Lock(mode, kind));
    }
    // The typed lock of the arrays of four-double elements (normals,
    // tangents, binormals).
    FbxVec4* LockAsVec4(std::int32_t mode) { return LockAs<FbxVec4>(mode, FbxValueKind::kVector4); }
    template <typename T>
    void ReleaseView(T*& view, std::int32_t kind) {
        void* pointer = view;
        Release(&pointer, kind);
        view = static_cast<T*>(pointer);
    }

    // Element count; -1 while a writer holds the array.
    int Count();
    // Exactly n elements (negative: 0); new ones zero. False when the array
    // could not take them (no storage, held, or out of memory): it keeps its
    // elements then.
    [[nodiscard]] bool Resize(int n);
    // Grows like Grow, but a smaller n only lowers the count: the memory and
    // the values past it stay.
    void SetCount(int n);
    // n more zero elements; n <= 0 does nothing.
    void Grow(int n);
    // Frees the elements and their memory.
    void Clear();

    // The value's element-size bytes, inserted at `index` (the count
    // appends); the index, or -1.
    int InsertAt(int index, const void* value, std::int32_t kind);
    int Append(const void* value, std::int32_t kind) {
        return InsertAt(CountOrZero(), value, kind);
    }
    int AppendInt(std::int32_t value);
    void StoreAt(int index, const void* value, std::int32_t kind);
    void StoreLast(const void* value, std::int32_t kind);
    void StoreBoolAt(int index, bool value);
    void StoreIntAt(int index, std::int32_t value);
    // StoreIntAt under the name the scene's index-array operations use.
    void StoreIntegerAt(int index, std::int32_t value) { StoreIntAt(index, value); }
    void StoreFloatAt(int index, float value);
    void StoreDoubleAt(int index, double value);
    void StoreVec2At(int index, const FbxVec2& value);
    void StoreVec4At(int index, const FbxVec4& value);
    void StoreReferenceAt(int index, const void* value);

    // Copies the element into the buffer, then removes it.
    void RemoveAt(int index, void* buffer, std::int32_t kind);
    void RemoveLast(void* buffer, std::int32_t kind);
    // Removes the first element whose bytes equal the buffer's; true when
    // one was removed.
    bool RemoveValue(void* buffer, std::int32_t kind);

    // Copies element `index` into the buffer, which holds one value of
    // `kind` (of the array's own kind for kind 0): the element's bytes, cut
    // to the buffer's size. An index outside the elements zero-fills the
    // buffer and gives false.
    bool ValueAt(int index, void* buffer, std::int32_t kind);
    bool FirstValue(void* buffer, std::int32_t kind) { return ValueAt(0, buffer, kind); }
    bool LastValue(void* buffer, std::int32_t kind) {
        return ValueAt(CountOrZero() - 1, buffer, kind);
    }
    // The element as a vector: the zero vector when it cannot be read.
    FbxVec4 ElementAsVec4(int index);
    FbxVec2 ElementAsVec2(int index);
    // White when the array cannot be read at all; all zero outside the
    // elements.
    FbxRgba ElementAsRgba(int index);

    // The first index after `start` (before it, for FindBefore) whose
    // element bytes equal the value's; -1 when none.
    int FindAfter(int start, const void* value, std::int32_t kind);
    int Find(const void* value, std::int32_t kind) { return FindAfter(-1, value, kind); }
    int FindBefore(int start, const void* value, std::int32_t kind);
    // Same count and the same bytes; takes no lock and keeps the status.
    bool SameElements(const FbxChannelArray& other) const;

    // The writable address of element `index`; null when refused or when
    // the index lies outside the elements.
    void* ElementPointer(int index, std::int32_t kind);
    // The element's address while the caller holds the write lock.
    void LockedElementPointer(int index, void** out, std::int32_t kind);
    // Element 0, for callers that take over the memory discipline; from then
    // on the array counts as busy.
    void* RawElements();
    bool IsBusy() const noexcept;

    // Installs another storage (the array takes it over) in place of the
    // current one.
    void ReplaceStorage(FbxChannelStorage* storage);
    // Trades storages with another array of the same kind, so that a caller
    // can park the elements elsewhere and put them back without copying
    // them. Refused (false, nothing changed) while either array is busy.
    bool SwapStorage(FbxChannelArray& other) noexcept;
    void SetStorageOwner(FbxLayerContainer* owner, int nodeInstance);
    FbxChannelStorage* Storage() noexcept { return storage_; }

    // Element-by-element copies of another array of the same kind; the
    // name says the kind both arrays must have (status 1 otherwise). The
    // other array is read through its locks.
    FbxChannelArray& AssignBool(FbxChannelArray& other);
    FbxChannelArray& AssignInt(FbxChannelArray& other);
    FbxChannelArray& AssignFloat(FbxChannelArray& other);
    FbxChannelArray& AssignDouble(FbxChannelArray& other);
    FbxChannelArray& AssignVec2(FbxChannelArray& other);
    FbxChannelArray& AssignVec4(FbxChannelArray& other);
    FbxChannelArray& AssignRgba(FbxChannelArray& other) { return AssignVec4(other); }
    FbxChannelArray& AssignReference(FbxChannelArray& other);
    // The copy behind the family; the elements are copied byte for byte, so
    // references are copied as pointers.
    FbxChannelArray& AssignFrom(FbxChannelArray& other, std::int32_t kind);

protected:
    // The lock steps every operation goes through.
    int AcquireRead();
    void ReleaseRead();
    bool AcquireWrite();
    void ReleaseWrite();
    bool AcquireWriteDiscarding();

private:
    struct ConvertedView {
        void* buffer;
        int count;
        std::int32_t kind;
    };

    // The store checks: storage, a value, an index within the elements, then
    // the kind.
    bool CheckStore(int index, const void* value, std::int32_t kind);
    bool KindMatches(std::int32_t kind) const noexcept { return kind == 0 || kind == kind_; }
    int CountOrZero() const noexcept { return storage_ != nullptr ? storage_->Count() : 0; }
    // The write-locked part of the resizing operations; false when refused.
    bool BeginResize();
    // The checks and the read lock a search starts with (start within
    // lowestStart..count-1), and the scan that gives the lock back.
    bool BeginSearch(int start, int lowestStart, const void* value);
    int ScanAndRelease(int first, int step, const void* value);
    void StoreTyped(int index, const void* value, std::int32_t kind);
    bool ConvertBack(const ConvertedView& view);
    void FreeViews() noexcept;

    std::int32_t kind_;
    std::int32_t status_ = kSuccess;
    int readers_ = 0;
    bool writeLocked_ = false;
    FbxChannelStorage* storage_ = nullptr;
    std::size_t viewElementSize_;
    std::int32_t viewAccess_ = kNoAccess;
    bool rawAccess_ = false;
    FbxDynArray<ConvertedView> views_;
    int elementSize_;
};

// The arrays the layer channels hold: the element type of the kind, and a
// default element handed out by ElementRef when an element cannot be
// reached.
template <typename T>
class FbxTypedChannelArray : public FbxChannelArray {
public:
    explicit FbxTypedChannelArray(std::int32_t kind, const T& defaultElement = T{})
        : FbxChannelArray(kind), default_(defaultElement) {
        static_assert(std::is_trivially_copyable_v<T>);
    }

    // The element, or the default element when it cannot be reached (a busy
    // array, an index outside the elements). Writes go through to the
    // element; writes to the default element only change the default.
    T& ElementRef(int index) {
        void* element = ElementPointer(index, Kind());
        return element != nullptr ? *static_cast<T*>(element) : default_;
    }
    const T& DefaultElement() const noexcept { return default_; }

private:
    T default_;
};

}  // namespace rezida
