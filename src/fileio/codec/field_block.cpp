#include "fileio/codec/field_block.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include "fileio/codec/ascii_line_reader.h"
#include "fileio/codec/byte_cursor.h"
#include "fileio/codec/text_scan.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/pair_table.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

// A hash of a name that two names equal without regard to case share
// (FNV-1a over the lower-case bytes). Names compare through the C library,
// whose case rules follow the locale: only capitals and bytes beyond ASCII
// can change under them, so only those are asked of the library.
std::uint64_t NameHash(const char* name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char* c = name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        const bool may_fold = (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
        hash ^= may_fold ? static_cast<unsigned char>(std::tolower(byte)) : byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Blank characters, line ends included.
constexpr char kBlanks[] = " \t\r\n\v\f";

// Nested blocks are noted down to this depth: readers stop far above it, and
// a file of nothing but opening braces keeps a table of bounded size.
constexpr int kNotedDepth = 1024;
// The end of a nested block that no closing brace ends.
constexpr std::uint64_t kRunsToEnd = ~std::uint64_t{0};

// Makes room for one more element: `first` at first, then twice as many, so
// that a block of a few fields allocates once.
template <typename T>
bool RoomForOne(FbxDynArray<T>& array, int first = 8) {
    const int count = array.Count();
    if (count < array.Capacity()) return true;
    return array.ReserveUninitialized(count < first ? first
                                                    : (count > INT_MAX / 2 ? INT_MAX : count * 2));
}

// Where a token of loaded text ends, by character (see Tokenize).
enum TokenClass : unsigned char { kPlain, kComma, kColon, kAt, kLineEnd, kSpace, kStop, kEscape };

struct TokenTable {
    TokenClass of[256];
    constexpr TokenTable() : of() {
        for (int c = 0; c < 256; ++c) of[c] = c >= 0x80 ? kStop : kPlain;
        of[0] = kStop;
        of[static_cast<unsigned char>(',')] = kComma;
        of[static_cast<unsigned char>(':')] = kColon;
        of[static_cast<unsigned char>('@')] = kAt;
        of[static_cast<unsigned char>('\n')] = kLineEnd;
        of[static_cast<unsigned char>('\r')] = kLineEnd;
        of[static_cast<unsigned char>(' ')] = kSpace;
        of[static_cast<unsigned char>('\t')] = kSpace;
        // Part of a token, noted so that only a value holding one is
        // searched for escapes.
        of[static_cast<unsigned char>('&')] = kEscape;
    }
};
constexpr TokenTable kTokenTable;

// The first position from `pos` on whose character is not plain (see
// TokenTable), in a text that a zero byte ends, with kScanSlack readable
// bytes after it. Beyond its first few characters, sixteen at a time where
// the processor offers it: many tokens are numbers of a dozen characters or
// more, but most names and short values end within those first few, which
// one by one cost less than a chunk's test.
std::uint64_t SkipPlain(const char* text, std::uint64_t pos) {
#if defined(__SSE2__)
    for (const std::uint64_t near = pos + 8; pos < near; ++pos) {
        if (kTokenTable.of[static_cast<unsigned char>(text[pos])] != kPlain) return pos;
    }
    const __m128i stops[] = {_mm_set1_epi8(','),  _mm_set1_epi8(':'),  _mm_set1_epi8('@'),
                             _mm_set1_epi8('\n'), _mm_set1_epi8('\r'), _mm_set1_epi8(' '),
                             _mm_set1_epi8('\t'), _mm_set1_epi8('&'),  _mm_setzero_si128()};
    for (;; pos += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        __m128i hits = _mm_cmpeq_epi8(chunk, stops[0]);
        for (std::size_t k = 1; k < std::size(stops); ++k) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, stops[k]));
        }
        // The sign bit marks the bytes of 0x80 and above.
        const int mask = _mm_movemask_epi8(hits) | _mm_movemask_epi8(chunk);
        if (mask != 0) return pos + static_cast<std::uint64_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    while (kTokenTable.of[static_cast<unsigned char>(text[pos])] == kPlain) ++pos;
    return pos;
#endif
}

// What stops the look-ahead for a name's ':' behind a blank: the colon, or
// whatever ends a value (a '@' only when it is a loader's marker).
constexpr char kAheadStops[] = ":\",\n\r@";

