#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec/codec_walker.h"
#include "codec/vector_stream.h"
#include "fileio/codec/crc_file.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "fileio/import/file_writer.h"
#include "fileio/import/format_registry.h"
#include "foundation/containers/result.h"
#include "foundation/files/disk_file.h"
#include "foundation/files/memory_file.h"
#include "foundation/memory/memory_hooks.h"
#include "object/objects/object_manager.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::Bytes;

constexpr char kTime[] = "2014-04-08 10:20:30:123";
constexpr std::int64_t kSecond = 46186158000LL;

// A codec writing into bytes the test keeps, through a caller stream.
struct Writer {
    explicit Writer(std::size_t capacity = std::numeric_limits<std::size_t>::max())
        : stream(&bytes, capacity) {}

    Bytes bytes;
    testing::VectorStream stream;
    FbxResult status;
    FbxFileCodec codec{&status};

    bool Create(int version, bool binary, bool encrypted = false,
                FbxFileWriter* file_writer = nullptr) {
        codec.SetFbx7Mode(true);
        if (!codec.CreateStreamForWrite(&stream, nullptr, file_writer, version, binary,
                                        encrypted)) {
            return false;
        }
        codec.ParseCreationTime(kTime);
        return true;
    }
    bool Start(int version, bool binary, bool encrypted = false) {
        return Create(version, binary, encrypted) && codec.WriteHeaderAndBeginBody(nullptr);
    }
};

std::uint64_t Number(const Bytes& bytes, std::size_t at, int width, bool big_endian) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const std::size_t k = at + static_cast<std::size_t>(big_endian ? i : width - 1 - i);
        value = (value << 8) | bytes[k];
    }
    return value;
}

bool Contains(const Bytes& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// ---------------------------------------------------------------------------
// Round trips

struct Layout {
    const char* name;
    int version;
    bool binary;
    bool big_endian;
    bool compress;
    bool encrypted = false;  // asked for; only binary files are enciphered
};

class WriteRoundTripTest : public ::testing::TestWithParam<Layout> {};

const std::int32_t kPoints[] = {1, 2, 3, 99, 4, 5, 6, 99};  // x, y, z and a skipped fourth

// Enough elements that compression applies and the staging of swapped
// elements runs more than once.
std::vector<double> LongDoubles() {
    std::vector<double> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i) - 7;
    return values;
}

void WriteSample(FbxFileCodec& codec) {
    codec.BeginWriteField("Scalars");
    codec.WriteCharValue('x');
    codec.WriteCharValue('"');
    codec.WriteSByteValue(-5);
    codec.WriteUByteValue(200);
    codec.WriteShortValue(-300);
    codec.WriteUShortValue(65000);
    codec.WriteIntValue(-70000);
    codec.WriteUIntValue(4000000000u);
    codec.WriteBoolValue(true);
    codec.WriteInt64Value(-(1LL << 40));
    codec.WriteUInt64Value(~0ULL);
    codec.WriteFloatValue(1.5f);
    codec.WriteDoubleValue(-2.25);
    codec.EndWriteField();

    codec.WriteStringField("Name", "Model::Cube");
    codec.WriteStringField("Quoted", "say \"hi\"\nand\rbye {}");
    const unsigned char raw[] = {0, 1, 2, 0xFF, 'R'};
    codec.WriteRawField("Raw", raw, sizeof raw);
    codec.WriteTimeField("Time", FbxTimeValue(3 * kSecond));
    codec.WriteTimeRangeField("Range",
                              FbxTimeRange(FbxTimeValue(-kSecond), FbxTimeValue(2 * kSecond)));
    const double three[] = {0.5, -1.25, 3.0};
    codec.WriteDoublesField("Vector", three, 3);
    const float four[] = {1.0f, 2.5f, -3.0f, 0.0f};
    codec.WriteFloat4Field("Color", four);
    codec.WriteStringField("My Field", "blank in the name");

    // One array per field: an ASCII field holds at most one nested block.
    codec.BeginWriteField("Bools");
    codec.WriteIntValue(42);  // a value before the array
    const bool bools[] = {true, false, true};
    codec.WriteBoolArray(3, bools);
    codec.EndWriteField();
    const std::int8_t chars[] = {-5, 7};
    codec.BeginWriteField("Chars");
    codec.WriteCharArray(2, chars);
    codec.EndWriteField();
    const std::uint8_t bytes[] = {200, 1};
    codec.BeginWriteField("Bytes");
    codec.WriteByteArray(2, bytes);
    codec.EndWriteField();
    const std::int16_t shorts[] = {-300, 0x1234};
    codec.BeginWriteField("Shorts");
    codec.WriteShortArray(2, shorts);
    codec.EndWriteField();
    const std::uint16_t ushorts[] = {65000};
    codec.BeginWriteField("UShorts");
    codec.WriteUShortArray(1, ushorts);
    codec.EndWriteField();
    codec.BeginWriteField("Points");
    codec.WriteIntArray(2, kPoints, 3, 4 * sizeof(std::int32_t));
    codec.EndWriteField();
    const std::uint32_t uints[] = {4000000000u, 1};
    codec.BeginWriteField("UInts");
    codec.WriteUIntArray(2, uints);
    codec.EndWriteField();
    const std::int64_t longs[] = {1LL << 40, -7};
    codec.BeginWriteField("Longs");
    codec.WriteInt64Array(2, longs);
    codec.EndWriteField();
    const std::uint64_t ulongs[] = {~0ULL};
    codec.BeginWriteField("ULongs");
    codec.WriteUInt64Array(1, ulongs);
    codec.EndWriteField();
    const float floats[] = {0.5f, -1.25f};
    codec.BeginWriteField("Floats");
    codec.WriteFloatArray(2, floats);
    codec.EndWriteField();
    const std::vector<double> doubles = LongDoubles();
    codec.BeginWriteField("Doubles");
    codec.WriteDoubleArray(static_cast<int>(doubles.size()), doubles.data());
    codec.EndWriteField();
    codec.BeginWriteField("Nothing");
    codec.WriteDoubleArray(0, nullptr);
    codec.EndWriteField();

    codec.WriteObjectHeader("Model", "Model::Cube", "Mesh");
    codec.WriteIntField("Version", 232);
    codec.BeginWriteField("Deeper");
    codec.BeginWriteBlock();
    codec.WriteStringField("Leaf", "inner");
    codec.EndWriteBlockAndField();
    codec.BeginWriteField("Empty");
    codec.BeginWriteBlock();
    codec.EndWriteBlockAndField();
    codec.EndWriteBlockAndField();
    codec.WriteIntField("Model", 2);  // a second instance of the same name
}

void CheckSample(FbxFileCodec& codec, bool binary) {
    ASSERT_TRUE(codec.BeginField("Scalars"));
    EXPECT_EQ(codec.ValueCount(), 13);
    EXPECT_EQ(codec.ReadNextByte(), 'x');
    EXPECT_EQ(codec.ReadNextByte(), '"');
    EXPECT_EQ(codec.ReadNextSByte(), -5);
    EXPECT_EQ(codec.ReadNextUByte(), 200);
    EXPECT_EQ(codec.ReadNextShort(), -300);
    EXPECT_EQ(codec.ReadNextUShort(), 65000);
    EXPECT_EQ(codec.ReadNextInt(), -70000);
    EXPECT_EQ(codec.ReadNextUInt(), 4000000000u);
    EXPECT_TRUE(codec.ReadNextBool());
    EXPECT_EQ(codec.ReadNextInt64(), -(1LL << 40));
    EXPECT_EQ(codec.ReadNextUInt64(), ~0ULL);
    EXPECT_EQ(codec.ReadNextFloat(), 1.5f);
    EXPECT_EQ(codec.ReadNextDouble(), -2.25);
    codec.EndField();

    EXPECT_STREQ(codec.ReadStringField("Name", ""), "Model::Cube");
    EXPECT_STREQ(codec.ReadStringField("Quoted", ""), "say \"hi\"\nand\rbye {}");
    int size = 0;
    const void* raw = codec.ReadBytesField("Raw", &size);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(raw, "\0\1\2\xFFR", 5), 0);
    EXPECT_EQ(codec.ReadTimeField("Time").Ticks(), 3 * kSecond);
    const FbxTimeRange range = codec.ReadTimeRangeField("Range");
    EXPECT_EQ(range.Start().Ticks(), -kSecond);
    EXPECT_EQ(range.Stop().Ticks(), 2 * kSecond);
    double three[3] = {};
    codec.ReadDoublesField("Vector", three, nullptr, 3);
    EXPECT_EQ(three[1], -1.25);
    float four[4] = {};
    codec.ReadFloatsField("Color", four, nullptr, 4);
    EXPECT_EQ(four[1], 2.5f);
    EXPECT_EQ(four[2], -3.0f);
    EXPECT_STREQ(codec.ReadStringField("My Field", ""), "blank in the name");

    int count = 0;
    ASSERT_TRUE(codec.BeginField("Bools"));
    EXPECT_EQ(codec.ReadNextInt(), 42);
    const bool* bools = codec.ReadNextBoolArray(&count);
    ASSERT_EQ(count, 3);
    EXPECT_TRUE(bools[0]);
    EXPECT_FALSE(bools[1]);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Chars"));
    const std::int8_t* chars = codec.ReadNextCharArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(chars[0], -5);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Bytes"));
    const std::uint8_t* bytes = codec.ReadNextByteArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(bytes[0], 200);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Shorts"));
    const std::int16_t* shorts = codec.ReadNextShortArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(shorts[0], -300);
    EXPECT_EQ(shorts[1], 0x1234);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("UShorts"));
    EXPECT_EQ(codec.ReadNextUShortArray(&count)[0], 65000);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Points"));
    const std::int32_t* points = codec.ReadNextIntArray(&count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(std::vector<std::int32_t>(points, points + 6),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("UInts"));
    EXPECT_EQ(codec.ReadNextUIntArray(&count)[0], 4000000000u);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Longs"));
    const std::int64_t* longs = codec.ReadNextInt64Array(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(longs[0], 1LL << 40);
    EXPECT_EQ(longs[1], -7);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("ULongs"));
    EXPECT_EQ(codec.ReadNextUInt64Array(&count)[0], ~0ULL);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Floats"));
    EXPECT_EQ(codec.ReadNextFloatArray(&count)[1], -1.25f);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Doubles"));
    const double* doubles = codec.ReadNextDoubleArray(&count);
    const std::vector<double> expected = LongDoubles();
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<double>(doubles, doubles + count), expected);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Nothing"));
    codec.ReadNextDoubleArray(&count);
    EXPECT_EQ(count, 0);
    codec.EndField();

    EXPECT_EQ(codec.FieldInstanceCount("Model"), 2);
    ASSERT_TRUE(codec.BeginField("Model"));
    EXPECT_STREQ(codec.ReadNextString(), "Model::Cube");
    ASSERT_TRUE(codec.BeginBlock());
    EXPECT_STREQ(codec.ReadStringField("Type", ""), "Mesh");
    EXPECT_EQ(codec.ReadIntField("Version", 0), 232);
    ASSERT_TRUE(codec.BeginField("Deeper"));
    ASSERT_TRUE(codec.BeginBlock());
    EXPECT_STREQ(codec.ReadStringField("Leaf", ""), "inner");
    codec.EndBlock();
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Empty"));
    // An empty binary block is still a block; ASCII drops nothing either.
    if (binary) {
        EXPECT_TRUE(codec.FieldHasBlock());
    }
    if (codec.BeginBlock()) {
        EXPECT_EQ(codec.FieldCount(), 0);
    }
    codec.EndBlock();
    codec.EndField();
    codec.EndBlock();
    codec.EndField();
    EXPECT_EQ(codec.ReadIntField("Model", 0), 2);
}

