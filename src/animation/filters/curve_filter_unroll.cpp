/*
 * Removes jumps from three Euler rotation curves by rewriting each key as the equivalent angles
 * closest to a reference taken from the keys before it. The work runs on copies that are first
 * given common key times, and the finished span is then pasted into the given curves. When called
 * through a node, InspectNode must come first, because it stores the layer kind and rotation order
 * that the later steps read. The kind decides whether the span is pasted as it is or shifted to
 * join the keys around it.
 */
#include "animation/filters/curve_filter_unroll.h"

#include <cmath>
#include <cstdio>

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/filters/curve_filter_key_sync.h"
#include "animation/filters/kf_curve_filter_settings.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr float kThird = 0.33333334f;

FbxVec4 ValuesAt(FbxAnimCurve* const* curves, FbxTimeValue time) {
    FbxVec4 out;
    for (int a = 0; a < 3; ++a) out[a] = curves[a]->Evaluate(time);
    return out;
}

FbxVec4 KeyValues(FbxAnimCurveKFCurve* const* curves, int k) {
    FbxVec4 out;
    for (int a = 0; a < 3; ++a) out[a] = curves[a]->KeyValue(k);
    return out;
}

double SquaredDistance(const FbxVec4& a, const FbxVec4& b) {
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

}  // namespace

// Precision and quality test are taken from the shared settings here and in Reset; a later change
// of those settings does not reach an existing filter.
FbxCurveFilterUnroll::FbxCurveFilterUnroll()
    : precision_(KFCurveFilterSettings::UnrollPrecision()),
      qualityTest_(KFCurveFilterSettings::UnrollQualityTest()) {}

void FbxCurveFilterUnroll::Reset() {
    ResetSpan();
    precision_ = KFCurveFilterSettings::UnrollPrecision();
    qualityTest_ = KFCurveFilterSettings::UnrollQualityTest();
    tangentRepair_ = false;
    rotationOrder_ = 0;
    nodeKind_ = 0;
}


// Looks at the count alone; null curves are found by ApplyCurves.
bool FbxCurveFilterUnroll::NeedApplyCurves(FbxAnimCurve* const* /*curves*/, int count,
                                           FbxResult* status) {
    if (count == 3) return true;
    if (status != nullptr) status->SetCodeDefault(FbxResult::kUnknownError);
    return false;
}

// Compares the real turn between two orientations with the distance between their angles, both
// squared. From (0, 0, 0) to (0, 0, 90) the turn is 90 and the score 8100 / 8100 = 1; to (0, 0,
// 360) the turn is 0 and so is the score. A low score means the angles moved much further than the
// orientation did. Equal angles would divide by zero and get a fixed 100.
double FbxCurveFilterUnroll::RotationScore(const FbxVec4& previous, const FbxVec4& candidate) {
    const double d2 = SquaredDistance(previous, candidate);
    FbxAffine4 a;
    a.PlaceRotation(previous);
    FbxAffine4 b;
    b.PlaceRotation(candidate);
    const FbxQuat q = a.Inverted().Product(b).RotationQuat();
    // Rounding can push w slightly past 1, where acos has no result.
    const double w = q.w() > 1.0 ? 1.0 : (q.w() < -1.0 ? -1.0 : q.w());
    const double angle = 2.0 * std::acos(w) * kDegreesPerRadian;
    if (d2 > kEpsilon) return angle * angle / d2;
    return 100.0;
}

