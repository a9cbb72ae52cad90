/*
 * Converts a value of one property kind into another through untyped pointers. Convert copies a
 * few common same-kind pairs directly, then consults the acceptance table and dispatches on the
 * source kind to a function that writes the requested destination kind. Integer sources travel as
 * a 64-bit pattern, Float and Number as a double, and the remaining kinds have functions of their
 * own. The pointers are cast by the kind numbers alone, so each must point to a constructed object
 * of the kind stated for it. A pair the table refuses leaves the destination untouched.
 */
#include "object/values/value_convert.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "object/values/value_kind_types.h"
#include "object/values/value_text.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

using K = FbxValueKind;
using value_kind_detail::StorageType;

// Builds a mask with one bit for each kind number, so kinds 1 and 3 give binary 1010. Kind numbers
// must stay below 32, the width of the mask.
constexpr std::uint32_t KindSet(std::initializer_list<std::int32_t> kinds) {
    std::uint32_t set = 0;
    for (const std::int32_t kind : kinds) set |= 1u << kind;
    return set;
}

// The integer destinations, which every integer source reaches by extension
// to 64 bits and truncation to the destination's width.
constexpr std::uint32_t kAllIntegers =
    KindSet({K::kByte, K::kUByte, K::kShort, K::kUShort, K::kUInteger, K::kLongLong, K::kULongLong,
             K::kInteger, K::kEnum});
// The destinations every numeric source reaches through its value.
constexpr std::uint32_t kNumeric = KindSet({K::kHalfFloat, K::kBool, K::kFloat, K::kNumber,
                                            K::kVector2, K::kVector, K::kKString, K::kBlob});
// For the 16-bit sources, which may not be cut to 8 bits. The limit holds just for the rows that
// use this mask: Integer and Enum sources take kAllIntegers and can still be cut to a byte.
constexpr std::uint32_t kNoNarrow8 = kAllIntegers & ~KindSet({K::kByte, K::kUByte});
// For UInteger and the 64-bit sources. The 32-bit destinations remain, so a LongLong of 2^32 + 5
// is accepted into an Integer and arrives as 5.
constexpr std::uint32_t kNoNarrow16 = kNoNarrow8 & ~KindSet({K::kShort, K::kUShort});

// Row: source kind; bit d set: destination kind d accepted.
constexpr std::uint32_t kAccepted[K::kCount] = {
    /* undefined */ 0,
    /* Byte */ kAllIntegers | kNumeric,
    /* UByte */ kAllIntegers | kNumeric,
    /* Short */ kNoNarrow8 | kNumeric,
    /* UShort */ (kNoNarrow8 & ~KindSet({K::kShort})) | kNumeric,
    /* UInteger */ kNoNarrow16 | kNumeric,
    /* LongLong: no float, whose 24-bit mantissa would lose most values */
    kNoNarrow16 | (kNumeric & ~KindSet({K::kFloat})),
    /* ULongLong */ kNoNarrow16 | (kNumeric & ~KindSet({K::kFloat})),
    /* HalfFloat */
    KindSet({K::kHalfFloat, K::kFloat, K::kNumber, K::kVector2, K::kVector, K::kKString, K::kBlob}),
    /* Bool */ kAllIntegers | kNumeric,
    /* Integer */ kAllIntegers | kNumeric,
    /* Float */ kAllIntegers | kNumeric,
    /* Number */ kAllIntegers | kNumeric,
    /* Vector2 */ KindSet({K::kNumber, K::kVector2, K::kKString, K::kBlob}),
    /* Vector */ KindSet({K::kNumber, K::kVector, K::kVector4, K::kKString, K::kBlob}),
    /* Vector4 */ KindSet({K::kNumber, K::kVector, K::kVector4, K::kKString, K::kBlob}),
    /* Matrix */ KindSet({K::kNumber, K::kMatrix, K::kKString, K::kBlob}),
    /* Enum */ kAllIntegers | kNumeric,
    /* KString */
    (kAllIntegers | KindSet({K::kBool, K::kNumber, K::kKString, K::kBlob, K::kDateTime})),
    /* Time */ KindSet({K::kNumber, K::kKString, K::kTime, K::kBlob}),
    /* Reference */ 0,
    /* Blob */ KindSet({K::kKString, K::kBlob}),
    /* Distance */ KindSet({K::kHalfFloat, K::kFloat, K::kNumber, K::kKString, K::kDistance}),
    /* DateTime */ KindSet({K::kKString, K::kDateTime}),
};

