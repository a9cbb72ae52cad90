#include "animation/eval/anim_eval_classic.h"

#include <algorithm>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/class_table.h"
#include "object/value_kind.h"
#include "object/value_slot.h"
#include "scene/documents/scene.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxAnimEvalClassic::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimEvalClassic);
}

FbxClassInfo* FbxAnimEvalClassic::ClassIdOf() const { return StaticClassId(); }

FbxAnimEvalClassic* FbxAnimEvalClassic::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimEvalClassic>(manager, name);
}

FbxAnimEvalClassic* FbxAnimEvalClassic::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimEvalClassic>(container, name);
}

bool FbxAnimEvalClassic::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxAnimEvaluator::InitStorage(cloneSource);
    ModifyObjectFlag(kFlagLegacyReader, false);
    return result;
}

void FbxAnimEvalClassic::EvaluateNode(FbxNodeEvalRecord& /*record*/, FbxNode& /*node*/,
                                      FbxTimeValue /*time*/, int /*pivotSet*/,
                                      bool /*applyTarget*/) {
    // Nothing is computed yet (see the header): the record stays stale.
}

namespace {

constexpr int kMatrixComponents = 16;

// The kind under which n components are read and written: one double, two,
// three or four, or a matrix; 0 for any other count.
std::int32_t KindOfComponents(int n) {
    switch (n) {
        case 1:
            return FbxValueKind::kNumber;
        case 2:
            return FbxValueKind::kVector2;
        case 3:
            return FbxValueKind::kVector;
        case 4:
            return FbxValueKind::kVector4;
        case kMatrixComponents:
            return FbxValueKind::kMatrix;
        default:
            return 0;
    }
}

bool IsMuted(const FbxAnimLayer& layer) { return layer.mute.GetBool(); }

}  // namespace

bool FbxAnimEvalClassic::IsAnimatedInLayer(const FbxPropertyRef& property, FbxAnimLayer* layer) {
    return property.AnimCurveNodeIn(layer, false) != nullptr;
}

void FbxAnimEvalClassic::BlendLayer(double* accumulated, int count, const FbxPropertyRef& property,
                                    FbxTimeValue time, FbxAnimLayer& layer) {
    FbxAnimCurveNode* node = property.AnimCurveNodeIn(&layer, false);
    if (node == nullptr) return;
    const int n = node->ChannelCount();
    if (n == 0) return;
    if (layerValues_.Count() < n && !layerValues_.Resize(n)) return;
    node->Evaluate(layerValues_.Data(), time);

    int mode = layer.blendMode.GetInteger();
    if (layer.IsBlendModeBypassed(property.ValueKind())) mode = FbxAnimLayer::kBlendOverride;
    double weight = layer.weight.GetDouble();
    if (FbxAnimCurveNode* animatedWeight = layer.weight.AnimCurveNodeIn(&layer, false)) {
        if (animatedWeight->ChannelCount() > 0) {
            double value[kMatrixComponents] = {};
            animatedWeight->Evaluate(value, time);
            weight = value[0];
        }
    }
    weight = weight / 100.0;

    const int components = std::min(count, n);
    for (int i = 0; i < components; ++i) {
        const double a = accumulated[i];
        const double v = layerValues_[i];
        switch (mode) {
            case FbxAnimLayer::kBlendAdditive:
                accumulated[i] = a + weight * v;
                break;
            case FbxAnimLayer::kBlendOverride:
                accumulated[i] = weight * v;
                break;
            case FbxAnimLayer::kBlendOverridePassthrough:
                accumulated[i] = weight * v + (1.0 - weight) * a;
                break;
            default:
                break;
        }
    }
}

void FbxAnimEvalClassic::EvaluateProperty(FbxPropertyEvalRecord& record,
                                          const FbxPropertyRef& property, FbxTimeValue time) {
    FbxValueSlot* slot = record.Value();
    if (slot == nullptr) return;
    const int n = FbxValueKind::ComponentCount(property.ValueKind());
    const std::int32_t kind = KindOfComponents(n);
    if (kind == 0) return;
    double values[kMatrixComponents] = {};
    if (!property.ReadValue(values, kind)) return;

    auto* scene = dynamic_cast<FbxScene*>(OwningScene());
    auto* stack =
        scene != nullptr ? dynamic_cast<FbxAnimStack*>(scene->ActiveAnimStack()) : nullptr;
    // The largest time asks for the static pose: no layer applies.
    if (stack != nullptr && time.Ticks() != FbxTimeValue::kInfinite) {
        const int layers = stack->LayerCount();
        bool animated = false;
        for (int l = 0; l < layers && !animated; ++l) {
            FbxAnimLayer* layer = stack->AnimLayerAt(l);
            animated = !IsMuted(*layer) && IsAnimatedInLayer(property, layer);
        }
        if (animated) {
            // Unlike a node's transform, the first layer blends too.
            std::fill(values, values + n, 0.0);
            for (int l = 0; l < layers; ++l) {
                FbxAnimLayer* layer = stack->AnimLayerAt(l);
                if (!IsMuted(*layer)) BlendLayer(values, n, property, time, *layer);
            }
        }
    }
    if (slot->WriteFrom(values, kind)) record.evaluated = true;
}

}  // namespace rezida
