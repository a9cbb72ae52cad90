/*
 * Exercises the object-level animation curve together with the key curve it wraps, and the handles
 * that carry single keys in and out of it. The fixture's manager makes the objects; KeyedCurve
 * fills a curve through the wrapper, and the tests then edit it there and read back both from the
 * wrapper and through KeyCurve(), so a value kept on one side only would show. The second group
 * runs on the same fixture and follows a key object from the installed factory functions into a
 * handle, then into a curve and back.
 */
#include "animation/curves/anim_curve.h"

#include <gtest/gtest.h>

#include <utility>

#include "animation/eval/anim_layer.h"
#include "animation_test_support.h"
#include "object/classes/class_info.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::AnimationTest;

class AnimCurveTest : public AnimationTest {
protected:
    // A curve keyed at the given times with values 1, 2, 3 ...
    FbxAnimCurveKFCurve* KeyedCurve(std::initializer_list<std::int64_t> times) {
        FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "curve");
        auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
        EXPECT_NE(keyed, nullptr);
        // EXPECT_NE only records the failure and ASSERT_NE cannot be used in a function that
        // returns a value, so the null return stops the helper here. It comes before ModifyBegin,
        // so no bracket is left open.
        if (keyed == nullptr) return nullptr;
        float value = 1.0f;
        keyed->ModifyBegin();
        for (const std::int64_t time : times) {
            // The value goes to the index InsertKey returned, so it follows the position in the
            // list: {0, 1000, 2000} gives the values 1, 2 and 3. An empty list gives a curve
            // without keys.
            const int index = keyed->InsertKey(FbxTimeValue(time));
            keyed->SetKeyValue(index, value);
            value += 1.0f;
        }
        keyed->ModifyEnd();
        return keyed;
    }
};

TEST_F(AnimCurveTest, AskingForTheAbstractCurveMakesAKeyCurveObject) {
    FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "curve");
    ASSERT_NE(curve, nullptr);
    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    ASSERT_NE(keyed, nullptr);
    // The engine curve answers with the record of the class it was asked as.
    EXPECT_EQ(keyed->ClassIdOf(), FbxAnimCurve::StaticClassId());
    EXPECT_TRUE(keyed->IsOfClass(FbxAnimCurveBase::StaticClassId()));
    EXPECT_STREQ(keyed->PrefixedName().Text(), "AnimCurve::curve");
    EXPECT_STREQ(FbxClassInfo::TypeName(FbxAnimCurve::StaticClassId(), false), "AnimationCurve");
    EXPECT_NE(FbxAnimCurveKFCurve::Create(manager, "direct"), nullptr);
    ASSERT_NE(keyed->KeyCurve(), nullptr);

    EXPECT_EQ(keyed->KeyCount(), 0);
    EXPECT_EQ(keyed->preExtrapolation, ExtrapolationConstant);
    EXPECT_EQ(keyed->postExtrapolation, ExtrapolationConstant);
    EXPECT_EQ(keyed->preExtrapolationCount, 0);
    EXPECT_EQ(keyed->postExtrapolationCount, 0);
    FbxTimeRange range;
    EXPECT_FALSE(keyed->TimeInterval(range));
}

TEST_F(AnimCurveTest, TimeIntervalNeedsTwoKeys) {
    FbxAnimCurveKFCurve* single = KeyedCurve({100});
    // The range starts out with recognisable ends, so the check on 7 below shows that a failed
    // call leaves the caller's range untouched.
    FbxTimeRange range(FbxTimeValue(7), FbxTimeValue(8));
    EXPECT_FALSE(single->TimeInterval(range));
    EXPECT_EQ(range.Start().Ticks(), 7);

    FbxAnimCurveKFCurve* pair = KeyedCurve({100, 500});
    ASSERT_TRUE(pair->TimeInterval(range));
    EXPECT_EQ(range.Start().Ticks(), 100);
    EXPECT_EQ(range.Stop().Ticks(), 500);
}

TEST_F(AnimCurveTest, KeyEditsReachTheKeyCurve) {
    FbxAnimCurveKFCurve* curve = KeyedCurve({0, 1000, 2000});
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyValue(1), 2.0f);
    // Key 1 starts at 2, becomes 2.5 by the addition and 5 by the scaling. The result is read from
    // the wrapped curve and by evaluation as well, so all three views must agree.
    curve->AddToKeyValue(1, 0.5f);
    EXPECT_EQ(curve->KeyValue(1), 2.5f);
    curve->ScaleKeyValue(1, 2.0f);
    EXPECT_EQ(curve->KeyCurve()->KeyValue(1), 5.0f);
    EXPECT_EQ(curve->Evaluate(FbxTimeValue(1000)), 5.0f);

    // No reordering: the key stays where it is, out of order.
    curve->SetKeyTime(0, FbxTimeValue(3000));
    EXPECT_EQ(curve->KeyTime(0).Ticks(), 3000);
    EXPECT_EQ(curve->KeyTime(1).Ticks(), 1000);

    // Index 2 still means the key at 2000, because moving key 0 to 3000 did not sort the keys.
    EXPECT_TRUE(curve->RemoveKey(2));
    EXPECT_EQ(curve->KeyCount(), 2);
    curve->ClearKeys();
    EXPECT_EQ(curve->KeyCount(), 0);
}

