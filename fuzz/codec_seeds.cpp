// Writes the seed inputs of the codec fuzz target into a folder: small files
// made by the codec's own writer, one for each form the reader knows (binary
// 7400, 7500 and 7700, big-endian, zlib arrays, ASCII, enciphered, password,
// two sections). Each stays near 4 KiB, so the fuzzer spends its time on
// mutations rather than on big inputs; the real files of tests/data are
// replayed by ctest instead.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"

namespace {

using rezida::FbxFileCodec;

struct Seed {
    const char* name;
    int version;
    bool binary;
    bool big_endian = false;
    bool zlib = false;
    bool encrypted = false;
    bool password = false;
    bool two_sections = false;
};

constexpr Seed kSeeds[] = {
    {"binary_7400", 7400, true},
    {"binary_7500", 7500, true},
    {"binary_7700", 7700, true},
    {"bigendian_7400", 7400, true, true},
    {"zlib_7500", 7500, true, false, true},
    {"bigendian_zlib_7700", 7700, true, true, true},
    {"ascii_7400", 7400, false},
    {"enciphered_7400", 7400, true, false, false, true},
    {"password_7500", 7500, true, false, false, false, true},
    {"two_sections_7400", 7400, true, false, true, false, false, true},
};

// A field holding one array and nothing else.
template <typename T>
void WriteArrayField(FbxFileCodec& codec, const char* name,
                     void (FbxFileCodec::*write)(int, const T*, int, int), int count,
                     const T* data) {
    codec.BeginWriteField(name);
    (codec.*write)(count, data, 1, 0);
    codec.EndWriteField();
}

// Every value type and array element type once, a few nested blocks, an
// object header and a repeated field name: what a reader walks. The writer
// compresses only arrays of 1 KiB or more, so `long_arrays` makes the two
// mesh arrays that long (and repetitive, so that they shrink).
void WriteContent(FbxFileCodec& codec, int section, bool long_arrays) {
    codec.BeginWriteField("Scalars");
    codec.WriteCharValue('x');
    codec.WriteSByteValue(-5);
    codec.WriteShortValue(-300);
    codec.WriteIntValue(-70000);
    codec.WriteBoolValue(true);
    codec.WriteInt64Value(-(1LL << 40));
    codec.WriteFloatValue(1.5f);
    codec.WriteDoubleValue(-2.25);
    codec.EndWriteField();
    codec.WriteStringField("Name", "Model::Cube");
    codec.WriteStringField("Quoted", "say \"hi\"\n{}");
    const unsigned char raw[] = {0, 1, 2, 0xFF, 'R'};
    codec.WriteRawField("Raw", raw, sizeof raw);
    codec.WriteTimeField("Time", rezida::FbxTimeValue(46186158000LL));

    bool bools[5];
    std::int8_t chars[12];
    std::int16_t shorts[12];
    constexpr int kLong = 256;
    const int mesh = long_arrays ? kLong : 48;
    std::int32_t ints[kLong];
    std::int64_t longs[12];
    float floats[24];
    double doubles[kLong];
    for (int i = 0; i < kLong; ++i) {
        if (i < 5) bools[i] = i % 2 == 0;
        if (i < 12) {
            chars[i] = static_cast<std::int8_t>(i - 6);
            shorts[i] = static_cast<std::int16_t>(i * 300 - 2000);
            longs[i] = (1LL << 40) - i;
        }
        if (i < 24) floats[i] = 0.25f * static_cast<float>(i);
        ints[i] = i % 7 - 3;
        doubles[i] = 0.5 * static_cast<double>(i % 9) - 1.0;
    }
    WriteArrayField(codec, "Bools", &FbxFileCodec::WriteBoolArray, 5, bools);
    WriteArrayField(codec, "Chars", &FbxFileCodec::WriteCharArray, 12, chars);
    WriteArrayField(codec, "Shorts", &FbxFileCodec::WriteShortArray, 12, shorts);
    WriteArrayField(codec, "Longs", &FbxFileCodec::WriteInt64Array, 12, longs);
    WriteArrayField(codec, "Floats", &FbxFileCodec::WriteFloatArray, 24, floats);

    codec.WriteObjectHeader("Geometry", "Geometry::Mesh", "Mesh");
    codec.WriteIntField("Version", 232 + section);
    WriteArrayField(codec, "Vertices", &FbxFileCodec::WriteDoubleArray, mesh, doubles);
    WriteArrayField(codec, "PolygonVertexIndex", &FbxFileCodec::WriteIntArray, mesh, ints);
    codec.BeginWriteField("Layer");
    codec.WriteIntValue(0);
    codec.BeginWriteBlock();
    codec.WriteStringField("MappingInformationType", "ByPolygonVertex");
    codec.BeginWriteField("Empty");
    codec.BeginWriteBlock();
    codec.EndWriteBlockAndField();
    codec.EndWriteBlockAndField();
    codec.EndWriteBlockAndField();
    codec.WriteIntField("Geometry", 2);
}

bool WriteSeed(const Seed& seed, const std::string& folder) {
    rezida::FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    codec.SetWriteBigEndian(seed.big_endian);
    codec.SetCompressArrays(seed.zlib);
    codec.SetCompressMinSize(16);
    // A fixed creation time keeps the seeds the same from run to run (only
    // the key block of an enciphered file is drawn anew).
    codec.ParseCreationTime("2014-04-08 10:20:30:123");
    rezida::FbxFileHeaderRecord header;
    header.fbx_version = seed.version;
    const std::string path = folder + "/" + seed.name + ".fbx";
    bool ok = codec.CreatePathForWrite(path.c_str(), nullptr, seed.binary, seed.encrypted, &header);
    if (ok && seed.password) ok = codec.WritePasswordRecord("secret");
    if (ok) WriteContent(codec, 0, seed.zlib);
    if (ok && seed.two_sections) {
        codec.CloseSection();
        ok = codec.BeginWriteSection(false);
        if (ok) WriteContent(codec, 1, seed.zlib);
    }
    ok = codec.Close() && ok;
    if (!ok) std::fprintf(stderr, "%s: %s\n", seed.name, status.Message());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    for (const Seed& seed : kSeeds) {
        if (!WriteSeed(seed, argv[1])) {
            std::fprintf(stderr, "could not write the seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
