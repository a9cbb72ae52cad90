// Writing fields, blocks and single values: binary records whose headers are
// patched once their end is known, or indented ASCII lines in the syntax the
// tokenizer reads back.
#include <cstdarg>
#include <cstring>
#include <memory>

#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/result.h"
#include "foundation/files/disk_file.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/base64.h"
#include "foundation/strings/path_util.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

// Characters the ASCII text writer replaces, and what replaces them; the
// tokenizer turns them back.
struct Escape {
    // The replacement is used for character values and for strings, in ASCII files.
    char character;
    const char* text;
};
constexpr Escape kEscapes[] = {{'"', "&quot;"}, {'\n', "&lf;"}, {'\r', "&cr;"}};

// Returns null for a character that is written unchanged, which callers use as the test for
// whether to escape.
const char* EscapeOf(char c) {
    for (const Escape& escape : kEscapes) {
        if (escape.character == c) return escape.text;
    }
    return nullptr;
}

// Characters that would end an unquoted ASCII field name early.
bool NeedsQuotes(const char* name) { return std::strpbrk(name, "@:;, \t\n\r") != nullptr; }

// Base64 text of the bytes; false when the memory for it could not be had
// (the string then does not hold the whole text).
bool EncodeBase64(const void* bytes, int size, FbxCharString& encoded) {
    // The returned length is compared with the string's own, so a string that could not grow to
    // the full text is noticed.
    const int written = FbxBase64::EncodeToString(bytes, size, encoded);
    return written >= 0 && encoded.Length() == written;
}

// The binary record format stores a name's length in one byte.
constexpr std::size_t kMaxNameLength = 255;

}  // namespace

// ---------------------------------------------------------------------------
// Output helpers

bool FbxFileCodec::CanWrite() const {
    // A failure is sticky: once write_failed_ is set, the public writers that test this return
    // without output, so a sequence of calls needs no check after each one.
    return stream_ != nullptr && stream_->IsOpened() && !write_failed_;
}

// The flag is set even without a status object to report to. A null message selects the status's
// default text for the code, and "%s" keeps percent signs in a message from being read as formats.
void FbxFileCodec::WriteFailure(int code, const char* message) {
    write_failed_ = true;
    if (status_ == nullptr) return;
    if (message == nullptr) {
        status_->SetCodeDefault(code);
    } else {
        status_->SetCodeFormatted(code, "%s", message);
    }
}

// A short write just raises stream_error_. The public writers turn it into a failure at their end
// through CheckStreamError, so the steps in between need not test each result.
bool FbxFileCodec::PutBytes(const void* data, std::uint64_t count) {
    if (count == 0) return true;
    if (stream_->Write(data, static_cast<std::size_t>(count)) == count) return true;
    stream_error_ = true;
    return false;
}

// Lays the number out byte by byte, independent of the machine's own order. 1024 in four bytes
// becomes 00 04 00 00, or 00 00 04 00 when byte_swap_ is set. The width must not exceed 8.
bool FbxFileCodec::PutNumber(std::uint64_t value, int width) {
    unsigned char bytes[8];
    for (int i = 0; i < width; ++i) {
        const int shift = byte_swap_ ? 8 * (width - 1 - i) : 8 * i;
        bytes[i] = static_cast<unsigned char>(value >> shift);
    }
    return PutBytes(bytes, static_cast<std::uint64_t>(width));
}

bool FbxFileCodec::PutText(const char* text) { return PutBytes(text, std::strlen(text)); }

// Written in runs of up to 64 characters: 150 go out as 64, 64 and 22. A count of zero or less
// writes nothing.
bool FbxFileCodec::PutRepeated(char c, int count) {
    char run[64];
    std::memset(run, c, sizeof run);
    while (count > 0) {
        const int n = count < static_cast<int>(sizeof run) ? count : static_cast<int>(sizeof run);
        if (!PutBytes(run, static_cast<std::uint64_t>(n))) return false;
        count -= n;
    }
    return true;
}

// Moves a pending stream error into the sticky failure state, with the caller's message, and
// clears it so that it is reported once.
void FbxFileCodec::CheckStreamError(const char* message) {
    if (!stream_error_) return;
    stream_error_ = false;
    WriteFailure(1, message);
}