bool FbxCurveFilterUnroll::ApplyCurves(FbxAnimCurve* const* curves, int count, FbxResult* status) {
    ResetStatus(status);
    if (curves == nullptr || count != 3) {
        Fail(status, "Number of animation curves is not 3");
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        if (curves[a] == nullptr || KeyCurveOf(*curves[a]) == nullptr) {
            Fail(status, "Not enough animation curves found");
            return false;
        }
    }
    bool anyKeys = false;
    FbxTimeValue earliest(kPlusInfinite);
    FbxTimeValue latest(kMinusInfinite);
    for (int a = 0; a < 3; ++a) {
        const int keys = curves[a]->KeyCount();
        if (keys <= 0) continue;
        anyKeys = true;
        if (curves[a]->KeyTime(0) < earliest) earliest = curves[a]->KeyTime(0);
        if (curves[a]->KeyTime(keys - 1) > latest) latest = curves[a]->KeyTime(keys - 1);
    }
    if (!anyKeys) {
        Fail(status, "No keys");
        return false;
    }
    // The filter's span is narrowed to the joint key range of the three curves.
    const FbxTimeValue start = Start() > earliest ? Start() : earliest;
    const FbxTimeValue end = Stop() < latest ? Stop() : latest;

    FbxAnimCurveKFCurve* copies[3] = {};
    bool copied = true;
    for (int a = 0; a < 3; ++a) {
        char name[8];
        std::snprintf(name, sizeof name, "tmp%d", a);
        copies[a] = MakeWorkingCopy(*curves[a], name, true);
        copied = copied && copies[a] != nullptr;
    }
    // Each return from here on has to run this, since the copies are held by plain pointers.
    auto dispose = [&copies] {
        for (FbxAnimCurveKFCurve* copy : copies) DisposeWorkingCopy(copy);
    };
    if (!copied) {
        dispose();
        FailMemory(status);
        return false;
    }

    // The loop below reads key k of the three copies as one rotation, so index k must mean the
    // same time in each of them.
    FbxCurveFilterKeySync sync;
    sync.SetStart(Start());
    sync.SetStop(Stop());
    FbxAnimCurve* const working[3] = {copies[0], copies[1], copies[2]};
    if (sync.NeedApplyCurves(working, 3, nullptr)) (void)sync.ApplyCurves(working, 3, nullptr);

    int hint = 0;
    const double firstIndex = copies[0]->FindKey(start, &hint);
    const double lastIndex = copies[0]->FindKey(end, &hint);
    // The cast drops the fraction: a start at index 2.4 begins with key 2, the key before it.
    const int first = static_cast<int>(firstIndex);
    const int last = static_cast<int>(lastIndex);
    if (first == -1) {
        dispose();
        Fail(status, "No key to be filtered");
        return false;
    }

    const FbxRotationOrder order(rotationOrder_);
    // When the span begins at a later key, that key is its own first reference and so anchors the
    // ones after it. At key 0 a default vector is the reference instead.
    FbxVec4 previous = first == 0 ? FbxVec4() : KeyValues(copies, first);
    const int keys = copies[0]->KeyCount();
    for (int k = first; k <= last && k < keys; ++k) {
        bool flipped = false;
        const FbxVec4 written = order.ClosestEuler(KeyValues(copies, k), previous, flipped);
        for (int a = 0; a < 3; ++a) {
            FbxAnimCurveKFCurve* copy = copies[a];
            copy->SetKeyValue(k, static_cast<float>(written[a]));
            // A flipped key has changed to the other set of equivalent angles, so slopes set by
            // hand for the old angles no longer fit. Such cubic keys get an automatic mode, flat
            // slopes and weights of one third; keys with other tangents keep theirs.
            if (!tangentRepair_ || !flipped) continue;
            const std::uint32_t flags = copy->KeyCurve()->KeyFlags(k);
            const std::uint32_t mode = flags & KFCurveKeyAttr::TangentModeMask;
            if ((flags & KFCurveKeyAttr::Cubic) == 0 || !KFCurveKeyAttr::IsUserTangent(mode)) {
                continue;
            }
            copy->SetKeyTangentMode(k, KFCurveKeyAttr::TangeantAuto |
                                           KFCurveKeyAttr::GenericClampProgressive);
            copy->SetLeftDerivative(k, 0.0f);
            copy->SetNextLeftWeight(k, kThird, true);
            copy->SetRightDerivative(k, 0.0f);
            copy->SetRightWeight(k, kThird, true);
        }
        // With the quality test on, a key that scores too low is still written but does not become
        // the reference. For example, (180, 0, 180) after (0, 0, 0) is a turn of 180 and scores
        // 32400 / 64800 = 0.5, so a precision of 0.7 would keep (0, 0, 0) for the next key.
        if (!qualityTest_ || RotationScore(previous, written) >= precision_) previous = written;
    }

    // A span that covers one key index leaves the given curves untouched and still counts as
    // success.
    if (first != last) WriteBack(curves, copies);
    dispose();
    return true;
}

