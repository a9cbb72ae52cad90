// Reading a large binary FBX file through the codec, against the floor of
// the same run: reading the file and inflating its arrays with zlib alone.
// The file (tens of MB, meshes with compressed arrays, property records and
// connections) is generated into a temporary folder when the program starts.
// The "vs_floor" counter is the codec's time as a multiple of the floor.
// Beside it, the codec's own inflater on one array of coordinates and one of
// quad indices, against zlib's inflate on the same stream ("vs_zlib").
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec_walk.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/whole_inflate.h"
#include "foundation/containers/result.h"
#include "temporary_file.h"

namespace {

using rezida::testing::Bytes;
using rezida::testing::FileBuilder;
using rezida::testing::Node;
using rezida::testing::Props;
using rezida::testing::Section;

constexpr int kMeshes = 90;
// A target, not the exact count: MeshNode takes the whole part of its square root, 109, so a mesh
// gets 109 x 109 = 11881 vertices and 108 x 108 = 11664 quads.
constexpr int kVertices = 12000;

// A mesh as a modelling program writes it: positions on a wavy surface,
// quads indexing them, normals and UVs by polygon vertex.
Node MeshNode(FileBuilder& builder, int mesh) {
    std::vector<double> positions, normals, uvs;
    std::vector<std::int32_t> polygons, uv_index;
    const int side = static_cast<int>(std::sqrt(kVertices));
    for (int v = 0; v < side * side; ++v) {
        // Both operations are on integers, so y is the whole row number: vertex 110 on a side of
        // 109 is x = 1, y = 1.
        const double x = v % side, y = v / side;
        positions.insert(positions.end(), {x * 0.5, y * 0.5, std::sin(x * 0.1 + mesh) * std::cos(y * 0.07)});
        uvs.insert(uvs.end(), {x / side, y / side});
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x;
            // The last corner is stored as -(index) - 1, which marks the end of the polygon. With
            // side 109 the first quad is 0, 1, 110, -110, and -110 stands for vertex 109. UVIndex
            // below keeps the plain 109, since it has no polygon ends to mark.
            polygons.insert(polygons.end(), {a, a + 1, a + side + 1, -(a + side) - 1});
            uv_index.insert(uv_index.end(), {a, a + 1, a + side + 1, a + side});
            for (int k = 0; k < 4; ++k) {
                const double angle = (a + k) * 0.001;
                normals.insert(normals.end(), {std::sin(angle) * 0.1, std::cos(angle) * 0.1, 0.99});
            }
        }
    }
    // Each node gets props of its own from the builder. ReadAndInflate takes each array the
    // builder records for a zlib stream without looking at its encoding, so arrays added here have
    // to be written compressed.
    auto field = [&](const char* name) { return Node{name, builder.NewProps(), {}}; };
    Node vertices = field("Vertices");
    vertices.props.Array<double>('d', positions, true);
    Node indices = field("PolygonVertexIndex");
    indices.props.Array<std::int32_t>('i', polygons, true);
    Node normal_values = field("Normals");
    normal_values.props.Array<double>('d', normals, true);
    Node normal_layer = field("LayerElementNormal");
    normal_layer.props.I(0);
    Node mapping = field("MappingInformationType");
    mapping.props.S("ByPolygonVertex");
    // The list takes copies, so a node must be filled before it is listed; the same mapping node
    // can therefore go into the UV layer as well.
    normal_layer.children = {mapping, normal_values};
    Node uv_values = field("UV");
    uv_values.props.Array<double>('d', uvs, true);
    Node uv_indices = field("UVIndex");
    uv_indices.props.Array<std::int32_t>('i', uv_index, true);
    Node uv_layer = field("LayerElementUV");
    uv_layer.props.I(0);
    uv_layer.children = {mapping, uv_values, uv_indices};
    Node properties = field("Properties70");
    for (int p = 0; p < 12; ++p) {
        Node property = field("P");
        property.props.S("Property" + std::to_string(p)).S("Vector3D").S("Vector").S("A")
            .D(p * 0.5).D(1.0).D(-2.0);
        properties.children.push_back(property);
    }
    Node geometry = field("Geometry");
    // The length 10 is given because the text begins with a zero byte, at which a plain C string
    // would end: two separator bytes and the eight letters of "Geometry". The id, 1000 + mesh, is
    // the one the connection records use.
    geometry.props.L(1000 + mesh).S(std::string("mesh") + std::to_string(mesh) + std::string("\0\x01Geometry", 10)).S("Mesh");
    geometry.children = {properties, vertices, indices, normal_layer, uv_layer};
    return geometry;
}

