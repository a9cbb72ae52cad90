/*
 * Reads one nesting level of a field file, binary or ASCII, into entries by name, each listing its
 * instances. Values are not decoded: the block keeps their offsets in one shared array, and an
 * instance owns a run of it. Nested blocks are only noted as file positions, which a caller hands
 * to CreateChild to open and parse later. A block has one child at a time, and a binary child
 * borrows the unused tail of its parent's buffer. ASCII text is loaded first and then cut into
 * strings in place, so names and values last only as long as the buffer.
 */
#include "fileio/field_block.h"

#include <cstdlib>
#include <cstring>

#include "fileio/byte_cursor.h"
#include "fileio/wrapped_file.h"
#include "foundation/memory_hooks.h"

namespace rezida {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Longest piece of a line handed to the ASCII loader at once.
constexpr std::size_t kLinePiece = 6143;

// Reads an ASCII block line by line (lines keep their line feed; a longer
// line comes in pieces), tracking the file position of each line.
class LineReader {
public:
    // Does not seek: the stream must already stand at the given position, or the reported line
    // positions will be wrong.
    LineReader(FbxWrappedFile* stream, std::uint64_t position)
        : stream_(stream), position_(position) {}

    // The line is not zero-terminated and is overwritten by the next call. A line of 10000 bytes
    // at position P comes as 6143 bytes at P and 3857 at P + 6143.
    bool Next(const char** line, std::size_t* length, std::uint64_t* position) {
        std::size_t taken = 0;
        while (taken < kLinePiece) {
            if (next_ == filled_ && !Refill()) break;
            const char c = chunk_[next_++];
            line_[taken++] = c;
            if (c == '\n') break;
        }
        // A last line without a line feed is still returned; only a call that gets no byte at all
        // ends the reading.
        if (taken == 0) return false;
        *line = line_;
        *length = taken;
        *position = position_;
        position_ += taken;
        return true;
    }

private:
    bool Refill() {
        if (at_end_) return false;
        const std::size_t n = stream_->Read(chunk_, sizeof chunk_);
        if (n == 0) {
            at_end_ = true;
            return false;
        }
        filled_ = n;
        next_ = 0;
        // A short read is taken as the end of the file, so the stream is not asked again once this
        // chunk is used up.
        if (filled_ < sizeof chunk_) at_end_ = true;
        return true;
    }

    FbxWrappedFile* stream_;
    std::uint64_t position_;
    char chunk_[16384];
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
    bool at_end_ = false;
    char line_[kLinePiece];
};

}  // namespace

// The end is a file position, not a length. When it is 0, the name has not been read and must not
// be used.
struct FbxFieldBlock::RecordHeader {
    std::uint64_t end = 0;
    std::uint64_t property_count = 0;
    std::uint64_t property_length = 0;
    std::uint8_t name_length = 0;
    char name[256];
    std::uint64_t size = 0;  // header and name
};

FbxFieldBlock::FbxFieldBlock(FbxWrappedFile* stream, std::uint64_t start, std::uint64_t limit,
                             bool binary, bool byte_swap, bool wide_headers, const Buffer* shared)
    : stream_(stream),
      start_(start),
      limit_(limit),
      binary_(binary),
      byte_swap_(byte_swap),
      wide_headers_(wide_headers) {
    // Only binary blocks borrow a buffer. ASCII text grows by reallocation, which a borrowed piece
    // of memory could not take.
    if (binary && shared != nullptr && shared->data != nullptr) {
        buffer_ = shared->data;
        capacity_ = shared->capacity;
        owns_buffer_ = false;
    }
}

FbxFieldBlock::~FbxFieldBlock() { Release(); }