// Nothing checks that Kind matches the object behind the pointer. The result is assigned to or has
// members called on it, so the destination must already be constructed, never raw memory.
template <std::int32_t Kind>
StorageType<Kind>& Out(void* destination) {
    return *static_cast<StorageType<Kind>*>(destination);
}

template <std::int32_t Kind>
const StorageType<Kind>& In(const void* source) {
    return *static_cast<const StorageType<Kind>*>(source);
}

// The result of the assignment is passed up, so a text that could not be stored makes the whole
// conversion fail.
bool WriteText(void* destination, const char* text) {
    return Out<K::kKString>(destination).AssignText(text);
}

// A new block of exactly the bytes of the source value.
bool WriteBytes(void* destination, const void* bytes, std::size_t count) {
    // The count is narrowed to int and must fit one.
    return Out<K::kBlob>(destination).AssignBytes(bytes, static_cast<int>(count));
}

// Low bits of a 64-bit pattern into an integer destination.
void WriteIntegerBits(void* destination, std::int32_t kind, std::uint64_t bits) {
    // Cutting the pattern wraps instead of saturating: 300 into a Byte gives 300 - 256 = 44, and
    // -1, which is 64 one bits, gives 255 in a UByte. Other kinds fall to the default and write
    // nothing, so callers test kAllIntegers first.
    switch (kind) {
        case K::kByte:
            Out<K::kByte>(destination) = static_cast<std::int8_t>(bits);
            break;
        case K::kUByte:
            Out<K::kUByte>(destination) = static_cast<std::uint8_t>(bits);
            break;
        case K::kShort:
            Out<K::kShort>(destination) = static_cast<std::int16_t>(bits);
            break;
        case K::kUShort:
            Out<K::kUShort>(destination) = static_cast<std::uint16_t>(bits);
            break;
        case K::kUInteger:
            Out<K::kUInteger>(destination) = static_cast<std::uint32_t>(bits);
            break;
        case K::kLongLong:
            Out<K::kLongLong>(destination) = static_cast<std::int64_t>(bits);
            break;
        case K::kULongLong:
            Out<K::kULongLong>(destination) = bits;
            break;
        case K::kInteger:
            Out<K::kInteger>(destination) = static_cast<std::int32_t>(bits);
            break;
        case K::kEnum:
            Out<K::kEnum>(destination) = static_cast<std::int32_t>(bits);
            break;
        default:
            break;
    }
}

// A real value into Number (as is) or into every component of Vector2 and
// Vector.
void WriteReal(void* destination, std::int32_t kind, double value) {
    // Callers report success after this call whatever the kind, yet the default writes nothing.
    // That works because the table lets no other kind get here; a new destination kind needs a
    // case here or in the caller before its table bit is set.
    switch (kind) {
        case K::kNumber:
            Out<K::kNumber>(destination) = value;
            break;
        case K::kVector2:
            Out<K::kVector2>(destination) = FbxVec2(value, value);
            break;
        case K::kVector:
            Out<K::kVector>(destination) = FbxVec3(value, value, value);
            break;
        default:
            break;
    }
}

// "%f" of each value, joined by ",".
bool WriteFixedList(void* destination, const double* values, int count) {
    // Room for four values, so count must not exceed 4. Each comma takes the place of the previous
    // value's terminating zero, so value i starts at most i capacities into the buffer and still
    // has a full capacity ahead of it.
    char text[4 * platform::kFixedTextCapacity];
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text[used++] = ',';
        const int written =
            platform::FormatFixed(values[i], text + used, platform::kFixedTextCapacity);
        // The destination has not been written at this point and keeps its old text.
        if (written < 0) return false;
        used += static_cast<std::size_t>(written);
    }
    text[used] = '\0';
    return WriteText(destination, text);
}

// --- integer and Bool sources --------------------------------------------

struct IntegerValue {
    std::uint64_t bits;  // the value extended to 64 bits by its signedness
    bool isSigned;
};

