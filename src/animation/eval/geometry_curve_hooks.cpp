/*
 * Lets geometries reach animation curves through a table of lambdas that Install fills and then
 * passes to FbxGeometry. The lambdas cast the plain objects they are given to curve nodes, curves
 * or layers and forward the call; a curve node argument of another type gives zero, null or false.
 */
#include "animation/eval/geometry_curve_hooks.h"

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "geometry/geometry.h"
#include "object/properties/property_ref.h"

namespace rezida {
namespace {

const FbxAnimCurveNode* AsCurveNode(const FbxObject& object) {
    return dynamic_cast<const FbxAnimCurveNode*>(&object);
}

}  // namespace

void FbxGeometryCurveHooks::Install() noexcept {
    FbxGeometryAnimationHooks hooks;
    hooks.curveNodeIn = [](const FbxPropertyRef& property, FbxObject* layer,
                           bool create) -> FbxObject* {
        // The caller's create flag goes straight through, so this lookup may also make the curve
        // node.
        return property.AnimCurveNodeIn(dynamic_cast<FbxAnimLayer*>(layer), create);
    };
    hooks.curveOfOwnChannel = [](const FbxPropertyRef& property, FbxObject* layer, bool create) {
        return property.ChannelCurve(dynamic_cast<FbxAnimLayer*>(layer), nullptr, create);
    };
    hooks.channelCount = [](const FbxObject& curveNode) {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->ChannelCount() : 0;
    };
    hooks.curveCount = [](const FbxObject& curveNode, int channel) {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->CurveCount(channel) : 0;
    };
    hooks.curveAt = [](const FbxObject& curveNode, int channel, int index) -> FbxObject* {
        const FbxAnimCurveNode* node = AsCurveNode(curveNode);
        return node != nullptr ? node->CurveAt(channel, index) : nullptr;
    };
    hooks.appendCurve = [](FbxObject& curveNode, FbxObject& curve, int channel) {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(&curveNode);
        auto* typedCurve = dynamic_cast<FbxAnimCurve*>(&curve);
        // Both casts are checked before the connection is tried, so an object of the wrong type
        // gives false and changes nothing.
        return node != nullptr && typedCurve != nullptr &&
               node->ConnectCurveAt(typedCurve, channel, false);
    };
    FbxGeometry::InstallAnimationHooks(hooks);
}

}  // namespace rezida