void FbxFieldBlock::Release() {
    // The child goes first because its buffer may be a part of this block's.
    ReleaseChild();
    for (FbxFieldInstance& instance : instances_) {
        // Property bytes are allocated singly only when there was no block buffer. Otherwise they
        // point into buffer_ and must not be released here.
        if (instance.owns_property_bytes) {
            FbxMemoryHooks::Release(const_cast<unsigned char*>(instance.property_bytes));
        }
        FbxMemoryHooks::Release(instance.scratch);
    }
    instances_.Release();
    for (const auto& item : entries_) FbxDelete(item.value);
    entries_.Clear();
    values_.Release();
    markers_.Release();
    // A borrowed buffer belongs to the parent, so it is neither released nor forgotten here.
    if (owns_buffer_) {
        FbxMemoryHooks::Release(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
    }
    read_position_ = 0;
    used_ = 0;
    next_marker_ = 0;
    ended_ = false;
    current_field = 0;
}

// Replaces the earlier child, so a pointer from a previous call is no longer valid. The result is
// null when the child cannot be allocated.
FbxFieldBlock* FbxFieldBlock::CreateChild(std::uint64_t offset, std::uint64_t limit) {
    ReleaseChild();
    Buffer shared;
    if (binary_ && buffer_ != nullptr) {
        // The child takes what lies after this level's own property bytes: with a capacity of 1000
        // and 300 used, it gets 700 bytes from byte 300. Each later child reuses the same tail,
        // which works because the earlier one is gone by then.
        shared.data = buffer_ + read_position_;
        shared.capacity = capacity_ - read_position_;
    }
    // A nested block never reaches past the block that holds it.
    if (limit > limit_) limit = limit_;
    child_ = FbxNew<FbxFieldBlock>(stream_, offset, limit, binary_, byte_swap_, wide_headers_,
                                   binary_ && buffer_ != nullptr ? &shared : nullptr);
    if (child_ != nullptr) {
        child_->parent_ = this;
        child_->depth_ = depth_ + 1;
    }
    return child_;
}

// With a null stream, Parse succeeds at once and leaves the child without entries.
FbxFieldBlock* FbxFieldBlock::CreateEmptyChild() {
    ReleaseChild();
    child_ = FbxNew<FbxFieldBlock>(nullptr, 0, 0, binary_, byte_swap_, wide_headers_, nullptr);
    if (child_ != nullptr) {
        child_->parent_ = this;
        child_->depth_ = depth_ + 1;
    }
    return child_;
}

void FbxFieldBlock::ReleaseChild() {
    FbxDelete(child_);
    child_ = nullptr;
}

// Sets the reading state back to the start without parsing again. The child is dropped, since it
// belongs to a place in the old reading order.
void FbxFieldBlock::Rewind() {
    ReleaseChild();
    current_field = 0;
    for (const auto& item : entries_) {
        FbxFieldEntry* entry = item.value;
        entry->current = 0;
        entry->last_added = entry->InstanceCount() > 0 ? 0 : -1;
    }
    for (FbxFieldInstance& instance : instances_) instance.value_cursor = 0;
}

FbxFieldEntry* FbxFieldBlock::EntryAt(int index) const { return entries_.ItemAt(index); }

const char* FbxFieldBlock::NameAt(int index) const {
    const char* name = "";
    entries_.ItemAt(index, &name);
    return name;
}

// The index is written even when nothing is looked up: a null name gives a null entry and -1.
FbxFieldEntry* FbxFieldBlock::FindEntry(const char* name, int* index) const {
    int found = -1;
    FbxFieldEntry* entry = name != nullptr ? entries_.Find(name, &found) : nullptr;
    if (index != nullptr) *index = found;
    return entry;
}

// Names are taken whole: a binary name holds at most 255 bytes, and an ASCII
// name is as long as its text, so two names never share an entry unless
// they are equal.
FbxFieldEntry* FbxFieldBlock::FindOrCreate(const char* name) {
    // A repeated name shares one entry and adds an instance to it.
    if (FbxFieldEntry* entry = entries_.Find(name)) return entry;
    auto* entry = FbxNew<FbxFieldEntry>();
    if (entry == nullptr) return nullptr;
    if (!entries_.Insert(name, entry)) {
        // The map did not take the entry, so Release would never reach it.
        FbxDelete(entry);
        return nullptr;
    }
    return entry;
}

// Instances of all names lie in one array, and an entry holds indices into it. Fields A, B, A make
// instances 0, 1 and 2, with A holding 0 and 2. The result is an index, not a pointer, as the
// array can grow with the next field.
int FbxFieldBlock::AddInstance(FbxFieldEntry* entry) {
    FbxFieldInstance instance;
    // Values appended from now on belong to this instance until the next one is added.
    instance.first_value = values_.Count();
    if (!instances_.Append(instance)) return -1;
    if (!entry->instances_.Append(instances_.Count() - 1)) {
        // Undoes the first append so that no instance is left without an entry.
        instances_.RemoveLast();
        return -1;
    }
    entry->last_added = entry->instances_.Count() - 1;
    return instances_.Count() - 1;
}

// Here j counts within the entry, not within the block. Use the pointer only until another
// instance is added.
FbxFieldInstance* FbxFieldBlock::InstanceOf(FbxFieldEntry* entry, int j) {
    if (entry == nullptr || j < 0 || j >= entry->InstanceCount()) return nullptr;
    return &instances_[entry->InstanceIndexAt(j)];
}

// The value k is not checked and must be below the instance's value_count. In a binary block the
// offset counts from the instance's property bytes, in an ASCII block from the start of the text.
std::uint64_t FbxFieldBlock::ValueOffset(const FbxFieldInstance& instance, int k) const {
    return values_[instance.first_value + k];
}

// For ASCII blocks only, as binary offsets do not count from buffer_.
const char* FbxFieldBlock::ValueText(const FbxFieldInstance& instance, int k) const {
    return reinterpret_cast<const char*>(buffer_) + values_[instance.first_value + k];
}

bool FbxFieldBlock::Parse() {
    // A block without an open stream counts as parsed and empty, which CreateEmptyChild depends
    // on.
    if (stream_ == nullptr || !stream_->IsOpened()) return true;
    return binary_ ? ParseBinary() : ParseAscii();
}

// ---------------------------------------------------------------------------
// Binary records

bool FbxFieldBlock::ReadAt(std::uint64_t position, void* out, std::uint64_t count) {
    // Written with a subtraction because position + count could wrap. With a limit of 100, 10
    // bytes at 90 pass and 11 do not.
    if (position > limit_ || count > limit_ - position) return false;
    if (count == 0) return true;
    return stream_->Seek(static_cast<std::int64_t>(position), FbxDiskFile::kFromStart) &&
           stream_->Read(out, static_cast<std::size_t>(count)) == count;
}

bool FbxFieldBlock::ReadRecordHeader(std::uint64_t position, RecordHeader* header) {
    const int size = wide_headers_ ? kWideHeaderSize : kNarrowHeaderSize;
    unsigned char bytes[kWideHeaderSize];
    if (!ReadAt(position, bytes, static_cast<std::uint64_t>(size))) return false;
    FbxByteCursor cursor(bytes, static_cast<std::uint64_t>(size), byte_swap_);
    if (wide_headers_) {
        header->end = cursor.ReadU64();
        header->property_count = cursor.ReadU64();
        header->property_length = cursor.ReadU64();
    } else {
        header->end = cursor.ReadU32();
        header->property_count = cursor.ReadU32();
        header->property_length = cursor.ReadU32();
    }
    header->name_length = cursor.ReadU8();
    header->size = static_cast<std::uint64_t>(size) + header->name_length;
    if (header->end == 0) return true;  // the null record closing the block
    // The record must hold its header, name and property list, and end
    // inside the block; offsets that wrap or point backwards fail here.
    if (header->end > limit_ || header->end < position ||
        header->end - position < header->size ||
        header->end - position - header->size < header->property_length) {
        // For a record at 100 with 20 bytes of header and name and 30 of properties, the end must
        // be at least 150. An end of 140 leaves 20 bytes for the properties and fails.
        return false;
    }
    if (!ReadAt(position + static_cast<std::uint64_t>(size), header->name, header->name_length)) {
        return false;
    }
    // The length is one byte, at most 255, so the terminator fits the 256 bytes of name.
    header->name[header->name_length] = '\0';
    return true;
}

// Walks the level twice: once to measure it for a single buffer, then to store the fields. A
// failure returns at once and leaves the fields stored so far for Release to free.
bool FbxFieldBlock::ParseBinary() {
    RecordHeader header;
    // First pass: walk the records of this level to find where they end.
    std::uint64_t position = start_;
    std::uint64_t end = start_;
    for (;;) {
        if (!ReadRecordHeader(position, &header)) return false;
        if (header.end == 0) break;
        end = header.end;
        // An accepted record ends past its own header, so each step moves forward and the walk
        // cannot loop.
        position = header.end;
    }

    if (buffer_ == nullptr && owns_buffer_) {
        // The size covers nested blocks too, not just this level's properties. That is why the
        // tail left over is large enough for the properties of any one nested block.
        const std::uint64_t size = end - start_;
        // A larger level, or a failed allocation, leaves buffer_ null, and each property list then
        // gets its own memory below.
        if (size > 0 && size <= kSharedBufferLimit) {
            buffer_ = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(size));
            if (buffer_ != nullptr) capacity_ = size;
        }
    }
    read_position_ = 0;

    position = start_;
    for (;;) {
        if (!ReadRecordHeader(position, &header)) return false;
        if (header.end == 0) return true;
        FbxFieldEntry* entry = FindOrCreate(header.name);
        if (entry == nullptr) return false;
        const int index = AddInstance(entry);
        if (index < 0) return false;
        const std::uint64_t properties = position + header.size;
        const std::uint64_t length = header.property_length;
        if (header.property_count != 0) {
            // Every value takes at least a type letter and one byte.
            if (header.property_count > length / 2) return false;
            unsigned char* bytes;
            bool owned = false;
            if (buffer_ != nullptr) {
                // Matters most for a borrowed buffer, whose capacity was fixed by the parent.
                if (length > capacity_ - read_position_) return false;
                bytes = buffer_ + read_position_;
                read_position_ += length;
            } else {
                bytes = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(length));
                if (bytes == nullptr) return false;
                owned = true;
            }
            // Taken after AddInstance, which can move the array. Nothing below adds an instance,
            // so the reference holds through IndexProperties.
            FbxFieldInstance& instance = instances_[index];
            instance.property_bytes = bytes;
            instance.property_length = length;
            // Ownership is stored before the bytes are read, so Release frees them even if the
            // read or the indexing fails.
            instance.owns_property_bytes = owned;
            if (!ReadAt(properties, bytes, length)) return false;
            if (!IndexProperties(instance, static_cast<std::uint32_t>(header.property_count))) {
                return false;
            }
        }
        // Whatever lies between the property list and the record's end is the nested block. A
        // record at 100 with 20 bytes of header and name, 30 of properties and its end at 200 has
        // one from 150 to 200; with its end at 150 it has none.
        if (properties + length < header.end) {
            instances_[index].sub_block_offset = properties + length;
            instances_[index].sub_block_end = header.end;
        }
        position = header.end;
    }
}

