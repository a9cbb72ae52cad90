// The FBX codec: opens a binary or ASCII FBX file, checks its header, header
// extension, section footers and file identity, stacks the cipher layer for
// an enciphered file, and serves the fields, values and arrays of the open
// section block by block. Reads never fail loudly: a missing field or a value
// of another type gives the read's default; a damaged file is reported once,
// with status code 7, and reads nothing beyond its own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/codec/array_compressor.h"
#include "fileio/codec/field_block.h"
#include "fileio/codec/file_header_record.h"
#include "fileio/codec/number_text.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/pair_table.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "platform/printf_format.h"

namespace rezida {

class FbxCallerStream;
class FbxDiskFile;
class FbxEmbeddedFileStore;
class FbxTemporaryFolders;
class FbxFileWriter;
class FbxResult;
class FbxWrappedFile;

// Bounds on what a file may make the codec do. Files within them read as
// the format says; a file that needs more is refused as damaged.
struct FbxCodecLimits {
    int max_depth = 128;                                 // nested blocks entered at once
    std::int64_t max_array_elements = 1LL << 28;         // elements of one array
    std::int64_t max_array_bytes = 1LL << 30;            // decoded bytes of one array
    std::int64_t max_total_inflated_bytes = 1LL << 34;   // inflated bytes per open file
    // Bytes the compressed arrays of a file may inflate to in all: this many
    // per byte of the file, plus a floor any file may use. Real files
    // inflate to a few times their size; deflate allows a thousandfold, so
    // without this a 1 MB file could ask for gigabytes. An array past it is
    // refused as damaged before anything is allocated for it.
    std::int64_t inflated_bytes_per_file_byte = 256;
    std::int64_t inflated_floor_bytes = 1LL << 28;
    int max_sections = 4096;                             // sections of one file
    // Bytes a read may make as copies of what the file holds once (shapes
    // expanded into whole point sets of their base): this many per byte of
    // the file, plus a floor any file may use. A real rig's shapes hold
    // their own offsets, so their copies stay well within it; empty shape
    // records on a large (or compressed) base do not.
    std::int64_t expansion_bytes_per_file_byte = 64;
    std::int64_t expansion_floor_bytes = 1LL << 25;
};

class FbxFileCodec {
public:
    // Open kinds.
    enum { kReadOnly = 0, kCreated = 1, kUpdate = 2 };

    explicit FbxFileCodec(FbxResult* status);
    virtual ~FbxFileCodec();
    FbxFileCodec(const FbxFileCodec&) = delete;
    FbxFileCodec& operator=(const FbxFileCodec&) = delete;

    // --- Opening (each ends in the header read; false with the status set) ---
    // A file by path, or the project file of the ".fbd" folder beside it.
    bool OpenFileForRead(const char* path, void* owner = nullptr, bool check_crc = false,
                         bool open_first_section = true, FbxFileHeaderRecord* header = nullptr);
    // A file by path; a file without a header reads as ASCII of version 1000.
    bool OpenFileBufferedForRead(const char* path, void* owner = nullptr, bool check_crc = false,
                                 bool open_first_section = true,
                                 FbxFileHeaderRecord* header = nullptr);
    // A caller's open file, read in place and never owned.
    bool OpenDiskFileForRead(FbxDiskFile* file, void* owner = nullptr, bool check_crc = false,
                             bool open_first_section = true,
                             FbxFileHeaderRecord* header = nullptr);
    bool OpenStreamForRead(FbxCallerStream* stream, void* stream_data, void* owner = nullptr,
                           bool check_crc = false, bool open_first_section = true,
                           FbxFileHeaderRecord* header = nullptr);
    // A caller's block of memory, which must outlive the open file.
    bool OpenMemoryForRead(const void* memory, std::size_t size, void* owner = nullptr,
                           bool check_crc = false, bool open_first_section = true,
                           FbxFileHeaderRecord* header = nullptr);
    // Finishes and closes the open file, then resets. A file held in memory
    // hands its block and length out through `memory_out` and `size_out` when
    // given. False only when a file being written did not reach its end
    // whole: a file cut short is never reported as written.
    bool Close(void** memory_out = nullptr, std::size_t* size_out = nullptr);
    void Reset();

