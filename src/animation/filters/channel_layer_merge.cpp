// The layer arithmetic of channel trees (combining layers by layer type,
// undoing a layer, solving for one layer's value) and the merge that turns
// a layered, time-warped tree into plain curves.
#include "animation/filters/channel_layer_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "animation/channels/value_scratch.h"
#include "animation/curves/kf_curve.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/rotation_order.h"

namespace rezida {

namespace {

// 1/120 s: the gap around the source keys and the smallest part refined.
FbxTimeValue KeyWindow() {
    FbxTimeValue window;
    window.SetSeconds(0.008333333333333333);
    return window;
}

FbxVec4 Triple(const double* values) { return FbxVec4(values[0], values[1], values[2], 0.0); }

struct KeyCurveDeleter {
    void operator()(KFCurve* curve) const { KFCurve::Delete(curve); }
};

struct ChannelDeleter {
    void operator()(KFCurveChannel* channel) const { KFCurveChannel::Destroy(channel); }
};

using ChannelHolder = std::unique_ptr<KFCurveChannel, ChannelDeleter>;

// The curves a tree's values go to, in value order: the node's own curve,
// then each child's (a child without a curve holds no place).
bool ResultCurves(const KFCurveChannel& tree, FbxDynArray<KFCurve*>& out) {
    // A leaf gives its own curve or, without one, nothing. A node with children gives one entry
    // per child, null for a child without a curve, so that entry j stays child j; its own curve is
    // then left out, which ValueOffset makes up for.
    if (tree.ChildCount() == 0) return tree.Curve() == nullptr || out.Append(tree.Curve());
    for (int i = 0; i < tree.ChildCount(); ++i) {
        if (!out.Append(tree.Child(i)->Curve())) return false;
    }
    return true;
}

// Where a result's value lies among the values of the tree: after the
// node's own one when it has children as well.
int ValueOffset(const KFCurveChannel& tree) {
    // With an own curve and three children the values run own, child 0, child 1, child 2, so
    // result 1 is read at index 2. A leaf, or a node without an own curve, needs no shift.
    return tree.ChildCount() > 0 && tree.Curve() != nullptr ? 1 : 0;
}

// Whether the curve has a key exactly at the time, and which.
int KeyExactlyAt(const KFCurve& curve, FbxTimeValue time) {
    if (curve.KeyCount() == 0) return -1;
    const double x = curve.FindKey(time);
    // FindKey answers with a fractional key index, so only a whole number means a key at this very
    // time: 2.0 gives key 2, while 2.4 lies between keys and gives -1.
    const double whole = std::floor(x);
    if (x != whole || x < 0.0 || x >= curve.KeyCount()) return -1;
    return static_cast<int>(whole);
}

// A tree copy with a fresh, empty curve on every leaf.
KFCurveChannel* EmptyCopy(const KFCurveChannel& tree) {
    KFCurveChannel* copy = KFCurveChannel::Clone(tree, false, false, true, -1);
    if (copy != nullptr) copy->EnsureCurves();
    return copy;
}

}  // namespace

KFCurveLayerMergeOptions::KFCurveLayerMergeOptions() { keyWindow = KeyWindow(); }

KFCurveLayerMergeSettings::KFCurveLayerMergeSettings()
    : start(KFCurve::kMinusInfinite), stop(KFCurve::kPlusInfinite) {
    period.SetSeconds(0.03333333333333333);
}

// ---- Layer arithmetic ----

int KFCurveChannel::CombineWidth() const {
    // A quaternion is 4 values and a composed rotation 3, whatever the children, because
    // CombineQuaternion and CombineEuler read and write just that many. Other types count the own
    // curve and the children.
    if (layerType_ == kQuaternion) return 4;
    if (layerType_ == kRotation && curve_ == nullptr) return 3;
    return (curve_ != nullptr ? 1 : 0) + children_.Count();
}

void KFCurveChannel::CombineAdd(double* out, const double* a, const double* b, int count) {
    // Each element is read before its place is written, so out may be the same array as a;
    // CombineLayers accumulates in place that way.
    for (int i = 0; i < count; ++i) out[i] = a[i] + b[i];
}

void KFCurveChannel::CombineMultiply(double* out, const double* a, const double* b, int count) {
    for (int i = 0; i < count; ++i) out[i] = a[i] * b[i];
}

void KFCurveChannel::CombineQuaternion(double* out, const double* a, const double* b) {
    // The whole product is formed before out is written, since out may be a. The order matters: in
    // CombineLayers a is what the lower layers gave, and it stands on the left.
    const FbxQuat product = FbxQuat(a[0], a[1], a[2], a[3]).Multiply(FbxQuat(b[0], b[1], b[2], b[3]));
    for (int i = 0; i < 4; ++i) out[i] = product[i];
}

void KFCurveChannel::CombineEuler(double* out, const double* a, const double* b) {
    // Angles of two rotations cannot be added axis by axis, so both become matrices, are
    // multiplied with a on the left, and the product is turned back into three Euler angles.
    FbxAffine4 first;
    first.PlaceRotation(Triple(a));
    FbxAffine4 second;
    second.PlaceRotation(Triple(b));
    const FbxVec4 angles = first.Product(second).RotationEuler();
    for (int i = 0; i < 3; ++i) out[i] = angles[i];
}

void KFCurveChannel::CombineByType(double* out, const double* a, const double* b) const {
    // The type of this node decides, and in CombineLayers a is the accumulated side. A type
    // outside the list leaves out as it was.
    switch (layerType_) {
        case kGeneric:
        case kTranslation:
            CombineAdd(out, a, b, CombineWidth());
            break;
        case kRotation:
            if (curve_ == nullptr) {
                CombineEuler(out, a, b);
            } else {
                // A rotation node holding a curve of its own keeps its value.
                std::copy(a, a + CombineWidth(), out);
            }
            break;
        case kScaling:
            CombineMultiply(out, a, b, CombineWidth());
            break;
        case kQuaternion:
            CombineQuaternion(out, a, b);
            break;
        default:
            break;
    }
}

void KFCurveChannel::InvertByType(double* out, const double* in) const {
    // Gives the value that cancels the input under CombineByType: a translation of 5 becomes -5, a
    // scaling of 4 becomes 0.25. The result may be written over the input, as LayerValueBetween
    // does.
    const int width = CombineWidth();
    switch (layerType_) {
        case kGeneric:
        case kTranslation:
            for (int i = 0; i < width; ++i) out[i] = -in[i];
            break;
        case kRotation: {
            if (curve_ != nullptr) {
                std::copy(in, in + width, out);
                break;
            }
            FbxAffine4 rotation;
            // Inverting the matrix rather than negating the angles is needed because the inverse
            // also reverses the order of the three axis turns.
            rotation.PlaceRotation(Triple(in));
            const FbxVec4 angles = rotation.Inverted().RotationEuler();
            for (int i = 0; i < 3; ++i) out[i] = angles[i];
            break;
        }
        case kScaling:
            for (int i = 0; i < width; ++i) out[i] = 1.0 / in[i];
            break;
        case kQuaternion:
            out[0] = -in[0];
            out[1] = -in[1];
            out[2] = -in[2];
            out[3] = in[3];
            break;
        default:
            std::copy(in, in + width, out);
            break;
    }
}

void KFCurveChannel::CombineLayers(double* accumulated, FbxTimeValue time,
                                   const FbxDynArray<int>* layerIds, int listIndex, int* lastKey) {
    // Accumulates onto what the caller has put in, going from this node along the chain, so the
    // callers here fill in the identity values first. A negative type combines nothing.
    if (layerType_ < 0) return;
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (layerIds != nullptr) {
            // List and chain are walked side by side, so both must rise by id. With the list {1,
            // 3} and layers 0 to 3, layer 0 is skipped, 1 matches and moves the list on, 2 is
            // skipped and 3 matches.
            while (listIndex < layerIds->Count() && (*layerIds)[listIndex] < node->layerId_) {
                ++listIndex;
            }
            if (listIndex >= layerIds->Count() || (*layerIds)[listIndex] != node->layerId_) {
                continue;
            }
            ++listIndex;
        }
        // At least 4 places, because the combining is chosen by the type of the node this was
        // called on, and a quaternion combine reads four values whatever the layer itself holds.
        KFCurveChannelScratch values(std::max(node->ValueCapacity(), 4));
        if (values.Data() == nullptr) continue;
        (void)node->EvaluateLayerNode(values.Data(), time, lastKey, false);
        CombineByType(accumulated, accumulated, values.Data());
    }
}

