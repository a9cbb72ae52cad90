// The evaluator every scene and every object manager make for themselves
// ("DuvIriSceneEvaluator", "DuvIriDefaultEvaluator"): the one concrete
// evaluator class. It keeps its results in the cache of its base.
//
// The blending of a stack's layers over a node's or a property's values and
// the composition of node transforms are not part of it yet: until they are,
// a record is left as it stands and never flagged evaluated, so that a query
// gives what the record held before (the identity matrices and zero vectors
// of a new record) and no result is ever taken for computed.
#pragma once

#include "scene/evaluation/anim_evaluator.h"

namespace rezida {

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
};

}  // namespace rezida
