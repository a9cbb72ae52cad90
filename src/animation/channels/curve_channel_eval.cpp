// Evaluation of a channel tree at a time: the time warp, the curves, the
// children, the combination of the layer chain by layer type and the small
// per-node cache; managing the layer chain; and the inverse of the layer
// combination (the value one layer must hold for a wanted total).
#include <algorithm>
#include <cstring>

#include "animation/channels/curve_channel.h"
#include "animation/channels/value_scratch.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida {
namespace {

FbxVec4 Triple(const double* values) { return FbxVec4(values[0], values[1], values[2], 0.0); }

FbxQuat Quaternion(const double* values) {
    return FbxQuat(values[0], values[1], values[2], values[3]);
}

void WriteQuaternion(const FbxQuat& q, double* out) {
    for (int i = 0; i < 4; ++i) out[i] = q[i];
}

// The angles of a rotation given as a quaternion, in XYZ order.
FbxVec4 EulerOfQuaternion(const FbxQuat& q) {
    FbxAffine4 matrix;
    matrix.PlaceRotationQuat(q);
    return matrix.RotationEuler();
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

int KFCurveChannel::ValueCapacity() const {
    // Upper bound on what Evaluate writes, used to size scratch buffers. A node with its own curve
    // and three single-curve children gives 1 + 3 = 4. A quaternion node on layer 0 is the
    // exception: its children are component curves, but it puts out three angles, hence own + 3
    // whatever the child count.
    const int own = curve_ != nullptr ? 1 : 0;
    if (layerType_ == kQuaternion && layerId_ == 0) return own + 3;
    int children = 0;
    for (const KFCurveChannel* child : children_) children += child->ValueCapacity();
    // A rotation is handled as a full triple of angles, so room for three is kept even when fewer
    // children exist.
    if (layerType_ == kRotation) children = std::max(children, 3);
    return own + children;
}

// Writes the values that leave a total unchanged when this layer type is combined: 0 for sums and
// angles, 1 for factors, the identity for quaternions. Returns the end of what was written, so an
// unlisted type yields a count of zero. The quaternion case writes four values even for a node
// with fewer children, so the buffer must hold at least four.
double* KFCurveChannel::IdentityValues(double* out) const {
    const int n = children_.Count() > 0 ? children_.Count() : (curve_ != nullptr ? 1 : 0);
    switch (layerType_) {
        case kGeneric:
        case kTranslation:
        case kRotation:
            std::fill(out, out + n, 0.0);
            return out + n;
        case kScaling:
            std::fill(out, out + n, 1.0);
            return out + n;
        case kQuaternion:
            WriteQuaternion(FbxQuat(), out);
            return out + 4;
        default:
            return out;
    }
}

// The warp channel is evaluated at the incoming time and its first value is taken as the new time
// in seconds. The time comes back unchanged if there is no warp, no scratch memory, or the warp
// wrote no value.
FbxTimeValue KFCurveChannel::WarpedTime(FbxTimeValue time, bool useCache) {
    // A warp reached again while it is being evaluated (warps that warp
    // each other) is left out instead of recursing for ever.
    if (timeWarp_ == nullptr || timeWarp_->busy_) return time;
    KFCurveChannelScratch scratch(timeWarp_->ValueCapacity());
    if (scratch.Data() == nullptr) return time;
    int lastKey = 0;
    if (timeWarp_->Evaluate(scratch.Data(), time, &lastKey, useCache) > scratch.Data()) {
        time.SetSeconds(scratch[0]);
    }
    return time;
}

// Writes the node's values from out onward and returns the position after the last one; the
// difference of the two is the count that callers rely on. The order is fixed: warp, cache, own
// curve, children, later layers, angles, cache store.
double* KFCurveChannel::Evaluate(double* out, FbxTimeValue time, int* lastKey, bool useCache) {
    int localKey = 0;
    if (lastKey == nullptr) lastKey = &localKey;
    // Set before the warp is evaluated, so that a warp leading back to this node finds it busy and
    // stops. Each return path below has to clear it again.
    busy_ = true;
    time = WarpedTime(time, useCache);

    // The comparison uses the warped time, which is also the time StoreCache records. Just layer 0
    // is cached, and its entry holds the total with all later layers combined in, so a change in a
    // later layer has to reset the base node too. On a hit lastKey stays as it was.
    if (useCache && cacheState_ == kCacheFilled && cachedTime_ == time && layerId_ == 0) {
        busy_ = false;
        return ReadCache(out);
    }

    double* position = out;
    if (curve_ != nullptr) {
        *position++ = useCache ? curve_->EvaluateMemo(time, lastKey)
                               : static_cast<double>(curve_->Evaluate(time, lastKey));
    }
    const bool quaternionNode = layerType_ == kQuaternion && layerId_ == 0;
    FbxQuat quaternion;
    // The component curves go into a local quaternion instead of out, because out receives three
    // angles in the end. A component whose child is absent or writes nothing keeps its identity
    // value.
    if (quaternionNode) {
        const int count = std::min(children_.Count(), 4);
        for (int i = 0; i < count; ++i) {
            KFCurveChannelScratch scratch(children_[i]->ValueCapacity());
            if (scratch.Data() == nullptr) continue;
            if (children_[i]->Evaluate(scratch.Data(), time, lastKey, useCache) > scratch.Data()) {
                quaternion[i] = scratch[0];
            }
        }
    } else if (layerType_ == kRotation) {
        position = EvaluateRotation(position, time, lastKey, useCache);
    } else {
        // Each child continues where the previous one stopped. The children receive the warped
        // time and apply any warp of their own on top of it.
        for (KFCurveChannel* child : children_) {
            position = child->Evaluate(position, time, lastKey, useCache);
        }
    }

    // Layers must be combined before the conversion below: quaternions multiply, and the angles
    // made from them could not be combined the same way. Since position has not moved for the
    // quaternion, it is handed over separately.
    if (nextLayer_ != nullptr) {
        CombineNext(out, static_cast<int>(position - out), quaternionNode ? &quaternion : nullptr,
                    time, useCache);
    }
    if (quaternionNode) {
        // The conversion takes no account of rotationOrder_; the angles of a quaternion node are
        // in XYZ order.
        const FbxVec4 angles = EulerOfQuaternion(quaternion);
        for (int i = 0; i < 3; ++i) *position++ = angles[i];
    }
    if (useCache && layerId_ == 0) StoreCache(out, static_cast<int>(position - out), time);
    busy_ = false;
    return position;
}

// Folds the rest of the chain into values. Evaluating the next layer makes that layer fold in its
// own successor first, so a chain 0, 1, 2 is worked out as 0 x (1 x 2). Without scratch memory the
// values stay as this layer made them.
void KFCurveChannel::CombineNext(double* values, int count, FbxQuat* quaternion, FbxTimeValue time,
                                 bool useCache) {
    KFCurveChannelScratch scratch(nextLayer_->ValueCapacity());
    double* next = scratch.Data();
    if (next == nullptr) return;
    // The next layer has curves of its own, so it starts with a fresh key index instead of the
    // caller's.
    int lastKey = 0;
    const int nextCount =
        static_cast<int>(nextLayer_->Evaluate(next, time, &lastKey, useCache) - next);

    // With a curve on the node itself just the first value takes part, and only the additive and
    // scaling types change it. For example 10 and 5 give 15 for a translation, 2 and 1.5 give 3
    // for a scaling.
    if (curve_ != nullptr) {
        if (count < 1 || nextCount < 1) return;
        if (layerType_ == kGeneric || layerType_ == kTranslation) values[0] += next[0];
        if (layerType_ == kScaling) values[0] *= next[0];
        return;
    }
    // The smallest of the three counts keeps the loops within what both layers really wrote when
    // their child counts differ.
    const int n = std::min({nextLayer_->ChildCount(), count, nextCount});
    switch (layerType_) {
        case kGeneric:
        case kTranslation:
            for (int i = 0; i < n; ++i) values[i] += next[i];
            break;
        case kScaling:
            for (int i = 0; i < n; ++i) values[i] *= next[i];
            break;
        case kRotation:
            // Angles of successive rotations do not simply add, so both triples become matrices,
            // are multiplied with this layer on the left, and are turned back into angles. Both
            // use this node's rotation order. With fewer than three values on either side nothing
            // is combined.
            if (count >= 3 && nextCount >= 3) {
                const FbxRotationOrder order(rotationOrder_);
                const FbxAffine4 combined =
                    order.EulerToMatrix(Triple(values)).Product(order.EulerToMatrix(Triple(next)));
                const FbxVec4 angles = order.MatrixToEuler(combined);
                for (int i = 0; i < 3; ++i) values[i] = angles[i];
            }
            break;
        case kQuaternion:
            if (nextCount < 4) break;
            // Layer 0 passes its quaternion by pointer. A later layer has no such pointer and
            // holds its four raw components in values, so the product is written back there for
            // the layer before it to read.
            if (quaternion != nullptr) {
                *quaternion = quaternion->Multiply(Quaternion(next));
            } else if (count >= 4) {
                WriteQuaternion(Quaternion(values).Multiply(Quaternion(next)), values);
            }
            break;
        default:
            break;
    }
}

void KFCurveChannel::StoreCache(const double* values, int count, FbxTimeValue time) {
    // A node writing more values than the cache holds is never cached.
    if (count > kCacheSlots) {
        cacheState_ = kCacheEmpty;
        return;
    }
    std::copy(values, values + count, cachedValues_);
    cachedCount_ = count;
    cachedTime_ = time;
    cacheState_ = kCacheFilled;
}

// Reads the plain curves of the tree, own curve first and then the children depth first. No time
// warp, cache, memo or layer combination is involved, and rotations get no special treatment,
// which is what allows the method to be const.
double* KFCurveChannel::EvaluateCurves(double* out, FbxTimeValue time, int* lastKey) const {
    int localKey = 0;
    if (lastKey == nullptr) lastKey = &localKey;
    if (curve_ != nullptr) *out++ = static_cast<double>(curve_->Evaluate(time, lastKey));
    for (const KFCurveChannel* child : children_) out = child->EvaluateCurves(out, time, lastKey);
    return out;
}

// Gives the contribution of this layer alone: unlike Evaluate it applies no warp and does not
// combine nextLayer_. A quaternion node therefore delivers its children's component values here,
// not angles, on layer 0 as well.
double* KFCurveChannel::EvaluateLayerNode(double* out, FbxTimeValue time, int* lastKey, bool memo) {
    int localKey = 0;
    if (lastKey == nullptr) lastKey = &localKey;
    if (curve_ != nullptr) {
        *out++ = memo ? curve_->EvaluateMemo(time, lastKey)
                      : static_cast<double>(curve_->Evaluate(time, lastKey));
    }
    if (layerType_ == kRotation) return EvaluateRotation(out, time, lastKey, memo);
    for (KFCurveChannel* child : children_)
        out = child->EvaluateLayerNode(out, time, lastKey, memo);
    return out;
}

// If the chain has no such layer, out is returned unmoved, which the caller sees as zero values
// written.
double* KFCurveChannel::EvaluateLayer(double* out, FbxTimeValue time, int layerId, int* lastKey) {
    KFCurveChannel* node = FindLayerInChain(EffectiveLayer(layerId));
    return node != nullptr ? node->EvaluateLayerNode(out, time, lastKey, false) : out;
}

double* KFCurveChannel::EvaluateLayerMemo(double* out, FbxTimeValue time, int layerId,
                                          int* lastKey) {
    KFCurveChannel* node = FindLayerInChain(EffectiveLayer(layerId));
    return node != nullptr ? node->EvaluateLayerNode(out, time, lastKey, true) : out;
}

// ---------------------------------------------------------------------------
// Cache

void KFCurveChannel::SetCacheValues(const double values[kCacheSlots]) {
    // Fills just the slots. State, count and time are untouched, so this alone does not make
    // ReadCache return anything.
    std::copy(values, values + kCacheSlots, cachedValues_);
}

// Copies all slots whatever the cache state is; those past cachedCount_ may still hold values from
// an earlier store.
void KFCurveChannel::CachedValues(double out[kCacheSlots], FbxTimeValue& time) const {
    std::copy(cachedValues_, cachedValues_ + kCacheSlots, out);
    time = cachedTime_;
}

double* KFCurveChannel::ReadCache(double* out) const {
    if (cacheState_ != kCacheFilled) return out;
    return std::copy(cachedValues_, cachedValues_ + cachedCount_, out);
}

// Drops the cached values and curve memos of this node and its whole subtree. Other layers in the
// chain are not visited; ResetCache and ResetLaterLayerCaches take care of those.
void KFCurveChannel::ResetNode() {
    if (curve_ != nullptr) curve_->ClearValueMemo();
    cachedTime_ = FbxTimeValue(FbxTimeValue::kInfinite);
    pendingState_ = kPendingNone;
    cacheState_ = kCacheEmpty;
    for (KFCurveChannel* child : children_) child->ResetNode();
}

void KFCurveChannel::ResetCache(int layerId, bool laterLayers) {
    const int id = EffectiveLayer(layerId);
    KFCurveChannel* node = this;
    // The chain is sorted by ascending layer id, so the search gives up as soon as the next id is
    // larger than the wanted one, and nothing is reset.
    while (node->layerId_ != id) {
        KFCurveChannel* next = node->nextLayer_;
        if (next == nullptr || next->layerId_ > id) return;
        node = next;
    }
    node->ResetNode();
    if (laterLayers) node->ResetLaterLayerCaches();
}

void KFCurveChannel::ResetLaterLayerCaches() {
    if (nextLayer_ == nullptr) return;
    // Recurses to the end of the chain first, so the last layer is reset first and this node
    // itself is left alone.
    nextLayer_->ResetLaterLayerCaches();
    nextLayer_->ResetNode();
}

// ---------------------------------------------------------------------------
// The layer chain

KFCurveChannel* KFCurveChannel::FindLayerInChain(int layerId) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ == layerId) return node;
        // Ids ascend along the chain, so once past the wanted id it cannot follow. Whatever links
        // layers in must keep that order, or lookups would miss existing layers.
        if (node->layerId_ > layerId) return nullptr;
    }
    return nullptr;
}

