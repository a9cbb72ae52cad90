/*
 * Checks what the classic evaluator returns for properties and nodes, with and without animation
 * layers. The first tests cover registration, creation and who holds an evaluator: a scene
 * connects its own as a source object, and the manager keeps a separate fallback. The layered
 * tests add layers and curves to a shared scene and read the property `value`, whose own value is
 * 1.0, so a result of 1.0 means that no layer took part. The last tests evaluate, change a
 * property and evaluate again at the same time, which fails if a stored record outlives the
 * change.
 */
#include "animation/eval/anim_eval_classic.h"

#include <gtest/gtest.h>

#include "animation/eval/anim_layer.h"
#include "animation_test_support.h"
#include "object/classes/class_info.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using testing::AnimationTest;
using AnimEvalClassicTest = AnimationTest;

TEST_F(AnimEvalClassicTest, RegisteredBelowTheEvaluatorBase) {
    const FbxClassInfo* classId = FbxAnimEvalClassic::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(classId), "FbxAnimEvalClassic");
    // The parent is compared by pointer, so this holds only while each class has a single info
    // record; the names are compared as text.
    EXPECT_EQ(FbxClassInfo::Parent(classId), FbxAnimEvaluator::StaticClassId());
    EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), "AnimationEvaluator");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), "AnimEvaluator::");
}

TEST_F(AnimEvalClassicTest, CreationWithAndWithoutContainer) {
    FbxAnimEvalClassic* loose = FbxAnimEvalClassic::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    EXPECT_NE(loose->Cache(), nullptr);
    EXPECT_TRUE(loose->TestObjectFlag(FbxObject::kFlagCreated));
    EXPECT_FALSE(loose->TestObjectFlag(FbxObject::kFlagLegacyReader));
    // Creating with the manager alone connects the evaluator to nothing, so it belongs to no scene
    // until somebody links it.
    EXPECT_EQ(FbxPropertyRef::RootOf(loose).CountDestinationObjects(), 0);

    // A null container gives null and not a loose object, so callers of CreateIn have to check the
    // result.
    EXPECT_EQ(FbxAnimEvalClassic::CreateIn(nullptr, "none"), nullptr);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxAnimEvalClassic* held = FbxAnimEvalClassic::CreateIn(scene, "held");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(held));
}

TEST_F(AnimEvalClassicTest, SceneAndManagerMakeTheirEvaluatorsOfThisClass) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // Evaluator() gives a base pointer. The cast yields null for an evaluator of another class, so
    // the assert below checks the class as well as the presence.
    auto* own = dynamic_cast<FbxAnimEvalClassic*>(scene->Evaluator());
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->NameText(), "DuvIriSceneEvaluator");
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(own));
    scene->DropAllMembers();
    EXPECT_EQ(scene->Evaluator(), own) << "a clear keeps the evaluator";
    // Pointer and connection are checked apart, because a clear could leave the scene's pointer in
    // place while it cuts the link.
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(own));

    auto* fallback = dynamic_cast<FbxAnimEvalClassic*>(manager->DefaultEvaluator());
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->NameText(), "DuvIriDefaultEvaluator");
    EXPECT_TRUE(fallback->TestObjectFlag(FbxObject::kFlagSystem));
    EXPECT_NE(fallback, own);

    // The scene never keeps an evaluator that is gone; a clear makes another.
    own->Dispose();
    // The evaluator was disposed of directly, so the scene has to drop its pointer without being
    // asked. Null must be read before the next clear, which fills the place again. `own` is not
    // used after Dispose, which is why the last check looks at the class of the new evaluator and
    // compares no pointers.
    EXPECT_EQ(scene->Evaluator(), nullptr);
    scene->DropAllMembers();
    EXPECT_NE(dynamic_cast<FbxAnimEvalClassic*>(scene->Evaluator()), nullptr);
}

// A node without animation, at any time, has its "Lcl" values and the
// matrix they make.
TEST_F(AnimEvalClassicTest, EvaluatesNodesWithoutAnimationFromTheirOwnValues) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    // Three different components make a mixed-up axis visible in the checks below.
    node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    node->Property(FbxNodeProperty::kLclScaling).SetVec3(FbxVec3(2, 2, 2));
    FbxAnimEvaluator* evaluator = scene->Evaluator();
    ASSERT_NE(evaluator, nullptr);
    for (const FbxTimeValue time : {FbxTimeValue(0), FbxTimeValue(FbxTimeValue::kInfinite)}) {
        const FbxNodeEvalRecord& record = evaluator->NodeState(*node, time, 0, false, false);
        EXPECT_TRUE(record.evaluated);
        EXPECT_EQ(record.translation.x(), 1.0);
        EXPECT_EQ(record.scaling.z(), 2.0);
        // First index 3 selects the translation and the second its axis, so (3, 2) holds z = 3. No
        // rotation is set, so the scale stays on the diagonal and (1, 1) holds 2.
        EXPECT_EQ(record.global.Element(3, 2), 3.0);
        EXPECT_EQ(record.global.Element(1, 1), 2.0);
        EXPECT_EQ(record.local.Compare(record.global, 0.0), 0) << "a root's local is its global";
    }
}

