// Shared pieces of the scene tests: the classes of every library the test
// program links, a geometry of the mesh kind that is not a mesh in the
// shape slot, the real evaluator with counters, and a fixture that owns an
// object manager for a test.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "animation/animation_classes.h"
#include "animation/eval/anim_eval_classic.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/time/time_value.h"
#include "geometry/geometry.h"
#include "geometry/geometry_classes.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/documents/collection.h"
#include "scene/documents/document.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

using TestNode = FbxNode;
// A geometry of a class bound to `Slot` that answers `Kind`.
template <FbxClassSlot Slot, FbxAttributeKind Kind>
class TestGeometry : public FbxGeometry {
public:
    using FbxGeometry::FbxGeometry;
    static FbxClassInfo* StaticClassId() noexcept { return FbxClassTable::Id(Slot); }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
    FbxAttributeKind AttributeKind() const override { return Kind; }
};
// A class of the mesh kind that is not a mesh, for the node's queries that
// must check the class besides the kind; it takes the shape slot, whose own
// class the scene tests do not use.
using TestShape = TestGeometry<FbxClassSlot::Shape, FbxAttributeKind::kMesh>;

// The real evaluator, counting its evaluations.
class TestEvaluator : public FbxAnimEvalClassic {
public:
    using FbxAnimEvalClassic::FbxAnimEvalClassic;
    void EvaluateNode(FbxNodeEvalRecord& record, FbxNode& node, FbxTimeValue time, int pivotSet,
                      bool applyTarget) override {
        ++nodeEvaluations;
        lastTime = time;
        FbxAnimEvalClassic::EvaluateNode(record, node, time, pivotSet, applyTarget);
    }
    void EvaluateProperty(FbxPropertyEvalRecord& record, const FbxPropertyRef& property,
                          FbxTimeValue time) override {
        ++propertyEvaluations;
        FbxAnimEvalClassic::EvaluateProperty(record, property, time);
    }
    int nodeEvaluations = 0;
    int propertyEvaluations = 0;
    FbxTimeValue lastTime;
};

// The real scene: it makes its evaluator of the class bound below.
using TestScene = FbxScene;

// The one place the scene test program binds its classes: those of the
// libraries it links, then the test classes above in their slots, before
// the first manager of every test. Fixtures that need a class the others must
// not see (deformers) bind it for their own tests only.
inline void BindSceneTestClasses() {
    using S = FbxClassSlot;
    FbxSceneClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxShadingClasses::Bind();
    FbxAnimationClasses::Bind();
    // Scenes here go without cameras: the producer cameras would give every
    // scene four objects of a hundred properties each, which the allocation
    // sweeps would replay for every allocation. The shading tests make them.
    FbxClassTable::Bind(S::Camera, nullptr);

    FbxClassTable::Bind(S::Shape, &FbxAllocateObject<TestShape>);
    FbxClassTable::Bind(S::AnimEvalClassic, &FbxAllocateObject<TestEvaluator>);
}

// Owns a manager for one test.
// Runs the work on a thread of its own with a small stack (128 KiB): a walk
// that recurses once per level of two thousand nodes overflows it, so a
// test shows a walk that keeps its own stack without building a hierarchy
// deep enough to overflow a whole main-thread stack. False when no thread
// could be started.
inline bool RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, 128 * 1024) == 0;
    pthread_t thread;
    const auto entry = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started =
        sized && pthread_create(&thread, &attributes, entry,
                                const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindSceneTestClasses();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    template <typename T>
    T* Make(const char* name, FbxObject* container = nullptr) {
        return dynamic_cast<T*>(manager->MakeObject(T::StaticClassId(), name, container, nullptr));
    }

    FbxObjectManager* manager = nullptr;
};

}  // namespace rezida::testing
