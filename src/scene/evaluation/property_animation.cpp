// The animation operations of property handles. The handle belongs to the
// object layer; the evaluators it reaches live here.
#include "object/properties/property_ref.h"

#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "scene/evaluation/anim_evaluator.h"

namespace rezida {

FbxAnimEvaluator* FbxPropertyRef::OwnerEvaluator() const {
    const FbxObject* owner = OwnerObject();
    if (owner == nullptr) return nullptr;
    if (const FbxObject* scene = owner->OwningScene()) return FbxAnimEvaluator::OfScene(scene);
    FbxObjectManager* manager = owner->OwningManager();
    return manager != nullptr ? dynamic_cast<FbxAnimEvaluator*>(manager->DefaultEvaluator())
                              : nullptr;
}

FbxValueSlot* FbxPropertyRef::EvaluateAt(FbxTimeValue time, bool force) const {
    FbxAnimEvaluator* evaluator = OwnerEvaluator();
    return evaluator != nullptr ? evaluator->PropertyValue(*this, time, force) : nullptr;
}

}  // namespace rezida
