/*
 * Opens an FBX file from a path, a caller's file, a stream or memory, works out its form and
 * version, and tears everything down again. The open methods share one path: ResetWithNewStream
 * makes a fresh base layer, the source is attached to it, and CommonOpenTail runs ReadFileHeader.
 * That reads the binary magic or the ASCII comment, then the header extension, stacks a cipher
 * layer if the extension asks for one, and builds the section table. Later steps rely on what
 * earlier ones stored (byte order, header width, version, file size), so their order matters.
 * base_file_ stays the bottom layer while stream_ is the top one, through which content is read.
 */
#include "fileio/codec/file_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fileio/codec/byte_cursor.h"
#include "fileio/codec/cipher_file.h"
#include "fileio/codec/crc_file.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"

namespace rezida {

namespace {

// Both texts are 20 characters, so the 21 bytes compared include the terminating zero, which must
// be present in the file too.
constexpr char kBinaryMagic[21] = "Kaydara FBX Binary  ";
constexpr char kBinaryMagicAlternate[21] = "Dovaruvo FBX Binary ";
// 21 bytes of magic, two single bytes (the second is the byte order flag, at offset 22) and a
// 4-byte version at offset 23: 21 + 2 + 4 = 27.
constexpr std::size_t kBinaryHeaderSize = 27;
constexpr std::size_t kKeyBlockSize = 160;

}  // namespace

FbxFileCodec::FbxFileCodec(FbxResult* status) : status_(status) {
    // Set here and not in Reset, so a key chosen with SetPasswordKey survives from one file to the
    // next. The copy includes the terminator.
    std::memcpy(password_key_, kDefaultPasswordKey, sizeof password_key_);
    Reset();
}

// The result of FinishStream is lost here, so a caller who must know whether a written file is
// whole has to call Close first.
FbxFileCodec::~FbxFileCodec() {
    FinishStream();
    Reset();
}

// A file being written is finished first (its open section closed with its
// null record, identity block and footer): false when any of it failed to be
// written, so a file cut short is never reported as written.
bool FbxFileCodec::FinishStream() {
    bool whole = true;
    if (stream_ != nullptr && stream_->IsOpened()) {
        whole = FinishWriting();
        ResetSectionState();
        // Close stands first in the condition so that it runs for each open kind. A failed close
        // counts against kCreated and kUpdate, while for kReadOnly nothing written can be lost.
        if (!stream_->Close() && open_kind_ != kReadOnly) whole = false;
    }
    return whole;
}

// With an argument, the format must hold exactly one %s. Without one, the text goes through "%s"
// itself, so a percent sign in it is printed and not interpreted.
void FbxFileCodec::Report(int code, const char* format, const char* argument) {
    if (status_ == nullptr) return;
    if (argument != nullptr) {
        status_->SetCodeFormatted(code, format, argument);
    } else {
        status_->SetCodeFormatted(code, "%s", format);
    }
}

void FbxFileCodec::ReportCorrupted() {
    // Set even when there is no status object, because ReadHeaderExtension looks at this flag to
    // learn that a nested block failed.
    damaged_ = true;
    Report(7, "File is corrupted %s", message_path_.Text());
}

void FbxFileCodec::ReportNoMemory() {
    if (status_ != nullptr) status_->SetCodeDefault(FbxResult::kInsufficientMemory);
}

// Must be set before a version 7 file is opened: ReadFileHeader refuses major version 7 while the
// mode is off.
void FbxFileCodec::SetFbx7Mode(bool on) {
    fbx7_mode_ = on;
    ascii_line_width_ = on ? 256 : 120;
}

void FbxFileCodec::SetEntryName(const char* folder) {
    media_folder_ = EnsureTrailingSeparator(folder);
}

// Drops what belongs to the open file but writes nothing, so FinishStream has to run first if a
// file is being written. Settings such as the limits, cache size, FBX 7 mode and password key are
// kept. damaged_ is also left as it was until the next ReadFileHeader clears it.
void FbxFileCodec::Reset() {
    version2_ = false;
    binary_ = false;
    byte_swap_ = false;
    encrypted_ = false;
    wide_headers_ = false;
    file_version_ = 7400;
    open_kind_ = kReadOnly;
    // Section state and field blocks go before the layers, since field blocks are built over a
    // stream pointer.
    ResetSectionState();
    FbxDelete(cached_block_);
    cached_block_ = nullptr;
    first_section_cached_ = false;
    FbxDelete(array_block_);
    array_block_ = nullptr;
    // Deleting the top layer deletes every layer and file below it that the
    // layers own.
    FbxDelete(stream_);
    stream_ = nullptr;
    // This is either stream_ itself or a layer beneath it, so it is just cleared; deleting it as
    // well would free it twice.
    base_file_ = nullptr;
    folder_ = "";
    full_path_ = "";
    file_name_ = "";
    message_path_ = "";
    returned_path_ = "";
    media_folder_ = "";
    section_starts_.Release();
    section_versions_.Release();
    extracted_media_names_.Clear();
    next_media_numbers_.Clear();
    extracting_media_ = false;
    file_size_ = 0;
    inflated_total_ = 0;
    expanded_total_ = 0;
    write_failed_ = false;
    stream_error_ = false;
}

bool FbxFileCodec::Close(void** memory_out, std::size_t* size_out) {
    bool whole = true;
    // With no open stream the two outputs are not touched, so the caller has to initialise them.
    if ((memory_out != nullptr || size_out != nullptr) && stream_ != nullptr &&
        stream_->IsOpened()) {
        // A file written to memory is finished (and the cipher's last block
        // written) before its block is handed out: nothing grows it afterwards.
        whole = FinishWriting();
        ResetSectionState();
        // A top layer that differs from the base is taken to be the cipher; stacking another kind
        // of layer would break this cast. Flush stands before "&& whole" so that it runs even
        // after an earlier failure.
        if (stream_ != base_file_) whole = static_cast<FbxCipherFile*>(stream_)->Flush() && whole;
        if (memory_out != nullptr) {
            *memory_out = nullptr;
            // The block and its length come from the base layer, which holds the bytes as stored,
            // enciphered if the file is.
            base_file_->MemoryBlock(memory_out);
        }
        if (size_out != nullptr) {
            const std::int64_t length = base_file_->Size();
            *size_out = length > 0 ? static_cast<std::size_t>(length) : 0;
        }
    }
    // After the memory path above, this reaches FinishWriting a second time, so that method must
    // add nothing once the section state is reset. The call comes first in the expression so that
    // the stream is closed even when whole is already false.
    whole = FinishStream() && whole;
    Reset();
    return whole;
}

// Common start of the open methods. A file still being written is finished, but its result is
// dropped here; call Close beforehand to learn it.
bool FbxFileCodec::ResetWithNewStream() {
    FinishStream();
    Reset();
    auto* layer = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
    if (layer == nullptr) {
        ReportNoMemory();
        return false;
    }
    // Both pointers name the same layer until a cipher is stacked, and Close uses their difference
    // to tell whether there is one.
    base_file_ = layer;
    stream_ = layer;
    extracting_media_ = false;
    return true;
}

void FbxFileCodec::TakePathsFrom(const char* path) {
    full_path_ = path;
    message_path_ = path;
    folder_ = FbxPathUtil::FolderPart(path);
    file_name_ = FbxPathUtil::FileNamePart(path, true);
}

bool FbxFileCodec::OpenFileForRead(const char* path, void* owner, bool check_crc,
                                   bool open_first_section, FbxFileHeaderRecord* header) {
    if (!ResetWithNewStream()) return false;
    // A null path becomes an empty one, so the path helpers below are given a string.
    if (path == nullptr) path = "";
    owner_ = owner;
    open_kind_ = kReadOnly;
    full_path_ = path;
    // A project folder ("scene.fbd" beside "scene.fbx") stands for the file:
    // its "Project.txt" or "Project.bin" is read in its place, while the
    // paths derived from the file (its media folder) keep the path given.
    const FbxCharString project = ProjectFolder(false);
    if (project.IsBlank()) {
        (void)stream_->Open(path, FbxDiskFile::kModeRead, true, cache_size_);
        // The result of Open is ignored because CommonOpenTail checks IsOpened and reports with
        // message_path_, which therefore has to be set by then.
        TakePathsFrom(path);
    } else {
        // Relative names now resolve inside the project folder, while full_path_ keeps the path
        // the caller gave.
        folder_ = project;
        file_name_ = "Project";
        const FbxCharString base = FbxPathUtil::Resolve(project.Text(), "Project", true);
        // The text form wins when both files exist. If neither opens, message_path_ is left naming
        // the ".bin" file, and the error message does too.
        for (const char* extension : {".txt", ".bin"}) {
            message_path_ = base.ConcatText(extension);
            if (stream_->Open(message_path_.Text(), FbxDiskFile::kModeRead, true, cache_size_)) break;
        }
    }
    return CommonOpenTail(true, check_crc, open_first_section, header);
}

bool FbxFileCodec::OpenFileBufferedForRead(const char* path, void* owner, bool check_crc,
                                           bool open_first_section,
                                           FbxFileHeaderRecord* header) {
    // Unlike OpenFileForRead, this looks for no project folder and passes strict as false, so a
    // file without a recognised header is still read.
    if (!ResetWithNewStream()) return false;
    if (path == nullptr) path = "";
    owner_ = owner;
    open_kind_ = kReadOnly;
    full_path_ = path;
    folder_ = FbxPathUtil::FolderPart(path);
    file_name_ = FbxPathUtil::FileNamePart(path, true);
    message_path_ = FbxPathUtil::Resolve(folder_.Text(), file_name_.Text(), true);
    (void)stream_->Open(message_path_.Text(), FbxDiskFile::kModeRead, true, cache_size_);
    return CommonOpenTail(false, check_crc, open_first_section, header);
}

bool FbxFileCodec::OpenDiskFileForRead(FbxDiskFile* file, void* owner, bool check_crc,
                                       bool open_first_section, FbxFileHeaderRecord* header) {
    if (!ResetWithNewStream()) return false;
    owner_ = owner;
    // The kind matters later: CheckCrc passes over kCreated files, and FinishStream overlooks a
    // failed close just for kReadOnly.
    switch (file != nullptr ? file->OpenMode() : 0) {
        case FbxDiskFile::kModeRead: open_kind_ = kReadOnly; break;
        case FbxDiskFile::kModeWrite:
        case FbxDiskFile::kModeAppend: open_kind_ = kCreated; break;
        case FbxDiskFile::kModeWriteUpdate: open_kind_ = kUpdate; break;
        default:
            if (status_ != nullptr) status_->SetCodeDefault(1);
            return false;
    }
    // The caller's file stays the caller's: the codec reads it in place.
    base_file_->AttachFile(file);
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call.
    TakePathsFrom(FbxCharString(file->PathText()).Text());
    return CommonOpenTail(true, check_crc, open_first_section, header);
}

bool FbxFileCodec::OpenStreamForRead(FbxCallerStream* stream, void* stream_data, void* owner,
                                     bool check_crc, bool open_first_section,
                                     FbxFileHeaderRecord* header) {
    if (!ResetWithNewStream()) return false;
    owner_ = owner;
    open_kind_ = kReadOnly;
    // Failure is reported here by the two addresses, since a stream has no path for the message in
    // CommonOpenTail. They are widened to match %llx whatever the pointer size.
    if (!stream_->AttachStream(stream, stream_data, "rb")) {
        if (status_ != nullptr) {
            status_->SetCodeFormatted(1, "Unable to open stream %llx with data %llx",
                                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(stream)),
                                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(stream_data)));
        }
        return false;
    }
    return CommonOpenTail(true, check_crc, open_first_section, header);
}

