/*
 * Tests the record of a scene's ambient light, fog and shadow settings together with its growing
 * list of shadow planes. Setters clamp what they are given, and the fog distances also limit each
 * other, so the order of those two calls matters. Planes are appended, fetched by index and
 * removed all at once. The closing tests check that a copy replaces the whole list and that a
 * failed allocation leaves the list usable.
 */
#include "scene/scene_wide/scene_lighting.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

void ExpectColor(const FbxRgba& c, double r, double g, double b, double a) {
    EXPECT_DOUBLE_EQ(c.Red(), r);
    EXPECT_DOUBLE_EQ(c.Green(), g);
    EXPECT_DOUBLE_EQ(c.Blue(), b);
    EXPECT_DOUBLE_EQ(c.Alpha(), a);
}

// Used both for a new record and after Reset, so the two states are held to the same values.
void ExpectDefaults(const FbxSceneLighting& l) {
    ExpectColor(l.AmbientColor(), 0.4, 0.4, 0.4, 0.0);
    EXPECT_FALSE(l.FogEnabled());
    ExpectColor(l.FogColor(), 1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(l.FogMode(), 0);
    EXPECT_DOUBLE_EQ(l.FogStart(), 0.3);
    EXPECT_DOUBLE_EQ(l.FogEnd(), 1000.0);
    EXPECT_DOUBLE_EQ(l.FogDensity(), 0.002);
    EXPECT_FALSE(l.ShadowEnabled());
    EXPECT_DOUBLE_EQ(l.ShadowIntensity(), 0.0);
    EXPECT_EQ(l.ShadowPlaneCount(), 0);
}

void ExpectVec(const FbxVec4& v, double x, double y, double z, double w) {
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
    EXPECT_DOUBLE_EQ(v[3], w);
}

// The y coordinate serves as the plane's label: tests read origin.y() to tell which plane they got
// back.
FbxShadowPlane Plane(double y, bool enabled = true) {
    FbxShadowPlane plane;
    plane.enabled = enabled;
    plane.origin = FbxVec4(1.0, y, 3.0, 1.0);
    plane.normal = FbxVec4(0.0, 0.0, 1.0, 0.0);
    return plane;
}

TEST(SceneLightingTest, NewAndResetRecordsHoldTheDefaults) {
    FbxSceneLighting lighting;
    ExpectDefaults(lighting);

    lighting.SetAmbientColor(FbxVec4(0.1, 0.2, 0.3, 0.4));
    lighting.SetFogEnabled(true);
    lighting.SetFogMode(7);
    lighting.SetFogDensity(5.0);
    lighting.SetShadowEnabled(true);
    lighting.SetShadowIntensity(12.0);
    // A plane is added as well, since Reset has to empty the list and not just restore the plain
    // values.
    ASSERT_EQ(lighting.AddShadowPlane(Plane(2.0)), 0);
    lighting.Reset();
    ExpectDefaults(lighting);
}

// Alpha is clamped to 0..1 like the colour components, so 2.0 becomes 1.0 there too.
TEST(SceneLightingTest, ColoursAreClampedPerComponent) {
    FbxSceneLighting lighting;
    lighting.SetAmbientColor(FbxVec4(1.5, -0.2, 0.5, 2.0));
    ExpectColor(lighting.AmbientColor(), 1.0, 0.0, 0.5, 1.0);
    lighting.SetFogColor(FbxVec4(-1.0, 0.25, 3.0, 0.5));
    ExpectColor(lighting.FogColor(), 0.0, 0.25, 1.0, 0.5);
}

// A start is clamped to 0..end and an end is raised to at least the start, each against the value
// stored at that moment. From the defaults 0.3 and 1000, start 2000 becomes 1000, and a later end
// of 5000 does not bring it back. An end of 0.1 is raised to 0.3.
TEST(SceneLightingTest, FogDistancesKeepStartBetweenZeroAndEnd) {
    struct Case {
        double start;
        double end;
        bool startFirst;
        // A false flag skips that setter, so the matching number in the row is just a filler.
        bool setStart, setEnd;
        double expectStart, expectEnd;
    };
    const Case cases[] = {
        {-5.0, 0.0, true, true, false, 0.0, 1000.0},
        {2000.0, 0.0, true, true, false, 1000.0, 1000.0},
        {0.0, 0.1, true, false, true, 0.3, 0.3},
        {2000.0, 5000.0, true, true, true, 1000.0, 5000.0},
        // The other order: the end first lets a larger start in.
        {2000.0, 5000.0, false, true, true, 2000.0, 5000.0},
        {50.0, 0.0, true, true, false, 50.0, 1000.0},
    };
    for (const Case& c : cases) {
        // A new record per case, because each setter clamps against what the other one left
        // behind.
        FbxSceneLighting lighting;
        if (c.startFirst) {
            if (c.setStart) lighting.SetFogStart(c.start);
            if (c.setEnd) lighting.SetFogEnd(c.end);
        } else {
            if (c.setEnd) lighting.SetFogEnd(c.end);
            if (c.setStart) lighting.SetFogStart(c.start);
        }
        EXPECT_DOUBLE_EQ(lighting.FogStart(), c.expectStart) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ(lighting.FogEnd(), c.expectEnd) << c.start << " " << c.end;
    }
}

// The range is 0 to 300 with both ends allowed: 301 is cut to 300, and 300 itself passes
// unchanged.
TEST(SceneLightingTest, ShadowIntensityIsClampedToItsRange) {
    const double cases[][2] = {{-1.0, 0.0}, {301.0, 300.0}, {300.0, 300.0}, {0.0, 0.0}, {42.5, 42.5}};
    for (const auto& c : cases) {
        FbxSceneLighting lighting;
        lighting.SetShadowIntensity(c[0]);
        EXPECT_DOUBLE_EQ(lighting.ShadowIntensity(), c[1]) << c[0];
    }
}

TEST(SceneLightingTest, DefaultPlaneIsEnabledAndFacesUp) {
    const FbxShadowPlane plane;
    EXPECT_TRUE(plane.enabled);
    // The default origin has w = 0, unlike the planes built by Plane(), which use 1.
    ExpectVec(plane.origin, 0.0, 0.0, 0.0, 0.0);
    ExpectVec(plane.normal, 0.0, 1.0, 0.0, 0.0);
}

TEST(SceneLightingTest, PlanesAreAppendedAndFetchedByIndex) {
    FbxSceneLighting lighting;
    // AddShadowPlane returns the index of the new plane, so the first one gives 0.
    EXPECT_EQ(lighting.AddShadowPlane(Plane(1.0)), 0);
    EXPECT_EQ(lighting.AddShadowPlane(Plane(2.0, false)), 1);
    EXPECT_EQ(lighting.AddShadowPlane(Plane(3.0)), 2);
    EXPECT_EQ(lighting.ShadowPlaneCount(), 3);

    // The result starts out as an error, so finding success afterwards proves that the call wrote
    // to it.
    FbxResult result(FbxResult::kUnknownError);
    FbxShadowPlane* second = lighting.ShadowPlaneAt(1, &result);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(result.Code(), FbxResult::kSuccess);
    EXPECT_FALSE(second->enabled);
    EXPECT_DOUBLE_EQ(second->origin.y(), 2.0);

    // 3 equals the count, the first index past the end, and -1 covers the lower side.
    for (int index : {3, -1}) {
        FbxResult failure;
        EXPECT_EQ(lighting.ShadowPlaneAt(index, &failure), nullptr);
        EXPECT_EQ(failure.Code(), FbxResult::kIndexOutOfRange);
        EXPECT_STREQ(failure.Message(), "Index out of range");
        EXPECT_EQ(lighting.ShadowPlaneAt(index), nullptr);
    }

    lighting.RemoveAllShadowPlanes();
    EXPECT_EQ(lighting.ShadowPlaneCount(), 0);
    // Clearing a list that is already empty is allowed and leaves the count at 0.
    lighting.RemoveAllShadowPlanes();
    EXPECT_EQ(lighting.ShadowPlaneCount(), 0);
}

TEST(SceneLightingTest, CopyTakesEveryValueAndThePlanesByteForByte) {
    FbxSceneLighting source;
    source.SetAmbientColor(FbxVec4(0.1, 0.2, 0.3, 0.4));
    source.SetFogEnabled(true);
    source.SetFogColor(FbxVec4(0.5, 0.6, 0.7, 0.8));
    source.SetFogMode(3);
    source.SetFogEnd(50.0);
    source.SetFogStart(20.0);
    source.SetFogDensity(0.5);
    source.SetShadowEnabled(true);
    source.SetShadowIntensity(150.0);
    // Even planes are enabled and odd ones are not, so both values of the flag go through the
    // copy.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(source.AddShadowPlane(Plane(i, i % 2 == 0)), i);

    FbxSceneLighting copy;
    // The target starts with two planes of its own; a final count of 5 instead of 7 shows that
    // they are replaced.
    ASSERT_EQ(copy.AddShadowPlane(Plane(9.0)), 0);
    ASSERT_EQ(copy.AddShadowPlane(Plane(8.0)), 1);
    copy.CopyFrom(source);

    ExpectColor(copy.AmbientColor(), 0.1, 0.2, 0.3, 0.4);
    EXPECT_TRUE(copy.FogEnabled());
    ExpectColor(copy.FogColor(), 0.5, 0.6, 0.7, 0.8);
    EXPECT_EQ(copy.FogMode(), 3);
    EXPECT_DOUBLE_EQ(copy.FogStart(), 20.0);
    EXPECT_DOUBLE_EQ(copy.FogEnd(), 50.0);
    EXPECT_DOUBLE_EQ(copy.FogDensity(), 0.5);
    EXPECT_TRUE(copy.ShadowEnabled());
    EXPECT_DOUBLE_EQ(copy.ShadowIntensity(), 150.0);
    ASSERT_EQ(copy.ShadowPlaneCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // memcmp also covers any padding inside the struct, so a copy made member by member could
        // fail this check.
        EXPECT_EQ(std::memcmp(copy.ShadowPlaneAt(i), source.ShadowPlaneAt(i),
                              sizeof(FbxShadowPlane)),
                  0);
    }

    // A copy onto itself changes nothing.
    copy.CopyFrom(copy);
    // Emptying the target before reading the source would lose the planes here, as both are the
    // same object.
    EXPECT_EQ(copy.ShadowPlaneCount(), 5);
    EXPECT_DOUBLE_EQ(copy.FogStart(), 20.0);
}

TEST(SceneLightingTest, FailedGrowthLeavesThePlanesAsTheyWere) {
    FbxSceneLighting source;
    // Filled outside the callback, so the source is complete on each run and failures can only hit
    // the record under test.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(source.AddShadowPlane(Plane(i)), i);
    testing::ForEachFailedAllocation([&] {
        FbxSceneLighting lighting;
        // The very first append may be the one that fails. The list must then still be empty, and
        // there is nothing left to copy over.
        if (lighting.AddShadowPlane(Plane(7.0)) != 0) {
            EXPECT_EQ(lighting.ShadowPlaneCount(), 0);
            return;
        }
        lighting.CopyFrom(source);
        // Either the whole list was copied, or the old one is intact.
        if (lighting.ShadowPlaneCount() == 3) {
            EXPECT_DOUBLE_EQ(lighting.ShadowPlaneAt(2)->origin.y(), 2.0);
        } else {
            ASSERT_EQ(lighting.ShadowPlaneCount(), 1);
            EXPECT_DOUBLE_EQ(lighting.ShadowPlaneAt(0)->origin.y(), 7.0);
        }
        // Whatever happened before, the list must still accept a call: either the append fails
        // with -1, or it returns the last index of the grown list.
        const int index = lighting.AddShadowPlane(Plane(5.0));
        EXPECT_TRUE(index == -1 || index == lighting.ShadowPlaneCount() - 1);
    });
}

}  // namespace
}  // namespace rezida
