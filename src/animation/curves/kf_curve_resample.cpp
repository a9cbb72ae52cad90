// Operations on whole key curves above single-key editing: resampling at a
// fixed period, merging a resampled stretch back between a curve's own
// keys, converting every key to one interpolation and tangent mode,
// comparing curves and counting key kinds.
#include <cmath>
#include <memory>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"
#include "foundation/containers/result.h"

namespace rezida {

using kfcurve_math::SecondsBetween;

namespace {

// One third as a float, passed for both tangent weights of each key written through SetKeyAll or
// SetAll here.
constexpr float kThirdWeight = 0.33333334f;
// An absolute bound, not scaled to the values that Near compares. Neighbouring floats just above 1
// lie 2^-23 apart, so at that size only equal floats pass.
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

// State shared by both collectors and read through MixedKindsFlag. CollectBits writes 0 for a
// curve without keys and 1 when kinds differ; otherwise the earlier value stays, so 5 stands until
// one of those two happens.
int g_mixedKinds = 5;

// Lets unique_ptr hand curves back through KFCurve::Delete, so the early returns below need no
// cleanup of their own.
struct CurveDeleter {
    void operator()(KFCurve* curve) const { KFCurve::Delete(curve); }
};
using OwnedCurve = std::unique_ptr<KFCurve, CurveDeleter>;

// The source itself, or a copy of it when the destination is the source:
// the destination is emptied before the source is read.
const KFCurve* Readable(const KFCurve& source, const KFCurve& destination, OwnedCurve& copy) {
    if (&source != &destination) return &source;
    // The clone runs between the two infinite times so that no key is cut off. The caller's `copy`
    // owns it and has to outlive the returned pointer.
    copy.reset(
        source.Clone(FbxTimeValue(KFCurve::kMinusInfinite), FbxTimeValue(KFCurve::kPlusInfinite)));
    // Null when the clone could not be made; callers test for that before they clear the
    // destination, which then keeps its keys.
    return copy.get();
}

bool IsUserMode(std::uint32_t flags) {
    return KFCurveKeyAttr::IsUserTangent(flags & KFCurveKeyAttr::TangentModeMask);
}

bool IsCubicUser(std::uint32_t flags) {
    return (flags & KFCurveKeyAttr::InterpolationMask) == KFCurveKeyAttr::Cubic &&
           IsUserMode(flags);
}

// The samples of [start, stop] at the period: their count, plus one at the
// stop when asked and the period does not land on it. False when nothing is
// to be sampled or the samples would pass the bound.
bool SampleCount(FbxTimeValue start, FbxTimeValue stop, FbxTimeValue period, bool addFinal,
                 int& count, int& extra) {
    if (!(start < stop)) return false;
    const std::int64_t samples = KFCurve::SamplesWithin(start, stop, period);
    // The -1 also covers a period of zero or less, so the remainder taken below does not divide by
    // zero.
    if (samples < 0) return false;
    const auto span =
        static_cast<std::uint64_t>(stop.Ticks()) - static_cast<std::uint64_t>(start.Ticks());
    // With start 0, stop 10 and period 4 the samples are 0, 4 and 8; 10 % 4 leaves 2, so addFinal
    // adds one at 10. With stop 8 nothing is left over, because the third sample already stands on
    // the stop.
    extra = addFinal && span % static_cast<std::uint64_t>(period.Ticks()) > 0 ? 1 : 0;
    // Tested again with the extra sample: exactly kMaxSamples regular ones pass SamplesWithin but
    // leave no room for one more.
    if (samples + extra > KFCurve::kMaxSamples) return false;
    count = static_cast<int>(samples);
    return true;
}

FbxTimeValue SampleTime(FbxTimeValue start, FbxTimeValue period, int i) {
    return FbxTimeValue(start.Ticks() + period.Ticks() * static_cast<std::int64_t>(i));
}

bool Near(double a, double b) { return std::fabs(a - b) <= kEpsilon; }

}  // namespace

// ---------------------------------------------------------------------------
// Resampling

std::int64_t KFCurve::SamplesWithin(FbxTimeValue start, FbxTimeValue stop, FbxTimeValue period) {
    // Start equal to stop is accepted here, unlike in SampleCount, and counts as one sample.
    if (stop < start || period.Ticks() <= 0) return -1;
    // In unsigned ticks: the span between the two infinite times fits there.
    const auto span =
        static_cast<std::uint64_t>(stop.Ticks()) - static_cast<std::uint64_t>(start.Ticks());
    const std::uint64_t samples = span / static_cast<std::uint64_t>(period.Ticks()) + 1;
    // Compared while still unsigned, so a huge count cannot turn negative in the conversion and
    // slip under the bound.
    return samples > static_cast<std::uint64_t>(kMaxSamples) ? -1
                                                             : static_cast<std::int64_t>(samples);
}

namespace {

// Clears the destination and gives it one key per sample time of
// [start, stop] (see SampleCount) in one batch; `setKey` (index, time,
// source) writes each.
template <typename SetKey>
void SampleInto(const KFCurve& source, KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                FbxTimeValue period, bool addFinal, SetKey setKey) {
    int count = 0;
    int extra = 0;
    // A rejected range returns before anything is cleared, so the destination keeps its keys.
    if (!SampleCount(start, stop, period, addFinal, count, extra)) return;
    OwnedCurve copy;
    const KFCurve* readable = Readable(source, destination, copy);
    if (readable == nullptr) return;
    destination.ClearKeys();
    (void)destination.ReserveKeysUnlessLocked(count + extra, false);
    destination.ModifyBegin();
    for (int i = 0; i < count + extra; ++i) {
        // Indices below count lie on the period grid; the one possible index after them is the
        // extra sample, placed on the stop itself.
        setKey(i, i < count ? SampleTime(start, period, i) : stop, *readable);
    }
    destination.ModifyEnd();
}

}  // namespace

void KFCurve::Resample(KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                       FbxTimeValue period, std::uint32_t interpolation, std::uint32_t tangentMode,
                       bool addFinal) const {
    int cache = 0;
    // The callback reads `source` and not this curve: when the curve is its own destination it has
    // already been emptied, and `source` is the copy. One cache is carried through all samples,
    // whose times only rise.
    SampleInto(*this, destination, start, stop, period, addFinal,
               [&](int i, FbxTimeValue t, const KFCurve& source) {
                   destination.SetKeyAll(i, t, source.Evaluate(t, &cache), interpolation,
                                         tangentMode, 0.0f, 0.0f, 0, kThirdWeight, kThirdWeight,
                                         0.0f, 0.0f);
               });
}

// Each sample takes its interpolation and tangent mode from the source key that opens the segment
// it falls in. Slopes are carried over only for cubic user tangents; for the other kinds they are
// passed as 0.
void KFCurve::ResampleKeepingTangents(KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                                      FbxTimeValue period, bool addFinal) const {
    int cache = 0;
    int findCache = 0;
    SampleInto(*this, destination, start, stop, period, addFinal,
               [&](int i, FbxTimeValue t, const KFCurve& source) {
                   // These defaults, cubic with automatic tangents, stay in force for samples that
                   // lie outside the source's keys.
                   std::uint32_t interpolation = KFCurveKeyAttr::Cubic;
                   std::uint32_t tangent = KFCurveKeyAttr::TangeantAuto;
                   float right = 0.0f;
                   float left = 0.0f;
                   bool user = false;
                   const double x = source.FindKey(t, &findCache);
                   if (x >= 0.0 && x <= source.KeyCount() - 1) {
                       // FindKey answers with a fractional index: 2.5 lies between keys 2 and 3,
                       // and floor picks key 2, whose flags govern that segment.
                       const std::uint32_t flags = source.KeyFlags(static_cast<int>(std::floor(x)));
                       interpolation = flags & KFCurveKeyAttr::InterpolationMask;
                       if (interpolation != KFCurveKeyAttr::Cubic) {
                           tangent = flags & KFCurveKeyAttr::TangentModeMask;
                       } else if ((flags & KFCurveKeyAttr::TangentModeMask) ==
                                  KFCurveKeyAttr::TangeantTCB) {
                           // Tension, continuity and bias do not survive resampling.
                           tangent = KFCurveKeyAttr::TangeantAuto |
                                     (flags & KFCurveKeyAttr::ContinuityMask);
                       } else {
                           tangent = flags & KFCurveKeyAttr::TangentBitsMask;
                           user = IsUserMode(flags);
                       }
                   }
                   if (user) {
                       // Both sides are read separately, since the slopes can differ where a
                       // sample lands on a key with broken tangents.
                       right = source.RightDerivativeAt(t);
                       left = source.DerivativeAt(t);
                   }
                   destination.SetKeyAll(i, t, source.Evaluate(t, &cache), interpolation, tangent,
                                         right, left, 0, kThirdWeight, kThirdWeight, 0.0f, 0.0f);
                   if (user) {
                       // Set side by side once SetKeyAll has put key i in place, because these two
                       // calls work on an existing key.
                       destination.SetRightDerivative(i, right);
                       destination.SetLeftDerivative(i, left);
                   }
               });
}

// The result is three runs of keys: this curve's keys before the resampled range, all resampled
// keys, then this curve's keys after the range. The slopes at the two joints are mended last, when
// the final indices are known.
void KFCurve::MergeResampledRange(const KFCurve& resampled, KFCurve& destination) const {
    // The destination is emptied first: read sources that are it from copies.
    OwnedCurve copyA;
    OwnedCurve copyB;
    const KFCurve* a = Readable(*this, destination, copyA);
    const KFCurve* b = Readable(resampled, destination, copyB);
    if (a == nullptr || b == nullptr) return;
    if (a->KeyCount() == 0) {
        if (b->KeyCount() > 0) destination.CopyFrom(*b, true);
        return;
    }
    if (b->KeyCount() == 0) {
        destination.CopyFrom(*a, true);
        return;
    }
    const FbxTimeValue bFirst = b->KeyTime(0);
    const FbxTimeValue bLast = b->KeyTime(b->KeyCount() - 1);
    // The resampled keys reach over both ends of a, so no key of a would remain and a plain copy
    // is enough.
    if (!(bFirst > a->KeyTime(0)) && !(bLast < a->KeyTime(a->KeyCount() - 1))) {
        destination.CopyFrom(*b, true);
        return;
    }
    // a's keys before b's range, and the last one inside or before it.
    const int n = std::max(0, static_cast<int>(std::ceil(a->FindKey(bFirst))));
    const int g = std::max(-1, static_cast<int>(std::floor(a->FindKey(bLast))));
    destination.ClearKeys();
    (void)destination.ReserveKeysUnlessLocked(a->KeyCount() + b->KeyCount() + n - g - 1, false);
    destination.ModifyBegin();
    int index = 0;
    for (int j = 0; j < n && j < a->KeyCount(); ++j) (void)destination.SetKeyFrom(index++, *a, j);
    for (int j = 0; j < b->KeyCount(); ++j) (void)destination.SetKeyFrom(index++, *b, j);
    // The joint to a's remaining keys, kept because index moves on in the next loop.
    const int lastFromB = index - 1;
    for (int j = g + 1; j < a->KeyCount(); ++j) (void)destination.SetKeyFrom(index++, *a, j);

    // User tangents of a around the joints keep their slopes.
    if (n >= 1 && n < a->KeyCount() && IsCubicUser(a->KeyFlags(n - 1))) {
        destination.SetDataWord(n - 1, 1, a->RightDerivativeAt(bFirst));
    }
    // Here b's last key opens a segment that a's key g used to open, so it has to become a user
    // key to hold explicit slopes. The break bit lets its outgoing side differ from its incoming
    // one.
    if (g >= 0 && g < a->KeyCount() - 1 && IsCubicUser(a->KeyFlags(g))) {
        destination.ReplaceFlagBits(
            lastFromB, KFCurveKeyAttr::InterpolationMask | KFCurveKeyAttr::TangentModeMask,
            KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak);
        destination.SetDataWord(lastFromB, 0, a->DerivativeAt(bLast));
        // The segment still ends at a's key g + 1, so the end slope stored with key g remains
        // valid and is copied unchanged.
        destination.SetDataWord(lastFromB, 1, a->Attr(g).FloatWord(1));
    }
    destination.ModifyEnd();
}

// Starts from a copy of the source and then goes through the keys one segment at a time. Each
// segment is sampled, copied, or rebuilt as a user key with the source's slopes, whichever the
// wanted mode allows. A source that is its own destination is returned unconverted, as the loop
// reads the source while it writes.
KFCurve& KFCurve::ConvertKeys(const KFCurve& source, KFCurve& destination,
                              std::uint32_t interpolation, std::uint32_t tangentMode,
                              FbxTimeValue step) {
    if (&source == &destination) return destination;
    destination.CopyFrom(source, true);
    const std::uint32_t wantedTangent = tangentMode & KFCurveKeyAttr::TangentModeMask;
    const bool cubic = interpolation == KFCurveKeyAttr::Cubic;

    // Keys standing for the source's shape, `step` apart over [from, to).
    const auto sample = [&](FbxTimeValue from, FbxTimeValue to, bool once) {
        std::uint32_t tangent = tangentMode & KFCurveKeyAttr::TangentBitsMask;
        if (cubic && (tangentMode & KFCurveKeyAttr::TangeantAuto) != 0) {
            tangent |= KFCurveKeyAttr::GenericTimeIndependent;
        }
        // The first sample is made before any test, so each segment gets a key at its start. From
        // 0 to 10 with step 4 the keys stand at 0, 4 and 8; the key at 10 belongs to the next
        // segment.
        FbxTimeValue t = from;
        do {
            KFCurveKeyRecord record;
            record.time = t;
            record.value = source.Evaluate(t);
            KFCurveKeyAttr attribute;
            attribute.flags = interpolation | tangent;
            attribute.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
            attribute.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
            record.flags = attribute.flags;
            for (int w = 0; w < 4; ++w) record.words[w] = attribute.words[w];
            (void)destination.AddKey(t, record);
            // Without a forward step a segment gets its first sample only.
            if (once || step.Ticks() <= 0) break;
            t = t + step;
        } while (t < to);
    };

    // Whether key i's segment is sampled, rather than kept or given user
    // slopes.
    const auto sampled = [&](int i) {
        const std::uint32_t flags = source.KeyFlags(i);
        if ((flags & KFCurveKeyAttr::InterpolationMask) != interpolation) return true;
        const std::uint32_t mode = flags & KFCurveKeyAttr::TangentModeMask;
        // With the interpolation already right, tangent modes matter for cubic keys only, and an
        // equal mode needs no change.
        if (!cubic || mode == wantedTangent) return false;
        const bool isAuto = KFCurveKeyAttr::IsAutoTangent(mode);
        // Automatic tangents can be written down as user slopes without changing the curve's
        // shape, so no samples are needed.
        const bool toUser = wantedTangent == KFCurveKeyAttr::TangeantUser && isAuto;
        // Broken user tangents can also take over plain user ones. The other way round is sampled,
        // since one joined slope cannot stand for two different ones.
        const bool toUserBreak =
            wantedTangent == (KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak) &&
            (isAuto || mode == KFCurveKeyAttr::TangeantUser);
        return !(toUser || toUserBreak);
    };

    const int count = source.KeyCount();
    // The keys the conversion would make, counted before any is made.
    if (step.Ticks() > 0) {
        std::int64_t total = 0;
        for (int i = 0; i < count && total <= kMaxSamples; ++i) {
            // An upper bound: SamplesWithin also counts a sample on the segment's end. For 0 to 8
            // with step 4 it answers 3, while the loop above makes 2.
            const std::int64_t samples =
                i < count - 1 && sampled(i)
                    ? SamplesWithin(source.KeyTime(i), source.KeyTime(i + 1), step)
                    : 1;
            // A refused segment pushes the total past the limit, which ends the loop and leads to
            // the return below.
            total = samples < 0 ? kMaxSamples + 1 : total + samples;
        }
        // Too many keys: the destination stays the plain copy of the source made at the top.
        if (total > kMaxSamples) return destination;
    }

    for (int i = 0; i < count; ++i) {
        const FbxTimeValue e = source.KeyTime(i);
        const bool last = i == count - 1;
        // The last key opens no segment, so it gets an empty one and is sampled once at its own
        // time.
        const FbxTimeValue d = last ? e : source.KeyTime(i + 1);
        if (sampled(i)) {
            sample(e, d, last);
            continue;
        }
        if (!cubic || (source.KeyFlags(i) & KFCurveKeyAttr::TangentModeMask) == wantedTangent) {
            (void)destination.AddKeyFrom(e, source, i);
            continue;
        }
        KFCurveKeyRecord record = KFCurveKeyRecord::DefaultCubic(e, source.KeyValue(i));
        KFCurveKeyAttr attribute;
        // The slopes are the two ends of one segment: leaving key i and arriving at key i + 1. The
        // last key has neither, hence 0.
        KFCurveKeyAttr::SetAll(
            attribute, KFCurveKeyAttr::Cubic, tangentMode, last ? 0.0f : source.RightDerivative(i),
            last ? 0.0f : source.LeftDerivative(i + 1), 0, kThirdWeight, kThirdWeight, 0.0f, 0.0f);
        record.flags = attribute.flags;
        for (int w = 0; w < 4; ++w) record.words[w] = attribute.words[w];
        (void)destination.AddKey(e, record);
    }
    return destination;
}

void KFCurve::ResampleInPlace(FbxTimeValue period, FbxTimeValue start, FbxTimeValue stop,
                              bool align) {
    if (!(start < stop) || period.Ticks() <= 0) return;
    if (start.Ticks() == kMinusInfinite) start = keyCount_ > 0 ? KeyTime(0) : FbxTimeValue();
    // On an empty curve with both ends infinite, stop becomes equal to start and the check below
    // returns without a change.
    if (stop.Ticks() == kPlusInfinite) stop = keyCount_ > 0 ? KeyTime(keyCount_ - 1) : start;
    FbxTimeValue t = start;
    if (align && start.Ticks() % period.Ticks() != 0) {
        // Rounds up to the next multiple: start 25 with period 10 gives below 20 and t 30. When
        // the multiple below is under 1, as for start 5, the start itself is used.
        const std::int64_t below = period.Ticks() * (start.Ticks() / period.Ticks());
        t = below < 1 ? start : FbxTimeValue(below + period.Ticks());
    }
    int count = 0;
    int extra = 0;
    if (!(t < stop) || !SampleCount(t, stop, period, false, count, extra)) return;
    // Samples go into a separate curve first, since Evaluate still reads the keys that
    // ReplaceRange is about to replace. If it cannot be made, this curve stays as it is.
    OwnedCurve samples(Create());
    if (samples == nullptr) return;
    int cache = 0;
    for (int i = 0; i < count; ++i) {
        const FbxTimeValue at = SampleTime(t, period, i);
        (void)samples->AppendKey(at, Evaluate(at, &cache));
    }
    // The range replaced begins at start and not at t, so with align the old keys between the two
    // fall inside it as well.
    ReplaceRange(*samples, start, stop, true, false, FbxTimeValue());
}

// ---------------------------------------------------------------------------
// Comparison and census

bool KFCurve::IsEquivalent(const KFCurve& other) const {
    if (!Near(defaultValue_, other.defaultValue_) || keyCount_ != other.keyCount_) return false;
    for (int i = 0; i < keyCount_; ++i) {
        if (!Near(SecondsBetween(KeyTime(i), other.KeyTime(i)), 0.0)) return false;
        if (!Near(KeyValue(i), other.KeyValue(i))) return false;
        const KFCurveKeyAttr& mine = Attr(i);
        const KFCurveKeyAttr& theirs = other.Attr(i);
        if (mine.Interpolation() != theirs.Interpolation()) return false;
        // For constant and linear keys the tangent bits and data words are not compared.
        if (!mine.IsCubic()) continue;
        if (mine.TangentMode() != theirs.TangentMode()) return false;
        // How many data words count depends on the mode: three for TCB keys, the two slopes for
        // user tangents, none for automatic ones, whose slopes are computed. The weights of user
        // keys, kept as halves of word 2, are not compared.
        int words = 0;
        if (mine.IsTcb()) words = 3;
        if (KFCurveKeyAttr::IsUserTangent(mine.TangentMode())) words = 2;
        for (int w = 0; w < words; ++w) {
            if (!Near(mine.FloatWord(w), theirs.FloatWord(w))) return false;
        }
    }
    return true;
}

namespace {

// The union of a key property over the keys; the mixed-kinds flag goes to 1
// at the first key lacking a bit of the union of the keys before it.
bool CollectBits(int& out, const KFCurve& curve, FbxResult* status, std::uint32_t mask) {
    out = 0;
    if (curve.KeyCount() == 0) {
        g_mixedKinds = 0;
        if (status != nullptr) status->SetCodeFormatted(1, "No keys");
        return false;
    }
    std::uint32_t seen = 0;
    for (int i = 0; i < curve.KeyCount(); ++i) {
        const std::uint32_t bits = curve.KeyFlags(i) & mask;
        // With mode 0x100 first and 0x400 second, 0x100 & ~0x400 is not 0, so the flag goes to 1
        // and the union ends as 0x500.
        if (i > 0 && (seen & ~bits) != 0) g_mixedKinds = 1;
        seen |= bits;
    }
    out = static_cast<int>(seen);
    return true;
}

}  // namespace

bool KFCurve::CollectInterpolations(int& out, const KFCurve& curve, FbxResult* status) {
    return CollectBits(out, curve, status, KFCurveKeyAttr::InterpolationMask);
}

bool KFCurve::CollectTangentModes(int& out, const KFCurve& curve, FbxResult* status) {
    return CollectBits(out, curve, status, KFCurveKeyAttr::TangentModeMask);
}

int KFCurve::MixedKindsFlag() { return g_mixedKinds; }

bool KFCurve::CountKeyKinds(const KFCurve& curve, KFCurveKeyKindCounts& counts) {
    // Cleared first, so the counts describe this curve alone. Keys of a kind without a counter are
    // passed over, and the sum can therefore be lower than the key count.
    counts = KFCurveKeyKindCounts{};
    for (int i = 0; i < curve.KeyCount(); ++i) {
        const std::uint32_t flags = curve.KeyFlags(i);
        switch (flags & KFCurveKeyAttr::InterpolationMask) {
            case KFCurveKeyAttr::Constant:
                ++counts.constant;
                break;
            case KFCurveKeyAttr::Linear:
                ++counts.linear;
                break;
            case KFCurveKeyAttr::Cubic:
                // Bit 0x800 separates the broken modes from the plain ones: 0x900 against 0x100,
                // and 0xC00 against 0x400.
                switch (flags & KFCurveKeyAttr::TangentModeMask) {
                    case 0x100:
                        ++counts.cubicAuto;
                        break;
                    case 0x900:
                        ++counts.cubicAutoBreak;
                        break;
                    case 0x400:
                        ++counts.cubicUser;
                        break;
                    case 0xC00:
                        ++counts.cubicUserBreak;
                        break;
                    case 0x200:
                        ++counts.cubicTcb;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

FbxTimeValue KFCurve::TimeBeforeFirstKey(const KFCurve& curve, FbxTimeValue time) {
    // Zero stands for no gap: a curve without keys, or a time on or after the first key. With the
    // first key at 10 and time 4 the answer is 6.
    if (curve.KeyCount() == 0 || !(time < curve.KeyTime(0))) return FbxTimeValue();
    return curve.KeyTime(0) - time;
}

FbxTimeValue KFCurve::TimeAfterLastKey(const KFCurve& curve, FbxTimeValue time) {
    if (curve.KeyCount() == 0) return FbxTimeValue();
    const FbxTimeValue last = curve.KeyTime(curve.KeyCount() - 1);
    // A time exactly on the last key also gives zero.
    return time > last ? time - last : FbxTimeValue();
}

}  // namespace rezida
