// The codec's layer over the deflate format: inflating a compressed array
// whose decoded size is known in one call into a destination of that size
// (in one pass, about twice as fast as zlib, taking the streams zlib takes:
// whole_inflate.h), inflating a stream into a sink, and deflating the
// elements of an array (contiguous or strided) into the file being written,
// through a sink, so that the same code can fill memory or a file (zlib's
// stream interface).
#pragma once

#include <cstdint>

namespace rezida {

class FbxDiskFile;

// Where inflated (or deflated) bytes go. Write returns how many of the bytes
// it accepted; accepting fewer than offered stops the stream.
class FbxByteSink {
public:
    virtual ~FbxByteSink() = default;
    virtual std::int64_t Write(const void* bytes, std::int64_t length) = 0;
    // Room a producer may fill in place, and its size; null (the default)
    // when the sink only takes bytes through Write. Commit counts what was
    // put there.
    virtual unsigned char* Room(std::int64_t* size) {
        *size = 0;
        return nullptr;
    }
    virtual void Commit(std::int64_t) {}
};

// A caller's buffer of fixed capacity. It never grows: bytes beyond the
// capacity are refused, which is how an array that inflates to more than
// its stated size is caught. Inflating writes into it in place.
class FbxMemorySink final : public FbxByteSink {
public:
    FbxMemorySink(void* buffer, std::int64_t capacity);
    std::int64_t Write(const void* bytes, std::int64_t length) override;
    unsigned char* Room(std::int64_t* size) override;
    void Commit(std::int64_t length) override;
    std::int64_t Held() const { return held_; }

private:
    unsigned char* buffer_;
    std::int64_t capacity_;
    std::int64_t held_ = 0;
};

// An open file: the bytes go to its write operation.
class FbxStreamSink final : public FbxByteSink {
public:
    explicit FbxStreamSink(FbxDiskFile* file) : file_(file) {}
    std::int64_t Write(const void* bytes, std::int64_t length) override;

private:
    FbxDiskFile* file_;
};

// One zlib stream of each direction at most. A deflate stream lives between
// its begin and finish (or abort) steps. The inflate stream, once made, is
// kept for the handle's life, so that a codec reading many compressed arrays
// sets it up once. All of zlib's allocations go through the memory hooks;
// inflating a whole array allocates nothing.
class FbxArrayCompressor {
public:
    struct StreamRecord;

    FbxArrayCompressor() = default;
    ~FbxArrayCompressor();
    FbxArrayCompressor(const FbxArrayCompressor&) = delete;
    FbxArrayCompressor& operator=(const FbxArrayCompressor&) = delete;

    // Levels 0 to 9; anything else keeps the current level (3 at first).
    void SetLevel(int level);
    int Level() const { return level_; }

    // Inflates one whole zlib stream of `length` bytes into `size` bytes at
    // `out`. True only when zlib would take the stream, it ends exactly at
    // the end of the data and decodes to exactly `size` bytes: a stream
    // followed by other bytes, cut short, or decoding to more or fewer bytes
    // fails. `out` may be left partly written on failure.
    bool InflateWhole(void* out, std::int64_t size, const void* data, std::int64_t length);

    // Inflates one whole zlib stream of `length` bytes into the sink (in
    // place when the sink offers room). The result is the input consumed
    // when the stream ended; it equals `length` exactly when the stream ended
    // at the end of the data. 0: nothing could be started (no data, or no
    // stream). Negative: the stream failed, was cut short or the sink refused
    // bytes; the magnitude is the input consumed.
    std::int64_t Decompress(FbxByteSink& sink, const void* data, std::int64_t length);

    // The steps of Decompress. BeginInflate gives null while a stream is
    // begun and not ended; EndInflate keeps the stream for the next begin.
    StreamRecord* BeginInflate();
    std::int64_t InflateLoop(StreamRecord* stream, FbxByteSink& sink, const void* data,
                             std::int64_t length, bool require_end);
    void EndInflate(StreamRecord* stream);

    // Deflates `count` tuples of `values_per_tuple` elements of `width` bytes,
    // the tuples `stride` bytes apart (0, or values_per_tuple x width, for
    // contiguous data), and finishes the stream (zlib format, the level set
    // here). The result is the number of compressed bytes the sink took; 0
    // when nothing could be started; negative on failure, its magnitude being
    // what was written.
    std::int64_t Compress(FbxByteSink& sink, const void* data, std::int64_t count,
                          int values_per_tuple, std::int64_t stride, int width);

    // The steps of Compress, for callers that feed the stream piece by piece.
    // DeflateData returns the bytes written so far for this piece (deflate may
    // hold bytes back, so 0 is no failure) or a negative number on failure.
    StreamRecord* BeginDeflate();
    std::int64_t DeflateData(StreamRecord* stream, FbxByteSink& sink, const void* data,
                             std::int64_t count, int values_per_tuple, std::int64_t stride,
                             int width);
    std::int64_t FinishDeflate(StreamRecord* stream, FbxByteSink& sink);
    void AbortDeflate(StreamRecord* stream);

private:
    std::int64_t DeflateLoop(StreamRecord* stream, FbxByteSink& sink, const unsigned char* input,
                             std::uint64_t length, bool finish);

    StreamRecord* inflate_ = nullptr;
    bool inflating_ = false;  // between BeginInflate and EndInflate
    StreamRecord* deflate_ = nullptr;
    int level_ = 3;
};

}  // namespace rezida
