/*
 * Builds a small scene, runs FbxUnitConversion on it and compares the node properties, curves,
 * poses, limits and attributes with values worked out by hand. The factor under test is the source
 * scale factor divided by the target's, times the target's multiplier, and the source normally
 * comes from the scene's global settings. A successful conversion also rewrites those settings, so
 * a test that converts twice has to store the source unit again in between. The fixture starts
 * from metres, which makes a conversion to centimetres a factor of 100.
 */
#include "scene/conversions/unit_conversion.h"

#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "conversions/conversion_test_support.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"
#include "shading/node_attributes/light.h"

namespace rezida {
namespace {

using testing::Triple;
using P = FbxNodeProperty;

::testing::AssertionResult SameMatrix(const FbxAffine4& a, const FbxAffine4& b) {
    // The tolerance is absolute because the two matrices are reached by different arithmetic, with
    // rotations in between, so exact equality would fail on rounding. The first differing element
    // ends the comparison and is named in the message.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(a.Element(r, c) - b.Element(r, c)) > 1e-9) {
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << a.Element(r, c) << " is not "
                       << b.Element(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class UnitConversionTest : public testing::ConversionTest {
protected:
    // The base set-up creates the scene, so it has to run before the settings can be reached.
    // Metres have scale factor 100 and centimetres 1.
    void SetUp() override {
        ConversionTest::SetUp();
        scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale::Meter());
    }
};

// The three nodes move along different axes, so a factor applied at the wrong level shows up in a
// component of its own.
TEST_F(UnitConversionTest, MetresToCentimetresScalesTheFirstLevelItsCurvesAndThePoses) {
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    b->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 2, 0));
    c->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, 3));
    FbxAnimCurve* x = Keyed(a->Property(P::kLclTranslation), "X", 1.0f, 3.0f);
    ASSERT_NE(x, nullptr);
    // Read before the conversion, which changes the tangent along with the keys. It must not be
    // zero, since 0 times 100 would match whether or not derivatives were scaled.
    const float derivative = x->RightDerivative(0);
    ASSERT_NE(derivative, 0.0f);
    auto* pose = FbxPose::CreateIn(scene, "bind");
    ASSERT_NE(pose, nullptr);
    const FbxMatrix44 placed =
        FbxMatrix44::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(), FbxVec4(1, 1, 1, 0));
    ASSERT_GE(pose->AddNode(a, placed, true), 0);  // local, first level
    ASSERT_GE(pose->AddNode(b, placed, true), 0);  // local, deeper: kept
    ASSERT_GE(pose->AddNode(c, placed, false), 0);

    // The empty braces leave the options at their defaults; first-level transforms, their curves
    // and the poses are converted regardless of them.
    FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertSceneUnits(scene, {});

    // A takes the factor twice over: its translation goes from 1 to 100 because it is measured in
    // the root's space, and its scaling from 1 to 100 so that everything below grows with it. B
    // and C therefore keep their own numbers; scaling them as well would apply the factor more
    // than once.
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(100, 0, 0, 0));
    EXPECT_VEC4_EQ(Triple(*a, P::kLclScaling), FbxVec4(100, 100, 100, 0));
    EXPECT_VEC4_EQ(Triple(*b, P::kLclTranslation), FbxVec4(0, 2, 0, 0));
    EXPECT_VEC4_EQ(Triple(*c, P::kLclTranslation), FbxVec4(0, 0, 3, 0));
    EXPECT_VEC4_EQ(Triple(*c, P::kLclScaling), FbxVec4(1, 1, 1, 0));
    EXPECT_EQ(x->KeyValue(0), 100.0f);
    EXPECT_EQ(x->KeyValue(1), 300.0f);
    EXPECT_EQ(x->RightDerivative(0), derivative * 100.0f);

    // Global entries and the first-level local one come back global and
    // followed by the scale; the deeper local one stays.
    ASSERT_EQ(pose->EntryCount(), 3);
    // The entries were added as A, B, C and are now B, C, A. Pose indices do not survive a
    // conversion, so a caller has to look nodes up again.
    EXPECT_EQ(pose->NodeAt(0), b);
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->MatrixAt(0).Element(3, 0), 1.0);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(pose->IsLocalMatrix(i));
        // The placed matrix had a unit diagonal and the translation (1, 2, 3). Followed by the
        // scale, the diagonal becomes 100 and the translation row (100, 200, 300).
        EXPECT_EQ(pose->MatrixAt(i).Element(0, 0), 100.0);
        EXPECT_EQ(pose->MatrixAt(i).Element(3, 0), 100.0);
        EXPECT_EQ(pose->MatrixAt(i).Element(3, 2), 300.0);
    }
    EXPECT_EQ(pose->NodeAt(1), c);
    EXPECT_EQ(pose->NodeAt(2), a);

    // The target has become the system unit, and the unit converted from is kept as the original
    // one.
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().ScaleFactor(), 1.0);
    EXPECT_EQ(scene->GlobalSettings()->OriginalSystemUnit().ScaleFactor(), 100.0);
}

