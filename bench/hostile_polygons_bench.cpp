// One polygon of each shape shaped against the triangulator (a convex one
// on a parabola, on a circle and on an exponential spiral, a comb of deep
// narrow teeth, a square of long collinear runs, a star) at 12,500, 50,000
// and 200,000 corners, with a normal and a UV per polygon vertex, loaded
// through rezidaInitialize, which cuts it. Counters: the processor seconds
// of the load ("s") and the most memory the library held at once through
// its memory hooks ("peak_MiB"); the same corners loaded as a fan of
// triangles, which needs no cut, timed in the same run ("triangles_s",
// "vs_triangles"); and the time per corner against the shape's polygon of
// 12,500 corners loaded in the same run ("per_corner_vs_smallest": near 1
// while the cut stays linear).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_polygons.h"
#include "model_files.h"
#include "peak_memory.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

using rezida::testing::ModelSpec;
using rezida::testing::PolygonShape;

enum class Format { kBinary, kAscii, kFbx6, kFbx5 };

const char* FormatName(Format format) {
    switch (format) {
        case Format::kBinary: return "binary";
        case Format::kAscii: return "ascii";
        case Format::kFbx6: return "fbx6";
        case Format::kFbx5: return "fbx5";
    }
    return "";
}

void AppendListed(std::string& text, double value) {
    if (!text.empty()) text += ',';
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    text += number;
}

// One FBX 6 model (or FBX 5 with `version` 5800) holding a mesh of the
// points and polygons given.
std::string OlderMeshText(int version, const std::vector<double>& points,
                          const std::vector<std::vector<int>>& polygons) {
    std::string vertices, corners;
    for (const double value : points) AppendListed(vertices, value);
    for (const std::vector<int>& polygon : polygons) {
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            AppendListed(corners, k + 1 == polygon.size() ? -1 - polygon[k] : polygon[k]);
        }
    }
    const std::string v = std::to_string(version);
    const std::string mesh = "\t\tVertices: " + vertices +
                             "\n\t\tPolygonVertexIndex: " + corners + "\n";
    std::string text = "; FBX " + v.substr(0, 1) + "." + v.substr(1, 1) +
                       ".0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
                       "\tFBXVersion: " + v + "\n}\n";
    if (version < 6000) return text + "Model: \"Model::Polygon\" {\n" + mesh + "}\n";
    return text +
           "Definitions:  {\n\tVersion: 100\n\tCount: 1\n"
           "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
           "Objects:  {\n\tModel: \"Model::Polygon\", \"Mesh\" {\n" + mesh + "\t}\n}\n"
           "Connections:  {\n\tConnect: \"OO\", \"Model::Polygon\", \"Model::Scene\"\n}\n";
}

// The polygon as one polygon, or its corners as the triangles (0, i, i + 1).
std::string PolygonFile(PolygonShape shape, int n, bool asTriangles,
                        Format format = Format::kBinary) {
    const std::vector<rezida::testing::PolygonCorner> corners =
        rezida::testing::HostilePolygon(shape, n);
    const int count = static_cast<int>(corners.size());
    double low = 0, high = 0;
    for (const auto& c : corners) {
        low = std::min({low, c.x, c.y});
        high = std::max({high, c.x, c.y});
    }
    const double scale = high > low ? 1.0 / (high - low) : 1.0;
    std::vector<double> points, normals, uvs;
    for (int i = 0; i < count; ++i) {
        const rezida::testing::PolygonPoint3 p =
            rezida::testing::PlaceCorner(shape, corners[static_cast<std::size_t>(i)], i);
        points.insert(points.end(), {p.x, p.y, p.z});
    }
    std::vector<std::vector<int>> polygons;
    if (asTriangles) {
        for (int i = 1; i + 1 < count; ++i) polygons.push_back({0, i, i + 1});
    } else {
        std::vector<int> polygon(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) polygon[static_cast<std::size_t>(i)] = i;
        polygons.push_back(std::move(polygon));
    }
    for (const std::vector<int>& polygon : polygons) {
        for (const int i : polygon) {
            const auto& c = corners[static_cast<std::size_t>(i)];
            normals.insert(normals.end(), {0.0, 0.0, 1.0});
            uvs.insert(uvs.end(), {(c.x - low) * scale, (c.y - low) * scale});
        }
    }
    if (format == Format::kFbx6 || format == Format::kFbx5) {
        return rezida::bench::WriteTemporaryFile(
            OlderMeshText(format == Format::kFbx6 ? 6100 : 5800, points, polygons),
            "rezida_polygon_");
    }
    ModelSpec model;
    model.AddNode(10, "Polygon", "Mesh", 0);
    model.AddMesh(100, 10, points, rezida::testing::PolygonIndices(polygons),
                  {rezida::testing::NormalElement("ByPolygonVertex", normals),
                   rezida::testing::UVElement("ByPolygonVertex", uvs),
                   rezida::testing::OneMaterialElement()});
    model.AddMaterial(200, "Plain", 10);
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), "rezida_polygon_");
    if (!rezida::testing::WriteFbx(path, model.File(format == Format::kBinary))) std::abort();
    return path;
}

