// Creating files for writing: the header, the header extension, the start of
// the body and of further sections, the password record and the key block of
// an enciphered file, and finishing what is open when a file is closed.
#include <cstdio>
#include <cstring>

#include "fileio/codec/cipher_file.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "fileio/import/file_writer.h"
#include "fileio/import/format_registry.h"
#include "foundation/containers/result.h"
#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "platform/random.h"

namespace rezida {

namespace {

constexpr char kBinaryMagic[21] = "Kaydara FBX Binary  ";
constexpr int kKeyBlockSize = 160;
// The cipher key sits at these bytes of the key block; the others carry
// nothing.
constexpr int kKeyOffset = 38;

}  // namespace

int FbxFileCodec::NearestWriteVersion(int version) {
    switch (version) {
        case 5800:
        case 6100:
        case 7100:
        case 7200:
        case 7300:
        case 7400:
        case 7500:
        case 7600:
        case 7700:
            return version;
        case 7000:
        case 7099:
            return 7100;
        default:
            return 7400;
    }
}

// Every creating operation starts here: a fresh stream and the flags of the
// file to be written.
bool FbxFileCodec::BeginCreate(FbxFileWriter* writer, int version, bool binary, bool encrypted) {
    if (!ResetWithNewStream()) return false;
    binary_ = binary;
    encrypted_ = binary && encrypted;
    file_version_ = NearestWriteVersion(version);
    version2_ = file_version_ >= 2000;
    byte_swap_ = binary && write_big_endian_;
    wide_headers_ = binary && file_version_ >= 7500;
    owner_ = nullptr;
    writer_ = writer;
    open_kind_ = kCreated;
    // The enciphered layer writes 16-byte blocks of its own; a buffer below
    // it would only copy them.
    if (encrypted_) cache_size_ = 0;
    return true;
}

bool FbxFileCodec::OpenCreated(bool opened) {
    if (opened && stream_->IsOpened()) return true;
    write_failed_ = true;
    Report(1, "Unable to create file %s", message_path_.Text());
    return false;
}

bool FbxFileCodec::CreateFileForWrite(const char* path, FbxFileWriter* writer, int version,
                                      bool binary, bool encrypted) {
    if (!BeginCreate(writer, version, binary, encrypted)) return false;
    creation_time_.SetToLocalTime();
    if (path == nullptr) path = "";
    FbxCharString target(path);
    const FbxCharString extension = FbxPathUtil::ExtensionPart(path);
    if (extension.CompareTextNoCase("fbx") != 0 && extension.CompareTextNoCase("tmp") != 0) {
        target += ".fbx";
    }
    full_path_ = target;
    message_path_ = target;
    folder_ = FbxPathUtil::FolderPart(target.Text());
    file_name_ = FbxPathUtil::FileNamePart(path, true);
    // A file written anew replaces the old one and the project folder that
    // would otherwise stand in for it when it is read; failures are of no
    // consequence here, the open below reports what matters.
    (void)FbxFileSystem::Remove(target.Text());
    const FbxCharString project = FbxPathUtil::ReplaceExtension(target.Text(), ".fbd");
    if (FbxPathUtil::FolderExists(project.Text())) {
        (void)FbxPathUtil::RemoveFolderTree(project.Text());
    }
    return OpenCreated(
        stream_->Open(target.Text(), FbxDiskFile::kModeWriteUpdate, binary_, cache_size_));
}

bool FbxFileCodec::CreateStreamForWrite(FbxCallerStream* stream, void* stream_data,
                                        FbxFileWriter* writer, int version, bool binary,
                                        bool encrypted) {
    if (!BeginCreate(writer, version, binary, encrypted)) return false;
    creation_time_.SetToLocalTime();
    return OpenCreated(stream_->AttachStream(stream, stream_data, binary ? "w+b" : "w+t"));
}

bool FbxFileCodec::CreateFileWithHeader(const char* path, FbxFileWriter* writer, bool binary,
                                        bool encrypted, const FbxFileHeaderRecord* header) {
    return CreateFileForWrite(path, writer, header != nullptr ? header->fbx_version : 0, binary,
                              encrypted) &&
           WriteHeaderAndBeginBody(header);
}

bool FbxFileCodec::CreateStreamWithHeader(FbxCallerStream* stream, void* stream_data,
                                          FbxFileWriter* writer, bool binary, bool encrypted,
                                          const FbxFileHeaderRecord* header) {
    return CreateStreamForWrite(stream, stream_data, writer,
                                header != nullptr ? header->fbx_version : 0, binary, encrypted) &&
           WriteHeaderAndBeginBody(header);
}

bool FbxFileCodec::CreateMemoryForWrite(void* memory, std::size_t size, FbxFileWriter* writer,
                                        bool binary, bool encrypted, FbxFileHeaderRecord* header) {
    const int version = header != nullptr ? NearestWriteVersion(header->fbx_version) : 7400;
    if (!BeginCreate(writer, version, binary, encrypted)) return false;
    if (header != nullptr) header->fbx_version = version;
    creation_time_.SetToLocalTime();
    return OpenCreated(stream_->OpenMemoryForWrite(memory, size)) &&
           WriteHeaderAndBeginBody(header);
}

bool FbxFileCodec::CreatePathForWrite(const char* path, FbxFileWriter* writer, bool binary,
                                      bool encrypted, FbxFileHeaderRecord* header) {
    const int version = header != nullptr ? NearestWriteVersion(header->fbx_version) : 7400;
    // The creation time is left as it is (a reset keeps it): the caller's.
    if (!BeginCreate(writer, version, binary, encrypted)) return false;
    if (header != nullptr) header->fbx_version = version;
    if (path == nullptr) path = "";
    full_path_ = path;
    folder_ = FbxPathUtil::FolderPart(path);
    file_name_ = FbxPathUtil::FileNamePart(path, true);
    message_path_ = FbxPathUtil::Resolve(folder_.Text(), file_name_.Text(), true);
    return OpenCreated(stream_->Open(message_path_.Text(), FbxDiskFile::kModeWriteUpdate, binary_,
                                     cache_size_)) &&
           WriteHeaderAndBeginBody(header);
}

// ---------------------------------------------------------------------------
// Header

bool FbxFileCodec::BeginWrite() {
    if (stream_ == nullptr || !stream_->IsOpened()) {
        write_failed_ = true;
        Report(1, "Unable to create file %s", message_path_.Text());
        return false;
    }
    writing_ = 1;
    if (binary_) {
        WriteBinaryMagic();
    } else {
        WriteAsciiHeaderComment();
    }
    return !write_failed_;
}

void FbxFileCodec::WriteBinaryMagic() {
    if (!CanWrite() || !binary_) return;
    unsigned char header[27] = {};
    std::memcpy(header, kBinaryMagic, sizeof kBinaryMagic);
    header[21] = 0x1A;
    header[22] = byte_swap_ ? 1 : 0;
    // Files before version 6000 carry 3000 here and their own version in the
    // header extension.
    const auto version = static_cast<std::uint32_t>(file_version_ < 6000 ? 3000 : file_version_);
    for (int i = 0; i < 4; ++i) {
        const int shift = byte_swap_ ? 8 * (3 - i) : 8 * i;
        header[23 + i] = static_cast<unsigned char>(version >> shift);
    }
    PutBytes(header, sizeof header);
    CheckStreamError(nullptr);
}

void FbxFileCodec::WriteAsciiHeaderComment() {
    int major, minor, revision;
    SplitFileVersion(file_version_, &major, &minor, &revision);
    char line[96];
    std::snprintf(line, sizeof line, " FBX %d.%d.%d project file", major, minor, revision);
    WriteComment(line);
    WriteComment(" Copyright (C) Dovaruvo DAD URA and its licensors.");
    WriteComment(" All rights reserved.");
    char rule[54];
    rule[0] = ' ';
    std::memset(rule + 1, '-', 52);
    rule[53] = '\0';
    WriteComment(rule);
    WriteComment("");
}

void FbxFileCodec::BeginHeaderExtension() {
    BeginWriteField("FBXHeaderExtension");
    BeginWriteBlock();
}

void FbxFileCodec::WriteHeaderExtensionFields(const FbxFileHeaderRecord* header) {
    WriteIntField("FBXHeaderVersion", 1003);
    WriteIntField("FBXVersion", file_version_);
    if (binary_) WriteIntField("EncryptionType", encrypted_ ? 1 : 0);
    if (header != nullptr && header->render_resolution.present &&
        !header->render_resolution.resolution_mode.IsBlank()) {
        const FbxCameraResolutionRecord& resolution = header->render_resolution;
        BeginWriteField("CurrentCameraResolution");
        BeginWriteBlock();
        WriteStringField("CameraName", resolution.camera_name);
        WriteStringField("CameraResolutionMode", resolution.resolution_mode);
        WriteDoubleField("CameraResolutionW", resolution.width);
        WriteDoubleField("CameraResolutionH", resolution.height);
        EndWriteBlockAndField();
    }
    const FbxLocalTimeStamp& t = creation_time_;
    BeginWriteField("CreationTimeStamp");
    BeginWriteBlock();
    WriteIntField("Version", 1000);
    WriteIntField("Year", t.year);
    WriteIntField("Month", t.month);
    WriteIntField("Day", t.day);
    WriteIntField("Hour", t.hour);
    WriteIntField("Minute", t.minute);
    WriteIntField("Second", t.second);
    WriteIntField("Millisecond", t.millisecond);
    EndWriteBlockAndField();
    WriteWholeTextField("Creator", FbxCreatorText(false));
    if (WrittenByPlugIn()) {
        BeginWriteField("OtherFlags");
        BeginWriteBlock();
        WriteIntField("FlagIOPlugin", 1);
        EndWriteBlockAndField();
    }
}

// A writer the manager's format registry does not list as one of its own
// (a registry that lists nothing included) came from a plug-in.
bool FbxFileCodec::WrittenByPlugIn() const {
    if (writer_ == nullptr) return false;
    const FbxFormatRegistry* registry = writer_->FormatRegistry();
    return registry == nullptr || !registry->WriterIsBuiltIn(writer_->WriterId());
}

void FbxFileCodec::EndHeaderExtension() { EndWriteBlockAndField(); }

void FbxFileCodec::WriteHeaderExtension(const FbxFileHeaderRecord* header) {
    BeginHeaderExtension();
    WriteHeaderExtensionFields(header);
    EndHeaderExtension();
}

bool FbxFileCodec::WriteHeaderAndBeginBody(const FbxFileHeaderRecord* header) {
    if (!BeginWrite()) return false;
    WriteHeaderExtension(header);
    return BeginBody();
}

// ---------------------------------------------------------------------------
// Body and sections

// The texts the codec makes itself are never empty: an empty one means the
// memory for it could not be had, and the file is not continued.
void FbxFileCodec::WriteWholeTextField(const char* name, const FbxCharString& text) {
    if (text.IsBlank()) {
        if (CanWrite()) WriteFailure(2, nullptr);
        return;
    }
    WriteStringField(name, text);
}

bool FbxFileCodec::BeginBody() {
    if (!CanWrite()) return false;
    if (binary_ && encrypted_) {
        // The header extension ends with a null record, the key block follows
        // in the clear, and everything after it goes through the cipher.
        CloseWriteLevel(static_cast<std::uint64_t>(stream_->Tell()));
        WriteNullRecord();
        write_levels_[0] = WriteLevel{};
        unsigned char key[16];
        if (!WriteKeyBlock(key)) return false;
        const std::int64_t base = stream_->Tell();
        auto* cipher = FbxNew<FbxCipherFile>(key, base, stream_, FbxWrappedFile::kWriting, true);
        if (cipher == nullptr) {
            WriteFailure(2, nullptr);
            return false;
        }
        stream_ = cipher;
    }
    CheckStreamError(nullptr);
    if (write_failed_) return false;
    if (!section_starts_.Append(stream_->Tell()) || !section_versions_.Append(file_version_)) {
        WriteFailure(2, nullptr);
        return false;
    }
    current_section_ = section_starts_.Count() - 1;
    return WriteIdentityFields();
}

bool FbxFileCodec::WriteIdentityFields() {
    if (!binary_) return !write_failed_;
    unsigned char value[16];
    IdentityValue(value);
    WriteRawField("FileId", value, 16);
    WriteWholeTextField("CreationTime", CreationTimeText());
    WriteWholeTextField("Creator", FbxCreatorText(true));
    return !write_failed_;
}

bool FbxFileCodec::BeginWriteSection(bool replace_last) {
    if (stream_ == nullptr || !stream_->IsOpened() || current_section_ >= 0 || !binary_ ||
        write_failed_) {
        return false;
    }
    bool replacing = false;
    // A file opened for update takes a section only when its layer writes:
    // a caller's block of memory opened for reading is never written into.
    if (open_kind_ == kUpdate && !encrypted_ &&
        base_file_->LayerState() == FbxWrappedFile::kWriting) {
        const std::int64_t end = stream_->Seek(0, FbxDiskFile::kFromEnd) ? stream_->Tell() : -1;
        if (end < 0) return false;
        std::uint64_t start = 0;
        int version = 0;
        if (ReadSectionFooter(static_cast<std::uint64_t>(end), &start, &version)) {
            if (replace_last && start != 0 && section_starts_.Count() > 1 &&
                static_cast<std::uint64_t>(section_starts_[section_starts_.Count() - 1]) == start) {
                if (!stream_->Seek(static_cast<std::int64_t>(start), FbxDiskFile::kFromStart) ||
                    !stream_->Truncate(static_cast<std::int64_t>(start))) {
                    WriteFailure(1, nullptr);
                    return false;
                }
                section_versions_[section_versions_.Count() - 1] = file_version_;
                current_section_ = section_starts_.Count() - 1;
                replacing = true;
            }
        } else if (!WriteSectionFooter(0, file_version_)) {
            // What the file holds becomes its first section.
            return false;
        }
    } else if (open_kind_ != kCreated) {
        return false;
    }
    if (!replacing) {
        if (!section_starts_.Append(stream_->Tell())) return false;
        if (!section_versions_.Append(file_version_)) {
            section_starts_.RemoveLast();
            return false;
        }
        current_section_ = section_starts_.Count() - 1;
    }
    writing_ = 1;
    ResetWriteCounters();
    if (!WriteIdentityFields()) {
        if (!replacing) {
            section_starts_.RemoveLast();
            section_versions_.RemoveLast();
        }
        current_section_ = -1;
        writing_ = 0;
        return false;
    }
    return true;
}

bool FbxFileCodec::WriteIdentityAndFooter() {
    if (!CanWrite()) return false;
    unsigned char block[16];
    ComputeIdentityBlock(block);
    PutBytes(block, sizeof block);
    const std::int64_t start = current_section_ > 0 ? section_starts_[current_section_] : 0;
    return WriteSectionFooter(static_cast<std::uint64_t>(start), CurrentSectionVersion());
}

// Closes every block a writer left open, then the top-level records with
// their null record, then writes the identity block and footer.
void FbxFileCodec::FinishWrittenSection() {
    while (ascii_depth_ > 0 && CanWrite()) EndWriteBlock();
    if (!CanWrite()) return;
    const std::int64_t position = stream_->Tell();
    CloseWriteLevel(static_cast<std::uint64_t>(position));
    write_levels_[0] = WriteLevel{static_cast<std::uint64_t>(position), 0, 0, 0};
    WriteNullRecord();
    CheckStreamError(nullptr);
    WriteIdentityAndFooter();
}

bool FbxFileCodec::FinishWriting() {
    if (writing_ != 0 && binary_ && current_section_ >= 0) FinishWrittenSection();
    return !write_failed_;
}

// ---------------------------------------------------------------------------
// Password record and key block. Both are what the file format holds, not a
// safeguard: the password's scrambled form and the cipher key are stored in
// the file itself, so any reader of the format recovers them.

bool FbxFileCodec::WritePasswordRecord(const char* password) {
    // One password per section, in its top block, in binary files only.
    if (password_locked_ || !binary_ || password == nullptr || binary_depth_ != 0) return false;
    if (!CanWrite()) return false;
    // A password whose scrambled form would not give it back (a character
    // that scrambles to zero ends the text) could never unlock the section:
    // it is refused rather than written.
    const FbxCharString scrambled = ScramblePassword(password);
    if (std::strcmp(UnscramblePassword(scrambled.Text()).Text(), password) != 0) return false;
    WriteStringField("NodeId", scrambled);
    password_locked_ = true;
    return !write_failed_;
}

bool FbxFileCodec::WriteKeyBlock(unsigned char key[16]) {
    if (!CanWrite()) return false;
    unsigned char block[kKeyBlockSize];
    if (!platform::FillSecureRandom(block, sizeof block)) {
        WriteFailure(1, "Unable to make a cipher key");
        return false;
    }
    PutBytes(block, sizeof block);
    std::memcpy(key, block + kKeyOffset, 16);
    CheckStreamError(nullptr);
    return !write_failed_;
}

}  // namespace rezida