bool FbxFileCodec::OpenMemoryForRead(const void* memory, std::size_t size, void* owner,
                                     bool check_crc, bool open_first_section,
                                     FbxFileHeaderRecord* header) {
    if (!ResetWithNewStream()) return false;
    owner_ = owner;
    // Because this is not kReadOnly, a failed close of the memory file makes FinishStream return
    // false.
    open_kind_ = kUpdate;
    (void)stream_->OpenMemory(memory, size);
    return CommonOpenTail(true, check_crc, open_first_section, header);
}

bool FbxFileCodec::CommonOpenTail(bool strict, bool check_crc, bool open_first_section,
                                  FbxFileHeaderRecord* header) {
    if (stream_ == nullptr || !stream_->IsOpened()) {
        Report(1, "Unable to open file %s", message_path_.Text());
        return false;
    }
    if (!ReadFileHeader(strict, check_crc, open_first_section, header)) {
        // The stream is closed but Reset is not called, so the layers and paths remain until the
        // next open, Close or destruction.
        ResetSectionState();
        (void)stream_->Close();
        return false;
    }
    return true;
}

// Measures by seeking to the end and back, so the position is kept. A failed seek gives 0.
// ReadFileHeader calls it before a cipher is stacked, so the size covers the whole stored file.
std::uint64_t FbxFileCodec::FileSize() {
    const std::int64_t here = stream_->Tell();
    const std::int64_t end = stream_->Seek(0, FbxDiskFile::kFromEnd) ? stream_->Tell() : 0;
    (void)stream_->Seek(here, FbxDiskFile::kFromStart);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

namespace {

// What a file of `size` bytes may make: `perByte` bytes per byte of it plus
// `floor`, without overflow (negative settings count as 0).
std::uint64_t FileAllowance(std::uint64_t size, std::int64_t perByte, std::int64_t floor) {
    const auto bound = [](std::int64_t value) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
    };
    const std::uint64_t per = bound(perByte);
    const std::uint64_t base = bound(floor);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // The division tests for overflow before multiplying, and per != 0 guards the division. For
    // 1,000,000 bytes at 256 per byte with a floor of 268,435,456, the result is 268,435,456 +
    // 256,000,000 = 524,435,456.
    return per != 0 && size > (max - base) / per ? max : base + size * per;
}

}  // namespace

