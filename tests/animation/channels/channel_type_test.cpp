/*
 * Checks the table of channel types: finding a type by name or index, the size and parts of its
 * values, their text forms and their comparison. The types are reached through static calls on one
 * registry that all tests of the program share. The last test fills that registry to its capacity
 * and takes nothing out again, so the other tests must hold for a registry with or without the
 * added types.
 */
#include "animation/channels/channel_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace rezida {
namespace {

using Type = KFCurveChannelType;

// The count is only a lower bound, because RegisteringStopsAtTheCapacity adds types to the same
// registry and may have run before.
TEST(ChannelType, RegistryHoldsTheFixedTypesByName) {
    ASSERT_GE(Type::RegisteredCount(), Type::kFixedCount);
    // Byte order puts capitals first, and "Action" before every other name.
    EXPECT_STREQ(Type::RegisteredAt(0)->Name(), "Action");
    // Strictly less, not less or equal: the names must be sorted and also free of duplicates.
    for (int i = 1; i < Type::RegisteredCount(); ++i) {
        EXPECT_LT(std::strcmp(Type::RegisteredAt(i - 1)->Name(), Type::RegisteredAt(i)->Name()), 0);
    }
    EXPECT_EQ(Type::RegisteredAt(-1), nullptr);

    // Lookup goes by the registered name and its exact case. The constant kActionType is found as
    // "Trigger", so a name can't be derived from the constant.
    EXPECT_EQ(Type::Find("Trigger"), Type::FixedType(Type::kActionType));
    EXPECT_EQ(Type::Find("trigger"), nullptr);
    EXPECT_EQ(Type::Find("Lcl Rotation"), Type::FixedType(Type::kLclRotationType));
    EXPECT_STREQ(Type::FixedType(Type::kLclRotationType)->Name(), "Lcl Rotation");
    EXPECT_EQ(Type::Find("No Such Type"), nullptr);
    EXPECT_EQ(Type::Find(nullptr), nullptr);
}

TEST(ChannelType, KindsGiveSizesComponentsAndBaseTypes) {
    struct Case {
        Type::Fixed index;
        int size;
        int components;
        Type::Fixed base;
    };
    // Each component is an eight-byte double, so three give 24 bytes and sixteen give 128. Time is
    // the exception, with 8 bytes but no component. A type that is the plain form of its kind is
    // its own base.
    const Case cases[] = {
        {Type::kNumberType, 8, 1, Type::kNumberType},
        {Type::kTimeType, 8, 0, Type::kTimeType},
        {Type::kColorType, 24, 3, Type::kVectorType},
        {Type::kLclQuaternionType, 32, 4, Type::kVector4Type},
        {Type::kMatrixRotationType, 128, 16, Type::kMatrixType},
        {Type::kWeightType, 8, 1, Type::kNumberType},
    };
    for (const Case& c : cases) {
        const Type* type = Type::FixedType(c.index);
        EXPECT_EQ(type->Size(), c.size) << type->Name();
        EXPECT_EQ(type->ComponentCount(), c.components) << type->Name();
        EXPECT_EQ(type->BaseType(), Type::FixedType(c.base)) << type->Name();
    }
}

TEST(ChannelType, BraceTextsReadOnlyWhenWellFormed) {
    const Type* vector = Type::FixedType(Type::kVectorType);
    double values[3] = {};
    ASSERT_TRUE(vector->FromText("{1,2,3}", values));
    EXPECT_DOUBLE_EQ(values[0], 1.0);
    EXPECT_DOUBLE_EQ(values[1], 2.0);
    EXPECT_DOUBLE_EQ(values[2], 3.0);

    for (const char* bad : {"{1,2}", "{1,2,3", "(1,2,3)", "{1,,3}", "", "{1,2,3,4}"}) {
        double ignored[3] = {};
        EXPECT_FALSE(vector->FromText(bad, ignored)) << bad;
    }
    // The numbers before the fault stay written.
    double partial[3] = {9, 9, 9};
    // The call fails and has still changed the array, so a caller that must keep its old values
    // has to read into a copy.
    EXPECT_FALSE(vector->FromText("{4,5}", partial));
    EXPECT_DOUBLE_EQ(partial[0], 4.0);
    EXPECT_DOUBLE_EQ(partial[1], 5.0);

    const Type* number = Type::FixedType(Type::kNumberType);
    double value = 7.0;
    // A plain number is more lenient than a brace text: what follows the number is ignored, and a
    // text without a number gives 0 and still succeeds. True is therefore no proof that a number
    // was found.
    EXPECT_TRUE(number->FromText("2.25 and more", &value));
    EXPECT_DOUBLE_EQ(value, 2.25);
    EXPECT_TRUE(number->FromText("none", &value));
    EXPECT_DOUBLE_EQ(value, 0.0);
}

TEST(ChannelType, TextsHaveTwoDecimalsAndFitTheBuffer) {
    const Type* number = Type::FixedType(Type::kNumberType);
    const double value = 2.5;
    char text[32];
    ASSERT_TRUE(number->ToText(text, sizeof text, &value));
    EXPECT_STREQ(text, "2.50");
    char small[3] = {'x', 'x', 'x'};
    // "2.50" needs five bytes with its terminator. With three, two characters and the terminator
    // are written and the call still returns true, so the result doesn't tell that the text was
    // cut.
    ASSERT_TRUE(number->ToText(small, 3, &value));
    EXPECT_STREQ(small, "2.");

    const double rgba[4] = {1, 0.5, 0.25, 1};
    ASSERT_TRUE(Type::FixedType(Type::kColorAndAlphaType)->ToText(text, sizeof text, rgba));
    EXPECT_STREQ(text, "{1.00,0.50,0.25,1.00}");

    double matrix[16] = {};
    // Whole numbers survive the two decimals exactly, which lets the round trip be compared
    // without a tolerance.
    for (int i = 0; i < 16; ++i) matrix[i] = i;
    char long_text[256];
    ASSERT_TRUE(Type::FixedType(Type::kMatrixType)->ToText(long_text, sizeof long_text, matrix));
    double back[16] = {};
    ASSERT_TRUE(Type::FixedType(Type::kMatrixType)->FromText(long_text, back));
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(back[i], i);

    // Huge values still fit the scratch text, cut to the buffer.
    const double huge[3] = {1e300, -1e300, 1e300};
    // 1e300 has 301 digits before the point, so the three numbers need over 900 characters. A
    // length of exactly 31 shows a full buffer with its terminator.
    ASSERT_TRUE(Type::FixedType(Type::kVectorType)->ToText(text, sizeof text, huge));
    EXPECT_EQ(std::strlen(text), sizeof text - 1);

    const Type* time = Type::FixedType(Type::kTimeType);
    std::int64_t ticks = 0;
    EXPECT_TRUE(time->SetDefault(&ticks));
    EXPECT_TRUE(time->ToText(text, sizeof text, &ticks));
    EXPECT_TRUE(time->FromText(text, &ticks));
    EXPECT_EQ(ticks, 0);
}

// Two answers mean that there is no name: "?" for an index past the named components or a type
// such as time, and null for number and matrix types. Code that prints the name must handle both.
TEST(ChannelType, ComponentNamesFollowTheType) {
    struct Case {
        Type::Fixed index;
        int component;
        const char* name;
    };
    const Case cases[] = {
        {Type::kVectorType, 0, "x"},        {Type::kLclRotationType, 2, "z"},
        {Type::kColorType, 1, "g"},         {Type::kColorAndAlphaType, 3, "a"},
        {Type::kTranslationUVType, 1, "V"}, {Type::kTranslationUVType, 2, "?"},
        {Type::kHSBType, 0, "H"},           {Type::kQuaternionType, 3, "w"},
        {Type::kVectorType, 3, "?"},        {Type::kTimeType, 0, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Type::FixedType(c.index)->ComponentName(c.component), c.name)
            << Type::FixedType(c.index)->Name() << " " << c.component;
    }
    EXPECT_EQ(Type::FixedType(Type::kNumberType)->ComponentName(0), nullptr);
    EXPECT_EQ(Type::FixedType(Type::kMatrixType)->ComponentName(0), nullptr);
}

TEST(ChannelType, ComparisonsAndClassifications) {
    const Type* vector = Type::FixedType(Type::kVectorType);
    const double a[3] = {1, 2, 3};
    const double b[3] = {1, 2, 3.01};
    // The small addition keeps the result from hanging on how 3.01 - 3 rounds in a double.
    EXPECT_TRUE(Type::ValuesEqual(vector, a, b, 0.01 + 1e-12));
    EXPECT_FALSE(Type::ValuesEqual(vector, a, b, 0.001));
    const std::int64_t t1 = 100;
    const std::int64_t t2 = 101;
    // Times compare exactly: one tick of difference counts even under a tolerance of 1000.
    EXPECT_TRUE(Type::ValuesEqual(Type::FixedType(Type::kTimeType), &t1, &t1, 1000.0));
    EXPECT_FALSE(Type::ValuesEqual(Type::FixedType(Type::kTimeType), &t1, &t2, 1000.0));

    EXPECT_FALSE(Type::IsDiscrete(Type::FixedType(Type::kRealType)));
    EXPECT_TRUE(Type::IsDiscrete(Type::FixedType(Type::kBoolType)));
    EXPECT_TRUE(Type::IsDiscrete(Type::FixedType(Type::kCameraIndexType)));
    EXPECT_EQ(Type::ValueKind(Type::FixedType(Type::kTimeType)), Type::FixedType(Type::kTimeType));
    // ValueKind goes down to the single component: a color gives the number type here, while its
    // BaseType is the vector type.
    EXPECT_EQ(Type::ValueKind(Type::FixedType(Type::kColorType)),
              Type::FixedType(Type::kNumberType));

    // A type without a kind has no value forms.
    const Type bare("Bare", Type::kNone);
    double value = 0;
    EXPECT_FALSE(bare.SetDefault(&value));
    EXPECT_FALSE(bare.ToText(nullptr, 0, &value));
    EXPECT_EQ(bare.BaseType(), &bare);
}

TEST(ChannelType, RegisteringStopsAtTheCapacity) {
    // The registry hands back the very pointers it was given, as the Find below shows, so the
    // types are static to outlive the test.
    static const Type extra[] = {{"zz extra 1", Type::kVector},
                                 {"zz extra 2", Type::kNumber},
                                 {"zz extra 3", Type::kNumber},
                                 {"zz extra 4", Type::kNumber}};
    int accepted = 0;
    for (const Type& type : extra) {
        if (Type::Register(&type)) ++accepted;
    }
    EXPECT_EQ(Type::RegisteredCount(), Type::kRegistryCapacity);
    // This count needs a registry that holds just the fixed types on entry. The names begin with a
    // small letter, so "Action" stays first.
    EXPECT_EQ(accepted, Type::kRegistryCapacity - Type::kFixedCount);
    EXPECT_EQ(Type::Find("zz extra 1"), &extra[0]);
    EXPECT_EQ(extra[0].BaseType(), Type::FixedType(Type::kVectorType));
    EXPECT_STREQ(Type::RegisteredAt(0)->Name(), "Action");
}

}  // namespace
}  // namespace rezida
