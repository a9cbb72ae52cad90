// rezidaInitialize on a grid of about a million triangles, against two
// measures of the same run: the scene import alone, and the floor, the file
// read into memory and every one of its arrays inflated with zlib. The file
// is written by the project's own writer when the program starts, as the big
// grid of a modelling program: 709 x 709 points in 708 x 708 quads, normals
// (with their w) by polygon vertex, UVs by point, every array compressed, and
// a CGFX material whose diffuse texture is bound, so that the load builds
// the whole record. Counters: "vs_floor" is rezidaInitialize's time as a
// multiple of the floor's, "import_vs_floor" the import's alone,
// "peak_rss_mib" the process's peak resident memory over the loads, and
// "floor_touch_mib", "import_touch_mib" and "initialize_touch_mib" the
// memory one floor run, one import and one load touch for the first time (where page faults are dear, as on a
// virtual machine, they weigh on both times).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "model_files.h"
#include "object/objects/object_manager.h"
#include "peak_memory.h"
#include "rezida.h"
#include "scene/documents/scene.h"

namespace {

namespace t = rezida::testing;

constexpr int kSide = 709;
constexpr int kQuads = (kSide - 1) * (kSide - 1);

struct GeneratedFile {
    std::string path;

    GeneratedFile() {
        std::vector<double> points, uvs, normals;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                points.insert(points.end(), {x * 0.1412 - 50, y * 0.1412 - 50,
                                             std::sin(x * 0.05) * std::cos(y * 0.03)});
                uvs.insert(uvs.end(), {x / double(kSide - 1), y / double(kSide - 1)});
            }
        }
        std::vector<std::int32_t> polygons;
        for (int y = 0; y + 1 < kSide; ++y) {
            for (int x = 0; x + 1 < kSide; ++x) {
                const int a = y * kSide + x;
                polygons.insert(polygons.end(), {a, a + 1, a + kSide + 1, -(a + kSide) - 1});
                for (int k = 0; k < 4; ++k) {
                    const double angle = (a + k) * 0.001;
                    normals.insert(normals.end(), {std::sin(angle) * 0.3, std::cos(angle) * 0.3, 0.95});
                }
            }
        }
        t::ModelSpec model;
        model.AddNode(10, "BigGrid", "Mesh", 0);
        model.AddMesh(100, 10, std::move(points), std::move(polygons),
                      {t::NormalElement("ByPolygonVertex", std::move(normals)),
                       t::UVElement("ByVertice", std::move(uvs)), t::OneMaterialElement()});
        model.AddMaterial(200, "Ground", 10, {{"Maya|DiffuseTexture", "C:/art/ground.png"}});
        t::FileDescription fileDesc = model.File();
        fileDesc.compressArrays = true;
        path = (std::filesystem::temp_directory_path() /
                ("rezida-api-bench-" + std::to_string(std::random_device{}()) + ".fbx"))
                   .string();
        std::string message;
        if (!t::WriteFbx(path, fileDesc, &message)) {
            std::fprintf(stderr, "cannot write the grid: %s\n", message.c_str());
            std::abort();
        }
    }
    ~GeneratedFile() { std::filesystem::remove(path); }
};

const GeneratedFile& File() {
    static const GeneratedFile file;
    return file;
}