TEST_P(WriteRoundTripTest, EveryValueAndArrayTypeReadsBack) {
    const Layout layout = GetParam();
    Writer writer;
    writer.codec.SetWriteBigEndian(layout.big_endian);
    writer.codec.SetCompressArrays(layout.compress);
    ASSERT_TRUE(writer.Start(layout.version, layout.binary, layout.encrypted))
        << writer.status.Message();
    WriteSample(writer.codec);
    ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();
    EXPECT_EQ(writer.status.Code(), 0) << writer.status.Message();

    FbxResult status;
    FbxFileCodec codec(&status);
    FbxFileHeaderRecord header;
    ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes, true, &header)) << status.Message();
    EXPECT_EQ(codec.IsBinary(), layout.binary);
    EXPECT_EQ(codec.IsByteSwapped(), layout.big_endian);
    EXPECT_EQ(codec.IsEncrypted(), layout.binary && layout.encrypted);
    EXPECT_EQ(codec.FileVersion(), layout.version);
    EXPECT_STREQ(header.creator.Text(), FbxCreatorText(false).Text());
    ASSERT_TRUE(header.time_stamp_present);
    EXPECT_EQ(header.creation_time_stamp.year, 2014);
    EXPECT_EQ(header.creation_time_stamp.millisecond, 123);
    CheckSample(codec, layout.binary);
    if (layout.binary) {
        EXPECT_STREQ(codec.ReadStringField("CreationTime", ""), kTime);
        EXPECT_STREQ(codec.ReadStringField("Creator", ""), FbxCreatorText(true).Text());
    }
    EXPECT_EQ(status.Code(), 0) << status.Message();
    EXPECT_TRUE(codec.Close());
    // Compression made the file smaller than the raw one.
    if (layout.compress) {
        EXPECT_LT(writer.bytes.size(), 24000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WriteRoundTripTest,
    ::testing::Values(Layout{"binary", 7400, true, false, false},
                      Layout{"big_endian", 7400, true, true, false},
                      Layout{"compressed", 7400, true, false, true},
                      Layout{"big_endian_compressed", 7400, true, true, true},
                      Layout{"wide_headers", 7500, true, false, true},
                      Layout{"wide_big_endian", 7700, true, true, false},
                      Layout{"version_6100", 6100, true, false, false},
                      Layout{"ascii", 7400, false, false, false},
                      Layout{"ascii_7500", 7500, false, false, true},
                      Layout{"enciphered", 7400, true, false, false, true},
                      Layout{"enciphered_wide_big_endian", 7500, true, true, true, true},
                      Layout{"ascii_not_enciphered", 7400, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteSectionsTest, SeveralSectionsReadBackInOrder) {
    Writer writer;
    ASSERT_TRUE(writer.Start(7400, true));
    EXPECT_FALSE(writer.codec.BeginWriteSection(false));  // section 0 is still open
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            ASSERT_TRUE(writer.codec.BeginWriteSection(false));
        }
        EXPECT_EQ(writer.codec.CurrentSectionIndex(), i);
        writer.codec.WriteIntField("Marker", 100 + i);
        writer.codec.BeginWriteField("Nested");
        writer.codec.BeginWriteBlock();
        writer.codec.WriteIntField("Inner", i);
        // Left open: closing the section closes the block.
        writer.codec.CloseSection();
    }
    ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();

    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
    ASSERT_EQ(codec.LastSectionIndex(), 2);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            ASSERT_TRUE(codec.OpenSection(i)) << status.Message();
        }
        EXPECT_EQ(codec.SectionVersion(i), 7400);
        EXPECT_EQ(codec.ReadIntField("Marker", -1), 100 + i);
        ASSERT_TRUE(codec.BeginField("Nested"));
        ASSERT_TRUE(codec.BeginBlock());
        EXPECT_EQ(codec.ReadIntField("Inner", -1), i);
        codec.EndBlock();
        codec.EndField();
        codec.CloseSection();
    }
}

// Opens bytes for update, starts a section and writes one marker field. The
// file to update is the caller's, opened "w+" (a file being written that the
// codec reopens); only a file on disk can be cut back to replace a section.
void UpdateWithSection(Bytes& bytes, bool replace_last, const std::string& marker) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "update.fbx";
    FbxDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeWriteUpdate, true));
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
    ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    ASSERT_TRUE(codec.OpenDiskFileForRead(&file)) << status.Message();
    EXPECT_EQ(codec.OpenKind(), FbxFileCodec::kUpdate);
    EXPECT_FALSE(codec.BeginWriteSection(replace_last));  // section 0 is open
    codec.CloseSection();
    ASSERT_TRUE(codec.BeginWriteSection(replace_last)) << status.Message();
    codec.WriteStringField("Marker", marker.c_str());
    EXPECT_TRUE(codec.Close()) << status.Message();
    EXPECT_TRUE(file.Close());  // the file stays the caller's to close
    const std::string written = testing::ScratchFolder::ReadFile(path);
    bytes.assign(written.begin(), written.end());
}

std::vector<std::string> SectionMarkers(const Bytes& bytes) {
    FbxResult status;
    FbxFileCodec codec(&status);
    std::vector<std::string> markers;
    if (!testing::OpenBytes(codec, bytes))
        return {std::string("<").append(status.Message()).append(">")};
    for (int i = 0; i <= codec.LastSectionIndex(); ++i) {
        if (i > 0 && !codec.OpenSection(i)) return {"<section " + std::to_string(i) + ">"};
        markers.emplace_back(codec.ReadStringField("Marker", "?"));
        codec.CloseSection();
    }
    return markers;
}

TEST(WriteSectionsTest, UpdateAppendsOrReplacesTheLastSection) {
    Writer writer;
    ASSERT_TRUE(writer.Start(7400, true));
    writer.codec.WriteStringField("Marker", "first");
    ASSERT_TRUE(writer.codec.Close());
    Bytes bytes = writer.bytes;

    UpdateWithSection(bytes, false, std::string(500, 'x'));
    EXPECT_EQ(SectionMarkers(bytes), (std::vector<std::string>{"first", std::string(500, 'x')}));
    UpdateWithSection(bytes, false, "third");
    EXPECT_EQ(SectionMarkers(bytes),
              (std::vector<std::string>{"first", std::string(500, 'x'), "third"}));
    const std::size_t before = bytes.size();
    UpdateWithSection(bytes, true, "replaced");
    EXPECT_EQ(SectionMarkers(bytes),
              (std::vector<std::string>{"first", std::string(500, 'x'), "replaced"}));
    EXPECT_EQ(bytes.size(), before);  // both last sections pad to the same size
    // Replacing the only section appends instead: the first section stays.
    Bytes single = writer.bytes;
    UpdateWithSection(single, true, "second");
    EXPECT_EQ(SectionMarkers(single), (std::vector<std::string>{"first", "second"}));

    // A file without a footer (it ends with its identity block) gets one
    // first: all it holds becomes its first section.
    unsigned char value[16], block[16];
    testing::SectionIdentity(kTime, value, block);
    Bytes older = writer.bytes;
    const auto identity = std::search(older.begin(), older.end(), block, block + 16);
    ASSERT_NE(identity, older.end());
    older.erase(identity + 16, older.end());
    EXPECT_EQ(SectionMarkers(older), (std::vector<std::string>{"first"}));
    UpdateWithSection(older, false, "second");
    EXPECT_EQ(SectionMarkers(older), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(older.size() % 16, 0u);
}

// ---------------------------------------------------------------------------
// Byte layouts

constexpr unsigned char kFooterMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                            0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};

