// The value kinds: the 24 ways a property value can be stored. A kind is a
// plain 32-bit number because it comes from data types that files may
// declare; every number outside 1..23 reads as undefined (no storage).
//
// A stored value is one object of the kind's value type in a block from the
// memory hooks: integers of the kind's width, "HalfFloat" an FbxHalfValue,
// "Bool" one byte, "Float" and "Number" float and double, the vectors
// FbxVec2, FbxVec3 and FbxVec4, "Matrix" an FbxAffine4, "KString" an
// FbxCharString, "Time" an FbxTimeValue, "Reference" one pointer, "Blob" an
// FbxByteBlock, "Distance" an FbxDistanceValue, "DateTime" an
// FbxDateTimeValue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

class FbxValueKind {
public:
    enum Code : std::int32_t {
        kUndefined = 0,
        kByte = 1,
        kUByte = 2,
        kShort = 3,
        kUShort = 4,
        kUInteger = 5,
        kLongLong = 6,
        kULongLong = 7,
        kHalfFloat = 8,
        kBool = 9,
        kInteger = 10,
        kFloat = 11,
        kNumber = 12,
        kVector2 = 13,
        kVector = 14,
        kVector4 = 15,
        kMatrix = 16,
        kEnum = 17,
        kKString = 18,
        kTime = 19,
        kReference = 20,
        kBlob = 21,
        kDistance = 22,
        kDateTime = 23,
    };
    // One past the highest defined kind.
    static constexpr std::int32_t kCount = 24;

    static constexpr bool IsDefined(std::int32_t kind) {
        return kind > kUndefined && kind < kCount;
    }

    // Bytes of one stored value of the kind; 0 for undefined kinds, which
    // have no storage.
    static std::size_t SizeOf(std::int32_t kind);
    // Numeric components: 1 for the scalar kinds (1 to 12 and 17), 2 to 16
    // for the vectors and the matrix, 0 for everything held as an object.
    static int ComponentCount(std::int32_t kind);

    // A new zero value (0, zero vectors, the all-zero matrix, the empty
    // string and blob, 0 centimetres, the cleared date-time, a null
    // reference); null for an undefined kind or when the block cannot be had.
    static void* AllocateValue(std::int32_t kind);
    // Destroys and frees a value made by AllocateValue; false only for an
    // undefined kind (null storage is accepted and nothing happens).
    static bool FreeValue(std::int32_t kind, void* storage);
    // The same zero value made in `memory` (SizeOf(kind) bytes aligned for
    // any value), for a holder that keeps its value in its own block; null
    // for an undefined kind.
    static void* ConstructValue(std::int32_t kind, void* memory);
    // Destroys a value made by ConstructValue, leaving its memory.
    static void DestroyValue(std::int32_t kind, void* storage);
    // Exact equality of two stored values of the kind: floating values by
    // floating equality (a NaN equals nothing), halves by their bits, strings
    // and blobs by their bytes, distances and date-times by their own
    // equality. References, undefined kinds and null storage never compare
    // equal.
    static bool ValuesEqual(const void* a, const void* b, std::int32_t kind);
};

// A zero value of a kind for the length of one operation (a conversion to
// compare, a copy between two properties): made in place when it is small,
// in a block from the hooks otherwise. Get() is null for an undefined kind
// or when that block cannot be had.
class FbxScratchValue {
public:
    explicit FbxScratchValue(std::int32_t kind);
    ~FbxScratchValue();
    FbxScratchValue(const FbxScratchValue&) = delete;
    FbxScratchValue& operator=(const FbxScratchValue&) = delete;
    void* Get() const noexcept { return value_; }

private:
    static constexpr std::size_t kInPlaceBytes = 128;
    alignas(std::max_align_t) unsigned char inPlace_[kInPlaceBytes];
    std::int32_t kind_;
    void* value_ = nullptr;
    bool onHeap_ = false;
};

}  // namespace rezida