// Characters by membership. The scans over a block's loaded text step
// through such tables rather than the C library's span functions: that text
// is as long as the block and ends in its only zero byte, and a sanitizer
// that checks a string whole on every call (ASan's strict_string_checks)
// would make each scan cost the rest of the block. The zero byte belongs to
// a table of stops, so that a scan for what lies outside the set ends there.
struct CharTable {
    bool in[256];
    constexpr CharTable(const char* members, bool zero) : in() {
        for (; *members != '\0'; ++members) in[static_cast<unsigned char>(*members)] = true;
        in[0] = zero;
    }
    bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
constexpr CharTable kIsBlank(kBlanks, false);
constexpr CharTable kIsAheadStop(kAheadStops, true);
#if !defined(__SSE2__)
// The characters that shape a line of ASCII text, and the zero that ends it.
constexpr CharTable kIsShape("\"{}", true);
#endif

// The first position from `k` on that holds a quote, a brace or a zero byte,
// in a line that a zero ends, with kScanSlack readable bytes after it. Lines
// are scanned sixteen characters at a time where the processor offers it:
// most lines of a file hold several quoted texts.
std::size_t NextShape(const char* line, std::size_t k) {
#if defined(__SSE2__)
    for (;; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
        const unsigned hits = Matches(chunk, '"') | Matches(chunk, '{') | Matches(chunk, '}') |
                              Matches(chunk, '\0');
        if (hits != 0) return k + FirstBit(hits);
    }
#else
    while (!kIsShape(line[k])) ++k;
    return k;
#endif
}

// The first quote from `k` (at most `end`) on before `end`, or `end` when
// there is none, in a text of `end` characters followed by kScanSlack
// readable bytes. `ampersand`, when given, tells whether an '&' stands
// before that quote.
std::size_t NextQuote(const char* text, std::size_t k, std::size_t end, bool* ampersand) {
    bool seen = false;
#if defined(__SSE2__)
    for (;; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        unsigned quotes = Matches(chunk, '"');
        unsigned ands = ampersand != nullptr ? Matches(chunk, '&') : 0u;
        if (k + 16 > end) {
            // The text ends in this chunk: what lies past its end is not its.
            const unsigned inside = (1u << (end - k)) - 1u;
            quotes &= inside;
            ands &= inside;
            const unsigned before = quotes != 0 ? (1u << FirstBit(quotes)) - 1u : inside;
            if (ampersand != nullptr) *ampersand = seen || (ands & before) != 0;
            return quotes != 0 ? k + FirstBit(quotes) : end;
        }
        if (quotes != 0) {
            const unsigned at = FirstBit(quotes);
            if (ampersand != nullptr) *ampersand = seen || (ands & ((1u << at) - 1u)) != 0;
            return k + at;
        }
        seen = seen || ands != 0;
    }
#else
    for (; k < end && text[k] != '"'; ++k) seen = seen || text[k] == '&';
    if (ampersand != nullptr) *ampersand = seen;
    return k;
#endif
}

// NextQuote with an ampersand told, for a text whose closing quote mostly
// lies within sixteen characters with no '&' before it: one look finds it.
std::size_t ShortQuoted(const char* text, std::size_t k, std::size_t end, bool* ampersand) {
#if defined(__SSE2__)
    if (k + 16 <= end) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        const unsigned hits = Matches(chunk, '"') | Matches(chunk, '&');
        if (hits != 0 && text[k + FirstBit(hits)] == '"') {
            *ampersand = false;
            return k + FirstBit(hits);
        }
    }
#endif
    return NextQuote(text, k, end, ampersand);
}

// The number of a block offset token. The loader writes it in plain digits,
// which are read here; any other text goes to the C library.
std::uint64_t BlockOffset(const char* text) {
    std::uint64_t value = 0;
    int digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    }
    // Nineteen digits cannot overflow.
    if (text[digits] == '\0' && digits > 0 && digits <= 19) return value;
    char* end = nullptr;
    return std::strtoull(text, &end, 10);
}

// The characters of a list's name (see LoadNumberList).
constexpr CharTable kIsListNameCharacter(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", false);

}  // namespace

namespace {

// How a binary property steps over its payload, by its type letter.
struct PropertyShape {
    enum Kind : unsigned char { kUnknown, kFixed, kSized, kArray };
    Kind kind = kUnknown;
    unsigned char fixed = 0;  // payload bytes of a fixed kind
};
struct PropertyShapeTable {
    PropertyShape of[256];
    constexpr PropertyShapeTable() : of() {
        const struct {
            char letter;
            unsigned char bytes;
        } fixed[] = {{'C', 1}, {'Z', 1}, {'Y', 2}, {'F', 4}, {'I', 4}, {'D', 8}, {'L', 8}};
        for (const auto& row : fixed) {
            of[static_cast<unsigned char>(row.letter)] = {PropertyShape::kFixed, row.bytes};
        }
        for (const char letter : {'S', 'R'}) {
            of[static_cast<unsigned char>(letter)] = {PropertyShape::kSized, 0};
        }
        for (const char letter : {'b', 'c', 'd', 'f', 'h', 'i', 'l'}) {
            of[static_cast<unsigned char>(letter)] = {PropertyShape::kArray, 0};
        }
    }
};
constexpr PropertyShapeTable kPropertyShapes;

}  // namespace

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
    if (binary && shared != nullptr && shared->data != nullptr) {
        buffer_ = shared->data;
        capacity_ = shared->capacity;
        owns_buffer_ = false;
    }
}

FbxFieldBlock::~FbxFieldBlock() { Release(); }

void FbxFieldBlock::Release() {
    Empty(false);
    FbxDelete(spare_);
    spare_ = nullptr;
}

