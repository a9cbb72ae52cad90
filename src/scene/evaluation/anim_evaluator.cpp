/*
 * Answers node and property queries from a cache that holds records for one time at once. A query
 * moves the cache to its time, which flags the records of another time stale, fetches its record
 * and calls EvaluateNode or EvaluateProperty only when that record is stale or the caller forces
 * it. Node queries first bring the stale ancestors up to date. Changes reach the cache as
 * invalidations that flag or drop records, and the next query then recomputes them. Scenes are
 * reached only through an installed pair of function pointers, so no scene's evaluator is found
 * before InstallSceneLink has run.
 */
#include "scene/evaluation/anim_evaluator.h"

#include "foundation/containers/dyn_array.h"
#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Shared by all evaluators. Both pointers start null, so each is tested before it is called.
FbxSceneEvaluatorLink sceneLink;

}  // namespace

void FbxAnimEvaluator::InstallSceneLink(const FbxSceneEvaluatorLink& link) noexcept {
    sceneLink = link;
}

FbxAnimEvaluator* FbxAnimEvaluator::OfScene(const FbxObject* scene) {
    if (scene == nullptr || sceneLink.evaluatorOf == nullptr) return nullptr;
    return sceneLink.evaluatorOf(*scene);
}

// Fills the array from the front, the scene's evaluator first. The default evaluator is added only
// when it is a different one, so a caller never handles the same cache twice.
int FbxAnimEvaluator::HoldersOf(const FbxObject& object, FbxAnimEvaluator* (&holders)[2]) {
    int count = 0;
    if (FbxAnimEvaluator* own = OfScene(object.OwningScene())) holders[count++] = own;
    if (FbxObjectManager* manager = object.OwningManager()) {
        auto* fallback = dynamic_cast<FbxAnimEvaluator*>(manager->MadeDefaultEvaluator());
        if (fallback != nullptr && (count == 0 || holders[0] != fallback)) {
            holders[count++] = fallback;
        }
    }
    return count;
}

void FbxAnimEvaluator::PropertyValueSet(FbxObject& owner, const FbxPropertyRef& property) {
    // This runs for each property given a value. The shared count lets it return before looking up
    // scene and manager when no cache holds a property record.
    if (!FbxEvalCache::AnyHoldsPropertyRecords()) return;
    FbxAnimEvaluator* holders[2] = {};
    const int count = HoldersOf(owner, holders);
    for (int i = 0; i < count; ++i) {
        if (holders[i]->cache_ != nullptr) holders[i]->cache_->InvalidateValue(property);
    }
}

FbxClassInfo* FbxAnimEvaluator::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimEvaluator);
}

FbxClassInfo* FbxAnimEvaluator::ClassIdOf() const { return StaticClassId(); }

bool FbxAnimEvaluator::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    // The null test keeps a cache that is already there.
    if (cache_ == nullptr) cache_ = FbxNew<FbxEvalCache>();
    return result;
}

void FbxAnimEvaluator::TearDown(bool recursive) {
    // The scene must not keep an evaluator that no longer exists.
    FbxObject* scene = OwningScene();
    // Only the evaluator the scene really holds is cleared from it; the manager's default one, or
    // one that was replaced, must not detach the scene's current evaluator.
    if (scene != nullptr && OfScene(scene) == this && sceneLink.clearEvaluator != nullptr) {
        sceneLink.clearEvaluator(*scene);
    }
    FbxDelete(cache_);
    cache_ = nullptr;
    FbxObject::TearDown(recursive);
}

// Walks up from the parent, listing nodes until an evaluated record is met, then evaluates the
// list backwards. With A over B over C over the node and only A evaluated, the list is C, B, and B
// is evaluated before C. Each nested NodeState call then finds its parent ready and stops at its
// first step.
void FbxAnimEvaluator::EvaluateAncestors(FbxEvalCache& cache, FbxNode& node, FbxTimeValue time,
                                         int pivotSet, bool applyTarget) {
    FbxDynArray<FbxNode*> stale;
    for (FbxNode* parent = node.Parent(); parent != nullptr; parent = parent->Parent()) {
        // A missing record counts as stale. Stopping at the first evaluated one relies on
        // InvalidateNode flagging whole subtrees: an evaluated record must not sit under a stale
        // ancestor.
        const FbxNodeEvalRecord* record = cache.FindNodeRecord(parent, pivotSet, applyTarget);
        if (record != nullptr && record->evaluated) break;
        // Without room to list them the remaining ancestors are evaluated
        // from within their children's evaluations.
        if (!stale.Append(parent)) break;
    }
    for (int i = stale.Count() - 1; i >= 0; --i) {
        NodeState(*stale[i], time, pivotSet, applyTarget, false);
    }
}

bool FbxAnimEvaluator::OnConnectionEvent(const FbxConnectionEvent& event) {
    sceneKnown_ = false;
    scene_ = nullptr;
    return FbxObject::OnConnectionEvent(event);
}

FbxObject* FbxAnimEvaluator::EvaluatorScene() {
    // The separate flag lets a null scene be remembered too, instead of being looked up again at
    // each evaluation.
    if (!sceneKnown_) {
        scene_ = OwningScene();
        sceneKnown_ = true;
    }
    return scene_;
}

