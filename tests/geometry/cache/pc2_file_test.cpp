/*
 * Checks the point cache reader and writer against raw bytes in a scratch folder. One test writes
 * a cache through Pc2File, compares the 32-byte header with a hand-written table and reads the
 * samples back. The others build headers by hand, so they can claim sizes the writer would not
 * produce. Two limits are tested separately: Open refuses a file whose header cannot be backed at
 * all, while ReadSample refuses single samples that run past the end.
 */
#include "geometry/cache/pc2_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace rezida {
namespace {

// Shifting the value instead of copying its memory gives the same byte order on every host, so the
// expected files don't depend on the machine running the test.
void PutLE32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t FloatBits(float value) {
    // Copying the bits avoids reading a float through an integer pointer, which the aliasing rules
    // forbid. For 1.0f the result is 0x3f800000.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A header with these fields followed by `payload` bytes of zeros.
std::string Header(std::int32_t version, std::int32_t points, float rate, std::int32_t samples,
                   std::size_t payload, const char* magic = "POINTCACHE2") {
    // Exactly 11 characters are taken, so a replacement magic must be at least that long. The zero
    // added next makes 12 bytes, and five 4-byte fields bring the header to 32.
    std::string bytes(magic, 11);
    bytes += '\0';
    PutLE32(bytes, static_cast<std::uint32_t>(version));
    PutLE32(bytes, static_cast<std::uint32_t>(points));
    PutLE32(bytes, FloatBits(0.0f));
    PutLE32(bytes, FloatBits(rate));
    PutLE32(bytes, static_cast<std::uint32_t>(samples));
    bytes.append(payload, '\0');
    return bytes;
}

TEST(Pc2FileTest, WritesLittleEndianAndReadsBackInOrder) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "points.pc2";
    {
        Pc2File file;
        ASSERT_TRUE(file.Open(path.c_str(), true));
        ASSERT_TRUE(file.WriteHeader(1, 2, 3.0f, 1.0f));
        const float first[3] = {1.0f, 2.0f, 3.0f};
        const float second[3] = {-1.0f, 0.5f, 0.0f};
        // Samples must be written in order from 0, and none may exceed the count given in the
        // header. A refused call must not disturb the file: the size check below finds exactly two
        // samples of 12 bytes.
        EXPECT_FALSE(file.WriteSample(1, first));
        EXPECT_TRUE(file.WriteSample(0, first));
        EXPECT_TRUE(file.WriteSample(1, second));
        EXPECT_FALSE(file.WriteSample(2, second));
        EXPECT_TRUE(file.Close());
    }
    const std::string bytes = testing::ScratchFolder::ReadFile(path);
    ASSERT_EQ(bytes.size(), 32u + 24u);
    // The explicit length keeps the trailing zero, which a plain C string constructor would drop.
    EXPECT_EQ(bytes.substr(0, 12), std::string("POINTCACHE2\0", 12));
    // Version 1, one point, start frame 3.0f (0x40400000), rate 1.0f, two samples.
    const unsigned char expected[20] = {1,    0,    0, 0, 1,    0,    0, 0, 0, 0,
                                        0x40, 0x40, 0, 0, 0x80, 0x3f, 2, 0, 0, 0};
    EXPECT_EQ(bytes.substr(12, 20), std::string(reinterpret_cast<const char*>(expected), 20));

    Pc2File file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    EXPECT_EQ(file.Version(), 1);
    EXPECT_EQ(file.PointCount(), 1);
    EXPECT_EQ(file.StartFrame(), 3.0f);
    EXPECT_EQ(file.SampleCount(), 2);
    float values[3] = {};
    std::uint32_t points = 1;
    ASSERT_TRUE(file.ReadSample(1, values, points));
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], 0.5f);
    // The caller's point count must match the file's. It goes back to 1 afterwards so that the
    // next two refusals can only come from the sample index.
    points = 2;
    EXPECT_FALSE(file.ReadSample(0, values, points));
    points = 1;
    EXPECT_FALSE(file.ReadSample(2, values, points));
    EXPECT_FALSE(file.ReadSample(-1, values, points));
}

TEST(Pc2FileTest, HeadersTheFileDoesNotBackAreRefused) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each sample needs 12 bytes per point. In 32-bit arithmetic 2^31 points times 12 wraps to 0,
    // which any file would seem to hold, so the size check needs wider numbers. The last case
    // offers 23 bytes where two points need 24.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"short header", Header(1, 1, 1.0f, 1, 0).substr(0, 20)},
        {"bad magic", Header(1, 1, 1.0f, 1, 12, "POINTCACHE3")},
        {"2^31 - 1 points", Header(1, 0x7fffffff, 1.0f, 1, 12)},
        {"2^31 points", Header(1, static_cast<std::int32_t>(0x80000000u), 1.0f, 1, 12)},
        {"negative points", Header(1, -4, 1.0f, 1, 12)},
        {"no samples", Header(1, 1, 1.0f, 0, 12)},
        {"rate 0", Header(1, 1, 0.0f, 1, 12)},
        {"sample cut short", Header(1, 2, 1.0f, 1, 23)},
    };
    for (const Case& c : cases) {
        const std::string path = folder.WriteFile("bad.pc2", c.bytes);
        Pc2File file;
        EXPECT_FALSE(file.Open(path.c_str(), false)) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    // A directory path has to fail like a bad file, even on platforms where opening a directory
    // succeeds.
    Pc2File folderItself;
    EXPECT_FALSE(folderItself.Open(folder.Path().c_str(), false));
}

TEST(Pc2FileTest, SamplesBeyondTheBytesAreNotRead) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // The header claims 1000 samples; one and a half are there.
    const std::string path = folder.WriteFile("short.pc2", Header(1, 1, 1.0f, 1000, 18));
    Pc2File file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    float values[3];
    std::uint32_t points = 1;
    EXPECT_TRUE(file.ReadSample(0, values, points));
    EXPECT_FALSE(file.ReadSample(1, values, points));
    EXPECT_FALSE(file.ReadSample(999, values, points));
}

}  // namespace
}  // namespace rezida