void FbxFieldBlock::Empty(bool keep_text) {
    ReleaseChild();
    for (FbxFieldInstance& instance : instances_) {
        if (instance.owns_property_bytes) {
            FbxMemoryHooks::Release(const_cast<unsigned char*>(instance.property_bytes));
        }
        if (instance.scratch != nullptr) FbxMemoryHooks::Release(instance.scratch);
    }
    names_used_ = 0;
    last_entry_ = -1;
    own_extents_.complete = false;
    if (keep_text) {
        // A block emptied to be used again keeps its tables' room: the
        // blocks it reads next are of the same kind.
        instances_.Clear();
        by_entry_.Clear();
        name_slots_.Clear();
        entries_.Clear();
        order_.Clear();
        values_.Clear();
        markers_.Clear();
        own_extents_.extents.Clear();
        records_.Clear();
    } else {
        instances_.Release();
        by_entry_.Release();
        name_slots_.Release();
        entries_.Release();
        order_.Release();
        values_.Release();
        markers_.Release();
        own_extents_.extents.Release();
        records_.Release();
        FbxMemoryHooks::Release(names_);
        names_ = nullptr;
        names_capacity_ = 0;
    }
    if (owns_buffer_ && !(keep_text && !binary_)) {
        FbxMemoryHooks::Release(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
    }
    read_position_ = 0;
    used_ = 0;
    next_marker_ = 0;
    ended_ = false;
    current_field_ = 0;
    current_instance_ = nullptr;
}

void FbxFieldBlock::Restart(FbxWrappedFile* stream, std::uint64_t start, std::uint64_t limit,
                            const Buffer* shared) {
    Empty(true);
    stream_ = stream;
    start_ = start;
    limit_ = limit;
    if (binary_) {
        // A binary block takes its parent's buffer, or makes its own.
        if (owns_buffer_) FbxMemoryHooks::Release(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
        owns_buffer_ = true;
        if (shared != nullptr && shared->data != nullptr) {
            buffer_ = shared->data;
            capacity_ = shared->capacity;
            owns_buffer_ = false;
        }
    }
}

FbxFieldBlock* FbxFieldBlock::CreateChild(std::uint64_t offset, std::uint64_t limit) {
    ReleaseChild();
    Buffer shared;
    if (binary_ && buffer_ != nullptr) {
        shared.data = buffer_ + read_position_;
        shared.capacity = capacity_ - read_position_;
    }
    // A nested block never reaches past the block that holds it.
    if (limit > limit_) limit = limit_;
    return MakeChild(stream_, offset, limit, binary_ && buffer_ != nullptr ? &shared : nullptr);
}

FbxFieldBlock* FbxFieldBlock::CreateEmptyChild() {
    ReleaseChild();
    return MakeChild(nullptr, 0, 0, nullptr);
}

// The child is the spare when there is one, else a new block.
FbxFieldBlock* FbxFieldBlock::MakeChild(FbxWrappedFile* stream, std::uint64_t offset,
                                        std::uint64_t limit, const Buffer* shared) {
    if (spare_ != nullptr) {
        child_ = spare_;
        spare_ = nullptr;
        child_->Restart(stream, offset, limit, shared);
    } else {
        child_ = FbxNew<FbxFieldBlock>(stream, offset, limit, binary_, byte_swap_, wide_headers_,
                                       shared);
    }
    if (child_ != nullptr) {
        child_->parent_ = this;
        child_->depth_ = depth_ + 1;
        child_->extents_ = extents_;
    }
    return child_;
}

// The child left is emptied and kept, with its text buffer and its own
// spare, for the next child: a reader walks many sibling blocks in turn.
void FbxFieldBlock::ReleaseChild() {
    if (child_ == nullptr) return;
    child_->Empty(true);
    if (spare_ == nullptr) {
        spare_ = child_;
    } else {
        FbxDelete(child_);
    }
    child_ = nullptr;
}

void FbxFieldBlock::Rewind() {
    ReleaseChild();
    for (FbxFieldEntry& entry : entries_) {
        entry.current = 0;
        entry.last_added = entry.InstanceCount() > 0 ? 0 : -1;
    }
    for (FbxFieldInstance& instance : instances_) instance.value_cursor = 0;
    Select(0, -1);
}

FbxFieldInstance* FbxFieldBlock::Select(int field, int j) {
    current_field_ = field;
    FbxFieldEntry* entry = EntryAt(field);
    if (entry != nullptr && j >= 0) entry->current = j;
    current_instance_ = entry != nullptr ? InstanceOf(entry, entry->current) : nullptr;
    return current_instance_;
}

void FbxFieldBlock::StepInstance() {
    FbxFieldEntry* entry = EntryAt(current_field_);
    if (entry == nullptr) return;
    if (entry->current < entry->InstanceCount()) ++entry->current;
    current_instance_ = InstanceOf(entry, entry->current);
}

FbxFieldEntry* FbxFieldBlock::EntryAt(int index) {
    if (index < 0 || index >= order_.Count()) return nullptr;
    return &entries_[order_[index]];
}

const char* FbxFieldBlock::NameAt(int index) const {
    if (index < 0 || index >= order_.Count()) return "";
    return names_ + entries_[order_[index]].name_;
}

bool FbxFieldBlock::SearchName(const char* name, int* position) const {
    int low = 0;
    int high = order_.Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = FbxCompareTableKeys(names_ + entries_[order_[middle]].name_, name, false);
        if (order == 0) {
            *position = middle;
            return true;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    *position = low;
    return false;
}

FbxFieldEntry* FbxFieldBlock::FindEntry(const char* name, int* index) {
    int position = -1;
    const bool found = name != nullptr && SearchName(name, &position);
    if (index != nullptr) *index = found ? position : -1;
    return found ? &entries_[order_[position]] : nullptr;
}

// Names are taken whole: a binary name holds at most 255 bytes, and an ASCII
// name is as long as its text, so two names never share an entry unless
// they are equal (without regard to case).
int FbxFieldBlock::FindOrCreate(const char* name) {
    // Records of one name mostly follow one another ("P", "C", "Model"):
    // the same text is the same entry, found without hashing.
    if (last_entry_ >= 0 && std::strcmp(names_ + entries_[last_entry_].name_, name) == 0) {
        return last_entry_;
    }
    last_entry_ = FindOrCreateHashed(name);
    return last_entry_;
}

int FbxFieldBlock::FindOrCreateHashed(const char* name) {
    if (static_cast<std::int64_t>(entries_.Count()) * 2 + 2 > name_slots_.Count() &&
        !GrowNameSlots()) {
        return -1;
    }
    const int mask = name_slots_.Count() - 1;
    int slot = static_cast<int>(NameHash(name) & static_cast<std::uint64_t>(mask));
    while (name_slots_[slot] != 0) {
        const int index = name_slots_[slot] - 1;
        if (FbxCompareTableKeys(names_ + entries_[index].name_, name, false) == 0) return index;
        slot = (slot + 1) & mask;
    }
    const std::uint64_t length = std::strlen(name) + 1;
    if (length > names_capacity_ - names_used_) {
        std::uint64_t capacity = names_capacity_ == 0 ? 256 : names_capacity_;
        while (capacity - names_used_ < length) capacity *= 2;
        auto* grown = static_cast<char*>(FbxMemoryHooks::Reallocate(names_, capacity));
        if (grown == nullptr) return -1;
        names_ = grown;
        names_capacity_ = capacity;
    }
    if (!RoomForOne(entries_) || !RoomForOne(order_)) return -1;
    FbxFieldEntry entry;
    entry.name_ = names_used_;
    std::memcpy(names_ + names_used_, name, static_cast<std::size_t>(length));
    names_used_ += length;
    entries_.Append(entry);
    order_.Append(entries_.Count() - 1);
    name_slots_[slot] = entries_.Count();
    return entries_.Count() - 1;
}

bool FbxFieldBlock::GrowNameSlots() {
    const int count = name_slots_.Count() < 16 ? 16 : name_slots_.Count();
    if (count > INT_MAX / 2) return false;
    if (name_slots_.Count() == 0 && name_slots_.Capacity() == count * 2) {
        // The first table of a parse, in the room an earlier parse left
        // (zero-filled, not reallocated, at its own size).
        return name_slots_.Resize(count * 2);
    }
    FbxDynArray<int> grown;
    if (!grown.Resize(count * 2)) return false;
    for (int i = 0; i < grown.Count(); ++i) grown[i] = 0;
    const int mask = grown.Count() - 1;
    for (int index = 0; index < entries_.Count(); ++index) {
        int slot = static_cast<int>(NameHash(names_ + entries_[index].name_) &
                                    static_cast<std::uint64_t>(mask));
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = index + 1;
    }
    name_slots_.Swap(grown);
    return true;
}

void FbxFieldBlock::SortNames() {
    // The table's first room stays for the next parse of this block; a
    // larger one goes.
    if (name_slots_.Capacity() > 32) {
        name_slots_.Release();
    } else {
        name_slots_.Clear();
    }
    if (order_.Count() < 2) return;
    std::sort(order_.Data(), order_.Data() + order_.Count(), [this](int a, int b) {
        return FbxCompareTableKeys(names_ + entries_[a].name_, names_ + entries_[b].name_,
                                   false) < 0;
    });
}

int FbxFieldBlock::AddInstance(int entry) {
    FbxFieldInstance instance;
    instance.first_value = values_.Count();
    instance.entry = entry;
    if (!RoomForOne(instances_)) return -1;
    instances_.Append(instance);
    FbxFieldEntry& owner = entries_[entry];
    owner.last_added = owner.count_++;
    return instances_.Count() - 1;
}

bool FbxFieldBlock::GroupInstances() {
    by_entry_.Clear();
    int first = 0;
    for (FbxFieldEntry& entry : entries_) {
        entry.first_ = first;
        first += entry.count_;
    }
    if (first == 0) return true;
    // The room of an earlier parse serves again.
    if (!by_entry_.ReserveUninitialized(first)) return false;
    for (int i = 0; i < first; ++i) by_entry_.Append(0);
    // Each entry's slots fill in file order.
    for (FbxFieldEntry& entry : entries_) entry.count_ = 0;
    for (int i = 0; i < instances_.Count(); ++i) {
        FbxFieldEntry& entry = entries_[instances_[i].entry];
        by_entry_[entry.first_ + entry.count_++] = i;
    }
    return true;
}

bool FbxFieldBlock::Holds(const FbxFieldInstance* instance) const {
    const FbxFieldInstance* first = instances_.Data();
    return first != nullptr && std::less_equal<>()(first, instance) &&
           std::less<>()(instance, first + instances_.Count());
}

FbxFieldInstance* FbxFieldBlock::InstanceOf(FbxFieldEntry* entry, int j) {
    if (entry == nullptr || j < 0 || j >= entry->InstanceCount()) return nullptr;
    return &instances_[by_entry_[entry->first_ + j]];
}

std::uint64_t FbxFieldBlock::ValueOffset(const FbxFieldInstance& instance, int k) const {
    return values_[instance.first_value + k];
}

const char* FbxFieldBlock::ValueText(const FbxFieldInstance& instance, int k) const {
    return reinterpret_cast<const char*>(buffer_) + values_[instance.first_value + k];
}

bool FbxFieldBlock::Parse() {
    if (stream_ == nullptr || !stream_->IsOpened()) return true;
    const bool parsed = binary_ ? ParseBinary() : ParseAscii();
    SortNames();
    // What was read before a failure stays readable; without room for the
    // list by name, nothing is.
    if (!GroupInstances()) {
        entries_.Release();
        order_.Release();
        last_entry_ = -1;
        Select(0, -1);
        return false;
    }
    Select(0, -1);
    return parsed;
}

// ---------------------------------------------------------------------------
// Binary records

// The bytes a parse of a binary level reads, a window at a time: its record
// headers, names and property lists mostly lie close together, and each read
// through the file's layers costs as much as copying a few hundred bytes.
class FbxFieldBlock::FileWindow {
public:
    // Copies `count` bytes at `position` (below `limit`) when the window holds
    // them or can be moved to hold them; false when it cannot (the caller
    // then reads them itself).
    bool Copy(FbxWrappedFile* stream, std::uint64_t position, std::uint64_t limit, void* out,
              std::uint64_t count) {
        if (!Holds(position, count)) {
            if (count > kSize) return false;
            filled_ = 0;
            start_ = position;
            const std::uint64_t want = limit - position < kSize ? limit - position : kSize;
            if (!stream->Seek(static_cast<std::int64_t>(position), FbxDiskFile::kFromStart)) {
                return false;
            }
            filled_ = stream->Read(bytes_, static_cast<std::size_t>(want));
            if (!Holds(position, count)) return false;
        }
        std::memcpy(out, bytes_ + (position - start_), static_cast<std::size_t>(count));
        return true;
    }

private:
    static constexpr std::uint64_t kSize = 4096;
    bool Holds(std::uint64_t position, std::uint64_t count) const {
        return position >= start_ && count <= filled_ && position - start_ <= filled_ - count;
    }
    unsigned char bytes_[kSize];
    std::uint64_t start_ = 0;
    std::uint64_t filled_ = 0;
};

bool FbxFieldBlock::ReadAt(std::uint64_t position, void* out, std::uint64_t count) {
    if (position > limit_ || count > limit_ - position) return false;
    if (count == 0) return true;
    if (window_ != nullptr && window_->Copy(stream_, position, limit_, out, count)) return true;
    return stream_->Seek(static_cast<std::int64_t>(position), FbxDiskFile::kFromStart) &&
           stream_->Read(out, static_cast<std::size_t>(count)) == count;
}

bool FbxFieldBlock::ReadRecordHeader(std::uint64_t position, RecordHeader* header,
                                     bool with_name) {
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
        return false;
    }
    if (!with_name) return true;
    if (!ReadAt(position + static_cast<std::uint64_t>(size), header->name, header->name_length)) {
        return false;
    }
    header->name[header->name_length] = '\0';
    return true;
}

bool FbxFieldBlock::ParseBinary() {
    FileWindow window;
    window_ = &window;
    struct Closing {
        FbxFieldBlock* block;
        ~Closing() { block->window_ = nullptr; }
    } closing{this};
    RecordHeader header;
    // First pass: walk the records of this level to find where they end,
    // noting each header for the second pass.
    records_.Clear();
    bool noted = true;
    std::uint64_t position = start_;
    std::uint64_t end = start_;
    for (;;) {
        if (!ReadRecordHeader(position, &header, false)) return false;
        if (header.end == 0) break;
        if (noted && !(RoomForOne(records_) &&
                       records_.Append({header.end, header.property_count,
                                        header.property_length, header.name_length}))) {
            noted = false;
        }
        end = header.end;
        position = header.end;
    }

    if (buffer_ == nullptr && owns_buffer_) {
        const std::uint64_t size = end - start_;
        if (size > 0 && size <= kSharedBufferLimit) {
            buffer_ = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(size));
            if (buffer_ != nullptr) capacity_ = size;
        }
    }
    read_position_ = 0;

    const auto fixed = static_cast<std::uint64_t>(wide_headers_ ? kWideHeaderSize : kNarrowHeaderSize);
    position = start_;
    for (int record = 0;; ++record) {
        if (noted && record < records_.Count()) {
            const RecordExtent& extent = records_[record];
            header.end = extent.end;
            header.property_count = extent.property_count;
            header.property_length = extent.property_length;
            header.name_length = extent.name_length;
            header.size = fixed + extent.name_length;
        } else {
            // The null record closing the level is read again, from the
            // file: the stream stands after it when the parse ends, where
            // the file's identity block follows a top level.
            window_ = nullptr;
            if (!ReadRecordHeader(position, &header, false)) return false;
            if (header.end == 0) return true;
        }
        const std::uint64_t properties = position + header.size;
        const std::uint64_t length = header.property_length;
        // The name and the property list follow the header: into the shared
        // buffer they come in one read, the name then copied out. The level
        // spans every record whole, so its buffer holds them all.
        const bool together = buffer_ != nullptr && header.property_count != 0 &&
                              header.property_count <= length / 2 &&
                              header.name_length + length <= capacity_ - read_position_ &&
                              ReadAt(position + fixed, buffer_ + read_position_,
                                     header.name_length + length);
        if (together) {
            std::memcpy(header.name, buffer_ + read_position_, header.name_length);
            read_position_ += header.name_length;
        } else if (!ReadAt(position + fixed, header.name, header.name_length)) {
            return false;
        }
        header.name[header.name_length] = '\0';
        const int entry = FindOrCreate(header.name);
        if (entry < 0) return false;
        const int index = AddInstance(entry);
        if (index < 0) return false;
        if (header.property_count != 0) {
            // Every value takes at least a type letter and one byte.
            if (header.property_count > length / 2) return false;
            unsigned char* bytes;
            bool owned = false;
            if (buffer_ != nullptr) {
                if (length > capacity_ - read_position_) return false;
                bytes = buffer_ + read_position_;
                read_position_ += length;
            } else {
                bytes = static_cast<unsigned char*>(FbxMemoryHooks::Allocate(length));
                if (bytes == nullptr) return false;
                owned = true;
            }
            FbxFieldInstance& instance = instances_[index];
            instance.property_bytes = bytes;
            instance.property_length = length;
            instance.owns_property_bytes = owned;
            if (!together && !ReadAt(properties, bytes, length)) return false;
            if (!IndexProperties(instance, static_cast<std::uint32_t>(header.property_count))) {
                return false;
            }
        }
        if (properties + length < header.end) {
            instances_[index].sub_block_offset = properties + length;
            instances_[index].sub_block_end = header.end;
        }
        position = header.end;
    }
}

bool FbxFieldBlock::IndexProperties(FbxFieldInstance& instance, std::uint32_t count) {
    FbxByteCursor cursor(instance.property_bytes, instance.property_length, byte_swap_);
    const int held = values_.Count();
    if (count > static_cast<std::uint32_t>(0x7FFFFFFF - held)) return false;
    const int needed = held + static_cast<int>(count);
    if (needed > values_.Capacity()) {
        const int doubled = values_.Capacity() > 0x3FFFFFFF ? 0x7FFFFFFF : values_.Capacity() * 2;
        if (!values_.ReserveUninitialized(needed > doubled ? needed : doubled)) return false;
    }
    instance.first_value = held;
    // The values indexed so far stay readable when a later one fails.
    std::uint32_t indexed = 0;
    bool whole = true;
    for (; indexed < count; ++indexed) {
        const auto letter = static_cast<unsigned char>(cursor.ReadU8());
        if (cursor.Failed()) {
            whole = false;
            break;
        }
        values_.Append(cursor.Position());
        const PropertyShape shape = kPropertyShapes.of[letter];
        std::uint64_t payload = shape.fixed;
        if (shape.kind != PropertyShape::kFixed) {
            // Texts and raw bytes give their length first; arrays after
            // their count and encoding.
            if (shape.kind == PropertyShape::kArray) cursor.Skip(8);
            payload = cursor.ReadU32();
        }
        // The payload lies wholly inside the property list.
        if (shape.kind == PropertyShape::kUnknown || !cursor.Skip(payload)) {
            ++indexed;
            whole = false;
            break;
        }
    }
    instance.value_count += static_cast<int>(indexed);
    return whole;
}

bool FbxFieldBlock::OpenFirstSubBlock(const char* name, std::uint64_t* after) {
    if (stream_ == nullptr || !stream_->IsOpened()) return false;
    if (binary_) {
        RecordHeader header;
        if (!ReadRecordHeader(start_, &header) || header.end == 0) return false;
        if (std::strlen(name) != header.name_length ||
            std::memcmp(name, header.name, header.name_length) != 0) {
            return false;
        }
        const std::uint64_t nested = start_ + header.size + header.property_length;
        if (nested >= header.end) return false;
        if (after != nullptr) {
            *after = header.end;
            RecordHeader next;
            if (ReadRecordHeader(header.end, &next, false) && next.end == 0) {
                *after = header.end + (wide_headers_ ? kWideHeaderSize : kNarrowHeaderSize);
            }
        }
        start_ = nested;
        limit_ = header.end;
        return true;
    }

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
        bool Value(std::uint64_t, bool) { return true; }
        bool Offset(std::uint64_t value) {
            found = first_matches;
            offset = value;
            return false;
        }
    } search{name};
    // The search ends at the first block offset at the latest: the text up
    // to it is all it needs.
    if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart) ||
        !LoadAsciiText(true)) {
        ClearText();
        return false;
    }
    Tokenize(search);
    ClearText();
    if (!search.found) return false;
    start_ = search.offset;
    return true;
}