// The floor: the file read whole, its records walked (binary FBX 7.4: 32-bit
// record headers) and every compressed array inflated into a buffer of its
// own. Returns the number of array elements.
std::int64_t ReadAndInflate(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) std::abort();
    std::vector<unsigned char> bytes(std::filesystem::file_size(path));
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    const auto u32 = [&bytes](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    z_stream stream{};
    inflateInit(&stream);
    std::int64_t elements = 0;
    std::vector<std::size_t> ends;
    std::size_t at = 27;
    while (at + 13 <= bytes.size()) {
        while (!ends.empty() && at >= ends.back()) ends.pop_back();
        const std::uint32_t end = u32(at), properties = u32(at + 4);
        if (end == 0) {
            // A null record closes a block; at the top it ends the records.
            if (ends.empty()) break;
            at += 13;
            continue;
        }
        std::size_t p = at + 13 + bytes[at + 12];
        for (std::uint32_t i = 0; i < properties; ++i) {
            const unsigned char type = bytes[p++];
            switch (type) {
                case 'Y': p += 2; break;
                case 'C': p += 1; break;
                case 'I': case 'F': p += 4; break;
                case 'D': case 'L': p += 8; break;
                case 'S': case 'R': p += 4 + u32(p); break;
                default: {
                    const std::uint32_t count = u32(p), encoding = u32(p + 4), length = u32(p + 8);
                    p += 12;
                    const std::size_t width = type == 'd' || type == 'l' ? 8 : type == 'b' ? 1 : 4;
                    if (encoding == 1) {
                        std::vector<unsigned char> out(count * width);
                        inflateReset(&stream);
                        stream.next_in = bytes.data() + p;
                        stream.avail_in = length;
                        stream.next_out = out.data();
                        stream.avail_out = static_cast<uInt>(out.size());
                        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
                        benchmark::DoNotOptimize(out.data());
                    }
                    elements += count;
                    p += length;
                }
            }
        }
        // Into the record's block, when it has one; else on to the next.
        ends.push_back(end);
        at = p;
        if (at >= end) {
            ends.pop_back();
            at = end;
        }
    }
    inflateEnd(&stream);
    return elements;
}

// The scene import alone, as the load makes it; the nodes of the scene.
int ImportOnly(const std::string& path) {
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    manager->AssignIOSettings(rezida::FbxIOSettings::Create(manager, "IOSRoot"));
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "originalScene");
    if (!importer->Initialize(path.c_str(), -1, manager->IOSettingsPointer()) ||
        !importer->Import(scene, false)) {
        std::abort();
    }
    const int nodes = scene->NodeCount();
    importer->Dispose();
    manager->Dispose();
    return nodes;
}

// A full load; the triangles of its mesh record.
int Initialize(const std::string& path) {
    RezidaModel* model = nullptr;
    if (rezidaInitialize(path.c_str(), &model) != 0) std::abort();
    RezidaMesh mesh{};
    if (rezidaGetMesh(model, 0, &mesh) != 0) std::abort();
    const int triangles = mesh.indices.count / 3;
    rezidaFinalize(model);
    return triangles;
}

// The best time of three runs, and the fewest MiB first touched by one.
template <typename Work>
double BestOfThree(Work work, double* touchedMiB) {
    double best = 1e30;
    *touchedMiB = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double touchedBefore = rezida::bench::FirstTouchMiB();
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        benchmark::DoNotOptimize(work());
        best = std::min(best, std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
        *touchedMiB = std::min(*touchedMiB, rezida::bench::FirstTouchMiB() - touchedBefore);
    }
    return best;
}

void BM_RezidaInitialize(benchmark::State& state) {
    const GeneratedFile& file = File();
    if (Initialize(file.path) != 2 * kQuads) {
        state.SkipWithError("the load lost triangles");
        return;
    }
    const double floor = rezida::bench::FloorSeconds([&] { benchmark::DoNotOptimize(ReadAndInflate(file.path)); });
    double floorTouched = 0, importTouched = 0;
    (void)BestOfThree([&] { return ReadAndInflate(file.path); }, &floorTouched);
    const double import = BestOfThree([&] { return ImportOnly(file.path); }, &importTouched);
    double best = 1e30;
    double initializeTouched = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const double touchedBefore = rezida::bench::FirstTouchMiB();
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        benchmark::DoNotOptimize(Initialize(file.path));
        best = std::min(best, std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
        initializeTouched = std::min(initializeTouched, rezida::bench::FirstTouchMiB() - touchedBefore);
    }
    state.counters["floor_ms"] = floor * 1000.0;
    state.counters["import_ms"] = import * 1000.0;
    state.counters["initialize_ms"] = best * 1000.0;
    state.counters["vs_floor"] = best / floor;
    state.counters["import_vs_floor"] = import / floor;
    state.counters["floor_touch_mib"] = floorTouched;
    state.counters["import_touch_mib"] = importTouched;
    state.counters["initialize_touch_mib"] = initializeTouched;
    state.counters["peak_rss_mib"] = rezida::bench::PeakResidentMiB();
}
BENCHMARK(BM_RezidaInitialize)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
