#include "fileio/codec/file_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec/codec_walker.h"
#include "codec/vector_stream.h"
#include "fileio/fields/field_numbers.h"
#include "foundation/containers/result.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::Bytes;
using testing::FileBuilder;
using testing::Node;
using testing::Section;

struct Layout {
    int version;
    bool big_endian;
};

class CodecLayoutTest : public ::testing::TestWithParam<Layout> {};

Node HeaderExtension(FileBuilder& builder, int version) {
    return testing::HeaderExtensionNode(builder, version);
}

Bytes BuildSample(FileBuilder& builder, int version) {
    Node values{"Values", builder.NewProps(), {}};
    values.props.C('x').Z(-5).Y(-300).I(-70000).F(1.5f).L(-46186158000LL).D(2.25)
        .S(std::string("Cube\0\x01Model", 11)).R("raw!");
    Node arrays{"Arrays", builder.NewProps(), {}};
    arrays.props.Array<std::int32_t>('i', {1, -2, 3}, false)
        .Array<double>('d', {0.5, -1.5, 2.5, 4.0}, true)
        .Array<std::int64_t>('l', {1LL << 40, -7}, true)
        .Array<float>('f', {1.0f, 2.0f}, false)
        .Array<std::int16_t>('h', {-3, 7}, true)
        .Array<std::uint8_t>('b', {0, 1, 2}, false)
        .Array<std::uint8_t>('c', {9, 8}, true)
        .I(42);
    Node leaf{"Leaf", builder.NewProps(), {}};
    leaf.props.S("inner");
    Node deeper{"Deeper", builder.NewProps(), {leaf}};
    deeper.props.I(2);
    Node parent{"Parent", builder.NewProps(), {deeper, leaf}};
    parent.props.S("first");
    Node parent2{"parent", builder.NewProps(), {}};
    parent2.props.S("second");
    Section section;
    section.nodes = {values, arrays, parent, parent2};
    const Node extension = HeaderExtension(builder, version);
    return builder.Build(&extension, {section}, true, testing::SectionIdentity);
}