// ---------------------------------------------------------------------------
// ASCII text

// The text buffer stays for the next load of this block (Release frees it).
void FbxFieldBlock::ClearText() {
    if (!binary_ && buffer_ != nullptr) buffer_[0] = '\0';
    used_ = 0;
    read_position_ = 0;
    markers_.Clear();
    next_marker_ = 0;
    ended_ = false;
}

bool FbxFieldBlock::RoomForText(std::uint64_t length) {
    // Room past the text for its terminating zero and the scans' slack.
    if (used_ + length + kScanSlack <= capacity_) return true;
    // Most blocks are a few lines long; a top level grows in a few steps.
    std::uint64_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity < used_ + length + kScanSlack) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(FbxMemoryHooks::Reallocate(buffer_, capacity));
    if (grown == nullptr) return false;
    buffer_ = grown;
    capacity_ = capacity;
    return true;
}

bool FbxFieldBlock::AppendText(const char* text, std::size_t length) {
    if (!RoomForText(length)) return false;
    if (length != 0) std::memcpy(buffer_ + used_, text, length);
    used_ += length;
    // The zero, and the slack after it cleared: the scans read it whole.
    std::memset(buffer_ + used_, 0, kScanSlack);
    return true;
}

bool FbxFieldBlock::AppendPiece(bool blank, const char* piece, std::size_t length) {
    if (!RoomForText(length + (blank ? 1 : 0))) return false;
    char* out = reinterpret_cast<char*>(buffer_ + used_);
    if (blank) *out++ = ' ';
#if defined(__SSE2__)
    // Most pieces are a few dozen characters: whole chunks, some of them
    // past the piece's end, cost less than a call to the C library. What
    // they carry past the end lands in the slack, which is cleared below.
    for (std::size_t k = 0; k < length; k += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + k)));
    }
