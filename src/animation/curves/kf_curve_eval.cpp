// Evaluation of a key curve: locating a time among the keys, the
// extrapolation modes, the interpolation of each segment and the derivatives
// that the tangent modes give each key.
#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"
#include "fileio/codec/file_codec.h"

namespace rezida {

using kfcurve_math::Bezier3;
using kfcurve_math::Lerp;
using kfcurve_math::SaturatingOffset;
using kfcurve_math::SecondsBetween;
using kfcurve_math::TickDifference;
using Flag = KFCurveKeyAttr::Flag;

namespace {

// A handle a third of the way along puts the time control points at 0, 1/3, 2/3 and 1, which makes
// Bezier time equal to its parameter. A side without a weight of its own therefore leaves timing
// linear.
constexpr float kDefaultWeight = 1.0f / 3.0f;
// Largest absolute difference in value at which two neighbouring keys count as level; the limit
// itself is included.
constexpr double kFlatTolerance = 0.0001;
// Below this magnitude an auto parameter counts as zero, and a time independent key takes the
// plain chord between its neighbours.
constexpr double kTimeIndependenceThreshold = 0.01;
constexpr double kAutoTolerance = 0.00001;
// This bounds the last step of the curve parameter, not the remaining error in time.
constexpr double kSecantTolerance = 0.000001;
constexpr int kSecantSteps = 15;

// Compares against the whole mask, because a plain nonzero test would also accept a key that has
// just some of the bits if the mask spans several.
bool HasClampProgressive(std::uint32_t flags) {
    return (flags & KFCurveKeyAttr::GenericClampProgressive) ==
           KFCurveKeyAttr::GenericClampProgressive;
}

// The span between the first and the last key in ticks; 0 when the keys are
// not in order (a damaged file), so that nothing divides by it.
std::uint64_t KeySpan(FbxTimeValue first, FbxTimeValue last) {
    if (last.Ticks() <= first.Ticks()) return 0;
    // Subtracting as unsigned keeps the span right even when the two times lie further apart than
    // a signed 64-bit difference can hold.
    return static_cast<std::uint64_t>(last.Ticks()) - static_cast<std::uint64_t>(first.Ticks());
}

// The overflow flag can be dropped because the callers step inward from an end key by less than
// the key span, so the result stays between the first and last key.
std::int64_t OffsetTicks(std::int64_t base, std::uint64_t delta, bool add) {
    bool overflowed;
    return SaturatingOffset(base, 1, delta, add, overflowed);
}

// The quadratic Bezier of three control values at u, each level rounded.
float Bezier2(float p0, float p1, float p2, double u) {
    const float a = Lerp(p0, p1, u);
    const float b = Lerp(p1, p2, u);
    return Lerp(a, b, u);
}

// The parameter of the auto formula (left form when `leftForm`) that gives
// the derivative d between the chord slopes l and r.
float AutoParameterFromSlopes(float l, float r, float derivative, bool leftForm) {
    // Inverts the auto blend: d = ((100 - p) near + (100 + p) far) / 200 inside +-500, with a
    // squared overshoot term outside. The derivatives at p = 500 and p = -500 are worked out
    // first, and their comparison with d decides which of the two forms to solve.
    const double L = l;
    const double R = r;
    double d = derivative;
    // Snapping tiny values to zero, here and for the two limits below, keeps rounding noise around
    // a flat slope from selecting the quadratic form.
    if (std::fabs(d) < kAutoTolerance) d = 0.0;
    // The two forms swap the roles of the slopes.
    const double near = leftForm ? R : L;
    const double far = leftForm ? L : R;
    const double D = far - near;
    // With near = 1 and far = 3 the limits come to 7 at p = 500 and -3 at p = -500, so derivatives
    // from -3 to 7 use the linear form.
    double at500 = ((100.0 - 500.0) / 100.0 * near + (500.0 + 100.0) / 100.0 * far) * 0.5;
    double atMinus500 = ((100.0 + 500.0) / 100.0 * near + (-500.0 + 100.0) / 100.0 * far) * 0.5;
    if (std::fabs(at500) < kAutoTolerance) at500 = 0.0;
    if (std::fabs(atMinus500) < kAutoTolerance) atMinus500 = 0.0;
    // The overshoot sign of the a > 500 term, from the strict comparison of
    // the slopes alone.
    const double s = far > near ? 1000.0 : -1000.0;
    // Equal limits are neither rising nor falling, so the quadratic is skipped and the equal-slope
    // test further down decides.
    const bool rising = at500 > atMinus500;
    const bool falling = at500 < atMinus500;
    const bool beyondPlus = (rising && d > at500) || (falling && d < at500);
    const bool beyondMinus = (rising && d < atMinus500) || (falling && d > atMinus500);
    if (beyondPlus || beyondMinus) {
        const double sign = beyondPlus ? s : -s;
        // Expanding the overshoot gives h p^2 + g p + c = d. The square ((p -+ 500) / 500)^2 times
        // the sign supplies h, the linear part of g and the constant added to the mean slope in c.
        const double h = sign / 250000.0;
        const double g = beyondPlus ? D / 200.0 - 2.0 * sign / 500.0 : D / 200.0 + 2.0 * sign / 500.0;
        const double c = (L + R) / 2.0 + sign;
        const double root = std::sqrt(g * g - 4.0 * h * (c - d));
        const double a1 = (-g + root) / (2.0 * h);
        const double a2 = (-g - root) / (2.0 * h);
        // d lies past the value at the limit, in the direction the parabola opens, so one root
        // falls on each side of +-500. The outer root is the one inside the range where the
        // overshoot term applies.
        return static_cast<float>(beyondPlus ? std::max(a1, a2) : std::min(a1, a2));
    }
    // Between nearly equal slopes the parameters inside +-500 all give about the same derivative,
    // so 0 stands for them and the division by a D close to zero is avoided.
    if (std::fabs(L - R) < kAutoTolerance) return 0.0f;
    // The linear form solved for p: slopes 1 and 3 with d = 2.5 in the right form give (500 - 100
    // - 300) / 2 = 50.
    return static_cast<float>((200.0 * d - 100.0 * L - 100.0 * R) / D);
}

}  // namespace

// ---------------------------------------------------------------------------
// Locating times

double KFCurve::FindKey(FbxTimeValue time, int* cache) const {
    // Returns a fractional index: the whole part is the key that opens the segment and the
    // fraction is the share of its time elapsed. Keys at 0, 1 and 3 seconds give 1.5 for time 2.
    // The special results are -1 without keys, -0.5 before the first key and count - 0.5 after the
    // last.
    if (keyCount_ == 0) return -1.0;
    // The search walks outward from the last position, so nearby times in sequence cost few steps.
    // Without a caller's cache it uses lastIndex_, which means this const method then writes to
    // the curve.
    int& c = cache != nullptr ? *cache : lastIndex_;
    // A cached index may be out of range, since the end of this search stores keyCount_ and keys
    // may have been removed since, so it is pulled back before use.
    if (c < 0) c = 0;
    if (c >= keyCount_) c = keyCount_ - 1;
    const FbxTimeValue at = KeyAt(c).time;
    if (time < at) {
        for (int j = c - 1; j >= 0; --j) {
            const FbxTimeValue tj = KeyAt(j).time;
            if (tj <= time) {
                c = j;
                // The walk has already found key j + 1 to be later than time, and key j is not, so
                // the two times differ and the divisor is not zero.
                return j + SecondsBetween(time, tj) / SecondsBetween(KeyAt(j + 1).time, tj);
            }
        }
        c = 0;
        return -0.5;
    }
    if (time == at) return c;
    for (int next = c + 1; next < keyCount_; ++next) {
        const FbxTimeValue tn = KeyAt(next).time;
        if (tn >= time) {
            // Forward searches remember the upper key and backward searches the lower one. Either
            // works, because the cache is a starting point and not part of the result.
            c = next;
            const FbxTimeValue tp = KeyAt(next - 1).time;
            // The key before is strictly earlier than time, so the divisor is not zero. A time
            // exactly on the upper key gives a fraction of 1 and so a whole index.
            return (next - 1) + SecondsBetween(time, tp) / SecondsBetween(tn, tp);
        }
    }
    c = keyCount_;
    return keyCount_ - 0.5;
}

// Turns a time outside the keys into an index inside them. Repeating modes fold the time back into
// the key span and search for it; the other modes, and times beyond the repeat count, give the
// index of the nearer end key.
double KFCurve::MapExtrapolatedTime(FbxTimeValue time, int* cache) const {
    if (keyCount_ == 0) return -1.0;
    int& c = cache != nullptr ? *cache : lastIndex_;
    const FbxTimeValue first = KeyAt(0).time;
    const FbxTimeValue last = KeyAt(keyCount_ - 1).time;
    const std::uint64_t span = KeySpan(first, last);
    if (time < first) {
        const bool repeats =
            preMode_ == ExtrapolationRepetition || preMode_ == ExtrapolationMirrorRepetition;
        bool unlimited;
        // The limit is the first key minus count times span. Reading the count as unsigned turns
        // -1 into 4294967295 repeats; a count of 0 puts the limit on the first key itself, so
        // earlier times are all held there.
        const std::int64_t limit = SaturatingOffset(
            first.Ticks(), static_cast<std::uint32_t>(preCount_), span, false, unlimited);
        // A zero span, from a single key or keys out of order, has to leave here because the
        // divisions below use it as divisor. When the limit overflowed, no time can lie beyond it
        // and the comparison is skipped.
        if (!repeats || span == 0 || (!unlimited && time.Ticks() <= limit)) {
            c = 0;
            return 0.0;
        }
        const std::uint64_t distance =
            static_cast<std::uint64_t>(first.Ticks()) - static_cast<std::uint64_t>(time.Ticks());
        // k counts the whole spans skipped and back is what remains. With keys from tick 0 to 10,
        // time -3 gives k = 0 and back = 3: repetition reads tick 7, mirroring reads tick 3.
        const std::uint64_t k = distance / span;
        const std::uint64_t back = distance % span;  // -f, in [0, span)
        std::int64_t mapped;
        // An odd k in mirror mode is a copy that runs forwards, the same as plain repetition. A
        // time exactly one span before the first key has back = 0 and reads the last key in both
        // modes.
        if (preMode_ == ExtrapolationRepetition || k % 2 == 1) {
            mapped = OffsetTicks(last.Ticks(), back, false);
        } else {
            mapped = OffsetTicks(first.Ticks(), back, true);
        }
        return FindKey(FbxTimeValue(mapped), cache);
    }
    if (time > last) {
        const bool repeats =
            postMode_ == ExtrapolationRepetition || postMode_ == ExtrapolationMirrorRepetition;
        bool saturated;
        const std::int64_t limit = SaturatingOffset(
            last.Ticks(), static_cast<std::uint32_t>(postCount_), span, true, saturated);
        // Reaching the limit exactly already holds the last key, so a count of 0 does so for each
        // time after it.
        if (!repeats || span == 0 || time.Ticks() >= limit) {
            c = keyCount_ - 1;
            return keyCount_ - 1;
        }
        const std::uint64_t distance =
            static_cast<std::uint64_t>(time.Ticks()) - static_cast<std::uint64_t>(last.Ticks());
        const std::uint64_t k = distance / span;
        const std::uint64_t r = distance % span;
        std::int64_t mapped;
        // With keys from tick 0 to 10, time 13 reads tick 3 when repeating and tick 7 when
        // mirrored; time 23 has k = 1 and reads tick 3 in both modes.
        if (postMode_ == ExtrapolationRepetition || k % 2 == 1) {
            mapped = OffsetTicks(first.Ticks(), r, true);
        } else {
            mapped = OffsetTicks(last.Ticks(), r, false);
        }
        return FindKey(FbxTimeValue(mapped), cache);
    }
    return FindKey(time, cache);
}

// ---------------------------------------------------------------------------
// Values

float KFCurve::Evaluate(FbxTimeValue time, int* cache) const {
    // Slope extrapolation is settled here, ahead of the index path, because its values leave the
    // range of the keys and no index could express them. The remaining modes go through
    // MapExtrapolatedTime and EvaluateIndexed. It takes two keys to have a slope.
    if (keyCount_ >= 2) {
        const FbxTimeValue first = KeyAt(0).time;
        const FbxTimeValue last = KeyAt(keyCount_ - 1).time;
        const std::uint64_t span = KeySpan(first, last);
        if (preMode_ == ExtrapolationKeepSlope && time < first) {
            // -1 repeats without limit; any other count reads as unsigned.
            double seconds = SecondsBetween(time, first);
            if (preCount_ != -1) {
                // Beyond count spans the line stops and its end value is held. With a span of 2
                // seconds, a count of 3 and a slope of 1.5, time 10 seconds before the first key
                // uses -6 seconds and gives the first value minus 9.
                bool overflowed;
                const std::uint64_t n = static_cast<std::uint32_t>(preCount_);
                const std::int64_t limit = SaturatingOffset(first.Ticks(), n, span, false, overflowed);
                if (!overflowed && time.Ticks() < limit) {
                    seconds = -static_cast<double>(n) * static_cast<double>(span) /
                              static_cast<double>(FbxTimeValue::kTicksPerSecond);
                }
            }
            return static_cast<float>(KeyAt(0).value + seconds * RightDerivative(0));
        }
        if (postMode_ == ExtrapolationKeepSlope && time > last) {
            double seconds = SecondsBetween(time, last);
            if (postCount_ != -1) {
                // Mirrors the limit before the first key: the line runs for count spans past the
                // last key and is then held. An overflowed limit cannot be passed, so the elapsed
                // seconds stay as they are.
                bool overflowed;
                const std::uint64_t n = static_cast<std::uint32_t>(postCount_);
                const std::int64_t limit = SaturatingOffset(last.Ticks(), n, span, true, overflowed);
                if (!overflowed && time.Ticks() > limit) {
                    seconds = static_cast<double>(n) * static_cast<double>(span) /
                              static_cast<double>(FbxTimeValue::kTicksPerSecond);
                }
            }
            return static_cast<float>(KeyAt(keyCount_ - 1).value +
                                      seconds * LeftDerivative(keyCount_ - 1));
        }
    }
    return EvaluateIndexed(MapExtrapolatedTime(time, cache));
}

// Remembers one time and its value, so it helps when the same time is asked for repeatedly. A hit
// returns before the search and leaves the cache untouched. A memo kept across a change to the
// keys would return the old value.
double KFCurve::EvaluateMemo(FbxTimeValue time, int* cache) {
    if (HasValueMemo() && memoTime_ == time) return memoValue_;
    const float value = Evaluate(time, cache);
    SetValueMemo(time, value);
    return value;
}

// Expects the fractional index that FindKey produces. The key that opens the segment decides the
// interpolation, while the slope and weight at the far end come from the left side of the next
// key.
float KFCurve::EvaluateIndexed(double x) const {
    if (keyCount_ == 0) return defaultValue_;
    if (keyCount_ == 1) return KeyAt(0).value;
    // The index comes from FindKey; keep a damaged one inside the keys.
    if (!(x >= 0.0)) x = 0.0;
    // The count - 0.5 that FindKey gives after the last key becomes the last key here. Its
    // negative results, and not a number, fail the test above and become key 0.
    if (x > keyCount_ - 1) x = keyCount_ - 1;
    const int i = static_cast<int>(std::floor(x));
    const int j = static_cast<int>(std::ceil(x));
    const KFCurveKey& ki = KeyAt(i);
    // A time exactly on a key returns the key's own value, whatever the interpolation, so
    // ConstantNext takes effect just after the key.
    if (i == j) return ki.value;
    const KFCurveKey& kj = KeyAt(j);
    const double u = x - i;
    const KFCurveKeyAttr& attribute = Attr(i);
    switch (attribute.Interpolation()) {
        case KFCurveKeyAttr::Constant:
            return (attribute.flags & KFCurveKeyAttr::ConstantNext) != 0 ? kj.value : ki.value;
        case KFCurveKeyAttr::Linear:
            return Lerp(ki.value, kj.value, u);
        case KFCurveKeyAttr::Cubic: {
            const double dt = SecondsBetween(kj.time, ki.time);
            const float p0 = ki.value;
            const float p3 = kj.value;
            // Without weights time runs linearly along the Bezier, so u serves directly as its
            // parameter. Each inner control point lies a third of the segment along the slope:
            // value 0, slope 3 and 2 seconds put p1 at 2.
            if ((attribute.flags & KFCurveKeyAttr::WeightedMask) == 0) {
                const float p1 = static_cast<float>(p0 + RightDerivative(i) * dt / 3.0);
                const float p2 = static_cast<float>(p3 - LeftDerivative(j) * dt / 3.0);
                return Bezier3(p0, p1, p2, p3, u);
            }
            // If one side has no weight of its own, it gets a third, and the segment is still
            // solved as weighted.
            const float w1 = RightWeight(i);
            const float w2 = NextLeftWeight(j);
            // Weights move the control points in time, so the parameter at which the curve reaches
            // time u has to be found before the value can be read there.
            const double s = SecantSolve(u, w1, w2);
            const float p1 = static_cast<float>(p0 + RightDerivative(i) * dt * w1);
            const float p2 = static_cast<float>(p3 - LeftDerivative(j) * dt * w2);
            return Bezier3(p0, p1, p2, p3, s);
        }
        default:
            return 0.0f;
    }
}

// How far the curve's time at parameter s lies from u, with the segment's time scaled to 0..1. The
// time control points are 0, w1, 1 - w2 and 1; SecantSolve looks for the zero of this function.
float KFCurve::BezierTimeResidual(double s, double u, float w1, float w2) {
    const float x = Bezier3(0.0f, w1, static_cast<float>(1.0 - w2), 1.0f, s);
    return static_cast<float>(x - u);
}

// Finds the Bezier parameter for time fraction u by the secant method, starting from the two ends
// of the segment. After kSecantSteps steps the last estimate is used even if it has not settled.
double KFCurve::SecantSolve(double u, float w1, float w2) {
    const float atStart = BezierTimeResidual(0.0, u, w1, w2);
    const float atEnd = BezierTimeResidual(1.0, u, w1, w2);
    double current = 0.0;
    double previous = 1.0;
    // Start from the end whose time is closer to u. The residuals at the ends are -u and 1 - u, so
    // the first step lands on u itself up to rounding: for u = 0.25 it is -0.25 / (-0.25 - 0.75) =
    // 0.25.
    if (std::fabs(atEnd) < std::fabs(atStart)) std::swap(current, previous);
    double next = current;
    for (int step = 0; step < kSecantSteps; ++step) {
        const double gCurrent = BezierTimeResidual(current, u, w1, w2);
        const double gPrevious = BezierTimeResidual(previous, u, w1, w2);
        const double delta = (previous - current) * gCurrent / (gCurrent - gPrevious);
        next = current + delta;
        const float gNext = BezierTimeResidual(next, u, w1, w2);
        // An unchanged residual has to end the loop, because the next round would divide by the
        // difference of two equal residuals.
        if (std::fabs(delta) < kSecantTolerance || gNext == 0.0f ||
            static_cast<double>(gNext) == gCurrent) {
            break;
        }
        previous = current;
        current = next;
    }
    // Not a number can only come from a damaged weight; fall back to the
    // unweighted parameter.
    return std::isnan(next) ? u : next;
}

// ---------------------------------------------------------------------------
// Derivatives

namespace {

// (v_j - v_i) / seconds(t_j - t_i), rounded. Two keys at one time (set so
// by hand) make no slope rather than a division by zero.
float Chord(const KFCurve& curve, int i, int j) {
    // Swapping i and j negates both differences, so the keys may be given in either order.
    const double dt = SecondsBetween(curve.KeyTime(j), curve.KeyTime(i));
    if (dt == 0.0) return 0.0f;
    return static_cast<float>((static_cast<double>(curve.KeyValue(j)) - curve.KeyValue(i)) / dt);
}

// The TCB formulas: the right side, and the left side with T, C, B given.
float TcbRight(const KFCurve& curve, int i, float t, float c, float b) {
    // Needs a key after i. With all three parameters at 0 an inner key gets the mean of its two
    // chords, so chords 2 and 4 give 3. The first key has a single chord and takes it whole rather
    // than halved.
    const float sn = Chord(curve, i, i + 1);
    if (i == 0) {
        return static_cast<float>((1.0 - t) * (1.0 - c) * (1.0 - b) * sn);
    }
    const float sp = Chord(curve, i - 1, i);
    return static_cast<float>((1.0 - t) / 2.0 *
                              ((1.0 + b) * (1.0 + c) * sp + (1.0 - b) * (1.0 - c) * sn));
}

float TcbLeft(const KFCurve& curve, int i, float t, float c, float b) {
    // Needs a key before i. Continuity enters with the opposite sign to the right side, so a
    // nonzero value makes a corner: chords 2 and 4 with c = 0.5 give 3.5 here and 2.5 on the
    // right.
    const float sp = Chord(curve, i - 1, i);
    if (i == curve.KeyCount() - 1) {
        return static_cast<float>((1.0 - t) * (1.0 - c) * (1.0 + b) * sp);
    }
    const float sn = Chord(curve, i, i + 1);
    return static_cast<float>((1.0 - t) / 2.0 *
                              ((1.0 - c) * (1.0 + b) * sp + (1.0 + c) * (1.0 - b) * sn));
}

}  // namespace

// Slope in value per second with which the curve leaves key i, chosen by that key's own
// interpolation and tangent mode. Float word 0 holds the right auto parameter or the right user
// slope; word 1 belongs to the left side of the next key.
float KFCurve::RightDerivative(int i) const {
    // The last key borrows its left slope, as key 0 borrows its right one in LeftDerivative. The
    // key count test keeps a lone key, which is both first and last, from sending the two methods
    // round in a circle.
    if (i >= keyCount_ - 1) return keyCount_ > 1 ? LeftDerivative(i) : 0.0f;
    const KFCurveKeyAttr& attribute = Attr(i);
    switch (attribute.Interpolation()) {
        case KFCurveKeyAttr::Linear:
            return Chord(*this, i, i + 1);
        case KFCurveKeyAttr::Cubic:
            break;
        default:
            return 0.0f;
    }
    const std::uint32_t mode = attribute.TangentMode();
    if (KFCurveKeyAttr::IsAutoTangent(mode)) {
        bool leftFlat;
        bool rightFlat;
        IsFlatAt(i, leftFlat, rightFlat);
        // The order of these tests is a priority: a flattened side beats progressive clamping,
        // which beats time independence, which beats the stored parameter.
        if (keyCount_ < 2 || rightFlat) return 0.0f;
        const float a = attribute.FloatWord(0);
        if (HasClampProgressive(attribute.flags)) return KFCurveClampProgressive(*this, i);
        if ((attribute.flags & KFCurveKeyAttr::GenericTimeIndependent) != 0 &&
            std::fabs(a) < kTimeIndependenceThreshold) {
            // The first key has no key before it, so its chord starts at the key itself.
            return Chord(*this, i > 0 ? i - 1 : i, i + 1);
        }
        return KFCurveAutoDerivativeRight(*this, i, a);
    }
    if (mode == KFCurveKeyAttr::TangeantTCB) {
        return TcbRight(*this, i, attribute.FloatWord(0), attribute.FloatWord(1),
                        attribute.FloatWord(2));
    }
    if (KFCurveKeyAttr::IsUserTangent(mode)) return attribute.FloatWord(0);
    return 0.0f;
}

// Slope with which the curve arrives at key i. The segment before belongs to key i - 1, so that
// key's interpolation comes first and its word 1 holds the stored value. Key i's own tangent mode
// then tells how to read it, if key i is cubic.
float KFCurve::LeftDerivative(int i) const {
    if (i <= 0) return keyCount_ > 1 ? RightDerivative(0) : 0.0f;
    const bool isLast = i == keyCount_ - 1;
    const KFCurveKeyAttr& previous = Attr(i - 1);
    const KFCurveKeyAttr& own = Attr(i);
    switch (previous.Interpolation()) {
        case KFCurveKeyAttr::Linear:
            return Chord(*this, i - 1, i);
        case KFCurveKeyAttr::Cubic:
            break;
        default:
            return 0.0f;
    }
    // The chord through both neighbours of key i (key i itself at the end).
    auto neighbourChord = [&] { return Chord(*this, isLast ? i : i + 1, i - 1); };
    if (own.Interpolation() == KFCurveKeyAttr::Cubic) {
        const std::uint32_t mode = own.TangentMode();
        if (KFCurveKeyAttr::IsAutoTangent(mode)) {
            bool leftFlat;
            bool rightFlat;
            IsFlatAt(i, leftFlat, rightFlat);
            if (keyCount_ < 2 || leftFlat) return 0.0f;
            float a;
            // A TCB key fills its words with tension, continuity and bias, so its word 1 is no
            // left parameter and one has to be made up from key i.
            if (previous.IsTcb()) {
                if ((own.flags & KFCurveKeyAttr::GenericBreak) != 0) {
                    // A left parameter of 100 yields exactly the incoming chord, which suits a key
                    // whose two sides are independent.
                    a = 100.0f;
                } else {
                    // The left form at -a equals the right form at a, so negating the own
                    // parameter keeps the key smooth: slopes 1 and 3 with a = 50 give 2.5 on both
                    // sides.
                    a = isLast ? 0.0f : -own.FloatWord(0);
                }
            } else {
                a = previous.FloatWord(1);
            }
            if (HasClampProgressive(own.flags)) return KFCurveClampProgressive(*this, i);
            if ((own.flags & KFCurveKeyAttr::GenericTimeIndependent) != 0 &&
                std::fabs(a) < kTimeIndependenceThreshold) {
                return neighbourChord();
            }
            return KFCurveAutoDerivativeLeft(*this, i, a);
        }
        if (mode == KFCurveKeyAttr::TangeantTCB) {
            // The last key has no right side to borrow: it keeps the left
            // formula even when TCB keys use their right derivative.
            if (KFCurveTcbLeftEqualsRight && !isLast) return RightDerivative(i);
            return TcbLeft(*this, i, own.FloatWord(0), own.FloatWord(1), own.FloatWord(2));
        }
        if (mode == KFCurveKeyAttr::TangeantUser) {
            // An unbroken user key after a TCB key reuses its own right slope, which keeps both
            // sides equal.
            if (!previous.IsTcb()) return previous.FloatWord(1);
            return isLast ? 0.0f : own.FloatWord(0);
        }
        // A broken user key cannot borrow its right slope. After a TCB key, the parameters of that
        // previous key are applied to the chords around key i instead.
        if (mode == (KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak)) {
            if (!previous.IsTcb()) return previous.FloatWord(1);
            return TcbLeft(*this, i, previous.FloatWord(0), previous.FloatWord(1),
                           previous.FloatWord(2));
        }
        return 0.0f;
    }
    // A linear or constant key brings no tangent mode of its own to the incoming cubic segment, so
    // the mode and flags of the previous key decide. Clamped flattening is not tested on this
    // path.
    if (own.Interpolation() == KFCurveKeyAttr::Linear ||
        own.Interpolation() == KFCurveKeyAttr::Constant) {
        const std::uint32_t mode = previous.TangentMode();
        if (KFCurveKeyAttr::IsAutoTangent(mode)) {
            const float a = previous.FloatWord(1);
            if (HasClampProgressive(previous.flags)) return KFCurveClampProgressive(*this, i);
            if ((previous.flags & KFCurveKeyAttr::GenericTimeIndependent) != 0 &&
                std::fabs(a) < kTimeIndependenceThreshold) {
                return neighbourChord();
            }
            return KFCurveAutoDerivativeLeft(*this, i, a);
        }
        if (KFCurveKeyAttr::IsUserTangent(mode)) return previous.FloatWord(1);
        // After a TCB key, the curve runs into a linear key along the line that follows it. At the
        // last key there is no such line and the slope is 0.
        if (mode == KFCurveKeyAttr::TangeantTCB && own.Interpolation() == KFCurveKeyAttr::Linear) {
            return isLast ? 0.0f : RightDerivative(i);
        }
    }
    return 0.0f;
}

// Slope in value per second at a time. Extrapolation is not applied: times outside the keys give
// 0. On a key the left slope is returned, and RightDerivativeAt gives the other side.
float KFCurve::DerivativeAt(FbxTimeValue time, int* cache) const {
    if (keyCount_ < 2) return 0.0f;
    const double x = FindKey(time, cache);
    const int i = static_cast<int>(std::floor(x));
    const int j = static_cast<int>(std::ceil(x));
    if (i < 0 || j > keyCount_ - 1) return 0.0f;
    if (i == j) return LeftDerivative(i);
    const KFCurveKeyAttr& attribute = Attr(i);
    switch (attribute.Interpolation()) {
        case KFCurveKeyAttr::Constant:
            return 0.0f;
        case KFCurveKeyAttr::Linear:
            return Chord(*this, i, j);
        case KFCurveKeyAttr::Cubic:
            break;
        default:
            return 0.0f;
    }
    const double u = x - i;
    const double dt = SecondsBetween(KeyAt(j).time, KeyAt(i).time);
    if (!(dt > 0.0)) return 0.0f;
    const float p0 = KeyAt(i).value;
    const float p3 = KeyAt(j).value;
    if ((attribute.flags & KFCurveKeyAttr::WeightedMask) == 0) {
        const float p1 = static_cast<float>(p0 + RightDerivative(i) * dt / 3.0);
        const float p2 = static_cast<float>(p3 - LeftDerivative(j) * dt / 3.0);
        // The slope of a cubic Bezier is three times the quadratic Bezier of its control
        // differences. Dividing by dt turns it from per segment into per second: values 0 to 3 in
        // a straight line over 2 seconds give 3 * 1 / 2 = 1.5.
        const float b2 = Bezier2(static_cast<float>(static_cast<double>(p1) - p0),
                                 static_cast<float>(static_cast<double>(p2) - p1),
                                 static_cast<float>(static_cast<double>(p3) - p2), u);
        return static_cast<float>(3.0 * b2 / dt);
    }
    // The tangent records supply the same derivatives and weights that EvaluateIndexed uses, so
    // the slope belongs to the curve that is drawn.
    const KFCurveTangentInfo right = RightTangentInfo(i);
    const KFCurveTangentInfo left = LeftTangentInfo(j);
    const float w1 = right.weight;
    const float w2 = left.weight;
    const double s = SecantSolve(u, w1, w2);
    const float p1 = static_cast<float>(p0 + right.derivative * dt * w1);
    const float p2 = static_cast<float>(p3 - left.derivative * dt * w2);
    // The second level of de Casteljau's construction, for value and time.
    const float va = Lerp(p0, p1, s);
    const float vb = Lerp(p1, p2, s);
    const float vc = Lerp(p2, p3, s);
    const float v0 = Lerp(va, vb, s);
    const float v1 = Lerp(vb, vc, s);
    const float x1 = w1;
    const float x2 = static_cast<float>(1.0 - w2);
    const float ta = Lerp(0.0f, x1, s);
    const float tb = Lerp(x1, x2, s);
    const float tc = Lerp(x2, 1.0f, s);
    const float t0 = Lerp(ta, tb, s);
    const float t1 = Lerp(tb, tc, s);
    // Both differences are a third of the derivative by s, so their quotient is the slope against
    // time scaled to 0..1 and the factor 3 cancels. dt then converts it to seconds.
    return static_cast<float>((static_cast<double>(v1) - v0) /
                              (static_cast<double>(t1) - t0) / dt);
}

// Differs from DerivativeAt just on a key, where it returns the slope leaving the key. Between
// keys it hands over, and the second search starts from the position the first one left in the
// cache.
float KFCurve::RightDerivativeAt(FbxTimeValue time, int* cache) const {
    if (keyCount_ < 2) return 0.0f;
    const double x = FindKey(time, cache);
    const int i = static_cast<int>(std::floor(x));
    const int j = static_cast<int>(std::ceil(x));
    if (j > keyCount_ - 1) return 0.0f;
    if (i == j) return RightDerivative(j);
    if (i >= 0) return DerivativeAt(time, cache);
    return 0.0f;
}

// ---------------------------------------------------------------------------
// Weights and velocities

float KFCurve::RightWeight(int i) const {
    // A key's data describes the segment after it: the first half of word 2 is its own right
    // weight, the second half the left weight of the next key. Word 3 holds the two velocities in
    // the same layout.
    return IsRightWeighted(i) ? KFCurveKeyAttr::DecodeFixed(Attr(i).Half(2, 0)) : kDefaultWeight;
}

// Takes the index of the key whose left side is wanted and reads the weight from the key before
// it.
float KFCurve::NextLeftWeight(int i) const {
    return IsNextLeftWeighted(i) ? KFCurveKeyAttr::DecodeFixed(Attr(i - 1).Half(2, 1))
                                 : kDefaultWeight;
}

float KFCurve::RightVelocity(int i) const {
    return IsRightVelocity(i) ? KFCurveKeyAttr::DecodeFixed(Attr(i).Half(3, 0)) : 0.0f;
}

float KFCurve::NextLeftVelocity(int i) const {
    return IsNextLeftVelocity(i) ? KFCurveKeyAttr::DecodeFixed(Attr(i - 1).Half(3, 1)) : 0.0f;
}

// The mode test matters because a TCB key uses word 2 for its bias, which must not be decoded as
// weights. The last key has no segment after it and so no right weight.
bool KFCurve::IsRightWeighted(int i) const {
    const KFCurveKeyAttr& a = Attr(i);
    return i < keyCount_ - 1 && a.IsCubic() && (a.flags & KFCurveKeyAttr::kWeightableModes) != 0 &&
           (a.flags & KFCurveKeyAttr::WeightedRight) != 0;
}

// The flag sits on the previous key, with the segment it describes, so key 0 has no left weight.
bool KFCurve::IsNextLeftWeighted(int i) const {
    return i > 0 && (Attr(i - 1).flags & KFCurveKeyAttr::WeightedNextLeft) != 0;
}

bool KFCurve::IsRightVelocity(int i) const {
    const KFCurveKeyAttr& a = Attr(i);
    return i < keyCount_ - 1 && a.IsCubic() && (a.flags & KFCurveKeyAttr::kWeightableModes) != 0 &&
           (a.flags & KFCurveKeyAttr::VelocityRight) != 0;
}

bool KFCurve::IsNextLeftVelocity(int i) const {
    return i > 0 && (Attr(i - 1).flags & KFCurveKeyAttr::VelocityNextLeft) != 0;
}

// ---------------------------------------------------------------------------
// Automatic tangents

void KFCurve::IsFlatAt(int i, bool& leftFlat, bool& rightFlat) const {
    leftFlat = false;
    rightFlat = false;
    const std::uint32_t flags = Attr(i).flags;
    // Flattening applies to auto keys with the clamp flag. It gives such a key a level tangent
    // beside a neighbour of the same value, so the curve does not swell between the two.
    if ((flags & KFCurveKeyAttr::TangeantAuto) == 0 || (flags & KFCurveKeyAttr::GenericClamp) == 0) {
        return;
    }
    const bool broken = (flags & KFCurveKeyAttr::GenericBreak) != 0;
    const double v = KeyAt(i).value;
    const bool previousCubic = i > 0 && Attr(i - 1).IsCubic();
    // The previous key is tested first, and a match settles the result. In an unbroken key with
    // values 5, 5.00005 and 8 around it, both sides go flat although the next value differs by
    // nearly 3.
    if (previousCubic && std::fabs(v - KeyAt(i - 1).value) <= kFlatTolerance) {
        leftFlat = true;
        if (!broken) rightFlat = true;
        return;
    }
    if (i < keyCount_ - 1 && std::fabs(v - KeyAt(i + 1).value) <= kFlatTolerance) {
        rightFlat = true;
        // The left side goes flat as well just when the segment before is cubic, since otherwise
        // it has no tangent to flatten.
        if (!broken && previousCubic) leftFlat = true;
    }
}

// Supplies the two chords that the auto formulas blend. An end key has one chord and gets it on
// both sides, so parameters within +-500 leave it unchanged there; a curve with fewer than two
// keys gives zeros.
void KFCurveAutoSlopes(const KFCurve& curve, int i, float& left, float& right) {
    left = 0.0f;
    right = 0.0f;
    const int count = curve.KeyCount();
    if (count < 2) return;
    // Both chords are divided in single precision.
    auto chord = [&](int a, int b) {
        const float dv = curve.KeyValue(b) - curve.KeyValue(a);
        const auto dt = static_cast<float>(SecondsBetween(curve.KeyTime(b), curve.KeyTime(a)));
        return dt != 0.0f ? dv / dt : 0.0f;
    };
    if (i > 0) left = chord(i - 1, i);
    if (i < count - 1) right = chord(i, i + 1);
    if (i == 0) left = right;
    if (i == count - 1) right = left;
}

namespace {

// ((100 - p) low + (100 + p) high) / 200: exactly `high` at p = 100 and
// `low` at -100; beyond +-500 it overshoots by e^2 times the signed amount.
double AutoBlend(double p, double low, double high, double overshoot) {
    // Returning the slope itself here keeps it free of the rounding that the general formula would
    // add.
    if (std::fabs(p - 100.0) < kAutoTolerance) return high;
    if (std::fabs(p + 100.0) < kAutoTolerance) return low;
    // Slopes 1 and 3 at p = 50 give (0.5 + 4.5) / 2 = 2.5.
    double m = ((100.0 - p) / 100.0 * low + (100.0 + p) / 100.0 * high) / 2.0;
    if (p > 500.0) {
        // The overshoot is 0 at 500, so the curve of slopes has no jump there, and it reaches its
        // full amount at p = 1000.
        const double e = (p - 500.0) / 500.0;
        m += e * e * overshoot;
    } else if (p < -500.0) {
        const double e = (p + 500.0) / 500.0;
        m -= e * e * overshoot;
    }
    return m;
}

}  // namespace

double KFCurveAutoBlend::Right(double p, double before, double after) {
    return AutoBlend(p, before, after, after < before ? -1000.0 : 1000.0);
}

double KFCurveAutoBlend::Left(double p, double before, double after) {
    // Equal slopes take the opposite sign to Right, which keeps Left at -p equal to Right at p
    // past the limits. With both slopes 2, Right(1000) is 2 + 1000 and Left(-1000) is 2 - (-1000),
    // both 1002.
    return AutoBlend(p, after, before, before > after ? 1000.0 : -1000.0);
}

float KFCurveAutoDerivativeLeft(const KFCurve& curve, int i, float parameter) {
    if (curve.KeyCount() == 0) return 0.0f;
    float L;
    float R;
    KFCurveAutoSlopes(curve, i, L, R);
    return static_cast<float>(KFCurveAutoBlend::Left(parameter, L, R));
}

float KFCurveAutoDerivativeRight(const KFCurve& curve, int i, float parameter) {
    if (curve.KeyCount() == 0) return 0.0f;
    float L;
    float R;
    KFCurveAutoSlopes(curve, i, L, R);
    const double a = parameter;
    // The same blend as KFCurveAutoBlend::Right, worked out here without the snapping to a slope
    // for parameters close to +-100.
    double m = ((100.0 - a) / 100.0 * L + (a + 100.0) / 100.0 * R) * 0.5;
    const double s =
        (R > L || (std::fabs(static_cast<double>(L) - R) < kAutoTolerance && R >= L)) ? 1000.0
                                                                                     : -1000.0;
    if (a > 500.0) {
        const double q = (a - 500.0) / 500.0;
        m += q * q * s;
    } else if (a < -500.0) {
        const double q = (a + 500.0) / 500.0;
        m += q * q * -s;
    }
    return static_cast<float>(m);
}

// Takes the chord between both neighbours and limits it to three times the smaller adjacent chord,
// which keeps the curve from overshooting the keys. Values 0, 1 and 10 one second apart give l =
// 3, r = 27 and m = 5, so the slope is 3.
float KFCurveClampProgressive(const KFCurve& curve, int i) {
    if (i <= 0 || i >= curve.KeyCount() - 1) return 0.0f;
    const double vp = curve.KeyValue(i - 1);
    const double v = curve.KeyValue(i);
    const double vn = curve.KeyValue(i + 1);
    // The divisions below need strictly rising times. End keys, which lack a neighbour, have
    // already returned 0.
    if (!(curve.KeyTime(i - 1) < curve.KeyTime(i) && curve.KeyTime(i) < curve.KeyTime(i + 1))) {
        return 0.0f;
    }
    const double l = 3.0 * (v - vp) / SecondsBetween(curve.KeyTime(i), curve.KeyTime(i - 1));
    const double r = 3.0 * (vn - v) / SecondsBetween(curve.KeyTime(i + 1), curve.KeyTime(i));
    const double m = (vn - vp) / SecondsBetween(curve.KeyTime(i + 1), curve.KeyTime(i - 1));
    // Differing signs mean the key is a peak or a valley, where a level tangent keeps the curve
    // within the key's value.
    if ((l < 0.0) != (r < 0.0) || (r < 0.0) != (m < 0.0)) return 0.0f;
    if (r >= 0.0) return static_cast<float>(std::min({m, r, l}));
    return static_cast<float>(std::max({m, r, l}));
}

// Gives the parameter for which KFCurveAutoDerivativeLeft returns the given derivative; where the
// two chords nearly agree, 0 can stand for many such parameters.
float KFCurveAutoParameterLeft(const KFCurve& curve, int i, float derivative) {
    if (curve.KeyCount() == 0) return 0.0f;
    float L;
    float R;
    KFCurveAutoSlopes(curve, i, L, R);
    return AutoParameterFromSlopes(L, R, derivative, true);
}

float KFCurveAutoParameterRight(const KFCurve& curve, int i, float derivative) {
    if (curve.KeyCount() == 0) return 0.0f;
    float L;
    float R;
    KFCurveAutoSlopes(curve, i, L, R);
    return AutoParameterFromSlopes(L, R, derivative, false);
}

// left and right go in as derivatives and come out as auto parameters. Without keys both become 0.
void KFCurveAutoParameters(const KFCurve& curve, int i, float& left, float& right) {
    if (curve.KeyCount() == 0) {
        left = 0.0f;
        right = 0.0f;
        return;
    }
    float L;
    float R;
    KFCurveAutoSlopes(curve, i, L, R);
    KFCurveAutoParametersFromSlopes(L, R, left, right);
}

void KFCurveAutoParametersFromSlopes(float chordLeft, float chordRight, float& left,
                                     float& right) {
    left = AutoParameterFromSlopes(chordLeft, chordRight, left, true);
    right = AutoParameterFromSlopes(chordLeft, chordRight, right, false);
}

// Works back from the slopes on both sides of a key to TCB parameters. tension is both input and
// output: where the two chords differ, three unknowns face two slopes, so the given tension is
// kept and continuity and bias are solved from it.
void KFCurveTcbFromDerivatives(const KFCurve& curve, int i, float& tension, float incoming,
                               float outgoing, float& continuity, float& bias) {
    const int count = curve.KeyCount();
    double D = incoming;
    double S = outgoing;
    double d = 0.0;
    double e = 0.0;
    if (i > 0) d = Chord(curve, i - 1, i);
    if (i < count - 1) e = Chord(curve, i, i + 1);
    if (i == 0) {
        d = 0.0;
        // TcbRight takes the whole chord at the first key, twice what the inner formula gives with
        // no chord before it. Halving the slope lets the inner equations below serve here too.
        S = S / 2.0;
        D = 0.0;
    }
    if (i == count - 1) {
        e = 0.0;
        // The same halving for the last key, where TcbLeft takes the whole chord.
        D = D / 2.0;
        S = 0.0;
    }
    constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
    double T = tension;
    double C;
    double B;
    if (std::fabs(e - d) < kEpsilon) {
        if (std::fabs(S - D) < kEpsilon) {
            T = 0.0;
            C = 0.0;
            B = 0.0;
        } else {
            C = (D + S) / (S - D);
            B = 1.0;
            const double g = (e + d) * (1.0 - C);
            T = (g - D) / g;
        }
    } else {
        // 1 - T is a divisor below, so a tension close to 1 is replaced by 0.
        if (std::fabs(1.0 - T) < 0.01) T = 0.0;
        // Adding the two TCB formulas cancels continuity and leaves the bias; the outgoing slope
        // then yields continuity. Chords 2 and 4 with slopes 3.5 in and 2.5 out at T = 0 give B =
        // 0, c = -1 and C = -1 / -2 = 0.5.
        B = ((D + S) / (1.0 - T) - (e + d)) / (d - e);
        const double c = 2.0 * S / (1.0 - T) - e - d - (d - e) * B;
        C = std::fabs(c) > kEpsilon ? c / ((e + d) * B + (d - e)) : c;
    }
    tension = static_cast<float>(T);
    continuity = static_cast<float>(C);
    bias = static_cast<float>(B);
}

// Auto parameter of the right side. An auto key reports its stored value; any other key with a
// segment after it reports the parameter that would reproduce its actual slope. With flatTest set,
// a side flattened by clamping is also worked back from its slope.
float KFCurve::RightAuto(int i, bool flatTest) const {
    const KFCurveKeyAttr& attribute = Attr(i);
    const bool autoKey = attribute.IsCubic() && KFCurveKeyAttr::IsAutoTangent(attribute.TangentMode());
    bool flattened = false;
    if (autoKey && flatTest) {
        bool leftFlat;
        IsFlatAt(i, leftFlat, flattened);
    }
    if (autoKey && !flattened) return attribute.FloatWord(0);
    if (i < keyCount_ - 1 || flattened) return KFCurveAutoParameterRight(*this, i, RightDerivative(i));
    return 0.0f;
}

float KFCurve::LeftAuto(int i, bool flatTest) const {
    const KFCurveKeyAttr& own = Attr(i);
    const bool autoKey = own.IsCubic() && KFCurveKeyAttr::IsAutoTangent(own.TangentMode());
    // Key 0 has no segment before it, so an auto key answers with its own right parameter.
    if (i == 0) return autoKey ? own.FloatWord(0) : 0.0f;
    const KFCurveKeyAttr& previous = Attr(i - 1);
    switch (previous.Interpolation()) {
        case KFCurveKeyAttr::Constant:
            return 0.0f;
        case KFCurveKeyAttr::Linear:
            // 100 is the parameter at which the left blend equals the incoming chord, which is the
            // slope of a linear segment.
            return 100.0f;
        default:
            break;
    }
    if (previous.IsCubic() && autoKey) {
        bool flattened = false;
        if (flatTest) {
            bool rightFlat;
            IsFlatAt(i, flattened, rightFlat);
        }
        if (!flattened) {
            // Follows LeftDerivative: the previous key's word 1 unless that key is TCB, then 100
            // for a broken key or the negated own parameter.
            if (!previous.IsTcb()) return previous.FloatWord(1);
            return (own.flags & KFCurveKeyAttr::GenericBreak) != 0 ? 100.0f : -own.FloatWord(0);
        }
    }
    return KFCurveAutoParameterLeft(*this, i, LeftDerivative(i));
}

// Asks whether both stored parameters are 0, leaving clamped flattening aside. Despite the name,
// the slope itself may be nonzero: a parameter of 0 gives the mean of the two chords.
bool KFCurve::IsFlatAuto(int i) const {
    const KFCurveKeyAttr& attribute = Attr(i);
    return attribute.IsCubic() && (attribute.flags & KFCurveKeyAttr::TangeantAuto) != 0 &&
           LeftAuto(i, false) == 0.0f && RightAuto(i, false) == 0.0f;
}

// Begins at key 1, so the first key does not count. The mode has to be exactly TangeantAuto,
// whereas IsFlatAuto accepts modes that merely contain that bit.
bool KFCurve::HasFlatAutoKey() const {
    for (int i = 1; i < keyCount_; ++i) {
        const KFCurveKeyAttr& attribute = Attr(i);
        if (attribute.IsCubic() && attribute.TangentMode() == KFCurveKeyAttr::TangeantAuto &&
            LeftAuto(i, false) == 0.0f && RightAuto(i, false) == 0.0f) {
            return true;
        }
    }
    return false;
}

// Collects the right side of key i in one record. The auto parameter is the stored one for auto
// keys, even where clamping flattens the slope, so it need not reproduce info.derivative.
KFCurveTangentInfo KFCurve::RightTangentInfo(int i) const {
    KFCurveTangentInfo info;
    info.derivative = RightDerivative(i);
    info.weight = RightWeight(i);
    info.weighted = IsRightWeighted(i);
    info.velocity = RightVelocity(i);
    info.velocityOn = IsRightVelocity(i);
    const KFCurveKeyAttr& attribute = Attr(i);
    if (attribute.IsCubic() && KFCurveKeyAttr::IsAutoTangent(attribute.TangentMode())) {
        info.autoParameter = attribute.FloatWord(0);
    } else if (i < keyCount_ - 1) {
        info.autoParameter = KFCurveAutoParameterRight(*this, i, info.derivative);
    } else {
        info.autoParameter = 0.0f;
    }
    return info;
}

// Weight and velocity come from the key before i, and the auto parameter is taken without the flat
// test, as on the right side.
KFCurveTangentInfo KFCurve::LeftTangentInfo(int i) const {
    KFCurveTangentInfo info;
    info.derivative = LeftDerivative(i);
    info.weight = NextLeftWeight(i);
    info.weighted = IsNextLeftWeighted(i);
    info.velocity = NextLeftVelocity(i);
    info.velocityOn = IsNextLeftVelocity(i);
    info.autoParameter = LeftAuto(i, false);
    return info;
}

// ---------------------------------------------------------------------------
// Queries over segments and keys

int KFCurve::SegmentExtremaTimes(int i, FbxTimeValue times[2]) const {
    // Returns how many level points lie strictly inside cubic segment i and stores their times in
    // rising order. The segment is taken with control points a third of the way along, whatever
    // its weights. Other segments give 0.
    if (i < 0 || i >= keyCount_ - 1 || !Attr(i).IsCubic()) return 0;
    const KFCurveKey& ki = KeyAt(i);
    const KFCurveKey& kj = KeyAt(i + 1);
    const auto dt = static_cast<float>(SecondsBetween(kj.time, ki.time));
    const double P0 = ki.value;
    const double P3 = kj.value;
    const double P1 = static_cast<float>(P0 + RightDerivative(i) * dt / 3.0);
    const double P2 = static_cast<float>(P3 - LeftDerivative(i + 1) * dt / 3.0);
    // A, B and C are the coefficients of the Bezier's derivative, A s^2 + B s + C, with s as the
    // fraction of the segment.
    const double A = 3.0 * P3 - 9.0 * P2 + 9.0 * P1 - 3.0 * P0;
    const double B = 6.0 * P2 - 12.0 * P1 + 6.0 * P0;
    const double C = 3.0 * P1 - 3.0 * P0;
    double roots[2];
    int found = 0;
    if (A == 0.0) {
        // The derivative is linear: one root unless it is constant.
        if (B != 0.0) roots[found++] = -C / B;
    } else {
        const double D = B * B - 4.0 * A * C;
        if (D > 0.0) {
            const double r1 = (-B + std::sqrt(D)) / (2.0 * A);
            const double r2 = (-B - std::sqrt(D)) / (2.0 * A);
            // Sorted because the sign of A decides which of the two roots is smaller.
            roots[found++] = std::min(r1, r2);
            roots[found++] = std::max(r1, r2);
        } else if (D == 0.0) {
            roots[found++] = -B / (2.0 * A);
        }
    }
    int kept = 0;
    for (int n = 0; n < found; ++n) {
        FbxTimeValue offset;
        offset.SetSeconds(roots[n] * dt);
        const FbxTimeValue time = ki.time + offset;
        // Roots outside the segment belong to the extended cubic and are dropped, as are level
        // points that fall on a key.
        if (time > ki.time && time < kj.time) times[kept++] = time;
    }
    return kept;
}

// The array needs room for two values; entries past the returned count are not written.
int KFCurve::SegmentExtremaValues(int i, float values[2]) {
    FbxTimeValue times[2];
    return SegmentExtrema(i, times, values);
}

int KFCurve::SegmentExtrema(int i, FbxTimeValue times[2], float values[2]) {
    const int count = SegmentExtremaTimes(i, times);
    // The values come from the normal evaluation, so they agree with the drawn curve at those
    // times, weights included.
    for (int n = 0; n < count; ++n) values[n] = Evaluate(times[n]);
    return count;
}

// Adds the indices of keys with values from low to high, both ends included, after clipping the
// index range to the existing keys. Earlier contents of out stay. On false an append failed and
// out may hold part of the result.
bool KFCurve::KeysInValueRange(int first, int last, float low, float high,
                               FbxDynArray<int>& out) const {
    for (int i = std::max(first, 0); i <= std::min(last, keyCount_ - 1); ++i) {
        const float v = KeyAt(i).value;
        if (v >= low && v <= high && !out.Append(i)) return false;
    }
    return true;
}

void KFCurve::AverageKeySpacing(FbxTimeValue& mean, FbxTimeValue& smallest,
                                FbxTimeValue& largest) const {
    // These starting values are also the answer for fewer than two keys: infinite mean and
    // smallest, zero largest.
    mean = FbxTimeValue(FbxTimeValue::kInfinite);
    smallest = FbxTimeValue(FbxTimeValue::kInfinite);
    largest = FbxTimeValue(0);
    if (keyCount_ < 2) return;
    FbxTimeValue sum(0);
    for (int i = 1; i < keyCount_; ++i) {
        const FbxTimeValue interval = KeyAt(i).time - KeyAt(i - 1).time;
        sum += interval;
        smallest = std::min(smallest, interval);
        largest = std::max(largest, interval);
    }
    // n keys have n - 1 intervals; the count is wrapped in a time value because DividedBy is given
    // one here.
    mean = sum.DividedBy(FbxTimeValue(keyCount_ - 1));
}

// Returns 0 when a key brings in another interpolation or a cubic key after the first is not auto,
// 2 when the keys are evenly spaced, and 1 otherwise, including for one key or none. Both outputs
// are set in each case.
int KFCurve::ClassifyKeySpacing(FbxTimeValue& firstTime, FbxTimeValue& firstInterval) const {
    firstTime = keyCount_ > 0 ? KeyAt(0).time : FbxTimeValue(0);
    firstInterval = keyCount_ > 1 ? KeyAt(1).time - KeyAt(0).time : FbxTimeValue(0);
    for (int i = 1; i < keyCount_; ++i) {
        const KFCurveKeyAttr& own = Attr(i);
        // Keeps the interpolation bits that the previous key does not have, so a key that merely
        // loses bits does not count as a change.
        const std::uint32_t gained = own.Interpolation() & ~Attr(i - 1).Interpolation();
        if (gained != 0) return 0;
        if (own.IsCubic() && !KFCurveKeyAttr::IsAutoTangent(own.TangentMode())) return 0;
    }
    if (keyCount_ <= 1) return 1;
    for (int i = 1; i < keyCount_; ++i) {
        const FbxTimeValue interval = KeyAt(i).time - KeyAt(i - 1).time;
        // Each interval is compared with the first and may differ by one tick, which allows for
        // rounded key times: 100, 101, 99 is even, 100, 102 is not.
        if (std::fabs(TickDifference(interval, firstInterval)) > 1.0) return 1;
    }
    return 2;
}

// A repeated copy shares a key with its neighbour and so adds keyCount_ - 1 keys. Four keys with
// one copy before and two after give 3 * 3 + 4 = 13. The 64-bit sum is clamped so that large
// counts cannot wrap.
int KFCurve::ExtendedKeyCount() const {
    const std::int64_t total = (static_cast<std::int64_t>(preCount_) + postCount_) *
                                   (static_cast<std::int64_t>(keyCount_) - 1) +
                               keyCount_;
    return static_cast<int>(std::clamp<std::int64_t>(total, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Translates an index over the keys and their repeated copies into a real key and a zone: 1
// before, 2 the keys themselves, 3 after, 4 beyond the last copy, and 0 for a negative index or no
// keys. With four keys, one copy before and two after, the zones start at 0, 3, 7 and 13.
void KFCurve::MapExtendedKeyIndex(int extendedIndex, int& keyIndex, int& zone) const {
    const std::int64_t e = extendedIndex;
    const std::int64_t count = keyCount_;
    const std::int64_t n = count - 1;
    const std::int64_t pre = static_cast<std::int64_t>(preCount_) * n;
    const std::int64_t post = static_cast<std::int64_t>(postCount_) * n;
    keyIndex = 0;
    if (count == 0 || e < 0) {
        zone = 0;
        return;
    }
    if (e < pre) {
        zone = 1;
        // With a single key n is 0 and the remainder below would divide by it. The constant mode
        // holds key 0.
        if (n == 0 || preMode_ == ExtrapolationConstant) return;
        const std::int64_t within = e % n;
        if (preMode_ == ExtrapolationRepetition) {
            keyIndex = static_cast<int>(within);
        } else if (preMode_ == ExtrapolationMirrorRepetition) {
            // The copy next to the keys runs backwards, then every other one.
            const std::int64_t distance = preCount_ - 1 - e / n;
            // With four keys and one mirrored copy, indices 0, 1 and 2 become keys 3, 2 and 1,
            // which lead into key 0 at the start of the next zone.
            keyIndex = static_cast<int>(distance % 2 == 0 ? n - within : within);
        }
        return;
    }
    if (e < pre + count) {
        zone = 2;
        keyIndex = static_cast<int>(e - pre);
        return;
    }
    if (e >= count + pre + post) {
        zone = 4;
        keyIndex = static_cast<int>(n);
        return;
    }
    zone = 3;
    keyIndex = static_cast<int>(n);
    if (n == 0 || postMode_ == ExtrapolationConstant) return;
    const std::int64_t r = e - pre - count;
    if (postMode_ == ExtrapolationRepetition) {
        // Equals (r + 1) % n, where r counts from the end of the keys. Four keys give 1, 2, 0, 1
        // and so on: the shared key between two copies is reported as key 0.
        keyIndex = static_cast<int>((e + count - pre - 1) % n);
    } else if (postMode_ == ExtrapolationMirrorRepetition) {
        const std::int64_t within = r % n;
        keyIndex = static_cast<int>((r / n) % 2 == 0 ? n - 1 - within : (within + 1) % n);
    }
}

// ---------------------------------------------------------------------------
// Extrapolation fields

void KFCurve::ReadExtrapolation(FbxFileCodec* codec) {
    // Reads the mode and repeat count for both sides through one table of pointers to the members.
    // A side whose field is absent keeps its settings.
    if (codec == nullptr) return;
    struct Side {
        const char* field;
        KFCurveExtrapolationMode* mode;
        std::int32_t* count;
    };
    const Side sides[] = {{"Pre-Extrapolation", &preMode_, &preCount_},
                          {"Post-Extrapolation", &postMode_, &postCount_}};
    for (const Side& side : sides) {
        if (!codec->BeginField(side.field)) continue;
        if (codec->BeginBlock()) {
            // A letter other than the four listed, such as the '0' passed along here, selects
            // ExtrapolationNone.
            switch (codec->ReadBoolField("Type", '0')) {
                case 'C': *side.mode = ExtrapolationConstant; break;
                case 'K': *side.mode = ExtrapolationKeepSlope; break;
                case 'M': *side.mode = ExtrapolationMirrorRepetition; break;
                case 'R': *side.mode = ExtrapolationRepetition; break;
                default: *side.mode = ExtrapolationNone; break;
            }
            // Listeners are told after the mode and again after the count, so during the first
            // call the count is still the old one.
            NotifyChange(KFCurveEventKeyData, -1);
            *side.count = codec->ReadIntField("Repetition", 0);
            NotifyChange(KFCurveEventKeyData, -1);
            codec->EndBlock();
        }
        // Each opened field has to be closed even if it holds no block, so that the codec can go
        // on to the next one.
        codec->EndField();
    }
}

}  // namespace rezida
