// Adding, replacing, removing and moving keys, value operations, and the
// setters of tangents, weights and velocities.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"

namespace rezida {

using kfcurve_math::SecondsBetween;
using kfcurve_math::TickDifference;

namespace {

// Used on positions returned by FindKey. The methods here treat a whole number as the index of the
// key at that time, and a fraction as a place between two keys, rounded up to give the insertion
// slot. Negative positions and NaN fail the test, so they never count as a hit.
bool IsIntegral(double x) { return x >= 0.0 && std::floor(x) == x; }

// The weight a fixed-point half can hold, with the adjusted-slope factor of
// SetRightWeight and SetNextLeftWeight.
struct AdjustedWeight {
    std::int16_t stored;
    double slopeFactor;  // 1 unless the weight is small enough to round badly
};

// Clamps from above, truncates to fixed point, then reports how much the slope must change to make
// up for the truncation. If the weight times kFixedScale is 2.5, 2 is stored and the factor is
// 1.25, so slope * 1.25 * 2 equals slope * 2.5. A weight of 0 is stored as 1 with factor 0, which
// flattens the slope. Weights of 0.010001 or more keep factor 1.
AdjustedWeight AdjustWeight(float weight) {
    double w = weight;
    // NaN has to go first: std::min and the comparison below would both let it through to the
    // integer cast.
    if (std::isnan(w)) w = KFCurveKeyAttr::kMinWeight;
    w = std::min(w, static_cast<double>(KFCurveKeyAttr::kMaxWeight));
    double scaled = std::trunc(w * KFCurveKeyAttr::kFixedScale);
    // At least 1 is stored, which also keeps the division below from dividing by zero.
    if (scaled < 1.0) scaled = 1.0;
    AdjustedWeight result{static_cast<std::int16_t>(scaled), 1.0};
    // A small weight loses most of its precision in the integer: scale the
    // slope so that slope * weight, the handle, stays where it was asked.
    if (w < 0.010001) result.slopeFactor = w * KFCurveKeyAttr::kFixedScale / scaled;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Moving keys between slots

void KFCurve::ShiftKeysUp(int n) {
    // Slots n .. count - 1 move to n + 1 .. count, block by block from the
    // last one down; every block takes the previous block's last key into
    // its slot 0.
    const int last = keyCount_;
    // The caller must have reserved slot keyCount_ and must not have raised the count yet. If a
    // block held 4 keys, then with 6 keys and n = 1, block 1 moves slots 4 and 5 to 5 and 6 and
    // takes slot 3 into slot 4; block 0 then moves slots 1 and 2 to 2 and 3. Slot 1 keeps a stale
    // copy for the caller to overwrite.
    const int firstBlock = n / kKeysPerBlock;
    // Going downward matters: the last key of a block must be copied into the next block before
    // the memmove in its own block overwrites it.
    for (int b = last / kKeysPerBlock; b >= firstBlock; --b) {
        KFCurveKey* keys = table_[b]->keys;
        const int start = b == firstBlock ? n % kKeysPerBlock : 0;
        const int end = b == last / kKeysPerBlock ? last % kKeysPerBlock : kKeysPerBlock - 1;
        if (end > start) {
            std::memmove(&keys[start + 1], &keys[start],
                         sizeof(KFCurveKey) * static_cast<std::size_t>(end - start));
        }
        if (b > firstBlock) keys[0] = table_[b - 1]->keys[kKeysPerBlock - 1];
    }
}

// Ascending order is required, because each destination lies below its source and has already been
// read. Neither the count nor any attribute reference changes, and the last slots keep stale
// copies that the caller must clear.
void KFCurve::ShiftKeysDown(int from, int by) {
    for (int k = from; k < keyCount_; ++k) KeyAt(k - by) = KeyAt(k);
}

// ---------------------------------------------------------------------------
// Adding and replacing keys

int KFCurve::AddKey(FbxTimeValue time, const KFCurveKeyRecord& record, int* cache) {
    if (!ReserveKeys(keyCount_ + 1, false)) return -1;
    ClearValueMemo();
    int n = 0;
    if (keyCount_ > 0) {
        const double x = FindKey(time, cache);
        if (IsIntegral(x)) {
            const int at = static_cast<int>(x);
            KFCurveKeyRecord replacement = record;
            // SetKey takes the time from the record and checks it against the neighbours, so the
            // two must agree here.
            replacement.time = time;
            (void)SetKey(at, replacement);
            return at;
        }
        // A position of 2.5 gives slot 3: keys 0 to 2 stay and those from 3 on move up.
        n = static_cast<int>(std::ceil(x));
    }
    ShiftKeysUp(n);
    // Raised only after the shift, since ShiftKeysUp works from the old count.
    ++keyCount_;
    KFCurveKey& key = KeyAt(n);
    key.time = time;
    key.value = record.value;
    // After a shift this slot still holds the pointer of the key that moved to n + 1. It is
    // dropped without a release, because that key goes on using the record.
    key.attribute = nullptr;
    KFCurveKeyAttr contents;
    record.ContentInto(contents);
    SetKeyAttribute(n, contents);
    if (cache != nullptr) *cache = n;
    NotifyChange(KFCurveEventKeyAdded, n);
    return n;
}

// Unlike AddKey, this shares the attribute record of the source key instead of building one from a
// KFCurveKeyRecord. A key already at this time keeps its slot and takes over the value and the
// record.
int KFCurve::AddKeyFrom(FbxTimeValue time, const KFCurve& source, int j, int* cache) {
    // Read the source first: it may be this curve, whose keys move below.
    const float value = source.KeyAt(j).value;
    KFCurveKeyAttr* record = source.KeyAt(j).attribute;
    if (!ReserveKeys(keyCount_ + 1, false)) return -1;
    ClearValueMemo();
    int n = 0;
    if (keyCount_ > 0) {
        const double x = FindKey(time, cache);
        if (IsIntegral(x)) {
            const int at = static_cast<int>(x);
            KeyAt(at).value = value;
            PointKeyAt(at, record);
            return at;
        }
        n = static_cast<int>(std::ceil(x));
    }
    ShiftKeysUp(n);
    ++keyCount_;
    KFCurveKey& key = KeyAt(n);
    key.time = time;
    key.value = value;
    key.attribute = record;
    // The new key takes its own reference, matched by the ReleaseAttribute when it is removed. The
    // old pointer in the slot was only a copy left by the shift, so nothing is released for it.
    HoldAttribute(record);
    if (cache != nullptr) *cache = n;
    NotifyChange(KFCurveEventKeyAdded, n);
    return n;
}

// The curve is evaluated before the insertion, so the value comes from the shape without the new
// key. A key already at this time is overwritten by the default cubic record.
int KFCurve::AddKeyAtCurrentValue(FbxTimeValue time, int* cache) {
    ClearValueMemo();
    const float value = Evaluate(time, cache);
    return AddKey(time, KFCurveKeyRecord::DefaultCubic(time, value), cache);
}

// Adds at the end without a search. An earlier time than the last key's is refused with -1; an
// equal time is accepted and gives a second key there, where AddKeyFrom would have replaced the
// first.
int KFCurve::AppendKeyFrom(FbxTimeValue time, const KFCurve& source, int j) {
    if (keyCount_ > 0 && time < KeyAt(keyCount_ - 1).time) return -1;
    const float value = source.KeyAt(j).value;
    KFCurveKeyAttr* record = source.KeyAt(j).attribute;
    if (!ReserveKeys(keyCount_ + 1, false)) return -1;
    const int n = keyCount_;
    KFCurveKey& key = KeyAt(n);
    key.time = time;
    key.value = value;
    key.attribute = record;
    HoldAttribute(record);
    ++keyCount_;
    ClearValueMemo();
    NotifyChange(KFCurveEventKeyAdded, n);
    return n;
}

// Every key added this way points at the record from DefaultAttribute and holds a reference to it,
// so no attribute contents are built per key.
int KFCurve::AppendKey(FbxTimeValue time, float value) {
    if (keyCount_ > 0 && time < KeyAt(keyCount_ - 1).time) return -1;
    if (!ReserveKeys(keyCount_ + 1, false)) return -1;
    const int n = keyCount_;
    KFCurveKey& key = KeyAt(n);
    key.time = time;
    key.value = value;
    key.attribute = DefaultAttribute();
    HoldAttribute(key.attribute);
    ++keyCount_;
    ClearValueMemo();
    // The addition is recorded by the counter directly, not through NotifyChange as in
    // AppendKeyFrom.
    ++changeCount_;
    return n;
}

// Keeps key times strictly increasing: with keys at 10, 20 and 30, key 1 may take a time from 11
// to 29, while 10 and 30 are refused. A refusal leaves the keys as they were.
bool KFCurve::SetKey(int i, const KFCurveKeyRecord& record) {
    ClearValueMemo();
    if (i < 0) return false;
    // The bound i <= keyCount_ also checks a key placed just past the end against the last one,
    // and keeps KeyAt(i - 1) on an existing key.
    if (i > 0 && i <= keyCount_ && KeyAt(i - 1).time >= record.time) return false;
    if (i < keyCount_ - 1 && record.time >= KeyAt(i + 1).time) return false;
    if (i >= keyCount_) {
        if (!ReserveKeys(i + 1, false)) return false;
        // A slot past the end holds no record yet, so it must not show a leftover pointer when
        // SetKeyAttribute runs.
        KeyAt(i).attribute = nullptr;
    }
    KFCurveKey& key = KeyAt(i);
    key.time = record.time;
    key.value = record.value;
    KFCurveKeyAttr contents;
    record.ContentInto(contents);
    SetKeyAttribute(i, contents);
    return true;
}

bool KFCurve::SetKeyFrom(int i, const KFCurve& source, int j) {
    ClearValueMemo();
    if (i < 0) return false;
    // Time, value and record are copied out first, so the later writes cannot disturb them even
    // when the source is this curve.
    const FbxTimeValue time = source.KeyAt(j).time;
    const float value = source.KeyAt(j).value;
    KFCurveKeyAttr* record = source.KeyAt(j).attribute;
    if (i > 0 && i <= keyCount_ && KeyAt(i - 1).time >= time) return false;
    if (i < keyCount_ - 1 && time >= KeyAt(i + 1).time) return false;
    if (i >= keyCount_) {
        if (!ReserveKeys(i + 1, false)) return false;
        // A new slot has no earlier record to give up, so its pointer is set directly and a
        // reference taken; an existing key goes through PointKeyAt instead. This path returns
        // before the KeyReplaced event, which is meant for keys that were already there.
        KFCurveKey& key = KeyAt(i);
        key.time = time;
        key.value = value;
        key.attribute = record;
        HoldAttribute(record);
        GrowTo(i);
        return true;
    }
    KFCurveKey& key = KeyAt(i);
    key.time = time;
    key.value = value;
    PointKeyAt(i, record);
    NotifyChange(KFCurveEventKeyReplaced, i);
    return true;
}

// ---------------------------------------------------------------------------
// Removing and moving keys

bool KFCurve::RemoveKeyRange(int first, int last) {
    if (keyCount_ == 0) return false;
    ClearValueMemo();
    ModifyBegin();
    // Kept because an emptied curve takes the value of its former first key as its default value.
    const float oldFirstValue = KeyAt(0).value;
    first = std::max(first, 0);
    last = std::min(last, keyCount_ - 1);
    if (first == last) {
        RemoveKey(first);
    } else if (first == 0 && last == keyCount_ - 1) {
        ClearKeys();
    } else if (first < last) {
        KFCurveTangentInfo saved;
        const bool hasNext = last + 1 < keyCount_;
        // The left side of a key is stored in the record of the key before it. That record goes
        // away with the range, so the left side of the first surviving key is saved here and
        // written to its new predecessor below.
        if (hasNext) saved = LeftTangentInfo(last + 1);
        for (int k = first; k <= last; ++k) {
            KFCurveKey& key = KeyAt(k);
            // References are given up before any block is freed or any key moved, while each
            // removed key can still be reached.
            ReleaseAttribute(key.attribute);
            key.attribute = nullptr;
        }
        // Whole blocks strictly between the block of `first` and the block of
        // `last + 1` hold removed keys only: free them and close the gap in
        // the table instead of moving their keys.
        const int firstBlock = first / kKeysPerBlock;
        // If a block held 4 keys, removing 2 to 13 out of 20 gives blocks 0 and 3, so blocks 1 and
        // 2 are freed and the count drops to 12. Key 14 is then at slot 6, and slots 6 to 11 move
        // down by 4. Clearing slots 8 to 11 leaves 8 keys.
        const int nextBlock = (last + 1) / kKeysPerBlock;
        const int freed = std::max(nextBlock - firstBlock - 1, 0);
        if (freed > 0) {
            for (int b = firstBlock + 1; b < nextBlock; ++b) FreeStorage(table_[b], kBlockBytes);
            const int entries = keyCapacity_ / kKeysPerBlock;
            for (int b = firstBlock + 1; b + freed < entries; ++b) table_[b] = table_[b + freed];
            // The tail entries still repeat pointers that were moved down; nulling them leaves
            // each block in the table once.
            for (int b = entries - freed; b < entries; ++b) table_[b] = nullptr;
            lastBlock_ -= freed;
            keyCount_ -= freed * kKeysPerBlock;
        }
        const int from = last + 1 - freed * kKeysPerBlock;
        const int by = from - first;
        ShiftKeysDown(from, by);
        // These are stale copies of keys that moved down and took their references along, so they
        // are blanked without a release.
        for (int k = keyCount_ - by; k < keyCount_; ++k) KeyAt(k) = KFCurveKey{};
        keyCount_ -= by;
        if (hasNext) SetLeftTangentInfo(first, saved, false);
        NotifyChange(KFCurveEventKeyRemoved, first);
        NotifyChange(KFCurveEventKeyRemoved, last);
    }
    // Covers both ways to empty the curve: ClearKeys, and RemoveKey on the only key.
    if (keyCount_ == 0) {
        defaultValue_ = oldFirstValue;
        NotifyChange(KFCurveEventDefaultValue, -1);
    }
    ModifyEnd();
    return true;
}

bool KFCurve::RemoveKeysBetween(FbxTimeValue start, FbxTimeValue stop, bool endsIncluded) {
    if (keyCount_ == 0) return false;
    const double x0 = FindKey(start);
    // The search for the stop time is given the last key as its starting hint.
    int fromEnd = keyCount_ - 1;
    const double x1 = FindKey(stop, &fromEnd);
    // Rounding inward keeps only keys inside the interval: positions 1.5 and 4 give keys 2 to 4,
    // or 2 to 3 with the ends excluded. An interval between two neighbouring keys gives first >
    // last, and RemoveKeyRange then removes nothing.
    int first = static_cast<int>(std::ceil(x0));
    int last = static_cast<int>(std::floor(x1));
    if (!endsIncluded) {
        if (IsIntegral(x0)) ++first;
        if (IsIntegral(x1)) --last;
    }
    return RemoveKeyRange(first, last);
}

// Moves a key by removing it and adding it again, so it can pass its neighbours. Returns the new
// index, or -1 if the add fails, by which time the key is already gone. Three left sides are saved
// first, because each is stored in a predecessor that this move changes: that of the key itself,
// of the key after its old place, and of the key after its new one.
int KFCurve::ReinsertKey(int i, FbxTimeValue time, float valueOffset, bool movingLeft) {
    KFCurveKeyRecord record = KeyRecordAt(i);
    record.value = static_cast<float>(static_cast<double>(record.value) + valueOffset);
    // A key never lands on another key's time.
    for (int guard = 0; guard < keyCount_ + 1 && IsIntegral(FindKey(time)); ++guard) {
        time = time + KeyStep();
    }
    record.time = time;
    // Found while the key is still in place, so it is an index in the old numbering and valid for
    // the read below.
    const int landing = static_cast<int>(std::ceil(FindKey(time)));
    const KFCurveTangentInfo neutral;
    const KFCurveTangentInfo ownLeft = LeftTangentInfo(i);
    const KFCurveTangentInfo nextLeft = i + 1 < keyCount_ ? LeftTangentInfo(i + 1) : neutral;
    const KFCurveTangentInfo landingLeft =
        landing >= 0 && landing < keyCount_ ? LeftTangentInfo(landing) : neutral;
    RemoveKey(i);
    const int n = AddKey(time, record);
    if (n < 0) return -1;
    if (!movingLeft || n > 0) SetLeftTangentInfo(n, ownLeft, false);
    // Moving key 3 to slot 1 leaves old key 4 at index 4, which is i + 1. Moving key 1 past key 3
    // shifts old key 2 down to index 1, which is i. In both cases the key after the landing place
    // ends up at n + 1.
    SetLeftTangentInfo(movingLeft ? i + 1 : i, nextLeft, false);
    SetLeftTangentInfo(n + 1, landingLeft, false);
    return n;
}

// The key keeps its index while it stays at least one KeyStep away from the neighbour it moves
// towards; otherwise it is reinserted and may pass other keys. Use the returned index afterwards.
// The index must be that of an existing key.
int KFCurve::MoveKey(int i, FbxTimeValue time) {
    ModifyBegin();
    const double step = static_cast<double>(KeyStep().Ticks());
    const bool left = time <= KeyAt(i).time;
    // The difference is signed, so a target beyond the neighbour also counts as too close. With a
    // step of 10 and the left neighbour at 100, a target of 105 gives 5 and a target of 80 gives
    // -20; both lead to ReinsertKey.
    const bool tooClose = left ? (i > 0 && TickDifference(time, KeyAt(i - 1).time) < step)
                               : (i < keyCount_ - 1 && TickDifference(KeyAt(i + 1).time, time) < step);
    int result;
    if (tooClose) {
        result = ReinsertKey(i, time, 0.0f, left);
    } else {
        KeyAt(i).time = time;
        NotifyChange(KFCurveEventKeyTime, i);
        result = i;
    }
    ModifyEnd();
    return result;
}

bool KFCurve::OffsetKeys(bool selectedOnly, FbxTimeValue timeOffset, float valueOffset) {
    ModifyBegin();
    ClearValueMemo();
    const bool downward = timeOffset.Ticks() >= 1;
    if (keyCount_ == 0) {
        // An empty curve has only its default value to offset, and no key that could be selected.
        if (!selectedOnly) {
            defaultValue_ = static_cast<float>(static_cast<double>(defaultValue_) + valueOffset);
            NotifyChange(KFCurveEventDefaultValue, -1);
        }
    } else {
        const double step = static_cast<double>(KeyStep().Ticks());
        auto moveKey = [&](int k) {
            KFCurveKey& key = KeyAt(k);
            key.time = key.time + timeOffset;
            NotifyChange(KFCurveEventKeyTime, k);
            key.value = static_cast<float>(static_cast<double>(key.value) + valueOffset);
            NotifyChange(KFCurveEventKeyValue, k);
        };
        for (int n = 0; n < keyCount_; ++n) {
            // Keys moving later are visited from the last one down, others from the first one up,
            // so each key moves into room that its neighbour has already left.
            const int k = downward ? keyCount_ - 1 - n : n;
            if (!selectedOnly) {
                moveKey(k);
                continue;
            }
            if ((Attr(k).flags & KFCurveKeyAttr::Selected) == 0) continue;
            // The neighbour on this side has had its turn, so the distance is measured to its
            // final time.
            const FbxTimeValue target = KeyAt(k).time + timeOffset;
            const bool tooClose =
                downward ? (k < keyCount_ - 1 && TickDifference(KeyAt(k + 1).time, target) < step)
                         : (k > 0 && TickDifference(target, KeyAt(k - 1).time) < step);
            if (tooClose) {
                // A key that lands on the side already visited renumbers only keys on that side,
                // so the indices still to come remain valid.
                ReinsertKey(k, target, valueOffset, !downward);
            } else {
                moveKey(k);
            }
        }
    }
    ModifyEnd();
    return true;
}

// ---------------------------------------------------------------------------
// Value operations

namespace {
// For kSetAll the number passed as factor is the new value itself; for the other kinds it is a
// multiplier. The type is local to this file, which is why ValueOperation takes the kind as an
// int.
enum ValueKind { kSetAll, kScale, kScaleWithTangents, kScaleTangents };
}  // namespace

// With a factor of 2, a key value of 3 becomes 6 under kScale and 2 under kSetAll. On an empty
// curve the default value stands in for the keys, unless only selected keys were asked for.
bool KFCurve::ValueOperation(bool selectedOnly, int kind, float factor) {
    ModifyBegin();
    ClearValueMemo();
    auto changeValue = [&](int k) {
        KFCurveKey& key = KeyAt(k);
        key.value = kind == kSetAll ? factor : key.value * factor;
        NotifyChange(KFCurveEventKeyValue, k);
    };
    if (keyCount_ > 0 && selectedOnly) {
        for (int k = 0; k < keyCount_; ++k) {
            if ((Attr(k).flags & KFCurveKeyAttr::Selected) == 0) continue;
            if (kind != kScaleTangents) changeValue(k);
            if (kind == kScaleWithTangents || kind == kScaleTangents) ScaleKeyDerivatives(k, factor);
        }
    } else if (keyCount_ > 0) {
        // Scaling the whole curve takes the default value along; setting all values leaves it
        // alone while there are keys.
        if (kind != kSetAll) {
            defaultValue_ *= factor;
            NotifyChange(KFCurveEventDefaultValue, -1);
        }
        for (int k = 0; k < keyCount_; ++k) {
            if (kind != kScaleTangents) changeValue(k);
            if (kind == kScaleWithTangents || kind == kScaleTangents) ScaleKeyDerivatives(k, factor);
        }
    } else if (!selectedOnly && kind != kScaleTangents) {
        defaultValue_ = kind == kSetAll ? factor : defaultValue_ * factor;
        NotifyChange(KFCurveEventDefaultValue, -1);
    }
    ModifyEnd();
    return true;
}

bool KFCurve::SetAllValues(bool selectedOnly, float value) {
    return ValueOperation(selectedOnly, kSetAll, value);
}

bool KFCurve::ScaleValues(bool selectedOnly, float factor) {
    return ValueOperation(selectedOnly, kScale, factor);
}

bool KFCurve::ScaleValuesAndTangents(bool selectedOnly, float factor) {
    return ValueOperation(selectedOnly, kScaleWithTangents, factor);
}

bool KFCurve::ScaleTangents(bool selectedOnly, float factor) {
    return ValueOperation(selectedOnly, kScaleTangents, factor);
}

// ---------------------------------------------------------------------------
// Derivatives and auto parameters

void KFCurve::SetRightDerivative(int i, float derivative) {
    if (i < 0 || i >= keyCount_ - 1) return;
    const KFCurveKeyAttr& attribute = Attr(i);
    if (!attribute.IsCubic()) return;
    ClearValueMemo();
    const std::uint32_t mode = attribute.TangentMode();
    if (KFCurveKeyAttr::IsAutoTangent(mode)) {
        SetDataWord(i, 0, KFCurveAutoParameterRight(*this, i, derivative));
    } else if (KFCurveKeyAttr::IsUserTangent(mode)) {
        SetDataWord(i, 0, derivative);
    }
}

void KFCurve::SetLeftDerivative(int i, float derivative) { SetLeftSide(i, derivative, false); }

void KFCurve::SetLeftAuto(int i, float parameter) { SetLeftSide(i, parameter, true); }

// Writes the left side of key i into word 1 of key i - 1. Index keyCount_ is accepted and reaches
// the word of the last key, though no key follows it. The flag tells whether the value is an auto
// parameter or a slope.
void KFCurve::SetLeftSide(int i, float value, bool isParameter) {
    if (i <= 0 || i > keyCount_) return;
    // The early return comes before this call, so each ModifyBegin is matched by its ModifyEnd.
    ModifyBegin();
    ClearValueMemo();
    const KFCurveKeyAttr& previous = Attr(i - 1);
    const bool pastEnd = i >= keyCount_;
    const std::uint32_t ownFlags = pastEnd ? 0 : Attr(i).flags;
    const bool ownCubic = (ownFlags & KFCurveKeyAttr::Cubic) != 0;
    const bool ownUserBit = (ownFlags & KFCurveKeyAttr::TangeantUser) != 0;
    const bool ownAutoBit = (ownFlags & KFCurveKeyAttr::TangeantAuto) != 0;
    // Word 1 of the previous key holds a slope or an auto parameter as the
    // modes of both keys say; a value in the other form is converted.
    auto converted = [&] {
        return isParameter ? KFCurveAutoDerivativeLeft(*this, i, value)
                           : KFCurveAutoParameterLeft(*this, i, value);
    };
    switch (previous.Interpolation()) {
        case KFCurveKeyAttr::Cubic: {
            const std::uint32_t mode = previous.TangentMode();
            bool direct;
            if (KFCurveKeyAttr::IsAutoTangent(mode)) {
                // After an auto key, a parameter is stored as given unless key i is cubic without
                // the auto bit, and a slope only if key i is cubic with the user bit. So if key i
                // is cubic with the user bit alone, word 1 holds a slope and a parameter is
                // converted.
                direct = pastEnd || (isParameter ? (!ownCubic || ownAutoBit) : (ownCubic && ownUserBit));
            } else if (KFCurveKeyAttr::IsUserTangent(mode)) {
                // After a user key the default is the other way round: the word holds a slope
                // unless key i is cubic and has the auto bit.
                direct = pastEnd || (isParameter ? (ownCubic && ownAutoBit) : (!ownCubic || ownUserBit));
            } else {
                break;  // TCB keys keep their parameters
            }
            SetDataWord(i - 1, 1, direct ? value : converted());
            break;
        }
        case KFCurveKeyAttr::Constant:
        case KFCurveKeyAttr::Linear:
            SetDataWord(i - 1, 1, value);
            break;
        default:
            break;
    }
    // An unbroken user key keeps its two sides equal.
    if (!pastEnd && ownCubic &&
        (ownFlags & KFCurveKeyAttr::TangentModeMask) == KFCurveKeyAttr::TangeantUser) {
        // Runs one way only: the right-side setters never call back into this method, so the
        // mirroring cannot loop.
        if (isParameter) {
            SetRightAuto(i, value);
        } else {
            SetRightDerivative(i, value);
        }
    }
    ModifyEnd();
}

void KFCurve::SetRightAuto(int i, float parameter) {
    if (i < 0 || i >= keyCount_) return;
    ModifyBegin();
    ClearValueMemo();
    const KFCurveKeyAttr& attribute = Attr(i);
    if (attribute.IsCubic()) {
        const std::uint32_t mode = attribute.TangentMode();
        // Converting a parameter to a slope is done only where a next key exists. The last key can
        // therefore store a parameter in auto mode, while in user mode nothing is written.
        if (i < keyCount_ - 1) {
            if (KFCurveKeyAttr::IsAutoTangent(mode)) {
                SetDataWord(i, 0, parameter);
            } else if (KFCurveKeyAttr::IsUserTangent(mode)) {
                SetDataWord(i, 0, KFCurveAutoDerivativeRight(*this, i, parameter));
            }
        } else if (KFCurveKeyAttr::IsAutoTangent(mode)) {
            SetDataWord(i, 0, parameter);
        }
    }
    ModifyEnd();
}

void KFCurve::SetRightTangentInfo(int i, const KFCurveTangentInfo& info, bool keepDerivative) {
    if (i < 0 || i >= keyCount_) return;
    // Copied by value, because the setters below change the flags while the choices here must
    // follow the original ones.
    const std::uint32_t flags = Attr(i).flags;
    if ((flags & KFCurveKeyAttr::TangeantTCB) != 0) return;
    ClearValueMemo();
    ModifyBegin();
    if (i < keyCount_ - 1) {
        if ((flags & KFCurveKeyAttr::Cubic) != 0) {
            // The bit is on while the weight is written; SetRightWeighted then gives it the state
            // the caller asked for.
            SetWeightedBits(i, KFCurveKeyAttr::WeightedRight, KFCurveKeyAttr::WeightedRight);
            SetDataWord(i, KFCurveKeyAttr::RightWeight, info.weight);
        }
        SetRightWeighted(i, info.weighted);
        SetRightVelocity(i, info.velocity);
        // Must follow SetRightVelocity, which turns the bit on itself; in the other order a
        // velocity that should be off would stay on.
        SetRightVelocityOn(i, info.velocityOn);
        // Without keepDerivative a cubic auto key gets the saved parameter back, not the slope.
        if (keepDerivative || (flags & KFCurveKeyAttr::Cubic) == 0 ||
            (flags & KFCurveKeyAttr::TangeantAuto) == 0) {
            SetRightDerivative(i, info.derivative);
        } else {
            SetRightAuto(i, info.autoParameter);
        }
    } else if ((flags & KFCurveKeyAttr::Cubic) != 0 && KFCurveKeyAttr::IsAutoTangent(flags & KFCurveKeyAttr::TangentModeMask)) {
        // The last key has no segment to its right, so only its auto parameter is restored.
        SetDataWord(i, 0, info.autoParameter);
    }
    ModifyEnd();
}

void KFCurve::SetRightBezierHandle(int i, float handle) {
    if (i < 0 || i >= keyCount_ - 1) return;
    const double dt = SecondsBetween(KeyAt(i + 1).time, KeyAt(i).time);
    // The handle lies a third of the way along the segment, so the slope is three times the value
    // difference over the duration. With value 2, handle 3 and the next key 0.5 seconds later, the
    // slope is 6 per second.
    SetRightDerivative(i, static_cast<float>(3.0 * (handle - KeyAt(i).value) / dt));
}

void KFCurve::SetLeftBezierHandle(int i, float handle) {
    if (i < 1 || i >= keyCount_) return;
    const double dt = SecondsBetween(KeyAt(i).time, KeyAt(i - 1).time);
    // Mirrored, since this handle lies before the key: value 5 and handle 4 over one second give a
    // slope of 3.
    SetLeftDerivative(i, static_cast<float>(3.0 * (KeyAt(i).value - handle) / dt));
}

// Inverse of the formula in SetRightBezierHandle: slope 6 over 0.5 seconds scales to 3, and a
// third of that added to value 2 gives 3. The optional output is written only for linear and cubic
// segments, so the caller should initialise it.
float KFCurve::RightBezierHandle(int i, float* scaledDerivative) const {
    if (keyCount_ == 0) return 0.0f;
    if (keyCount_ == 1) return KeyAt(0).value;
    if (i >= keyCount_ - 1) return KeyAt(keyCount_ - 1).value;
    const float v = KeyAt(i).value;
    switch (Attr(i).Interpolation()) {
        case KFCurveKeyAttr::Constant:
            return v;
        case KFCurveKeyAttr::Linear:
        case KFCurveKeyAttr::Cubic: {
            const double dt = SecondsBetween(KeyAt(i + 1).time, KeyAt(i).time);
            const double d = RightDerivative(i) * dt;
            if (scaledDerivative != nullptr) *scaledDerivative = static_cast<float>(d);
            return static_cast<float>(v + d / 3.0);
        }
        default:
            return 0.0f;
    }
}

float KFCurve::LeftBezierHandle(int i) const {
    if (keyCount_ == 0) return 0.0f;
    if (keyCount_ == 1 || i <= 0) return KeyAt(0).value;
    const float v = KeyAt(i).value;
    // The segment to the left belongs to the previous key, so its interpolation decides.
    switch (Attr(i - 1).Interpolation()) {
        case KFCurveKeyAttr::Constant:
            return v;
        case KFCurveKeyAttr::Linear:
        case KFCurveKeyAttr::Cubic: {
            const double dt = SecondsBetween(KeyAt(i).time, KeyAt(i - 1).time);
            return static_cast<float>(v - LeftDerivative(i) * dt / 3.0);
        }
        default:
            return 0.0f;
    }
}

void KFCurve::ScaleUserDerivatives(int i, float factor) {
    const std::uint32_t flags = Attr(i).flags;
    if ((flags & (KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak)) == 0) return;
    ModifyBegin();
    SetRightDerivative(i, RightDerivative(i) * factor);
    // For an unbroken user key this call also sets the right slope, so the scaled left slope is
    // what both sides end up with.
    SetLeftDerivative(i, LeftDerivative(i) * factor);
    ModifyEnd();
}

// Works on the stored slope itself, so only user tangents qualify: in auto mode word 0 is a
// parameter and adding a slope to it would be meaningless.
void KFCurve::OffsetRightSlope(int i, float increment) {
    if (i < 0 || i >= keyCount_ - 1) return;
    const KFCurveKeyAttr& attribute = Attr(i);
    if (!attribute.IsCubic() || !KFCurveKeyAttr::IsUserTangent(attribute.TangentMode())) return;
    ClearValueMemo();
    const float slope = attribute.FloatWord(0);
    const float moved = slope + increment;
    // Also true when the increment is lost in float rounding, such as adding 1 to 1e9. Leaving
    // here avoids requesting an own record and sending an event for nothing.
    if (moved == slope) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->SetFloatWord(0, moved);
    NotifyChange(KFCurveEventKeyData, i);
}

// Changes word 1 of the previous key, so the event names i - 1. Unlike SetLeftSide, it does not
// mirror the change to the right side of an unbroken key.
void KFCurve::OffsetNextLeftSlope(int i, float increment) {
    if (i < 1 || i >= keyCount_) return;
    const KFCurveKeyAttr& attribute = Attr(i - 1);
    if (!attribute.IsCubic() || !KFCurveKeyAttr::IsUserTangent(attribute.TangentMode())) return;
    ClearValueMemo();
    const float slope = attribute.FloatWord(1);
    const float moved = slope + increment;
    if (moved == slope) return;
    KFCurveKeyAttr* own = OwnAttribute(i - 1);
    if (own == nullptr) return;
    own->SetFloatWord(1, moved);
    NotifyChange(KFCurveEventKeyData, i - 1);
}

// ---------------------------------------------------------------------------
// Weights and velocities

void KFCurve::SetRightWeighted(int i, bool on) {
    if (i < 0 || i >= keyCount_ - 1 || !Attr(i).IsCubic()) return;
    // The last argument is the mask of bits that may change, so the flag for the next key's left
    // side is untouched.
    SetWeightedBits(i, on ? std::uint32_t{KFCurveKeyAttr::WeightedRight} : 0u, KFCurveKeyAttr::WeightedRight);
}

void KFCurve::SetNextLeftWeighted(int i, bool on) {
    // Index keyCount_ is allowed and addresses the record of the last key.
    if (i <= 0 || i > keyCount_ || !Attr(i - 1).IsCubic()) return;
    SetWeightedBits(i - 1, on ? std::uint32_t{KFCurveKeyAttr::WeightedNextLeft} : 0u,
                    KFCurveKeyAttr::WeightedNextLeft);
}

void KFCurve::SetRightVelocityOn(int i, bool on) {
    if (i < 0 || i >= keyCount_ - 1 || !Attr(i).IsCubic()) return;
    SetVelocityBits(i, on ? std::uint32_t{KFCurveKeyAttr::VelocityRight} : 0u, KFCurveKeyAttr::VelocityRight);
}

void KFCurve::SetNextLeftVelocityOn(int i, bool on) {
    if (i <= 0 || i > keyCount_ || !Attr(i - 1).IsCubic()) return;
    SetVelocityBits(i - 1, on ? std::uint32_t{KFCurveKeyAttr::VelocityNextLeft} : 0u,
                    KFCurveKeyAttr::VelocityNextLeft);
}

// Also switches the right weight on; to store one that is off, call SetRightWeighted afterwards,
// as SetRightTangentInfo does. With adjustSlope the slope is rescaled along with a small weight so
// that their product survives the rounding.
void KFCurve::SetRightWeight(int i, float weight, bool adjustSlope) {
    if (i < 0 || i >= keyCount_ - 1 || !Attr(i).IsCubic()) return;
    ModifyBegin();
    SetWeightedBits(i, KFCurveKeyAttr::WeightedRight, KFCurveKeyAttr::WeightedRight);
    if (adjustSlope) {
        if (KFCurveKeyAttr* own = OwnAttribute(i)) {
            const AdjustedWeight adjusted = AdjustWeight(weight);
            if (adjusted.slopeFactor != 1.0) {
                own->SetFloatWord(0, static_cast<float>(own->FloatWord(0) * adjusted.slopeFactor));
            }
            // Word 2 holds two fixed-point halves: 0 is the right weight, 1 the left weight of the
            // next key.
            own->SetHalf(2, 0, adjusted.stored);
            NotifyChange(KFCurveEventKeyData, i);
        }
    } else {
        SetDataWord(i, KFCurveKeyAttr::RightWeight, weight);
    }
    ModifyEnd();
}

void KFCurve::SetNextLeftWeight(int i, float weight, bool adjustSlope) {
    if (i < 1 || i > keyCount_) return;
    const KFCurveKeyAttr& previous = Attr(i - 1);
    // TCB keys are refused before any flag is touched.
    if (!previous.IsCubic() || previous.IsTcb()) return;
    ModifyBegin();
    SetWeightedBits(i - 1, KFCurveKeyAttr::WeightedNextLeft, KFCurveKeyAttr::WeightedNextLeft);
    if (adjustSlope) {
        if (KFCurveKeyAttr* own = OwnAttribute(i - 1)) {
            const AdjustedWeight adjusted = AdjustWeight(weight);
            if (adjusted.slopeFactor != 1.0) {
                // Word 1 is the slope that pairs with this weight, as word 0 does on the right
                // side.
                own->SetFloatWord(1, static_cast<float>(own->FloatWord(1) * adjusted.slopeFactor));
            }
            own->SetHalf(2, 1, adjusted.stored);
            NotifyChange(KFCurveEventKeyData, i - 1);
        }
    } else {
        SetDataWord(i - 1, KFCurveKeyAttr::NextLeftWeight, weight);
    }
    ModifyEnd();
}

void KFCurve::SetRightVelocity(int i, float velocity) {
    if (i < 0 || i >= keyCount_ - 1 || !Attr(i).IsCubic()) return;
    ModifyBegin();
    // Storing a velocity always turns it on, so a caller that wants it off must clear the bit
    // afterwards.
    SetVelocityBits(i, KFCurveKeyAttr::VelocityRight, KFCurveKeyAttr::VelocityRight);
    SetDataWord(i, KFCurveKeyAttr::RightVelocity, velocity);
    ModifyEnd();
}

// Index i names the key whose left side is meant, while the flag and the number go to key i - 1.
// As with the weight, i may equal keyCount_.
void KFCurve::SetNextLeftVelocity(int i, float velocity) {
    if (i < 1 || i > keyCount_) return;
    const KFCurveKeyAttr& previous = Attr(i - 1);
    if (!previous.IsCubic() || previous.IsTcb()) return;
    ModifyBegin();
    SetVelocityBits(i - 1, KFCurveKeyAttr::VelocityNextLeft, KFCurveKeyAttr::VelocityNextLeft);
    SetDataWord(i - 1, KFCurveKeyAttr::NextLeftVelocity, velocity);
    ModifyEnd();
}

}  // namespace rezida