#else
    if (length != 0) std::memcpy(out, piece, length);
#endif
    used_ += length + (blank ? 1 : 0);
    std::memset(buffer_ + used_, 0, kScanSlack);
    return true;
}

bool FbxFieldBlock::AppendBlockOffset(std::uint64_t offset) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    } while (offset != 0);
    char text[27];
    int length = 0;
    text[length++] = ' ';
    while (n > 0) text[length++] = digits[--n];
    text[length++] = '@';
    if (!AppendText(text, static_cast<std::size_t>(length))) return false;
    return RoomForOne(markers_) && markers_.Append(used_ - 1);
}

// Loads this level of the block: every line up to the brace that closes it
// (or the end of the file), leaving out comment and blank lines and the text
// of nested blocks, which stand as " <offset>@" with the file position just
// after their opening brace. With `first_block_only` the load stops after the
// first nested block's offset.
//
// A line is taken whole however long it is: the quotes of a line pair from
// its start, so a cut would turn a brace or an escape inside a long quoted
// text into something else.
//
// The full load of the outermost block notes where every nested block ends.
// The blocks inside it read their own level only and jump over their nested
// blocks, so that a file costs one pass however deep it nests. A nested
// block's load begins in the middle of the line of its opening brace, and
// takes the rest as a line of its own: the quotes before a brace that opens
// or closes a block are paired (or the last of them has no partner, and none
// follows), so the rest pairs as it did in the outermost load, and a block
// found there is the block that load noted.
bool FbxFieldBlock::LoadAsciiText(bool first_block_only) {
    ClearText();
    if (!AppendText("", 0)) return false;
    const bool outermost = extents_ == &own_extents_;
    FbxDynArray<NestedExtent>& noted = own_extents_.extents;
    if (outermost) {
        noted.Release();
        own_extents_.complete = false;
    }
    bool noting = outermost && !first_block_only;
    const bool jumping = !outermost && extents_->complete;
    int open = -1;  // innermost noted block still open
    auto finish_noting = [&]() {
        if (!noting) return;
        for (; open >= 0; open = noted[open].enclosing) noted[open].close = kRunsToEnd;
        own_extents_.complete = true;
    };

    FbxAsciiLineReader reader(stream_, start_);
    const char* line;
    std::size_t length;
    std::uint64_t position;
    int depth = 0;
    // The line goes on after a nested block jumped over: it was checked when
    // it began, and started with blanks when `indented`.
    bool resumed = false;
    bool resumed_indented = false;
    while (reader.Next(&line, &length, &position)) {
        std::size_t first = 0;
        bool leading_blanks = resumed_indented;
        if (!resumed) {
            while (kIsBlank(line[first])) ++first;
            if (first >= length || line[first] == ';') continue;
            leading_blanks = first > 0;
        }
        resumed = false;
        std::size_t copy = first;
        bool first_piece = true;
        // Only quotes and braces shape the line: the scan jumps from one to
        // the next. Braces between the two quotes of a pair are text; a last
        // quote without its partner opens no pair.
        for (std::size_t k = first; reader.Braced(); ++k) {
            k = NextShape(line, k);
            if (k >= length) break;
            const char c = line[k];
            if (c == '\0') continue;
            if (c == '"') {
                const std::size_t partner = NextQuote(line, k + 1, length, nullptr);
                if (partner < length) k = partner;
                continue;
            }
            if (c == '{') {
                if (depth == 0) {
                    if (!AppendPiece(leading_blanks && first_piece, line + copy, k - copy)) {
                        return false;
                    }
                    if (!AppendBlockOffset(position + k + 1)) return false;
                    if (first_block_only) return true;
                    first_piece = false;
                    copy = k + 1;
                    const NestedExtent* extent = jumping ? FindExtent(position + k + 1) : nullptr;
                    if (extent != nullptr) {
                        if (extent->close == kRunsToEnd) {
                            ended_ = true;
                            return true;
                        }
                        if (extent->close < position + length) {
                            k = static_cast<std::size_t>(extent->close - position);
                            copy = k + 1;
                            continue;
                        }
                        reader.SkipTo(extent->close + 1);
                        resumed = true;
                        resumed_indented = extent->indented;
                        break;
                    }
                }
                if (noting && depth < kNotedDepth) {
                    NestedExtent extent;
                    extent.start = position + k + 1;
                    extent.enclosing = open;
                    if (RoomForOne(noted) && noted.Append(extent)) {
                        open = noted.Count() - 1;
                    } else {
                        // Without the table the blocks inside read through.
                        noting = false;
                        noted.Release();
                    }
                }
                ++depth;
            } else {
                if (--depth < 0) {
                    // What stands before the closing brace on its line is
                    // still this level's text.
                    if (!AppendPiece(leading_blanks && first_piece, line + copy, k - copy)) {
                        return false;
                    }
                    finish_noting();
                    ended_ = true;
                    return true;
                }
                if (noting && depth < kNotedDepth) {
                    NestedExtent& extent = noted[open];
                    extent.close = position + k;
                    extent.indented = leading_blanks;
                    open = extent.enclosing;
                }
                if (depth == 0) copy = k + 1;
            }
        }
        if (resumed) continue;
        if (depth == 0) {
            if (!AppendPiece(leading_blanks && first_piece, line + copy, length - copy)) {
                return false;
            }
        }
    }
    if (reader.Failed()) return false;
    finish_noting();
    ended_ = true;
    return true;
}

