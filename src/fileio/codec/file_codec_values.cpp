// Field selection, value reading and typed arrays of the codec.
#include <cstdlib>
#include <cstring>

#include "fileio/codec/array_compressor.h"
#include "fileio/codec/byte_cursor.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/number_text.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/base64.h"

namespace rezida {

namespace {

// Deflate cannot expand a stream by more than this ratio.
constexpr std::uint64_t kInflateRatioBound = 1032;

// Returned by failed array reads, so that callers never see null.
alignas(8) constexpr unsigned char kZeroElement[8] = {};

}  // namespace

// ---------------------------------------------------------------------------
// Field selection

FbxFieldInstance* FbxFileCodec::CurrentInstance() const {
    // The field methods and value readers below work on this instance: the one selected in the
    // current block, or null without a block.
    return current_block_ != nullptr ? current_block_->CurrentInstance() : nullptr;
}

void FbxFileCodec::RewindFields() {
    if (current_block_ != nullptr) current_block_->Rewind();
}

int FbxFileCodec::FieldCount() const {
    return current_block_ != nullptr ? current_block_->FieldCount() : 0;
}

int FbxFileCodec::FieldInstanceCount(const char* name) const {
    // A name that is not in the block counts 0 instances, the same as having no block open.
    if (current_block_ == nullptr || name == nullptr) return 0;
    FbxFieldEntry* entry = current_block_->FindEntry(name, nullptr);
    return entry != nullptr ? entry->InstanceCount() : 0;
}

const char* FbxFileCodec::FieldNameAt(int index) const {
    return current_block_ != nullptr ? current_block_->NameAt(index) : "";
}

int FbxFileCodec::FieldIndex(const char* name) const {
    if (current_block_ == nullptr || name == nullptr) return -1;
    int index;
    return current_block_->FindEntry(name, &index) != nullptr ? index : -1;
}

// Selects the field and starts again at its first value, so a second BeginField on the same
// instance reads the same values again. On false the caller has nothing to end.
bool FbxFileCodec::BeginField(const char* name) {
    if (current_block_ == nullptr || name == nullptr) return false;
    int index;
    if (current_block_->FindEntry(name, &index) == nullptr) return false;
    // The -1 names no particular instance and leaves the choice to the block, which may have none
    // to give.
    FbxFieldInstance* instance = current_block_->Select(index, -1);
    if (instance == nullptr) return false;
    instance->value_cursor = 0;
    return true;
}

bool FbxFileCodec::BeginFieldInstance(const char* name, int j) {
    if (current_block_ == nullptr || name == nullptr) return false;
    int index;
    FbxFieldEntry* entry = current_block_->FindEntry(name, &index);
    // These checks let the result of Select be used below without a test for null.
    if (entry == nullptr || j < 0 || j >= entry->InstanceCount()) return false;
    current_block_->Select(index, j)->value_cursor = 0;
    return true;
}

// Like BeginFieldInstance, but the field is given by its position, so no name lookup is needed.
bool FbxFileCodec::BeginFieldAt(int field, int j) {
    if (current_block_ == nullptr) return false;
    FbxFieldEntry* entry = current_block_->EntryAt(field);
    if (entry == nullptr || j < 0 || j >= entry->InstanceCount()) return false;
    current_block_->Select(field, j)->value_cursor = 0;
    return true;
}

void FbxFileCodec::EndField() {
    if (current_block_ != nullptr) current_block_->StepInstance();
}

// A sub-block offset of 0 stands for a field without a block.
bool FbxFileCodec::FieldHasBlock() const {
    const FbxFieldInstance* instance = CurrentInstance();
    return instance != nullptr && instance->sub_block_offset != 0;
}

// False leaves one of two states. Without a block to enter, or without memory, the current block
// is unchanged; after a depth or parse error the child is current and needs an EndBlock.
// EnterBlock hides this difference.
bool FbxFileCodec::BeginBlock() {
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || instance->sub_block_offset == 0) return false;
    // A binary field states where its block ends; for an ASCII field the only bound given is the
    // end of the file.
    const std::uint64_t limit = current_block_->IsBinary() ? instance->sub_block_end : file_size_;
    FbxFieldBlock* child = current_block_->CreateChild(instance->sub_block_offset, limit);
    if (child == nullptr) {
        ReportNoMemory();
        return false;
    }
    // A refused block stays the current one, as a damaged one does, so that
    // the reader's EndBlock returns to the block it was reading. Each level
    // costs the reader stack and a block: a file cannot make it nest without
    // bound, and a block left empty has nothing more to enter.
    current_block_ = child;
    if (child->Depth() > limits_.max_depth) {
        ReportCorrupted();
        return false;
    }
    if (!child->Parse()) {
        ReportCorrupted();
        return false;
    }
    return true;
}

bool FbxFileCodec::EnterBlock() {
    FbxFieldBlock* field_block = current_block_;
    if (BeginBlock()) return true;
    // The current block has changed only if BeginBlock failed after entering the child. Calling
    // EndBlock in the other cases would leave the caller's own block.
    if (current_block_ != field_block) EndBlock();
    return false;
}

