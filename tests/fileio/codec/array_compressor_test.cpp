/*
 * Tests both directions of the array compressor against zlib's own one-call functions. Decompress
 * writes through a sink and reports the input consumed, while InflateWhole fills a caller's buffer
 * and answers only yes or no. Compress, or the sequence BeginDeflate, DeflateData, FinishDeflate,
 * sends packed bytes to a sink that may refuse some. Allocation counts taken around repeated calls
 * show that inflating needs no new memory after a damaged array.
 */
#include "fileio/codec/array_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

std::vector<unsigned char> Deflated(const std::vector<unsigned char>& data) {
    // size goes in as the room available and comes back as the packed length, so the resize has to
    // follow the call.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

std::vector<unsigned char> Pattern(std::size_t n) {
    std::vector<unsigned char> data(n);
    // The shifted term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 8,
    // the low byte of 1792 ^ 8.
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
    // Full success takes two checks: the result equals the packed length, and the sink holds the
    // whole decoded size.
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
        // Extra bytes are not an error here: the result is positive but smaller than the length
        // passed in, and the caller has to compare the two.
        EXPECT_GT(r, 0);
        EXPECT_LT(r, length + 1);
    }
    {  // truncated
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        // A stream that stops early gives a negative result, even though some output may already
        // have reached the sink.
        EXPECT_LT(compressor.Decompress(sink, packed.data(), length - 3), 0);
    }
    {  // one byte short of room
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()) - 1);
        EXPECT_LT(compressor.Decompress(sink, packed.data(), length), 0);
    }
    {  // corrupt header
        auto bad = packed;
        bad[0] = 0xFF;
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        EXPECT_LE(compressor.Decompress(sink, bad.data(), length), 0);
    }
    FbxMemorySink sink(out.data(), 10);
    // With nothing to read the result is 0, which a caller can tell from the negative result of a
    // failed stream.
    EXPECT_EQ(compressor.Decompress(sink, nullptr, 10), 0);
    EXPECT_EQ(compressor.Decompress(sink, packed.data(), 0), 0);
}

TEST(ArrayCompressorTest, HoldsOneInflateStreamAtATime) {
    FbxArrayCompressor compressor;
    auto* first = compressor.BeginInflate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(compressor.BeginInflate(), nullptr);
    // Without this call the second BeginInflate would be refused like the one above.
    compressor.EndInflate(first);
    auto* again = compressor.BeginInflate();
    EXPECT_NE(again, nullptr);  // the destructor ends it
}

// The inflate stream is made once and reset for each array, even after a
// damaged one: later arrays allocate nothing.
TEST(ArrayCompressorTest, ReusesOneInflateStreamAcrossArrays) {
    const auto data = Pattern(5000);
    const auto packed = Deflated(data);
    auto damaged = packed;
    // Byte 5 lies past the two-byte zlib header, so decoding starts normally and the stream is
    // left in a failed state partway through.
    damaged[5] ^= 0xFF;
    const auto length = static_cast<std::int64_t>(packed.size());
    std::vector<unsigned char> out(data.size());
    FbxArrayCompressor compressor;
    auto inflate = [&](const std::vector<unsigned char>& input) {
        // Clearing the buffer keeps the bytes of an earlier round from passing the comparison with
        // data.
        std::fill(out.begin(), out.end(), 0);
        FbxMemorySink sink(out.data(), static_cast<std::int64_t>(out.size()));
        // Both halves are needed: all input must be consumed and the full size written. The shared
        // length fits both inputs, as the damaged copy has the same size.
        return compressor.Decompress(sink, input.data(), length) == length &&
               sink.Held() == static_cast<std::int64_t>(data.size());
    };
    // This first array runs before the count is read, so the memory for making the stream is not
    // counted against the rounds below.
    ASSERT_TRUE(inflate(packed));
    const std::uint64_t before = testing::CountingHooks::Allocations();
    for (int round = 0; round < 3; ++round) {
        // The damaged array goes first in each round, so the sound one has to decode right after a
        // failure.
        EXPECT_FALSE(inflate(damaged)) << round;
        EXPECT_TRUE(inflate(packed)) << round;
        EXPECT_EQ(out, data) << round;
    }
    EXPECT_EQ(testing::CountingHooks::Allocations(), before);
}