// Steps over the values by their type letters and notes where each begins. Bytes left after the
// last counted value are ignored.
bool FbxFieldBlock::IndexProperties(FbxFieldInstance& instance, std::uint32_t count) {
    FbxByteCursor cursor(instance.property_bytes, instance.property_length, byte_swap_);
    const int held = values_.Count();
    // The array counts in int, so the total must not pass 0x7FFFFFFF.
    if (count > static_cast<std::uint32_t>(0x7FFFFFFF - held)) return false;
    const int needed = held + static_cast<int>(count);
    if (needed > values_.Capacity()) {
        // Grows at least twofold, so many short property lists do not each cause a reallocation.
        // The doubling itself is capped before it could overflow.
        const int doubled = values_.Capacity() > 0x3FFFFFFF ? 0x7FFFFFFF : values_.Capacity() * 2;
        if (!values_.Reserve(needed > doubled ? needed : doubled)) return false;
    }
    instance.first_value = values_.Count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const char letter = static_cast<char>(cursor.ReadU8());
        if (cursor.Failed()) return false;
        // The offset points just past the type letter, so the letter is one byte before it. An 'I'
        // followed by a 'D' gives offsets 1 and 6.
        values_.Append(cursor.Position());
        ++instance.value_count;
        std::uint64_t payload;
        switch (letter) {
            case 'C': case 'Z': payload = 1; break;
            case 'Y': payload = 2; break;
            case 'F': case 'I': payload = 4; break;
            case 'D': case 'L': payload = 8; break;
            // The byte length comes first, and the stored offset points at that length, not at the
            // text or bytes after it.
            case 'S': case 'R': payload = cursor.ReadU32(); break;
            case 'b': case 'c': case 'd': case 'f': case 'h': case 'i': case 'l':
                // An array has three 32-bit numbers before its data, and the third is the stored
                // size in bytes. The first two are not needed to step over it.
                cursor.Skip(8);
                payload = cursor.ReadU32();
                break;
            // The size of an unknown type cannot be told, so the values after it could not be
            // found.
            default: return false;
        }
        // The payload lies wholly inside the property list.
        if (!cursor.Skip(payload)) return false;
    }
    return true;
}