bool FbxFileCodec::TakeExpansionBytes(std::uint64_t bytes) {
    const std::uint64_t allowed = FileAllowance(file_size_, limits_.expansion_bytes_per_file_byte,
                                                limits_.expansion_floor_bytes);
    // Taking the smaller value first keeps the unsigned subtraction from wrapping if the limits
    // were lowered after bytes had been taken. It also means the sum below cannot exceed the
    // allowance, so it cannot overflow.
    if (bytes > allowed - std::min(allowed, expanded_total_)) return false;
    expanded_total_ += bytes;
    return true;
}

std::uint64_t FbxFileCodec::InflationLeft() const {
    // The smaller of the size-based allowance and the fixed cap applies. With the default limits
    // the cap of 2^34 takes over for files above 66,060,288 bytes, where 256 per byte plus the
    // floor of 2^28 reaches it.
    const std::uint64_t allowed = std::min(
        FileAllowance(file_size_, limits_.inflated_bytes_per_file_byte,
                      limits_.inflated_floor_bytes),
        static_cast<std::uint64_t>(std::max<std::int64_t>(limits_.max_total_inflated_bytes, 0)));
    // This method only reports; the code that inflates has to add to inflated_total_ for the
    // allowance to shrink.
    const auto used = static_cast<std::uint64_t>(inflated_total_);
    return allowed - std::min(allowed, used);
}

