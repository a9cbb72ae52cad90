// The order in which the FBX 6 and FBX 7 readers read a whole document. Both
// generations lay a document out alike: a head, "References", "Definitions",
// "Objects", "Connections", "Takes", then the fix-ups over the scene. The
// flow keeps that order, the codec and embedded-store handling around it and
// the import events in one place; each reader fills in what its generation
// reads at each step.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxDocument;
class FbxExternalReferenceTable;
class FbxFileCodec;
class FbxObjectManager;
class FbxResult;
class FbxScene;

class FbxDocumentReadFlow {
public:
    FbxDocumentReadFlow(const FbxDocumentReadFlow&) = delete;
    FbxDocumentReadFlow& operator=(const FbxDocumentReadFlow&) = delete;

    // Reads `document` (null fails) from `passed`, or with a null `passed` from the
    // reader's own codec (first section opened or fields rewound, password
    // checked). A scene loses its members first. The reader's codec is the
    // one it had before afterwards, and the embedded files land in the media
    // folder the codec chose for this read.
    bool Run(FbxDocument* document, FbxFileCodec* passed);

protected:
    // Failures go to `status` (may be null); `sectionFailure` is what an
    // unopenable first section reports (null: nothing).
    FbxDocumentReadFlow(FbxObjectManager* manager, FbxResult* status, const char* sectionFailure)
        : manager_(manager), status_(status), sectionFailure_(sectionFailure) {}
    virtual ~FbxDocumentReadFlow() = default;

    // The reader's own codec, and the codec its section readers use.
    virtual FbxFileCodec* OwnCodec() = 0;
    virtual FbxFileCodec* CurrentCodec() = 0;
    virtual void UseCodec(FbxFileCodec* codec) = 0;

    // Before anything is read: what an earlier read left (templates, the
    // objects by name or id) goes.
    virtual void Begin(FbxScene* scene) = 0;
    // False when the own codec's content stays locked.
    virtual bool Unlock(FbxFileCodec& codec) = 0;
    // After a scene lost its members (`scene` null for another document).
    virtual void PrepareDocument(FbxDocument* document, FbxScene* scene) = 0;
    // What the generation keeps before "References".
    virtual bool ReadHead(FbxDocument* document, FbxScene* scene, FbxFileCodec& codec) = 0;
    // "References" read and resolved against the manager's documents.
    virtual bool ReadReferences(FbxDocument* document, FbxExternalReferenceTable& references) = 0;
    virtual bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) = 0;
    virtual void ReadSwitcher(FbxScene* scene) = 0;
    // Progress is told only while the objects are read.
    virtual void SetInObjectsPass(bool inside) = 0;
    virtual bool ReadObjects(FbxDocument* document, FbxDynArray<FbxCharString*>& typeNames,
                             const FbxExternalReferenceTable& references) = 0;
    // Once the objects pass ended, `objectsRead` its result; answers the
    // read's result from there on.
    virtual bool AfterObjects(FbxDocument* document, FbxScene* scene, bool objectsRead) = 0;
    virtual void ReadConnections(FbxDocument* document) = 0;
    virtual void AfterConnections(FbxScene* scene) = 0;
    // Whether the takes are read: the import options ask for animation and
    // the file lists takes.
    virtual bool ReadsTakes() = 0;
    virtual bool ReadTakes(FbxDocument* document, FbxScene* scene) = 0;
    // The sections after "Takes".
    virtual bool ReadTrailer(FbxDocument* document) = 0;
    virtual void FixUpScene(FbxScene* scene) = 0;
    // Where this read put the embedded media (blank: nowhere to tell), for
    // whoever reads the document's information later; `read` is the
    // read's result.
    virtual FbxCharString MediaFolder(FbxFileCodec* codec, bool read) = 0;
    virtual void StripDocumentPrefixes(FbxDocument* document) = 0;
    // After everything, whatever the result.
    virtual void End() = 0;

private:
    void Fail(int code, const char* message) const;

    FbxObjectManager* manager_;
    FbxResult* status_;
    const char* sectionFailure_;
};

}  // namespace rezida
