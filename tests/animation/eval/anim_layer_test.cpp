/*
 * Checks the properties of an animation layer: their defaults, which of them can be animated, the
 * mask of bypassed value kinds, and the return to defaults. New and reset layers go through the
 * same helper, so both must end in the same state. The mask keeps one bit for each value kind, and
 * setting, clearing and testing a kind must agree on the accepted range.
 */
#include "animation/eval/anim_layer.h"

#include <gtest/gtest.h>

#include "animation_test_support.h"
#include "foundation/math/vector.h"
#include "object/classes/class_info.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

using testing::AnimationTest;

class AnimLayerTest : public AnimationTest {
protected:
    // Shared by the creation and the reset test, so a changed default has to be updated only here.
    static void ExpectDefaults(const FbxAnimLayer& layer) {
        EXPECT_EQ(layer.weight.GetDouble(), 100.0);
        EXPECT_FALSE(layer.mute.GetBool());
        EXPECT_FALSE(layer.solo.GetBool());
        EXPECT_FALSE(layer.lock.GetBool());
        const FbxVec3 color = layer.color.GetVec3();
        EXPECT_EQ(color.x(), 0.8);
        EXPECT_EQ(color.y(), 0.8);
        EXPECT_EQ(color.z(), 0.8);
        EXPECT_EQ(layer.blendMode.GetInteger(), 0);
        EXPECT_EQ(layer.rotationAccumulationMode.GetInteger(), 0);
        EXPECT_EQ(layer.scaleAccumulationMode.GetInteger(), 0);
        EXPECT_EQ(layer.blendModeBypass.GetULongLong(), 0u);
    }
};

TEST_F(AnimLayerTest, ANewLayer) {
    const FbxClassInfo* classId = FbxAnimLayer::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(classId), "FbxAnimLayer");
    EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), "AnimationLayer");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), "AnimLayer::");

    FbxAnimLayer* layer = FbxAnimLayer::Create(manager, "layer");
    ASSERT_NE(layer, nullptr);
    ExpectDefaults(*layer);
    // Only the weight can be animated.
    EXPECT_TRUE(layer->weight.TestFlag(FbxPropertyFlags::kAnimatable));
    for (const FbxPropertyRef* other :
         {&layer->mute, &layer->color, &layer->blendMode, &layer->blendModeBypass}) {
        EXPECT_FALSE(other->TestFlag(FbxPropertyFlags::kAnimatable));
        EXPECT_TRUE(other->TestFlag(FbxPropertyFlags::kDeclared));
    }
    EXPECT_STREQ(layer->color.ValueTypeOf().NameText(), "Color");
}

TEST_F(AnimLayerTest, BlendModeBypassBits) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(manager, "layer");
    layer->SetBlendModeBypass(FbxAnimLayer::kAllValueKinds, true);
    // 0xFFFFFF is bits 0 to 23. Bit 0 is set too, although kind 0 is reported as not bypassed just
    // below.
    EXPECT_EQ(layer->blendModeBypass.GetULongLong(), 0xFFFFFFu);
    for (int kind = 1; kind <= 23; ++kind) EXPECT_TRUE(layer->IsBlendModeBypassed(kind)) << kind;
    for (const int outside : {0, 24, -1, 64}) EXPECT_FALSE(layer->IsBlendModeBypassed(outside));

    layer->SetBlendModeBypass(FbxValueKind::kNumber, false);
    EXPECT_FALSE(layer->IsBlendModeBypassed(FbxValueKind::kNumber));
    EXPECT_TRUE(layer->IsBlendModeBypassed(FbxValueKind::kVector));
    // Kinds outside the range change nothing.
    const std::uint64_t before = layer->blendModeBypass.GetULongLong();
    // The calls pass true, and positions such as 25 and 63 would fit into the 64-bit value, so a
    // kind that slipped past the range check would change the number.
    for (const int outside : {0, 25, -1, 63}) layer->SetBlendModeBypass(outside, true);
    EXPECT_EQ(layer->blendModeBypass.GetULongLong(), before);

    layer->SetBlendModeBypass(FbxAnimLayer::kAllValueKinds, false);
    EXPECT_EQ(layer->blendModeBypass.GetULongLong(), 0u);
    layer->SetBlendModeBypass(FbxValueKind::kBool, true);
    // A kind's number is its bit position. The one being shifted is 64 bits wide to match the
    // property.
    EXPECT_EQ(layer->blendModeBypass.GetULongLong(), std::uint64_t{1} << FbxValueKind::kBool);
}

TEST_F(AnimLayerTest, ResetToDefaults) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(manager, "layer");
    // Values are moved away from their defaults first, such as weight 25 against 100, so that the
    // reset has something to undo.
    layer->weight.SetDouble(25.0);
    layer->mute.SetBool(true);
    layer->solo.SetBool(true);
    layer->lock.SetBool(true);
    layer->color.SetVec3(FbxVec3(1, 0, 0));
    layer->blendMode.SetInteger(FbxAnimLayer::kBlendOverride);
    layer->rotationAccumulationMode.SetInteger(1);
    layer->scaleAccumulationMode.SetInteger(1);
    // Fills the mask as well, since the reset must bring it back to 0.
    layer->SetBlendModeBypass(FbxAnimLayer::kAllValueKinds, true);
    layer->ResetToDefaults();
    ExpectDefaults(*layer);
}

}  // namespace
}  // namespace rezida
