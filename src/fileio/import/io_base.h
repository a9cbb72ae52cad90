// The common part of the importer and the exporter: the file name given to
// Initialize and the status record every failure fills.
#pragma once

#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"

namespace rezida {

class FbxIOSettings;

class FbxIOBase : public FbxObject {
public:
    FbxIOBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxIOBase* Create(FbxObjectManager* manager, const char* name);

    // The object's storage, without the flag the readers of the older
    // layouts leave on the objects they make.
    bool InitStorage(FbxObject* cloneSource) override;

    // Keeps the file name as given and clears the status; the format and the
    // settings are the subclasses' business.
    virtual bool Initialize(const char* fileName, int formatId, FbxIOSettings* settings);
    virtual FbxCharString FileName() const { return fileName_; }

    FbxResult& Status() noexcept { return status_; }
    const FbxResult& Status() const noexcept { return status_; }

    // The reader (writer) the registry of the manager finds for the name's
    // extension, or its native one.
    int DetectReaderFormat(const char* fileName) const;
    int DetectWriterFormat(const char* fileName) const;

protected:
    void ClearFileName() { fileName_.Release(); }

private:
    FbxResult status_;
    FbxCharString fileName_;
};

}  // namespace rezida
