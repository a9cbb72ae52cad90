/*
 * Keeps values of one kind in a storage object and controls access to them with a reader count, a
 * write flag and a record of the view handed out. An operation typically checks its arguments,
 * sets a "requested" status, takes a lock, works on the storage, and lets go; a status still at
 * "requested" means it did not get through. Locks do not wait: a refused one returns at once.
 * Callers who want a pointer use Lock and later Release, which converts a writable view of another
 * kind back into the storage. Locking can refill the storage, so several methods test the index
 * again once they hold the lock.
 */
#include "geometry/layers/channel_array.h"

#include <climits>
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "object/values/value_convert.h"

namespace rezida {
namespace {

// Kinds whose values are plain bytes of exactly SizeOf(kind), so a zeroed
// buffer holds valid values and can be freed without destroying anything.
// Texts, blobs, distances and date-times are objects; a converted view of
// them is refused.
bool IsPlainViewKind(std::int32_t kind) {
    // This relies on the order of the kind constants: a kind added between these two is accepted
    // as plain bytes without further change here.
    return (kind >= FbxValueKind::kByte && kind <= FbxValueKind::kEnum) ||
           kind == FbxValueKind::kTime;
}

}  // namespace

FbxChannelArray::FbxChannelArray(std::int32_t kind)
    : kind_(kind), elementSize_(static_cast<int>(FbxValueKind::SizeOf(kind))) {
    // Follows the view in use: ConvertedCopy sets it to the size of the view's kind, and Release
    // puts the element size back.
    viewElementSize_ = static_cast<std::size_t>(elementSize_);
    // Without storage every operation reports kInvalidArgument.
    storage_ = FbxNew<FbxChannelStorage>(elementSize_);
}

FbxChannelArray::~FbxChannelArray() {
    FreeViews();
    FbxDelete(storage_);
}

void FbxChannelArray::FreeViews() noexcept {
    // Only the memory goes; whatever was written to a converted view that was not released is
    // lost.
    for (const ConvertedView& view : views_) FbxMemoryHooks::Release(view.buffer);
    views_.Release();
}

// --- Lock steps -------------------------------------------------------------

int FbxChannelArray::AcquireRead() {
    // Zero means refused, any other result is the new number of readers. The status is left as it
    // is here, so the caller's "requested" value remains to tell what happened.
    if (writeLocked_) return 0;
    if ((viewAccess_ & kWrite) != 0) {
        status_ = kViewForbids;
        return 0;
    }
    if (storage_ != nullptr) storage_->Lock();
    if (readers_ == INT_MAX) return 0;
    return ++readers_;
}

void FbxChannelArray::ReleaseRead() {
    if (writeLocked_) return;
    if ((viewAccess_ & kWrite) != 0) {
        status_ = kViewForbids;
        return;
    }
    if (readers_ > 0) --readers_;
}

bool FbxChannelArray::AcquireWrite() {
    if (readers_ > 0) return false;
    // A view locked for reading and writing carries the read bit as well, so it blocks this call
    // until it is released.
    if ((viewAccess_ & kRead) != 0) {
        status_ = kViewForbids;
        return false;
    }
    if (storage_ != nullptr) storage_->Lock();
    writeLocked_ = true;
    return true;
}

void FbxChannelArray::ReleaseWrite() {
    // A writable view out keeps the write flag until it comes back.
    if (viewAccess_ != kNoAccess) {
        status_ = kViewForbids;
        return;
    }
    if (storage_ != nullptr) storage_->Unlock();
    writeLocked_ = false;
}

bool FbxChannelArray::AcquireWriteDiscarding() {
    if (!AcquireWrite()) return false;
    if (storage_ != nullptr) storage_->DiscardValues();
    return true;
}

// --- Views ------------------------------------------------------------------

void* FbxChannelArray::Lock(std::int32_t mode, std::int32_t kind) {
    if (storage_ == nullptr) {
        status_ = kInvalidArgument;
        return nullptr;
    }
    // Other bits in the mode are dropped, and the two that remain select the branch.
    const std::int32_t access = mode & kReadWrite;
    bool tookRead = false;
    bool tookWrite = false;
    if (access == kRead) {
        if (writeLocked_) {
            status_ = kLockRefused;
            return nullptr;
        }
        if ((viewAccess_ & kWrite) != 0) {
            status_ = kViewForbids;
            return nullptr;
        }
        storage_->Lock();
        if (readers_ == INT_MAX) return nullptr;
        ++readers_;
        tookRead = true;
    } else if (access == kReadWrite) {
        if (readers_ > 0) return nullptr;
        if ((viewAccess_ & kRead) != 0) {
            status_ = kViewForbids;
            return nullptr;
        }
        storage_->Lock();
        writeLocked_ = true;
        tookWrite = true;
    } else if (access == kWrite) {
        if (readers_ > 0) {
            status_ = kLockRefused;
            return nullptr;
        }
        // Write-only access gives the old values up, so a caller who needs them must ask for read
        // and write.
        if (!AcquireWriteDiscarding()) return nullptr;
        tookWrite = true;
    }
    viewAccess_ = access;

    void* view;
    // A reference array also accepts the undefined kind as its own, and then gives out its storage
    // without conversion.
    if (kind == kind_ || (kind_ == FbxValueKind::kReference && kind == FbxValueKind::kUndefined)) {
        view = storage_->Elements();
    } else {
        view = ConvertedCopy(kind);
    }
    if (view == nullptr) {
        // No view means no lock: what was taken above is given back, so a caller who receives null
        // has nothing to release.
        viewAccess_ = kNoAccess;
        if (tookRead) --readers_;
        if (tookWrite) {
            storage_->Unlock();
            writeLocked_ = false;
        }
    }
    return view;
}

void* FbxChannelArray::ConvertedCopy(std::int32_t kind) {
    if (storage_ == nullptr || !IsPlainViewKind(kind)) return nullptr;
    const int count = storage_->Count();
    // An empty array has no converted view, so null from Lock is not necessarily an error for a
    // caller asking for another kind.
    if (count == 0) return nullptr;
    const std::size_t size = FbxValueKind::SizeOf(kind);
    auto* buffer = static_cast<std::byte*>(
        FbxMemoryHooks::AllocateZeroed(static_cast<std::size_t>(count), size));
    if (buffer == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        // Elements are packed at the size of the target kind: for a four-byte kind, element 3
        // starts at byte 12. A single value that cannot be converted gives up the whole view.
        if (!FbxValueConvert::Convert(buffer + static_cast<std::size_t>(i) * size, kind,
                                      storage_->ElementAt(i), kind_)) {
            FbxMemoryHooks::Release(buffer);
            return nullptr;
        }
    }
    // Release recognises a converted view only by finding its address in this list, so a buffer
    // that cannot be entered is freed at once.
    if (!views_.Append(ConvertedView{buffer, count, kind})) {
        FbxMemoryHooks::Release(buffer);
        return nullptr;
    }
    viewElementSize_ = size;
    return buffer;
}

bool FbxChannelArray::ConvertBack(const ConvertedView& view) {
    const int count = Count();
    if (storage_ == nullptr || count < 0 || !AcquireWriteDiscarding()) return false;
    // The view keeps the count and kind it was made with: the array may have
    // grown meanwhile, and the caller's kind is not trusted to size the
    // buffer.
    const int n = count < view.count ? count : view.count;
    const std::size_t size = FbxValueKind::SizeOf(view.kind);
    const auto* source = static_cast<const std::byte*>(view.buffer);
    bool complete = true;
    for (int i = 0; i < n; ++i) {
        // Values before the failing one have already been written and stay, so a failure can leave
        // the array partly updated.
        if (!FbxValueConvert::Convert(storage_->ElementAt(i), kind_,
                                      source + static_cast<std::size_t>(i) * size, view.kind)) {
            status_ = kConvertBackFailed;
            complete = false;
            break;
        }
    }
    ReleaseWrite();
    return complete;
}

void FbxChannelArray::Release(void** holder, std::int32_t) {
    // The access is saved first because the flags are cleared below, while the choice to convert
    // back still depends on it.
    const std::int32_t access = viewAccess_;
    if ((access & kWrite) != 0) {
        // The write lock has to be gone before ConvertBack runs: Count answers -1 while it is
        // held, and the values would not be written back.
        viewAccess_ = kNoAccess;
        if (storage_ != nullptr) storage_->Unlock();
        writeLocked_ = false;
    }
    if ((access & kRead) != 0) {
        ReleaseRead();
        // Several read views can be out together; the read bit stays until the last reader has
        // left. With three readers, the first two releases leave it set.
        if (readers_ == 0) viewAccess_ &= ~kRead;
    }
    // The lock has been given back by now, so a null holder is a valid way to end it without
    // naming a view.
    if (holder == nullptr || *holder == nullptr) return;

    void* pointer = *holder;
    // A pointer to the storage itself needs no conversion, since writes through it are already in
    // place. Other pointers must be in the list of views.
    if (storage_ == nullptr || pointer != storage_->Elements()) {
        int found = -1;
        for (int i = 0; i < views_.Count(); ++i) {
            if (views_[i].buffer == pointer) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            status_ = kForeignPointer;
            return;
        }
        // A copy of the entry, because removing it from the list would leave a reference to it
        // pointing elsewhere.
        const ConvertedView view = views_[found];
        views_.RemoveAt(found);
        if (views_.IsEmpty()) views_.Release();
        if ((access & kWrite) != 0) ConvertBack(view);
        FbxMemoryHooks::Release(view.buffer);
    }
    *holder = nullptr;
    viewElementSize_ = static_cast<std::size_t>(elementSize_);
}

// --- Count and size ---------------------------------------------------------

int FbxChannelArray::Count() {
    if (storage_ == nullptr) {
        status_ = kInvalidArgument;
        return 0;
    }
    status_ = kReadRequested;
    // -1 stands for "not available now", as opposed to 0 for an empty array or missing storage.
    // Code that uses the count as a size has to handle it.
    if (writeLocked_) return -1;
    if ((viewAccess_ & kWrite) != 0) {
        status_ = kViewForbids;
        return -1;
    }
    // The count is read under the lock because taking the lock may refill the storage and so
    // change it.
    if (AcquireRead() == 0) return -1;
    const int count = storage_->Count();
    ReleaseRead();
    status_ = kSuccess;
    return count;
}

bool FbxChannelArray::BeginResize() {
    if (storage_ == nullptr) {
        status_ = kInvalidArgument;
        return false;
    }
    status_ = kWriteRequested;
    // True means the write lock is held, and the caller must end with ReleaseWrite. When the later
    // step fails, the status stays at the "requested" value set above.
    return AcquireWrite();
}

bool FbxChannelArray::Resize(int n) {
    if (!BeginResize()) return false;
    const bool done = storage_->ResizeExact(n < 0 ? 0 : n);
    if (done) status_ = kSuccess;
    ReleaseWrite();
    return done;
}

void FbxChannelArray::SetCount(int n) {
    if (!BeginResize()) return;
    if (n < 0) n = 0;
    const int count = storage_->Count();
    bool done = true;
    if (n > count) {
        // Only the difference is asked for: going from 5 to 8 grows by 3, while going from 8 to 5
        // takes the other branch and cuts to 5.
        done = storage_->GrowBy(n - count);
    } else {
        storage_->CutCount(n);
    }
    if (done) status_ = kSuccess;
    ReleaseWrite();
}

void FbxChannelArray::Grow(int n) {
    if (n <= 0 || !BeginResize()) return;
    if (storage_->GrowBy(n)) status_ = kSuccess;
    ReleaseWrite();
}

void FbxChannelArray::Clear() {
    if (!BeginResize()) return;
    storage_->Free();
    status_ = kSuccess;
    ReleaseWrite();
}

// --- Stores and removals ----------------------------------------------------

bool FbxChannelArray::CheckStore(int index, const void* value, std::int32_t kind) {
    // A first test without a lock, so that bad arguments are turned away before the storage is
    // locked. StoreAt and RemoveAt repeat the range test under the lock.
    if (storage_ == nullptr || value == nullptr || index < 0 || index >= storage_->Count()) {
        status_ = kInvalidArgument;
        return false;
    }
    if (!KindMatches(kind)) {
        status_ = kKindMismatch;
        return false;
    }
    return true;
}

int FbxChannelArray::InsertAt(int index, const void* value, std::int32_t kind) {
    // Unlike a store, an insertion accepts the index equal to the count, which puts the value at
    // the end.
    if (storage_ == nullptr || value == nullptr || index < 0 || index > storage_->Count()) {
        status_ = kInvalidArgument;
        return -1;
    }
    if (!KindMatches(kind)) {
        status_ = kKindMismatch;
        return -1;
    }
    status_ = kWriteRequested;
    if (!AcquireWrite()) return -1;
    status_ = kSuccess;
    const int position = storage_->InsertAt(index, value);
    ReleaseWrite();
    return position;
}

int FbxChannelArray::AppendInt(std::int32_t value) {
    if (kind_ != FbxValueKind::kInteger) {
        status_ = kKindMismatch;
        return -1;
    }
    return Append(&value, FbxValueKind::kInteger);
}

void FbxChannelArray::StoreAt(int index, const void* value, std::int32_t kind) {
    if (!CheckStore(index, value, kind)) return;
    status_ = kWriteRequested;
    if (!AcquireWrite()) return;
    status_ = kSuccess;
    // The lock may have refilled a scene-mirroring storage.
    if (index < storage_->Count()) {
        // A whole element is read from the value whatever kind was passed, so the caller must
        // supply at least that many bytes.
        std::memcpy(storage_->ElementAt(index), value, static_cast<std::size_t>(elementSize_));
    } else {
        status_ = kInvalidArgument;
    }
    ReleaseWrite();
}

void FbxChannelArray::StoreLast(const void* value, std::int32_t kind) {
    // On an empty array the index becomes -1, which the range test refuses as an invalid argument;
    // no separate check is needed.
    StoreAt(CountOrZero() - 1, value, kind);
}

void FbxChannelArray::StoreTyped(int index, const void* value, std::int32_t kind) {
    // The typed setters require exactly this kind, so the bytes of an integer cannot end up in an
    // array of floats. No conversion is attempted.
    if (kind_ != kind) {
        status_ = kKindMismatch;
        return;
    }
    StoreAt(index, value, kind);
}

void FbxChannelArray::StoreBoolAt(int index, bool value) {
    StoreTyped(index, &value, FbxValueKind::kBool);
}
void FbxChannelArray::StoreIntAt(int index, std::int32_t value) {
    StoreTyped(index, &value, FbxValueKind::kInteger);
}
void FbxChannelArray::StoreFloatAt(int index, float value) {
    StoreTyped(index, &value, FbxValueKind::kFloat);
}
void FbxChannelArray::StoreDoubleAt(int index, double value) {
    StoreTyped(index, &value, FbxValueKind::kNumber);
}
void FbxChannelArray::StoreVec2At(int index, const FbxVec2& value) {
    StoreTyped(index, value.Data(), FbxValueKind::kVector2);
}
void FbxChannelArray::StoreVec4At(int index, const FbxVec4& value) {
    StoreTyped(index, value.Data(), FbxValueKind::kVector4);
}
void FbxChannelArray::StoreReferenceAt(int index, const void* value) {
    // The address of the parameter is passed because the pointer itself is the element, not the
    // object it leads to.
    StoreTyped(index, &value, FbxValueKind::kReference);
}

void FbxChannelArray::RemoveAt(int index, void* buffer, std::int32_t kind) {
    if (!CheckStore(index, buffer, kind)) return;
    status_ = kWriteRequested;
    if (!AcquireWrite()) return;
    status_ = kSuccess;
    if (index < storage_->Count()) {
        // The value has to be saved first, since the removal closes the gap and overwrites its
        // place.
        std::memcpy(buffer, storage_->ElementAt(index), static_cast<std::size_t>(elementSize_));
        storage_->RemoveAt(index);
    } else {
        status_ = kInvalidArgument;
    }
    ReleaseWrite();
}

void FbxChannelArray::RemoveLast(void* buffer, std::int32_t kind) {
    RemoveAt(CountOrZero() - 1, buffer, kind);
}

bool FbxChannelArray::RemoveValue(void* buffer, std::int32_t kind) {
    if (storage_ == nullptr || buffer == nullptr) {
        status_ = kInvalidArgument;
        return false;
    }
    if (!KindMatches(kind)) {
        status_ = kKindMismatch;
        return false;
    }
    status_ = kWriteRequested;
    if (!AcquireWrite()) return false;
    const std::size_t size = static_cast<std::size_t>(elementSize_);
    for (int i = 0; i < storage_->Count(); ++i) {
        // The buffer is both the value to look for and the place for the removed element. Only the
        // first match goes: removing 7 from 7, 3, 7 leaves 3, 7.
        if (std::memcmp(storage_->ElementAt(i), buffer, size) == 0) {
            std::memcpy(buffer, storage_->ElementAt(i), size);
            storage_->RemoveAt(i);
            status_ = kSuccess;
            break;
        }
    }
    ReleaseWrite();
    // Without a match the status is still the "requested" one set before the lock, which makes the
    // result false.
    return status_ == kSuccess;
}

// --- Reads and searches -----------------------------------------------------

bool FbxChannelArray::ValueAt(int index, void* buffer, std::int32_t kind) {
    if (storage_ == nullptr || buffer == nullptr) {
        status_ = kInvalidArgument;
        return false;
    }
    // The buffer holds one value of the caller's kind: a narrower kind gets
    // the element's leading bytes, never more than its own size.
    std::size_t bytes = static_cast<std::size_t>(elementSize_);
    if (kind != FbxValueKind::kUndefined) {
        const std::size_t wanted = FbxValueKind::SizeOf(kind);
        // A wider kind does not help: reading an array of single doubles as a four-component
        // vector writes 8 bytes and leaves the rest of the buffer alone.
        if (wanted < bytes) bytes = wanted;
    }
    if (index < 0 || index >= storage_->Count()) {
        std::memset(buffer, 0, bytes);
        status_ = kInvalidArgument;
        return false;
    }
    status_ = kReadRequested;
    // A refused lock leaves the buffer as it was, while an index out of range fills it with zeros.
    if (AcquireRead() == 0) return false;
    if (index < storage_->Count()) {
        std::memcpy(buffer, storage_->ElementAt(index), bytes);
        status_ = kSuccess;
    } else {
        std::memset(buffer, 0, bytes);
        status_ = kInvalidArgument;
    }
    ReleaseRead();
    return status_ == kSuccess;
}

FbxVec4 FbxChannelArray::ElementAsVec4(int index) {
    FbxVec4 value;
    ValueAt(index, value.Data(), FbxValueKind::kVector4);
    return value;
}

FbxVec2 FbxChannelArray::ElementAsVec2(int index) {
    FbxVec2 value;
    ValueAt(index, value.Data(), FbxValueKind::kVector2);
    return value;
}

FbxRgba FbxChannelArray::ElementAsRgba(int index) {
    // The ones stand in for components the element lacks: with three doubles per element the
    // fourth stays 1.0. An index out of range zeroes the components that the element would have
    // filled.
    double components[4] = {1.0, 1.0, 1.0, 1.0};
    ValueAt(index, components, FbxValueKind::kVector4);
    // The stored components as they are: the colour constructor would
    // clamp them.
    FbxRgba colour;
    for (int i = 0; i < 4; ++i) colour[i] = components[i];
    return colour;
}

bool FbxChannelArray::BeginSearch(int start, int lowestStart, const void* value) {
    status_ = kInvalidArgument;
    // FindAfter allows -1 as the start so that a search can begin at element 0. This also passes
    // on an empty array, where the scan then finds nothing.
    if (storage_ == nullptr || value == nullptr || start < lowestStart ||
        start >= storage_->Count()) {
        return false;
    }
    status_ = kReadRequested;
    if (writeLocked_) return false;
    if ((viewAccess_ & kWrite) != 0) {
        status_ = kViewForbids;
        return false;
    }
    // True leaves the read lock held; ScanAndRelease gives it back.
    return AcquireRead() != 0;
}

int FbxChannelArray::ScanAndRelease(int first, int step, const void* value) {
    int found = -1;
    const std::size_t size = static_cast<std::size_t>(elementSize_);
    // Both bounds are tested in each round because the step can be 1 or -1.
    for (int i = first; i >= 0 && i < storage_->Count(); i += step) {
        // Elements are compared byte by byte, not by value, so 0.0 and -0.0 count as different.
        if (std::memcmp(storage_->ElementAt(i), value, size) == 0) {
            found = i;
            status_ = kSuccess;
            break;
        }
    }
    ReleaseRead();
    return found;
}

int FbxChannelArray::FindAfter(int start, const void* value, std::int32_t) {
    if (!BeginSearch(start, -1, value)) return -1;
    return ScanAndRelease(start + 1, 1, value);
}

int FbxChannelArray::FindBefore(int start, const void* value, std::int32_t) {
    if (!BeginSearch(start, 0, value)) return -1;
    // The start itself is not searched: from 3 the scan visits 2, 1, 0, and from 0 it finds
    // nothing.
    return ScanAndRelease(start - 1, -1, value);
}

bool FbxChannelArray::SameElements(const FbxChannelArray& other) const {
    const int count = CountOrZero();
    if (count != other.CountOrZero()) return false;
    if (count == 0) return true;
    // Only sizes are compared, not kinds, so arrays of different kinds are equal when their bytes
    // are. Two empty arrays are equal whatever they hold.
    if (elementSize_ != other.elementSize_) return false;
    return std::memcmp(storage_->Elements(), other.storage_->Elements(),
                       static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize_)) ==
           0;
}