// A field without a block gets an empty child, so the caller can read its fields with their
// defaults and call EndBlock as usual. False means no field is selected, a damaged block or no
// memory, and the current block is then the same as before.
bool FbxFileCodec::EnterBlockOrEmpty() {
    if (CurrentInstance() == nullptr) return false;
    if (FieldHasBlock()) return EnterBlock();
    FbxFieldBlock* child = current_block_->CreateEmptyChild();
    if (child == nullptr) {
        ReportNoMemory();
        return false;
    }
    current_block_ = child;
    return true;
}

void FbxFileCodec::EndBlock() {
    if (current_block_ == nullptr) return;
    FbxFieldBlock* parent = current_block_->Parent();
    // The top block has no parent and stays current, so an EndBlock too many at that level does
    // nothing.
    if (parent == nullptr) return;
    // Moved up before the child is released, so current_block_ does not point at a released block.
    current_block_ = parent;
    parent->ReleaseChild();
}

int FbxFileCodec::ValueCount() const {
    const FbxFieldInstance* instance = CurrentInstance();
    return instance != nullptr ? instance->value_count : 0;
}

int FbxFileCodec::RemainingValueCount() const {
    const FbxFieldInstance* instance = CurrentInstance();
    return instance != nullptr ? instance->value_count - instance->value_cursor : 0;
}

// Peeks without moving the cursor. The answer is 'S' also when no value is left, so the type alone
// does not show that there is one; RemainingValueCount does.
char FbxFileCodec::NextValueType() const {
    const FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || instance->value_cursor >= instance->value_count ||
        instance->value_cursor < 0) {
        return 'S';
    }
    if (current_block_->IsBinary()) {
        // ValueOffset points just past the type letter, so the letter is the byte before it.
        const std::uint64_t offset = current_block_->ValueOffset(*instance, instance->value_cursor);
        return static_cast<char>(instance->property_bytes[offset - 1]);
    }
    // ASCII values carry no letter. A leading '*', as in "*12", marks an array with its element
    // count, and anything else counts as a string.
    return current_block_->ValueText(*instance, instance->value_cursor)[0] == '*' ? 'a' : 'S';
}

// ---------------------------------------------------------------------------
// Values

const unsigned char* FbxFileCodec::NextBinaryValue(char* letter, std::uint64_t* available) {
    // Hands out the next value and moves past it at once, so a value the caller then rejects for
    // its type or size is still consumed.
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || instance->value_cursor < 0 ||
        instance->value_cursor >= instance->value_count) {
        return nullptr;
    }
    // `available` runs to the end of the whole property list, not of this value. It keeps a read
    // inside the buffer but does not tell how long the value is.
    const std::uint64_t offset = current_block_->ValueOffset(*instance, instance->value_cursor++);
    *letter = static_cast<char>(instance->property_bytes[offset - 1]);
    *available = instance->property_length - offset;
    return instance->property_bytes + offset;
}

const char* FbxFileCodec::NextAsciiValue() {
    // The ASCII twin of NextBinaryValue. Null means that no value is left, and the readers turn it
    // into a zero or an empty result.
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || instance->value_cursor < 0 ||
        instance->value_cursor >= instance->value_count) {
        return nullptr;
    }
    return current_block_->ValueText(*instance, instance->value_cursor++);
}

// The next binary value's first `width` bytes, whatever its letter; 0 when
// the property list ends before them.
std::uint64_t FbxFileCodec::ReadNextUnsigned(int width) {
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    // The width is checked before decoding, so a list cut short gives 0 and no read goes past its
    // end.
    if (at == nullptr || available < static_cast<std::uint64_t>(width)) return 0;
    return FbxByteCursor::Decode(at, width, byte_swap_);
}

char FbxFileCodec::ReadNextByte() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        // Gives the character itself, not a number: the text "1" reads as '1', which is 49, where
        // ReadNextUByte gives 1.
        return text != nullptr ? text[0] : 0;
    }
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    // Only a 'C' value is accepted; another type is consumed and reads as 0.
    return (at != nullptr && letter == 'C' && available >= 1) ? static_cast<char>(at[0]) : 0;
}

// The signed readers reuse the bits of the unsigned ones. The ASCII text "-1" becomes 255 in
// ReadNextUByte and -1 again here.
std::int8_t FbxFileCodec::ReadNextSByte() { return static_cast<std::int8_t>(ReadNextUByte()); }

std::uint8_t FbxFileCodec::ReadNextUByte() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        // Parsed with 32 bits and then cut to 8, so 300 reads as 44. ReadNextUShort cuts to 16
        // bits in the same way.
        return text != nullptr ? static_cast<std::uint8_t>(SignedDecimal(text, 32)) : 0;
    }
    return static_cast<std::uint8_t>(ReadNextUnsigned(1));
}

