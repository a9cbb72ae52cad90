// Operations on a piece of a curve: inserting a key without changing the
// curve's shape, pasting a time range of another curve, appending a curve.
#include <algorithm>
#include <cmath>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// The interpolation is tested along with the mode because new keys combine the two groups of bits
// independently, so tangent bits can be set on a key that is not cubic.
bool IsAutoCubicKey(const KFCurveKeyAttr& attribute) {
    return attribute.IsCubic() && KFCurveKeyAttr::IsAutoTangent(attribute.TangentMode());
}

// The two sides of a key, as held across an edit.
struct Sides {
    // A key's left side is stored in the record of the key before it, so inserting a key moves it
    // to another record. Both sides are therefore read before the edit and written back
    // afterwards.
    KFCurveTangentInfo left;
    KFCurveTangentInfo right;
};

// The smallest time step. Range pasting uses it to widen the span it clears and to place guard
// keys just outside a filled range.
constexpr FbxTimeValue kOneTick(1);

}  // namespace

// ---------------------------------------------------------------------------
// Shape-keeping insertion

bool KFCurve::InsertKeyKeepShape(int* out, std::uint32_t interpolation, std::uint32_t tangentBits,
                                 std::uint32_t style, bool updateExisting, FbxTimeValue time,
                                 double tolerance) {
    // An infinite time means "use the time already in the memo". A finite time replaces the memo's
    // time but not its value, so the caller must have stored the value that belongs to it.
    if (time.Ticks() != FbxTimeValue::kInfinite) memoTime_ = time;
    // Without a stored value there is nothing to insert, so the call fails before ModifyBegin and
    // leaves the keys untouched.
    if (!HasValueMemo()) return false;
    // The memo is the input; it is emptied as soon as keys change.
    const FbxTimeValue at = memoTime_;
    const float value = memoValue_;
    ModifyBegin();
    const std::uint32_t broken = tangentBits | KFCurveKeyAttr::GenericBreak;
    const bool tcb = (tangentBits & KFCurveKeyAttr::TangentModeMask) == KFCurveKeyAttr::TangeantTCB;
    const bool autoTangent = (tangentBits & KFCurveKeyAttr::TangeantAuto) != 0;
    const bool cubic = (interpolation & KFCurveKeyAttr::Cubic) != 0;
    // Both styles force the slopes at the key to zero further down. They differ for TCB keys,
    // where flat sets tension to 1 and corner sets continuity to -1.
    const bool flatOrCorner = style == InsertFlat || style == InsertCorner;
    float tension = 0.0f;
    float continuity = 0.0f;
    if (style == InsertFlat) tension = 1.0f;
    if (style == InsertCorner) continuity = -1.0f;

    double x = -1.0;
    int s = -1;
    int u = 0;
    bool existing = false;
    if (keyCount_ > 0) {
        x = FindKey(at);
        // FindKey gives a fractional index, and the tolerance decides when it counts as an
        // existing key. With x = 2.98 and tolerance 0.05, floor(3.03) and ceil(2.93) are both 3,
        // so key 3 is reused. With x = 2.4, s = 2 and u = 3 are the neighbours of a new key.
        s = static_cast<int>(std::floor(x + tolerance));
        u = static_cast<int>(std::ceil(x - tolerance));
        if (s == u) {
            // An exact insertion onto an existing key is refused. ModifyEnd must still run to
            // balance the ModifyBegin above.
            if (style == InsertExact) {
                ModifyEnd();
                return false;
            }
            existing = true;
        }
    }
    int w = existing ? s : -1;
    if (existing) {
        // When a key is reused, s and u become the keys on either side of it. Either may fall
        // outside the curve, which the range checks below catch.
        s = w - 1;
        u = w + 1;
    }
    const bool sExists = s >= 0 && s < keyCount_;
    const bool uExists = u >= 0 && u < keyCount_;
    Sides sSides;
    Sides uSides;
    // The neighbours' tangents must be read now, before the new key changes which keys are
    // adjacent.
    if (sExists) {
        sSides.left = LeftTangentInfo(s);
        sSides.right = RightTangentInfo(s);
        // The first key has no segment before it, so its left side is taken to be the same as its
        // right. The last key below gets the opposite treatment.
        if (s == 0) sSides.left = sSides.right;
    }
    if (uExists) {
        uSides.right = RightTangentInfo(u);
        uSides.left = LeftTangentInfo(u);
        if (u == keyCount_ - 1) uSides.right = uSides.left;
    }

    Sides wSides;
    if (!existing) {
        // The slope has to be sampled before AddKey, while the curve still has its old shape. Both
        // sides of the new key start from it.
        const float derivative = DerivativeAt(at);
        KFCurveKeyRecord record;
        record.time = at;
        record.value = value;
        float parameter = 0.0f;
        KFCurveKeyAttr contents;
        if (cubic && tcb) {
            contents.flags = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB;
            contents.SetFloatWord(0, tension);
            contents.SetFloatWord(1, continuity);
        } else {
            std::uint32_t bits = tangentBits;
            // An auto key made flat or corner is stored as broken with parameter 100 on both
            // sides.
            if (cubic && autoTangent && flatOrCorner) {
                bits = broken;
                parameter = 100.0f;
            }
            contents.flags = (interpolation & KFCurveKeyAttr::InterpolationMask) |
                             (bits & KFCurveKeyAttr::TangentBitsMask);
            contents.SetFloatWord(0, parameter);
            contents.SetFloatWord(1, parameter);
            contents.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
            contents.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
        }
        record.flags = contents.flags;
        for (int n = 0; n < 4; ++n) record.words[n] = contents.words[n];
        wSides.left.derivative = derivative;
        wSides.right.derivative = derivative;
        wSides.left.autoParameter = parameter;
        wSides.right.autoParameter = parameter;
        w = AddKey(at, record);
        // A failed add ends the edit and returns false without writing to out.
        if (w < 0) {
            ModifyEnd();
            return false;
        }
        // The old right neighbour has moved up by one. If it was key 3 and the new key took index
        // 3, it is now key 4; s is unaffected because it lies before the insertion.
        u = w + 1;
    } else {
        wSides.left = LeftTangentInfo(w);
        wSides.right = RightTangentInfo(w);
        // With updateExisting the reused key also takes the requested interpolation and tangent
        // settings. Otherwise only its value and time change and its own type stays.
        if (updateExisting) {
            if (cubic && tcb) {
                SetKeyTcb(w, at, value, tension, continuity, 0.0f);
            } else {
                SetKeyAll(w, at, value, interpolation, tangentBits, 0.0f, 0.0f, 0, 1.0f / 3.0f,
                          1.0f / 3.0f, 0.0f, 0.0f);
            }
        } else {
            SetKeyValue(w, value);
            SetKeyTime(w, at);
        }
    }
    // Checked again because the key count, and u with it, may have changed since the tangents were
    // read.
    const bool sNow = s >= 0 && s < keyCount_;
    const bool uNow = u >= 0 && u < keyCount_;

    if (flatOrCorner) {
        const std::uint32_t mode = tangentBits & KFCurveKeyAttr::TangentModeMask;
        if (autoTangent) {
            SetTangentMode(w, broken);
        } else if (KFCurveKeyAttr::IsUserTangent(mode)) {
            SetTangentMode(w, KFCurveKeyAttr::TangeantUser);
        } else if (tcb) {
            SetTangentMode(w, KFCurveKeyAttr::TangeantTCB);
            SetDataFloat(w, 0, tension);
            SetDataFloat(w, 1, continuity);
            SetDataFloat(w, 2, 0.0f);
        }
        // Clearing the held slopes makes the two writes below store a flat key instead of the
        // slope sampled earlier.
        for (KFCurveTangentInfo* side : {&wSides.left, &wSides.right}) {
            side->derivative = 0.0f;
            side->autoParameter = 100.0f;
        }
    }

    SetLeftTangentInfo(w, wSides.left, false);
    SetRightTangentInfo(w, wSides.right, false);
    // The left side of u is now stored in w's record, which was built without it, so the held copy
    // is written there. This applies only when the key lies between two others.
    if (sNow && uNow) SetLeftTangentInfo(u, uSides.left, false);

    // A new first or last key: its neighbour keeps its own shape.
    if (!existing && keyCount_ >= 2) {
        // The new key is last, so s has gained a segment on its right. Its sides are restored when
        // it is a user cubic key, or an auto key whose left parameter is not zero.
        if (sNow && !uNow) {
            const KFCurveKeyAttr& sa = Attr(s);
            const bool keep = (sa.IsCubic() && KFCurveKeyAttr::IsUserTangent(sa.TangentMode())) ||
                              (IsAutoCubicKey(sa) && sSides.left.autoParameter != 0.0f);
            SetRightTangentInfo(s, sSides.right, keep);
            if (IsAutoCubicKey(Attr(s)) &&
                (Attr(s).flags & KFCurveKeyAttr::GenericBreak) != 0) {
                SetRightAuto(s, 100.0f);
            } else if (keep) {
                SetLeftTangentInfo(s, sSides.left, false);
            }
        } else if (uNow && !sNow) {
            const KFCurveKeyAttr& ua = Attr(u);
            const bool keep = (ua.IsCubic() && KFCurveKeyAttr::IsUserTangent(ua.TangentMode())) ||
                              (IsAutoCubicKey(ua) && uSides.right.autoParameter != 0.0f);
            // This writes into the record of the new first key, which holds u's left side.
            SetLeftTangentInfo(u, uSides.left, keep);
            if (keep && (Attr(u).flags & KFCurveKeyAttr::GenericBreak) == 0) {
                SetRightTangentInfo(u, uSides.right, true);
            }
        }
    }

    // Further correction is needed only for a new cubic key that is not TCB. Splitting a weighted
    // segment needs new handle lengths, and auto and TCB neighbours need parameters that reproduce
    // their old slopes.
    if (style == InsertExact && cubic && !tcb && !existing) {
        bool split = false;
        if (sNow && uNow) {
            const KFCurveKeyAttr& sa = Attr(s);
            // After the writes above, u's left side is in w's record, so combining the flags of s
            // and w covers both ends of the segment being split.
            const std::uint32_t weightedBits =
                (sa.flags | Attr(w).flags) & KFCurveKeyAttr::WeightedMask;
            if (sa.IsCubic() && !sa.IsTcb() && weightedBits != 0) {
                SetWeightedBits(s, KFCurveKeyAttr::WeightedMask, KFCurveKeyAttr::WeightedMask);
                SetWeightedBits(w, KFCurveKeyAttr::WeightedMask, KFCurveKeyAttr::WeightedMask);
                // The new key's position as a fraction of the old segment: x = 2.4 with s = 2
                // gives 0.4.
                const double f = x - s;
                const double w1 = sSides.right.weight;
                const double w2 = uSides.left.weight;
                // With weighted handles the curve parameter is not proportional to time, so p is
                // solved for: it is where the time Bezier with control points 0, w1, 1 - w2 and 1
                // reaches f.
                const double p = SecantSolve(f, static_cast<float>(w1), static_cast<float>(w2));
                // De Casteljau's construction on the time axis splits the segment at p. Each
                // handle length is then divided by the length of its own half, f or 1 - f, since
                // weights are relative to their segment. With f = 0.5 and both weights 0.5, p is
                // 0.5, a0, a1, a2 are 0.25, 0.5, 0.75 and b0, c, b1 are 0.375, 0.5, 0.625. The
                // outer weights stay 0.5 and the inner two become 0.25.
                const double a0 = p * w1;
                const double a1 = w1 + p * (1.0 - w2 - w1);
                const double a2 = 1.0 - (1.0 - p) * w2;
                const double b0 = a0 + p * (a1 - a0);
                const double b1 = a1 + p * (a2 - a1);
                const double c = b0 + p * (b1 - b0);
                sSides.right.weight = static_cast<float>(a0 / f);
                wSides.left.weight = static_cast<float>((c - b0) / f);
                wSides.right.weight = static_cast<float>((b1 - c) / (1.0 - f));
                uSides.left.weight = static_cast<float>((1.0 - a2) / (1.0 - f));
                for (KFCurveTangentInfo* side :
                     {&sSides.right, &wSides.left, &wSides.right, &uSides.left}) {
                    side->weighted = true;
                }
                split = true;
            }
        }
        // Auto keys take the parameters that give their held derivatives;
        // other neighbours get their facing side back with its new weight.
        struct Fix {
            int key;
            Sides* sides;
            bool present;
            // Says which side of a neighbour borders the new key: the right of s and the left of
            // u. It is not consulted for w, which takes both sides.
            bool facingRight;
        };
        const Fix fixes[] = {{w, &wSides, true, false},
                             {s, &sSides, sNow, true},
                             {u, &uSides, uNow, false}};
        for (const Fix& fix : fixes) {
            if (!fix.present) continue;
            if (IsAutoCubicKey(Attr(fix.key))) {
                // The two variables go in as slopes and come back as auto parameters, which is why
                // they are stored in autoParameter afterwards.
                float left = fix.sides->left.derivative;
                float right = fix.sides->right.derivative;
                KFCurveAutoParameters(*this, fix.key, left, right);
                fix.sides->left.autoParameter = left;
                fix.sides->right.autoParameter = right;
                SetLeftTangentInfo(fix.key, fix.sides->left, false);
                SetRightTangentInfo(fix.key, fix.sides->right, false);
            } else if (split && fix.key == w) {
                // The new key sits on both halves of the split segment: both
                // of its sides take their new weights.
                SetLeftTangentInfo(w, wSides.left, true);
                SetRightTangentInfo(w, wSides.right, true);
            } else if (split) {
                if (fix.facingRight) {
                    SetRightTangentInfo(fix.key, fix.sides->right, true);
                } else {
                    SetLeftTangentInfo(fix.key, fix.sides->left, true);
                }
            }
        }
        // TCB keys have no slopes to write directly. The key's own tension is the starting point,
        // and continuity and bias are worked out from the held left and right slopes.
        for (const Fix& fix : fixes) {
            if (!fix.present) continue;
            const KFCurveKeyAttr& attribute = Attr(fix.key);
            if (!attribute.IsCubic() || !attribute.IsTcb()) continue;
            float t = attribute.FloatWord(0);
            float cont = 0.0f;
            float bias = 0.0f;
            KFCurveTcbFromDerivatives(*this, fix.key, t, fix.sides->left.derivative,
                                      fix.sides->right.derivative, cont, bias);
            SetDataFloat(fix.key, 0, t);
            SetDataFloat(fix.key, 1, cont);
            SetDataFloat(fix.key, 2, bias);
        }
    }
    ModifyEnd();
    // The index is reported only on success; the failing paths leave the caller's variable as it
    // was.
    if (out != nullptr) *out = w;
    return true;
}

