// KFCurve: the key-curve engine behind every animation curve, a scalar
// function of time given by a sorted list of keys.
//
// Keys live in fixed blocks of 42 (a 1024-byte buffer each) reached through a
// block table that grows 32 entries (1344 keys) at a time, so a long curve
// never moves its keys as a whole. Key attributes (interpolation, tangent
// mode and data) are shared by reference count between keys with equal
// settings; every edit of a shared record copies it first. Changes are
// recorded per key and handed to the curve's listeners at once, or when the
// outermost ModifyBegin/ModifyEnd bracket closes.
//
// Key values and the values the curve gives are single precision; the
// formulas form their products and sums in double precision and round to
// single precision after each step of a construction.
//
// The per-key accessors and the evaluation operations do no bounds checks:
// callers pass 0 <= i < KeyCount() unless an operation says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "animation/curves/kf_curve_key.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxFileCodec;
class FbxResult;
class KFCurve;

// Keys of a curve by kind.
struct KFCurveKeyKindCounts {
    std::int32_t constant = 0;
    std::int32_t linear = 0;
    std::int32_t cubicAuto = 0;       // tangent mode 0x100
    std::int32_t cubicAutoBreak = 0;  // 0x900
    std::int32_t cubicUser = 0;       // 0x400
    std::int32_t cubicUserBreak = 0;  // 0xC00
    std::int32_t cubicTcb = 0;        // 0x200
};

using KFCurveListener = void (*)(KFCurve* curve, KFCurveChangeRecord* changes, void* user);

// When on, TCB keys use their right derivative on the left side too.
// Process-wide, off at start.
inline bool KFCurveTcbLeftEqualsRight = false;

class KFCurve {
public:
    static constexpr int kKeysPerBlock = 42;
    static constexpr std::size_t kBlockBytes = 1024;
    static constexpr int kTableStepEntries = 32;
    static constexpr std::size_t kTableStepBytes = 256;
    static constexpr int kKeysPerTableStep = kTableStepEntries * kKeysPerBlock;  // 1344
    // The unbounded span of Clone and of the range operations.
    static constexpr std::int64_t kMinusInfinite = -9223372036854775807LL;
    static constexpr std::int64_t kPlusInfinite = 9223372036854775807LL;
    // Insertion styles of InsertKeyKeepShape.
    enum InsertStyle : std::uint32_t {
        InsertPlain = 0,
        InsertFlat = 0x100000,
        InsertCorner = 0x200000,
        InsertExact = 0x400000,
    };
    // Curve flag bits.
    enum CurveFlag : std::uint32_t {
        SendAtOnce = 0x1,
        MergeAttributes = 0x2,
        StorageLockA = 0x4,
        StorageLockB = 0x8,
    };

    struct KeyBlock {
        KFCurveKey keys[kKeysPerBlock];
    };

    KFCurve();
    virtual ~KFCurve();
    KFCurve(const KFCurve&) = delete;
    KFCurve& operator=(const KFCurve&) = delete;

    // ---- Creation and process-wide stores ----

    // A new curve through the memory hooks; null when they fail.
    static KFCurve* Create();
    static void Delete(KFCurve* curve);
    // The unbounded span copies everything with the keys; any other span
    // copies only the default value, user tag, value memo and change counter.
    KFCurve* Clone(FbxTimeValue start, FbxTimeValue stop) const;

    static void CreateStores();
    static void ReleaseStores();
    static std::int32_t StorageBytesInUse();
    static std::int32_t BlockSize();
    // A zero-filled buffer: from the block pool when the size is the pool's
    // block size, else from the memory hooks (counted). Null when memory runs
    // out.
    static void* AllocateStorage(std::size_t size);
    static void FreeStorage(void* buffer, std::size_t size);
    static void SetBlockPoolSize(std::int32_t blocks);
    static void PurgeBlockPool();
    // The process-wide smallest step between keys moved by the editing
    // operations: 0.00001 second.
    static FbxTimeValue KeyStep();