KFCurveChannel* KFCurveChannel::LayerChannel(int layerId) {
    return FindLayerInChain(EffectiveLayer(layerId));
}

// Finds the last node with an id below layerId, the one a new layer is hung behind. In a chain 0,
// 2, 5 the result for 3 is node 2; for 5 it is also node 2, whose next layer is then the wanted
// one. Null for layer 0, which is the base and can be neither inserted nor removed through here.
KFCurveChannel* KFCurveChannel::LayerInsertPoint(int layerId) {
    if (layerId == 0) return nullptr;
    KFCurveChannel* point = nullptr;
    for (KFCurveChannel* node = this; node != nullptr && node->layerId_ < layerId;
         node = node->nextLayer_) {
        point = node;
    }
    return point;
}

void KFCurveChannel::SetNeutralCurveDefaults(const KFCurveChannel& model) {
    // At least four slots, because IdentityValues writes four for a quaternion node however many
    // children it has.
    KFCurveChannelScratch neutral(std::max({model.children_.Count(), 4}));
    if (neutral.Data() == nullptr) return;
    const int count = static_cast<int>(model.IdentityValues(neutral.Data()) - neutral.Data());
    if (count == 0) return;
    if (curve_ != nullptr) {
        // A neutral default, 1 for a scaling and 0 for a translation, fits the way CombineNext
        // applies the layer: a factor of 1 or a summand of 0 does not alter the total.
        curve_->SetDefaultValue(static_cast<float>(neutral[0]));
        if (model.curve_ != nullptr) {
            float rgb[3];
            model.curve_->Color(rgb);
            curve_->SetColor(rgb);
        }
    }
    const int children = std::min({children_.Count(), model.children_.Count(), count});
    for (int i = 0; i < children; ++i) {
        KFCurve* own = children_[i]->curve_;
        const KFCurve* other = model.children_[i]->curve_;
        if (own == nullptr || other == nullptr) continue;
        own->SetDefaultValue(static_cast<float>(neutral[i]));
        float rgb[3];
        other->Color(rgb);
        own->SetColor(rgb);
    }
}

