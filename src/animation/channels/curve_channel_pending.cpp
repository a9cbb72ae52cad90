// Values set on a channel tree at a time, on one animation layer, so that
// the combination of all layers gives what was asked; keying them; and
// snapshots of the evaluation state.
//
// Pending values live in the cache of a layer-0 node: pending state 2 with
// a filled cache means the cached values at the cached time were set by a
// caller and not yet keyed; state 3 means they have been turned into layer
// values (the curves' value memos of that layer).
#include <algorithm>

#include "animation/channels/curve_channel.h"
#include "animation/channels/value_scratch.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// The quaternion of an Euler triple (XYZ).
FbxQuat QuaternionOfEuler(const double* angles) {
    FbxAffine4 rotation;
    rotation.PlaceRotation(FbxVec4(angles[0], angles[1], angles[2], 0.0));
    return rotation.RotationQuat();
}

}  // namespace

// ---------------------------------------------------------------------------
// Snapshots

void KFCurveChannelSnapshot::Destroy(KFCurveChannelSnapshot* snapshot) {
    // Layers are followed by the loop and children by recursion; next is read before the node is
    // deleted. A null snapshot, like an empty child slot, is accepted and does nothing.
    while (snapshot != nullptr) {
        KFCurveChannelSnapshot* next = snapshot->next;
        for (KFCurveChannelSnapshot* child : snapshot->children) Destroy(child);
        FbxDelete(snapshot);
        snapshot = next;
    }
}

// Saves one node and its children but not the layers after it, which TakeSnapshot links through
// next. The result is null when allocation fails; for a child that leaves a null slot, which
// RestoreNode skips.
KFCurveChannelSnapshot* KFCurveChannel::SnapshotNode(const KFCurveChannel& node) {
    auto* snapshot = FbxNew<KFCurveChannelSnapshot>();
    if (snapshot == nullptr) return nullptr;
    snapshot->layerId = node.layerId_;
    snapshot->pendingState = node.pendingState_;
    snapshot->cacheState = node.cacheState_;
    std::copy(node.cachedValues_, node.cachedValues_ + kCacheSlots, snapshot->cachedValues);
    snapshot->cachedCount = node.cachedCount_;
    snapshot->cachedTime = node.cachedTime_;
    if (node.curve_ != nullptr) {
        snapshot->hasCurve = true;
        snapshot->memoValue = node.curve_->ValueMemo();
        snapshot->memoTime = node.curve_->ValueMemoTime();
        snapshot->defaultValue = node.curve_->DefaultValue();
    }
    // A snapshot has four child slots; further children are not saved.
    const int slots = std::min(node.ChildCount(), KFCurveChannelSnapshot::kChildSlots);
    for (int i = 0; i < slots; ++i) snapshot->children[i] = SnapshotNode(*node.children_[i]);
    return snapshot;
}

// Layers are saved in chain order, ending at the first one that cannot be allocated. The caller
// owns the result and releases it with KFCurveChannelSnapshot::Destroy.
KFCurveChannelSnapshot* KFCurveChannel::TakeSnapshot(const KFCurveChannel& tree) {
    KFCurveChannelSnapshot* head = SnapshotNode(tree);
    KFCurveChannelSnapshot* last = head;
    for (const KFCurveChannel* layer = tree.nextLayer_; layer != nullptr && last != nullptr;
         layer = layer->nextLayer_) {
        last->next = SnapshotNode(*layer);
        last = last->next;
    }
    return head;
}

void KFCurveChannel::RestoreNode(const KFCurveChannelSnapshot& snapshot) {
    pendingState_ = snapshot.pendingState;
    cacheState_ = snapshot.cacheState;
    std::copy(snapshot.cachedValues, snapshot.cachedValues + kCacheSlots, cachedValues_);
    cachedCount_ = snapshot.cachedCount;
    cachedTime_ = snapshot.cachedTime;
    // Curve values are restored only when both the node and the snapshot have a curve. Keys are
    // not part of a snapshot, so key edits made since then remain.
    if (curve_ != nullptr && snapshot.hasCurve) {
        // A new default value empties the memo: the memo goes back last.
        curve_->SetDefaultValue(snapshot.defaultValue);
        curve_->SetValueMemo(snapshot.memoTime, static_cast<float>(snapshot.memoValue));
    }
    const int slots = std::min(children_.Count(), KFCurveChannelSnapshot::kChildSlots);
    for (int i = 0; i < slots; ++i) {
        if (snapshot.children[i] != nullptr) children_[i]->RestoreNode(*snapshot.children[i]);
    }
}