double* KFCurveChannel::LayerValueBetween(double* out, const double* total, FbxTimeValue time,
                                          const FbxDynArray<KFCurveChannel*>& below,
                                          const FbxDynArray<KFCurveChannel*>& above, int* lastKey,
                                          const double* reference) {
    // Solves total = under * x * over for x by combining the inverse of under, the total and the
    // inverse of over, in that order because rotations do not commute. As translations, with 3
    // below, 2 above and a total of 10: -3 + 10 - 2 = 5. As scalings, with 2 below, 4 above and a
    // total of 24: 0.5 * 24 * 0.25 = 3.
    const int width = CombineWidth();
    KFCurveChannelScratch under(std::max(width, 4));
    KFCurveChannelScratch over(std::max(width, 4));
    KFCurveChannelScratch values(std::max(ValueCapacity(), 4));
    if (under.Data() == nullptr || over.Data() == nullptr || values.Data() == nullptr) return out;
    (void)IdentityValues(under.Data());
    (void)IdentityValues(over.Data());
    for (KFCurveChannel* layer : below) {
        (void)layer->EvaluateLayerNode(values.Data(), time, lastKey, false);
        CombineByType(under.Data(), under.Data(), values.Data());
    }
    for (KFCurveChannel* layer : above) {
        (void)layer->EvaluateLayerNode(values.Data(), time, lastKey, false);
        CombineByType(over.Data(), over.Data(), values.Data());
    }
    InvertByType(under.Data(), under.Data());
    InvertByType(over.Data(), over.Data());
    CombineByType(out, under.Data(), total);
    CombineByType(out, out, over.Data());
    // Several Euler triples describe one rotation; with a reference the one nearest to it is
    // taken, so that the angles do not jump. MergeLayers passes none.
    if (layerType_ == kRotation && curve_ == nullptr && reference != nullptr) {
        bool flipped = false;
        const FbxVec4 closest =
            FbxRotationOrder(rotationOrder_).ClosestEuler(Triple(out), Triple(reference), flipped);
        for (int i = 0; i < 3; ++i) out[i] = closest[i];
    }
    return out + width;
}