TEST_P(CodecLayoutTest, ReadsBackEveryValue) {
    const Layout layout = GetParam();
    FileBuilder builder(layout.version, layout.big_endian);
    const Bytes bytes = BuildSample(builder, layout.version);
    FbxResult status;
    FbxFileCodec codec(&status);
    FbxFileHeaderRecord header;
    ASSERT_TRUE(testing::OpenBytes(codec, bytes, true, &header)) << status.Message();
    EXPECT_TRUE(codec.IsBinary());
    EXPECT_EQ(codec.IsByteSwapped(), layout.big_endian);
    EXPECT_EQ(codec.FileVersion(), layout.version);
    EXPECT_STREQ(header.creator.Text(), "test builder");
    EXPECT_EQ(codec.LastSectionIndex(), 0);

    ASSERT_TRUE(codec.BeginField("values"));  // names match without case
    EXPECT_EQ(codec.ValueCount(), 9);
    EXPECT_EQ(codec.NextValueType(), 'C');
    EXPECT_EQ(codec.ReadNextByte(), 'x');
    EXPECT_EQ(codec.ReadNextSByte(), -5);
    EXPECT_EQ(codec.ReadNextShort(), -300);
    EXPECT_EQ(codec.ReadNextInt(), -70000);
    EXPECT_EQ(codec.ReadNextFloat(), 1.5f);
    EXPECT_EQ(codec.ReadNextTime().Ticks(), -46186158000LL);
    EXPECT_EQ(codec.ReadNextDouble(), 2.25);
    EXPECT_STREQ(codec.ReadNextString(), "Model::Cube");
    int size = 0;
    const void* raw = codec.ReadNextBytes(&size);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(raw, "raw!", 4), 0);
    EXPECT_EQ(codec.NextValueType(), 'S');
    EXPECT_EQ(codec.ReadNextInt(), 0);  // past the last value
    codec.EndField();

    ASSERT_TRUE(codec.BeginField("Arrays"));
    int count = 0;
    EXPECT_EQ(codec.ReadNextFloatArray(&count)[0], 0.0f);  // an 'i' array is refused...
    EXPECT_EQ(count, 0);
    const std::int32_t* ints = codec.ReadNextIntArray(&count);  // ...and still readable
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ints[1], -2);
    const double* doubles = codec.ReadNextDoubleArray(&count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(doubles[3], 4.0);
    const std::int64_t* longs = codec.ReadNextInt64Array(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(longs[0], 1LL << 40);
    EXPECT_EQ(longs[1], -7);
    EXPECT_EQ(codec.ReadNextFloatArray(&count)[1], 2.0f);
    EXPECT_EQ(codec.ReadNextShortArray(&count)[0], -3);
    const bool* bools = codec.ReadNextBoolArray(&count);
    ASSERT_EQ(count, 3);
    EXPECT_TRUE(bools[2]);
    EXPECT_EQ(codec.ReadNextByteArray(&count)[1], 8);
    EXPECT_EQ(codec.ReadNextInt(), 42);
    codec.EndField();

    // Two names differing in case share one field with two instances.
    EXPECT_EQ(codec.FieldInstanceCount("PARENT"), 2);
    ASSERT_TRUE(codec.BeginField("Parent"));
    EXPECT_STREQ(codec.ReadNextString(), "first");
    ASSERT_TRUE(codec.FieldHasBlock());
    ASSERT_TRUE(codec.BeginBlock());
    EXPECT_EQ(codec.ReadIntField("Deeper", 0), 2);
    EXPECT_STREQ(codec.ReadStringField("Leaf", "?"), "inner");
    EXPECT_FALSE(codec.BeginField("Deeper"));  // its one instance was read
    ASSERT_TRUE(codec.BeginFieldInstance("Deeper", 0));
    ASSERT_TRUE(codec.BeginBlock());
    EXPECT_STREQ(codec.ReadStringField("Leaf", "?"), "inner");
    codec.EndBlock();
    codec.EndBlock();
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Parent"));
    EXPECT_STREQ(codec.ReadNextString(), "second");
    EXPECT_FALSE(codec.FieldHasBlock());
    codec.EndField();
    EXPECT_FALSE(codec.BeginField("Parent"));
    codec.RewindFields();
    EXPECT_TRUE(codec.BeginField("Parent"));
    EXPECT_EQ(codec.ReadIntField("Missing", -1), -1);
    EXPECT_TRUE(codec.Close());
}

// A level of many records, some larger than whatever a parse reads at once
// and some lying astride its pieces, reads back whole in both byte orders;
// the level's nested blocks lie between them.
TEST_P(CodecLayoutTest, LongLevelsReadBackWhole) {
    const Layout layout = GetParam();
    FileBuilder builder(layout.version, layout.big_endian);
    Section section;
    for (int i = 0; i < 300; ++i) {
        const std::size_t length = i % 50 == 7 ? 5000 + static_cast<std::size_t>(i) : 1 + i % 61;
        Node node{i % 2 == 0 ? "Even" : "Odd", builder.NewProps(), {}};
        node.props.I(i).S(std::string(length, static_cast<char>('a' + i % 26)));
        if (i % 40 == 3) {
            Node leaf{"Leaf", builder.NewProps(), {}};
            leaf.props.I(-i);
            node.children.push_back(leaf);
        }
        section.nodes.push_back(node);
    }
    const Node extension = HeaderExtension(builder, layout.version);
    const Bytes bytes = builder.Build(&extension, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    EXPECT_EQ(codec.FieldInstanceCount("Even"), 150);
    EXPECT_EQ(codec.FieldInstanceCount("Odd"), 150);
    for (int i = 0; i < 300; ++i) {
        const std::size_t length = i % 50 == 7 ? 5000 + static_cast<std::size_t>(i) : 1 + i % 61;
        ASSERT_TRUE(codec.BeginFieldInstance(i % 2 == 0 ? "Even" : "Odd", i / 2)) << i;
        EXPECT_EQ(codec.ReadNextInt(), i);
        EXPECT_EQ(codec.ReadNextString(), std::string(length, static_cast<char>('a' + i % 26))) << i;
        EXPECT_EQ(codec.FieldHasBlock(), i % 40 == 3) << i;
        if (i % 40 == 3) {
            ASSERT_TRUE(codec.BeginBlock()) << i;
            EXPECT_EQ(codec.ReadIntField("Leaf", 0), -i);
            codec.EndBlock();
        }
        codec.EndField();
    }
    EXPECT_TRUE(codec.Close());
}

INSTANTIATE_TEST_SUITE_P(Layouts, CodecLayoutTest,
                         ::testing::Values(Layout{7400, false}, Layout{7400, true},
                                           Layout{7500, false}, Layout{7700, true},
                                           Layout{6100, false}));

TEST(CodecValuesTest, TimesInSecondsOrTicksAndTuplesWithDefaults) {
    FileBuilder builder(7400, false);
    Node range{"Range", builder.NewProps(), {}};
    range.props.D(1.0).L(46186158000LL);
    Node vector{"Vector", builder.NewProps(), {}};
    vector.props.D(1.0).F(2.0f).I(3);
    Section section;
    section.nodes = {range, vector};
    const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    const FbxTimeRange times = codec.ReadTimeRangeField("Range");
    EXPECT_EQ(times.Start().Ticks(), 46186158000LL);
    EXPECT_EQ(times.Stop().Ticks(), 46186158000LL);
    EXPECT_EQ(codec.ReadTimeRangeField("Missing").Stop().Ticks(), 0);

    double vec[3] = {};
    codec.ReadDouble3Field("Vector", vec, nullptr);
    EXPECT_EQ(vec[0], 1.0);
    EXPECT_EQ(vec[1], 2.0);
    EXPECT_EQ(vec[2], 0.0);  // an 'I' value is no double
    const float defaults[4] = {5, 6, 7, 8};
    float four[4] = {};
    codec.ReadFloat4Field("Missing", four, defaults);
    EXPECT_EQ(four[3], 8.0f);
    float untouched[3] = {9, 9, 9};
    codec.ReadFloat3Field("Missing", untouched, nullptr);
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(CodecSectionsTest, ReadsSectionsInFileOrderWithTheirVersions) {
    FileBuilder builder(7400, false);
    std::vector<Section> sections(3);
    for (int i = 0; i < 3; ++i) {
        Node marker{"Marker", builder.NewProps(), {}};
        marker.props.I(100 + i);
        sections[static_cast<std::size_t>(i)].nodes = {marker};
    }
    sections[0].footer_version = 7400;
    sections[1].footer_version = 0;  // reads as 4000
    sections[2].footer_version = 7300;
    sections[2].creation_time = "2020-01-02 03:04:05:678";
    const Node extension = HeaderExtension(builder, 7400);
    const Bytes bytes = builder.Build(&extension, sections, true, testing::SectionIdentity);

    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    ASSERT_EQ(codec.LastSectionIndex(), 2);
    EXPECT_EQ(codec.SectionVersion(0), 7400);
    EXPECT_EQ(codec.SectionVersion(1), 4000);
    EXPECT_EQ(codec.SectionVersion(2), 7300);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            ASSERT_TRUE(codec.OpenSection(i));
        }
        EXPECT_FALSE(codec.OpenSection(i));  // one section at a time
        EXPECT_EQ(codec.ReadIntField("Marker", -1), 100 + i);
        codec.CloseSection();
    }
    EXPECT_EQ(codec.CreationTime().year, 2020);
    ASSERT_TRUE(codec.OpenSection(0));  // the cached first section, rewound
    EXPECT_EQ(codec.ReadIntField("Marker", -1), 100);
}

// A footer chain longer than the section limit is refused as damaged, never
// cut short: the sections beyond the limit would vanish without a word.
TEST(CodecSectionsTest, AChainBeyondTheSectionLimitIsCorrupted) {
    const struct {
        int limit;  // 0: the default
        int sections;
        bool opens;
    } cases[] = {{3, 3, true}, {3, 4, false}, {1, 2, false}, {0, 4096, true}, {0, 4097, false}};
    for (const auto& c : cases) {
        FileBuilder builder(7400, false);
        std::vector<Section> sections(static_cast<std::size_t>(c.sections));
        for (Section& section : sections) section.identity = false;
        Node marker{"Marker", builder.NewProps(), {}};
        marker.props.I(7);
        sections[0].nodes = {marker};
        const Bytes bytes = builder.Build(nullptr, sections, true, testing::SectionIdentity);

        FbxResult status;
        FbxFileCodec codec(&status);
        if (c.limit != 0) codec.Limits().max_sections = c.limit;
        EXPECT_EQ(testing::OpenBytes(codec, bytes), c.opens) << c.limit << " " << c.sections;
        if (c.opens) {
            EXPECT_EQ(codec.LastSectionIndex(), c.sections - 1);
            EXPECT_EQ(codec.ReadIntField("Marker", 0), 7);
        } else {
            EXPECT_EQ(status.Code(), 7) << c.limit << " " << c.sections;
            EXPECT_TRUE(codec.DamageFound());
        }
    }
}

// Every variant of a good file must fail cleanly with code 7.
void ExpectCorrupted(const Bytes& bytes, const std::string& what) {
    FbxResult status;
    FbxFileCodec codec(&status);
    testing::WalkStats stats;
    const bool read = testing::OpenBytes(codec, bytes) && testing::WalkFile(codec, stats);
    EXPECT_FALSE(read) << what;
    EXPECT_EQ(status.Code(), 7) << what << ": " << status.Message();
}

Bytes HostileBase(FileBuilder& builder) { return BuildSample(builder, 7400); }

TEST(CodecHostileTest, TruncationAtEveryRecordAndInsideArraysFails) {
    for (const int version : {7400, 7500}) {
        FileBuilder builder(version, false);
        const Bytes bytes = BuildSample(builder, version);
        std::vector<std::size_t> cuts = builder.record_starts;
        for (std::size_t cut = 27; cut < bytes.size(); cut += 7) cuts.push_back(cut);
        for (const std::size_t cut : cuts) {
            if (cut <= 27 || cut >= builder.content_ends.back()) continue;
            const Bytes truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            FbxResult status;
            FbxFileCodec codec(&status);
            testing::WalkStats stats;
            const bool read = testing::OpenBytes(codec, truncated) && testing::WalkFile(codec, stats);
            EXPECT_FALSE(read) << "cut at " << cut;
            EXPECT_EQ(status.Code(), 7) << "cut at " << cut;
        }
    }
}

TEST(CodecHostileTest, DamagedRecordsAndArraysFail) {
    FileBuilder base_builder(7400, false);
    const Bytes good = HostileBase(base_builder);
    {
        FbxResult status;
        FbxFileCodec codec(&status);
        testing::WalkStats stats;
        ASSERT_TRUE(testing::OpenBytes(codec, good) && testing::WalkFile(codec, stats));
    }
    auto patch32 = [](Bytes bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
        return bytes;
    };
    auto read32 = [](const Bytes& bytes, std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    // Each record's end offset: backwards, onto itself, past the file.
    for (const std::size_t start : base_builder.record_starts) {
        ExpectCorrupted(patch32(good, start, static_cast<std::uint32_t>(start) - 1), "backward end");
        ExpectCorrupted(patch32(good, start, static_cast<std::uint32_t>(start) + 5), "short end");
        ExpectCorrupted(patch32(good, start, 0x7FFFFFF0u), "end past the file");
        // (The header extension's own values are never read, only its block.)
        if (start != base_builder.record_starts[0]) {
            ExpectCorrupted(patch32(good, start + 4, 0xFFFFFFFFu), "huge property count");
        }
        ExpectCorrupted(patch32(good, start + 8, read32(good, start + 8) + 1000), "list past record");
    }
    // A child reaching past its parent.
    {
        FileBuilder builder(7400, false);
        Node child{"Child", builder.NewProps(), {}};
        child.props.I(1);
        Node parent{"Parent", builder.NewProps(), {child}};
        Node after{"After", builder.NewProps(), {}};
        after.props.I(2);
        Section section;
        section.nodes = {parent, after};
        Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
        const std::size_t child_start = builder.record_starts[3];
        const std::uint32_t after_end = read32(bytes, builder.record_starts[4]);
        ExpectCorrupted(patch32(bytes, child_start, after_end), "child past parent");
    }
    // Arrays: huge counts, bad encodings, damaged streams, sizes beyond the
    // inflate ratio.
    const struct {
        std::uint32_t count;
        std::uint8_t encoding;
        bool deflate;
        const char* what;
    } arrays[] = {
        {0x7FFFFFFF, 0, false, "huge raw count"},
        {4, 2, false, "unknown encoding"},
        {4, 1, false, "not a zlib stream"},
        {5, 1, true, "inflates short"},
        {3, 1, true, "inflates long"},
        {2000000, 1, true, "beyond the ratio bound"},
    };
    for (const auto& a : arrays) {
        FileBuilder builder(7400, false);
        Node node{"A", builder.NewProps(), {}};
        Bytes data = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
        if (a.deflate) data = testing::Props::Deflate(data);
        node.props.RawArray('i', a.count, a.encoding, data);
        Section section;
        section.nodes = {node};
        ExpectCorrupted(builder.Build(nullptr, {section}, true, testing::SectionIdentity), a.what);
    }
    // A changed identity block or creation time.
    {
        Bytes bytes = good;
        const std::size_t footer = bytes.size() - 144;
        std::size_t block = footer;
        while (bytes[block - 1] == 0) --block;  // step back over the padding
        bytes[block - 1] ^= 0x55;
        ExpectCorrupted(bytes, "identity block");
    }
}

// A binary FBX 7.4 file of one field "A" holding an int array stored as
// `data` with the element count `count` (compressed), whatever the data holds.
Bytes OneRawIntArrayFile(std::uint32_t count, const Bytes& data) {
    FileBuilder builder(7400, false);
    Node node{"A", builder.NewProps(), {}};
    node.props.RawArray('i', count, 1, data);
    Section section;
    section.nodes = {node};
    return builder.Build(nullptr, {section}, true, testing::SectionIdentity);
}

// A compressed array that claims more than its data can inflate to, or more
// than the file may still inflate (a limit, and an allowance that follows
// the file's size), is refused before anything is allocated for it: a few
// bytes of file never reserve hundreds of megabytes.
TEST(CodecHostileTest, CompressedArraysAreRefusedBeforeAllocating) {
    const Bytes small = testing::Props::Deflate(Bytes(4000, 0));
    const struct {
        const char* what;
        std::uint32_t count;  // of 4-byte elements
        const Bytes* data;
        std::int64_t inflate_limit;  // 0: the default
        std::int64_t allowance;  // a byte per byte of file and the rest as floor; 0: the default
        bool refused;
    } cases[] = {
        {"beyond the ratio bound", 200000000u, &small, 0, 0, true},
        {"beyond the file's inflate limit", 1000, &small, 3999, 0, true},
        {"beyond the file's allowance", 1000, &small, 0, 3999, true},
        {"within all", 1000, &small, 4000, 4000, false},
    };
    for (const auto& c : cases) {
        const Bytes bytes = OneRawIntArrayFile(c.count, *c.data);
        FbxResult status;
        FbxFileCodec codec(&status);
        if (c.inflate_limit != 0) codec.Limits().max_total_inflated_bytes = c.inflate_limit;
        if (c.allowance != 0) {
            codec.Limits().inflated_bytes_per_file_byte = 1;
            codec.Limits().inflated_floor_bytes =
                c.allowance - static_cast<std::int64_t>(bytes.size());
        }
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << c.what;
        ASSERT_TRUE(codec.BeginField("A")) << c.what;
        const std::uint64_t before = testing::CountingHooks::BytesRequested();
        int count = -1;
        codec.ReadNextIntArray(&count);
        // The refusal itself formats a short message; the array would need
        // all the bytes it claims.
        const std::uint64_t asked = testing::CountingHooks::BytesRequested() - before;
        const std::uint64_t claimed = 4ull * c.count;
        if (c.refused) {
            EXPECT_EQ(count, 0) << c.what;
            EXPECT_EQ(status.Code(), 7) << c.what;
            EXPECT_LT(asked, claimed) << c.what;
        } else {
            EXPECT_EQ(count, 1000) << c.what;
            EXPECT_GE(asked, claimed) << c.what;
        }
    }
}

// A compressed array whose stream decodes to more or fewer bytes than its
// count states, or is followed by other bytes inside its length, is damage:
// code 7, and the array reads as none, its buffer already given back.
TEST(CodecHostileTest, CompressedArraysOfAnotherSizeReadEmpty) {
    Bytes values;
    for (int i = 0; i < 1000; ++i) {
        for (int k = 0; k < 4; ++k) {
            values.push_back(static_cast<unsigned char>((i * 37) >> (8 * k)));
        }
    }
    const Bytes packed = testing::Props::Deflate(values);
    Bytes trailing = packed;
    trailing.push_back(0);
    const struct {
        const char* what;
        std::uint32_t count;
        const Bytes* data;
        bool reads;
    } cases[] = {
        {"exact", 1000, &packed, true},
        {"stream longer than the count", 999, &packed, false},
        {"stream shorter than the count", 1001, &packed, false},
        {"bytes after the stream", 1000, &trailing, false},
    };
    for (const auto& c : cases) {
        const Bytes bytes = OneRawIntArrayFile(c.count, *c.data);
        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << c.what;
        ASSERT_TRUE(codec.BeginField("A")) << c.what;
        const std::size_t live = testing::CountingHooks::LiveBlocks();
        int count = -1;
        const std::int32_t* read = codec.ReadNextIntArray(&count);
        if (c.reads) {
            ASSERT_EQ(count, 1000) << c.what;
            EXPECT_EQ(read[999], 999 * 37) << c.what;
            EXPECT_EQ(status.Code(), 0) << c.what;
        } else {
            EXPECT_EQ(count, 0) << c.what;
            EXPECT_EQ(status.Code(), 7) << c.what;
            EXPECT_TRUE(codec.DamageFound()) << c.what;
            // Only the decompressor, kept for the next array, and the status
            // message are left.
            EXPECT_LE(testing::CountingHooks::LiveBlocks(), live + 2) << c.what;
        }
        codec.EndField();
    }
}

// Each compressed array read takes its own buffer of exactly its size and
// nothing else: the codec's inflate stream is set up once.
TEST(CodecArraysTest, CompressedArraysTakeOnlyTheirOwnBuffers) {
    FileBuilder builder(7400, false);
    Section section;
    for (int i = 0; i < 6; ++i) {
        Node node{"A", builder.NewProps(), {}};
        node.props.Array<std::int32_t>('i', std::vector<std::int32_t>(500 + 100 * i, i), true);
        section.nodes.push_back(node);
    }
    const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(codec.BeginFieldInstance("A", i));
        const std::uint64_t allocations = testing::CountingHooks::Allocations();
        const std::uint64_t asked = testing::CountingHooks::BytesRequested();
        int count = 0;
        const std::int32_t* values = codec.ReadNextIntArray(&count);
        ASSERT_EQ(count, 500 + 100 * i);
        EXPECT_EQ(values[count - 1], i);
        if (i > 0) {
            EXPECT_EQ(testing::CountingHooks::Allocations() - allocations, 1u) << i;
            EXPECT_EQ(testing::CountingHooks::BytesRequested() - asked, 4u * count) << i;
        }
        codec.EndField();
    }
}

// A list view frees the array it read once the reader is done with it, so a
// block's arrays are not all held until the block is left.
TEST(CodecArraysTest, ListViewsFreeTheArraysTheyRead) {
    FileBuilder builder(7400, false);
    Section section;
    for (int i = 0; i < 3; ++i) {
        Node node{"A", builder.NewProps(), {}};
        node.props.Array<double>('d', std::vector<double>(300, i + 0.5), i != 1)
            .Array<double>('d', {7.0, 8.0}, false);
        section.nodes.push_back(node);
    }
    const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(codec.BeginField("A"));
        std::size_t live = 0;
        {
            const FbxFieldNumbers<double> values(codec);
            ASSERT_EQ(values.Count(), 300);
            EXPECT_EQ(values[299], i + 0.5);
            live = testing::CountingHooks::LiveBlocks() - 1;
        }
        EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live) << i;
        // Another instance's elements are left alone.
        FbxFieldInstance* instance = codec.ArrayInstance();
        int count = 0;
        const double* second = codec.ReadNextDoubleArray(&count);
        ASSERT_EQ(count, 2);
        if (i > 0) codec.ReleaseArray(nullptr, second);
        EXPECT_EQ(second[1], 8.0);
        codec.ReleaseArray(instance, second);
        EXPECT_EQ(testing::CountingHooks::LiveBlocks(), live) << i;
        codec.EndField();
    }
}