TEST_F(UnitConversionTest, AMultiplierAloneDoublesTheScalingOfTheFirstLevel) {
    // With this inherit type C does not take over A's scaling, so it would stay behind at its old
    // size unless the option below scales it directly.
    c->SetInheritType(2);
    FbxUnitConversionOptions options;
    options.scaleNonInheriting = true;
    // The scale factors are equal, 100 / 100, so the whole factor of 2 comes from the multiplier.
    FbxUnitConversion(FbxUnitScale(100.0, 2.0)).ConvertSceneUnits(scene, options);
    EXPECT_VEC4_EQ(Triple(*a, P::kLclScaling), FbxVec4(2, 2, 2, 0));
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(0, 0, 0, 0));
    EXPECT_VEC4_EQ(Triple(*b, P::kLclScaling), FbxVec4(1, 1, 1, 0));
    EXPECT_VEC4_EQ(Triple(*c, P::kLclScaling), FbxVec4(2, 2, 2, 0)) << "does not inherit A's";
    // The settings keep the scale factor only.
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().Multiplier(), 1.0);
}

TEST_F(UnitConversionTest, EqualUnitsStillRecordTheUnitsAndAZeroUnitChangesNothing) {
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    // Inches are stored first so that the 100 expected below can only come from the conversion
    // writing the source unit, even though the factor is 1 and no value moves.
    scene->GlobalSettings()->StoreOriginalSystemUnit(FbxUnitScale::Inch());
    FbxUnitConversion(FbxUnitScale::Meter()).ConvertSceneUnits(scene, {});
    EXPECT_EQ(scene->GlobalSettings()->OriginalSystemUnit().ScaleFactor(), 100.0);
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 0, 0, 0));

    // A unit of scale factor 0, as target or as source, would flatten the
    // scene or fill it with infinities.
    FbxUnitConversionOptions all{true, true, true, true, true, true};
    // Every option is on, so each optional rescaling would show if the zero unit were let through.
    // The system unit stays at 100: a refused target is not recorded either.
    FbxUnitConversion(FbxUnitScale(0.0, 1.0)).ConvertSceneUnits(scene, all);
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().ScaleFactor(), 100.0);
    // Now the source is zero, once through the settings and once as the argument of
    // ConvertNodeTree, which does not read it from the scene.
    scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale(0.0, 1.0));
    FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertSceneUnits(scene, all);
    FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertNodeTree(a, FbxUnitScale(0.0, 1.0), all);
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 0, 0, 0));
    EXPECT_VEC4_EQ(Triple(*a, P::kLclScaling), FbxVec4(1, 1, 1, 0));
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().ScaleFactor(), 0.0);
    // There is nothing to compare here; the call has to return without touching the null scene.
    FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertSceneUnits(nullptr, all);
}

