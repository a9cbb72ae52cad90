// One parsed level of an FBX file: the fields of a block by name, each with
// its instances in file order and their values, not yet converted. Binary
// blocks hold the property lists of their records; ASCII blocks hold their
// own level of text, with nested blocks standing in it as offsets.
#pragma once

#include <cstdint>

#include "foundation/dyn_array.h"
#include "foundation/pair_table.h"

namespace rezida {

class FbxWrappedFile;

// One occurrence of a field. Trivially copyable: the block keeps all of its
// instances in one array and entries refer to them by index.
struct FbxFieldInstance {
    int value_cursor = 0;  // next value to read
    int first_value = 0;   // index of the first value in the block's value table
    int value_count = 0;
    // Binary: the record's property list, inside the block buffer or owned.
    const unsigned char* property_bytes = nullptr;
    std::uint64_t property_length = 0;
    bool owns_property_bytes = false;
    // File position of the nested block, 0 when there is none; for a binary
    // record also the end of the record, which bounds that block.
    std::uint64_t sub_block_offset = 0;
    std::uint64_t sub_block_end = 0;
    // Holds the last string, byte block or array decoded from this instance.
    void* scratch = nullptr;
};

// One field name of a block with the indexes of its instances (the name
// itself is the key of the block's field table).
class FbxFieldEntry {
public:
    int InstanceCount() const { return instances_.Count(); }
    int InstanceIndexAt(int i) const { return instances_[i]; }

    int current = 0;      // the instance the next selection of this name gets
    int last_added = -1;  // index (within this entry) of the instance added last

private:
    friend class FbxFieldBlock;
    FbxDynArray<int> instances_;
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
    void Release();

    bool IsBinary() const { return binary_; }
    bool ByteSwap() const { return byte_swap_; }
    std::uint64_t Start() const { return start_; }
    FbxFieldBlock* Parent() const { return parent_; }
    FbxFieldBlock* Child() const { return child_; }
    int Depth() const { return depth_; }

    // Fields in case-insensitive name order.
    int FieldCount() const { return entries_.Count(); }
    FbxFieldEntry* EntryAt(int index) const;
    // The name of field `index`; the empty text out of range.
    const char* NameAt(int index) const;
    FbxFieldEntry* FindEntry(const char* name, int* index) const;
    int current_field = 0;
    FbxFieldEntry* CurrentEntry() const { return EntryAt(current_field); }

    FbxFieldInstance* InstanceOf(FbxFieldEntry* entry, int j);
    // Binary: position within the property list of the byte after value k's
    // type letter. ASCII: the zero-terminated text of value k.
    std::uint64_t ValueOffset(const FbxFieldInstance& instance, int k) const;
    const char* ValueText(const FbxFieldInstance& instance, int k) const;

private:
    struct RecordHeader;
    class TextSink;

    bool ParseBinary();
    bool ParseAscii();
    bool ReadAt(std::uint64_t position, void* out, std::uint64_t count);
    bool ReadRecordHeader(std::uint64_t position, RecordHeader* header);
    bool IndexProperties(FbxFieldInstance& instance, std::uint32_t count);
    FbxFieldEntry* FindOrCreate(const char* name);
    int AddInstance(FbxFieldEntry* entry);

    bool LoadAsciiText();
    bool AppendText(const char* text, std::size_t length);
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

    // Sorted by name without regard to case; sorting on lookup leaves the
    // fields as they are, so the table may sort while the block is const.
    mutable FbxNamedPairTable<FbxFieldEntry*> entries_{20};
    FbxDynArray<FbxFieldInstance> instances_;
    FbxDynArray<std::uint64_t> values_;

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

    FbxFieldBlock* child_ = nullptr;
    FbxFieldBlock* parent_ = nullptr;
    int depth_ = 0;
};

}  // namespace rezida