// A whole array inflates only when the stream decodes to exactly the size
// the file states and ends exactly where the data does.
TEST(ArrayCompressorTest, InflatesWholeArraysOfTheStatedSizeOnly) {
    const auto data = Pattern(200000);
    const auto packed = Deflated(data);
    const auto size = static_cast<std::int64_t>(data.size());
    const auto length = static_cast<std::int64_t>(packed.size());
    auto trailing = packed;
    trailing.push_back(0);
    auto bad_header = packed;
    bad_header[0] = 0xFF;
    auto bad_checksum = packed;
    // The last four bytes of a zlib stream are the checksum of the decoded data. Changing one
    // leaves the decoded size right, so only the checksum test can refuse this case.
    bad_checksum.back() ^= 0x01;
    const struct {
        const char* what;
        const std::vector<unsigned char>* input;
        std::int64_t length;
        std::int64_t size;
        bool inflates;
    } cases[] = {
        {"exact", &packed, length, size, true},
        {"stream longer than the size", &packed, length, size - 1, false},
        {"stream shorter than the size", &packed, length, size + 1, false},
        {"bytes after the stream", &trailing, length + 1, size, false},
        {"stream cut short", &packed, length - 3, size, false},
        {"not a zlib header", &bad_header, length, size, false},
        {"checksum damaged", &bad_checksum, length, size, false},
        {"no data", &packed, 0, size, false},
    };
    FbxArrayCompressor compressor;
    for (const auto& c : cases) {
        // The buffer has exactly the stated size. In the second case that is 199999 bytes for a
        // stream of 200000, so the stated size must also bound what is written.
        std::vector<unsigned char> out(static_cast<std::size_t>(c.size));
        EXPECT_EQ(compressor.InflateWhole(out.data(), c.size, c.input->data(), c.length),
                  c.inflates)
            << c.what;
        // After a refusal the buffer's contents are left unchecked: it may hold part of the array.
        if (c.inflates) {
            EXPECT_EQ(out, data) << c.what;
        }
    }
}

// A whole array inflates in place: nothing is allocated, for sound arrays
// or damaged ones.
TEST(ArrayCompressorTest, WholeArraysInflateWithoutAllocating) {
    const auto data = Pattern(5000);
    const auto packed = Deflated(data);
    auto damaged = packed;
    damaged[5] ^= 0xFF;
    const auto size = static_cast<std::int64_t>(data.size());
    const auto length = static_cast<std::int64_t>(packed.size());
    std::vector<unsigned char> out(data.size());
    // Read before the compressor is made, so its construction and first use are counted too,
    // unlike in the reuse test above.
    const std::uint64_t before = testing::CountingHooks::Allocations();
    FbxArrayCompressor compressor;
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(compressor.InflateWhole(out.data(), size, damaged.data(), length));
        EXPECT_TRUE(compressor.InflateWhole(out.data(), size, packed.data(), length));
        EXPECT_EQ(out, data) << round;
    }
    EXPECT_EQ(testing::CountingHooks::Allocations(), before);
}

TEST(ArrayCompressorTest, LevelStaysInRange) {
    FbxArrayCompressor compressor;
    compressor.SetLevel(-1);
    compressor.SetLevel(10);
    // Still the starting level: both calls before it are ignored, whereas clamping would have
    // given an end of the range. Level 0 is accepted below.
    EXPECT_EQ(compressor.Level(), 3);
    compressor.SetLevel(0);
    EXPECT_EQ(compressor.Level(), 0);
}

// A growing buffer, or one that refuses everything past `limit` bytes.
class VectorSink final : public FbxByteSink {
public:
    // The default limit is the largest size_t, so such a sink takes all it is offered.
    explicit VectorSink(std::size_t limit = ~std::size_t{0}) : limit_(limit) {}
    std::int64_t Write(const void* bytes, std::int64_t length) override {
        const std::size_t room = limit_ - data.size();
        // Takes what fits and reports that number: with a limit of 100 and 60 bytes held, a write
        // of 70 stores 40 and returns 40. Data never grows past the limit through Write, so the
        // subtraction for room can't wrap around.
        const std::size_t n = std::min(room, static_cast<std::size_t>(length));
        const auto* p = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), p, p + n);
        return static_cast<std::int64_t>(n);
    }
    std::vector<unsigned char> data;

