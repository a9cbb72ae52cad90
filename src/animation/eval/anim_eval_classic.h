// The evaluator every scene and every object manager make for themselves
// ("DuvIriSceneEvaluator", "DuvIriDefaultEvaluator"): the one concrete
// evaluator class. It keeps its results in the cache of its base.
//
// A property's value at a time is its own value blended with the curve
// nodes that animate it in the unmuted layers of the scene's active stack,
// each layer with its weight and blend mode. The composition of node
// transforms is not part of it yet: until it is, a node record is left as it
// stands and never flagged evaluated, so that a query gives what the record
// held before (the identity matrices and zero vectors of a new record) and
// no result is ever taken for computed.
#pragma once

#include "foundation/dyn_array.h"
#include "scene/evaluation/anim_evaluator.h"

namespace rezida {

class FbxAnimLayer;

class FbxAnimEvalClassic : public FbxAnimEvaluator {
public:
    FbxAnimEvalClassic(FbxObjectManager* manager, const char* name)
        : FbxAnimEvaluator(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    // Made by the manager without container.
    static FbxAnimEvalClassic* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager and attached to the container; null
    // for a null container or one without manager.
    static FbxAnimEvalClassic* CreateIn(FbxObject* container, const char* name);

    // The base's construction with its cache. An evaluator is no object of
    // the older file layouts: the flag their readers use is cleared.
    bool InitStorage(FbxObject* cloneSource) override;

    void EvaluateNode(FbxNodeEvalRecord& record, FbxNode& node, FbxTimeValue time, int pivotSet,
                      bool applyTarget) override;
    void EvaluateProperty(FbxPropertyEvalRecord& record, const FbxPropertyRef& property,
                          FbxTimeValue time) override;

    // Blends the layer's values of the property into the accumulated ones
    // (the first `count`), by the layer's blend mode and weight: added
    // (a + w v), overriding (w v) or overriding with passthrough
    // (w v + (1 - w) a). Nothing when the layer does not animate the
    // property.
    void BlendLayer(double* accumulated, int count, const FbxPropertyRef& property,
                    FbxTimeValue time, FbxAnimLayer& layer);
    // Whether the property has a curve node in the layer.
    static bool IsAnimatedInLayer(const FbxPropertyRef& property, FbxAnimLayer* layer);

private:
    // Scratch room for the values of a layer, grown to the largest seen.
    FbxDynArray<double> layerValues_;
};

}  // namespace rezida
