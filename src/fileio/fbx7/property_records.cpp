// The "P" records of "Properties70" blocks and the blob values of files.
#include <cstdint>

#include "animation/curves/anim_curve.h"
#include "fileio/fbx7/blob_stream.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/path_util.h"
#include "geometry/cache/cache.h"
#include "foundation/affine_matrix.h"
#include "foundation/result.h"
#include "foundation/vector.h"
#include "object/byte_block.h"
#include "object/date_time_value.h"
#include "object/distance_value.h"
#include "object/half_value.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "object/property_ref.h"
#include "object/property_store.h"
#include "object/value_kind.h"
#include "object/value_type.h"

namespace rezida {

namespace {

constexpr const char kBlobFailure[] = "Error decoding binary data chunk";

using K = FbxValueKind;

// The flags of a record's letters. Each letter counts wherever it stands;
// the level of a lock or mute field is the character right after the first
// 'L' or 'M': '1'-'9' and 'a'-'e' give 1 to 14, anything else (the end of the
// text included) 15.
struct RecordFlags {
    bool animatable = false;
    bool animated = false;
    bool userDefined = false;
    bool hidden = false;
    std::uint32_t lockLevel = 0;
    std::uint32_t muteLevel = 0;
};

std::uint32_t LevelAfter(const char* letters, char letter) {
    for (const char* cursor = letters; *cursor != '\0'; ++cursor) {
        if (*cursor != letter) continue;
        const char level = cursor[1];
        if (level >= '1' && level <= '9') return static_cast<std::uint32_t>(level - '0');
        if (level >= 'a' && level <= 'e') return static_cast<std::uint32_t>(level - 'a' + 10);
        return 15;
    }
    return 0;
}

RecordFlags DecodeLetters(const FbxCharString& letters) {
    RecordFlags flags;
    flags.animatable = letters.FindChar('A') >= 0;
    flags.animated = letters.FindChar('+') >= 0;
    flags.userDefined = letters.FindChar('U') >= 0;
    flags.hidden = letters.FindChar('H') >= 0;
    flags.lockLevel = LevelAfter(letters.Text(), 'L');
    flags.muteLevel = LevelAfter(letters.Text(), 'M');
    return flags;
}

void ApplyFlags(const FbxPropertyRef& property, const RecordFlags& flags) {
    const struct {
        std::uint32_t bit;
        bool on;
    } letters[] = {{FbxPropertyFlags::kAnimatable, flags.animatable},
                   {FbxPropertyFlags::kUserDefined, flags.userDefined},
                   {FbxPropertyFlags::kAnimated, flags.animated},
                   {FbxPropertyFlags::kHidden, flags.hidden}};
    for (const auto& letter : letters) {
        if (property.TestFlag(letter.bit) != letter.on) (void)property.ChangeFlag(letter.bit, letter.on);
    }
    const struct {
        std::uint32_t mask;
        int shift;
        std::uint32_t level;
    } fields[] = {{FbxPropertyFlags::kLockField, FbxPropertyFlags::kLockShift, flags.lockLevel},
                  {FbxPropertyFlags::kMuteField, FbxPropertyFlags::kMuteShift, flags.muteLevel}};
    for (const auto& field : fields) {
        const std::uint32_t current = (property.Flags() & field.mask) >> field.shift;
        if (current == field.level) continue;
        (void)property.ChangeFlag(field.mask, false);
        if (field.level != 0) (void)property.ChangeFlag(field.level << field.shift, true);
    }
}

// The data type of a record: the secondary name first when there is one.
FbxValueType RecordType(const FbxObjectManager* manager, const FbxCharString& type,
                        const FbxCharString& secondary) {
    if (manager == nullptr) return FbxValueType();
    if (!secondary.IsBlank()) {
        const FbxValueType found = manager->ValueTypeByName(secondary.Text());
        if (found.IsValid()) return found;
    }
    return manager->ValueTypeByName(type.Text());
}

// The property a record names: the object's own, or a new one (a child of
// the property at the path before the last "|" for a path).
FbxPropertyRef FindOrMakeProperty(FbxObject* object, const FbxCharString& name,
                                  const FbxValueType& type) {
    FbxPropertyRef property = object->PropertyByPath(name.Text(), true);
    if (property.IsUsable()) return property;
    const int bar = name.FindLastChar('|');
    if (bar < 0) {
        property = object->AddProperty(type, name.Text(), "", false);
    } else {
        const FbxPropertyRef parent = object->PropertyByPath(name.Head(bar).Text(), true);
        if (!parent.IsUsable()) return FbxPropertyRef();
        property = parent.AppendChild(type, name.SliceFrom(bar + 1).Text(), "", false);
    }
    if (property.IsUsable()) (void)property.ChangeFlag(FbxPropertyFlags::kFromFile, true);
    return property;
}

template <typename T>
void Write(const FbxPropertyRef& property, const T& value, std::int32_t kind) {
    (void)property.WriteValue(&value, kind, true);
}

// Reads the value after the four strings by the property's own kind; an
// enumeration's value goes to `enumValue` too.
void ReadValue(FbxReaderV7State& state, FbxFileCodec& codec, const FbxPropertyRef& property,
               std::int32_t kind, int* enumValue) {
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
        case K::kEnum:
            *enumValue = codec.ReadNextInt();
            Write(property, *enumValue, K::kInteger);
            break;
        case K::kKString: Write(property, FbxCharString(codec.ReadNextText()), kind); break;
        case K::kTime: Write(property, codec.ReadNextTime(), kind); break;
        case K::kBlob: {
            FbxBlobMemorySink sink;
            if (state.ReadBinaryData(sink)) Write(property, sink.Block(), kind);
            break;
        }
        case K::kDistance: {
            const float magnitude = codec.ReadNextFloat();
            const FbxCharString unit(codec.ReadNextText());
            Write(property, FbxDistanceValue(magnitude, unit.Text()), kind);
            break;
        }
        case K::kDateTime: {
            const FbxCharString text(codec.ReadNextString());
            FbxDateTimeValue value;
            if (!text.IsBlank() && value.Parse(text.Text())) Write(property, value, kind);
            break;
        }
        default: break;  // references and undefined kinds carry no value
    }
}

// The limits (or enum texts) of a user-defined property, after its value.
void ReadLimits(FbxFileCodec& codec, const FbxPropertyRef& property, std::int32_t kind,
                int enumValue) {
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
            for (int i = 0; i < count; ++i) (void)property.AddEnumValue(texts.TokenAt(i, "~").Text());
            // The value was written before its texts existed.
            Write(property, enumValue, K::kInteger);
            return;
        }
        default: return;
    }
    (void)property.StoreMinimum(minimum);
    (void)property.StoreMaximum(maximum);
}

