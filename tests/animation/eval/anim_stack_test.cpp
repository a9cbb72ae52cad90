/*
 * Checks animation stacks from creation to baking. A stack carries a description and two time
 * spans, which can be filled from a take record or stored directly, and it reaches its layers
 * through connections, in the order they were made. The bake tests blend several layers with the
 * scene's evaluator, let BakeLayers write the samples into the base layer, and compare the curve
 * with values read beforehand. That order matters, because baking removes the other layers and the
 * blend can't be evaluated afterwards.
 */
#include "animation/eval/anim_stack.h"

#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation_test_support.h"
#include "object/classes/class_info.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"

namespace rezida {
namespace {

using testing::AnimationTest;

class AnimStackTest : public AnimationTest {
protected:
    // Takes raw ticks, not seconds, in the order local start, local stop, reference start,
    // reference stop.
    static void ExpectSpans(const FbxAnimStack& stack, std::int64_t localStart,
                            std::int64_t localStop, std::int64_t referenceStart,
                            std::int64_t referenceStop) {
        EXPECT_EQ(stack.LocalTimeSpan().Start().Ticks(), localStart);
        EXPECT_EQ(stack.LocalTimeSpan().Stop().Ticks(), localStop);
        EXPECT_EQ(stack.ReferenceTimeSpan().Start().Ticks(), referenceStart);
        EXPECT_EQ(stack.ReferenceTimeSpan().Stop().Ticks(), referenceStop);
    }
};

TEST_F(AnimStackTest, RegisteredWithItsPropertiesAndDefaults) {
    const FbxClassInfo* classId = FbxAnimStack::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(classId), "FbxAnimStack");
    EXPECT_EQ(FbxClassInfo::Parent(classId), FbxCollection::StaticClassId());
    EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), "AnimationStack");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), "AnimStack::");

    FbxAnimStack* stack = FbxAnimStack::Create(manager, "Take 001");
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->description.GetString().Text(), "");
    ExpectSpans(*stack, 0, 0, 0, 0);
    const FbxPropertyRef root = FbxPropertyRef::RootOf(stack);
    for (const char* name :
         {"Description", "LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"}) {
        // Looking the properties up by name under the root shows that they are reachable as
        // children and not only as members of the class.
        EXPECT_TRUE(root.ChildByName(name).TestFlag(FbxPropertyFlags::kDeclared)) << name;
    }
    EXPECT_STREQ(root.ChildByName("LocalStart").ValueTypeOf().NameText(), "Time");
}

TEST_F(AnimStackTest, ResetFromTakeTakesDescriptionAndSpans) {
    FbxAnimStack* stack = FbxAnimStack::Create(manager, "walk");
    FbxTakeRecord take;
    take.name = "walk";
    take.description = "a slow walk";
    // Four different numbers, so swapped ends or swapped spans would fail the check.
    take.localStart = FbxTimeValue(10);
    take.localStop = FbxTimeValue(20);
    take.referenceStart = FbxTimeValue(5);
    take.referenceStop = FbxTimeValue(25);
    stack->ResetFromTake(&take);
    EXPECT_STREQ(stack->description.GetString().Text(), "a slow walk");
    ExpectSpans(*stack, 10, 20, 5, 25);

    // Without a take everything goes back to empty and zero.
    stack->ResetFromTake(nullptr);
    EXPECT_STREQ(stack->description.GetString().Text(), "");
    ExpectSpans(*stack, 0, 0, 0, 0);

    // The two ranges are stored by separate calls and must not disturb each other; a start before
    // zero is kept as it is.
    stack->StoreLocalRange(FbxTimeRange(FbxTimeValue(-3), FbxTimeValue(7)));
    stack->StoreReferenceRange(FbxTimeRange(FbxTimeValue(1), FbxTimeValue(2)));
    ExpectSpans(*stack, -3, 7, 1, 2);
}

