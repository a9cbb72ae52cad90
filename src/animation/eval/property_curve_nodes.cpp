// The curve-node operations of property handles. The handle belongs to the
// object layer; the curve nodes, layers and stacks it reaches live here.
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/evaluation/eval_cache.h"

namespace rezida {
namespace {

// Null for a handle without an owner, and also when the owner's scene is not an FbxScene; callers
// test for it before any stack is looked up.
FbxScene* OwnerScene(const FbxPropertyRef& property) {
    const FbxObject* owner = property.OwnerObject();
    return owner != nullptr ? dynamic_cast<FbxScene*>(owner->OwningScene()) : nullptr;
}

FbxAnimStack* FirstStack(FbxScene& scene) {
    return dynamic_cast<FbxAnimStack*>(scene.MemberOfSlotAt(FbxClassSlot::AnimStack, 0));
}

}  // namespace

FbxAnimCurveNode* FbxPropertyRef::AddAnimCurveNode(FbxAnimLayer* layer) const {
    return layer != nullptr ? layer->CreateCurveNode(*this) : nullptr;
}

FbxAnimCurveNode* FbxPropertyRef::AnimCurveNodeIn(FbxAnimLayer* layer, bool create) const {
    if (!IsUsable() || OwnerObject() == nullptr || layer == nullptr) return nullptr;
    FbxAnimEvaluator* evaluator = OwnerEvaluator();
    // The owner's evaluator is asked when there is one; without it the cache's static search
    // answers, so the lookup needs no evaluator to exist.
    FbxObject* found = evaluator != nullptr ? evaluator->CurveNodeLookup(*this, layer)
                                            : FbxEvalCache::CurveNodeInLayer(*this, layer);
    auto* node = dynamic_cast<FbxAnimCurveNode*>(found);
    // A node is made only after the lookup found none, so a layer in which one was found for this
    // property gets no second.
    if (node == nullptr && create) node = layer->CreateCurveNode(*this);
    return node;
}

FbxAnimCurve* FbxPropertyRef::AnimCurveFor(FbxAnimLayer* layer, const char* nodeName,
                                           const char* channelName, bool create) const {
    if (!IsUsable() || layer == nullptr || nodeName == nullptr || nodeName[0] == '\0') {
        return nullptr;
    }
    FbxAnimCurveNode* node = AnimCurveNodeIn(layer, create);
    if (node == nullptr) return nullptr;
    const int channel = node->ChannelIndex(channelName);
    if (channel < 0) return nullptr;
    FbxAnimCurve* curve = node->CurveAt(channel, 0, nodeName);
    if (curve == nullptr && create) curve = node->CreateCurveByName(nodeName, channelName);
    return curve;
}

FbxAnimCurve* FbxPropertyRef::ChannelCurve(FbxAnimLayer* layer, const char* channelName,
                                           bool create) const {
    // The property's own name serves as the node name, so a property with an empty name gets null
    // from AnimCurveFor.
    return AnimCurveFor(layer, NameText(), channelName, create);
}

FbxAnimCurveNode* FbxPropertyRef::AnimCurveNodeInCurrentLayer(bool create) const {
    FbxObject* owner = OwnerObject();
    FbxScene* scene = OwnerScene(*this);
    if (owner == nullptr || scene == nullptr) return nullptr;
    // A property owned by a layer is looked up in that layer itself, and no stack is consulted for
    // it.
    auto* layer = dynamic_cast<FbxAnimLayer*>(owner);
    if (layer == nullptr) {
        // The active stack falls back on the scene's first one by itself.
        auto* stack = dynamic_cast<FbxAnimStack*>(scene->ActiveAnimStack());
        if (stack == nullptr) stack = FirstStack(*scene);
        layer = stack != nullptr ? stack->AnimLayerAt(0) : nullptr;
    }
    return AnimCurveNodeIn(layer, create);
}

FbxAnimCurveNode* FbxPropertyRef::AnimCurveNodeInStack(FbxAnimStack* stack, bool create) const {
    FbxScene* scene = OwnerScene(*this);
    if (scene == nullptr) return nullptr;
    // Null stands for the scene's first stack here, whereas AnimCurveNodeInCurrentLayer asks for
    // the active one first.
    if (stack == nullptr) stack = FirstStack(*scene);
    auto* layer = dynamic_cast<FbxAnimLayer*>(OwnerObject());
    if (layer == nullptr && stack != nullptr) layer = stack->AnimLayerAt(0);
    // The layer may still be null, when the scene has no stack for instance; AnimCurveNodeIn
    // answers null for that.
    return AnimCurveNodeIn(layer, create);
}

// Null asks about the current layer. Both lookups pass false for create, so the question leaves no
// curve node behind, and a node without curves counts as not animated.
bool FbxPropertyRef::IsAnimatedIn(FbxAnimLayer* layer) const {
    FbxAnimCurveNode* node =
        layer != nullptr ? AnimCurveNodeIn(layer, false) : AnimCurveNodeInCurrentLayer(false);
    return node != nullptr && node->HasCurves(false);
}

}  // namespace rezida