// Returns the index of the key at the given time, adding one if needed. A time past the last key,
// or an empty curve, goes to AddKeyAtCurrentValue; other times go through the shape-keeping
// insertion.
int KFCurve::InsertKey(FbxTimeValue time, int* cache) {
    if (keyCount_ == 0 || time > KeyAt(keyCount_ - 1).time) {
        return AddKeyAtCurrentValue(time, cache);
    }
    // The index of the first key at or after the time, which is also the index a new key takes: a
    // position of 2.4 gives 3.
    const int n = std::min(static_cast<int>(std::ceil(FindKey(time, cache))), keyCount_ - 1);
    if (KeyAt(n).time != time) {
        // A memo already set for this time is reused, so a value the caller stored there wins over
        // evaluating the curve.
        if (!HasValueMemo() || memoTime_ != time) SetValueMemo(time, Evaluate(time, cache));
        // The new key copies its type from the key before it, since that key governed the segment
        // being split. Before the first key it copies key 0.
        const std::uint32_t flags = Attr(n < 1 ? 0 : n - 1).flags;
        int inserted;
        (void)InsertKeyKeepShape(&inserted, flags & KFCurveKeyAttr::InterpolationMask,
                                 flags & KFCurveKeyAttr::TangentBitsMask, InsertPlain, true,
                                 memoTime_, 0.0);
    }
    return n;
}