    // --- State ---
    bool IsBinary() const { return binary_; }
    bool IsByteSwapped() const { return byte_swap_; }
    bool IsEncrypted() const { return encrypted_; }
    bool IsVersion2OrLater() const { return version2_; }
    void SetVersion2OrLater(bool on) { version2_ = on; }
    int FileVersion() const { return file_version_; }
    bool IsOldLayout() const { return old_layout_; }
    void SetOldLayout(bool on) { old_layout_ = on; }
    int CacheSize() const { return cache_size_; }
    void SetCacheSize(int kilobytes) { cache_size_ = kilobytes; }
    // The manager's store of project folders, handed in by a reader for the
    // time it reads a document; not owned, and kept across resets.
    FbxEmbeddedFileStore* EmbeddedFileStore() const { return embedded_file_store_; }
    void SetEmbeddedFileStore(FbxEmbeddedFileStore* store) { embedded_file_store_ = store; }
    // The manager's temporary media folders, handed in by the reader that
    // made the codec: a file read again reuses its folder, and the manager
    // removes them all when it goes. Not owned; kept across resets. Null:
    // every file without a usable media folder beside it gets a new one that
    // nothing removes.
    FbxTemporaryFolders* TemporaryFolders() const { return temporary_folders_; }
    void SetTemporaryFolders(FbxTemporaryFolders* folders) { temporary_folders_ = folders; }
    bool IsFbx7Mode() const { return fbx7_mode_; }
    void SetFbx7Mode(bool on);
    // Compression of the arrays a writer writes (FBX 7 mode only).
    bool CompressesArrays() const { return fbx7_mode_ && compress_arrays_; }
    void SetCompressArrays(bool on) { compress_arrays_ = on; }
    int CompressMinSize() const { return compress_min_size_; }
    void SetCompressMinSize(int bytes) { compress_min_size_ = bytes; }
    int CompressLevel() const { return compress_level_; }
    void SetCompressLevel(int level) { compress_level_ = level; }
    // The media folder: a folder handed over by the importer becomes it.
    const char* EntryName() const { return media_folder_.Text(); }
    void SetEntryName(const char* folder);
    bool HasExtractedMedia() const { return extracting_media_; }
    void* Owner() const { return owner_; }
    FbxFileWriter* Writer() const { return writer_; }
    bool IsWriting() const { return writing_ != 0; }
    bool IsPasswordLocked() const { return password_locked_; }
    const char* FileName() const { return file_name_.Text(); }
    int OpenKind() const { return open_kind_; }
    // The path messages name the file by (the one actually opened).
    const char* MessagePath() const { return message_path_.Text(); }
    const FbxLocalTimeStamp& CreationTime() const { return creation_time_; }
    FbxCodecLimits& Limits() { return limits_; }
    FbxResult* Status() const { return status_; }
    // True once damage was found in the open file (and reported with code 7).
    bool DamageFound() const { return damaged_; }
    // Takes `bytes` from what the open file may still make as copies (see
    // FbxCodecLimits); false, taking nothing, when they do not fit.
    bool TakeExpansionBytes(std::uint64_t bytes);
    // Bytes the open file's compressed arrays may still inflate to.
    std::uint64_t InflationLeft() const;

    // --- Header ---
    bool ReadFileHeader(bool strict, bool check_crc, bool open_first_section,
                        FbxFileHeaderRecord* header);
    bool ReadBinaryMagic();
    bool ReadAsciiHeaderComment();
    bool ReadHeaderExtension(std::uint64_t* position, FbxFileHeaderRecord* header);

    // --- Sections and identity ---
    bool BuildSectionTable();
    bool BuildAsciiSectionTable();
    bool ReadSectionFooter(std::uint64_t end, std::uint64_t* start, int* version);
    bool OpenSection(int index);
    bool OpenFirstSection() { return OpenSection(0); }
    bool OpenNextSection(int index) { return OpenSection(index + 1); }
    void CloseSection();
    void ResetSectionState();
    int CurrentSectionIndex() const { return current_section_; }
    int LastSectionIndex() const;
    int SectionVersion(int index) const;
    int CurrentSectionVersion() const;
    bool CheckFileIdentity();
    void ComputeIdentityBlock(unsigned char out[16]) const;
    bool MatchIdentityBlock(const unsigned char block[16], const unsigned char value[16]) const;
    int PeekIdentityBlock(unsigned char out[16]);
    FbxCharString CreationTimeText() const;
    void ParseCreationTime(const char* text);
    FbxCharString IdentityKeyText() const;
    void IdentityValue(unsigned char out[16]) const;
    FbxTimeValue ReadTimeField(const char* name);

    static void ScrambleIdentity(const unsigned char in[16], const unsigned char key[16],
                                 unsigned char out[16]);
    static void UnscrambleIdentity(const unsigned char in[16], const unsigned char key[16],
                                   unsigned char out[16]);

