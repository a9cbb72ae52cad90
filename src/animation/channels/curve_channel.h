// KFCurveChannel: one node of a tree of named channels over key curves, the
// animation model of the older file layouts. A node holds at most one curve
// (which it owns), an ordered list of child channels, a name record shared
// with its copies, a layer type and a layer ID.
//
// The nodes of one channel on animation layers 0, 1, 2 ... form a chain
// ordered by increasing layer ID, linked through NextLayer from the layer-0
// node (the head, which the rest of the system holds); every node of a chain
// has the same child structure as the head and its own curves, and its base
// layer is the head. A node may also be time-warped by another channel,
// whose value (in seconds) replaces the evaluation time.
//
// Evaluation writes doubles one after the other into a caller's array:
// the node's own curve value first, then its children's values depth
// first; a rotation channel (layer type 2, children X, Y, Z) writes three
// Euler angles, interpolated through quaternions when its quaternion mode
// asks for it, and a layer-0 quaternion channel (layer type 4, children X,
// Y, Z, W) writes the three Euler angles of its quaternion. Layers combine
// by layer type: values add (0, 1), multiply (3), compose as rotation
// matrices (2) or as quaternions (4).
//
// Nothing here is locked: a tree, its chain and its shared records are used
// from one thread at a time. Allocation failures leave the tree as far as it
// was built; no operation reports errors.
#pragma once

#include <cstdint>

#include "animation/curves/kf_curve.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxAffine4;
class FbxFileCodec;
class KFCurveChannel;
class KFCurveChannelType;
struct KFCurveChannelListeners;
struct KFCurveLayerKeySearch;
struct KFCurveLayerMergeOptions;

// A reduced curve of a layer merge and the dense curve it follows.
struct KFCurveRefinePair {
    KFCurve* reduced = nullptr;
    const KFCurve* dense = nullptr;
};

// The name, user name and value type that copies of a channel share.
struct KFCurveChannelName {
    FbxCharString name;
    FbxCharString userName;
    const KFCurveChannelType* type = nullptr;
    std::int32_t holders = 0;
};

using KFCurveChannelListener = void (*)(KFCurveChannel* channel, KFCurveChannelListeners* changes,
                                        void* user);

// Created by the first AddListener of a node.
struct KFCurveChannelListeners {
    std::uint32_t pendingBits = 0;
    std::int32_t pendingCount = 0;
    FbxDynArray<KFCurveChannelListener> functions;
    FbxDynArray<void*> users;
    bool immediate = true;

    void ClearPending() {
        pendingBits = 0;
        pendingCount = 0;
    }
};

// How the key operations of a tree insert keys (KFCurve::InsertKeyKeepShape).
struct KFCurveChannelKeyOptions {
    std::uint32_t interpolation = KFCurveKeyAttr::Cubic;
    std::uint32_t tangentBits = KFCurveKeyAttr::TangeantAuto;
    std::uint32_t style = KFCurve::InsertPlain;
    bool updateExisting = true;
    double tolerance = 0.0;
};

// The evaluation state of one node of a tree and its chain, as saved by
// TakeSnapshot and put back by RestoreSnapshot.
struct KFCurveChannelSnapshot {
    static constexpr int kChildSlots = 4;

    std::int32_t layerId = 0;
    std::int32_t pendingState = 1;
    std::int32_t cacheState = 1;
    double cachedValues[4] = {};
    std::int32_t cachedCount = 0;
    FbxTimeValue cachedTime;
    bool hasCurve = false;
    double memoValue = 0.0;
    FbxTimeValue memoTime;
    float defaultValue = 0.0f;
    KFCurveChannelSnapshot* children[kChildSlots] = {};
    KFCurveChannelSnapshot* next = nullptr;

    // Frees a snapshot with its child and next snapshots; null does nothing.
    static void Destroy(KFCurveChannelSnapshot* snapshot);
};

class KFCurveChannel {
public:
    // Layer types.
    enum LayerType : int {
        kGeneric = 0,
        kTranslation = 1,
        kRotation = 2,
        kScaling = 3,
        kQuaternion = 4,
    };
    // Flag bits.
    enum Flag : std::uint32_t {
        kFlag01 = 0x1,
        kTagged = 0x2,
        kChildrenShared = 0x8,
        kFlag10 = 0x10,
        kFlag20 = 0x20,
        kLayersEnabled = 0x40,
    };
    // Change bits handed to the listeners.
    enum Change : std::uint32_t {
        kChangeTagged = 0x1,
        kChangeDestroyed = 0x2,
        kChangeCurve = 0x4,
        kChangeTimeWarp = 0x8,
        kChangeLayers = 0x10,
    };
    // Pending states (SetPendingValues) and cache states.
    enum : int { kPendingNone = 1, kPendingSet = 2, kPendingApplied = 3 };
    enum : int { kCacheEmpty = 1, kCacheFilled = 2 };
    static constexpr int kCacheSlots = 4;
    // The quaternion modes of rotation channels: 0 off (each angle by its
    // own curve), 1 "Classic" (cubic with the key tangents), 2 "Auto"
    // (slerp), 3 "Slerp" (spherical cubic), 4 "Squad" (as 3, holding
    // constant keys).
    static constexpr int kMaxQuaternionMode = 4;

