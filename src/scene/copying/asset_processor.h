// Asset processors: objects that are handed scene objects one at a time and
// act on the files they refer to. A library's asset import hands every
// object it moves to a file-copy processor whose output folder is the
// library's media folder.
#pragma once

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxProcessor : public FbxObject {
public:
    FbxProcessor(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;

    // Processes one object; true when the processor did its work on it.
    virtual bool ProcessObject(FbxObject* object);
};

// Copies the files objects refer to into "OutputDirectory"; with
// "CopyExternalAssets" also those outside the document's own folders.
class FbxProcessorXRefCopy : public FbxProcessor {
public:
    FbxProcessorXRefCopy(FbxObjectManager* manager, const char* name)
        : FbxProcessor(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    void BuildProperties(bool forceSet) override;
    // The library reads scenes and never writes media: nothing is copied.
    bool ProcessObject(FbxObject* object) override;

    FbxPropertyRef outputDirectory;
    FbxPropertyRef copyExternalAssets;
};

// The file-copy processor of user libraries.
class FbxProcessorXRefCopyUserLibrary : public FbxProcessorXRefCopy {
public:
    FbxProcessorXRefCopyUserLibrary(FbxObjectManager* manager, const char* name)
        : FbxProcessorXRefCopy(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
};

}  // namespace rezida
