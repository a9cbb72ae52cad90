// Filters over key curves and channel trees, the older family of curve
// filters: they rewrite KFCurve objects directly or through the channel
// tree that the readers of the older file layouts build. Like the filters
// over animation curves they are value objects used in one scope; each
// keeps the message of its last failure in its own status.
#pragma once

#include <cstdint>

#include "animation/filters/key_reducer_settings.h"
#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxDiskFile;
class KFCurve;
class KFCurveChannel;

class KFCurveFilter {
public:
    static constexpr std::int64_t kMinusInfinite = -9223372036854775807LL;
    static constexpr std::int64_t kPlusInfinite = 9223372036854775807LL;
    // Channels with more children are not synchronised.
    static constexpr int kMaxSyncedCurves = 20;

    explicit KFCurveFilter(const char* name) : name_(name) {}
    virtual ~KFCurveFilter() = default;
    KFCurveFilter(const KFCurveFilter&) = delete;
    KFCurveFilter& operator=(const KFCurveFilter&) = delete;

    virtual bool NeedApply(KFCurve& curve);
    // Each curve's NeedApply in turn; true.
    virtual bool NeedApplyCurves(KFCurve* const* curves, int count);
    // With `recursive` each child's NeedApplyChannel, then NeedApplyCurves
    // on the node's own curve; true.
    virtual bool NeedApplyChannel(KFCurveChannel& channel, bool recursive);
    virtual bool Apply(KFCurve& curve) = 0;
    virtual bool ApplyCurves(KFCurve* const* curves, int count) = 0;
    virtual bool ApplyChannel(KFCurveChannel& channel, bool recursive) = 0;
    // The span unbounded and the status cleared.
    virtual void Reset();

    const char* Name() const noexcept { return name_; }
    FbxTimeValue Start() const noexcept { return start_; }
    void SetStart(FbxTimeValue start) noexcept { start_ = start; }
    FbxTimeValue Stop() const noexcept { return stop_; }
    void SetStop(FbxTimeValue stop) noexcept { stop_ = stop; }
    const FbxResult& Status() const noexcept { return status_; }

    // Apply on each curve; true.
    bool ApplyEachCurve(KFCurve* const* curves, int count);
    // With `recursive` ApplyChannel on each child, then Apply on the node's
    // own curve; true.
    bool ApplyChannelTree(KFCurveChannel& channel, bool recursive);
    // The key at the later of the start and the first key, and at the
    // earlier of the stop and the last key; -1 without keys.
    int FirstKeyInSpan(const KFCurve& curve) const;
    int LastKeyInSpan(const KFCurve& curve) const;
    // The next token of the stream into the buffer (at most size - 1 bytes
    // and a zero): a word up to white space, which is dropped, or a line
    // with its end. Null when the stream ended before any byte.
    static char* ReadToken(FbxDiskFile& stream, char* buffer, int size, bool word);

protected:
    bool Fail(const char* message);

private:
    const char* name_;
    FbxTimeValue start_{kMinusInfinite};
    FbxTimeValue stop_{kPlusInfinite};
    FbxResult status_;
};

// Rewrites a rotation channel so that consecutive keys hold the nearest
// Euler triples, inserting keys where a large turn between two keys would
// otherwise pass through gimbal lock.
class KFCurveFilterGimbleKiller : public KFCurveFilter {
public:
    KFCurveFilterGimbleKiller() : KFCurveFilter("Gimble Killer") {}

    // Needs the three curves of a rotation.
    bool Apply(KFCurve& curve) override;
    bool ApplyCurves(KFCurve* const* curves, int count) override;
    bool ApplyChannel(KFCurveChannel& channel, bool recursive) override;
    void Reset() override;

    bool KeySyncEnabled() const noexcept { return keySync_; }
    void SetKeySyncEnabled(bool on) noexcept { keySync_ = on; }

private:
    bool keySync_ = true;
};

// Replaces each key of a rotation channel by the equivalent Euler triple
// closest to the previous key's.
class KFCurveFilterUnroll : public KFCurveFilter {
public:
    KFCurveFilterUnroll();

    bool Apply(KFCurve& curve) override;
    bool ApplyCurves(KFCurve* const* curves, int count) override;
    bool ApplyChannel(KFCurveChannel& channel, bool recursive) override;
    void Reset() override;

    double Precision() const noexcept { return precision_; }
    void SetPrecision(double precision) noexcept { precision_ = precision; }
    bool QualityTest() const noexcept { return qualityTest_; }
    void SetQualityTest(bool on) noexcept { qualityTest_ = on; }
    int RotationOrder() const noexcept { return rotationOrder_; }
    void SetRotationOrder(int order) noexcept { rotationOrder_ = order; }

    // The squared rotation angle over the squared Euler distance of two
    // triples (100 for equal ones).
    static double RotationScore(const FbxVec4& a, const FbxVec4& b);

private:
    double precision_;
    bool qualityTest_;
    int rotationOrder_ = 0;
};

// Removes runs of keys on flat stretches, within a band chosen by what the
// channel animates.
class KFCurveFilterConstantKeyReducer : public KFCurveFilter, public FbxKeyReducerSettings {
public:
    // The defaults are exact doubles.
    KFCurveFilterConstantKeyReducer()
        : KFCurveFilter("Constant Key Reducer"),
          FbxKeyReducerSettings(0.009, 0.00009, 0.009, 0.004) {}

    bool Apply(KFCurve& curve) override;
    bool ApplyCurves(KFCurve* const* curves, int count) override;
    // The band by the node's (or its parent's) name, then the tree; false
    // without change for a node with a quaternion mode or whose keys are
    // all constant.
    bool ApplyChannel(KFCurveChannel& channel, bool recursive) override;
    void Reset() override;

    // Keys k - 2 to k + 2 within first..last lie in the band and, when
    // cubic, do not bend the curve.
    static bool IsFlatAround(const KFCurve& curve, int k, int first, int last, float low,
                             float high, bool autoOnly);
};

// Gives up to 20 curves (the children of a channel) the same key times.
class KFCurveFilterKeySync : public KFCurveFilter {
public:
    KFCurveFilterKeySync() : KFCurveFilter("FCurve Key Synchronizer") {}

    bool NeedApply(KFCurve& curve) override;
    // True when a key count or a key time differs from the first curve's.
    bool NeedApplyCurves(KFCurve* const* curves, int count) override;
    bool NeedApplyChannel(KFCurveChannel& channel, bool recursive) override;
    bool Apply(KFCurve& curve) override;
    bool ApplyCurves(KFCurve* const* curves, int count) override;
    bool ApplyChannel(KFCurveChannel& channel, bool recursive) override;

    // Inserts into every curve a key at each key time of any of them within
    // [start, stop], valued by the curve's shape before (read through
    // `before`, copies the caller made). The curves are inside the caller's
    // batches.
    static void SyncKeyTimes(KFCurve* const* curves, const KFCurve* const* before, int count,
                             FbxTimeValue start, FbxTimeValue stop);

private:
    // The curves of the node's children, in order; false (with the
    // message) for a node with too many children.
    bool ChildCurves(const KFCurveChannel& channel, KFCurve* curves[kMaxSyncedCurves], int& count);
};

}  // namespace rezida