FbxNodeEvalRecord& FbxAnimEvaluator::NodeState(FbxNode& node, FbxTimeValue time, int pivotSet,
                                               bool applyTarget, bool force) {
    FbxEvalCache* cache = CacheAtTime(time);
    FbxNodeEvalRecord* record = nullptr;
    if (cache != nullptr) {
        record = &cache->NodeRecord(node, pivotSet, applyTarget);
        // The usual way out for repeated queries: nothing is walked when the record is current.
        // Force applies to this node alone; its ancestors are evaluated only when stale.
        if (record->evaluated && !force) return *record;
        EvaluateAncestors(*cache, node, time, pivotSet, applyTarget);
        // The ancestors' records may have been made since: look again (a
        // spare record given for want of memory is not kept).
        record = &cache->NodeRecord(node, pivotSet, applyTarget);
    } else {
        // Without a cache nothing is kept: every request evaluates.
        spareNode_ = FbxNodeEvalRecord();
        // The spare is shared by all nodes, so it is pointed at this node's data each time, and
        // the next query overwrites what an earlier reference shows.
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
        // The spare may hold a value of another property's kind, so it is dropped and made anew.
        // An unusable property gets no value, which PropertyValue passes on as null.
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
    // The scene is looked up again at the next evaluation.
    sceneKnown_ = false;
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    auto* fallback = dynamic_cast<FbxAnimEvaluator*>(manager->DefaultEvaluator());
    // Comparing with this avoids a second reset when the evaluator is itself the default one.
    if (fallback != nullptr && fallback != this && fallback->cache_ != nullptr) {
        fallback->cache_->Reset();
    }
    return fallback;
}

void FbxAnimEvaluator::ResetCachesOf(FbxObject& evaluator) {
    if (auto* typed = dynamic_cast<FbxAnimEvaluator*>(&evaluator)) typed->ResetCaches();
}

// Walks the descendants with its own list rather than by recursion, so a deep hierarchy does not
// use up the call stack. Nodes are flagged when they are listed; taking one off the list only
// visits its children.
void FbxAnimEvaluator::InvalidateNode(const FbxNode& node) {
    // Nothing evaluated yet (a file being read): nothing to walk.
    if (cache_ == nullptr || !cache_->HasNodeRecords()) return;
    cache_->InvalidateNode(&node);
    FbxDynArray<const FbxNode*> pending;
    const FbxNode* current = &node;
    while (current != nullptr) {
        // Children are listed last to first, so the first child ends up at the end of the list and
        // is visited next.
        for (int i = current->DirectChildCount() - 1; i >= 0; --i) {
            const FbxNode* child = current->ChildAt(i);
            if (child == nullptr) continue;
            cache_->InvalidateNode(child);
            if (!pending.Append(child)) {
                // Without room for the walk, no record can be trusted.
                cache_->SetTime(cache_->Time());
                return;
            }
        }
        current = pending.IsEmpty() ? nullptr : pending.Last();
        if (current != nullptr) pending.RemoveLast();
    }
}

void FbxAnimEvaluator::LocalFromGlobal(FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling,
                                       FbxNode& node, const FbxAffine4& global, FbxTimeValue time,
                                       int pivotSet, bool applyTarget, bool force) {
    const FbxNodeTransformData* data =
        NodeState(node, time, pivotSet, applyTarget, force).transformData;
    if (data == nullptr) data = &node.TransformData();
    FbxAffine4 local = global;
    if (FbxNode* parent = node.Parent()) {
        // Taken as a copy, since the reference NodeState gives is valid only until the next
        // evaluation.
        const FbxAffine4 parentGlobal =
            NodeState(*parent, time, pivotSet, applyTarget, false).global;
        // Removes the parent's part. Under an unrotated, unscaled parent at x = 10, a global x of
        // 15 becomes a local x of 5.
        local = parentGlobal.Inverted().Product(global);
    }
    FbxAffine4 turn;
    // The matrix carries rotation alone, so that the conversion to the node's own rotation
    // settings sees neither scaling nor translation.
    turn.PlaceRotation(local.RotationEuler());
    rotation = data->RotationFromMatrix(turn, false);
    scaling = local.Scaling();
    FbxAffine4 scale;
    scale.PlaceScaling(scaling);
    // Translation comes last because taking the pivots out needs both the rotation and the scaling
    // found above.
    translation = data->TranslationWithoutPivots(local.Translation(), turn, scale);
}

// With a span of 1 to 5 seconds, 0 gives 1, 7 gives 5 and 3 stays 3. Both ends belong to the span.
FbxTimeValue FbxAnimEvaluator::ClampedTime(FbxTimeValue time) {
    auto* scene = dynamic_cast<FbxScene*>(EvaluatorScene());
    const FbxObject* stack = scene != nullptr ? scene->ActiveAnimStack() : nullptr;
    if (stack == nullptr) return FbxTimeValue(0);
    const FbxTimeValue start = stack->PropertyByName("LocalStart").GetTime();
    const FbxTimeValue stop = stack->PropertyByName("LocalStop").GetTime();
    if (time < start) return start;
    if (time > stop) return stop;
    return time;
}

void FbxAnimEvaluator::ForgetNode(const FbxNode& node) {
    if (cache_ != nullptr) cache_->ForgetNode(&node);
}

// Goes further than PropertyValueSet, which keeps the curve nodes: this is for when the curve
// nodes found for the property may no longer hold.
void FbxAnimEvaluator::ResetCache(const FbxPropertyRef& property) {
    if (cache_ != nullptr) cache_->Invalidate(property);
}

FbxObject* FbxAnimEvaluator::CurveNodeLookup(const FbxPropertyRef& property,
                                             const FbxObject* layer) {
    // Without a cache the same search runs at each request and nothing is remembered.
    if (cache_ == nullptr) return FbxEvalCache::CurveNodeInLayer(property, layer);
    return cache_->CurveNodeFor(property, layer);
}

FbxEvalCache* FbxAnimEvaluator::CacheAtTime(FbxTimeValue time) {
    // The comparison matters: SetTime flags all records stale even for an unchanged time, so
    // calling it each time would defeat the cache. Callers must handle a null result.
    if (cache_ != nullptr && cache_->Time() != time) cache_->SetTime(time);
    return cache_;
}

}  // namespace rezida