KFCurveChannel* KFCurveChannel::MakeLayerNode(int layerId) const {
    KFCurveChannel* node = Clone(*this, false, false, true, layerId);
    if (node != nullptr) node->SetNeutralCurveDefaults(*this);
    return node;
}

// Hangs a new node directly behind this one. The id is not checked against the neighbours, so it
// must be called on the node LayerInsertPoint gives, or the ascending order is lost. Null when
// layers are disabled or the node could not be made.
KFCurveChannel* KFCurveChannel::AddLayer(int layerId, bool destroyOld) {
    if (!LayersEnabled()) return nullptr;
    KFCurveChannel* node = MakeLayerNode(layerId);
    if (node == nullptr) return nullptr;
    // Kept, the old next layer goes on behind the new one.
    if (!destroyOld && nextLayer_ != nullptr) {
        node->nextLayer_ = nextLayer_;
        // Unhooked here so that the old layer, now owned by the chain of the new node, is no
        // longer this node's next layer when SetNextLayer runs.
        nextLayer_ = nullptr;
    }
    SetNextLayer(node, destroyOld);
    return node;
}

// Adds the layer only if it is missing, and notifies the base only after a successful insertion.
// Layer 0 is never created here. The outcome is not reported, which is why FindOrAddLayer looks
// the layer up again afterwards.
void KFCurveChannel::EnsureLayer(int layerId) {
    if (!LayersEnabled() || layerId_ == layerId) return;
    if (nextLayer_ == nullptr) {
        if (layerId != 0 && AddLayer(layerId, true) != nullptr) {
            baseLayer_->NotifyChange(kChangeLayers);
        }
        return;
    }
    KFCurveChannel* point = LayerInsertPoint(layerId);
    if (point == nullptr) return;
    if (point->nextLayer_ != nullptr && point->nextLayer_->layerId_ == layerId) return;
    if (point->AddLayer(layerId, false) != nullptr) baseLayer_->NotifyChange(kChangeLayers);
}

