// Every filter on degenerate curves: no keys, one key, keys sharing a time,
// keys at the ends of the time line, a period of zero. Each ends with its
// status; none hangs or reads outside its keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/filters/channel_layer_merge.h"
#include "animation/filters/curve_filter_key_reducer.h"
#include "animation/filters/curve_filter_key_sync.h"
#include "animation/filters/curve_filter_resample.h"
#include "animation/filters/curve_filter_scale.h"
#include "animation/filters/curve_filter_unroll.h"
#include "animation/filters/kf_curve_filter.h"
#include "channels/channel_test_support.h"
#include "filters/filter_test_support.h"
#include "foundation/containers/result.h"

namespace rezida::testing {
namespace {

using DegenerateFilterTest = FilterTest;

// The position of a shape is printed as its number in failure messages: 0 for no keys up to 3 for
// the far ends.
enum class Shape { kEmpty, kOneKey, kSameTime, kFarEnds };

// Makes a new curve in the scene on each call, so the three curves built for one run hold equal
// keys but share no storage. Keys go straight into the underlying key curve, in the order written,
// without passing through any filter.
FbxAnimCurveKFCurve* Shaped(FbxScene* scene, Shape shape) {
    FbxAnimCurveKFCurve* curve = FbxAnimCurveKFCurve::CreateIn(scene, "degenerate");
    KFCurve& keys = *curve->KeyCurve();
    switch (shape) {
        case Shape::kEmpty:
            break;
        case Shape::kOneKey:
            (void)keys.AppendKey(Sec(1), 3.0f);
            break;
        case Shape::kSameTime:
            // Appending accepts a key at the last key's own time.
            (void)keys.AppendKey(Sec(1), 1.0f);
            (void)keys.AppendKey(Sec(1), 2.0f);
            (void)keys.AppendKey(Sec(1), 3.0f);
            break;
        // One tick inside each limit: the keys are as far apart as they can be without using the
        // limit values themselves, which filter spans use to mean the whole time line. Arithmetic
        // on the distance between such keys is what this shape strains.
        case Shape::kFarEnds:
            (void)keys.AppendKey(FbxTimeValue(KFCurve::kMinusInfinite + 1), 1.0f);
            (void)keys.AppendKey(FbxTimeValue(KFCurve::kPlusInfinite - 1), 2.0f);
            break;
    }
    return curve;
}

// The function object hides the different entry points (one curve, a list of curves, a call with
// settings), so a single loop can run them all. It returns the filter's own result and leaves the
// reason in the status. The name is used only in failure messages.
struct FilterCase {
    const char* name;
    std::function<bool(FbxAnimCurve* const* curves, FbxResult* status)> apply;
};

TEST_F(DegenerateFilterTest, EveryFilterEndsWithItsStatus) {
    // Each entry builds its filter inside the lambda, so no option or status is carried from one
    // shape to the next.
    const FilterCase filters[] = {
        {"time shift",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterTimeShiftScale f;
             f.SetShift(Sec(1));
             f.SetScale(2.0);
             return f.ApplyCurve(*c[0], s);
         }},
        {"key sync",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterKeySync f;
             return f.ApplyCurves(c, 3, s);
         }},
        {"scale",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterScale f;
             // A negative factor also turns the sign of the values, so the order of the values
             // reverses while the key times stay put.
             f.SetScale(-2.0);
             return f.ApplyCurve(*c[0], s);
         }},
        {"reducer",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterConstantKeyReducer f;
             f.SetKeepFirstAndLast(true);
             return f.ApplyCurve(*c[0], s);
         }},
        {"scale compensation",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterScaleCompensate f;
             // Takes only the first two of the three curves, and runs without settings.
             return f.ApplyWithSettings(c, 2, nullptr, s);
         }},
        {"resample",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterResample f;
             f.SetAlignToPeriod(true);
             return f.ApplyCurve(*c[0], s);
         }},
        {"resample with a period of zero",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterResample f;
             f.SetPeriod(FbxTimeValue(0));
             // The result is kept before the message is checked, so the loop can still compare it
             // with the status. The same message is expected for all four shapes, the empty curve
             // included: the period is refused whatever keys there are.
             const bool applied = f.ApplyCurve(*c[0], s);
             EXPECT_STREQ(s->Message(), "Bad period");
             return applied;
         }},
        {"unroll",
         [](FbxAnimCurve* const* c, FbxResult* s) {
             FbxCurveFilterUnroll f;
             f.SetTangentRepair(true);
             return f.ApplyCurves(c, 3, s);
         }},
    };
    // Four shapes by eight filters give 32 runs, each on curves of its own.
    for (const Shape shape : {Shape::kEmpty, Shape::kOneKey, Shape::kSameTime, Shape::kFarEnds}) {
        for (const FilterCase& filter : filters) {
            // Filters edit keys in place, so curves left by one filter would no longer have the
            // shape that the next one is meant to meet.
            FbxAnimCurve* curves[] = {Shaped(scene, shape), Shaped(scene, shape),
                                      Shaped(scene, shape)};
            FbxResult status;
            const bool applied = filter.apply(curves, &status);
            // A refusal always says why; success leaves the status clear.
            EXPECT_EQ(applied, status.Code() == 0)
                << filter.name << " shape " << static_cast<int>(shape) << ": " << status.Message();
            // All three curves are checked, also for filters that were given only the first one or
            // two.
            for (FbxAnimCurve* curve : curves) {
                const KFCurve& keys = *dynamic_cast<FbxAnimCurveKFCurve*>(curve)->KeyCurve();
                EXPECT_TRUE(keys.IsStorageConsistent()) << filter.name;
                // A batch of edits opened by a filter has to be closed on every way out, refusals
                // included; a depth above zero would mean that one was left open.
                EXPECT_EQ(keys.BatchDepth(), 0) << filter.name;
            }
        }
    }
}