struct HeaderCase {
    int version;
    bool big_endian;
    std::uint32_t stored;  // the version in the 27-byte header
};

TEST(WriteLayoutTest, BinaryHeaderAndSectionEnd) {
    for (const HeaderCase c : {HeaderCase{7400, false, 7400}, HeaderCase{7300, true, 7300},
                               HeaderCase{5800, false, 3000}, HeaderCase{7500, true, 7500}}) {
        Writer writer;
        writer.codec.SetWriteBigEndian(c.big_endian);
        ASSERT_TRUE(writer.Start(c.version, true));
        writer.codec.WriteIntField("Marker", 1);
        ASSERT_TRUE(writer.codec.Close());
        const Bytes& b = writer.bytes;
        ASSERT_GT(b.size(), 27u + 13 + 16 + 16 + 144);
        EXPECT_EQ(std::memcmp(b.data(), "Kaydara FBX Binary  \0\x1A", 22), 0);
        EXPECT_EQ(b[22], c.big_endian ? 1 : 0);
        EXPECT_EQ(Number(b, 23, 4, c.big_endian), c.stored);

        // From the end: magic, footer record, padding, identity block, null record.
        const std::size_t footer = b.size() - 144;
        EXPECT_EQ(footer % 16, 0u);
        EXPECT_EQ(std::memcmp(b.data() + footer + 128, kFooterMagic, 16), 0);
        EXPECT_EQ(Number(b, footer, 4, c.big_endian), 0u);  // the first section: length 0
        EXPECT_EQ(Number(b, footer + 4, 4, c.big_endian), static_cast<std::uint32_t>(c.version));
        EXPECT_EQ(std::vector<unsigned char>(b.begin() + footer + 8, b.begin() + footer + 128),
                  std::vector<unsigned char>(120, 0));
        unsigned char value[16], block[16];
        testing::SectionIdentity(kTime, value, block);
        const int null_size = c.version >= 7500 ? 25 : 13;
        std::size_t identity = footer;
        bool found = false;
        for (int pad = 1; pad <= 16 && !found; ++pad) {
            identity = footer - static_cast<std::size_t>(pad) - 16;
            found = std::memcmp(b.data() + identity, block, 16) == 0;
            if (found) {
                EXPECT_EQ(std::vector<unsigned char>(b.begin() + identity + 16, b.begin() + footer),
                          std::vector<unsigned char>(static_cast<std::size_t>(pad), 0));
            }
        }
        ASSERT_TRUE(found) << c.version;
        EXPECT_EQ(
            std::vector<unsigned char>(b.begin() + identity - null_size, b.begin() + identity),
            std::vector<unsigned char>(static_cast<std::size_t>(null_size), 0));
        // The file's identity value leads the section.
        EXPECT_NE(std::search(b.begin(), b.end(), value, value + 16), b.end());
    }
}

// Writes a section that ends with a text of `extra` characters; returns where
// the identity block ends.
std::size_t SectionWithText(Bytes& out, std::size_t extra) {
    Writer writer;
    EXPECT_TRUE(writer.Start(7400, true));
    writer.codec.WriteStringField("Text", std::string(extra, 't').c_str());
    EXPECT_TRUE(writer.codec.Close());
    out = writer.bytes;
    std::size_t end = out.size() - 144;
    while (out[end - 1] == 0) --end;  // the identity block's last byte is rarely 0
    return end;
}

TEST(WriteLayoutTest, PaddingIsSixteenBytesWhenAlreadyAligned) {
    Bytes bytes;
    const std::size_t end = SectionWithText(bytes, 1);
    const std::size_t aligned_extra = 1 + (16 - end % 16) % 16;
    const std::size_t aligned_end = SectionWithText(bytes, aligned_extra);
    ASSERT_EQ(aligned_end % 16, 0u);
    EXPECT_EQ(bytes.size() - 144 - aligned_end, 16u);
}

TEST(WriteLayoutTest, RecordHeadersArePatchedWithTheirEnd) {
    for (const int version : {7400, 7500}) {
        Writer writer;
        ASSERT_TRUE(writer.Create(version, true));
        ASSERT_TRUE(writer.codec.BeginWrite());
        const std::size_t width = version >= 7500 ? 8 : 4;
        const std::size_t header = 3 * width + 1;
        writer.codec.WriteIntField("A", 7);
        writer.codec.BeginWriteField("B");
        writer.codec.BeginWriteBlock();
        writer.codec.WriteShortField("C", -2);
        writer.codec.EndWriteBlockAndField();
        writer.codec.WriteIntField("D", 0);  // closes B
        const Bytes& b = writer.bytes;
        // A: count 1, length 5, ends where B begins.
        const std::size_t a = 27, b_start = a + header + 1 + 5;
        EXPECT_EQ(Number(b, a, static_cast<int>(width), false), b_start);
        EXPECT_EQ(Number(b, a + width, static_cast<int>(width), false), 1u);
        EXPECT_EQ(Number(b, a + 2 * width, static_cast<int>(width), false), 5u);
        EXPECT_EQ(b[a + 3 * width], 1);
        EXPECT_EQ(b[a + header], 'A');
        EXPECT_EQ(b[a + header + 1], 'I');
        // B holds C and a null record, and ends after it.
        const std::size_t c_start = b_start + header + 1;
        const std::size_t c_end = c_start + header + 1 + 3;
        EXPECT_EQ(Number(b, c_start, static_cast<int>(width), false), c_end);
        EXPECT_EQ(b[c_end - 3], 'Y');
        EXPECT_EQ(b[c_end - 2], 0xFE);  // -2, little-endian
        EXPECT_EQ(b[c_end - 1], 0xFF);
        EXPECT_EQ(Number(b, b_start, static_cast<int>(width), false), c_end + header);
        EXPECT_EQ(Number(b, b_start + width, static_cast<int>(width), false), 0u);
        EXPECT_EQ(Number(b, c_end, static_cast<int>(header), false), 0u);
    }
}

TEST(WriteLayoutTest, BigEndianValuesAndArrays) {
    Writer writer;
    writer.codec.SetWriteBigEndian(true);
    writer.codec.SetCompressArrays(true);
    ASSERT_TRUE(writer.Create(7400, true));
    ASSERT_TRUE(writer.codec.BeginWrite());
    writer.codec.BeginWriteField("V");
    writer.codec.WriteShortValue(-2);
    const std::int16_t shorts[] = {0x1234};
    writer.codec.WriteShortArray(1, shorts);
    const std::int32_t ints[] = {1};
    writer.codec.WriteIntArray(1, ints);
    const std::vector<double> doubles(128, 1.0);  // 1024 bytes: compressed
    writer.codec.WriteDoubleArray(128, doubles.data());
    writer.codec.EndWriteField();
    const Bytes& b = writer.bytes;
    const std::size_t values = 27 + 13 + 1;
    EXPECT_EQ(Bytes(b.begin() + values, b.begin() + values + 3), (Bytes{'Y', 0xFF, 0xFE}));
    const std::size_t shorts_at = values + 3;
    EXPECT_EQ(Bytes(b.begin() + shorts_at, b.begin() + shorts_at + 15),
              (Bytes{'h', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0x12, 0x34}));
    const std::size_t ints_at = shorts_at + 15;
    EXPECT_EQ(Bytes(b.begin() + ints_at, b.begin() + ints_at + 17),
              (Bytes{'i', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1}));
    const std::size_t doubles_at = ints_at + 17;
    EXPECT_EQ(b[doubles_at], 'd');
    EXPECT_EQ(Number(b, doubles_at + 1, 4, true), 128u);
    EXPECT_EQ(Bytes(b.begin() + doubles_at + 5, b.begin() + doubles_at + 9), (Bytes{1, 0, 0, 0}));
    // The length was patched to the size of the zlib stream that follows.
    const std::uint64_t length = Number(b, doubles_at + 9, 4, true);
    EXPECT_LT(length, 1024u);
    EXPECT_EQ(b.size(), doubles_at + 13 + length);
    EXPECT_EQ(b[doubles_at + 13], 0x78);  // a zlib header
}