KFCurveChannel* KFCurveChannel::FindOrAddLayer(int layerId, bool create) {
    KFCurveChannel* node = LayerChannel(layerId);
    if (node == nullptr && create) {
        EnsureLayer(layerId);
        node = LayerChannel(layerId);
    }
    return node;
}

// With destroy off, the detached node is returned and belongs to the caller. A null result means
// either that the layer was destroyed or that it was not found.
KFCurveChannel* KFCurveChannel::RemoveLayer(int layerId, bool destroy) {
    KFCurveChannel* point = LayerInsertPoint(layerId);
    if (point == nullptr) return nullptr;
    KFCurveChannel* node = point->nextLayer_;
    if (node == nullptr || node->layerId_ != layerId) return nullptr;
    point->nextLayer_ = node->nextLayer_;
    // The node must forget its successor, which stays in our chain, and becomes its own base since
    // it is no longer part of this one.
    node->nextLayer_ = nullptr;
    node->baseLayer_ = node;
    baseLayer_->NotifyChange(kChangeLayers);
    if (destroy) {
        Destroy(node);
        return nullptr;
    }
    return node;
}

// Takes over cache, curve, layer type and, child by child, the same from the other tree. The next
// layers of this node are not touched, but those of the children are. With move set the other tree
// gives up its curves; otherwise they are copied.
void KFCurveChannel::CopyState(KFCurveChannel& other, bool move) {
    cachedTime_ = other.cachedTime_;
    pendingState_ = other.pendingState_;
    cacheState_ = other.cacheState_;
    cachedCount_ = other.cachedCount_;
    std::copy(other.cachedValues_, other.cachedValues_ + kCacheSlots, cachedValues_);
    // If the other node has no curve, ours is kept. A curve object shared by both nodes is
    // skipped, since copying or moving it onto itself makes no sense.
    if (other.curve_ != nullptr && other.curve_ != curve_) {
        if (move) {
            KFCurve* taken = other.SetCurve(nullptr, false);
            ReplaceCurve(taken);
        } else if (curve_ != nullptr) {
            curve_->CopyFrom(*other.curve_, true);
        } else {
            // The range from minus to plus infinity makes the clone span all keys.
            KFCurve* copy = other.curve_->Clone(FbxTimeValue(KFCurve::kMinusInfinite),
                                                FbxTimeValue(KFCurve::kPlusInfinite));
            if (copy != nullptr) (void)SetCurve(copy, false);
        }
    }
    SetLayerType(other.layerType_);
    // Children are matched by index. Ours beyond the other's count stay as they are, and no
    // children are added.
    for (int i = 0; i < children_.Count(); ++i) {
        KFCurveChannel* theirs = other.Child(i);
        if (theirs == nullptr) continue;
        children_[i]->CopyState(*theirs, move);
        children_[i]->SyncLayers(*theirs, move);
    }
}