TEST_F(DegenerateFilterTest, ChannelFiltersAndTheMergeOnBareTrees) {
    // Without keys the tree still has its rotation channels; with keys it has a single key at 1 s
    // whose Z value, 400, is more than a full turn.
    for (const bool keyed : {false, true}) {
        // Every block gets a tree of its own from this lambda, since the filters change the tree
        // they are given.
        auto tree = [keyed] {
            return ChannelPtr(keyed ? RotationKeys({{1, {0, 0, 400}}}, kAutoCubic, 0)
                                    : RotationKeys({}, kAutoCubic, 0));
        };
        {
            ChannelPtr t = tree();
            KFCurveFilterGimbleKiller f;
            // The gimbal killer and the unroll need at least one key, so their result equals the
            // flag: refused on the bare tree, accepted with the one key.
            EXPECT_EQ(f.ApplyChannel(*t, true), keyed) << f.Status().Message();
        }
        {
            ChannelPtr t = tree();
            KFCurveFilterUnroll f;
            EXPECT_EQ(f.ApplyChannel(*t, true), keyed) << f.Status().Message();
        }
        {
            ChannelPtr t = tree();
            KFCurveFilterConstantKeyReducer f;
            // Unlike the two rotation filters, the reducer accepts a tree without keys. The same
            // filter refuses a lone empty curve given to Apply.
            EXPECT_TRUE(f.ApplyChannel(*t, true));
        }
        {
            ChannelPtr t = tree();
            KFCurveFilterKeySync f;
            EXPECT_TRUE(f.ApplyChannel(*t, true));
        }
        // A period of one tick would sample a second 46 billion times.
        for (const std::int64_t period :
             {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1}, std::int64_t{1539538600}}) {
            ChannelPtr t = tree();
            KFCurveLayerMergeOptions options;
            options.reduce = true;
            // Only the last period passes. At 46186158000 ticks a second, 1539538600 ticks are
            // 1/30 s, so the merged second takes about thirty samples, while 0, -5 and 1 have to
            // be refused before any sampling starts.
            EXPECT_EQ(KFCurveChannel::MergeLayers(
                          *t, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves, Sec(0), Sec(1),
                          FbxTimeValue(period), nullptr, nullptr, true, &options),
                      period > 1);
        }
    }
}

}  // namespace
}  // namespace rezida::testing