void KFCurveChannel::RestoreSnapshot(KFCurveChannel& tree, const KFCurveChannelSnapshot& snapshot,
                                     bool dropLayers) {
    // Layers are matched by id and not by position, so layers added or removed since do not shift
    // the pairing. A saved layer that no longer exists is not created again.
    const auto snapshotOf = [&snapshot](int layerId) -> const KFCurveChannelSnapshot* {
        for (const KFCurveChannelSnapshot* s = &snapshot; s != nullptr; s = s->next) {
            if (s->layerId == layerId) return s;
        }
        return nullptr;
    };
    if (dropLayers && tree.layerId_ == 0) {
        KFCurveChannel* previous = &tree;
        // previous moves on only past a layer that stays; after a removal its link already leads
        // to the next candidate.
        while (KFCurveChannel* layer = previous->nextLayer_) {
            if (snapshotOf(layer->layerId_) != nullptr) {
                previous = layer;
                continue;
            }
            previous->nextLayer_ = layer->nextLayer_;
            // Unlinked before it is destroyed, so that the removed layer no longer leads to the
            // layers that stay.
            layer->nextLayer_ = nullptr;
            Destroy(layer);
            tree.baseLayer_->NotifyChange(kChangeLayers);
        }
    }
    tree.RestoreNode(snapshot);
    for (KFCurveChannel* layer = tree.nextLayer_; layer != nullptr; layer = layer->nextLayer_) {
        if (const KFCurveChannelSnapshot* saved = snapshotOf(layer->layerId_)) {
            layer->RestoreNode(*saved);
        }
    }
}

// ---------------------------------------------------------------------------
// Values on a layer

const double* KFCurveChannel::SetValuesOnNode(FbxTimeValue time, const double* values) {
    // Takes one value per curve, own curve first, and returns the first unused one. A curve
    // without keys also takes the value as its default; a keyed one gets only the memo for this
    // time.
    if (curve_ != nullptr) {
        const float value = static_cast<float>(*values++);
        // A new default value empties the memo: the memo is set last.
        if (curve_->KeyCount() == 0) curve_->SetDefaultValue(value);
        curve_->SetValueMemo(time, value);
    }
    for (KFCurveChannel* child : children_) values = child->SetValuesOnNode(time, values);
    return values;
}

const double* KFCurveChannel::SetValuesOnLayer(FbxTimeValue time, const double* values,
                                               int layerId) {
    return SetValuesOnLayerAt(WarpedTime(time, false), values, layerId);
}

const double* KFCurveChannel::SetValuesOnLayerAt(FbxTimeValue time, const double* values,
                                                 int layerId) {
    // This node's pending state is dropped even if no layer node can be had, in which case values
    // comes back unconsumed. A caller that still needs the state, such as ApplyPendingValues, sets
    // it again afterwards. The time must be warped already.
    pendingState_ = kPendingNone;
    cacheState_ = kCacheEmpty;
    KFCurveChannel* node = FindOrAddLayer(layerId, true);
    if (node == nullptr) return values;
    return node->SetValuesOnNode(time, values);
}

// The values as the layer arithmetic takes them: the cached Euler triple of
// a quaternion channel becomes its quaternion.
int KFCurveChannel::PendingTarget(const double* values, double* target) const {
    // A quaternion node turns three angles into four components, so target needs one slot more
    // than values: with an own curve, four values become five. Other types are copied as they are,
    // one value per child.
    const int own = curve_ != nullptr ? 1 : 0;
    if (layerType_ == kQuaternion) {
        if (own != 0) target[0] = values[0];
        const FbxQuat q = QuaternionOfEuler(values + own);
        for (int i = 0; i < 4; ++i) target[own + i] = q[i];
        return own + 4;
    }
    const int count = own + children_.Count();
    std::copy(values, values + count, target);
    return count;
}

