// Shading look-ups that a file can make large. Each benchmark reports its
// time against a floor measured in the same run ("vs_floor"):
// - the implementation lookup of a material connected to many
//   implementations, against one walk over the material's destinations;
// - binding operators that name the same operator twice (itself, or the next
//   one of a chain), against the evaluation of one plain operator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_floor.h"
#include "geometry/geometry_classes.h"
#include "object/objects/object_manager.h"
#include "scene/documents/property_declare.h"
#include "scene/scene_classes.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/implementation.h"
#include "shading/shading_classes.h"

namespace {

using namespace rezida;
using rezida::bench::Clock;
using rezida::bench::FloorSeconds;

FbxObjectManager* MakeManager() {
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    return FbxObjectManager::MakeManager();
}

template <typename Work>
double SecondsPerIteration(benchmark::State& state, Work work) {
    const Clock::time_point start = Clock::now();
    for (auto _ : state) work();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return elapsed.count() / static_cast<double>(state.iterations());
}

// A material connected to state.range(0) implementations, all CGFX (the
// one connected last is found), or with state.range(1) only the first CGFX
// and the others HLSL (the lookup passes over all of them).
void ImplementationsOnOneMaterial(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool onlyFirst = state.range(1) != 0;
    FbxObjectManager* manager = MakeManager();
    FbxObject* material = FbxObject::Create(manager, "material");
    for (int i = 0; i < count; ++i) {
        FbxImplementation* implementation = FbxImplementation::Create(manager, "implementation");
        (void)implementation->ShaderLanguageProperty().SetString(
            onlyFirst && i > 0 ? "HLSL" : "CGFX");
        (void)implementation->RenderApiProperty().SetString("GL");
        (void)material->ConnectToDestination(implementation);
    }
    const double floor = FloorSeconds([&] {
        int named = 0;
        for (int i = material->CountDestinationObjects() - 1; i >= 0; --i) {
            if (material->DestinationObjectAt(i)->NameText()[0] != '\0') ++named;
        }
        benchmark::DoNotOptimize(named);
    });
    const double seconds = SecondsPerIteration(state, [&] {
        if (FindShaderImplementation(material, "ImplementationCGFX") == nullptr) {
            state.SkipWithError("the CGFX implementation was not found");
        }
    });
    state.counters["vs_floor"] = seconds / floor;
    manager->Dispose();
}
BENCHMARK(ImplementationsOnOneMaterial)
    ->Unit(benchmark::kMillisecond)
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1});

// A chain of state.range(0) "AddOp" operators each of whose operands are
// the next one (0: one operator whose operands are itself).
void OperatorsNamedTwice(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    FbxObjectManager* manager = MakeManager();
    FbxObject* shaded = FbxObject::Create(manager, "shaded");
    bool created = false;
    (void)FbxDeclareProperty(shaded, "Number", "Num", created).SetDouble(2.5);
    FbxImplementation* implementation = FbxImplementation::Create(manager, "implementation");
    const auto add = [&](const std::string& name, const char* function,
                         const std::string& operand, const char* kind) {
        FbxBindingOperator* op = implementation->AddBindingOperator(name.c_str(), function);
        for (const char* destination : {"X", "Y"}) {
            FbxBindingEntry* entry = op->AddNewEntry();
            entry->SetDestination(destination);
            entry->SetSource(operand.c_str());
            entry->SetEntryKind(kind, true);
        }
        return op;
    };
    FbxBindingOperator* first = nullptr;
    if (length == 0) first = add("self", "AddOp", "self", FbxBindingEntryKind::kOperator);
    for (int i = 0; i + 1 < length; ++i) {
        FbxBindingOperator* op = add("op" + std::to_string(i), "AddOp",
                                     "op" + std::to_string(i + 1), FbxBindingEntryKind::kOperator);
        if (first == nullptr) first = op;
    }
    if (length > 0) {
        FbxBindingOperator* last = add("op" + std::to_string(length - 1), "AddOp", "Num",
                                       FbxBindingEntryKind::kProperty);
        if (first == nullptr) first = last;
    }
    FbxBindingOperator* plain = add("plain", "AddOp", "Num", FbxBindingEntryKind::kProperty);
    const auto evaluate = [&](FbxBindingOperator* op) {
        std::int32_t kind = 0;
        void* value = nullptr;
        benchmark::DoNotOptimize(op->Evaluate(shaded, &kind, &value));
        FbxBindingOperator::FreeValue(kind, value);
    };
    const double floor = FloorSeconds([&] { evaluate(plain); });
    const double seconds = SecondsPerIteration(state, [&] { evaluate(first); });
    state.counters["vs_floor"] = seconds / floor;
    manager->Dispose();
}
BENCHMARK(OperatorsNamedTwice)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(10)->Arg(20);

}  // namespace