// Patches the header of the record last begun on the current level, whose end is known once the
// next record on that level starts or the block closes. The header holds the end position, the
// value count and the total length of the values, in that order.
void FbxFileCodec::CloseWriteLevel(std::uint64_t end) {
    WriteLevel& level = write_levels_[binary_depth_];
    // A start of zero marks a level on which no record has begun, so there is no header to patch.
    if (level.start == 0) return;
    level.end = end;
    if (!wide_headers_ && (end > 0xFFFFFFFFu || level.length > 0xFFFFFFFFu)) {
        // Files below version 7500 hold positions and lengths in 32 bits.
        WriteFailure(1, "Write error");
        return;
    }
    const int width = RecordNumberWidth();
    // The write position is restored after the patch; without that the next record would overwrite
    // the data following this header.
    const std::int64_t here = stream_->Tell();
    if (!stream_->Seek(static_cast<std::int64_t>(level.start), FbxDiskFile::kFromStart)) {
        stream_error_ = true;
        return;
    }
    PutNumber(level.end, width);
    PutNumber(level.count, width);
    PutNumber(level.length, width);
    if (!stream_->Seek(here, FbxDiskFile::kFromStart)) stream_error_ = true;
}

// An all-zero header marks the end of a block's records. Its size has to follow the header width
// in use.
void FbxFileCodec::WriteNullRecord() {
    PutRepeated('\0',
                wide_headers_ ? FbxFieldBlock::kWideHeaderSize : FbxFieldBlock::kNarrowHeaderSize);
}

// Returns the counters to the state before the first field. Clearing level 0 matters most, since a
// start left there would make the next field patch a stale position.
void FbxFileCodec::ResetWriteCounters() {
    field_open_ = 0;
    binary_depth_ = 0;
    write_levels_[0] = WriteLevel{};
    ascii_depth_ = 0;
    column_ = 0;
    continuation_indent_ = 0;
}

// The most raw bytes accepted as one value. The binary limit is the largest 32-bit signed integer;
// the ASCII limits apply to the bytes before base64 encoding.
int FbxFileCodec::MaxRawSize() const {
    if (binary_) return 0x7FFFFFFF;
    return fbx7_mode_ ? 2688 : 762;
}

// ---------------------------------------------------------------------------
// Fields and blocks

void FbxFileCodec::BeginWriteField(const char* name) {
    // In a binary file, starting a field also completes the previous record of the level, because
    // EndWriteField does not patch headers.
    if (!CanWrite()) return;
    if (name == nullptr) name = "";
    const char* stored = name;
    std::size_t length = std::strlen(name);
    if (binary_ && name[0] == '"') {
        // A quoted name is stored without its quotes.
        ++stored;
        // "Cube" in quotes has length 6 and is stored as the 4 characters between them. A name
        // that is a lone quote becomes empty instead of wrapping below zero.
        length = length >= 2 ? length - 2 : 0;
    }
    if (binary_ && length > kMaxNameLength) {
        WriteFailure(3, "Write field error : Field name longer than 255 bytes");
        return;
    }
    if (field_open_ != 0) WriteFailure(1, "Begin Field error: last field not closed");
    // Zero means that no field is open; otherwise this is one more than the number of values
    // written so far. Value writers rely on it to leave out the comma before the first value.
    field_open_ = 1;
    if (binary_) {
        const std::int64_t position = stream_->Tell();
        CloseWriteLevel(static_cast<std::uint64_t>(position));
        write_levels_[binary_depth_] = WriteLevel{static_cast<std::uint64_t>(position), 0, 0, 0};
        // Reserves room for the three numbers that CloseWriteLevel fills in later, with the same
        // width per number.
        PutRepeated('\0', 3 * RecordNumberWidth());
        const auto name_length = static_cast<unsigned char>(length);
        PutBytes(&name_length, 1);
        PutBytes(stored, length);
    } else {
        PutRepeated('\t', ascii_depth_);
        if (length == 0) {
            // Written as it is.
        } else if (name[0] == '"') {
            PutText(name);
            // A name with just an opening quote gets its closing one. The length test catches a
            // lone quote, whose single character would otherwise pass as both.
            if (length == 1 || name[length - 1] != '"') PutText("\"");
        } else if (name[length - 1] == '"') {
            PutText("\"");
            PutText(name);
        } else if (NeedsQuotes(name)) {
            PutText("\"");
            PutText(name);
            PutText("\"");
        } else {
            PutText(name);
        }
        PutText(": ");
    }
    column_ = ascii_depth_ * ascii_depth_ + 4;
    // Wrapped lines of this field are indented to this column.
    continuation_indent_ = column_;
    CheckStreamError(nullptr);
}