// ---------------------------------------------------------------------------
// Pasting ranges

namespace {
enum PasteForm { kPastePlain, kPasteOffset, kPasteScaled };
}  // namespace

// Pastes values unchanged: the offsets are zero and the factors one.
void KFCurve::ReplaceRange(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                           bool exactBounds, bool fill, FbxTimeValue offset) {
    ReplaceRangeCommon(source, start, stop, exactBounds, fill, offset, kPastePlain, 0.0f, 0.0f,
                       false, false, 1.0f, 1.0f);
}

// Shifts or mirrors pasted values by valueOffset, and does the same to the keys after the pasted
// range with afterOffset.
void KFCurve::ReplaceRangeOffset(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                 float valueOffset, float afterOffset, bool mirror,
                                 bool mirrorAfter, bool exactBounds, bool fill,
                                 FbxTimeValue offset) {
    ReplaceRangeCommon(source, start, stop, exactBounds, fill, offset, kPasteOffset, valueOffset,
                       afterOffset, mirror, mirrorAfter, 1.0f, 1.0f);
}

// Multiplies pasted values by a factor that runs linearly from startFactor to endFactor across the
// range.
void KFCurve::ReplaceRangeScaled(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                 float startFactor, float endFactor, bool exactBounds, bool fill,
                                 FbxTimeValue offset) {
    ReplaceRangeCommon(source, start, stop, exactBounds, fill, offset, kPasteScaled, 0.0f, 0.0f,
                       false, false, startFactor, endFactor);
}