bool KFCurveChannel::SplitLayerList(KFCurveChannel& chain, const FbxDynArray<int>* layerIds,
                                    int targetId, FbxDynArray<KFCurveChannel*>& below,
                                    FbxDynArray<KFCurveChannel*>& above) {
    // Walking the chain in order keeps both lists in chain order, which the combining in
    // LayerValueBetween depends on. The target goes in neither list. Here the id list need not be
    // sorted, since it is searched whole for each layer.
    for (KFCurveChannel* node = &chain; node != nullptr; node = node->nextLayer_) {
        const int id = node->layerId_;
        if (id == targetId) continue;
        if (layerIds != nullptr) {
            bool listed = false;
            for (const int entry : *layerIds) listed = listed || entry == id;
            if (!listed) continue;
        }
        if (!(id < targetId ? below : above).Append(node)) return false;
    }
    return true;
}

void KFCurveChannel::CountKeysOfInterpolation(const KFCurveChannel& tree,
                                              std::uint32_t interpolation, bool includeLayers,
                                              int& keys, int& matching) {
    struct Count {
        std::uint32_t bits;
        int keys = 0;
        int matching = 0;
    } count{interpolation & KFCurveKeyAttr::InterpolationMask};
    tree.VisitCurves(
        nullptr, includeLayers,
        [](KFCurve& curve, void* context) {
            auto& c = *static_cast<Count*>(context);
            for (int i = 0; i < curve.KeyCount(); ++i) {
                ++c.keys;
                if ((curve.KeyFlags(i) & c.bits) != 0) ++c.matching;
            }
        },
        &count);
    keys = count.keys;
    matching = count.matching;
}

bool KFCurveChannel::AllKeysHaveInterpolation(const KFCurveChannel& tree,
                                              std::uint32_t interpolation, bool includeLayers) {
    int keys = 0;
    int matching = 0;
    CountKeysOfInterpolation(tree, interpolation, includeLayers, keys, matching);
    // A tree without keys answers false, so MergeLayers samples it instead of baking steps from
    // nothing.
    return keys > 0 && keys == matching;
}

// ---- Source keys ----

bool KFCurveChannel::NextKeyTimeAcrossLayers(FbxTimeValue current, KFCurveLayerKeySearch* layers,
                                             int layerCount, FbxTimeValue& next,
                                             bool hasKey[4]) {
    // On success next is the earliest key time after current, and hasKey[j] covers curve j of all
    // layers together: with next keys at 10, 12 and 10 on curves 0, 1 and 2, next is 10 and
    // entries 0 and 2 are set. Without a later key next keeps its value and the marks are clear.
    bool found = false;
    for (int j = 0; j < KFCurveLayerKeySearch::kMaxCurves; ++j) hasKey[j] = false;
    // Each curve's first key after the time; the earliest wins and every
    // entry keyed there is marked.
    for (int pass = 0; pass < 2; ++pass) {
        for (int l = 0; l < layerCount; ++l) {
            KFCurveLayerKeySearch& layer = layers[l];
            for (int j = 0; j < layer.count; ++j) {
                const KFCurve* curve = layer.curves[j];
                if (curve == nullptr || curve->KeyCount() == 0) continue;
                const double x = curve->FindKey(current, &layer.hints[j]);
                const double after = std::floor(x) + 1.0;
                if (after >= static_cast<double>(curve->KeyCount())) continue;
                const FbxTimeValue time = curve->KeyTime(static_cast<int>(after));
                if (time <= current) continue;
                if (pass == 0) {
                    if (!found || time < next) next = time;
                    found = true;
                } else if (time == next) {
                    hasKey[j] = true;
                }
            }
        }
        if (!found) return false;
    }
    return true;
}

// ---- Baking stepped layers ----