std::int16_t FbxFileCodec::ReadNextShort() { return static_cast<std::int16_t>(ReadNextUShort()); }

std::uint16_t FbxFileCodec::ReadNextUShort() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? static_cast<std::uint16_t>(SignedDecimal(text, 32)) : 0;
    }
    return static_cast<std::uint16_t>(ReadNextUnsigned(2));
}

std::int32_t FbxFileCodec::ReadNextInt() { return static_cast<std::int32_t>(ReadNextUInt()); }

std::uint32_t FbxFileCodec::ReadNextUInt() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? static_cast<std::uint32_t>(UnsignedDecimal(text, 32)) : 0;
    }
    return static_cast<std::uint32_t>(ReadNextUnsigned(4));
}

// Any nonzero 32-bit value is true, not only 1.
bool FbxFileCodec::ReadNextBool() { return ReadNextUInt() != 0; }

// The 64-bit readers follow the same pattern as the narrower ones: the text is parsed as a decimal
// number, while a binary value is taken as its first 8 bytes.
std::int64_t FbxFileCodec::ReadNextInt64() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? SignedDecimal(text, 64) : 0;
    }
    return static_cast<std::int64_t>(ReadNextUnsigned(8));
}

std::uint64_t FbxFileCodec::ReadNextUInt64() {
    if (current_block_ == nullptr) return 0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? UnsignedDecimal(text, 64) : 0;
    }
    return ReadNextUnsigned(8);
}

// A binary value may be stored as double or float and is converted as needed. Any other type is
// consumed and gives 0.0, so an integer value is not converted.
double FbxFileCodec::ReadNextDouble() {
    if (current_block_ == nullptr) return 0.0;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? FlushDouble(DecimalReal(text)) : 0.0;
    }
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    if (at == nullptr) return 0.0;
    if (letter == 'D' && available >= 8) {
        const std::uint64_t bits = FbxByteCursor::Decode(at, 8, byte_swap_);
        double value;
        // The bits are copied, since reading an integer's storage through a double pointer would
        // be undefined in C++.
        std::memcpy(&value, &bits, 8);
        return FlushDouble(value);
    }
    if (letter == 'F' && available >= 4) {
        const auto bits = static_cast<std::uint32_t>(FbxByteCursor::Decode(at, 4, byte_swap_));
        float value;
        std::memcpy(&value, &bits, 4);
        return FlushDouble(static_cast<double>(value));
    }
    return 0.0;
}

float FbxFileCodec::ReadNextFloat() {
    if (current_block_ == nullptr) return 0.0f;
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        // The text is parsed in double precision and narrowed once at the end.
        return text != nullptr ? FlushFloat(static_cast<float>(DecimalReal(text))) : 0.0f;
    }
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    if (at == nullptr) return 0.0f;
    if (letter == 'F' && available >= 4) {
        const auto bits = static_cast<std::uint32_t>(FbxByteCursor::Decode(at, 4, byte_swap_));
        float value;
        std::memcpy(&value, &bits, 4);
        return FlushFloat(value);
    }
    // A stored double is accepted as well and loses precision in the cast.
    if (letter == 'D' && available >= 8) {
        const std::uint64_t bits = FbxByteCursor::Decode(at, 8, byte_swap_);
        double value;
        std::memcpy(&value, &bits, 8);
        return FlushFloat(static_cast<float>(value));
    }
    return 0.0f;
}

void FbxFileCodec::ReadNextFloats(float* out, int n) {
    // Fills all n elements. When the field runs out of values, the rest become 0.
    for (int i = 0; i < n; ++i) out[i] = ReadNextFloat();
}

void FbxFileCodec::ReadNextDoubles(double* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = ReadNextDouble();
}

// Each field instance owns at most one scratch block, which holds its last converted string, bytes
// or array. Taking it again overwrites or frees the earlier result, so pointers from earlier reads
// of the same instance end here.
void* FbxFileCodec::TakeScratch(FbxFieldInstance* instance, std::uint64_t bytes) {
    // A request of zero bytes still gets a block, so that null can only mean failure.
    if (bytes == 0) bytes = 1;
    // The block of the last read serves again when it fits without holding
    // much more than the new result: a reader reads the strings of a record
    // one after another, and keeps none of them across the next read.
    if (instance->scratch != nullptr && bytes <= instance->scratch_size &&
        instance->scratch_size - bytes <= bytes + 256) {
        return instance->scratch;
    }
    // The old block goes first, so the two are not held at the same time. Its content is not
    // carried over.
    DropScratch(instance);
    instance->scratch = FbxMemoryHooks::Allocate(bytes);
    if (instance->scratch == nullptr) {
        ReportNoMemory();
        return nullptr;
    }
    instance->scratch_size = bytes;
    return instance->scratch;
}

void FbxFileCodec::DropScratch(FbxFieldInstance* instance) {
    // Pointer and size are cleared together, because TakeScratch decides on reuse from both.
    FbxMemoryHooks::Release(instance->scratch);
    instance->scratch = nullptr;
    instance->scratch_size = 0;
}