// The strings and arrays of one record read in turn, short after long and
// long after short, each whole; the record holds one result at a time.
TEST(CodecArraysTest, StringsAndArraysOfOneRecordReadInTurn) {
    FileBuilder builder(7400, false);
    const std::string x300(300, 'x');
    const std::string y600(600, 'y');
    Node node{"S", builder.NewProps(), {}};
    node.props.Array<double>('d', std::vector<double>(200, 3.5), true)
        .S(x300).S("abc").S(y600).S("").S(std::string("Cube\0\x01Model", 11))
        .Array<double>('d', {1.5, 2.5}, false).S("z").S(x300);
    Section section;
    section.nodes = {node};
    const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    ASSERT_TRUE(codec.BeginField("S"));
    int count = 0;
    const double* many = codec.ReadNextDoubleArray(&count);
    ASSERT_EQ(count, 200);
    EXPECT_EQ(many[0], 3.5);
    EXPECT_EQ(many[199], 3.5);
    const std::size_t held = testing::CountingHooks::LiveBlocks();
    const std::string texts[] = {x300, "abc", y600, "", "Model::Cube"};
    for (const std::string& text : texts) {
        EXPECT_EQ(codec.ReadNextString(), text);
        EXPECT_EQ(testing::CountingHooks::LiveBlocks(), held) << text.size();
    }
    const double* pair = codec.ReadNextDoubleArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(pair[0], 1.5);
    EXPECT_EQ(pair[1], 2.5);
    EXPECT_STREQ(codec.ReadNextString(), "z");
    EXPECT_EQ(codec.ReadNextString(), x300);
    EXPECT_EQ(testing::CountingHooks::LiveBlocks(), held);
    codec.EndField();
}

