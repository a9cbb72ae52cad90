// Property blocks of FBX 6 files ("Properties60", or "Properties70" with a
// secondary type name) and the making of objects with their templates.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/property_values.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

namespace {

// Null for an object that is not a node as well as for a node without an attribute, so callers
// need a single test.
FbxNodeAttribute* AttributeOf(FbxObject* object) {
    auto* node = dynamic_cast<FbxNode*>(object);
    return node != nullptr ? node->NodeAttribute() : nullptr;
}

// A new property on the target: below its root, or as a child of the
// property the part of the name before the last "|" names. A parent that
// does not exist leaves the whole name, "|" included, below the root.
FbxPropertyRef MakeProperty(FbxObject* target, const char* text, const FbxValueType& type) {
    const FbxCharString name(text);
    FbxPropertyRef property;
    // The last bar splits the name: in "A|B|C" it is at index 3, so "A|B" is the parent path and
    // "C" the new child.
    const int bar = name.FindLastChar('|');
    if (bar >= 0) {
        const FbxPropertyRef parent = target->PropertyByPath(name.Head(bar).Text(), true);
        if (parent.IsUsable()) {
            property = parent.AppendChild(type, name.SliceFrom(bar + 1).Text(), "", false);
        }
    }
    // The parent is looked up again to tell two failures apart. If it exists but refused the
    // child, nothing is made; only a missing parent, or a name without a bar, leads to a property
    // below the root.
    if (!property.IsUsable() && (bar < 0 || !target->PropertyByPath(name.Head(bar).Text(), true)
                                                 .IsUsable())) {
        property = target->AddProperty(type, name.Text(), "", false);
    }
    if (property.IsUsable()) (void)property.ChangeFlag(FbxPropertyFlags::kFromFile, true);
    return property;
}

}  // namespace

bool FbxReaderV6::ReadObjectPropertyBlock(FbxObject* object, FbxFileCodec& codec,
                                          bool allowAttribute) {
    // The progress step is all this adds to ReadPropertyBlock; it comes first, so an object
    // without a block still counts.
    ProgressStep(object);
    return ReadPropertyBlock(object, codec, allowAttribute);
}

// False means that neither field exists. A field without a block, or a null object, still gives
// true, and each path closes what it opened.
bool FbxReaderV6::ReadPropertyBlock(FbxObject* object, FbxFileCodec& codec, bool allowAttribute) {
    bool seventy = true;
    if (!codec.BeginField("Properties70")) {
        if (!codec.BeginField("Properties60")) return false;
        seventy = false;
    }
    if (!codec.EnterBlock()) {
        codec.EndField();
        return true;
    }
    if (object != nullptr) {
        const int count = codec.FieldInstanceCount("Property");
        // The index is looked up once, and the instances are then opened by number, so the loop
        // does not depend on the codec's search position.
        const int field = count > 0 ? codec.FieldIndex("Property") : -1;
        const FbxPropertyRef root = object->RootProperty();
        // BeginCreate and EndCreate must stay paired around the whole loop, including when a
        // single property fails, which is why its result is ignored.
        root.BeginCreate();
        for (int i = 0; i < count; ++i) {
            (void)ReadOneProperty(object, codec, field, i, seventy, allowAttribute);
        }
        root.EndCreate();
    }
    codec.EndBlock();
    codec.EndField();
    return true;
}