void FbxFileCodec::EndWriteField() {
    if (!CanWrite()) return;
    if (!binary_) PutText("\n");
    // The values are complete, but a binary record keeps its zero header until the next field on
    // the level or the end of the block closes it.
    field_open_ = 0;
    CheckStreamError(nullptr);
}

void FbxFileCodec::BeginWriteBlock() {
    if (!CanWrite()) return;
    if (field_open_ == 0) WriteFailure(3, "Write field error : Field not opened");
    // The record stack has one entry per level: the top level and at most
    // 199 blocks inside it.
    if (ascii_depth_ + 1 >= kMaxWriteLevels) {
        WriteFailure(3, "Write field error : More than 200 nesting levels");
        return;
    }
    // The owning field gives way to the fields inside the block, which start from the closed
    // state.
    field_open_ = 0;
    if (binary_) {
        ++binary_depth_;
        // The level may still hold a record of an earlier block at the same depth. Clearing it
        // keeps the first field inside from patching that old header.
        write_levels_[binary_depth_] = WriteLevel{};
    } else {
        PutText(" {\n");
    }
    ++ascii_depth_;
    CheckStreamError(nullptr);
}

void FbxFileCodec::EndWriteBlock() {
    if (!CanWrite()) return;
    if (ascii_depth_ == 0) {
        WriteFailure(3, "Write field error : No block open");
        return;
    }
    if (binary_) {
        // The last record of the block ends here; the record owning the block
        // is closed later, with the position after this null record.
        const std::int64_t position = stream_->Tell();
        CloseWriteLevel(static_cast<std::uint64_t>(position));
        write_levels_[binary_depth_] = WriteLevel{static_cast<std::uint64_t>(position), 0, 0, 0};
        WriteNullRecord();
        // The owner's entry one level up still holds its start position, so its header can be
        // patched once its end is known.
        --binary_depth_;
        --ascii_depth_;
    } else {
        --ascii_depth_;
        PutRepeated('\t', ascii_depth_);
        // No line feed follows the brace; EndWriteField adds it, which is why the two are normally
        // called together.
        PutText("}");
        field_open_ = 0;
    }
    CheckStreamError(nullptr);
}

void FbxFileCodec::EndWriteBlockAndField() {
    EndWriteBlock();
    EndWriteField();
}

// Leaves the field and its block open. The caller adds the object's contents and closes both with
// EndWriteBlockAndField.
void FbxFileCodec::WriteObjectHeader(const char* name, const char* text, const char* type) {
    BeginWriteField(name);
    WriteStringValue(text);
    BeginWriteBlock();
    if (type != nullptr) WriteStringField("Type", type);
}

void FbxFileCodec::WriteComment(const char* text) {
    if (stream_ == nullptr || !stream_->IsOpened()) {
        // An earlier failure keeps its code and message; the missing file is reported just when
        // nothing has failed before.
        if (!write_failed_) {
            write_failed_ = true;
            if (status_ != nullptr) status_->SetCodeFormatted(1, "%s", "File not opened");
        }
        return;
    }
    // Binary files carry no comments, so the call is dropped there without an error.
    if (write_failed_ || binary_) return;
    PutRepeated('\t', ascii_depth_);
    // Null or empty text writes no semicolon and leaves a line with nothing but its indentation.
    if (text != nullptr && text[0] != '\0') {
        PutText(";");
        PutText(text);
    }
    PutText("\n");
    CheckStreamError(nullptr);
}

void FbxFileCodec::WriteTabs(int n) {
    if (!CanWrite() || binary_) return;
    // The count is added to the current block depth, so zero gives the normal indentation of a
    // line at this point.
    PutRepeated('\t', n + ascii_depth_);
    CheckStreamError(nullptr);
}

// ---------------------------------------------------------------------------
// Values

bool FbxFileCodec::CheckFieldOpen() {
    if (field_open_ != 0) return true;
    WriteFailure(3, "Write field error : Field not opened");
    return false;
}

