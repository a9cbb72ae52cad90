/*
 * Turns zlib streams into bytes for a sink and array elements into zlib streams, keeping at most
 * one stream per direction. Inflating runs from begin through the loop to end, and the stream is
 * reset for the next begin; deflating makes a new stream each time, feeds it pieces, then finishes
 * or aborts it. Both loops carry totals in the sign of their result, so callers add magnitudes and
 * keep the sign. A sink taking fewer bytes than offered ends either loop. Decoding a whole array
 * of known size bypasses this state entirely.
 */
#include "fileio/codec/array_compressor.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

#include "fileio/codec/whole_inflate.h"
#include "foundation/files/disk_file.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

constexpr std::size_t kOutputSize = 65536;

// Widening before the multiplication matters where size_t has 64 bits: 65536 items of 65536 bytes
// would wrap to 0 in uInt, but give 4294967296 here.
voidpf HookAlloc(voidpf, uInt count, uInt size) {
    const std::size_t bytes = static_cast<std::size_t>(count) * size;
    return FbxMemoryHooks::Allocate(bytes);
}

void HookFree(voidpf, voidpf block) { FbxMemoryHooks::Release(block); }

}  // namespace

// A zlib stream. Inflating writes into its sink's room (or a small buffer
// on the stack); deflating writes through the fixed output buffer of its
// larger record.
struct FbxArrayCompressor::StreamRecord {
    z_stream stream;
};

namespace {

// Deriving from the plain record lets one pointer type serve both directions; whoever frees or
// drives a deflate stream must cast back to this type.
struct DeflateRecord : FbxArrayCompressor::StreamRecord {
    unsigned char output[kOutputSize];
};

// Output of an inflate whose sink offers no room, and the probe that tells
// whether a stream goes on past the room of a sink that does.
constexpr std::size_t kInflateStepSize = 4096;

}  // namespace

FbxMemorySink::FbxMemorySink(void* buffer, std::int64_t capacity)
    : buffer_(static_cast<unsigned char*>(buffer)), capacity_(capacity < 0 ? 0 : capacity) {}

// Takes what fits and reports it: with capacity 100 and 90 held, a write of 20 copies 10 and
// returns 10, which the loops read as a refusal.
std::int64_t FbxMemorySink::Write(const void* bytes, std::int64_t length) {
    if (bytes == nullptr || length < 0) return 0;
    const std::int64_t room = capacity_ - held_;
    const std::int64_t take = length < room ? length : room;
    if (take > 0) {
        std::memcpy(buffer_ + held_, bytes, static_cast<std::size_t>(take));
        held_ += take;
    }
    return take;
}

unsigned char* FbxMemorySink::Room(std::int64_t* size) {
    *size = capacity_ - held_;
    return buffer_ + held_;
}

// Clamping to the remaining room keeps held_ at or below capacity_, which the subtractions in
// Write and Room rely on.
void FbxMemorySink::Commit(std::int64_t length) {
    if (length > 0) held_ += length < capacity_ - held_ ? length : capacity_ - held_;
}

// A missing file yields 0, so the deflate loop sees a short write and stops.
std::int64_t FbxStreamSink::Write(const void* bytes, std::int64_t length) {
    if (file_ == nullptr || bytes == nullptr || length <= 0) return 0;
    return static_cast<std::int64_t>(file_->Write(bytes, static_cast<std::size_t>(length)));
}

// zlib's own state must be ended before its record is released, because the end calls free that
// state through pointers stored in the record. The deflate side is still set only if a stream was
// begun and neither finished nor aborted; AbortDeflate accepts null.
FbxArrayCompressor::~FbxArrayCompressor() {
    if (inflate_ != nullptr) {
        inflateEnd(&inflate_->stream);
        inflate_->~StreamRecord();
        FbxMemoryHooks::Release(inflate_);
    }
    AbortDeflate(deflate_);
}

void FbxArrayCompressor::SetLevel(int level) {
    // The cast makes negative levels huge, so one comparison rejects both ends of the range. The
    // level is read when a deflate stream begins, so a change leaves a stream under way as it is.
    if (static_cast<unsigned>(level) <= 9) level_ = level;
}