private:
    std::size_t limit_;
};

// Unpacks with zlib directly, so that a fault shared by the compressor's two directions can't
// hide. size must be at least the decoded length, or uncompress fails; the result is cut to the
// real length.
std::vector<unsigned char> Inflated(const std::vector<unsigned char>& packed, std::size_t size) {
    std::vector<unsigned char> out(size);
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    out.resize(length);
    return out;
}

TEST(ArrayCompressorTest, DeflatesContiguousAndStridedData) {
    // 10 points of four doubles; the fourth of each is skipped.
    double points[10][4];
    std::vector<double> expected;
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < 4; ++k) points[i][k] = i * 10 + k;
        // Keeps the first three doubles of each row: row 2 holds 20, 21, 22 and 23, and 23 is left
        // out.
        expected.insert(expected.end(), points[i], points[i] + 3);
    }
    FbxArrayCompressor compressor;
    VectorSink strided;
    // Ten tuples of three 8-byte values, their starts 32 bytes apart.
    const auto written = compressor.Compress(strided, points, 10, 3, 32, 8);
    EXPECT_EQ(written, static_cast<std::int64_t>(strided.data.size()));
    const auto inflated = Inflated(strided.data, 1000);
    // 10 * 3 * 8 = 240 bytes; with the skipped doubles included it would be 320.
    ASSERT_EQ(inflated.size(), 240u);
    EXPECT_EQ(std::memcmp(inflated.data(), expected.data(), 240), 0);

    // Large data, and tuples of 1024 bytes or more offered one by one.
    const auto data = Pattern(300000);
    // Both shapes cover the same 300000 bytes, as 300000 tuples of 1 or 200 of 1500, so both must
    // unpack to data. A stride of 0 means that tuples follow each other without a gap.
    for (const auto& [count, per_tuple, stride] :
         {std::tuple<std::int64_t, int, std::int64_t>{300000, 1, 0}, {200, 1500, 1500}}) {
        VectorSink sink;
        compressor.SetLevel(9);
        ASSERT_GT(compressor.Compress(sink, data.data(), count, per_tuple, stride, 1), 0);
        EXPECT_EQ(Inflated(sink.data, data.size()), data);
    }
}

TEST(ArrayCompressorTest, DeflateReportsWhatItCouldNotWrite) {
    const auto data = Pattern(300000);
    FbxArrayCompressor compressor;
    VectorSink nothing;
    // No tuples or no data gives 0, and the sink must stay untouched.
    EXPECT_EQ(compressor.Compress(nothing, data.data(), 0, 1, 0, 1), 0);
    EXPECT_EQ(compressor.Compress(nothing, nullptr, 5, 1, 0, 1), 0);
    EXPECT_TRUE(nothing.data.empty());
    VectorSink full(100);
    const auto result = compressor.Compress(full, data.data(), 300000, 1, 0, 1);
    EXPECT_LT(result, 0);
    // A failed call returns the negated number of bytes the sink did accept, so a caller still
    // learns how much was written.
    EXPECT_EQ(-result, 100);

    // Succeeds on the same compressor after the failed Compress above, so a failure must not leave
    // the deflate stream taken.
    auto* first = compressor.BeginDeflate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(compressor.BeginDeflate(), nullptr);
    VectorSink sink;
    // Zero is a valid result here, because zlib may hold back input until the stream is finished.
    // FinishDeflate writes out the rest, so it must report more than zero.
    EXPECT_GE(compressor.DeflateData(first, sink, data.data(), 1000, 1, 0, 1), 0);
    EXPECT_GT(compressor.FinishDeflate(first, sink), 0);
    EXPECT_EQ(Inflated(sink.data, 1000), std::vector<unsigned char>(data.begin(), data.begin() + 1000));
    // Finishing has released the stream, so a new one can begin without any other call.
    EXPECT_NE(compressor.BeginDeflate(), nullptr);  // the destructor ends it
}

}  // namespace
}  // namespace rezida