    KFCurveChannel(const char* name, const char* userName, const KFCurveChannelType* type,
                   int layerType, int layerId);
    // Shares the source's name record; layer type, rotation order, quaternion
    // mode and evaluation state are copied; no curve, children or links.
    explicit KFCurveChannel(const KFCurveChannel& source);
    KFCurveChannel& operator=(const KFCurveChannel&) = delete;
    ~KFCurveChannel();

    // ---- Creation ----

    // The user name equals the name, except for time-warp channels (empty).
    static KFCurveChannel* Create(const char* name, const KFCurveChannelType* type, int layerType,
                                  int layerId);
    // The type found by name (none when no type bears it).
    static KFCurveChannel* CreateByTypeName(const char* name, const char* userName,
                                            const char* typeName, int layerType, int layerId);
    // Layer type 2 for rotation types, 3 for scaling types, 1 for the others,
    // and one child per component ("X", "Y", "Z", then " ") when the type
    // has more than one.
    static KFCurveChannel* CreateForType(const KFCurveChannelType* type, const char* name);
    static KFCurveChannel* Duplicate(const KFCurveChannel& node);
    // Null does nothing.
    static void Destroy(KFCurveChannel* node);
    // A new node with the node's names, type and layer type, its rotation
    // order, quaternion mode, tagged flag and lock count (the copy
    // constructor instead when `copyConstruct`); the curve copied with its
    // keys (`copyCurves`) or replaced by an empty one (`newCurves`); every
    // child cloned the same way. Layer ID -1 keeps the source's. The layer
    // chain is not copied.
    static KFCurveChannel* Clone(const KFCurveChannel& node, bool copyConstruct, bool copyCurves,
                                 bool newCurves, int layerId);
    static KFCurveChannel* CloneWithCurves(const KFCurveChannel& node, bool copyConstruct);

    // ---- Children ----

    // Drops children (detached when they are shared, else destroyed), the
    // curve, the next layer and the time warp.
    void Clear();
    int AddChild(KFCurveChannel* child);
    // Inserts before the first child whose name is not below the new one's.
    int InsertChildSorted(KFCurveChannel* child);
    void DetachChild(int index);
    void RemoveChild(int index);
    void DeleteChild(KFCurveChannel* child);
    int ChildCount() const { return children_.Count(); }
    KFCurveChannel* Child(int index) const;
    bool IsDescendant(const KFCurveChannel* node, bool recursive) const;
    KFCurveChannel* ChildByType(const KFCurveChannelType* type) const;
    int ChildIndex(const KFCurveChannel* child) const;
    int ChildIndexByName(const char* name) const;
    // The child of that name, made (with an empty curve when `withCurve`)
    // when missing.
    KFCurveChannel* ChildOrCreate(const char* name, bool withCurve);
    void SetParent(KFCurveChannel* parent) { parent_ = parent; }
    KFCurveChannel* Parent() const { return parent_; }

    // ---- Curve ----

    KFCurve* Curve() const { return curve_; }
    // Binds the curve. The result is the curve bound before, which the
    // caller then owns; null when it was destroyed (`destroyOld`), when
    // there was none, or when the curve was already bound.
    KFCurve* SetCurve(KFCurve* curve, bool destroyOld);
    void ReplaceCurve(KFCurve* curve);
    // Every leaf without a curve gets an empty one.
    void EnsureCurves();
    bool AllLeavesHaveCurves() const;

    // ---- Names and types ----

    const char* Name() const;
    const char* UserName() const;
    // Changes the record every sharer sees.
    void SetUserName(const char* text);
    const KFCurveChannelType* Type() const;
    const char* TypeName() const;
    KFCurveChannelName* NameRecord() const { return names_; }
    void SetNameRecord(KFCurveChannelName* record);
    // Takes the other tree's name records, node by node.
    void ShareNames(KFCurveChannel& other);

    // ---- Links ----

