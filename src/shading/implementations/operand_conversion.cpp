/*
 * Turns a type-erased operand, a kind plus an untyped pointer, into a plain C++ value by switching
 * on the kind and reading the pointer as the matching type. Two shared readers do the groundwork,
 * one widening integers to 64 bits and one widening floats to double. Each returns false for a
 * kind it does not know, which lets a conversion try another reading and finally fall back to
 * zero. The text conversion skips these readers and hands the work to FbxValueConvert. Nothing is
 * remembered between calls, and freeing the operand stays with the caller.
 */
#include "shading/implementations/operand_conversion.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"
#include "object/values/value_text.h"

namespace rezida {
namespace {

using K = FbxValueKind;

// Nothing checks that the pointer really leads to a T, so a caller must choose T from the kind
// before reading.
template <typename T>
T Read(const void* value) {
    return *static_cast<const T*>(value);
}

// The integer kinds (Bool included) widened to 64 bits by their signedness.
bool ReadInteger(std::int32_t kind, const void* value, std::int64_t& asSigned,
                 std::uint64_t& asUnsigned, bool& isSigned) {
    // Only one of the two results is written, and isSigned tells which. They are separate because
    // a ULongLong above INT64_MAX has no signed 64-bit form. Signed cases return at once, while
    // unsigned ones break out to the line that clears the flag.
    isSigned = true;
    switch (kind) {
        case K::kByte:
            asSigned = Read<std::int8_t>(value);
            return true;
        case K::kShort:
            asSigned = Read<std::int16_t>(value);
            return true;
        case K::kInteger:
        case K::kEnum:
            asSigned = Read<std::int32_t>(value);
            return true;
        case K::kLongLong:
            asSigned = Read<std::int64_t>(value);
            return true;
        case K::kUByte:
        case K::kBool:
            asUnsigned = Read<std::uint8_t>(value);
            break;
        case K::kUShort:
            asUnsigned = Read<std::uint16_t>(value);
            break;
        case K::kUInteger:
            asUnsigned = Read<std::uint32_t>(value);
            break;
        case K::kULongLong:
            asUnsigned = Read<std::uint64_t>(value);
            break;
        default:
            return false;
    }
    isSigned = false;
    return true;
}

int SaturateSigned(std::int64_t value) {
    // The limits are compared in 64 bits before narrowing, so 3000000000 gives 2147483647 instead
    // of a wrapped negative number.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int SaturateUnsigned(std::uint64_t value) {
    // The comparison is made in the unsigned type, and an unsigned value needs no lower limit.
    return value > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// Truncation toward zero that stays defined for every double.
int SaturateReal(double value) {
    // Casting a double outside the int range is undefined in C++, so both ends are cut off before
    // the cast. NaN needs its own test because it fails both comparisons. 2147483647.5 gives
    // INT_MAX, while -2.9 reaches the cast and gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

// Floats and doubles read as one double; false for other kinds.
bool ReadReal(std::int32_t kind, const void* value, double& real) {
    switch (kind) {
        case K::kFloat:
            real = Read<float>(value);
            return true;
        case K::kNumber:
            real = Read<double>(value);
            return true;
        default:
            return false;
    }
}

}  // namespace

bool FbxOperandToBool(std::int32_t kind, const void* value) {
    if (value == nullptr) return false;
    std::int64_t asSigned = 0;
    std::uint64_t asUnsigned = 0;
    bool isSigned = false;
    if (ReadInteger(kind, value, asSigned, asUnsigned, isSigned)) {
        return isSigned ? asSigned != 0 : asUnsigned != 0;
    }
    double real = 0.0;
    // A NaN compares unequal to 0.0, so it is true.
    if (ReadReal(kind, value, real)) return real != 0.0;
    if (kind == K::kKString) return Read<FbxCharString>(value).EqualsText("true");
    return false;
}

int FbxOperandToInt(std::int32_t kind, const void* value) {
    if (value == nullptr) return 0;
    std::int64_t asSigned = 0;
    std::uint64_t asUnsigned = 0;
    bool isSigned = false;
    if (ReadInteger(kind, value, asSigned, asUnsigned, isSigned)) {
        return isSigned ? SaturateSigned(asSigned) : SaturateUnsigned(asUnsigned);
    }
    double real = 0.0;
    if (ReadReal(kind, value, real)) return SaturateReal(real);
    if (kind == K::kKString) {
        // Saturates beyond the int range; no digits give 0.
        std::int32_t number = 0;
        (void)FbxValueText::ParseInt(Read<FbxCharString>(value), number);
        return number;
    }
    return 0;
}

float FbxOperandToFloat(std::int32_t kind, const void* value) {
    if (value == nullptr) return 0.0f;
    switch (kind) {
        // Must come before the general integer path below, since ReadInteger would accept the
        // 64-bit kinds.
        case K::kLongLong:
        case K::kULongLong:
            return 0.0f;
        case K::kHalfFloat:
            return Read<FbxHalfValue>(value).ToFloat();
        case K::kFloat:
            return Read<float>(value);
        case K::kNumber:
            return static_cast<float>(Read<double>(value));
        case K::kDistance:
            return Read<FbxDistanceValue>(value).InInches();
        default:
            break;
    }
    std::int64_t asSigned = 0;
    std::uint64_t asUnsigned = 0;
    bool isSigned = false;
    if (ReadInteger(kind, value, asSigned, asUnsigned, isSigned)) {
        // A float holds 24 significant bits, so larger integers may round: 16777217 becomes
        // 16777216.
        return isSigned ? static_cast<float>(asSigned) : static_cast<float>(asUnsigned);
    }
    return 0.0f;
}

FbxVec3 FbxOperandToVector(std::int32_t kind, const void* value) {
    if (value == nullptr) return FbxVec3();
    double scalar = 0.0;
    std::int64_t asSigned = 0;
    std::uint64_t asUnsigned = 0;
    bool isSigned = false;
    switch (kind) {
        case K::kVector: {
            return Read<FbxVec3>(value);
        }
        case K::kVector4: {
            // Binding the returned temporary to a const reference keeps it alive to the end of
            // this block. The fourth component is dropped.
            const FbxVec4& v = Read<FbxVec4>(value);
            return FbxVec3(v.x(), v.y(), v.z());
        }
        case K::kHalfFloat:
            scalar = Read<FbxHalfValue>(value).ToDouble();
            break;
        case K::kFloat:
            scalar = Read<float>(value);
            break;
        case K::kNumber:
            scalar = Read<double>(value);
            break;
        default:
            // Unlike the float conversion, this path takes 64-bit integers too. A Distance is not
            // an integer kind and ends as the zero vector.
            if (!ReadInteger(kind, value, asSigned, asUnsigned, isSigned)) return FbxVec3();
            scalar = isSigned ? static_cast<double>(asSigned) : static_cast<double>(asUnsigned);
            break;
    }
    return FbxVec3(scalar, scalar, scalar);
}

bool FbxOperandToText(std::int32_t kind, const void* value, FbxCharString& text) {
    // Refused operands leave the text untouched, so a caller must test the result before using it.
    if (value == nullptr || !K::IsDefined(kind) || kind == K::kReference) return false;
    return FbxValueConvert::TextFrom(value, kind, text);
}

}  // namespace rezida
