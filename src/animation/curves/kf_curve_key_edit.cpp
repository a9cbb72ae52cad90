// Edits of one key's attribute bits, data words, time or value, key removal,
// and the bulk changes of interpolation and tangent mode. Every change of a
// shared attribute record copies it first.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/curves/kf_curve.h"

namespace rezida {
namespace {

// Masks the mode down to the tangent bits and adds time independence for an automatic tangent on a
// cubic key. Mode 0x100 gives 0x2100 on a cubic key but stays 0x100 on a constant one, where that
// bit means ConstantNext.
std::uint32_t TangentBitsFor(std::uint32_t flags, std::uint32_t mode) {
    std::uint32_t bits = mode & KFCurveKeyAttr::TangentBitsMask;
    if ((flags & KFCurveKeyAttr::Cubic) != 0 && (mode & KFCurveKeyAttr::TangeantAuto) != 0) {
        bits |= KFCurveKeyAttr::GenericTimeIndependent;
    }
    return bits;
}

}  // namespace

// Records the left derivatives before a bulk edit starts to disturb them. Slot 0 is not filled,
// since the first key has no segment on its left. On false the callers read each derivative live
// instead.
bool KFCurve::SnapshotLeftDerivatives(FbxDynArray<float>& left) const {
    if (!left.Resize(keyCount_)) return false;
    for (int i = 1; i < keyCount_; ++i) left[i] = LeftDerivative(i);
    return true;
}

void KFCurve::SetInterpolation(int i, std::uint32_t interpolation) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    const std::uint32_t bits = interpolation & KFCurveKeyAttr::InterpolationMask;
    // An unchanged value returns before OwnAttribute, so a shared record is not split and no
    // listener is told without need. The other attribute setters here follow the same pattern.
    if (current == nullptr || current->Interpolation() == bits) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    // IsCubic must see the old interpolation bits, so the reset comes before they are replaced.
    // Words 0 and 1 keep their contents; SetInterpolationOfKeys is the variant that carries the
    // derivatives over.
    if (!own->IsCubic() && (bits & KFCurveKeyAttr::Cubic) != 0) own->ResetWeightsForCubic();
    own->flags = (own->flags & ~KFCurveKeyAttr::InterpolationMask) | bits;
    NotifyChange(KFCurveEventKeyData, i);
}

// ConstantNext shares bit 0x100 with TangeantAuto and the interpolation is not checked here, so on
// a cubic key this call would switch the automatic tangent bit.
void KFCurve::SetConstantMode(int i, std::uint32_t mode) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr ||
        (current->flags & KFCurveKeyAttr::ConstantNext) == (mode & KFCurveKeyAttr::ConstantNext)) {
        return;
    }
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->flags = (own->flags & ~KFCurveKeyAttr::ConstantNext) | (mode & KFCurveKeyAttr::ConstantNext);
    NotifyChange(KFCurveEventKeyData, i);
}

void KFCurve::SetBreak(int i, bool on) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr || ((current->flags & KFCurveKeyAttr::GenericBreak) != 0) == on) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    SetFlagBits(own->flags, KFCurveKeyAttr::GenericBreak, on);
    NotifyChange(KFCurveEventKeyData, i);
}

// Replaces the whole tangent group 0x7F00, clamp and time-independence bits included. With
// keepBits the mode is taken literally: on a key with flags 0x2108, mode 0x100 gives 0x108.
// Without it TangentBitsFor adds 0x2000 back, the flags come out the same and nothing is done.
void KFCurve::SetTangentMode(int i, std::uint32_t mode, bool keepBits) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr) return;
    std::uint32_t bits = mode & KFCurveKeyAttr::TangentBitsMask;
    if (!keepBits) bits = TangentBitsFor(current->flags, mode);
    const std::uint32_t flags = (current->flags & ~KFCurveKeyAttr::TangentBitsMask) | bits;
    if (flags == current->flags) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->flags = flags;
    NotifyChange(KFCurveEventKeyData, i);
}

