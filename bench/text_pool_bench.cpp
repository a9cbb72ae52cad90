// Interning a property name that is already pooled, the path every property
// lookup by name takes, against the same lookups in a standard hash set and
// in the library's text-keyed ordered map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/containers/ordered_map.h"
#include "foundation/strings/text_pool.h"

namespace {

using rezida::FbxTextMap;
using rezida::FbxTextPool;

// Names shaped like property names, looked up in shuffled order.
std::vector<std::string> Names(std::int64_t count) {
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < count; ++i) names.push_back("Lcl Property " + std::to_string(i));
    std::mt19937_64 random(1103);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

void TextPoolInternExisting(benchmark::State& state) {
    const auto names = Names(state.range(0));
    FbxTextPool::Create();
    for (const std::string& name : names) (void)FbxTextPool::Intern(name.c_str());
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(FbxTextPool::Intern(name.c_str()));
    }
    FbxTextPool::Destroy();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdUnorderedSetFind(benchmark::State& state) {
    const auto names = Names(state.range(0));
    const std::unordered_set<std::string> set(names.begin(), names.end());
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(&*set.find(name));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TextMapFind(benchmark::State& state) {
    const auto names = Names(state.range(0));
    FbxTextMap<int> map;
    for (const std::string& name : names) map.FindOrInsert(name.c_str(), 1);
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(map.Find(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(TextPoolInternExisting)->Arg(1 << 8)->Arg(1 << 12);
BENCHMARK(StdUnorderedSetFind)->Arg(1 << 8)->Arg(1 << 12);
BENCHMARK(TextMapFind)->Arg(1 << 8)->Arg(1 << 12);

}  // namespace
