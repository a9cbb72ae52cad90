// What the FBX 5, FBX 6 and FBX 7 readers share: a codec of their own through
// which they open a file by name, a caller's open file or a caller's stream,
// read its header and report its version. The codec refuses what its reader
// cannot read: a major version 7 file opens only in FBX 7 mode, and no
// version above 7 opens at all.
#pragma once

#include "fileio/codec/file_header_record.h"
#include "fileio/import/file_reader.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxBorrowedFile;
class FbxFileCodec;
class FbxImporter;

class FbxCodecReader : public FbxFileReader {
public:
    // The reader takes the importer's settings (null: none) and fills the
    // importer's header record while it opens a file. `generation` names the
    // reader in messages ("FBX 7").
    FbxCodecReader(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                   FbxResult* status, bool fbx7Mode, const char* generation);
    ~FbxCodecReader() override;

    // major = v / 1000, minor = v % 1000 / 100, revision = v % 100 of the
    // version of section 0; false, all 0, without an open file.
    bool FileVersion(int* major, int* minor, int* revision) override;
    // Reads the caller's file from its start: by its path when it has one,
    // else in place. The file stays its owner's and open.
    bool OpenDiskFile(FbxDiskFile* file) override;
    // Keeps the open flags, then FileOpen.
    bool OpenFile(const char* fileName, int flags) override;
    bool OpenStream(FbxCallerStream* stream, void* streamData) override;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    // True while the reader holds an open codec.
    bool IsFileOpen() override;
    // The codec takes the folder as its media folder.
    void SetEntryName(const char* folder) override;
    bool SupportsStreams() override { return true; }

    // The header pass and the document reader on a codec already open (a
    // scene embedded in a file); false until a generation reads them.
    virtual bool ReadHeader(FbxFileCodec& codec, bool parseFile);
    virtual bool ReadDocument(FbxDocument* document, FbxFileCodec& codec);

    // Takes over the file another reader opened by that name, when it
    // opened it as this reader would (same codec mode, status and header
    // record) and did nothing with it since: the next FileOpen of the same
    // name then finishes with that codec instead of opening the file again.
    // False, nothing taken, otherwise.
    bool TakeOpenedFile(FbxCodecReader& opener, const char* fileName);

    FbxImporter* Importer() const { return importer_; }
    // Null while no file is open.
    FbxFileCodec* Codec() const { return codec_; }
    int OpenFlags() const { return openFlags_; }
    FbxFileHeaderRecord& HeaderRecord();

protected:
    // Reports that the reading of this generation's documents (or options)
    // is not part of the program: code 1 and a message naming the part.
    bool RefuseUnbuilt(const char* what);
    // Whether the generation keeps the render resolution the header names.
    virtual bool StoresRenderResolution() const { return false; }
    // Whether an open leaves the file's first section open for reading; a
    // generation that looks for a summary in the last section first opens
    // none.
    virtual bool OpensFirstSection() const { return true; }
    // The record the codec fills while it opens a file: the importer's,
    // unless a generation reads more of the header extension into a record
    // of its own.
    virtual FbxFileHeaderRecord* OpeningRecord() { return &HeaderRecord(); }
    // Runs at the end of every open, whether it succeeded (the codec is then
    // this reader's) or not.
    virtual void AfterOpen(bool /*opened*/) {}

private:
    // A fresh codec set up from the settings; null when memory runs out.
    FbxFileCodec* NewCodec();
    bool FinishOpen(FbxFileCodec* codec, bool opened);
    void DropTakenFile();

    FbxImporter* importer_;
    FbxFileCodec* codec_ = nullptr;
    bool fbx7Mode_;
    const char* generation_;
    int openFlags_ = 0;
    // The layer through which the codec reads a caller's file object.
    FbxBorrowedFile* borrowedFile_ = nullptr;
    // Used when no importer gives one.
    FbxFileHeaderRecord ownHeader_;
    // A codec taken over open (TakeOpenedFile), and the name it opened.
    FbxFileCodec* takenCodec_ = nullptr;
    FbxCharString takenName_;
};

}  // namespace rezida
