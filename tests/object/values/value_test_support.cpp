/*
 * Turns a stored value into plain text and fills a stored value with one of two fixed contents, so
 * a test can tell what a conversion wrote from what was there before. Show, FillSample and
 * FillPrior each switch on the kind number and treat the untyped storage as that kind's C++ type.
 * The three switches and the allocation of the kind must therefore agree on the type: a new kind
 * needs a case in each. The only state touched is the value passed in.
 */
#include "value_test_support.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"

namespace rezida::testing {

namespace {

using K = FbxValueKind;

// Seventeen significant digits tell any two different finite doubles apart, so equal text means an
// equal value. 300.75 prints as "300.75", while 2.54f widened to double prints as
// "2.5399999618530273". The longest such text has 24 characters, well within the buffer.
std::string Real(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A text after a one-letter tag. Built by appending: GCC 12 at -O3 takes
// `"tag" + std::string` for an overlapping copy (-Wrestrict) and fails the
// build with warnings as errors.
std::string Tagged(const char* tag, const std::string& text) {
    return std::string(tag).append(text);
}

// The comma goes before each element but the first, so 1.5 and -2.0 give "(1.5,-2)" and a count of
// 0 gives "()". The caller must pass no more than the array holds.
std::string List(const double* values, int count) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) text.append(i ? "," : "").append(Real(values[i]));
    return text + ")";
}

}  // namespace

// The kind decides how the bytes are read and nothing checks it against the value, so it must be
// the kind the storage was allocated for.
std::string Show(std::int32_t kind, const void* value) {
    // Shared by the half, blob and date-time cases; snprintf cuts text that does not fit instead
    // of writing past the end.
    char text[64];
    switch (kind) {
        case K::kByte:
            // to_string has no overload for one-byte integers, so the value is promoted to int and
            // prints as a number, "-2", not as a character.
            return std::to_string(*static_cast<const std::int8_t*>(value));
        case K::kUByte:
            return std::to_string(*static_cast<const std::uint8_t*>(value));
        case K::kShort:
            return std::to_string(*static_cast<const std::int16_t*>(value));
        case K::kUShort:
            return std::to_string(*static_cast<const std::uint16_t*>(value));
        case K::kUInteger:
            return std::to_string(*static_cast<const std::uint32_t*>(value));
        case K::kLongLong:
            return std::to_string(*static_cast<const std::int64_t*>(value));
        case K::kULongLong:
            return std::to_string(*static_cast<const std::uint64_t*>(value));
        case K::kInteger:
        case K::kEnum:
            return std::to_string(*static_cast<const std::int32_t*>(value));
        case K::kHalfFloat:
            // Prints the encoded bits, zero-padded to four hex digits, so no half-to-float
            // conversion takes part in the result.
            std::snprintf(text, sizeof text, "h%04x",
                          static_cast<const FbxHalfValue*>(value)->Bits());
            return text;
        case K::kBool:
            // Read as a byte, not as a C++ bool, so a stored 9 shows as "b9" and stays distinct
            // from a true written as 1.
            return Tagged("b", std::to_string(*static_cast<const std::uint8_t*>(value)));
        case K::kFloat:
            // Widening a float to double is exact. The tag keeps a float -2.75 ("f-2.75") apart
            // from a double of the same value ("-2.75").
            return Tagged("f", Real(*static_cast<const float*>(value)));
        case K::kNumber:
            return Real(*static_cast<const double*>(value));
        case K::kVector2:
            return List(static_cast<const FbxVec2*>(value)->Data(), 2);
        case K::kVector:
            return List(static_cast<const FbxVec3*>(value)->Data(), 3);
        case K::kVector4:
            return List(static_cast<const FbxVec4*>(value)->Data(), 4);
        case K::kMatrix:
            return Tagged("m", List(static_cast<const FbxAffine4*>(value)->Data(), 16));
        case K::kKString:
            // The quotes make an empty text and spaces at either end visible; quotes inside the
            // text are not escaped.
            return Tagged("\"", static_cast<const FbxCharString*>(value)->Text()).append("\"");
        case K::kTime:
            return Tagged("t", std::to_string(static_cast<const FbxTimeValue*>(value)->Ticks()));
        case K::kBlob: {
            const auto* block = static_cast<const FbxByteBlock*>(value);
            std::string bytes = "blob:";
            // Two digits per byte keep the byte borders clear: the sample prints as "blob:010203"
            // and an empty block as "blob:".
            for (int i = 0; i < block->Size(); ++i) {
                std::snprintf(text, sizeof text, "%02x", block->Data()[i]);
                bytes += text;
            }
            return bytes;
        }
        case K::kDistance: {
            const auto* distance = static_cast<const FbxDistanceValue*>(value);
            // The unit shows only through its scale, so 9 m prints as "9x100", and equal lengths
            // held in different units give different texts.
            return Real(distance->Magnitude()) + "x" + Real(distance->Unit().ScaleFactor());
        }
        case K::kDateTime: {
            const auto* d = static_cast<const FbxDateTimeValue*>(value);
            // Fields are not zero-padded, and the last one is a count of milliseconds, not a
            // decimal fraction: 45 ms ends in ".45".
            std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.%d", d->Year(), d->Month(),
                          d->Day(), d->Hour(), d->Minute(), d->Second(), d->Millisecond());
            return text;
        }
        default:
            // Kinds without a case land here, Reference among them, so the text does not tell
            // which pointer is stored.
            return "?";
    }
}

