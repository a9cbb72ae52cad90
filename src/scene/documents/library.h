// Libraries: documents that hold reusable assets (lights, surface materials,
// textures) and child libraries. Every object manager makes three: "Fbx
// Libraries" with "Fbx System Libraries" and "Fbx User   Libraries" as its
// members.
#pragma once

#include "foundation/char_string.h"
#include "scene/documents/document.h"

namespace rezida {

class FbxLibrary : public FbxDocument {
public:
    FbxLibrary(FbxObjectManager* manager, const char* name) : FbxDocument(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLibrary* Create(FbxObjectManager* manager, const char* name);
    static FbxLibrary* CreateIn(FbxObject* container, const char* name);

    // The document's storage, then "SystemLibrary" (false) and
    // "LocalizationPrefix" (empty) on its information object.
    bool InitStorage(FbxObject* cloneSource) override;

    // The first library destination of the library's root property.
    FbxLibrary* ParentLibrary() const;
    int CountChildLibraries() const;
    FbxLibrary* ChildLibraryAt(int index) const;
    // Any object, without a class test.
    bool AttachChild(FbxObject* object);
    bool DetachChild(FbxObject* object);

    // An asset is a light, a surface material or a texture (is-a).
    static bool IsAsset(const FbxObject* object);
    // Refuses what is not an asset.
    bool AttachAsset(FbxObject* object);
    // Any member, without a class test.
    bool DetachAsset(FbxObject* object);
    int CountAssets() const;
    // The index-th member that is an asset, in member order.
    FbxObject* AssetAt(int index) const;

    // "SystemLibrary" on the information object, added when missing; false
    // without information object.
    bool SetSystemLibrary(bool system);
    bool IsSystemLibrary() const;
    // "LocalizationPrefix" on the information object, added when missing.
    void SetLocalizationPrefix(const char* prefix);
    // "FBXASSET" when the property is missing or empty; the empty text
    // without information object.
    FbxCharString LocalizationPrefix() const;

private:
    // The information object's property of that name (exact), or, with
    // `add`, a new one of that type.
    FbxPropertyRef InfoProperty(const char* name, const char* typeName, bool add) const;
};

// Destroys the object a one-pointer slot holds, non-recursively, and empties
// the slot.
struct FbxHeldObject {
    static void Dispose(FbxObject*& slot);
};

}  // namespace rezida