struct Measure {
    double seconds = 0.0;
    double peakMiB = 0.0;
    std::int32_t code = 0;
};

// The best of `runs` loads and releases, in processor time, with the
// largest peak; a load of more than kLongLoad seconds (a cut that is
// quadratic) is not repeated.
constexpr double kLongLoad = 10.0;

Measure LoadMeasured(const std::string& path, int runs) {
    rezida::bench::PeakHooks::Install();
    Measure best;
    for (int run = 0; run < runs && !(run > 0 && best.seconds > kLongLoad); ++run) {
        rezida::bench::PeakHooks::ResetPeak();
        const std::clock_t start = std::clock();
        RezidaModel* model = nullptr;
        const std::int32_t code = rezidaInitialize(path.c_str(), &model);
        rezidaFinalize(model);
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (run == 0 || seconds < best.seconds) best.seconds = seconds;
        best.peakMiB = std::max(best.peakMiB, rezida::bench::PeakHooks::PeakMiB());
        best.code = code;
    }
    return best;
}

constexpr int kSmallest = 12500;

void BM_HostilePolygon(benchmark::State& state, PolygonShape shape,
                       Format format = Format::kBinary) {
    const int n = static_cast<int>(state.range(0));
    const std::string polygon = PolygonFile(shape, n, false, format);
    const std::string triangles = PolygonFile(shape, n, true, format);
    const std::string smallest = PolygonFile(shape, kSmallest, false, format);
    // The first load of a process grows its heap: one before the measured.
    (void)LoadMeasured(triangles, 1);
    Measure cut;
    for (auto _ : state) cut = LoadMeasured(polygon, 2);
    const Measure plain = LoadMeasured(triangles, 2);
    const Measure small = LoadMeasured(smallest, 3);
    state.counters["s"] = cut.seconds;
    state.counters["peak_MiB"] = cut.peakMiB;
    state.counters["triangles_s"] = plain.seconds;
    state.counters["triangles_peak_MiB"] = plain.peakMiB;
    state.counters["vs_triangles"] = cut.seconds / plain.seconds;
    state.counters["per_corner_vs_smallest"] =
        (cut.seconds / n) / (small.seconds / static_cast<double>(kSmallest));
    state.counters["code"] = cut.code;
    for (const std::string& path : {polygon, triangles, smallest}) std::filesystem::remove(path);
}

const bool kRegistered = [] {
    for (const PolygonShape shape : rezida::testing::kPolygonShapes) {
        benchmark::RegisterBenchmark(
            (std::string("BM_HostilePolygon/") + rezida::testing::PolygonShapeName(shape)).c_str(),
            [shape](benchmark::State& state) { BM_HostilePolygon(state, shape); })
            ->Arg(12500)
            ->Arg(50000)
            ->Arg(200000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const PolygonShape shape : rezida::testing::kAnyPolygonShapes) {
        benchmark::RegisterBenchmark(
            (std::string("BM_HostilePolygon/") + rezida::testing::PolygonShapeName(shape)).c_str(),
            [shape](benchmark::State& state) { BM_HostilePolygon(state, shape); })
            ->Arg(kSmallest)
            ->Arg(200000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const Format format : {Format::kAscii, Format::kFbx6, Format::kFbx5}) {
        benchmark::RegisterBenchmark(
            (std::string("BM_HostilePolygon/random_points_") + FormatName(format)).c_str(),
            [format](benchmark::State& state) {
                BM_HostilePolygon(state, PolygonShape::kRandomPoints, format);
            })
            ->Arg(kSmallest)
            ->Arg(200000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