    // --- Protection ---
    bool UnlockWithPassword(const char* text);
    void ReadPasswordRecord();
    // The password chains; they share the identity seed and cycle through a
    // 5-character key text. Files of another writer unlock only with the key
    // that writer uses, so the key is a setting (kept across files).
    static constexpr int kPasswordKeyLength = 5;
    static constexpr char kDefaultPasswordKey[kPasswordKeyLength + 1] = "Kp9x2";
    // False (the key unchanged) unless `key` holds exactly 5 characters.
    bool SetPasswordKey(const char* key);
    const char* PasswordKey() const { return password_key_; }
    FbxCharString ScramblePassword(const char* text) const;
    FbxCharString UnscramblePassword(const char* text) const;
    bool ReadKeyBlock(unsigned char key[16]);
    bool CheckCrc();

    // --- Field selection ---
    void RewindFields();
    int FieldCount() const;
    int FieldInstanceCount(const char* name) const;
    const char* FieldNameAt(int index) const;
    // The position of the named field in the current block (names match
    // as BeginField matches them), for BeginFieldAt; -1 when absent.
    int FieldIndex(const char* name) const;
    bool BeginField(const char* name);
    bool BeginFieldInstance(const char* name, int instance);
    bool BeginFieldAt(int field, int instance);
    void EndField();
    bool FieldHasBlock() const;
    // Enters the current field's sub-block. A block that is refused as
    // damaged or too deep becomes the current one all the same (reported with
    // code 7), so that the caller's EndBlock returns to the field's block.
    bool BeginBlock();
    // BeginBlock, except that on false the current block is always the one
    // the field belongs to: a refused block is left again at once.
    bool EnterBlock();
    // EnterBlock; a field without a sub-block is entered as an empty one
    // (leave it with EndBlock like any other).
    bool EnterBlockOrEmpty();
    void EndBlock();
    int ValueCount() const;
    int RemainingValueCount() const;
    char NextValueType() const;

    // --- Values ---
    char ReadNextByte();
    std::int8_t ReadNextSByte();
    std::uint8_t ReadNextUByte();
    std::int16_t ReadNextShort();
    std::uint16_t ReadNextUShort();
    std::int32_t ReadNextInt();
    std::uint32_t ReadNextUInt();
    bool ReadNextBool();
    std::int64_t ReadNextInt64();
    std::uint64_t ReadNextUInt64();
    float ReadNextFloat();
    double ReadNextDouble();
    void ReadNextFloats(float* out, int n);
    void ReadNextFloat3(float out[3]) { ReadNextFloats(out, 3); }
    void ReadNextFloat4(float out[4]) { ReadNextFloats(out, 4); }
    void ReadNextDoubles(double* out, int n);
    void ReadNextDouble3(double out[3]) { ReadNextDoubles(out, 3); }
    void ReadNextDouble4(double out[4]) { ReadNextDoubles(out, 4); }
    const char* ReadNextString();
    const char* ReadNextText() { return ReadNextString(); }
    const void* ReadNextBytes(int* size);
    FbxTimeValue ReadNextTime();
    FbxTimeRange ReadNextTimeRange();

    char ReadBoolField(const char* name, char default_value);
    int ReadIntField(const char* name, int default_value);
    bool ReadIntFlagField(const char* name, bool default_value);
    std::int64_t ReadInt64Field(const char* name, std::int64_t default_value);
    std::int8_t ReadSByteField(const char* name, std::int8_t default_value);
    std::uint8_t ReadUByteField(const char* name, std::uint8_t default_value);
    std::int16_t ReadShortField(const char* name, std::int16_t default_value);
    std::uint16_t ReadUShortField(const char* name, std::uint16_t default_value);
    std::uint32_t ReadUIntField(const char* name, std::uint32_t default_value);
    std::uint64_t ReadUInt64Field(const char* name, std::uint64_t default_value);
    float ReadFloatField(const char* name, float default_value);
    double ReadDoubleField(const char* name, double default_value);
    const char* ReadStringField(const char* name, const char* default_value);
    const char* ReadTextField(const char* name, const char* default_value) {
        return ReadStringField(name, default_value);
    }
    void ReadFloatsField(const char* name, float* out, const float* defaults, int n);
    void ReadFloat3Field(const char* name, float out[3], const float* defaults) {
        ReadFloatsField(name, out, defaults, 3);
    }
    void ReadFloat4Field(const char* name, float out[4], const float* defaults) {
        ReadFloatsField(name, out, defaults, 4);
    }
    void ReadDoublesField(const char* name, double* out, const double* defaults, int n);
    void ReadDouble3Field(const char* name, double out[3], const double* defaults) {
        ReadDoublesField(name, out, defaults, 3);
    }
    void ReadDouble4Field(const char* name, double out[4], const double* defaults) {
        ReadDoublesField(name, out, defaults, 4);
    }
    const void* ReadBytesField(const char* name, int* size);
    FbxTimeRange ReadTimeRangeField(const char* name);