void FbxCurveFilterUnroll::WriteBack(FbxAnimCurve* const* curves,
                                     FbxAnimCurveKFCurve* const* copies) {
    KFCurve* given[3];
    for (int a = 0; a < 3; ++a) given[a] = KeyCurveOf(*curves[a]);
    // The kind is the one stored by the last InspectNode or Reset, so it carries over into a
    // direct call of ApplyCurves.
    if (nodeKind_ != FbxAnimCurveNode::kRotation) {
        for (int a = 0; a < 3; ++a) {
            given[a]->ReplaceRange(*copies[a]->KeyCurve(), Start(), Stop(), false, true,
                                   FbxTimeValue(0));
        }
        return;
    }
    // Keys before and after the span stay where they are: the pasted keys
    // join the ones before, and the ones after are moved to join them.
    FbxAnimCurve* const copyCurves[3] = {copies[0], copies[1], copies[2]};
    // The four end values are taken before any range is replaced, because the replacement changes
    // the given curves.
    const FbxVec4 givenStart = ValuesAt(curves, Start());
    const FbxVec4 givenStop = ValuesAt(curves, Stop());
    const FbxVec4 copyStart = ValuesAt(copyCurves, Start());
    FbxVec4 copyStop = ValuesAt(copyCurves, Stop());
    // The largest index of the three counts: above 0, at least one curve has a key before the
    // start, and the pasted keys must be shifted to meet it. Otherwise the start delta is not
    // computed.
    double keysBefore = -1.0;
    for (int a = 0; a < 3; ++a) {
        const double index = curves[a]->FindKey(Start());
        if (index > keysBefore) keysBefore = index;
    }
    FbxVec4 startDelta;
    bool startFlip = false;
    if (keysBefore > 0.0) {
        startFlip = UnrollDelta(rotationOrder_, startDelta, copyStart, givenStart);
        // The pasted keys will be moved by the start delta, so their end value is moved likewise
        // before the stop delta is measured from it. In a flip the middle angle is mirrored
        // instead of shifted: a delta of 180 turns 30 into 150.
        copyStop[0] = copyStop[0] + startDelta[0];
        copyStop[1] = startFlip ? startDelta[1] - copyStop[1] : copyStop[1] + startDelta[1];
        copyStop[2] = copyStop[2] + startDelta[2];
    }
    FbxVec4 stopDelta;
    // The arguments are the other way round from the start: here the given keys after the span
    // move to the copy's end.
    const bool stopFlip = UnrollDelta(rotationOrder_, stopDelta, givenStop, copyStop);
    for (int a = 0; a < 3; ++a) {
        const bool mirrored = a == 1;
        given[a]->ReplaceRangeOffset(*copies[a]->KeyCurve(), Start(), Stop(),
                                     static_cast<float>(startDelta[a]),
                                     static_cast<float>(stopDelta[a]), mirrored && startFlip,
                                     mirrored && stopFlip, false, true, FbxTimeValue(0));
    }
}

bool FbxCurveFilterUnroll::InspectNode(FbxAnimCurveNode* node, FbxResult* status, bool takeOrder,
                                       FbxAnimCurve* curves[3], int& curveCount) {
    ResetStatus(status);
    curveCount = 0;
    if (node == nullptr || !node->HasCurves(false)) {
        Fail(status, "At least one of the 3 channels should have one or more animation keys");
        return false;
    }
    const KFCurveChannel* mirror = node->BuildCurveChannel(false);
    if (mirror == nullptr) return false;
    nodeKind_ = mirror->LayerType();
    if (nodeKind_ != FbxAnimCurveNode::kRotation) {
        node->DropCurveChannel();
        Fail(status, "Not an Euler rotation node");
        return false;
    }
    // Kind and order are read before the channel is dropped; the mirror is not used after that. A
    // mere check passes false and leaves the stored order alone.
    if (takeOrder) rotationOrder_ = mirror->RotationOrder();
    node->DropCurveChannel();
    const int channels = node->ChannelCount();
    for (int c = 0; c < channels; ++c) {
        FbxAnimCurve* curve = node->CurveAt(c, 0);
        if (curve == nullptr) continue;
        // The count runs past 3 although the array does not, so a node with four curves is
        // refused, not cut down to its first three.
        if (curveCount < 3) curves[curveCount] = curve;
        ++curveCount;
    }
    if (curveCount != 3) {
        Fail(status, "Number of animation curves is not 3");
        return false;
    }
    return true;
}

bool FbxCurveFilterUnroll::NeedApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    FbxAnimCurve* curves[3] = {};
    int count = 0;
    return InspectNode(node, status, false, curves, count);
}

bool FbxCurveFilterUnroll::ApplyNode(FbxAnimCurveNode* node, FbxResult* status) {
    FbxAnimCurve* curves[3] = {};
    int count = 0;
    if (!InspectNode(node, status, true, curves, count)) return false;
    return ApplyCurves(curves, 3, nullptr);
}

}  // namespace rezida