// Shared body of the three pastes. It records the destination's slopes and values at the borders,
// clears the span, copies the source keys in time order, adjusts their values, then puts the
// recorded slopes back at bounded ends. If the source has no key to paste and fill is set, it
// builds a flat stretch at the source's default value instead.
void KFCurve::ReplaceRangeCommon(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                 bool exactBounds, bool fill, FbxTimeValue offset, int form,
                                 float h, float l, bool mirror, bool mirrorAfter,
                                 float startFactor, float endFactor) {
    if (&source == this) return;
    if (keyCount_ == 0 && source.keyCount_ == 0) return;
    ModifyBegin();
    const bool boundedStart = start.Ticks() != kMinusInfinite;
    const bool boundedStop = stop.Ticks() != kPlusInfinite;
    const int sourceCount = source.keyCount_;
    FbxTimeValue d = offset;
    if (sourceCount > 0) {
        // An open end is replaced by the source's first or last key time, so the tick arithmetic
        // below works on real times.
        if (!boundedStart) start = source.KeyAt(0).time;
        if (!boundedStop) stop = source.KeyAt(sourceCount - 1).time;
    } else {
        d = FbxTimeValue(0);
    }
    int i0 = -1;
    int i1 = -1;
    if (sourceCount > 0) {
        // The scaled form starts looking one tick early, so a source key one tick before start is
        // included.
        const FbxTimeValue searchStart = form == kPasteScaled ? start - kOneTick : start;
        i0 = static_cast<int>(std::ceil(source.FindKey(searchStart)));
        i1 = std::min(static_cast<int>(std::floor(source.FindKey(stop))), sourceCount - 1);
        // Snapping shrinks the range to the keys found, so less of the destination is cleared.
        // With a range of 0 to 100 and source keys at 10 and 90, only 10 to 90 is replaced.
        const bool snap = !exactBounds || form == kPasteScaled;
        if (snap && i0 >= 0 && i0 < sourceCount && i1 >= 0) {
            start = source.KeyAt(i0).time;
            stop = source.KeyAt(i1).time;
        }
    }
    const FbxTimeValue destStart = start + d;
    const FbxTimeValue destStop = stop + d;
    int o = 0;
    if (keyCount_ > 0) o = std::max(static_cast<int>(std::ceil(FindKey(destStart))), 0);
    // These four samples must be taken before the removal, which destroys the shape they describe.
    const float leftDerivative = DerivativeAt(destStart);
    const float rightDerivative = RightDerivativeAt(destStop);
    const float outsideBefore = Evaluate(destStart - kOneTick);
    const float outsideAfter = Evaluate(destStop + kOneTick);
    if (keyCount_ > 0) RemoveKeysBetween(destStart - kOneTick, destStop + kOneTick, false);

    const bool pasted = i0 >= 0 && i0 < sourceCount;
    if (pasted) {
        ClearValueMemo();
        int firstPasted = -1;
        int lastPasted = -1;
        const double range = kfcurve_math::SecondsBetween(stop, start);
        for (int i = i0; i < sourceCount && source.KeyAt(i).time <= stop; ++i) {
            const int k = AddKeyFrom(source.KeyAt(i).time + d, source, i);
            // A key that could not be added is skipped, and the first and last indices track only
            // keys that went in.
            if (k < 0) continue;
            if (firstPasted < 0) firstPasted = k;
            lastPasted = k;
            if (form == kPasteScaled) {
                // With a range of 2 seconds and factors 1 and 3, a key at 0.5 seconds has g = 0.25
                // and factor 0.75 + 0.75 = 1.5. A range of zero length would divide by zero, so g
                // is 0 and startFactor applies.
                const float g =
                    range != 0.0
                        ? static_cast<float>(kfcurve_math::SecondsBetween(source.KeyAt(i).time, start)) /
                              static_cast<float>(range)
                        : 0.0f;
                const float factor = (1.0f - g) * startFactor + g * endFactor;
                SetKeyValue(k, KeyAt(k).value * factor);
            }
        }
        if (form == kPasteOffset && firstPasted >= 0) {
            auto negateUserSlopes = [&](int k) {
                const KFCurveKeyAttr& attribute = Attr(k);
                if (!attribute.IsCubic() || !KFCurveKeyAttr::IsUserTangent(attribute.TangentMode())) return;
                // Reflecting values reverses the direction of the curve, so both stored slopes
                // change sign: word 0 for the key's right side and word 1 for the next key's left.
                SetDataFloat(k, 0, -attribute.FloatWord(0));
                SetDataFloat(k, 1, -Attr(k).FloatWord(1));
            };
            auto negateNextLeft = [&](int k) {
                if (k >= 0 && k < keyCount_) SetDataFloat(k, 1, -Attr(k).FloatWord(1));
            };
            // Offsets of at most 0.000001 in size leave the values as they are.
            if (std::fabs(h) > 0.000001f) {
                for (int k = firstPasted; k <= lastPasted; ++k) {
                    const float v = KeyAt(k).value;
                    SetKeyValue(k, mirror ? h - v : h + v);
                    if (mirror) negateUserSlopes(k);
                }
                // The left slope of the first mirrored key is stored in the key before it, which
                // the loop did not visit.
                if (mirror) negateNextLeft(firstPasted - 1);
            }
            if (std::fabs(l) > 0.000001f) {
                for (int k = lastPasted + 1; k < keyCount_; ++k) {
                    const float v = KeyAt(k).value;
                    SetKeyValue(k, mirrorAfter ? l - v : l + v);
                    if (mirrorAfter) negateUserSlopes(k);
                }
                if (mirrorAfter) negateNextLeft(lastPasted);
            }
        }
        // Restores the slope with which the old curve arrived at the range, so the part before it
        // keeps its shape. An open start has no such border.
        if (boundedStart && firstPasted >= 0) {
            int k = o;
            if (k < keyCount_ && KeyAt(k).time < destStart) ++k;
            if (k < keyCount_) {
                const std::uint32_t flags = Attr(k).flags;
                const bool shaped =
                    (flags & (KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::TangeantAuto)) != 0;
                if (form == kPasteScaled || shaped) SetLeftDerivative(k, leftDerivative);
            }
        }
        // The same at the far end, for the slope leaving the last pasted key.
        if (boundedStop && lastPasted >= 0) {
            const std::uint32_t flags = Attr(lastPasted).flags;
            if ((flags & (KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::TangeantAuto)) != 0) {
                SetRightDerivative(lastPasted, rightDerivative);
            }
        }
    } else if (fill) {
        const std::uint32_t bits = KFCurveKeyAttr::TangeantUser;
        auto insertAt = [&](FbxTimeValue time, float value) {
            // The memo is set before each insertion because every change of keys empties it.
            SetValueMemo(time, value);
            int index = -1;
            (void)InsertKeyKeepShape(&index, KFCurveKeyAttr::Cubic, bits, InsertPlain, true, time,
                                     0.0);
        };
        // The guard keys hold the old values one tick outside the range. For a range of 100 to 200
        // they sit at 99 and 201, so the change to the default value happens within one tick.
        if (boundedStart) insertAt(destStart - kOneTick, outsideBefore);
        if (boundedStop) insertAt(destStop + kOneTick, outsideAfter);
        insertAt(destStart, source.defaultValue_);
        insertAt(destStop, source.defaultValue_);
        // Flat slopes on both sides of the two inner keys.
        auto indexAt = [&](FbxTimeValue time) {
            const double x = FindKey(time);
            // A whole number means a key lies exactly at that time; anything else gives -1.
            // Indices are looked up only after all insertions, as each one can shift them.
            return (x >= 0.0 && std::floor(x) == x) ? static_cast<int>(x) : -1;
        };
        const int a = indexAt(destStart);
        if (a >= 0) {
            // The left slope of a is word 1 of the key before it, so the first key has none to
            // clear.
            if (a > 0) SetDataWord(a - 1, 1, 0.0f);
            SetDataWord(a, 0, 0.0f);
        }
        const int b = indexAt(destStop);
        if (b >= 0) {
            SetDataWord(b, 0, 0.0f);
            if (b > 0) SetDataWord(b - 1, 1, 0.0f);
        }
    }
    ModifyEnd();
}