template <std::int32_t Kind>
IntegerValue ReadInteger(const void* source) {
    if constexpr (Kind == K::kBool) {
        // Read as the raw byte, not tested for truth, so a stored 2 reaches an integer destination
        // as 2.
        return {*static_cast<const std::uint8_t*>(source), false};
    } else {
        using T = StorageType<Kind>;
        const T value = In<Kind>(source);
        if constexpr (std::numeric_limits<T>::is_signed) {
            // Going through int64_t extends the sign: -1 becomes 64 one bits, which is right for a
            // LongLong and, once cut, for the narrower signed kinds. Casting the other branch
            // straight to uint64_t fills with zeros.
            return {static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), true};
        } else {
            return {static_cast<std::uint64_t>(value), false};
        }
    }
}

template <std::int32_t Kind>
bool FromInteger(void* destination, std::int32_t kind, const void* source) {
    const IntegerValue value = ReadInteger<Kind>(source);
    // Negative for a ULongLong from 2^63 up, so the uses below first make sure the source kind is
    // one whose value fits.
    const auto asSigned = static_cast<std::int64_t>(value.bits);
    // Straight from the integer, so a 64-bit value is rounded once.
    const float asFloat =
        value.isSigned ? static_cast<float>(asSigned) : static_cast<float>(value.bits);
    // Exact up to 2^53 in magnitude. Beyond that the value is rounded to a nearby double:
    // 9007199254740993 becomes 9007199254740992.
    const double asDouble =
        value.isSigned ? static_cast<double>(asSigned) : static_cast<double>(value.bits);

    // Must come before the switch: an integer kind would fall to its default, where WriteReal
    // writes nothing and true is returned.
    if ((kAllIntegers >> kind) & 1u) {
        WriteIntegerBits(destination, kind, value.bits);
        return true;
    }
    switch (kind) {
        case K::kBool:
            // A Bool is copied as the byte it holds; anything else is tested.
            Out<K::kBool>(destination) =
                Kind == K::kBool ? static_cast<std::uint8_t>(value.bits) : value.bits != 0;
            return true;
        case K::kHalfFloat:
            // FromFloat cuts extra bits off and overflows to infinity, so 2049 becomes 2048 and
            // 70000 becomes infinity.
            Out<K::kHalfFloat>(destination) = FbxHalfValue::FromFloat(asFloat);
            return true;
        case K::kFloat:
            Out<K::kFloat>(destination) = asFloat;
            return true;
        case K::kKString: {
            if constexpr (Kind == K::kBool) {
                return WriteText(destination, value.bits != 0 ? "true" : "false");
            } else {
                // The longest texts, -9223372036854775808 and 18446744073709551615, have 20
                // characters, so 21 bytes are needed with the zero.
                char text[24];
                // UByte and UShort may use the signed branch below because their zero-extended
                // values are never negative in 64 bits. A ULongLong may not: its upper half would
                // print with a minus sign.
                if constexpr (Kind == K::kUInteger || Kind == K::kULongLong) {
                    platform::FormatText(text, sizeof text, "%llu",
                                         static_cast<unsigned long long>(value.bits));
                } else {
                    platform::FormatText(text, sizeof text, "%lld",
                                         static_cast<long long>(asSigned));
                }
                return WriteText(destination, text);
            }
        }
        case K::kBlob:
            // Copies the source object itself, in its own width and the machine's byte order, not
            // the 64-bit pattern.
            return WriteBytes(destination, source, sizeof(StorageType<Kind>));
        default:
            WriteReal(destination, kind, asDouble);
            return true;
    }
}

// --- Float and Number sources ---------------------------------------------

// The destination kind's own range, which out-of-range values saturate to.
struct IntegerLimits {
    std::uint64_t lowBits;
    std::uint64_t highBits;
};

constexpr std::uint64_t Bits(std::int64_t value) { return static_cast<std::uint64_t>(value); }

