// Enciphered files and the CRC check: the cipher layer on its own, and whole
// files read through it, with and without their checksum trailer.
#include "fileio/codec/cipher_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/codec_test_support.h"
#include "codec/codec_walker.h"
#include "fileio/codec/crc_file.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/twofish.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/result.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::Bytes;
using testing::FileBuilder;
using testing::Node;
using testing::Section;

constexpr unsigned char kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// The layer serves the plaintext at its file positions, block by block, in
// any order; past the last block there is nothing more to read.
TEST(CipherFileTest, ReadsThePlaintextAtItsFilePositions) {
    constexpr std::size_t kBase = 7;
    Bytes plain(kBase + 40);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 3);
    Bytes stored(plain.begin(), plain.begin() + kBase);
    Bytes padded(plain.begin() + kBase, plain.end());
    padded.resize(48, 0);  // the last block is zero past the content
    const FbxTwofish cipher(kKey);
    for (std::size_t at = 0; at < padded.size(); at += 16) {
        unsigned char block[16];
        cipher.EncryptBlock(padded.data() + at, block);
        stored.insert(stored.end(), block, block + 16);
    }

    auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
    ASSERT_TRUE(bottom->OpenMemory(stored.data(), stored.size()));
    ASSERT_TRUE(bottom->Seek(kBase, FbxDiskFile::kFromStart));
    FbxCipherFile layer(kKey, kBase, bottom, FbxWrappedFile::kReading, true);
    EXPECT_EQ(layer.Tell(), static_cast<std::int64_t>(kBase));

    Bytes read(64, 0xEE);
    EXPECT_EQ(layer.Read(read.data(), read.size()), 48u);  // 40 bytes and 8 zeros
    EXPECT_TRUE(std::equal(plain.begin() + kBase, plain.end(), read.begin()));
    EXPECT_EQ(read[40], 0);
    EXPECT_EQ(read[47], 0);

    // Backwards, across a block boundary, and one line at a time.
    ASSERT_TRUE(layer.Seek(kBase + 14, FbxDiskFile::kFromStart));
    unsigned char two[4];
    EXPECT_EQ(layer.Read(two, 4), 4u);
    EXPECT_EQ(std::memcmp(two, plain.data() + kBase + 14, 4), 0);
    ASSERT_TRUE(layer.Seek(-2, FbxDiskFile::kFromCurrent));
    EXPECT_EQ(layer.Tell(), static_cast<std::int64_t>(kBase + 16));
    ASSERT_TRUE(layer.Seek(0, FbxDiskFile::kFromStart));
    EXPECT_EQ(layer.Read(two, 4), 0u);  // nothing before the first block is the layer's
    char line[8];
    ASSERT_TRUE(layer.Seek(kBase, FbxDiskFile::kFromStart));
    ASSERT_NE(layer.ReadString(line, 1, false), nullptr);
    EXPECT_STREQ(line, "");
    ASSERT_NE(layer.ReadString(line, sizeof line, false), nullptr);
    EXPECT_EQ(std::strlen(line), 7u);
    EXPECT_TRUE(layer.Close());

    // Opened by path, the layer opens the file below it and stands at its
    // first enciphered byte.
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("stored.bin", std::string(stored.begin(), stored.end()));
    FbxCipherFile opened(kKey, kBase, FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false),
                         FbxWrappedFile::kClosed, true);
    EXPECT_FALSE(opened.IsOpened());
    EXPECT_FALSE(opened.Open((folder / "missing.bin").c_str(), FbxDiskFile::kModeRead, true, 8));
    ASSERT_TRUE(opened.Open(path.c_str(), FbxDiskFile::kModeRead, true, 8));
    EXPECT_EQ(opened.LayerState(), FbxWrappedFile::kReading);
    EXPECT_EQ(opened.Tell(), static_cast<std::int64_t>(kBase));
    Bytes again(40);
    EXPECT_EQ(opened.Read(again.data(), again.size()), 40u);
    EXPECT_TRUE(std::equal(plain.begin() + kBase, plain.end(), again.begin()));
}

