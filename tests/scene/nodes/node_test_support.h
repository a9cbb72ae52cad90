// Shared pieces of the node and evaluation tests: vector comparison and a
// fixture that makes nodes and scenes holding an evaluator (the test classes
// they use are bound with every other scene test class).
#pragma once

#include <gtest/gtest.h>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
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

// A property's value against a table's default: x alone for the scalar kinds
// (booleans x != 0), x, y, z for three-double vectors, no source for
// references.
inline void ExpectPropertyValue(const FbxPropertyRef& property, double x, double y = 0.0,
                                double z = 0.0) {
    switch (property.ValueKind()) {
        case FbxValueKind::kVector:
            EXPECT_EQ(property.GetVec3(), FbxVec3(x, y, z));
            break;
        case FbxValueKind::kBool:
            EXPECT_EQ(property.GetBool(), x != 0.0);
            break;
        case FbxValueKind::kInteger:
        case FbxValueKind::kEnum:
            EXPECT_EQ(property.GetInteger(), static_cast<int>(x));
            break;
        case FbxValueKind::kNumber:
            EXPECT_EQ(property.GetDouble(), x);
            break;
        case FbxValueKind::kReference:
            EXPECT_EQ(property.CountSourceObjects(), 0);
            break;
        default:
            ADD_FAILURE() << "unexpected kind " << property.ValueKind();
    }
}

// Every test class a node test uses is bound with the scene test classes.
inline void BindNodeTestClasses() { BindSceneTestClasses(); }

class NodeTest : public SceneTest {
protected:
    FbxNode* MakeNode(const char* name, FbxObject* container = nullptr) {
        return Make<FbxNode>(name, container);
    }
    // A scene, which makes an evaluator of its own.
    TestScene* MakeSceneWithEvaluator(const char* name) { return Make<TestScene>(name); }
};

}  // namespace rezida::testing
