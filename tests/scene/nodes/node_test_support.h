// Shared pieces of the node and evaluation tests: the scene test classes with
// the real nodes and node attributes, stand-ins for the classes of the
// subsystems above (attribute kinds, curve nodes, a concrete evaluator) and
// the scene.
#pragma once

#include <gtest/gtest.h>

#include "foundation/affine_matrix.h"
#include "object/class_table.h"
#include "object/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene_test_support.h"

namespace rezida::testing {

// Vectors compare component by component, w included.
inline ::testing::AssertionResult SameVec4(const FbxVec4& a, const FbxVec4& b) {
    if (a.x() == b.x() && a.y() == b.y() && a.z() == b.z() && a.w() == b.w()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x() << ", " << a.y() << ", " << a.z() << ", " << a.w() << ") is not ("
           << b.x() << ", " << b.y() << ", " << b.z() << ", " << b.w() << ")";
}
#define EXPECT_VEC4_EQ(a, b) EXPECT_TRUE(::rezida::testing::SameVec4((a), (b)))

// An attribute of a class bound to `Slot` that answers `Kind`.
template <FbxClassSlot Slot, FbxAttributeKind Kind>
class TestAttribute : public FbxNodeAttribute {
public:
    using FbxNodeAttribute::FbxNodeAttribute;
    static FbxClassInfo* StaticClassId() noexcept { return FbxClassTable::Id(Slot); }
    FbxClassInfo* ClassIdOf() const override { return StaticClassId(); }
    FbxAttributeKind AttributeKind() const override { return Kind; }
};
using TestNull = TestAttribute<FbxClassSlot::Null, FbxAttributeKind::kNull>;
using TestSkeleton = TestAttribute<FbxClassSlot::Skeleton, FbxAttributeKind::kSkeleton>;
using TestMesh = TestAttribute<FbxClassSlot::Mesh, FbxAttributeKind::kMesh>;
using TestNurbs = TestAttribute<FbxClassSlot::Nurbs, FbxAttributeKind::kNurbs>;
// A class of the mesh kind that is not a mesh.
using TestShape = TestAttribute<FbxClassSlot::Shape, FbxAttributeKind::kMesh>;

// A curve node as the node sees it: an interval and a quaternion mode.
class TestCurveNode : public StandIn<FbxClassSlot::AnimCurveNode> {
public:
    using StandIn::StandIn;
    FbxTimeRange interval{FbxTimeValue(0), FbxTimeValue(0)};
    int quaternionMode = 0;
};

// An evaluator whose "evaluation" puts the node's "Lcl Translation" into
// the global matrix and counts the evaluations.
class TestEvaluator : public StandIn<FbxClassSlot::AnimEvalClassic, FbxAnimEvaluator> {
public:
    using StandIn::StandIn;
    void EvaluateNode(FbxNodeEvalRecord& record, FbxNode& node, FbxTimeValue time, int /*pivotSet*/,
                      bool /*applyTarget*/) override {
        ++nodeEvaluations;
        const FbxVec3 t = node.Property(FbxNodeProperty::kLclTranslation).GetVec3();
        record.translation = FbxVec4(t.x(), t.y(), t.z(), 1.0);
        record.global = FbxAffine4();
        record.global.SetTranslationOnly(record.translation);
        record.local = record.global;
        lastTime = time;
        record.evaluated = true;
    }
    void EvaluateProperty(FbxPropertyEvalRecord& record, const FbxPropertyRef& /*property*/,
                          FbxTimeValue /*time*/) override {
        ++propertyEvaluations;
        record.evaluated = true;
    }
    int nodeEvaluations = 0;
    int propertyEvaluations = 0;
    FbxTimeValue lastTime;
};

// The real scene: it holds an evaluator of the class bound above.
using TestScene = FbxScene;

inline bool UniteTestInterval(FbxObject& curveNode, FbxTimeRange& range) {
    auto& node = dynamic_cast<TestCurveNode&>(curveNode);
    range.Unite(node.interval, true);
    return true;
}

inline bool SetTestQuaternionMode(FbxObject& curveNode, int mode) {
    dynamic_cast<TestCurveNode&>(curveNode).quaternionMode = mode;
    return true;
}

// The stand-ins above, on top of the scene test classes (which the scene
// fixture binds).
inline void BindNodeTestClasses() {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::Null, &FbxAllocateObject<TestNull>);
    FbxClassTable::Bind(S::Skeleton, &FbxAllocateObject<TestSkeleton>);
    FbxClassTable::Bind(S::LayerContainer, nullptr);
    FbxClassTable::Bind(S::GeometryBase, nullptr);
    FbxClassTable::Bind(S::Geometry, nullptr);
    FbxClassTable::Bind(S::Shape, &FbxAllocateObject<TestShape>);
    FbxClassTable::Bind(S::Mesh, &FbxAllocateObject<TestMesh>);
    FbxClassTable::Bind(S::Nurbs, &FbxAllocateObject<TestNurbs>);
    FbxClassTable::Bind(S::AnimCurveNode, &FbxAllocateObject<TestCurveNode>);
    FbxClassTable::Bind(S::AnimEvalClassic, &FbxAllocateObject<TestEvaluator>);

    FbxNodeAnimationHooks hooks;
    hooks.curveNodeInterval = &UniteTestInterval;
    hooks.setCurveNodeQuaternionMode = &SetTestQuaternionMode;
    FbxNode::InstallAnimationHooks(hooks);
}

class NodeTest : public SceneTest {
protected:
    void SetUp() override {
        BindNodeTestClasses();
        SceneTest::SetUp();
    }

    FbxNode* MakeNode(const char* name, FbxObject* container = nullptr) {
        return Make<FbxNode>(name, container);
    }
    // A scene, which makes an evaluator of its own.
    TestScene* MakeSceneWithEvaluator(const char* name) { return Make<TestScene>(name); }
};

}  // namespace rezida::testing
