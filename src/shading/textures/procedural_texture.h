// A texture whose image is generated: it carries the generator's
// description as an opaque block of bytes in "BlobProp".
#pragma once

#include "object/properties/property_ref.h"
#include "object/values/byte_block.h"
#include "shading/textures/texture.h"

namespace rezida {

class FbxProceduralTexture : public FbxTexture {
public:
    FbxProceduralTexture(FbxObjectManager* manager, const char* name) : FbxTexture(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxProceduralTexture* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxProceduralTexture* CreateIn(FbxObject* container, const char* name);

    // The texture's copy (the block travels with the property values); only
    // from another procedural texture.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // The texture's initialisation, then the block emptied.
    bool InitStorage(FbxObject* cloneSource) override;
    // The texture properties, then "BlobProp", an empty block.
    void BuildProperties(bool forceSet) override;
    // The texture members back to their initial values and the block emptied.
    void ResetParameters() override;

    // Writes the block when it differs from the one held.
    void SetBlob(const FbxByteBlock& block);
    // Shares the storage of the held block; empty without the property.
    FbxByteBlock Blob() const;
    const FbxPropertyRef& BlobProperty() const noexcept { return blob_; }

    // The texture's equality, and blocks of the same size and bytes.
    bool Equals(const FbxProceduralTexture& other) const;

private:
    void EmptyBlob();

    FbxPropertyRef blob_;
};

}  // namespace rezida