// ---------------------------------------------------------------------------
// Header

bool FbxFileCodec::ReadFileHeader(bool strict, bool check_crc, bool open_first_section,
                                  FbxFileHeaderRecord* header) {
    // Clears the marks so that a record used for an earlier file does not claim values this one
    // lacks. The other members keep their old contents.
    if (header != nullptr) {
        header->render_resolution.present = false;
        header->time_stamp_present = false;
    }
    // The size feeds both allowances and is handed to the header extension's block, so it must be
    // known before either is used.
    file_size_ = FileSize();
    inflated_total_ = 0;
    expanded_total_ = 0;
    damaged_ = false;
    // A probe that fails puts the position back, so the ASCII probe starts at the same byte. On
    // success the binary probe leaves the stream after the 27-byte header, while the ASCII one
    // leaves it at the start of the text.
    if (ReadBinaryMagic()) {
        binary_ = true;
    } else if (ReadAsciiHeaderComment()) {
        binary_ = false;
    } else if (strict) {
        Report(1, "File is corrupted %s", message_path_.Text());
        return false;
    } else {
        file_version_ = 1000;
        binary_ = false;
    }
    version2_ = file_version_ >= 2000;

    std::uint64_t position = static_cast<std::uint64_t>(stream_->Tell());
    if (!ReadHeaderExtension(&position, header)) return false;
    if (!stream_->Seek(static_cast<std::int64_t>(position), FbxDiskFile::kFromStart)) {
        ReportCorrupted();
        return false;
    }

    int major, minor, revision;
    SplitFileVersion(file_version_, &major, &minor, &revision);
    // Checked after the header extension, because its FBXVersion field may have replaced the
    // version from the magic or comment.
    if (major > 7 || (major == 7 && !fbx7_mode_)) {
        char text[128];
        std::snprintf(text, sizeof text, "FBX file version %d.%d.%d is not supported in this product",
                      major, minor, revision);
        Report(6, "%s", text);
        // Leaves the refused version as the single entry of the table in place of any earlier
        // contents.
        section_versions_.Release();
        section_versions_.Append(file_version_);
        return false;
    }

    if (encrypted_) {
        if (check_crc && !CheckCrc()) return false;
        unsigned char key[16];
        if (!ReadKeyBlock(key)) {
            ReportCorrupted();
            return false;
        }
        // The key block has just been read, so this is the first enciphered byte. If the header
        // extension ends at 1000, the block fills 1000 to 1159 and the base is 1160.
        const std::int64_t base = stream_->Tell();
        auto* cipher = FbxNew<FbxCipherFile>(key, base, stream_, FbxWrappedFile::kReading, true);
        if (cipher == nullptr) {
            ReportNoMemory();
            return false;
        }
        // From here on, reads through stream_ are deciphered, including those that build the
        // section table. base_file_ still gives the stored bytes.
        stream_ = cipher;
    }

    const bool built = binary_ ? BuildSectionTable() : BuildAsciiSectionTable();
    if (!built) return false;
    // Without open_first_section just the table is built, and the caller has to open a section
    // before reading fields.
    return open_first_section ? OpenSection(0) : true;
}

