// The data files of an MC cache: IFF files, every number big-endian, in one
// of two widths named by the file's first word.
//
//   32-bit, "FOR4": a header is the tag (4 bytes) and the size (4 bytes).
//   64-bit, "FOR8": a header is the tag, 4 zero bytes and the size (8 bytes).
//
// A group is a header whose tag is the form word, then its type word
// ("CACH" or "MYCH"; in the 64-bit form followed by 4 zero bytes), then
// chunks; its size counts everything after the header. A chunk is a header,
// `size` bytes of data and zeros up to the next multiple of 4 (32-bit) or 8
// (64-bit); the padding is not counted in the size.
//
// Every data file opens with a "CACH" group: "VRSN" ("0.1" and a zero
// byte), "STIM" and "ETIM" (int32 start and end time in MC ticks). Then one
// "MYCH" group per time: "TIME" (int32; a file of its own per time may leave
// it out, its time is then its "STIM"), then for each channel written at
// that time "CHNM" (the name and a zero byte), "SIZE" (uint32 element
// count) and the values in a chunk whose tag names the value type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/files/disk_file.h"

namespace rezida {

// Tags as the four bytes read big-endian.
constexpr std::uint32_t McTag(const char (&text)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The value chunk's tag, its bytes per element and values per element for
// an FbxCache data type; tag 0 for a type no file holds.
struct McValueLayout {
    std::uint32_t tag;
    std::uint32_t elementBytes;
    std::uint32_t valuesPerElement;
};
McValueLayout McLayoutOf(int dataType);
// The description's word for a data type ("DoubleVectorArray"), null for
// none; and back, 0 for a word naming none.
const char* McTypeName(int dataType);
int McTypeOfName(const char* name);

struct McChunk {
    std::uint32_t tag = 0;
    std::uint64_t size = 0;
    // Where the data starts and where the next chunk (padding skipped, but
    // never past the end that bounded the read) starts.
    std::int64_t data = 0;
    std::int64_t next = 0;
};

// Reads headers and data of one data file; every read is bounded by the
// file's length and by the end of the group it lies in.
class McChunkReader {
public:
    // Opens the file and reads its form word; false when it is neither
    // "FOR4" nor "FOR8".
    [[nodiscard]] bool Open(const char* path);
    bool Is64() const { return wide_; }
    std::int64_t FileSize() const { return size_; }
    // A group starting at `at` and ending by `end`: its type and the span of
    // its chunks. False when it is not a group or does not fit.
    [[nodiscard]] bool ReadGroup(std::int64_t at, std::int64_t end, std::uint32_t& type,
                                 std::int64_t& first, std::int64_t& groupEnd);
    // The chunk at `at`, wholly before `end`.
    [[nodiscard]] bool ReadChunk(std::int64_t at, std::int64_t end, McChunk& chunk);
    [[nodiscard]] bool ReadAt(std::int64_t offset, void* out, std::size_t count);
    // `count` big-endian values of `width` bytes (4 or 8) into host order.
    [[nodiscard]] bool ReadValues(std::int64_t offset, void* out, std::uint64_t count, int width);
    // The chunk's data as one int32 or uint32; false for a size other than 4.
    [[nodiscard]] bool ReadWord(const McChunk& chunk, std::uint32_t& value);

private:
    FbxDiskFile file_;
    std::int64_t size_ = 0;
    bool wide_ = false;
};

// Writes groups and chunks of one width; a failed step fails every later
// one, so the caller checks once.
class McChunkWriter {
public:
    [[nodiscard]] bool Open(const char* path, bool wide);
    bool Is64() const { return wide_; }
    bool IsOk() const { return ok_; }
    // Opens a group; its size is written when it ends.
    void BeginGroup(std::uint32_t type);
    void EndGroup();
    void Chunk(std::uint32_t tag, const void* data, std::uint64_t size);
    void WordChunk(std::uint32_t tag, std::uint32_t value);
    // A chunk whose data are `count` values of `width` bytes (4 or 8), each
    // stored big-endian.
    void ValueChunk(std::uint32_t tag, const void* values, std::uint64_t count, int width);
    // Overwrites the data of a word chunk written earlier at `offset` (the
    // position Position gave before the chunk was written).
    void PatchWord(std::int64_t chunkOffset, std::uint32_t value);
    std::int64_t Position() const { return position_; }
    // False when any step failed or the bytes did not reach the file.
    [[nodiscard]] bool Close();

private:
    void Put(const void* bytes, std::size_t count);
    void PutNumber(std::uint64_t value, int width);
    void Pad(std::uint64_t size);
    int HeaderBytes() const { return wide_ ? 16 : 8; }

    FbxDiskFile file_;
    std::int64_t position_ = 0;
    std::int64_t groupStart_ = -1;
    bool wide_ = false;
    bool ok_ = false;
};

}  // namespace rezida
