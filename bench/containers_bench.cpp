// The library's containers against the standard ones. Each benchmark of ours
// measures the same work done by the standard container in the same run (the
// floor) and reports its own time as a ratio of it in the "vs_std" counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "bench_floor.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"

namespace {

using rezida::FbxDynArray;
using rezida::FbxOrderedMap;

// Distinct multiples of 7 in shuffled order: 1024 keys run from 0 to 7161. The seed is fixed, so
// repeated runs of one build meet the same order, and with no duplicates each insertion adds a
// node.
std::vector<std::int64_t> ShuffledKeys(std::int64_t count) {
    std::vector<std::int64_t> keys(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)] = i * 7;
    std::mt19937_64 random(1103);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

using rezida::bench::Clock;
using rezida::bench::FloorSeconds;

// Runs `work` as the measured body and reports its time against the floor.
template <typename Work>
void MeasureAgainstFloor(benchmark::State& state, double floorSeconds, Work work) {
    // The whole loop is timed and divided by its iterations, so ours is an average while the floor
    // is the best of three rounds; noise therefore tends to raise the ratio. The iteration count
    // is read after the loop, when it is final. range(0) must be the number of items one run of
    // `work` handles.
    const Clock::time_point start = Clock::now();
    for (auto _ : state) work();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double ours = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["vs_std"] = ours / floorSeconds;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DynArrayAppend(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Both arrays start empty and reserve nothing, so growth is part of the work, as is freeing
    // the storage at the end of each run. The array's own address serves merely as a pointer value
    // to store.
    const double floor = FloorSeconds([count] {
        std::vector<void*> array;
        for (int i = 0; i < count; ++i) array.push_back(&array);
        benchmark::DoNotOptimize(array.data());
    });
    MeasureAgainstFloor(state, floor, [count] {
        FbxDynArray<void*> array;
        for (int i = 0; i < count; ++i) array.Append(&array);
        benchmark::DoNotOptimize(array.Data());
    });
}

void OrderedMapInsert(benchmark::State& state) {
    const auto keys = ShuffledKeys(state.range(0));
    // The map is local to the work, so both sides are timed building the tree and also freeing its
    // nodes.
    const double floor = FloorSeconds([&keys] {
        std::map<std::int64_t, std::int64_t> map;
        for (std::int64_t key : keys) map.emplace(key, key);
        benchmark::DoNotOptimize(map.size());
    });
    MeasureAgainstFloor(state, floor, [&keys] {
        FbxOrderedMap<std::int64_t, std::int64_t> map;
        for (std::int64_t key : keys) map.FindOrInsert(key, key);
        benchmark::DoNotOptimize(map.Root());
    });
}

void OrderedMapFind(benchmark::State& state) {
    const auto keys = ShuffledKeys(state.range(0));
    std::map<std::int64_t, std::int64_t> reference;
    FbxOrderedMap<std::int64_t, std::int64_t> map;
    // Both maps are filled outside the timing, from the same keys in the same order. The lookups
    // below use these very keys, which is why their results are dereferenced without a check; the
    // sum keeps them from being optimised away.
    for (std::int64_t key : keys) {
        reference.emplace(key, key);
        map.FindOrInsert(key, key);
    }
    const double floor = FloorSeconds([&] {
        std::int64_t sum = 0;
        for (std::int64_t key : keys) sum += reference.find(key)->second;
        benchmark::DoNotOptimize(sum);
    });
    MeasureAgainstFloor(state, floor, [&] {
        std::int64_t sum = 0;
        for (std::int64_t key : keys) sum += map.Find(key)->Value();
        benchmark::DoNotOptimize(sum);
    });
}

// Two sizes, 1024 and 65536 items, show whether the ratio to the standard container holds as the
// count grows.
BENCHMARK(DynArrayAppend)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK(OrderedMapInsert)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK(OrderedMapFind)->Arg(1 << 10)->Arg(1 << 16);

}  // namespace