    KFCurveChannel* TimeWarp() const { return timeWarp_; }
    void SetTimeWarp(KFCurveChannel* channel);
    KFCurveChannel* NextLayer() const { return nextLayer_; }
    void SetNextLayer(KFCurveChannel* channel, bool destroyOld);
    KFCurveChannel* BaseLayer() const { return baseLayer_; }
    void SetBaseLayer(KFCurveChannel* channel) { baseLayer_ = channel; }
    const KFCurveChannel* Source() const { return source_; }
    KFCurveChannel* Reference() const { return reference_; }
    void SetReference(KFCurveChannel* other, bool recursive);
    KFCurveChannel* ReferenceRoot();
    std::int32_t Holders() const { return holders_; }
    void Hold() { ++holders_; }
    // One holder less, the node staying (a hold taken only for a moment).
    void Unhold() { --holders_; }
    // One holder less; destroyed at 0 or below.
    static void Release(KFCurveChannel* node);

    // ---- Layer type, modes and flags ----

    int LayerType() const { return layerType_; }
    // Keeps the children of rotation (X, Y, Z) and quaternion (X, Y, Z, W)
    // channels: a new W child gets an empty curve and, when given, that
    // base layer.
    void SetLayerType(int type, KFCurveChannel* baseForW = nullptr);
    int LayerId() const { return layerId_; }
    void SetLayerId(int id) { layerId_ = id; }
    int QuaternionMode() const { return quaternionMode_; }
    // Applies to the next layers too and empties the chain's caches.
    void SetQuaternionMode(int mode);
    int RotationOrder() const { return rotationOrder_; }
    // The node and its whole chain.
    void SetRotationOrder(int order);
    void SetTagged(bool on, bool recursive, bool withLayers, int childIndex);
    bool Tagged() const { return (flags_ & kTagged) != 0; }
    bool TaggedWithCurve() const { return Tagged() && curve_ != nullptr; }
    // The ID while layers are enabled, else 0.
    int EffectiveLayer(int layerId) const { return LayersEnabled() ? layerId : 0; }
    bool LayersEnabled() const { return (flags_ & kLayersEnabled) != 0; }
    // The whole subtree.
    void SetLayersEnabled(bool on);
    bool ChildrenShared() const { return (flags_ & kChildrenShared) != 0; }
    void SetChildrenShared(bool on) { ChangeFlag(kChildrenShared, on); }
    bool Flag01() const { return (flags_ & kFlag01) != 0; }
    void SetFlag01(bool on) { ChangeFlag(kFlag01, on); }
    bool Flag10() const { return (flags_ & kFlag10) != 0; }
    void SetFlag10(bool on) { ChangeFlag(kFlag10, on); }
    bool Flag20() const { return (flags_ & kFlag20) != 0; }
    void SetFlag20(bool on) { ChangeFlag(kFlag20, on); }
    std::uint32_t Flags() const { return flags_; }
    // Counted over the node, its descendants and their next layers.
    void Lock();
    void Unlock();
    bool IsLocked() const { return lockCount_ != 0; }

    // ---- Searches ----

    // Depth first over the descendants; "T", "R" and "S" also match the
    // children of type "Lcl Translation", "Lcl Rotation" and "Lcl Scaling".
    KFCurveChannel* FindByName(const char* text) const;
    KFCurveChannel* FindByType(const KFCurveChannelType* type) const;
    // The X, Y, Z curves of translation, rotation and scaling; false when
    // any of the nine is missing.
    bool TransformCurves(KFCurve* translation[3], KFCurve* rotation[3], KFCurve* scaling[3]) const;

    // ---- Notifications ----

    // False when the lists cannot grow.
    bool AddListener(KFCurveChannelListener function, void* user);
    void RemoveListener(KFCurveChannelListener function, void* user);
    void NotifyChange(std::uint32_t bits);
    bool ImmediateNotify() const;
    void SetImmediateNotify(bool on);
    void DiscardPendingChanges();
    std::int32_t NotifyCount() const { return notifyCount_; }

    // ---- Evaluation ----