const FbxFieldBlock::NestedExtent* FbxFieldBlock::FindExtent(std::uint64_t start) const {
    const FbxDynArray<NestedExtent>& table = extents_->extents;
    int low = 0;
    int high = table.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (table[middle].start < start) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < table.Count() && table[low].start == start ? &table[low] : nullptr;
}

bool FbxFieldBlock::IsMarker(std::uint64_t position) {
    while (next_marker_ < markers_.Count() && markers_[next_marker_] < position) ++next_marker_;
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
    next_marker_ = 0;
    // The look-ahead behind a blank stops at the same place from every blank
    // before that place: remembered, it costs one pass per line.
    std::uint64_t ahead_from = 1;
    std::uint64_t ahead_to = 0;
    auto look_ahead = [&](std::uint64_t from) {
        if (from >= ahead_from && from <= ahead_to) return ahead_to;
        std::uint64_t at = from;
        for (;; ++at) {
            while (!kIsAheadStop(text[at])) ++at;
            if (at >= used_) break;
            if (text[at] == '\0' || (text[at] == '@' && !IsMarker(at))) continue;
            break;
        }
        ahead_from = from;
        ahead_to = at;
        return at;
    };
    while (pos < used_) {
        while (kIsBlank(text[pos])) ++pos;
        if (pos >= used_) break;

        std::uint64_t token = pos;
        std::uint64_t text_end = 0;
        bool quoted = false;
        bool escapes = false;
        if (text[pos] == '"') {
            quoted = true;
            token = pos + 1;
            const std::uint64_t close = ShortQuoted(text, token, used_, &escapes);
            text_end = close;
            pos = close < used_ ? close + 1 : used_;
        }
        char kind = ' ';
        for (;; ++pos) {
            // The text ends in a zero byte, which stops the scan.
            // Most tokens end at once (a quote and its comma).
            if (kTokenTable.of[static_cast<unsigned char>(text[pos])] == kPlain) {
                pos = SkipPlain(text, pos);
            }
            if (pos >= used_) {
                kind = ' ';
                break;
            }
            const TokenClass token_class = kTokenTable.of[static_cast<unsigned char>(text[pos])];
            if (token_class == kEscape) {
                escapes = escapes || !quoted;
                continue;
            }
            if (token_class == kAt && !IsMarker(pos)) continue;
            if (token_class == kComma || token_class == kColon || token_class == kAt) {
                kind = text[pos];
                break;
            }
            if (token_class == kLineEnd) {
                kind = ' ';
                break;
            }
            if (token_class == kSpace) {
                kind = ' ';
                if (!quoted) {
                    const std::uint64_t ahead = look_ahead(pos);
                    if (ahead < used_ && text[ahead] == ':') {
                        pos = ahead;
                        kind = ':';
                    }
                }
                break;
            }
            // A zero byte or one of 0x80 and above: only the loader's own
            // markers make block offsets, so a token of file text never
            // inherits that kind.
            kind = previous_kind == '@' ? ' ' : previous_kind;
            break;
        }
        if (!quoted) text_end = pos;
        const bool empty = text_end == token;
        if (text_end < used_) text[text_end] = '\0';
        if (pos < used_) text[pos] = '\0';
        const std::uint64_t next = pos < used_ ? pos + 1 : used_;
        previous_kind = kind;

        if (empty && !quoted) {
            pos = next;
            continue;
        }
        bool go_on = true;
        if (kind == ':') {
            go_on = handler.Name(text + token);
        } else if (kind == '@') {
            go_on = handler.Offset(BlockOffset(text + token));
        } else {
            go_on = handler.Value(token, escapes);
        }
        if (!go_on) return;
        pos = next;
    }
}