bool FbxFileCodec::ReadBinaryMagic() {
    if (stream_ == nullptr || !stream_->IsOpened()) return false;
    const std::int64_t start = stream_->Tell();
    unsigned char bytes[kBinaryHeaderSize];
    if (stream_->Read(bytes, kBinaryHeaderSize) != kBinaryHeaderSize ||
        (std::memcmp(bytes, kBinaryMagic, 21) != 0 &&
         std::memcmp(bytes, kBinaryMagicAlternate, 21) != 0)) {
        (void)stream_->Seek(start, FbxDiskFile::kFromStart);
        return false;
    }
    FbxByteCursor cursor(bytes, sizeof bytes, bytes[22] != 0);
    cursor.Skip(23);
    byte_swap_ = bytes[22] != 0;
    const std::uint32_t version = cursor.ReadU32();
    // Clamped so that a huge number stays positive as an int and is caught by the check for major
    // versions above 7.
    file_version_ = version > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(version);
    // Record headers widen to 64-bit numbers from version 7500 on.
    wide_headers_ = version >= 7500;
    return true;
}

bool FbxFileCodec::ReadAsciiHeaderComment() {
    if (stream_ == nullptr || !stream_->IsOpened()) return false;
    const std::int64_t start = stream_->Tell();
    char line[64];
    std::size_t length = stream_->Read(line, 63);
    // Goes back straight away, so the position is unchanged whichever way the method returns from
    // here on.
    if (!stream_->Seek(start, FbxDiskFile::kFromStart) || length == 0) return false;
    // Cuts the text after its first line, so the scans cannot take missing words from the next
    // one. At most 63 bytes were read, which leaves room for the terminator.
    for (std::size_t i = 0; i < length; ++i) {
        if (line[i] == '\n') {
            length = i + 1;
            break;
        }
    }
    line[length] = '\0';

    char first = 0, separator1 = 0, separator2 = '.';
    char word[64], word2[64], word3[64];
    int major = 0, minor = 0, revision = 0;
    bool short_form = false;
    // The long form has nine parts: "; FBX 7.4.0 project file" gives ';', "FBX", 7, '.', 4, '.',
    // 0, "project" and "file". The widths of 63 match the 64-byte buffers.
    if (std::sscanf(line, "%c %63s %d%c%d%c%d %63s %63s", &first, word, &major, &separator1,
                    &minor, &separator2, &revision, word2, word3) != 9) {
        // The failed scan may have changed this: in "; Filmbox 4.5 project file" it stores the
        // blank after the 5 here. Without the reset, the separator test below would refuse the
        // short form.
        separator2 = '.';
        revision = 0;
        if (std::sscanf(line, "%c %63s %d%c%d %63s %63s", &first, word, &major, &separator1,
                        &minor, word2, word3) != 7) {
            return false;
        }
        short_form = true;
    }
    // Folds just the letters A to Z, so the result does not depend on the locale. Texts of
    // different length are unequal, since both must end together.
    auto equals_no_case = [](const char* a, const char* b) {
        for (; *a != '\0' && *b != '\0'; ++a, ++b) {
            const int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
            const int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
            if (ca != cb) return false;
        }
        return *a == *b;
    };
    if (first != ';' || separator1 != '.' || separator2 != '.' ||
        !equals_no_case(word2, "project") || !equals_no_case(word3, "file")) {
        return false;
    }
    // These short versions do not follow the formula below: 4.5 gives 4050 here, where the formula
    // would give 4500. A pair not in the table falls through to the formula.
    if (short_form && std::strcmp(word, "Filmbox") == 0) {
        struct Old {
            int major, minor, version;
        };
        static constexpr Old kOld[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                       {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
        for (const Old& old : kOld) {
            if (old.major == major && old.minor == minor) {
                file_version_ = old.version;
                return true;
            }
        }
    }
    // Computed wide: a comment may hold any number, and one beyond the
    // version range is refused later as an unsupported version.
    long long version = static_cast<long long>(major) * 1000 + (minor % 10) * 100 + revision % 100;
    // An ordinary comment is far inside the bounds: 7.4.0 gives 7000 + 400 + 0 = 7400. Just the
    // last digit of the minor number and the last two of the revision count, so 7.12.0 gives 7200.
    if (version > 0x7FFFFFFF) version = 0x7FFFFFFF;
    if (version < -0x7FFFFFFF) version = -0x7FFFFFFF;
    file_version_ = static_cast<int>(version);
    return true;
}

bool FbxFileCodec::ReadHeaderExtension(std::uint64_t* position, FbxFileHeaderRecord* header) {
    auto* block = FbxNew<FbxFieldBlock>(stream_, *position, file_size_, binary_, byte_swap_,
                                        wide_headers_, nullptr);
    if (block == nullptr) {
        ReportNoMemory();
        return false;
    }
    std::uint64_t after = *position;
    // The extension is optional: without it the method succeeds and leaves the position and
    // version as they were.
    if (!block->OpenFirstSubBlock("FBXHeaderExtension", &after)) {
        FbxDelete(block);
        return true;
    }
    // A binary file continues after the extension record. For ASCII the position stays put, so the
    // section table is built from the start of the text.
    if (binary_) *position = after;
    if (!block->Parse()) {
        FbxDelete(block);
        ReportCorrupted();
        return false;
    }
    // The field reads below work on current_block_, so the local block is lent to them. It is
    // still owned here and must be unhooked before it is deleted.
    current_block_ = block;
    bool result = true;
    const int header_version = ReadIntField("FBXHeaderVersion", 0);
    // Some files of version 3000 name no version here: theirs stands.
    file_version_ = ReadIntField("FBXVersion", file_version_);
    if (header != nullptr) header->fbx_version = file_version_;
    if (binary_) {
        // Type 1 leads ReadFileHeader to stack the cipher and 0 means plain. Another type makes
        // the result false, but the remaining fields are still read into the record.
        const int encryption = ReadIntField("EncryptionType", 0);
        if (encryption == 1) {
            encrypted_ = true;
        } else if (encryption != 0) {
            Report(1, "Encryption type is not supported", nullptr);
            result = false;
        }
    }
    // Each group needs a newer header version: 1001 for the camera, 1002 for the time stamp and
    // creator, 1003 for the flags. A header of version 1002 therefore fills all but the flags.
    if (header != nullptr && header_version > 1000 && BeginField("CurrentCameraResolution")) {
        if (BeginBlock()) {
            FbxCameraResolutionRecord& resolution = header->render_resolution;
            resolution.camera_name = ReadStringField("CameraName", "");
            resolution.resolution_mode = ReadStringField("CameraResolutionMode", "");
            resolution.width = ReadDoubleField("CameraResolutionW", 0.0);
            resolution.height = ReadDoubleField("CameraResolutionH", 0.0);
            resolution.present = true;
        }
        EndBlock();
        EndField();
    }
    if (header != nullptr && header_version > 1001) {
        if (BeginField("CreationTimeStamp")) {
            // The stamp is marked present only if its block opens and its own version is at least
            // 1000; otherwise the record's date members are left alone.
            if (BeginBlock() && ReadIntField("Version", 0) > 999) {
                FbxLocalTimeStamp& stamp = header->creation_time_stamp;
                header->time_stamp_present = true;
                stamp.year = ReadIntField("Year", 0);
                stamp.month = ReadIntField("Month", 0);
                stamp.day = ReadIntField("Day", 0);
                stamp.hour = ReadIntField("Hour", 0);
                stamp.minute = ReadIntField("Minute", 0);
                stamp.second = ReadIntField("Second", 0);
                stamp.millisecond = ReadIntField("Millisecond", 0);
            }
            EndBlock();
            EndField();
        }
        header->creator = ReadStringField("Creator", "");
    }
    if (header != nullptr && header_version > 1002 && BeginField("OtherFlags")) {
        if (BeginBlock()) {
            // Just the value 1 sets a flag; a missing field reads as 0 and clears it.
            header->ple_flag = ReadIntField("FlagPLE", 0) == 1;
            header->plugin_flag = ReadIntField("FlagIOPlugin", 0) == 1;
        }
        EndBlock();
        EndField();
    }
    // A nested block that failed to parse has reported the damage.
    if (damaged_) result = false;
    // Runs while the extension is still the current block, so the record can read further fields
    // of it through the codec. It is skipped once something has failed, and its own false result
    // fails the open.
    if (result && header != nullptr) result = header->AfterRead(*this);
    current_block_ = nullptr;
    FbxDelete(block);
    return result;
}

// ---------------------------------------------------------------------------
// Protection

bool FbxFileCodec::ReadKeyBlock(unsigned char key[16]) {
    unsigned char block[kKeyBlockSize];
    // Reads at the current position of stream_, so it has to run before the cipher replaces that
    // layer. A short read leaves the key unset.
    if (stream_->Read(block, kKeyBlockSize) != kKeyBlockSize) return false;
    std::memcpy(key, block + 38, 16);
    return true;
}

bool FbxFileCodec::CheckCrc() {
    // True also means that the check does not apply: it covers enciphered binary files that are
    // open and not of kind kCreated.
    if (open_kind_ == kCreated || base_file_ == nullptr || !base_file_->IsOpened() || !binary_ ||
        !encrypted_) {
        return true;
    }
    // A temporary layer over the base file that does not own it (the last argument), so the base
    // file outlives it. A mismatch is reported with code 1 and does not set damaged_.
    FbxCrcFile crc(0, base_file_, FbxWrappedFile::kReading, false);
    if (!crc.IsValid()) {
        Report(1, "CRC check failed", nullptr);
        return false;
    }
    return true;
}

}  // namespace rezida
