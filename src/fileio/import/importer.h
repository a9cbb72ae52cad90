// The object through which a file becomes the content of a document. It is
// initialised with a file name (or a file object, or a caller's stream),
// finds its reader through the manager's format registry, exposes what the
// file declares (version, axis and unit, time mode, object counts, takes,
// scene information) and imports into a document on the calling thread or on
// a worker thread that the caller polls. It parses nothing itself.
#pragma once

#include <atomic>

#include "fileio/codec/file_header_record.h"
#include "fileio/import/io_base.h"
#include "fileio/import/progress_report.h"
#include "fileio/import/type_count_list.h"
#include "foundation/containers/dyn_array.h"
#include "object/values/unit_scale.h"
#include "scene/scene_wide/axis_convention.h"

namespace rezida {

class FbxCallerStream;
class FbxCodecReader;
class FbxDiskFile;
class FbxDocument;
class FbxDocumentInfo;
class FbxFileCodec;
class FbxFileReader;
class FbxFormatRegistry;
class FbxTakeRecord;
class FbxWorkerThread;

class FbxImporter : public FbxIOBase {
public:
    FbxImporter(FbxObjectManager* manager, const char* name);

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxImporter* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxImporter* CreateIn(FbxObject* container, const char* name);

    // The initial members, then Reset.
    bool InitStorage(FbxObject* cloneSource) override;
    // Waits for a running import, closes the reader and releases what the
    // importer owns.
    void TearDown(bool recursive) override;

    // ---- Settings. ----

    // Given settings are borrowed. With null: borrowed settings are
    // forgotten, owned ones are kept (disposed with `drop`); without
    // `drop`, an importer left without settings makes and owns its own
    // "IOSRoot".
    virtual void AttachSettings(FbxIOSettings* settings, bool drop);
    void UseIOSettings(FbxIOSettings* settings) { AttachSettings(settings, true); }
    FbxIOSettings* AttachedSettings() const { return settings_; }

    // ---- Opening: true when the file is open and its declarations read. ----

    // A format id of -1 picks the reader by the name's extension (the FBX
    // reader when none matches).
    bool Initialize(const char* fileName, int formatId, FbxIOSettings* settings) override;
    // An open file object, which the importer owns from now on; read with
    // the FBX reader.
    bool InitializeFromFile(FbxDiskFile* file, FbxIOSettings* settings);
    // A caller's stream, never owned; a format id of -1 asks the stream.
    virtual bool InitializeFromStream(FbxCallerStream* stream, void* streamData, int formatId,
                                      FbxIOSettings* settings);

    // ---- Reading. ----

    // Reads the file into the document on this thread, or starts a worker
    // that does and returns at once. A second import is refused while one
    // runs.
    bool Import(FbxDocument* document, bool nonBlocking = false);
    // True while a non-blocking import runs. Once it has ended, the first
    // call joins the worker, writes the import's result and returns false;
    // later calls (and calls without an import) leave `result` untouched.
    bool IsImporting(bool* result);

    // The takes and the scene information the file declares, collected once
    // per opening; 0, null or the empty text when they cannot be.
    int TakeCount();
    FbxTakeRecord* TakeInfo(int index);
    FbxCharString CurrentTakeName();
    FbxDocumentInfo* SceneInfo();

    // A header pass or a document read on an already open codec (scenes
    // embedded in a file), through a temporary FBX 5 reader.
    bool ReadHeaderFromCodec(FbxFileCodec* codec);
    bool ReadDocumentFromCodec(FbxDocument* document, FbxFileCodec* codec);
    // The scene of a character pose: a whole older document at the codec's
    // current position, read by a nested importer on these settings with
    // the options of a full scene (models, materials, textures, shapes,
    // gobos, pivots, animation, global settings) off for its duration.
    static bool ReadPoseSceneFromCodec(FbxObjectManager* manager, FbxIOSettings* settings,
                                       FbxDocument* scene, FbxFileCodec* codec);

    // ---- Declarations of the open file. ----