    // The number of values Evaluate writes at most; size output arrays by it.
    int ValueCapacity() const;
    // Writes the node's values at the time and returns the position after
    // them. `lastKey` is a key-search hint (a local one starting at 0 when
    // null). With `useCache`, a layer-0 node keeps its values for the time
    // and gives them back until ResetCache.
    double* Evaluate(double* out, FbxTimeValue time, int* lastKey, bool useCache);
    double* EvaluateCached(double* out, FbxTimeValue time, int* lastKey) {
        return Evaluate(out, time, lastKey, true);
    }
    // The plain values of the curves, depth first: no time warp, layers,
    // rotation kinds or cache.
    double* EvaluateCurves(double* out, FbxTimeValue time, int* lastKey) const;
    // The values of the chain node of that layer; nothing when the chain
    // has no such layer.
    double* EvaluateLayer(double* out, FbxTimeValue time, int layerId, int* lastKey);
    double* EvaluateLayerMemo(double* out, FbxTimeValue time, int layerId, int* lastKey);
    // Writes the three angles of a rotation channel (see the rotation
    // source file for the quaternion modes).
    double* EvaluateRotation(double* out, FbxTimeValue time, int* lastKey, bool useCache);
    // The four control quaternions the Classic mode uses for the segment at
    // the time, in absolute orientation (for a linear segment the thirds of
    // the way, for a constant one the keys twice); false, with nothing
    // written, without a quaternion mode or outside a segment of X.
    bool QuaternionTangentControls(FbxTimeValue time, FbxQuat out[4]);

    int CacheState() const { return cacheState_; }
    void SetCacheState(int state) { cacheState_ = state; }
    bool CacheValid() const { return cacheState_ == kCacheFilled; }
    FbxTimeValue CachedTime() const { return cachedTime_; }
    void SetCachedTime(FbxTimeValue time) { cachedTime_ = time; }
    const double* CacheValues() const { return cachedValues_; }
    int CachedCount() const { return cachedCount_; }
    void SetCacheValues(const double values[kCacheSlots]);
    void CachedValues(double out[kCacheSlots], FbxTimeValue& time) const;
    // The cached values as Evaluate would write them; nothing unless filled.
    double* ReadCache(double* out) const;
    void ResetCache(int layerId, bool laterLayers);
    void ResetLaterLayerCaches();
    int PendingState() const { return pendingState_; }

    // Neutral values of the layer type: zeros, ones for scaling, the
    // identity quaternion (four values) for quaternions.
    double* IdentityValues(double* out) const;

    // ---- Layer chain ----

    KFCurveChannel* LayerChannel(int layerId);
    KFCurveChannel* FindLayerInChain(int layerId);
    KFCurveChannel* LayerInsertPoint(int layerId);
    // A copy of this node (same names and types, empty curves starting at
    // the neutral values) as its next layer; null while layers are disabled.
    KFCurveChannel* AddLayer(int layerId, bool destroyOld);
    // On a head: makes the chain hold the layer, in ID order.
    void EnsureLayer(int layerId);
    KFCurveChannel* FindOrAddLayer(int layerId, bool create);
    // Unlinks the layer's node: destroyed (null returned) or returned.
    KFCurveChannel* RemoveLayer(int layerId, bool destroy);
    void CopyState(KFCurveChannel& other, bool move);
    void CopyStateWithLayers(KFCurveChannel& other, bool move);
    void SyncLayers(KFCurveChannel& other, bool move);
    KFCurveChannel* SetLayerFrom(int layerId, KFCurveChannel& other);

    // ---- Layer arithmetic ----

    void SumOtherLayers(double* values, FbxTimeValue time, int layerId, int* lastKey);
    void MultiplyOtherLayers(double* values, FbxTimeValue time, int layerId, int* lastKey);
    void ComposeLayersBelow(FbxAffine4& matrix, FbxTimeValue time, int layerId, int* lastKey);
    void ComposeLayersAbove(FbxAffine4& matrix, FbxTimeValue time, int layerId, int* lastKey);
    void QuaternionLayersBelow(FbxQuat& q, FbxTimeValue time, int layerId, int* lastKey);
    void QuaternionLayersAbove(FbxQuat& q, FbxTimeValue time, int layerId, int* lastKey);
    // The values the layer must hold so that all layers together give the
    // target; returns the position after them.
    double* LayerValueFor(double* out, const double* target, FbxTimeValue time, int layerId,
                          int* lastKey);

    // ---- Key queries ----

