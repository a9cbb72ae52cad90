/*
 * Checks the KFCurve calls that rebuild a curve from samples or from another curve: resampling
 * into a second curve or in place, merging a resampled stretch, and converting keys to another
 * kind. Comparing curves and surveying their keys follow at the end. The tests build small curves
 * with known keys and compare the resulting times, values and slopes, the times mostly through
 * ExpectSeconds. A bound on the number of samples is tested as well, by counting the bytes each
 * call asks for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "curves/curve_test_support.h"
#include "foundation/containers/result.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class CurveAlgorithmsTest : public CurveTest {};

std::vector<double> KeySeconds(const KFCurve& curve) {
    std::vector<double> seconds;
    for (int i = 0; i < curve.KeyCount(); ++i) seconds.push_back(curve.KeyTime(i).Seconds());
    return seconds;
}

// A wrong count ends this helper only, as ASSERT returns from the function it stands in; the
// calling test goes on with its next line.
void ExpectSeconds(const KFCurve& curve, const std::vector<double>& expected) {
    const std::vector<double> actual = KeySeconds(curve);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST_F(CurveAlgorithmsTest, ResampleAtAPeriod) {
    CurvePtr source = CurveOf({{0, 0.0f}, {1, 10.0f}}, kLinear);
    struct Case {
        double period;
        bool addFinal;
        std::vector<double> times;
    };
    // With a period of 0.3 the next sample, 1.2, is past the stop at 1, and the final flag adds a
    // key at the stop. With 0.25 the fifth sample already falls on the stop, so the flag must not
    // add a second one.
    const Case cases[] = {
        {0.3, false, {0, 0.3, 0.6, 0.9}},
        {0.3, true, {0, 0.3, 0.6, 0.9, 1.0}},
        {0.25, true, {0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const Case& c : cases) {
        CurvePtr destination = NewCurve();
        source->Resample(*destination, Sec(0), Sec(1), Sec(c.period), KFCurveKeyAttr::Linear, 0,
                         c.addFinal);
        ExpectSeconds(*destination, c.times);
        for (int i = 0; i < destination->KeyCount(); ++i) {
            EXPECT_NEAR(destination->KeyValue(i), 10.0 * c.times[i], 1e-4);
            EXPECT_EQ(destination->KeyFlags(i) & KFCurveKeyAttr::InterpolationMask,
                      KFCurveKeyAttr::Linear);
        }
    }
    // Nothing to sample leaves the destination as it was.
    CurvePtr untouched = CurveOf({{5, 1.0f}});
    // A span of no length and a default-constructed period both leave nothing to sample, even with
    // the final flag set.
    source->Resample(*untouched, Sec(1), Sec(1), Sec(0.1), KFCurveKeyAttr::Linear, 0, true);
    source->Resample(*untouched, Sec(0), Sec(1), FbxTimeValue(), KFCurveKeyAttr::Linear, 0, true);
    ExpectSeconds(*untouched, {5});
    // A curve resampled into itself reads its keys as they were.
    source->Resample(*source, Sec(0), Sec(1), Sec(0.5), KFCurveKeyAttr::Linear, 0, false);
    ASSERT_EQ(source->KeyCount(), 3);
    EXPECT_FLOAT_EQ(source->KeyValue(1), 5.0f);
}

TEST_F(CurveAlgorithmsTest, ResamplingKeepsTheKindsOfTheKeys) {
    CurvePtr tcb = NewCurve();
    tcb->SetKeyTcb(0, Sec(0), 0.0f, 0.0f, 0.0f, 0.0f);
    tcb->SetKeyTcb(1, Sec(1), 1.0f, 0.0f, 0.0f, 0.0f);
    CurvePtr out = NewCurve();
    // Samples of a TCB curve come out as automatic keys, not TCB ones, while the user keys tried
    // next take their sampled slopes along.
    tcb->ResampleKeepingTangents(*out, Sec(0), Sec(1), Sec(0.5), false);
    ASSERT_EQ(out->KeyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out->KeyFlags(i) & KFCurveKeyAttr::TangentModeMask, KFCurveKeyAttr::TangeantAuto);
    }

    CurvePtr user = CurveOf({{0, 0.0f}, {1, 1.0f}}, kUserCubic);
    user->SetRightDerivative(0, 3.0f);
    user->SetLeftDerivative(1, -1.0f);
    user->ResampleKeepingTangents(*out, Sec(0), Sec(1), Sec(0.25), false);
    ASSERT_EQ(out->KeyCount(), 5);
    // The loop stops before the last key, which has no segment on its right to compare a slope in.
    for (int i = 0; i < 4; ++i) {
        const FbxTimeValue t = out->KeyTime(i);
        EXPECT_TRUE(
            KFCurveKeyAttr::IsUserTangent(out->KeyFlags(i) & KFCurveKeyAttr::TangentModeMask));
        EXPECT_NEAR(out->RightDerivative(i), user->RightDerivativeAt(t), 1e-4) << i;
        EXPECT_NEAR(out->Evaluate(t), user->Evaluate(t), 1e-6) << i;
    }
}

TEST_F(CurveAlgorithmsTest, MergingAResampledStretch) {
    CurvePtr a = NewCurve();
    for (int s = 0; s <= 10; ++s) a->AddKey(Sec(s), Record(s, static_cast<float>(s), kLinear));
    CurvePtr b = CurveOf({{2, 20.0f}, {3.5, 35.0f}, {5, 50.0f}}, kLinear);
    CurvePtr d = NewCurve();
    // The keys from 2 to 5 s, the ends included, give way to the three of the other curve, so 11 -
    // 4 + 3 = 10 are left and 3.5 s is at index 3.
    a->MergeResampledRange(*b, *d);
    ExpectSeconds(*d, {0, 1, 2, 3.5, 5, 6, 7, 8, 9, 10});
    EXPECT_FLOAT_EQ(d->KeyValue(3), 35.0f);

    CurvePtr whole = CurveOf({{0, 1.0f}, {10, 2.0f}}, kLinear);
    // A curve that spans all the keys leaves none of the old ones, and an empty one leaves them
    // all. The destination is refilled by each call, so nothing of the last merge stays in it.
    a->MergeResampledRange(*whole, *d);
    ExpectSeconds(*d, {0, 10});
    EXPECT_TRUE(d->IsEquivalent(*whole));

    CurvePtr empty = NewCurve();
    a->MergeResampledRange(*empty, *d);
    EXPECT_TRUE(d->IsEquivalent(*a));

    // User tangents at the joints keep their slopes.
    CurvePtr user = CurveOf({{0, 0.0f}, {4, 4.0f}, {8, 8.0f}}, kUserCubic);
    for (int i = 0; i < 3; ++i) {
        user->SetRightDerivative(i, 1.0f);
        user->SetLeftDerivative(i, 1.0f);
    }
    CurvePtr middle = CurveOf({{3, 3.0f}, {5, 5.0f}}, kLinear);
    user->MergeResampledRange(*middle, *d);
    ExpectSeconds(*d, {0, 3, 5, 8});
    // The slope arriving at 3 s is stored with the key before it, in word 1 of key 0, while word 0
    // of key 2 has the slope leaving 5 s. Key 2 carries the break flag, as the linear stretch ends
    // on its left and the user slope begins on its right.
    EXPECT_NEAR(d->Attr(0).FloatWord(1), user->RightDerivativeAt(Sec(3)), 1e-6);
    EXPECT_EQ(d->KeyFlags(2) & KFCurveKeyAttr::TangentModeMask,
              KFCurveKeyAttr::TangeantUser | KFCurveKeyAttr::GenericBreak);
    EXPECT_NEAR(d->Attr(2).FloatWord(0), user->DerivativeAt(Sec(5)), 1e-6);
}

TEST_F(CurveAlgorithmsTest, ConvertingKeys) {
    // Auto keys become user keys holding the same slopes.
    CurvePtr source = CurveOf({{0, 0.0f}, {1, 2.0f}, {2, 0.0f}});
    CurvePtr converted = NewCurve();
    KFCurve::ConvertKeys(*source, *converted, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantUser,
                         Sec(0.1));
    // Still three keys: going from automatic to user tangents keeps the keys where they are and
    // does not sample at the step of 0.1.
    ExpectSeconds(*converted, {0, 1, 2});
    for (const double t : {0.25, 0.5, 1.5}) {
        EXPECT_NEAR(converted->Evaluate(Sec(t)), source->Evaluate(Sec(t)), 1e-5) << t;
    }
    EXPECT_TRUE(
        KFCurveKeyAttr::IsUserTangent(converted->KeyFlags(0) & KFCurveKeyAttr::TangentModeMask));

    // Other kinds are sampled every step.
    CurvePtr linear = CurveOf({{0, 0.0f}, {1, 1.0f}}, kLinear);
    KFCurve::ConvertKeys(*linear, *converted, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantAuto,
                         Sec(0.25));
    ExpectSeconds(*converted, {0, 0.25, 0.5, 0.75, 1});
    EXPECT_EQ(converted->KeyFlags(1) & 0x7F0Eu, 0x2108u);
    // A step that never advances samples once.
    KFCurve::ConvertKeys(*linear, *converted, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantAuto,
                         FbxTimeValue());
    ExpectSeconds(*converted, {0, 1});
}

TEST_F(CurveAlgorithmsTest, ResamplingInPlace) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 0.0f}}, kLinear);
    // The unbounded range has to be cut to the keys there are, 0 to 2 s, as a span between the two
    // infinities would be refused for its sample count.
    curve->ResampleInPlace(Sec(0.5), FbxTimeValue(KFCurve::kMinusInfinite),
                           FbxTimeValue(KFCurve::kPlusInfinite), false);
    ExpectSeconds(*curve, {0, 0.5, 1, 1.5, 2});
    EXPECT_FLOAT_EQ(curve->KeyValue(1), 5.0f);

    // Aligned on the period: 25 ticks at a period of 10 start at 30.
    CurvePtr ticks = NewCurve();
    ticks->AppendKey(FbxTimeValue(0), 0.0f);
    ticks->AppendKey(FbxTimeValue(100), 100.0f);
    ticks->SetInterpolation(0, KFCurveKeyAttr::Linear);
    ticks->ResampleInPlace(FbxTimeValue(10), FbxTimeValue(25), FbxTimeValue(60), true);
    // The keys at 0 and 100 lie outside the range from 25 to 60 and stay, so the first sample is
    // at index 1.
    ASSERT_GE(ticks->KeyCount(), 3);
    EXPECT_EQ(ticks->KeyTime(1).Ticks(), 30);
    EXPECT_EQ(ticks->KeyTime(ticks->KeyCount() - 1).Ticks(), 100);
}

// A period tiny against its span makes no key at all, and allocates next
// to nothing, rather than millions of keys.
TEST_F(CurveAlgorithmsTest, APeriodTooSmallForItsSpanMakesNoKeys) {
    // 64 bits wide because the products with 1000 below pass what a 32-bit int holds: about 4
    // million times 1000 is 4 billion.
    constexpr std::int64_t kMax = KFCurve::kMaxSamples;
    EXPECT_EQ(KFCurve::SamplesWithin(FbxTimeValue(0), FbxTimeValue(0), FbxTimeValue(1)), 1);
    // Both ends count, so kMax samples need kMax - 1 periods; one period more is over the bound
    // and gives -1. The same -1 stands for an unbounded span, a stop before the start and a period
    // of 0.
    EXPECT_EQ(KFCurve::SamplesWithin(FbxTimeValue(0), FbxTimeValue((kMax - 1) * 1000),
                                     FbxTimeValue(1000)),
              kMax);
    EXPECT_EQ(
        KFCurve::SamplesWithin(FbxTimeValue(0), FbxTimeValue(kMax * 1000), FbxTimeValue(1000)), -1);
    EXPECT_EQ(KFCurve::SamplesWithin(FbxTimeValue(KFCurve::kMinusInfinite),
                                     FbxTimeValue(KFCurve::kPlusInfinite), FbxTimeValue(1)),
              -1);
    EXPECT_EQ(KFCurve::SamplesWithin(FbxTimeValue(1), FbxTimeValue(0), FbxTimeValue(1)), -1);
    EXPECT_EQ(KFCurve::SamplesWithin(FbxTimeValue(0), FbxTimeValue(1), FbxTimeValue(0)), -1);

    // Eight million samples, twice the bound.
    const FbxTimeValue stop(std::int64_t{1} << 33);
    // 2^33 ticks at 1024 each make 2^23, or 8388608, periods.
    const FbxTimeValue period(1024);
    struct Case {
        const char* name;
        std::function<void(KFCurve& source, KFCurve& destination)> run;
    };
    const Case cases[] = {
        {"resample",
         [&](KFCurve& source, KFCurve& destination) {
             source.Resample(destination, FbxTimeValue(0), stop, period, KFCurveKeyAttr::Linear, 0,
                             false);
         }},
        {"resample keeping tangents",
         [&](KFCurve& source, KFCurve& destination) {
             source.ResampleKeepingTangents(destination, FbxTimeValue(0), stop, period, false);
         }},
        {"resample in place",
         [&](KFCurve& source, KFCurve&) {
             source.ResampleInPlace(period, FbxTimeValue(KFCurve::kMinusInfinite),
                                    FbxTimeValue(KFCurve::kPlusInfinite), false);
         }},
        {"convert keys",
         [&](KFCurve& source, KFCurve& destination) {
             KFCurve::ConvertKeys(source, destination, KFCurveKeyAttr::Cubic,
                                  KFCurveKeyAttr::TangeantAuto, period);
         }},
    };
    for (const Case& c : cases) {
        CurvePtr source = NewCurve();
        (void)source->AppendKey(FbxTimeValue(0), 0.0f);
        (void)source->AppendKey(stop, 1.0f);
        source->SetInterpolation(0, KFCurveKeyAttr::Linear);
        source->SetInterpolation(1, KFCurveKeyAttr::Linear);
        CurvePtr destination = NewCurve();
        // Taken after both curves are built, so their own memory is not counted. The limit of 1
        // MiB is less than a single byte for each of the 8388608 samples.
        const std::uint64_t before = CountingHooks::BytesRequested();
        c.run(*source, *destination);
        EXPECT_LT(CountingHooks::BytesRequested() - before, 1u << 20) << c.name;
        EXPECT_EQ(source->KeyCount(), 2) << c.name;
        // Conversion leaves a plain copy; the others leave the destination.
        EXPECT_EQ(destination->KeyCount(), std::string(c.name) == "convert keys" ? 2 : 0) << c.name;
    }
}

TEST_F(CurveAlgorithmsTest, EquivalenceAndCensus) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 0.0f}});
    CurvePtr copy = NewCurve();
    copy->CopyFrom(*curve, true);
    EXPECT_TRUE(curve->IsEquivalent(*copy));
    // A difference of about 0.000001 is enough to fail, so equivalence does not forgive an error
    // of that size.
    copy->SetKeyValue(1, 1.000001f);
    EXPECT_FALSE(curve->IsEquivalent(*copy));

    KFCurveKeyKindCounts counts;
    EXPECT_TRUE(KFCurve::CountKeyKinds(*curve, counts));
    EXPECT_EQ(counts.cubicAuto, 3);
    EXPECT_EQ(counts.linear, 0);

    int bits = 0;
    EXPECT_TRUE(KFCurve::CollectTangentModes(bits, *curve, nullptr));
    EXPECT_EQ(bits, 0x100);
    curve->SetBreak(1, true);  // auto then auto+break: not mixed
    EXPECT_TRUE(KFCurve::CollectTangentModes(bits, *curve, nullptr));
    EXPECT_EQ(bits, 0x900);
    curve->SetInterpolation(2, KFCurveKeyAttr::Linear);
    // The result is set anew by each call: the 0x900 of the last one is gone. The mixed flag is
    // shared by the whole class and describes the latest collecting call, so it has to be read
    // before the next one; the failed call below puts it back to 0.
    EXPECT_TRUE(KFCurve::CollectInterpolations(bits, *curve, nullptr));
    EXPECT_EQ(bits, KFCurveKeyAttr::Cubic | KFCurveKeyAttr::Linear);
    EXPECT_EQ(KFCurve::MixedKindsFlag(), 1);

    CurvePtr empty = NewCurve();
    FbxResult status;
    EXPECT_FALSE(KFCurve::CollectInterpolations(bits, *empty, &status));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_STREQ(status.Message(), "No keys");
    EXPECT_EQ(KFCurve::MixedKindsFlag(), 0);

    // The result is the distance to the nearest end: 0 - (-1) = 1 s before the curve and 5 - 2 = 3
    // s behind it. A time inside the curve, or a curve without keys, gives a default-constructed
    // time.
    EXPECT_EQ(KFCurve::TimeBeforeFirstKey(*curve, Sec(-1)), Sec(1));
    EXPECT_EQ(KFCurve::TimeBeforeFirstKey(*curve, Sec(1)), FbxTimeValue());
    EXPECT_EQ(KFCurve::TimeAfterLastKey(*curve, Sec(5)), Sec(3));
    EXPECT_EQ(KFCurve::TimeAfterLastKey(*empty, Sec(5)), FbxTimeValue());
}

}  // namespace
}  // namespace rezida