TEST_F(AnimCurveTest, ACopyCarriesTheSourceExtrapolation) {
    FbxAnimCurveKFCurve* source = KeyedCurve({0, 10});
    source->preExtrapolation = ExtrapolationRepetition;
    source->preExtrapolationCount = -1;
    // The target has a key of its own at 5. A count of 2 after the copy shows that the source keys
    // replace it; a merge would leave 3.
    FbxAnimCurveKFCurve* copy = KeyedCurve({5});

    copy->CopyCurve(*source, true);
    EXPECT_EQ(copy->preExtrapolation, ExtrapolationRepetition);
    EXPECT_EQ(copy->preExtrapolationCount, -1);
    // The extrapolation is held by the wrapper and by the key curve, and the copy has to bring
    // both up to date.
    EXPECT_EQ(copy->KeyCurve()->PreExtrapolation(), ExtrapolationRepetition);
    EXPECT_EQ(copy->KeyCurve()->PreExtrapolationCount(), -1);
    EXPECT_EQ(copy->KeyCount(), 2);
    EXPECT_EQ(copy->KeyValue(1), 2.0f);

    FbxAnimCurveKFCurve* withoutKeys = KeyedCurve({});
    // With false the keys stay behind, but the extrapolation is still carried over.
    withoutKeys->CopyCurve(*source, false);
    EXPECT_EQ(withoutKeys->KeyCount(), 0);
    EXPECT_EQ(withoutKeys->KeyCurve()->PreExtrapolation(), ExtrapolationRepetition);
}

TEST_F(AnimCurveTest, DefaultValueFollowsTheDrivenProperty) {
    FbxAnimCurveKFCurve* curve = KeyedCurve({});
    curve->SetDefaultValue(4.0f);
    EXPECT_EQ(curve->DefaultValue(), 4.0f);
    EXPECT_EQ(curve->KeyCurve()->DefaultValue(), 4.0f);

    FbxAnimLayer* layer = FbxAnimLayer::Create(manager, "layer");
    ASSERT_TRUE(layer->weight.LinkSourceObject(curve));
    // Once the curve drives a property, the default value is read from that property: 100 is the
    // weight of a new layer, not the 4 set before. Writing then goes to the property too, so the
    // key curve keeps its 4.
    EXPECT_EQ(curve->DefaultValue(), 100.0f);
    curve->SetDefaultValue(25.0f);
    EXPECT_EQ(layer->weight.GetDouble(), 25.0);
    EXPECT_EQ(curve->KeyCurve()->DefaultValue(), 4.0f);
}

TEST_F(AnimCurveTest, CreateInLinksTheCurveToTheContainer) {
    FbxObject* container = FbxObject::Create(manager, "container");
    FbxAnimCurve* curve = FbxAnimCurve::CreateIn(container, "c");
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(container->RootProperty().HasSourceObject(curve));
    EXPECT_EQ(FbxAnimCurve::CreateIn(nullptr, "c"), nullptr);
}

}  // namespace
}  // namespace rezida