    // ---- Storage and attributes ----

    int KeyCount() const { return keyCount_; }
    int KeyCapacity() const { return keyCapacity_; }
    int LastBlockIndex() const { return lastBlock_; }
    const KeyBlock* const* BlockTable() const { return table_; }
    void Color(float out[3]) const;
    void SetColor(const float* rgb);
    float DefaultValue() const { return defaultValue_; }
    void SetDefaultValue(float value);

    FbxTimeValue KeyTime(int i) const { return KeyAt(i).time; }
    float KeyValue(int i) const { return KeyAt(i).value; }
    // The key's attribute record, or null.
    const KFCurveKeyAttr* KeyAttribute(int i) const { return KeyAt(i).attribute; }
    // The key's flag word (0 without an attribute).
    std::uint32_t KeyFlags(int i) const { return Attr(i).flags; }
    KFCurveKeyRecord KeyRecordAt(int i) const;

    int SelectedKeyCount() const;
    void SelectAllKeys();
    void UnselectAllKeys();
    void HideAllTangents();

    // Makes room for n keys; with the drop flag releases every key's
    // attribute and sets the key count to 0. False when memory runs out (the
    // storage then holds what could be had, the keys are untouched).
    bool ReserveKeys(int n, bool drop);
    bool ReserveKeysUnlessLocked(int n, bool drop);
    void ClearKeys();
    void Compact();
    // Replaces every key by copies of the given blocks' keys and rebuilds
    // attribute sharing with records of this curve's own.
    void SetKeyBlocks(const KeyBlock* const* blocks, int n);
    void CopyFrom(const KFCurve& source, bool withKeys);
    // Gives key i these attribute contents (copy-on-write), appending keys up
    // to i when i is past the end.
    void SetKeyAttribute(int i, const KFCurveKeyAttr& contents);
    void UnshareAttribute(int i);
    // Key i gets a record of its own when it has none or shares one.
    void UnshareIfShared(int i);
    void MergeEqualAttributes(int first, int last);

    static void SetDataWordAt(KFCurveKeyAttr& record, int n, float value);
    static void SetFlagBits(std::uint32_t& flags, std::uint32_t mask, bool on);
    static bool HasFlagBits(std::uint32_t flags, std::uint32_t mask);

    // ---- Extrapolation ----

    KFCurveExtrapolationMode PreExtrapolation() const { return preMode_; }
    KFCurveExtrapolationMode PostExtrapolation() const { return postMode_; }
    std::int32_t PreExtrapolationCount() const { return preCount_; }
    std::int32_t PostExtrapolationCount() const { return postCount_; }
    void SetPreExtrapolation(KFCurveExtrapolationMode mode);
    void SetPostExtrapolation(KFCurveExtrapolationMode mode);
    // -1 repeats without limit.
    void SetPreExtrapolationCount(std::int32_t count);
    void SetPostExtrapolationCount(std::int32_t count);

    // ---- Change notification ----

    void ModifyBegin();
    void ModifyEnd();
    void NotifyChange(std::int32_t events, int index);
    void SetImmediateNotify(bool on);
    void DiscardPendingChanges();
    const KFCurveChangeRecord& PendingChanges() const { return pending_; }
    int BatchDepth() const { return batchDepth_; }
    // False when the lists cannot grow.
    bool AddListener(KFCurveListener listener, void* user);
    void RemoveListener(KFCurveListener listener, void* user);
    std::uint32_t ChangeCount() const { return changeCount_; }
    std::uint32_t KeyChangeCount() const { return changeCount_ & 0xFFFF; }
    void AddChangeCount(std::uint32_t increment) { changeCount_ += increment; }
    std::uint32_t CurveFlags() const { return curveFlags_; }
    void SetMergeAttributes(bool on);
    void SetMergeThreshold(int n);
    int MergeThreshold() const { return mergeThreshold_; }
    // `which` is StorageLockA or StorageLockB.
    void SetStorageLocked(std::uint32_t which, bool on);
    bool StorageLocked() const { return (curveFlags_ & (StorageLockA | StorageLockB)) != 0; }
    void SetUserTag(std::int32_t tag) { userTag_ = tag; }
    std::int32_t UserTag() const { return userTag_; }
    bool IsStorageConsistent() const;

