/*
 * Moves pose matrices, selection lists, character links and parent constraint offsets from the
 * codec's current block into scene objects. ReadListValues hides the two list layouts, so its
 * callers supply just a function taking one value. For characters, FbxReadCharacterLinks finds the
 * node id of a link, by table or through FbxGroupLinkId, and FbxReadCharacterLinkFields fills the
 * record and its properties. Fields begun and blocks entered are closed again before returning,
 * which callers rely on to go on reading at their own level.
 */
#include "fileio/fields/rigging_fields.h"

#include <cstdint>
#include <cstring>

#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/selection_set.h"
#include "scene/rigging/constraint.h"

namespace rezida {

namespace {

// FBX 7 files write lists as one array value, older files as plain values
// of the field. Each value goes to `take` until it answers false.
template <typename Take>
void ReadListValues(FbxFileCodec& codec, bool asDouble, Take&& take) {
    // `take` receives a double and an int, one of them the value and the other a plain 0, so
    // `asDouble` has to match the argument the caller uses.
    if (!codec.IsFbx7Mode()) {
        for (int left = codec.RemainingValueCount(); left > 0; --left) {
            if (!(asDouble ? take(codec.ReadNextDouble(), 0) : take(0.0, codec.ReadNextInt()))) {
                return;
            }
        }
        return;
    }
    int count = 0;
    if (asDouble) {
        const double* values = codec.ReadNextDoubleArray(&count);
        for (int i = 0; i < count && take(values[i], 0); ++i) {
        }
        codec.ReleaseFieldArray(values);
    } else {
        const std::int32_t* values = codec.ReadNextIntArray(&count);
        for (int i = 0; i < count && take(0.0, values[i]); ++i) {
        }
        codec.ReleaseFieldArray(values);
    }
}

// Three doubles of a field into the first three components; nothing when the
// field is absent.
void ReadVectorField(FbxFileCodec& codec, const char* field, FbxVec4& into) {
    if (!codec.BeginField(field)) return;
    for (int k = 0; k < 3; ++k) into[k] = codec.ReadNextDouble();
    codec.EndField();
}

FbxVec3 ReadVec3Field(FbxFileCodec& codec, const char* field) {
    // Unlike ReadVectorField, which keeps the old components, an absent field gives zeros here, so
    // a missing "MIN" or "MAX" overwrites the record's limit with 0.
    static constexpr double kZero[3] = {0.0, 0.0, 0.0};
    double values[3];
    codec.ReadDouble3Field(field, values, kZero);
    return FbxVec3(values[0], values[1], values[2]);
}

void ReadLinkRotationSpace(FbxFileCodec& codec, FbxCharacterLinkRecord& link) {
    if (!codec.BeginField("ROTATIONSPACE")) {
        link.flag = 0;
        return;
    }
    // The field's presence alone sets the flag; without a block to enter, the other members keep
    // their values.
    link.flag = 1;
    if (codec.FieldHasBlock() && codec.EnterBlock()) {
        ReadVectorField(codec, "PRE", link.preRotation);
        ReadVectorField(codec, "POST", link.postRotation);
        // Absence is handled by field: "PRE" and "POST" keep what the record holds, while the axis
        // length, the order, the switches and the limits fall back to 0 or off.
        link.axisLength = codec.ReadDoubleField("AXISLEN", 0.0);
        link.rotationOrder = codec.ReadIntField("ORDER", 0);
        const auto on = [&codec](const char* field) { return codec.ReadIntField(field, 0) != 0; };
        const bool xMin = on("XMINENABLE");
        const bool yMin = on("YMINENABLE");
        const bool zMin = on("ZMINENABLE");
        link.rotationLimits.SetMinActive(xMin, yMin, zMin);
        const bool xMax = on("XMAXENABLE");
        const bool yMax = on("YMAXENABLE");
        const bool zMax = on("ZMAXENABLE");
        link.rotationLimits.SetMaxActive(xMax, yMax, zMax);
        link.rotationLimits.SetMin(ReadVec3Field(codec, "MIN"));
        link.rotationLimits.SetMax(ReadVec3Field(codec, "MAX"));
        codec.EndBlock();
    }
    codec.EndField();
}

// Where ".Offset R" stands in the name, -1 when it does not: at its end, or
// with `anywhere` its first place.
int OffsetRotationAt(const char* name, bool anywhere) {
    static constexpr char kSuffix[] = ".Offset R";
    constexpr std::size_t kLength = sizeof(kSuffix) - 1;
    if (anywhere) {
        const char* found = std::strstr(name, kSuffix);
        return found != nullptr ? static_cast<int>(found - name) : -1;
    }
    const std::size_t length = std::strlen(name);
    // The length test comes first so that the pointer stays within the name. "Box.Offset R" gives
    // 12 - 9 = 3; "Box.Offset RX" gives -1 here, but 3 with `anywhere`.
    if (length < kLength || std::strcmp(name + length - kLength, kSuffix) != 0) return -1;
    return static_cast<int>(length - kLength);
}

}  // namespace

FbxMatrix44 FbxReadPoseMatrix(FbxFileCodec& codec) {
    FbxMatrix44 matrix;
    if (!codec.BeginField("Matrix")) return matrix;
    double elements[16] = {};
    int filled = 0;
    ReadListValues(codec, true, [&](double value, int) {
        // Answering false after the sixteenth value keeps a longer list from writing past the
        // array.
        elements[filled++] = value;
        return filled < 16;
    });
    // Element 6, for example, goes to row 6 / 4 = 1 and column 6 % 4 = 2.
    for (int i = 0; i < 16; ++i) matrix.SetElement(i / 4, i % 4, elements[i]);
    codec.EndField();
    return matrix;
}

void FbxReadSelectionNodeFields(FbxFileCodec& codec, FbxSelectionNode* node) {
    if (node == nullptr) return;
    (void)codec.ReadStringField("Node", "");
    node->StoreWholeObject(codec.ReadIntField("IsTheNodeInSet", 0) != 0);
    const struct {
        const char* field;
        FbxDynArray<int>& list;
    } lists[] = {{"VertexIndexArray", node->VertexIndices()},
                 {"EdgeIndexArray", node->EdgeIndices()},
                 {"PolygonIndexArray", node->PolygonIndices()}};
    for (const auto& entry : lists) {
        if (!codec.BeginField(entry.field)) continue;
        // A list that cannot grow keeps what it holds.
        ReadListValues(codec, false, [&](double, int value) { return entry.list.Append(value); });
        codec.EndField();
    }
}

void FbxReadCharacterFlags(FbxFileCodec& codec, FbxCharacter& character, bool characterize) {
    static constexpr struct {
        const char* field;
        FbxCharacterProperty property;
    } kFlags[] = {{"CHARACTERIZE", FbxCharacterProperty::kCharacterize},
                  {"LOCK_XFORM", FbxCharacterProperty::kLockXForm},
                  {"LOCK_PICK", FbxCharacterProperty::kLockPick}};
    for (const auto& flag : kFlags) {
        // Skipping before the read leaves the Characterize property as it was, whereas an absent
        // lock field reads as 0 and switches its property off.
        if (!characterize && flag.property == FbxCharacterProperty::kCharacterize) continue;
        const bool on = codec.ReadIntField(flag.field, 0) != 0;
        const FbxPropertyRef& property = character.Property(flag.property);
        if (property.IsUsable()) (void)property.SetBool(on);
    }
}

void FbxReadCharacterLinkFields(FbxFileCodec& codec, FbxCharacterLinkRecord& link,
                                bool toProperties) {
    const FbxCharString name(codec.ReadStringField("NAME", ""));
    if (!name.IsBlank()) {
        link.templateName = name;
        // Slot 5 is the name and slots 1 to 4 are the offsets in the table below; these numbers
        // have to follow the order of `link.properties`.
        const FbxPropertyRef& nameProperty = link.properties[5];
        if (toProperties && nameProperty.IsUsable()) (void)nameProperty.SetString(name);
    }
    static const struct {
        const char* fields[3];
        double defaultValue;
        FbxVec4 FbxCharacterLinkRecord::*offset;
        int handle;
    } kOffsets[] = {
        {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"}, 0.0, &FbxCharacterLinkRecord::offsetT, 1},
        {{"ROFFSETX", "ROFFSETY", "ROFFSETZ"}, 0.0, &FbxCharacterLinkRecord::offsetR, 2},
        {{"SOFFSETX", "SOFFSETY", "SOFFSETZ"}, 1.0, &FbxCharacterLinkRecord::offsetS, 3},
        {{"PARENTROFFSETX", "PARENTROFFSETY", "PARENTROFFSETZ"}, 0.0,
         &FbxCharacterLinkRecord::parentOffsetR, 4}};
    // Absent components are reset to their default, not kept: a block with just "SOFFSETX" at 2
    // gives a scaling of 2, 1, 1.
    for (const auto& entry : kOffsets) {
        FbxVec4& offset = link.*entry.offset;
        for (int k = 0; k < 3; ++k) {
            offset[k] = codec.ReadDoubleField(entry.fields[k], entry.defaultValue);
        }
        const FbxPropertyRef& property = link.properties[entry.handle];
        if (toProperties && property.IsUsable()) (void)property.SetVec4(offset);
    }
    ReadLinkRotationSpace(codec, link);
}

bool FbxGroupLinksAreNamed(FbxFileCodec& codec) {
    if (!codec.BeginField("LINK")) return false;
    // The first link decides for the whole block: FbxReadGroupLinks passes this one answer along
    // with each of its links.
    const bool named = FbxObject::DropTypePrefixText(codec.ReadNextString())[0] != '\0';
    codec.EndField();
    codec.RewindFields();
    return named;
}

int FbxGroupLinkId(FbxFileCodec& codec, bool named, FbxCharacterGroup& group, int position) {
    if (!named) {
        // Unnamed links are matched by their place in the block, and the bound gives -1 for links
        // beyond the nodes the group has.
        return position < FbxCharacter::GroupNodeCount(group)
                   ? FbxCharacter::GroupNodeId(group, position)
                   : -1;
    }
    // This takes the next string of the "LINK" field the caller has begun, so it has to run before
    // the sub-block is entered.
    const FbxCharString name(FbxObject::DropTypePrefixText(codec.ReadNextString()));
    int found = 0;
    if (!FbxCharacter::FindGroupEntryByName(name.Text(), true, group, found)) return -1;
    // The search may have changed `group`, and `found` is a place within that group, so the two
    // belong together here.
    return FbxCharacter::GroupNodeId(group, found);
}

void FbxReadCharacterLinks(FbxFileCodec& codec, FbxCharacter& character) {
    const auto readLink = [&](int id) {
        if (FbxCharacterLinkRecord* link = character.CharacterLink(id)) {
            FbxReadCharacterLinkFields(codec, *link, true);
        }
    };
    for (const auto& entry : kFbxCharacterLinkFields) {
        FbxReadInFieldBlock(codec, entry.field, [&] { readLink(entry.id); });
    }
    for (const auto& entry : kFbxCharacterGroupFields) {
        FbxReadInFieldBlock(codec, entry.field,
                            [&] { FbxReadGroupLinks(codec, entry.group, readLink); });
    }
}

void FbxReadParentConstraintOffsets(FbxFileCodec& codec, FbxObject& constraint, bool anywhere) {
    const auto* parent = dynamic_cast<const FbxConstraint*>(&constraint);
    if (parent == nullptr || parent->ConstraintKind() != FbxConstraintKind::kParent ||
        codec.ReadIntField("Version", 0) != 101) {
        return;
    }
    FbxPropertyRef rotation;
    int at = -1;
    for (FbxPropertyRef p = constraint.FirstProperty(); p.IsUsable();
         p = constraint.NextProperty(p)) {
        at = OffsetRotationAt(p.NameText(), anywhere);
        if (at >= 0) {
            rotation = p;
            break;
        }
    }
    // The property is checked before the field is begun, so this return leaves no field open.
    if (!rotation.IsUsable() || !codec.BeginField("Offset")) return;
    double values[3];
    codec.ReadNextDouble3(values);
    if (anywhere) {
        (void)rotation.SetVec4(FbxVec4(values[0], values[1], values[2], 0.0));
    } else {
        (void)rotation.SetVec3(FbxVec3(values[0], values[1], values[2]));
    }
    // The copy is as long as the name; without its block (no memory) no
    // property is named by it.
    FbxCharString translationName(rotation.NameText());
    char* bytes = translationName.Buffer();
    // Character 8 of ".Offset R" is its 'R': for "Box.Offset R", `at` is 3 and character 11
    // becomes 'T', giving "Box.Offset T". Text after it, possible with `anywhere`, is kept.
    if (bytes != nullptr) bytes[at + 8] = 'T';
    const FbxPropertyRef translation =
        bytes != nullptr ? constraint.PropertyByName(translationName.Text()) : FbxPropertyRef();
    if (translation.IsUsable()) {
        // This continues in the same field right after the rotation's three doubles, so the
        // rotation has to be read first.
        codec.ReadNextDouble3(values);
        (void)translation.SetVec4(FbxVec4(values[0], values[1], values[2], 0.0));
    }
    codec.EndField();
}

}  // namespace rezida