TEST(WriteLayoutTest, CompressionNeedsAThousandAndTwentyFourBytes) {
    for (const int count : {127, 128}) {
        Writer writer;
        writer.codec.SetCompressArrays(true);
        writer.codec.SetCompressMinSize(0);
        ASSERT_TRUE(writer.Create(7400, true));
        ASSERT_TRUE(writer.codec.BeginWrite());
        const std::vector<double> doubles(static_cast<std::size_t>(count), 2.0);
        writer.codec.BeginWriteField("A");
        writer.codec.WriteDoubleArray(count, doubles.data());
        writer.codec.EndWriteField();
        EXPECT_EQ(writer.bytes[27 + 13 + 1 + 5], count == 128 ? 1 : 0) << count;
    }
    // A raised minimum keeps larger arrays raw too.
    Writer writer;
    writer.codec.SetCompressArrays(true);
    writer.codec.SetCompressMinSize(4096);
    ASSERT_TRUE(writer.Create(7400, true));
    ASSERT_TRUE(writer.codec.BeginWrite());
    const std::vector<double> doubles(200, 2.0);
    writer.codec.BeginWriteField("A");
    writer.codec.WriteDoubleArray(200, doubles.data());
    EXPECT_EQ(writer.bytes[27 + 13 + 1 + 5], 0);
}

std::string AsciiOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(WriteLayoutTest, AsciiLinesAndValues) {
    Writer writer;
    ASSERT_TRUE(writer.Create(7400, false));
    ASSERT_TRUE(writer.codec.BeginWrite());
    const std::size_t start = writer.bytes.size();
    writer.codec.BeginWriteField("Version");
    writer.codec.WriteIntValue(232);
    writer.codec.WriteIntValue(5);
    writer.codec.EndWriteField();
    writer.codec.BeginWriteField("Numbers");
    writer.codec.WriteDoubleValue(0.1);
    writer.codec.WriteFloatValue(1.5f);
    writer.codec.WriteFloatValue(2.0f);
    writer.codec.WriteFloatValue(0.0f);
    writer.codec.WriteCharValue('"');
    writer.codec.WriteStringValue("a\"b");
    writer.codec.EndWriteField();
    writer.codec.WriteStringField("My Field", "x");
    writer.codec.WriteComment(" note");
    writer.codec.BeginWriteField("Outer");
    writer.codec.BeginWriteBlock();
    writer.codec.BeginWriteField("Inner");
    writer.codec.BeginWriteBlock();
    const std::int32_t ints[] = {1, -2, 3};
    writer.codec.BeginWriteField("Ints");
    writer.codec.WriteIntValue(9);
    writer.codec.WriteIntArray(3, ints);
    writer.codec.EndWriteField();
    writer.codec.EndWriteBlockAndField();
    writer.codec.EndWriteBlockAndField();
    EXPECT_EQ(AsciiOf(Bytes(writer.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                            writer.bytes.end())),
              "Version: 232,5\n"
              "Numbers: 0.1,1.5,2,0,&quot;, \"a&quot;b\"\n"
              "\"My Field\": \"x\"\n"
              "; note\n"
              "Outer:  {\n"
              "\tInner:  {\n"
              "\t\tInts: 9,*3 {\n"
              "\t\t\ta: 1,-2,3\n"
              "\t\t} \n"
              "\t}\n"
              "}\n");
    EXPECT_TRUE(writer.codec.Close());
    EXPECT_EQ(AsciiOf(Bytes(writer.bytes.begin(), writer.bytes.begin() + 25)),
              "; FBX 7.4.0 project file\n");
}

TEST(WriteLayoutTest, AsciiLongLinesWrapAndBreak) {
    Writer writer;
    ASSERT_TRUE(writer.Create(7400, false));
    writer.codec.SetFbx7Mode(false);  // 120 columns
    ASSERT_TRUE(writer.codec.BeginWrite());
    writer.codec.BeginWriteField("A");
    writer.codec.BeginWriteBlock();
    writer.codec.BeginWriteField("B");
    writer.codec.BeginWriteBlock();
    const std::size_t start = writer.bytes.size();
    writer.codec.BeginWriteField("C");
    for (int i = 0; i < 40; ++i) writer.codec.WriteIntValue(1000 + i);
    writer.codec.EndWriteField();
    const std::string text = AsciiOf(
        Bytes(writer.bytes.begin() + static_cast<std::ptrdiff_t>(start), writer.bytes.end()));
    // Depth 2: two tabs before the name, and 2 x 2 + 4 = 8 blanks on each
    // continuation line, which starts with the comma of its first value.
    EXPECT_EQ(text.rfind("\t\tC: 1000,1001,", 0), 0u) << text;
    const std::size_t wrap = text.find("\n        ,");
    ASSERT_NE(wrap, std::string::npos) << text;
    EXPECT_GT(wrap, 100u);
    EXPECT_LT(wrap, 130u);

    // Arrays break after the tuple that takes a line past 2048 characters.
    writer.codec.SetFbx7Mode(true);
    std::vector<std::int32_t> values(1000, 123456);
    writer.codec.BeginWriteField("D");
    writer.codec.WriteIntArray(1000, values.data());
    writer.codec.EndWriteField();
    const std::string all = AsciiOf(writer.bytes);
    const std::size_t a = all.find("a: 123456");
    ASSERT_NE(a, std::string::npos);
    const std::size_t first_break = all.find('\n', a);
    EXPECT_EQ(all[first_break - 1], ',');
    EXPECT_GT(first_break - a, 2000u);
    EXPECT_LT(first_break - a, 2070u);
    EXPECT_TRUE(writer.codec.Close());
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
    ASSERT_TRUE(codec.BeginField("A") && codec.BeginBlock() && codec.BeginField("B") &&
                codec.BeginBlock());
    ASSERT_TRUE(codec.BeginField("C"));
    EXPECT_EQ(codec.ValueCount(), 40);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("D"));
    int count = 0;
    const std::int32_t* read = codec.ReadNextIntArray(&count);
    ASSERT_EQ(count, 1000);
    EXPECT_EQ(read[999], 123456);
}

TEST(WriteLayoutTest, TimesAreSecondsOutsideASectionAndTicksInside) {
    Writer writer;
    ASSERT_TRUE(writer.Create(7400, true));
    ASSERT_TRUE(writer.codec.BeginWrite());
    writer.codec.WriteTimeField("T", FbxTimeValue(kSecond));  // no section yet
    ASSERT_TRUE(writer.codec.BeginBody());
    const std::size_t body = writer.bytes.size();
    writer.codec.WriteTimeField("T", FbxTimeValue(kSecond));
    const Bytes& b = writer.bytes;
    const std::size_t first = 27 + 13 + 1;
    EXPECT_EQ(b[first], 'D');
    double seconds;
    std::memcpy(&seconds, b.data() + first + 1, 8);
    EXPECT_EQ(seconds, 1.0);
    EXPECT_EQ(b[body + 13 + 1], 'L');
    EXPECT_EQ(Number(b, body + 13 + 2, 8, false), static_cast<std::uint64_t>(kSecond));
}

// ---------------------------------------------------------------------------
// Header extension flags

// A manager whose format registry lists the built-in writers.
class RegistryManager {
public:
    RegistryManager() {
        FbxManagerHooks hooks;
        hooks.makeFormatRegistry = MakeFormatRegistry;
        hooks.disposeFormatRegistry = DisposeFormatRegistry;
        FbxObjectManager::InstallHooks(hooks);
        manager_ = FbxObjectManager::MakeManager();
    }
    ~RegistryManager() {
        if (manager_ != nullptr) manager_->Dispose();
        FbxObjectManager::InstallHooks(FbxManagerHooks{});
    }
    RegistryManager(const RegistryManager&) = delete;
    RegistryManager& operator=(const RegistryManager&) = delete;
    FbxObjectManager* get() const { return manager_; }

private:
    FbxObjectManager* manager_;
};

const void* PlugInWriterInfo(int request, int /*index*/) {
    static const char* const extensions[] = {"fbx", nullptr};
    static const char* const descriptions[] = {"Plug-in FBX (*.fbx)", nullptr};
    static const std::uint8_t fbx = 1;
    if (request == kFormatInfoExtensions) return extensions;
    if (request == kFormatInfoDescriptions) return descriptions;
    if (request == kFormatInfoFbxFlag) return &fbx;
    return nullptr;
}

TEST(WriteHeaderTest, OnlyWritersOutsideTheRegistrysOwnMarkTheirFiles) {
    RegistryManager manager;
    ASSERT_NE(manager.get(), nullptr);
    FbxFormatRegistry* registry = manager.get()->FormatRegistry();
    ASSERT_NE(registry, nullptr);
    int plug_in_id = -1, count = 0;
    registry->RegisterWriter(nullptr, PlugInWriterInfo, &plug_in_id, &count, nullptr, false);
    ASSERT_GE(plug_in_id, 0);
    FbxFileWriter built_in(manager.get(), registry->NativeWriterId());
    FbxFileWriter plug_in(manager.get(), plug_in_id);
    FbxFileWriter unlisted(manager.get(), registry->WriterCount());
    FbxFileWriter without_manager(nullptr, 0);
    const struct {
        const char* what;
        FbxFileWriter* writer;
        bool flagged;
    } cases[] = {{"no writer", nullptr, false},
                 {"built-in", &built_in, false},
                 {"plug-in", &plug_in, true},
                 {"unlisted", &unlisted, true},
                 {"no registry", &without_manager, true}};
    for (const auto& c : cases) {
        for (const bool binary : {true, false}) {
            Writer writer;
            ASSERT_TRUE(writer.Create(7400, binary, false, c.writer)) << c.what;
            EXPECT_EQ(writer.codec.Writer(), c.writer);
            EXPECT_EQ(writer.codec.WrittenByPlugIn(), c.flagged) << c.what;
            ASSERT_TRUE(writer.codec.WriteHeaderAndBeginBody(nullptr)) << c.what;
            writer.codec.WriteIntField("Marker", 1);
            ASSERT_TRUE(writer.codec.Close()) << c.what;
            EXPECT_EQ(Contains(writer.bytes, "OtherFlags"), c.flagged) << c.what << binary;
            EXPECT_FALSE(Contains(writer.bytes, "FlagPLE")) << c.what;

            FbxResult status;
            FbxFileCodec codec(&status);
            FbxFileHeaderRecord header;
            ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes, true, &header)) << status.Message();
            EXPECT_EQ(header.plugin_flag, c.flagged) << c.what << binary;
            EXPECT_FALSE(header.ple_flag) << c.what;
            EXPECT_EQ(codec.ReadIntField("Marker", 0), 1) << c.what;
        }
    }
}

