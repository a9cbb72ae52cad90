/*
 * Keeps the keys of a curve in equal-sized blocks reached through a table of pointers, with
 * per-key attribute records that are reference counted and can be shared by several keys, even
 * across curves. Room must be reserved before a key slot is written, and a shared record must be
 * replaced by a private copy before it is edited. Changes pass through NotifyChange, which gathers
 * them in one pending event. That event goes to the listeners at once, or, inside a ModifyBegin
 * and ModifyEnd pair, when the outermost pair closes. Closing that pair can also fold equal
 * neighbouring records back into one.
 */
#include "animation/curves/kf_curve.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "animation/curves/kf_curve_stores.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

const KFCurveKeyAttr KFCurve::kNoAttribute{};

namespace {

// Bytes of a block table with room for `capacity` keys.
std::size_t TableBytes(int capacity) {
    // Gives back the byte count the table was allocated with, because ReserveKeys and Compact
    // derive the capacity from that count. FreeStorage is passed this size, so the two
    // calculations must stay inverse to each other.
    return static_cast<std::size_t>(capacity / KFCurve::kKeysPerBlock) * sizeof(void*);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

KFCurve::KFCurve() = default;

// The keys go first, so listeners told of the destruction find an empty curve. Setting SendAtOnce
// afterwards makes the destroyed event go out even when a batch is still open; removal events held
// back by that batch travel in the same pending event.
KFCurve::~KFCurve() {
    ClearKeys();
    curveFlags_ |= SendAtOnce;
    NotifyChange(KFCurveEventDestroyed, -1);
}

KFCurve* KFCurve::Create() { return FbxNew<KFCurve>(); }

void KFCurve::Delete(KFCurve* curve) { FbxDelete(curve); }

// The caller owns the result and gives it back through Delete. Null means that no curve could be
// made.
KFCurve* KFCurve::Clone(FbxTimeValue start, FbxTimeValue stop) const {
    KFCurve* copy = Create();
    if (copy == nullptr) return nullptr;
    if (start.Ticks() == kMinusInfinite && stop.Ticks() == kPlusInfinite) {
        copy->CopyFrom(*this, true);
        return copy;
    }
    copy->defaultValue_ = defaultValue_;
    copy->userTag_ = userTag_;
    copy->memoTime_ = memoTime_;
    copy->memoValue_ = memoValue_;
    copy->changeCount_ = changeCount_;
    return copy;
}

// The step is 0.00001 seconds, converted to a time value on the first call and reused afterwards.
FbxTimeValue KFCurve::KeyStep() {
    static const FbxTimeValue step = [] {
        FbxTimeValue time;
        time.SetSeconds(0.00001);
        return time;
    }();
    return step;
}

// ---------------------------------------------------------------------------
// Plain accessors

void KFCurve::Color(float out[3]) const { std::memcpy(out, color_, sizeof color_); }

// A null colour leaves the present one in place. No change event is raised for a colour.
void KFCurve::SetColor(const float* rgb) {
    if (rgb != nullptr) std::memcpy(color_, rgb, sizeof color_);
}

// Index -1 marks a change that belongs to the curve as a whole and not to one key. The event also
// makes NotifyChange forget the remembered value.
void KFCurve::SetDefaultValue(float value) {
    defaultValue_ = value;
    NotifyChange(KFCurveEventDefaultValue, -1);
}

// The result is a snapshot: flags and data words are copied out of the attribute record, so later
// edits to the key do not reach it.
KFCurveKeyRecord KFCurve::KeyRecordAt(int i) const {
    const KFCurveKey& key = KeyAt(i);
    KFCurveKeyRecord record;
    record.time = key.time;
    record.value = key.value;
    const KFCurveKeyAttr& attribute = Attr(i);
    record.flags = attribute.flags;
    std::memcpy(record.words, attribute.words, sizeof record.words);
    return record;
}

void KFCurve::SetPreExtrapolation(KFCurveExtrapolationMode mode) {
    preMode_ = mode;
    NotifyChange(KFCurveEventKeyData, -1);
}

void KFCurve::SetPostExtrapolation(KFCurveExtrapolationMode mode) {
    postMode_ = mode;
    NotifyChange(KFCurveEventKeyData, -1);
}

void KFCurve::SetPreExtrapolationCount(std::int32_t count) {
    preCount_ = count;
    NotifyChange(KFCurveEventKeyData, -1);
}

void KFCurve::SetPostExtrapolationCount(std::int32_t count) {
    postCount_ = count;
    NotifyChange(KFCurveEventKeyData, -1);
}

void KFCurve::SetMergeAttributes(bool on) { SetFlagBits(curveFlags_, MergeAttributes, on); }

// The floor of 2 works with the strict comparison in ModifyEnd: a threshold of 0 is stored as 2,
// so merging at the end of a batch starts with three keys.
void KFCurve::SetMergeThreshold(int n) { mergeThreshold_ = std::max(n, 2); }

void KFCurve::SetStorageLocked(std::uint32_t which, bool on) {
    // Masking keeps the caller from switching unrelated curve flags, such as MergeAttributes,
    // through this method.
    SetFlagBits(curveFlags_, which & (StorageLockA | StorageLockB), on);
}

void KFCurve::SetFlagBits(std::uint32_t& flags, std::uint32_t mask, bool on) {
    flags = on ? (flags | mask) : (flags & ~mask);
}

bool KFCurve::HasFlagBits(std::uint32_t flags, std::uint32_t mask) {
    // The whole mask has to be present: flags 1 against mask 3 gives false, flags 3 gives true. An
    // empty mask gives true.
    return (flags & mask) == mask;
}

// Weights and velocities are stored encoded, as halves of words 2 and 3, with the half chosen by n
// - 2 or n - 4. Slopes take a full float word of their own. An n outside these cases changes
// nothing.
void KFCurve::SetDataWordAt(KFCurveKeyAttr& record, int n, float value) {
    switch (n) {
        case KFCurveKeyAttr::RightWeight:
        case KFCurveKeyAttr::NextLeftWeight:
            record.SetHalf(2, n - 2, KFCurveKeyAttr::EncodeWeight(value));
            break;
        case KFCurveKeyAttr::RightVelocity:
        case KFCurveKeyAttr::NextLeftVelocity:
            record.SetHalf(3, n - 4, KFCurveKeyAttr::EncodeVelocity(value));
            break;
        case KFCurveKeyAttr::RightSlope:
        case KFCurveKeyAttr::NextLeftSlope:
            record.SetFloatWord(n, value);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Selection

int KFCurve::SelectedKeyCount() const {
    int selected = 0;
    for (int i = 0; i < keyCount_; ++i) {
        if ((Attr(i).flags & KFCurveKeyAttr::Selected) != 0) ++selected;
    }
    return selected;
}

void KFCurve::SelectAllKeys() {
    ModifyBegin();
    for (int i = 0; i < keyCount_; ++i) {
        KFCurveKeyAttr* attribute = KeyAt(i).attribute;
        if (attribute == nullptr) continue;
        attribute->flags |= KFCurveKeyAttr::Selected;
        attribute->flags &= ~(KFCurveKeyAttr::SelectLeft | KFCurveKeyAttr::SelectRight);
    }
    NotifyChange(KFCurveEventSelection, -1);
    ModifyEnd();
}

void KFCurve::UnselectAllKeys() {
    ModifyBegin();
    // Editing a record in place would unselect the other keys that share it, so a selected key
    // gets its own copy first. Keys that are not selected are passed over and raise no event.
    for (int i = keyCount_ - 1; i >= 0; --i) {
        const KFCurveKeyAttr* shared = KeyAt(i).attribute;
        if (shared == nullptr || (shared->flags & KFCurveKeyAttr::Selected) == 0) continue;
        if (IsShared(shared)) UnshareAttribute(i);
        KFCurveKeyAttr* own = KeyAt(i).attribute;
        // When no copy could be allocated the key still points at the shared record; it then stays
        // selected and no event is raised for it.
        if (own == nullptr || IsShared(own)) continue;
        own->flags &= ~(KFCurveKeyAttr::Selected | KFCurveKeyAttr::SelectLeft |
                        KFCurveKeyAttr::SelectRight);
        NotifyChange(KFCurveEventSelection, i);
    }
    ModifyEnd();
}

void KFCurve::HideAllTangents() {
    ModifyBegin();
    for (int i = 0; i < keyCount_; ++i) {
        KFCurveKeyAttr* attribute = KeyAt(i).attribute;
        if (attribute != nullptr) attribute->flags &= ~KFCurveKeyAttr::ShowMask;
    }
    NotifyChange(KFCurveEventSelection, -1);
    ModifyEnd();
}

// ---------------------------------------------------------------------------
// Storage

bool KFCurve::ReserveKeys(int n, bool drop) {
    bool complete = true;
    if (keyCapacity_ < n) {
        // The capacity is an int32 count of keys: refuse a size it cannot
        // express rather than wrap.
        if (n > std::numeric_limits<std::int32_t>::max() - kKeysPerTableStep) {
            complete = false;
        } else {
            // Rounds up to whole table steps: one key more than a full step takes a second step.
            // The limit checked above keeps this addition from overflowing.
            const int steps = (n + kKeysPerTableStep - 1) / kKeysPerTableStep;
            const std::size_t bytes = static_cast<std::size_t>(steps) * kTableStepBytes;
            auto** table = static_cast<KeyBlock**>(AllocateStorage(bytes));
            if (table == nullptr) {
                complete = false;
            } else {
                if (table_ != nullptr) {
                    std::memcpy(table, table_, TableBytes(keyCapacity_));
                    FreeStorage(table_, TableBytes(keyCapacity_));
                }
                table_ = table;
                // The capacity counts the keys the table can address, not the keys that have
                // blocks; lastBlock_ tells how far the blocks reach.
                keyCapacity_ = static_cast<int>(bytes / sizeof(void*)) * kKeysPerBlock;
            }
        }
    }
    if (table_ != nullptr && n > 0) {
        // If the larger table could not be had, the old capacity still bounds the loop, so no
        // entry past the end of the table is written.
        const int lastNeeded = std::min(n, keyCapacity_) - 1;
        for (int b = lastBlock_ + 1; b <= lastNeeded / kKeysPerBlock; ++b) {
            auto* block = static_cast<KeyBlock*>(AllocateStorage(kBlockBytes));
            if (block == nullptr) {
                complete = false;
                break;
            }
            table_[b] = block;
            // Advanced after each block, so a failure halfway leaves lastBlock_ on the last block
            // that really exists and a later call carries on from there.
            lastBlock_ = b;
        }
    }
    if (drop) {
        DropAttributes();
        keyCount_ = 0;
    }
    ClearValueMemo();
    // Keys can be written only where blocks exist.
    return complete && (n <= 0 || (lastBlock_ + 1) * kKeysPerBlock >= n);
}

bool KFCurve::ReserveKeysUnlessLocked(int n, bool drop) {
    // Locked storage is left as it is: the call succeeds only if the present blocks already hold n
    // keys, and drop has no effect.
    if (StorageLocked()) return (lastBlock_ + 1) * kKeysPerBlock >= n;
    return ReserveKeys(n, drop);
}

void KFCurve::DropAttributes() {
    for (int i = 0; i < keyCount_; ++i) {
        KFCurveKey& key = KeyAt(i);
        ReleaseAttribute(key.attribute);
        key.attribute = nullptr;
    }
}

// Attribute records are not released here. A curve with keys must go through DropAttributes first,
// since afterwards the pointers to the records are gone.
void KFCurve::FreeAllStorage() {
    if (table_ != nullptr) {
        const int entries = keyCapacity_ / kKeysPerBlock;
        for (int b = 0; b < entries; ++b) FreeStorage(table_[b], kBlockBytes);
        FreeStorage(table_, TableBytes(keyCapacity_));
    }
    table_ = nullptr;
    keyCount_ = 0;
    keyCapacity_ = 0;
    lastBlock_ = -1;
}

void KFCurve::ClearKeys() {
    ClearValueMemo();
    const int oldCount = keyCount_;
    // Has to come before the blocks are freed, because the attribute pointers are read from them.
    DropAttributes();
    FreeAllStorage();
    // The batch joins both removal events into one covering indices 0 to oldCount. The storage is
    // already empty when listeners hear of it.
    ModifyBegin();
    NotifyChange(KFCurveEventKeyRemoved, 0);
    NotifyChange(KFCurveEventKeyRemoved, oldCount);
    ModifyEnd();
}

void KFCurve::Compact() {
    if (keyCount_ == 0) {
        FreeAllStorage();
        return;
    }
    const int lastKeyBlock = (keyCount_ - 1) / kKeysPerBlock;
    const int entries = keyCapacity_ / kKeysPerBlock;
    // Blocks fill the table from the front without gaps, so the first null entry ends the search.
    for (int b = lastKeyBlock + 1; b < entries && table_[b] != nullptr; ++b) {
        FreeStorage(table_[b], kBlockBytes);
        table_[b] = nullptr;
    }
    lastBlock_ = std::min(lastBlock_, lastKeyBlock);
    // The table shrinks only when more than the step in use and one further step would be left
    // over or unneeded. With four steps of capacity and keys filling one and a half, 1 + 1 < 4
    // holds and the table is cut to two steps; with two steps it stays.
    if (keyCount_ / kKeysPerTableStep + 1 < keyCapacity_ / kKeysPerTableStep) {
        const int steps = (keyCount_ + kKeysPerTableStep - 1) / kKeysPerTableStep;
        const std::size_t bytes = static_cast<std::size_t>(steps) * kTableStepBytes;
        auto** table = static_cast<KeyBlock**>(AllocateStorage(bytes));
        // Failure to get the smaller table is harmless to the keys: the old table simply stays in
        // use.
        if (table != nullptr) {
            std::memcpy(table, table_, static_cast<std::size_t>(lastKeyBlock + 1) * sizeof(void*));
            FreeStorage(table_, TableBytes(keyCapacity_));
            table_ = table;
            keyCapacity_ = static_cast<int>(bytes / sizeof(void*)) * kKeysPerBlock;
        }
    }
    if (keyCount_ > 1) MergeEqualAttributes(0, keyCount_ - 2);
}

// Checks the rule the storage code relies on: table entries are set from 0 up to the last block
// and null beyond it. Without a table there may be neither keys nor blocks.
bool KFCurve::IsStorageConsistent() const {
    if (table_ == nullptr) return lastBlock_ == -1 && keyCount_ == 0;
    const int keyBlock = keyCount_ > 0 ? (keyCount_ - 1) / kKeysPerBlock : -1;
    const int upTo = std::max(keyBlock, lastBlock_);
    const int entries = keyCapacity_ / kKeysPerBlock;
    if (upTo >= entries) return false;
    for (int b = 0; b < entries; ++b) {
        if ((table_[b] != nullptr) != (b <= upTo)) return false;
    }
    return true;
}

// Takes n keys from blocks laid out like this curve's own. Whole blocks are copied, so the last
// one must be full-sized even if partly used. The blocks must not be this curve's own, as
// ClearKeys frees those before the copy.
void KFCurve::SetKeyBlocks(const KeyBlock* const* blocks, int n) {
    if (keyCount_ > 0) ClearKeys();
    if (n <= 0 || blocks == nullptr) return;
    if (!ReserveKeysUnlessLocked(n, false)) return;
    keyCount_ = n;
    for (int b = 0; b <= (n - 1) / kKeysPerBlock; ++b) {
        std::memcpy(table_[b], blocks[b], sizeof(KeyBlock));
    }
    // Slots past the last key must not keep the source's attribute pointers.
    const int tail = n % kKeysPerBlock;
    if (tail != 0) {
        KFCurveKey* keys = table_[(n - 1) / kKeysPerBlock]->keys;
        for (int slot = tail; slot < kKeysPerBlock; ++slot) keys[slot] = KFCurveKey{};
    }
    // The copied pointers belong to the source: map each to a record of this
    // curve, sharing across runs of equal source records.
    KFCurveKeyAttr* defaultRecord = DefaultAttribute();
    const KFCurveKeyAttr* previousSource = nullptr;
    KFCurveKeyAttr* previousMapped = nullptr;
    for (int i = 0; i < n; ++i) {
        KFCurveKey& key = KeyAt(i);
        const KFCurveKeyAttr* source = key.attribute;
        KFCurveKeyAttr* mapped = nullptr;
        if (source == nullptr) {
            mapped = nullptr;
        } else if (i > 0 && previousSource != nullptr && source->ContentEquals(*previousSource)) {
            mapped = previousMapped;
        } else if (defaultRecord != nullptr && source->ContentEquals(*defaultRecord)) {
            mapped = defaultRecord;
        } else {
            mapped = NewAttribute();
            if (mapped != nullptr) mapped->CopyContentFrom(*source);
        }
        key.attribute = mapped;
        HoldAttribute(mapped);
        previousSource = source;
        previousMapped = mapped;
    }
}

void KFCurve::CopyFrom(const KFCurve& source, bool withKeys) {
    ModifyBegin();
    const bool self = &source == this;
    // Clearing is skipped for a copy onto itself, which would otherwise destroy the keys being
    // copied.
    if (!self) ClearKeys();
    defaultValue_ = source.defaultValue_;
    if (source.keyCount_ == 0 || !withKeys) NotifyChange(KFCurveEventDefaultValue, -1);
    if (withKeys && !self) {
        const int n = source.keyCount_;
        const bool room = ReserveKeysUnlessLocked(n, false);
        NotifyChange(KFCurveEventKeyRemoved, 0);
        NotifyChange(KFCurveEventKeyRemoved, keyCount_ - 1);
        if (room) {
            for (int i = 0; i < n; ++i) {
                KFCurveKey& key = KeyAt(i);
                key = source.KeyAt(i);
                // The attribute pointer is taken over as it is, so both curves now refer to one
                // record. The added reference makes either curve copy the record before a guarded
                // edit.
                HoldAttribute(key.attribute);
            }
            // The count is raised once the slots are filled. Without room the curve stays without
            // keys, while its default value, colour and extrapolation settings are still copied.
            keyCount_ = n;
        }
        NotifyChange(KFCurveEventKeyAdded, 0);
        NotifyChange(KFCurveEventKeyAdded, keyCount_ - 1);
    }
    std::memcpy(color_, source.color_, sizeof color_);
    userTag_ = source.userTag_;
    memoTime_ = source.memoTime_;
    memoValue_ = source.memoValue_;
    preMode_ = source.preMode_;
    postMode_ = source.postMode_;
    preCount_ = source.preCount_;
    postCount_ = source.postCount_;
    NotifyChange(KFCurveEventKeyData, -1);
    ModifyEnd();
}

// ---------------------------------------------------------------------------
// Attribute sharing

bool KFCurve::IsShared(const KFCurveKeyAttr* record) {
    // The default attribute is never edited in place, whatever its count
    // says: every key without a record of its own reads it.
    return record->referenceCount > 1 || record == DefaultAttribute();
}

// The new record is held before the old one is released, so pointing a key at the record it
// already has cannot free it in between.
void KFCurve::PointKeyAt(int i, KFCurveKeyAttr* record) {
    KFCurveKey& key = KeyAt(i);
    HoldAttribute(record);
    ReleaseAttribute(key.attribute);
    key.attribute = record;
}

// Makes i the last key. The caller must have reserved the blocks and filled in the attribute of
// slot i; the slots in between get the default record. With 3 keys and i = 5, slots 3 and 4 get
// the default, the count becomes 6, and the added events name 3 and 5.
void KFCurve::GrowTo(int i) {
    const int oldCount = keyCount_;
    KFCurveKeyAttr* defaultRecord = DefaultAttribute();
    for (int k = oldCount; k < i; ++k) {
        KFCurveKey& key = KeyAt(k);
        key.attribute = defaultRecord;
        HoldAttribute(defaultRecord);
    }
    keyCount_ = i + 1;
    NotifyChange(KFCurveEventKeyAdded, oldCount);
    NotifyChange(KFCurveEventKeyAdded, i);
}

// Gives key i these attribute contents, extending the curve when i is past the end. Equal contents
// return early without an event. A record used by this key alone is overwritten in place; a shared
// one is left to its other users and replaced by a new one.
void KFCurve::SetKeyAttribute(int i, const KFCurveKeyAttr& contents) {
    if (i < 0) return;
    const bool grows = i >= keyCount_;
    if (grows) {
        if (!ReserveKeys(i + 1, false)) return;
        // A slot past the end holds no key, whatever it kept.
        KeyAt(i).attribute = nullptr;
    }
    KFCurveKey& key = KeyAt(i);
    KFCurveKeyAttr* record = key.attribute;
    if (record != nullptr) {
        if (record == &contents || record->ContentEquals(contents)) return;
        if (IsShared(record)) {
            KFCurveKeyAttr* fresh = NewAttribute();
            if (fresh == nullptr) return;
            --record->referenceCount;
            record = fresh;
        }
    } else {
        record = NewAttribute();
        // An existing key keeps its state when no record can be allocated. A new key is still
        // added, with a null attribute.
        if (record == nullptr && !grows) return;
    }
    if (record != nullptr) {
        record->CopyContentFrom(contents);
        record->referenceCount = 1;
    }
    key.attribute = record;
    if (!grows) {
        NotifyChange(KFCurveEventKeyReplaced, i);
    } else {
        GrowTo(i);
    }
}

// A failed allocation leaves the key on its old record without a report, so callers look at the
// record again before they edit it.
void KFCurve::UnshareAttribute(int i) {
    KFCurveKey& key = KeyAt(i);
    KFCurveKeyAttr* record = key.attribute;
    if (record != nullptr && !IsShared(record)) return;
    KFCurveKeyAttr* fresh = NewAttribute();
    if (fresh == nullptr) return;
    if (record != nullptr) {
        --record->referenceCount;
        fresh->CopyContentFrom(*record);
    }
    fresh->referenceCount = 1;
    key.attribute = fresh;
}

void KFCurve::UnshareIfShared(int i) {
    const KFCurveKeyAttr* record = KeyAt(i).attribute;
    if (record == nullptr || IsShared(record)) UnshareAttribute(i);
}

// The entry point for editing a key's attributes in place. Callers must handle null, and must
// raise the change event themselves, as none is raised here.
KFCurveKeyAttr* KFCurve::OwnAttribute(int i) {
    UnshareIfShared(i);
    KFCurveKeyAttr* record = KeyAt(i).attribute;
    // A record still shared means a copy could not be had: edit nothing.
    if (record == nullptr || IsShared(record)) return nullptr;
    return record;
}

void KFCurve::MergeEqualAttributes(int first, int last) {
    last = std::min(last, keyCount_ - 2);
    KFCurveKeyAttr* defaultRecord = DefaultAttribute();
    // Compares key k with the one before it, so a range of first to last covers the pairs up to
    // last and last + 1. Each match points k at its predecessor's record, which lets a run of
    // equal keys collapse onto the record of its first key.
    for (int k = std::max(first, 0) + 1; k <= last + 1; ++k) {
        KFCurveKeyAttr* p = KeyAt(k - 1).attribute;
        KFCurveKeyAttr* q = KeyAt(k).attribute;
        if (p == nullptr || q == nullptr || p == q || q == defaultRecord) continue;
        if (q->ContentEquals(*p)) {
            PointKeyAt(k, p);
        } else if (defaultRecord != nullptr && q->ContentEquals(*defaultRecord)) {
            PointKeyAt(k, defaultRecord);
        }
    }
}

// ---------------------------------------------------------------------------
// Change notification

void KFCurve::NotifyChange(std::int32_t events, int index) {
    // The pending event keeps one index range spanning the changes gathered so far, not a list:
    // changes to keys 2 and 7 are reported as 2 to 7. An index of -1 pulls the start down to -1.
    if (pending_.count == 0 || pending_.firstIndex > index) pending_.firstIndex = index;
    pending_.lastIndex = std::max(pending_.lastIndex, index);
    pending_.events |= events;
    ++pending_.count;
    // Selection changes count in the upper 16 bits and other changes in the lower ones, so two
    // selection changes and three others add 0x20003. An event that carries both kinds counts as
    // selection.
    changeCount_ += (events & KFCurveEventSelection) != 0 ? 0x10000u : 1u;
    // Whatever changes a key or the default value changes what the curve
    // gives, so the remembered value no longer holds.
    if ((events & (KFCurveEventKeyFlag | KFCurveEventDefaultValue)) != 0) ClearValueMemo();
    if ((curveFlags_ & SendAtOnce) != 0) SendPending();
}

void KFCurve::SendPending() {
    // A listener may remove itself: walk by index against the live count.
    for (int n = 0; n < listeners_.Count() && n < listenerUsers_.Count(); ++n) {
        listeners_[n](this, &pending_, listenerUsers_[n]);
    }
    pending_.Reset();
}

// Batches nest, and each begin needs its own ModifyEnd. Until the outermost one closes, events are
// gathered instead of sent.
void KFCurve::ModifyBegin() {
    ++batchDepth_;
    curveFlags_ &= ~SendAtOnce;
}

void KFCurve::ModifyEnd() {
    // The depth before the decrement is tested, so 1 identifies the outermost end; inner ends do
    // nothing more.
    const int depth = batchDepth_--;
    if (depth != 1) return;
    if ((curveFlags_ & MergeAttributes) != 0 && !StorageLocked() && pending_.count > 0 &&
        keyCount_ > mergeThreshold_ && (pending_.events & (0x0800 | 0x8000)) != 0) {
        // Starts one key early because the first changed key may now equal its predecessor. For
        // changes to keys 4 to 6 the pairs from 3 and 4 up to 6 and 7 are compared. This runs
        // before the event is sent, so listeners see the merged records.
        MergeEqualAttributes(pending_.firstIndex - 1, pending_.lastIndex);
    }
    ClearValueMemo();
    // Set here only if SetImmediateNotify turned sending on during the batch, in which case the
    // gathered changes have already gone out.
    if ((curveFlags_ & SendAtOnce) != 0) return;
    if (pending_.count > 0) SendPending();
    curveFlags_ |= SendAtOnce;
}

void KFCurve::SetImmediateNotify(bool on) {
    if (((curveFlags_ & SendAtOnce) != 0) == on) return;
    if (on && pending_.count > 0) SendPending();
    SetFlagBits(curveFlags_, SendAtOnce, on);
}

// Listeners do not hear of the dropped changes, but changeCount_ still includes them.
void KFCurve::DiscardPendingChanges() { pending_.Reset(); }

bool KFCurve::AddListener(KFCurveListener listener, void* user) {
    if (!listeners_.Append(listener)) return false;
    // Listener and user pointer sit at the same index of two arrays. If the second append fails,
    // the first is undone so that the pairs stay aligned.
    if (!listenerUsers_.Append(user)) {
        listeners_.RemoveLast();
        return false;
    }
    return true;
}

void KFCurve::RemoveListener(KFCurveListener listener, void* user) {
    // Searches from the end, so of several identical registrations the latest goes first, one per
    // call. Both function and user pointer must match.
    for (int n = std::min(listeners_.Count(), listenerUsers_.Count()) - 1; n >= 0; --n) {
        if (listeners_[n] == listener && listenerUsers_[n] == user) {
            listeners_.RemoveAt(n);
            listenerUsers_.RemoveAt(n);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Value memo

void KFCurve::ClearValueMemo() {
    // The infinite time marks the memo as empty; the value 0 beside it carries no meaning.
    memoTime_ = FbxTimeValue(FbxTimeValue::kInfinite);
    memoValue_ = 0.0f;
}

void KFCurve::SetValueMemo(FbxTimeValue time, float value) {
    memoTime_ = time;
    memoValue_ = value;
}

}  // namespace rezida
