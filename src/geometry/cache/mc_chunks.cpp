/*
 * Turns tagged, sized chunks into big-endian bytes on disk and back, in a 32-bit or a 64-bit form.
 * The reader learns the form from a file's first four bytes, then works on offsets: ReadGroup
 * gives the span of a group, ReadChunk steps through it by each chunk's next, and ReadWord and
 * ReadValues fetch the data. The writer appends at a running position, and a group's size is
 * filled in by EndGroup. A writer's failure sticks until the next Open and later writes do
 * nothing, so a caller can emit a run of chunks and ask once at the end.
 */
#include "geometry/cache/mc_chunks.h"

#include <cstring>

#include "geometry/cache/cache.h"

namespace rezida {
namespace {

// FOR4 goes with 8-byte chunk headers (tag, size) and padding to 4 bytes, FOR8 with 16-byte ones
// (tag, four unused bytes, 64-bit size) and padding to 8.
constexpr std::uint32_t kForm32 = McTag("FOR4");
constexpr std::uint32_t kForm64 = McTag("FOR8");
// In order of the data types 1 to 6: McTypeName and McTypeOfName rely on a name's place being its
// type less one.
constexpr const char* kTypeNames[] = {"Double",     "DoubleArray", "DoubleVectorArray",
                                      "Int32Array", "FloatArray",  "FloatVectorArray"};
// Values move to the file through a stack buffer of whole values.
constexpr std::size_t kValueBufferBytes = 4096;

std::uint64_t LoadBE(const unsigned char* at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | at[i];
    return value;
}

void StoreBE(unsigned char* at, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

// Rounds up to a multiple of 4, or of 8 in the 64-bit form: 5 becomes 8 in the first, 13 becomes
// 16 in the second, and an exact multiple stays as it is.
std::uint64_t Padded(std::uint64_t size, bool wide) {
    const std::uint64_t align = wide ? 8 : 4;
    return (size + align - 1) / align * align;
}

}  // namespace

// Gives tag, bytes per element and numbers per element. An unknown type gives all zeros, so check
// the tag before dividing by the last.
McValueLayout McLayoutOf(int dataType) {
    switch (dataType) {
        case FbxCache::kDouble:
            return {McTag("DBLE"), 8, 1};
        case FbxCache::kDoubleArray:
            return {McTag("DBLA"), 8, 1};
        case FbxCache::kDoubleVectorArray:
            return {McTag("DVCA"), 24, 3};
        case FbxCache::kInt32Array:
            return {McTag("INTA"), 4, 1};
        case FbxCache::kFloatArray:
            return {McTag("FBCA"), 4, 1};
        case FbxCache::kFloatVectorArray:
            return {McTag("FVCA"), 12, 3};
        default:
            return {0, 0, 0};
    }
}

const char* McTypeName(int dataType) {
    return dataType >= 1 && dataType <= 6 ? kTypeNames[dataType - 1] : nullptr;
}

int McTypeOfName(const char* name) {
    for (int i = 0; name != nullptr && i < 6; ++i) {
        if (std::strcmp(name, kTypeNames[i]) == 0) return i + 1;
    }
    return FbxCache::kUnknownData;
}

// ---- Reading ----

bool McChunkReader::Open(const char* path) {
    if (path == nullptr || !file_.Open(path, FbxDiskFile::kModeRead, true)) return false;
    size_ = file_.Size();
    unsigned char form[4];
    if (size_ < 4 || !ReadAt(0, form, sizeof form)) return false;
    const auto word = static_cast<std::uint32_t>(LoadBE(form, 4));
    if (word != kForm32 && word != kForm64) return false;
    wide_ = word == kForm64;
    return true;
}

bool McChunkReader::ReadAt(std::int64_t offset, void* out, std::size_t count) {
    if (offset < 0 || offset > size_ || static_cast<std::uint64_t>(size_ - offset) < count) {
        return false;
    }
    return file_.Seek(offset, FbxDiskFile::kFromStart) && file_.Read(out, count) == count;
}

// Reads the big-endian bytes into out, then converts them there one by one to host order; out must
// hold count x width bytes, and width is 4 or 8. The count is tested on its own because a product
// that wrapped round could look small.
bool McChunkReader::ReadValues(std::int64_t offset, void* out, std::uint64_t count, int width) {
    const auto bytes = count * static_cast<std::uint64_t>(width);
    if (count > static_cast<std::uint64_t>(size_) || bytes > SIZE_MAX ||
        !ReadAt(offset, out, static_cast<std::size_t>(bytes))) {
        return false;
    }
    auto* at = static_cast<unsigned char*>(out);
    for (std::uint64_t i = 0; i < count; ++i, at += width) {
        const std::uint64_t bits = LoadBE(at, width);
        if (width == 8) {
            std::memcpy(at, &bits, 8);
        } else {
            const auto word = static_cast<std::uint32_t>(bits);
            std::memcpy(at, &word, 4);
        }
    }
    return true;
}

// An end past the file is pulled back to its size. For a 32-bit chunk at 100 with 5 bytes of data,
// data is 108 and next is 116, or 114 if the span ends there. On success next lies at least a
// header past the start, so a walk from chunk to chunk moves forward.
bool McChunkReader::ReadChunk(std::int64_t at, std::int64_t end, McChunk& chunk) {
    if (end > size_) end = size_;
    const int headerBytes = wide_ ? 16 : 8;
    unsigned char header[16];
    if (at < 0 || at > end || end - at < headerBytes || !ReadAt(at, header, headerBytes)) {
        return false;
    }
    chunk.tag = static_cast<std::uint32_t>(LoadBE(header, 4));
    chunk.size = wide_ ? LoadBE(header + 8, 8) : LoadBE(header + 4, 4);
    chunk.data = at + headerBytes;
    // The data must lie inside the span; the padding may be cut short by it.
    if (chunk.size > static_cast<std::uint64_t>(end - chunk.data)) return false;
    const std::uint64_t padded = Padded(chunk.size, wide_);
    const auto room = static_cast<std::uint64_t>(end - chunk.data);
    chunk.next = chunk.data + static_cast<std::int64_t>(padded < room ? padded : room);
    return true;
}

// A group is a chunk whose data starts with a type word, which takes 8 bytes in the 64-bit form.
// For a 32-bit group at 0 of size 20, first is 12 and groupEnd is 28.
bool McChunkReader::ReadGroup(std::int64_t at, std::int64_t end, std::uint32_t& type,
                              std::int64_t& first, std::int64_t& groupEnd) {
    McChunk group;
    const int typeBytes = wide_ ? 8 : 4;
    if (!ReadChunk(at, end, group) || group.tag != (wide_ ? kForm64 : kForm32) ||
        group.size < static_cast<std::uint64_t>(typeBytes)) {
        return false;
    }
    unsigned char word[4];
    if (!ReadAt(group.data, word, sizeof word)) return false;
    type = static_cast<std::uint32_t>(LoadBE(word, 4));
    first = group.data + typeBytes;
    groupEnd = group.data + static_cast<std::int64_t>(group.size);
    return true;
}

bool McChunkReader::ReadWord(const McChunk& chunk, std::uint32_t& value) {
    unsigned char bytes[4];
    if (chunk.size != 4 || !ReadAt(chunk.data, bytes, sizeof bytes)) return false;
    value = static_cast<std::uint32_t>(LoadBE(bytes, 4));
    return true;
}

// ---- Writing ----

bool McChunkWriter::Open(const char* path, bool wide) {
    // One writer can serve several files in turn, so each Open clears the state of the last,
    // failure included.
    wide_ = wide;
    position_ = 0;
    groupStart_ = -1;
    ok_ = path != nullptr && file_.Open(path, FbxDiskFile::kModeWriteUpdate, true);
    return ok_;
}

void McChunkWriter::Put(const void* bytes, std::size_t count) {
    if (!ok_ || count == 0) return;
    if (file_.Write(bytes, count) != count) {
        ok_ = false;
        return;
    }
    position_ += static_cast<std::int64_t>(count);
}

void McChunkWriter::PutNumber(std::uint64_t value, int width) {
    unsigned char bytes[8];
    StoreBE(bytes, value, width);
    Put(bytes, static_cast<std::size_t>(width));
}

void McChunkWriter::Pad(std::uint64_t size) {
    static constexpr unsigned char kZeros[8] = {};
    Put(kZeros, static_cast<std::size_t>(Padded(size, wide_) - size));
}

void McChunkWriter::BeginGroup(std::uint32_t type) {
    // Groups do not nest in these files.
    if (groupStart_ >= 0) ok_ = false;
    groupStart_ = position_;
    PutNumber(wide_ ? kForm64 : kForm32, 4);
    if (wide_) PutNumber(0, 4);
    PutNumber(0, wide_ ? 8 : 4);
    PutNumber(type, 4);
    if (wide_) PutNumber(0, 4);
}

void McChunkWriter::EndGroup() {
    if (groupStart_ < 0) ok_ = false;
    if (!ok_) return;
    const std::int64_t end = position_;
    // The size leaves out the header but counts the type word: a 32-bit group from 100 to 148
    // stores 148 - 100 - 8 = 40, at offset 104. Its chunks are already padded, so the group itself
    // needs no padding.
    const auto size = static_cast<std::uint64_t>(end - groupStart_ - HeaderBytes());
    if (!wide_ && size > UINT32_MAX) {
        ok_ = false;
        return;
    }
    if (!file_.Seek(groupStart_ + (wide_ ? 8 : 4), FbxDiskFile::kFromStart)) ok_ = false;
    // PutNumber moves position_ although it only overwrites here, so the true end is put back
    // afterwards.
    const std::int64_t saved = position_;
    PutNumber(size, wide_ ? 8 : 4);
    if (ok_ && !file_.Seek(end, FbxDiskFile::kFromStart)) ok_ = false;
    position_ = saved;
    groupStart_ = -1;
}

void McChunkWriter::Chunk(std::uint32_t tag, const void* data, std::uint64_t size) {
    if (!wide_ && size > UINT32_MAX) ok_ = false;
    PutNumber(tag, 4);
    if (wide_) PutNumber(0, 4);
    PutNumber(size, wide_ ? 8 : 4);
    if (size > SIZE_MAX) ok_ = false;
    Put(data, static_cast<std::size_t>(size));
    Pad(size);
}

void McChunkWriter::WordChunk(std::uint32_t tag, std::uint32_t value) {
    unsigned char bytes[4];
    StoreBE(bytes, value, 4);
    Chunk(tag, bytes, sizeof bytes);
}

void McChunkWriter::ValueChunk(std::uint32_t tag, const void* values, std::uint64_t count,
                               int width) {
    if (count > UINT64_MAX / static_cast<std::uint64_t>(width)) ok_ = false;
    const std::uint64_t size = count * static_cast<std::uint64_t>(width);
    if (!wide_ && size > UINT32_MAX) ok_ = false;
    PutNumber(tag, 4);
    if (wide_) PutNumber(0, 4);
    PutNumber(size, wide_ ? 8 : 4);
    const auto* from = static_cast<const unsigned char*>(values);
    unsigned char buffer[kValueBufferBytes];
    // That is 512 eight-byte or 1024 four-byte values to a buffer; 1200 doubles go out as 512, 512
    // and 176.
    const std::uint64_t perBuffer = kValueBufferBytes / static_cast<std::size_t>(width);
    std::uint64_t done = 0;
    while (ok_ && done < count) {
        const std::uint64_t take = count - done < perBuffer ? count - done : perBuffer;
        for (std::uint64_t i = 0; i < take; ++i) {
            // Values are copied out in host order and stored big-endian.
            std::uint64_t bits = 0;
            if (width == 8) {
                std::memcpy(&bits, from + (done + i) * 8, 8);
            } else {
                std::uint32_t word;
                std::memcpy(&word, from + (done + i) * 4, 4);
                bits = word;
            }
            StoreBE(buffer + i * static_cast<std::uint64_t>(width), bits, width);
        }
        Put(buffer, static_cast<std::size_t>(take * static_cast<std::uint64_t>(width)));
        done += take;
    }
    Pad(size);
}

// chunkOffset is where the chunk's header begins, not its data. The file returns to its end
// afterwards, so appending can go on.
void McChunkWriter::PatchWord(std::int64_t chunkOffset, std::uint32_t value) {
    if (!ok_) return;
    const std::int64_t end = position_;
    if (!file_.Seek(chunkOffset + HeaderBytes(), FbxDiskFile::kFromStart)) {
        ok_ = false;
        return;
    }
    PutNumber(value, 4);
    if (ok_ && !file_.Seek(end, FbxDiskFile::kFromStart)) ok_ = false;
    position_ = end;
}

bool McChunkWriter::Close() {
    // Closing again just repeats the last result. A group left open counts as a failure, since its
    // size was not filled in.
    if (!file_.IsOpened()) return ok_;
    if (groupStart_ >= 0) ok_ = false;
    const bool closed = file_.Close();
    ok_ = ok_ && closed;
    return ok_;
}

}  // namespace rezida