// Moves this block into the nested block of its first field, if that field has the given name, so
// that a later Parse reads the contents. On failure the range stays unchanged. Only the binary
// branch writes the position after the field.
bool FbxFieldBlock::OpenFirstSubBlock(const char* name, std::uint64_t* after) {
    if (stream_ == nullptr || !stream_->IsOpened()) return false;
    if (binary_) {
        RecordHeader header;
        if (!ReadRecordHeader(start_, &header) || header.end == 0) return false;
        // The lengths are compared first, so the byte comparison stays within both names.
        if (std::strlen(name) != header.name_length ||
            std::memcmp(name, header.name, header.name_length) != 0) {
            return false;
        }
        const std::uint64_t nested = start_ + header.size + header.property_length;
        if (nested >= header.end) return false;
        if (after != nullptr) {
            *after = header.end;
            RecordHeader next;
            // If the null record that closes the level comes next, the position is moved past it
            // as well. With narrow headers and an end at 500, the result is 500 +
            // kNarrowHeaderSize.
            if (ReadRecordHeader(header.end, &next) && next.end == 0) {
                *after = header.end + (wide_headers_ ? kWideHeaderSize : kNarrowHeaderSize);
            }
        }
        start_ = nested;
        limit_ = header.end;
        return true;
    }

    // Only the first name counts. A second name stops the scan, and so does the first nested
    // block, which is a match only if the first name was the wanted one.
    struct Search {
        const char* wanted;
        int names = 0;
        bool first_matches = false;
        bool found = false;
        std::uint64_t offset = 0;
        bool Name(const char* text) {
            first_matches = names == 0 && std::strcmp(text, wanted) == 0;
            return ++names < 2;
        }
        bool Value(std::uint64_t) { return true; }
        bool Offset(std::uint64_t value) {
            found = first_matches;
            offset = value;
            return false;
        }
    } search{name};
    if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart) ||
        !LoadAsciiText()) {
        ClearText();
        return false;
    }
    Tokenize(search);
    // The offset has been copied into the search by now, so the text can go and Parse starts with
    // none.
    ClearText();
    if (!search.found) return false;
    // The limit is left alone: ASCII loading finds its end at the closing brace.
    start_ = search.offset;
    return true;
}

