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

// The polygon as one polygon, or its corners as the triangles (0, i, i + 1).
std::string PolygonFile(PolygonShape shape, int n, bool asTriangles) {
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
    for (const auto& c : corners) points.insert(points.end(), {c.x, c.y, 0.0});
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
    ModelSpec model;
    model.AddNode(10, "Polygon", "Mesh", 0);
    model.AddMesh(100, 10, points, rezida::testing::PolygonIndices(polygons),
                  {rezida::testing::NormalElement("ByPolygonVertex", normals),
                   rezida::testing::UVElement("ByPolygonVertex", uvs),
                   rezida::testing::OneMaterialElement()});
    model.AddMaterial(200, "Plain", 10);
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), "rezida_polygon_");
    if (!rezida::testing::WriteFbx(path, model.File())) std::abort();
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

void BM_HostilePolygon(benchmark::State& state, PolygonShape shape) {
    const int n = static_cast<int>(state.range(0));
    const std::string polygon = PolygonFile(shape, n, false);
    const std::string triangles = PolygonFile(shape, n, true);
    const std::string smallest = PolygonFile(shape, kSmallest, false);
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
    return true;
}();

}  // namespace