    // A mask gives a byte per position: the own curve takes part when byte
    // 0 is set, child i when byte i is, and child i reads the mask from its
    // byte i on. Null takes every curve.
    int KeyCount(bool withLayers) const;
    int ChildKeyCount(int index) const;
    void KeyStatistics(int& curveCount, int& keyTotal, int& fewest, int& most) const;
    bool KeyRange(FbxTimeValue& first, FbxTimeValue& last) const;
    bool KeyTimeRange(FbxTimeValue& first, FbxTimeValue& last) const;
    bool ExtendKeyRange(FbxTimeValue& start, FbxTimeValue& stop) const;
    KFCurve* EarliestCurve(const std::uint8_t* mask, bool withLayers) const;
    KFCurve* LatestCurve(const std::uint8_t* mask, bool withLayers) const;
    FbxTimeValue FirstKeyTime(const std::uint8_t* mask, bool withLayers) const;
    FbxTimeValue LastKeyTime(const std::uint8_t* mask, bool withLayers) const;
    FbxTimeValue PreviousKeyTime(FbxTimeValue time, const std::uint8_t* mask) const;
    FbxTimeValue NextKeyTime(FbxTimeValue time, const std::uint8_t* mask, bool withLayers) const;
    // 2 when every masked curve has a key at the time with a value in
    // [low, high] (a tree without masked curves included), 1 some, 0 none.
    int KeyPresence(FbxTimeValue time, int* lastKey, const std::uint8_t* mask, double tolerance,
                    double low, double high) const;
    void CountKeysAt(FbxTimeValue time, int* lastKey, const std::uint8_t* mask, double tolerance,
                     double low, double high, int& curves, int& matching) const;
    bool HasUniformFlatAutoCurve(FbxTimeValue period) const;
    std::uint32_t ChangeCount(bool withLayers) const;
    // Each curve's value memo, depth first; the memo time of the last curve.
    double* GatherValueMemos(double* out, FbxTimeValue& time) const;

    // ---- Key edits ----

    const double* AddKeys(FbxTimeValue time, const double* values);
    const double* AppendKeys(FbxTimeValue time, const double* values, bool unroll);
    bool RemoveKeysAt(FbxTimeValue time, const std::uint8_t* mask, double tolerance);
    void RemoveKeysBetween(FbxTimeValue start, FbxTimeValue stop);
    void InsertKeysKeepShape(int* lastKey, int layerId, const std::uint8_t* mask,
                             const KFCurveChannelKeyOptions& options, FbxTimeValue time);
    double* DefaultValues(double* out) const;
    const double* SetDefaultValues(const double* values);
    // Null without a curve.
    const float* CurveColor() const;
    void SetCurveColor(const float* rgb);
    bool SetPreExtrapolation(KFCurveExtrapolationMode mode, bool honourLock);
    bool SetPreExtrapolationCount(std::int32_t count, bool honourLock);
    bool SetPostExtrapolation(KFCurveExtrapolationMode mode, bool honourLock);
    bool SetPostExtrapolationCount(std::int32_t count, bool honourLock);
    void ReplaceRangeFrom(const KFCurveChannel& other, FbxTimeValue start, FbxTimeValue stop,
                          bool exactBounds, bool fill, FbxTimeValue offset);
    void MergeQuaternionCurves(const KFCurveChannel& other, FbxTimeValue start, FbxTimeValue stop,
                               float startScale, float stopScale, bool exactBounds, bool fill,
                               FbxTimeValue offset);
    // A copy of the tree and its layer chains, every curve cloned over the
    // range (KFCurve::Clone: the whole time line copies the keys, a bounded
    // range the default value and memo only).
    KFCurveChannel* CloneRange(FbxTimeValue start, FbxTimeValue stop) const;
    // Every key of the tree, children first, gets the interpolation and
    // tangent mode.
    static KFCurveChannel* SetInterpolationAndTangentOfTree(std::uint32_t interpolation,
                                                            std::uint32_t tangentMode,
                                                            KFCurveChannel* channel);

    // The offsets that bring rotation a next to reference b (whole turns,
    // and the second Euler form when it is nearer); true for that form.
    bool ClosestEuler(double offsets[3], const double a[3], const double b[3]) const;
    // The rotation made continuous with the tree's value at its previous
    // key; only for a node without a curve and with three children.
    void UnrollToPreviousKey(FbxTimeValue time, const double* rotation, double* out,
                             int* lastKey) const;

    // ---- Layer arithmetic and layer merge (defined with the curve filters) ----

    // What MergeLayers does with the layers and the result.
    enum MergeFlag : std::uint32_t {
        kMergeRemoveLayers = 0x2,
        kMergeClearLayers = 0x4,
        kMergePasteIntoLayer = 0x8,
        kMergeReplaceLayerCurves = 0x10,
    };