bool IsValuelessType(const FbxCharString& type) {
    return type.EqualsText("event") || type.EqualsText("Action") || type.EqualsText("Compound");
}

}  // namespace

bool FbxReaderV7State::ReadOneProperty(FbxObject* object, int instance) {
    if (!codec_->BeginFieldInstance("P", instance)) return false;
    const FbxCharString name(codec_->ReadNextText());
    const FbxCharString type(codec_->ReadNextText());
    const FbxCharString secondary(codec_->ReadNextText());
    const FbxCharString letters(codec_->ReadNextText());
    const RecordFlags flags = DecodeLetters(letters);
    const FbxValueType dataType = RecordType(manager_, type, secondary);
    if (dataType.IsValid()) {
        const FbxPropertyRef property = FindOrMakeProperty(object, name, dataType);
        if (property.IsUsable()) {
            ApplyFlags(property, flags);
            const std::int32_t kind = property.ValueKind();
            int enumValue = property.GetInteger();
            // The event, action and compound types carry no value, whatever
            // kind the object's property has.
            if (!IsValuelessType(type)) ReadValue(*this, *codec_, property, kind, &enumValue);
            if (flags.userDefined) ReadLimits(*codec_, property, kind, enumValue);
        }
    }
    codec_->EndField();
    return true;
}

bool FbxReaderV7State::ReadProperties70(FbxObject* object) {
    if (codec_ == nullptr || object == nullptr) return true;
    if (!codec_->BeginField("Properties70")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    const int count = codec_->FieldInstanceCount("P");
    const FbxPropertyRef root = object->RootProperty();
    root.BeginCreate();
    for (int i = 0; i < count; ++i) (void)ReadOneProperty(object, i);
    root.EndCreate();
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

bool FbxReaderV7State::ReadPropertiesWithProgress(FbxObject* object) {
    ProgressStep(object);
    return ReadProperties70(object);
}

bool FbxReaderV7State::ReadCache(FbxObject* cache) {
    const bool read = ReadPropertiesWithProgress(cache);
    if (auto* typed = dynamic_cast<FbxCache*>(cache); typed != nullptr && codec_ != nullptr) {
        // The names are the file's: a file read from a stream confines them
        // to the current folder.
        const FbxCharString& folder = codec_->FileFolder();
        typed->StoreModelFolder(folder.IsBlank() ? FbxPathUtil::CurrentFolder().Text()
                                                 : folder.Text());
    }
    return read;
}

bool FbxReaderV7State::ReadAnimationCurve(FbxObject* curve) {
    if (!ReadPropertiesWithProgress(curve)) return false;
    auto* typed = dynamic_cast<FbxAnimCurve*>(curve);
    return typed != nullptr && codec_ != nullptr && typed->Retrieve(*codec_);
}

bool FbxReaderV7State::ReadBinaryData(FbxBlobStream& sink) {
    const int announced = codec_->ReadNextInt();
    // The count comes from the file: it is held against the bytes the chunks
    // carry before the sink makes room for it.
    std::int64_t present = 0;
    const bool hasBlock = codec_->EnterBlock();
    const int chunks = hasBlock ? codec_->FieldInstanceCount("BinaryData") : 0;
    for (int i = 0; i < chunks && present < announced; ++i) {
        if (!codec_->BeginFieldInstance("BinaryData", i)) break;
        for (int left = codec_->RemainingValueCount(); left > 0 && present < announced; --left) {
            int size = 0;
            (void)codec_->ReadNextBytes(&size);
            present += size;
        }
        codec_->EndField();
    }
    if (announced < 0 || present < announced || !sink.Begin(announced)) {
        if (hasBlock) codec_->EndBlock();
        Fail(kBlobFailure);
        return false;
    }
    bool failed = false;
    int taken = 0;
    for (int i = 0; i < chunks && !failed && taken < announced; ++i) {
        if (!codec_->BeginFieldInstance("BinaryData", i)) break;
        for (int left = codec_->RemainingValueCount(); left > 0 && taken < announced; --left) {
            int size = 0;
            const void* bytes = codec_->ReadNextBytes(&size);
            if (bytes == nullptr && size == 0) {
                failed = true;
                break;
            }
            const int wanted = size < announced - taken ? size : announced - taken;
            if (!sink.Write(bytes, wanted)) {
                failed = true;
                break;
            }
            taken += wanted;
        }
        codec_->EndField();
    }
    if (hasBlock) codec_->EndBlock();
    if (failed) Fail(kBlobFailure);
    return !failed;
}

}  // namespace rezida