void KFCurveChannel::BakeStepped(KFCurveChannel& result, KFCurveChannel& source,
                                 FbxTimeValue start, FbxTimeValue stop) {
    const FbxTimeValue window = KeyWindow();
    FbxDynArray<KFCurve*> targets;
    if (!ResultCurves(result, targets)) return;
    const int width = source.CombineWidth();
    KFCurveChannelScratch now(std::max(width, 4));
    KFCurveChannelScratch after(std::max(width, 4));
    if (now.Data() == nullptr || after.Data() == nullptr) return;

    const int total = source.KeyCount(true);
    const int offset = ValueOffset(source);
    // One tick early, so that a key exactly at the start is found by a search for later keys.
    FbxTimeValue query = start - FbxTimeValue(1);
    // Every round moves to a later key of the source, so the rounds never
    // outnumber its keys. The search gives its own time back when no later
    // key is left.
    for (int round = 0; round <= total; ++round) {
        const FbxTimeValue key = source.NextKeyTime(query, nullptr, true);
        if (key == query || key > stop) break;
        (void)source.IdentityValues(now.Data());
        source.CombineLayers(now.Data(), key, nullptr, 0, nullptr);
        int curves = 0;
        int keyed = 0;
        int constantNext = 0;
        // Looks at the curves of each layer to see which are keyed at this time and how many of
        // those keys are ConstantNext, meaning that the segment after the key takes the following
        // key's value.
        for (const KFCurveChannel* layer = &source; layer != nullptr; layer = layer->NextLayer()) {
            FbxDynArray<KFCurve*> layerCurves;
            if (!ResultCurves(*layer, layerCurves)) continue;
            for (const KFCurve* curve : layerCurves) {
                if (curve == nullptr) continue;
                ++curves;
                const int at = KeyExactlyAt(*curve, key);
                if (at < 0) continue;
                ++keyed;
                if ((curve->KeyFlags(at) & KFCurveKeyAttr::ConstantNext) != 0) ++constantNext;
            }
        }
        const bool someNext = constantNext > 0;
        // Only when each curve has a ConstantNext key here can the one result key carry that mode
        // too. If just some have it, the combined value can change right after the key, so a
        // second key one window later holds the value found there.
        const bool allNext = keyed == curves && constantNext == keyed;
        const bool split = someNext && !allNext;
        if (split) {
            (void)source.IdentityValues(after.Data());
            source.CombineLayers(after.Data(), key + window, nullptr, 0, nullptr);
        }
        for (int j = 0; j < targets.Count() && j + offset < width; ++j) {
            KFCurve* curve = targets[j];
            if (curve == nullptr) continue;
            auto addConstant = [curve](FbxTimeValue time, double value, bool next) {
                const int index = curve->AddKey(
                    time, KFCurveKeyRecord::DefaultCubic(time, static_cast<float>(value)));
                if (index < 0) return;
                curve->SetInterpolation(index, KFCurveKeyAttr::Constant);
                curve->SetConstantMode(index, next ? std::uint32_t{KFCurveKeyAttr::ConstantNext} : 0u);
            };
            addConstant(key, now[j + offset], allNext && someNext);
            if (split) addConstant(key + window, after[j + offset], false);
        }
        query = key + window;
    }
}

// ---- Tangents and refinement ----

namespace {

// The dense result's slopes on both sides of reduced key k; true when they
// differ from the key's own by more than the tolerance, which then takes
// them as broken user tangents.
void FitKeyTangents(KFCurve& reduced, int k, const KFCurve& dense, FbxTimeValue window,
                    double tolerance) {
    // Slopes are one-sided differences over one window: with the key at 10 and the dense curve at
    // 9 a window of 1/120 s earlier, the left slope is 1 / (1/120) = 120 per second. The first key
    // has no left side and the last no right one, so those slopes stay 0 and do not count as off.
    const double seconds = window.Seconds();
    if (!(seconds > 0.0)) return;
    const FbxTimeValue time = reduced.KeyTime(k);
    const double value = reduced.KeyValue(k);
    const bool hasLeft = k > 0;
    const bool hasRight = k < reduced.KeyCount() - 1;
    const double left = hasLeft ? (value - dense.Evaluate(time - window)) / seconds : 0.0;
    const double right = hasRight ? (dense.Evaluate(time + window) - value) / seconds : 0.0;
    const bool leftOff = hasLeft && std::fabs(left - reduced.LeftDerivative(k)) > tolerance;
    const bool rightOff = hasRight && std::fabs(right - reduced.RightDerivative(k)) > tolerance;
    if (!leftOff && !rightOff) return;
    // The break lets the two sides differ, as at a corner in the dense curve. Both slopes are
    // written even when only one was off.
    reduced.SetTangentMode(k, KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak);
    reduced.SetLeftDerivative(k, static_cast<float>(left));
    reduced.SetRightDerivative(k, static_cast<float>(right));
}

using RefinePairs = FbxDynArray<KFCurveRefinePair>;

// Calls the visit on each pair of curves of two trees of the same shape,
// with the pairs of the children of the same node when `siblings` is set
// (null otherwise, and for the root's own curve).
template <typename Visit>
void WalkPairs(KFCurveChannel& reduced, KFCurveChannel& dense, bool siblings, Visit visit,
               const RefinePairs* group = nullptr) {
    if (reduced.ChildCount() != dense.ChildCount()) return;
    if (reduced.Curve() != nullptr && dense.Curve() != nullptr) {
        visit(*reduced.Curve(), *dense.Curve(), group);
    }
    RefinePairs children;
    // Without room for the list the children are refined alone.
    bool listed = siblings;
    for (int i = 0; listed && i < reduced.ChildCount(); ++i) {
        KFCurve* r = reduced.Child(i)->Curve();
        const KFCurve* d = dense.Child(i)->Curve();
        if (r != nullptr && d != nullptr) listed = children.Append(KFCurveRefinePair{r, d});
    }
    const RefinePairs* childGroup = listed && children.Count() > 1 ? &children : nullptr;
    for (int i = 0; i < reduced.ChildCount(); ++i) {
        WalkPairs(*reduced.Child(i), *dense.Child(i), siblings, visit, childGroup);
    }
}

}  // namespace

void KFCurveChannel::FitTangents(KFCurveChannel& reduced, KFCurveChannel& dense,
                                 FbxTimeValue window, double tolerance) {
    WalkPairs(reduced, dense, false, [&](KFCurve& r, const KFCurve& d, const RefinePairs*) {
        for (int k = 0; k < r.KeyCount(); ++k) FitKeyTangents(r, k, d, window, tolerance);
    });
}

