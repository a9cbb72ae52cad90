// Property blocks of FBX 5 files: user properties in "UserProperty" blocks
// of named fields (older layout only), and the values of an object's own
// properties in a "Properties" block with one field per property name.
#include <limits>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/property_values.h"
#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/rgba.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida {

namespace {

using K = FbxValueKind;

// Reads two unrelated kinds of property data. ReadUserProperties creates new properties from
// "UserProperty" blocks and has ReadUserValue fill them by type and kind. ReadPropertiesBlock
// creates nothing: it walks the properties an object already has and looks up a field for each. In
// both, every field or block that was opened is closed again on each path, which keeps the codec
// in place for the next read.
bool IsColorType(FbxObjectManager& manager, const FbxValueType& type) {
    return type == manager.ValueTypeByName("Color") ||
           type == manager.ValueTypeByName("ColorAndAlpha");
}

// The "Value" field of a user property, by the property's type and kind.
void ReadUserValue(FbxFileCodec& codec, FbxObjectManager& manager, const FbxPropertyRef& property) {
    const FbxValueType type = property.ValueTypeOf();
    // Colours are settled before the switch because the file gives three numbers while four are
    // written. For example 0.2, 0.4, 0.6 is stored with an alpha of 1.0.
    if (IsColorType(manager, type)) {
        if (!codec.BeginField("Value")) return;
        double rgb[3];
        codec.ReadNextDouble3(rgb);
        codec.EndField();
        const FbxRgba color(rgb[0], rgb[1], rgb[2], 1.0);
        const FbxVec4 value(color.Red(), color.Green(), color.Blue(), color.Alpha());
        (void)property.WriteValue(&value, K::kVector4, true);
        return;
    }
    switch (property.ValueKind()) {
        case K::kBool: {
            // Any number other than zero counts as true, so 2 does as well; a missing field gives
            // false.
            const bool value = codec.ReadIntField("Value", 0) != 0;
            (void)property.WriteValue(&value, K::kBool, true);
            return;
        }
        case K::kInteger: {
            const int value = codec.ReadIntField("Value", 0);
            (void)property.WriteValue(&value, K::kInteger, true);
            return;
        }
        case K::kFloat:
        case K::kNumber: {
            // Both floating kinds are read as double and handed over as kNumber, leaving the
            // conversion to the property.
            const double value = codec.ReadDoubleField("Value", 0.0);
            (void)property.WriteValue(&value, K::kNumber, true);
            return;
        }
        case K::kVector:
        case K::kVector4: {
            // Without a "Value" field the property is left as it was created. Four-component kinds
            // share this path, so only three numbers are read and written for them.
            if (!codec.BeginField("Value")) return;
            double values[3];
            codec.ReadNextDouble3(values);
            codec.EndField();
            const FbxVec3 value(values[0], values[1], values[2]);
            (void)property.WriteValue(&value, K::kVector, true);
            return;
        }
        // Other kinds get no value, but the property stays and its limits are still read by the
        // caller.
        default:
            return;
    }
}

// The kinds a "Properties" block gives values for.
bool ReadsFromPropertiesBlock(std::int32_t kind) {
    // Kinds outside this list are passed over before their field is opened, so their properties
    // keep the values they have.
    switch (kind) {
        case K::kBool:
        case K::kInteger:
        case K::kFloat:
        case K::kNumber:
        case K::kVector:
        case K::kVector4:
        case K::kMatrix:
        case K::kEnum:
        case K::kKString:
        case K::kTime:
        case K::kDistance:
            return true;
        default:
            return false;
    }
}

}  // namespace

void FbxReaderV5::ReadUserProperties(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    FbxObjectManager* manager = Manager();
    // Blocks of this form are read in the older layout only; in the newer one the function returns
    // without touching the codec.
    if (codec == nullptr || manager == nullptr || object == nullptr || !codec->IsOldLayout()) {
        return;
    }
    while (codec->BeginField("UserProperty")) {
        if (!codec->EnterBlock()) {
            codec->EndField();
            continue;
        }
        FbxCharString name(codec->ReadStringField("Name", "UserProp"));
        const FbxCharString typeName(codec->ReadStringField("Type", ""));
        const FbxCharString label(codec->ReadStringField("Label", ""));
        // A property "Speed" of type "Number" becomes "Speed (Number)", while "vector" in any
        // letter case leaves the name alone.
        if (typeName.CompareTextNoCase("Vector") != 0) {
            // Older writers keep the type in the name of all but vectors.
            name += " (";
            name += typeName;
            name += ")";
        }
        const FbxPropertyRef property = object->AddProperty(
            manager->ValueTypeByName(typeName.Text()), name.Text(), label.Text(), true);
        // If the property could not be added, its value and limits are skipped, but the block is
        // still closed below.
        if (property.IsUsable()) {
            (void)property.ChangeFlag(FbxPropertyFlags::kUserDefined |
                                          FbxPropertyFlags::kAnimatable |
                                          FbxPropertyFlags::kFromFile,
                                      true);
            // The value is written before the limits are stored. A missing "Min" or "Max" becomes
            // minus or plus infinity, which leaves that side open.
            ReadUserValue(*codec, *manager, property);
            (void)property.StoreMinimum(
                codec->ReadDoubleField("Min", -std::numeric_limits<double>::infinity()));
            (void)property.StoreMaximum(
                codec->ReadDoubleField("Max", std::numeric_limits<double>::infinity()));
        }
        codec->EndBlock();
        codec->EndField();
    }
}

// The result is true on every path, so it does not tell whether a block was found or any value
// read.
bool FbxReaderV5::ReadPropertiesBlock(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || object == nullptr || !codec->BeginField("Properties")) return true;
    if (!codec->EnterBlock()) {
        codec->EndField();
        return true;
    }
    // A missing version counts as 0, so such a block, like any below 100, is entered and closed
    // without reading values.
    if (codec->ReadIntField("Version", 0) >= 100) {
        const auto readAll = [codec](const FbxObject& owner) {
            const FbxPropertyRef root = owner.RootProperty();
            // The walk is driven by the object's properties and not by the fields, so a field that
            // matches no property is simply ignored.
            for (FbxPropertyRef property = root.FirstDescendant(); property.IsUsable();
                 property = root.NextDescendant(property)) {
                // Animatable properties are left out, even when the block holds a field of their
                // name.
                if (property.TestFlag(FbxPropertyFlags::kAnimatable)) continue;
                const std::int32_t kind = property.ValueKind();
                if (!ReadsFromPropertiesBlock(kind)) continue;
                // A property without a field keeps its present value.
                if (!codec->BeginField(property.NameCopy().Text())) continue;
                int enumValue = 0;
                FbxReadPropertyValue(*codec, property, kind, &enumValue, nullptr);
                codec->EndField();
            }
        };
        readAll(*object);
        const FbxPropertyRef root = object->RootProperty();
        FbxClassInfo* attributeClass = FbxClassTable::Id(FbxClassSlot::NodeAttribute);
        if (attributeClass != nullptr && root.CountSourceObjectsOfClass(attributeClass) > 0) {
            // Only the first node attribute linked to the object is filled. Its values come from
            // the same block as the object's own, so this second pass has to run before the block
            // is closed.
            if (const FbxObject* attribute = root.SourceObjectOfClassAt(attributeClass, 0)) {
                readAll(*attribute);
            }
        }
    }
    codec->EndBlock();
    codec->EndField();
    return true;
}

}  // namespace rezida