TEST(CodecHostileTest, LimitsAreEnforced) {
    FileBuilder builder(7400, false);
    Node node{"Deep", builder.NewProps(), {}};
    for (int i = 0; i < 10; ++i) node = Node{"Deep", builder.NewProps(), {node}};
    Node big{"Big", builder.NewProps(), {}};
    big.props.Array<double>('d', std::vector<double>(5000, 1.0), true);
    Section section;
    section.nodes = {node, big};
    const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    struct Case {
        const char* what;
        void (*set)(FbxCodecLimits&);
    } cases[] = {
        {"depth", [](FbxCodecLimits& l) { l.max_depth = 5; }},
        {"elements", [](FbxCodecLimits& l) { l.max_array_elements = 4999; }},
        {"bytes", [](FbxCodecLimits& l) { l.max_array_bytes = 39999; }},
        {"inflated", [](FbxCodecLimits& l) { l.max_total_inflated_bytes = 39999; }},
        {"inflated per file byte",
         [](FbxCodecLimits& l) {
             l.inflated_bytes_per_file_byte = 0;
             l.inflated_floor_bytes = 39999;
         }},
    };
    for (const Case& c : cases) {
        FbxResult status;
        FbxFileCodec codec(&status);
        c.set(codec.Limits());
        testing::WalkStats stats;
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << c.what;
        EXPECT_FALSE(testing::WalkFile(codec, stats)) << c.what;
        EXPECT_EQ(status.Code(), 7) << c.what;
        EXPECT_LE(stats.depth, codec.Limits().max_depth) << c.what;
    }
    FbxResult status;
    FbxFileCodec codec(&status);
    testing::WalkStats stats;
    ASSERT_TRUE(testing::OpenBytes(codec, bytes));
    EXPECT_TRUE(testing::WalkFile(codec, stats));
    EXPECT_EQ(stats.elements, 5000);
}