// Both bounds are held as 64-bit patterns so that signed and unsigned kinds share one type.
// WriteIntegerBits later cuts them to width: the low bound of a Byte ends in 0x80, which is -128
// again.
IntegerLimits LimitsOf(std::int32_t kind) {
    switch (kind) {
        case K::kByte:
            return {Bits(INT8_MIN), Bits(INT8_MAX)};
        case K::kUByte:
            return {0, UINT8_MAX};
        case K::kShort:
            return {Bits(INT16_MIN), Bits(INT16_MAX)};
        case K::kUShort:
            return {0, UINT16_MAX};
        case K::kUInteger:
            return {0, UINT32_MAX};
        case K::kLongLong:
            return {Bits(INT64_MIN), Bits(INT64_MAX)};
        case K::kULongLong:
            return {0, UINT64_MAX};
        default:
            return {Bits(INT32_MIN), Bits(INT32_MAX)};  // Integer, Enum
    }
}

constexpr double kTwo31 = 2147483648.0;
// Powers of two are exact as doubles. INT64_MAX is not and would round up to 2^63, which is why
// the range test uses an exclusive upper bound.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// Truncation toward zero through the integer each destination is converted
// through: 32-bit signed for Byte, Short, Integer and Enum, 64-bit signed for
// UByte, UShort, UInteger and LongLong, and for ULongLong the unsigned 64-bit
// conversion (values from 2^63 up lose 2^63, convert, and get bit 63 back).
// Then the destination keeps the low bits.
std::uint64_t TruncatedBits(double value, std::int32_t kind) {
    // Must come first: a NaN fails both range comparisons below and would reach an integer cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    double low = -kTwo63;
    double high = kTwo63;
    // These bounds belong to the intermediate integer, not to the destination. A Byte thus
    // saturates only outside 32 bits: 3e9 gives 127, while 300.0 passes the test and wraps to 44.
    if (kind == K::kByte || kind == K::kShort || kind == K::kInteger || kind == K::kEnum) {
        low = -kTwo31;
        high = kTwo31;
    } else if (kind == K::kULongLong) {
        // Only the upper bound moves. The lower one stays at -2^63, so -1.0 into a ULongLong goes
        // through the signed cast and gives 2^64 - 1, while values below -2^63 give 0.
        high = kTwo64;
    }
    // Keeps the casts below within their defined range. It tests the truncated value, so
    // -2147483648.9 still fits the 32-bit path as -2147483648.
    if (whole < low || whole >= high) {
        const IntegerLimits limits = LimitsOf(kind);
        return whole < 0.0 ? limits.lowBits : limits.highBits;
    }
    // The upper bound doubles as the mark of the 32-bit group. Bits then extends the sign to 64
    // bits.
    if (high == kTwo31) return Bits(static_cast<std::int32_t>(whole));
    // Reached only for ULongLong, since the other kinds have saturated by 2^63. For 2^63 + 2048
    // the subtraction leaves exactly 2048, which fits the cast, and the OR puts the top bit back.
    if (whole >= kTwo63) return static_cast<std::uint64_t>(whole - kTwo63) | (1ull << 63);
    return Bits(static_cast<std::int64_t>(whole));
}

template <std::int32_t Kind>
bool FromReal(void* destination, std::int32_t kind, const void* source) {
    // Widening a Float is exact, so both source kinds can share this path, and a Float written
    // back to a Float keeps its value.
    const double value = static_cast<double>(In<Kind>(source));
    if ((kAllIntegers >> kind) & 1u) {
        WriteIntegerBits(destination, kind, TruncatedBits(value, kind));
        return true;
    }
    switch (kind) {
        case K::kBool:
            // Tests the value before truncation, so 0.25 gives true although it gives 0 as an
            // integer. A NaN gives true as well, since it is unequal to 0.0.
            Out<K::kBool>(destination) = value != 0.0;
            return true;
        case K::kHalfFloat:
            // A Number is rounded to float first and only then truncated to a half. 65535.9999
            // rounds up to 65536 as a float and so becomes infinity, not 65504.
            Out<K::kHalfFloat>(destination) = FbxHalfValue::FromFloat(static_cast<float>(value));
            return true;
        case K::kFloat:
            Out<K::kFloat>(destination) = static_cast<float>(value);
            return true;
        case K::kKString: {
            char text[platform::kFixedTextCapacity];
            if (platform::FormatFixed(value, text, sizeof text) < 0) return false;
            return WriteText(destination, text);
        }
        case K::kBlob:
            // The blob holds the source's own bytes, so its size tells a Float from a Number.
            return WriteBytes(destination, source, sizeof(StorageType<Kind>));
        default:
            WriteReal(destination, kind, value);
            return true;
    }
}