// Scaling alone is not enough once a pivot is rotated. In the first case the pivot (0, 5, 0)
// turned by 90 degrees about z leaves a translation of (5, 5, 0), which must become (10, 10, 0)
// although the translation property itself is zero.
TEST_F(UnitConversionTest, ARotatedPivotKeepsItsTransformFollowedByTheScale) {
    const struct {
        const char* what;
        FbxVec4 pivot, offset, rotation, translation;
    } cases[] = {
        {"pivot only", {0, 5, 0, 0}, {}, {0, 0, 90, 0}, {}},
        {"pivot, offset and translation", {1, 2, 3, 0}, {0, 1, 0, 0}, {30, 0, 45, 0}, {4, 5, 6, 0}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The previous pass left the settings in centimetres, so the source unit is stored again;
        // otherwise the second case would run with a factor of 1.
        scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale(2.0, 1.0));
        a->SetRotationPivot(0, each.pivot);
        a->SetRotationOffset(0, each.offset);
        a->Property(P::kLclRotation)
            .SetVec3(FbxVec3(each.rotation.x(), each.rotation.y(), each.rotation.z()));
        a->Property(P::kLclTranslation)
            .SetVec3(FbxVec3(each.translation.x(), each.translation.y(), each.translation.z()));
        // The conversion of the previous case wrote to the scaling, so scaling and scaling offset
        // are put back before the reference matrix is taken.
        a->Property(P::kLclScaling).SetVec3(FbxVec3(1, 1, 1));
        a->SetScalingOffset(0, FbxVec4());
        const FbxTimeValue time(FbxTimeValue::kInfinite);
        const FbxAffine4 former = a->LocalTransformAt(time, 0, false, true);

        FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertSceneUnits(scene, {});

        // G · F from the matrix as it was, built independently.
        FbxAffine4 scale;
        // Zero angles give a plain rotation part, and the diagonal then takes 2 / 1, the source
        // factor over the target's.
        scale.SetEulerDegrees(FbxVec4());
        for (int i = 0; i < 3; ++i) scale.Element(i, i) = 2.0;
        const FbxAffine4 expected = scale.Product(former);
        EXPECT_TRUE(SameMatrix(a->LocalTransformAt(time, 0, false, true), expected));
    }
}