// Assigns through As, so the storage must already hold a live object of its kind; kinds without a
// case stay untouched. Several integers lie outside the range of a neighbouring type, which makes
// narrowing visible: 200 becomes -56 as a signed byte, and 40000 becomes -25536 as a signed short.
void FillSample(StoredValue& value) {
    switch (value.Kind()) {
        case K::kByte:
            value.As<std::int8_t>() = -2;
            break;
        case K::kUByte:
            value.As<std::uint8_t>() = 200;
            break;
        case K::kShort:
            value.As<std::int16_t>() = -300;
            break;
        case K::kUShort:
            value.As<std::uint16_t>() = 40000;
            break;
        case K::kUInteger:
            value.As<std::uint32_t>() = 3000000000u;
            break;
        case K::kLongLong:
            value.As<std::int64_t>() = -5000000000;
            break;
        case K::kULongLong:
            value.As<std::uint64_t>() = 10000000000000000000u;
            break;
        case K::kHalfFloat:
            // FromBits takes the encoding, not the number: 0x3c00 is 1.0, and the added 0x200 is
            // half of the 0x400 fraction steps, giving 1.5.
            value.As<FbxHalfValue>() = FbxHalfValue::FromBits(0x3e00);
            break;
        case K::kBool:
            value.As<std::uint8_t>() = 1;
            break;
        case K::kInteger:
            value.As<std::int32_t>() = -70000;
            break;
        case K::kFloat:
            value.As<float>() = -2.75f;
            break;
        case K::kNumber:
            value.As<double>() = 300.75;
            break;
        case K::kVector2:
            value.As<FbxVec2>() = FbxVec2(1.5, -2.0);
            break;
        case K::kVector:
            value.As<FbxVec3>() = FbxVec3(1.0, 2.0, 3.0);
            break;
        case K::kVector4:
            value.As<FbxVec4>() = FbxVec4(1.0, 2.0, 3.0, 4.0);
            break;
        case K::kMatrix:
            // Sixteen different elements, so a swapped or transposed one shows up in the printed
            // list.
            for (int i = 0; i < 16; ++i) value.As<FbxAffine4>().Data()[i] = i + 1;
            break;
        case K::kEnum:
            value.As<std::int32_t>() = 3;
            break;
        case K::kKString:
            value.As<FbxCharString>() = "-12abc";
            break;
        case K::kTime:
            value.As<FbxTimeValue>() = FbxTimeValue(46186158000);
            break;
        case K::kReference:
            // Points at the holder itself: a non-null address that stays valid as long as the
            // holder lives.
            value.As<void*>() = &value;
            break;
        case K::kBlob:
            (void)value.As<FbxByteBlock>().AssignBytes("\x01\x02\x03", 3);
            break;
        case K::kDistance:
            value.As<FbxDistanceValue>() = FbxDistanceValue(2.54f, "cm");
            break;
        case K::kDateTime:
            value.As<FbxDateTimeValue>() = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
            break;
        default:
            break;
    }
}

// Each kind handled here gets contents that differ from its FillSample value, mostly nines, so a
// destination that was never written can be recognised.
void FillPrior(StoredValue& value) {
    switch (value.Kind()) {
        case K::kByte:
            value.As<std::int8_t>() = 9;
            break;
        case K::kUByte:
            value.As<std::uint8_t>() = 9;
            break;
        case K::kShort:
            value.As<std::int16_t>() = 9;
            break;
        case K::kUShort:
            value.As<std::uint16_t>() = 9;
            break;
        case K::kUInteger:
            value.As<std::uint32_t>() = 9;
            break;
        case K::kLongLong:
            value.As<std::int64_t>() = 9;
            break;
        case K::kULongLong:
            value.As<std::uint64_t>() = 9;
            break;
        case K::kHalfFloat:
            // The encoding of 9.0: exponent bits 18 less the bias of 15 give 8, times 1 +
            // 128/1024.
            value.As<FbxHalfValue>() = FbxHalfValue::FromBits(0x4880);
            break;
        case K::kBool:
            // Neither 0 nor 1, so it cannot be mistaken for a normally written false or true.
            value.As<std::uint8_t>() = 9;
            break;
        case K::kInteger:
        case K::kEnum:
            value.As<std::int32_t>() = 9;
            break;
        case K::kFloat:
            value.As<float>() = 9.0f;
            break;
        case K::kNumber:
            value.As<double>() = 9.0;
            break;
        case K::kVector2:
            value.As<FbxVec2>() = FbxVec2(9.0, 9.0);
            break;
        case K::kVector:
            value.As<FbxVec3>() = FbxVec3(9.0, 9.0, 9.0);
            break;
        case K::kVector4:
            value.As<FbxVec4>() = FbxVec4(9.0, 9.0, 9.0, 9.0);
            break;
        case K::kMatrix:
            for (int i = 0; i < 16; ++i) value.As<FbxAffine4>().Data()[i] = 9.0;
            break;
        case K::kKString:
            value.As<FbxCharString>() = "prior";
            break;
        case K::kTime:
            value.As<FbxTimeValue>() = FbxTimeValue(9);
            break;
        case K::kReference:
            value.As<void*>() = nullptr;
            break;
        case K::kBlob:
            (void)value.As<FbxByteBlock>().AssignBytes("\x09", 1);
            break;
        case K::kDistance:
            value.As<FbxDistanceValue>() = FbxDistanceValue(9.0f, "m");
            break;
        case K::kDateTime:
            value.As<FbxDateTimeValue>() = FbxDateTimeValue::FromFields(9, 9, 1999, 9, 9, 9, 9);
            break;
        default:
            break;
    }
}

}  // namespace rezida::testing
