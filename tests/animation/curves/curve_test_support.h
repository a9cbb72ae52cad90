// Shared pieces of the key curve tests: the process-wide stores made and
// released around each test, times in seconds, and small curve builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_stores.h"

namespace rezida::testing {

inline FbxTimeValue Sec(double seconds) {
    FbxTimeValue time;
    time.SetSeconds(seconds);
    return time;
}

struct CurveDeleter {
    void operator()(KFCurve* curve) const { KFCurve::Delete(curve); }
};
using CurvePtr = std::unique_ptr<KFCurve, CurveDeleter>;

inline CurvePtr NewCurve() { return CurvePtr(KFCurve::Create()); }

// The attribute contents of a key, for AddKey.
inline KFCurveKeyRecord Record(double seconds, float value, std::uint32_t flags,
                               float word0 = 0.0f, float word1 = 0.0f) {
    KFCurveKeyRecord record = KFCurveKeyRecord::DefaultCubic(Sec(seconds), value);
    KFCurveKeyAttr attribute;
    attribute.flags = flags;
    attribute.SetFloatWord(0, word0);
    attribute.SetFloatWord(1, word1);
    attribute.SetHalf(2, 0, KFCurveKeyAttr::kDefaultWeight);
    attribute.SetHalf(2, 1, KFCurveKeyAttr::kDefaultWeight);
    record.flags = attribute.flags;
    for (int n = 0; n < 4; ++n) record.words[n] = attribute.words[n];
    return record;
}

constexpr std::uint32_t kAutoCubic = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto |
                                     KFCurveKeyAttr::GenericTimeIndependent;
constexpr std::uint32_t kUserCubic = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantUser;
constexpr std::uint32_t kLinear = KFCurveKeyAttr::Linear;
constexpr std::uint32_t kConstant = KFCurveKeyAttr::Constant;

// (seconds, value) keys all with the same flags.
inline CurvePtr CurveOf(std::initializer_list<std::pair<double, float>> keys,
                        std::uint32_t flags = kAutoCubic) {
    CurvePtr curve = NewCurve();
    for (const auto& [seconds, value] : keys) curve->AddKey(Sec(seconds), Record(seconds, value, flags));
    return curve;
}

// Every test runs between the stores' creation and release, as key curves
// run between the first and the last object manager of a process.
class CurveTest : public ::testing::Test {
protected:
    void SetUp() override { KFCurve::CreateStores(); }
    void TearDown() override { KFCurve::ReleaseStores(); }
};

// Records every notification a curve sends.
struct ListenerLog {
    struct Call {
        KFCurve* curve;
        KFCurveChangeRecord changes;
    };
    std::vector<Call> calls;

    static void Listen(KFCurve* curve, KFCurveChangeRecord* changes, void* user) {
        static_cast<ListenerLog*>(user)->calls.push_back({curve, *changes});
    }
};

}  // namespace rezida::testing