// --- the other sources ----------------------------------------------------

bool FromHalf(void* destination, std::int32_t kind, const void* source) {
    // Integers and Bool are not in the HalfFloat row of the table, so there is no case for them.
    // The default sees Number, Vector2 and Vector, which WriteReal handles.
    const FbxHalfValue half = In<K::kHalfFloat>(source);
    switch (kind) {
        case K::kHalfFloat:
            Out<K::kHalfFloat>(destination) = half;
            return true;
        case K::kFloat:
            Out<K::kFloat>(destination) = half.ToFloat();
            return true;
        case K::kKString: {
            char text[platform::kFixedTextCapacity];
            if (platform::FormatFixed(half.ToFloat(), text, sizeof text) < 0) return false;
            return WriteText(destination, text);
        }
        case K::kBlob:
            return WriteBytes(destination, &half, sizeof half);
        default:
            WriteReal(destination, kind, half.ToDouble());
            return true;
    }
}

// Vector2, Vector, Vector4 and Matrix: N doubles in a row.
template <std::int32_t Kind, int N>
bool FromComponents(void* destination, std::int32_t kind, const void* source) {
    // The cases below index up to values[2] without comparing with N. The table keeps them in
    // bounds: the Vector2 row does not accept Vector, so the third component is read just for
    // sources that have one.
    const double* values = In<Kind>(source).Data();
    switch (kind) {
        case K::kNumber:
            Out<K::kNumber>(destination) = values[0];
            return true;
        case K::kVector2:
            Out<K::kVector2>(destination) = FbxVec2(values[0], values[1]);
            return true;
        case K::kVector:
            Out<K::kVector>(destination) = FbxVec3(values[0], values[1], values[2]);
            return true;
        case K::kVector4: {
            // From a Vector the destination's w stays as it was.
            double* out = Out<K::kVector4>(destination).Data();
            // Copies the smaller of N and 4 components, so a Vector fills x, y and z, and a
            // Vector4 all four.
            for (int i = 0; i < (N < 4 ? N : 4); ++i) out[i] = values[i];
            return true;
        }
        case K::kMatrix:
            // This line is compiled for all four source kinds, but only the Matrix row accepts
            // Matrix, so the source really is one when it runs.
            Out<K::kMatrix>(destination) = In<K::kMatrix>(source);
            return true;
        // A matrix shows its first row only.
        case K::kKString:
            // Capped at 4, the number of values WriteFixedList has room for.
            return WriteFixedList(destination, values, N < 4 ? N : 4);
        case K::kBlob:
            // Unlike the text, the blob takes all N components: a Matrix gives 16 * 8 = 128 bytes.
            return WriteBytes(destination, values, N * sizeof(double));
        default:
            return false;
    }
}

bool FromString(void* destination, std::int32_t kind, const void* source) {
    // Most destinations pass on the parser's own result, so an accepted pair can still fail on the
    // text it is given.
    const FbxCharString& text = In<K::kKString>(source);
    switch (kind) {
        case K::kByte:
            return FbxValueText::ParseByte(text, Out<K::kByte>(destination));
        case K::kUByte:
            return FbxValueText::ParseUByte(text, Out<K::kUByte>(destination));
        case K::kShort:
            return FbxValueText::ParseShort(text, Out<K::kShort>(destination));
        case K::kUShort:
            return FbxValueText::ParseUShort(text, Out<K::kUShort>(destination));
        case K::kUInteger:
            return FbxValueText::ParseUInt(text, Out<K::kUInteger>(destination));
        case K::kLongLong:
            return FbxValueText::ParseLongLong(text, Out<K::kLongLong>(destination));
        case K::kULongLong:
            return FbxValueText::ParseULongLong(text, Out<K::kULongLong>(destination));
        case K::kInteger:
            return FbxValueText::ParseInt(text, Out<K::kInteger>(destination));
        case K::kEnum:
            return FbxValueText::ParseInt(text, Out<K::kEnum>(destination));
        case K::kBool: {
            // Preset because the result of ParseBool is dropped: a text it cannot read does not
            // fail the conversion, and false is stored unless the parser wrote something else.
            bool value = false;
            (void)FbxValueText::ParseBool(text, value);
            Out<K::kBool>(destination) = value;
            return true;
        }
        case K::kNumber:
            return FbxValueText::ParseNumber(text, Out<K::kNumber>(destination));
        case K::kKString:
            return Out<K::kKString>(destination).Assign(text);
        case K::kBlob:
            return WriteBytes(destination, text.Text(), static_cast<std::size_t>(text.Length()));
        case K::kDateTime:
            // On a text that does not parse, the destination keeps its old date-time and the
            // conversion returns false.
            return Out<K::kDateTime>(destination).Parse(text.Text());
        default:
            return false;
    }
}