void KFCurveChannel::CopyStateWithLayers(KFCurveChannel& other, bool move) {
    CopyState(other, move);
    SyncLayers(other, move);
}

// Makes our later layers match the other chain by walking both in ascending id order. With ours 0,
// 1, 3 and theirs 0, 2, 3: layer 1 is destroyed, 2 is inserted before 3, and 3 is kept and
// overwritten with their state.
void KFCurveChannel::SyncLayers(KFCurveChannel& other, bool move) {
    KFCurveChannel* previous = this;
    for (KFCurveChannel* theirs = other.nextLayer_; theirs != nullptr;
         theirs = theirs->nextLayer_) {
        // Our layers that the other chain lacks go.
        while (previous->nextLayer_ != nullptr &&
               previous->nextLayer_->layerId_ < theirs->layerId_) {
            KFCurveChannel* gone = previous->nextLayer_;
            // Linked past and cut off before Destroy, so the layers behind it stay in our chain
            // and cannot be reached through the doomed node.
            previous->nextLayer_ = gone->nextLayer_;
            gone->nextLayer_ = nullptr;
            Destroy(gone);
            baseLayer_->NotifyChange(kChangeLayers);
        }
        KFCurveChannel* ours = previous->nextLayer_;
        if (ours == nullptr || ours->layerId_ != theirs->layerId_) {
            ours = previous->AddLayer(theirs->layerId_, false);
            // Without layers nothing can be added: the walk ends here.
            if (ours == nullptr) return;
        }
        ours->CopyState(*theirs, move);
        previous = ours;
    }
    // Whatever is left lies beyond the last layer of the other chain and goes as well.
    if (previous->nextLayer_ != nullptr) {
        KFCurveChannel* rest = previous->nextLayer_;
        previous->nextLayer_ = nullptr;
        Destroy(rest);
        baseLayer_->NotifyChange(kChangeLayers);
    }
}