// Adds one value to the record being written. The totals reach the file when CloseWriteLevel
// patches the header, so each binary value must be counted once, with its type letter and any
// length field included.
void FbxFileCodec::CountBinaryValue(std::uint64_t size) {
    WriteLevel& level = write_levels_[binary_depth_];
    ++level.count;
    level.length += size;
}

// The value arrives as a bit pattern, so integers and floating-point numbers share one path and
// PutNumber settles the byte order. `integer` selects just the message for a stream error.
void FbxFileCodec::WriteBinaryScalar(char letter, std::uint64_t bits, int width, bool integer) {
    if (!CanWrite()) return;
    CheckFieldOpen();
    PutBytes(&letter, 1);
    PutNumber(bits, width);
    CountBinaryValue(1 + static_cast<std::uint64_t>(width));
    ++field_open_;
    CheckStreamError(integer ? "Write error" : nullptr);
}

// Writes the text of one ASCII value and wraps the line once it passes the
// line width; `counted` is what the value adds to the column.
void FbxFileCodec::WriteAsciiValue(const char* text, int length, int counted, bool wrap) {
    PutBytes(text, static_cast<std::uint64_t>(length));
    column_ += counted;
    // Tested after the value is written, so a line can pass the width by one value, and the comma
    // of the next value opens the continuation line.
    if (wrap && column_ > ascii_line_width_) {
        PutText("\n");
        PutRepeated(' ', continuation_indent_);
        column_ = continuation_indent_;
    }
    ++field_open_;
}

// `later_format` is the form of a value after the first, with its comma;
// the first value of a field drops the comma.
void FbxFileCodec::WriteAsciiNumber(const char* later_format, ...) {
    if (!CanWrite()) return;
    CheckFieldOpen();
    char text[64];
    std::va_list arguments;
    va_start(arguments, later_format);
    // Skipping one character drops the comma, so the format must begin with one: with ",%d" the
    // values 7 and 8 are written "7" and ",8".
    const int n = FormatToBufferV(text, sizeof text,
                                  field_open_ <= 1 ? later_format + 1 : later_format, arguments);
    va_end(arguments);
    WriteAsciiValue(text, n < 0 ? 0 : n, n < 0 ? 0 : n, true);
}

void FbxFileCodec::WriteCharValue(char value) {
    if (binary_) return WriteBinaryScalar('C', static_cast<unsigned char>(value), 1, false);
    if (!CanWrite()) return;
    CheckFieldOpen();
    char text[16];
    int n = 0;
    // The buffer holds the longest case, a comma and the six characters of the quote's
    // replacement.
    if (field_open_ > 1) text[n++] = ',';
    if (const char* escape = EscapeOf(value)) {
        const std::size_t length = std::strlen(escape);
        std::memcpy(text + n, escape, length);
        n += static_cast<int>(length);
    } else {
        text[n++] = value;
    }
    WriteAsciiValue(text, n, n, true);
    CheckStreamError(nullptr);
}