    // --- Embedded files and the folders of the open file ---
    // Writes the byte values of the current field instance into a file of the
    // media folder (or of `folder` when not empty), once per file name: the
    // content met again under a name already extracted is not written again.
    // Only the plain file name of `file_name` is used, and a name that cannot
    // be one (PlainFileName) is refused, so nothing is written outside that
    // folder. The content goes to a new file first, which then replaces any
    // file of that name whole. On success `file_name` becomes the file
    // written (or extracted before) and `relative_name` that path relative to
    // the open file's folder; a failure leaves a status.
    virtual bool ExtractEmbeddedFile(FbxCharString& file_name, FbxCharString& relative_name,
                                     const char* folder, bool* written = nullptr);
    // folder + name, or folder + n + "/" + name for the first n from 1 that
    // was not extracted yet (that folder created when asked).
    void UniqueMediaPath(const char* folder, const char* name, FbxCharString* path, bool create);
    // The folder named like the file with `suffix` in place of its extension
    // and a trailing separator: when it exists, or was created on request.
    FbxCharString FolderBesideFile(bool create, const char* suffix);
    FbxCharString ProjectFolder(bool create) { return FolderBesideFile(create, ".fbd"); }
    // The media folder, chosen once per open file when `create` is set and
    // none was chosen or handed over yet: a folder the embedded media store
    // (or `base_folder`) provides, else the ".fbm" folder beside the file,
    // else a new private temporary folder. Empty without `create` until then.
    FbxCharString MediaFolderPath(bool create, const char* base_folder = nullptr);
    // The store's choice of the media folder (see MediaFolderPath); false
    // when no candidate could be taken.
    bool MediaFolderFromStore(const FbxEmbeddedFileStore& store, const char* base_folder);
    // The folder "templates" under the media folder with one folder per part
    // of the name before its last '.' ("shading.phong.xml": templates/shading/
    // phong), created; empty when a part is no plain folder name.
    FbxCharString TemplatesFolderPath(const char* name, bool create);
    // Paths against the open file's folder; each is valid until the next of
    // these calls. An absolute name is returned as given.
    const char* AbsolutePathInFileFolder(const char* name);
    const char* AbsoluteMediaPathInFileFolder(const char* name);
    const char* RelativeToFileFolder(const char* path);
    const char* FolderRelativeToFileFolder(const char* path);
    // The folder of the open file (empty for memory and streams).
    const FbxCharString& FileFolder() const { return folder_; }
    static FbxCharString EnsureTrailingSeparator(const char* path);
    // The zlib (Adler-32) checksum of the text in upper-case hexadecimal.
    static FbxCharString PathHashText(const char* text);
    // A name taken from a file reduced to the file name it ends with; false
    // for one that is empty, "." or "..", holds ':' or a control character,
    // or names a device ("CON", "nul.png", "COM1" ...).
    static bool PlainFileName(const char* name, FbxCharString& plain);
    // A folder below the media folder that names from a file choose: made
    // when missing; false when it is not a folder itself (a link to one
    // included), so nothing is written through a link found there.
    static bool MakeMediaSubfolder(const char* path);

    // --- Saving under a temporary name, for writers ---
    // The target with ".fbx" added unless that is its extension, then ".tmp"
    // in place of it.
    static FbxCharString TemporaryFileName(const char* target);
    // Puts the temporary file of the target in the target's place with one
    // rename, so that the old file stays whole when that fails; a read-only
    // target is refused. Messages go into the buffer (size 0 means 260).
    static bool CommitTemporaryFile(const char* target, char* message, int size);