struct GeneratedFile {
    std::string path;
    // Where the compressed data of each array lies in the file, so that the floor can go straight
    // to it without parsing records.
    std::vector<Props::ArrayData> arrays;
    std::int64_t bytes = 0;

    GeneratedFile() {
        FileBuilder builder(7400, false);
        Node objects{"Objects", builder.NewProps(), {}};
        Node connections{"Connections", builder.NewProps(), {}};
        for (int mesh = 0; mesh < kMeshes; ++mesh) {
            objects.children.push_back(MeshNode(builder, mesh));
            // 50 records for each of 90 meshes give 4500. The targets 0 to 49 are no geometry's id
            // (those run from 1000 to 1089), which does not matter here: the walk reads the
            // records and builds nothing from them.
            for (int c = 0; c < 50; ++c) {
                Node connection{"C", builder.NewProps(), {}};
                connection.props.S("OO").L(1000 + mesh).L(c);
                connections.children.push_back(connection);
            }
        }
        Section section;
        section.nodes = {objects, connections};
        const Node extension = rezida::testing::HeaderExtensionNode(builder, 7400);
        const Bytes file = builder.Build(&extension, {section}, true, rezida::testing::SectionIdentity);
        // Taken after Build, because ReadAndInflate uses the offsets as positions in the finished
        // file.
        arrays = builder.arrays;
        bytes = static_cast<std::int64_t>(file.size());
        path = rezida::bench::WriteTemporaryFile(file, "rezida-codec-bench-");
    }
    ~GeneratedFile() { std::filesystem::remove(path); }
};

const GeneratedFile& File() {
    // Made on the first call and kept until the program exits, when the destructor removes the
    // file. The benchmarks call File() ahead of their loops, so generating it is not timed.
    static const GeneratedFile file;
    return file;
}

// The floor: the whole file read into memory, then every array inflated
// into a buffer of its own.
std::int64_t ReadAndInflate(const GeneratedFile& file) {
    std::FILE* in = std::fopen(file.path.c_str(), "rb");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file.bytes));
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    z_stream stream{};
    inflateInit(&stream);
    std::int64_t elements = 0;
    for (const Props::ArrayData& array : file.arrays) {
        // An array's data follows a 13-byte header: the type code, then count, encoding and
        // compressed length at four bytes each. Only the type and count are read here; the length
        // comes from the builder's record.
        const unsigned char* header = bytes.data() + array.offset - 13;
        // MeshNode writes only 'd' and 'i' arrays. A one-byte element type would need a width of
        // its own here.
        const int width = header[0] == 'd' || header[0] == 'l' ? 8 : 4;
        // The count is little-endian: bytes 64, 182, 0, 0 give 64 + 182 * 256 = 46656, the corners
        // of 11664 quads. The top byte is made unsigned before the shift so that a value of 128 or
        // more does not run into the sign bit of an int.
        const std::uint32_t count = header[1] | header[2] << 8 | header[3] << 16 |
                                    static_cast<std::uint32_t>(header[4]) << 24;
        const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(width);
        // malloc leaves the buffer unfilled, where a vector would first zero it and add that time
        // to the floor.
        auto* out = static_cast<unsigned char*>(std::malloc(size));
        // Reset keeps the memory that inflateInit allocated, so the floor pays for that setup once
        // and not for each array.
        inflateReset(&stream);
        stream.next_in = bytes.data() + array.offset;
        stream.avail_in = static_cast<uInt>(array.length);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(size);
        // Z_STREAM_END comes only when the whole stream has been decoded and its checksum matches.
        // A stream that holds more than the header's count does not fit the output and stops the
        // program.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
        benchmark::DoNotOptimize(out[size - 1]);
        std::free(out);
        elements += count;
    }
    inflateEnd(&stream);
    return elements;
}

std::int64_t ReadThroughCodec(const GeneratedFile& file) {
    // The walk runs in FBX 7 mode and tolerates no damage, so a file that does not open or is
    // damaged gives -1 and stops the program instead of yielding a short, flattering time.
    const std::int64_t elements = rezida::bench::WalkWholeFile(file.path.c_str(), true);
    if (elements < 0) std::abort();
    return elements;
}

using Clock = std::chrono::steady_clock;