TEST(CodecHeaderTest, RefusesUnsupportedVersionsAndGarbage) {
    FileBuilder builder(8000, false);
    Section section;
    section.identity = false;
    const Bytes v8000 = builder.Build(nullptr, {section}, false, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    EXPECT_FALSE(testing::OpenBytes(codec, v8000));
    EXPECT_EQ(status.Code(), 6);
    EXPECT_STREQ(status.Message(), "FBX file version 8.0.0 is not supported in this product");

    const std::string text = "not fbx";
    const Bytes garbage(text.begin(), text.end());
    EXPECT_FALSE(testing::OpenBytes(codec, garbage));
    EXPECT_EQ(status.Code(), 1);
}

TEST(CodecAsciiTest, TokenizesFieldsValuesBlocksAndArrays) {
    const std::string text =
        "; FBX 7.3.0 project file\n"
        "; comment\n"
        "Model: \"Model::Cube\", \"Mesh\" {\n"
        "  Version: 232\n"
        "  Brace: \"a { b } c\", \"at@sign\"\n"
        "  Empty: \"\"\n"
        "  Vertices: *6 {\n"
        "    a: 1,-2.5,3e1,4,5,6\n"
        "  }\n"
        "  Escaped: \"say &quot;hi&quot;&lf;\"\n"
        "}\n"
        "X: 1 Y: 2\n"
        "Time: 1.0\n";
    FbxResult status;
    FbxFileCodec codec(&status);
    const Bytes bytes(text.begin(), text.end());
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    EXPECT_FALSE(codec.IsBinary());
    EXPECT_EQ(codec.FileVersion(), 7300);
    ASSERT_TRUE(codec.BeginField("Model"));
    EXPECT_STREQ(codec.ReadNextString(), "Model::Cube");
    EXPECT_STREQ(codec.ReadNextString(), "Mesh");
    ASSERT_TRUE(codec.BeginBlock());
    EXPECT_EQ(codec.ReadIntField("Version", 0), 232);
    ASSERT_TRUE(codec.BeginField("Brace"));
    EXPECT_STREQ(codec.ReadNextString(), "a { b } c");
    EXPECT_STREQ(codec.ReadNextString(), "at@sign");  // '@' in text is text
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Empty"));
    EXPECT_EQ(codec.ValueCount(), 1);
    codec.EndField();
    ASSERT_TRUE(codec.BeginField("Vertices"));
    EXPECT_EQ(codec.NextValueType(), 'a');
    int count = 0;
    const double* vertices = codec.ReadNextDoubleArray(&count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(vertices[1], -2.5);
    EXPECT_EQ(vertices[2], 30.0);
    codec.EndField();
    EXPECT_STREQ(codec.ReadStringField("Escaped", ""), "say \"hi\"\n");
    codec.EndBlock();
    codec.EndField();
    EXPECT_EQ(codec.FieldInstanceCount("X"), 1);
    EXPECT_EQ(codec.ReadIntField("1 Y", 0), 2);
    // An ASCII time in a section of version 2001 or more is in ticks.
    EXPECT_EQ(codec.ReadTimeField("Time").Ticks(), 1);
}

// Each ASCII value text read as each kind: numbers clamp to the signed range,
// unsigned reads negate modulo the width, reals flush tiny magnitudes.
TEST(CodecAsciiTest, ValueTextsReadAsEveryKind) {
    const std::string text =
        "; FBX 7.4.0 project file\n"
        "V: -5, 18446744073709551615, 99999999999, \"  +12abc\", 1e-40, 3.5E2, x, -1, 300\n";
    FbxResult status;
    FbxFileCodec codec(&status);
    const Bytes bytes(text.begin(), text.end());
    ASSERT_TRUE(testing::OpenBytes(codec, bytes));
    ASSERT_TRUE(codec.BeginField("V"));
    EXPECT_EQ(codec.ReadNextUInt(), static_cast<std::uint32_t>(-5));
    EXPECT_EQ(codec.ReadNextUInt64(), 18446744073709551615ull);
    EXPECT_EQ(codec.ReadNextInt64(), 99999999999ll);
    EXPECT_EQ(codec.ReadNextInt(), 12);
    EXPECT_EQ(codec.ReadNextFloat(), 0.0f);
    EXPECT_EQ(codec.ReadNextDouble(), 350.0);
    EXPECT_EQ(codec.ReadNextInt(), 0);
    EXPECT_EQ(codec.ReadNextUInt64(), 18446744073709551615ull);
    EXPECT_EQ(codec.ReadNextSByte(), static_cast<std::int8_t>(300));
    codec.EndField();
    codec.RewindFields();
    ASSERT_TRUE(codec.BeginField("V"));
    EXPECT_EQ(codec.ReadNextInt(), -5);
    EXPECT_EQ(codec.ReadNextInt64(), INT64_MAX) << "clamped to the signed range";
    EXPECT_EQ(codec.ReadNextUInt(), 4294967295u) << "clamped to the unsigned range";
    EXPECT_EQ(codec.ReadNextByte(), ' ');
    EXPECT_EQ(codec.ReadNextDouble(), 1e-40);
    codec.EndField();
}

// An ASCII file held in memory, opened at its first section.
struct AsciiText {
    explicit AsciiText(const std::string& text) : bytes(text.begin(), text.end()) {}
    bool Open() { return testing::OpenBytes(codec, bytes); }
    FbxResult status;
    FbxFileCodec codec{&status};
    const Bytes bytes;
};

// Real texts give the nearest double, alone and as array elements: ties
// round to even, a long run of digits counts whole, and texts beyond the
// double range give infinity or (after the flush of tiny values) zero.
TEST(CodecAsciiTest, RealTextsReadAsTheNearestDouble) {
    const std::string hundred_digits = "1" + std::string(199, '0');
    const std::string long_fraction = "0." + std::string(130, '0') + "25";
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},  // halfway: to even
        {"9007199254740995", 9007199254740996.0},
        {"-1.7976931348623157e308", -1.7976931348623157e308},
        {"4.9406564584124654e-300", 4.9406564584124654e-300},
        {".5e1", 5.0},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456789", 1234567890123456789.0},
        {"0.289442896842957", 0.289442896842957},
        {"0.000000000000000000001", 1e-21},
        {"98765e-22", 98765e-22},
        {"98765e-23", 98765e-23},
        {"4.5e22", 4.5e22},
        {"1e23", 1e23},
        {"0e999", 0.0},
        {"000120.0500", 120.05},
        {"0.000000000000000000000000000001", 1e-30},
        {"1.0000000000000000000001", 1.0},
        {"7.", 7.0},
        {hundred_digits, 1e199},
        {long_fraction, 0.25e-130},
        {"1e400", HUGE_VAL},
        {"1" + std::string(400, '0'), HUGE_VAL},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        AsciiText file("; FBX 7.4.0 project file\nV: " + c.text + "\nA: *1 {\n a: " + c.text +
                       "\n}\n");
        ASSERT_TRUE(file.Open());
        FbxFileCodec& codec = file.codec;
        ASSERT_TRUE(codec.BeginField("V"));
        EXPECT_EQ(codec.ReadNextDouble(), c.expected) << c.text;
        codec.EndField();
        ASSERT_TRUE(codec.BeginField("A"));
        int count = 0;
        const double* elements = codec.ReadNextDoubleArray(&count);
        ASSERT_EQ(count, 1) << c.text;
        EXPECT_EQ(elements[0], c.expected) << c.text;
        codec.EndField();
    }
}