// Only bits inside the mask can change. A weighted mask of WeightedRight alone therefore leaves
// WeightedNextLeft as it is, while the full mask with only WeightedRight in bits turns it off.
void KFCurve::ReplaceFlagBits(int i, std::uint32_t mask, std::uint32_t bits) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr) return;
    const std::uint32_t flags = (current->flags & ~mask) | (bits & mask);
    if (flags == current->flags) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->flags = flags;
    NotifyChange(KFCurveEventKeyData, i);
}

void KFCurve::SetWeightedBits(int i, std::uint32_t bits, std::uint32_t mask) {
    ReplaceFlagBits(i, mask & KFCurveKeyAttr::WeightedMask, bits);
}

void KFCurve::SetVelocityBits(int i, std::uint32_t bits, std::uint32_t mask) {
    ReplaceFlagBits(i, mask & KFCurveKeyAttr::VelocityMask, bits);
}

void KFCurve::SetShowTangentBits(int i, std::uint32_t bits) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr ||
        (current->flags & KFCurveKeyAttr::ShowMask) == (bits & KFCurveKeyAttr::ShowMask)) {
        return;
    }
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->flags = (own->flags & ~KFCurveKeyAttr::ShowMask) | (bits & KFCurveKeyAttr::ShowMask);
    // Which tangents are shown is not key data, so the event sent is the selection one, which
    // lacks the 0x10 key-change bit.
    NotifyChange(KFCurveEventSelection, i);
}

void KFCurve::SetDataWord(int i, int n, float value) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr || n < 0 || n > 5) return;
    float now;
    if (n < 2) {
        now = current->FloatWord(n);
    } else {
        // Indices 2 and 3 are the right and next-left halves of word 2, and 4 and 5 those of word
        // 3. The comparison uses the decoded value: 0.5 is stored as 4999 and decodes to about
        // 0.49995, so setting 0.5 again writes and notifies again, while one third matches 3333
        // exactly.
        now = KFCurveKeyAttr::DecodeFixed(current->Half(n < 4 ? 2 : 3, n % 2));
    }
    // A not-a-number on either side compares unequal and is written.
    if (now == value) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    SetDataWordAt(*own, n, value);
    NotifyChange(KFCurveEventKeyData, i);
}

// Unlike SetDataWord, n counts whole words here. Writing word 2 as a float, as a TCB bias needs,
// replaces both packed weights.
void KFCurve::SetDataFloat(int i, int n, float value) {
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr || n < 0 || n > 3) return;
    if (current->FloatWord(n) == value) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    own->SetFloatWord(n, value);
    NotifyChange(KFCurveEventKeyData, i);
}

void KFCurve::SetKeyValue(int i, float value) {
    KeyAt(i).value = value;
    NotifyChange(KFCurveEventKeyValue, i);
}

// The new time is not compared with the neighbours and the key is not moved, so the caller has to
// keep the times in increasing order.
void KFCurve::SetKeyTime(int i, FbxTimeValue time) {
    KeyAt(i).time = time;
    NotifyChange(KFCurveEventKeyTime, i);
}

void KFCurve::ScaleKeyDerivatives(int i, float factor) {
    if (factor == 1.0f) return;
    const KFCurveKeyAttr* current = KeyAt(i).attribute;
    if (current == nullptr || !current->IsCubic()) return;
    const std::uint32_t mode = current->TangentMode();
    // Words 0 and 1 are tension and continuity on a TCB key, not slopes, so such a key is left
    // alone.
    if (!KFCurveKeyAttr::IsAutoTangent(mode) && !KFCurveKeyAttr::IsUserTangent(mode)) return;
    KFCurveKeyAttr* own = OwnAttribute(i);
    if (own == nullptr) return;
    const bool user = KFCurveKeyAttr::IsUserTangent(mode);
    if (user) own->SetFloatWord(0, own->FloatWord(0) * factor);
    // Word 1 holds the left slope of the next key, so it is scaled when either end of the segment
    // is user-set. With an automatic key followed by a user key, only word 1 changes.
    const bool nextUser = i < keyCount_ - 1 && KFCurveKeyAttr::IsUserTangent(Attr(i + 1).TangentMode());
    if (user || nextUser) {
        own->SetFloatWord(1, own->FloatWord(1) * factor);
        NotifyChange(KFCurveEventKeyData, i);
    }
}