// ---------------------------------------------------------------------------
// ASCII text

void FbxFieldBlock::ClearText() {
    // A binary buffer holds property bytes that instances point into, so it is kept.
    if (!binary_ && owns_buffer_) {
        FbxMemoryHooks::Release(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
    }
    used_ = 0;
    read_position_ = 0;
    markers_.Release();
    next_marker_ = 0;
    ended_ = false;
}

// The text is zero-terminated after every call, even one of length 0, but the zero is not counted
// in used_.
bool FbxFieldBlock::AppendText(const char* text, std::size_t length) {
    // One byte more than the text for the terminating zero.
    if (used_ + length + 1 > capacity_) {
        std::uint64_t capacity = capacity_ == 0 ? 10240 : capacity_;
        while (capacity < used_ + length + 1) capacity *= 2;
        // Growing can move the text, so during loading places in it are kept as offsets. With
        // 10000 bytes used, adding 500 needs 10501 and takes the capacity from 10240 to 20480.
        auto* grown = static_cast<unsigned char*>(FbxMemoryHooks::Reallocate(buffer_, capacity));
        if (grown == nullptr) return false;
        buffer_ = grown;
        capacity_ = capacity;
    }
    if (length != 0) std::memcpy(buffer_ + used_, text, length);
    used_ += length;
    buffer_[used_] = '\0';
    return true;
}

// Digits come out last first, 1234 as "4321", and are turned round in the copy. The blank in front
// keeps the number apart from a value that stands right before the brace.
bool FbxFieldBlock::AppendBlockOffset(std::uint64_t offset) {
    char digits[24];
    int n = 0;
    // Runs at least once, so an offset of 0 still gives a digit.
    do {
        digits[n++] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    } while (offset != 0);
    char text[26];
    int length = 0;
    text[length++] = ' ';
    while (n > 0) text[length++] = digits[--n];
    if (!AppendText(text, static_cast<std::size_t>(length))) return false;
    // Records where the '@' is about to land. This tells the loader's marks from an '@' in the
    // file's own text, and the positions come out in rising order, as IsMarker needs.
    if (!markers_.Append(used_)) return false;
    return AppendText("@", 1);
}

// Loads this level of the block: every line up to the brace that closes it
// (or the end of the file), leaving out comment and blank lines and the text
// of nested blocks, which stand as " <offset>@" with the file position just
// after their opening brace.
bool FbxFieldBlock::LoadAsciiText() {
    ClearText();
    // Makes the buffer exist even if the level has no text, so the tokenizer has a terminated
    // string to work on.
    if (!AppendText("", 0)) return false;
    LineReader reader(stream_, start_);
    const char* line;
    std::size_t length;
    std::uint64_t position;
    int depth = 0;
    while (reader.Next(&line, &length, &position)) {
        std::size_t first = 0;
        while (first < length && IsBlank(line[first])) ++first;
        // Skipped before braces are counted, so a brace in a comment line does not change the
        // depth.
        if (first == length || line[first] == ';') continue;
        const bool leading_blanks = first > 0;
        // Braces between the two quotes of a pair are text; a last quote
        // without its partner opens no pair.
        std::size_t quotes = 0;
        // Counted ahead because the loop below must know whether the quote it meets is the last of
        // an odd number.
        for (std::size_t k = first; k < length; ++k) quotes += line[k] == '"';
        std::size_t quote_seen = 0;
        bool quoted = false;
        std::size_t copy = first;
        bool first_piece = true;
        for (std::size_t k = first; k < length; ++k) {
            const char c = line[k];
            if (c == '"') {
                ++quote_seen;
                // Of three quotes the first opens, the second closes and the third changes
                // nothing, so a brace after it still counts.
                if (quoted || quote_seen < quotes || quotes % 2 == 0) quoted = !quoted;
                continue;
            }
            if (quoted) continue;
            if (c == '{') {
                if (depth == 0) {
                    // Leading blanks shrink to one, written only before the first piece of the
                    // line.
                    if (leading_blanks && first_piece && !AppendText(" ", 1)) return false;
                    if (!AppendText(line + copy, k - copy)) return false;
                    // For "Layer: 0 {" at position 200 the brace is at index 9, so the text
                    // becomes "Layer: 0  210@".
                    if (!AppendBlockOffset(position + k + 1)) return false;
                    first_piece = false;
                    copy = k + 1;
                }
                ++depth;
            } else if (c == '}') {
                // A closing brace at depth 0 belongs to this block itself, so loading stops there.
                if (--depth < 0) {
                    ended_ = true;
                    return true;
                }
                // Copying resumes after the nested block's closing brace, which leaves its text
                // out.
                if (depth == 0) copy = k + 1;
            }
        }
        // Copies the rest of the line with its line feed, which later ends the last value. Inside
        // a nested block nothing is copied.
        if (depth == 0) {
            if (leading_blanks && first_piece && !AppendText(" ", 1)) return false;
            if (!AppendText(line + copy, length - copy)) return false;
        }
    }
    // Reaching the end of the file without a closing brace is also success; the top level ends
    // this way.
    ended_ = true;
    return true;
}

bool FbxFieldBlock::IsMarker(std::uint64_t position) {
    while (next_marker_ < markers_.Count() && markers_[next_marker_] < position) ++next_marker_;
    // The cursor only moves forward, so positions must be asked in rising order. Looking ahead in
    // Tokenize keeps to this because it stops at the first marker it meets and so never passes
    // one.
    return next_marker_ < markers_.Count() && markers_[next_marker_] == position;
}

// Splits the loaded text into tokens and hands each to the handler: names
// (ending in ':'), values (ending in ',' or a blank) and nested block offsets
// (ending in a loader's '@'). A handler call returning false stops the scan.
template <typename Handler>
void FbxFieldBlock::Tokenize(Handler& handler) {
    char* text = reinterpret_cast<char*>(buffer_);
    std::uint64_t pos = 0;
    char previous_kind = ' ';
    // Starts the marker cursor afresh, to match a scan from the beginning of the text.
    next_marker_ = 0;
    auto ends_value = [&](std::uint64_t at) {
        const char c = text[at];
        return c == '"' || c == ',' || c == '\n' || c == '\r' || (c == '@' && IsMarker(at));
    };
    while (pos < used_) {
        while (pos < used_ && IsBlank(text[pos])) ++pos;
        if (pos >= used_) break;

        std::uint64_t token = pos;
        std::uint64_t text_end = 0;
        bool quoted = false;
        if (text[pos] == '"') {
            quoted = true;
            token = pos + 1;
            // A quoted token runs to the next quote, whatever lies between, commas and colons
            // included. Without a closing quote it runs to the end of the text.
            std::uint64_t close = token;
            while (close < used_ && text[close] != '"') ++close;
            text_end = close;
            pos = close < used_ ? close + 1 : used_;
        }
        char kind = ' ';
        // Finds the character that ends the token and so its kind. After a quoted token this goes
        // on from the closing quote, so a quoted text followed by ':' is a name.
        for (;; ++pos) {
            if (pos >= used_) {
                kind = ' ';
                break;
            }
            const char c = text[pos];
            if (c == ',' || c == ':' || (c == '@' && IsMarker(pos))) {
                kind = c;
                break;
            }
            if (c == '\n' || c == '\r') {
                kind = ' ';
                break;
            }
            if (c == ' ' || c == '\t') {
                kind = ' ';
                if (!quoted) {
                    // A name may contain blanks: in "Key Count: 3" the colon comes before anything
                    // that ends a value, so the name is "Key Count". In "12 34, 5" the comma comes
                    // first, so 12 is a value by itself.
                    std::uint64_t ahead = pos;
                    while (ahead < used_ && text[ahead] != ':' && !ends_value(ahead)) ++ahead;
                    if (ahead < used_ && text[ahead] == ':') {
                        pos = ahead;
                        kind = ':';
                    }
                }
                break;
            }
            if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
                // Only the loader's own markers make block offsets: a token
                // of file text never inherits that kind.
                kind = previous_kind == '@' ? ' ' : previous_kind;
                break;
            }
        }
        if (!quoted) text_end = pos;
        const bool empty = text_end == token;
        // The ending characters are overwritten only now, after the kind was taken from them. This
        // turns each token into a string within the buffer. At the end of the text the terminating
        // zero is already there.
        if (text_end < used_) text[text_end] = '\0';
        if (pos < used_) text[pos] = '\0';
        const std::uint64_t next = pos < used_ ? pos + 1 : used_;
        previous_kind = kind;

        // Nothing between two separators is no value, so "1,,2" gives two values. An empty pair of
        // quotes does count as one.
        if (empty && !quoted) {
            pos = next;
            continue;
        }
        bool go_on = true;
        if (kind == ':') {
            go_on = handler.Name(text + token);
        } else if (kind == '@') {
            char* digits_end = nullptr;
            const unsigned long long value = std::strtoull(text + token, &digits_end, 10);
            go_on = handler.Offset(value);
        } else {
            // Passes an offset into the text, the form in which values_ stores it.
            go_on = handler.Value(token);
        }
        if (!go_on) return;
        pos = next;
    }
}