TEST(WriteHeaderTest, TheRenderResolutionTravelsWithTheHeaderRecord) {
    const struct {
        bool present;
        const char* mode;
        bool written;
    } cases[] = {{true, "Fixed Resolution", true},
                 {true, "", false},  // a resolution without a mode is not written
                 {false, "Fixed Resolution", false}};
    for (const auto& c : cases) {
        for (const bool binary : {true, false}) {
            FbxFileHeaderRecord record;
            record.fbx_version = 7300;
            record.render_resolution.present = c.present;
            record.render_resolution.camera_name = "Producer Perspective";
            record.render_resolution.resolution_mode = c.mode;
            record.render_resolution.width = 1920.5;
            record.render_resolution.height = 1080;
            Writer writer;
            writer.codec.SetFbx7Mode(true);
            ASSERT_TRUE(writer.codec.CreateStreamWithHeader(&writer.stream, nullptr, nullptr,
                                                            binary, false, &record))
                << writer.status.Message();
            ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();
            EXPECT_EQ(Contains(writer.bytes, "CurrentCameraResolution"), c.written);

            FbxResult status;
            FbxFileCodec codec(&status);
            FbxFileHeaderRecord read;
            ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes, true, &read)) << status.Message();
            EXPECT_EQ(read.fbx_version, 7300);
            const FbxCameraResolutionRecord& resolution = read.render_resolution;
            ASSERT_EQ(resolution.present, c.written) << c.mode << binary;
            if (c.written) {
                EXPECT_STREQ(resolution.camera_name.Text(), "Producer Perspective");
                EXPECT_STREQ(resolution.resolution_mode.Text(), "Fixed Resolution");
                EXPECT_EQ(resolution.width, 1920.5);
                EXPECT_EQ(resolution.height, 1080.0);
            }
        }
    }
}

TEST(WriteHeaderTest, TheReaderTakesBothFlagsFromOtherFlags) {
    const struct {
        int header_version;
        int ple;
        int plug_in;
        bool ple_read;
        bool plug_in_read;
    } cases[] = {{1003, 1, 1, true, true},
                 {1003, 0, 1, false, true},
                 {1003, 1, 0, true, false},
                 {1003, 2, 7, false, false},   // only 1 counts
                 {1002, 1, 1, false, false}};  // an older header extension has none
    for (const auto& c : cases) {
        for (const bool binary : {true, false}) {
            Writer writer;
            ASSERT_TRUE(writer.Create(7400, binary));
            ASSERT_TRUE(writer.codec.BeginWrite());
            writer.codec.BeginHeaderExtension();
            writer.codec.WriteIntField("FBXHeaderVersion", c.header_version);
            writer.codec.WriteIntField("FBXVersion", 7400);
            writer.codec.BeginWriteField("OtherFlags");
            writer.codec.BeginWriteBlock();
            writer.codec.WriteIntField("FlagPLE", c.ple);
            writer.codec.WriteIntField("FlagIOPlugin", c.plug_in);
            writer.codec.EndWriteBlockAndField();
            writer.codec.EndHeaderExtension();
            ASSERT_TRUE(writer.codec.BeginBody());
            ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();

            FbxResult status;
            FbxFileCodec codec(&status);
            FbxFileHeaderRecord header;
            ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes, true, &header)) << status.Message();
            EXPECT_EQ(header.ple_flag, c.ple_read) << c.header_version << " " << c.ple;
            EXPECT_EQ(header.plugin_flag, c.plug_in_read) << c.header_version << " " << c.plug_in;
        }
    }
}

// ---------------------------------------------------------------------------
// Protected files

TEST(WriteProtectionTest, EncipheredFilesReadBackAndHoldNoPlaintext) {
    Bytes files[2];
    for (Bytes& file : files) {
        Writer writer;
        ASSERT_TRUE(writer.Start(7400, true, true));
        EXPECT_EQ(writer.codec.CacheSize(), 0);
        writer.codec.WriteStringField("Secretive", "plain text marker");
        const std::vector<double> doubles = LongDoubles();
        writer.codec.BeginWriteField("Doubles");
        writer.codec.WriteDoubleArray(static_cast<int>(doubles.size()), doubles.data());
        writer.codec.EndWriteField();
        writer.codec.CloseSection();
        ASSERT_TRUE(writer.codec.BeginWriteSection(false));
        writer.codec.WriteIntField("Second", 2);
        ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();
        file = writer.bytes;
    }
    for (const Bytes& file : files) {
        EXPECT_FALSE(Contains(file, "plain text marker"));
        EXPECT_FALSE(Contains(file, "FileId"));
        EXPECT_TRUE(Contains(file, "EncryptionType"));  // the header extension is plain
        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, file)) << status.Message();
        EXPECT_TRUE(codec.IsEncrypted());
        EXPECT_STREQ(codec.ReadStringField("Secretive", ""), "plain text marker");
        ASSERT_TRUE(codec.BeginField("Doubles"));
        int count = 0;
        const double* doubles = codec.ReadNextDoubleArray(&count);
        EXPECT_EQ(std::vector<double>(doubles, doubles + count), LongDoubles());
        codec.EndField();
        codec.CloseSection();
        ASSERT_TRUE(codec.OpenSection(1)) << status.Message();
        EXPECT_EQ(codec.ReadIntField("Second", 0), 2);
    }
    // Each file draws a key block of its own. The files differ anyway (the
    // header extension holds the time of writing): only the key blocks tell.
    // The block follows the header extension record and its null record.
    auto key_block = [](const Bytes& file) {
        const std::size_t at = static_cast<std::size_t>(Number(file, 27, 4, false)) + 13;
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + 160));
    };
    const Bytes blocks[2] = {key_block(files[0]), key_block(files[1])};
    EXPECT_NE(blocks[0], blocks[1]);
    // The cipher key itself, 16 bytes at offset 38 of the block.
    EXPECT_FALSE(
        std::equal(blocks[0].begin() + 38, blocks[0].begin() + 54, blocks[1].begin() + 38));
}

TEST(WriteProtectionTest, ChecksummedFilesPassTheCrcCheck) {
    Writer writer;
    ASSERT_TRUE(writer.Start(7400, true, true));
    writer.codec.WriteIntField("Marker", 5);
    ASSERT_TRUE(writer.codec.Close());
    // A checksum layer appends the CRC of the file it closes.
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("crc.fbx", AsciiOf(writer.bytes));
    {
        auto* base = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
        ASSERT_TRUE(base->Open(path.c_str(), FbxDiskFile::kModeReadUpdate, true, 0));
        FbxCrcFile crc(0, base, FbxWrappedFile::kWriting, true);
        EXPECT_TRUE(crc.Close());
    }
    const std::string checked = testing::ScratchFolder::ReadFile(path);
    ASSERT_EQ(checked.size(), writer.bytes.size() + 4);
    for (const bool damage : {false, true}) {
        Bytes bytes(checked.begin(), checked.end());
        if (damage) bytes[bytes.size() - 20] ^= 1;
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        const bool opened = codec.OpenMemoryForRead(bytes.data(), bytes.size(), nullptr, true);
        EXPECT_EQ(opened, !damage) << status.Message();
        if (damage) {
            EXPECT_STREQ(status.Message(), "CRC check failed");
        } else {
            EXPECT_EQ(codec.ReadIntField("Marker", 0), 5);
        }
    }
}

TEST(WriteProtectionTest, PasswordLocksTheSection) {
    Writer writer;
    ASSERT_TRUE(writer.Start(7400, true));
    EXPECT_TRUE(writer.codec.WritePasswordRecord("secret"));
    EXPECT_FALSE(writer.codec.WritePasswordRecord("again"));  // one per section
    writer.codec.WriteIntField("Marker", 1);
    writer.codec.CloseSection();
    ASSERT_TRUE(writer.codec.BeginWriteSection(false));
    writer.codec.BeginWriteField("Block");
    writer.codec.BeginWriteBlock();
    EXPECT_FALSE(writer.codec.WritePasswordRecord("nested"));  // only in the top block
    writer.codec.EndWriteBlockAndField();
    EXPECT_TRUE(writer.codec.WritePasswordRecord(""));
    ASSERT_TRUE(writer.codec.Close());

    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
    EXPECT_TRUE(codec.IsPasswordLocked());
    EXPECT_FALSE(codec.UnlockWithPassword("wrong"));
    EXPECT_FALSE(codec.UnlockWithPassword(""));
    EXPECT_TRUE(codec.IsPasswordLocked());
    EXPECT_TRUE(codec.UnlockWithPassword("secret"));
    EXPECT_FALSE(codec.IsPasswordLocked());
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 1);
    codec.CloseSection();
    ASSERT_TRUE(codec.OpenSection(1));
    EXPECT_TRUE(codec.IsPasswordLocked());
    EXPECT_FALSE(codec.UnlockWithPassword("secret"));
    EXPECT_TRUE(codec.UnlockWithPassword(""));

    Writer ascii;
    ASSERT_TRUE(ascii.Start(7400, false));
    EXPECT_FALSE(ascii.codec.WritePasswordRecord("secret"));
}