void KFCurveChannel::RefineKeys(KFCurveChannel& reduced, KFCurveChannel& dense, double tolerance,
                                int subdivisions, bool fit, FbxTimeValue window,
                                double tangentTolerance, bool siblings) {
    WalkPairs(reduced, dense, siblings, [&](KFCurve& r, const KFCurve& d,
                                            const RefinePairs* group) {
        // The segments of the keys as they stand: keys inserted on the way
        // are refined by the segment that made them.
        FbxDynArray<FbxTimeValue> times;
        for (int k = 0; k < r.KeyCount(); ++k) {
            if (!times.Append(r.KeyTime(k))) return;
        }
        for (int k = 0; k + 1 < times.Count(); ++k) {
            RefineSegment(times[k], times[k + 1], r, d, tolerance, subdivisions, fit, window,
                          tangentTolerance, group);
        }
    });
}

void KFCurveChannel::RefineSegment(FbxTimeValue t0, FbxTimeValue t1, KFCurve& reduced,
                                   const KFCurve& dense, double tolerance, int subdivisions,
                                   bool fit, FbxTimeValue window, double tangentTolerance,
                                   const FbxDynArray<KFCurveRefinePair>* siblings) {
    if (t0 >= t1 || subdivisions < 2) return;
    // Whole ticks, rounded down: 100 ticks in 3 parts give 33, samples at 33 and 66, and a last
    // part from 66 to 99. From 1 s with 4 subdivisions the parts are 0.25, 0.0625 and 0.0156 s;
    // the next would be 0.0039 s, below 1/120 s, and ends the recursion.
    const FbxTimeValue part((t1 - t0).Ticks() / subdivisions);
    // Parts shrink by the subdivision at every level, so the recursion ends
    // once they reach the key window.
    if (part <= KeyWindow()) return;
    for (int k = 1; k < subdivisions; ++k) {
        const FbxTimeValue at = t0 + FbxTimeValue(part.Ticks() * k);
        const float wanted = dense.Evaluate(at);
        // Compared with the curve as it stands now, keys added earlier in this loop included. The
        // negated test also passes over a difference that is not a number.
        if (!(std::fabs(static_cast<double>(reduced.Evaluate(at)) - wanted) > tolerance)) continue;
        const int index = reduced.InsertKey(at);
        if (index < 0 || index >= reduced.KeyCount()) continue;
        reduced.SetKeyValue(index, wanted);
        if (fit) FitKeyTangents(reduced, index, dense, window, tangentTolerance);
        // The sibling curves get a key at the same time without a tolerance test, so that the
        // channels of one node, such as the three angles of a rotation, stay keyed together.
        for (int s = 0; siblings != nullptr && s < siblings->Count(); ++s) {
            const KFCurveRefinePair& sibling = (*siblings)[s];
            if (sibling.reduced == &reduced) continue;
            const int slot = sibling.reduced->InsertKey(at);
            if (slot < 0 || slot >= sibling.reduced->KeyCount()) continue;
            sibling.reduced->SetKeyValue(slot, sibling.dense->Evaluate(at));
        }
        // Covers the part before the new key. The part after it comes with the next sample if that
        // is off too; the last sample has none after it, so its trailing part is refined below.
        RefineSegment(at - part, at, reduced, dense, tolerance, subdivisions, fit, window,
                      tangentTolerance, siblings);
        if (k == subdivisions - 1) {
            RefineSegment(at, at + part, reduced, dense, tolerance, subdivisions, fit, window,
                          tangentTolerance, siblings);
        }
    }
}

// ---- The merge ----

namespace {

// The result curves of a merge, each handed out once as it is and as a copy
// after that; the ones never handed out are freed.
class MergeResults {
public:
    ~MergeResults() {
        for (int j = 0; j < curves_.Count(); ++j) {
            if (!given_[j]) KFCurve::Delete(curves_[j]);
        }
    }
    bool Take(KFCurveChannel& tree) {
        // Takes the curves out of the tree so that destroying the tree afterwards cannot reach
        // them; null entries are kept so that index j still means result j.
        FbxDynArray<KFCurve*> found;
        if (!ResultCurves(tree, found)) return false;
        for (KFCurve* curve : found) {
            if (!curves_.Append(curve) || !given_.Append(false)) return false;
            // Detached from the tree: the results are ours until handed out.
            if (curve == nullptr) continue;
            if (tree.ChildCount() == 0) {
                (void)tree.SetCurve(nullptr, false);
            } else {
                for (int i = 0; i < tree.ChildCount(); ++i) {
                    if (tree.Child(i)->Curve() == curve) (void)tree.Child(i)->SetCurve(nullptr, false);
                }
            }
        }
        return true;
    }
    int Count() const { return curves_.Count(); }
    KFCurve* Give(int j) {
        KFCurve* curve = curves_[j];
        if (curve == nullptr) return nullptr;
        if (!given_[j]) {
            given_[j] = true;
            return curve;
        }
        // The copy is read from the curve handed out first, which must therefore still exist; the
        // caller owns what it gets in both cases.
        return curve->Clone(FbxTimeValue(KFCurve::kMinusInfinite),
                            FbxTimeValue(KFCurve::kPlusInfinite));
    }

private:
    FbxDynArray<KFCurve*> curves_;
    FbxDynArray<bool> given_;
};

// The place result j goes to in a tree: child j, or the tree itself when
// it holds a curve and no children.
KFCurveChannel* ResultSlot(KFCurveChannel& tree, int j) {
    if (tree.ChildCount() == 0) return j == 0 && tree.Curve() != nullptr ? &tree : nullptr;
    return tree.Child(j);
}

// Whether the layer is one of those the merge folds in.
bool Merged(int id, const FbxDynArray<int>* layerIds, int targetId, std::uint32_t flags) {
    if (layerIds != nullptr) {
        for (const int entry : *layerIds) {
            if (entry == id) return true;
        }
        return false;
    }
    // Without a list each layer is folded in, except the target when the result is written back to
    // it: pasting into layer 2 clears layers 0, 1 and 3 but spares 2.
    const std::uint32_t keepsTarget =
        KFCurveChannel::kMergePasteIntoLayer | KFCurveChannel::kMergeReplaceLayerCurves;
    return (flags & keepsTarget) == 0 || id != targetId;
}

}  // namespace

