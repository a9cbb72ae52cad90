// Writing typed arrays: binary array properties, raw or zlib-compressed, and
// the ASCII form of a count and a nested block holding the values.
#include <cstring>

#include "fileio/codec/array_compressor.h"
#include "fileio/codec/byte_cursor.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/strings/char_string.h"

namespace rezida {

namespace {

// How each element kind is stored. Only elements wider than a byte are
// swapped in a big-endian file.
struct ArrayLayout {
    // This letter goes into a binary file just ahead of the array header. Signed and unsigned
    // kinds of one width share it, so a stored letter does not tell them apart.
    char letter;
    // Bytes per element, both in the caller's data and in an uncompressed binary array.
    int width;
};

// The element kind is used directly as an index, so the table has to keep the order of the
// ElementKind values, and the kind must lie between 0 and 10. A new kind needs an entry here and a
// case in WriteAsciiArray.
ArrayLayout LayoutOf(int kind) {
    static constexpr ArrayLayout kLayouts[] = {
        {'b', 1}, {'c', 1}, {'c', 1}, {'h', 2}, {'h', 2}, {'i', 4},
        {'i', 4}, {'l', 8}, {'l', 8}, {'f', 4}, {'d', 8},
    };
    return kLayouts[kind];
}

// Binary files keep an array's element count and byte length in 32 bits;
// larger arrays are refused before anything is written.
constexpr std::uint64_t kMaxArrayElements = 1ULL << 30;
// Needed beside the element limit: 2^30 one-byte elements fit the field, but 2^30 four-byte
// elements make 4294967296 bytes, one more than it can hold.
constexpr std::uint64_t kMaxLengthField = 0xFFFFFFFFu;

// Elements are swapped through a staging area of this many elements, so
// memory does not grow with the array.
constexpr int kStagingElements = 1024;

// ASCII lines of values are broken once they pass this length.
constexpr int kAsciiLineLength = 2048;

// An element of the caller's data, which need not be aligned.
template <typename T>
T Load(const unsigned char* at) {
    // Copying the bytes avoids a read through a misaligned pointer, which a stride that is no
    // multiple of the element size can produce.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// An expansion adds the element kind and hands over to WriteArray, where the data is untyped. Type
// must therefore have the size that LayoutOf gives for Kind.
#define REZIDA_WRITE_ARRAY(Name, Type, Kind)                                                 \
    void FbxFileCodec::Write##Name##Array(int count, const Type* data, int values_per_tuple, \
                                          int stride) {                                      \
        WriteArray(ElementKind::Kind, count, data, values_per_tuple, stride);                \
    }

REZIDA_WRITE_ARRAY(Bool, bool, kBool)
REZIDA_WRITE_ARRAY(Char, std::int8_t, kSByte)
REZIDA_WRITE_ARRAY(Byte, std::uint8_t, kUByte)
REZIDA_WRITE_ARRAY(Short, std::int16_t, kShort)
REZIDA_WRITE_ARRAY(UShort, std::uint16_t, kUShort)
REZIDA_WRITE_ARRAY(Int, std::int32_t, kInt)
REZIDA_WRITE_ARRAY(UInt, std::uint32_t, kUInt)
REZIDA_WRITE_ARRAY(Int64, std::int64_t, kInt64)
REZIDA_WRITE_ARRAY(UInt64, std::uint64_t, kUInt64)
REZIDA_WRITE_ARRAY(Float, float, kFloat)
REZIDA_WRITE_ARRAY(Double, double, kDouble)

#undef REZIDA_WRITE_ARRAY

void FbxFileCodec::WriteArray(ElementKind kind, int count, const void* data, int values_per_tuple,
                              int stride) {
    // All checks run before the first byte goes out, so a refused array leaves no partial property
    // in the file. This first check returns without a message; the ones below mark the codec as
    // failed.
    if (!CanWrite()) return;
    if (field_open_ == 0) return WriteFailure(3, "Write field error : Field not opened");
    if (count < 0) return WriteFailure(3, "Write Array Count : negative count");
    // A null pointer is accepted together with a count of zero, which writes an empty array.
    if (count > 0 && data == nullptr) {
        return WriteFailure(3, "Write Field Error : NULL pointer received");
    }
    if (!fbx7_mode_) {
        return WriteFailure(
            3, "Write field error : Arrays are not supported in FBX files versions prior to 7.0");
    }
    if (values_per_tuple <= 0) {
        return WriteFailure(3, "Write Array Error : Size must be at least one");
    }
    // Both factors are non-negative here and below 2^31, so the 64-bit product cannot overflow. In
    // 32 bits, 2000000 tuples of 2000 values would already do so.
    const std::uint64_t elements =
        static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(values_per_tuple);
    if (elements > kMaxArrayElements) {
        return WriteFailure(3,
                            "Write Array Error : Attempt to write too many entries in the array");
    }
    const ArrayLayout layout = LayoutOf(static_cast<int>(kind));
    const std::uint64_t bytes = elements * static_cast<std::uint64_t>(layout.width);
    if (binary_ && bytes > kMaxLengthField) {
        return WriteFailure(3, "Write Array Error : Array data too large for its length field");
    }
    const std::int64_t tuple_bytes = static_cast<std::int64_t>(values_per_tuple) * layout.width;
    // A stride of zero means that the tuples lie back to back: with three doubles per tuple the
    // step is 24 bytes. Any other stride is the distance in bytes between the starts of two
    // tuples.
    const std::int64_t step = stride == 0 ? tuple_bytes : stride;
    const auto* source = static_cast<const unsigned char*>(data);

    if (binary_) {
        PutBytes(&layout.letter, 1);
        // Small arrays stay raw. 127 doubles take 1016 bytes and are not compressed; 128 doubles
        // take 1024 and are, provided compression is on and compress_min_size_ is not larger than
        // that.
        const bool compress = compress_arrays_ && bytes >= 1024 &&
                              static_cast<std::int64_t>(bytes) >= compress_min_size_;
        // The header goes out first and is patched with the length actually
        // written, so compressed data streams straight into the file.
        const std::int64_t header = stream_->Tell();
        // Written as four plain bytes, not through PutNumber, so the flag sits in the first byte
        // whatever the byte order of the file.
        const unsigned char encoding[4] = {static_cast<unsigned char>(compress ? 1 : 0), 0, 0, 0};
        PutNumber(elements, 4);
        PutBytes(encoding, 4);
        PutNumber(bytes, 4);
        // With no tuples the data pointer may be null, so the writer is not entered and the
        // payload is empty.
        const std::uint64_t written =
            count == 0
                ? 0
                : WriteBinaryArrayData(kind, source, count, values_per_tuple, step, compress);
        // The lengths differ after compression or after a raw write that fell short. A complete
        // raw array already has the right header and needs no seeking back.
        if (written != bytes) {
            const std::int64_t end = stream_->Tell();
            if (stream_->Seek(header, FbxDiskFile::kFromStart)) {
                PutNumber(elements, 4);
                PutBytes(encoding, 4);
                PutNumber(written, 4);
            }
            // Later records are written at the current position, so failing to get back to the end
            // of the payload has to count as a stream error.
            if (!stream_->Seek(end, FbxDiskFile::kFromStart)) stream_error_ = true;
        }
        // The record's length covers the letter, the three 4-byte header numbers and the payload:
        // 128 raw doubles count as 1 + 12 + 1024 = 1037 bytes.
        CountBinaryValue(1 + 12 + written);
    } else {
        WriteAsciiArray(kind, source, count, values_per_tuple, step);
    }
    // The whole array counts as one value of the field, however many elements it has.
    ++field_open_;
    CheckStreamError(nullptr);
}

// Returns the number of payload bytes, which WriteArray compares with the raw size to decide on
// patching the header. Unswapped data is taken straight from the caller's memory; swapped data
// goes through the staging area, since the caller's array is const.
std::uint64_t FbxFileCodec::WriteBinaryArrayData(ElementKind kind, const unsigned char* data,
                                                 std::int64_t count, int values_per_tuple,
                                                 std::int64_t stride, bool compress) {
    const int width = LayoutOf(static_cast<int>(kind)).width;
    const std::int64_t tuple_bytes = static_cast<std::int64_t>(values_per_tuple) * width;
    const bool contiguous = stride == tuple_bytes;
    const bool swap = byte_swap_ && width > 1;
    FbxStreamSink sink(stream_);
    FbxArrayCompressor compressor;
    compressor.SetLevel(compress_level_);
    // Records the failure and turns the compressor's result into a byte count by dropping its
    // sign, so that the unsigned total does not wrap around.
    auto failed = [this](std::int64_t result) {
        WriteFailure(1, "Error writing compressed array data");
        return static_cast<std::uint64_t>(result < 0 ? -result : result);
    };

    if (!swap) {
        if (compress) {
            // Packed data is described as one run of single bytes, 100 tuples of 24 bytes as 2400;
            // data with gaps is described tuple by tuple with its stride.
            const std::int64_t result =
                contiguous
                    ? compressor.Compress(sink, data, count * tuple_bytes, 1, 0, 1)
                    : compressor.Compress(sink, data, count, values_per_tuple, stride, width);
            return result > 0 ? static_cast<std::uint64_t>(result) : failed(result);
        }
        if (contiguous) {
            return PutBytes(data, static_cast<std::uint64_t>(count * tuple_bytes))
                       ? static_cast<std::uint64_t>(count * tuple_bytes)
                       : 0;
        }
        std::uint64_t written = 0;
        // Gaps between tuples are skipped with one write per tuple. A failed write ends the loop,
        // and the returned count holds whole tuples alone.
        for (std::int64_t t = 0; t < count; ++t, data += stride) {
            if (!PutBytes(data, static_cast<std::uint64_t>(tuple_bytes))) break;
            written += static_cast<std::uint64_t>(tuple_bytes);
        }
        return written;
    }

    // Big-endian elements pass through a staging area, swapped, and go out
    // (or into the deflate stream) whenever it fills.
    FbxArrayCompressor::StreamRecord* stream = nullptr;
    if (compress) {
        stream = compressor.BeginDeflate();
        if (stream == nullptr) {
            WriteFailure(1, "Unable to initialize array compressor");
            return 0;
        }
    }
    // Eight bytes is the widest element in LayoutOf, so 1024 elements of any kind fit.
    alignas(8) unsigned char staging[kStagingElements * 8];
    int held = 0;
    std::uint64_t written = 0;
    bool stopped = false;
    // Swaps the held elements in place, sends them on and empties the area. After a failure
    // `stopped` turns further calls into no-ops and ends the loops below.
    auto flush = [&] {
        if (held == 0 || stopped) return;
        FbxSwapElements(staging, static_cast<std::uint64_t>(held), width);
        const std::uint64_t size = static_cast<std::uint64_t>(held) * static_cast<unsigned>(width);
        if (compress) {
            const std::int64_t result =
                compressor.DeflateData(stream, sink, staging, held, 1, 0, width);
            // Zero is not an error here, because deflate may keep input back and emit nothing
            // until a later call.
            if (result < 0) {
                written += failed(result);
                stopped = true;
            } else {
                written += static_cast<std::uint64_t>(result);
            }
        } else if (PutBytes(staging, size)) {
            written += size;
        } else {
            stopped = true;
        }
        held = 0;
    };
    for (std::int64_t t = 0; t < count && !stopped; ++t, data += stride) {
        for (int v = 0; v < values_per_tuple && !stopped; ++v) {
            std::memcpy(staging + static_cast<std::size_t>(held) * static_cast<unsigned>(width),
                        data + static_cast<std::int64_t>(v) * width, static_cast<unsigned>(width));
            if (++held == kStagingElements) flush();
        }
    }
    // Sends the last, partly filled area: 2500 elements go out as 1024, 1024 and 452. This has to
    // happen before the deflate stream is finished.
    flush();
    if (compress) {
        // A started deflate stream is ended on both paths: aborted after a failure, otherwise
        // finished, which adds the output still held back to the total.
        if (stopped) {
            compressor.AbortDeflate(stream);
        } else {
            const std::int64_t result = compressor.FinishDeflate(stream, sink);
            written += result > 0 ? static_cast<std::uint64_t>(result) : failed(result);
        }
    }
    return written;
}

void FbxFileCodec::WriteAsciiArray(ElementKind kind, const unsigned char* data, std::int64_t count,
                                   int values_per_tuple, std::int64_t stride) {
    const int width = LayoutOf(static_cast<int>(kind)).width;
    if (field_open_ > 1) PutText(",");
    char text[64];
    // The head gives the number of values, not of tuples: two tuples of three values start with
    // "*6 {".
    const int head = FormatToBuffer(text, sizeof text, "*%lld {\n",
                                    static_cast<long long>(count * values_per_tuple));
    PutText(text);
    std::int64_t line = column_ + (head < 0 ? 0 : head);
    PutRepeated('\t', ascii_depth_ + 1);
    PutText("a: ");
    line += 3;
    // If the text before the values has already used up the line, the values start on a fresh one.
    if (line > kAsciiLineLength) {
        PutText("\n");
        line = 0;
    }

    // Values are gathered into a buffer and written in runs.
    char out[8192];
    std::size_t used = 0;
    // Empties the buffer first when the piece would not fit. Pieces are a number, a comma or a
    // line feed, far shorter than the buffer, so one emptying is enough.
    auto append = [&](const char* piece, std::size_t length) {
        if (used + length > sizeof out) {
            PutBytes(out, used);
            used = 0;
        }
        std::memcpy(out + used, piece, length);
        used += length;
        line += static_cast<std::int64_t>(length);
    };
    for (std::int64_t t = 0; t < count; ++t, data += stride) {
        for (int v = 0; v < values_per_tuple; ++v) {
            const unsigned char* element = data + static_cast<std::int64_t>(v) * width;
            int n = 0;
            switch (kind) {
                case ElementKind::kBool:
                case ElementKind::kUByte:
                    n = FormatToBuffer(text, sizeof text, "%u", static_cast<unsigned>(element[0]));
                    break;
                case ElementKind::kSByte:
                    n = FormatToBuffer(text, sizeof text, "%d", Load<std::int8_t>(element));
                    break;
                case ElementKind::kShort:
                    n = FormatToBuffer(text, sizeof text, "%d", Load<std::int16_t>(element));
                    break;
                case ElementKind::kUShort:
                    n = FormatToBuffer(text, sizeof text, "%u", Load<std::uint16_t>(element));
                    break;
                case ElementKind::kInt:
                    n = FormatToBuffer(text, sizeof text, "%d", Load<std::int32_t>(element));
                    break;
                case ElementKind::kUInt:
                    n = FormatToBuffer(text, sizeof text, "%u", Load<std::uint32_t>(element));
                    break;
                case ElementKind::kInt64:
                    n = FormatToBuffer(text, sizeof text, "%lld", Load<long long>(element));
                    break;
                case ElementKind::kUInt64:
                    n = FormatToBuffer(text, sizeof text, "%llu",
                                       Load<unsigned long long>(element));
                    break;
                case ElementKind::kFloat:
                    // Seven significant digits here and fifteen for doubles hide the binary
                    // rounding tail: the float 0.1 is written 0.1, not 0.100000001490116.
                    n = FormatToBuffer(text, sizeof text, "%.7g",
                                       static_cast<double>(Load<float>(element)));
                    break;
                case ElementKind::kDouble:
                    n = FormatToBuffer(text, sizeof text, "%.15g", Load<double>(element));
                    break;
            }
            if (v > 0) append(",", 1);
            append(text, n < 0 ? 0 : static_cast<std::size_t>(n));
        }
        if (t + 1 < count) append(",", 1);
        // A long list breaks after a whole tuple; every broken line ends in a
        // comma, and the break carries no indentation.
        if (line > kAsciiLineLength) {
            append("\n", 1);
            // Reset after the append, which has just counted the line feed itself.
            line = 0;
        }
    }
    PutBytes(out, used);
    // Skipped when the last tuple has just been followed by a break, which would otherwise leave
    // an empty line before the brace.
    if (line > 0) PutText("\n");
    PutRepeated('\t', ascii_depth_);
    PutText("} ");
    // The two characters of "} " are what now stands on the line; the tabs are not counted.
    column_ = 2;
}

}  // namespace rezida