// A password whose scrambled form holds a zero character would come back
// shorter than it went in and never unlock its section: it is refused, and
// nothing is written in its place.
TEST(WriteProtectionTest, APasswordThatCannotComeBackIsRefused) {
    // "@" scrambles to nothing at its first character, "aQ" at its second
    // (under the default key); "@" alone still comes back from the empty text.
    for (const char* password : {"@x", "aQ", "@"}) {
        const bool kept = std::strcmp(password, "@") == 0;
        Writer writer;
        ASSERT_TRUE(writer.Start(7400, true));
        EXPECT_EQ(writer.codec.WritePasswordRecord(password), kept) << password;
        EXPECT_EQ(writer.status.Code(), 0) << password;
        writer.codec.WriteIntField("Marker", 1);
        ASSERT_TRUE(writer.codec.Close());
        EXPECT_EQ(Contains(writer.bytes, "NodeId"), kept) << password;

        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
        EXPECT_EQ(codec.IsPasswordLocked(), kept) << password;
        EXPECT_TRUE(codec.UnlockWithPassword(password)) << password;
        EXPECT_EQ(codec.ReadIntField("Marker", 0), 1);
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST(WriteFailureTest, AFullDeviceIsReportedAndTheFileIsNotWritten) {
    // Buffered or not, the bytes that never reach the device are reported,
    // at the latest by Close.
    for (const int cache : {0, 8}) {
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        codec.SetCacheSize(cache);
        FbxFileHeaderRecord header;
        header.fbx_version = 7400;
        const bool started = codec.CreatePathForWrite("/dev/full", nullptr, true, false, &header);
        if (started) {
            const std::vector<double> doubles = LongDoubles();
            codec.BeginWriteField("Doubles");
            codec.WriteDoubleArray(static_cast<int>(doubles.size()), doubles.data());
            codec.EndWriteField();
        }
        EXPECT_FALSE(codec.Close()) << cache;
        EXPECT_EQ(status.Code(), 1) << cache;
        // The device opened: what failed was writing to it.
        EXPECT_EQ(std::string(status.Message()).find("Unable to create"), std::string::npos);
    }
}

TEST(WriteFailureTest, AStreamThatFillsUpFailsAtEveryLength) {
    Writer whole;
    ASSERT_TRUE(whole.Start(7400, true, true));
    WriteSample(whole.codec);
    ASSERT_TRUE(whole.codec.Close());
    for (std::size_t capacity = 0; capacity < whole.bytes.size(); capacity += 97) {
        Writer writer(capacity);
        writer.codec.SetFbx7Mode(true);
        if (writer.Start(7400, true, true)) WriteSample(writer.codec);
        EXPECT_FALSE(writer.codec.Close()) << capacity;
        EXPECT_NE(writer.status.Code(), 0) << capacity;
    }
}

// A file whose writing lost an allocation is either reported as not written
// or is the very file written without the failure (an enciphered one, with
// its key of its own, reads back the same).
TEST(WriteFailureTest, FailedAllocationsNeverYieldADifferentFile) {
    struct Variant {
        bool binary;
        bool encrypted;
    };
    for (const Variant v : {Variant{true, false}, Variant{false, false}, Variant{true, true}}) {
        std::vector<std::pair<bool, Bytes>> outcomes;
        testing::ForEachFailedAllocation([&] {
            Writer writer;
            writer.codec.SetCompressArrays(true);
            writer.codec.SetWriteBigEndian(true);
            bool closed = false;
            if (writer.Start(7400, v.binary, v.encrypted)) {
                WriteSample(writer.codec);
                // A password refused for want of memory is reported by its
                // result: the file is then not the one asked for.
                const bool locked = !v.binary || writer.codec.WritePasswordRecord("secret");
                closed = writer.codec.Close() && locked;
            }
            outcomes.emplace_back(closed, writer.bytes);
        });
        ASSERT_FALSE(outcomes.empty());
        ASSERT_TRUE(outcomes[0].first);
        for (std::size_t i = 1; i < outcomes.size(); ++i) {
            if (!outcomes[i].first) continue;
            if (!v.encrypted) {
                EXPECT_TRUE(outcomes[i].second == outcomes[0].second) << v.binary << " " << i;
                continue;
            }
            FbxResult status;
            FbxFileCodec codec(&status);
            ASSERT_TRUE(testing::OpenBytes(codec, outcomes[i].second)) << i;
            EXPECT_TRUE(codec.UnlockWithPassword("secret")) << i;
            CheckSample(codec, true);
        }
    }
}

// Reading is held to the same rule: a file whose opening or reading lost an
// allocation is either read whole or leaves a status behind, so that a
// reader never takes a file for shorter than it is without a word.
TEST(ReadFailureTest, FailedAllocationsLeaveAStatus) {
    struct Variant {
        bool binary;
        bool encrypted;
        bool two_sections;
    };
    for (const Variant v : {Variant{true, false, true}, Variant{false, false, false},
                            Variant{true, true, false}}) {
        Writer writer;
        writer.codec.SetCompressArrays(true);
        ASSERT_TRUE(writer.Start(7400, v.binary, v.encrypted));
        WriteSample(writer.codec);
        if (v.two_sections) {
            writer.codec.CloseSection();
            ASSERT_TRUE(writer.codec.BeginWriteSection(false));
            WriteSample(writer.codec);
        }
        ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();

        bool first = true;
        testing::WalkStats whole;
        int run = 0;
        testing::ForEachFailedAllocation([&] {
            FbxResult status;
            FbxFileCodec codec(&status);
            testing::WalkStats stats;
            const bool read =
                testing::OpenBytes(codec, writer.bytes) && testing::WalkFile(codec, stats);
            const bool same = stats.fields == whole.fields && stats.values == whole.values &&
                              stats.arrays == whole.arrays && stats.elements == whole.elements;
            if (first) {
                first = false;
                whole = stats;
                EXPECT_TRUE(read) << status.Message();
            } else if (!read || !same) {
                EXPECT_NE(status.Code(), 0) << v.binary << v.encrypted << " run " << run;
            }
            ++run;
        });
    }
}

TEST(WriteFailureTest, UnwritableShapesAreRefusedAndStopTheFile) {
    struct Case {
        const char* what;
        void (*write)(FbxFileCodec&);
        int code;
        const char* message;
    };
    static const double kOne = 1.0;
    const Case cases[] = {
        {"long name", [](FbxFileCodec& c) { c.WriteIntField(std::string(256, 'n').c_str(), 1); }, 3,
         "Write field error : Field name longer than 255 bytes"},
        {"deep nesting",
         [](FbxFileCodec& c) {
             for (int i = 0; i < 200; ++i) {
                 c.BeginWriteField("Level");
                 c.BeginWriteBlock();
             }
         },
         3, "Write field error : More than 200 nesting levels"},
        {"array beyond the length field",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.WriteDoubleArray(1 << 29, &kOne);  // 4 GiB of doubles, never read
         },
         3, "Write Array Error : Array data too large for its length field"},
        {"too many elements",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.WriteDoubleArray(1 << 30, &kOne, 2);
         },
         3, "Write Array Error : Attempt to write too many entries in the array"},
        {"value outside a field", [](FbxFileCodec& c) { c.WriteIntValue(1); }, 3,
         "Write field error : Field not opened"},
        {"field in a field",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.BeginWriteField("B");
         },
         1, "Begin Field error: last field not closed"},
        {"null text", [](FbxFileCodec& c) { c.WriteStringField("A", nullptr); }, 3,
         "Write field error : NULL value"},
        {"negative count",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.WriteDoubleArray(-1, &kOne);
         },
         3, "Write Array Count : negative count"},
        {"null array",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.WriteDoubleArray(1, nullptr);
         },
         3, "Write Field Error : NULL pointer received"},
        {"empty tuple",
         [](FbxFileCodec& c) {
             c.BeginWriteField("A");
             c.WriteDoubleArray(1, &kOne, 0);
         },
         3, "Write Array Error : Size must be at least one"},
        {"arrays outside FBX 7 mode",
         [](FbxFileCodec& c) {
             c.SetFbx7Mode(false);
             c.BeginWriteField("A");
             c.WriteDoubleArray(1, &kOne);
         },
         3, "Write field error : Arrays are not supported in FBX files versions prior to 7.0"},
        {"block end without a block", [](FbxFileCodec& c) { c.EndWriteBlock(); }, 3,
         "Write field error : No block open"},
    };
    for (const Case& c : cases) {
        Writer writer;
        ASSERT_TRUE(writer.Start(7400, true)) << c.what;
        c.write(writer.codec);
        EXPECT_EQ(writer.status.Code(), c.code) << c.what;
        EXPECT_STREQ(writer.status.Message(), c.message) << c.what;
        // Nothing further is written, and the file is not reported as written.
        const std::size_t size = writer.bytes.size();
        writer.codec.WriteIntField("After", 1);
        EXPECT_EQ(writer.bytes.size(), size) << c.what;
        EXPECT_FALSE(writer.codec.Close()) << c.what;
    }
    // 255 bytes and 199 nested blocks are still written.
    Writer writer;
    ASSERT_TRUE(writer.Start(7500, true));
    writer.codec.WriteIntField(std::string(255, 'n').c_str(), 1);
    for (int i = 0; i < 199; ++i) {
        writer.codec.BeginWriteField("Level");
        writer.codec.BeginWriteBlock();
    }
    writer.codec.WriteIntField("Bottom", 7);
    ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.Limits().max_depth = 200;
    ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
    EXPECT_EQ(codec.ReadIntField(std::string(255, 'n').c_str(), 0), 1);
    for (int i = 0; i < 199; ++i) ASSERT_TRUE(codec.BeginField("Level") && codec.BeginBlock()) << i;
    EXPECT_EQ(codec.ReadIntField("Bottom", 0), 7);
}

