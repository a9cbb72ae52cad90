// The base of the animation evaluators, which answer where a node is at a
// time (its local translation, rotation and scaling, its local and global
// matrices) and what value an animatable property has. The base keeps the
// per-time cache and the queries built on it; a concrete evaluator of the
// animation subsystem computes a record through EvaluateNode and
// EvaluateProperty. Every scene owns one evaluator; the manager keeps a
// default one for nodes outside any scene.
#pragma once

#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "scene/evaluation/eval_cache.h"

namespace rezida {

class FbxAnimEvaluator;
class FbxNode;
class FbxValueSlot;

// How an evaluator and the nodes reach the evaluator a scene holds. The
// scene class, built beside the nodes, installs it when its class is bound;
// without it no scene has an evaluator.
struct FbxSceneEvaluatorLink {
    // The scene's evaluator; null when it has none.
    FbxAnimEvaluator* (*evaluatorOf)(const FbxObject& scene) = nullptr;
    // Makes the scene hold no evaluator.
    void (*clearEvaluator)(FbxObject& scene) = nullptr;
};

class FbxAnimEvaluator : public FbxObject {
public:
    FbxAnimEvaluator(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static void InstallSceneLink(const FbxSceneEvaluatorLink& link) noexcept;
    // The evaluator the scene holds; null without one.
    static FbxAnimEvaluator* OfScene(const FbxObject* scene);
    // The evaluators that may hold records of the object: its scene's and
    // the manager's default one when that was made (an object can leave its
    // scene with records left there). Gives their count, 0 to 2.
    static int HoldersOf(const FbxObject& object, FbxAnimEvaluator* (&holders)[2]);
    // The manager's entry for a property given a value: each holder of the
    // owner flags the property's record stale, so that the next evaluation
    // reads the new value rather than the one evaluated before.
    static void PropertyValueSet(FbxObject& owner, const FbxPropertyRef& property);

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;

    // The base, then the cache. False when the cache cannot be had.
    bool InitStorage(FbxObject* cloneSource) override;
    // Leaves its scene (whose evaluator it no longer is), frees the cache,
    // then the object teardown.
    void TearDown(bool recursive) override;
    // Any change of the evaluator's connections may change its scene.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;

    // ---- What a concrete evaluator computes. ----

    // Fills the node's record for the time and sets its evaluated flag.
    virtual void EvaluateNode(FbxNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                              int pivotSet, bool applyTarget) = 0;
    // Fills the property's value for the time and sets its evaluated flag
    // when the property's kind can be evaluated.
    virtual void EvaluateProperty(FbxPropertyEvalRecord& record, const FbxPropertyRef& property,
                                  FbxTimeValue time) = 0;

    // ---- Records. ----

    // The node's record at the time for the pivot set and apply-target
    // flag: the cache moves to the time when it holds another, and the
    // record is evaluated when stale or when forced. Its ancestors' records
    // of the same kind are evaluated first, from the root down, so that an
    // evaluation finds its parent's ready and never recurses up the
    // hierarchy, however deep.
    FbxNodeEvalRecord& NodeState(FbxNode& node, FbxTimeValue time, int pivotSet, bool applyTarget,
                                 bool force);
    FbxPropertyEvalRecord& PropertyState(const FbxPropertyRef& property, FbxTimeValue time,
                                         bool force);

    // One field of the node's record; valid until the next evaluation.
    const FbxAffine4& NodeGlobalTransform(FbxNode& node, FbxTimeValue time, int pivotSet,
                                          bool applyTarget, bool force);
    const FbxAffine4& NodeLocalTransform(FbxNode& node, FbxTimeValue time, int pivotSet,
                                         bool applyTarget, bool force);
    const FbxVec4& NodeLocalTranslation(FbxNode& node, FbxTimeValue time, int pivotSet,
                                        bool applyTarget, bool force);
    // Euler degrees.
    const FbxVec4& NodeLocalRotation(FbxNode& node, FbxTimeValue time, int pivotSet,
                                     bool applyTarget, bool force);
    const FbxVec4& NodeLocalScaling(FbxNode& node, FbxTimeValue time, int pivotSet,
                                    bool applyTarget, bool force);
    // The property's value record; null for a property that is not usable.
    FbxValueSlot* PropertyValue(const FbxPropertyRef& property, FbxTimeValue time, bool force);

    // ---- Invalidation. ----

    // Empties the cache, then the manager's default evaluator's when that is
    // another one. Gives the manager's default evaluator (null without a
    // manager).
    FbxAnimEvaluator* ResetCaches();
    // The manager's entry: resets the caches of an evaluator object.
    static void ResetCachesOf(FbxObject& evaluator);
    // Flags the records of the node and of all its descendants stale: their
    // global matrices were built on the node's.
    void InvalidateNode(const FbxNode& node);
    // Drops the node's record: the node is going away, and a new node could
    // come to live at its address.
    void ForgetNode(const FbxNode& node);
    // Flags the property's record stale and forgets its curve nodes.
    void ResetCache(const FbxPropertyRef& property);

    // The local translation, rotation (Euler degrees) and scaling that would
    // give the node the global matrix at the time, under its parent's global
    // matrix, pivots, offsets and rotation settings. Only the node's and its
    // parent's records are touched, through NodeState.
    void LocalFromGlobal(FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling, FbxNode& node,
                         const FbxAffine4& global, FbxTimeValue time, int pivotSet,
                         bool applyTarget, bool force);
    // The time clamped into the local time span ("LocalStart", "LocalStop")
    // of the active animation stack of the evaluator's scene; 0 without
    // scene or stack.
    FbxTimeValue ClampedTime(FbxTimeValue time);

    // The curve node that drives the property in the layer, through the
    // cache.
    FbxObject* CurveNodeLookup(const FbxPropertyRef& property, const FbxObject* layer);
    // The cache moved to the time as NodeState moves it.
    FbxEvalCache* CacheAtTime(FbxTimeValue time);
    FbxEvalCache* Cache() const noexcept { return cache_; }

protected:
    // The scene the evaluator belongs to (null for none): looked up once,
    // then kept until the evaluator's connections change. Every evaluation
    // asks for it.
    FbxObject* EvaluatorScene();

private:
    // Brings the stale ancestors of the node up to the time, root first.
    void EvaluateAncestors(FbxEvalCache& cache, FbxNode& node, FbxTimeValue time, int pivotSet,
                           bool applyTarget);

    // Owned; null only before InitStorage, after TearDown or when it could
    // not be had.
    FbxEvalCache* cache_ = nullptr;
    FbxObject* scene_ = nullptr;
    bool sceneKnown_ = false;
    // Serves the queries of an evaluator without cache.
    FbxNodeEvalRecord spareNode_;
    FbxPropertyEvalRecord spareProperty_;
};

}  // namespace rezida
