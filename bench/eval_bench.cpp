// Global transforms of a skeleton as the exported layer asks for them: a
// chain of 200 bones, each turning about its three axes with animated
// curves, offset from its parent and carrying a pre-rotation, sampled at
// 1,000 times; every bone at every time through the evaluator the scene
// makes, root first (BM_ChainRootFirst) or leaf first (BM_ChainLeafFirst,
// where each time's first request brings the whole chain up).
//
// "ns_per_node" is the cost of one node evaluation: the curves read, the
// layers blended, the matrices composed with the parent's, the cache kept.
// "vs_floor" is the time against the least the same matrices can cost,
// measured in the same run: each bone's three key curves evaluated with a
// remembered key index and its local matrix multiplied onto its parent's,
// with no properties, no layers and no cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "animation/animation_classes.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "bench_floor.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace {

using rezida::FbxAffine4;
using rezida::FbxAnimCurveKFCurve;
using rezida::FbxAnimCurveNode;
using rezida::FbxAnimLayer;
using rezida::FbxAnimStack;
using rezida::FbxNode;
using rezida::FbxNodeProperty;
using rezida::FbxObjectManager;
using rezida::FbxScene;
using rezida::FbxTimeValue;
using rezida::FbxVec3;
using rezida::FbxVec4;
using rezida::bench::Clock;
using rezida::bench::FloorSeconds;

constexpr int kBones = 200;
constexpr int kSamples = 1000;
constexpr int kKeys = 31;  // one a second
constexpr double kSeconds = 30.0;

FbxTimeValue Seconds(double seconds) {
    FbxTimeValue time;
    time.SetSeconds(seconds);
    return time;
}

struct Skeleton {
    FbxObjectManager* manager = nullptr;
    FbxScene* scene = nullptr;
    std::vector<FbxNode*> bones;
    // Per bone, the curves of x, y and z rotation.
    std::vector<FbxAnimCurveKFCurve*> curves;
    std::vector<FbxTimeValue> times;

    Skeleton() {
        rezida::FbxSceneClasses::Bind();
        rezida::FbxAnimationClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        scene = FbxScene::Create(manager, "scene");
        FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "take");
        FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, "base");
        (void)rezida::FbxPropertyRef::RootOf(stack).LinkSourceObject(layer);
        FbxNode* parent = nullptr;
        for (int b = 0; b < kBones; ++b) {
            FbxNode* bone = FbxNode::CreateIn(scene, "bone");
            bone->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(1, 0.1, 0));
            bone->Property(FbxNodeProperty::kPreRotation).SetVec3(FbxVec3(0, 0, 5));
            bone->Property(FbxNodeProperty::kRotationActive).SetBool(true);
            bone->SyncTransformDataFromProperties();
            if (parent != nullptr) (void)parent->AppendChild(bone);
            FbxAnimCurveNode* node =
                layer->CreateCurveNode(bone->Property(FbxNodeProperty::kLclRotation));
            for (int axis = 0; axis < 3; ++axis) {
                auto* curve =
                    dynamic_cast<FbxAnimCurveKFCurve*>(node->CreateCurveAt(node->NameText(), axis));
                for (int k = 0; k < kKeys; ++k) {
                    const int index = curve->InsertKey(Seconds(k));
                    curve->SetKeyValue(index,
                                       static_cast<float>(((b + k * 7 + axis * 13) % 90) - 45));
                }
                curves.push_back(curve);
            }
            bones.push_back(bone);
            parent = bone;
        }
        for (int s = 0; s < kSamples; ++s) times.push_back(Seconds(kSeconds * s / kSamples));
    }
    ~Skeleton() { manager->Dispose(); }
};

// The floor: the same matrices straight from the key curves.
double FloorPass(const Skeleton& skeleton, std::vector<int>& keyCache) {
    FbxAffine4 pre;
    pre.SetEulerDegrees(FbxVec4(0, 0, 5, 0));
    double sum = 0.0;
    for (const FbxTimeValue time : skeleton.times) {
        FbxAffine4 global;
        for (int b = 0; b < kBones; ++b) {
            FbxVec4 angles;
            for (int axis = 0; axis < 3; ++axis) {
                const int c = b * 3 + axis;
                angles[axis] = skeleton.curves[static_cast<std::size_t>(c)]->Evaluate(
                    time, &keyCache[static_cast<std::size_t>(c)]);
            }
            FbxAffine4 turn;
            turn.SetEulerDegrees(angles);
            FbxAffine4 local = pre.Product(turn);
            local.SetTranslationOnly(FbxVec4(1, 0.1, 0, 0));
            global = global.Product(local);
            sum += global.Element(3, 0);
        }
    }
    return sum;
}

double EvaluatorPass(const Skeleton& skeleton, bool rootFirst) {
    double sum = 0.0;
    for (const FbxTimeValue time : skeleton.times) {
        for (int i = 0; i < kBones; ++i) {
            FbxNode* bone =
                skeleton.bones[static_cast<std::size_t>(rootFirst ? i : kBones - 1 - i)];
            sum += bone->GlobalTransformAt(time).Element(3, 0);
        }
    }
    return sum;
}

void Report(benchmark::State& state, double seconds, double floorSeconds) {
    const double perPass = seconds / static_cast<double>(state.iterations());
    const double evaluations = static_cast<double>(kBones) * kSamples;
    state.counters["ns_per_node"] = perPass * 1e9 / evaluations;
    state.counters["vs_floor"] = perPass / floorSeconds;
    state.SetItemsProcessed(state.iterations() * kBones * kSamples);
}

void RunChain(benchmark::State& state, bool rootFirst) {
    Skeleton skeleton;
    std::vector<int> keyCache(skeleton.curves.size(), 0);
    const double floorSeconds =
        FloorSeconds([&] { benchmark::DoNotOptimize(FloorPass(skeleton, keyCache)); });
    // One pass to make every record: the measured passes allocate nothing.
    benchmark::DoNotOptimize(EvaluatorPass(skeleton, rootFirst));
    const Clock::time_point start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(EvaluatorPass(skeleton, rootFirst));
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    Report(state, elapsed.count(), floorSeconds);
}

void BM_ChainRootFirst(benchmark::State& state) { RunChain(state, true); }
void BM_ChainLeafFirst(benchmark::State& state) { RunChain(state, false); }

BENCHMARK(BM_ChainRootFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainLeafFirst)->Unit(benchmark::kMillisecond);

}  // namespace