TEST_F(AnimStackTest, TakingATakeRecordResetsTheDocumentsStack) {
    FbxDocument* document = FbxDocument::Create(manager, "doc");
    ASSERT_TRUE(document->MakeAnimStack("Take 001"));
    auto* stack = document->MemberOfAt<FbxAnimStack>(0);
    ASSERT_NE(stack, nullptr);
    // Making a stack through the document also gives it a first layer, whereas
    // FbxAnimStack::Create leaves it without layers.
    ASSERT_EQ(stack->LayerCount(), 1);
    EXPECT_STREQ(stack->AnimLayerAt(0)->NameText(), "Layer0");
    EXPECT_EQ(stack->AnimLayerAt(1), nullptr);
    EXPECT_EQ(stack->AnimLayerAt(-1), nullptr);

    FbxTakeRecord take;
    // The record bears the name of the stack made above, and its data must end up in that stack.
    take.name = "Take 001";
    take.description = "jump";
    // The starts are left unset and are expected as 0 below.
    take.localStop = FbxTimeValue(46186158000);
    take.referenceStop = FbxTimeValue(92372316000);
    ASSERT_TRUE(document->SetTakeRecord(take));
    EXPECT_STREQ(stack->description.GetString().Text(), "jump");
    ExpectSpans(*stack, 0, 46186158000, 0, 92372316000);
}

TEST_F(AnimStackTest, DestroyingTheActiveStackLeavesTheSceneWithoutOne) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "Take 001");
    ASSERT_NE(stack, nullptr);
    // The first stack made in the scene is active without any call to select it.
    ASSERT_EQ(scene->ActiveAnimStack(), stack);
    stack->Dispose(false);
    // The stack was destroyed directly, so the scene has to let go of its pointer by itself or it
    // would keep one to a dead object.
    EXPECT_EQ(scene->CachedAnimStack(), nullptr);
    EXPECT_EQ(scene->ActiveAnimStack(), nullptr);
}

TEST_F(AnimStackTest, LayersInConnectionOrder) {
    FbxAnimStack* stack = FbxAnimStack::Create(manager, "stack");
    EXPECT_EQ(stack->LayerCount(), 0);
    EXPECT_EQ(stack->AnimLayerAt(0), nullptr);
    FbxAnimLayer* base = FbxAnimLayer::CreateIn(stack, "base");
    // A plain object connected between the two layers. It must not be counted or take up an index,
    // so `top` is layer 1 although it was connected third.
    FbxObject* other = FbxObject::CreateIn(stack, "not a layer");
    FbxAnimLayer* top = FbxAnimLayer::CreateIn(stack, "top");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(stack->LayerCount(), 2);
    EXPECT_EQ(stack->AnimLayerAt(0), base);
    EXPECT_EQ(stack->AnimLayerAt(1), top);
    EXPECT_EQ(FbxAnimStack::CreateIn(nullptr, "x"), nullptr);
}

}  // namespace
}  // namespace rezida

