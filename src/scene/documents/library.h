// Libraries: documents that hold reusable assets (lights, surface materials,
// textures) and child libraries. Every object manager makes three: "Fbx
// Libraries" with "Fbx System Libraries" and "Fbx User   Libraries" as its
// members.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/objects/object_criterion.h"
#include "scene/documents/document.h"

namespace rezida {

class FbxLocalizationManager;
class FbxLocalizedTable;

// The file search of the import pipeline (built above the scene): the full
// path of the first file whose name starts with `nameStart` and has the
// extension, among the media folders known for the object's document. False
// when there is none.
using FbxLibraryFileSearch = bool (*)(const char* nameStart, const char* extension,
                                      const FbxObject* object, FbxCharString& path);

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
    // Takes the library's texts out of the object manager and destroys
    // them, then tears the document down.
    void TearDown(bool recursive) override;
    // The library's own translation of the id when it has one, else the
    // manager's.
    const char* TranslateText(const char* id, const char* defaultText) const override;

    // Installed by the import pipeline; without it the translation files are
    // looked for in the current folder.
    static void InstallFileSearch(FbxLibraryFileSearch search) noexcept;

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
    // The library's translation texts, made on first need: files named from
    // the prefix, a "-" and the language, with the extension "xlf", in the
    // folder where the file search finds the first of them. Its current
    // table joins the object manager's lookups. Null when memory runs out.
    FbxLocalizationManager* Localization() const;
    // The folder of the first file whose name starts with the prefix and a
    // "-" and has the extension "xlf"; empty when there is none.
    FbxCharString LocalizationFolder(const char* prefix) const;

    // ---- Assets in and out. ----

    // The document members an import moves: all but global settings and
    // plain collections (exact classes).
    static FbxObjectCriterion ImportCriterion();
    // What an asset brings along: everything but shading implementations
    // and binding tables.
    static FbxObjectCriterion AssetGatherCriterion();
    // Moves the document's members (ImportCriterion) and everything they
    // depend on into the library, handing each to a file-copy processor
    // aimed at the library's media folder when its information names a
    // source document. True when none of those members is left in the
    // document.
    bool ImportAssets(FbxDocument* document);
    // A reference copy of the asset and its dependents in the container,
    // each copy linked to the copies of its sources; the asset's copy, or
    // null.
    static FbxObject* InstantiateAsset(FbxObject* object, FbxObject* container);

private:
    // The information object's property of that name (exact), or, with
    // `add`, a new one of that type.
    FbxPropertyRef InfoProperty(const char* name, const char* typeName, bool add) const;

    // Made by Localization, which translation may call on a const library.
    mutable FbxLocalizationManager* localization_ = nullptr;
    // The table given to the object manager, taken back at tear-down.
    mutable FbxLocalizedTable* registeredTable_ = nullptr;
};

// Destroys the object a one-pointer slot holds, non-recursively, and empties
// the slot.
struct FbxHeldObject {
    static void Dispose(FbxObject*& slot);
};

}  // namespace rezida