bool FromTime(void* destination, std::int32_t kind, const void* source) {
    const FbxTimeValue time = In<K::kTime>(source);
    switch (kind) {
        case K::kNumber:
            Out<K::kNumber>(destination) = time.Seconds();
            return true;
        case K::kKString: {
            // The frame number in the current mode, with "*" between frames.
            char text[128];
            time.ToText(text, sizeof text, 5, 0, 1);
            return WriteText(destination, text);
        }
        case K::kTime:
            Out<K::kTime>(destination) = time;
            return true;
        case K::kBlob: {
            // The blob holds the 64-bit tick count, not the bytes of the time object. The local
            // gives WriteBytes an address to copy from.
            const std::int64_t ticks = time.Ticks();
            return WriteBytes(destination, &ticks, sizeof ticks);
        }
        default:
            return false;
    }
}

bool FromBlob(void* destination, std::int32_t kind, const void* source) {
    // A fixed text stands in for the bytes, so this direction loses the content: converting the
    // text back gives a blob of the characters "<blob>".
    if (kind == K::kKString) return WriteText(destination, "<blob>");
    // The Blob row accepts KString and Blob alone, so the destination must be a Blob here.
    Out<K::kBlob>(destination).Assign(In<K::kBlob>(source));
    return true;
}

bool FromDistance(void* destination, std::int32_t kind, const void* source) {
    // The numeric destinations receive inches whatever unit is stored, while text and Distance
    // keep the unit. A distance of 1 ft reads as 12 from a Number but as "1.000000 ft" from a
    // text.
    const FbxDistanceValue& distance = In<K::kDistance>(source);
    switch (kind) {
        case K::kHalfFloat:
            Out<K::kHalfFloat>(destination) = FbxHalfValue::FromFloat(distance.InInches());
            return true;
        case K::kFloat:
            Out<K::kFloat>(destination) = distance.InInches();
            return true;
        case K::kNumber:
            // InInches returns a float, so the Number has no more than float precision.
            Out<K::kNumber>(destination) = distance.InInches();
            return true;
        case K::kKString: {
            // The extra 16 bytes hold the space, the unit text and the zero. The longest unit
            // text, "custom unit", needs 1 + 11 + 1 = 13 of them.
            char text[platform::kFixedTextCapacity + 16];
            const int written = platform::FormatFixed(distance.Magnitude(), text, sizeof text);
            if (written < 0) return false;
            const FbxCharString unit = distance.UnitText();
            // A unit text is never empty; an empty one is a failed allocation.
            if (unit.IsBlank()) return false;
            // Starts at the number's terminating zero and overwrites it, so the two parts form one
            // text.
            platform::FormatText(text + written, sizeof text - static_cast<std::size_t>(written),
                                 " %s", unit.Text());
            return WriteText(destination, text);
        }
        default:
            Out<K::kDistance>(destination) = distance;
            return true;
    }
}

bool FromDateTime(void* destination, std::int32_t kind, const void* source) {
    const FbxDateTimeValue& value = In<K::kDateTime>(source);
    // The DateTime row accepts two kinds, so whatever is not handled here is a KString. The
    // date-time is copied even when it is not valid.
    if (kind == K::kDateTime) {
        Out<K::kDateTime>(destination) = value;
        return true;
    }
    const FbxCharString text = value.ToText();
    // A valid date-time always has text; none means its allocation failed.
    if (value.IsValid() && text.IsBlank()) return false;
    // An invalid date-time reaches this line with the empty text, which is stored as a normal
    // result and not reported as a failure.
    return Out<K::kKString>(destination).Assign(text);
}

}  // namespace