// A file whose trailer is the complemented CRC-32/BZIP2 of all bytes before
// it passes the check; any change fails it. The layer writes that trailer.
TEST(CrcFileTest, ChecksTheTrailerAndWritesIt) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    Bytes bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i ^ 0x5A);
    Bytes with_crc = bytes;
    FileBuilder::AppendCrc(with_crc);

    auto valid = [](const Bytes& data) {
        auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
        if (!bottom->OpenMemory(data.data(), data.size())) return false;
        FbxCrcFile crc(0, bottom, FbxWrappedFile::kReading, true);
        return crc.IsValid();
    };
    EXPECT_TRUE(valid(with_crc));
    EXPECT_FALSE(valid(bytes));
    for (const std::size_t at : {std::size_t{0}, std::size_t{500}, with_crc.size() - 1}) {
        Bytes changed = with_crc;
        changed[at] ^= 1;
        EXPECT_FALSE(valid(changed)) << at;
    }

    const std::string path = folder.WriteFile("data.bin", std::string(bytes.begin(), bytes.end()));
    {
        auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
        ASSERT_TRUE(bottom->Open(path.c_str(), FbxDiskFile::kModeReadUpdate, true));
        FbxCrcFile crc(0, bottom, FbxWrappedFile::kWriting, true);
        EXPECT_TRUE(crc.Close());
    }
    const std::string written = testing::ScratchFolder::ReadFile(path);
    EXPECT_EQ(Bytes(written.begin(), written.end()), with_crc);
}

Bytes EncipheredFile(int version, bool crc, std::size_t* base = nullptr) {
    FileBuilder builder(version, false);
    Node values{"Values", builder.NewProps(), {}};
    values.props.S("hidden").Array<double>('d', {1.0, 2.0, 3.0}, true);
    Node leaf{"Leaf", builder.NewProps(), {}};
    leaf.props.I(9);
    Node parent{"Parent", builder.NewProps(), {leaf}};
    Section section;
    section.nodes = {values, parent};
    const Node extension = testing::HeaderExtensionNode(builder, version, 1);
    builder.cipher_key = kKey;
    builder.crc_trailer = crc;
    Bytes bytes = builder.Build(&extension, {section}, true, testing::SectionIdentity);
    if (base != nullptr) *base = builder.cipher_base;
    return bytes;
}

TEST(EncipheredFileTest, ReadsThroughTheCipherLayer) {
    for (const int version : {7400, 7500}) {
        const Bytes bytes = EncipheredFile(version, false);
        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << version << status.Message();
        EXPECT_TRUE(codec.IsEncrypted());
        ASSERT_TRUE(codec.BeginField("Values"));
        EXPECT_STREQ(codec.ReadNextString(), "hidden");
        int count = 0;
        const double* doubles = codec.ReadNextDoubleArray(&count);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(doubles[2], 3.0);
        codec.EndField();
        ASSERT_TRUE(codec.BeginField("Parent"));
        ASSERT_TRUE(codec.BeginBlock());
        EXPECT_EQ(codec.ReadIntField("Leaf", 0), 9);
        codec.EndBlock();
        codec.EndField();
        codec.RewindFields();
        testing::WalkStats stats;
        EXPECT_TRUE(testing::WalkFile(codec, stats));
    }

    // The key comes from the key block: another key, or a changed byte of
    // the first enciphered block, garbles the first record.
    std::size_t base = 0;
    const Bytes bytes = EncipheredFile(7400, false, &base);
    ASSERT_GT(base, 160u);
    for (const std::size_t at : {base - 160 + 38, base - 160 + 53, base + 3}) {
        Bytes changed = bytes;
        changed[at] ^= 0x80;
        FbxResult status;
        FbxFileCodec codec(&status);
        EXPECT_FALSE(testing::OpenBytes(codec, changed)) << at;
        EXPECT_EQ(status.Code(), 7) << at;
    }
}