    // ---- Evaluation ----

    float Evaluate(FbxTimeValue time, int* cache = nullptr) const;
    double EvaluateMemo(FbxTimeValue time, int* cache = nullptr);
    // The fractional key index of a time: -1 without keys, -0.5 before the
    // first key, count - 0.5 after the last.
    double FindKey(FbxTimeValue time, int* cache = nullptr) const;
    double MapExtrapolatedTime(FbxTimeValue time, int* cache = nullptr) const;
    // Reads the "Pre-Extrapolation" and "Post-Extrapolation" blocks of the
    // current block. A null codec does nothing.
    void ReadExtrapolation(FbxFileCodec* codec);
    // The value at a fractional index 0 <= x <= count - 1.
    float EvaluateIndexed(double x) const;
    float RightDerivative(int i) const;
    float LeftDerivative(int i) const;
    float DerivativeAt(FbxTimeValue time, int* cache = nullptr) const;
    float RightDerivativeAt(FbxTimeValue time, int* cache = nullptr) const;
    float RightWeight(int i) const;
    float NextLeftWeight(int i) const;
    float RightVelocity(int i) const;
    float NextLeftVelocity(int i) const;
    bool IsRightWeighted(int i) const;
    bool IsNextLeftWeighted(int i) const;
    bool IsRightVelocity(int i) const;
    bool IsNextLeftVelocity(int i) const;
    void IsFlatAt(int i, bool& leftFlat, bool& rightFlat) const;
    bool IsFlatAuto(int i) const;
    float RightAuto(int i, bool flatTest) const;
    float LeftAuto(int i, bool flatTest) const;
    KFCurveTangentInfo RightTangentInfo(int i) const;
    KFCurveTangentInfo LeftTangentInfo(int i) const;
    bool HasFlatAutoKey() const;

    void ClearValueMemo();
    void SetValueMemo(FbxTimeValue time, float value);
    bool HasValueMemo() const { return memoTime_.Ticks() != FbxTimeValue::kInfinite; }
    FbxTimeValue ValueMemoTime() const { return memoTime_; }
    float ValueMemo() const { return memoValue_; }

    // Extrema of the cubic segment after key i, strictly inside it, in
    // increasing time order; the count (0 to 2) is returned.
    int SegmentExtremaTimes(int i, FbxTimeValue times[2]) const;
    int SegmentExtremaValues(int i, float values[2]);
    int SegmentExtrema(int i, FbxTimeValue times[2], float values[2]);
    // Appends the indices in [max(first, 0), min(last, count - 1)] whose
    // value lies in [low, high]; false when the list cannot grow.
    bool KeysInValueRange(int first, int last, float low, float high,
                          FbxDynArray<int>& out) const;
    void AverageKeySpacing(FbxTimeValue& mean, FbxTimeValue& smallest,
                           FbxTimeValue& largest) const;
    int ClassifyKeySpacing(FbxTimeValue& firstTime, FbxTimeValue& firstInterval) const;
    int ExtendedKeyCount() const;
    // Zones: 0 before everything, 1 the pre copies, 2 the keys, 3 the post
    // copies, 4 after everything.
    void MapExtendedKeyIndex(int extendedIndex, int& keyIndex, int& zone) const;

    // The parameter s of the weighted time curve (0, w1, 1 - w2, 1) at which
    // it reaches u: a secant search of at most 15 steps.
    static double SecantSolve(double u, float w1, float w2);
    static float BezierTimeResidual(double s, double u, float w1, float w2);

    // ---- Key editing ----