bool FbxFieldBlock::ParseAscii() {
    // The line reader starts wherever the stream stands, so the seek has to come first.
    if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart) ||
        !LoadAsciiText()) {
        return false;
    }

    // Files each value and nested block under the latest name seen. It may hold a pointer to the
    // text because loading is over and the buffer no longer moves.
    struct Builder {
        FbxFieldBlock* block;
        char* text;
        FbxFieldEntry* current = nullptr;
        const char* current_name = "";
        int instance = -1;
        bool ok = true;

        bool Name(const char* name) {
            current_name = name;
            current = block->FindOrCreate(name);
            instance = current == nullptr ? -1 : block->AddInstance(current);
            ok = instance >= 0;
            return ok;
        }
        bool Ensure() {
            // True only before the first name, since a name that cannot be stored ends the scan.
            // Values ahead of any name go to an entry under the initial current_name.
            if (current == nullptr) return Name(current_name);
            return true;
        }
        bool Value(std::uint64_t offset) {
            if (!Ensure()) return false;
            // Unescaping only shortens the text, so it stays at its offset and does not touch the
            // tokens after it.
            Unescape(text + offset);
            if (!block->values_.Append(offset)) return ok = false;
            // Only the newest instance gets values, so its run in values_ has no gaps and
            // first_value with the count describes it fully.
            ++block->instances_[instance].value_count;
            return true;
        }
        bool Offset(std::uint64_t value) {
            if (!Ensure()) return false;
            // A nested block begins after its brace, so strictly after the
            // start of this one; anything else could lead a reader in circles.
            if (value <= block->start_) return true;
            // A second nested block under the same name instance replaces the first.
            block->instances_[instance].sub_block_offset = value;
            return true;
        }
        // Writes the result over the source. The write position never passes the read position
        // because one character takes the place of a longer pattern.
        static void Replace(char* s, const char* pattern, char with) {
            const std::size_t n = std::strlen(pattern);
            char* out = s;
            for (char* in = s; *in != '\0';) {
                if (std::strncmp(in, pattern, n) == 0) {
                    *out++ = with;
                    in += n;
                } else {
                    *out++ = *in++;
                }
            }
            *out = '\0';
        }
        // The text a&quot;b shrinks from 8 characters to 3. Text without an ampersand is left
        // after one search, which spares the three passes.
        static void Unescape(char* s) {
            if (std::strchr(s, '&') == nullptr) return;
            Replace(s, "&quot;", '"');
            Replace(s, "&lf;", '\n');
            Replace(s, "&cr;", '\r');
        }
    } builder{this, reinterpret_cast<char*>(buffer_)};
    Tokenize(builder);
    // False only if an entry, instance or value could not be stored; an ignored nested offset does
    // not count as a failure.
    return builder.ok;
}

}  // namespace rezida
