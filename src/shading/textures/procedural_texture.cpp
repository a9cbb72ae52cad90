/*
 * Adds one block of bytes to the texture, held only in a property. Initialisation and reset both
 * go through EmptyBlob, which resets the inherited members before it writes an empty block. The
 * accessors test the handle first, because blob_ is bound only when BuildProperties runs.
 */
#include "shading/textures/procedural_texture.h"

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxProceduralTexture::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ProceduralTexture);
}

FbxClassInfo* FbxProceduralTexture::ClassIdOf() const { return StaticClassId(); }

FbxProceduralTexture* FbxProceduralTexture::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxProceduralTexture>(manager, name);
}

FbxProceduralTexture* FbxProceduralTexture::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxProceduralTexture>(container, name);
}

FbxObject& FbxProceduralTexture::CopyFromPeer(const FbxObject& other) {
    // Nothing of this class is copied by hand: blob_ is a handle to this object's own property and
    // must not be replaced by the other's.
    if (IsOtherOfSameClass(other)) FbxTexture::CopyFromPeer(other);
    return *this;
}

bool FbxProceduralTexture::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxTexture::InitStorage(cloneSource);
    // Runs with or without a clone source, and leaves the base result as it was.
    EmptyBlob();
    return result;
}

void FbxProceduralTexture::BuildProperties(bool forceSet) {
    FbxTexture::BuildProperties(forceSet);
    const FbxByteBlock empty;
    blob_ = FbxBuildProperty(*this, "Blob", "BlobProp", forceSet, 0, &empty, FbxValueKind::kBlob);
}

void FbxProceduralTexture::ResetParameters() { EmptyBlob(); }

// The members take their initial values, and the block held is dropped for
// an empty one (its bytes freed once no other holder shares them).
void FbxProceduralTexture::EmptyBlob() {
    // The call must name the base class: a plain ResetParameters() would reach this class's
    // override, which calls EmptyBlob again without end.
    FbxTexture::ResetParameters();
    if (!blob_.IsUsable()) return;
    const FbxByteBlock empty;
    (void)blob_.WriteValue(&empty, FbxValueKind::kBlob, true);
}

void FbxProceduralTexture::SetBlob(const FbxByteBlock& block) {
    // Without the property the block is dropped and the caller is not told.
    if (blob_.IsUsable()) (void)blob_.WriteValue(&block, FbxValueKind::kBlob, true);
}

FbxByteBlock FbxProceduralTexture::Blob() const {
    if (!blob_.IsUsable()) return FbxByteBlock();
    return blob_.GetBlob();
}

bool FbxProceduralTexture::Equals(const FbxProceduralTexture& other) const {
    // A missing property reads as an empty block, so it equals a texture whose block is empty.
    return FbxTexture::Equals(other) && Blob() == other.Blob();
}

}  // namespace rezida
