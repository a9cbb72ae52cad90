// The value kinds: the 24 ways a property value can be stored. A kind is a
// plain 32-bit number because it comes from data types that files may
// declare; every number outside 1..23 reads as undefined (no storage).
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

    static constexpr bool IsDefined(std::int32_t kind) { return kind > kUndefined && kind < kCount; }

    // Bytes of one stored value of the kind; 0 for undefined kinds, which
    // have no storage.
    static std::size_t SizeOf(std::int32_t kind);
    // Numeric components: 1 for the scalar kinds (1 to 12 and 17), 2 to 16
    // for the vectors and the matrix, 0 for everything held as an object.
    static int ComponentCount(std::int32_t kind);
};

}  // namespace rezida