// --- Element addresses ------------------------------------------------------

void* FbxChannelArray::ElementPointer(int index, std::int32_t kind) {
    if (storage_ == nullptr) return nullptr;
    if (!KindMatches(kind)) {
        status_ = kKindMismatch;
        return nullptr;
    }
    if (!AcquireWrite()) return nullptr;
    void* element = nullptr;
    if (index >= 0 && index < storage_->Count()) {
        element = storage_->ElementAt(index);
        status_ = kSuccess;
    } else {
        status_ = kInvalidArgument;
    }
    // The lock covers the lookup only. The caller receives a bare address, which a later
    // insertion, removal or resize can make invalid.
    ReleaseWrite();
    return element;
}

void FbxChannelArray::LockedElementPointer(int index, void** out, std::int32_t kind) {
    if (storage_ == nullptr || out == nullptr) {
        status_ = kInvalidArgument;
        return;
    }
    if (!KindMatches(kind)) {
        status_ = kKindMismatch;
        return;
    }
    *out = nullptr;
    // No lock is taken here; the caller must already hold the write lock and keep it while using
    // the address.
    if (!writeLocked_) {
        status_ = kWriteRequested;
        return;
    }
    if (index < 0 || index >= storage_->Count()) {
        status_ = kInvalidArgument;
        return;
    }
    *out = storage_->ElementAt(index);
    status_ = kSuccess;
}

