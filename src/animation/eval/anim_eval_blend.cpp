// How the classic evaluator blends one animation layer into the values
// accumulated from the layers below it.
#include <algorithm>
#include <cmath>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_eval_classic.h"
#include "animation/eval/anim_layer.h"
#include "foundation/math/rotation_order.h"
#include "scene/nodes/node_transform_data.h"

namespace rezida {
namespace {

constexpr int kRotationComponents = 3;
constexpr double kPercent = 100.0;

enum ScaleAccumulation : int { kScaleMultiply = 0, kScaleAdd = 1 };
enum RotationAccumulation : int { kRotationByQuaternion = 0, kRotationByComponent = 1 };

FbxVec4 Angles(const double* v) { return FbxVec4(v[0], v[1], v[2], 0.0); }

}  // namespace

bool FbxAnimEvalClassic::IsAnimatedInLayer(const FbxPropertyRef& property, FbxAnimLayer* layer) {
    return property.AnimCurveNodeIn(layer, false) != nullptr;
}

FbxAnimCurveNode* FbxAnimEvalClassic::CurveNodeOf(const FbxPropertyRef& property,
                                                  FbxAnimLayer& layer) {
    // A missing node and an object of another class both come out as null, so callers need one
    // test.
    return dynamic_cast<FbxAnimCurveNode*>(CurveNodeLookup(property, &layer));
}

// The result points into the shared layer buffer and holds only until the next call, which
// overwrites or moves it.
double* FbxAnimEvalClassic::EvaluateCurveNode(FbxAnimCurveNode& curveNode, FbxTimeValue time,
                                              int least) {
    const int n = curveNode.ChannelCount();
    const int room = std::max(n, least);
    // The buffer grows but never shrinks here, so a property with few channels reuses the room a
    // larger one needed.
    if (layerValues_.Count() < room && !layerValues_.Resize(room)) return nullptr;
    curveNode.Evaluate(layerValues_.Data(), time);
    // Clears what an earlier evaluation left past the last channel. A rotation with two channels
    // then reads 0 as its third angle.
    std::fill(layerValues_.Data() + n, layerValues_.Data() + room, 0.0);
    return layerValues_.Data();
}

// Looks up the curve node, settles mode and weight, evaluates the values and hands them to the
// blend for the kind. Each early return comes before the first write, so the accumulated values
// then stay as the lower layers left them.
void FbxAnimEvalClassic::BlendLayer(double* accumulated, int count, const FbxPropertyRef& property,
                                    const FbxNodeEvalRecord* record, FbxTimeValue time,
                                    FbxAnimLayer& layer, BlendKind kind) {
    FbxAnimCurveNode* curveNode = CurveNodeOf(property, layer);
    if (curveNode == nullptr) return;
    const int n = curveNode->ChannelCount();
    if (n == 0) return;

    int mode = layer.blendMode.GetInteger();
    if (layer.IsBlendModeBypassed(property.ValueKind())) mode = FbxAnimLayer::kBlendOverride;
    double weight = layer.weight.GetDouble();
    // The weight's own animation first: the layer buffer then holds the
    // property's values.
    if (FbxAnimCurveNode* animatedWeight = CurveNodeOf(layer.weight, layer)) {
        if (animatedWeight->ChannelCount() > 0) {
            const double* value = EvaluateCurveNode(*animatedWeight, time, 1);
            if (value == nullptr) return;
            // Copied out at once, because evaluating the property below reuses the same buffer.
            weight = value[0];
        }
    }
    // A weight of 50 becomes the fraction 0.5 that the blends expect.
    weight = weight / kPercent;

    const double* values =
        EvaluateCurveNode(*curveNode, time, kind == kBlendRotation ? kRotationComponents : 1);
    if (values == nullptr) return;
    // Plain values and scalings without a channel of their own keep what is accumulated. A
    // rotation ignores this count and takes three angles, which the padding above guarantees.
    const int components = std::min(count, n);
    switch (kind) {
        case kBlendValues:
            BlendValues(accumulated, values, components, mode, weight);
            break;
        case kBlendRotation: {
            // Angles mean nothing without their order, so it comes from the node's transform data;
            // a property evaluated without a record gets XYZ.
            const int order = record != nullptr && record->transformData != nullptr
                                  ? record->transformData->RotationOrder().Order()
                                  : FbxRotationOrder::kEulerXYZ;
            BlendRotation(accumulated, values, mode, layer.rotationAccumulationMode.GetInteger(),
                          order, weight);
            break;
        }
        case kBlendScaling:
            BlendScaling(accumulated, values, components, mode,
                         layer.scaleAccumulationMode.GetInteger(), weight);
            break;
    }
}

// With a = 10, v = 20 and w = 0.5, additive gives 20, override 10 and passthrough 15. Override
// drops a altogether, so at weight 0 it gives 0 and not a.
void FbxAnimEvalClassic::BlendValues(double* a, const double* v, int count, int mode, double w) {
    for (int i = 0; i < count; ++i) {
        switch (mode) {
            case FbxAnimLayer::kBlendAdditive:
                a[i] = a[i] + w * v[i];
                break;
            case FbxAnimLayer::kBlendOverride:
                a[i] = w * v[i];
                break;
            case FbxAnimLayer::kBlendOverridePassthrough:
                a[i] = w * v[i] + (1.0 - w) * a[i];
                break;
            default:
                break;
        }
    }
}

// Multiplying with a = 9, v = 4 and w = 0.5, additive gives 2 · 9 = 18, override 2 and passthrough
// 2 · 3 = 6. Taking absolute values keeps the power of a negative scaling from being not-a-number.
void FbxAnimEvalClassic::BlendScaling(double* a, const double* v, int count, int mode,
                                      int accumulation, double w) {
    if (accumulation != kScaleMultiply && accumulation != kScaleAdd) return;
    for (int i = 0; i < count; ++i) {
        if (accumulation == kScaleMultiply) {
            // How much of the accumulated scaling the layer keeps.
            double keep = 0.0;
            switch (mode) {
                case FbxAnimLayer::kBlendAdditive:
                    keep = 1.0;
                    break;
                case FbxAnimLayer::kBlendOverride:
                    keep = 0.0;
                    break;
                case FbxAnimLayer::kBlendOverridePassthrough:
                    keep = 1.0 - w;
                    break;
                default:
                    // Goes on to the next component of the loop, skipping the write below, so an
                    // unknown mode leaves a[i] with its sign too.
                    continue;
            }
            // A power of 0 gives 1 even for a base of 0, so under override an accumulated scaling
            // of 0 does not wipe out the layer's.
            a[i] = std::pow(std::fabs(v[i]), w) * std::pow(std::fabs(a[i]), keep);
        } else {
            switch (mode) {
                case FbxAnimLayer::kBlendAdditive:
                    a[i] = w * v[i] + a[i];
                    break;
                case FbxAnimLayer::kBlendOverride:
                    a[i] = w * v[i];
                    break;
                case FbxAnimLayer::kBlendOverridePassthrough:
                    a[i] = (1.0 - w) * a[i] + w * v[i];
                    break;
                default:
                    break;
            }
        }
    }
}

// Reads and writes three angles whatever the caller's count. Blending as quaternions follows the
// turn itself, where blending by component treats each angle as a separate number.
void FbxAnimEvalClassic::BlendRotation(double* a, const double* v, int mode, int accumulation,
                                       int order, double w) {
    if (accumulation == kRotationByComponent) {
        BlendValues(a, v, kRotationComponents, mode, w);
        return;
    }
    if (accumulation != kRotationByQuaternion) return;
    FbxQuat q;
    // Serves both directions: angles are turned into matrices and back in the same order, or the
    // result would not fit the node's own order.
    const FbxRotationOrder euler(
        order == FbxRotationOrder::kSphericXYZ ? FbxRotationOrder::kEulerXYZ : order);
    const FbxQuat qa = euler.EulerToMatrix(Angles(a)).RotationQuat();
    const FbxQuat qv = euler.EulerToMatrix(Angles(v)).RotationQuat();
    switch (mode) {
        case FbxAnimLayer::kBlendAdditive:
            // The weighted layer rotation applies first.
            q = qa.Multiply(qv.Power(w));
            break;
        case FbxAnimLayer::kBlendOverride:
            q = qv.Power(w);
            break;
        case FbxAnimLayer::kBlendOverridePassthrough:
            // Weight 0 gives the accumulated rotation and weight 1 the layer's, with the turn
            // between them shared out by angle.
            q = qa.Slerp(qv, w);
            break;
        default:
            // Like the other blends, an unknown mode keeps what is there.
            return;
    }
    FbxAffine4 matrix;
    matrix.SetRotationQuat(q);
    const FbxVec4 angles = euler.MatrixToEuler(matrix);
    // The angles are derived anew from the matrix, so they may differ from the curve's numbers for
    // the same orientation: a turn of 370 degrees can come back as 10.
    for (int i = 0; i < kRotationComponents; ++i) a[i] = angles[i];
}

}  // namespace rezida