char* FbxFieldBlock::LoadNumberList(bool as_loaded, std::uint64_t* length, bool* failed) {
    *failed = false;
    if (binary_ || stream_ == nullptr || !stream_->IsOpened()) return nullptr;
    if (!as_loaded) {
        if (!ReadRawText()) return nullptr;
    } else if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart) ||
               !LoadAsciiText()) {
        *failed = true;
        return nullptr;
    }
    // The text ends in a zero byte, which no table holds: each scan stops
    // there.
    char* text = reinterpret_cast<char*>(buffer_);
    std::uint64_t pos = 0;
    while (kIsBlank(text[pos])) ++pos;
    const std::uint64_t name = pos;
    while (kIsListNameCharacter(text[pos])) ++pos;
    if (pos == name || text[pos] != ':') return nullptr;
    ++pos;
    *length = used_ - pos;
    return text + pos;
}

bool FbxFieldBlock::ReadRawText() {
    ClearText();
    if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart)) return false;
    // Pieces that double, from a size most arrays fit in: the bytes read
    // past the brace stay below the list's own length.
    std::size_t piece = 4096;
    for (;;) {
        if (!RoomForText(piece)) return false;
        const std::size_t got = stream_->Read(buffer_ + used_, piece);
        const void* brace = std::memchr(buffer_ + used_, '}', got);
        if (brace != nullptr) {
            used_ = static_cast<std::uint64_t>(static_cast<const unsigned char*>(brace) - buffer_);
            buffer_[used_] = '\0';
            return true;
        }
        used_ += got;
        buffer_[used_] = '\0';
        // A block that runs to the end of the file is the loader's to shape.
        if (got < piece) return false;
        if (piece < (std::size_t{1} << 24)) piece *= 2;
    }
}

