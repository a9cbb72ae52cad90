/*
 * Unpacks zlib data into a byte sink through one 64 KB buffer, so the whole output never has to be
 * held here. Decompress opens a stream, runs the loop and closes it; inflate_ holds the single
 * open stream, and the loop and the close turn away a record that is not it. A sink reports
 * trouble by accepting fewer bytes than it was offered, which ends the loop as a failure.
 */
#include "fileio/array_compressor.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

#include "foundation/disk_file.h"
#include "foundation/memory_hooks.h"

namespace rezida {

namespace {

constexpr std::size_t kOutputSize = 65536;

voidpf HookAlloc(voidpf, uInt count, uInt size) {
    const std::size_t bytes = static_cast<std::size_t>(count) * size;
    return FbxMemoryHooks::Allocate(bytes);
}

void HookFree(voidpf, voidpf block) { FbxMemoryHooks::Release(block); }

}  // namespace

// A zlib stream and the fixed output buffer every call to zlib writes into.
struct FbxArrayCompressor::StreamRecord {
    z_stream stream;
    unsigned char output[kOutputSize];
};

FbxMemorySink::FbxMemorySink(void* buffer, std::int64_t capacity)
    : buffer_(static_cast<unsigned char*>(buffer)), capacity_(capacity < 0 ? 0 : capacity) {}

std::int64_t FbxMemorySink::Write(const void* bytes, std::int64_t length) {
    if (bytes == nullptr || length < 0) return 0;
    const std::int64_t room = capacity_ - held_;
    // A nearly full buffer takes what fits: with capacity 100 and 90 held, a write of 25 copies 10
    // and returns 10, which InflateLoop treats as a failure.
    const std::int64_t take = length < room ? length : room;
    if (take > 0) {
        std::memcpy(buffer_ + held_, bytes, static_cast<std::size_t>(take));
        held_ += take;
    }
    return take;
}

std::int64_t FbxStreamSink::Write(const void* bytes, std::int64_t length) {
    if (file_ == nullptr || bytes == nullptr || length <= 0) return 0;
    return static_cast<std::int64_t>(file_->Write(bytes, static_cast<std::size_t>(length)));
}

FbxArrayCompressor::~FbxArrayCompressor() { EndInflate(inflate_); }

void FbxArrayCompressor::SetLevel(int level) {
    // The cast turns a negative level into a huge number, so one comparison refuses both ends and
    // the former level stays.
    if (static_cast<unsigned>(level) <= 9) level_ = level;
}

FbxArrayCompressor::StreamRecord* FbxArrayCompressor::BeginInflate() {
    if (inflate_ != nullptr) return nullptr;
    void* block = FbxMemoryHooks::AllocateZeroed(1, sizeof(StreamRecord));
    if (block == nullptr) return nullptr;
    auto* record = ::new (block) StreamRecord;
    // inflateInit reads the allocator and input fields, so they are set before it. The zero
    // avail_in also makes InflateLoop offer its first slice.
    std::memset(&record->stream, 0, sizeof(record->stream));
    record->stream.zalloc = HookAlloc;
    record->stream.zfree = HookFree;
    record->stream.opaque = nullptr;
    if (inflateInit(&record->stream) != Z_OK) {
        FbxMemoryHooks::Release(block);
        return nullptr;
    }
    inflate_ = record;
    return record;
}

// The sign carries the outcome and the size the input used: a stream that ends after 900 of 1000
// bytes gives 900, one found broken once zlib has taken 200 gives -200. Zero comes back for
// refused arguments or a failure before any input was used.
std::int64_t FbxArrayCompressor::InflateLoop(StreamRecord* record, FbxByteSink& sink,
                                             const void* data, std::int64_t length,
                                             bool require_end) {
    if (record == nullptr || record != inflate_ || data == nullptr || length <= 0) return 0;
    z_stream& z = record->stream;
    const auto* input = static_cast<const Bytef*>(data);
    std::int64_t offered = 0;
    int status = Z_OK;
    auto consumed = [&] { return offered - static_cast<std::int64_t>(z.avail_in); };
    for (;;) {
        // zlib counts its input in 32 bits: offer a long stream in slices.
        if (z.avail_in == 0 && offered < length) {
            const std::int64_t slice = length - offered < UINT_MAX ? length - offered : UINT_MAX;
            z.next_in = const_cast<Bytef*>(input + offered);
            z.avail_in = static_cast<uInt>(slice);
            offered += slice;
        }
        z.next_out = record->output;
        z.avail_out = static_cast<uInt>(kOutputSize);
        status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR is not listed because it only means no progress was possible, as when the
        // last output filled the buffer exactly; the test at the loop's end then stops.
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR) {
            return -consumed();
        }
        const std::int64_t produced = static_cast<std::int64_t>(kOutputSize - z.avail_out);
        if (produced > 0 && sink.Write(record->output, produced) != produced) {
            return -consumed();
        }
        if (status == Z_STREAM_END) break;
        // A full buffer means zlib may hold more output; otherwise it needs
        // input, and there is more only while a slice remains to offer.
        if (z.avail_out != 0 && (z.avail_in != 0 || offered >= length)) break;
    }
    if (status == Z_STREAM_END || !require_end) return consumed();
    return -consumed();
}

void FbxArrayCompressor::EndInflate(StreamRecord* record) {
    if (record == nullptr || record != inflate_) return;
    inflateEnd(&record->stream);
    record->~StreamRecord();
    FbxMemoryHooks::Release(record);
    inflate_ = nullptr;
}

std::int64_t FbxArrayCompressor::Decompress(FbxByteSink& sink, const void* data,
                                            std::int64_t length) {
    if (data == nullptr || length <= 0) return 0;
    StreamRecord* record = BeginInflate();
    if (record == nullptr) return 0;
    // Output reaches the sink as it is made, so a negative result can leave part of the data
    // there.
    const std::int64_t result = InflateLoop(record, sink, data, length, true);
    EndInflate(record);
    return result;
}

}  // namespace rezida