namespace rezida {
namespace {

using testing::AnimationTest;
using testing::CountingHooks;
using KeyHandleTest = AnimationTest;

TEST_F(KeyHandleTest, RegistrationInstallsTheKeyObjectFunctions) {
    // The manager of the fixture registered the classes: its curves make
    // their key objects through the key factory of the object system.
    EXPECT_EQ(FbxAnimCurveKFCurve::KeyDataAllocator(), &FbxCurveKeyImpl::Create);
    EXPECT_EQ(FbxAnimCurveKFCurve::KeyDataCopier(), &FbxCurveKeyImpl::Clone);
    EXPECT_EQ(FbxAnimCurveKFCurve::KeyDataReleaser(), &FbxCurveKeyImpl::Destroy);

    // The handles live in an inner scope so that their destructors have run before the last count
    // is compared with this one.
    const std::size_t before = CountingHooks::LiveBlocks();
    {
        FbxCurveKeyHandle handle;
        ASSERT_NE(handle.KeyData(), nullptr);
        EXPECT_EQ(CountingHooks::LiveBlocks(), before + 1);  // from the memory hooks
        EXPECT_EQ(handle.KeyData()->Data().flags, 0x2108u);
        FbxCurveKeyHandle copy(handle);
        ASSERT_NE(copy.KeyData(), nullptr);
        // Copying a handle clones the key object, which makes the second live block. Moving hands
        // the pointer over and leaves the source null, so the count stays at two.
        EXPECT_NE(copy.KeyData(), handle.KeyData());
        FbxCurveKeyHandle moved(std::move(copy));
        EXPECT_EQ(copy.KeyData(), nullptr);
        EXPECT_EQ(CountingHooks::LiveBlocks(), before + 2);
    }
    EXPECT_EQ(CountingHooks::LiveBlocks(), before);
}

TEST_F(KeyHandleTest, KeysThroughHandlesReadBackExactly) {
    auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(FbxAnimCurve::Create(manager, "curve"));
    ASSERT_NE(curve, nullptr);
    struct Key {
        std::int64_t ticks;
        float value;
        std::uint32_t flags;
        float slope;
    };
    const Key keys[] = {{0, 1.5f, 0x0408, 2.0f},      // cubic, user tangents
                        {100, -3.25f, 0x0004, 0.0f},  // linear
                        {250, 7.0f, 0x0102, 0.0f}};   // constant next
    for (const Key& key : keys) {
        FbxCurveKeyHandle handle;
        FbxCurveKeyImpl* data = handle.KeyData();
        data->SetTime(FbxTimeValue(key.ticks));
        data->SetKeyValue(key.value);
        data->Data().flags = key.flags;
        data->Data().SetFloatWord(0, key.slope);
        // Success returns the index of the key and refusal returns -1, so any result from 0 up is
        // accepted.
        EXPECT_GE(curve->AddKeyFromHandle(FbxTimeValue(key.ticks), handle), 0);
    }
    ASSERT_EQ(curve->KeyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const FbxCurveKeyHandle back = curve->KeyHandleAt(i);
        ASSERT_NE(back.KeyData(), nullptr);
        EXPECT_EQ(back.Time().Ticks(), keys[i].ticks);
        // The time can be read from the handle and from its key object, and both must match the
        // time the key was added with.
        EXPECT_EQ(back.KeyData()->Time().Ticks(), keys[i].ticks);
        EXPECT_EQ(back.KeyData()->KeyValue(), keys[i].value);
        EXPECT_EQ(back.KeyData()->Data().flags, keys[i].flags);
        EXPECT_EQ(back.KeyData()->Data().FloatWord(0), keys[i].slope);
    }

    // A key replaced through a handle, and a replacement out of order refused.
    FbxCurveKeyHandle replacement = curve->KeyHandleAt(1);
    replacement.KeyData()->SetKeyValue(9.0f);
    EXPECT_TRUE(curve->SetKeyFromHandle(1, replacement));
    EXPECT_EQ(curve->KeyValue(1), 9.0f);
    // Key 2 is at 250, so a time of 300 would put key 1 behind it.
    replacement.KeyData()->SetTime(FbxTimeValue(300));
    EXPECT_FALSE(curve->SetKeyFromHandle(1, replacement));

    // A handle without key object is refused.
    FbxCurveKeyHandle empty;
    empty.ResetToBase();
    EXPECT_EQ(curve->AddKeyFromHandle(FbxTimeValue(500), empty), -1);
    // The index is valid here, so the refusal comes from the missing key object alone, and the
    // count of 3 shows that neither call added anything.
    EXPECT_FALSE(curve->SetKeyFromHandle(0, empty));
    EXPECT_EQ(curve->KeyCount(), 3);

    // Outside the keys a handle holds a new key object.
    const FbxCurveKeyHandle outside = curve->KeyHandleAt(7);
    // Index 7 is past the three keys, yet the caller still gets an object it can dereference, with
    // time 0 rather than the time of some key.
    ASSERT_NE(outside.KeyData(), nullptr);
    EXPECT_EQ(outside.Time().Ticks(), 0);
}

TEST_F(KeyHandleTest, DefaultKeysHaveTheNewKeyDefaults) {
    auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(FbxAnimCurve::Create(manager, "curve"));
    ASSERT_NE(curve, nullptr);
    const int index = curve->AddDefaultKey(FbxTimeValue(42));
    ASSERT_EQ(index, 0);
    EXPECT_EQ(curve->KeyValue(0), 0.0f);
    EXPECT_EQ(curve->KeyCurve()->KeyFlags(0), 0x2108u);
    // Weights are stored as integers in units of 1/9999, so the default of one third is the stored
    // number 3333 and reads back as 3333 / 9999.
    EXPECT_FLOAT_EQ(curve->RightWeight(0), 3333.0f / 9999.0f);
    EXPECT_FLOAT_EQ(curve->NextLeftWeight(0), 3333.0f / 9999.0f);
}

}  // namespace
}  // namespace rezida