void* FbxChannelArray::RawElements() {
    // While this is set, IsBusy answers true and SwapStorage refuses, because someone may still
    // hold an address into the storage.
    rawAccess_ = true;
    return storage_ != nullptr ? storage_->Elements() : nullptr;
}

bool FbxChannelArray::IsBusy() const noexcept {
    return rawAccess_ || writeLocked_ || readers_ > 0 || viewAccess_ != kNoAccess;
}

void FbxChannelArray::ReplaceStorage(FbxChannelStorage* storage) {
    // The array owns its storage and deletes the old one, so being given the same object again
    // must change nothing.
    if (storage == storage_) return;
    FbxDelete(storage_);
    storage_ = storage;
}

bool FbxChannelArray::SwapStorage(FbxChannelArray& other) noexcept {
    // Only the storages change places while kind and element size stay with each array, so the
    // kinds must agree. Open views or locks would refer to the wrong storage afterwards.
    if (other.kind_ != kind_ || IsBusy() || other.IsBusy()) return false;
    FbxChannelStorage* const mine = storage_;
    storage_ = other.storage_;
    other.storage_ = mine;
    return true;
}

void FbxChannelArray::SetStorageOwner(FbxLayerContainer* owner, int nodeInstance) {
    if (storage_ != nullptr) storage_->SetOwner(owner, nodeInstance);
}