// The result is never null; a missing, empty or mistyped value gives "". ASCII text is returned
// where the block holds it, while a binary string is built in the instance's scratch block and
// lasts until that block is taken or dropped.
const char* FbxFileCodec::ReadNextString() {
    if (current_block_ == nullptr) return "";
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        return text != nullptr ? text : "";
    }
    FbxFieldInstance* instance = CurrentInstance();
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    if (at == nullptr || letter != 'S' || available < 4) return "";
    const auto declared = static_cast<std::int32_t>(FbxByteCursor::Decode(at, 4, byte_swap_));
    if (declared <= 0) return "";
    std::uint64_t length = static_cast<std::uint64_t>(declared);
    // A declared length beyond the property list is cut to what is there, where ReadNextBytes
    // refuses such a value.
    if (length > available - 4) length = available - 4;
    const unsigned char* bytes = at + 4;
    // Both forms of the result need at most length + 1 bytes, because "::" takes the place of the
    // two marker bytes.
    auto* text = static_cast<char*>(TakeScratch(instance, length + 3));
    if (text == nullptr) return "";
    // An object name is stored as the name, a zero byte, 0x01 and the class
    // prefix; it reads back as "prefix::name".
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(length));
    const std::uint64_t split =
        zero == nullptr ? length : static_cast<std::uint64_t>(static_cast<const unsigned char*>(zero) - bytes);
    // "Cube", 0, 0x01, "Model" has length 11 and split 4, and becomes "Model::Cube". Without a
    // zero byte, split equals length, so this test fails before it could read past the end.
    if (split + 1 < length && bytes[split + 1] == 0x01) {
        const std::uint64_t prefix = length - split - 2;
        std::size_t n = 0;
        for (std::uint64_t i = 0; i < prefix && bytes[split + 2 + i] != 0; ++i) {
            text[n++] = static_cast<char>(bytes[split + 2 + i]);
        }
        text[n++] = ':';
        text[n++] = ':';
        std::memcpy(text + n, bytes, static_cast<std::size_t>(split));
        text[n + split] = '\0';
        return text;
    }
    // Copied whole, but a caller that treats it as a C string sees it end at the first zero byte.
    std::memcpy(text, bytes, static_cast<std::size_t>(length));
    text[length] = '\0';
    return text;
}

// A binary result points straight into the field's property bytes, without a copy; an ASCII one is
// decoded from base64 into the scratch block. The caller owns neither. On failure the result is
// null and the size 0.
const void* FbxFileCodec::ReadNextBytes(int* size) {
    *size = 0;
    if (current_block_ == nullptr) return nullptr;
    FbxFieldInstance* instance = CurrentInstance();
    if (!current_block_->IsBinary()) {
        const char* text = NextAsciiValue();
        if (text == nullptr || text[0] == '\0') return nullptr;
        const std::size_t length = std::strlen(text);
        if (length > 0x7FFFFFFF) return nullptr;
        // Base64 text decodes to fewer bytes than it has characters, so a buffer as long as the
        // text is enough. The result then moves to a scratch block of its exact size.
        void* temporary = FbxMemoryHooks::AllocateZeroed(1, length);
        if (temporary == nullptr) {
            ReportNoMemory();
            return nullptr;
        }
        const int decoded = FbxBase64::DecodeText(text, temporary, static_cast<int>(length));
        const void* result = nullptr;
        if (decoded > 0) {
            void* scratch = TakeScratch(instance, static_cast<std::uint64_t>(decoded));
            if (scratch != nullptr) {
                std::memcpy(scratch, temporary, static_cast<std::size_t>(decoded));
                *size = decoded;
                result = scratch;
            }
        }
        FbxMemoryHooks::Release(temporary);
        return result;
    }
    char letter;
    std::uint64_t available;
    const unsigned char* at = NextBinaryValue(&letter, &available);
    if (at == nullptr || available < 4) return nullptr;
    const auto length = static_cast<std::uint32_t>(FbxByteCursor::Decode(at, 4, byte_swap_));
    // The prefix is checked against the bytes after it and against the range of int, since the
    // size is handed back as an int.
    if (length == 0 || length > available - 4 || length > 0x7FFFFFFF) return nullptr;
    *size = static_cast<int>(length);
    return at + 4;
}

// The stored form decides how a time is read. A binary value shows it by its letter, 'L' for a
// 64-bit integer; ASCII has no letters, so the version of the open section decides.
FbxTimeValue FbxFileCodec::ReadNextTime() {
    if (current_block_ == nullptr) return FbxTimeValue();
    if (current_block_->IsBinary()) {
        if (NextValueType() == 'L') return FbxTimeValue(ReadNextInt64());
    } else if (current_section_ >= 0 && CurrentSectionVersion() >= 2001) {
        return FbxTimeValue(ReadNextInt64());
    }
    // Older files keep times in seconds.
    FbxTimeValue time;
    time.SetSeconds(ReadNextDouble());
    return time;
}