// Copies with move off, so the source keeps its curves. Null if the layer neither exists nor can
// be added.
KFCurveChannel* KFCurveChannel::SetLayerFrom(int layerId, KFCurveChannel& other) {
    KFCurveChannel* node = FindOrAddLayer(layerId, true);
    if (node != nullptr) node->CopyState(other, false);
    return node;
}

// ---------------------------------------------------------------------------
// Layer arithmetic

int KFCurveChannel::OtherLayerValues(KFCurveChannel* node, double* out, FbxTimeValue time,
                                     int* lastKey) {
    return static_cast<int>(node->EvaluateLayerNode(out, time, lastKey, false) - out);
}

// Adds onto what values already holds. A layer without scratch memory is left out of the sum.
void KFCurveChannel::SumOtherLayers(double* values, FbxTimeValue time, int layerId, int* lastKey) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ == layerId) continue;
        KFCurveChannelScratch scratch(node->ValueCapacity());
        if (scratch.Data() == nullptr) continue;
        const int count = OtherLayerValues(node, scratch.Data(), time, lastKey);
        for (int i = 0; i < count; ++i) values[i] += scratch[i];
    }
}

void KFCurveChannel::MultiplyOtherLayers(double* values, FbxTimeValue time, int layerId,
                                         int* lastKey) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ == layerId) continue;
        KFCurveChannelScratch scratch(node->ValueCapacity());
        if (scratch.Data() == nullptr) continue;
        const int count = OtherLayerValues(node, scratch.Data(), time, lastKey);
        for (int i = 0; i < count; ++i) values[i] *= scratch[i];
    }
}

// Converts with the layer's own rotation order. Without scratch memory the identity is returned,
// which leaves the caller's product unchanged.
FbxAffine4 KFCurveChannel::LayerRotation(KFCurveChannel* node, FbxTimeValue time, int* lastKey) {
    KFCurveChannelScratch scratch(std::max(node->ValueCapacity(), 3));
    if (scratch.Data() == nullptr) return FbxAffine4();
    (void)OtherLayerValues(node, scratch.Data(), time, lastKey);
    return FbxRotationOrder(node->rotationOrder_).EulerToMatrix(Triple(scratch.Data()));
}

FbxQuat KFCurveChannel::LayerQuaternion(KFCurveChannel* node, FbxTimeValue time, int* lastKey) {
    KFCurveChannelScratch scratch(std::max(node->ValueCapacity(), 4));
    if (scratch.Data() == nullptr) return FbxQuat();
    // Fewer than four components do not make a quaternion, so such a layer counts as the identity.
    if (OtherLayerValues(node, scratch.Data(), time, lastKey) < 4) return FbxQuat();
    return Quaternion(scratch.Data());
}

// Multiplies on the right in chain order. For layer 1 in a chain 0, 1, 2, 3 this gives R0, while
// ComposeLayersAbove gives R2 x R3. The start matrix should be the identity if only the layers are
// wanted.
void KFCurveChannel::ComposeLayersBelow(FbxAffine4& matrix, FbxTimeValue time, int layerId,
                                        int* lastKey) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ < layerId) matrix = matrix.Product(LayerRotation(node, time, lastKey));
    }
}

