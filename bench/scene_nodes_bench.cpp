// The cost of large and deep scenes: creating N nodes in a scene and
// disposing of it, and importing an FBX 5, 6 or 7 file whose N models form
// one chain against the same models side by side (then disposing of the
// scene). Both must grow in step
// with N: a step that walks a list per node (a member leaving the front of
// the scene's list, an object searched for in the manager, a store searched
// for in its class template) shows as a per-node time rising with N.
// Counters: "us_per_node" is the time of one run over N; "peak_rss_mib" the
// process's peak resident memory over the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "chain_file.h"
#include "codec_walk.h"
#include "fbx5_6/older_layout_records.h"
#include "fbx7/bind_libraries.h"
#include "fbx7/file_description.h"
#include "fileio/import/importer.h"
#include "object/objects/object_manager.h"
#include "peak_memory.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace {

using rezida::bench::ChainFile;
using rezida::bench::ModelName;

void Report(benchmark::State& state, double best, int count) {
    state.counters["us_per_node"] = best * 1e6 / static_cast<double>(count);
    state.counters["peak_rss_mib"] = rezida::bench::PeakResidentMiB();
}

// Nodes made in a scene (each a member of it), then the scene disposed of.
void BM_CreateAndDisposeNodes(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int count = static_cast<int>(state.range(0));
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    double best = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
        for (int i = 0; i < count; ++i) {
            if (rezida::FbxNode::CreateIn(scene, ModelName(i).c_str()) == nullptr) std::abort();
        }
        scene->Dispose();
        best = std::min(best,
                        std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    }
    manager->Dispose();
    Report(state, best, count);
}
BENCHMARK(BM_CreateAndDisposeNodes)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The time of one import of the file (then the scene's disposal), best
// of the runs; -1 when the scene came back with other parenting than the
// file's.
double ImportOnce(const ChainFile& file, int count, bool deep) {
    const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
    if (!importer->Initialize(file.path.c_str(), -1, nullptr) || !importer->Import(scene)) {
        std::abort();
    }
    int depth = 0;
    for (const rezida::FbxNode* node = scene->RootNode(); node->DirectChildCount() == 1;
         node = node->ChildAt(0)) {
        ++depth;
    }
    const bool right = deep ? depth == count
                            : scene->RootNode()->DirectChildCount() == count;
    scene->Dispose();
    importer->Dispose();
    manager->Dispose();
    if (!right) return -1;
    return std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
}

// A chain N models deep against the same N models side by side under the
// root, both imported in the same run: "deep_over_flat" stays near 1 when
// a link's cycle check costs no walk of the chain. Arguments: the FBX
// version (5, 6, 7) and N.
void BM_ImportDeepChain(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int version = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const ChainFile deepFile(version, count, true);
    const ChainFile flatFile(version, count, false);
    double deep = 1e30;
    double flat = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const double deepTime = ImportOnce(deepFile, count, true);
        const double flatTime = ImportOnce(flatFile, count, false);
        if (deepTime < 0 || flatTime < 0) {
            state.SkipWithError("the scene came back with other parenting");
            return;
        }
        deep = std::min(deep, deepTime);
        flat = std::min(flat, flatTime);
    }
    Report(state, deep, count);
    state.counters["flat_ms"] = flat * 1e3;
    state.counters["deep_ms"] = deep * 1e3;
    state.counters["deep_over_flat"] = deep / flat;
}
// Seconds of processor time since the start of the process: on a shared
// machine the process's own time varies far less than the time that passes.
double ProcessorNow() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A flat FBX 7 scene of N plain models under the root, imported with a
// manager of its own and disposed of, against the floor of the same run:
// the codec's walk of the same file. "us_per_node" is the import's time
// over N and "cpu_us_per_node" its processor time, "kib_per_node" the peak
// resident memory it added over N; "vs_walk" and "cpu_vs_walk" the ratios
// to the walk's time and processor time.
void BM_ImportFlatScene(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int count = static_cast<int>(state.range(0));
    const ChainFile file(7, count, false);
    double best = 1e30;
    double bestProcessor = 1e30;
    double added = 0;
    for (auto _ : state) {
        rezida::bench::ResetPeakResident();
        const double before = rezida::bench::ResidentMiB();
        const double processorStart = ProcessorNow();
        const double seconds = ImportOnce(file, count, false);
        const double processor = ProcessorNow() - processorStart;
        if (seconds < 0) {
            state.SkipWithError("the scene came back with other parenting");
            return;
        }
        best = std::min(best, seconds);
        bestProcessor = std::min(bestProcessor, processor);
        added = std::max(added, rezida::bench::PeakResidentMiB() - before);
    }
    const auto walkFile = [&] {
        if (rezida::bench::WalkWholeFile(file.path.c_str(), true) < 0) std::abort();
    };
    const double walk = rezida::bench::FloorSeconds(walkFile);
    double walkProcessor = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double start = ProcessorNow();
        walkFile();
        walkProcessor = std::min(walkProcessor, ProcessorNow() - start);
    }
    Report(state, best, count);
    state.counters["import_ms"] = best * 1e3;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["vs_walk"] = best / walk;
    state.counters["cpu_import_ms"] = bestProcessor * 1e3;
    state.counters["cpu_us_per_node"] = bestProcessor * 1e6 / count;
    state.counters["cpu_vs_walk"] = bestProcessor / walkProcessor;
    state.counters["added_mib"] = added;
    state.counters["kib_per_node"] = added * 1024.0 / count;
}
BENCHMARK(BM_ImportFlatScene)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(BM_ImportDeepChain)
    ->ArgsProduct({{5, 6, 7}, {5000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
