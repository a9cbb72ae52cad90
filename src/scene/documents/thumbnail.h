// Preview images of documents: raw RGB or RGBA pixels of 64 by 64, 128 by
// 128 or a custom size, held by an FbxThumbnail object.
#pragma once

#include <cstdint>

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// The pixel record a thumbnail owns.
struct FbxThumbnailData {
    // Formats: 0 RGB (3 bytes a pixel), anything else RGBA (4 bytes).
    enum : int { kRgb = 0, kRgba = 1 };
    // Size codes.
    enum : int { kNoSize = 0, kSize64 = 64, kSize128 = 128, kCustomSize = -1 };

    // 64 × 64 or 128 × 128 pixels, or the custom width × height, times the
    // bytes of a pixel; 0 for any other code, and for a custom size that
    // would not fit in an int or has a negative side.
    int ByteSize() const noexcept;

    int format = kRgb;
    int sizeCode = kNoSize;
    // Rows one after the other; null when there is none.
    std::uint8_t* pixels = nullptr;
    // The bytes `pixels` holds; ByteSize can differ after a format change.
    int allocatedBytes = 0;
    int customHeight = 0;
    int customWidth = 0;
};

class FbxThumbnail : public FbxObject {
public:
    FbxThumbnail(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxThumbnail* Make(FbxObjectManager* manager, const char* name);
    static FbxThumbnail* CreateIn(FbxObject* container, const char* name);

    // The other's names and properties (the custom size first), format,
    // size and pixels.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    void TearDown(bool recursive) override;

    int FormatCode() const noexcept;
    // Changes the format only: the buffer keeps its size until the next
    // ChooseSize.
    void StoreFormat(int format) noexcept;
    int SizeCode() const noexcept;
    int ByteSize() const noexcept;
    // Writable; null when there is none.
    std::uint8_t* PixelBuffer() const noexcept;
    // The bytes PixelBuffer holds: what a caller may write there.
    int PixelBufferSize() const noexcept;
    // Frees the buffer, stores the code (taking "CustomWidth" and
    // "CustomHeight" for the custom size) and allocates a buffer of the new
    // byte size. Contents are undefined; a failed allocation leaves none.
    void ChooseSize(int sizeCode);
    // Copies the byte size from the given bytes, at most what the buffer
    // holds; false for size code 0.
    bool StorePixels(const std::uint8_t* bytes);

    FbxPropertyRef customHeight;
    FbxPropertyRef customWidth;

private:
    void FreeBuffer() noexcept;

    // Owned; null when it could not be made.
    FbxThumbnailData* data_ = nullptr;
};

}  // namespace rezida