void KFCurveChannel::ComposeLayersAbove(FbxAffine4& matrix, FbxTimeValue time, int layerId,
                                        int* lastKey) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ > layerId) matrix = matrix.Product(LayerRotation(node, time, lastKey));
    }
}

void KFCurveChannel::QuaternionLayersBelow(FbxQuat& q, FbxTimeValue time, int layerId,
                                           int* lastKey) {
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ < layerId) q = q.Multiply(LayerQuaternion(node, time, lastKey));
    }
}

void KFCurveChannel::QuaternionLayersAbove(FbxQuat& q, FbxTimeValue time, int layerId,
                                           int* lastKey) {
    // The layers combine as layer 0 x (layer 1 x (layer 2 ...)): the layers
    // above one layer multiply in chain order, as the rotation matrices do.
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (node->layerId_ > layerId) q = q.Multiply(LayerQuaternion(node, time, lastKey));
    }
}

// Solves the layer combination for one layer. A total of 10 with the other layers summing to 3
// needs 7; a scaling total of 6 with others multiplying to 3 needs 2. If scratch memory is
// missing, out is returned unmoved and nothing is written.
double* KFCurveChannel::LayerValueFor(double* out, const double* target, FbxTimeValue time,
                                      int layerId, int* lastKey) {
    const int count = (curve_ != nullptr ? 1 : 0) + children_.Count();
    switch (layerType_) {
        case kGeneric:
        case kTranslation: {
            KFCurveChannelScratch others(count);
            if (others.Data() == nullptr) return out;
            SumOtherLayers(others.Data(), time, layerId, lastKey);
            for (int i = 0; i < count; ++i) out[i] = target[i] - others[i];
            return out + count;
        }
        case kScaling: {
            KFCurveChannelScratch others(count);
            if (others.Data() == nullptr) return out;
            // The product has to start from 1, so that a chain without other layers leaves the
            // target as it is.
            std::fill(others.Data(), others.Data() + count, 1.0);
            MultiplyOtherLayers(others.Data(), time, layerId, lastKey);
            for (int i = 0; i < count; ++i) out[i] = target[i] / others[i];
            return out + count;
        }
        case kRotation: {
            const FbxRotationOrder order(rotationOrder_);
            FbxAffine4 above;
            FbxAffine4 below;
            ComposeLayersAbove(above, time, layerId, lastKey);
            ComposeLayersBelow(below, time, layerId, lastKey);
            // The total is below x layer x above, so the layer is below inverse x target x above
            // inverse. Matrix products do not commute, so each inverse has to stay on its own
            // side.
            const FbxAffine4 layer = below.Inverted()
                                         .Product(order.EulerToMatrix(Triple(target)))
                                         .Product(above.Inverted());
            const FbxVec4 angles = order.MatrixToEuler(layer);
            for (int i = 0; i < 3; ++i) out[i] = angles[i];
            return out + 3;
        }
        // The target here is four quaternion components, not the three angles that Evaluate puts
        // out for layer 0.
        case kQuaternion: {
            FbxQuat wanted = Quaternion(target);
            // The same rotation on the side of the layer's present value.
            if (KFCurveChannel* node = FindLayerInChain(layerId)) {
                // Starts as the identity, so a component without a curve keeps a sensible value
                // for the comparison.
                double present[4] = {0.0, 0.0, 0.0, 1.0};
                for (int i = 0; i < std::min(node->ChildCount(), 4); ++i) {
                    const KFCurve* curve = node->Child(i)->curve_;
                    if (curve != nullptr) present[i] = curve->Evaluate(time);
                }
                // A quaternion and its negative describe the same rotation. Negating the target
                // negates the result of the products below too, so the sign can be chosen before
                // them.
                if (Quaternion(present).Dot(wanted) < 0.0) wanted = -wanted;
            }
            FbxQuat above;
            FbxQuat below;
            QuaternionLayersAbove(above, time, layerId, lastKey);
            QuaternionLayersBelow(below, time, layerId, lastKey);
            // For unit quaternions the conjugate is the inverse, so this is the same solution as
            // in the rotation case: below inverse x wanted x above inverse.
            above.Conjugate();
            below.Conjugate();
            WriteQuaternion(below.Multiply(wanted.Multiply(above)), out);
            return out + 4;
        }
        default:
            // Types without a combination rule pass the target through unchanged.
            return std::copy(target, target + count, out);
    }
}

}  // namespace rezida