// An array's block reads as the values of its one field when their count
// is the declared one, whatever separates them and whatever the field's
// name; blocks of another shape (two fields, quotes, other characters) read
// as their tokens say or as no array. Lists longer than sixteen characters
// cross the chunks their text is checked and cut in.
TEST(CodecAsciiTest, ArrayBlocksReadAsTheirValues) {
    std::string many = "a: ";
    std::vector<double> many_values;
    const char* const separators[] = {",", " ", ",\n  ", "\t,", ",,"};
    for (int i = 0; i < 40; ++i) {
        const std::string number = std::to_string(i * 7 - 90) + "." + std::to_string(i % 10);
        many += number + separators[i % 5];
        many_values.push_back(std::strtod(number.c_str(), nullptr));
    }
    // Longer than the pieces an array's text is first read in.
    std::string long_list = "a: ";
    std::vector<double> long_values;
    for (int i = 0; i < 3000; ++i) {
        long_list += std::to_string(10000 + i) + (i % 7 == 0 ? ",\n" : ",");
        long_values.push_back(10000 + i);
    }
    struct Case {
        std::string body;
        int declared;
        std::vector<double> expected;  // empty: no array
    };
    const Case cases[] = {
        {"a: 1,2,3", 3, {1, 2, 3}},
        {"a: 1 2\t3\r\n4", 4, {1, 2, 3, 4}},
        {"a: ,1,,2,", 2, {1, 2}},
        {"  a:1e3,-2.5E-1,+7,.5", 4, {1000, -0.25, 7, 0.5}},
        {"b: 4,5", 2, {4, 5}},
        {"a : 1,2", 2, {1, 2}},
        {"a: \"1\",2", 2, {1, 2}},
        {"a: 1;2,3", 2, {1, 3}},
        {"a: 1,2\v3", 2, {1, 2}},
        {"a: 1-2,3e", 2, {1, 3}},
        {"a: 1,2", 3, {}},
        {"a: 1,2,3", 2, {}},
        {"a: 1,2 b: 3", 2, {}},
        {"1,2", 2, {1, 2}},
        {"a:", 1, {}},
        {many, 40, many_values},
        {long_list, 3000, long_values},
    };
    for (const Case& c : cases) {
        AsciiText file("; FBX 7.4.0 project file\nA: *" + std::to_string(c.declared) + " {\n" +
                       c.body + "\n}\nB: 9\n");
        ASSERT_TRUE(file.Open());
        FbxFileCodec& codec = file.codec;
        ASSERT_TRUE(codec.BeginField("A"));
        int count = -1;
        const double* elements = codec.ReadNextDoubleArray(&count);
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.body;
        for (int i = 0; i < count; ++i) EXPECT_EQ(elements[i], c.expected[i]) << c.body << " " << i;
        codec.EndField();
        EXPECT_EQ(codec.ReadIntField("B", 0), 9) << c.body;
        EXPECT_EQ(file.status.Code(), 0) << c.body;
    }
    // A block the file ends inside runs to the end of the file.
    AsciiText open_block("; FBX 7.4.0 project file\nA: *2 {\n a: 5,6");
    ASSERT_TRUE(open_block.Open());
    ASSERT_TRUE(open_block.codec.BeginField("A"));
    int open_count = 0;
    const double* open_elements = open_block.codec.ReadNextDoubleArray(&open_count);
    ASSERT_EQ(open_count, 2);
    EXPECT_EQ(open_elements[0], 5.0);
    EXPECT_EQ(open_elements[1], 6.0);
    AsciiText ints("; FBX 7.4.0 project file\nA: *3 {\n a: -1,4294967295,12\n}\n");
    ASSERT_TRUE(ints.Open());
    ASSERT_TRUE(ints.codec.BeginField("A"));
    int count = 0;
    const std::int32_t* elements = ints.codec.ReadNextIntArray(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(elements[0], -1);
    EXPECT_EQ(elements[1], -1);
    EXPECT_EQ(elements[2], 12);
}

// An ASCII array that declares more elements than its text can hold reads
// as none, and nothing of the declared size is asked for, whether its text
// is a plain list or must be parsed.
TEST(CodecHostileTest, AsciiArraysLongerThanTheirTextAllocateNothing) {
    const std::int64_t declared = 100000000;  // within the element limit
    for (const char* body : {"a: 1,2,3", "a: 1;2,3", "a: 1,2,3" "                          "}) {
        AsciiText file("; FBX 7.4.0 project file\nA: *" + std::to_string(declared) + " {\n" + body +
                       "\n}\n");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.codec.BeginField("A"));
        const std::uint64_t before = testing::CountingHooks::BytesRequested();
        int count = -1;
        file.codec.ReadNextDoubleArray(&count);
        EXPECT_EQ(count, 0) << body;
        EXPECT_LT(testing::CountingHooks::BytesRequested() - before, 1000000u) << body;
        EXPECT_EQ(file.status.Code(), 0) << body;
    }
}

// Escapes are replaced in values with or without quotes, wherever they stand
// in the value; a lone '&' is text, and what follows a closing quote is not
// part of the value.
TEST(CodecAsciiTest, EscapesInValuesAreReplaced) {
    AsciiText file(
        "; FBX 7.4.0 project file\n"
        "E: &quot;a, b&lf;&cr;, \"x&quot;y\", \"AT&T\", &amp, \"z\"&quot;, q\n");
    ASSERT_TRUE(file.Open());
    FbxFileCodec& codec = file.codec;
    ASSERT_TRUE(codec.BeginField("E"));
    const char* const expected[] = {"\"a", "b\n\r", "x\"y", "AT&T", "&amp", "z", "q"};
    ASSERT_EQ(codec.ValueCount(), 7);
    for (const char* value : expected) EXPECT_STREQ(codec.ReadNextString(), value);
    codec.EndField();
}

// A value ends at its first comma, blank, line end or byte of 0x80 and above
// (which takes the kind of the token before it, a value here) however far
// into the line it stands; an '&' on the way is text.
TEST(CodecAsciiTest, ValuesEndAtTheirFirstStopWhateverTheirLength) {
    for (int length = 1; length <= 40; ++length) {
        for (const char* stop : {",", " ", "\t", "\r\n", "\xC3", "&"}) {
            const std::string digits(static_cast<std::size_t>(length), '5');
            AsciiText file("; FBX 7.4.0 project file\nV: 1," + digits + stop + "6,7\n");
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.codec.BeginField("V"));
            EXPECT_STREQ(file.codec.ReadNextString(), "1");
            if (std::string(stop) == "&") {
                EXPECT_STREQ(file.codec.ReadNextString(), (digits + "&6").c_str()) << length;
            } else {
                EXPECT_STREQ(file.codec.ReadNextString(), digits.c_str()) << length;
                EXPECT_STREQ(file.codec.ReadNextString(), "6") << length;
            }
            EXPECT_STREQ(file.codec.ReadNextString(), "7") << length;
            file.codec.EndField();
        }
    }
}

// Quoted texts of any length keep their braces, escapes and neighbours, on
// lines of any length: the scans of a line and of a loaded level stop at
// the end of what is theirs, never at a quote of the next line.
TEST(CodecAsciiTest, QuotedTextsHoldWhateverTheirLength) {
    for (int length = 0; length <= 40; ++length) {
        const std::string a(static_cast<std::size_t>(length), 'a');
        AsciiText file("; FBX 7.4.0 project file\n"
                       "Q: \"" + a + "{\", \"&quot;" + a + "&lf;\", \"" + a + "\" {\n"
                       "  In: \"}" + a + "\"\n"
                       "}\n"
                       "U: \"" + a + " {\n"
                       "  Next: \"q\"\n"
                       "}\n");
        ASSERT_TRUE(file.Open()) << length;
        FbxFileCodec& codec = file.codec;
        ASSERT_TRUE(codec.BeginField("Q")) << length;
        ASSERT_EQ(codec.ValueCount(), 3) << length;
        EXPECT_STREQ(codec.ReadNextString(), (a + "{").c_str()) << length;
        EXPECT_STREQ(codec.ReadNextString(), ("\"" + a + "\n").c_str()) << length;
        EXPECT_STREQ(codec.ReadNextString(), a.c_str()) << length;
        ASSERT_TRUE(codec.BeginBlock()) << length;
        EXPECT_STREQ(codec.ReadStringField("In", "?"), ("}" + a).c_str()) << length;
        codec.EndBlock();
        codec.EndField();
        // A quote without a partner on its line shapes nothing: the brace
        // after it opens a block, and the value runs to the end of the
        // level's text.
        EXPECT_EQ(codec.FieldInstanceCount("Next"), 0) << length;
        ASSERT_TRUE(codec.BeginField("U")) << length;
        ASSERT_EQ(codec.ValueCount(), 1) << length;
        const std::string rest = codec.ReadNextString();
        EXPECT_EQ(rest.rfind(a + " ", 0), 0u) << length;
        EXPECT_EQ(rest.find_first_of("{}q"), std::string::npos) << length;
        EXPECT_NE(rest.find('@'), std::string::npos) << length;
        codec.EndField();
    }
}