FbxTimeRange FbxFileCodec::ReadNextTimeRange() {
    // Read in two statements because C++ leaves the order in which function arguments are
    // evaluated open, and the start is stored first.
    const FbxTimeValue start = ReadNextTime();
    const FbxTimeValue stop = ReadNextTime();
    return FbxTimeRange(start, stop);
}

// ---------------------------------------------------------------------------
// Named fields

char FbxFileCodec::ReadBoolField(const char* name, char default_value) {
    // The default stands only for a missing field. A field that is present without a usable value
    // gives 0.
    if (!BeginField(name)) return default_value;
    const char value = ReadNextByte();
    EndField();
    return value;
}

// Each method made here selects the field, reads one value and steps on with EndField. The
// parameter `value` carries the default in and the result out. EndField is called only after a
// successful BeginField.
#define REZIDA_NAMED_FIELD(Type, Method, Read)              \
    Type FbxFileCodec::Method(const char* name, Type value) { \
        if (!BeginField(name)) return value;                \
        value = static_cast<Type>(Read());                  \
        EndField();                                         \
        return value;                                       \
    }
REZIDA_NAMED_FIELD(int, ReadIntField, ReadNextInt)
REZIDA_NAMED_FIELD(std::int64_t, ReadInt64Field, ReadNextInt64)
REZIDA_NAMED_FIELD(std::int8_t, ReadSByteField, ReadNextSByte)
REZIDA_NAMED_FIELD(std::uint8_t, ReadUByteField, ReadNextUByte)
REZIDA_NAMED_FIELD(std::int16_t, ReadShortField, ReadNextShort)
REZIDA_NAMED_FIELD(std::uint16_t, ReadUShortField, ReadNextUShort)
REZIDA_NAMED_FIELD(std::uint32_t, ReadUIntField, ReadNextUInt)
REZIDA_NAMED_FIELD(std::uint64_t, ReadUInt64Field, ReadNextUInt64)
REZIDA_NAMED_FIELD(float, ReadFloatField, ReadNextFloat)
REZIDA_NAMED_FIELD(double, ReadDoubleField, ReadNextDouble)
#undef REZIDA_NAMED_FIELD

bool FbxFileCodec::ReadIntFlagField(const char* name, bool default_value) {
    // The default goes through as 1 or 0, so a missing field comes back as the same flag.
    return ReadIntField(name, default_value ? 1 : 0) != 0;
}

const char* FbxFileCodec::ReadStringField(const char* name, const char* default_value) {
    // The default pointer is returned as it is, null included, while a field that is present never
    // gives null.
    if (!BeginField(name)) return default_value;
    const char* value = ReadNextString();
    EndField();
    return value;
}

void FbxFileCodec::ReadFloatsField(const char* name, float* out, const float* defaults, int n) {
    if (!BeginField(name)) {
        // Without defaults, `out` stays untouched when the field is missing, so the caller must
        // have filled it beforehand.
        if (defaults != nullptr) std::memcpy(out, defaults, sizeof(float) * static_cast<std::size_t>(n));
        return;
    }
    // A field with too few values is filled up with zeros, not with defaults: for n = 3, the
    // values 1 and 2 give 1, 2, 0.
    ReadNextFloats(out, n);
    EndField();
}

void FbxFileCodec::ReadDoublesField(const char* name, double* out, const double* defaults, int n) {
    if (!BeginField(name)) {
        if (defaults != nullptr) std::memcpy(out, defaults, sizeof(double) * static_cast<std::size_t>(n));
        return;
    }
    ReadNextDoubles(out, n);
    EndField();
}

const void* FbxFileCodec::ReadBytesField(const char* name, int* size) {
    *size = 0;
    if (!BeginField(name)) return nullptr;
    // The bytes belong to the field instance or its scratch block, not to the caller, and they are
    // still used after EndField.
    const void* bytes = ReadNextBytes(size);
    EndField();
    return bytes;
}

FbxTimeRange FbxFileCodec::ReadTimeRangeField(const char* name) {
    if (!BeginField(name)) return FbxTimeRange();
    const FbxTimeRange range = ReadNextTimeRange();
    EndField();
    return range;
}

// ---------------------------------------------------------------------------
// Arrays

namespace {

// Signed and unsigned kinds of one width share a letter, so a file cannot tell them apart; the
// caller's choice of ElementKind does. The table is indexed by the enumerator's value, so a change
// to ElementKind needs the same change here.
struct ArrayKind {
    char letter;
    int width;
};

// The binary letter and element width of each element kind, in its order.
constexpr ArrayKind kArrayKinds[] = {{'b', 1}, {'c', 1}, {'c', 1}, {'h', 2}, {'h', 2}, {'i', 4},
                                     {'i', 4}, {'l', 8}, {'l', 8}, {'f', 4}, {'d', 8}};

}  // namespace