bool KFCurveChannel::MergeLayers(KFCurveChannel& tree, const FbxDynArray<int>* layerIds,
                                 int targetId, std::uint32_t flags, FbxTimeValue start,
                                 FbxTimeValue stop, FbxTimeValue period, KFCurveChannel* output,
                                 KFCurveChannel* targetLayer, bool useTimeWarp,
                                 const KFCurveLayerMergeOptions* options) {
    // Works in three stages: sample or bake the combined layers into new trees, clear or remove
    // the layers that went in, then hand the curves to the output and the target layer. Each
    // return of false lies in the first stage, before a layer's keys or the output are changed. A
    // period of zero or less has no grid.
    if (period.Ticks() <= 0) return false;
    // A period too small for the span would sample without bound.
    if (start < stop && KFCurve::SamplesWithin(start, stop, period) < 0) return false;
    const bool reduce = options != nullptr && options->reduce;
    MergeResults results;

    // Steps are baked key by key, since sampling would turn each held value into a row of grid
    // keys. A merge with a layer list does not come here, because BakeStepped takes no list.
    const bool stepped = reduce && layerIds == nullptr &&
                         AllKeysHaveInterpolation(tree, KFCurveKeyAttr::Constant,
                                                  targetLayer == nullptr);
    if (stepped) {
        ChannelHolder baked(EmptyCopy(tree));
        if (baked == nullptr) return false;
        BakeStepped(*baked, tree, start, stop);
        if (!results.Take(*baked)) return false;
    } else {
        // The dense tree takes each sample; the reduced one takes only those at source keys and is
        // later fitted against the dense one.
        ChannelHolder dense(EmptyCopy(tree));
        ChannelHolder reduced(reduce ? EmptyCopy(tree) : nullptr);
        if (dense == nullptr || (reduce && reduced == nullptr)) return false;

        // Per layer the curves whose keys the reduced result follows.
        FbxDynArray<KFCurveLayerKeySearch> sources;
        if (reduce) {
            for (KFCurveChannel* layer = &tree; layer != nullptr; layer = layer->nextLayer_) {
                KFCurveLayerKeySearch search;
                if (layer->ChildCount() == 0) {
                    search.curves[0] = layer->curve_;
                    search.count = 1;
                } else if (layer->ChildCount() <= KFCurveLayerKeySearch::kMaxCurves) {
                    search.count = layer->ChildCount();
                    for (int j = 0; j < search.count; ++j) search.curves[j] = layer->Child(j)->curve_;
                }
                if (!sources.Append(search)) return false;
            }
        }
        KFCurveChannel* warp = useTimeWarp ? tree.timeWarp_ : nullptr;
        FbxDynArray<KFCurveChannel*> below;
        FbxDynArray<KFCurveChannel*> above;
        // With a target layer the result is not the combined value but the one that layer must
        // have for the total to come out, which needs the layers on either side of it.
        if (targetLayer != nullptr &&
            !SplitLayerList(tree, layerIds, targetLayer->layerId_, below, above)) {
            return false;
        }

        const int width = std::max({tree.CombineWidth(), tree.ValueCapacity(), 4});
        KFCurveChannelScratch value(width);
        KFCurveChannelScratch total(width);
        KFCurveChannelScratch warped(warp != nullptr ? std::max(warp->ValueCapacity(), 1) : 1);
        if (value.Data() == nullptr || total.Data() == nullptr || warped.Data() == nullptr) {
            return false;
        }
        const FbxTimeValue window = options != nullptr ? options->keyWindow : KeyWindow();
        // Angles read back from a matrix can wrap around from one sample to the next, so a
        // composed rotation of three angles is unrolled below.
        const bool euler = tree.layerType_ == kRotation && tree.curve_ == nullptr &&
                           tree.ChildCount() == 3 && targetLayer == nullptr;

        // Samples strictly follow one another from the start on.
        FbxTimeValue previous = start - FbxTimeValue(1);
        FbxTimeValue keyTime;
        bool hasKey[4] = {};
        // Starting one tick early lets both the first grid time and a key exactly at the start
        // count as later than the previous sample.
        bool keyAhead = reduce && NextKeyTimeAcrossLayers(previous, sources.Data(),
                                                          sources.Count(), keyTime, hasKey);
        bool pendingAfter = false;
        FbxTimeValue afterTime;
        std::int64_t gridIndex = 0;
        const int offset = ValueOffset(tree);
        const std::int64_t span = stop > start ? (stop - start).Ticks() : 0;
        // The grid's samples up to the first past the stop, and three around
        // each source key: the loop ends within that many rounds.
        const std::int64_t rounds =
            span / period.Ticks() + 2 + 3 * static_cast<std::int64_t>(tree.KeyCount(true));
        for (std::int64_t round = 0; round < rounds; ++round) {
            // Computed from the index, so the extra samples around keys do not shift the grid.
            // From start 0 with a period of 100 ticks, a window of 10 and a key at 250, the
            // samples are 0, 100, 200, 240, 250, 260, 300.
            const FbxTimeValue grid = start + FbxTimeValue(period.Ticks() * gridIndex);
            FbxTimeValue sample = grid;
            // Takes a candidate only if it lies strictly between the previous sample and the best
            // one so far, which keeps the samples rising and free of duplicates.
            auto consider = [&](FbxTimeValue candidate) {
                if (candidate > previous && candidate < sample) sample = candidate;
            };
            if (pendingAfter) consider(afterTime);
            if (keyAhead) {
                consider(keyTime - window);
                consider(keyTime);
            }
            if (pendingAfter && sample == afterTime) pendingAfter = false;
            if (sample == grid) ++gridIndex;

            // The layers are read at the warped time, while the keys below are written at the
            // unwarped sample. A returned pointer past the buffer's start means the warp gave a
            // value, taken as seconds.
            FbxTimeValue at = sample;
            if (warp != nullptr && warp->EvaluateCurves(warped.Data(), sample, nullptr) > warped.Data()) {
                at.SetSeconds(warped[0]);
            }
            if (targetLayer == nullptr) {
                (void)tree.IdentityValues(value.Data());
                tree.CombineLayers(value.Data(), at, layerIds, 0, nullptr);
            } else {
                (void)tree.IdentityValues(total.Data());
                tree.CombineLayers(total.Data(), at, nullptr, 0, nullptr);
                (void)targetLayer->LayerValueBetween(value.Data(), total.Data(), at, below, above,
                                                     nullptr, nullptr);
            }
            // Must come before this sample is appended, since the angles are matched to the last
            // key of the dense tree: after 179 degrees, -179 is written as 181. The reduced tree
            // then gets the same values.
            if (euler) {
                double continuous[3];
                dense->UnrollToPreviousKey(sample, value.Data(), continuous, nullptr);
                for (int i = 0; i < 3; ++i) value[i] = continuous[i];
            }
            const bool atKey = keyAhead && sample == keyTime;
            if (atKey && reduced != nullptr) {
                for (int j = 0; j < KFCurveLayerKeySearch::kMaxCurves; ++j) {
                    if (!hasKey[j]) continue;
                    KFCurveChannel* slot = ResultSlot(*reduced, j);
                    if (slot != nullptr && slot->curve_ != nullptr) {
                        (void)slot->curve_->AppendKey(sample,
                                                      static_cast<float>(value[j + offset]));
                    }
                }
            }
            (void)dense->AppendKeys(sample, value.Data(), false);
            previous = sample;
            if (atKey) {
                // The sample after the key, at most at the next grid time.
                const FbxTimeValue nextGrid = start + FbxTimeValue(period.Ticks() * gridIndex);
                const FbxTimeValue next = nextGrid > keyTime + window ? keyTime + window : nextGrid;
                pendingAfter = next > keyTime;
                afterTime = next;
                // keyTime is passed by value as the current time and by reference as the result,
                // so the search still compares with the old one.
                keyAhead = NextKeyTimeAcrossLayers(keyTime, sources.Data(), sources.Count(),
                                                   keyTime, hasKey);
            }
            // Tested after the append, so one sample past the stop is still written and closes the
            // last segment.
            if (sample > stop) break;
        }

        if (reduce) {
            // Fitting goes first because refinement compares evaluated curves, whose values
            // between keys depend on the tangents.
            if (options->fitTangents) {
                FitTangents(*reduced, *dense, window, options->tangentTolerance);
            }
            if (options->refine) {
                const int refineFlags = options->refineFitsTangents;
                RefineKeys(*reduced, *dense, options->refineTolerance, options->refineSubdivisions,
                           (refineFlags & 1) != 0, window, options->tangentTolerance,
                           (refineFlags & KFCurveLayerMergeOptions::kRefineSiblings) != 0);
            }
        }
        KFCurveChannel& chosen = reduce && !options->keepDenseResult ? *reduced : *dense;
        if (!results.Take(chosen)) return false;
    }

    // The layers folded in lose their animation over the span, or go.
    if ((flags & kMergeClearLayers) != 0) {
        // Runs only now because the sampling above reads these very layers. Clearing puts the
        // layer type's identity values over the span and keeps keys outside it; removing, in the
        // other branch, drops whole layers.
        for (KFCurveChannel* layer = &tree; layer != nullptr; layer = layer->nextLayer_) {
            if (!Merged(layer->layerId_, layerIds, targetId, flags)) continue;
            FbxDynArray<KFCurve*> curves;
            if (!ResultCurves(*layer, curves)) continue;
            KFCurveChannelScratch neutral(std::max(layer->CombineWidth(), 4));
            if (neutral.Data() == nullptr) continue;
            (void)layer->IdentityValues(neutral.Data());
            for (int j = 0; j < curves.Count(); ++j) {
                if (curves[j] == nullptr) continue;
                std::unique_ptr<KFCurve, KeyCurveDeleter> empty(KFCurve::Create());
                if (empty == nullptr) continue;
                empty->SetDefaultValue(static_cast<float>(neutral[j]));
                curves[j]->ReplaceRange(*empty, start, stop, false, true, FbxTimeValue(0));
            }
        }
    } else if ((flags & kMergeRemoveLayers) != 0) {
        // The base layer is the head of the chain that the caller holds, so it only loses its keys
        // and stays in place.
        if (Merged(0, layerIds, targetId, flags)) {
            FbxDynArray<KFCurve*> curves;
            if (ResultCurves(tree, curves)) {
                for (KFCurve* curve : curves) {
                    if (curve != nullptr) curve->ClearKeys();
                }
            }
        }
        for (KFCurveChannel* layer = tree.nextLayer_; layer != nullptr;) {
            // Read before the removal, after which the layer can no longer be asked.
            KFCurveChannel* next = layer->nextLayer_;
            if (Merged(layer->layerId_, layerIds, targetId, flags)) {
                (void)tree.RemoveLayer(layer->layerId_, true);
            }
            layer = next;
        }
    }

    if (output != nullptr) {
        for (int j = 0; j < results.Count(); ++j) {
            KFCurveChannel* slot = ResultSlot(*output, j);
            // Asked of the results only when there is a place for it, so that a curve without one
            // stays with the results and is freed there.
            KFCurve* curve = slot != nullptr ? results.Give(j) : nullptr;
            if (curve != nullptr) slot->ReplaceCurve(curve);
        }
    }
    if ((flags & (kMergePasteIntoLayer | kMergeReplaceLayerCurves)) != 0) {
        // The target may have gone with the removed layers or not exist yet, so it is made first
        // and looked up afterwards.
        tree.EnsureLayer(targetId);
        KFCurveChannel* layer = tree.FindLayerInChain(tree.EffectiveLayer(targetId));
        if (layer != nullptr && (flags & kMergePasteIntoLayer) != 0) {
            // Pasting goes through a copy so that only the span from start to stop is replaced and
            // the target's keys outside it stay.
            ChannelHolder copy(Clone(*layer, false, false, false, -1));
            if (copy != nullptr) {
                for (int j = 0; j < results.Count(); ++j) {
                    KFCurveChannel* slot = j < copy->ChildCount() ? copy->Child(j)
                                                                  : (j == 0 ? copy.get() : nullptr);
                    KFCurve* curve = slot != nullptr ? results.Give(j) : nullptr;
                    if (curve != nullptr) slot->ReplaceCurve(curve);
                }
                layer->ReplaceRangeFrom(*copy, start, stop, false, true, FbxTimeValue(0));
            }
        } else if (layer != nullptr) {
            for (int j = 0; j < results.Count(); ++j) {
                KFCurveChannel* slot = ResultSlot(*layer, j);
                if (slot == nullptr || slot->curve_ == nullptr) continue;
                KFCurve* curve = results.Give(j);
                if (curve == nullptr) continue;
                // The new curve takes over the colour and tag of the one it replaces, which must
                // be read before ReplaceCurve puts it away.
                float color[3];
                slot->curve_->Color(color);
                curve->SetColor(color);
                curve->SetUserTag(slot->curve_->UserTag());
                slot->ReplaceCurve(curve);
            }
        }
    }
    return true;
}

