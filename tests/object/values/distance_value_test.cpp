/*
 * Tests units of length, held as a scale in centimetres with a multiplier, and distances that pair
 * a float magnitude with such a unit. Names and labels come from matching a unit against the
 * standard ones within a small tolerance; anything else is a custom unit. A distance can also be
 * built from a unit name, where an unknown name falls back to centimetres. Conversion multiplies
 * the magnitude by the ratio of the two scales.
 */
#include "object/values/distance_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rezida {
namespace {

TEST(FbxUnitScale, NamesLabelsAndMatching) {
    // The scale 0.1000005 still counts as a millimetre, being only 0.0000005 off. A scale of 100
    // with multiplier 2 is no metre, because the multiplier has to match as well.
    const struct {
        FbxUnitScale unit;
        const char* abbreviation;
        const char* name;
        const char* label;
    } cases[] = {
        {{0.1, 1.0}, "mm", "millimeter", "Millimeters"},
        {{0.1000005, 1.0}, "mm", "millimeter", "Millimeters"},
        {{1.0, 1.0}, "cm", "centimeter", "Centimeters"},
        {{10.0, 1.0}, "dm", "decimeter", "Decimeters"},
        {{100.0, 1.0}, "m", "meter", "Meters"},
        {{100000.0, 1.0}, "km", "kilometer", "Kilometers"},
        {{2.54, 1.0}, "in", "inch", "Inches"},
        {{30.48, 1.0}, "ft", "foot", "Feet"},
        {{91.44, 1.0}, "yd", "yard", "Yards"},
        {{160934.4, 1.0}, "mi", "mile", "Miles"},
        {{100.0, 2.0}, "custom unit", "custom unit", "Custom unit"},
        {{3.0, 1.0}, "custom unit", "custom unit", "Custom unit"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.unit.UnitName(true).Text(), c.abbreviation) << c.unit.ScaleFactor();
        EXPECT_STREQ(c.unit.UnitName(false).Text(), c.name) << c.unit.ScaleFactor();
        EXPECT_STREQ(c.unit.UnitLabel().Text(), c.label) << c.unit.ScaleFactor();
    }
    // Pins the table's length and two of its positions, so that a reordering is noticed by code
    // that indexes it.
    ASSERT_EQ(FbxUnitScale::kStandardUnitCount, 9);
    EXPECT_EQ(FbxUnitScale::StandardUnits[2].ScaleFactor(), 10.0);   // decimetre third
    EXPECT_EQ(FbxUnitScale::StandardUnits[7].ScaleFactor(), 91.44);  // yard before mile
}

TEST(FbxUnitScale, ConversionFactorsAndEquality) {
    EXPECT_EQ(FbxUnitScale::Meter().ConversionFactorTo(FbxUnitScale::Centimeter()), 100.0);
    // The factor is the source scale divided by the target scale, here 1.0 / 2.54.
    EXPECT_EQ(FbxUnitScale::Centimeter().ConversionFactorTo(FbxUnitScale::Inch()), 1.0 / 2.54);
    EXPECT_EQ(FbxUnitScale::Centimeter().ConversionFactorFrom(FbxUnitScale::Meter()), 100.0);
    // The numerator is never exactly zero.
    EXPECT_EQ(FbxUnitScale(0.0, 1.0).ConversionFactorTo(FbxUnitScale::Centimeter()),
              -2.220446049250313e-16);
    // The second argument is the numerator. 1e-17 lies below the double epsilon, so it is raised
    // to that epsilon and divided by 1.0; the exact zero above takes the negative epsilon instead.
    EXPECT_EQ(FbxUnitScale::FactorBetween(1.0, 1e-17), 2.220446049250313e-16);
    // The tolerance lies between these cases: a difference of 0.0000005 is equal, one of 0.00001
    // is not.
    EXPECT_TRUE(FbxUnitScale(1.0000005, 1.0) == FbxUnitScale::Centimeter());
    EXPECT_FALSE(FbxUnitScale(1.00001, 1.0) == FbxUnitScale::Centimeter());
    EXPECT_FALSE(FbxUnitScale(1.0, 1.1) == FbxUnitScale::Centimeter());
}

TEST(FbxDistanceValue, UnitFromName) {
    // Matching ignores case and accepts abbreviations, singular and plural forms, and both
    // spellings of metre. It needs the whole word, so "inche" is not taken for an inch and gets
    // the fallback scale 1.0.
    const struct {
        const char* name;
        double centimetres;
    } cases[] = {
        {"mm", 0.1},         {"Millimetres", 0.1},
        {"cm", 1.0},         {"CENTIMETER", 1.0},
        {"dm", 10.0},        {"decimetres", 10.0},
        {"m", 100.0},        {"Metre", 100.0},
        {"km", 100000.0},    {"kilometers", 100000.0},
        {"INCHES", 2.54},    {"\"", 2.54},
        {"in", 2.54},        {"ft", 30.48},
        {"'", 30.48},        {"Feet", 30.48},
        {"yards", 91.44},    {"mi", 160934.4},
        {"miles", 160934.4}, {"parsec", 1.0},
        {"", 1.0},           {"inche", 1.0},
        {nullptr, 1.0},
    };
    for (const auto& c : cases) {
        const FbxDistanceValue distance(2.5f, c.name);
        // The name selects only the unit; the magnitude is not converted, even when the fallback
        // applies.
        EXPECT_EQ(distance.Magnitude(), 2.5f);
        EXPECT_EQ(distance.Unit().ScaleFactor(), c.centimetres) << (c.name ? c.name : "null");
        EXPECT_EQ(distance.Unit().Multiplier(), 1.0);
    }
}

TEST(FbxDistanceValue, ConversionTextAndEquality) {
    const FbxDistanceValue zero;
    EXPECT_EQ(zero.Magnitude(), 0.0f);
    EXPECT_STREQ(zero.UnitText().Text(), "cm");

    EXPECT_EQ(FbxDistanceValue(2.54f, FbxUnitScale::Centimeter()).InInches(), 1.0f);
    // 1.5 * 100 / 0.1 = 1500 millimetres.
    EXPECT_EQ(FbxDistanceValue(1.5f, "m").InUnit(FbxUnitScale::Millimeter()), 1500.0f);
    EXPECT_STREQ(FbxDistanceValue(1.0f, FbxUnitScale(7.0, 1.0)).UnitText().Text(), "custom unit");

    // The units differ by 0.0000001, which is within the tolerance of the unit comparison.
    EXPECT_TRUE(FbxDistanceValue(1.0f, "in") ==
                FbxDistanceValue(1.0f, FbxUnitScale(2.5400001, 1.0)));
    // Equal magnitudes do not suffice, since the units must match too.
    EXPECT_FALSE(FbxDistanceValue(1.0f, "in") == FbxDistanceValue(1.0f, "cm"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal even to itself, so such a distance must not be used as a search key.
    EXPECT_FALSE(FbxDistanceValue(nan, "cm") == FbxDistanceValue(nan, "cm"));
}

}  // namespace
}  // namespace rezida
