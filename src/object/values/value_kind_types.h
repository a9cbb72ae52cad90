// The C++ type that stores a value of each kind, for the code of this folder
// that allocates, compares and converts stored values. "Bool" is kept and
// read as one byte, so that any non-zero byte reads as true, whatever wrote
// it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "object/values/value_kind.h"

namespace rezida::value_kind_detail {

template <std::int32_t Kind>
struct Storage;

template <>
struct Storage<FbxValueKind::kByte> {
    using Type = std::int8_t;
};
template <>
struct Storage<FbxValueKind::kUByte> {
    using Type = std::uint8_t;
};
template <>
struct Storage<FbxValueKind::kShort> {
    using Type = std::int16_t;
};
template <>
struct Storage<FbxValueKind::kUShort> {
    using Type = std::uint16_t;
};
template <>
struct Storage<FbxValueKind::kUInteger> {
    using Type = std::uint32_t;
};
template <>
struct Storage<FbxValueKind::kLongLong> {
    using Type = std::int64_t;
};
template <>
struct Storage<FbxValueKind::kULongLong> {
    using Type = std::uint64_t;
};
template <>
struct Storage<FbxValueKind::kHalfFloat> {
    using Type = FbxHalfValue;
};
template <>
struct Storage<FbxValueKind::kBool> {
    using Type = std::uint8_t;
};
template <>
struct Storage<FbxValueKind::kInteger> {
    using Type = std::int32_t;
};
template <>
struct Storage<FbxValueKind::kFloat> {
    using Type = float;
};
template <>
struct Storage<FbxValueKind::kNumber> {
    using Type = double;
};
template <>
struct Storage<FbxValueKind::kVector2> {
    using Type = FbxVec2;
};
template <>
struct Storage<FbxValueKind::kVector> {
    using Type = FbxVec3;
};
template <>
struct Storage<FbxValueKind::kVector4> {
    using Type = FbxVec4;
};
template <>
struct Storage<FbxValueKind::kMatrix> {
    using Type = FbxAffine4;
};
template <>
struct Storage<FbxValueKind::kEnum> {
    using Type = std::int32_t;
};
template <>
struct Storage<FbxValueKind::kKString> {
    using Type = FbxCharString;
};
template <>
struct Storage<FbxValueKind::kTime> {
    using Type = FbxTimeValue;
};
template <>
struct Storage<FbxValueKind::kReference> {
    using Type = void*;
};
template <>
struct Storage<FbxValueKind::kBlob> {
    using Type = FbxByteBlock;
};
template <>
struct Storage<FbxValueKind::kDistance> {
    using Type = FbxDistanceValue;
};
template <>
struct Storage<FbxValueKind::kDateTime> {
    using Type = FbxDateTimeValue;
};

template <std::int32_t Kind>
using StorageType = typename Storage<Kind>::Type;

template <std::int32_t Kind>
struct KindTag {
    static constexpr std::int32_t kKind = Kind;
    using Type = StorageType<Kind>;
};

// Calls visit(KindTag<kind>{}) for a defined kind; returns `otherwise` for
// every other number.
template <typename Result, typename Visit>
Result VisitKind(std::int32_t kind, Result otherwise, Visit&& visit) {
    return [&]<std::int32_t... Kinds>(std::integer_sequence<std::int32_t, Kinds...>) {
        Result result = otherwise;
        // Kinds start at 1: the sequence runs 0..22 and is shifted by one.
        (void)((kind == Kinds + 1 ? (result = visit(KindTag<Kinds + 1>{}), true) : false) || ...);
        return result;
    }
    (std::make_integer_sequence<std::int32_t, FbxValueKind::kCount - 1>{});
}

}  // namespace rezida::value_kind_detail
