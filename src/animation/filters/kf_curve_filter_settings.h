// Process-wide services of the curve filters: the settings of the filters
// that the readers of the older layouts apply when they merge layers and
// time warps (and the defaults of the unroll filters), the table of
// time-warp channels a reader installs while it reads a take, and the
// driver that applies the rotation filter or the key reducer to a channel
// tree with those settings.
//
// None of it is guarded: readers that install a time-warp table or change a
// setting run on one thread at a time.
#pragma once

#include "foundation/containers/pair_table.h"
#include "foundation/time/time_value.h"

namespace rezida {

class KFCurveChannel;

class KFCurveFilterSettings {
public:
    // 1 the gimbal killer, 2 the unroll filter, any other value none.
    static int RotationFilterMode() noexcept;
    static void SetRotationFilterMode(int mode) noexcept;
    static bool ApplyKeyReducer() noexcept;
    static void SetApplyKeyReducer(bool on) noexcept;
    static double UnrollPrecision() noexcept;
    static void SetUnrollPrecision(double precision) noexcept;
    static bool UnrollQualityTest() noexcept;
    static void SetUnrollQualityTest(bool on) noexcept;
    static bool ReducerKeepFirstWhenAllGo() noexcept;
    static void SetReducerKeepFirstWhenAllGo(bool on) noexcept;
    static double ReducerTranslationPrecision() noexcept;
    static void SetReducerTranslationPrecision(double precision) noexcept;
    static double ReducerRotationPrecision() noexcept;
    static void SetReducerRotationPrecision(double precision) noexcept;
    static double ReducerScalingPrecision() noexcept;
    static void SetReducerScalingPrecision(double precision) noexcept;
    static double ReducerOtherPrecision() noexcept;
    static void SetReducerOtherPrecision(double precision) noexcept;
    // The sampling period of the layer and time-warp merge.
    static FbxTimeValue ResamplePeriod() noexcept;
    static void SetResamplePeriod(FbxTimeValue period) noexcept;
    // The key-curve engine's switch (TCB keys using their right derivative
    // on the left side too).
    static bool TcbLeftEqualsRight() noexcept;
    static void SetTcbLeftEqualsRight(bool on) noexcept;
};

// Time-warp channels by their integer ID, owned by the reader that installs
// the table.
using KFCurveTimeWarpPairs = FbxPairTable<int, KFCurveChannel*>;

class KFCurveTimeWarpTable {
public:
    // Makes the table current (null: none).
    static void Install(KFCurveTimeWarpPairs* table) noexcept;
    static KFCurveTimeWarpPairs* Installed() noexcept;
    // The channel of the first entry in key order with the ID; null without
    // a table or a match.
    static KFCurveChannel* Find(int id) noexcept;
    // The ID of the first entry in key order holding the channel; false
    // without a table, for a null channel or without a match.
    static bool IdOf(int& id, const KFCurveChannel* channel) noexcept;
};

class KFCurveFilterDriver {
public:
    // The rotation filter of the settings' mode over the tree, recursively,
    // within the span; other modes leave the tree alone.
    static void ApplyRotationFilter(KFCurveChannel& tree, FbxTimeValue start, FbxTimeValue stop);
    // A constant key reducer with the settings' precisions over the tree.
    static void ApplyKeyReducer(KFCurveChannel& tree, FbxTimeValue start, FbxTimeValue stop);
};

}  // namespace rezida
