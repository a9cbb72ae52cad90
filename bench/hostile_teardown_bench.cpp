// Files of many small meshes, whose cost lies in taking the scene down
// again, through rezidaInitialize and rezidaFinalize: N models under the
// root, each with a one-triangle mesh and all sharing one material (the
// model loads), and N models each with an empty mesh geometry and no
// material (the load is refused, and the scene taken down inside it).
// Counters: the wall seconds of load and finalize ("s") and of the finalize
// alone ("finalize_s"), the status of the load, and the time per model
// against the same shape at 12,500 models timed in the same run
// ("per_model_vs_12500": near 1 while taking the scene down stays linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_floor.h"
#include "model_files.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

using namespace rezida::testing;

constexpr int kSmallest = 12500;

// Ids: model i at 1,000,000 + i, its geometry at 2,000,000 + i; the shared
// material at 10 and what it brings after it.
std::string MeshesFile(int count, bool withTriangles) {
    ModelSpec model;
    for (int i = 0; i < count; ++i) {
        const std::int64_t node = 1000000 + i;
        const std::int64_t geometry = 2000000 + i;
        model.AddNode(node, "M" + std::to_string(i), "Mesh", 0);
        if (withTriangles) {
            model.AddMesh(geometry, node, {0, 0, 0, 1, 0, 0, 0, 1, 0}, PolygonIndices({{0, 1, 2}}),
                          {NormalElement("ByVertice", {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                           UVElement("ByVertice", {0, 0, 1, 0, 0, 1}), OneMaterialElement()});
        } else {
            model.objects.push_back(
                Object("Geometry", geometry, "Geometry::" + std::to_string(i), "Mesh", {}));
            model.Connect(geometry, node);
        }
    }
    if (withTriangles) {
        model.AddMaterial(10, "Shared", 1000000);
        for (int i = 1; i < count; ++i) model.Connect(10, 1000000 + i);
    }
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), "rezida_meshes_");
    if (!WriteFbx(path, model.File())) std::abort();
    return path;
}

struct Run {
    double seconds = 0.0;
    double finalizeSeconds = 0.0;
    std::int32_t code = 0;
};

Run LoadAndFinalize(const std::string& path) {
    using Clock = rezida::bench::Clock;
    const auto start = Clock::now();
    RezidaModel* model = nullptr;
    Run run;
    run.code = rezidaInitialize(path.c_str(), &model);
    const auto loaded = Clock::now();
    rezidaFinalize(model);
    const auto end = Clock::now();
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.finalizeSeconds = std::chrono::duration<double>(end - loaded).count();
    return run;
}

// The best of the iterations at state.range(0) models, against the best of
// three runs at 12,500 models.
void PerModelAgainstSmallest(benchmark::State& state, bool withTriangles) {
    const int count = static_cast<int>(state.range(0));
    const std::string large = MeshesFile(count, withTriangles);
    const std::string small = MeshesFile(kSmallest, withTriangles);
    (void)LoadAndFinalize(small);  // the first load grows the heap
    Run best;
    for (auto _ : state) {
        const Run run = LoadAndFinalize(large);
        if (best.seconds == 0.0 || run.seconds < best.seconds) best = run;
    }
    Run floor;
    for (int round = 0; round < 3; ++round) {
        const Run run = LoadAndFinalize(small);
        if (floor.seconds == 0.0 || run.seconds < floor.seconds) floor = run;
    }
    state.counters["s"] = best.seconds;
    state.counters["finalize_s"] = best.finalizeSeconds;
    state.counters["code"] = best.code;
    state.counters["smallest_s"] = floor.seconds;
    state.counters["per_model_vs_12500"] =
        (best.seconds / count) / (floor.seconds / kSmallest);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(large)) / 1e6;
    std::filesystem::remove(large);
    std::filesystem::remove(small);
}

void BM_OneTriangleMeshes(benchmark::State& state) { PerModelAgainstSmallest(state, true); }
BENCHMARK(BM_OneTriangleMeshes)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_EmptyMeshGeometries(benchmark::State& state) { PerModelAgainstSmallest(state, false); }
BENCHMARK(BM_EmptyMeshGeometries)
    ->Arg(12500)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
