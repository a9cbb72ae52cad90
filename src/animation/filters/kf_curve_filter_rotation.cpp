// The rotation filters of the key-curve family: the gimbal killer and the
// unroll filter, over a rotation channel or three curves bound to a
// temporary one.
#include "animation/filters/kf_curve_filter.h"

#include <cmath>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "animation/curves/kf_curve.h"
#include "animation/filters/curve_filter_unroll.h"
#include "animation/filters/kf_curve_filter_settings.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida {

namespace {

// Keys closer than this take no key between them.
constexpr double kShortestGap = 0.0008333333333333334;  // 1/1200 s
// Squared Euler distance (degrees squared) above which a key is put between
// two keys.
constexpr double kLargeTurn = 75.0;
// Room added to the working curves whenever they are full.
constexpr int kGrowth = 250;
// Intermediate keys put into one gap at most. Each one comes at least 1/2400
// second after the last, so ordinary gaps stay far below it; it keeps keys
// hours apart from making millions.
constexpr int kMaxKeysPerGap = 4096;

// Left squared, to be compared with kLargeTurn directly: 75 is a change of about 8.66 degrees on a
// single axis. The fourth component is ignored.
double SquaredDistance(const FbxVec4& a, const FbxVec4& b) {
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// Key k must exist in all three curves and belong to the same time, which is why the filters
// synchronise keys before reading triples.
FbxVec4 KeyTriple(KFCurve* const curves[3], int k) {
    return FbxVec4(curves[0]->KeyValue(k), curves[1]->KeyValue(k), curves[2]->KeyValue(k), 0.0);
}

FbxVec4 Closest(const FbxRotationOrder& order, const FbxVec4& value, const FbxVec4& reference) {
    bool flipped = false;
    return order.ClosestEuler(value, reference, flipped);
}

// Binds three curves (not handed over) to the children of a temporary
// rotation channel, runs the filter's channel form on it and unbinds them.
bool ApplyThroughChannel(KFCurveFilter& filter, KFCurve* const* curves, int rotationOrder,
                         bool withOrder) {
    // The channel only lends the curves the structure that ApplyChannel expects, so results land
    // in the caller's own curves. Without `withOrder` the channel keeps the rotation order it was
    // created with.
    KFCurveChannel* channel =
        KFCurveChannel::Create("R", KFCurveChannelType::FixedType(KFCurveChannelType::kLclRotationType),
                               KFCurveChannel::kRotation, 0);
    if (channel == nullptr) return false;
    const char* names[] = {"X", "Y", "Z"};
    const KFCurveChannelType* type = KFCurveChannelType::RegisteredAt(0);
    bool built = true;
    for (int a = 0; a < 3 && built; ++a) {
        KFCurveChannel* child = KFCurveChannel::Create(names[a], type, 0, 0);
        built = child != nullptr && channel->AddChild(child) >= 0;
        if (!built) {
            // A child that was not added has no parent to destroy it, so it is destroyed here.
            KFCurveChannel::Destroy(child);
            break;
        }
        (void)child->SetCurve(curves[a], false);
    }
    if (withOrder) channel->SetRotationOrder(rotationOrder);
    const bool result = built && filter.ApplyChannel(*channel, true);
    // The curves belong to the caller, so they are taken off the children before the channel is
    // destroyed.
    for (int a = 0; a < channel->ChildCount(); ++a) (void)channel->Child(a)->SetCurve(nullptr, false);
    KFCurveChannel::Destroy(channel);
    return result;
}

// The key attribute the gimbal killer writes: automatic cubic tangents.
void WriteKey(KFCurve& curve, int j, FbxTimeValue time, double value) {
    curve.SetKeyAll(j, time, static_cast<float>(value), KFCurveKeyAttr::Cubic,
                    KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericTimeIndependent, 0.0f,
                    0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
}

}  // namespace

// ---- Gimbal killer ----

bool KFCurveFilterGimbleKiller::Apply(KFCurve& /*curve*/) {
    return Fail("Need 3 KFCurve to apply a gimble killer filter");
}

bool KFCurveFilterGimbleKiller::ApplyCurves(KFCurve* const* curves, int count) {
    if (curves == nullptr || count != 3 || curves[0] == nullptr || curves[1] == nullptr ||
        curves[2] == nullptr) {
        return Fail("Need 3 KFCurve to apply a gimble killer filter");
    }
    return ApplyThroughChannel(*this, curves, 0, false);
}

void KFCurveFilterGimbleKiller::Reset() {
    keySync_ = true;
    KFCurveFilter::Reset();
}

// Builds the new keys in a clone and copies them back at the end. Each key is re-expressed as the
// triple nearest to the one written before it; while the two are still too far apart, keys on the
// turn between them are inserted. For one axis going from 0 to 20 degrees in one second, keys come
// at 0.25 s (about 5 degrees) and 0.625 s (about 12.5 degrees) before the one at 20.
bool KFCurveFilterGimbleKiller::ApplyChannel(KFCurveChannel& channel, bool /*recursive*/) {
    if (channel.ChildCount() != 3) return Fail("CurveNode does not have 3 childs");
    if (channel.LayerType() != KFCurveChannel::kRotation) return Fail("Not a Rotation node");
    const char* names[] = {"X", "Y", "Z"};
    int slots[3];
    KFCurve* source[3];
    for (int a = 0; a < 3; ++a) {
        // Children are found by name, so they may stand in any order; `slots` remembers their
        // positions to find the same children in the clone.
        slots[a] = channel.ChildIndexByName(names[a]);
        const KFCurveChannel* child = slots[a] >= 0 ? channel.Child(slots[a]) : nullptr;
        source[a] = child != nullptr ? child->Curve() : nullptr;
        if (source[a] == nullptr) return Fail("CurveNode does not have 3 childs");
    }
    if (source[0]->KeyCount() <= 0) return Fail("No keys");

    // This changes the channel's own curves, not copies, so added keys stay even if a later step
    // fails. Its result is not needed, as the key counts are compared below.
    if (keySync_) {
        KFCurveFilterKeySync sync;
        sync.SetStart(Start());
        sync.SetStop(Stop());
        if (sync.NeedApplyCurves(source, 3)) (void)sync.ApplyCurves(source, 3);
    }
    const int n = source[0]->KeyCount();
    // Looked up after the synchronising, which may have added keys and shifted the indices.
    const int first = FirstKeyInSpan(*source[0]);
    for (int a = 1; a < 3; ++a) {
        if (source[a]->KeyCount() != n) return Fail("No keys");
    }

    // The working curves start with the source's keys up to the first one in
    // the span, so that the keys before it stay whole and in order.
    KFCurveChannel* clone = KFCurveChannel::Clone(channel, true, false, false, -1);
    KFCurve* work[3] = {};
    bool ready = clone != nullptr;
    for (int a = 0; a < 3 && ready; ++a) {
        work[a] = KFCurve::Create();
        ready = work[a] != nullptr;
        if (!ready) break;
        KFCurveChannel* child = clone->Child(slots[a]);
        if (child == nullptr) {
            KFCurve::Delete(work[a]);
            ready = false;
            break;
        }
        (void)child->SetCurve(work[a], true);
        work[a]->CopyFrom(*source[a], false);
        ready = work[a]->ReserveKeys(n, false);
        work[a]->ModifyBegin();
        for (int k = 0; k <= first; ++k) (void)work[a]->SetKeyFrom(k, *source[a], k);
    }
    if (!ready) {
        for (KFCurve* curve : work) {
            if (curve != nullptr && curve->BatchDepth() > 0) curve->ModifyEnd();
        }
        KFCurveChannel::Destroy(clone);
        return Fail("No keys");
    }

    const FbxRotationOrder order(channel.RotationOrder());
    FbxVec4 previous = KeyTriple(source, first);
    double previousTime = source[0]->KeyTime(first).Seconds();
    int reserved = n;
    int j = first + 1;
    // Inserted keys push j past the source's count. With 10 source keys, reaching j = 10 raises
    // the reservation to 260.
    auto makeRoom = [&] {
        if (j < reserved) return;
        reserved += kGrowth;
        for (KFCurve* curve : work) (void)curve->ReserveKeys(reserved, false);
    };
    for (int i = first + 1; i < n; ++i) {
        const double time = source[0]->KeyTime(i).Seconds();
        const FbxVec4 raw = KeyTriple(source, i);
        // Computed once per key, since the inner loop replaces `current` only by other triples of
        // this same rotation.
        const FbxAffine4 target = order.EulerToMatrix(raw);
        FbxVec4 current = Closest(order, raw, previous);
        double distance = SquaredDistance(current, previous);
        for (int added = 0; added < kMaxKeysPerGap && distance >= kLargeTurn &&
                            time - previousTime >= kShortestGap;
             ++added) {
            const FbxAffine4 from = order.EulerToMatrix(previous);
            // The turn is relative to `from`, so that `from` times the whole turn gives the
            // target, and `from` times a part of it gives a rotation on the way there.
            const FbxAffine4 turn = from.Inverted().Product(target);
            const FbxQuat q = turn.RotationQuat();
            // A part w of the turn, as the blend of the identity and the
            // turn's quaternion; halved until the step is small enough.
            double w = 0.5;
            FbxVec4 middle;
            double middleTime = 0.0;
            for (;;) {
                FbxAffine4 part = turn;
                part.PlaceRotationQuat(FbxQuat(w * q.x(), w * q.y(), w * q.z(), w * q.w() + 1.0 - w));
                middle = Closest(order, order.MatrixToEuler(from.Product(part)), previous);
                middleTime = (1.0 - w) * previousTime + w * time;
                // Near gimbal lock even a small turn can change the triple a lot, so the distance
                // alone might not end the halving. The time step halves each round and does end
                // it.
                if (SquaredDistance(middle, previous) < kLargeTurn ||
                    middleTime - previousTime < kShortestGap) {
                    break;
                }
                w *= 0.5;
            }
            makeRoom();
            FbxTimeValue at;
            at.SetSeconds(middleTime);
            for (int a = 0; a < 3; ++a) WriteKey(*work[a], j, at, middle[a]);
            // The inserted key becomes the new starting point, and the target's triple is chosen
            // again because another equivalent may now be the nearest. The next pass covers only
            // what remains of the gap.
            previous = middle;
            ++j;
            current = Closest(order, current, previous);
            distance = SquaredDistance(current, previous);
            previousTime = middleTime;
        }
        makeRoom();
        for (int a = 0; a < 3; ++a) WriteKey(*work[a], j, source[a]->KeyTime(i), current[a]);
        previous = current;
        previousTime = time;
        ++j;
    }
    for (KFCurve* curve : work) curve->ModifyEnd();
    // The loop above runs to the last key whatever the stop is; the span is applied here, where
    // the channel receives the new keys. The batches are closed first, so the clone's curves are
    // complete when read.
    channel.ReplaceRangeFrom(*clone, Start(), Stop(), false, true, FbxTimeValue(0));
    KFCurveChannel::Destroy(clone);
    return true;
}

// ---- Unroll ----

KFCurveFilterUnroll::KFCurveFilterUnroll()
    : KFCurveFilter("Unroll Filter"),
      precision_(KFCurveFilterSettings::UnrollPrecision()),
      qualityTest_(KFCurveFilterSettings::UnrollQualityTest()) {}

// The precision and the quality test are fetched again, so settings changed since construction
// take effect.
void KFCurveFilterUnroll::Reset() {
    precision_ = KFCurveFilterSettings::UnrollPrecision();
    qualityTest_ = KFCurveFilterSettings::UnrollQualityTest();
    KFCurveFilter::Reset();
    rotationOrder_ = 0;
}

bool KFCurveFilterUnroll::Apply(KFCurve& /*curve*/) {
    return Fail("Works only on rotation CurveNodes");
}

bool KFCurveFilterUnroll::ApplyCurves(KFCurve* const* curves, int count) {
    if (curves == nullptr || count != 3 || curves[0] == nullptr || curves[1] == nullptr ||
        curves[2] == nullptr) {
        return Fail("Works only on rotation CurveNodes");
    }
    // The order set on the filter has to travel with the temporary channel, because ApplyChannel
    // takes the order from the channel it is given.
    return ApplyThroughChannel(*this, curves, rotationOrder_, true);
}

// Shares the formula with the filter over animation curves, so both judge a step alike.
double KFCurveFilterUnroll::RotationScore(const FbxVec4& a, const FbxVec4& b) {
    return FbxCurveFilterUnroll::RotationScore(a, b);
}

// Works on a synchronised copy and writes it back at the end, so a failure on the way leaves the
// channel as it was. Only key values are set; unlike the gimbal killer, it puts no keys inside
// large turns.
bool KFCurveFilterUnroll::ApplyChannel(KFCurveChannel& channel, bool /*recursive*/) {
    if (channel.LayerType() != KFCurveChannel::kRotation) {
        return Fail("Works only on rotation CurveNodes");
    }
    for (const char* name : {"X", "Y", "Z"}) {
        const int index = channel.ChildIndexByName(name);
        if (index >= 0 && channel.Child(index)->Curve() == nullptr) {
            return Fail("Works only on rotation CurveNodes");
        }
    }
    // Replaces an order set earlier through SetRotationOrder, which therefore matters only for
    // ApplyCurves.
    rotationOrder_ = channel.RotationOrder();
    if (channel.ChildCount() != 3) return Fail("Works only on rotation CurveNodes");
    KFCurve* given[3];
    for (int a = 0; a < 3; ++a) {
        // Curves are taken by position here, not by name, so the children must stand in the order
        // X, Y, Z for the triples to be right.
        given[a] = channel.Child(a)->Curve();
        if (given[a] == nullptr) return Fail("Works only on rotation CurveNodes");
    }
    if (channel.KeyCount(false) <= 0) return Fail("No key to be filtered");

    // Starting from the opposite infinities lets the first key found replace both. The two ends
    // may come from different curves, and empty curves do not count.
    FbxTimeValue earliest(kPlusInfinite);
    FbxTimeValue latest(kMinusInfinite);
    for (const KFCurve* curve : given) {
        const int keys = curve->KeyCount();
        if (keys <= 0) continue;
        if (curve->KeyTime(0) < earliest) earliest = curve->KeyTime(0);
        if (curve->KeyTime(keys - 1) > latest) latest = curve->KeyTime(keys - 1);
    }
    const FbxTimeValue from = Start() > earliest ? Start() : earliest;
    const FbxTimeValue to = Stop() < latest ? Stop() : latest;

    KFCurveChannel* copy = KFCurveChannel::CloneWithCurves(channel, false);
    if (copy == nullptr) return Fail("No key to be filtered");
    KFCurve* work[3];
    for (int a = 0; a < 3; ++a) {
        work[a] = copy->Child(a) != nullptr ? copy->Child(a)->Curve() : nullptr;
        if (work[a] == nullptr) {
            KFCurveChannel::Destroy(copy);
            return Fail("No key to be filtered");
        }
    }
    KFCurveFilterKeySync sync;
    sync.SetStart(Start());
    sync.SetStop(Stop());
    if (sync.NeedApplyCurves(work, 3)) (void)sync.ApplyCurves(work, 3);

    // Looked up after the synchronising, so one index serves all three curves. A time between two
    // keys is cut down to the earlier one.
    const int f = static_cast<int>(work[0]->FindKey(from));
    const int end = static_cast<int>(work[0]->FindKey(to));
    if (f == -1) {
        KFCurveChannel::Destroy(copy);
        return Fail("No key to be filtered");
    }
    const FbxRotationOrder order(rotationOrder_);
    // A span starting at a later key measures that key against itself, which keeps its triple and
    // the join with the keys before it. Key 0 is measured against a default vector instead.
    FbxVec4 reference = f > 0 ? KeyTriple(work, f) : FbxVec4();
    const int keys = work[0]->KeyCount();
    for (int i = f; i <= end && i < keys; ++i) {
        // With a reference of 170 degrees on one axis, a key at -170 becomes 190, a step of 20
        // degrees instead of 340.
        const FbxVec4 out = Closest(order, KeyTriple(work, i), reference);
        for (int a = 0; a < 3; ++a) {
            if (i < work[a]->KeyCount()) work[a]->SetKeyValue(i, static_cast<float>(out[a]));
        }
        // With the quality test on, a key whose Euler change far overstates its turn is still
        // written but does not become the reference; the following keys are measured against the
        // last one that passed.
        if (!qualityTest_ || RotationScore(reference, out) >= precision_) reference = out;
    }
    // When the span comes down to a single key, nothing is written back and the channel stays as
    // it was, though the result is still true.
    if (f != end) channel.ReplaceRangeFrom(*copy, Start(), Stop(), false, true, FbxTimeValue(0));
    KFCurveChannel::Destroy(copy);
    return true;
}

}  // namespace rezida