TEST(WriteFailureTest, RawValuesHaveALimitInAsciiFiles) {
    const Bytes raw(763, 0xAB);
    for (const bool fbx7 : {false, true}) {
        Writer writer;
        ASSERT_TRUE(writer.Start(7400, false));
        writer.codec.SetFbx7Mode(fbx7);
        EXPECT_EQ(writer.codec.MaxRawSize(), fbx7 ? 2688 : 762);
        writer.codec.WriteRawField("Raw", raw.data(), static_cast<int>(raw.size()));
        EXPECT_EQ(writer.status.Code(), fbx7 ? 0 : 1);
        if (!fbx7) {
            EXPECT_STREQ(writer.status.Message(), "Raw data size too large for current file mode");
        }
    }
}

TEST(WriteEmbeddedTest, AFileIsEmbeddedOnceAndReadsBack) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // More than one 512 KiB chunk.
    std::string content(600000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 + (i >> 9));
    const std::string path = folder.WriteFile("texture.png", content);
    for (const bool binary : {true, false}) {
        Writer writer;
        ASSERT_TRUE(writer.Start(7400, binary));
        EXPECT_FALSE(writer.codec.WriteEmbeddedFileValue(folder.Path().c_str(), nullptr));
        writer.codec.BeginWriteField("Content");
        EXPECT_TRUE(
            writer.codec.WriteEmbeddedFileValue((folder / "missing.png").c_str(), path.c_str()));
        writer.codec.EndWriteField();
        writer.codec.BeginWriteField("Twice");
        EXPECT_FALSE(writer.codec.WriteEmbeddedFileValue((folder / "other.png").c_str(), nullptr));
        // The same file is written once.
        EXPECT_TRUE(writer.codec.WriteEmbeddedFileValue(path.c_str(), nullptr));
        EXPECT_TRUE(writer.codec.WriteEmbeddedFileValue(path.c_str(), nullptr));
        writer.codec.EndWriteField();
        ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();

        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, writer.bytes)) << status.Message();
        ASSERT_TRUE(codec.BeginField("Content"));
        std::string read;
        while (codec.RemainingValueCount() > 0) {
            int size = 0;
            const char* bytes = static_cast<const char*>(codec.ReadNextBytes(&size));
            read.append(bytes, static_cast<std::size_t>(size));
        }
        EXPECT_EQ(codec.ValueCount(), binary ? 1 : 2);
        EXPECT_TRUE(read == content) << binary;
        codec.EndField();
        ASSERT_TRUE(codec.BeginField("Twice"));
        EXPECT_EQ(codec.ValueCount(), binary ? 1 : 2);
    }
}

// ---------------------------------------------------------------------------
// Creating

TEST(WriteCreateTest, FilesByPathGetTheirExtensionAndReplaceOldOnes) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    struct Case {
        const char* given;
        const char* written;
        int version;
        int kept;
    } cases[] = {{"scene", "scene.fbx", 7000, 7100},
                 {"scene.obj", "scene.obj.fbx", 6000, 7400},
                 {"scene.tmp", "scene.tmp", 5800, 5800},
                 {"scene.FBX", "scene.FBX", 7500, 7500}};
    for (const Case& c : cases) {
        folder.WriteFile(c.written, "old content");
        const std::string project =
            folder / (std::string(c.written).substr(0, std::string(c.written).rfind('.')) + ".fbd");
        std::filesystem::create_directories(project + "/inner");
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        FbxFileHeaderRecord header;
        header.fbx_version = c.version;
        ASSERT_TRUE(
            codec.CreateFileWithHeader((folder / c.given).c_str(), nullptr, true, false, &header))
            << c.given << ": " << status.Message();
        EXPECT_STREQ(codec.FileName(), c.given);
        EXPECT_EQ(codec.FileVersion(), c.kept);
        EXPECT_FALSE(std::filesystem::exists(project)) << c.given;
        codec.WriteIntField("Marker", 3);
        ASSERT_TRUE(codec.Close());
        ASSERT_TRUE(codec.OpenFileForRead((folder / c.written).c_str())) << status.Message();
        EXPECT_EQ(codec.FileVersion(), c.kept);
        EXPECT_EQ(codec.ReadIntField("Marker", 0), 3);
        EXPECT_TRUE(codec.Close());
    }
    FbxResult status;
    FbxFileCodec codec(&status);
    EXPECT_FALSE(
        codec.CreateFileForWrite((folder / "missing/scene").c_str(), nullptr, 7400, true, false));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(std::string(status.Message()).rfind("Unable to create file ", 0), 0u);
    EXPECT_FALSE(codec.BeginWrite());
}

TEST(WriteCreateTest, MemoryFilesAreHandedOutOnClose) {
    for (const bool encrypted : {false, true}) {
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        FbxFileHeaderRecord header;
        header.fbx_version = 7099;
        void* block = FbxMemoryHooks::Allocate(1);
        ASSERT_TRUE(codec.CreateMemoryForWrite(block, 1, nullptr, true, encrypted, &header))
            << status.Message();
        EXPECT_EQ(header.fbx_version, 7100);
        codec.WriteStringField("Marker", "in memory");
        void* memory = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(codec.Close(&memory, &size)) << status.Message();
        ASSERT_NE(memory, nullptr);
        const auto* bytes = static_cast<const unsigned char*>(memory);
        const Bytes file(bytes, bytes + size);
        // The file outgrew the caller's block, which stays the caller's.
        EXPECT_NE(memory, block);
        FbxMemoryHooks::Release(memory);
        FbxMemoryHooks::Release(block);
        // Sections end on a multiple of 16; enciphered content counts its
        // blocks from the end of the key block.
        if (!encrypted) {
            EXPECT_EQ(file.size() % 16, 0u);
        }
        ASSERT_TRUE(testing::OpenBytes(codec, file)) << status.Message();
        EXPECT_EQ(codec.IsEncrypted(), encrypted);
        EXPECT_STREQ(codec.ReadStringField("Marker", ""), "in memory");
    }
}

// ---------------------------------------------------------------------------
// Real files rewritten field by field

// The fields the writer makes itself at the top of every binary section.
bool IsIdentityField(const std::string& name) {
    return name == "FileId" || name == "CreationTime" || name == "Creator";
}

template <typename T>
std::vector<T> ArrayOf(const T* data, int count) {
    return std::vector<T>(data, data + count);
}

void CopyValue(FbxFileCodec& in, FbxFileCodec& out) {
    int count = 0;
    switch (in.NextValueType()) {
        case 'C':
            out.WriteCharValue(in.ReadNextByte());
            break;
        case 'Z':
            out.WriteSByteValue(in.ReadNextSByte());
            break;
        case 'Y':
            out.WriteShortValue(in.ReadNextShort());
            break;
        case 'I':
            out.WriteIntValue(in.ReadNextInt());
            break;
        case 'L':
            out.WriteInt64Value(in.ReadNextInt64());
            break;
        case 'F':
            out.WriteFloatValue(in.ReadNextFloat());
            break;
        case 'D':
            out.WriteDoubleValue(in.ReadNextDouble());
            break;
        case 'R': {
            int size = 0;
            const void* bytes = in.ReadNextBytes(&size);
            static const char kNothing = 0;
            out.WriteRawValue(bytes != nullptr ? bytes : &kNothing, size);
            break;
        }
        case 'b': {
            const bool* data = in.ReadNextBoolArray(&count);
            out.WriteBoolArray(count, data);
            break;
        }
        case 'c': {
            const std::uint8_t* data = in.ReadNextByteArray(&count);
            out.WriteByteArray(count, data);
            break;
        }
        case 'h': {
            const std::int16_t* data = in.ReadNextShortArray(&count);
            out.WriteShortArray(count, data);
            break;
        }
        case 'i': {
            const std::int32_t* data = in.ReadNextIntArray(&count);
            out.WriteIntArray(count, data);
            break;
        }
        case 'l': {
            const std::int64_t* data = in.ReadNextInt64Array(&count);
            out.WriteInt64Array(count, data);
            break;
        }
        case 'f': {
            const float* data = in.ReadNextFloatArray(&count);
            out.WriteFloatArray(count, data);
            break;
        }
        case 'd': {
            const double* data = in.ReadNextDoubleArray(&count);
            out.WriteDoubleArray(count, data);
            break;
        }
        default:
            out.WriteStringValue(in.ReadNextString());
            break;
    }
}

