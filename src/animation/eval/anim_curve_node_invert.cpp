// The inversion of animated values that the character's upgrade of its roll
// settings asks for.
#include <cstdint>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// Mirrors a number around 50: 30 becomes 70, and a second pass brings back 30.
constexpr double kInversionBase = 100.0;

// Key values are read and written as floats.
void InvertKeys(FbxAnimCurve& curve, bool boolean) {
    const int count = curve.KeyCount();
    for (int key = 0; key < count; ++key) {
        const float value = curve.KeyValue(key);
        if (boolean) {
            // Only an exact 0 counts as false, so 0 becomes 1, while 0.5 and 1 both become 0.
            curve.SetKeyValue(key, value == 0.0f ? 1.0f : 0.0f);
        } else {
            curve.SetKeyValue(key, static_cast<float>(kInversionBase) - value);
        }
    }
}

// Turns over the stored value of channel 0 and then the keys of its curves, so that both agree.
// Other channels stay as they are.
void InvertCurveNode(FbxAnimCurveNode& node, bool boolean) {
    if (boolean) {
        node.StoreChannelBool(0, !node.ChannelBoolOf(0, false));
    } else {
        const FbxPropertyRef channel = node.ChannelProperty(0);
        double value = 0.0;
        // Without a successful read, the initial 0 would be stored as 100.
        if (channel.ReadValue(&value, FbxValueKind::kNumber)) {
            (void)node.SetChannelValueAt(0, kInversionBase - value);
        }
    }
    const int curves = node.CurveCount(0);
    for (int i = 0; i < curves; ++i) {
        if (FbxAnimCurve* curve = node.CurveAt(0, i)) InvertKeys(*curve, boolean);
    }
}

}  // namespace

bool FbxAnimCurveNode::ChannelBoolOf(int index, bool defaultValue) const {
    const FbxPropertyRef channel = ChannelProperty(index);
    std::uint8_t value = 0;
    // The value is read as one byte, and any nonzero byte is true. The default stands in for an
    // unusable channel and for a failed read.
    if (!channel.IsUsable() || !channel.ReadValue(&value, FbxValueKind::kBool)) {
        return defaultValue;
    }
    return value != 0;
}

void FbxAnimCurveNode::StoreChannelBool(int index, bool value) {
    const FbxPropertyRef channel = ChannelProperty(index);
    const std::uint8_t stored = value ? 1 : 0;
    // A failed write is dropped silently; callers get no sign of it.
    if (channel.IsUsable()) (void)channel.WriteValue(&stored, FbxValueKind::kBool, true);
}

// Goes through the layers of all stacks under the scene's root, not just the active one. Run it
// once per property: a second call turns the values back.
void FbxAnimCurveNode::InvertAnimatedValues(FbxObject& scene, const FbxPropertyRef& property,
                                            bool boolean) {
    const FbxPropertyRef root = scene.RootProperty();
    const FbxObjectCriterion isStack = FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId());
    const int stacks = root.CountSourceObjectsMatching(isStack);
    for (int s = 0; s < stacks; ++s) {
        auto* stack = dynamic_cast<FbxAnimStack*>(root.SourceObjectMatchingAt(isStack, s));
        if (stack == nullptr) continue;
        const int layers = stack->LayerCount();
        for (int l = 0; l < layers; ++l) {
            FbxAnimCurveNode* node = property.AnimCurveNodeIn(stack->AnimLayerAt(l), false);
            if (node != nullptr) InvertCurveNode(*node, boolean);
        }
    }
}

}  // namespace rezida