    // The index of the new or replaced key; -1 when memory runs out.
    int AddKey(FbxTimeValue time, const KFCurveKeyRecord& record, int* cache = nullptr);
    int AddKeyFrom(FbxTimeValue time, const KFCurve& source, int j, int* cache = nullptr);
    int AddKeyAtCurrentValue(FbxTimeValue time, int* cache = nullptr);
    // -1 when the time lies before the last key (or memory runs out).
    int AppendKeyFrom(FbxTimeValue time, const KFCurve& source, int j);
    int AppendKey(FbxTimeValue time, float value);
    bool SetKey(int i, const KFCurveKeyRecord& record);
    bool SetKeyFrom(int i, const KFCurve& source, int j);

    bool RemoveKey(int i);
    // Removes the keys at `indices` (ascending, distinct, in range) with the
    // result of removing them one by one from the last down, in one pass:
    // each removal still restores the left tangent of the key that follows.
    void RemoveKeys(const int* indices, int count);
    bool RemoveKeyRange(int first, int last);
    bool RemoveKeysBetween(FbxTimeValue start, FbxTimeValue stop, bool endsIncluded);
    int MoveKey(int i, FbxTimeValue time);
    bool OffsetKeys(bool selectedOnly, FbxTimeValue timeOffset, float valueOffset);

    bool SetAllValues(bool selectedOnly, float value);
    bool ScaleValues(bool selectedOnly, float factor);
    bool ScaleValuesAndTangents(bool selectedOnly, float factor);
    bool ScaleTangents(bool selectedOnly, float factor);

    void SetRightDerivative(int i, float derivative);
    void SetLeftDerivative(int i, float derivative);
    void SetRightAuto(int i, float parameter);
    void SetLeftAuto(int i, float parameter);
    void SetRightTangentInfo(int i, const KFCurveTangentInfo& info, bool keepDerivative);
    void SetLeftTangentInfo(int i, const KFCurveTangentInfo& info, bool forceDerivative);
    void SetRightBezierHandle(int i, float handle);
    void SetLeftBezierHandle(int i, float handle);
    // `scaledDerivative`, when given, receives RightDerivative(i) * dt.
    float RightBezierHandle(int i, float* scaledDerivative = nullptr) const;
    float LeftBezierHandle(int i) const;
    void ScaleUserDerivatives(int i, float factor);
    void OffsetRightSlope(int i, float increment);
    void OffsetNextLeftSlope(int i, float increment);
    void SetRightWeighted(int i, bool on);
    void SetNextLeftWeighted(int i, bool on);
    void SetRightVelocityOn(int i, bool on);
    void SetNextLeftVelocityOn(int i, bool on);
    void SetRightWeight(int i, float weight, bool adjustSlope);
    void SetNextLeftWeight(int i, float weight, bool adjustSlope);
    void SetRightVelocity(int i, float velocity);
    void SetNextLeftVelocity(int i, float velocity);

    // ---- Attribute edits of one key ----

    void SetInterpolation(int i, std::uint32_t interpolation);
    void SetConstantMode(int i, std::uint32_t mode);
    void SetBreak(int i, bool on);
    void SetTangentMode(int i, std::uint32_t mode, bool keepBits = false);
    void SetWeightedBits(int i, std::uint32_t bits, std::uint32_t mask);
    void SetVelocityBits(int i, std::uint32_t bits, std::uint32_t mask);
    void SetShowTangentBits(int i, std::uint32_t bits);
    void SetDataWord(int i, int n, float value);
    void SetDataFloat(int i, int n, float value);
    void SetKeyValue(int i, float value);
    void SetKeyTime(int i, FbxTimeValue time);
    void ScaleKeyDerivatives(int i, float factor);
    void SetKeyAll(int i, FbxTimeValue time, float value, std::uint32_t interpolation,
                   std::uint32_t tangentMode, float word0, float word1, std::uint32_t weightedBits,
                   float rightWeight, float nextLeftWeight, float rightVelocity,
                   float nextLeftVelocity);
    void SetKeyTcb(int i, FbxTimeValue time, float value, float tension, float continuity,
                   float bias);
    void SetInterpolationOfKeys(bool selectedOnly, std::uint32_t interpolation);
    void SetTangentModeOfKeys(bool selectedOnly, std::uint32_t mode);

