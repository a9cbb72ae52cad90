/*
 * Checks how a camera turns film, aspect and clipping settings into angles, projection matrices,
 * view directions and visibility results. Values go in either through the Store setters, which
 * clamp and update related settings, or straight into a property, which skips those rules and
 * allows otherwise unreachable states such as a film of zero width. Eye and target come from the
 * camera's own properties until it is attached to a node; then the node's transform, targets and
 * animation take over. Up direction calls are stateful, since each is compared with the last
 * result, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve_key.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "foundation/math/matrix44.h"
#include "shading/node_attributes/camera.h"
#include "shading_test_support.h"

namespace rezida {
namespace {

using C = FbxCameraProperty;

// Supplies camera creation, property shortcuts and keyframe setup; the manager and the scene
// helpers come from the base fixture.
class CameraProjectionTest : public testing::ShadingTest {
protected:
    FbxCamera* MakeCamera(const char* name = "camera") { return FbxCamera::Create(manager, name); }
    static double Get(const FbxCamera* camera, C which) {
        return camera->Property(which).GetDouble();
    }
    static int GetInt(const FbxCamera* camera, C which) {
        return camera->Property(which).GetInteger();
    }
    // Relies on a default-constructed matrix being the identity.
    static bool IsIdentity(const FbxMatrix44& m) { return !m.DiffersFrom(FbxMatrix44()); }
    static FbxTimeValue Seconds(double seconds) {
        FbxTimeValue time;
        time.SetSeconds(seconds);
        return time;
    }
    // Linear keys (seconds, value) on one channel of the property in the layer.
    static void Animate(FbxAnimLayer* layer, const FbxPropertyRef& property, int channel,
                        std::initializer_list<std::pair<double, float>> keys) {
        FbxAnimCurveNode* node = property.AnimCurveNodeIn(layer, true);
        // A failed assertion here returns from this helper only; the calling test carries on
        // without the keys.
        ASSERT_NE(node, nullptr);
        FbxAnimCurve* curve = node->CreateCurveAt(node->NameText(), channel);
        ASSERT_NE(curve, nullptr);
        for (const auto& [seconds, value] : keys) {
            // The later calls address the key by the index that insertion returns, so the key must
            // be inserted before its value and interpolation are set.
            const int index = curve->InsertKey(Seconds(seconds));
            curve->SetKeyValue(index, value);
            curve->SetKeyInterpolation(index, KFCurveKeyAttr::Linear);
        }
    }
};

TEST_F(CameraProjectionTest, AngleAndFocalLengthGoThroughTheFilm) {
    FbxCamera* camera = MakeCamera();
    // A new camera measures the angle over its film height of 0.612 inches: 0.612 * 25.4 / 2 =
    // 7.772 mm, divided by tan(12.5575 degrees) = 0.2227, gives 34.893 mm.
    const double focal = camera->FocalLengthFromAngle(25.115);
    EXPECT_NEAR(focal, 34.893, 1e-3);
    EXPECT_NEAR(camera->AngleFromFocalLength(focal), 25.115, 1e-9);
    // Horizontal apertures measure the squeezed width.
    (void)camera->StoreApertureMode(FbxCamera::kApertureHorizontal);
    camera->StoreFilmSqueezeRatio(2.0);
    // Half of 90 degrees has a tangent of 1, so the focal length is just half the squeezed width:
    // 0.816 * 25.4 * 2 / 2 = 20.7264 mm.
    EXPECT_NEAR(camera->FocalLengthFromAngle(90.0), 0.816 * 25.4 * 2.0 * 0.5, 1e-9);
    // A film of no size has no angle; the setters never make one.
    (void)camera->Property(C::kFilmWidth).SetDouble(0.0);
    EXPECT_EQ(camera->AngleFromFocalLength(35.0), 0.0);
}

TEST_F(CameraProjectionTest, FilmFormatsSetTheFilmBack) {
    struct Case {
        int index;
        int storedIndex;
        double width;
        double height;
        double squeeze;
    };
    // One camera runs through all rows, so their order matters: index 12 is stored as 0 and keeps
    // the sizes that 11 set. The last row leaves format 4 with a film of 0.816 by 0.612, which the
    // width checks after the loop start from.
    const Case cases[] = {
        {1, 1, 0.404, 0.295, 1.0},   {7, 7, 0.864, 0.732, 2.0},
        {11, 11, 2.772, 2.072, 1.0}, {12, 0, 2.772, 2.072, 1.0},  // keeps the sizes it had
        {-1, 0, 2.772, 2.072, 1.0},  {4, 4, 0.816, 0.612, 1.0},
    };
    FbxCamera* camera = MakeCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        camera->StoreFilmFormatIndex(c.index);
        EXPECT_EQ(camera->FilmFormatIndex(), c.storedIndex);
        EXPECT_EQ(camera->FilmWidth(), c.width);
        EXPECT_EQ(camera->FilmHeight(), c.height);
        EXPECT_EQ(camera->FilmSqueezeRatio(), c.squeeze);
        // The film aspect ratio leaves out the squeeze: format 7 gives 0.864 / 0.732, about 1.18,
        // although its squeeze is 2.
        EXPECT_EQ(Get(camera, C::kFilmAspectRatio), c.width / c.height);
    }

    // The current width changes nothing, not even the format; any other
    // makes the film back custom.
    camera->StoreFilmWidth(0.816);
    EXPECT_EQ(camera->FilmFormatIndex(), 4);
    // Zero is raised to the smallest film size, 0.0001, which keeps the ratio of width to height
    // defined. The ratio is refreshed at once, here against the unchanged height of 0.612.
    camera->StoreFilmWidth(0.0);
    EXPECT_EQ(camera->FilmWidth(), 0.0001);
    EXPECT_EQ(camera->FilmFormatIndex(), 0);
    EXPECT_EQ(Get(camera, C::kFilmAspectRatio), 0.0001 / 0.612);
    camera->StoreFilmHeight(-3.0);
    EXPECT_EQ(camera->FilmHeight(), 0.0001);
}

TEST_F(CameraProjectionTest, ResolutionFormatsKeepTheAspectMode) {
    struct Case {
        int oldMode;
        double width;
        double height;
        int mode;
    };
    const double ratio = 0.99999999995625;
    // The mode decides how 1920 by 1080 is stored. Fixed width keeps 1920 and turns the height
    // into a fraction of it, 1080 / 1920 = 0.5625; fixed height keeps 1080 and stores the width as
    // 1920 / 1080, about 1.778. Fixed ratio stores that same quotient times the pixel ratio, over
    // a height of 1. Window size has no resolution of its own to keep and becomes fixed
    // resolution.
    const Case cases[] = {
        {FbxCamera::kWindowSize, 1920, 1080, FbxCamera::kFixedResolution},
        {FbxCamera::kFixedRatio, 1920.0 / 1080.0 * ratio, 1.0, FbxCamera::kFixedRatio},
        {FbxCamera::kFixedResolution, 1920, 1080, FbxCamera::kFixedResolution},
        {FbxCamera::kFixedWidth, 1920, 1080.0 / 1920.0, FbxCamera::kFixedWidth},
        {FbxCamera::kFixedHeight, 1920.0 / 1080.0, 1080, FbxCamera::kFixedHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldMode);
        FbxCamera* camera = MakeCamera();
        (void)camera->Property(C::kAspectRatioMode).SetInteger(c.oldMode);
        camera->StoreCameraFormat(5);
        EXPECT_EQ(camera->CameraFormat(), 5);
        EXPECT_DOUBLE_EQ(Get(camera, C::kAspectWidth), c.width);
        EXPECT_DOUBLE_EQ(Get(camera, C::kAspectHeight), c.height);
        EXPECT_EQ(camera->AspectRatioMode(), c.mode);
        EXPECT_EQ(camera->PixelAspectRatio(), ratio);
        camera->Dispose();
    }
    FbxCamera* camera = MakeCamera();
    camera->StoreCameraFormat(3);
    // Format 11 is stored as 0 and leaves the size alone, so the width of 570 is still the one
    // format 3 set.
    camera->StoreCameraFormat(11);
    EXPECT_EQ(camera->CameraFormat(), 0);
    EXPECT_EQ(Get(camera, C::kAspectWidth), 570.0);
}

TEST_F(CameraProjectionTest, AspectSizesAreBoundedByMode) {
    struct Case {
        int mode;
        double width;
        double height;
        double storedWidth;
        double storedHeight;
    };
    // Sizes in pixels are raised to at least 1 and relative sizes to at least 0.001. Fixed ratio
    // always stores a height of 1, so the 7 passed in is replaced, and window size takes its
    // values unbounded.
    const Case cases[] = {
        {FbxCamera::kWindowSize, -5.0, 0.0, -5.0, 0.0},
        {FbxCamera::kFixedRatio, 0.0, 7.0, 0.001, 1.0},
        {FbxCamera::kFixedResolution, 0.5, -2.0, 1.0, 1.0},
        {FbxCamera::kFixedWidth, 0.5, 0.0, 1.0, 0.001},
        {FbxCamera::kFixedHeight, 0.0, 0.5, 0.001, 1.0},
        {9, 3.0, 3.0, 320.0, 200.0},  // unknown modes leave the sizes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FbxCamera* camera = MakeCamera();
        // Starts from a named format, so the loop can see that storing an aspect resets the format
        // to 0.
        camera->StoreCameraFormat(2);
        camera->StoreAspect(c.mode, c.width, c.height);
        if (c.mode == 9) {
            // The width of 640 comes from format 2. The unknown mode is still recorded and still
            // resets the format, as the checks below the branch show.
            EXPECT_EQ(Get(camera, C::kAspectWidth), 640.0);
        } else {
            EXPECT_EQ(Get(camera, C::kAspectWidth), c.storedWidth);
            EXPECT_EQ(Get(camera, C::kAspectHeight), c.storedHeight);
        }
        EXPECT_EQ(camera->CameraFormat(), 0);
        EXPECT_EQ(camera->AspectRatioMode(), c.mode);
        camera->Dispose();
    }
}

TEST_F(CameraProjectionTest, PixelRatioAndPlanesStayWithinTheirLimits) {
    FbxCamera* camera = MakeCamera();
    camera->StoreCameraFormat(1);
    // Storing the value already held changes nothing, so the format survives. A different value is
    // clamped to 0.05 through 20 and resets the format to 0.
    camera->StorePixelAspectRatio(camera->PixelAspectRatio());
    EXPECT_EQ(camera->CameraFormat(), 1);
    camera->StorePixelAspectRatio(100.0);
    EXPECT_EQ(camera->PixelAspectRatio(), 20.0);
    EXPECT_EQ(camera->CameraFormat(), 0);
    camera->StorePixelAspectRatio(0.0);
    EXPECT_EQ(camera->PixelAspectRatio(), 0.05);

    struct RatioCase {
        std::uint32_t width;
        std::uint32_t height;
        double screen;
        double expected;
    };
    // The result is screen * height / width, for example 1.0 * 2 / 1 = 2. A size of zero by zero
    // falls back to the screen ratio, and no clamp applies, as 1 / 4000000000 = 2.5e-10 shows.
    // That width would not fit in a signed 32-bit integer.
    const RatioCase ratios[] = {
        {640, 480, 4.0 / 3.0, 1.0},
        {0, 0, 1.5, 1.5},
        {1, 2, 1.0, 2.0},
        {4000000000u, 1, 1.0, 2.5e-10},
    };
    for (const RatioCase& r : ratios) {
        EXPECT_DOUBLE_EQ(FbxCamera::PixelRatioFor(r.width, r.height, r.screen), r.expected);
    }

    // The new camera's far plane is at 4000, so a near plane of 5000 pushes it outwards to keep
    // near from passing far.
    camera->StoreNearPlane(5000.0);
    EXPECT_EQ(camera->NearPlane(), 5000.0);
    EXPECT_EQ(camera->FarPlane(), 5000.0);
    // Zero is raised to 0.001, and the near plane is pulled down with it from 5000.
    camera->StoreFarPlane(0.0);
    EXPECT_EQ(camera->FarPlane(), 0.001);
    EXPECT_EQ(camera->NearPlane(), 0.001);
    camera->StoreFarPlane(1e9);
    EXPECT_EQ(camera->FarPlane(), 600000.0);
    camera->StoreNearPlane(20.0);
    EXPECT_EQ(camera->NearPlane(), 20.0);
    EXPECT_EQ(camera->FarPlane(), 600000.0);
}

TEST_F(CameraProjectionTest, ProjectionMatrices) {
    FbxCamera* camera = MakeCamera();
    const FbxMatrix44 perspective = camera->BuildProjection(640, 480, false);
    // These two elements make the resulting w equal to -z, which gives the perspective divide for
    // a camera looking down -z.
    EXPECT_EQ(perspective.Element(3, 3), 0.0);
    EXPECT_EQ(perspective.Element(2, 3), -1.0);
    // These repeat the new camera's near and far planes. With them a point at z = -10 lands on
    // depth -1 and one at z = -4000 on depth 1.
    const double n = 10.0;
    const double f = 4000.0;
    EXPECT_DOUBLE_EQ(perspective.Element(2, 2), (f + n) / (n - f));
    EXPECT_DOUBLE_EQ(perspective.Element(3, 2), f * 2.0 * n / (n - f));
    // The 640 cancels out, leaving half the film width over the focal length, both in centimetres:
    // 2.54 converts the inches and 0.1 the millimetres. The y scale is the inverse of this, and
    // the x scale is that divided by the 4:3 viewport ratio.
    const double k = 640.0 / ((640.0 / (0.816 * 2.54)) * (Get(camera, C::kFocalLength) * 0.1) * 2);
    EXPECT_NEAR(perspective.Element(1, 1), 1.0 / k, 1e-12);
    EXPECT_NEAR(perspective.Element(0, 0), 1.0 / k / (640.0 / 480.0), 1e-12);
    EXPECT_EQ(perspective.Element(2, 0), 0.0);

    // Every degenerate input gives the identity.
    struct Degenerate {
        const char* trace;
        C property;
        double value;
        int width;
        int height;
    };
    // Each row spoils one thing on a fresh camera. The first two write the near plane's existing
    // value of 10, so only the viewport size is at fault. Values go straight into the properties
    // because the setters would clamp the film width and move the near plane along with the far
    // one.
    const Degenerate degenerate[] = {
        {"no width", C::kNearPlane, 10.0, 0, 480},
        {"no height", C::kNearPlane, 10.0, 640, -1},
        {"planes equal", C::kFarPlane, 10.0, 640, 480},
        {"far nearer", C::kFarPlane, 5.0, 640, 480},
        {"no focal length", C::kFocalLength, 0.0, 640, 480},
        {"no film", C::kFilmWidth, 0.0, 640, 480},
    };
    for (const Degenerate& d : degenerate) {
        SCOPED_TRACE(d.trace);
        FbxCamera* flat = MakeCamera("flat");
        (void)flat->Property(d.property).SetDouble(d.value);
        EXPECT_TRUE(IsIdentity(flat->BuildProjection(d.width, d.height, true)));
        // The camera matrix passed in is not the identity, so an identity result shows that the
        // whole product was abandoned.
        EXPECT_TRUE(IsIdentity(flat->BuildWorldToScreen(d.width, d.height, perspective)));
        flat->Dispose();
    }

    // An offset along one axis alone shifts the image.
    (void)camera->Property(C::kFilmOffsetX).SetDouble(0.1);
    const FbxMatrix44 shifted = camera->BuildProjection(640, 480, false);
    // The offset becomes a share of the film width, doubled because the image spans -1 to 1: 0.1 /
    // 0.816 * 2, about 0.245.
    EXPECT_NEAR(shifted.Element(2, 0), 0.1 * 2.54 / (0.816 * 2.54) * 2.0, 1e-12);
    EXPECT_EQ(shifted.Element(2, 1), 0.0);

    (void)camera->Property(C::kCameraProjectionType).SetInteger(FbxCamera::kOrthogonal);
    (void)camera->Property(C::kOrthoZoom).SetDouble(2.0);
    (void)camera->Property(C::kFilmOffsetX).SetDouble(0.0);
    // The scale depends on viewport and zoom, not on film or focal length: x gets 2 / (2 * 640) =
    // 0.0015625. Depth runs from 0 at the near plane to 1 at the far one, unlike the -1 to 1 of
    // the perspective matrix.
    const FbxMatrix44 orthogonal = camera->BuildProjection(640, 480, false);
    EXPECT_EQ(orthogonal.Element(3, 3), 1.0);
    EXPECT_DOUBLE_EQ(orthogonal.Element(0, 0), 2.0 / (2.0 * 640.0));
    EXPECT_DOUBLE_EQ(orthogonal.Element(1, 1), 2.0 / (2.0 * 480.0));
    EXPECT_DOUBLE_EQ(orthogonal.Element(2, 2), 1.0 / (n - f));
    EXPECT_DOUBLE_EQ(orthogonal.Element(3, 2), n / (n - f));

    // World to screen turns the camera's +x onto the projection's -z.
    (void)camera->Property(C::kCameraProjectionType).SetInteger(FbxCamera::kPerspective);
    const FbxMatrix44 screen = camera->BuildWorldToScreen(640, 480, FbxMatrix44());
    // With an identity camera matrix the point lies 100 units straight ahead, between the planes
    // at 10 and 4000, so it must land in the image centre with a depth inside -1 to 1, at about
    // 0.80.
    const FbxVec4 ahead = screen.TransformPointProjective(FbxVec4(100.0, 0.0, 0.0, 1.0));
    EXPECT_NEAR(ahead.x(), 0.0, 1e-9);
    EXPECT_NEAR(ahead.y(), 0.0, 1e-9);
    EXPECT_GT(ahead.z(), -1.0);
    EXPECT_LT(ahead.z(), 1.0);
}

TEST_F(CameraProjectionTest, EyeAndTargetComeFromTheNode) {
    FbxCamera* camera = MakeCamera();
    (void)camera->Property(C::kPosition).SetVec3(FbxVec3(1.0, 2.0, 3.0));
    (void)camera->Property(C::kInterestPosition).SetVec3(FbxVec3(4.0, 5.0, 6.0));
    // Without a node both points come from the camera's own properties, with w set to 1.
    EXPECT_VEC4_EQ(camera->EyePositionAt(FbxTimeValue(0)), FbxVec4(1.0, 2.0, 3.0, 1.0));
    EXPECT_VEC4_EQ(camera->TargetPositionAt(FbxTimeValue(0)), FbxVec4(4.0, 5.0, 6.0, 1.0));

    FbxScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("cameraNode", scene);
    ASSERT_TRUE(scene->RootProperty().LinkSourceObject(camera));
    ASSERT_TRUE(node->AddAttribute(camera));
    (void)node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(10.0, 0.0, 0.0));
    (void)node->Property(FbxNodeProperty::kLclRotation).SetVec3(FbxVec3(0.0, 0.0, 90.0));
    // Once attached, the node's translation replaces the position property, and w is 0 instead of
    // 1.
    EXPECT_VEC4_EQ(camera->EyePositionAt(FbxTimeValue(0)), FbxVec4(10.0, 0.0, 0.0, 0.0));
    // Without a target or rotation curve, the interest position.
    EXPECT_VEC4_EQ(camera->TargetPositionAt(FbxTimeValue(0)), FbxVec4(4.0, 5.0, 6.0, 1.0));

    // A rotation curve in the current layer: one unit ahead on the node's x.
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "Take 001");
    FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, "Base");
    ASSERT_TRUE(stack->RootProperty().LinkSourceObject(layer));
    // The curve node alone, still without keys, is enough to switch the target from the interest
    // position to the node's rotation.
    ASSERT_NE(node->Property(FbxNodeProperty::kLclRotation).AnimCurveNodeIn(layer, true), nullptr);
    // The 90 degree turn about z carries the node's x axis onto y, so one unit ahead of (10, 0, 0)
    // is (10, 1, 0).
    const FbxVec4 ahead = camera->TargetPositionAt(FbxTimeValue(0));
    EXPECT_NEAR(ahead.x(), 10.0, 1e-9);
    EXPECT_NEAR(ahead.y(), 1.0, 1e-9);
    EXPECT_EQ(ahead.w(), 1.0);

    // The eye and the roll at a time come from the evaluator.
    Animate(layer, node->Property(FbxNodeProperty::kLclTranslation), 0,
            {{0.0, 10.0f}, {1.0, 20.0f}});
    Animate(layer, camera->Property(C::kRoll), 0, {{0.0, 0.0f}, {1.0, 90.0f}});
    // Linear keys run from 10 to 20 over one second, so half way gives 15.
    EXPECT_NEAR(camera->EyePositionAt(Seconds(0.5)).x(), 15.0, 1e-9);
    EXPECT_NEAR(camera->EyePositionAt(Seconds(1.0)).x(), 20.0, 1e-9);
    const FbxVec4 eye(0.0, 0.0, 0.0, 1.0);
    const FbxVec4 view(0.0, 0.0, -1.0, 1.0);
    // The unrolled call must come first: it leaves a last up direction that agrees with the next
    // one, so no flip gets in the way and the 90 degree roll applies, making the two results
    // perpendicular.
    const FbxVec4 plain = camera->UpDirectionAt(eye, view, Seconds(0.0));
    const FbxVec4 rolled = camera->UpDirectionAt(eye, view, Seconds(1.0));
    EXPECT_NEAR(plain.Dot3(rolled), 0.0, 1e-6);
    EXPECT_NEAR(rolled.Length3(), 1.0, 1e-6);

    // A look-at target wins over both.
    FbxNode* target = MakeNode("target", scene);
    (void)target->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0.0, 7.0, 0.0));
    ASSERT_TRUE(node->SetLookAtTarget(target));
    EXPECT_VEC4_EQ(camera->TargetPositionAt(FbxTimeValue(0)), FbxVec4(0.0, 7.0, 0.0, 0.0));
}

TEST_F(CameraProjectionTest, UpDirectionKeepsFromFlipping) {
    FbxCamera* camera = MakeCamera();
    const FbxVec4 eye(0.0, 0.0, 0.0, 1.0);
    const FbxVec4 target(1.0, 0.0, 0.0, 1.0);
    // The first evaluation never flips: the last up direction is zero.
    EXPECT_VEC4_EQ(camera->UpDirectionAt(eye, target, FbxTimeValue(0)),
                   FbxVec4(0.0, 1.0, 0.0, 1.0));
    EXPECT_VEC4_EQ(camera->LastUpDirection(), FbxVec4(0.0, 1.0, 0.0, 1.0));

    // Against a last up pointing down, the up direction turns half a turn
    // about the view direction, and no roll applies on that call.
    (void)camera->Property(C::kRoll).SetDouble(30.0);
    // The natural up (0, 1, 0) opposes this one, which triggers the half turn. Had the roll of 30
    // degrees applied as well, z would be about 0.5 in size instead of 0.
    camera->SetLastUpDirection(FbxVec4(0.0, -1.0, 0.0, 1.0));
    const FbxVec4 flipped = camera->UpDirectionAt(eye, target, FbxTimeValue(0));
    EXPECT_NEAR(flipped.x(), 0.0, 1e-9);
    EXPECT_NEAR(flipped.y(), -1.0, 1e-9);
    EXPECT_NEAR(flipped.z(), 0.0, 1e-9);

    // A roll turns the up direction about the view direction.
    camera->SetLastUpDirection(FbxVec4(0.0, 1.0, 0.0, 1.0));
    (void)camera->Property(C::kRoll).SetDouble(90.0);
    const FbxVec4 rolled = camera->UpDirectionAt(eye, target, FbxTimeValue(0));
    EXPECT_NEAR(rolled.x(), 0.0, 1e-9);
    EXPECT_NEAR(rolled.y(), 0.0, 1e-9);
    // Only the size is checked, leaving open which way a positive roll turns.
    EXPECT_NEAR(std::fabs(rolled.z()), 1.0, 1e-9);

    // An eye on its target looks along x.
    (void)camera->Property(C::kRoll).SetDouble(0.0);
    // Clears the rolled direction left by the previous call; a zero vector takes part in no flip.
    camera->SetLastUpDirection(FbxVec4());
    EXPECT_VEC4_EQ(camera->UpDirectionAt(eye, eye, FbxTimeValue(0)), FbxVec4(0.0, 1.0, 0.0, 1.0));

    // An up-vector target gives the part of its direction across the view.
    FbxNode* node = MakeNode("cameraNode");
    ASSERT_TRUE(node->AddAttribute(camera));
    FbxNode* upTarget = MakeNode("up");
    (void)upTarget->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(5.0, 0.0, 2.0));
    ASSERT_TRUE(node->SetUpVectorTarget(upTarget));
    // Seen from the origin the target lies at (5, 0, 2). Removing the part along the view's x axis
    // leaves (0, 0, 2), which normalizes to (0, 0, 1).
    const FbxVec4 up =
        camera->UpDirectionAt(FbxVec4(), FbxVec4(1.0, 0.0, 0.0, 0.0), FbxTimeValue(0));
    EXPECT_NEAR(up.x(), 0.0, 1e-9);
    EXPECT_NEAR(up.y(), 0.0, 1e-9);
    EXPECT_NEAR(up.z(), 1.0, 1e-9);

    // The second vector need not have unit length: its 2 is divided out, so exactly the x part of
    // the first is removed.
    EXPECT_VEC4_EQ(OrthogonalPart(FbxVec4(1.0, 1.0, 0.0, 1.0), FbxVec4(2.0, 0.0, 0.0, 0.0)),
                   FbxVec4(0.0, 1.0, 0.0, 1.0));
}

TEST_F(CameraProjectionTest, PickingFollowsTheViewLine) {
    FbxCamera* camera = MakeCamera();
    (void)camera->Property(C::kPosition).SetVec3(FbxVec3(0.0, 0.0, 10.0));
    // The middle of a 640 by 480 viewport lies on the view axis. The direction returned points
    // from the target back to the eye, hence +z for an eye at z = 10.
    const FbxVec4 centre = camera->PickDirection(320.0f, 240.0f, 640.0f, 480.0f, FbxTimeValue(0));
    EXPECT_NEAR(centre.x(), 0.0, 1e-6);
    EXPECT_NEAR(centre.y(), 0.0, 1e-6);
    EXPECT_NEAR(centre.z(), 1.0, 1e-6) << "towards the viewer";
    const FbxVec4 corner = camera->PickDirection(0.0f, 0.0f, 640.0f, 480.0f, FbxTimeValue(0));
    EXPECT_NEAR(corner.Length3(), 1.0, 1e-9);
    EXPECT_GT(std::fabs(corner.x()), 1e-3);

    // No viewport, or an eye on its target, gives no line.
    EXPECT_VEC4_EQ(camera->PickDirection(0.0f, 0.0f, 0.0f, 480.0f, FbxTimeValue(0)), FbxVec4());
    // A side shorter than one pixel counts as no viewport, just like a side of zero.
    EXPECT_VEC4_EQ(camera->PickDirection(0.0f, 0.0f, 640.0f, 0.5f, FbxTimeValue(0)), FbxVec4());
    (void)camera->Property(C::kInterestPosition).SetVec3(FbxVec3(0.0, 0.0, 10.0));
    EXPECT_VEC4_EQ(camera->PickDirection(1.0f, 1.0f, 640.0f, 480.0f, FbxTimeValue(0)), FbxVec4());
}

TEST_F(CameraProjectionTest, VisibilityCountsTheLimits) {
    FbxCamera* camera = MakeCamera();
    const FbxMatrix44 cameraSpace;
    // Screen x is a tenth of the camera's x, screen y its y.
    FbxMatrix44 screen;
    // With the camera matrix left as the identity, a point's x is its distance ahead, compared
    // with the near plane at 10. Scaling x by 0.1 puts that same 10 exactly on the screen edge at
    // 1, so the first row tests both limits at once.
    screen.SetElement(0, 0, 0.1);
    struct Case {
        FbxVec4 point;
        bool visible;
    };
    const Case points[] = {
        {FbxVec4(10.0, 1.0, 0.0, 1.0), true},     // on the near plane and the edges
        {FbxVec4(9.999, 0.0, 0.0, 1.0), false},   // before the near plane
        {FbxVec4(4000.0, 0.0, 0.0, 1.0), false},  // beyond the screen edge
        {FbxVec4(10.0, 1.001, 0.0, 1.0), false}, {FbxVec4(10.0, -1.0, 5.0, 1.0), true},
    };
    for (const Case& c : points) {
        EXPECT_EQ(camera->PointVisible(screen, cameraSpace, c.point), c.visible) << c.point.y();
    }
    FbxVec4 corners[8];
    // All eight corners share one point, so the box has no extent and is not visible, although
    // that point alone passes the check above.
    for (FbxVec4& corner : corners) corner = FbxVec4(10.0, 1.0, 0.0, 1.0);
    EXPECT_FALSE(camera->BoxVisible(screen, cameraSpace, corners));
    // Spreads the box over screen x 0.5 to 1 and y -0.5 to 1. It counts as visible even though
    // this corner lies before the near plane.
    corners[3] = FbxVec4(5.0, -0.5, 0.0, 1.0);
    EXPECT_TRUE(camera->BoxVisible(screen, cameraSpace, corners));
    // The same corner now lies past the far plane and lands on screen x 500; the box is rejected
    // although its other seven corners are in view.
    corners[3] = FbxVec4(5000.0, -0.5, 0.0, 1.0);
    EXPECT_FALSE(camera->BoxVisible(screen, cameraSpace, corners));
}

}  // namespace
}  // namespace rezida