// The result is never null: with a count of 0 it points at a constant zero element. Otherwise it
// points into the instance's scratch block, which stays valid until that block is taken again or
// released through ReleaseArray.
const void* FbxFileCodec::ReadNextArray(ElementKind kind, int* count) {
    const ArrayKind& array = kArrayKinds[static_cast<int>(kind)];
    *count = 0;
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr) return kZeroElement;
    const char letter = NextValueType();
    const bool binary = current_block_->IsBinary();
    // An array of another type is left unread, so the caller can still try another kind. An array
    // that has the right type but is damaged is consumed.
    if (!(binary ? letter == array.letter : letter == 'a')) return kZeroElement;
    const int index = instance->value_cursor++;
    bool ok;
    if (binary) {
        ok = DecodeBinaryArray(instance, index, array.letter, array.width, count);
    } else {
        ok = DecodeAsciiArray(instance, current_block_->ValueText(*instance, index), kind,
                              array.width, count);
    }
    if (!ok) {
        *count = 0;
        return kZeroElement;
    }
    // A count of 0 can come with success, for an empty array. No scratch was taken for it, so the
    // pointer there may be null or belong to an earlier read.
    return *count > 0 ? instance->scratch : kZeroElement;
}

// Reads the array's header and tests it against all limits before a decoder allocates or writes
// anything. It does not move the cursor, so it also serves for peeking; `report` is false then.
bool FbxFileCodec::CheckBinaryArray(const FbxFieldInstance* instance, int index, int width,
                                    bool report, BinaryArray* array) {
    if (index >= instance->value_count) return false;
    const std::uint64_t offset = current_block_->ValueOffset(*instance, index);
    // The record parser placed the 12 bytes of count, encoding and length,
    // and the data, inside the property list.
    FbxByteCursor cursor(instance->property_bytes + offset, instance->property_length - offset,
                         byte_swap_);
    array->elements = cursor.ReadU32();
    const unsigned char* encoding = cursor.Take(4);
    array->length = cursor.ReadU32();
    array->data = cursor.Take(array->length);
    // Multiplied in 64 bits: a 32-bit count times a width of at most 8 cannot overflow there.
    const std::uint64_t expected =
        static_cast<std::uint64_t>(array->elements) * static_cast<std::uint64_t>(width);
    array->bytes = expected;
    // The cursor is tested first, since `encoding` may be used only when all the takes succeeded.
    // The encodings known here are 0 for plain and 1 for deflated.
    bool sound = !cursor.Failed() && encoding[0] < 2;
    // The bound of 0x7FFFFFFF lets the callers cast the element count to int.
    sound = sound && expected <= 0x7FFFFFFF &&
            array->elements <= static_cast<std::uint64_t>(limits_.max_array_elements) &&
            expected <= static_cast<std::uint64_t>(limits_.max_array_bytes);
    if (sound) array->compressed = encoding[0] == 1;
    // An empty array is consumed whatever its data.
    if (sound && array->elements > 0) {
        // Plain data must have exactly the expected size. For 100 deflated bytes the bound is
        // 103200 bytes, or 12900 doubles.
        if (!array->compressed) {
            sound = array->length == expected;
        } else {
            // Refused before anything is allocated: more than deflate can
            // make of this many bytes, or more than the file may still
            // inflate to.
            sound = expected <= static_cast<std::uint64_t>(array->length) * kInflateRatioBound &&
                    expected <= InflationLeft();
        }
    }
    if (!sound && report) ReportCorrupted();
    return sound;
}

// Needs an array that CheckBinaryArray has accepted and room for array.bytes in `out`. After a
// failure the content of `out` must not be used.
bool FbxFileCodec::DecodeArrayData(const BinaryArray& array, char letter, int width, void* out) {
    if (!array.compressed) {
        std::memcpy(out, array.data, static_cast<std::size_t>(array.bytes));
    } else {
        // Counted before inflating, so an array that then fails still uses up part of the file's
        // allowance.
        inflated_total_ += static_cast<std::int64_t>(array.bytes);
        // The decoded size is known: the whole stream is inflated in one call.
        if (!inflater_.InflateWhole(out, static_cast<std::int64_t>(array.bytes), array.data,
                                    array.length)) {
            ReportCorrupted();
            return false;
        }
    }
    // Swapped only after inflating, because the compressed stream holds the elements in the file's
    // byte order.
    if (byte_swap_) FbxSwapElements(out, array.elements, width);
    // A bool holding anything but 0 or 1 is no valid value in C++; files may
    // store any byte.
    if (letter == 'b') {
        auto* bytes = static_cast<unsigned char*>(out);
        // A stored 7 becomes 1, which lets ReadNextBoolArray hand the bytes out as bool.
        for (std::uint32_t i = 0; i < array.elements; ++i) bytes[i] = bytes[i] != 0;
    }
    return true;
}