const double* KFCurveChannel::SetPendingValues(FbxTimeValue time, const double* values,
                                               int layerId) {
    // Pending values are held on layer 0 only; a node of another layer returns the values
    // unconsumed.
    if (layerId_ != 0) return values;
    time = WarpedTime(time, false);
    const int own = curve_ != nullptr ? 1 : 0;
    const int components = own + std::max(children_.Count(), layerType_ == kQuaternion ? 4 : 0);
    KFCurveChannelScratch target(components + 4);
    if (target.Data() == nullptr) return values;
    (void)PendingTarget(values, target.Data());

    // Components no layer keys at all take the value as their layer's
    // default, so that the layer holds it at every time.
    const bool ownUnkeyed = parent_ == nullptr && curve_ != nullptr && KeyCount(true) == 0;
    // A component counts as unkeyed only if no layer from here on keys it. The own curve is tested
    // only at a root, because the curve of a child is handled by the loop of its parent.
    bool anyUnkeyed = ownUnkeyed;
    for (int i = 0; i < children_.Count(); ++i) anyUnkeyed = anyUnkeyed || ChildKeyCount(i) == 0;
    if (anyUnkeyed) {
        KFCurveChannelScratch layerValues(components + 4);
        KFCurveChannel* node = FindOrAddLayer(layerId, true);
        if (layerValues.Data() != nullptr && node != nullptr) {
            (void)LayerValueFor(layerValues.Data(), target.Data(), time, layerId, nullptr);
            if (ownUnkeyed && node->curve_ != nullptr) {
                node->curve_->SetDefaultValue(static_cast<float>(layerValues[0]));
                node->curve_->ClearValueMemo();
            }
            for (int i = 0; i < std::min(children_.Count(), node->ChildCount()); ++i) {
                KFCurve* curve = node->children_[i]->curve_;
                if (ChildKeyCount(i) != 0 || curve == nullptr) continue;
                curve->SetDefaultValue(static_cast<float>(layerValues[own + i]));
                curve->ClearValueMemo();
            }
        }
    }

    pendingState_ = kPendingSet;
    cachedTime_ = time;
    double cached[kCacheSlots] = {};
    int count = 0;
    const double* position = values;
    if (curve_ != nullptr) cached[count++] = *position++;
    if (layerType_ == kQuaternion) {
        // The children record the quaternion's components; the node keeps
        // the Euler angles it evaluates to.
        for (int i = 0; i < std::min(children_.Count(), 4); ++i) {
            (void)children_[i]->SetPendingValues(time, &target[own + i], 0);
        }
        for (int i = 0; i < 3; ++i) cached[count++] = *position++;
    } else {
        for (KFCurveChannel* child : children_) {
            // A child may use up several values, but only its first is cached here: a child with a
            // curve and two single-curve children takes three, and position moves on by three.
            const double first = *position;
            position = child->SetPendingValues(time, position, 0);
            if (count < kCacheSlots) cached[count] = first;
            // count goes on rising past the last slot, so that the test below can tell that the
            // values did not fit.
            ++count;
        }
    }
    if (count <= kCacheSlots) {
        std::copy(cached, cached + kCacheSlots, cachedValues_);
        cachedCount_ = count;
        cacheState_ = kCacheFilled;
    } else {
        // More values than the cache holds: nothing can stay pending.
        cacheState_ = kCacheEmpty;
    }
    return position;
}

void KFCurveChannel::ApplyPendingValues(int layerId) {
    // The applied state makes a second call return here, so pending values are turned into layer
    // values once each time they are set.
    if (layerId_ != 0 || cacheState_ != kCacheFilled || pendingState_ != kPendingSet) return;
    // Four slots more than the cache, since PendingTarget can write one value more than it reads.
    double target[kCacheSlots + 4];
    (void)PendingTarget(cachedValues_, target);
    KFCurveChannelScratch layerValues(ValueCapacity() + 4);
    if (layerValues.Data() == nullptr) return;
    (void)LayerValueFor(layerValues.Data(), target, cachedTime_, layerId, nullptr);
    // The cached time is warped already.
    (void)SetValuesOnLayerAt(cachedTime_, layerValues.Data(), layerId);
    // SetValuesOnLayerAt has just cleared both states. The cache is marked filled again so that
    // the caller's values stay readable, now as applied ones.
    pendingState_ = kPendingApplied;
    cacheState_ = kCacheFilled;
}