    // ---- Range operations ----

    bool InsertKeyKeepShape(int* out, std::uint32_t interpolation, std::uint32_t tangentBits,
                            std::uint32_t style, bool updateExisting, FbxTimeValue time,
                            double tolerance);
    int InsertKey(FbxTimeValue time, int* cache = nullptr);
    void ReplaceRange(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                      bool exactBounds, bool fill, FbxTimeValue offset);
    void ReplaceRangeOffset(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                            float valueOffset, float afterOffset, bool mirror, bool mirrorAfter,
                            bool exactBounds, bool fill, FbxTimeValue offset);
    void ReplaceRangeScaled(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                            float startFactor, float endFactor, bool exactBounds, bool fill,
                            FbxTimeValue offset);
    void AppendCurve(const KFCurve& source, FbxTimeValue start, const KFCurveTangentInfo& join);
    void AppendCurveWithLeftTangent(const KFCurve& source, FbxTimeValue start, float derivative,
                                    bool weighted, float weight);

    // ---- Whole-curve algorithms ----

    // The most keys one resampling or sampled conversion makes (some 100 MB
    // of keys; 38 hours at 30 frames a second): a period tiny against its
    // span would otherwise allocate and loop without bound.
    static constexpr std::int64_t kMaxSamples = std::int64_t{1} << 22;
    // How many of start, start + period, ... lie within [start, stop]; -1
    // when stop is before start, the period is not positive or the count
    // passes kMaxSamples.
    static std::int64_t SamplesWithin(FbxTimeValue start, FbxTimeValue stop, FbxTimeValue period);
    // Keys every period from start (plus one at stop when `addFinal` and
    // the period does not land on it) into the destination, each with this
    // curve's value there and the given kind; slopes 0, weights one third.
    // Nothing when start >= stop, period <= 0 or the keys would pass
    // kMaxSamples.
    void Resample(KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                  FbxTimeValue period, std::uint32_t interpolation, std::uint32_t tangentMode,
                  bool addFinal) const;
    // The same, each key taking the kind of this curve's key at or before
    // it (TCB becoming automatic, user tangents keeping their slopes).
    void ResampleKeepingTangents(KFCurve& destination, FbxTimeValue start, FbxTimeValue stop,
                                 FbxTimeValue period, bool addFinal) const;
    // This curve's keys before the resampled curve's range, the resampled
    // keys, then this curve's keys after the range, into the destination;
    // user tangents at the joints keep their slopes.
    void MergeResampledRange(const KFCurve& resampled, KFCurve& destination) const;
    // The destination as a copy of the source whose keys all have the
    // interpolation and tangent mode, segments of other kinds sampled
    // every step; a plain copy when the samples would pass kMaxSamples.
    // Returns the destination.
    static KFCurve& ConvertKeys(const KFCurve& source, KFCurve& destination,
                                std::uint32_t interpolation, std::uint32_t tangentMode,
                                FbxTimeValue step);
    // This curve's keys between start and stop (unbounded ends at the
    // first and last key) replaced by its own values every period, aligned
    // on multiples of the period when asked; nothing when the samples would
    // pass kMaxSamples.
    void ResampleInPlace(FbxTimeValue period, FbxTimeValue start, FbxTimeValue stop, bool align);
    // Same default, keys, kinds and tangent data, within 2^-52.
    bool IsEquivalent(const KFCurve& other) const;
    // The union of the keys' interpolation (tangent) bits; false with code 1
    // in the status (when given) for a curve without keys. Both set the
    // process-wide mixed-kinds flag: 1 when a key lacks a bit of the keys
    // before it, 0 without keys; it starts at 5 and is otherwise kept.
    static bool CollectInterpolations(int& out, const KFCurve& curve, FbxResult* status);
    static bool CollectTangentModes(int& out, const KFCurve& curve, FbxResult* status);
    static int MixedKindsFlag();
    static bool CountKeyKinds(const KFCurve& curve, KFCurveKeyKindCounts& counts);
    // How far the time lies before the first key (after the last); 0 when
    // it does not.
    static FbxTimeValue TimeBeforeFirstKey(const KFCurve& curve, FbxTimeValue time);
    static FbxTimeValue TimeAfterLastKey(const KFCurve& curve, FbxTimeValue time);

