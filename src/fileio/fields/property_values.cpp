/*
 * Applies property records to an FbxPropertyRef: flag letters first become an FbxFlagLetters,
 * which FbxFlagLettersHeld compares with the property's flags to tell whether the two apply
 * functions have work left. Values and limits are chosen by the property's kind and taken from the
 * codec's current field, so the value has to be read before the limits, and an enum index is
 * carried from the first call to the second. Blobs pass through FbxReadBinaryData into a sink, and
 * reach the property when that succeeds.
 */
#include "fileio/fields/property_values.h"

#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/blob_stream.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "object/values/value_kind.h"

namespace rezida {

namespace {

using K = FbxValueKind;

void Fail(FbxResult* status) {
    if (status != nullptr) {
        status->SetCodeFormatted(FbxResult::kUnknownError, "%s", "Error decoding binary data chunk");
    }
}

// The value goes over as an address with a kind beside it, so T has to match that kind. The result
// is dropped: a refused write does not stop the reading.
template <typename T>
void Write(const FbxPropertyRef& property, const T& value, std::int32_t kind) {
    (void)property.WriteValue(&value, kind, true);
}

// The level the character after an 'L' or 'M' gives.
std::uint32_t LevelOf(char level) {
    // The result lies between 1 and 15, which leaves 0 to mean "no letter": '7' gives 7, 'c' gives
    // 2 + 10 = 12, and the terminator after a final 'L' gives 15.
    if (level >= '1' && level <= '9') return static_cast<std::uint32_t>(level - '0');
    if (level >= 'a' && level <= 'e') return static_cast<std::uint32_t>(level - 'a' + 10);
    return 15;
}

}  // namespace

// One pass over the letters: each flag letter counts wherever it stands, a
// level is read after the first 'L' or 'M' only.
FbxRecordText::FbxRecordText(const char* text) {
    const std::size_t length = std::strlen(text);
    // Up to 63 characters fit beside their terminator, and text_ then keeps its initial pointer to
    // local_. Because of that pointer a member-wise copy of the object would point into its
    // source.
    if (length < sizeof(local_)) {
        std::memcpy(local_, text, length + 1);
    } else {
        long_ = text;
        text_ = long_.Text();
    }
}

bool FbxIsValuelessType(const char* typeName) {
    // Nearly every type's name starts with another letter.
    if (typeName == nullptr || (typeName[0] != 'A' && typeName[0] != 'e' && typeName[0] != 'C')) {
        return false;
    }
    return std::strcmp(typeName, "Action") == 0 || std::strcmp(typeName, "event") == 0 ||
           std::strcmp(typeName, "Compound") == 0;
}

FbxFlagLetters FbxDecodeFlagLetters(const char* letters) {
    FbxFlagLetters flags;
    // Null reads like an empty text: no flags and both levels 0, which the apply functions take as
    // a request to clear them.
    if (letters == nullptr) return flags;
    bool locked = false;
    bool muted = false;
    // The character after an 'L' or 'M' is peeked at, not consumed, so it is also examined as a
    // letter of its own: "LM3" gives lock level 15 and mute level 3.
    for (const char* cursor = letters; *cursor != '\0'; ++cursor) {
        switch (*cursor) {
            case 'A': flags.animatable = true; break;
            case '+': flags.animated = true; break;
            case 'U': flags.userDefined = true; break;
            case 'H': flags.hidden = true; break;
            case 'N': flags.attribute = true; break;
            case 'L':
                if (!locked) flags.lockLevel = LevelOf(cursor[1]);
                locked = true;
                break;
            case 'M':
                if (!muted) flags.muteLevel = LevelOf(cursor[1]);
                muted = true;
                break;
            default: break;
        }
    }
    return flags;
}

bool FbxFlagLettersHeld(std::uint32_t flags, const FbxFlagLetters& letters) {
    using F = FbxPropertyFlags;
    // These are the fields the two apply functions change, and the lists have to stay in step: a
    // flag handled there but missing here would let a differing record pass as held.
    const std::uint32_t compared =
        F::kAnimatable | F::kUserDefined | F::kAnimated | F::kHidden | F::kLockField | F::kMuteField;
    const std::uint32_t said = (letters.animatable ? F::kAnimatable : 0u) |
                               (letters.userDefined ? F::kUserDefined : 0u) |
                               (letters.animated ? F::kAnimated : 0u) |
                               (letters.hidden ? F::kHidden : 0u) |
                               ((letters.lockLevel << F::kLockShift) & F::kLockField) |
                               ((letters.muteLevel << F::kMuteShift) & F::kMuteField);
    // Equality also catches what the letters leave out: "A" against a property that is animatable
    // and hidden gives false, since the hidden bit survives the mask but is not in `said`.
    return (flags & compared) == said;
}

void FbxApplyFlagLetters(const FbxPropertyRef& property, const FbxFlagLetters& flags) {
    const struct {
        std::uint32_t bit;
        bool on;
    } letters[] = {{FbxPropertyFlags::kAnimatable, flags.animatable},
                   {FbxPropertyFlags::kUserDefined, flags.userDefined},
                   {FbxPropertyFlags::kAnimated, flags.animated},
                   {FbxPropertyFlags::kHidden, flags.hidden}};
    // Most records repeat what the property already has: the effective
    // flags are looked up once, and again only after a change.
    std::uint32_t current = property.Flags();
    for (const auto& letter : letters) {
        if (((current & letter.bit) != 0) == letter.on) continue;
        (void)property.ChangeFlag(letter.bit, letter.on);
        current = property.Flags();
    }
}

void FbxApplyFlagLevels(const FbxPropertyRef& property, const FbxFlagLetters& flags) {
    const struct {
        std::uint32_t mask;
        int shift;
        std::uint32_t level;
    } fields[] = {{FbxPropertyFlags::kLockField, FbxPropertyFlags::kLockShift, flags.lockLevel},
                  {FbxPropertyFlags::kMuteField, FbxPropertyFlags::kMuteShift, flags.muteLevel}};
    std::uint32_t effective = property.Flags();
    for (const auto& field : fields) {
        const std::uint32_t current = (effective & field.mask) >> field.shift;
        if (current == field.level) continue;
        (void)property.ChangeFlag(field.mask, false);
        // The whole field was cleared first so that bits of the old level cannot mix with the new
        // one: setting 2 (0010) over 5 (0101) would leave 7. Level 0 needs no second change.
        if (field.level != 0) (void)property.ChangeFlag(field.level << field.shift, true);
        effective = property.Flags();
    }
}

void FbxReadPropertyValue(FbxFileCodec& codec, const FbxPropertyRef& property, std::int32_t kind,
                          int* enumValue, FbxResult* status) {
    switch (kind) {
        case K::kByte: Write(property, codec.ReadNextSByte(), kind); break;
        case K::kUByte: Write(property, codec.ReadNextUByte(), kind); break;
        case K::kShort: Write(property, codec.ReadNextShort(), kind); break;
        case K::kUShort: Write(property, codec.ReadNextUShort(), kind); break;
        case K::kUInteger: Write(property, codec.ReadNextUInt(), kind); break;
        case K::kLongLong: Write(property, codec.ReadNextInt64(), kind); break;
        case K::kULongLong: Write(property, codec.ReadNextUInt64(), kind); break;
        case K::kHalfFloat: Write(property, FbxHalfValue::FromFloat(codec.ReadNextFloat()), kind); break;
        case K::kBool: {
            const std::uint8_t value = codec.ReadNextBool() ? 1 : 0;
            Write(property, value, kind);
            break;
        }
        case K::kInteger: Write(property, codec.ReadNextInt(), kind); break;
        case K::kFloat: Write(property, codec.ReadNextFloat(), kind); break;
        case K::kNumber: Write(property, codec.ReadNextDouble(), kind); break;
        case K::kVector2: {
            double values[2];
            codec.ReadNextDoubles(values, 2);
            Write(property, FbxVec2(values[0], values[1]), kind);
            break;
        }
        case K::kVector: {
            double values[3];
            codec.ReadNextDouble3(values);
            Write(property, FbxVec3(values[0], values[1], values[2]), kind);
            break;
        }
        case K::kVector4: {
            double values[4];
            codec.ReadNextDouble4(values);
            Write(property, FbxVec4(values[0], values[1], values[2], values[3]), kind);
            break;
        }
        case K::kMatrix: {
            FbxAffine4 matrix;
            for (int row = 0; row < 4; ++row) {
                double values[4];
                codec.ReadNextDouble4(values);
                matrix.PutRow(row, FbxVec4(values[0], values[1], values[2], values[3]));
            }
            Write(property, matrix, kind);
            break;
        }
        // The index is written under the integer kind and left in `enumValue`, because
        // FbxReadPropertyLimits needs it again once the enum texts are there. The pointer must not
        // be null for this kind.
        case K::kEnum:
            *enumValue = codec.ReadNextInt();
            Write(property, *enumValue, K::kInteger);
            break;
        case K::kKString: Write(property, FbxCharString(codec.ReadNextText()), kind); break;
        case K::kTime: Write(property, codec.ReadNextTime(), kind); break;
        case K::kBlob: {
            FbxBlobMemorySink sink;
            if (FbxReadBinaryData(codec, sink, status)) Write(property, sink.Block(), kind);
            break;
        }
        case K::kDistance: {
            // Separate statements keep the file's order, number before unit; as arguments of one
            // call the two reads could run in either order.
            const float magnitude = codec.ReadNextFloat();
            const FbxCharString unit(codec.ReadNextText());
            Write(property, FbxDistanceValue(magnitude, unit.Text()), kind);
            break;
        }
        case K::kDateTime: {
            const FbxCharString text(codec.ReadNextString());
            FbxDateTimeValue value;
            // The string is consumed either way; a blank or unparsable date leaves the property's
            // value as it was.
            if (!text.IsBlank() && value.Parse(text.Text())) Write(property, value, kind);
            break;
        }
        default: break;  // references and undefined kinds carry no value
    }
}

void FbxReadPropertyLimits(FbxFileCodec& codec, const FbxPropertyRef& property,
                           std::int32_t kind, int enumValue, bool withLongLong) {
    // A case that breaks has read both limits, and they are stored after the switch. Kinds without
    // limits return instead, otherwise they would be given 0 and 0.
    double minimum = 0.0;
    double maximum = 0.0;
    switch (kind) {
        case K::kByte:
            minimum = codec.ReadNextSByte();
            maximum = codec.ReadNextSByte();
            break;
        case K::kUByte:
            minimum = codec.ReadNextUByte();
            maximum = codec.ReadNextUByte();
            break;
        case K::kShort:
            minimum = codec.ReadNextShort();
            maximum = codec.ReadNextShort();
            break;
        case K::kUShort:
            minimum = codec.ReadNextUShort();
            maximum = codec.ReadNextUShort();
            break;
        case K::kUInteger:
            minimum = codec.ReadNextUInt();
            maximum = codec.ReadNextUInt();
            break;
        case K::kInteger:
            minimum = codec.ReadNextInt();
            maximum = codec.ReadNextInt();
            break;
        case K::kLongLong:
            // Returning here leaves both numbers unread in the field and stores no limits.
            if (!withLongLong) return;
            // Doubles hold whole numbers exactly up to 2^53, so larger limits get rounded:
            // 9007199254740993 becomes 9007199254740992.
            minimum = static_cast<double>(codec.ReadNextInt64());
            maximum = static_cast<double>(codec.ReadNextInt64());
            break;
        case K::kULongLong:
            minimum = static_cast<double>(codec.ReadNextUInt64());
            maximum = static_cast<double>(codec.ReadNextUInt64());
            break;
        case K::kHalfFloat:
        case K::kBool:
        case K::kFloat:
        case K::kNumber:
            minimum = codec.ReadNextDouble();
            maximum = codec.ReadNextDouble();
            break;
        case K::kEnum: {
            const FbxCharString texts(codec.ReadNextText());
            const int count = texts.CountTokens("~");
            int position = 0;
            // "Off~On~Auto" counts 3 tokens; `position` carries the place in the text from one
            // NextToken call to the next.
            for (int i = 0; i < count; ++i) {
                (void)property.AddEnumValue(texts.NextToken("~", position).Text());
            }
            // The value was written before its texts existed.
            Write(property, enumValue, K::kInteger);
            return;
        }
        default: return;
    }
    (void)property.StoreMinimum(minimum);
    (void)property.StoreMaximum(maximum);
}

bool FbxReadBinaryData(FbxFileCodec& codec, FbxBlobStream& sink, FbxResult* status) {
    const int announced = codec.ReadNextInt();
    // The count comes from the file: it is held against the bytes the chunks
    // carry before the sink makes room for it.
    std::int64_t present = 0;
    // The first pass only adds up chunk sizes, in 64 bits so that the sum of many chunks cannot
    // overflow an int. Without a block there are no chunks, which still covers a count of 0.
    const bool hasBlock = codec.EnterBlock();
    const int chunks = hasBlock ? codec.FieldInstanceCount("BinaryData") : 0;
    for (int i = 0; i < chunks && present < announced; ++i) {
        if (!codec.BeginFieldInstance("BinaryData", i)) break;
        for (int left = codec.RemainingValueCount(); left > 0 && present < announced; --left) {
            int size = 0;
            (void)codec.ReadNextBytes(&size);
            present += size;
        }
        codec.EndField();
    }
    // Begin stands last so that the sink is not asked for room on a negative count or one the
    // chunks cannot cover: 1000 announced with 12 bytes present stops before it.
    if (announced < 0 || present < announced || !sink.Begin(announced)) {
        if (hasBlock) codec.EndBlock();
        Fail(status);
        return false;
    }
    bool failed = false;
    int taken = 0;
    for (int i = 0; i < chunks && !failed && taken < announced; ++i) {
        // The second pass opens the instances by index again, because the first one has already
        // consumed their values.
        if (!codec.BeginFieldInstance("BinaryData", i)) break;
        for (int left = codec.RemainingValueCount(); left > 0 && taken < announced; --left) {
            int size = 0;
            const void* bytes = codec.ReadNextBytes(&size);
            if (bytes == nullptr && size == 0) {
                failed = true;
                break;
            }
            // The last chunk may hold more than is needed: with 10 bytes announced and chunks of 6
            // and 6, the second one gives 10 - 6 = 4.
            const int wanted = size < announced - taken ? size : announced - taken;
            if (!sink.Write(bytes, wanted)) {
                // The break leaves the inner loop alone, so EndField and EndBlock still run and
                // the codec returns to the caller's field; `failed` then ends the outer loop.
                failed = true;
                break;
            }
            taken += wanted;
        }
        codec.EndField();
    }
    if (hasBlock) codec.EndBlock();
    if (failed) Fail(status);
    return !failed;
}

}  // namespace rezida
