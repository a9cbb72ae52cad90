/*
 * Reads the fields of materials, textures, layered textures, binding tables and thumbnails, and
 * brings older material properties to their current names. The readers take their fields from the
 * codec in turn and leave the target's value alone where an optional field is absent, unless a
 * default is stored for it. Values come either as one array or as a run of single values, and the
 * array readers tell the two apart by the next value's type. For a thumbnail,
 * FbxChooseThumbnailSize must come before FbxReadThumbnailPixels, because the first sizes the
 * buffer that the second fills.
 */
#include "fileio/fields/shading_fields.h"

#include <cstdint>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/embedded_media.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/thumbnail.h"
#include "shading/implementations/binding_table.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"

namespace rezida {

namespace {

using S = FbxClassSlot;

// False for a null object and for a slot that has no class, so callers need not test either one
// first.
bool IsOf(const FbxObject* object, S slot) {
    const FbxClassInfo* classId = FbxClassTable::Id(slot);
    return object != nullptr && classId != nullptr && object->IsOfClass(classId);
}

// A row whose older property is missing is passed over, which leaves the current colour and its
// factor as they were. The factor is set to 1 only together with a colour taken over.
void ConvertColours(FbxObject& material, const FbxOlderColour* rows, int count) {
    for (int i = 0; i < count; ++i) {
        const FbxPropertyRef older = material.PropertyByName(rows[i].older);
        if (!older.IsUsable()) continue;
        (void)material.PropertyByName(rows[i].colour).SetVec3(older.GetVec3());
        (void)material.PropertyByName(rows[i].factor).SetDouble(1.0);
    }
}

// older → current, as is or as 1 - older.
void ConvertNumber(FbxObject& material, const char* older, const char* current, bool complement) {
    // With `complement`, an "Opacity" of 0.25 becomes a "TransparencyFactor" of 0.75. Without the
    // older property the current one keeps its value rather than getting a converted zero.
    const FbxPropertyRef source = material.PropertyByName(older);
    if (!source.IsUsable()) return;
    const double value = source.GetDouble();
    (void)material.PropertyByName(current).SetDouble(complement ? 1.0 - value : value);
}

// The texts are compared exactly, case included. Any other text, the empty one of an absent field
// among them, gives kAlphaSourceNone.
FbxTextureAlphaSource AlphaSourceFromText(const char* text) {
    if (std::strcmp(text, "RGB_Intensity") == 0) return kAlphaSourceRgbIntensity;
    if (std::strcmp(text, "Alpha_Black") == 0) return kAlphaSourceBlack;
    return kAlphaSourceNone;
}

// The one-text field's value without its type prefix; false when absent.
bool ReadUnprefixedText(FbxFileCodec& codec, const char* field, FbxCharString& text) {
    if (!codec.BeginField(field)) return false;
    text = FbxCharString(FbxObject::DropTypePrefixText(codec.ReadNextString()));
    codec.EndField();
    return true;
}

// `value` is written only when the field exists, so a caller can tell an absent pair from one of
// zeros by the result alone.
bool ReadPair(FbxFileCodec& codec, const char* field, FbxVec2& value) {
    if (!codec.BeginField(field)) return false;
    double pair[2] = {0.0, 0.0};
    codec.ReadNextDoubles(pair, 2);
    codec.EndField();
    value = FbxVec2(pair[0], pair[1]);
    return true;
}

}  // namespace

FbxObject* FbxMakeSurfaceMaterial(FbxObjectManager& manager, const char* name,
                                  const FbxCharString& model, const char* shadingModelText,
                                  FbxObject* referenced, bool modelNamesClass) {
    FbxClassInfo* materialClass = FbxClassTable::Id(S::SurfaceMaterial);
    if (materialClass == nullptr) return nullptr;
    const auto isMaterial = [materialClass](const FbxObject* object) {
        return object != nullptr && object->IsOfClass(materialClass);
    };
    FbxObject* material = nullptr;
    // A referenced material wins over the model text, which is then not looked at. The instance
    // gets this record's name, since it is made from the referenced object.
    if (isMaterial(referenced)) {
        material = referenced->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
        if (material != nullptr) material->Rename(name);
    } else if (FbxClassInfo* definition = manager.ClassByName("ZIVUSurfaceMaterialDefinition")) {
        material = manager.MakeObject(definition, name, nullptr, nullptr);
    } else {
        // The lower-case copy serves the comparisons only; a class is looked up by the model text
        // as written.
        const FbxCharString lower = model.LowerCopy();
        FbxClassInfo* classId = nullptr;
        if (lower.EqualsText("phong") || lower.EqualsText("blinn")) {
            classId = FbxClassTable::Id(S::SurfacePhong);
        } else if (lower.EqualsText("lambert")) {
            classId = FbxClassTable::Id(S::SurfaceLambert);
        } else {
            if (modelNamesClass) classId = manager.ClassByName(model.Text());
            // An unknown model falls back to the plain surface material class, which is also what
            // the "ShadingModel" test below relies on: a class found by name does not get that
            // text.
            if (classId == nullptr) classId = materialClass;
        }
        material =
            classId != nullptr ? manager.MakeObject(classId, name, nullptr, nullptr) : nullptr;
        if (material != nullptr && classId == materialClass) {
            (void)material->PropertyByName("ShadingModel")
                .SetString(FbxCharString(shadingModelText));
        }
    }
    // The registered definition or a class found by name may turn out not to be a surface
    // material. Such an object is disposed here, so the caller gets either a surface material or
    // null.
    if (material != nullptr && !isMaterial(material)) {
        material->Dispose();
        material = nullptr;
    }
    return material;
}

void FbxConvertOlderMaterial(FbxObject& material) {
    // Phong's properties are converted only for a material that passes the Lambert test as well;
    // Phong derives from Lambert, so a Phong material takes both parts. Other materials are left
    // untouched.
    if (!IsOf(&material, S::SurfaceLambert)) return;
    ConvertColours(material, kFbxOlderColours, kFbxLambertOlderColourCount);
    ConvertNumber(material, "Opacity", "TransparencyFactor", true);
    if (!IsOf(&material, S::SurfacePhong)) return;
    // Starts at row 3 of the table and takes 4 - 3 = 1 row, "Specular". A new Lambert row must go
    // before it and raise kFbxLambertOlderColourCount, or the two parts split in the wrong place.
    ConvertColours(material, kFbxOlderColours + kFbxLambertOlderColourCount,
                   kFbxOlderColourCount - kFbxLambertOlderColourCount);
    ConvertNumber(material, "Shininess", "ShininessExponent", false);
    ConvertNumber(material, "Reflectivity", "ReflectionFactor", false);
}

void FbxReadTextureNames(FbxFileCodec& codec, const FbxIOSettings* settings,
                         FbxFileTexture& texture, bool findBesideFile) {
    FbxCharString text;
    // `text` is used again for "Media" below, which works because each use follows a read that
    // returned true.
    if (ReadUnprefixedText(codec, "TextureName", text)) texture.Rename(text.Text());
    const FbxCharString fileName(codec.ReadStringField("FileName", ""));
    const FbxCharString relativeName(codec.ReadStringField("RelativeFilename", ""));
    (void)texture.StoreFileName(fileName.Text());
    (void)texture.StoreRelativeFileName(relativeName.Text());
    if (findBesideFile) {
        // The search gets both names as written. Only the absolute name is replaced, and only by a
        // different one; the relative name stays as the file gave it.
        const FbxCharString found = FbxFoundBesideFile(codec, settings, fileName, relativeName);
        if (!found.Equals(fileName)) (void)texture.StoreFileName(found.Text());
    }
    if (ReadUnprefixedText(codec, "Media", text)) texture.StoreMediaName(text.Text());
}

void FbxReadTextureMapping(FbxFileCodec& codec, FbxFileTexture& texture) {
    FbxVec2 pair;
    if (ReadPair(codec, "ModelUVTranslation", pair)) texture.SetModelUVTranslation(pair);
    if (ReadPair(codec, "ModelUVScaling", pair)) texture.SetModelUVScaling(pair);
    // Unlike its neighbours this is stored without a test for the field, so an absent field sets
    // kAlphaSourceNone over whatever the property block gave.
    texture.SetAlphaSource(
        AlphaSourceFromText(codec.ReadStringField("Texture_Alpha_Source", "")));
    if (codec.BeginField("Cropping")) {
        std::int32_t crop[4];
        // Four values are read whatever the field holds, and they go to SetCropping in file order.
        for (std::int32_t& value : crop) value = codec.ReadNextInt();
        codec.EndField();
        texture.SetCropping(crop[0], crop[1], crop[2], crop[3]);
    }
}

void FbxReadBlendModes(FbxFileCodec& codec, FbxLayeredTexture& texture) {
    if (!codec.BeginField("BlendModes")) return;
    int count = 0;
    const std::int32_t* modes = nullptr;
    // An array announces itself as 'i' in a binary file and as 'a' in a text file. Anything else
    // is taken as a run of single values, counted by what remains in the field.
    const bool array = codec.NextValueType() == (codec.IsBinary() ? 'i' : 'a');
    if (array) {
        modes = codec.ReadNextIntArray(&count);
        // With no array the count drops to 0, so the loop below never reads through the null
        // pointer.
        if (modes == nullptr) count = 0;
    } else {
        count = codec.RemainingValueCount();
    }
    // If the records cannot be resized no value is read, but the array is still released and the
    // field ended. For a run of values the unread ones are left to EndField.
    if (texture.ResizeLayerRecords(count)) {
        for (int i = 0; i < count; ++i) {
            // For example, the values 4, 31, -1 give the first layer mode 4 and the other two
            // kNewLayerBlendMode.
            const std::int32_t mode = array ? modes[i] : codec.ReadNextInt();
            // Modes this system does not know blend as a new layer does.
            (void)texture.SetTextureBlendMode(
                i, mode < 0 || mode > 30 ? FbxLayeredTexture::kNewLayerBlendMode : mode);
            (void)texture.SetTextureAlpha(i, FbxLayeredTexture::kNewLayerAlpha);
        }
    }
    if (array) codec.ReleaseFieldArray(modes);
    codec.EndField();
}

void FbxReadBindingEntries(FbxFileCodec& codec, FbxBindingTableBase& table) {
    // Counted once up front; each BeginField in the loop then moves on to the next "Entry", and
    // the loop stops early if one cannot be begun.
    const int count = codec.FieldInstanceCount("Entry");
    for (int i = 0; i < count; ++i) {
        if (!codec.BeginField("Entry")) break;
        // The kinds are kept as written, whatever they say.
        const FbxCharString source(codec.ReadNextString());
        // The four texts are read and the field ended before the entry is made, so a table that
        // returns no entry loses that one binding without upsetting the reading of the next.
        const FbxCharString sourceKind(codec.ReadNextString());
        const FbxCharString destination(codec.ReadNextString());
        const FbxCharString destinationKind(codec.ReadNextString());
        codec.EndField();
        FbxBindingEntry* entry = table.AddNewEntry();
        if (entry == nullptr) continue;
        entry->SetSource(source.Text());
        // The last argument tells the two kinds apart: true for the source's, false for the
        // destination's.
        entry->SetEntryKind(sourceKind.Text(), true);
        entry->SetDestination(destination.Text());
        entry->SetEntryKind(destinationKind.Text(), false);
    }
}

void FbxReadThumbnailPixels(FbxFileCodec& codec, FbxThumbnail& thumbnail) {
    // Without the field the buffer is not touched, not even zeroed; the zeroing belongs to the
    // case where the field was begun.
    if (!codec.BeginField("ImageData")) return;
    // The buffer was sized for the format and size; never more than it.
    const int size = thumbnail.ByteSize() < thumbnail.PixelBufferSize()
                         ? thumbnail.ByteSize()
                         : thumbnail.PixelBufferSize();
    std::uint8_t* buffer = thumbnail.PixelBuffer();
    if (buffer != nullptr && size > 0) {
        // Stays 0 for a value type neither branch knows, and the memset below then clears the
        // whole buffer.
        int copied = 0;
        const char type = codec.NextValueType();
        if (type == (codec.IsBinary() ? 'c' : 'a')) {
            int count = 0;
            const std::uint8_t* bytes = codec.ReadNextByteArray(&count);
            // With a buffer of 16384 bytes and 12000 given, 12000 are copied and the last 4384
            // zeroed. With 20000 given, 16384 are copied and the rest is ignored.
            copied = count < size ? count : size;
            if (copied > 0) std::memcpy(buffer, bytes, static_cast<std::size_t>(copied));
            codec.ReleaseFieldArray(bytes);
        } else if (!codec.IsBinary() || std::strchr("CYIL", type) != nullptr) {
            // Older writers put one value per byte.
            const int count = codec.RemainingValueCount();
            copied = count < size ? count : size;
            for (int i = 0; i < copied; ++i) {
                // The cast keeps the low eight bits, so a byte written as a signed number comes
                // back as the same byte: -1 gives 255.
                buffer[i] = static_cast<std::uint8_t>(codec.ReadNextInt());
            }
        }
        std::memset(buffer + copied, 0, static_cast<std::size_t>(size - copied));
    }
    codec.EndField();
}

namespace {

// The bytes "ImageData" gives (0 without it).
int ThumbnailDataBytes(FbxFileCodec& codec) {
    if (!codec.BeginField("ImageData")) return 0;
    int count = 0;
    if (codec.NextValueType() == (codec.IsBinary() ? 'c' : 'a')) {
        // The array is read for its length alone and released at once; the pixels are read again
        // later by FbxReadThumbnailPixels.
        codec.ReleaseFieldArray(codec.ReadNextByteArray(&count));
    } else {
        count = codec.RemainingValueCount();
    }
    // The field is not ended: ending it would step past its instance, and
    // its values are still to be read by the next BeginField.
    return count;
}

}  // namespace

// Works out the bytes the asked size would need before the thumbnail allocates them. The format
// and the custom width and height are taken from the thumbnail, so they must be set beforehand.
void FbxChooseThumbnailSize(FbxFileCodec& codec, FbxThumbnail& thumbnail, int sizeCode) {
    FbxThumbnailData asked;
    asked.format = thumbnail.FormatCode();
    asked.sizeCode = sizeCode;
    asked.customHeight = thumbnail.customHeight.GetInteger();
    asked.customWidth = thumbnail.customWidth.GetInteger();
    const std::int64_t bytes = asked.ByteSize();
    // The first test spares counting the data for sizes within the 65536-byte allowance. Beyond
    // it, 360000 bytes asked with 100 given fail, since 360000 > 100 + 65536, while the same size
    // with 300000 given passes.
    if (bytes > kFbxUnfilledThumbnailBytes &&
        bytes > static_cast<std::int64_t>(ThumbnailDataBytes(codec)) + kFbxUnfilledThumbnailBytes) {
        sizeCode = FbxThumbnailData::kNoSize;
    }
    thumbnail.ChooseSize(sizeCode);
}

}  // namespace rezida