void KFCurve::SetKeyAll(int i, FbxTimeValue time, float value, std::uint32_t interpolation,
                        std::uint32_t tangentMode, float word0, float word1,
                        std::uint32_t weightedBits, float rightWeight, float nextLeftWeight,
                        float rightVelocity, float nextLeftVelocity) {
    if (i < 0) return;
    if (i >= keyCount_ && !ReserveKeys(i + 1, false)) return;
    KFCurveKeyAttr record;
    // Starting from the key's present flags carries over what SetAll does not replace, such as the
    // selection bits.
    if (i < keyCount_) record.flags = Attr(i).flags;
    KFCurveKeyAttr::SetAll(record, interpolation, tangentMode, word0, word1, weightedBits,
                           rightWeight, nextLeftWeight, rightVelocity, nextLeftVelocity);
    KFCurveKey& key = KeyAt(i);
    key.time = time;
    key.value = value;
    // Time and value are written directly here, not through SetKeyTime and SetKeyValue, so the
    // memo is cleared explicitly.
    ClearValueMemo();
    SetKeyAttribute(i, record);
}

void KFCurve::SetKeyTcb(int i, FbxTimeValue time, float value, float tension, float continuity,
                        float bias) {
    if (i < 0) return;
    if (i >= keyCount_ && !ReserveKeys(i + 1, false)) return;
    KFCurveKeyAttr record;
    // The flags start afresh, so unlike SetKeyAll nothing of the key's earlier flags, selection
    // included, goes into this record. Word 2 takes the bias in place of the two weights.
    record.flags = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB;
    record.SetFloatWord(0, tension);
    record.SetFloatWord(1, continuity);
    record.SetFloatWord(2, bias);
    KFCurveKey& key = KeyAt(i);
    key.time = time;
    key.value = value;
    ClearValueMemo();
    SetKeyAttribute(i, record);
}

// The left tangent of key i is stored in the record of key i - 1, which is why the first key is
// refused. Weights and velocities are set first, then either the automatic parameter or the
// derivative; forceDerivative always picks the derivative. A TCB key is left unchanged.
void KFCurve::SetLeftTangentInfo(int i, const KFCurveTangentInfo& info, bool forceDerivative) {
    if (i <= 0 || i >= keyCount_) return;
    const std::uint32_t flags = Attr(i).flags;
    if ((flags & KFCurveKeyAttr::TangeantTCB) != 0) return;
    ModifyBegin();
    SetNextLeftWeight(i, info.weight, false);
    SetNextLeftWeighted(i, info.weighted);
    SetNextLeftVelocity(i, info.velocity);
    SetNextLeftVelocityOn(i, info.velocityOn);
    // Fetched only after the setters above, since they may have given key i - 1 a record of its
    // own.
    const KFCurveKeyAttr& previous = Attr(i - 1);
    // A cubic key decides by its own automatic bit. Otherwise the segment before it decides, and
    // the cubic test there keeps a ConstantNext bit from being taken for an automatic tangent.
    const bool leftAuto = (flags & KFCurveKeyAttr::Cubic) != 0
                              ? (flags & KFCurveKeyAttr::TangeantAuto) != 0
                              : previous.IsCubic() &&
                                    (previous.flags & KFCurveKeyAttr::TangeantAuto) != 0;
    if (!forceDerivative && leftAuto) {
        SetLeftAuto(i, info.autoParameter);
    } else {
        SetLeftDerivative(i, info.derivative);
    }
    ModifyEnd();
}

bool KFCurve::RemoveKey(int i) {
    if (i < 0 || i >= keyCount_) return false;
    ModifyBegin();
    // Removing the only key hands its value to the curve's default value.
    if (keyCount_ == 1) {
        defaultValue_ = KeyAt(0).value;
        NotifyChange(KFCurveEventDefaultValue, -1);
    }
    const bool last = i == keyCount_ - 1;
    KFCurveTangentInfo next;
    // Read before the shift, because this tangent lies in the record of the key being removed.
    if (!last) next = LeftTangentInfo(i + 1);
    KFCurveKeyAttr* removed = KeyAt(i).attribute;
    ShiftKeysDown(i + 1, 1);
    // The vacated slot is cleared so that it does not keep a second pointer to the last key's
    // record.
    KeyAt(keyCount_ - 1) = KFCurveKey{};
    --keyCount_;
    ReleaseAttribute(removed);
    // The key now at i keeps the left tangent it had.
    if (!last) SetLeftTangentInfo(i, next, false);
    NotifyChange(KFCurveEventKeyRemoved, i);
    ModifyEnd();
    return true;
}

