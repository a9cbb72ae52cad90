// One parsed level of an FBX file: the fields of a block by name, each with
// its instances in file order and their values, not yet converted. Binary
// blocks hold the property lists of their records; ASCII blocks hold their
// own level of text, with nested blocks standing in it as offsets.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxWrappedFile;

// One occurrence of a field. Trivially copyable: the block keeps all of its
// instances in one array and entries refer to them by index.
struct FbxFieldInstance {
    int value_cursor = 0;  // next value to read
    int first_value = 0;   // index of the first value in the block's value table
    int value_count = 0;
    int entry = -1;        // the block's entry of the field's name
    // Binary: the record's property list, inside the block buffer or owned.
    const unsigned char* property_bytes = nullptr;
    std::uint64_t property_length = 0;
    bool owns_property_bytes = false;
    // File position of the nested block, 0 when there is none; for a binary
    // record also the end of the record, which bounds that block.
    std::uint64_t sub_block_offset = 0;
    std::uint64_t sub_block_end = 0;
    // Holds the last string, byte block or array decoded from this instance,
    // in a block of `scratch_size` bytes.
    void* scratch = nullptr;
    std::uint64_t scratch_size = 0;
};

// One field name of a block. Its name and the indexes of its instances live
// in tables of the block, so that a block of any number of names costs a
// handful of allocations.
class FbxFieldEntry {
public:
    int InstanceCount() const { return count_; }

    int current = 0;      // the instance the next selection of this name gets
    int last_added = -1;  // index (within this entry) of the instance added last

private:
    friend class FbxFieldBlock;
    std::uint64_t name_ = 0;  // offset of the name in the block's name text
    int first_ = 0;           // first of its instances in the block's list by name
    int count_ = 0;
};

class FbxFieldBlock {
public:
    // Record headers of files from version 7500 on use 64-bit numbers.
    static constexpr int kNarrowHeaderSize = 13;
    static constexpr int kWideHeaderSize = 25;
    // Blocks up to this size read all their property lists into one buffer.
    static constexpr std::uint64_t kSharedBufferLimit = 262144000;

    struct Buffer {
        unsigned char* data = nullptr;
        std::uint64_t capacity = 0;
    };

    // `limit` is the first file position the block may not reach: the end of
    // the file for a top block, the end of the owning record for a nested
    // binary block. A binary block given a shared buffer uses it without
    // owning it.
    FbxFieldBlock(FbxWrappedFile* stream, std::uint64_t start, std::uint64_t limit, bool binary,
                  bool byte_swap, bool wide_headers, const Buffer* shared);
    ~FbxFieldBlock();
    FbxFieldBlock(const FbxFieldBlock&) = delete;
    FbxFieldBlock& operator=(const FbxFieldBlock&) = delete;

    // False when the block is damaged: records that overlap, run backwards or
    // past the block, the file or their own extent; values that run past their
    // property list; a missing null record; a failed allocation. What was read
    // before the failure stays in the block.
    [[nodiscard]] bool Parse();

    // Moves the block's start to the nested block of its first field when that
    // field is named `name`. For a binary file `after` receives the position
    // after that record (and after a null record that directly follows it).
    bool OpenFirstSubBlock(const char* name, std::uint64_t* after);

    // Makes (and owns) a child block starting at `offset` and ending before
    // `limit`; a binary child shares the unused tail of this block's buffer.
    FbxFieldBlock* CreateChild(std::uint64_t offset, std::uint64_t limit);
    // Makes (and owns) a child block without fields, for a record that has
    // no block of its own.
    FbxFieldBlock* CreateEmptyChild();
    void ReleaseChild();
    void Rewind();
    // Frees everything the block holds.
    void Release();
    // Frees what was parsed; an ASCII block may keep its text buffer, whose
    // room serves its next load.
    void Empty(bool keep_text);
    // Empties the block and sets it to parse from `start` (before `limit`) of
    // `stream`, in the same form and byte order as before.
    void Restart(FbxWrappedFile* stream, std::uint64_t start, std::uint64_t limit,
                 const Buffer* shared);

    // ASCII: loads the block's text to read it as one list of numbers, the
    // usual shape of an array's block: a name, then nothing but digits,
    // signs, points, exponent letters, commas and blanks. A list's bytes up
    // to its closing brace are its text as the loader would make it, but for
    // runs of blanks, which end tokens all the same: `as_loaded` false takes
    // them as they stand, true loads the text line by line, for a block
    // that holds anything else. The text after the name's colon, of
    // `length` characters and a zero byte, which the caller may change but
    // not lengthen; null when the text does not begin with a name and a
    // colon (Parse reads the block then), when the bytes as they stand have
    // no closing brace, and when the text could not be loaded, which
    // `failed` tells.
    char* LoadNumberList(bool as_loaded, std::uint64_t* length, bool* failed);

    bool IsBinary() const { return binary_; }
    bool ByteSwap() const { return byte_swap_; }
    std::uint64_t Start() const { return start_; }
    FbxFieldBlock* Parent() const { return parent_; }
    FbxFieldBlock* Child() const { return child_; }
    int Depth() const { return depth_; }

    // Fields in case-insensitive name order.
    int FieldCount() const { return order_.Count(); }
    FbxFieldEntry* EntryAt(int index);
    // The name of field `index`; the empty text out of range.
    const char* NameAt(int index) const;
    FbxFieldEntry* FindEntry(const char* name, int* index);
    // The field being read and its instance being read: field `field` (an
    // index in name order) with its instance `j`, or with the instance its
    // entry stands at when `j` is negative. The instance selected, or null.
    FbxFieldInstance* Select(int field, int j);
    // Moves the current field on to its next instance (none after the last).
    void StepInstance();
    FbxFieldInstance* CurrentInstance() const { return current_instance_; }
    // Whether the instance is one of this block's own (not a child's).
    bool Holds(const FbxFieldInstance* instance) const;