    // --- Arrays: the count through `count`, never a null pointer ---
    const bool* ReadNextBoolArray(int* count);
    const std::int8_t* ReadNextCharArray(int* count);
    const std::uint8_t* ReadNextByteArray(int* count);
    const std::int16_t* ReadNextShortArray(int* count);
    const std::uint16_t* ReadNextUShortArray(int* count);
    const std::int32_t* ReadNextIntArray(int* count);
    const std::uint32_t* ReadNextUIntArray(int* count);
    const std::int64_t* ReadNextInt64Array(int* count);
    const std::uint64_t* ReadNextUInt64Array(int* count);
    const float* ReadNextFloatArray(int* count);
    const double* ReadNextDoubleArray(int* count);
    // The field instance being read, for ReleaseArray: taken before the
    // array read, it names the instance whose buffer holds the elements.
    FbxFieldInstance* ArrayInstance() const { return CurrentInstance(); }
    // A reader that has copied an array's elements frees them before the
    // block is left, so that a block of large arrays holds one at a time.
    // Nothing happens unless `instance` belongs to the current block and
    // still holds `elements`: the elements of a later read stay.
    void ReleaseArray(FbxFieldInstance* instance, const void* elements);
    // The same for the elements just read from the current instance, once
    // copied or refused: a reader holds no array it is done with.
    void ReleaseFieldArray(const void* elements) { ReleaseArray(CurrentInstance(), elements); }
    // Arrays read straight into a buffer the reader owns, so that large
    // arrays are decoded where they are kept and never held twice. The count
    // is that of the next value when it is a binary array of the kind that
    // passes every check made before an array is allocated; -1 otherwise (no
    // such array, ASCII text, or damage that the ReadNext...Array read then
    // reports). The read takes exactly that count into `out`; false when the
    // data is damaged, reported as ReadNext...Array reports it, `out` then
    // partly written.
    int NextDirectDoubleArrayCount();
    int NextDirectIntArrayCount();
    bool ReadNextDoubleArrayInto(double* out, int count);
    bool ReadNextIntArrayInto(std::int32_t* out, int count);

    // ===================================================================
    // Writing. The first failure is reported in the status and stops every
    // later write of the file; Close then returns false, so a file cut short
    // is never reported as written.

    // --- Creating (nothing is written yet; BeginWrite writes the header) ---
    // The version is normalised (NearestWriteVersion); the file is enciphered
    // only when binary and encrypted are both set. `writer` (or null) is the
    // writer making the file; the header extension tells readers when it is
    // not one of the built-in writers.
    // A file by path: ".fbx" is appended unless the extension is "fbx" or
    // "tmp"; an existing file of that name and the ".fbd" project folder
    // beside it are deleted first.
    bool CreateFileForWrite(const char* path, FbxFileWriter* writer, int version, bool binary,
                            bool encrypted);
    bool CreateStreamForWrite(FbxCallerStream* stream, void* stream_data, FbxFileWriter* writer,
                              int version, bool binary, bool encrypted);
    // The same, then the header, header extension and the start of the body;
    // the record's version is used (7400 without a record).
    bool CreateFileWithHeader(const char* path, FbxFileWriter* writer, bool binary, bool encrypted,
                              const FbxFileHeaderRecord* header);
    bool CreateStreamWithHeader(FbxCallerStream* stream, void* stream_data, FbxFileWriter* writer,
                                bool binary, bool encrypted, const FbxFileHeaderRecord* header);
    // A caller's block of memory, written in place while the file fits in it;
    // a longer file moves to a block from the memory hooks. Close hands out
    // the block the file ends in; the caller's own block stays the caller's.
    // The record's version is normalised and written back into it.
    bool CreateMemoryForWrite(void* memory, std::size_t size, FbxFileWriter* writer, bool binary,
                              bool encrypted, FbxFileHeaderRecord* header);
    // The path exactly as given (no extension rule, nothing deleted), keeping
    // the creation time the codec holds.
    bool CreatePathForWrite(const char* path, FbxFileWriter* writer, bool binary, bool encrypted,
                            FbxFileHeaderRecord* header);
    // 5800, 6100 and 7100 to 7700 are kept; 7000 and 7099 give 7100; anything
    // else gives 7400. From 7500 on, binary record headers are 64-bit.
    static int NearestWriteVersion(int version);
    // Binary files created from here on are written big-endian (kept across
    // files; off by default). A file opened for update keeps its own order.
    void SetWriteBigEndian(bool on) { write_big_endian_ = on; }
    bool WritesBigEndian() const { return write_big_endian_; }
    // The largest raw value one field may hold in the file being written.
    int MaxRawSize() const;

    // --- Header, header extension and body ---
    bool BeginWrite();
    void WriteBinaryMagic();
    void WriteAsciiHeaderComment();
    void BeginHeaderExtension();
    void WriteHeaderExtensionFields(const FbxFileHeaderRecord* header);
    void EndHeaderExtension();
    void WriteHeaderExtension(const FbxFileHeaderRecord* header);
    // True when the writer of the file is not one the format registry of its
    // manager lists as built-in ("OtherFlags" then says so).
    bool WrittenByPlugIn() const;
    bool WriteHeaderAndBeginBody(const FbxFileHeaderRecord* header);