// The indices must be strictly ascending and name keys as they stand before the call. Working from
// the highest down keeps the lower ones valid. With 10 keys and indices 4 and 7, the first removal
// leaves head 5 and tail 6, the second head 2 and tail 4, and the final join moves slots 4 to 9
// down to 2 to 7.
void KFCurve::RemoveKeys(const int* indices, int count) {
    // Removing key i reads and restores the left tangent of the key after it,
    // which looks at the keys on either side (automatic tangents, TCB), with
    // the keys above i already gone. The slots hold a prefix still as it was
    // (slots 0 .. head - 1) and, flush with the last slot, a tail of keys in
    // their final order (tail .. keyCount_ - 1), with stale slots between:
    // before each removal the keys from a margin below i up to the head move
    // to the front of the tail, so that the removal works on adjacent slots
    // that end where the curve ends, and closes its slot by moving the few
    // keys below it up. Every key moves a bounded number of times.
    constexpr int kMargin = 2;
    ModifyBegin();
    int head = keyCount_;
    int tail = keyCount_;
    int n = count - 1;
    for (; n >= 0; --n) {
        const int i = indices[n];
        // The sum is the number of keys still alive: the prefix plus the tail.
        if (i < 0 || i >= head + (keyCount_ - tail)) continue;
        const int low = i - kMargin;
        // Near the first key the boundary tests of the formulas look at slot
        // 0: the curve is made whole again and the rest go one by one.
        if (low <= 0) break;
        if (tail == head) {
            tail = low;
            head = low;
        } else if (low < head) {
            // Source and target may overlap and the target lies higher, so the copy runs from the
            // top down. Moving a key copies its record pointer without touching the count, so the
            // stale slots left behind must not be released.
            for (int k = head - 1; k >= low; --k) KeyAt(tail - head + k) = KeyAt(k);
            tail -= head - low;
            head = low;
        }
        const int slot = tail + (i - head);
        const bool last = slot == keyCount_ - 1;
        KFCurveTangentInfo next;
        if (!last) next = LeftTangentInfo(slot + 1);
        KFCurveKeyAttr* removed = KeyAt(slot).attribute;
        // The gap is closed from below, so the key after the removed one stays at slot + 1, where
        // its left tangent is restored. In RemoveKey that key moves down to i instead.
        for (int k = slot; k > tail; --k) KeyAt(k) = KeyAt(k - 1);
        KeyAt(tail) = KFCurveKey{};
        ++tail;
        ReleaseAttribute(removed);
        if (!last) SetLeftTangentInfo(slot + 1, next, false);
        NotifyChange(KFCurveEventKeyRemoved, i);
    }
    if (tail > head) {
        const int kept = head + (keyCount_ - tail);
        // The target lies lower here, so this copy runs upwards. The slots past the kept keys are
        // then cleared, as they hold stale pointers to records that now belong to lower slots.
        for (int k = tail; k < keyCount_; ++k) KeyAt(head + k - tail) = KeyAt(k);
        for (int k = kept; k < keyCount_; ++k) KeyAt(k) = KFCurveKey{};
        keyCount_ = kept;
    }
    // The index that stopped the loop above has not been handled yet, so n continues from it.
    for (; n >= 0; --n) RemoveKey(indices[n]);
    // The edits above named slots, not final places: the range of the
    // change reaches down to the key before the first removed.
    if (count > 0 && pending_.count > 0) {
        // A pending firstIndex of -1, the mark of a whole-curve change, survives the minimum.
        pending_.firstIndex = std::min(pending_.firstIndex, std::max(indices[0] - 1, 0));
    }
    ModifyEnd();
}

