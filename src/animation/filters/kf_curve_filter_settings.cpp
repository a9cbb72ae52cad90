/*
 * Keeps one set of filter settings and one table pointer for the whole process, and runs curve
 * filters over a channel tree from them. The accessors read and write the shared settings
 * directly, and the driver copies what it needs into a new filter at each call, so a changed
 * setting takes effect from the next call on. The TCB switch lives in the curve engine instead.
 * The time-warp lookups search whichever table was installed last.
 */
#include "animation/filters/kf_curve_filter_settings.h"

#include "animation/curves/kf_curve.h"
#include "animation/filters/kf_curve_filter.h"

namespace rezida {

namespace {

// The values in force: nothing in the library changes them.
struct FilterSettings {
    // Mode 2 selects the unroll branch of ApplyRotationFilter.
    int rotationFilterMode = 2;
    bool applyKeyReducer = true;
    double unrollPrecision = 0.25;
    bool unrollQualityTest = false;
    bool reducerKeepFirstWhenAllGo = true;
    // Rotation has a far wider tolerance than the other three: 0.0005 against 5e-13, a factor of
    // 10^9.
    double reducerTranslationPrecision = 5e-13;
    double reducerRotationPrecision = 0.0005;
    double reducerScalingPrecision = 5e-13;
    double reducerOtherPrecision = 5e-13;
    // 1/30 s.
    FbxTimeValue resamplePeriod{1539538600};
};

FilterSettings settings;
// Borrowed: it is never deleted here, so the installer must keep the table alive until it installs
// another or null.
KFCurveTimeWarpPairs* installedTable = nullptr;

}  // namespace

int KFCurveFilterSettings::RotationFilterMode() noexcept { return settings.rotationFilterMode; }
void KFCurveFilterSettings::SetRotationFilterMode(int mode) noexcept {
    settings.rotationFilterMode = mode;
}
bool KFCurveFilterSettings::ApplyKeyReducer() noexcept { return settings.applyKeyReducer; }
void KFCurveFilterSettings::SetApplyKeyReducer(bool on) noexcept { settings.applyKeyReducer = on; }
double KFCurveFilterSettings::UnrollPrecision() noexcept { return settings.unrollPrecision; }
void KFCurveFilterSettings::SetUnrollPrecision(double precision) noexcept {
    settings.unrollPrecision = precision;
}
bool KFCurveFilterSettings::UnrollQualityTest() noexcept { return settings.unrollQualityTest; }
void KFCurveFilterSettings::SetUnrollQualityTest(bool on) noexcept {
    settings.unrollQualityTest = on;
}
bool KFCurveFilterSettings::ReducerKeepFirstWhenAllGo() noexcept {
    return settings.reducerKeepFirstWhenAllGo;
}
void KFCurveFilterSettings::SetReducerKeepFirstWhenAllGo(bool on) noexcept {
    settings.reducerKeepFirstWhenAllGo = on;
}
double KFCurveFilterSettings::ReducerTranslationPrecision() noexcept {
    return settings.reducerTranslationPrecision;
}
void KFCurveFilterSettings::SetReducerTranslationPrecision(double precision) noexcept {
    settings.reducerTranslationPrecision = precision;
}
double KFCurveFilterSettings::ReducerRotationPrecision() noexcept {
    return settings.reducerRotationPrecision;
}
void KFCurveFilterSettings::SetReducerRotationPrecision(double precision) noexcept {
    settings.reducerRotationPrecision = precision;
}
double KFCurveFilterSettings::ReducerScalingPrecision() noexcept {
    return settings.reducerScalingPrecision;
}
void KFCurveFilterSettings::SetReducerScalingPrecision(double precision) noexcept {
    settings.reducerScalingPrecision = precision;
}
double KFCurveFilterSettings::ReducerOtherPrecision() noexcept {
    return settings.reducerOtherPrecision;
}
void KFCurveFilterSettings::SetReducerOtherPrecision(double precision) noexcept {
    settings.reducerOtherPrecision = precision;
}
FbxTimeValue KFCurveFilterSettings::ResamplePeriod() noexcept { return settings.resamplePeriod; }
void KFCurveFilterSettings::SetResamplePeriod(FbxTimeValue period) noexcept {
    settings.resamplePeriod = period;
}
// Passes straight through to the engine's own variable, so there is no second copy here that could
// fall out of step with it.
bool KFCurveFilterSettings::TcbLeftEqualsRight() noexcept { return KFCurveTcbLeftEqualsRight; }
void KFCurveFilterSettings::SetTcbLeftEqualsRight(bool on) noexcept {
    KFCurveTcbLeftEqualsRight = on;
}

// Overwrites the previous pointer without remembering it. A caller that nests tables must save
// Installed() first and install it again afterwards.
void KFCurveTimeWarpTable::Install(KFCurveTimeWarpPairs* table) noexcept { installedTable = table; }

KFCurveTimeWarpPairs* KFCurveTimeWarpTable::Installed() noexcept { return installedTable; }

// A linear walk by position, in which ItemAt returns the channel and writes its ID into key. With
// IDs 3, 7, 7 a search for 7 stops at index 1. A null result can also come from a matching entry
// that holds a null channel.
KFCurveChannel* KFCurveTimeWarpTable::Find(int id) noexcept {
    if (installedTable == nullptr) return nullptr;
    const int count = installedTable->Count();
    for (int i = 0; i < count; ++i) {
        int key = 0;
        KFCurveChannel* channel = installedTable->ItemAt(i, &key);
        if (key == id) return channel;
    }
    return nullptr;
}

// The reverse of Find, comparing pointers and not channel contents. On false, id keeps the
// caller's value, so test the result before using it.
bool KFCurveTimeWarpTable::IdOf(int& id, const KFCurveChannel* channel) noexcept {
    if (installedTable == nullptr || channel == nullptr) return false;
    const int count = installedTable->Count();
    for (int i = 0; i < count; ++i) {
        int key = 0;
        if (installedTable->ItemAt(i, &key) == channel) {
            id = key;
            return true;
        }
    }
    return false;
}

// The filter's own result is dropped, so a caller can't learn from here whether the filter
// succeeded. Only the span is set on the filter; the unroll settings are not passed on here.
void KFCurveFilterDriver::ApplyRotationFilter(KFCurveChannel& tree, FbxTimeValue start,
                                              FbxTimeValue stop) {
    switch (KFCurveFilterSettings::RotationFilterMode()) {
        case 1: {
            KFCurveFilterGimbleKiller filter;
            filter.SetStart(start);
            filter.SetStop(stop);
            (void)filter.ApplyChannel(tree, true);
            break;
        }
        case 2: {
            KFCurveFilterUnroll filter;
            filter.SetStart(start);
            filter.SetStop(stop);
            (void)filter.ApplyChannel(tree, true);
            break;
        }
        default:
            break;
    }
}

// Runs the reducer on every call without looking at the ApplyKeyReducer setting, so testing that
// switch is up to the caller. As with the rotation filter, the result is dropped.
void KFCurveFilterDriver::ApplyKeyReducer(KFCurveChannel& tree, FbxTimeValue start,
                                          FbxTimeValue stop) {
    KFCurveFilterConstantKeyReducer filter;
    filter.SetStart(start);
    filter.SetStop(stop);
    filter.SetKeepFirstWhenAllGo(KFCurveFilterSettings::ReducerKeepFirstWhenAllGo());
    filter.SetTranslationPrecision(KFCurveFilterSettings::ReducerTranslationPrecision());
    filter.SetRotationPrecision(KFCurveFilterSettings::ReducerRotationPrecision());
    filter.SetScalingPrecision(KFCurveFilterSettings::ReducerScalingPrecision());
    filter.SetOtherPrecision(KFCurveFilterSettings::ReducerOtherPrecision());
    (void)filter.ApplyChannel(tree, true);
}

}  // namespace rezida
