// The evaluator every scene and every object manager make for themselves
// ("DuvIriSceneEvaluator", "DuvIriDefaultEvaluator"): the one concrete
// evaluator class. It keeps its results in the cache of its base.
//
// A node's local translation, rotation and scaling at a time are its "Lcl"
// values blended with the curve nodes that animate them in the unmuted
// layers of the scene's active stack, then limited; its global matrix
// composes them with its parent's global matrix, its pivots, offsets, pre-
// and post-rotation and rotation order by its inherit type, and can turn it
// towards a look-at target. A property's value is blended the same way. The
// largest time asks for the static pose: no layer applies.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "scene/evaluation/anim_evaluator.h"

namespace rezida {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxAnimStack;

class FbxAnimEvalClassic : public FbxAnimEvaluator {
public:
    // What BlendLayer blends: plain values, Euler rotations, scalings.
    enum BlendKind : int { kBlendValues = 0, kBlendRotation = 1, kBlendScaling = 2 };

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
    // (the first `count`, three for a rotation) by the layer's blend mode
    // ("BlendMode", override when its bypass bit for the property's kind is
    // set) and weight ("Weight" in percent, animated or not). A rotation
    // blends in the rotation order of the record's node (order 0 without a
    // record). Nothing when the layer does not animate the property.
    void BlendLayer(double* accumulated, int count, const FbxPropertyRef& property,
                    const FbxNodeEvalRecord* record, FbxTimeValue time, FbxAnimLayer& layer,
                    BlendKind kind);
    // Whether the property has a curve node in the layer.
    static bool IsAnimatedInLayer(const FbxPropertyRef& property, FbxAnimLayer* layer);

    // The blends of one layer's values v into the accumulated a, weight w
    // (a fraction), by blend mode: 0 added, 1 overriding, 2 overriding with
    // passthrough. Other modes leave a as it is.
    //   values:  a + w·v | w·v | w·v + (1 − w)·a
    static void BlendValues(double* a, const double* v, int count, int mode, double w);
    // Scalings multiply ("ScaleAccumulationMode" 0, on absolute values, so
    // never negative) or add (1):
    //   multiply: |v|^w · |a|^1 | |v|^w · |a|^0 | |v|^w · |a|^(1 − w)
    //   add:      w·v + a      | w·v           | (1 − w)·a + w·v
    static void BlendScaling(double* a, const double* v, int count, int mode, int accumulation,
                             double w);
    // Euler rotations blend as values ("RotationAccumulationMode" 1) or as
    // the rotations they stand for (0): with qa and qv the quaternions of a
    // and v in the order, qa·qv^w | qv^w | slerp(qa, qv, w), back to angles
    // in the order (the spheric order blends as XYZ).
    static void BlendRotation(double* a, const double* v, int mode, int accumulation, int order,
                              double w);

private:
    FbxAnimStack* ActiveStack();
    // The curve node that animates the property in the layer, through the
    // cache.
    FbxAnimCurveNode* CurveNodeOf(const FbxPropertyRef& property, FbxAnimLayer& layer);
    // The curve node's values at the time into the layer buffer, at least
    // `least` of them (missing channels read 0); null when it cannot grow.
    double* EvaluateCurveNode(FbxAnimCurveNode& curveNode, FbxTimeValue time, int least);

    // The unmuted layers of the stack with their indices, into the layer
    // list; false when the stack has none (or no room for them).
    bool GatherUnmutedLayers(FbxAnimStack& stack);

    // The steps of EvaluateNode, on a record of their own (see the source).
    void EvaluateLocalTRS(FbxNodeEvalRecord& work, FbxNode& node, FbxTimeValue time,
                          FbxAnimStack* stack);
    void EvaluateLayerTRS(FbxNodeEvalRecord& work, FbxNode& node, FbxTimeValue time,
                          FbxAnimLayer& layer, bool blend);
    void ApplyLimits(FbxNodeEvalRecord& work, FbxNode& node) const;
    // Gives the parent's global matrix (the identity for a root).
    FbxAffine4 ComputeGlobal(FbxNodeEvalRecord& work, FbxNode& node, FbxTimeValue time,
                             int pivotSet, bool applyTarget);
    // The rotation that turns the node's x axis towards its look-at target
    // from `position`, or false without a target.
    bool LookAtRotation(FbxAffine4& rotation, FbxNode& node, const FbxVec4& position,
                        FbxTimeValue time, int pivotSet);
    static void ComputeLocalFromGlobal(FbxNodeEvalRecord& work, bool hasParent,
                                       const FbxAffine4& parentGlobal);

    struct LayerAt {
        FbxAnimLayer* layer;
        int index;
    };
    // Scratch room for the values of a layer and for the unmuted layers of
    // the stack, grown to the largest seen and reused, so that evaluation
    // allocates nothing once warm. Neither is in use while another node is
    // evaluated.
    FbxDynArray<double> layerValues_;
    FbxDynArray<LayerAt> layers_;
};

}  // namespace rezida