// ---- Directions ----

void FbxVec4LookAtRotation(const FbxVec4& origin, const FbxVec4& from, const FbxVec4& to,
                           FbxVec4& out) {
    double a[3];
    double b[3];
    double la = 0.0;
    double lb = 0.0;
    for (int i = 0; i < 3; ++i) {
        a[i] = from[i] - origin[i];
        b[i] = to[i] - origin[i];
        la += a[i] * a[i];
        lb += b[i] * b[i];
    }
    la = std::sqrt(la);
    lb = std::sqrt(lb);
    for (int i = 0; i < 3; ++i) {
        // A point that coincides with the origin keeps a zero vector instead of dividing by zero.
        // If only one does, the quaternion below becomes (0, 0, 0, 1), which is no rotation.
        if (la > 0.0) a[i] /= la;
        if (lb > 0.0) b[i] /= lb;
    }
    constexpr double kClose = 0.001;
    bool same = true;
    bool opposite = true;
    for (int i = 0; i < 3; ++i) {
        same = same && std::fabs(a[i] - b[i]) <= kClose;
        opposite = opposite && std::fabs(a[i] + b[i]) <= kClose;
    }
    if (same) {
        out = FbxVec4(0.0, 0.0, 0.0, 0.0);
        return;
    }
    if (opposite) {
        out = FbxVec4(180.0, 0.0, 0.0, 0.0);
        return;
    }
    // The cross product with 1 plus the dot product is the shortest turn's quaternion up to its
    // length: from X to Y it is (0, 0, 1, 1), normalised to (0, 0, 0.707, 0.707), 90 degrees about
    // Z. For opposite directions all four parts would be near zero, so they must not get here.
    FbxQuat arc(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                1.0 + a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    (void)arc.Normalize();
    FbxAffine4 rotation;
    rotation.SetRotationQuat(arc);
    out = rotation.RotationEuler();
}

}  // namespace rezida