    FbxFieldInstance* InstanceOf(FbxFieldEntry* entry, int j);
    // Binary: position within the property list of the byte after value k's
    // type letter. ASCII: the zero-terminated text of value k.
    std::uint64_t ValueOffset(const FbxFieldInstance& instance, int k) const;
    const char* ValueText(const FbxFieldInstance& instance, int k) const;

private:
    struct RecordHeader;
    class FileWindow;
    // What the first pass over a binary level reads of each record's header.
    struct RecordExtent {
        std::uint64_t end;
        std::uint64_t property_count;
        std::uint64_t property_length;
        std::uint8_t name_length;
    };
    class TextSink;

    // Where a nested block of ASCII text ends, as the load of the outermost
    // block found it (see LoadAsciiText).
    struct NestedExtent {
        std::uint64_t start = 0;  // just after the opening brace
        std::uint64_t close = 0;  // the closing brace, if any
        int enclosing = -1;       // while open: the block around it
        bool indented = false;    // the closing brace's line starts with blanks
    };
    struct ExtentTable {
        FbxDynArray<NestedExtent> extents;  // by start
        bool complete = false;
    };
    // The extent of the nested block starting at `start`, when it is known.
    const NestedExtent* FindExtent(std::uint64_t start) const;

    FbxFieldBlock* MakeChild(FbxWrappedFile* stream, std::uint64_t offset, std::uint64_t limit,
                             const Buffer* shared);
    bool ParseBinary();
    bool ParseAscii();
    bool ReadAt(std::uint64_t position, void* out, std::uint64_t count);
    // While a binary level is parsed, the window its reads go through.
    FileWindow* window_ = nullptr;
    // The name is read too unless `with_name` is false.
    bool ReadRecordHeader(std::uint64_t position, RecordHeader* header, bool with_name = true);
    bool IndexProperties(FbxFieldInstance& instance, std::uint32_t count);
    // Where `name` stands, or would stand, in the name order.
    bool SearchName(const char* name, int* position) const;
    // The entry of `name`, made when new; -1 when memory runs out.
    int FindOrCreate(const char* name);
    int FindOrCreateHashed(const char* name);
    int AddInstance(int entry);
    // Lists the instances of every entry together, in file order.
    bool GroupInstances();

    bool LoadAsciiText(bool first_block_only = false);
    // ASCII: the block's bytes as they stand up to the first closing brace;
    // false when there is none or they cannot be held.
    bool ReadRawText();
    // Room in the text buffer for `length` more characters and a zero.
    bool RoomForText(std::uint64_t length);
    bool AppendText(const char* text, std::size_t length);
    // A piece of a line, after a blank when `blank`; the piece is followed
    // by kScanSlack readable bytes.
    bool AppendPiece(bool blank, const char* piece, std::size_t length);
    bool AppendBlockOffset(std::uint64_t offset);
    template <typename Handler>
    void Tokenize(Handler& handler);
    bool IsMarker(std::uint64_t position);
    void ClearText();

    FbxWrappedFile* stream_;
    std::uint64_t start_;
    std::uint64_t limit_;
    bool binary_;
    bool byte_swap_;
    bool wide_headers_;

    // Entries in the order their names first appear, and their indexes in
    // name order (without regard to case). Names stand one after another,
    // each with its terminating zero, in one text.
    FbxDynArray<FbxFieldEntry> entries_;
    FbxDynArray<int> order_;
    // While parsing: entries by name (without regard to case), an open
    // addressing table of entry indexes plus one (0: free). Names are put in
    // order once, at the end: inserting each into a sorted table would cost
    // the square of their count when a file writes them in reverse order.
    FbxDynArray<int> name_slots_;
    bool GrowNameSlots();
    void SortNames();
    // The entry FindOrCreate gave last, -1 for none.
    int last_entry_ = -1;
    char* names_ = nullptr;
    std::uint64_t names_used_ = 0;
    std::uint64_t names_capacity_ = 0;
    FbxDynArray<FbxFieldInstance> instances_;
    // Instance indexes entry by entry (each entry's from its first_).
    FbxDynArray<int> by_entry_;
    FbxDynArray<std::uint64_t> values_;
    // Binary: the headers of the level, noted by the first pass of a parse.
    FbxDynArray<RecordExtent> records_;

    // Binary: property lists. ASCII: the loaded text (zero-terminated).
    unsigned char* buffer_ = nullptr;
    std::uint64_t capacity_ = 0;
    std::uint64_t read_position_ = 0;
    bool owns_buffer_ = true;
    // ASCII: length of the loaded text and the positions of the '@' the
    // loader wrote after each nested block's offset (text in the file can
    // hold '@' too, which is then plain text).
    std::uint64_t used_ = 0;
    FbxDynArray<std::uint64_t> markers_;
    int next_marker_ = 0;
    bool ended_ = false;

    int current_field_ = 0;
    // Kept with every change of the field or of its entry's current
    // instance, since every value read starts from it.
    FbxFieldInstance* current_instance_ = nullptr;

    // ASCII: the outermost block's own table, and the one this block reads.
    ExtentTable own_extents_;
    ExtentTable* extents_ = &own_extents_;

    FbxFieldBlock* child_ = nullptr;
    // The child left last, emptied, waiting to serve as the next one.
    FbxFieldBlock* spare_ = nullptr;
    FbxFieldBlock* parent_ = nullptr;
    int depth_ = 0;
};

}  // namespace rezida