TEST(EncipheredFileTest, ChecksTheCrcWhenAsked) {
    std::size_t base = 0;
    const Bytes with_crc = EncipheredFile(7400, true, &base);
    const Bytes without = EncipheredFile(7400, false);
    Bytes changed = with_crc;
    changed[base - 100] ^= 1;  // a byte of the key block that holds no key
    struct Case {
        const Bytes* bytes;
        bool check;
        bool opens;
    } cases[] = {
        {&with_crc, true, true},  {&with_crc, false, true}, {&without, false, true},
        {&without, true, false},  {&changed, true, false},
    };
    for (const Case& c : cases) {
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        const bool opened = codec.OpenMemoryForRead(c.bytes->data(), c.bytes->size(), nullptr, c.check);
        EXPECT_EQ(opened, c.opens) << status.Message();
        if (!c.opens) {
            EXPECT_EQ(status.Code(), 1);
            EXPECT_STREQ(status.Message(), "CRC check failed");
        } else {
            EXPECT_EQ(codec.FieldInstanceCount("Parent"), 1);
        }
    }

    // A file that is not enciphered is never checked.
    FileBuilder builder(7400, false);
    Section section;
    const Bytes plain = builder.Build(nullptr, {section}, true, testing::SectionIdentity);
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    EXPECT_TRUE(codec.OpenMemoryForRead(plain.data(), plain.size(), nullptr, true));
    EXPECT_TRUE(codec.CheckCrc());
}


// Writing: each 16-byte block is enciphered by itself once the layer moves on
// to another block or closes; a block written in part keeps its other bytes,
// and the plaintext past the last byte written is zero.
TEST(CipherFileTest, WritesBlocksThatReadBack) {
    constexpr std::int64_t kBase = 5;
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "written.bin";
    Bytes plain(25);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i + 1);
    {
        auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
        ASSERT_TRUE(bottom->Open(path.c_str(), FbxDiskFile::kModeWriteUpdate, true, 0));
        ASSERT_EQ(bottom->Write("plain", kBase), static_cast<std::size_t>(kBase));
        FbxCipherFile layer(kKey, kBase, bottom, FbxWrappedFile::kWriting, true);
        EXPECT_EQ(layer.Tell(), kBase);
        EXPECT_EQ(layer.Write(plain.data(), 5), 5u);
        EXPECT_EQ(layer.Write(plain.data() + 5, 20), 20u);
        // Back into the first block, already written below: 3 bytes change,
        // the other 13 stay.
        ASSERT_TRUE(layer.Seek(kBase + 2, FbxDiskFile::kFromStart));
        const unsigned char changed[3] = {0xA1, 0xA2, 0xA3};
        EXPECT_EQ(layer.Write(changed, 3), 3u);
        std::memcpy(plain.data() + 2, changed, 3);
        EXPECT_TRUE(layer.Close());
    }
    const std::string stored = testing::ScratchFolder::ReadFile(path);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kBase) + 32);
    EXPECT_EQ(stored.substr(0, kBase), "plain");
    Bytes expected = plain;
    expected.resize(32, 0);
    const FbxTwofish cipher(kKey);
    for (std::size_t at = 0; at < 32; at += 16) {
        unsigned char block[16];
        cipher.EncryptBlock(expected.data() + at, block);
        EXPECT_EQ(std::memcmp(stored.data() + kBase + at, block, 16), 0) << at;
    }

    const Bytes bytes(stored.begin(), stored.end());
    auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
    ASSERT_TRUE(bottom->OpenMemory(bytes.data(), bytes.size()));
    ASSERT_TRUE(bottom->Seek(kBase, FbxDiskFile::kFromStart));
    FbxCipherFile reader(kKey, kBase, bottom, FbxWrappedFile::kReading, true);
    Bytes read(40, 0xEE);
    EXPECT_EQ(reader.Read(read.data(), read.size()), 32u);
    read.resize(32);
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace rezida
