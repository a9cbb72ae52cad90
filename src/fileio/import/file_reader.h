// The base of every reader: the order of the operations through which the
// importer and the FBX reader factory drive a reader, the behaviour of those
// a reader may leave alone, the default render resolution a reader finds
// while opening a file, and three services for the FBX readers: a temporary
// copy of a nameless file, the parameters of an extension plug-in named in a
// file, and the plug-in calls around a read.
#pragma once

#include "fileio/codec/file_header_record.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxAxisConvention;
class FbxCallerStream;
class FbxDiskFile;
class FbxDocument;
class FbxDocumentInfo;
class FbxIOSettings;
class FbxObject;
class FbxObjectManager;
class FbxProgressReport;
class FbxResult;
class FbxScene;
class FbxTakeRecord;
class FbxTypeCountList;
class FbxUnitScale;

class FbxFileReader {
public:
    // Open flags of OpenFile.
    enum : int { kReadGlobalSettings = 0x1, kReadObjectCounts = 0x2 };

    // `status` is the record of the importer that made the reader: every
    // failure of the reader is written there, so the importer outlives it.
    FbxFileReader(FbxObjectManager* manager, int readerId, FbxResult* status);
    virtual ~FbxFileReader();
    FbxFileReader(const FbxFileReader&) = delete;
    FbxFileReader& operator=(const FbxFileReader&) = delete;

    // All three 0; false.
    virtual bool FileVersion(int* major, int* minor, int* revision);
    // Takes the file object over and destroys it in every case: a file that
    // exists under its path is opened by that path; any other content is
    // copied into a new temporary file, which is opened instead and removed
    // when this reader is destroyed.
    virtual bool OpenDiskFile(FbxDiskFile* file);
    // FileOpen; the flags are not used.
    virtual bool OpenFile(const char* fileName, int flags);
    // False.
    virtual bool OpenStream(FbxCallerStream* stream, void* streamData);
    virtual bool FileOpen(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // With parseFile, reads the options the file declares into the settings.
    virtual bool ReadOptions(bool parseFile) = 0;
    virtual bool Read(FbxDocument* document) = 0;
    // Nothing.
    virtual void ReadObjectProperties(FbxObject* object);
    // False, nothing written.
    virtual bool GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit);
    virtual bool GetTypeCounts(FbxTypeCountList* counts);
    // Writes 0; false.
    virtual bool FileTimeMode(int* mode);
    // Null.
    virtual FbxDocumentInfo* GetSceneInfo();
    virtual const FbxDynArray<FbxTakeRecord*>* GetTakeList();
    // The four values when the record holds them; returns whether it does.
    virtual bool RenderResolution(FbxCharString* cameraName, FbxCharString* mode, double* width,
                                  double* height);
    virtual FbxIOSettings* AttachedSettings() { return settings_; }
    virtual void AttachSettings(FbxIOSettings* settings) { settings_ = settings; }
    // Nothing.
    virtual void SetProgress(FbxProgressReport* progress);
    // Nothing: a media folder for the reader's codec.
    virtual void SetEntryName(const char* folder);
    // False.
    virtual bool SupportsStreams();
    // Lists, below the text, the nodes of the scene whose names clash; true
    // when none does. No reader of this program makes such a check, so
    // every scene passes.
    virtual bool ReportDuplicateNames(FbxScene* scene, FbxCharString* text);

    // The first call wins: the default resolution of the file, as a reader
    // finds it while opening.
    void StoreRenderResolution(const char* cameraName, const char* mode, double width,
                               double height);
    // Reads the file's parameters of the extension plug-in of exactly that
    // name and version into a plain object handed to the plug-in; a missing
    // plug-in leaves a WARNING notification and the read goes on.
    void ReadPluginExtension(const char* name, const char* version);
    // The before-read and after-read calls of every extension plug-in.
    void NotifyPluginsBeforeRead(FbxDocument* document);
    void NotifyPluginsAfterRead(FbxDocument* document);

    FbxObjectManager* Manager() const { return manager_; }
    FbxResult* Status() const { return status_; }
    int ReaderId() const { return readerId_; }
    const FbxCameraResolutionRecord& RenderResolutionRecord() const { return renderResolution_; }

protected:
    // Removes the temporary copy OpenDiskFile made, if any: a reader calls
    // it when it closes its file.
    void ReleaseTemporaryCopy();

private:
    bool CopyToTemporaryFile(FbxDiskFile& file, FbxCharString& path);

    FbxResult* status_;
    FbxObjectManager* manager_;
    FbxCameraResolutionRecord renderResolution_;
    int readerId_;
    FbxIOSettings* settings_ = nullptr;
    // The temporary copy of a nameless file, removed with the reader.
    FbxCharString temporaryCopy_;
};

}  // namespace rezida
