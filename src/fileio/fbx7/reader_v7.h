// The reader of FBX 7 files. It opens a file through a codec in FBX 7 mode
// (files of major version 7 and older open, newer ones are refused with the
// codec's unsupported-version status), reads the header extension's scene
// information, the file's global settings and object counts while opening,
// the import options and the take list in its header pass, and a whole
// document section by section.
#pragma once

#include "fileio/import/codec_reader.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_header_record.h"

namespace rezida {

class FbxDocumentInfo;

// The header record of an FBX 7 file: besides the common fields, the scene
// information of the header extension's "SceneInfo", read when the codec has
// read the extension.
class FbxReaderV7HeaderRecord : public FbxFileHeaderRecord {
public:
    explicit FbxReaderV7HeaderRecord(FbxReaderV7State* state) : state_(state) { Reset(); }
    ~FbxReaderV7HeaderRecord() override;
    FbxReaderV7HeaderRecord(const FbxReaderV7HeaderRecord&) = delete;
    FbxReaderV7HeaderRecord& operator=(const FbxReaderV7HeaderRecord&) = delete;

    // The common fields, and the scene information is destroyed.
    void Reset() override;
    bool AfterRead(FbxFileCodec& codec) override;
    // Hands the scene information over (null when none was read).
    FbxDocumentInfo* TakeSceneInfo();

private:
    FbxReaderV7State* state_;
    FbxDocumentInfo* sceneInfo_ = nullptr;
};

class FbxReaderV7 : public FbxCodecReader {
public:
    FbxReaderV7(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);
    ~FbxReaderV7() override;

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    // Bit 0 of the flags reads the global settings while opening, bit 1 the
    // object counts of "Definitions".
    bool OpenFile(const char* fileName, int flags) override;
    // The name is made absolute against the current folder first.
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    // The header pass on the reader's own codec.
    bool ReadOptions(bool parseFile) override;
    // A document read under the "C" numeric locale, between the extension
    // plug-ins' calls.
    bool Read(FbxDocument* document) override;
    // A progress step, then the object's "Properties70" (plug-in parameters).
    void ReadObjectProperties(FbxObject* object) override;
    bool GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) override;
    bool GetTypeCounts(FbxTypeCountList* counts) override;
    bool FileTimeMode(int* mode) override;
    FbxDocumentInfo* GetSceneInfo() override;
    const FbxDynArray<FbxTakeRecord*>* GetTakeList() override;
    void AttachSettings(FbxIOSettings* settings) override;
    void SetProgress(FbxProgressReport* progress) override;

    // The header pass and the document read on a codec already open; the
    // reader's own codec is used again afterwards.
    bool ReadHeader(FbxFileCodec& codec, bool parseFile) override;
    bool ReadDocument(FbxDocument* document, FbxFileCodec& codec) override;

    FbxReaderV7State& State() { return state_; }

protected:
    FbxFileHeaderRecord* OpeningRecord() override;
    void AfterOpen(bool opened) override;

private:
    class DocumentFlow;

    // With a null codec, the reader's own.
    bool ReadHeaderWith(FbxFileCodec* codec, bool parseFile);
    bool ReadDocumentWith(FbxDocument* document, FbxFileCodec* codec);
    void CopyHeaderToImporter();

    FbxReaderV7State state_;
    FbxReaderV7HeaderRecord openRecord_;
};

}  // namespace rezida