using LayeredPropertyTest = testing::LayeredSceneTest;

TEST_F(LayeredPropertyTest, WithoutAnimationAPropertyGivesItsOwnValue) {
    EXPECT_DOUBLE_EQ(Evaluated(value, 0.5), 1.0);
    // Animated only in a muted layer: still its own value.
    FbxAnimLayer* muted = AddLayer("muted", FbxAnimLayer::kBlendAdditive, 100);
    // Both keys hold 5, so the layer's contribution is the same at 0.5 as at the keys, and cannot
    // be confused with the property's own 1.0.
    Animate(muted, value, {{0, 5.0f}, {1, 5.0f}});
    // WriteValue takes an address plus a kind, so the variable pointed to must have the type that
    // the kind names: bool here, int for the blend modes further down.
    const bool on = true;
    ASSERT_TRUE(muted->mute.WriteValue(&on, FbxValueKind::kBool, false));
    EXPECT_DOUBLE_EQ(Evaluated(value, 0.5), 1.0);
    // The largest time asks for the static pose.
    const bool off = false;
    ASSERT_TRUE(muted->mute.WriteValue(&off, FbxValueKind::kBool, false));
    // Unmuted, the additive layer at weight 100 gives 0 + 5 = 5. The property's own 1.0 is
    // replaced and not added, otherwise this would be 6.
    EXPECT_DOUBLE_EQ(Evaluated(value, 0.5), 5.0);
    FbxAnimEvaluator* evaluator = scene->Evaluator();
    // The layer is no longer muted here, so getting 1.0 shows that the static pose ignores the
    // curves themselves.
    const FbxValueSlot* slot =
        evaluator->PropertyValue(value, FbxTimeValue(FbxTimeValue::kInfinite), true);
    double own = 0;
    ASSERT_TRUE(slot->ReadAs(&own, FbxValueKind::kNumber));
    EXPECT_DOUBLE_EQ(own, 1.0);
}