namespace {

// A stream record whose zlib allocations go through the memory hooks; the
// deflate record's output buffer comes zero-filled.
template <typename Record>
Record* NewStreamRecord() {
    void* block = FbxMemoryHooks::AllocateZeroed(1, sizeof(Record));
    if (block == nullptr) return nullptr;
    auto* record = ::new (block) Record;
    // Placement new without an initializer leaves the fields formally unset. zlib reads the
    // allocator fields and next_in during init, and DeflateLoop loads its first slice only when
    // avail_in is 0.
    std::memset(&record->stream, 0, sizeof(record->stream));
    record->stream.zalloc = HookAlloc;
    record->stream.zfree = HookFree;
    record->stream.opaque = nullptr;
    return record;
}

template <typename Record>
void FreeStreamRecord(Record* record) {
    record->~Record();
    FbxMemoryHooks::Release(record);
}

}  // namespace

FbxArrayCompressor::StreamRecord* FbxArrayCompressor::BeginInflate() {
    // There is a single kept stream, so a second begin before EndInflate would reset it under its
    // current user.
    if (inflating_) return nullptr;
    // A kept stream starts over; one that will not is made anew.
    if (inflate_ != nullptr && inflateReset(&inflate_->stream) != Z_OK) {
        inflateEnd(&inflate_->stream);
        FreeStreamRecord(inflate_);
        inflate_ = nullptr;
    }
    if (inflate_ != nullptr) {
        // A stream that stopped on damage still points into its old input.
        inflate_->stream.next_in = nullptr;
        inflate_->stream.avail_in = 0;
    } else {
        StreamRecord* record = NewStreamRecord<StreamRecord>();
        if (record == nullptr) return nullptr;
        if (inflateInit(&record->stream) != Z_OK) {
            FreeStreamRecord(record);
            return nullptr;
        }
        inflate_ = record;
    }
    inflating_ = true;
    return inflate_;
}

std::int64_t FbxArrayCompressor::InflateLoop(StreamRecord* record, FbxByteSink& sink,
                                             const void* data, std::int64_t length,
                                             bool require_end) {
    if (record == nullptr || record != inflate_ || !inflating_ || data == nullptr || length <= 0) {
        return 0;
    }
    z_stream& z = record->stream;
    const auto* input = static_cast<const Bytef*>(data);
    std::int64_t offered = 0;
    int status = Z_OK;
    // Bytes handed to zlib less those it left unread. A 100-byte stream followed by 20 other bytes
    // gives 120 - 20 = 100, which is how a caller notices trailing data.
    auto consumed = [&] { return offered - static_cast<std::int64_t>(z.avail_in); };
    unsigned char step[kInflateStepSize];
    for (;;) {
        // zlib counts its input and output in 32 bits: offer long runs in
        // slices.
        if (z.avail_in == 0 && offered < length) {
            // For 5000000000 bytes the first slice is 4294967295 and the second 705032705; the
            // next is offered only once zlib has used up the current one.
            const std::int64_t slice = length - offered < UINT_MAX ? length - offered : UINT_MAX;
            z.next_in = const_cast<Bytef*>(input + offered);
            z.avail_in = static_cast<uInt>(slice);
            offered += slice;
        }
        // Straight into the sink while it has room; past it, into the step
        // buffer, whose bytes a full sink then refuses.
        std::int64_t room_size = 0;
        unsigned char* room = sink.Room(&room_size);
        const bool in_place = room != nullptr && room_size > 0;
        unsigned char* out = in_place ? room : step;
        const uInt out_size = in_place
                                  ? static_cast<uInt>(room_size < UINT_MAX ? room_size : UINT_MAX)
                                  : static_cast<uInt>(sizeof step);
        z.next_out = out;
        z.avail_out = out_size;
        status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR is absent on purpose from this test: it only says that no progress was
        // possible, and the exit test at the end of the loop handles it.
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR) {
            return -consumed();
        }
        const std::int64_t produced = static_cast<std::int64_t>(out_size - z.avail_out);
        if (in_place) {
            sink.Commit(produced);
        } else if (produced > 0 && sink.Write(out, produced) != produced) {
            return -consumed();
        }
        if (status == Z_STREAM_END) break;
        // A full output means zlib may hold more; otherwise it needs input,
        // and there is more only while a slice remains to offer.
        if (z.avail_out != 0 && (z.avail_in != 0 || offered >= length)) break;
    }
    // Without require_end, running out of input before the stream's end counts as success.
    if (status == Z_STREAM_END || !require_end) return consumed();
    return -consumed();
}

