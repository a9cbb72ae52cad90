// Key queries and key edits over a whole channel tree: counts and time
// ranges, the next and previous key of any component, keys present at a
// time, adding, appending and removing keys on every curve at once, copying
// a time range from another tree with Euler-angle continuity, and copies
// cut to a time range.
#include <algorithm>
#include <climits>
#include <cmath>

#include "animation/channels/curve_channel.h"
#include "foundation/math/rotation_order.h"

namespace rezida {
namespace {

// Measured in key indices, not in time. When FindKey gives 3.0 for a time on key 3, ceil(3.000001)
// reaches key 4 and floor(2.999999) key 2; without the nudge both would stay on key 3.
constexpr double kKeySearchNudge = 1e-6;
// Just above one half, so that a difference of exactly half a turn keeps
// its side.
constexpr double kHalfTurnLimit = 0.5000000000000002;

bool Includes(const std::uint8_t* mask, int index) { return mask == nullptr || mask[index] != 0; }

// The mask of child i starts at byte i, so a leaf child 2 tests its own curve against mask[2], the
// byte that let it be visited. Deeper down the bytes overlap: child j of child i reads byte i + j.
const std::uint8_t* ChildMask(const std::uint8_t* mask, int index) {
    return mask != nullptr ? mask + index : nullptr;
}

// The key a time falls on within the tolerance (the nearest whole index,
// halves away from zero); -1 when none.
int KeyMatching(const KFCurve& curve, FbxTimeValue time, int* lastKey, double tolerance) {
    if (curve.KeyCount() == 0) return -1;
    // The position is fractional between keys, so the tolerance counts in key indices and not in
    // time. With 0.001, a position of 2.9996 matches key 3 and 2.99 matches none.
    const double x = curve.FindKey(time, lastKey);
    const double nearest = std::round(x);
    // Negated so that a position that is not a number also counts as no match.
    if (!(std::fabs(x - nearest) <= tolerance)) return -1;
    const int key = static_cast<int>(nearest);
    return key >= 0 && key < curve.KeyCount() ? key : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Walking the curves

void KFCurveChannel::VisitCurves(const std::uint8_t* mask, bool withLayers,
                                 void (*visit)(KFCurve& curve, void* context),
                                 void* context) const {
    // Own curve first, then the children by index: the edits that take value arrays consume them
    // in this same order. The visitor gets a mutable curve although the walk is const; it must not
    // add or remove nodes while these loops run.
    if (curve_ != nullptr && Includes(mask, 0)) visit(*curve_, context);
    for (int i = 0; i < children_.Count(); ++i) {
        // Children are walked without layers: the layer chain is followed once, by the node the
        // walk began at, and each layer's node then reaches its own children.
        if (Includes(mask, i)) children_[i]->VisitCurves(ChildMask(mask, i), false, visit, context);
    }
    if (withLayers && nextLayer_ != nullptr) nextLayer_->VisitCurves(mask, true, visit, context);
}

// ---------------------------------------------------------------------------
// Queries

int KFCurveChannel::KeyCount(bool withLayers) const {
    int count = 0;
    VisitCurves(
        nullptr, withLayers,
        [](KFCurve& curve, void* total) { *static_cast<int*>(total) += curve.KeyCount(); }, &count);
    return count;
}

// Adds up one component over this node and the layers after it, passing over layers without such a
// child. SetPendingValues reads zero as "keyed on no layer".
int KFCurveChannel::ChildKeyCount(int index) const {
    int count = 0;
    for (const KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        if (const KFCurveChannel* child = node->Child(index)) count += child->KeyCount(false);
    }
    return count;
}

// Counts this layer's curves only, empty ones included: 3, 0 and 5 keys give 3 curves, 8 keys,
// fewest 0 and most 5. With no curve, fewest stays INT_MAX and most INT_MIN, so check curveCount
// first.
void KFCurveChannel::KeyStatistics(int& curveCount, int& keyTotal, int& fewest, int& most) const {
    struct Statistics {
        int curves = 0;
        int keys = 0;
        int fewest = INT_MAX;
        int most = INT_MIN;
    } statistics;
    VisitCurves(
        nullptr, false,
        [](KFCurve& curve, void* context) {
            auto& s = *static_cast<Statistics*>(context);
            ++s.curves;
            s.keys += curve.KeyCount();
            s.fewest = std::min(s.fewest, curve.KeyCount());
            s.most = std::max(s.most, curve.KeyCount());
        },
        &statistics);
    curveCount = statistics.curves;
    keyTotal = statistics.keys;
    fewest = statistics.fewest;
    most = statistics.most;
}

// Widens the range passed in and never narrows it: 10 to 20 with keys from 5 to 15 becomes 5 to
// 20. The caller must set both ends. False means no key was found and the range is untouched.
bool KFCurveChannel::KeyRange(FbxTimeValue& first, FbxTimeValue& last) const {
    struct Range {
        FbxTimeValue* first;
        FbxTimeValue* last;
        bool found = false;
    } range{&first, &last};
    VisitCurves(
        nullptr, true,
        [](KFCurve& curve, void* context) {
            auto& r = *static_cast<Range*>(context);
            if (curve.KeyCount() == 0) return;
            *r.first = std::min(*r.first, curve.KeyTime(0));
            *r.last = std::max(*r.last, curve.KeyTime(curve.KeyCount() - 1));
            r.found = true;
        },
        &range);
    return range.found;
}

// Starts from an inverted range so that the first key found replaces both ends. Without a key the
// result is false and the range stays inverted.
bool KFCurveChannel::KeyTimeRange(FbxTimeValue& first, FbxTimeValue& last) const {
    first = FbxTimeValue(FbxTimeValue::kInfinite);
    last = FbxTimeValue(FbxTimeValue::kMinusInfinite);
    return KeyRange(first, last);
}

bool KFCurveChannel::ExtendKeyRange(FbxTimeValue& start, FbxTimeValue& stop) const {
    return KeyRange(start, stop);
}

// best must be null on entry: the first keyed curve is then taken without a look at time, which is
// why the callers can leave time unset. Empty curves are passed over, so a curve found here has at
// least one key.
void KFCurveChannel::CurveOrder(FbxTimeValue& time, KFCurve*& best, const std::uint8_t* mask,
                                bool withLayers, bool first) const {
    struct Search {
        FbxTimeValue* time;
        KFCurve** best;
        bool first;
    } search{&time, &best, first};
    VisitCurves(
        mask, withLayers,
        [](KFCurve& curve, void* context) {
            auto& s = *static_cast<Search*>(context);
            if (curve.KeyCount() == 0) return;
            const FbxTimeValue at =
                s.first ? curve.KeyTime(0) : curve.KeyTime(curve.KeyCount() - 1);
            // The first curve found wins a tie.
            if (*s.best == nullptr || (s.first ? at < *s.time : at > *s.time)) {
                *s.best = &curve;
                *s.time = at;
            }
        },
        &search);
}

KFCurve* KFCurveChannel::EarliestCurve(const std::uint8_t* mask, bool withLayers) const {
    FbxTimeValue time;
    KFCurve* best = nullptr;
    CurveOrder(time, best, mask, withLayers, true);
    return best;
}

KFCurve* KFCurveChannel::LatestCurve(const std::uint8_t* mask, bool withLayers) const {
    FbxTimeValue time;
    KFCurve* best = nullptr;
    CurveOrder(time, best, mask, withLayers, false);
    return best;
}

// With no key under the mask the result is minus infinity here and infinity in LastKeyTime, the
// reverse of what KeyTimeRange leaves in its two ends.
FbxTimeValue KFCurveChannel::FirstKeyTime(const std::uint8_t* mask, bool withLayers) const {
    const KFCurve* curve = EarliestCurve(mask, withLayers);
    return curve != nullptr ? curve->KeyTime(0) : FbxTimeValue(FbxTimeValue::kMinusInfinite);
}

FbxTimeValue KFCurveChannel::LastKeyTime(const std::uint8_t* mask, bool withLayers) const {
    const KFCurve* curve = LatestCurve(mask, withLayers);
    return curve != nullptr ? curve->KeyTime(curve->KeyCount() - 1)
                            : FbxTimeValue(FbxTimeValue::kInfinite);
}

// Each curve offers one key on the wanted side and the closest offer wins. The result starts as
// the time itself, so getting the same time back means there is no neighbour; UnrollToPreviousKey
// depends on that.
FbxTimeValue KFCurveChannel::NeighbourKeyTime(FbxTimeValue time, const std::uint8_t* mask,
                                              bool withLayers, bool next) const {
    struct Search {
        FbxTimeValue time;
        bool next;
        FbxTimeValue found;
        bool any = false;
    } search{time, next, time};
    VisitCurves(
        mask, withLayers,
        [](KFCurve& curve, void* context) {
            auto& s = *static_cast<Search*>(context);
            if (curve.KeyCount() == 0) return;
            // Nudged off a key the time falls on, to reach its neighbour.
            const double x = curve.FindKey(s.time);
            const int key = static_cast<int>(s.next ? std::ceil(x + kKeySearchNudge)
                                                    : std::floor(x - kKeySearchNudge));
            if (key < 0 || key >= curve.KeyCount()) return;
            const FbxTimeValue at = curve.KeyTime(key);
            const bool beyond = s.next ? at > s.time : at < s.time;
            const bool nearer = !s.any || (s.next ? at < s.found : at > s.found);
            if (beyond && nearer) {
                s.found = at;
                s.any = true;
            }
        },
        &search);
    return search.found;
}

FbxTimeValue KFCurveChannel::PreviousKeyTime(FbxTimeValue time, const std::uint8_t* mask) const {
    return NeighbourKeyTime(time, mask, false, false);
}

FbxTimeValue KFCurveChannel::NextKeyTime(FbxTimeValue time, const std::uint8_t* mask,
                                         bool withLayers) const {
    return NeighbourKeyTime(time, mask, withLayers, true);
}

// curves counts every curve the mask lets through, even one without keys, while matching needs a
// key at the time whose value lies in low to high, both ends included.
void KFCurveChannel::CountKeysAt(FbxTimeValue time, int* lastKey, const std::uint8_t* mask,
                                 double tolerance, double low, double high, int& curves,
                                 int& matching) const {
    struct Count {
        FbxTimeValue time;
        int* lastKey;
        double tolerance, low, high;
        int curves = 0;
        int matching = 0;
    } count{time, lastKey, tolerance, low, high};
    VisitCurves(
        mask, false,
        [](KFCurve& curve, void* context) {
            auto& c = *static_cast<Count*>(context);
            ++c.curves;
            const int key = KeyMatching(curve, c.time, c.lastKey, c.tolerance);
            if (key < 0) return;
            const double value = curve.KeyValue(key);
            if (value >= c.low && value <= c.high) ++c.matching;
        },
        &count);
    curves = count.curves;
    matching = count.matching;
}

// Gives 2 when every counted curve matches, 1 when some do and 0 when none does; keys on two of
// three curves give 1. A mask that selects no curve gives 2, since zero matches equal zero curves.
int KFCurveChannel::KeyPresence(FbxTimeValue time, int* lastKey, const std::uint8_t* mask,
                                double tolerance, double low, double high) const {
    int curves = 0;
    int matching = 0;
    CountKeysAt(time, lastKey, mask, tolerance, low, high, curves, matching);
    if (matching == curves) return 2;
    return matching > 0 ? 1 : 0;
}

// The spacing is even when the smallest gap equals the mean: gaps of 40 and 40 pass, while 30 and
// 50 have a mean of 40 and fail. The gap must also be no longer than the period. One such curve is
// enough.
bool KFCurveChannel::HasUniformFlatAutoCurve(FbxTimeValue period) const {
    struct Search {
        FbxTimeValue period;
        bool found = false;
    } search{period};
    VisitCurves(
        nullptr, false,
        [](KFCurve& curve, void* context) {
            auto& s = *static_cast<Search*>(context);
            // The walk cannot be stopped early, so once a curve has passed, the rest return here;
            // otherwise a later curve could set found back to false.
            if (s.found || curve.KeyCount() < 2) return;
            FbxTimeValue mean, smallest, largest;
            curve.AverageKeySpacing(mean, smallest, largest);
            s.found = smallest == mean && !(s.period < smallest) && curve.HasFlatAutoKey();
        },
        &search);
    return search.found;
}

std::uint32_t KFCurveChannel::ChangeCount(bool withLayers) const {
    std::uint32_t total = 0;
    VisitCurves(
        nullptr, withLayers,
        [](KFCurve& curve, void* context) {
            *static_cast<std::uint32_t*>(context) += curve.ChangeCount();
        },
        &total);
    return total;
}

// Writes one value per curve, own curve first, and returns the position after the last; out needs
// room for them all. time ends as the memo time of the last curve visited and is left alone when
// there is none.
double* KFCurveChannel::GatherValueMemos(double* out, FbxTimeValue& time) const {
    if (curve_ != nullptr) {
        *out++ = curve_->ValueMemo();
        time = curve_->ValueMemoTime();
    }
    for (const KFCurveChannel* child : children_) out = child->GatherValueMemos(out, time);
    return out;
}

// ---------------------------------------------------------------------------
// Edits

const double* KFCurveChannel::AddKeys(FbxTimeValue time, const double* values) {
    // Takes one value per curve and returns the first one not used, so that the parent can hand
    // the rest to the next child.
    if (curve_ != nullptr) {
        const float value = static_cast<float>(*values++);
        (void)curve_->AddKey(time, KFCurveKeyRecord::DefaultCubic(time, value));
    }
    for (KFCurveChannel* child : children_) values = child->AddKeys(time, values);
    return values;
}

const double* KFCurveChannel::AppendKeys(FbxTimeValue time, const double* values, bool unroll) {
    if (curve_ != nullptr) (void)curve_->AppendKey(time, static_cast<float>(*values++));
    // Unrolling needs a node without a curve and with exactly three children. Any other node
    // passes the flag down, so that such triples deeper in the tree are still found.
    if (unroll && curve_ == nullptr && children_.Count() == 3) {
        double continuous[3];
        UnrollToPreviousKey(time, values, continuous, nullptr);
        // Each child gets its one angle with unrolling off, because the triple has been settled as
        // a whole. The returned position counts on each child taking exactly one value.
        for (int i = 0; i < 3; ++i) (void)children_[i]->AppendKeys(time, &continuous[i], false);
        return values + 3;
    }
    for (KFCurveChannel* child : children_) values = child->AppendKeys(time, values, unroll);
    return values;
}

bool KFCurveChannel::RemoveKeysAt(FbxTimeValue time, const std::uint8_t* mask, double tolerance) {
    struct Removal {
        FbxTimeValue time;
        double tolerance;
        bool removed = false;
    } removal{time, tolerance};
    VisitCurves(
        mask, false,
        [](KFCurve& curve, void* context) {
            auto& r = *static_cast<Removal*>(context);
            const int key = KeyMatching(curve, r.time, nullptr, r.tolerance);
            if (key >= 0 && curve.RemoveKey(key)) r.removed = true;
        },
        &removal);
    if (removal.removed) {
        // A component's keys feed the values its parent combines, so the reset starts at the
        // parent's base layer; a root uses its own. When no key was removed the cache stays as it
        // was.
        KFCurveChannel* base = parent_ != nullptr ? parent_->baseLayer_ : baseLayer_;
        base->ResetCache(0, true);
    }
    return removal.removed;
}

void KFCurveChannel::RemoveKeysBetween(FbxTimeValue start, FbxTimeValue stop) {
    struct Span {
        FbxTimeValue start, stop;
    } span{start, stop};
    VisitCurves(
        nullptr, false,
        [](KFCurve& curve, void* context) {
            auto& s = *static_cast<Span*>(context);
            (void)curve.RemoveKeysBetween(s.start, s.stop, false);
        },
        &span);
}

void KFCurveChannel::InsertKeysKeepShape(int* lastKey, int layerId, const std::uint8_t* mask,
                                         const KFCurveChannelKeyOptions& options,
                                         FbxTimeValue time) {
    KFCurveChannel* node = LayerChannel(layerId);
    if (node == nullptr) return;
    struct Insertion {
        int* lastKey;
        const KFCurveChannelKeyOptions* options;
        FbxTimeValue time;
    } insertion{lastKey, &options, time};
    node->VisitCurves(
        mask, false,
        [](KFCurve& curve, void* context) {
            auto& i = *static_cast<Insertion*>(context);
            const KFCurveChannelKeyOptions& o = *i.options;
            (void)curve.InsertKeyKeepShape(i.lastKey, o.interpolation, o.tangentBits, o.style,
                                           o.updateExisting, i.time, o.tolerance);
        },
        &insertion);
}

// Writes the layout SetDefaultValues reads, so an array filled here can be passed straight back to
// it.
double* KFCurveChannel::DefaultValues(double* out) const {
    if (curve_ != nullptr) *out++ = curve_->DefaultValue();
    for (const KFCurveChannel* child : children_) out = child->DefaultValues(out);
    return out;
}

const double* KFCurveChannel::SetDefaultValues(const double* values) {
    if (curve_ != nullptr) curve_->SetDefaultValue(static_cast<float>(*values++));
    for (KFCurveChannel* child : children_) values = child->SetDefaultValues(values);
    return values;
}

// The pointer leads to this node's own buffer, which the next call overwrites. The caller must not
// free it.
const float* KFCurveChannel::CurveColor() const {
    if (curve_ == nullptr) return nullptr;
    curve_->Color(color_);
    return color_;
}

void KFCurveChannel::SetCurveColor(const float* rgb) {
    if (curve_ != nullptr) curve_->SetColor(rgb);
}

// Common path of the four extrapolation setters. The edits are lambdas without captures, so the
// setting travels as an int32 and the mode setters cast it back. It reaches this node's curve
// only, not the children.
bool KFCurveChannel::EditCurveSetting(bool honourLock, void (*edit)(KFCurve&, std::int32_t),
                                      std::int32_t value) {
    if (curve_ == nullptr || (honourLock && IsLocked())) return false;
    edit(*curve_, value);
    return true;
}

bool KFCurveChannel::SetPreExtrapolation(KFCurveExtrapolationMode mode, bool honourLock) {
    return EditCurveSetting(
        honourLock,
        [](KFCurve& curve, std::int32_t v) {
            curve.SetPreExtrapolation(static_cast<KFCurveExtrapolationMode>(v));
        },
        mode);
}

bool KFCurveChannel::SetPreExtrapolationCount(std::int32_t count, bool honourLock) {
    return EditCurveSetting(
        honourLock, [](KFCurve& curve, std::int32_t v) { curve.SetPreExtrapolationCount(v); },
        count);
}

bool KFCurveChannel::SetPostExtrapolation(KFCurveExtrapolationMode mode, bool honourLock) {
    return EditCurveSetting(
        honourLock,
        [](KFCurve& curve, std::int32_t v) {
            curve.SetPostExtrapolation(static_cast<KFCurveExtrapolationMode>(v));
        },
        mode);
}

bool KFCurveChannel::SetPostExtrapolationCount(std::int32_t count, bool honourLock) {
    return EditCurveSetting(
        honourLock, [](KFCurve& curve, std::int32_t v) { curve.SetPostExtrapolationCount(v); },
        count);
}

// ---------------------------------------------------------------------------
// Euler continuity

bool KFCurveChannel::ClosestEuler(double offsets[3], const double a[3], const double b[3]) const {
    // Finds the offsets that bring the triple a next to b. FbxRotationOrder only decides whether
    // the other Euler form is nearer; its angles are dropped, because the callers need offsets to
    // apply to whole curves. Unflipped, the result is a + offset; flipped, the second angle
    // becomes offset - a.
    const FbxVec4 value(a[0], a[1], a[2], 0.0);
    const FbxVec4 reference(b[0], b[1], b[2], 0.0);
    bool flipped = false;
    (void)FbxRotationOrder(rotationOrder_).ClosestEuler(value, reference, flipped);
    const double form[3] = {flipped ? a[0] + 180.0 : a[0], flipped ? 180.0 - a[1] : a[1],
                            flipped ? a[2] + 180.0 : a[2]};
    for (int k = 0; k < 3; ++k) {
        double turns;
        // modf cuts toward zero and leaves a signed remainder, so the two tests round to the
        // nearest turn. From 10 to 725 is 1.986 turns: 1 whole turn, raised to 2, so the offset is
        // 720 and the angle lands on 730.
        const double fraction = std::modf((b[k] - form[k]) / 360.0, &turns);
        if (fraction > kHalfTurnLimit) turns += 1.0;
        if (fraction < -kHalfTurnLimit) turns -= 1.0;
        // The half turn of the flipped form is folded into the offset. For a second angle of 100
        // and a reference of 80, turns is 0, the offset 180, and 180 - 100 gives 80.
        offsets[k] = 360.0 * turns + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

void KFCurveChannel::UnrollToPreviousKey(FbxTimeValue time, const double* rotation, double* out,
                                         int* lastKey) const {
    // Copied first, so that a node that is not an Euler triple hands the rotation back unchanged.
    std::copy(rotation, rotation + 3, out);
    if (curve_ != nullptr || children_.Count() != 3) return;
    // With no earlier key, or for a child without a curve, the angle is compared with zero.
    double reference[3] = {0.0, 0.0, 0.0};
    const FbxTimeValue previous = PreviousKeyTime(time, nullptr);
    if (previous != time) {
        for (int i = 0; i < 3; ++i) {
            const KFCurve* curve = children_[i]->curve_;
            // previous may be a key of just one component; the curves are all evaluated at that
            // time so that the reference is one rotation.
            if (curve != nullptr) reference[i] = curve->Evaluate(previous, lastKey);
        }
    }
    bool flipped;
    const FbxVec4 closest =
        FbxRotationOrder(rotationOrder_)
            .ClosestEuler(FbxVec4(rotation[0], rotation[1], rotation[2], 0.0),
                          FbxVec4(reference[0], reference[1], reference[2], 0.0), flipped);
    for (int i = 0; i < 3; ++i) out[i] = closest[i];
}

// ---------------------------------------------------------------------------
// Time ranges of keys from other trees

void KFCurveChannel::ReplaceRangeFrom(const KFCurveChannel& other, FbxTimeValue start,
                                      FbxTimeValue stop, bool exactBounds, bool fill,
                                      FbxTimeValue offset) {
    const auto componentCurves = [](const KFCurveChannel& node, int count, const KFCurve** out) {
        for (int i = 0; i < count; ++i) {
            const KFCurveChannel* child = node.Child(i);
            out[i] = child != nullptr ? child->curve_ : nullptr;
            if (out[i] == nullptr) return false;
        }
        return true;
    };
    const auto valuesAt = [](const KFCurve* const* curves, int count, FbxTimeValue time,
                             double* out) {
        for (int i = 0; i < count; ++i) out[i] = curves[i]->Evaluate(time);
    };

    if (layerType_ == kRotation) {
        const KFCurve* ours[3];
        const KFCurve* theirs[3];
        if (!componentCurves(*this, 3, ours) || !componentCurves(other, 3, theirs)) return;
        // The bounds are in the other tree's time. A range from 10 to 20 with an offset of 5
        // stands for 15 to 25 in this tree.
        const FbxTimeValue a = start + offset;
        const FbxTimeValue b = stop + offset;
        // All four samples are taken before a curve is edited, because replacing the range changes
        // what our curves evaluate to.
        double oursAtA[3], oursAtB[3], theirsAtStart[3], theirsAtStop[3];
        valuesAt(ours, 3, a, oursAtA);
        valuesAt(ours, 3, b, oursAtB);
        valuesAt(theirs, 3, start, theirsAtStart);
        valuesAt(theirs, 3, stop, theirsAtStop);

        double first[3] = {0.0, 0.0, 0.0};
        bool firstFlip = false;
        bool keysBefore = false;
        // Only when some component has a key before the range is there a seam at its start to
        // match; otherwise the incoming angles keep their own form, with zero offsets.
        for (const KFCurve* curve : ours) keysBefore = keysBefore || curve->FindKey(a) > 0.0;
        if (keysBefore) {
            firstFlip = ClosestEuler(first, theirsAtStart, oursAtA);
            // The incoming angles at the end are moved by the first offsets, the second one
            // mirrored on a flip, so that the second seam is matched against the angles as they
            // will stand here.
            theirsAtStop[0] += first[0];
            theirsAtStop[1] = firstFlip ? first[1] - theirsAtStop[1] : theirsAtStop[1] + first[1];
            theirsAtStop[2] += first[2];
        }
        double second[3];
        // The roles are reversed: our angles at the end of the range are moved towards the
        // incoming ones, so that our side can carry on from them without a jump.
        const bool secondFlip = ClosestEuler(second, oursAtB, theirsAtStop);
        for (int i = 0; i < 3; ++i) {
            children_[i]->curve_->ReplaceRangeOffset(
                *theirs[i], start, stop, static_cast<float>(first[i]),
                static_cast<float>(second[i]), i == 1 && firstFlip, i == 1 && secondFlip,
                exactBounds, fill, offset);
        }
        return;
    }
    if (layerType_ == kQuaternion) {
        const KFCurve* ours[4];
        if (!componentCurves(*this, 4, ours) || children_.Count() != other.children_.Count())
            return;
        double atStart[4], atStop[4];
        valuesAt(ours, 4, start + offset, atStart);
        valuesAt(ours, 4, stop + offset, atStop);
        // Components are evaluated one by one, so between keys the quaternion need not have unit
        // length: halfway from (0, 0, 0, 1) to (1, 0, 0, 0) in a straight line is (0.5, 0, 0,
        // 0.5), of length about 0.707. Both lengths are taken before the merge changes the curves.
        const float startScale =
            static_cast<float>(FbxQuat(atStart[0], atStart[1], atStart[2], atStart[3]).Length());
        const float stopScale =
            static_cast<float>(FbxQuat(atStop[0], atStop[1], atStop[2], atStop[3]).Length());
        MergeQuaternionCurves(other, start, stop, startScale, stopScale, exactBounds, fill, offset);
        return;
    }
    if (curve_ != nullptr && other.curve_ != nullptr) {
        curve_->ReplaceRange(*other.curve_, start, stop, exactBounds, fill, offset);
    }
    // With unequal child counts there is no pairing by index, so no child is touched, though the
    // node's own curve may have been replaced already.
    if (children_.Count() != other.children_.Count()) return;
    for (int i = 0; i < children_.Count(); ++i) {
        children_[i]->ReplaceRangeFrom(*other.children_[i], start, stop, exactBounds, fill, offset);
    }
}

void KFCurveChannel::MergeQuaternionCurves(const KFCurveChannel& other, FbxTimeValue start,
                                           FbxTimeValue stop, float startScale, float stopScale,
                                           bool exactBounds, bool fill, FbxTimeValue offset) {
    const int count = std::min({children_.Count(), other.children_.Count(), 4});
    for (int i = 0; i < count; ++i) {
        KFCurve* ours = children_[i]->curve_;
        const KFCurve* theirs = other.children_[i]->curve_;
        if (ours == nullptr || theirs == nullptr) continue;
        ours->ReplaceRangeScaled(*theirs, start, stop, startScale, stopScale, exactBounds, fill,
                                 offset);
    }
}

// Copies one layer. Only the curves are cut to the range; the cache and rotation settings come
// along as they stand, and CloneRange links the layers.
KFCurveChannel* KFCurveChannel::CloneRangeNode(FbxTimeValue start, FbxTimeValue stop) const {
    KFCurveChannel* copy = FbxNew<KFCurveChannel>(Name(), UserName(), Type(), layerType_, layerId_);
    if (copy == nullptr) return nullptr;
    copy->cachedTime_ = cachedTime_;
    copy->pendingState_ = pendingState_;
    copy->cacheState_ = cacheState_;
    copy->cachedCount_ = cachedCount_;
    std::copy(cachedValues_, cachedValues_ + kCacheSlots, copy->cachedValues_);
    copy->rotationOrder_ = rotationOrder_;
    copy->quaternionMode_ = quaternionMode_;
    if (curve_ != nullptr) {
        KFCurve* curve = curve_->Clone(start, stop);
        if (curve != nullptr) (void)copy->SetCurve(curve, false);
    }
    for (const KFCurveChannel* child : children_) {
        KFCurveChannel* childCopy = child->CloneRangeNode(start, stop);
        // A child copy that AddChild refuses has no owner, so it is destroyed here.
        if (childCopy != nullptr && copy->AddChild(childCopy) < 0) Destroy(childCopy);
    }
    return copy;
}

KFCurveChannel* KFCurveChannel::CloneRange(FbxTimeValue start, FbxTimeValue stop) const {
    KFCurveChannel* head = CloneRangeNode(start, stop);
    if (head == nullptr) return nullptr;
    KFCurveChannel* last = head;
    for (const KFCurveChannel* layer = nextLayer_; layer != nullptr; layer = layer->nextLayer_) {
        KFCurveChannel* copy = layer->CloneRangeNode(start, stop);
        // When a layer cannot be copied the chain ends before it, and the caller gets a shorter
        // chain instead of null.
        if (copy == nullptr) break;
        copy->flags_ = layer->flags_;
        // The base links must stay inside the copy: RemoveKeysAt resets the cache through
        // baseLayer_, and a link out of it would reset another tree. Children are paired by index
        // as far as both layers have them.
        copy->baseLayer_ = head;
        for (int i = 0; i < std::min(copy->ChildCount(), head->ChildCount()); ++i) {
            copy->children_[i]->baseLayer_ = head->children_[i];
        }
        last->nextLayer_ = copy;
        last = copy;
    }
    return head;
}

KFCurveChannel* KFCurveChannel::SetInterpolationAndTangentOfTree(std::uint32_t interpolation,
                                                                 std::uint32_t tangentMode,
                                                                 KFCurveChannel* channel) {
    if (channel == nullptr) return nullptr;
    for (KFCurveChannel* child : channel->children_) {
        (void)SetInterpolationAndTangentOfTree(interpolation, tangentMode, child);
    }
    if (KFCurve* curve = channel->curve_) {
        // The edits are bracketed, so no path may leave the loop without reaching ModifyEnd.
        curve->ModifyBegin();
        for (int i = 0; i < curve->KeyCount(); ++i) {
            curve->SetInterpolation(i, interpolation);
            curve->SetTangentMode(i, tangentMode, false);
        }
        curve->ModifyEnd();
    }
    return channel;
}

}  // namespace rezida
