// The "P" records of "Properties70" blocks and the blob values of files.
#include <cstdint>

#include "animation/curves/anim_curve.h"
#include "fileio/fields/blob_stream.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fields/property_values.h"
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
            if (!IsValuelessType(type)) {
                FbxReadPropertyValue(*codec_, property, kind, &enumValue, status_);
            }
            if (flags.userDefined) FbxReadPropertyLimits(*codec_, property, kind, enumValue, false);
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

bool FbxReaderV7State::ReadAnimationCurve(FbxObject* curve) {
    if (!ReadPropertiesWithProgress(curve)) return false;
    auto* typed = dynamic_cast<FbxAnimCurve*>(curve);
    return typed != nullptr && codec_ != nullptr && typed->Retrieve(*codec_);
}

bool FbxReaderV7State::ReadBinaryData(FbxBlobStream& sink) {
    return FbxReadBinaryData(*codec_, sink, status_);
}

}  // namespace rezida