// Changes the interpolation while trying to keep the shape at the keys: derivatives are read
// first, the record is changed, then they are written back through the setters, which work under
// the new flags. Keys are handled from last to first.
void KFCurve::SetInterpolationOfKeys(bool selectedOnly, std::uint32_t interpolation) {
    const std::uint32_t bits = interpolation & KFCurveKeyAttr::InterpolationMask;
    FbxDynArray<float> before;
    const bool snapshot = SnapshotLeftDerivatives(before);
    ModifyBegin();
    for (int i = keyCount_ - 1; i >= 0; --i) {
        const KFCurveKeyAttr& current = Attr(i);
        if (current.Interpolation() == bits) continue;
        if (selectedOnly && (current.flags & KFCurveKeyAttr::Selected) == 0) continue;
        const bool hasNext = i + 1 < keyCount_;
        float right = 0.0f;
        float left = 0.0f;
        if (hasNext) {
            right = RightDerivative(i);
            // The snapshot is preferred because key i + 1 and those after it may already have been
            // changed, which can alter what LeftDerivative gives now.
            left = snapshot ? before[i + 1] : LeftDerivative(i + 1);
        }
        KFCurveKeyAttr* own = OwnAttribute(i);
        if (own == nullptr) continue;
        // The old words may hold tension or automatic parameters rather than slopes, so they are
        // cleared before the derivatives are written back.
        own->words[0] = 0;
        own->words[1] = 0;
        if (!own->IsCubic() && (bits & KFCurveKeyAttr::Cubic) != 0) own->ResetWeightsForCubic();
        own->flags = (own->flags & ~KFCurveKeyAttr::InterpolationMask) | bits;
        own->flags &= ~KFCurveKeyAttr::ShowMask;
        NotifyChange(KFCurveEventKeyData, i);
        if (hasNext) {
            SetShowTangentBits(i + 1, 0);
            SetRightDerivative(i, right);
            SetLeftDerivative(i + 1, left);
        }
    }
    ModifyEnd();
}

void KFCurve::SetTangentModeOfKeys(bool selectedOnly, std::uint32_t mode) {
    FbxDynArray<float> before;
    const bool snapshot = SnapshotLeftDerivatives(before);
    ModifyBegin();
    for (int i = keyCount_ - 1; i >= 0; --i) {
        const KFCurveKeyAttr& current = Attr(i);
        // Only the 0xF00 bits are compared, so a key whose mode already matches is skipped even if
        // its clamp bits differ from those asked for.
        if (current.TangentMode() == (mode & KFCurveKeyAttr::TangentModeMask)) continue;
        if (selectedOnly && (current.flags & KFCurveKeyAttr::Selected) == 0) continue;
        const bool hasNext = i + 1 < keyCount_;
        // Unlike in SetInterpolationOfKeys, the right derivative is kept for the last key too;
        // only the left one needs a following key.
        const float right = RightDerivative(i);
        const float left = !hasNext ? 0.0f : snapshot ? before[i + 1] : LeftDerivative(i + 1);
        KFCurveKeyAttr* own = OwnAttribute(i);
        if (own == nullptr) continue;
        own->words[0] = 0;
        own->words[1] = 0;
        own->flags = (own->flags & ~KFCurveKeyAttr::TangentBitsMask) | TangentBitsFor(own->flags, mode);
        own->flags &= ~KFCurveKeyAttr::ShowMask;
        NotifyChange(KFCurveEventKeyData, i);
        if (hasNext) SetShowTangentBits(i + 1, 0);
        SetRightDerivative(i, right);
        if (hasNext) SetLeftDerivative(i + 1, left);
    }
    ModifyEnd();
}

// Packs the loose arguments into a tangent record for the AppendCurve overload that takes one.
// Velocity is switched off and the automatic parameter is zero, so derivative is the only slope
// information passed on.
void KFCurve::AppendCurveWithLeftTangent(const KFCurve& source, FbxTimeValue start,
                                         float derivative, bool weighted, float weight) {
    KFCurveTangentInfo join;
    join.derivative = derivative;
    join.weight = weight;
    join.weighted = weighted;
    join.velocity = 0.0f;
    join.autoParameter = 0.0f;
    join.velocityOn = false;
    AppendCurve(source, start, join);
}

}  // namespace rezida