bool FbxFieldBlock::ParseAscii() {
    if (!stream_->Seek(static_cast<std::int64_t>(start_), FbxDiskFile::kFromStart) ||
        !LoadAsciiText()) {
        return false;
    }

    struct Builder {
        FbxFieldBlock* block;
        char* text;
        int current = -1;
        const char* current_name = "";
        int instance = -1;
        bool ok = true;

        bool Name(const char* name) {
            current_name = name;
            current = block->FindOrCreate(name);
            instance = current < 0 ? -1 : block->AddInstance(current);
            ok = instance >= 0;
            return ok;
        }
        bool Ensure() {
            if (current < 0) return Name(current_name);
            return true;
        }
        bool Value(std::uint64_t offset, bool escapes) {
            if (!Ensure()) return false;
            if (escapes) Unescape(text + offset);
            // A block's values are mostly a few lines' worth.
            if (!RoomForOne(block->values_, 64) || !block->values_.Append(offset)) {
                return ok = false;
            }
            ++block->instances_[instance].value_count;
            return true;
        }
        bool Offset(std::uint64_t value) {
            if (!Ensure()) return false;
            // A nested block begins after its brace, so strictly after the
            // start of this one; anything else could lead a reader in circles.
            if (value <= block->start_) return true;
            block->instances_[instance].sub_block_offset = value;
            return true;
        }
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
        static void Unescape(char* s) {
            if (std::strchr(s, '&') == nullptr) return;
            Replace(s, "&quot;", '"');
            Replace(s, "&lf;", '\n');
            Replace(s, "&cr;", '\r');
        }
    } builder{this, reinterpret_cast<char*>(buffer_)};
    Tokenize(builder);
    return builder.ok;
}

}  // namespace rezida