bool KFCurveChannel::PendingLayerValues(double* out, FbxTimeValue& time, int layerId) {
    // If the pending node is itself the requested layer, its values are applied and then read back
    // from the memos; for another layer they are only worked out, without being applied. True
    // means that a layer value was found; false leaves time untouched and fills out with identity
    // values.
    const int id = EffectiveLayer(layerId);
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->pendingState_ == kPendingSet) {
            if (node->layerId_ == id) {
                node->ApplyPendingValues(id);
            } else {
                // Not applied yet: what the layer would hold.
                double target[kCacheSlots + 4];
                (void)node->PendingTarget(node->cachedValues_, target);
                time = node->cachedTime_;
                (void)LayerValueFor(out, target, time, id, nullptr);
                return true;
            }
        }
        if (node->layerId_ == id) {
            (void)node->GatherValueMemos(out, time);
            return true;
        }
        // Relies on the chain being in ascending order of layer id.
        if (node->layerId_ > id) break;
    }
    (void)IdentityValues(out);
    return false;
}

bool KFCurveChannel::KeyPendingValues(int* lastKey, int layerId, const std::uint8_t* mask,
                                      bool neutral, const KFCurveChannelKeyOptions& options,
                                      FbxTimeValue time) {
    const int capacity = std::max(ValueCapacity(), 4) + 4;
    KFCurveChannelScratch target(capacity);
    KFCurveChannelScratch values(capacity);
    if (target.Data() == nullptr || values.Data() == nullptr) return false;

    // 1-2. What to key, and when.
    bool hasTime = false;
    FbxTimeValue keyTime;
    if (cacheState_ == kCacheFilled) {
        if (pendingState_ == kPendingNone) {
            (void)GatherValueMemos(values.Data(), keyTime);
        } else {
            std::copy(cachedValues_, cachedValues_ + cachedCount_, values.Data());
            keyTime = cachedTime_;
        }
        hasTime = true;
    }
    // An infinite time means that none was given. A given time replaces the cached time but not
    // the cached values; the tree is evaluated only when the cache supplied none.
    if (time.Ticks() != FbxTimeValue::kInfinite) {
        if (!hasTime) (void)Evaluate(values.Data(), time, lastKey, true);
        keyTime = time;
        hasTime = true;
    }
    if (!hasTime) {
        // With neither cached values nor a time, nothing is keyed, yet the result is true; false
        // is returned only when a scratch array is missing.
        ResetCache(0, true);
        return true;
    }
    keyTime = baseLayer_->WarpedTime(keyTime, false);
    (void)PendingTarget(values.Data(), target.Data());

    // 3-4. The values the layer must hold.
    KFCurveChannel* layer = FindLayerInChain(EffectiveLayer(layerId));
    const bool rotation = layerType_ == kRotation && layer != nullptr;
    // Must be read before SetValuesOnLayerAt below, which clears pendingState_.
    const bool settled = pendingState_ == kPendingSet || pendingState_ == kPendingApplied;
    if (neutral) {
        (void)IdentityValues(values.Data());
    } else {
        (void)LayerValueFor(values.Data(), target.Data(), keyTime, layerId, lastKey);
    }
    if (rotation && (neutral || settled)) {
        // A neutral rotation is also moved to the nearest form when values were pending or
        // applied; otherwise its identity values stay as they are.
        if (settled) {
            // The Euler form nearest to what the layer holds now.
            double present[3] = {0.0, 0.0, 0.0};
            (void)EvaluateLayer(present, keyTime, layerId, lastKey);
            bool flipped;
            const FbxVec4 closest =
                FbxRotationOrder(rotationOrder_)
                    .ClosestEuler(FbxVec4(values[0], values[1], values[2], 0.0),
                                  FbxVec4(present[0], present[1], present[2], 0.0), flipped);
            for (int i = 0; i < 3; ++i) values[i] = closest[i];
        }
    } else if (!neutral && pendingState_ == kPendingNone && layer != nullptr) {
        // Nothing was pending, so the layer's own memos are keyed as they stand, in place of the
        // values worked out from the combination.
        FbxTimeValue memoTime;
        (void)layer->GatherValueMemos(values.Data(), memoTime);
    }

    // 5. Keyed on the layer, and every layer evaluated afresh.
    (void)SetValuesOnLayerAt(keyTime, values.Data(), layerId);
    // The order matters: the values go on the layer first, adding its node if needed, then the
    // keys are inserted there, and the reset comes last so that the cache does not outlive the
    // edit.
    InsertKeysKeepShape(lastKey, layerId, mask, options, keyTime);
    ResetCache(0, true);
    return true;
}

}  // namespace rezida
