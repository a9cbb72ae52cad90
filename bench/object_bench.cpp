// The cost of objects that grow large: N properties added to one object
// (with the duplicate check a reader makes), N names in a named pair table,
// a character (hundreds of properties) made and disposed of, and an object
// linked to N others disposed of. Each case reports its time per item at N
// over the same per-item time at a small size measured in the same run
// ("per_item_over_small"): near 1 when the cost grows in step with N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "fbx7/bind_libraries.h"
#include "foundation/containers/pair_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"

namespace {

constexpr int kSmall = 500;

std::vector<std::string> Names(int count, const char* prefix) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    char text[32];
    // Descending, so that each new name sorts before every earlier one.
    for (int i = count - 1; i >= 0; --i) {
        std::snprintf(text, sizeof text, "%s%07d", prefix, i);
        names.emplace_back(text);
    }
    return names;
}

// Seconds for `run(count)`, the best of the benchmark's iterations, and the
// same for the small size; reported per item and as their ratio.
template <typename Run>
void MeasureAgainstSmall(benchmark::State& state, int count, Run run) {
    double large = 1e30;
    double small = 1e30;
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        run(count);
        large = std::min(large, std::chrono::duration<double>(rezida::bench::Clock::now() -
                                                              start)
                                    .count());
        small = std::min(small, rezida::bench::FloorSeconds([&] { run(kSmall); }));
    }
    const double perItem = large / count;
    const double perSmallItem = small / kSmall;
    state.counters["us_per_item"] = perItem * 1e6;
    state.counters["per_item_over_small"] = perItem / perSmallItem;
}

// N properties under an object's root, each added with the duplicate check.
void BM_AddProperties(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    const rezida::FbxValueType number =
        rezida::FbxValueType::ForKind(rezida::FbxValueKind::kNumber);
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(count, "P");
    MeasureAgainstSmall(state, count, [&](int n) {
        rezida::FbxObject* object = rezida::FbxObject::Create(manager, "holder");
        const rezida::FbxPropertyRef root = object->RootProperty();
        for (int i = 0; i < n; ++i) {
            if (!root.AppendChild(number, names[static_cast<std::size_t>(i)].c_str(), "", true)
                     .IsUsable()) {
                std::abort();
            }
        }
        object->Dispose();
    });
    manager->Dispose();
}
BENCHMARK(BM_AddProperties)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);

// N texts added one by one to an enum property, each with the repeat check
// every added text goes through.
void BM_AddEnumTexts(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    const rezida::FbxValueType enumType =
        rezida::FbxValueType::ForKind(rezida::FbxValueKind::kEnum);
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> texts = Names(count, "Text");
    MeasureAgainstSmall(state, count, [&](int n) {
        rezida::FbxObject* object = rezida::FbxObject::Create(manager, "holder");
        const rezida::FbxPropertyRef property =
            object->RootProperty().AppendChild(enumType, "Choice", "", true);
        for (int i = 0; i < n; ++i) {
            if (property.AddEnumValue(texts[static_cast<std::size_t>(i)].c_str()) != i)
                std::abort();
        }
        object->Dispose();
    });
    manager->Dispose();
}
BENCHMARK(BM_AddEnumTexts)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);

// N names inserted in descending order into a named pair table, then each
// found.
void BM_NamedPairTable(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(count, "Name");
    MeasureAgainstSmall(state, count, [&](int n) {
        rezida::FbxNamedPairTable<int> table;
        for (int i = 0; i < n; ++i) {
            if (!table.Insert(names[static_cast<std::size_t>(i)].c_str(), i)) std::abort();
        }
        for (int i = 0; i < n; ++i) {
            if (table.Find(names[static_cast<std::size_t>(i)].c_str()) != i) std::abort();
        }
    });
}
BENCHMARK(BM_NamedPairTable)
    ->Arg(50000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One character made and disposed of, against one node (the floor).
void BM_CreateCharacter(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    // The class templates are made by the first object of each class.
    rezida::FbxCharacter::Create(manager, "first")->Dispose();
    rezida::FbxNode::Create(manager, "first")->Dispose();
    double character = 1e30;
    double node = 1e30;
    for (auto _ : state) {
        character = std::min(character, rezida::bench::FloorSeconds([&] {
                                 rezida::FbxCharacter::Create(manager, "character")->Dispose();
                             }));
        node = std::min(node, rezida::bench::FloorSeconds([&] {
                            rezida::FbxNode::Create(manager, "node")->Dispose();
                        }));
    }
    state.counters["character_ms"] = character * 1e3;
    state.counters["character_over_node"] = character / node;
    manager->Dispose();
}
BENCHMARK(BM_CreateCharacter)->Unit(benchmark::kMillisecond)->Iterations(1);

// An object with N source objects and N destination objects disposed of
// (the others stay, and go with the manager).
void BM_DisposeManyLinks(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    const int count = static_cast<int>(state.range(0));
    std::vector<rezida::FbxObject*> others;
    for (int i = 0; i < count; ++i) others.push_back(rezida::FbxObject::Create(manager, "other"));
    double large = 1e30;
    double small = 1e30;
    const auto run = [&](int n, double& best) {
        rezida::FbxObject* hub = rezida::FbxObject::Create(manager, "hub");
        const rezida::FbxPropertyRef root = hub->RootProperty();
        for (int i = 0; i < n; ++i) {
            if (!root.LinkSourceObject(others[static_cast<std::size_t>(i)]) ||
                !root.LinkDestinationObject(others[static_cast<std::size_t>(count - 1 - i)])) {
                std::abort();
            }
        }
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        hub->Dispose();
        best = std::min(
            best, std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    };
    for (auto _ : state) {
        run(count, large);
        for (int round = 0; round < 5; ++round) run(kSmall, small);
    }
    state.counters["us_per_item"] = large / count * 1e6;
    state.counters["per_item_over_small"] = (large / count) / (small / kSmall);
    manager->Dispose();
}
BENCHMARK(BM_DisposeManyLinks)
    ->Arg(4000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
