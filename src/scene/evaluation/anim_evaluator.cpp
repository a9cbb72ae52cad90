#include "scene/evaluation/anim_evaluator.h"

#include "foundation/memory_hooks.h"
#include "object/class_table.h"
#include "object/object_manager.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

FbxSceneEvaluatorLink sceneLink;

}  // namespace

void FbxAnimEvaluator::InstallSceneLink(const FbxSceneEvaluatorLink& link) noexcept {
    sceneLink = link;
}

FbxAnimEvaluator* FbxAnimEvaluator::OfScene(const FbxObject* scene) {
    if (scene == nullptr || sceneLink.evaluatorOf == nullptr) return nullptr;
    return sceneLink.evaluatorOf(*scene);
}

FbxClassInfo* FbxAnimEvaluator::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimEvaluator);
}

FbxClassInfo* FbxAnimEvaluator::ClassIdOf() const { return StaticClassId(); }

bool FbxAnimEvaluator::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    if (cache_ == nullptr) cache_ = FbxNew<FbxEvalCache>();
    return result;
}

void FbxAnimEvaluator::TearDown(bool recursive) {
    // The scene must not keep an evaluator that no longer exists.
    FbxObject* scene = OwningScene();
    if (scene != nullptr && OfScene(scene) == this && sceneLink.clearEvaluator != nullptr) {
        sceneLink.clearEvaluator(*scene);
    }
    FbxDelete(cache_);
    cache_ = nullptr;
    FbxObject::TearDown(recursive);
}

FbxNodeEvalRecord& FbxAnimEvaluator::NodeState(FbxNode& node, FbxTimeValue time, int pivotSet,
                                               bool applyTarget, bool force) {
    FbxEvalCache* cache = CacheAtTime(time);
    FbxNodeEvalRecord* record = nullptr;
    if (cache != nullptr) {
        record = &cache->NodeRecord(node);
    } else {
        // Without a cache nothing is kept: every request evaluates.
        spareNode_ = FbxNodeEvalRecord();
        spareNode_.transformData = &node.TransformData();
        record = &spareNode_;
    }
    if (!record->evaluated || force) EvaluateNode(*record, node, time, pivotSet, applyTarget);
    return *record;
}

FbxPropertyEvalRecord& FbxAnimEvaluator::PropertyState(const FbxPropertyRef& property,
                                                       FbxTimeValue time, bool force) {
    FbxEvalCache* cache = CacheAtTime(time);
    FbxPropertyEvalRecord* record = nullptr;
    if (cache != nullptr) {
        record = &cache->PropertyRecord(property);
    } else {
        spareProperty_.evaluated = false;
        spareProperty_.DropValue();
        if (property.IsUsable()) spareProperty_.MakeValue(property.ValueKind());
        record = &spareProperty_;
    }
    if (!record->evaluated || force) EvaluateProperty(*record, property, time);
    return *record;
}

const FbxAffine4& FbxAnimEvaluator::NodeGlobalTransform(FbxNode& node, FbxTimeValue time,
                                                        int pivotSet, bool applyTarget,
                                                        bool force) {
    return NodeState(node, time, pivotSet, applyTarget, force).global;
}

const FbxAffine4& FbxAnimEvaluator::NodeLocalTransform(FbxNode& node, FbxTimeValue time,
                                                       int pivotSet, bool applyTarget, bool force) {
    return NodeState(node, time, pivotSet, applyTarget, force).local;
}

const FbxVec4& FbxAnimEvaluator::NodeLocalTranslation(FbxNode& node, FbxTimeValue time,
                                                      int pivotSet, bool applyTarget, bool force) {
    return NodeState(node, time, pivotSet, applyTarget, force).translation;
}

const FbxVec4& FbxAnimEvaluator::NodeLocalRotation(FbxNode& node, FbxTimeValue time, int pivotSet,
                                                   bool applyTarget, bool force) {
    return NodeState(node, time, pivotSet, applyTarget, force).rotation;
}

const FbxVec4& FbxAnimEvaluator::NodeLocalScaling(FbxNode& node, FbxTimeValue time, int pivotSet,
                                                  bool applyTarget, bool force) {
    return NodeState(node, time, pivotSet, applyTarget, force).scaling;
}

FbxValueSlot* FbxAnimEvaluator::PropertyValue(const FbxPropertyRef& property, FbxTimeValue time,
                                              bool force) {
    return PropertyState(property, time, force).Value();
}

FbxAnimEvaluator* FbxAnimEvaluator::ResetCaches() {
    if (cache_ != nullptr) cache_->Reset();
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    auto* fallback = dynamic_cast<FbxAnimEvaluator*>(manager->DefaultEvaluator());
    if (fallback != nullptr && fallback != this && fallback->cache_ != nullptr) {
        fallback->cache_->Reset();
    }
    return fallback;
}

void FbxAnimEvaluator::ResetCachesOf(FbxObject& evaluator) {
    if (auto* typed = dynamic_cast<FbxAnimEvaluator*>(&evaluator)) typed->ResetCaches();
}

void FbxAnimEvaluator::InvalidateNode(const FbxNode& node) {
    if (cache_ == nullptr) return;
    if (FbxNodeEvalRecord* record = cache_->FindNodeRecord(&node)) record->evaluated = false;
}

void FbxAnimEvaluator::ForgetNode(const FbxNode& node) {
    if (cache_ != nullptr) cache_->ForgetNode(&node);
}

void FbxAnimEvaluator::ResetCache(const FbxPropertyRef& property) {
    if (cache_ != nullptr) cache_->Invalidate(property);
}

FbxObject* FbxAnimEvaluator::CurveNodeFor(const FbxPropertyRef& property, const FbxObject* layer) {
    if (cache_ == nullptr) return FbxEvalCache::CurveNodeInLayer(property, layer);
    return cache_->CurveNodeFor(property, layer);
}

FbxEvalCache* FbxAnimEvaluator::CacheAtTime(FbxTimeValue time) {
    if (cache_ != nullptr && cache_->Time() != time) cache_->SetTime(time);
    return cache_;
}

}  // namespace rezida