    // How many values the layer arithmetic combines for this node: four for
    // a quaternion, three for an Euler rotation without a curve of its own,
    // otherwise the own curve's value and one per child.
    int CombineWidth() const;
    // From this layer channel on through the chain, each participating
    // layer's values at the time combined into the accumulated ones by
    // layer type. With a list of layer IDs (ascending) only the listed
    // layers take part, the list walked from `listIndex`.
    void CombineLayers(double* accumulated, FbxTimeValue time, const FbxDynArray<int>* layerIds,
                       int listIndex, int* lastKey);
    // out = a combined with b by the layer type: sums (0, 1), products (3),
    // XYZ rotation matrices (2), quaternions (4); nothing for other types.
    // `out` may be `a`.
    void CombineByType(double* out, const double* a, const double* b) const;
    static void CombineAdd(double* out, const double* a, const double* b, int count);
    static void CombineMultiply(double* out, const double* a, const double* b, int count);
    static void CombineQuaternion(double* out, const double* a, const double* b);
    static void CombineEuler(double* out, const double* a, const double* b);
    // The values that undo `in` under CombineByType.
    void InvertByType(double* out, const double* in) const;
    // The values this layer must hold so that the layers below, this one and
    // the layers above together give the total; an Euler rotation is given
    // as the triple closest to the reference (null: no unrolling).
    double* LayerValueBetween(double* out, const double* total, FbxTimeValue time,
                              const FbxDynArray<KFCurveChannel*>& below,
                              const FbxDynArray<KFCurveChannel*>& above, int* lastKey,
                              const double* reference);
    // The chain's layer channels before the target ID and after it (only
    // the listed ones when there is a list); false when the lists cannot
    // grow.
    static bool SplitLayerList(KFCurveChannel& chain, const FbxDynArray<int>* layerIds,
                               int targetId, FbxDynArray<KFCurveChannel*>& below,
                               FbxDynArray<KFCurveChannel*>& above);
    // The layered, time-warped animation of the tree as plain curves:
    // sampled every period from start until a sample passes stop (and
    // around the source keys when the options reduce), then written by the
    // flags. False, with nothing changed, for a period of 0 or less or when
    // the working trees cannot be made.
    static bool MergeLayers(KFCurveChannel& tree, const FbxDynArray<int>* layerIds, int targetId,
                            std::uint32_t flags, FbxTimeValue start, FbxTimeValue stop,
                            FbxTimeValue period, KFCurveChannel* output,
                            KFCurveChannel* targetLayer, bool useTimeWarp,
                            const KFCurveLayerMergeOptions* options);
    // At least one key in the tree (with its later layers when asked) and
    // every key with one of the interpolation bits.
    static bool AllKeysHaveInterpolation(const KFCurveChannel& tree, std::uint32_t interpolation,
                                         bool includeLayers);
    static void CountKeysOfInterpolation(const KFCurveChannel& tree, std::uint32_t interpolation,
                                         bool includeLayers, int& keys, int& matching);
    // Constant keys at the source's key times holding the combined value,
    // with a second key just after where some layer steps and another does
    // not.
    static void BakeStepped(KFCurveChannel& result, KFCurveChannel& source, FbxTimeValue start,
                            FbxTimeValue stop);
    // The smallest key time after `current` over the layers' curves; which
    // entries have their next key there. False when none is left.
    static bool NextKeyTimeAcrossLayers(FbxTimeValue current, KFCurveLayerKeySearch* layers,
                                        int layerCount, FbxTimeValue& next, bool hasKey[4]);
    // Reduced keys whose slopes differ from the dense result's by more than
    // the tolerance get the dense slopes, as broken user tangents.
    static void FitTangents(KFCurveChannel& reduced, KFCurveChannel& dense, FbxTimeValue window,
                            double tolerance);
    // Keys inserted into the reduced curves where they leave the dense ones;
    // with `siblings` each such key is also inserted into the curves of the
    // other children of the same node, with the dense curves' values.
    static void RefineKeys(KFCurveChannel& reduced, KFCurveChannel& dense, double tolerance,
                           int subdivisions, bool fit, FbxTimeValue window,
                           double tangentTolerance, bool siblings = false);
    // `siblings` (null for none) are the reduced and dense curves that take
    // a key wherever the reduced curve takes one; the curve itself may be
    // among them.
    static void RefineSegment(FbxTimeValue t0, FbxTimeValue t1, KFCurve& reduced,
                              const KFCurve& dense, double tolerance, int subdivisions, bool fit,
                              FbxTimeValue window, double tangentTolerance,
                              const FbxDynArray<KFCurveRefinePair>* siblings = nullptr);

    // ---- "Channel" fields of FBX 5 and FBX 6 files ----

    // How deep "Channel" and "LayerChannel" blocks nest at most; deeper
    // ones are left unread.
    static constexpr int kMaxFieldDepth = 64;