bool FbxFileCodec::DecodeBinaryArray(FbxFieldInstance* instance, int index, char letter, int width,
                                     int* count) {
    BinaryArray array;
    if (!CheckBinaryArray(instance, index, width, true, &array)) return false;
    if (array.elements == 0) return true;  // an empty array, consumed
    void* scratch = TakeScratch(instance, array.bytes);
    if (scratch == nullptr) return false;
    if (!DecodeArrayData(array, letter, width, scratch)) {
        // Partly decoded elements are dropped, so the instance does not keep a result that was
        // never returned.
        DropScratch(instance);
        return false;
    }
    *count = static_cast<int>(array.elements);
    return true;
}

// Tells how many elements the next ReadNextArrayInto will need, without consuming or reporting
// anything. -1 means the array cannot be read directly: it is ASCII, of another type, or its
// header is not sound. 0 is a valid empty array.
int FbxFileCodec::NextDirectArrayCount(ElementKind kind) {
    const ArrayKind& array_kind = kArrayKinds[static_cast<int>(kind)];
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || !current_block_->IsBinary() ||
        NextValueType() != array_kind.letter) {
        return -1;
    }
    BinaryArray array;
    if (!CheckBinaryArray(instance, instance->value_cursor, array_kind.width, false, &array)) {
        return -1;
    }
    return static_cast<int>(array.elements);
}

// Decodes straight into the caller's memory and spares the scratch block. `count` must be the
// number NextDirectArrayCount gave, and `out` must hold that many elements.
bool FbxFileCodec::ReadNextArrayInto(ElementKind kind, void* out, int count) {
    const ArrayKind& array_kind = kArrayKinds[static_cast<int>(kind)];
    FbxFieldInstance* instance = CurrentInstance();
    if (instance == nullptr || !current_block_->IsBinary() ||
        NextValueType() != array_kind.letter) {
        return false;
    }
    BinaryArray array;
    // From here on the array is consumed, even if it is refused; a wrong type above leaves it in
    // place.
    const int index = instance->value_cursor++;
    if (!CheckBinaryArray(instance, index, array_kind.width, true, &array)) return false;
    // A count other than the array's own is refused, since decoding writes all the elements and
    // not a part of them.
    if (array.elements != static_cast<std::uint32_t>(count) || count < 0) return false;
    return count == 0 || DecodeArrayData(array, array_kind.letter, array_kind.width, out);
}

int FbxFileCodec::NextDirectDoubleArrayCount() {
    return NextDirectArrayCount(ElementKind::kDouble);
}

int FbxFileCodec::NextDirectIntArrayCount() { return NextDirectArrayCount(ElementKind::kInt); }

bool FbxFileCodec::ReadNextDoubleArrayInto(double* out, int count) {
    return ReadNextArrayInto(ElementKind::kDouble, out, count);
}

bool FbxFileCodec::ReadNextIntArrayInto(std::int32_t* out, int count) {
    return ReadNextArrayInto(ElementKind::kInt, out, count);
}

bool FbxFileCodec::DecodeAsciiArray(FbxFieldInstance* instance, const char* text,
                                    ElementKind kind, int width, int* count) {
    // The value holds only the count, as in "*12"; the numbers themselves stand in the field's
    // block. A count of 0 or less, or a field without a block, reads as no array and is not
    // reported.
    if (text[0] != '*') return false;
    const std::int64_t declared = SignedDecimal(text + 1, 32);
    if (declared <= 0 || instance->sub_block_offset == 0) return false;
    // Both limits apply to the declared count alone, before the block is loaded.
    if (declared > limits_.max_array_elements ||
        declared * width > limits_.max_array_bytes) {
        ReportCorrupted();
        return false;
    }
    // The array's block is parsed anew at each read, in one block the codec
    // keeps: its text buffer serves every ASCII array of the file.
    if (array_block_ == nullptr) {
        array_block_ = FbxNew<FbxFieldBlock>(stream_, 0, 0, false, false, false, nullptr);
        if (array_block_ == nullptr) {
            ReportNoMemory();
            return false;
        }
    }
    array_block_->Restart(stream_, instance->sub_block_offset, file_size_, nullptr);
    // Most arrays are a plain list of numbers, read straight from the text,
    // first as its bytes stand, then as the loader makes them; any other
    // shape is parsed as a block.
    bool read = false;
    FbxNumberList list = FbxNumberList::kOtherShape;
    for (const bool as_loaded : {false, true}) {
        bool failed = false;
        std::uint64_t length = 0;
        char* text = array_block_->LoadNumberList(as_loaded, &length, &failed);
        if (failed) {
            ReportCorrupted();
            array_block_->Empty(true);
            return false;
        }
        // Nothing to read in this form; the other form, or the full parse below, may still work.
        if (text == nullptr) continue;
        list = ReadAsciiList(instance, text, length, declared, kind, width, count);
        // A list of the wrong length ends the search too, since only another shape is a reason to
        // try again.
        if (list != FbxNumberList::kOtherShape) break;
    }
    if (list != FbxNumberList::kOtherShape) {
        // A miscounted list reads as no array, without a report.
        read = list == FbxNumberList::kRead;
    } else {
        // A block that does not parse (damage, or a failed allocation) is
        // reported like any other; a block of another shape reads as no array.
        const bool parsed = array_block_->Parse();
        if (!parsed) ReportCorrupted();
        read = parsed && ConvertAsciiArray(*array_block_, instance, declared, kind, width, count);
    }
    // Emptied after each array, on the failure path above as well, so its content does not linger
    // until the next one.
    array_block_->Empty(true);
    return read;
}

