/*
 * Re-expresses an animated translation, rotation and scaling under another set of matrices and
 * another rotation order by sampling. ApplyNodes collects nine curves and their static channel
 * values, and ConvertCurves samples the curves period by period. Each sample passes through
 * ConvertSample, which limits the values, composes one matrix and splits it again. Results build
 * up in temporary curves that replace the sources only at the end, so sampling reads unconverted
 * data throughout. ApplyNodes then optionally unrolls, resamples and reduces, and removes curves
 * left without keys. Curves and values run translation, rotation, scaling, three each.
 */
#include "animation/filters/curve_filter_matrix_converter.h"

#include <cmath>

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/filters/curve_filter_key_reducer.h"
#include "animation/filters/curve_filter_resample.h"
#include "animation/filters/curve_filter_unroll.h"
#include "foundation/containers/result.h"
#include "object/values/value_kind.h"

namespace rezida {

// ---- The table ----

FbxConversionMatrixTable::FbxConversionMatrixTable() {
    for (bool& flag : identity_) flag = true;
}

void FbxConversionMatrixTable::Set(int k, const FbxAffine4& matrix) {
    // An index outside the table is ignored without notice.
    if (k < 0 || k >= kEntries) return;
    entries_[k] = matrix;
    identity_[k] = !matrix.DiffersFrom(FbxAffine4());
    // One non-identity entry turns this off, and a later identity entry does not turn it back on;
    // ResetFlags does.
    allIdentity_ = allIdentity_ && identity_[k];
}

void FbxConversionMatrixTable::ResetFlags() {
    for (bool& flag : identity_) flag = true;
    allIdentity_ = true;
}

// Compares the matrices pair by pair and not the identity flags. ApplyNodes uses this to decide
// whether a conversion is needed at all.
bool FbxConversionMatrixTable::Equals(const FbxConversionMatrixTable& other) const {
    for (int k = 0; k < kEntries; ++k) {
        if (entries_[k].DiffersFrom(other.entries_[k])) return false;
    }
    return true;
}

// ---- Settings ----

void FbxCurveFilterMatrixConverter::SetSourceMatrix(int k, const FbxAffine4& matrix) {
    source_.Set(k, matrix);
}

void FbxCurveFilterMatrixConverter::SetDestinationMatrix(int k, const FbxAffine4& matrix) {
    destination_.Set(k, matrix);
}

// The period, the rotation orders and the limits are not touched and keep their values.
void FbxCurveFilterMatrixConverter::Reset() {
    alignToPeriod_ = true;
    applyUnroll_ = true;
    applyKeyReducer_ = true;
    finalKeyAtEnd_ = true;
    translationAffected_ = true;
    forceConversion_ = false;
    rotationNode_ = nullptr;
    source_.ResetFlags();
    destination_.ResetFlags();
    ResetSpan();
}


// ---- One transform ----

FbxAffine4 FbxCurveFilterMatrixConverter::ComposeSource(const FbxAffine4& translation,
                                                        const FbxAffine4& rotation,
                                                        const FbxAffine4& scaling) {
    // Multiplies the chain in this order: 0, 1, translation, 2, the offset from 8, 11, 3,
    // rotation, 4, inverse of 11, 12, 5, scaling, 6, inverse of 12, 7. Matrix products do not
    // commute, so the order of the calls is the definition of the transform. Entries flagged as
    // identity are skipped.
    const FbxConversionMatrixTable& e = source_;
    auto times = [&e](FbxAffine4& m, int k) {
        if (!e.IsIdentity(k)) m.MultiplyInPlace(e.At(k));
    };
    FbxAffine4 m = e.At(0);
    times(m, 1);
    m.MultiplyInPlace(translation);
    times(m, 2);
    // The scaling offset moves with the rotation around it.
    if (!e.IsIdentity(8)) {
        FbxAffine4 c;
        if (!e.IsIdentity(3)) {
            c = e.At(3);
        } else if (!e.IsIdentity(9)) {
            c = e.At(9);
        }
        c.MultiplyInPlace(rotation);
        if (!e.IsIdentity(4)) {
            c.MultiplyInPlace(e.At(4));
        } else if (!e.IsIdentity(10)) {
            c.MultiplyInPlace(e.At(10));
        }
        c.MultiplyInPlace(e.At(8));
        FbxAffine4 offset;
        // Only the translation of the product is kept, so the rotation inside it moves the offset
        // without turning the rest of the chain a second time.
        offset.SetTranslationOnly(c.Translation());
        m.MultiplyInPlace(offset);
        translationAffected_ = true;
    }
    times(m, 11);
    times(m, 3);
    m.MultiplyInPlace(rotation);
    times(m, 4);
    if (!e.IsIdentity(11)) {
        m.MultiplyInPlace(e.At(11).Inverted());
        // Entry 11 and its inverse enclose the rotation, so a changing rotation also shifts the
        // resulting position. The flag tells ConvertCurves that the translation curves must be
        // written back as well.
        translationAffected_ = true;
    }
    times(m, 12);
    times(m, 5);
    m.MultiplyInPlace(scaling);
    times(m, 6);
    if (!e.IsIdentity(12)) {
        m.MultiplyInPlace(e.At(12).Inverted());
        translationAffected_ = true;
    }
    times(m, 7);
    return m;
}

void FbxCurveFilterMatrixConverter::DecomposeDestination(const FbxAffine4& matrix,
                                                         FbxVec4& translation, FbxVec4& rotation,
                                                         FbxVec4& scaling) const {
    // Scaling is taken off first: for a matrix T·R·S, multiplying by the inverse of S on the right
    // leaves T·R, from which rotation and translation can be read directly. A scaling of 2 is
    // undone by a factor of 0.5.
    scaling = matrix.Scaling();
    FbxAffine4 unscale;
    unscale.PlaceScaling(scaling);
    const FbxAffine4 turned = matrix.Product(unscale.Inverted());
    rotation = turned.RotationEuler();
    translation = turned.Translation();
}

void FbxCurveFilterMatrixConverter::ConvertSample(FbxVec4& translation, FbxVec4& rotation,
                                                  FbxVec4& scaling) {
    // The limits act on the source values, before composing; the decomposed results are not
    // limited again. All three arguments are both input and output.
    if (scalingLimits_.IsActive()) scaling = scalingLimits_.Apply(scaling);
    FbxAffine4 s;
    s.PlaceScaling(scaling);
    if (rotationLimits_.IsActive()) rotation = rotationLimits_.Apply(rotation);
    const FbxAffine4 r = sourceOrder_.EulerToMatrix(rotation);
    if (translationLimits_.IsActive() && translationAffected_) {
        translation = translationLimits_.Apply(translation);
    }
    FbxAffine4 t;
    t.PlaceTranslation(translation);
    DecomposeDestination(ComposeSource(t, r, s), translation, rotation, scaling);
    // The decomposition gives XYZ angles. For another destination order they go through a matrix,
    // because the same three angles mean a different rotation in each order.
    if (destinationOrder_.Order() != FbxRotationOrder::kEulerXYZ) {
        FbxAffine4 xyz;
        xyz.SetEulerDegrees(rotation);
        rotation = destinationOrder_.MatrixToEuler(xyz);
    }
}

// ---- The curves ----

namespace {

// The kinds a sampled key takes from the source key it falls after.
void SourceKind(const FbxAnimCurve& curve, FbxTimeValue time, std::uint32_t& interpolation,
                std::uint32_t& tangent) {
    interpolation = KFCurveKeyAttr::Cubic;
    tangent = KFCurveKeyAttr::TangeantAuto;
    // FindKey gives a fractional position, and its floor is the key at or before the time: 2.75
    // takes the kinds of key 2. A negative position keeps the cubic, automatic defaults set above.
    const double index = std::floor(curve.FindKey(time));
    if (index < 0.0) return;
    const auto* keyed = dynamic_cast<const FbxAnimCurveKFCurve*>(&curve);
    if (keyed == nullptr || keyed->KeyCurve() == nullptr) return;
    const std::uint32_t flags = keyed->KeyCurve()->KeyFlags(static_cast<int>(index));
    interpolation = flags & KFCurveKeyAttr::InterpolationMask;
    const std::uint32_t mode = flags & KFCurveKeyAttr::TangentModeMask;
    switch (mode) {
        case KFCurveKeyAttr::TangeantAuto:
        case KFCurveKeyAttr::TangeantTCB:
        case KFCurveKeyAttr::TangeantUser:
        case KFCurveKeyAttr::TangeantAuto | KFCurveKeyAttr::GenericBreak:
        case KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak:
            tangent = mode;
            break;
        default:
            // Flag combinations not listed above are not passed on: a cubic key falls back to
            // automatic tangents, and other interpolations get no tangent mode.
            tangent = interpolation == KFCurveKeyAttr::Cubic ? std::uint32_t{KFCurveKeyAttr::TangeantAuto} : 0u;
            break;
    }
}

constexpr float kThird = 0.33333334f;
const char* const kTemporaryNames[3] = {"tmpDestT", "tmpDestR", "tmpDestS"};

}  // namespace

bool FbxCurveFilterMatrixConverter::ApplyCurves(FbxAnimCurve* const* curves, int count,
                                                FbxResult* status) {
    if (curves == nullptr || count != 9) {
        ResetStatus(status);
        Fail(status, "9 curves required");
        return false;
    }
    // Neutral static values, zero for translation and rotation and 1 for scaling. Their converted
    // results are dropped here; callers that need them use ApplyCurvesWithValues.
    double values[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    return ApplyCurvesWithValues(curves, values, status);
}

bool FbxCurveFilterMatrixConverter::ApplyCurvesWithValues(FbxAnimCurve* const* curves,
                                                          double values[9], FbxResult* status) {
    FbxVec4 t(values[0], values[1], values[2], 0.0);
    FbxVec4 r(values[3], values[4], values[5], 0.0);
    FbxVec4 s(values[6], values[7], values[8], 0.0);
    // On failure `values` stays as the caller passed it, even if the local vectors were already
    // converted.
    if (!ConvertCurves(curves, t, r, s, status)) return false;
    for (int i = 0; i < 3; ++i) {
        values[i] = t[i];
        values[3 + i] = r[i];
        values[6 + i] = s[i];
    }
    return true;
}

bool FbxCurveFilterMatrixConverter::ConvertCurves(FbxAnimCurve* const* curves,
                                                  FbxVec4& translation, FbxVec4& rotation,
                                                  FbxVec4& scaling, FbxResult* status) {
    // Without a period the samples would never advance.
    if (period_.Ticks() <= 0) {
        Fail(status, "Bad period");
        return false;
    }
    for (int c = 0; c < 9; ++c) {
        if (curves == nullptr || curves[c] == nullptr || KeyCurveOf(*curves[c]) == nullptr) {
            Fail(status, "9 curves required");
            return false;
        }
    }
    FbxAnimCurveKFCurve* temporary[9] = {};
    bool made = true;
    for (int c = 0; c < 9; ++c) {
        // The copies start without keys, since sampling fills them. The loop runs on after a
        // failure, and `dispose` then handles all nine slots together.
        temporary[c] = MakeWorkingCopy(*curves[c], kTemporaryNames[c / 3], false);
        made = made && temporary[c] != nullptr;
    }
    auto dispose = [&temporary] {
        for (FbxAnimCurveKFCurve* curve : temporary) DisposeWorkingCopy(curve);
    };
    if (!made) {
        dispose();
        FailMemory(status);
        return false;
    }
    // The static values are converted even when no curve has keys, in which case this is the only
    // conversion done.
    ConvertSample(translation, rotation, scaling);

    bool keyed = false;
    FbxTimeValue earliest(kPlusInfinite);
    FbxTimeValue latest(kMinusInfinite);
    for (int c = 0; c < 9; ++c) {
        const int keys = curves[c]->KeyCount();
        if (keys <= 0) continue;
        keyed = true;
        if (curves[c]->KeyTime(0) < earliest) earliest = curves[c]->KeyTime(0);
        if (curves[c]->KeyTime(keys - 1) > latest) latest = curves[c]->KeyTime(keys - 1);
    }
    if (keyed) {
        // The sampled range is the union of the curves' key ranges, cut down to the filter's span.
        // Curves keyed over 0 to 100 and 50 to 200 with an unbounded span give 0 to 200.
        const FbxTimeValue last = Stop() < latest ? Stop() : latest;
        FbxTimeValue first = Start() > earliest ? Start() : earliest;
        const std::int64_t period = period_.Ticks();
        // Integer division drops the remainder toward zero: a start of 250 ticks with a period of
        // 100 becomes 200, so the first sample can lie before the first key.
        if (alignToPeriod_) first = FbxTimeValue(first.Ticks() / period * period);
        FbxTimeValue epsilon;
        // A grid time within 2.5% of a period of the end counts as the end, which avoids two
        // nearly coincident keys there.
        epsilon.SetSeconds(0.025 * period_.Seconds());
        const std::int64_t span = last > first ? (last - first).Ticks() : 0;
        // An upper bound that includes the closing sample. A span of 250 ticks with a period of
        // 100 gives 2 + 2 = 4, for times 0, 100, 200 and 250; a span of exactly 200 also gives 4
        // but closes at the third sample.
        const std::int64_t samples = span / period + 2;
        // Tested before the casts to int below and before space is reserved, so a tiny period over
        // a long range fails cleanly with the sources unchanged.
        if (samples > KFCurve::kMaxSamples) {
            dispose();
            Fail(status, "Bad period");
            return false;
        }
        for (FbxAnimCurveKFCurve* curve : temporary) {
            curve->ReserveKeys(static_cast<int>(samples));
            curve->ModifyBegin();
        }
        if (rotationNode_ != nullptr) {
            if (KFCurveChannel* mirror = rotationNode_->BuildCurveChannel(false)) {
                mirror->SetRotationOrder(destinationOrder_.Order());
                for (int c = 0; c < mirror->ChildCount(); ++c) {
                    mirror->Child(c)->SetRotationOrder(destinationOrder_.Order());
                }
            }
        }

        // One slot for each group of three curves, carried from sample to sample.
        int caches[3] = {0, 0, 0};
        double previous[9] = {};
        FbxVec4 previousRotation;
        FbxTimeValue time = first;
        const double periodSeconds = period_.Seconds();
        for (std::int64_t i = 0; i < samples; ++i) {
            // The grid while it stays short of the end, then one last sample:
            // at the end, or at the next grid time (past the start when the
            // grid took no sample).
            const bool closing = time >= last - epsilon;
            if (closing && finalKeyAtEnd_) time = last;
            if (closing && !finalKeyAtEnd_ && i == 0) time = time + period_;
            double sample[9];
            for (int c = 0; c < 9; ++c) {
                // With a rotation node set, the three angles come from evaluating the node as a
                // whole and not from its separate curves. They stay zero if the node does not have
                // three or four channels.
                if (c >= 3 && c < 6 && rotationNode_ != nullptr) continue;
                sample[c] = curves[c]->Evaluate(time, &caches[c / 3]);
            }
            if (rotationNode_ != nullptr) {
                double evaluated[4] = {};
                if (rotationNode_->ChannelCount() >= 3 && rotationNode_->ChannelCount() <= 4) {
                    rotationNode_->Evaluate(evaluated, time);
                }
                for (int c = 0; c < 3; ++c) sample[3 + c] = evaluated[c];
            }
            std::uint32_t interpolation[9];
            std::uint32_t tangent[9];
            // Read from the source curves at the sample time, so every new key inherits the
            // interpolation in force there.
            for (int c = 0; c < 9; ++c) SourceKind(*curves[c], time, interpolation[c], tangent[c]);
            FbxVec4 t(sample[0], sample[1], sample[2], 0.0);
            FbxVec4 r(sample[3], sample[4], sample[5], 0.0);
            FbxVec4 s(sample[6], sample[7], sample[8], 0.0);
            ConvertSample(t, r, s);
            const double written[9] = {t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]};
            const int k = static_cast<int>(i);
            for (int c = 0; c < 9; ++c) {
                temporary[c]->SetKeyAll(k, time, static_cast<float>(written[c]), interpolation[c],
                                        tangent[c], 0.0f, 0.0f, 0, kThird, kThird, 0.0f, 0.0f);
            }
            bool flipped = false;
            // This picks the equivalent of `r` nearest to the previous rotation. It feeds
            // `previous` and the next comparison, while the keys above hold `r` as decomposed,
            // which leaves jumps for the unroll step.
            const FbxVec4 continuous = destinationOrder_.ClosestEuler(r, previousRotation, flipped);
            if (k > 0) {
                constexpr std::uint32_t kUserOrBreak =
                    KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak;
                for (int c = 0; c < 9; ++c) {
                    // Only user or broken tangents need explicit slopes. Both ends of the segment
                    // get the same one: a translation going from 2 to 5 over a period of 0.5 s
                    // gives 6. It needs an earlier key, hence the test on k.
                    if ((tangent[c] & kUserOrBreak) == 0) continue;
                    const auto slope =
                        static_cast<float>((written[c] - previous[c]) / periodSeconds);
                    temporary[c]->SetRightDerivative(k - 1, slope);
                    temporary[c]->SetLeftDerivative(k, slope);
                }
            }
            for (int c = 0; c < 9; ++c) previous[c] = written[c];
            for (int c = 0; c < 3; ++c) previous[3 + c] = continuous[c];
            previousRotation = continuous;
            if (closing) break;
            time = time + period_;
        }
        for (FbxAnimCurveKFCurve* curve : temporary) curve->ModifyEnd();
    }

    // The sources are overwritten only now, after all sampling and all failure exits. Translation
    // is copied only when the conversion can have changed it.
    for (int c = 3; c < 9; ++c) KeyCurveOf(*curves[c])->CopyFrom(*temporary[c]->KeyCurve(), true);
    if (translationAffected_) {
        for (int c = 0; c < 3; ++c) KeyCurveOf(*curves[c])->CopyFrom(*temporary[c]->KeyCurve(), true);
    }
    dispose();
    return true;
}

// ---- Curve nodes ----

bool FbxCurveFilterMatrixConverter::NeedApplyNodes(FbxAnimCurveNode* translation,
                                                   FbxAnimCurveNode* rotation,
                                                   FbxAnimCurveNode* scaling, FbxResult* status) {
    ResetStatus(status);
    // Only the presence of the three nodes is tested, not their curves or whether the matrices
    // differ.
    return translation != nullptr && rotation != nullptr && scaling != nullptr;
}

bool FbxCurveFilterMatrixConverter::ApplyNodes(FbxAnimCurveNode* translation,
                                               FbxAnimCurveNode* rotation,
                                               FbxAnimCurveNode* scaling, FbxResult* status) {
    ResetStatus(status);
    FbxAnimCurveNode* nodes[3] = {translation, rotation, scaling};
    FbxAnimCurve* curves[9] = {};
    int count = 0;
    for (FbxAnimCurveNode* node : nodes) {
        if (node == nullptr) return false;
        for (int c = 0; c < node->ChannelCount(); ++c) {
            FbxAnimCurve* curve = node->CurveAt(c, 0);
            // A channel without a curve gets an empty one, because the conversion insists on nine.
            // Those still without keys are removed again at the end.
            if (curve == nullptr) curve = node->CreateCurveAt(node->NameText(), c);
            if (curve == nullptr) continue;
            // Counting goes on past nine without storing, so a fourth channel makes the total 10
            // and is rejected below instead of overrunning the array.
            if (count < 9) curves[count] = curve;
            ++count;
        }
    }
    if (count != 9) {
        Fail(status, "Not enough curves provided");
        return false;
    }
    if (period_.Ticks() <= 0) {
        Fail(status, "Bad period");
        return false;
    }

    bool result = false;
    // With equal tables and equal rotation orders there is nothing to convert unless forced. The
    // result is then false, yet the cleanup filters below still run.
    if (source_.Equals(destination_) && !forceConversion_ &&
        sourceOrder_.Order() == destinationOrder_.Order()) {
        Fail(status, "No key were changed by filter");
    } else {
        double values[9];
        for (int c = 0; c < 9; ++c) {
            const FbxAnimCurveNode* node = nodes[c / 3];
            double value = 0.0;
            // The index maps to a node and a channel: c = 7 is node 2, channel 1, the second
            // scaling value.
            const bool read = node->ChannelProperty(c % 3).ReadValue(&value, FbxValueKind::kNumber);
            if (!read) value = 0.0;
            // A scaling of zero, or none, counts as 1.
            if (c >= 6 && (!read || std::fabs(value) <= 0.000001)) value = 1.0;
            values[c] = value;
        }
        // Set only for a node with a quaternion mode; ConvertCurves then samples the rotation
        // through the node.
        if (rotation->QuaternionModeOf() != 0) rotationNode_ = rotation;
        result = ApplyCurvesWithValues(curves, values, status);
        // The node is not kept past the call that may outlive it.
        rotationNode_ = nullptr;
        // This also runs after a failed conversion; `values` then holds what was read, with 1 in
        // place of a missing or zero scaling.
        for (int c = 0; c < 9; ++c) {
            (void)nodes[c / 3]->ChannelProperty(c % 3).WriteValue(&values[c], FbxValueKind::kNumber,
                                                                   false);
        }
    }

    // Unrolling comes first so that resampling works on continuous angles. The outcome of either
    // filter does not change `result`.
    if (applyUnroll_) {
        if (KFCurveChannel* mirror = rotation->BuildCurveChannel(false)) {
            mirror->SetRotationOrder(destinationOrder_.Order());
        }
        FbxCurveFilterUnroll unroll;
        unroll.SetTangentRepair(true);
        (void)unroll.ApplyNode(rotation, nullptr);
        FbxCurveFilterResample resample;
        resample.SetKeepTangents(true);
        resample.SetPeriod(period_);
        resample.SetAlignToPeriod(alignToPeriod_);
        (void)resample.FbxCurveFilter::ApplyNode(rotation, status);
        rotation->DropCurveChannel();
    }
    if (applyKeyReducer_) {
        // A new reducer has an unbounded span and its default tolerances. Calling the array form
        // bypasses its node form, so one value tolerance serves all nine curves. It runs last
        // because resampling would put keys back on the grid.
        FbxCurveFilterConstantKeyReducer reducer;
        // A curve flat all along keeps one key: its level can differ from
        // the channel's static value, which would otherwise stand in for it.
        reducer.SetKeepFirstWhenAllGo(true);
        (void)reducer.ApplyCurves(curves, 9, status);
    }
    for (FbxAnimCurveNode* node : nodes) {
        for (int c = 0; c < 3 && c < node->ChannelCount(); ++c) {
            FbxAnimCurve* curve = node->CurveAt(c, 0);
            // A curve without keys is disconnected from its channel before it is disposed of,
            // leaving the static value written above to supply the channel.
            if (curve == nullptr || curve->KeyCount() > 0) continue;
            (void)node->DisconnectFromChannel(curve, c);
            curve->Dispose();
        }
    }
    // Reports the conversion alone, not the unroll, resample or reduction steps.
    return result;
}

}  // namespace rezida
