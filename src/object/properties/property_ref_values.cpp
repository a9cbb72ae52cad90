// The typed accessors of property handles: each getter starts from the
// kind's zero value and reads through the conversion, so a refused read (by
// the owner or by the conversion) gives that zero value; each setter writes
// with the equality check.
#include "object/properties/property_ref.h"

#include <algorithm>
#include <type_traits>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/properties/property_store.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "object/values/value_kind.h"

namespace rezida {

namespace {

// The zero value of each accessor's type. A matrix starts from the identity
// when built, so its sixteen elements are cleared here.
template <typename T>
T ZeroValue() {
    // The test is on the base class, so a matrix type derived from the row storage takes this
    // branch too. The other types are value-initialized, which makes the plain numbers 0.
    if constexpr (std::is_base_of_v<FbxMatrixRows, T>) {
        T matrix;
        std::fill(matrix.Data(), matrix.Data() + 16, 0.0);
        return matrix;
    } else {
        return T{};
    }
}

}  // namespace

template <typename T>
T FbxPropertyRef::ReadAs(std::int32_t kind) const {
    // The buffer goes to the read as an untyped address, so the accessor's type T must have the
    // size and layout of values of the kind it names. Pairing a kind with a narrower T would let
    // the read write past the buffer.
    T value = ZeroValue<T>();
    // Whatever a refused read left in the buffer is dropped by building the zero value again, so
    // the caller cannot see a partly written result.
    if (!ReadValue(&value, kind)) value = ZeroValue<T>();
    return value;
}

// Here too the address carries no type: each setter must pass an object laid out as the kind it
// names.
bool FbxPropertyRef::WriteAs(const void* value, std::int32_t kind) const {
    return WriteValue(value, kind, true);
}

std::int8_t FbxPropertyRef::GetByte() const { return ReadAs<std::int8_t>(FbxValueKind::kByte); }
std::uint8_t FbxPropertyRef::GetUByte() const {
    return ReadAs<std::uint8_t>(FbxValueKind::kUByte);
}
std::int16_t FbxPropertyRef::GetShort() const {
    return ReadAs<std::int16_t>(FbxValueKind::kShort);
}
std::uint16_t FbxPropertyRef::GetUShort() const {
    return ReadAs<std::uint16_t>(FbxValueKind::kUShort);
}
std::uint32_t FbxPropertyRef::GetUInteger() const {
    return ReadAs<std::uint32_t>(FbxValueKind::kUInteger);
}
std::int64_t FbxPropertyRef::GetLongLong() const {
    return ReadAs<std::int64_t>(FbxValueKind::kLongLong);
}
std::uint64_t FbxPropertyRef::GetULongLong() const {
    return ReadAs<std::uint64_t>(FbxValueKind::kULongLong);
}
FbxHalfValue FbxPropertyRef::GetHalf() const {
    return ReadAs<FbxHalfValue>(FbxValueKind::kHalfFloat);
}
bool FbxPropertyRef::GetBool() const {
    // A "Bool" is one byte, and any byte but 0 is true.
    return ReadAs<std::uint8_t>(FbxValueKind::kBool) != 0;
}
int FbxPropertyRef::GetInteger() const { return ReadAs<std::int32_t>(FbxValueKind::kInteger); }
float FbxPropertyRef::GetFloat() const { return ReadAs<float>(FbxValueKind::kFloat); }
double FbxPropertyRef::GetDouble() const { return ReadAs<double>(FbxValueKind::kNumber); }
FbxVec2 FbxPropertyRef::GetVec2() const { return ReadAs<FbxVec2>(FbxValueKind::kVector2); }
FbxVec3 FbxPropertyRef::GetVec3() const { return ReadAs<FbxVec3>(FbxValueKind::kVector); }

// The caller must offer room for three doubles. A null address is ignored, and a refused read
// still writes three zeros, since the vector comes from the getter above.
void FbxPropertyRef::GetVec3Into(double* out) const {
    if (out == nullptr) return;
    const FbxVec3 value = GetVec3();
    for (int i = 0; i < 3; ++i) out[i] = value[i];
}
FbxVec4 FbxPropertyRef::GetVec4() const { return ReadAs<FbxVec4>(FbxValueKind::kVector4); }
FbxAffine4 FbxPropertyRef::GetMatrix() const {
    return ReadAs<FbxAffine4>(FbxValueKind::kMatrix);
}
FbxCharString FbxPropertyRef::GetString() const {
    return ReadAs<FbxCharString>(FbxValueKind::kKString);
}
FbxTimeValue FbxPropertyRef::GetTime() const { return ReadAs<FbxTimeValue>(FbxValueKind::kTime); }
FbxByteBlock FbxPropertyRef::GetBlob() const { return ReadAs<FbxByteBlock>(FbxValueKind::kBlob); }
FbxDistanceValue FbxPropertyRef::GetDistance() const {
    return ReadAs<FbxDistanceValue>(FbxValueKind::kDistance);
}
FbxDateTimeValue FbxPropertyRef::GetDateTime() const {
    return ReadAs<FbxDateTimeValue>(FbxValueKind::kDateTime);
}

// The bytes live in the parameter, so their address holds good just until the call returns; the
// same is true of the other setters that take their value by copy.
bool FbxPropertyRef::SetByte(std::int8_t value) const { return WriteAs(&value, FbxValueKind::kByte); }
bool FbxPropertyRef::SetUByte(std::uint8_t value) const {
    return WriteAs(&value, FbxValueKind::kUByte);
}
bool FbxPropertyRef::SetShort(std::int16_t value) const {
    return WriteAs(&value, FbxValueKind::kShort);
}
bool FbxPropertyRef::SetUShort(std::uint16_t value) const {
    return WriteAs(&value, FbxValueKind::kUShort);
}
bool FbxPropertyRef::SetUInteger(std::uint32_t value) const {
    return WriteAs(&value, FbxValueKind::kUInteger);
}
bool FbxPropertyRef::SetLongLong(std::int64_t value) const {
    return WriteAs(&value, FbxValueKind::kLongLong);
}
bool FbxPropertyRef::SetULongLong(std::uint64_t value) const {
    return WriteAs(&value, FbxValueKind::kULongLong);
}
bool FbxPropertyRef::SetHalf(const FbxHalfValue& value) const {
    return WriteAs(&value, FbxValueKind::kHalfFloat);
}
bool FbxPropertyRef::SetBool(bool value) const {
    // The getter reads this kind as one byte, so a byte of exactly 0 or 1 is handed over instead
    // of the bool itself, whose size is up to the platform.
    const std::uint8_t byte = value ? 1 : 0;
    return WriteAs(&byte, FbxValueKind::kBool);
}
bool FbxPropertyRef::SetInteger(int value) const {
    // The copy gives the write a value of exactly 32 bits, the width the getter reads for this
    // kind.
    const std::int32_t word = value;
    return WriteAs(&word, FbxValueKind::kInteger);
}
bool FbxPropertyRef::SetFloat(float value) const { return WriteAs(&value, FbxValueKind::kFloat); }
bool FbxPropertyRef::SetDouble(double value) const {
    return WriteAs(&value, FbxValueKind::kNumber);
}
bool FbxPropertyRef::SetVec2(const FbxVec2& value) const {
    return WriteAs(&value, FbxValueKind::kVector2);
}
bool FbxPropertyRef::SetVec3(const FbxVec3& value) const {
    return WriteAs(&value, FbxValueKind::kVector);
}
bool FbxPropertyRef::SetVec4(const FbxVec4& value) const {
    return WriteAs(&value, FbxValueKind::kVector4);
}
bool FbxPropertyRef::SetMatrix(const FbxAffine4& value) const {
    return WriteAs(&value, FbxValueKind::kMatrix);
}
bool FbxPropertyRef::SetString(const FbxCharString& value) const {
    return WriteAs(&value, FbxValueKind::kKString);
}
bool FbxPropertyRef::SetTime(const FbxTimeValue& value) const {
    return WriteAs(&value, FbxValueKind::kTime);
}
bool FbxPropertyRef::SetBlob(const FbxByteBlock& value) const {
    return WriteAs(&value, FbxValueKind::kBlob);
}
bool FbxPropertyRef::SetDistance(const FbxDistanceValue& value) const {
    return WriteAs(&value, FbxValueKind::kDistance);
}
bool FbxPropertyRef::SetDateTime(const FbxDateTimeValue& value) const {
    return WriteAs(&value, FbxValueKind::kDateTime);
}

namespace {

// "Enum" values are read and written through the "Integer" accessors.
std::int32_t AccessorKind(std::int32_t kind) {
    return kind == FbxValueKind::kEnum ? FbxValueKind::kInteger : kind;
}

}  // namespace

// Both values are read as this property's kind, so the other one may go through a conversion. With
// different kinds on the two sides, swapping them compares in the other kind.
bool FbxPropertyRef::SameValueAs(const FbxPropertyRef& other) const {
    const std::int32_t kind = AccessorKind(ValueKind());
    // References and undefined kinds are reported as different, even when a property is compared
    // with itself.
    if (!FbxValueKind::IsDefined(kind) || kind == FbxValueKind::kReference) return false;
    const FbxScratchValue mine(kind);
    const FbxScratchValue theirs(kind);
    if (mine.Get() == nullptr || theirs.Get() == nullptr) return false;
    // A refused read leaves the zero value, as the getters do.
    ReadValue(mine.Get(), kind);
    // The results of both reads are ignored on purpose: a side that refuses takes part with its
    // zero value, so two refusing sides compare zero with zero.
    other.ReadValue(theirs.Get(), kind);
    return FbxValueKind::ValuesEqual(mine.Get(), theirs.Get(), kind);
}

bool FbxPropertyRef::CopyValueFrom(const FbxPropertyRef& other) const {
    const std::int32_t own = ValueKind();
    // The raw kinds are compared before the mapping below, so an "Enum" does not copy into an
    // "Integer" although both would travel as 32-bit integers.
    if (own != other.ValueKind()) return false;
    const std::int32_t kind = AccessorKind(own);
    if (!FbxValueKind::IsDefined(kind) || kind == FbxValueKind::kReference) return false;
    const FbxScratchValue value(kind);
    if (value.Get() == nullptr) return false;
    // When the other property refuses the read, the zero value is what gets written here.
    other.ReadValue(value.Get(), kind);
    // The result is that of the write with its equality check, not a statement that the two
    // properties now hold the same value.
    return WriteValue(value.Get(), kind, true);
}

}  // namespace rezida