bool FbxReaderV6::ReadOneProperty(FbxObject* object, FbxFileCodec& codec, int field,
                                  int instance, bool seventy, bool allowAttribute) {
    if (!codec.BeginFieldAt(field, instance)) return false;
    const FbxRecordText name(codec.ReadNextText());
    const FbxRecordText typeName(codec.ReadNextText());
    // Only "Properties70" records carry this string. Reading it from a "Properties60" record would
    // take the flags as a type name and shift all that follows.
    const FbxRecordText secondary(seventy ? codec.ReadNextText() : "");
    const FbxFlagLetters flags = FbxDecodeFlagLetters(codec.ReadNextText());
    const bool attributeRecord = flags.attribute;
    FbxObjectManager* manager = Manager();
    // Records flagged for the attribute are passed over when the caller asked for the object's own
    // properties only, as ReadObjectProperties does.
    if ((attributeRecord && !allowAttribute) || manager == nullptr) {
        codec.EndField();
        return true;
    }
    FbxValueType type;
    // The secondary name is tried first; the ordinary type name serves when it is blank or
    // unknown. If neither gives a type, the record is skipped.
    if (seventy && !secondary.IsBlank()) type = manager->ValueTypeByName(secondary.Text());
    if (!type.IsValid()) type = manager->ValueTypeByName(typeName.Text());
    if (!type.IsValid()) {
        codec.EndField();
        return true;
    }
    FbxObject* target = object;
    FbxPropertyRef property;
    if (attributeRecord) {
        // A flagged record belongs to the node's attribute, but falls to the object itself if
        // there is none yet.
        if (FbxNodeAttribute* attribute = AttributeOf(object)) target = attribute;
        property = target->PropertyByPath(name.Text(), true);
    } else {
        // An unflagged record prefers the object's own property and tries the attribute second. If
        // neither has it, `target` is still the object, and the new property is made there.
        property = object->PropertyByPath(name.Text(), true);
        if (!property.IsUsable()) {
            if (FbxNodeAttribute* attribute = AttributeOf(object)) {
                property = attribute->PropertyByPath(name.Text(), true);
                if (property.IsUsable()) target = attribute;
            }
        }
    }
    if (!property.IsUsable()) property = MakeProperty(target, name.Text(), type);
    if (property.IsUsable()) {
        FbxApplyFlagLetters(property, flags);
        // The kind comes from the property, not from the type in the file: an existing property
        // keeps its own type, and the value has to be read to suit it.
        const std::int32_t kind = property.ValueKind();
        // Only an enumeration reads its value back: the limits of a user
        // enumeration rewrite it once its texts exist.
        int enumValue = kind == FbxValueKind::kEnum ? property.GetInteger() : 0;
        if (!FbxIsValuelessType(type.NameText())) FbxReadPropertyValue(codec, property, kind, &enumValue, Status());
        // Limits follow the value in the record, so this must stay after the value has been read.
        if (flags.userDefined) {
            FbxReadPropertyLimits(codec, property, kind, enumValue, true);
        }
    }
    codec.EndField();
    return true;
}

// ---------------------------------------------------------------------------
// Objects and their templates

FbxObject* FbxReaderV6::GetOrCreateObject(FbxClassSlot slot, const char* name,
                                          FbxObject* referenced, const char* runtimeClassName) {
    FbxObjectManager* manager = Manager();
    FbxClassInfo* classId = FbxClassTable::Id(slot);
    if (classId == nullptr || manager == nullptr) return nullptr;
    const auto ofClass = [classId](const FbxObject* object) {
        return object != nullptr && FbxClassInfo::DerivesFrom(object->ClassIdOf(), classId);
    };
    // A reference is used only if its class fits the slot. What comes back is checked again; a
    // misfit is disposed of unless it is the referenced object itself, which is not this method's
    // to destroy, and a fresh object is made below.
    if (ofClass(referenced)) {
        FbxObject* object = GetOrCreateObjectOfClass(name, referenced, nullptr);
        if (object != nullptr && !ofClass(object)) {
            if (object != referenced) object->Dispose();
            object = nullptr;
        }
        if (object != nullptr) return object;
    }
    FbxObject* object = nullptr;
    FbxClassInfo* runtimeClass = runtimeClassName != nullptr && runtimeClassName[0] != '\0'
                                     ? manager->ClassByName(runtimeClassName)
                                     : nullptr;
    if (runtimeClass != nullptr) {
        object = manager->MakeObject(runtimeClass, name, nullptr, nullptr);
        // A known runtime class that does not fit the slot ends in null; there is no second try
        // with the slot's class.
        if (object != nullptr && !object->IsOfClass(classId)) {
            object->Dispose();
            object = nullptr;
        }
    } else {
        object = manager->MakeObject(classId, name, nullptr, nullptr);
    }
    (void)ApplyPropertyTemplate(object);
    return object;
}

// With a null class the template map has only the reference to go by; ReadGeneric passes the class
// it resolved.
FbxObject* FbxReaderV6::GetOrCreateObjectOfClass(const char* name, FbxObject* referenced,
                                                 FbxClassInfo* classId) {
    return templates_.GetOrCreateObject(Manager(), name, referenced, classId, false);
}

}  // namespace rezida