    // A major version from 1 to 4 is reported as 5.0.0.
    void FileVersion(int* major, int* minor, int* revision) const;
    // False, copying nothing, when either pointer is null.
    bool AxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) const;
    // False, the out value untouched, while the file declared no mode.
    bool FileTimeMode(int* mode) const;
    bool TypeCounts(FbxTypeCountList* counts) const;
    bool RenderResolution(FbxCharString* cameraName, FbxCharString* mode, double* width,
                          double* height) const;
    FbxFileHeaderRecord* FileHeaderInfo() { return &header_; }
    int FileFormat() const { return formatId_; }
    bool IsNativeFormat() const;
    bool HasNativeExtension() const;
    FbxDiskFile* FileObject() const { return fileObject_; }
    // While the importer makes the reader of a file it opens by name: the
    // flags it opens it with; -1 otherwise. The FBX reader factory opens its
    // probes with them and hands over the probe of the kind chosen, open.
    int ProbeOpenFlags() const { return probeOpenFlags_; }
    FbxCallerStream* Stream() const { return stream_; }
    void* StreamData() const { return streamData_; }

    // ---- Small setters. ----

    // Null or empty stores the empty text.
    void SetEntryName(const char* folder);
    const FbxCharString& EntryName() const { return entryName_; }
    void SetReadGlobalSettingsOnOpen(bool on) { readGlobalSettings_ = on; }
    void SetReadObjectCountsOnOpen(bool on) { readObjectCounts_ = on; }
    void SetProgressCallback(FbxProgressReport::Callback callback, void* userData);
    // Percent done and the status text of the progress report; safe to call
    // while a non-blocking import runs.
    float Progress(FbxCharString* status);
    FbxProgressReport& ProgressReport() { return progress_; }

private:
    struct SharedImport {
        FbxImporter* importer;
        FbxDocument* document;
    };

    FbxFormatRegistry* Registry() const;
    void Reset();
    void CloseReader();
    void JoinWorker();
    int OpenFlags() const;
    // Steps shared by the ways of opening.
    bool MakeReader();
    // MakeReader for a file opened by name, then the reader's open (unless
    // the reader comes already open from the factory's probe).
    bool MakeAndOpenByName();
    bool OpenByName();
    bool OpenReader(FbxDiskFile* file);
    bool ReadDeclarations();
    bool FailOpening();
    // The last step of a successful opening: a clean status and the total
    // of the progress report.
    void SetProgressTotal();
    bool PrepareTakes();
    bool EnsureTakes();
    void CollectTakes();
    void ClearTakes();
    void DisposeSceneInfo();
    bool ImportBody(FbxDocument* document);
    static void ImportWorker(void* shared);
    // The temporary FBX 5 reader of the codec passes; null when that reader
    // is not part of the program.
    FbxCodecReader* NewCodecReaderV5();
    // Objects the importer makes in its manager are connected to it, so
    // that one the manager destroyed first is not disposed again.
    bool StillOwns(FbxObject* object) const;

    int formatId_ = -1;
    FbxFileReader* reader_ = nullptr;
    FbxCharString entryName_;
    bool readGlobalSettings_ = false;
    FbxAxisConvention axis_{2, 2, 0};
    FbxUnitScale unit_{1.0, 1.0};
    int timeMode_ = 0;
    bool readObjectCounts_ = true;
    int probeOpenFlags_ = -1;
    FbxTypeCountList typeCounts_;
    FbxWorkerThread* worker_ = nullptr;
    SharedImport* shared_ = nullptr;
    std::atomic<bool> importResult_{false};
    std::atomic<bool> importBusy_{false};
    FbxProgressReport progress_;
    FbxDiskFile* fileObject_ = nullptr;
    FbxCallerStream* stream_ = nullptr;
    void* streamData_ = nullptr;
    bool takesPrepared_ = false;
    FbxDynArray<FbxTakeRecord*> takes_;
    FbxDocumentInfo* sceneInfo_ = nullptr;
    FbxCharString currentTakeName_;
    int major_ = 0;
    int minor_ = 0;
    int revision_ = 0;
    FbxFileHeaderRecord header_;
    FbxIOSettings* settings_ = nullptr;
    bool settingsBorrowed_ = true;
};

}  // namespace rezida