    // ---- File fields ----

    // False when the current block has no "Default" field (the curve is
    // left untouched); otherwise reads the curve.
    bool ReadFromBlock(FbxFileCodec& codec, bool defaultOnly, bool withColor);
    // A given curve has its keys cleared first; null is replaced by a new
    // curve. Null when the block has no "Default" field (or no curve can be
    // made).
    static KFCurve* ReadKeyCurveInto(FbxFileCodec& codec, KFCurve* curve, bool defaultOnly,
                                     bool withColor);
    static KFCurve* ReadKeyCurve(FbxFileCodec& codec, bool defaultOnly, bool withColor);
    // Expects the codec on the "Default" field, selected and not yet read.
    bool ReadCurve(FbxFileCodec& codec, bool defaultOnly, bool withColor);
    // Keys whose time does not follow the keys kept before them are listed
    // in `bad`, for removal.
    void ReadKeyArrays(FbxFileCodec& codec, int version, FbxDynArray<int>& bad);
    bool WriteCurveV6(FbxFileCodec& codec, bool defaultOnly, bool withColor, int version) const;
    void WriteKeysV6(FbxFileCodec& codec, int version) const;

    // Operations on the keys of key i's neighbourhood, for the helpers of the
    // evaluation formulas.
    const KFCurveKeyAttr& Attr(int i) const {
        const KFCurveKeyAttr* attribute = KeyAt(i).attribute;
        return attribute != nullptr ? *attribute : kNoAttribute;
    }

private:
    // What a key without attribute reads as: every word zero.
    static const KFCurveKeyAttr kNoAttribute;

    const KFCurveKey& KeyAt(int i) const {
        return table_[i / kKeysPerBlock]->keys[i % kKeysPerBlock];
    }
    KFCurveKey& KeyAt(int i) { return table_[i / kKeysPerBlock]->keys[i % kKeysPerBlock]; }

    // Lowers a record's reference count, giving it back to the store at 0.
    static void ReleaseAttribute(KFCurveKeyAttr* record);
    static void HoldAttribute(KFCurveKeyAttr* record);
    // Held by more than one key, or the stores' default attribute: copied
    // before an edit.
    static bool IsShared(const KFCurveKeyAttr* record);
    static KFCurveKeyAttr* NewAttribute();
    static KFCurveKeyAttr* DefaultAttribute();
    // Releases every key's attribute and nulls the pointers.
    void DropAttributes();
    void FreeAllStorage();
    // Key i takes `record` (held once more), releasing what it had.
    void PointKeyAt(int i, KFCurveKeyAttr* record);
    // The key's own record for an edit (copy-on-write); null when memory runs
    // out.
    KFCurveKeyAttr* OwnAttribute(int i);
    // Sets the masked flag bits of key i's record (copied first when
    // shared), recording 0x8010 when they change.
    void ReplaceFlagBits(int i, std::uint32_t mask, std::uint32_t bits);
    // Grows the key count to i + 1, giving the new keys between the old count
    // and i the default attribute; records 0x0810 for the old count and i.
    void GrowTo(int i);
    void SendPending();
    // SetLeftDerivative (a slope) and SetLeftAuto (a parameter).
    void SetLeftSide(int i, float value, bool isParameter);
    // The left derivative of every key as the curve stands. The bulk mode
    // changes restore each key's left side from it: read during their walk,
    // a key's left side would be judged by a neighbour already converted
    // and the other not yet (a converted user key reading the auto parameter
    // before it as a slope). False when the list cannot be made.
    bool SnapshotLeftDerivatives(FbxDynArray<float>& left) const;
    void ShiftKeysUp(int n);
    void ShiftKeysDown(int from, int by);
    int ReinsertKey(int i, FbxTimeValue time, float valueOffset, bool movingLeft);
    bool ValueOperation(bool selectedOnly, int kind, float factor);
    void ReplaceRangeCommon(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                            bool exactBounds, bool fill, FbxTimeValue offset, int form,
                            float h, float l, bool mirror, bool mirrorAfter, float startFactor,
                            float endFactor);
    void ReadKeyList(FbxFileCodec& codec, int version, int keyCount, FbxDynArray<int>& bad);
    void ConvertOldVersions();
    void WriteKeyList(FbxFileCodec& codec, int version) const;
    void WriteAttributeComments(FbxFileCodec& codec, int version, const int* runStarts,
                                int runs) const;