// Names are kept whole however long: two names that share their first few
// hundred characters stay two fields, and one longer than the pieces a line
// is read in stays one.
TEST(CodecAsciiTest, LongNamesStayWhole) {
    const std::string stem(300, 'N');
    const std::string text = "; FBX 7.4.0 project file\n" + stem + "A: 1\n" + stem + "B: 2\n" +
                             std::string(9000, 'L') + ": 3\n";
    FbxResult status;
    FbxFileCodec codec(&status);
    const Bytes bytes(text.begin(), text.end());
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    EXPECT_EQ(codec.FieldCount(), 3);
    EXPECT_EQ(codec.FieldInstanceCount((stem + "A").c_str()), 1);
    EXPECT_EQ(codec.ReadIntField((stem + "A").c_str(), 0), 1);
    EXPECT_EQ(codec.ReadIntField((stem + "B").c_str(), 0), 2);
    EXPECT_EQ(codec.ReadIntField(std::string(9000, 'L').c_str(), 0), 3);
    EXPECT_EQ(codec.FieldInstanceCount(stem.substr(0, 256).c_str()), 0);
}

TEST(CodecAsciiTest, ForgedOffsetsInTextAreNotFollowed) {
    const std::string text =
        "; FBX 7.4.0 project file\n"
        "Field: 5@ 0@\n"
        "Other: \"x\"\n";
    FbxResult status;
    FbxFileCodec codec(&status);
    const Bytes bytes(text.begin(), text.end());
    ASSERT_TRUE(testing::OpenBytes(codec, bytes));
    ASSERT_TRUE(codec.BeginField("Field"));
    EXPECT_FALSE(codec.FieldHasBlock());
    EXPECT_STREQ(codec.ReadNextString(), "5@");

    // A token that ends at a zero byte right after a block offset is a value,
    // not another offset (which could point back at an enclosing block).
    const char nul_text[] = "; FBX 7.4.0 project file\nA: {\n B: 1\n}6\0\n";
    FbxResult status2;
    FbxFileCodec codec2(&status2);
    const Bytes nul_bytes(nul_text, nul_text + sizeof nul_text - 1);
    ASSERT_TRUE(testing::OpenBytes(codec2, nul_bytes));
    ASSERT_TRUE(codec2.BeginField("A"));
    EXPECT_EQ(codec2.ValueCount(), 1);
    EXPECT_STREQ(codec2.ReadNextString(), "6");
    ASSERT_TRUE(codec2.BeginBlock());
    EXPECT_EQ(codec2.ReadIntField("B", 0), 1);
    codec2.EndBlock();
}

// Every level of a deep file reads its own fields, whatever the levels inside
// it hold: braces in quotes and comments, a block opened and closed on one
// line, text after a closing brace, a line longer than a read chunk. Each level
// jumps over the text of the levels inside it, so the walk reads the file a
// few times at most, not once per level.
TEST(CodecAsciiTest, DeepNestingReadsEachLevelOnce) {
    constexpr int kLevels = 100;
    constexpr int kLongLineLevel = 60;
    const std::string padding(2000, 'p');
    std::string text = "; FBX 7.4.0 project file\n";
    for (int i = 0; i < kLevels; ++i) {
        const std::string n = std::to_string(i);
        text += "Level: " + n + ", \"{" + padding + "\" {\n";
        text += "  ; a comment }\n";
        text += "  Before: " + n + "\n";
        text += "  Inline: { Leaf: \"}\", " + n + " } Next: " + n + "\n";
        if (i == kLongLineLevel) text += "  Long: \"" + std::string(7000, 'x') + "\"\n";
    }
    for (int i = kLevels - 1; i >= 0; --i) {
        text += "  After: " + std::to_string(i) + "\n";
        text += "} Tail: " + std::to_string(i) + "\n";
    }
    std::vector<unsigned char> bytes(text.begin(), text.end());
    testing::VectorStream stream(&bytes);
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    ASSERT_TRUE(codec.OpenStreamForRead(&stream, nullptr)) << status.Message();
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(codec.BeginField("Level"));
        EXPECT_EQ(codec.ReadNextInt(), i);
        EXPECT_EQ(codec.ReadNextString(), "{" + padding);
        ASSERT_TRUE(codec.BeginBlock()) << status.Message();
        // Before, Inline, Next, After, and Level and Tail but in the last.
        EXPECT_EQ(codec.FieldCount(), (i + 1 < kLevels ? 6 : 4) + (i == kLongLineLevel ? 1 : 0));
        EXPECT_EQ(codec.ReadIntField("Before", -1), i);
        EXPECT_EQ(codec.ReadIntField("Next", -1), i);
        EXPECT_EQ(codec.ReadIntField("After", -1), i);
        EXPECT_EQ(codec.ReadIntField("Tail", -1), i + 1 < kLevels ? i + 1 : -1);
        ASSERT_TRUE(codec.BeginField("Inline"));
        ASSERT_TRUE(codec.BeginBlock());
        ASSERT_TRUE(codec.BeginField("Leaf"));
        EXPECT_STREQ(codec.ReadNextString(), "}");
        EXPECT_EQ(codec.ReadNextInt(), i);
        codec.EndField();
        codec.EndBlock();
        codec.EndField();
    }
    for (int i = 0; i < kLevels; ++i) {
        codec.EndBlock();
        codec.EndField();
    }
    EXPECT_EQ(codec.ReadIntField("Tail", -1), 0);
    EXPECT_EQ(status.Code(), 0);
    EXPECT_LT(stream.BytesRead(), 5 * bytes.size())
        << stream.BytesRead() << " bytes read of " << bytes.size();
}

// A line reads as the same text however long it is: quotes pair over the
// whole line, so braces, blanks, comment marks and escapes inside a long
// quoted text stay text wherever a read would cut the line, at the top
// level and in a nested block that the outer load jumps over; the brace
// after such a text still opens its block.
TEST(CodecAsciiTest, LongLinesReadAsTheirTextWhateverTheirLength) {
    for (const std::size_t length : {6100, 6140, 6150, 12290, 16380, 16400, 70000}) {
        SCOPED_TRACE(length);
        const std::string stem(length, 'a');
        const std::string written = stem + "&quot;{}}{ ; &lf;&quot;" + stem + "{";
        const std::string value = stem + "\"{}}{ ; \n\"" + stem + "{";
        const std::string text = "; FBX 7.4.0 project file\n"
                                 "Outer: 1 {\n"
                                 "  M: \"" + written + "\", \"" + written + "\" {\n"
                                 "    In: 5\n"
                                 "  }\n"
                                 "  After: 6\n"
                                 "}\n"
                                 "Top: \"" + written + "\", 7\n";
        AsciiText file(text);
        ASSERT_TRUE(file.Open()) << file.status.Message();
        FbxFileCodec& codec = file.codec;
        EXPECT_EQ(codec.FieldCount(), 2);
        ASSERT_TRUE(codec.BeginField("Top"));
        ASSERT_EQ(codec.ValueCount(), 2);
        EXPECT_TRUE(codec.ReadNextString() == value);
        EXPECT_EQ(codec.ReadNextInt(), 7);
        codec.EndField();
        ASSERT_TRUE(codec.BeginField("Outer"));
        ASSERT_TRUE(codec.BeginBlock());
        EXPECT_EQ(codec.FieldCount(), 2);
        EXPECT_EQ(codec.ReadIntField("After", -1), 6);
        ASSERT_TRUE(codec.BeginField("M"));
        ASSERT_EQ(codec.ValueCount(), 2);
        EXPECT_TRUE(codec.ReadNextString() == value);
        EXPECT_TRUE(codec.ReadNextString() == value);
        ASSERT_TRUE(codec.BeginBlock());
        EXPECT_EQ(codec.ReadIntField("In", -1), 5);
        codec.EndBlock();
        codec.EndField();
        codec.EndBlock();
        codec.EndField();
        EXPECT_EQ(file.status.Code(), 0);
    }
    // Escapes are replaced whole however many stand on one line.
    std::string quotes;
    for (int i = 0; i < 20000; ++i) quotes += "&quot;";
    AsciiText file("; FBX 7.4.0 project file\nQ: \"" + quotes + "\", 3\n");
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.codec.BeginField("Q"));
    ASSERT_EQ(file.codec.ValueCount(), 2);
    EXPECT_TRUE(file.codec.ReadNextString() == std::string(20000, '"'));
    EXPECT_EQ(file.codec.ReadNextInt(), 3);
    file.codec.EndField();
}