void FbxFileCodec::WriteSByteValue(std::int8_t value) {
    // Signed and unsigned bytes share a letter and differ in no stored bit: -1 and 255 are both
    // written as FF. The reader has to know which one is meant.
    if (binary_) return WriteBinaryScalar('Z', static_cast<std::uint8_t>(value), 1, true);
    WriteAsciiNumber(",%d", static_cast<int>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteUByteValue(std::uint8_t value) {
    if (binary_) return WriteBinaryScalar('Z', value, 1, true);
    WriteAsciiNumber(",%u", static_cast<unsigned>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteShortValue(std::int16_t value) {
    // The cast to the unsigned type keeps the two's complement pattern: -2 is stored as FE FF, or
    // FF FE when swapped.
    if (binary_) return WriteBinaryScalar('Y', static_cast<std::uint16_t>(value), 2, true);
    WriteAsciiNumber(",%d", static_cast<int>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteUShortValue(std::uint16_t value) {
    if (binary_) return WriteBinaryScalar('Y', value, 2, true);
    WriteAsciiNumber(",%u", static_cast<unsigned>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteIntValue(std::int32_t value) {
    if (binary_) return WriteBinaryScalar('I', static_cast<std::uint32_t>(value), 4, true);
    WriteAsciiNumber(",%d", static_cast<int>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteUIntValue(std::uint32_t value) {
    if (binary_) return WriteBinaryScalar('I', value, 4, true);
    WriteAsciiNumber(",%u", static_cast<unsigned>(value));
    CheckStreamError("Write error");
}

// Single booleans have no letter of their own; they are stored as 32-bit integers, 1 or 0.
void FbxFileCodec::WriteBoolValue(bool value) { WriteIntValue(value ? 1 : 0); }

void FbxFileCodec::WriteInt64Value(std::int64_t value) {
    if (binary_) return WriteBinaryScalar('L', static_cast<std::uint64_t>(value), 8, true);
    WriteAsciiNumber(",%lld", static_cast<long long>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteUInt64Value(std::uint64_t value) {
    if (binary_) return WriteBinaryScalar('L', value, 8, true);
    WriteAsciiNumber(",%llu", static_cast<unsigned long long>(value));
    CheckStreamError("Write error");
}

void FbxFileCodec::WriteFloatValue(float value) {
    if (binary_) {
        std::uint32_t bits;
        // Copies the bit pattern, so the value survives exactly, including infinities and NaN.
        std::memcpy(&bits, &value, sizeof bits);
        return WriteBinaryScalar('F', bits, 4, false);
    }
    if (!CanWrite()) return;
    CheckFieldOpen();
    char text[platform::kFixedTextCapacity + 2];
    // "%f" does not switch to an exponent: large values need up to 39 digits before the point, and
    // 0.0000001 becomes 0.000000, which is then shortened to 0.
    int n = FormatToBuffer(text, sizeof text, field_open_ <= 1 ? "%f" : ",%f",
                           static_cast<double>(value));
    if (n < 0) n = 0;
    // "%f" without its trailing zeros, and without the point when nothing
    // follows it: 2.000000 is written 2, 1.500000 is written 1.5.
    if (std::memchr(text, '.', static_cast<std::size_t>(n)) != nullptr) {
        while (n > 0 && text[n - 1] == '0') --n;
        if (n > 0 && text[n - 1] == '.') --n;
    }
    WriteAsciiValue(text, n, n, true);
    CheckStreamError(nullptr);
}

void FbxFileCodec::WriteDoubleValue(double value) {
    if (binary_) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return WriteBinaryScalar('D', bits, 8, false);
    }
    // ASCII keeps 15 significant digits, while the binary form above keeps all bits.
    WriteAsciiNumber(",%.15g", value);
    CheckStreamError(nullptr);
}

void FbxFileCodec::WriteStringValue(const char* text) {
    if (!CanWrite()) return;
    // A null pointer is an error, unlike an empty string, which is written as a value of length
    // zero.
    if (text == nullptr) {
        WriteFailure(3, "Write field error : NULL value");
        return;
    }
    CheckFieldOpen();
    const std::size_t length = std::strlen(text);
    if (binary_) {
        if (length > 0xFFFFFFFFu) {
            WriteFailure(3, "Write field error : Text too long");
            return;
        }
        PutBytes("S", 1);
        // The length is the same with or without a class prefix, since two bytes replace the two
        // colons: Model::Cube has 11 characters, stored as 4 + 2 + 5 bytes.
        PutNumber(length, 4);
        // "Model::Cube" is stored as Cube, a zero byte, a byte 1 and Model:
        // the object's name first, its class prefix last.
        const char* separator = std::strstr(text, "::");
        if (separator == nullptr) {
            PutBytes(text, length);
        } else {
            const std::size_t prefix = static_cast<std::size_t>(separator - text);
            // The split is at the first pair of colons, so a later pair stays inside the name that
            // is written first.
            PutBytes(separator + 2, length - prefix - 2);
            PutBytes("\0\x01", 2);
            PutBytes(text, prefix);
        }
        CountBinaryValue(5 + length);
        ++field_open_;
        CheckStreamError(nullptr);
        return;
    }
    const bool first = field_open_ <= 1;
    PutText(first ? "\"" : ", \"");
    const char* run = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (const char* escape = EscapeOf(*p)) {
            // Unchanged characters are written as one run up to the escaped one; the remainder
            // after the last escape follows below the loop.
            PutBytes(run, static_cast<std::uint64_t>(p - run));
            PutText(escape);
            run = p + 1;
        }
    }
    PutText(run);
    // Counts the opening quote, with comma and space for a later value, the text and the closing
    // quote: Cube adds 6 as the first value and 8 after that. Escapes count as one character.
    const std::size_t counted = (first ? 1 : 3) + length + 1;
    WriteAsciiValue("\"", 1, counted > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(counted), true);
    CheckStreamError(nullptr);
}

// Writes separate values that are counted one by one, unlike WriteFloatArray, which stores a
// single array value. A count of zero or less adds none.
void FbxFileCodec::WriteFloatValues(const float* values, int n) {
    for (int i = 0; i < n; ++i) WriteFloatValue(values[i]);
}

void FbxFileCodec::WriteDoubleValues(const double* values, int n) {
    for (int i = 0; i < n; ++i) WriteDoubleValue(values[i]);
}

void FbxFileCodec::WriteTimeValue(FbxTimeValue time) {
    // The same rule as ReadNextTime: ticks in sections of version 2001 or
    // later, seconds before.
    if (current_section_ >= 0 && CurrentSectionVersion() >= 2001) {
        WriteInt64Value(time.Ticks());
    } else {
        WriteDoubleValue(time.Seconds());
    }
}

void FbxFileCodec::WriteTimeRangeValues(const FbxTimeRange& range) {
    WriteTimeValue(range.Start());
    WriteTimeValue(range.Stop());
}

void FbxFileCodec::WriteRawValue(const void* bytes, int size) {
    if (!CanWrite()) return;
    if (size > MaxRawSize()) {
        WriteFailure(1, "Raw data size too large for current file mode");
        return;
    }
    if (!CheckFieldOpen()) return;
    // A null pointer is refused even with size zero. Catching negative sizes here also keeps the
    // unsigned casts below from producing huge lengths.
    if (bytes == nullptr || size < 0) {
        WriteFailure(3, "Write field error : NULL value");
        return;
    }
    if (binary_) {
        PutBytes("R", 1);
        PutNumber(static_cast<std::uint32_t>(size), 4);
        PutBytes(bytes, static_cast<std::uint64_t>(size));
        CountBinaryValue(5 + static_cast<std::uint64_t>(size));
        ++field_open_;
        CheckStreamError(nullptr);
        return;
    }
    FbxCharString encoded;
    if (!EncodeBase64(bytes, size, encoded)) {
        WriteFailure(2, nullptr);
        return;
    }
    const bool first = field_open_ <= 1;
    PutText(first ? "\"" : ",\n \"");
    PutBytes(encoded.Text(), static_cast<std::uint64_t>(encoded.Length()));
    // The column counts every character written, the line feed of a later
    // value included.
    WriteAsciiValue("\"", 1, encoded.Length() + (first ? 2 : 5), false);
    CheckStreamError(nullptr);
}

bool FbxFileCodec::WriteEmbeddedFileValue(const char* path, const char* second_path) {
    // Returns true when the content was written or is already embedded. A path that is null, names
    // a folder or cannot be opened gives false without marking the codec as failed.
    if (!CanWrite() || path == nullptr || FbxPathUtil::FolderExists(path)) return false;
    FbxDiskFile file;
    // The second path is tried just when the first cannot be opened. The content is still
    // remembered under the first.
    if (!file.Open(path, FbxDiskFile::kModeRead, true) &&
        (second_path == nullptr || !file.Open(second_path, FbxDiskFile::kModeRead, true))) {
        return false;
    }
    // The same content is embedded once per file.
    if (IsExtractedName(path)) {
        (void)file.Close();
        // Nothing is written in this case, so the field may stay without a value although the
        // result is true.
        return true;
    }
    // A binary file holds the content as one value; an ASCII file as chunks.
    const std::int64_t size = file.Size();
    if (size < 0 || (binary_ && size > MaxRawSize())) {
        (void)file.Close();
        WriteFailure(1, "Raw data size too large for current file mode");
        return false;
    }
    if (!CheckFieldOpen()) {
        (void)file.Close();
        return false;
    }
    (void)extracted_media_names_.Insert(path, nullptr);
    if (binary_) {
        PutBytes("R", 1);
        // The size is known from the file, so the length is final here and the chunks can follow
        // without patching.
        PutNumber(static_cast<std::uint64_t>(size), 4);
        CountBinaryValue(5 + static_cast<std::uint64_t>(size));
    }
    // In an ASCII file the value stands for the chunks that follow, each a
    // quoted base64 value on a line of its own.
    ++field_open_;
    // 512 KiB per step bounds the memory used: a file of 600000 bytes is copied as 524288 and
    // 75712. In ASCII each chunk is encoded on its own, so base64 padding can occur at the end of
    // any chunk.
    constexpr std::size_t kChunk = 524288;
    std::unique_ptr<unsigned char, FbxBlockDeleter> chunk(
        static_cast<unsigned char*>(FbxMemoryHooks::Allocate(kChunk)));
    bool whole = chunk != nullptr;
    std::int64_t left = size;
    FbxCharString encoded;
    while (whole && left > 0 && CanWrite()) {
        const std::size_t want =
            left < static_cast<std::int64_t>(kChunk) ? static_cast<std::size_t>(left) : kChunk;
        // The size was taken before copying, so a short read means that the promised amount cannot
        // be delivered.
        if (file.Read(chunk.get(), want) != want) {
            whole = false;
            break;
        }
        left -= static_cast<std::int64_t>(want);
        if (binary_) {
            PutBytes(chunk.get(), want);
        } else if (!EncodeBase64(chunk.get(), static_cast<int>(want), encoded)) {
            whole = false;
        } else {
            PutText(",\n \"");
            PutBytes(encoded.Text(), static_cast<std::uint64_t>(encoded.Length()));
            // The 5 stands for the comma, line feed, space and two quotes around the text.
            WriteAsciiValue("\"", 1, encoded.Length() + 5, false);
        }
    }
    (void)file.Close();
    // A binary record already promised `size` bytes: a file that could not be
    // copied whole leaves the record broken, so the file is not continued.
    if (!whole) WriteFailure(chunk == nullptr ? 2 : 1, nullptr);
    CheckStreamError(nullptr);
    // The stream check has to come first, because it turns a failed write into write_failed_, on
    // which this result depends.
    return whole && !write_failed_;
}

// ---------------------------------------------------------------------------
// Whole fields

#define REZIDA_WRITE_FIELD(Name, Type)                                    \
    void FbxFileCodec::Write##Name##Field(const char* name, Type value) { \
        BeginWriteField(name);                                            \
        Write##Name##Value(value);                                        \
        EndWriteField();                                                  \
    }

// These combine begin, one value and end. If beginning the field fails, the other two steps do
// nothing, so no checks are needed between them.
REZIDA_WRITE_FIELD(Char, char)
REZIDA_WRITE_FIELD(SByte, std::int8_t)
REZIDA_WRITE_FIELD(UByte, std::uint8_t)
REZIDA_WRITE_FIELD(Short, std::int16_t)
REZIDA_WRITE_FIELD(UShort, std::uint16_t)
REZIDA_WRITE_FIELD(Int, std::int32_t)
REZIDA_WRITE_FIELD(UInt, std::uint32_t)
REZIDA_WRITE_FIELD(Bool, bool)
REZIDA_WRITE_FIELD(Int64, std::int64_t)
REZIDA_WRITE_FIELD(UInt64, std::uint64_t)
REZIDA_WRITE_FIELD(Float, float)
REZIDA_WRITE_FIELD(Double, double)
REZIDA_WRITE_FIELD(String, const char*)
REZIDA_WRITE_FIELD(Time, FbxTimeValue)

#undef REZIDA_WRITE_FIELD

void FbxFileCodec::WriteFloatsField(const char* name, const float* values, int n) {
    // The values become separate values of one field, and n of zero leaves the field empty.
    BeginWriteField(name);
    WriteFloatValues(values, n);
    EndWriteField();
}

void FbxFileCodec::WriteDoublesField(const char* name, const double* values, int n) {
    BeginWriteField(name);
    WriteDoubleValues(values, n);
    EndWriteField();
}

void FbxFileCodec::WriteTimeRangeField(const char* name, const FbxTimeRange& range) {
    BeginWriteField(name);
    // The field holds two values, start before stop, both in the unit that WriteTimeValue picks
    // for the current section.
    WriteTimeRangeValues(range);
    EndWriteField();
}

void FbxFileCodec::WriteRawField(const char* name, const void* bytes, int size) {
    BeginWriteField(name);
    // If the value is refused, the codec is marked as failed and EndWriteField then returns
    // without ending the line.
    WriteRawValue(bytes, size);
    EndWriteField();
}

}  // namespace rezida