TEST_F(LayeredPropertyTest, LayersBlendByModeAndWeight) {
    // Base 0 -> 10, an additive layer 2 -> 4 at weight 100, a last layer
    // 20 -> 40 at weight 50; every layer, the first included, blends with
    // its weight from zero.
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* additive = AddLayer("additive", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* last = AddLayer("last", FbxAnimLayer::kBlendOverride, 50);
    Animate(base, value, {{0, 0.0f}, {1, 10.0f}});
    Animate(additive, value, {{0, 2.0f}, {1, 4.0f}});
    Animate(last, value, {{0, 20.0f}, {1, 40.0f}});
    for (const double t : {0.0, 0.25, 0.5, 1.0}) {
        const double b = 10 * t, a = 2 + 2 * t, o = 20 + 20 * t;
        const int modes[] = {FbxAnimLayer::kBlendOverride, FbxAnimLayer::kBlendOverridePassthrough,
                             FbxAnimLayer::kBlendAdditive};
        // At t = 0.5 the layers give b = 5, a = 3 and o = 30. Override drops what lies below and
        // keeps 0.5 * 30 = 15, passthrough mixes in the other half of the lower layers for 15 +
        // 0.5 * 8 = 19, and additive puts the weighted layer on top of them for 8 + 15 = 23.
        const double expected[] = {0.5 * o, 0.5 * o + 0.5 * (b + a), b + a + 0.5 * o};
        for (int m = 0; m < 3; ++m) {
            ASSERT_TRUE(last->blendMode.WriteValue(&modes[m], FbxValueKind::kInteger, false));
            EXPECT_NEAR(Evaluated(value, t), expected[m], 1e-5)
                << "mode " << modes[m] << " at " << t;
        }
    }

    // The bypass bit of the value's kind makes a layer override.
    last->SetBlendModeBypass(FbxValueKind::kNumber, true);
    // The loop left the layer in additive mode, which would give 23 at this time; 15 can only come
    // from the bypass bit.
    EXPECT_NEAR(Evaluated(value, 0.5), 0.5 * 30, 1e-5);
    // Clearing the bit brings back additive blending, which the 5 + 3 of the next check depends
    // on.
    last->SetBlendModeBypass(FbxValueKind::kNumber, false);

    // An animated weight is read at the time.
    Animate(last, last->weight, {{0, 0.0f}, {1, 100.0f}});
    // Halfway up its curve the weight is 50, so the sum is 5 + 3 + 15 = 23.
    EXPECT_NEAR(Evaluated(value, 0.5), 5 + 3 + 0.5 * 30, 1e-5);
}

// An evaluator takes the animation of the scene it is in, also after it
// moves to another one.
TEST_F(LayeredPropertyTest, AnEvaluatorFollowsItsScene) {
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    Animate(base, value, {{0, 5.0f}, {1, 5.0f}});
    FbxScene* other = FbxScene::Create(manager, "other");
    // The evaluator starts in `other`, while `value` and its layer belong to `scene`.
    FbxAnimEvalClassic* evaluator = FbxAnimEvalClassic::CreateIn(other, "moving");
    ASSERT_NE(evaluator, nullptr);
    double out = 0;
    ASSERT_TRUE(
        evaluator->PropertyValue(value, Seconds(0.5), true)->ReadAs(&out, FbxValueKind::kNumber));
    EXPECT_EQ(out, 1.0) << "no animation in the other scene";
    // Unlinking comes first so that the evaluator is never in two scenes at once, which would
    // leave open whose animation it takes.
    ASSERT_TRUE(FbxPropertyRef::RootOf(other).UnlinkSourceObject(evaluator));
    ASSERT_TRUE(FbxPropertyRef::RootOf(scene).LinkSourceObject(evaluator));
    ASSERT_TRUE(
        evaluator->PropertyValue(value, Seconds(0.5), true)->ReadAs(&out, FbxValueKind::kNumber));
    // Evaluator, property and time are those of the first call, and only the connection has
    // changed. The animation must therefore be looked up from the present scene, not fixed when
    // the evaluator is created.
    EXPECT_EQ(out, 5.0);
}

// A value set after an evaluation is what the next evaluation gives, at the
// same time and at the static pose too, whichever evaluator held the record.
TEST_F(LayeredPropertyTest, ASetValueReplacesTheEvaluatedOne) {
    FbxObject* loose = FbxObject::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    const FbxPropertyRef looseValue =
        loose->RootProperty().CreateChild("Value", FbxValueTypeRegistry::ByName("Number"), "");
    ASSERT_TRUE(looseValue.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    ASSERT_NE(node, nullptr);
    const struct {
        const char* what;
        FbxPropertyRef property;
    } cases[] = {
        {"an object of a scene", value},
        {"an object in no scene", looseValue},
        {"a node's own", node->Property(FbxNodeProperty::kAxisLen)},
    };
    for (const auto& c : cases) {
        for (const FbxTimeValue time : {Seconds(0.5), FbxTimeValue(FbxTimeValue::kInfinite)}) {
            SCOPED_TRACE(::testing::Message() << c.what << " at " << time.Ticks());
            // The round before left 5.0 in the property, so the start value has to be written
            // again.
            ASSERT_TRUE(c.property.SetDouble(1.0));
            // This read comes before the change on purpose: it gives the evaluator a chance to
            // store 1.0 for this time, which the second read must not return.
            const FbxValueSlot* before = c.property.EvaluateAt(time);
            double out = 0;
            ASSERT_NE(before, nullptr);
            ASSERT_TRUE(before->ReadAs(&out, FbxValueKind::kNumber));
            EXPECT_EQ(out, 1.0);
            ASSERT_TRUE(c.property.SetDouble(5.0));
            // The slot is asked for again after the change; `before` is not read any more, so the
            // test does not require an old slot to follow the property.
            const FbxValueSlot* after = c.property.EvaluateAt(time);
            ASSERT_NE(after, nullptr);
            ASSERT_TRUE(after->ReadAs(&out, FbxValueKind::kNumber));
            EXPECT_EQ(out, 5.0);
        }
    }
}

// A node in no scene is evaluated by the manager's default evaluator, which
// hears of its changes as a scene's evaluator does.
TEST_F(AnimEvalClassicTest, ANodeInNoSceneFollowsItsChanges) {
    FbxNode* parent = FbxNode::Create(manager, "parent");
    FbxNode* child = FbxNode::Create(manager, "child");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(parent->AppendChild(child));
    ASSERT_EQ(child->Evaluator(), manager->DefaultEvaluator());
    // One fixed time serves the three reads, so a record kept from an earlier read would show up
    // as an old position.
    const FbxTimeValue time(7);
    child->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0, 0, 1));
    EXPECT_EQ(child->GlobalTransformAt(time).Translation().z(), 1.0);
    child->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0, 0, 2));
    EXPECT_EQ(child->GlobalTransformAt(time).Translation().z(), 2.0);
    // Only the parent changes here. The child's global z becomes 10 + 2 = 12, so the change has to
    // reach the records of nodes below the one that was set.
    parent->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0, 0, 10));
    EXPECT_EQ(child->GlobalTransformAt(time).Translation().z(), 12.0) << "its parent's change";
}

}  // namespace
}  // namespace rezida
