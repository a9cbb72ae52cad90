// Compressed arrays that inflate to far more than their file holds, through
// rezidaInitialize and rezidaFinalize: a 1 MB file whose points inflate to
// just under the per-array limit (1 GiB), and a 1.7 MB file of 48 meshes
// whose points inflate to 32 MiB each, without polygons or with a triangle
// each. Each load runs in a child process of
// its own, so that its peak memory is its own: the processor and wall
// seconds of the load, the most memory the library held at once through its
// memory hooks ("peak_MiB") and the growth of the child's peak resident
// memory over what it held before the load ("peak_resident_MiB"); beside
// them the same for a grid model of about the same file size, loaded the
// same way in the same run ("ordinary_").
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench_floor.h"
#include "hostile_arrays.h"
#include "hostile_models.h"
#include "peak_memory.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

struct ChildMeasure {
    double cpuSeconds = -1.0;
    double wallSeconds = -1.0;
    double peakMiB = -1.0;
    double peakResidentMiB = -1.0;
    std::int32_t code = 0;
    std::int32_t meshes = 0;
    std::int64_t vertices = 0;
};

// One load and release of the file in a child process.
ChildMeasure LoadInChild(const std::string& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        close(pipeEnds[0]);
        ChildMeasure measure;
        rezida::bench::PeakHooks::Install();
        rezida::bench::ResetPeakResident();
        const double residentBefore = rezida::bench::ResidentMiB();
        rezida::bench::PeakHooks::ResetPeak();
        const std::clock_t cpuStart = std::clock();
        const auto wallStart = rezida::bench::Clock::now();
        RezidaModel* model = nullptr;
        measure.code = rezidaInitialize(path.c_str(), &model);
        measure.meshes = model != nullptr ? rezidaGetMeshCount(model) : 0;
        for (std::int32_t i = 0; i < measure.meshes; ++i) {
            RezidaMesh mesh{};
            if (rezidaGetMesh(model, i, &mesh) == 0) measure.vertices += mesh.vertices.count;
        }
        rezidaFinalize(model);
        measure.wallSeconds =
            std::chrono::duration<double>(rezida::bench::Clock::now() - wallStart).count();
        measure.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        measure.peakMiB = rezida::bench::PeakHooks::PeakMiB();
        measure.peakResidentMiB = rezida::bench::PeakResidentMiB() - residentBefore;
        const bool sent =
            write(pipeEnds[1], &measure, sizeof measure) == static_cast<ssize_t>(sizeof measure);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    ChildMeasure measure;
    if (read(pipeEnds[0], &measure, sizeof measure) != static_cast<ssize_t>(sizeof measure)) {
        measure = ChildMeasure{};
    }
    close(pipeEnds[0]);
    int status = 0;
    (void)waitpid(child, &status, 0);
    return measure;
}

std::string BombFile(int meshes, std::uint32_t points, bool triangle) {
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), "rezida_bomb_");
    if (!rezida::testing::WritePointBombs(path, meshes, points, 0, triangle)) std::abort();
    return path;
}

// A grid model of about `bytes` bytes (about 90 per quad).
std::string OrdinaryFile(std::uintmax_t bytes) {
    const int quads = static_cast<int>(std::max<std::uintmax_t>(1, bytes / 90));
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), "rezida_grid_");
    if (!rezida::testing::WriteFbx(path, rezida::testing::GridModel(quads).File())) std::abort();
    return path;
}

void Report(benchmark::State& state, const char* prefix, const ChildMeasure& measure) {
    const std::string p(prefix);
    state.counters[p + "s"] = measure.cpuSeconds;
    state.counters[p + "wall_s"] = measure.wallSeconds;
    state.counters[p + "peak_MiB"] = measure.peakMiB;
    state.counters[p + "peak_resident_MiB"] = measure.peakResidentMiB;
    state.counters[p + "code"] = measure.code;
    state.counters[p + "meshes"] = measure.meshes;
    state.counters[p + "vertices"] = static_cast<double>(measure.vertices);
}

// range(0) meshes of range(1) points each, with a triangle on the first
// three when range(2) is 1 (a record of three corners is then made from
// each mesh's points), else without polygons.
void BM_CompressedPoints(benchmark::State& state) {
    const std::string bomb =
        BombFile(static_cast<int>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                 state.range(2) != 0);
    const std::uintmax_t bytes = std::filesystem::file_size(bomb);
    const std::string ordinary = OrdinaryFile(bytes);
    ChildMeasure hostile;
    for (auto _ : state) hostile = LoadInChild(bomb);
    Report(state, "", hostile);
    Report(state, "ordinary_", LoadInChild(ordinary));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["ordinary_file_MB"] =
        static_cast<double>(std::filesystem::file_size(ordinary)) / 1e6;
    std::error_code ignored;
    std::filesystem::remove(bomb, ignored);
    std::filesystem::remove(ordinary, ignored);
}
// Just under 1 GiB of doubles in one array; 48 arrays of just under 32 MiB.
BENCHMARK(BM_CompressedPoints)
    ->ArgNames({"meshes", "points", "triangle"})
    ->Args({1, ((std::int64_t{1} << 30) - 1) / 24, 0})
    ->Args({48, (std::int64_t{32} << 20) / 24, 0})
    ->Args({48, (std::int64_t{32} << 20) / 24, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
