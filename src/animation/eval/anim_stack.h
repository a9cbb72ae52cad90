// Animation stacks: one take of animation each, a collection of animation
// layers (its FbxAnimLayer members, in connection order, index 0 the base
// layer) with a local time span, the playable range, and a reference span.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/time/time_value.h"
#include "object/properties/property_ref.h"
#include "scene/documents/collection.h"

namespace rezida {

class FbxAnimCurve;
class FbxAnimEvaluator;
class FbxAnimLayer;
class FbxTakeRecord;

class FbxAnimStack : public FbxCollection {
public:
    FbxAnimStack(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxAnimStack* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxAnimStack* CreateIn(FbxObject* container, const char* name);

    // "Description" (empty), "LocalStart", "LocalStop", "ReferenceStart" and
    // "ReferenceStop" (0).
    void BuildProperties(bool forceSet) override;
    // A stack going away stops being its scene's current stack first, so
    // the scene never evaluates a destroyed stack.
    void TearDown(bool recursive) override;

    FbxTimeRange LocalTimeSpan() const;
    // Writes skip values that are already equal.
    void StoreLocalRange(const FbxTimeRange& range);
    FbxTimeRange ReferenceTimeSpan() const;
    void StoreReferenceRange(const FbxTimeRange& range);
    // The take's description (empty without a take), the four times zeroed,
    // then the take's local and reference spans.
    void ResetFromTake(const FbxTakeRecord* take);

    // The stack's layers: its FbxAnimLayer sources, in connection order.
    int LayerCount() const;
    // Null past the end.
    FbxAnimLayer* AnimLayerAt(int index) const;

    // Every curve of the stack: layer by layer, curve node by curve node
    // (members of the layer, composite nodes' children not visited),
    // channel by channel. The array is emptied first.
    void CollectCurves(FbxDynArray<FbxAnimCurve*>& out) const;
    // Merges every layer into the base layer: each property animated in a
    // layer above the base gets, in the base layer, a new curve node keyed
    // every step from start while below stop + step with the blended values
    // the evaluator gives (a node's local translation, rotation and scaling
    // after limits, any other property's value); the curve nodes it had go,
    // then every layer but the base. Nothing for a stack with fewer than two
    // layers, without evaluator or scene, or for a step of 0 or less.
    void BakeLayers(FbxAnimEvaluator* evaluator, FbxTimeValue start, FbxTimeValue stop,
                    FbxTimeValue step);

    FbxPropertyRef description;
    FbxPropertyRef localStart;
    FbxPropertyRef localStop;
    FbxPropertyRef referenceStart;
    FbxPropertyRef referenceStop;
};

}  // namespace rezida
