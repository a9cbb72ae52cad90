/*
 * Checks decompression of zlib data into a fixed memory sink, the limit of one open inflate
 * stream, and the range of the compression level. Input is packed by zlib itself, so the
 * compressor is measured against an independent encoder. The sign and size of Decompress's result
 * tell complete, overlong and failed streams apart.
 */
#include "fileio/array_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace rezida {
namespace {

std::vector<unsigned char> Deflated(const std::vector<unsigned char>& data) {
    // compressBound gives the worst case; compress2 then replaces size with the real length, to
    // which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

std::vector<unsigned char> Pattern(std::size_t n) {
    std::vector<unsigned char> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
    return data;
}

TEST(ArrayCompressorTest, InflatesAWholeStreamIntoAFixedBuffer) {
    // Larger than the 64 KiB output buffer, so several rounds run.
    const auto data = Pattern(200000);
    const auto packed = Deflated(data);
    std::vector<unsigned char> out(data.size());
    FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
    FbxArrayCompressor compressor;
    // The result counts input bytes consumed, while the sink counts output bytes.
    EXPECT_EQ(compressor.Decompress(sink, packed.data(), static_cast<std::int64_t>(packed.size())),
              static_cast<std::int64_t>(packed.size()));
    EXPECT_EQ(sink.Held(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(out, data);
}

TEST(ArrayCompressorTest, ReportsDamagedShortAndOverlongStreams) {
    const auto data = Pattern(5000);
    auto packed = Deflated(data);
    const auto length = static_cast<std::int64_t>(packed.size());
    std::vector<unsigned char> out(data.size());
    FbxArrayCompressor compressor;

    {  // trailing bytes: the stream ends before the data does
        auto longer = packed;
        longer.push_back(0);
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        const auto r = compressor.Decompress(sink, longer.data(), length + 1);
        // Decoding stops at the stream's end, so a positive result below the length given reveals
        // the extra byte.
        EXPECT_GT(r, 0);
        EXPECT_LT(r, length + 1);
    }
    {  // truncated
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        EXPECT_LT(compressor.Decompress(sink, packed.data(), length - 3), 0);
    }
    {  // one byte short of room
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()) - 1);
        EXPECT_LT(compressor.Decompress(sink, packed.data(), length), 0);
    }
    {  // corrupt header
        auto bad = packed;
        // The low four bits of a zlib stream's first byte name the method and must be 8; here they
        // are 15.
        bad[0] = 0xFF;
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        EXPECT_LE(compressor.Decompress(sink, bad.data(), length), 0);
    }
    FbxMemorySink sink(out.data(), 10);
    // Missing or empty input gives 0, not a negative error.
    EXPECT_EQ(compressor.Decompress(sink, nullptr, 10), 0);
    EXPECT_EQ(compressor.Decompress(sink, packed.data(), 0), 0);
}

TEST(ArrayCompressorTest, HoldsOneInflateStreamAtATime) {
    FbxArrayCompressor compressor;
    auto* first = compressor.BeginInflate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(compressor.BeginInflate(), nullptr);
    // Ending the stream frees the single place, so the next BeginInflate succeeds.
    compressor.EndInflate(first);
    auto* again = compressor.BeginInflate();
    EXPECT_NE(again, nullptr);  // the destructor ends it
}

TEST(ArrayCompressorTest, LevelStaysInRange) {
    FbxArrayCompressor compressor;
    compressor.SetLevel(-1);
    compressor.SetLevel(10);
    // Values out of range are ignored, not clamped: clamping 10 would not leave 3, the level a new
    // compressor starts with.
    EXPECT_EQ(compressor.Level(), 3);
    compressor.SetLevel(0);
    EXPECT_EQ(compressor.Level(), 0);
}

}  // namespace
}  // namespace rezida
