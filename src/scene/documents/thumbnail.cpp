/*
 * Keeps a thumbnail's image in a separate record that InitStorage creates and TearDown frees. The
 * format and the size code together give a byte size; ChooseSize turns it into a buffer and
 * StorePixels fills that buffer, so a caller stores the format first, then the size, then the
 * pixels. The custom sides live in two integer properties that are read only while ChooseSize
 * runs, so changing them later leaves the buffer as it is. Without a record the getters answer
 * with defaults and the setters do nothing.
 */
#include "scene/documents/thumbnail.h"

#include <climits>
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr int kDefaultCustomSide = 100;

}  // namespace

// The product is built in 64 bits and narrowed at the end. Size code 64 gives 64 * 64 * 3 = 12288
// bytes as RGB and 16384 as RGBA.
int FbxThumbnailData::ByteSize() const noexcept {
    const long long pixelBytes = format == kRgb ? 3 : 4;
    long long bytes = 0;
    switch (sizeCode) {
        case kSize64:
            bytes = 64LL * 64 * pixelBytes;
            break;
        case kSize128:
            bytes = 128LL * 128 * pixelBytes;
            break;
        case kCustomSize:
            // The sides come from files: a negative side or a size past an
            // int makes no image.
            if (customWidth < 0 || customHeight < 0) return 0;
            // The zero test guards the division. For 50000 by 50000, INT_MAX / 50000 is 42949, so
            // the width is too large and the answer is 0.
            if (customHeight != 0 && customWidth > INT_MAX / customHeight) return 0;
            bytes = static_cast<long long>(customWidth) * customHeight * pixelBytes;
            break;
        default:
            return 0;
    }
    // Sides that passed the pixel check can still be too large in bytes: 30000 by 20000 is
    // 1,800,000,000 bytes as RGB, which fits, but 2,400,000,000 as RGBA, which gives 0.
    return bytes <= INT_MAX ? static_cast<int>(bytes) : 0;
}

FbxClassInfo* FbxThumbnail::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Thumbnail);
}

FbxClassInfo* FbxThumbnail::ClassIdOf() const { return StaticClassId(); }

FbxThumbnail* FbxThumbnail::Make(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxThumbnail>(manager, name);
}

FbxThumbnail* FbxThumbnail::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxThumbnail>(container, name);
}

bool FbxThumbnail::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    data_ = FbxNew<FbxThumbnailData>();
    return result;
}

void FbxThumbnail::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxPropertyRef* handles[] = {&customHeight, &customWidth};
    const char* names[] = {"CustomHeight", "CustomWidth"};
    for (int i = 0; i < 2; ++i) {
        bool created = false;
        *handles[i] = FbxDeclareProperty(this, "Integer", names[i], created);
        // A property that already existed keeps its value unless forceSet asks for the default.
        if (created || forceSet) {
            (void)handles[i]->WriteValue(&kDefaultCustomSide, FbxValueKind::kInteger, false);
        }
        handles[i]->ChangeFlag(FbxPropertyFlags::kDeclared, true);
    }
}

// The buffer goes first because it is reached only through the record.
void FbxThumbnail::TearDown(bool recursive) {
    FreeBuffer();
    FbxDelete(data_);
    data_ = nullptr;
    FbxObject::TearDown(recursive);
}

FbxObject& FbxThumbnail::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    const auto& peer = static_cast<const FbxThumbnail&>(other);
    // The order matters: the base copy has brought the custom sides that ChooseSize reads, and the
    // format must be in place before ChooseSize computes the byte size.
    StoreFormat(peer.FormatCode());
    ChooseSize(peer.SizeCode());
    if (peer.PixelBuffer() != nullptr) {
        // The other's buffer may be smaller than this byte size (a format
        // changed after its size was chosen): copy only what both hold.
        const int bytes = peer.PixelBufferSize() < PixelBufferSize() ? peer.PixelBufferSize()
                                                                      : PixelBufferSize();
        // If the other was sized as RGB at 64 and then switched to RGBA, this buffer gets 16384
        // bytes but only 12288 are copied. If the allocation here failed, the count is 0 and
        // nothing is copied.
        if (bytes > 0) std::memcpy(PixelBuffer(), peer.PixelBuffer(), static_cast<size_t>(bytes));
    }
    return *this;
}

int FbxThumbnail::FormatCode() const noexcept {
    return data_ != nullptr ? data_->format : FbxThumbnailData::kRgb;
}

void FbxThumbnail::StoreFormat(int format) noexcept {
    if (data_ != nullptr) data_->format = format;
}

int FbxThumbnail::SizeCode() const noexcept {
    return data_ != nullptr ? data_->sizeCode : FbxThumbnailData::kNoSize;
}

int FbxThumbnail::ByteSize() const noexcept { return data_ != nullptr ? data_->ByteSize() : 0; }

std::uint8_t* FbxThumbnail::PixelBuffer() const noexcept {
    return data_ != nullptr ? data_->pixels : nullptr;
}

int FbxThumbnail::PixelBufferSize() const noexcept {
    return data_ != nullptr ? data_->allocatedBytes : 0;
}

void FbxThumbnail::FreeBuffer() noexcept {
    if (data_ == nullptr) return;
    FbxMemoryHooks::Release(data_->pixels);
    data_->pixels = nullptr;
    data_->allocatedBytes = 0;
}

void FbxThumbnail::ChooseSize(int sizeCode) {
    if (data_ == nullptr) return;
    FreeBuffer();
    data_->sizeCode = sizeCode;
    if (sizeCode == FbxThumbnailData::kCustomSize) {
        data_->customHeight = customHeight.GetInteger();
        data_->customWidth = customWidth.GetInteger();
    }
    const int bytes = data_->ByteSize();
    // The code stays stored even when it yields no bytes, as with size code 0 or a custom side of
    // 0.
    if (bytes == 0) return;
    data_->pixels = static_cast<std::uint8_t*>(FbxMemoryHooks::Allocate(static_cast<size_t>(bytes)));
    if (data_->pixels != nullptr) data_->allocatedBytes = bytes;
}

// The bytes given must cover the smaller of byte size and buffer size. True means only that a size
// was chosen: null bytes or a missing buffer copy nothing and still give true.
bool FbxThumbnail::StorePixels(const std::uint8_t* bytes) {
    if (SizeCode() == FbxThumbnailData::kNoSize) return false;
    const int count = ByteSize() < PixelBufferSize() ? ByteSize() : PixelBufferSize();
    if (bytes != nullptr && count > 0) std::memcpy(PixelBuffer(), bytes, static_cast<size_t>(count));
    return true;
}

}  // namespace rezida