TEST_F(UnitConversionTest, OptionsRescaleLimitsClustersLightsAndCameras) {
    // A factor of 10 keeps linear and quadratic results apart: lengths go up by 10, quadratic
    // light intensity by 100.
    scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale(10.0, 1.0));
    b->TranslationLimits().SetMin(FbxVec3(-1, -2, -3));
    b->ScalingLimits().SetMax(FbxVec3(2, 2, 2));
    b->RotationLimits().SetMax(FbxVec3(5, 5, 5));
    b->TranslationLimits().SetMinActiveAt(0, true);

    auto* light = FbxLight::Create(manager, "light");
    ASSERT_NE(light, nullptr);
    c->AttachAttribute(light);
    light->PropertyByName("DecayType").SetInteger(2);
    FbxAnimCurve* intensity = Keyed(light->PropertyByName("Intensity"), nullptr, 1.0f, 2.0f);
    ASSERT_NE(intensity, nullptr);
    FbxAnimCurveNode* intensityNode =
        light->PropertyByName("Intensity").AnimCurveNodeIn(layer, false);
    ASSERT_NE(intensityNode, nullptr);
    // The channel of the curve node gets a value different from both keys, so its conversion can
    // be checked separately from the curve's.
    intensityNode->ChannelProperty(0).SetFloat(3.0f);

    auto* camera = FbxCamera::Create(manager, "camera");
    ASSERT_NE(camera, nullptr);
    a->AttachAttribute(camera);
    const double nearPlane = camera->PropertyByName("NearPlane").GetDouble();

    FbxAffine4 moved;
    moved.PlaceTranslation(FbxVec4(0, 5, 0, 0));
    FbxCluster* cluster = SkinnedMesh(b, moved);
    ASSERT_NE(cluster, nullptr);

    // All off: none of these change.
    const FbxUnitConversion toCentimetres(FbxUnitScale::Centimeter());
    // ConvertSubtree takes the source unit as an argument and leaves the settings alone, so the
    // ConvertSceneUnits call below still finds the source factor 10.
    toCentimetres.ConvertSubtree(scene->RootNode(), FbxUnitScale(10.0, 1.0), true, {});
    EXPECT_TRUE(b->TranslationLimits().Min() == FbxVec3(-1, -2, -3));
    EXPECT_EQ(intensity->KeyValue(1), 2.0f);
    EXPECT_EQ(camera->PropertyByName("NearPlane").GetDouble(), nearPlane);

    FbxUnitConversionOptions options{false, true, true, true, true, true};
    toCentimetres.ConvertSceneUnits(scene, options);

    // Limits are converted on B although it is not at the first level. Translation and scaling
    // limits take the factor, rotation limits are angles and keep theirs, and the active flag
    // survives the rewrite of the minimum.
    EXPECT_TRUE(b->TranslationLimits().Min() == FbxVec3(-10, -20, -30));
    EXPECT_TRUE(b->ScalingLimits().Max() == FbxVec3(20, 20, 20));
    EXPECT_TRUE(b->RotationLimits().Max() == FbxVec3(5, 5, 5));
    EXPECT_TRUE(b->TranslationLimits().MinActiveAt(0));
    FbxAffine4 out;
    // The scale follows the stored matrix, so the offset of 5 becomes 50 and the unit diagonal 10.
    EXPECT_VEC4_EQ(cluster->TransformMatrix(out).Translation(), FbxVec4(0, 50, 0, 0));
    EXPECT_EQ(cluster->TransformMatrix(out).Element(0, 0), 10.0);
    // Quadratic decay: the animated intensity times 100, the static value
    // untouched.
    EXPECT_EQ(intensity->KeyValue(0), 100.0f);
    EXPECT_EQ(intensity->KeyValue(1), 200.0f);
    EXPECT_EQ(intensityNode->ChannelProperty(0).GetFloat(), 300.0f);
    EXPECT_EQ(light->PropertyByName("Intensity").GetDouble(), 100.0);
    EXPECT_EQ(camera->PropertyByName("NearPlane").GetDouble(), nearPlane * 10.0);

    // Without decay nothing changes.
    light->PropertyByName("DecayType").SetInteger(0);
    // The conversion above left centimetres in the settings. Without storing the source again the
    // factor would be 1, and the unchanged intensity would say nothing about decay.
    scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale(10.0, 1.0));
    toCentimetres.ConvertSceneUnits(scene, options);
    EXPECT_EQ(intensity->KeyValue(1), 200.0f);
}

TEST_F(UnitConversionTest, RootMarkerTakesTheFactorInItsScaling) {
    FbxNode* marker = MakeNode("Fbx_Root", scene);
    ASSERT_TRUE(scene->RootNode()->AppendChild(marker));
    ASSERT_TRUE(marker->AppendChild(a));
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    const FbxUnitConversion toCentimetres(FbxUnitScale(1.0, 3.0));
    // The refused call comes first, while the unit is still 100. Had it converted or recorded
    // anything, the next call would no longer see the full factor of 100 / 1 * 3 = 300.
    toCentimetres.ConvertSceneUnitsAtRoot(scene, a, {});  // no marker
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().ScaleFactor(), 100.0);
    toCentimetres.ConvertSceneUnitsAtRoot(scene, marker, {});
    EXPECT_VEC4_EQ(Triple(*marker, P::kLclScaling), FbxVec4(300, 300, 300, 0));
    // A now hangs below the marker and inherits its scaling, so its own translation and scaling
    // stay as they were.
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 0, 0, 0));
    EXPECT_VEC4_EQ(Triple(*a, P::kLclScaling), FbxVec4(1, 1, 1, 0));
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit().ScaleFactor(), 1.0);
}

}  // namespace
}  // namespace rezida
