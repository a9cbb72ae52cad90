/*
 * Gives the scene library access to curve nodes and curves through plain objects. Install fills a
 * table of lambdas that cast an FbxObject to the animation type they need and forward the call,
 * then hands the finished table over in one step. A curve node argument of another type gives an
 * empty answer: zero, null, false or an empty property.
 */
#include "animation/eval/conversion_curve_hooks.h"

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/eval/pivot_animation_transfer.h"
#include "object/properties/property_ref.h"
#include "scene/conversions/conversion_hooks.h"

namespace rezida {
namespace {

// The cast is made on pointers because a failed one then gives null; on a reference it would
// throw.
const FbxAnimCurveNode* AsCurveNode(const FbxObject& object) {
    return dynamic_cast<const FbxAnimCurveNode*>(&object);
}

FbxAnimCurveNode* AsCurveNode(FbxObject& object) { return dynamic_cast<FbxAnimCurveNode*>(&object); }

}  // namespace

void FbxConversionCurveHooks::Install() noexcept {
    FbxConversionAnimationHooks hooks;
    hooks.curveNodeInStack = [](const FbxPropertyRef& property, FbxObject* stack) -> FbxObject* {
        auto* typed = dynamic_cast<FbxAnimStack*>(stack);
        // A null stack is passed on as null, but an object that is not an animation stack gives no
        // result instead of being taken for a null one.
        if (typed == nullptr && stack != nullptr) return nullptr;
        return property.AnimCurveNodeInStack(typed, false);
    };
    hooks.curveNodeInLayer = [](const FbxPropertyRef& property, FbxObject* layer) -> FbxObject* {
        // A layer of another type arrives here as null, just as if no layer had been given.
        return property.AnimCurveNodeIn(dynamic_cast<FbxAnimLayer*>(layer), false);
    };
    hooks.curveInLayer = [](const FbxPropertyRef& property, FbxObject* layer) -> FbxObject* {
        return property.ChannelCurve(dynamic_cast<FbxAnimLayer*>(layer), nullptr, false);
    };
    hooks.channelCount = [](const FbxObject& curveNode) {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->ChannelCount() : 0;
    };
    hooks.channelProperty = [](const FbxObject& curveNode, int channel) {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->ChannelProperty(channel) : FbxPropertyRef();
    };
    hooks.curveAt = [](const FbxObject& curveNode, int channel, int index) -> FbxObject* {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->CurveAt(channel, index) : nullptr;
    };
    hooks.disconnectCurve = [](FbxObject& curveNode, FbxObject* curve, int channel) {
        FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr &&
               node->DisconnectFromChannel(dynamic_cast<FbxAnimCurve*>(curve), channel);
    };
    hooks.appendCurve = [](FbxObject& curveNode, FbxObject* curve, int channel) {
        FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr &&
               node->ConnectCurveAt(dynamic_cast<FbxAnimCurve*>(curve), channel, false);
    };
    hooks.keyCount = [](const FbxObject& curve) {
        const auto* typed = dynamic_cast<const FbxAnimCurve*>(&curve);
        return typed != nullptr ? typed->KeyCount() : 0;
    };
    hooks.scaleKeys = [](FbxObject& curve, float factor, bool batch) {
        // Narrower than the key count hook: a curve of another class is counted there but not
        // scaled here.
        auto* typed = dynamic_cast<FbxAnimCurveKFCurve*>(&curve);
        if (typed == nullptr) return;
        const int keys = typed->KeyCount();
        if (batch) typed->ModifyBegin();
        // Values and derivatives take the same factor, so the curve keeps its shape: factor 100
        // turns value 2 and slope 0.5 into 200 and 50.
        for (int k = 0; k < keys; ++k) {
            typed->ScaleKeyValue(k, factor);
            typed->ScaleKeyDerivatives(k, factor);
        }
        if (batch) typed->ModifyEnd();
    };
    hooks.transferAnimation = &FbxPivotAnimationTransfer::TransferAnimation;
    FbxConversionHooks::InstallAnimation(hooks);
}

}  // namespace rezida