FbxNumberList FbxFileCodec::ReadAsciiList(FbxFieldInstance* instance, char* text,
                                          std::uint64_t length, std::int64_t declared,
                                          ElementKind kind, int width, int* count) {
    // Each number takes a character and all but the last a separator: a
    // count the text cannot hold is refused before anything is allocated.
    if (static_cast<std::uint64_t>(declared) > (length + 1) / 2) {
        return ReadNumberList(text, length, kind, nullptr, 0) == FbxNumberList::kOtherShape
                   ? FbxNumberList::kOtherShape
                   : FbxNumberList::kMiscounted;
    }
    void* scratch =
        TakeScratch(instance, static_cast<std::uint64_t>(declared) * static_cast<std::uint64_t>(width));
    // Reported by TakeScratch already. Calling it miscounted keeps the caller from trying the
    // other forms.
    if (scratch == nullptr) return FbxNumberList::kMiscounted;
    const FbxNumberList list = ReadNumberList(text, length, kind, scratch, static_cast<int>(declared));
    if (list == FbxNumberList::kRead) {
        *count = static_cast<int>(declared);
    } else {
        // A list that stopped halfway leaves no partial array behind.
        DropScratch(instance);
    }
    return list;
}

// Accepts only a block with a single field in a single instance that holds exactly the declared
// number of values. Anything else gives false before scratch is taken.
bool FbxFileCodec::ConvertAsciiArray(FbxFieldBlock& block, FbxFieldInstance* instance,
                                     std::int64_t declared, ElementKind kind, int width,
                                     int* count) {
    if (block.FieldCount() != 1) return false;
    FbxFieldEntry* entry = block.EntryAt(0);
    if (entry->InstanceCount() != 1) return false;
    const FbxFieldInstance* values = block.InstanceOf(entry, 0);
    if (values->value_count != declared) return false;
    void* scratch =
        TakeScratch(instance, static_cast<std::uint64_t>(declared) * static_cast<std::uint64_t>(width));
    if (scratch == nullptr) return false;
    for (int i = 0; i < static_cast<int>(declared); ++i) {
        // Converts one value's text to the element kind and stores it as element i, so the scratch
        // block holds the array in the layout of that kind.
        StoreNumberText(kind, block.ValueText(*values, i), scratch, i);
    }
    *count = static_cast<int>(declared);
    return true;
}

// Lets a reader give back a large array before its block is closed. Calls that do not fit are
// ignored, including one with the constant zero element of an empty array, which is no instance's
// scratch.
void FbxFileCodec::ReleaseArray(FbxFieldInstance* instance, const void* elements) {
    // The order of the tests matters: Holds confirms that the instance belongs to the current
    // block before its scratch pointer is read.
    if (current_block_ == nullptr || instance == nullptr || elements == nullptr ||
        !current_block_->Holds(instance) || instance->scratch != elements) {
        return;
    }
    DropScratch(instance);
}

// The typed readers differ only in the kind passed on and the cast of the result, so the rules of
// ReadNextArray on ownership, empty arrays and failure hold for them too.
#define REZIDA_ARRAY_READ(Type, Method, Kind)                                   \
    const Type* FbxFileCodec::Method(int* count) {                              \
        return static_cast<const Type*>(ReadNextArray(ElementKind::Kind, count)); \
    }
REZIDA_ARRAY_READ(bool, ReadNextBoolArray, kBool)
REZIDA_ARRAY_READ(std::int8_t, ReadNextCharArray, kSByte)
REZIDA_ARRAY_READ(std::uint8_t, ReadNextByteArray, kUByte)
REZIDA_ARRAY_READ(std::int16_t, ReadNextShortArray, kShort)
REZIDA_ARRAY_READ(std::uint16_t, ReadNextUShortArray, kUShort)
REZIDA_ARRAY_READ(std::int32_t, ReadNextIntArray, kInt)
REZIDA_ARRAY_READ(std::uint32_t, ReadNextUIntArray, kUInt)
REZIDA_ARRAY_READ(std::int64_t, ReadNextInt64Array, kInt64)
REZIDA_ARRAY_READ(std::uint64_t, ReadNextUInt64Array, kUInt64)
REZIDA_ARRAY_READ(float, ReadNextFloatArray, kFloat)
REZIDA_ARRAY_READ(double, ReadNextDoubleArray, kDouble)
#undef REZIDA_ARRAY_READ

}  // namespace rezida