    float color_[3] = {1.0f, 1.0f, 1.0f};
    float defaultValue_ = 0.0f;
    std::uint32_t changeCount_ = 0;
    std::uint32_t curveFlags_ = SendAtOnce | MergeAttributes;
    std::int32_t mergeThreshold_ = 16;
    std::int32_t batchDepth_ = 0;
    KeyBlock** table_ = nullptr;
    std::int32_t keyCount_ = 0;
    std::int32_t keyCapacity_ = 0;
    std::int32_t lastBlock_ = -1;
    KFCurveExtrapolationMode preMode_ = ExtrapolationConstant;
    std::int32_t preCount_ = 0;
    KFCurveExtrapolationMode postMode_ = ExtrapolationConstant;
    std::int32_t postCount_ = 0;
    std::int32_t userTag_ = 0;
    mutable std::int32_t lastIndex_ = 0;
    FbxTimeValue memoTime_{FbxTimeValue::kInfinite};
    float memoValue_ = 0.0f;
    KFCurveChangeRecord pending_;
    FbxDynArray<KFCurveListener> listeners_;
    FbxDynArray<void*> listenerUsers_;
};

// The blend of automatic tangents: a derivative between the slope before a
// key and the slope after it, by the key's auto parameter p (0 the mean,
// 100 one side, -100 the other; beyond +-500 the derivative overshoots).
struct KFCurveAutoBlend {
    // The right (leaving) side: p = 100 gives the slope after the key.
    static double Right(double p, double before, double after);
    // The left (arriving) side: p = 100 gives the slope before the key.
    static double Left(double p, double before, double after);
};

// The formulas behind automatic tangents, on key i of a curve.
// Chord slopes on both sides; the first key takes L = R, the last R = L.
void KFCurveAutoSlopes(const KFCurve& curve, int i, float& left, float& right);
float KFCurveAutoDerivativeLeft(const KFCurve& curve, int i, float parameter);
float KFCurveAutoDerivativeRight(const KFCurve& curve, int i, float parameter);
float KFCurveClampProgressive(const KFCurve& curve, int i);
// The inverses: the parameter giving a derivative.
float KFCurveAutoParameterLeft(const KFCurve& curve, int i, float derivative);
float KFCurveAutoParameterRight(const KFCurve& curve, int i, float derivative);
// Both sides at once: the targets (derivatives) become the parameters.
void KFCurveAutoParameters(const KFCurve& curve, int i, float& left, float& right);
void KFCurveAutoParametersFromSlopes(float chordLeft, float chordRight, float& left,
                                     float& right);
// Tension (in and out), continuity and bias that give key i the incoming
// derivative D and outgoing derivative S.
void KFCurveTcbFromDerivatives(const KFCurve& curve, int i, float& tension, float incoming,
                               float outgoing, float& continuity, float& bias);

}  // namespace rezida