// Tells whether a pair of kinds can be tried, not whether a given value will convert: KString to
// Integer is accepted, yet Convert still returns false when the text does not parse.
bool FbxValueConvert::Accepts(std::int32_t destinationKind, std::int32_t sourceKind) {
    // Both are checked before use because the source kind becomes an array index and the
    // destination kind a shift count.
    if (!K::IsDefined(sourceKind) || !K::IsDefined(destinationKind)) return false;
    return ((kAccepted[sourceKind] >> destinationKind) & 1u) != 0;
}

bool FbxValueConvert::Convert(void* destination, std::int32_t destinationKind, const void* source,
                              std::int32_t sourceKind) {
    if (destination == nullptr || source == nullptr) return false;
    // The kinds most values are read as, each into its own kind: a plain
    // copy, which is what the general conversion below gives for them.
    if (destinationKind == sourceKind) {
        // Runs ahead of the table, so the table rows of these four kinds have no effect on their
        // same-kind copies.
        switch (sourceKind) {
            case K::kBool:
                Out<K::kBool>(destination) = In<K::kBool>(source);
                return true;
            case K::kInteger:
                Out<K::kInteger>(destination) = In<K::kInteger>(source);
                return true;
            case K::kNumber:
                Out<K::kNumber>(destination) = In<K::kNumber>(source);
                return true;
            case K::kVector:
                Out<K::kVector>(destination) = In<K::kVector>(source);
                return true;
            default:
                break;
        }
    }
    // The conversion functions rely on this test: several of their defaults assume a particular
    // kind or report success without writing. A table bit and the case that serves it must
    // therefore be added together.
    if (!Accepts(destinationKind, sourceKind)) return false;
    // The source kind is fixed here as a template argument, which decides the type the source is
    // read as; the destination kind stays a run-time value that each function switches on.
    switch (sourceKind) {
        case K::kByte:
            return FromInteger<K::kByte>(destination, destinationKind, source);
        case K::kUByte:
            return FromInteger<K::kUByte>(destination, destinationKind, source);
        case K::kShort:
            return FromInteger<K::kShort>(destination, destinationKind, source);
        case K::kUShort:
            return FromInteger<K::kUShort>(destination, destinationKind, source);
        case K::kUInteger:
            return FromInteger<K::kUInteger>(destination, destinationKind, source);
        case K::kLongLong:
            return FromInteger<K::kLongLong>(destination, destinationKind, source);
        case K::kULongLong:
            return FromInteger<K::kULongLong>(destination, destinationKind, source);
        case K::kBool:
            return FromInteger<K::kBool>(destination, destinationKind, source);
        case K::kInteger:
            return FromInteger<K::kInteger>(destination, destinationKind, source);
        case K::kEnum:
            return FromInteger<K::kEnum>(destination, destinationKind, source);
        case K::kHalfFloat:
            return FromHalf(destination, destinationKind, source);
        case K::kFloat:
            return FromReal<K::kFloat>(destination, destinationKind, source);
        case K::kNumber:
            return FromReal<K::kNumber>(destination, destinationKind, source);
        case K::kVector2:
            return FromComponents<K::kVector2, 2>(destination, destinationKind, source);
        case K::kVector:
            return FromComponents<K::kVector, 3>(destination, destinationKind, source);
        case K::kVector4:
            return FromComponents<K::kVector4, 4>(destination, destinationKind, source);
        case K::kMatrix:
            return FromComponents<K::kMatrix, 16>(destination, destinationKind, source);
        case K::kKString:
            return FromString(destination, destinationKind, source);
        case K::kTime:
            return FromTime(destination, destinationKind, source);
        case K::kBlob:
            return FromBlob(destination, destinationKind, source);
        case K::kDistance:
            return FromDistance(destination, destinationKind, source);
        case K::kDateTime:
            return FromDateTime(destination, destinationKind, source);
        default:
            // The undefined kind and Reference have empty table rows, so Accepts has already
            // refused them.
            return false;
    }
}

}  // namespace rezida