namespace rezida {
namespace {

using BakeLayersTest = testing::LayeredSceneTest;

TEST_F(BakeLayersTest, LayersMergeIntoTheBaseLayer) {
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* top = AddLayer("top", FbxAnimLayer::kBlendOverridePassthrough, 50);
    Animate(base, value, {{0, 0.0f}, {1, 10.0f}});
    Animate(top, value, {{0, 20.0f}, {1, 40.0f}});
    // A property animated in the base layer alone keeps its curve node.
    const FbxPropertyRef alone =
        owner->RootProperty().CreateChild("Alone", FbxValueTypeRegistry::ByName("Number"), "");
    ASSERT_TRUE(alone.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
    Animate(base, alone, {{0, 3.0f}, {2, 4.0f}});
    // Kept to compare by pointer after the bake: the node must be the same one, not a new one with
    // equal keys.
    FbxAnimCurveNode* aloneNode = alone.AnimCurveNodeIn(base, false);

    const double times[] = {0, 0.25, 0.5, 0.75, 1.0};
    double blended[5];
    // With the top layer at weight 50 in passthrough mode the blend is 0.5 * (20 + 20t) + 0.5 *
    // 10t = 10 + 15t, which is 10 at the start, 13.75 at 0.25 and 25 at the end.
    for (int k = 0; k < 5; ++k) blended[k] = Evaluated(value, times[k]);

    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), Seconds(0.25));
    ASSERT_EQ(stack->LayerCount(), 1);
    EXPECT_EQ(stack->AnimLayerAt(0), base);
    EXPECT_EQ(alone.AnimCurveNodeIn(base, false), aloneNode);
    // The node is looked up again, because the bake may have put another one in place of the node
    // that Animate made.
    FbxAnimCurveNode* baked = value.AnimCurveNodeIn(base, false);
    ASSERT_NE(baked, nullptr);
    FbxAnimCurve* curve = baked->CurveAt(0, 0);
    ASSERT_NE(curve, nullptr);
    // From 0 to 1 in steps of 0.25 makes four steps and five samples, since both ends get a key.
    ASSERT_EQ(curve->KeyCount(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(curve->KeyTime(k), Seconds(times[k]));
        EXPECT_NEAR(curve->KeyValue(k), blended[k], 1e-5) << times[k];
        // The single layer left gives the blended values.
        EXPECT_NEAR(Evaluated(value, times[k]), blended[k], 1e-5) << times[k];
    }
    // The local span follows the baked keys.
    EXPECT_EQ(stack->LocalTimeSpan().Start(), Seconds(0));
    // The stop is 2 although the bake ended at 1, because the curve of "Alone" stays in the base
    // layer with its last key at 2 seconds.
    EXPECT_EQ(stack->LocalTimeSpan().Stop(), Seconds(2));
}

TEST_F(BakeLayersTest, SampleTimesAndRefusals) {
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    Animate(base, value, {{0, 0.0f}, {1, 10.0f}});
    // One layer: nothing changes.
    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), Seconds(0.5));
    // Sampling at half-second steps would have left three keys; the two original ones show that
    // the curve was not rewritten.
    EXPECT_EQ(value.AnimCurveNodeIn(base, false)->CurveAt(0, 0)->KeyCount(), 2);

    // The second layer has to exist before the refusals are tried, or the single-layer case would
    // hide them.
    FbxAnimLayer* top = AddLayer("top", FbxAnimLayer::kBlendAdditive, 100);
    Animate(top, value, {{0, 1.0f}, {1, 1.0f}});
    // Refused: no evaluator, a step that does not advance.
    stack->BakeLayers(nullptr, Seconds(0), Seconds(1), Seconds(0.5));
    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), FbxTimeValue());
    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), FbxTimeValue(-5));
    // Refused too: a step so small that a second takes 46 billion samples.
    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), FbxTimeValue(1));
    // A bake that went through would have left one layer, so a count of 2 covers the four refused
    // calls together.
    EXPECT_EQ(stack->LayerCount(), 2);

    // A step of the whole span samples its two ends.
    stack->BakeLayers(scene->Evaluator(), Seconds(0), Seconds(1), Seconds(1));
    EXPECT_EQ(stack->LayerCount(), 1);
    FbxAnimCurve* curve = value.AnimCurveNodeIn(base, false)->CurveAt(0, 0);
    ASSERT_EQ(curve->KeyCount(), 2);
    // Both layers are additive at weight 100, so the ends are 0 + 1 = 1 and 10 + 1 = 11.
    EXPECT_NEAR(curve->KeyValue(0), 1.0f, 1e-6);
    EXPECT_NEAR(curve->KeyValue(1), 11.0f, 1e-6);
}

TEST_F(BakeLayersTest, CollectingTheCurvesOfTheStack) {
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* top = AddLayer("top", FbxAnimLayer::kBlendAdditive, 100);
    // Both curves animate the same property in different layers, so the collection must not stop
    // at the first curve it finds for a property.
    FbxAnimCurve* first = Animate(base, value, {{0, 1.0f}});
    FbxAnimCurve* second = Animate(top, value, {{0, 2.0f}});
    FbxDynArray<FbxAnimCurve*> curves;
    stack->CollectCurves(curves);
    ASSERT_EQ(curves.Count(), 2);
    // Curves come out in layer order, base first, and are the very objects that Animate returned,
    // not copies.
    EXPECT_EQ(curves[0], first);
    EXPECT_EQ(curves[1], second);
    curves.Release();
}

}  // namespace
}  // namespace rezida
