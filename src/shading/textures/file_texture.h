// The texture whose image comes from a file: its absolute and relative file
// names and the name of the media it shows. A video connected as its source
// keeps the two file names equal on both sides: each side compares before it
// passes a change on, so an exchange ends after one pass each way.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"
#include "shading/textures/texture.h"

namespace rezida {

class FbxFileTexture : public FbxTexture {
public:
    FbxFileTexture(FbxObjectManager* manager, const char* name) : FbxTexture(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxFileTexture* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxFileTexture* CreateIn(FbxObject* container, const char* name);

    // The texture's copy, then the three texts; only from another file
    // texture of the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // "TextureTypeUse" again (found, so unchanged), "UseMaterial" and
    // "UseMipMap" false.
    void BuildProperties(bool forceSet) override;

    // Never null.
    const char* FileName() const noexcept { return fileName_.Text(); }
    const char* RelativeFileName() const noexcept { return relativeFileName_.Text(); }
    const FbxCharString& MediaName() const noexcept { return mediaName_; }
    // Null empties it.
    void StoreMediaName(const char* text);
    // False, changing nothing, for null or empty; otherwise stores the name
    // and passes it to the first video source when that video's differs.
    bool StoreFileName(const char* text);
    bool StoreRelativeFileName(const char* text);

    // "UseMaterial" true for mode 0, false for any other; whether written.
    bool SetMaterialUse(std::int32_t mode);
    // 0 when "UseMaterial" is true, else 1.
    std::int32_t MaterialUse() const;

    // The texture's equality, then "UseMaterial", the file names and the
    // media names (not the relative file names nor "UseMipMap").
    bool Equals(const FbxFileTexture& other) const;

    FbxPropertyRef useMaterial;
    FbxPropertyRef useMipMap;

private:
    FbxCharString fileName_;
    FbxCharString relativeFileName_;
    FbxCharString mediaName_;
};

// The object when it is a file texture (or derives from one); null otherwise.
FbxFileTexture* FbxCastToFileTexture(FbxObject* object);

}  // namespace rezida