void FbxArrayCompressor::EndInflate(StreamRecord* record) {
    if (record == nullptr || record != inflate_) return;
    inflating_ = false;
}

// Uses neither the kept stream nor the inflating flag, so it does not disturb a stream that is
// begun.
bool FbxArrayCompressor::InflateWhole(void* out, std::int64_t size, const void* data,
                                      std::int64_t length) {
    if (out == nullptr || size <= 0 || data == nullptr || length <= 0) return false;
    return FbxInflateWholeStream(static_cast<unsigned char*>(out), static_cast<std::uint64_t>(size),
                                 static_cast<const unsigned char*>(data),
                                 static_cast<std::size_t>(length));
}

std::int64_t FbxArrayCompressor::Decompress(FbxByteSink& sink, const void* data,
                                            std::int64_t length) {
    if (data == nullptr || length <= 0) return 0;
    StreamRecord* record = BeginInflate();
    if (record == nullptr) return 0;
    const std::int64_t result = InflateLoop(record, sink, data, length, true);
    // Runs after a failure too; otherwise the flag would stay set and later begins would give
    // null.
    EndInflate(record);
    return result;
}

// ---------------------------------------------------------------------------
// Deflating

namespace {

// Smaller strided tuples are gathered into batches of this size, so that
// deflate is not called once per tuple.
constexpr std::size_t kBatchSize = 4096;

}  // namespace

FbxArrayCompressor::StreamRecord* FbxArrayCompressor::BeginDeflate() {
    // The current stream must be finished or aborted first; replacing it here would leak its
    // record and zlib's state.
    if (deflate_ != nullptr) return nullptr;
    DeflateRecord* record = NewStreamRecord<DeflateRecord>();
    if (record == nullptr) return nullptr;
    // zlib format, 15-bit window, memory level 8, default strategy.
    if (deflateInit(&record->stream, level_) != Z_OK) {
        FreeStreamRecord(record);
        return nullptr;
    }
    deflate_ = record;
    return record;
}

std::int64_t FbxArrayCompressor::DeflateLoop(StreamRecord* stream, FbxByteSink& sink,
                                             const unsigned char* input, std::uint64_t length,
                                             bool finish) {
    // Every deflate stream is made as the larger record (BeginDeflate).
    auto* record = static_cast<DeflateRecord*>(stream);
    z_stream& z = record->stream;
    std::uint64_t offered = 0;
    std::int64_t written = 0;
    for (;;) {
        // zlib counts its input in 32 bits: offer a long run in slices.
        if (z.avail_in == 0 && offered < length) {
            const std::uint64_t slice = length - offered < UINT_MAX ? length - offered : UINT_MAX;
            z.next_in = const_cast<Bytef*>(input + offered);
            z.avail_in = static_cast<uInt>(slice);
            offered += slice;
        }
        // Z_FINISH must wait for the last slice, since zlib accepts no further input once
        // finishing has begun.
        const bool last_slice = offered >= length;
        z.next_out = record->output;
        z.avail_out = static_cast<uInt>(kOutputSize);
        const int status = deflate(&z, finish && last_slice ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) return -written;
        const std::int64_t produced = static_cast<std::int64_t>(kOutputSize - z.avail_out);
        if (produced > 0) {
            const std::int64_t taken = sink.Write(record->output, produced);
            // Partly accepted output is counted before the failure return, so the magnitude
            // matches what the sink reports having taken.
            if (taken > 0) written += taken;
            if (taken != produced) return -written;
        }
        if (status == Z_STREAM_END) break;
        // A full buffer means deflate may hold more output.
        if (z.avail_out != 0 && z.avail_in == 0 && last_slice) break;
    }
    return written;
}