    // The root of the next "Channel" field of the current block (made from
    // it), or null when none is left.
    static KFCurveChannel* ReadTree(FbxFileCodec& codec, bool defaultOnly, bool withColor);
    // The next "Channel" field of the current block read into the parent's
    // child it names ("T", "R", "S" by type, else by name, else by the name
    // cut before a " (...)" suffix), or into a new channel (added to the
    // parent) when none matches and `create` is set. Fields that match
    // nothing while `create` is off, or under a parent with a curve of its
    // own, are skipped. Null when no field is left.
    static KFCurveChannel* ReadChannel(FbxFileCodec& codec, KFCurveChannel* parent,
                                       bool defaultOnly, bool create, bool withColor);
    // Every "Channel" field left in the current block, as ReadChannel reads
    // one after the other, with the parent's children found through an
    // index: many distinct sibling names stay linear.
    static void ReadChannels(FbxFileCodec& codec, KFCurveChannel* parent, bool defaultOnly,
                             bool create, bool withColor);
    // The block of the current "Channel" field: user name, curve, layer ID
    // and type, children, the next layer and the time warp (through the
    // installed time-warp table), then the layer-type fix-ups.
    void ReadBlock(FbxFileCodec& codec, bool defaultOnly, bool create, bool withColor);
    // The next "Channel" field into this channel, which takes the field's
    // name as its name and user name; false without one.
    bool ReadNamedChannel(FbxFileCodec& codec, bool defaultOnly, bool create, bool withColor);
    // A "LayerChannel" field of the current block as this channel's new
    // next layer; null without one.
    KFCurveChannel* ReadLayerChannel(FbxFileCodec& codec, bool defaultOnly);
    // "LayerID", "LayerType", "LayerChannel" and "TimeWarpID" of the
    // current block with the fix-ups; no curve, no children.
    void ReadLayerFields(FbxFileCodec& codec, bool defaultOnly);
    void ReadUserName(FbxFileCodec& codec);
    // The channel as a field of that name with its block, children and
    // (unless `defaultOnly`) its next layers as "LayerChannel".
    void Write(FbxFileCodec& codec, bool defaultOnly, bool shortNames, bool noUserName,
               const char* fieldName, bool withColor, int version) const;

    // ---- Snapshots ----

    // Null when memory runs out.
    static KFCurveChannelSnapshot* TakeSnapshot(const KFCurveChannel& tree);
    static void RestoreSnapshot(KFCurveChannel& tree, const KFCurveChannelSnapshot& snapshot,
                                bool dropLayers);

    // ---- Pending values ----

    const double* SetPendingValues(FbxTimeValue time, const double* values, int layerId);
    void ApplyPendingValues(int layerId);
    // False when the chain has no node of that layer (the neutral values
    // are written then).
    bool PendingLayerValues(double* out, FbxTimeValue& time, int layerId);
    const double* SetValuesOnLayer(FbxTimeValue time, const double* values, int layerId);
    bool KeyPendingValues(int* lastKey, int layerId, const std::uint8_t* mask, bool neutral,
                          const KFCurveChannelKeyOptions& options, FbxTimeValue time);

private:
    // The holders count of a node being destroyed: no release reaches 0.
    static constexpr std::int32_t kDestroying = 0x40000000;

    void ChangeFlag(std::uint32_t bits, bool on) {
        flags_ = on ? (flags_ | bits) : (flags_ & ~bits);
    }
    void ReleaseNames();
    void LockBy(int delta);
    void CallListeners(bool fromLast);

    // Evaluation helpers.
    FbxTimeValue WarpedTime(FbxTimeValue time, bool useCache);
    double* EvaluateLayerNode(double* out, FbxTimeValue time, int* lastKey, bool memo);
    void CombineNext(double* values, int count, FbxQuat* quaternion, FbxTimeValue time,
                     bool useCache);
    void StoreCache(const double* values, int count, FbxTimeValue time);
    // The node and its descendants: memos, cache and pending state.
    void ResetNode();
    KFCurveChannel* MakeLayerNode(int layerId) const;
    void SetNeutralCurveDefaults(const KFCurveChannel& model);
    int OtherLayerValues(KFCurveChannel* node, double* out, FbxTimeValue time, int* lastKey);
    FbxQuat LayerQuaternion(KFCurveChannel* node, FbxTimeValue time, int* lastKey);
    FbxAffine4 LayerRotation(KFCurveChannel* node, FbxTimeValue time, int* lastKey);

