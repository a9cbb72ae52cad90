/*
 * Holds a file texture's three names as plain members beside the inherited properties, and passes
 * a new absolute or relative name on to the first connected video. Each of those two stores writes
 * its own member before it looks at the video, so the comparison is between the new name and the
 * video's. Material use lives in a bool property and is shown to callers as a mode number.
 */
#include "shading/textures/file_texture.h"

#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/textures/video.h"

namespace rezida {
namespace {

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The first video source of the texture; null without one.
FbxVideo* FirstVideoOf(const FbxFileTexture& texture) {
    const FbxObjectCriterion videos = FbxObjectCriterion::ClassIsA(FbxVideo::StaticClassId());
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&texture);
    // Index 0 is asked for only once the count has shown that a match exists.
    if (root.CountSourceObjectsMatching(videos) == 0) return nullptr;
    return dynamic_cast<FbxVideo*>(root.SourceObjectMatchingAt(videos, 0));
}

}  // namespace

FbxClassInfo* FbxFileTexture::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::FileTexture);
}

FbxClassInfo* FbxFileTexture::ClassIdOf() const { return StaticClassId(); }

FbxFileTexture* FbxFileTexture::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxFileTexture>(manager, name);
}

FbxFileTexture* FbxFileTexture::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxFileTexture>(container, name);
}

void FbxFileTexture::BuildProperties(bool forceSet) {
    // The base build has to come first: it makes the "TextureTypeUse" that the second declaration
    // below finds. That call passes false for forceSet and drops its result, so the inherited
    // handle stays in use.
    FbxTexture::BuildProperties(forceSet);
    // Declared a second time by this class: the texture's property is found.
    const std::int32_t standard = 0;
    (void)FbxBuildProperty(*this, "Enum", "TextureTypeUse", false, 0, &standard,
                           FbxValueKind::kEnum);
    const bool off = false;
    useMaterial =
        FbxBuildProperty(*this, "Bool", "UseMaterial", forceSet, 0, &off, FbxValueKind::kBool);
    useMipMap =
        FbxBuildProperty(*this, "Bool", "UseMipMap", forceSet, 0, &off, FbxValueKind::kBool);
}

FbxObject& FbxFileTexture::CopyFromPeer(const FbxObject& other) {
    // Both tests come before the base copy, so a refused source leaves no half-made copy.
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* texture = dynamic_cast<const FbxFileTexture*>(&other);
    if (texture == nullptr) return *this;
    FbxTexture::CopyFromPeer(other);
    // Assigned directly and not through the store methods, so copying the names calls no video's
    // setter.
    fileName_ = texture->fileName_;
    relativeFileName_ = texture->relativeFileName_;
    mediaName_ = texture->mediaName_;
    return *this;
}

void FbxFileTexture::StoreMediaName(const char* text) { mediaName_ = FbxCharString(text); }

bool FbxFileTexture::StoreFileName(const char* text) {
    if (IsEmpty(text)) return false;
    fileName_ = FbxCharString(text);
    // The video stores the name and hands it back; finding it equal here
    // ends the exchange.
    FbxVideo* video = FirstVideoOf(*this);
    if (video != nullptr && !video->FileName().EqualsText(fileName_.Text())) {
        (void)video->SetFileName(fileName_.Text());
    }
    // True means the texture took the name; the result of the video's setter is not reported.
    return true;
}

bool FbxFileTexture::StoreRelativeFileName(const char* text) {
    if (IsEmpty(text)) return false;
    // Follows the same order as StoreFileName: own member first, then the video, and only if its
    // relative name differs.
    relativeFileName_ = FbxCharString(text);
    FbxVideo* video = FirstVideoOf(*this);
    if (video != nullptr && !relativeFileName_.EqualsText(video->RelativeFileName())) {
        (void)video->SetRelativeFileName(relativeFileName_.Text());
    }
    return true;
}

bool FbxFileTexture::SetMaterialUse(std::int32_t mode) {
    // The mode is reduced to a bool, so it does not always read back as written: mode 0 gives 0,
    // while mode 2 stores false and MaterialUse() then gives 1.
    const bool use = mode == 0;
    return useMaterial.WriteValue(&use, FbxValueKind::kBool, true);
}

std::int32_t FbxFileTexture::MaterialUse() const { return useMaterial.GetBool() ? 0 : 1; }

bool FbxFileTexture::Equals(const FbxFileTexture& other) const {
    return FbxTexture::Equals(other) && useMaterial.GetBool() == other.useMaterial.GetBool() &&
           fileName_.Equals(other.fileName_) && mediaName_.Equals(other.mediaName_);
}

FbxFileTexture* FbxCastToFileTexture(FbxObject* object) {
    // The registered class is tested before the C++ type, and null is accepted, so a lookup result
    // can be passed in directly.
    if (object == nullptr || !object->IsOfClass(FbxFileTexture::StaticClassId())) return nullptr;
    return dynamic_cast<FbxFileTexture*>(object);
}

}  // namespace rezida
