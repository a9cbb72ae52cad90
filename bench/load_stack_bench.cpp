// The stack a whole load takes: every real file of tests/data/ok opened
// through rezidaInitialize, each of its meshes read through rezidaGetMesh,
// then closed, on a thread whose stack was painted with a pattern before it
// started. The deepest byte no longer holding the pattern gives the stack
// the thread used; the same thread running nothing gives what the thread
// itself takes (its start-up and thread-local storage), which is taken off.
// Hosts load on worker threads whose stacks may be 64 KiB: "peak_KiB" is
// the deepest load, "file" in the label names it.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rezida.h"

namespace {

constexpr std::size_t kStackBytes = 1 << 20;
constexpr unsigned char kPaint = 0xA5;

struct Load {
    const char* path = nullptr;
};

void* RunLoad(void* argument) {
    const auto* load = static_cast<const Load*>(argument);
    if (load->path == nullptr) return nullptr;
    RezidaModel* model = nullptr;
    if (rezidaInitialize(load->path, &model) != 0 || model == nullptr) return nullptr;
    const int meshes = rezidaGetMeshCount(model);
    for (int i = 0; i < meshes; ++i) {
        RezidaMesh mesh;
        benchmark::DoNotOptimize(rezidaGetMesh(model, i, &mesh));
    }
    rezidaFinalize(model);
    return nullptr;
}

// Bytes of stack the thread used for `load`, counted from the top of its
// painted stack.
std::size_t StackUsed(const Load& load) {
    void* stack = std::aligned_alloc(4096, kStackBytes);
    if (stack == nullptr) std::abort();
    std::memset(stack, kPaint, kStackBytes);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kStackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunLoad, const_cast<Load*>(&load)) != 0) std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const auto* bytes = static_cast<const unsigned char*>(stack);
    std::size_t untouched = 0;
    while (untouched < kStackBytes && bytes[untouched] == kPaint) ++untouched;
    std::free(stack);
    return kStackBytes - untouched;
}

std::vector<std::string> RealFiles() {
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(REZIDA_TEST_DATA) + "/ok")) {
        if (entry.path().extension() == ".fbx") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BM_LoadStackPeak(benchmark::State& state) {
    const std::vector<std::string> files = RealFiles();
    const std::size_t idle = StackUsed(Load{});
    std::size_t peak = 0;
    std::string deepest;
    for (auto _ : state) {
        for (const std::string& file : files) {
            const std::size_t used = StackUsed(Load{file.c_str()}) - idle;
            if (used > peak) {
                peak = used;
                deepest = std::filesystem::path(file).filename().string();
            }
        }
    }
    state.counters["peak_KiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["thread_KiB"] = static_cast<double>(idle) / 1024.0;
    state.counters["files"] = static_cast<double>(files.size());
    state.SetLabel(deepest);
}
BENCHMARK(BM_LoadStackPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