    // --- Sections (binary files close each with a null record, identity
    // block, padding and footer) ---
    bool BeginBody();
    bool BeginWriteSection(bool replace_last);
    bool WriteIdentityFields();
    bool WriteIdentityAndFooter();
    bool WriteSectionFooter(std::uint64_t section_start, int version);
    bool WritePasswordRecord(const char* password);
    // Writes a key block of random bytes from the system's secure source at
    // the current position and hands out the cipher key it carries (in the
    // clear, as the format stores it).
    bool WriteKeyBlock(unsigned char key[16]);

    // --- Fields and blocks ---
    void BeginWriteField(const char* name);
    void EndWriteField();
    void BeginWriteBlock();
    void EndWriteBlock();
    void EndWriteBlockAndField();
    void WriteObjectHeader(const char* name, const char* text, const char* type);
    void WriteComment(const char* text);
    void WriteTabs(int n);

    // --- Values of the open field ---
    void WriteCharValue(char value);
    void WriteSByteValue(std::int8_t value);
    void WriteUByteValue(std::uint8_t value);
    void WriteShortValue(std::int16_t value);
    void WriteUShortValue(std::uint16_t value);
    void WriteIntValue(std::int32_t value);
    void WriteUIntValue(std::uint32_t value);
    void WriteBoolValue(bool value);
    void WriteInt64Value(std::int64_t value);
    void WriteUInt64Value(std::uint64_t value);
    void WriteFloatValue(float value);
    void WriteDoubleValue(double value);
    void WriteStringValue(const char* text);
    void WriteStringValue(const FbxCharString& text) { WriteStringValue(text.Text()); }
    void WriteFloatValues(const float* values, int n);
    void WriteFloat3Values(const float values[3]) { WriteFloatValues(values, 3); }
    void WriteFloat4Values(const float values[4]) { WriteFloatValues(values, 4); }
    void WriteDoubleValues(const double* values, int n);
    void WriteDouble3Values(const double values[3]) { WriteDoubleValues(values, 3); }
    void WriteDouble4Values(const double values[4]) { WriteDoubleValues(values, 4); }
    // Ticks in a section of version 2001 or later, else seconds, as
    // ReadNextTime reads them back.
    void WriteTimeValue(FbxTimeValue time);
    void WriteTimeRangeValues(const FbxTimeRange& range);
    void WriteRawValue(const void* bytes, int size);
    // The content of the file at `path` (or at `second_path` when that one
    // does not open) as one raw value, written once per file: a path already
    // written or extracted writes nothing and succeeds. False for a folder, a
    // file that opens under neither path, or one that cannot be copied whole.
    bool WriteEmbeddedFileValue(const char* path, const char* second_path);

    // --- Whole fields: begin, one value, end ---
    void WriteCharField(const char* name, char value);
    void WriteSByteField(const char* name, std::int8_t value);
    void WriteUByteField(const char* name, std::uint8_t value);
    void WriteShortField(const char* name, std::int16_t value);
    void WriteUShortField(const char* name, std::uint16_t value);
    void WriteIntField(const char* name, std::int32_t value);
    void WriteUIntField(const char* name, std::uint32_t value);
    void WriteBoolField(const char* name, bool value);
    void WriteInt64Field(const char* name, std::int64_t value);
    void WriteUInt64Field(const char* name, std::uint64_t value);
    void WriteFloatField(const char* name, float value);
    void WriteDoubleField(const char* name, double value);
    void WriteStringField(const char* name, const char* text);
    void WriteStringField(const char* name, const FbxCharString& text) {
        WriteStringField(name, text.Text());
    }
    void WriteFloatsField(const char* name, const float* values, int n);
    void WriteFloat3Field(const char* name, const float values[3]) {
        WriteFloatsField(name, values, 3);
    }
    void WriteFloat4Field(const char* name, const float values[4]) {
        WriteFloatsField(name, values, 4);
    }
    void WriteDoublesField(const char* name, const double* values, int n);
    void WriteDouble3Field(const char* name, const double values[3]) {
        WriteDoublesField(name, values, 3);
    }
    void WriteDouble4Field(const char* name, const double values[4]) {
        WriteDoublesField(name, values, 4);
    }
    void WriteTimeField(const char* name, FbxTimeValue time);
    void WriteTimeRangeField(const char* name, const FbxTimeRange& range);
    void WriteRawField(const char* name, const void* bytes, int size);

