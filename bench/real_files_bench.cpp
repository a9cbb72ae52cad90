// The fixed cost of small files: every real file of tests/data/ok imported
// as a calling program does it, one manager per file (manager, importer and
// scene made, the file imported, everything disposed of). One case per file
// reports "import_ms", the best processor time of one such load, and
// "vs_walk", that time over the floor of the same run: the codec's walk of
// the same file, every field, value and array read and nothing built.
// BM_AllRealFiles
// reports the sum over the files ("total_ms") and its ratio to the sum of
// the walks, "manager_ms", a manager made and disposed of alone, and
// "scene_ms", a manager with an empty scene made and disposed of (what every
// import pays before it reads a byte).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "codec_walk.h"
#include "fbx7/bind_libraries.h"
#include "fileio/import/importer.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "temporary_file.h"

namespace {

// Copies of the files in a folder of their own, removed at exit: an import
// extracts embedded media beside the file it reads.
class RealFileCopies {
public:
    RealFileCopies()
        : folder_(std::filesystem::temp_directory_path() /
                  ("rezida-real-files-" + rezida::bench::FreshNameNumber())) {
        std::filesystem::create_directories(folder_);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(REZIDA_TEST_DATA) + "/ok")) {
            if (entry.path().extension() != ".fbx") continue;
            const std::filesystem::path copy = folder_ / entry.path().filename();
            std::filesystem::copy_file(entry.path(), copy);
            files_.push_back(copy.string());
        }
        std::sort(files_.begin(), files_.end());
    }
    ~RealFileCopies() { std::filesystem::remove_all(folder_); }
    RealFileCopies(const RealFileCopies&) = delete;
    RealFileCopies& operator=(const RealFileCopies&) = delete;

    const std::vector<std::string>& Files() const { return files_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> files_;
};

const std::vector<std::string>& RealFiles() {
    static const RealFileCopies copies;
    return copies.Files();
}

void Import(const std::string& path) {
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
    if (!importer->Initialize(path.c_str(), -1, nullptr) || !importer->Import(scene)) {
        std::abort();
    }
    scene->Dispose();
    importer->Dispose();
    manager->Dispose();
}

// The codec opens FBX 7 files in its FBX 7 mode and older ones without it;
// a real file may hold parts the codec reports as damaged (which the import
// tolerates too).
void Walk(const std::string& path) {
    std::int64_t elements = rezida::bench::WalkWholeFile(path.c_str(), true, true);
    if (elements < 0) elements = rezida::bench::WalkWholeFile(path.c_str(), false, true);
    if (elements < 0) std::abort();
    benchmark::DoNotOptimize(elements);
}

struct Figures {
    double import = 0;
    double walk = 0;
};

// Seconds of processor time for one run of `work`, the best of three rounds
// of at least 20 ms: the files are small, and on a shared machine the
// process's own time varies far less than the time that passes.
template <typename Work>
double ProcessorSeconds(Work work) {
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const std::clock_t start = std::clock();
        std::int64_t runs = 0;
        double elapsed = 0;
        do {
            work();
            ++runs;
            elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        } while (elapsed < 0.02);
        best = std::min(best, elapsed / static_cast<double>(runs));
    }
    return best;
}

Figures Measure(const std::string& path) {
    return {ProcessorSeconds([&] { Import(path); }), ProcessorSeconds([&] { Walk(path); })};
}

void BM_RealFile(benchmark::State& state, const std::string& path) {
    rezida::testing::BindAllClasses();
    Figures best{1e30, 1e30};
    for (auto _ : state) {
        const Figures figures = Measure(path);
        best.import = std::min(best.import, figures.import);
        best.walk = std::min(best.walk, figures.walk);
    }
    state.counters["import_ms"] = best.import * 1e3;
    state.counters["vs_walk"] = best.import / best.walk;
}

void BM_AllRealFiles(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const std::vector<std::string>& files = RealFiles();
    double total = 0;
    double walks = 0;
    double manager = 0;
    double scene = 0;
    for (auto _ : state) {
        total = 0;
        walks = 0;
        for (const std::string& path : files) {
            const Figures figures = Measure(path);
            total += figures.import;
            walks += figures.walk;
        }
        manager = ProcessorSeconds(
            [] { rezida::FbxObjectManager::MakeManager()->Dispose(); });
        scene = ProcessorSeconds([] {
            rezida::FbxObjectManager* owner = rezida::FbxObjectManager::MakeManager();
            rezida::FbxScene::Create(owner, "scene")->Dispose();
            owner->Dispose();
        });
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["total_ms"] = total * 1e3;
    state.counters["walks_ms"] = walks * 1e3;
    state.counters["total_vs_walks"] = total / walks;
    state.counters["manager_ms"] = manager * 1e3;
    state.counters["scene_ms"] = scene * 1e3;
}
BENCHMARK(BM_AllRealFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool registered = [] {
    for (const std::string& path : RealFiles()) {
        benchmark::RegisterBenchmark(
            ("BM_RealFile/" + std::filesystem::path(path).filename().string()).c_str(),
            [path](benchmark::State& state) { BM_RealFile(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