// Copies the reader's current block into the writer, field by field (in the
// reader's name order), each value with its own type.
void CopyBlock(FbxFileCodec& in, FbxFileCodec& out, bool top) {
    for (int i = 0; i < in.FieldCount(); ++i) {
        const std::string name = in.FieldNameAt(i);
        if (top && IsIdentityField(name)) continue;
        for (int j = 0; j < in.FieldInstanceCount(name.c_str()); ++j) {
            ASSERT_TRUE(in.BeginFieldAt(i, j));
            out.BeginWriteField(name.c_str());
            while (in.RemainingValueCount() > 0) CopyValue(in, out);
            if (in.FieldHasBlock()) {
                ASSERT_TRUE(in.BeginBlock());
                out.BeginWriteBlock();
                CopyBlock(in, out, false);
                out.EndWriteBlock();
                in.EndBlock();
            }
            in.EndField();
            out.EndWriteField();
        }
    }
}

// ASCII keeps doubles to 15 significant digits, floats to 7 in arrays and
// to 6 decimals as single values.
::testing::AssertionResult Near(double a, double b, double relative, double absolute) {
    if (a == b || std::abs(a - b) <= absolute + relative * std::abs(a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a << " against " << b;
}

// Reads the original (binary) and its copy side by side, each value with the
// original's type, and compares them.
void CompareBlock(FbxFileCodec& a, FbxFileCodec& b, bool ascii, bool top, const std::string& path) {
    for (int i = 0; i < a.FieldCount(); ++i) {
        const std::string name = a.FieldNameAt(i);
        if (top && IsIdentityField(name)) continue;
        const std::string where = path + "/" + name;
        const int instances = a.FieldInstanceCount(name.c_str());
        ASSERT_EQ(b.FieldInstanceCount(name.c_str()), instances) << where;
        for (int j = 0; j < instances; ++j) {
            ASSERT_TRUE(a.BeginFieldAt(i, j));
            ASSERT_TRUE(b.BeginFieldInstance(name.c_str(), j)) << where;
            ASSERT_EQ(b.ValueCount(), a.ValueCount()) << where;
            while (a.RemainingValueCount() > 0) {
                int n = 0, m = 0;
                switch (a.NextValueType()) {
                    case 'C': {
                        const char x = a.ReadNextByte(), y = b.ReadNextByte();
                        // An ASCII character value is the first character of
                        // its text; control characters do not survive as text.
                        if (!ascii || x > ' ') {
                            EXPECT_EQ(x, y) << where;
                        }
                        break;
                    }
                    case 'Z':
                        EXPECT_EQ(a.ReadNextSByte(), b.ReadNextSByte()) << where;
                        break;
                    case 'Y':
                        EXPECT_EQ(a.ReadNextShort(), b.ReadNextShort()) << where;
                        break;
                    case 'I':
                        EXPECT_EQ(a.ReadNextInt(), b.ReadNextInt()) << where;
                        break;
                    case 'L':
                        EXPECT_EQ(a.ReadNextInt64(), b.ReadNextInt64()) << where;
                        break;
                    case 'F':
                        EXPECT_TRUE(Near(a.ReadNextFloat(), b.ReadNextFloat(), 1e-6, 5e-7))
                            << where;
                        break;
                    case 'D':
                        EXPECT_TRUE(Near(a.ReadNextDouble(), b.ReadNextDouble(), 1e-14, 0))
                            << where;
                        break;
                    case 'R': {
                        const auto* x = static_cast<const unsigned char*>(a.ReadNextBytes(&n));
                        const auto* y = static_cast<const unsigned char*>(b.ReadNextBytes(&m));
                        ASSERT_EQ(n, m) << where;
                        if (n > 0) {
                            EXPECT_EQ(std::memcmp(x, y, static_cast<std::size_t>(n)), 0) << where;
                        }
                        break;
                    }
                    case 'b': {
                        const auto x = ArrayOf(a.ReadNextBoolArray(&n), n);
                        EXPECT_EQ(ArrayOf(b.ReadNextBoolArray(&m), m), x) << where;
                        break;
                    }
                    case 'c': {
                        const auto x = ArrayOf(a.ReadNextByteArray(&n), n);
                        EXPECT_EQ(ArrayOf(b.ReadNextByteArray(&m), m), x) << where;
                        break;
                    }
                    case 'h': {
                        const auto x = ArrayOf(a.ReadNextShortArray(&n), n);
                        EXPECT_EQ(ArrayOf(b.ReadNextShortArray(&m), m), x) << where;
                        break;
                    }
                    case 'i': {
                        const auto x = ArrayOf(a.ReadNextIntArray(&n), n);
                        EXPECT_EQ(ArrayOf(b.ReadNextIntArray(&m), m), x) << where;
                        break;
                    }
                    case 'l': {
                        const auto x = ArrayOf(a.ReadNextInt64Array(&n), n);
                        EXPECT_EQ(ArrayOf(b.ReadNextInt64Array(&m), m), x) << where;
                        break;
                    }
                    case 'f': {
                        const auto x = ArrayOf(a.ReadNextFloatArray(&n), n);
                        const auto y = ArrayOf(b.ReadNextFloatArray(&m), m);
                        ASSERT_EQ(x.size(), y.size()) << where;
                        for (std::size_t k = 0; k < x.size(); ++k) {
                            EXPECT_TRUE(Near(x[k], y[k], 1e-6, 0)) << where;
                        }
                        break;
                    }
                    case 'd': {
                        const auto x = ArrayOf(a.ReadNextDoubleArray(&n), n);
                        const auto y = ArrayOf(b.ReadNextDoubleArray(&m), m);
                        ASSERT_EQ(x.size(), y.size()) << where;
                        for (std::size_t k = 0; k < x.size(); ++k) {
                            EXPECT_TRUE(Near(x[k], y[k], 1e-14, 0)) << where;
                        }
                        break;
                    }
                    default:
                        EXPECT_STREQ(a.ReadNextString(), b.ReadNextString()) << where;
                        break;
                }
            }
            // An ASCII array brings a block of its own.
            if (!ascii || a.FieldHasBlock()) {
                ASSERT_EQ(b.FieldHasBlock(), a.FieldHasBlock()) << where;
            }
            if (a.FieldHasBlock()) {
                ASSERT_TRUE(a.BeginBlock() && b.BeginBlock()) << where;
                CompareBlock(a, b, ascii, false, where);
                a.EndBlock();
                b.EndBlock();
            }
            a.EndField();
            b.EndField();
        }
    }
}

struct Rewrite {
    const char* fixture;
    const char* name;
    int version;
    bool binary;
    bool big_endian;
    bool compress;
};

class WriteFixtureTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(WriteFixtureTest, ARealFileRewrittenReadsTheSame) {
    const Rewrite r = GetParam();
    const Bytes original = testing::ReadFixture(std::string("ok/") + r.fixture);
    ASSERT_FALSE(original.empty());
    FbxResult in_status;
    FbxFileCodec in(&in_status);
    ASSERT_TRUE(testing::OpenBytes(in, original)) << in_status.Message();
    ASSERT_EQ(in.LastSectionIndex(), 0);

    Writer writer;
    writer.codec.SetWriteBigEndian(r.big_endian);
    writer.codec.SetCompressArrays(r.compress);
    ASSERT_TRUE(writer.Start(r.version, r.binary));
    CopyBlock(in, writer.codec, true);
    ASSERT_TRUE(writer.codec.Close()) << writer.status.Message();

    FbxResult copy_status;
    FbxFileCodec copy(&copy_status);
    ASSERT_TRUE(testing::OpenBytes(copy, writer.bytes)) << copy_status.Message();
    in.RewindFields();
    CompareBlock(in, copy, !r.binary, true, "");
    EXPECT_EQ(copy_status.Code(), 0) << copy_status.Message();
    EXPECT_EQ(in_status.Code(), 0) << in_status.Message();
}

INSTANTIATE_TEST_SUITE_P(Real, WriteFixtureTest,
                         ::testing::Values(Rewrite{"modeller_skinned_cylinder_7400_binary.fbx",
                                                   "cylinder_binary", 7400, true, false, false},
                                           Rewrite{"modeller_skinned_cylinder_7400_binary.fbx",
                                                   "cylinder_big_endian_compressed", 7400, true,
                                                   true, true},
                                           Rewrite{"modeller_skinned_cylinder_7400_binary.fbx",
                                                   "cylinder_wide", 7500, true, false, true},
                                           Rewrite{"modeller_skinned_cylinder_7400_binary.fbx",
                                                   "cylinder_ascii", 7400, false, false, false},
                                           Rewrite{"modeller_textured_ngon_embedded_7400_binary.fbx",
                                                   "embedded_big_endian", 7400, true, true, true},
                                           Rewrite{"converter_blendshape_7500_binary.fbx",
                                                   "blendshape_ascii", 7500, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rezida
