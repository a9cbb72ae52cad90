// The "P" records of "Properties70" blocks and the blob values of files.
#include <cstdint>

#include "animation/curves/anim_curve.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/blob_stream.h"
#include "fileio/fields/property_values.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/properties/property_store.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "object/values/half_value.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida {

namespace {

using K = FbxValueKind;

// The type a record's secondary type name gives, looked up while its text is
// the codec's current one (it decides first; mostly it is blank).
FbxValueType SecondaryType(const FbxObjectManager* manager, const char* secondary) {
    if (manager == nullptr || secondary[0] == '\0') return FbxValueType();
    return manager->ValueTypeByName(secondary);
}

// The data type of a record: the secondary name's when it gives one.
FbxValueType RecordType(const FbxObjectManager* manager, const FbxRecordText& type,
                        const FbxValueType& secondary) {
    if (manager == nullptr) return FbxValueType();
    if (secondary.IsValid()) return secondary;
    return manager->ValueTypeByName(type.Text());
}

// The property a record names: the object's own, or a new one (a child of
// the property at the path before the last "|" for a path).
FbxPropertyRef FindOrMakeProperty(FbxObject* object, const FbxRecordText& record,
                                  const FbxValueType& type) {
    FbxPropertyRef property = object->PropertyByPath(record.Text(), true);
    if (property.IsUsable()) return property;
    const FbxCharString name(record.Text());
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

}  // namespace

bool FbxReaderV7State::ReadOneProperty(FbxObject* object, int field, int instance) {
    if (!codec_->BeginFieldAt(field, instance)) return false;
    const FbxRecordText name(codec_->ReadNextText());
    const FbxRecordText type(codec_->ReadNextText());
    const FbxValueType secondary = SecondaryType(manager_, codec_->ReadNextText());
    const FbxFlagLetters flags = FbxDecodeFlagLetters(codec_->ReadNextText());
    const FbxValueType dataType = RecordType(manager_, type, secondary);
    if (dataType.IsValid()) {
        const FbxPropertyRef property = FindOrMakeProperty(object, name, dataType);
        if (property.IsUsable()) {
            if (!FbxFlagLettersHeld(property.Flags(), flags)) {
                FbxApplyFlagLetters(property, flags);
                FbxApplyFlagLevels(property, flags);
            }
            const std::int32_t kind = property.ValueKind();
            // Only an enumeration reads its value back: the limits of a user
            // enumeration rewrite it once its texts exist.
            int enumValue = kind == K::kEnum ? property.GetInteger() : 0;
            // The event, action and compound types carry no value, whatever
            // kind the object's property has.
            if (!FbxIsValuelessType(type.Text())) {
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
    const int field = codec_->FieldIndex("P");
    const FbxPropertyRef root = object->RootProperty();
    root.BeginCreate();
    for (int i = 0; i < count; ++i) (void)ReadOneProperty(object, field, i);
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