// Blocks nested beyond the depth limit fail with code 7, in both forms, and a
// reader that ends every block it tried to enter never goes deeper.
TEST(CodecHostileTest, DepthLimitHoldsForAsciiAndBinary) {
    constexpr int kLevels = 300;
    std::string text = "; FBX 7.4.0 project file\n";
    for (int i = 0; i < kLevels; ++i) text += "A: 1, {\n";
    for (int i = 0; i < kLevels; ++i) text += "}\n";
    FileBuilder builder(7400, false);
    Node node{"A", builder.NewProps(), {}};
    node.props.I(1);
    for (int i = 1; i < kLevels; ++i) {
        Node outer{"A", builder.NewProps(), {node}};
        outer.props.I(1);
        node = outer;
    }
    Section section;
    section.nodes = {node};
    const Bytes inputs[] = {Bytes(text.begin(), text.end()),
                            builder.Build(nullptr, {section}, true, testing::SectionIdentity)};
    for (const Bytes& bytes : inputs) {
        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
        testing::WalkStats stats;
        EXPECT_FALSE(testing::WalkFile(codec, stats));
        EXPECT_EQ(status.Code(), 7);
        EXPECT_EQ(stats.depth, codec.Limits().max_depth);
    }
}

// A block refused at the depth limit stays current until EndBlock, which
// returns to the block the reader was in.
TEST(CodecHostileTest, EndingARefusedBlockReturnsToItsParent) {
    const std::string text =
        "; FBX 7.4.0 project file\n"
        "Outer: {\n  Inner: {\n    Leaf: 1\n  }\n  Sibling: 7\n}\n";
    FileBuilder builder(7400, false);
    Node leaf{"Leaf", builder.NewProps(), {}};
    leaf.props.I(1);
    Node sibling{"Sibling", builder.NewProps(), {}};
    sibling.props.I(7);
    Node outer{"Outer", builder.NewProps(), {Node{"Inner", builder.NewProps(), {leaf}}, sibling}};
    Section section;
    section.nodes = {outer};
    const Bytes inputs[] = {Bytes(text.begin(), text.end()),
                            builder.Build(nullptr, {section}, true, testing::SectionIdentity)};
    for (const Bytes& bytes : inputs) {
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.Limits().max_depth = 1;
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
        ASSERT_TRUE(codec.BeginField("Outer"));
        ASSERT_TRUE(codec.BeginBlock());
        ASSERT_TRUE(codec.BeginField("Inner"));
        EXPECT_FALSE(codec.BeginBlock());
        EXPECT_EQ(status.Code(), 7);
        EXPECT_EQ(codec.FieldCount(), 0);
        codec.EndBlock();
        codec.EndField();
        EXPECT_EQ(codec.ReadIntField("Sibling", 0), 7);
        codec.EndBlock();
        codec.EndField();
        EXPECT_EQ(codec.FieldInstanceCount("Outer"), 1);
    }
}

TEST(CodecPasswordTest, ScrambledPasswordsRoundTrip) {
    FbxFileCodec codec(nullptr);
    EXPECT_STREQ(codec.PasswordKey(), "Kp9x2");
    for (const char* password : {"", "secret", "a longer pass phrase"}) {
        const FbxCharString scrambled = codec.ScramblePassword(password);
        EXPECT_EQ(scrambled.Length(), password[0] == '\0' ? 1 : static_cast<int>(std::strlen(password)));
        EXPECT_STREQ(codec.UnscramblePassword(scrambled.Text()).Text(), password);
    }
    EXPECT_FALSE(codec.SetPasswordKey("four"));
    EXPECT_FALSE(codec.SetPasswordKey("sixsix"));
    EXPECT_STREQ(codec.PasswordKey(), "Kp9x2");
}

// A section whose top block holds a scrambled password ("NodeId", else
// "Param2a") opens locked; only the right password, under the key text it
// was scrambled with, unlocks it. The codec reports nothing itself: the
// reader turns a refusal into its "Wrong password" status.
TEST(CodecPasswordTest, LockedSectionsOpenWithTheRightPasswordOnly) {
    FbxFileCodec scrambler(nullptr);
    const FbxCharString default_key = scrambler.ScramblePassword("open sesame");
    ASSERT_TRUE(scrambler.SetPasswordKey("zQ#7m"));
    const FbxCharString other_key = scrambler.ScramblePassword("open sesame");
    ASSERT_STRNE(default_key.Text(), other_key.Text());

    struct Case {
        const char* field;
        const FbxCharString* scrambled;
        const char* key;  // null: the default key
    } cases[] = {
        {"NodeId", &default_key, nullptr},
        {"Param2a", &default_key, nullptr},
        {"NodeId", &other_key, "zQ#7m"},
    };
    for (const Case& c : cases) {
        FileBuilder builder(7400, false);
        Node record{c.field, builder.NewProps(), {}};
        record.props.S(c.scrambled->Text());
        Node marker{"Marker", builder.NewProps(), {}};
        marker.props.I(5);
        Section section;
        section.nodes = {record, marker};
        const Bytes bytes = builder.Build(nullptr, {section}, true, testing::SectionIdentity);

        FbxResult status;
        FbxFileCodec codec(&status);
        if (c.key != nullptr) {
            ASSERT_TRUE(codec.SetPasswordKey(c.key));
        }
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
        EXPECT_TRUE(codec.IsPasswordLocked()) << c.field;
        EXPECT_FALSE(codec.UnlockWithPassword("open sesamE"));
        EXPECT_FALSE(codec.UnlockWithPassword(""));
        EXPECT_TRUE(codec.IsPasswordLocked());
        EXPECT_EQ(status.Code(), 0);
        EXPECT_TRUE(codec.UnlockWithPassword("open sesame"));
        EXPECT_FALSE(codec.IsPasswordLocked());
        EXPECT_EQ(codec.ReadIntField("Marker", 0), 5);
        // Each opening of a section checks its record again.
        codec.CloseSection();
        EXPECT_FALSE(codec.IsPasswordLocked());
        ASSERT_TRUE(codec.OpenSection(0));
        EXPECT_TRUE(codec.IsPasswordLocked());
    }
    // Scrambled under the default key, the password does not match a codec
    // set to another key; a section without a record is not locked at all.
    FileBuilder builder(7400, false);
    Node record{"NodeId", builder.NewProps(), {}};
    record.props.S(default_key.Text());
    Section section;
    section.nodes = {record};
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(codec.SetPasswordKey("zQ#7m"));
    const Bytes locked = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    ASSERT_TRUE(testing::OpenBytes(codec, locked));
    EXPECT_FALSE(codec.UnlockWithPassword("open sesame"));
    section.nodes.clear();
    FileBuilder plain_builder(7400, false);
    const Bytes plain = plain_builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    ASSERT_TRUE(testing::OpenBytes(codec, plain));
    EXPECT_FALSE(codec.IsPasswordLocked());
    EXPECT_TRUE(codec.UnlockWithPassword(""));
    EXPECT_TRUE(codec.UnlockWithPassword("anything"));
}

}  // namespace
}  // namespace rezida