// ---------------------------------------------------------------------------
// Appending

void KFCurve::AppendCurve(const KFCurve& source, FbxTimeValue start,
                          const KFCurveTangentInfo& join) {
    // An empty source leaves the curve alone, and the code below relies on source key 0.
    if (source.keyCount_ == 0) return;
    if (&source == this) {
        // The keys of the source move while they are added: work from a copy.
        KFCurve* copy = Clone(FbxTimeValue(kMinusInfinite), FbxTimeValue(kPlusInfinite));
        if (copy == nullptr) return;
        AppendCurve(*copy, start, join);
        // The clone belongs to this function and is released once its keys have been copied.
        Delete(copy);
        return;
    }
    // Moves the source so its first key lands on start. With that key at 50 and start at 200, the
    // offset is 150 and a key at 80 lands at 230.
    const FbxTimeValue offset = start - source.KeyAt(0).time;
    const int total = keyCount_ + source.keyCount_;
    // When the last key is at or after start, the two curves interleave and each key must find its
    // sorted place. Otherwise the keys can simply go on the end.
    if (keyCount_ > 0 && KeyAt(keyCount_ - 1).time >= start) {
        // Reserving is only preparation: its result is ignored and the keys are added regardless.
        if (!StorageLocked()) (void)ReserveKeys(total, false);
        ModifyBegin();
        for (int i = 0; i < source.keyCount_; ++i) {
            const int u = AddKeyFrom(source.KeyAt(i).time + offset, source, i);
            if (u < 0) continue;
            if (u > 0 && u < keyCount_ - 1) {
                // Key u took the source's record, whose next-left half
                // describes a key of the source: the key after u is one of
                // this curve's, whose left side lives in key u - 1's record.
                const KFCurveKeyAttr& before = Attr(u - 1);
                // Key u - 1 still holds the left side of the key that now follows u. It must be
                // read before SetLeftTangentInfo at the end of the loop overwrites that half with
                // u's own left side.
                const float slope = before.FloatWord(1);
                const std::int16_t weight = KFCurveKeyAttr::EncodeWeight(
                    KFCurveKeyAttr::DecodeFixed(before.Half(2, 1)));
                const std::uint32_t weighted = before.flags & KFCurveKeyAttr::WeightedNextLeft;
                const KFCurveKeyAttr& own = Attr(u);
                // The record is written, and a change reported, only if something differs.
                if (own.FloatWord(1) != slope || own.Half(2, 1) != weight ||
                    (own.flags & KFCurveKeyAttr::WeightedNextLeft) != weighted) {
                    if (KFCurveKeyAttr* record = OwnAttribute(u)) {
                        record->SetFloatWord(1, slope);
                        record->SetHalf(2, 1, weight);
                        record->flags =
                            (record->flags & ~KFCurveKeyAttr::WeightedNextLeft) | weighted;
                        NotifyChange(KFCurveEventKeyData, u);
                    }
                }
            }
            // The first key takes the caller's join. Later ones get their left side again, because
            // a key of this curve may now stand between two source keys.
            SetLeftTangentInfo(u, i > 0 ? source.LeftTangentInfo(i) : join, false);
        }
    } else {
        if (!StorageLocked()) (void)ReserveKeys(total, false);
        ModifyBegin();
        int first = -1;
        for (int i = 0; i < source.keyCount_; ++i) {
            const int k = AppendKeyFrom(source.KeyAt(i).time + offset, source, i);
            if (first < 0) first = k;
        }
        // Appended keys stay next to each other, so the copied records already describe their left
        // sides. Only the first one meets a different key and needs the join.
        if (first >= 0) SetLeftTangentInfo(first, join, false);
    }
    ModifyEnd();
    // A value remembered from before the append may no longer match the curve.
    ClearValueMemo();
}

}  // namespace rezida