    // --- Arrays: `count` tuples of `values_per_tuple` elements, the tuples
    // `stride` bytes apart (0: contiguous), as one value of the open field ---
    void WriteBoolArray(int count, const bool* data, int values_per_tuple = 1, int stride = 0);
    void WriteCharArray(int count, const std::int8_t* data, int values_per_tuple = 1,
                        int stride = 0);
    void WriteByteArray(int count, const std::uint8_t* data, int values_per_tuple = 1,
                        int stride = 0);
    void WriteShortArray(int count, const std::int16_t* data, int values_per_tuple = 1,
                         int stride = 0);
    void WriteUShortArray(int count, const std::uint16_t* data, int values_per_tuple = 1,
                          int stride = 0);
    void WriteIntArray(int count, const std::int32_t* data, int values_per_tuple = 1,
                       int stride = 0);
    void WriteUIntArray(int count, const std::uint32_t* data, int values_per_tuple = 1,
                        int stride = 0);
    void WriteInt64Array(int count, const std::int64_t* data, int values_per_tuple = 1,
                         int stride = 0);
    void WriteUInt64Array(int count, const std::uint64_t* data, int values_per_tuple = 1,
                          int stride = 0);
    void WriteFloatArray(int count, const float* data, int values_per_tuple = 1, int stride = 0);
    void WriteDoubleArray(int count, const double* data, int values_per_tuple = 1,
                          int stride = 0);

private:
    using ElementKind = FbxNumberKind;

    void ReportCorrupted();
    // Code 2: an allocation failed, so what was asked cannot be read whole.
    void ReportNoMemory();
    void Report(int code, const char* format, const char* argument);
    bool ResetWithNewStream();
    // Finishes and closes an open stream, as closing the codec does; false
    // when a file being written did not reach its end whole.
    bool FinishStream();
    void TakePathsFrom(const char* path);
    bool CommonOpenTail(bool strict, bool check_crc, bool open_first_section,
                        FbxFileHeaderRecord* header);
    std::uint64_t FileSize();

    bool IsExtractedName(const char* name);
    // Makes the candidate the media folder when it exists or can be made and,
    // with `refuse_links`, is a folder itself and not a link to one.
    bool TakeMediaFolder(const FbxCharString& candidate, bool refuse_links);
    bool UseMediaFolderUnder(const char* project);
    // A new folder only this user may enter, under the system's temporary
    // folder, named after the file's media folder and unpredictable; with a
    // table of temporary folders, the one it keeps for the file's path when
    // there is one, and a new one is kept there.
    bool TakePrivateTemporaryFolder();
    FbxFieldInstance* CurrentInstance() const;
    // The value at the cursor (advancing it): property bytes from its
    // position to the end of the list, or null without a value.
    const unsigned char* NextBinaryValue(char* letter, std::uint64_t* available);
    const char* NextAsciiValue();
    std::uint64_t ReadNextUnsigned(int width);
    // Room for a result of `bytes` bytes in the instance's scratch block,
    // which then holds nothing else; null when memory runs out.
    void* TakeScratch(FbxFieldInstance* instance, std::uint64_t bytes);
    void DropScratch(FbxFieldInstance* instance);
    const void* ReadNextArray(ElementKind kind, int* count);
    // The header of a binary array value and where its data lies.
    struct BinaryArray {
        std::uint32_t elements = 0;
        std::uint32_t length = 0;
        const unsigned char* data = nullptr;
        std::uint64_t bytes = 0;  // decoded
        bool compressed = false;
    };
    // The array's header, checked against the limits, the bytes that hold
    // it and what its data can inflate to, before anything is allocated.
    bool CheckBinaryArray(const FbxFieldInstance* instance, int index, int width, bool report,
                          BinaryArray* array);
    bool DecodeArrayData(const BinaryArray& array, char letter, int width, void* out);
    bool DecodeBinaryArray(FbxFieldInstance* instance, int index, char letter, int width,
                           int* count);
    int NextDirectArrayCount(ElementKind kind);
    bool ReadNextArrayInto(ElementKind kind, void* out, int count);
    bool DecodeAsciiArray(FbxFieldInstance* instance, const char* text, ElementKind kind,
                          int width, int* count);
    // Reads an array's elements from its block's text, a list of numbers
    // (see FbxFieldBlock::LoadNumberList), into the instance's scratch.
    FbxNumberList ReadAsciiList(FbxFieldInstance* instance, char* text, std::uint64_t length,
                                std::int64_t declared, ElementKind kind, int width, int* count);
    bool ConvertAsciiArray(FbxFieldBlock& block, FbxFieldInstance* instance,
                           std::int64_t declared, ElementKind kind, int width, int* count);

    FbxResult* status_;
    FbxCodecLimits limits_;

