#include "animation/eval/anim_eval_classic.h"

#include "object/class_table.h"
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

void FbxAnimEvalClassic::EvaluateProperty(FbxPropertyEvalRecord& /*record*/,
                                          const FbxPropertyRef& /*property*/,
                                          FbxTimeValue /*time*/) {
    // Nothing is computed yet (see the header): the record stays stale.
}

}  // namespace rezida