std::int64_t FbxArrayCompressor::DeflateData(StreamRecord* record, FbxByteSink& sink,
                                             const void* data, std::int64_t count,
                                             int values_per_tuple, std::int64_t stride,
                                             int width) {
    if (record == nullptr || record != deflate_ || data == nullptr || count <= 0 ||
        values_per_tuple <= 0 || width <= 0) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::uint64_t tuple = static_cast<std::uint64_t>(values_per_tuple) *
                                static_cast<std::uint64_t>(width);
    // Contiguous data goes down as one run. Three 8-byte values make a 24-byte tuple, so a stride
    // of 0 or 24 comes here, while 32 takes the strided paths below.
    if (stride == 0 || static_cast<std::uint64_t>(stride) == tuple) {
        return DeflateLoop(record, sink, bytes, static_cast<std::uint64_t>(count) * tuple, false);
    }
    std::int64_t total = 0;
    // Large tuples are fed straight from the caller's memory, saving the copy; below this size a
    // batch holds at least 4 tuples.
    if (tuple >= 1024) {
        for (std::int64_t i = 0; i < count; ++i, bytes += stride) {
            const std::int64_t r = DeflateLoop(record, sink, bytes, tuple, false);
            if (r < 0) return r - total;
            total += r;
        }
        return total;
    }
    unsigned char batch[kBatchSize];
    // For 24-byte tuples this is 4096 / 24 = 170, so a full batch carries 4080 bytes and no tuple
    // is split.
    const std::int64_t per_batch = static_cast<std::int64_t>(kBatchSize / tuple);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = count - done < per_batch ? count - done : per_batch;
        for (std::int64_t k = 0; k < n; ++k, bytes += stride) {
            std::memcpy(batch + static_cast<std::size_t>(k) * tuple, bytes, tuple);
        }
        // On success DeflateLoop returns only after zlib has consumed its input, so the batch can
        // be refilled on the next turn.
        const std::int64_t r =
            DeflateLoop(record, sink, batch, static_cast<std::uint64_t>(n) * tuple, false);
        // r is negative, so subtracting adds magnitudes: -20 after 100 written gives -120.
        if (r < 0) return r - total;
        total += r;
        done += n;
    }
    return total;
}

std::int64_t FbxArrayCompressor::FinishDeflate(StreamRecord* record, FbxByteSink& sink) {
    if (record == nullptr || record != deflate_) return 0;
    // With no new input, Z_FINISH drains what deflate held back and writes the stream's trailer.
    const std::int64_t result = DeflateLoop(record, sink, nullptr, 0, true);
    // The record is freed whether or not finishing worked, so the caller must not use it
    // afterwards.
    AbortDeflate(record);
    return result;
}

void FbxArrayCompressor::AbortDeflate(StreamRecord* record) {
    if (record == nullptr || record != deflate_) return;
    deflateEnd(&record->stream);
    FreeStreamRecord(static_cast<DeflateRecord*>(record));
    deflate_ = nullptr;
}

std::int64_t FbxArrayCompressor::Compress(FbxByteSink& sink, const void* data, std::int64_t count,
                                          int values_per_tuple, std::int64_t stride, int width) {
    if (data == nullptr || count <= 0) return 0;
    StreamRecord* record = BeginDeflate();
    if (record == nullptr) return 0;
    const std::int64_t fed =
        DeflateData(record, sink, data, count, values_per_tuple, stride, width);
    if (fed < 0) {
        AbortDeflate(record);
        return fed;
    }
    const std::int64_t finished = FinishDeflate(record, sink);
    // With 100 bytes fed, a finish of 20 gives 120 and one of -20 gives -120.
    return finished > 0 ? fed + finished : finished - fed;
}

}  // namespace rezida