// --- Assignment -------------------------------------------------------------

FbxChannelArray& FbxChannelArray::AssignFrom(FbxChannelArray& other, std::int32_t kind) {
    if (&other == this) return *this;
    if (storage_ == nullptr) {
        status_ = kInvalidArgument;
        return *this;
    }
    if (kind_ != kind || other.kind_ != kind) {
        status_ = kKindMismatch;
        return *this;
    }
    status_ = kWriteRequested;
    if (!AcquireWriteDiscarding()) return *this;
    int count = other.Count();
    // A source that is locked for writing reports -1 and is copied as if it were empty.
    if (count < 0) count = 0;
    const int own = storage_->Count();
    if (count > own) {
        // When growing fails, only what fits is copied: with 3 elements here and 5 in the source,
        // the first 3.
        if (!storage_->GrowBy(count - own)) count = own;
    } else {
        storage_->CutCount(count);
    }
    // Reading goes through the other array's locks, so a scene-mirroring
    // source is filled before it is copied. One read lock serves every
    // element: taking it again per element changes nothing once the source
    // is filled, and a large array would pay a lock and a status per value.
    std::size_t bytes = static_cast<std::size_t>(other.elementSize_);
    if (kind != FbxValueKind::kUndefined && FbxValueKind::SizeOf(kind) < bytes) {
        bytes = FbxValueKind::SizeOf(kind);
    }
    if (count > 0 && other.AcquireRead() != 0) {
        for (int i = 0; i < count; ++i) {
            std::memcpy(storage_->ElementAt(i), other.storage_->ElementAt(i), bytes);
        }
        other.ReleaseRead();
        other.status_ = kSuccess;
    } else {
        for (int i = 0; i < count; ++i) other.ValueAt(i, storage_->ElementAt(i), kind);
    }
    ReleaseWrite();
    status_ = kSuccess;
    return *this;
}

FbxChannelArray& FbxChannelArray::AssignBool(FbxChannelArray& other) {
    // Like the other typed assignments, this needs both arrays to be of the named kind; otherwise
    // the target keeps its elements and reports a kind mismatch.
    return AssignFrom(other, FbxValueKind::kBool);
}
FbxChannelArray& FbxChannelArray::AssignInt(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kInteger);
}
FbxChannelArray& FbxChannelArray::AssignFloat(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kFloat);
}
FbxChannelArray& FbxChannelArray::AssignDouble(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kNumber);
}
FbxChannelArray& FbxChannelArray::AssignVec2(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kVector2);
}
FbxChannelArray& FbxChannelArray::AssignVec4(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kVector4);
}
FbxChannelArray& FbxChannelArray::AssignReference(FbxChannelArray& other) {
    return AssignFrom(other, FbxValueKind::kReference);
}

}  // namespace rezida