    // Rotation helpers: the segment of the X curve around a time.
    struct Segment {
        int i0 = 0;
        int i1 = 0;
        FbxTimeValue t0, t1, t2, t3;
        bool prev = false;
        bool next = false;
        double u = 0.0;
        double yIndex = -1.0;
        double zIndex = -1.0;
    };
    bool FindSegment(FbxTimeValue time, int* lastKey, Segment& segment) const;
    void SegmentRotations(const Segment& segment, FbxAffine4 relative[4], FbxAffine4& r1) const;
    void SegmentQuaternions(const Segment& segment, FbxQuat q[4], FbxAffine4& r1) const;
    // The four control quaternions of the Classic mode, relative to the
    // first key; the segment's kind (0 constant, 1 linear, 2 cubic).
    int ClassicControls(const Segment& segment, FbxQuat c[4], FbxAffine4& r1) const;
    void WriteRotation(double* out, const FbxAffine4& r1, const FbxQuat& s) const;
    FbxQuat RelativeQuaternion(const FbxVec4& euler, const FbxAffine4& r1Inverse) const;

    // File helpers (depth counts the enclosing channel blocks). The index
    // finds the parent's children (and its base layer's) by name while
    // its fields are read; without one they are searched.
    class ChildNameIndex;
    static KFCurveChannel* ReadChannelAt(FbxFileCodec& codec, KFCurveChannel* parent,
                                         bool defaultOnly, bool create, bool withColor,
                                         int depth, ChildNameIndex* children = nullptr,
                                         ChildNameIndex* baseChildren = nullptr);
    static void ReadChannelsAt(FbxFileCodec& codec, KFCurveChannel* parent, bool defaultOnly,
                               bool create, bool withColor, int depth);
    KFCurveChannel* MatchChildForField(const char* name, ChildNameIndex* children = nullptr) const;
    void ReadBlockAt(FbxFileCodec& codec, bool defaultOnly, bool create, bool withColor,
                     int depth);
    KFCurveChannel* ReadLayerChannelAt(FbxFileCodec& codec, bool defaultOnly, int depth);
    void ReadTimeWarpId(FbxFileCodec& codec);
    void FixLayerTypeAfterRead(int sectionVersion);

    // Key helpers.
    void VisitCurves(const std::uint8_t* mask, bool withLayers,
                     void (*visit)(KFCurve& curve, void* context), void* context) const;
    void CurveOrder(FbxTimeValue& time, KFCurve*& best, const std::uint8_t* mask, bool withLayers,
                    bool first) const;
    FbxTimeValue NeighbourKeyTime(FbxTimeValue time, const std::uint8_t* mask, bool withLayers,
                                  bool next) const;
    // The setting edit on the curve; false without a curve or while locked.
    bool EditCurveSetting(bool honourLock, void (*edit)(KFCurve&, std::int32_t),
                          std::int32_t value);
    const double* SetValuesOnNode(FbxTimeValue time, const double* values);
    // SetValuesOnLayer at a time already warped.
    const double* SetValuesOnLayerAt(FbxTimeValue time, const double* values, int layerId);
    int PendingTarget(const double* values, double* target) const;
    void RestoreNode(const KFCurveChannelSnapshot& snapshot);
    static KFCurveChannelSnapshot* SnapshotNode(const KFCurveChannel& node);
    KFCurveChannel* CloneRangeNode(FbxTimeValue start, FbxTimeValue stop) const;

    std::uint16_t quaternionMode_ = 0;
    KFCurveChannelName* names_ = nullptr;
    std::uint32_t flags_ = kFlag20 | kLayersEnabled;
    std::int32_t holders_ = 0;
    FbxDynArray<KFCurveChannel*> children_;
    KFCurve* curve_ = nullptr;
    KFCurveChannel* timeWarp_ = nullptr;
    KFCurveChannel* nextLayer_ = nullptr;
    KFCurveChannel* baseLayer_ = nullptr;
    const KFCurveChannel* source_ = nullptr;
    KFCurveChannel* reference_ = nullptr;
    KFCurveChannel* parent_ = nullptr;
    std::int32_t layerType_ = kGeneric;
    std::int32_t layerId_ = 0;
    std::int32_t notifyCount_ = 0;
    std::int32_t rotationOrder_ = 0;
    std::int32_t pendingState_ = kPendingNone;
    std::int32_t cacheState_ = kCacheEmpty;
    double cachedValues_[kCacheSlots] = {};
    // How many of the cached values Evaluate wrote (at most four; a node
    // writing more is never cached).
    std::int32_t cachedCount_ = 0;
    FbxTimeValue cachedTime_{FbxTimeValue::kInfinite};
    KFCurveChannelListeners* listeners_ = nullptr;
    std::int32_t lockCount_ = 0;
    // Set while the node evaluates, so that time warps looping back to it
    // are left out instead of recursing.
    bool busy_ = false;
    // The colour handed out by CurveColor.
    mutable float color_[3] = {};
};

}  // namespace rezida