// Seconds for one run of `work`: the best of five runs.
template <typename Work>
double BestSeconds(Work work) {
    // The least time is kept because other load on the machine can only lengthen a run. `work`
    // must return a value, which is handed on so that the compiler cannot drop the work.
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(work());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void BM_ReadAndInflateFloor(benchmark::State& state) {
    const GeneratedFile& file = File();
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndInflate(file));
    // The rate counts bytes of the file as stored, compressed, not the inflated size; BM_CodecWalk
    // does the same, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ReadAndInflateFloor)->Unit(benchmark::kMillisecond);

void BM_CodecWalk(benchmark::State& state) {
    const GeneratedFile& file = File();
    // Compares the element counts of both readers before any timing, so that a ratio is reported
    // only when they covered the same number of elements.
    if (ReadThroughCodec(file) != ReadAndInflate(file)) {
        state.SkipWithError("the codec read other arrays than the floor");
        return;
    }
    const double floor = BestSeconds([&] { return ReadAndInflate(file); });
    // Timed by hand because the floor is a best time too, while the framework reports an average
    // over the iterations.
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(ReadThroughCodec(file));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["vs_floor"] = best / floor;
    state.counters["file_MB"] = static_cast<double>(file.bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_CodecWalk)->Unit(benchmark::kMillisecond);

// One array kind compressed as a writer compresses it (zlib level 6): the
// coordinates of a wavy surface, or the quad indices over its grid. The
// codec's own inflater against zlib's inflate on the same stream, each the
// best of its runs; "vs_zlib" is the codec's time as a multiple of zlib's.
struct CompressedArray {
    std::vector<unsigned char> raw;
    std::vector<unsigned char> stream;
};

CompressedArray MakeArray(bool indices) {
    // 400 x 400 points of three doubles make 3840000 bytes; 399 x 399 quads of four int32 make
    // 2547216.
    constexpr int kSide = 400;
    CompressedArray array;
    // Appends the value's bytes as they lie in memory. The width follows from the argument's type,
    // so the loops below must name int32 or double explicitly.
    const auto put = [&](const auto& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        array.raw.insert(array.raw.end(), bytes, bytes + sizeof value);
    };
    for (int y = 0; y + (indices ? 1 : 0) < kSide; ++y) {
        for (int x = 0; x + (indices ? 1 : 0) < kSide; ++x) {
            if (indices) {
                const std::int32_t a = y * kSide + x;
                for (const std::int32_t corner : {a, a + 1, a + kSide + 1, -(a + kSide) - 1}) put(corner);
            } else {
                for (const double c : {x * 0.5, y * 0.5, std::sin(x * 0.1) * std::cos(y * 0.07)}) put(c);
            }
        }
    }
    // compressBound gives the largest size the result can have; compress2 then sets length to the
    // real one, and the second resize cuts the unused tail, since the inflaters are given
    // stream.size() as the input length.
    uLongf length = compressBound(static_cast<uLong>(array.raw.size()));
    array.stream.resize(length);
    if (compress2(array.stream.data(), &length, array.raw.data(), static_cast<uLong>(array.raw.size()),
                  6) != Z_OK) {
        std::abort();
    }
    array.stream.resize(length);
    return array;
}

void BM_InflateArray(benchmark::State& state) {
    const CompressedArray array = MakeArray(state.range(0) != 0);
    // One buffer, allocated before the timing and used by both inflaters, keeps allocation out of
    // both times.
    std::vector<unsigned char> out(array.raw.size());
    z_stream stream{};
    inflateInit(&stream);
    const auto zlib = [&] {
        inflateReset(&stream);
        // zlib declares its input pointer without const by default, but inflate does not write
        // through it.
        stream.next_in = const_cast<unsigned char*>(array.stream.data());
        stream.avail_in = static_cast<uInt>(array.stream.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
        return out[out.size() - 1];
    };
    const auto own = [&] {
        if (!rezida::FbxInflateWholeStream(out.data(), out.size(), array.stream.data(),
                                           array.stream.size())) {
            std::abort();
        }
        return out[out.size() - 1];
    };
    double zlibBest = std::numeric_limits<double>::infinity();
    double ownBest = std::numeric_limits<double>::infinity();
    // One iteration holds five runs of each inflater, so the time the framework prints covers ten;
    // the comparison is in the counters.
    for (auto _ : state) {
        // Alternated, so that both see the same state of the machine.
        zlibBest = std::min(zlibBest, BestSeconds(zlib));
        ownBest = std::min(ownBest, BestSeconds(own));
    }
    inflateEnd(&stream);
    // `own` runs second in each iteration, so the buffer is compared as it stands after the
    // codec's inflater.
    if (out != array.raw) state.SkipWithError("the inflater gave other bytes");
    state.counters["vs_zlib"] = ownBest / zlibBest;
    state.counters["MB"] = static_cast<double>(array.raw.size()) / 1e6;
    state.counters["ratio"] = static_cast<double>(array.raw.size()) / static_cast<double>(array.stream.size());
    state.SetLabel(state.range(0) != 0 ? "int32 quad indices" : "double coordinates");
}
BENCHMARK(BM_InflateArray)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
