// The fixtures of the animation tests: the classes of the scene and
// animation libraries bound, and an object manager for each test; and a
// scene with an animation stack whose layers animate a property.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "animation/animation_classes.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/scene_classes.h"

namespace rezida::testing {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxSceneClasses::Bind();
        FbxAnimationClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    FbxObjectManager* manager = nullptr;
};

// A scene with one stack and an object whose animatable number "Value"
// (own value 1) the test animates layer by layer.
class LayeredSceneTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        stack = FbxAnimStack::CreateIn(scene, "Take 001");
        ASSERT_NE(stack, nullptr);
        owner = FbxObject::CreateIn(scene, "owner");
        ASSERT_NE(owner, nullptr);
        value =
            owner->RootProperty().CreateChild("Value", FbxValueTypeRegistry::ByName("Number"), "");
        ASSERT_TRUE(value.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
        const double own = 1.0;
        ASSERT_TRUE(value.WriteValue(&own, FbxValueKind::kNumber, false));
    }

    static FbxTimeValue Seconds(double seconds) {
        FbxTimeValue time;
        time.SetSeconds(seconds);
        return time;
    }

    // A layer of the stack, in the scene, with a blend mode and a weight.
    FbxAnimLayer* AddLayer(const char* name, int blendMode, double weight) {
        FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, name);
        EXPECT_NE(layer, nullptr);
        EXPECT_TRUE(FbxPropertyRef::RootOf(stack).LinkSourceObject(layer));
        EXPECT_TRUE(layer->blendMode.WriteValue(&blendMode, FbxValueKind::kInteger, false));
        EXPECT_TRUE(layer->weight.WriteValue(&weight, FbxValueKind::kNumber, false));
        return layer;
    }

    // The property's curve in the layer, with linear keys (seconds, value).
    FbxAnimCurveKFCurve* Animate(FbxAnimLayer* layer, const FbxPropertyRef& property,
                                 std::initializer_list<std::pair<double, float>> keys) {
        FbxAnimCurveNode* node = layer->CreateCurveNode(property);
        EXPECT_NE(node, nullptr);
        if (node == nullptr) return nullptr;
        auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(node->CreateCurveAt(node->NameText(), 0));
        EXPECT_NE(curve, nullptr);
        if (curve == nullptr) return nullptr;
        for (const auto& [seconds, v] : keys) {
            const int index = curve->InsertKey(Seconds(seconds));
            curve->SetKeyValue(index, v);
            curve->SetKeyInterpolation(index, KFCurveKeyAttr::Linear);
        }
        return curve;
    }

    // The property's value through the scene's evaluator.
    double Evaluated(const FbxPropertyRef& property, double seconds) {
        FbxAnimEvaluator* evaluator = scene->Evaluator();
        EXPECT_NE(evaluator, nullptr);
        const FbxValueSlot* slot = evaluator->PropertyValue(property, Seconds(seconds), true);
        double out = -999.0;
        EXPECT_NE(slot, nullptr);
        if (slot != nullptr) {
            EXPECT_TRUE(slot->ReadAs(&out, FbxValueKind::kNumber));
        }
        return out;
    }

    FbxScene* scene = nullptr;
    FbxAnimStack* stack = nullptr;
    FbxObject* owner = nullptr;
    FbxPropertyRef value;
};

}  // namespace rezida::testing