    FbxWrappedFile* base_file_ = nullptr;
    FbxWrappedFile* stream_ = nullptr;
    FbxFieldBlock* top_block_ = nullptr;
    FbxFieldBlock* current_block_ = nullptr;
    bool first_section_cached_ = false;
    FbxFieldBlock* cached_block_ = nullptr;
    // Parses the nested block of each ASCII array read (see DecodeAsciiArray).
    FbxFieldBlock* array_block_ = nullptr;

    FbxDynArray<std::int64_t> section_starts_;
    FbxDynArray<int> section_versions_;
    int current_section_ = -1;
    int writing_ = 0;

    bool version2_ = false;
    bool binary_ = false;
    bool byte_swap_ = false;
    bool encrypted_ = false;
    int cache_size_ = 8;
    FbxEmbeddedFileStore* embedded_file_store_ = nullptr;
    FbxTemporaryFolders* temporary_folders_ = nullptr;
    bool fbx7_mode_ = false;
    int ascii_line_width_ = 120;
    int file_version_ = 7400;
    int open_kind_ = kReadOnly;
    bool wide_headers_ = false;
    bool damaged_ = false;
    std::uint64_t file_size_ = 0;
    std::int64_t inflated_total_ = 0;
    std::uint64_t expanded_total_ = 0;

    FbxCharString folder_;
    FbxCharString full_path_;
    FbxCharString file_name_;
    FbxCharString message_path_;
    void* owner_ = nullptr;
    FbxCharString returned_path_;
    FbxCharString media_folder_;
    // Names already extracted: the file names given and the files written.
    FbxNamedPairTable<void*> extracted_media_names_{20};
    // Per name extracted more than once: the first number not yet known taken.
    FbxNamedPairTable<int> next_media_numbers_{20};
    bool extracting_media_ = false;
    bool compress_arrays_ = false;
    int compress_min_size_ = 1024;
    int compress_level_ = 3;

    FbxLocalTimeStamp creation_time_;
    bool password_locked_ = false;
    FbxCharString stored_password_;
    // Inflates the compressed arrays read, one zlib stream for the codec's
    // life, reset for each array.
    FbxArrayCompressor inflater_;
    char password_key_[kPasswordKeyLength + 1] = {};
    bool old_layout_ = false;
    // --- Writing ---
    // One open record per nesting level; its header is patched when its end
    // is known.
    struct WriteLevel {
        std::uint64_t start = 0;  // 0 when the level has no record yet
        std::uint64_t end = 0;
        std::uint64_t count = 0;   // values
        std::uint64_t length = 0;  // bytes of the property list
    };
    static constexpr int kMaxWriteLevels = 200;

    bool CanWrite() const;
    bool BeginCreate(FbxFileWriter* writer, int version, bool binary, bool encrypted);
    bool OpenCreated(bool opened);
    void WriteFailure(int code, const char* message);
    bool PutBytes(const void* data, std::uint64_t count);
    bool PutNumber(std::uint64_t value, int width);
    bool PutText(const char* text);
    bool PutRepeated(char c, int count);
    void CheckStreamError(const char* message);
    int RecordNumberWidth() const { return wide_headers_ ? 8 : 4; }
    void CloseWriteLevel(std::uint64_t end);
    void WriteNullRecord();
    bool CheckFieldOpen();
    void CountBinaryValue(std::uint64_t size);
    void WriteBinaryScalar(char letter, std::uint64_t bits, int width, bool integer);
    void WriteAsciiValue(const char* text, int length, int counted, bool wrap);
    void WriteAsciiNumber(const char* later_format, ...) REZIDA_PRINTF_FORMAT(2, 3);
    void FinishWrittenSection();
    bool FinishWriting();
    void WriteWholeTextField(const char* name, const FbxCharString& text);
    void ResetWriteCounters();
    void WriteArray(ElementKind kind, int count, const void* data, int values_per_tuple,
                    int stride);
    std::uint64_t WriteBinaryArrayData(ElementKind kind, const unsigned char* data,
                                       std::int64_t count, int values_per_tuple,
                                       std::int64_t stride, bool compress);
    void WriteAsciiArray(ElementKind kind, const unsigned char* data, std::int64_t count,
                         int values_per_tuple, std::int64_t stride);

    WriteLevel write_levels_[kMaxWriteLevels];
    int field_open_ = 0;    // 1 after BeginWriteField, + 1 per value written
    int binary_depth_ = 0;  // current level of write_levels_
    int ascii_depth_ = 0;   // open blocks (counted in both forms)
    int column_ = 0;
    int continuation_indent_ = 0;
    bool write_failed_ = false;
    bool stream_error_ = false;  // a write came up short since the last check
    bool write_big_endian_ = false;
    FbxFileWriter* writer_ = nullptr;
};

}  // namespace rezida
