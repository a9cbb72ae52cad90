/*
 * Opens an FBX file by name, file object or stream through a codec, and closes it again. Each
 * attempt that gets a codec ends in FinishOpen, which adopts the codec or destroys it and then
 * runs the AfterOpen hook. Preparing a new codec first closes the current file, so old and new are
 * not open together. A codec taken over from another reader waits apart from the current one until
 * FileOpen is asked for its name, or until another open or the destructor discards it.
 */
#include "fileio/import/codec_reader.h"

#include "fileio/codec/borrowed_file.h"
#include "fileio/codec/file_codec.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "foundation/files/caller_stream.h"
#include "foundation/files/disk_file.h"
#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "object/objects/object_manager.h"

namespace rezida {

// The generation text is kept as a pointer, not copied, so it must outlive the reader.
FbxCodecReader::FbxCodecReader(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                               FbxResult* status, bool fbx7Mode, const char* generation)
    : FbxFileReader(manager, readerId, status),
      importer_(importer),
      fbx7Mode_(fbx7Mode),
      generation_(generation) {
    if (importer != nullptr) AttachSettings(importer->AttachedSettings());
}

// A virtual call in a destructor does not reach derived classes, so this runs FileClose as defined
// here or in a base. A derived override with work of its own must do it in its own destructor.
FbxCodecReader::~FbxCodecReader() {
    (void)FileClose();
    DropTakenFile();
}

// Readers of one importer share its record, which lets the record comparison in TakeOpenedFile
// succeed. Readers without an importer each have their own.
FbxFileHeaderRecord& FbxCodecReader::HeaderRecord() {
    return importer_ != nullptr ? *importer_->FileHeaderInfo() : ownHeader_;
}

FbxFileCodec* FbxCodecReader::NewCodec() {
    (void)FileClose();
    DropTakenFile();
    auto* codec = FbxNew<FbxFileCodec>(Status());
    if (codec == nullptr) {
        if (Status() != nullptr) Status()->SetCodeDefault(FbxResult::kInsufficientMemory);
        return nullptr;
    }
    codec->SetFbx7Mode(fbx7Mode_);
    if (Manager() != nullptr) codec->SetTemporaryFolders(&Manager()->TemporaryFolders());
    if (const FbxIOSettings* settings = AttachedSettings()) {
        codec->SetCacheSize(settings->GetIntOption("Import|AdvOptGrp|Cache|CacheSize", 8));
    }
    return codec;
}

bool FbxCodecReader::FinishOpen(FbxFileCodec* codec, bool opened) {
    if (!opened) {
        // The codec goes before the borrowed layer it reads through.
        FbxDelete(codec);
        FbxDelete(borrowedFile_);
        borrowedFile_ = nullptr;
        AfterOpen(false);
        return false;
    }
    // Set before AfterOpen, so that an override can already use Codec().
    codec_ = codec;
    const FbxCameraResolutionRecord& resolution = HeaderRecord().render_resolution;
    if (StoresRenderResolution() && resolution.present) {
        StoreRenderResolution(resolution.camera_name.Text(), resolution.resolution_mode.Text(),
                              resolution.width, resolution.height);
    }
    AfterOpen(true);
    return true;
}

bool FbxCodecReader::OpenFile(const char* fileName, int flags) {
    // Stored before the open, so AfterOpen can see the flags; they stay even if the open fails.
    openFlags_ = flags;
    return FileOpen(fileName);
}

bool FbxCodecReader::TakeOpenedFile(FbxCodecReader& opener, const char* fileName) {
    // The codec was set up with the opener's mode, status, section choice and header record, so
    // each must match what this reader would have passed. A codec on a borrowed file is refused
    // because the opener owns that layer. The name is not checked against the file actually
    // opened; the caller must pass the right one.
    if (&opener == this || opener.codec_ == nullptr || opener.borrowedFile_ != nullptr ||
        codec_ != nullptr || fileName == nullptr || opener.fbx7Mode_ != fbx7Mode_ ||
        opener.Status() != Status() || opener.OpensFirstSection() != OpensFirstSection() ||
        opener.OpeningRecord() != OpeningRecord()) {
        return false;
    }
    DropTakenFile();
    takenName_ = fileName;
    // An incomplete copy of the name could not match in FileOpen, so the takeover is refused while
    // the opener still owns the codec.
    if (!takenName_.EqualsText(fileName)) return false;
    takenCodec_ = opener.codec_;
    // Cleared so that the opener's own FileClose no longer reaches this codec.
    opener.codec_ = nullptr;
    return true;
}

void FbxCodecReader::DropTakenFile() {
    if (takenCodec_ == nullptr) return;
    (void)takenCodec_->Close();
    FbxDelete(takenCodec_);
    takenCodec_ = nullptr;
}

bool FbxCodecReader::FileOpen(const char* fileName) {
    if (takenCodec_ != nullptr && fileName != nullptr && takenName_.EqualsText(fileName)) {
        // Opened already, as this reader would have opened it.
        FbxFileCodec* codec = takenCodec_;
        // Ownership passes to the local before FinishOpen stores it in codec_. The usual steps
        // after an open still run, so a derived reader sees an ordinary open.
        takenCodec_ = nullptr;
        (void)FileClose();
        return FinishOpen(codec, true);
    }
    FbxFileCodec* codec = NewCodec();
    if (codec == nullptr) return false;
    return FinishOpen(codec, codec->OpenFileForRead(fileName, this, false, OpensFirstSection(),
                                                    OpeningRecord()));
}

bool FbxCodecReader::OpenDiskFile(FbxDiskFile* file) {
    if (file == nullptr) return false;
    // A file object with a path is read by that path, so that the folders
    // of the file (its media beside it) are known; the object stays its
    // owner's either way.
    const FbxCharString path(file->PathText());
    if (!path.IsBlank() && FbxFileSystem::Exists(path.Text())) return FileOpen(path.Text());

    // This must precede the new borrowed layer, because the FileClose inside NewCodec deletes
    // whatever borrowedFile_ holds.
    FbxFileCodec* codec = NewCodec();
    if (codec == nullptr) return false;
    // Every reader that looks at the file (the factory's probes, then the
    // chosen one) reads it from its first byte, and none closes it.
    borrowedFile_ = FbxNew<FbxBorrowedFile>(*file);
    // A failed allocation or seek skips the codec's open, and FinishOpen then frees both objects.
    const bool opened = borrowedFile_ != nullptr && file->Seek(0, FbxDiskFile::kFromStart) &&
                        codec->OpenDiskFileForRead(borrowedFile_, this, false, OpensFirstSection(),
                                                   OpeningRecord());
    return FinishOpen(codec, opened);
}

bool FbxCodecReader::OpenStream(FbxCallerStream* stream, void* streamData) {
    if (stream == nullptr) return false;
    FbxFileCodec* codec = NewCodec();
    if (codec == nullptr) return false;
    // A stream an earlier reader looked at is read again from its start.
    (void)stream->SeekTo(0);
    return FinishOpen(codec, codec->OpenStreamForRead(stream, streamData, this, false,
                                                      OpensFirstSection(), OpeningRecord()));
}

bool FbxCodecReader::FileClose() {
    if (codec_ == nullptr) return false;
    FbxFileCodec* codec = codec_;
    // Cleared before closing, so IsFileOpen is already false meanwhile and a nested FileClose
    // returns at once.
    codec_ = nullptr;
    const bool closed = codec->Close();
    FbxDelete(codec);
    FbxDelete(borrowedFile_);
    borrowedFile_ = nullptr;
    ReleaseTemporaryCopy();
    return closed;
}

bool FbxCodecReader::IsFileOpen() { return codec_ != nullptr; }

bool FbxCodecReader::FileVersion(int* major, int* minor, int* revision) {
    // For example, 7400 gives 7, 4, 0 and 6100 gives 6, 1, 0.
    const int version = codec_ != nullptr ? codec_->SectionVersion(0) : 0;
    if (major != nullptr) *major = version / 1000;
    if (minor != nullptr) *minor = version % 1000 / 100;
    if (revision != nullptr) *revision = version % 100;
    return codec_ != nullptr;
}

void FbxCodecReader::SetEntryName(const char* folder) {
    // Without an open file the folder is dropped, not remembered, so it has to be set after the
    // open.
    if (codec_ != nullptr) codec_->SetEntryName(folder);
}

bool FbxCodecReader::ReadHeader(FbxFileCodec& /*codec*/, bool /*parseFile*/) {
    return RefuseUnbuilt("header pass");
}

bool FbxCodecReader::ReadDocument(FbxDocument* /*document*/, FbxFileCodec& /*codec*/) {
    return RefuseUnbuilt("document reader");
}

// The result is false in every case, so callers can return it directly. For "FBX 7" and "header
// pass" the message reads "The FBX 7 header pass is not available in this program".
bool FbxCodecReader::RefuseUnbuilt(const char* what) {
    if (Status() != nullptr) {
        Status()->SetCodeFormatted(FbxResult::kUnknownError,
                                   "The %s %s is not available in this program", generation_,
                                   what);
    }
    return false;
}

}  // namespace rezida
