// Shapes of file whose reading cost once grew faster than the file, through
// rezidaInitialize: a block of distinct field names written in descending
// order. The floor is the same names in ascending order, timed in the same
// run; "vs_ascending" stays near 1 at every size when the cost is linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_floor.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

std::string NamesFile(int count, bool descending) {
    std::string text =
        "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
        "\tFBXVersion: 7400\n}\n";
    for (int k = 0; k < count; ++k) {
        const int i = descending ? count - 1 - k : k;
        char line[32];
        const int length = std::snprintf(line, sizeof line, "N%d: 1\n", 10000000 + i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return rezida::bench::WriteTemporaryFile(text, "rezida_names_");
}

void Load(const std::string& path) {
    RezidaModel* model = nullptr;
    // A file of names alone holds no model: only the reading is timed.
    (void)rezidaInitialize(path.c_str(), &model);
    rezidaFinalize(model);
}

void BM_DescendingFieldNames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string ascending = NamesFile(count, false);
    const std::string descending = NamesFile(count, true);
    double best = 0.0;
    for (auto _ : state) {
        const auto start = rezida::bench::Clock::now();
        Load(descending);
        const double seconds =
            std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
        if (best == 0.0 || seconds < best) best = seconds;
    }
    const double floor = rezida::bench::FloorSeconds([&] { Load(ascending); });
    state.counters["descending_ms"] = best * 1000.0;
    state.counters["ascending_ms"] = floor * 1000.0;
    state.counters["vs_ascending"] = best / floor;
    std::filesystem::remove(ascending);
    std::filesystem::remove(descending);
}
BENCHMARK(BM_DescendingFieldNames)
    ->Arg(112500)
    ->Arg(225000)
    ->Arg(450000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace


