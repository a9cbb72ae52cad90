/*
 * Converts small scenes from one axis convention to another and checks what is rewritten and what
 * must stay. Each test starts from a scene marked Z up, fills in node, curve, camera, cluster or
 * pose values, runs a conversion and reads them back. Going to Y up turns everything by -90
 * degrees about X, so (x, y, z) becomes (x, z, -y). ConvertSceneAxes applies this to the nodes
 * directly below the root, while ConvertSceneAxesAtRoot puts the rotation on a marker node and
 * leaves the nodes beneath it alone. Both then record the new convention in the scene's global
 * settings.
 */
#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/axis_convention.h"
#include "scene/scene_wide/global_settings.h"
#include "conversions/conversion_test_support.h"

namespace rezida {
namespace {

using testing::Triple;
using P = FbxNodeProperty;

// Euler angles compared in x, y and z.
void ExpectAngles(const FbxVec4& angles, double x, double y, double z) {
    // Angles come out of rotation arithmetic and get a small tolerance, while translations in
    // these tests are compared without one.
    EXPECT_NEAR(angles.x(), x, 1e-9);
    EXPECT_NEAR(angles.y(), y, 1e-9);
    EXPECT_NEAR(angles.z(), z, 1e-9);
}

class AxisConversionTest : public testing::ConversionTest {
protected:
    void SetUp() override {
        // The base set-up must run first, since it provides the scene whose convention is stored
        // next.
        ConversionTest::SetUp();
        scene->GlobalSettings()->StoreAxisConvention(
            FbxAxisConvention(FbxAxisPreset::ZUpRightHanded));
    }
};

// Node A sits directly below the root and B deeper, so only A's own values may change. B follows
// through its parent, and converting it as well would turn it twice.
TEST_F(AxisConversionTest, ZUpToYUpMovesFirstLevelTranslationsCurvesAndLimits) {
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    b->Property(P::kLclTranslation).SetVec3(FbxVec3(7, 8, 9));
    // Two keys, 1 and 4, on the Y channel alone, so that the curve can be followed to its new
    // channel.
    FbxAnimCurve* yCurve = Keyed(a->Property(P::kLclTranslation), "Y", 1.0f, 4.0f);
    ASSERT_NE(yCurve, nullptr);
    const float derivative = yCurve->RightDerivative(0);
    // A flat tangent would look the same after negation, so the check of its sign needs a slope
    // other than zero.
    ASSERT_NE(derivative, 0.0f);
    FbxTransformLimits& limits = a->TranslationLimits();
    limits.SetMin(FbxVec3(-1, -5, 0));
    limits.SetMax(FbxVec3(2, 10, 0));
    limits.SetMinActiveAt(FbxTransformLimits::kX, true);
    limits.SetMinActiveAt(FbxTransformLimits::kY, true);

    const FbxAxisConvention yUp(FbxAxisPreset::YUpRightHanded);
    yUp.ConvertSceneAxes(scene);

    // The old Z moves to Y as it is and the old Y moves to Z negated: (1, 2, 3) gives (1, 3, -2).
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 3, -2, 0));
    EXPECT_VEC4_EQ(Triple(*b, P::kLclTranslation), FbxVec4(7, 8, 9, 0))
        << "deeper nodes keep theirs";

    // The Y curve now animates Z, negated with its tangents.
    FbxAnimCurveNode* curveNode = a->Property(P::kLclTranslation).AnimCurveNodeIn(layer, false);
    ASSERT_NE(curveNode, nullptr);
    // Channels are numbered 0 to 2 for X, Y and Z. The Y channel is left empty because Z had no
    // curve to give it, and the Z channel holds the very same curve object, not a copy.
    EXPECT_EQ(curveNode->CurveAt(1, 0), nullptr);
    ASSERT_EQ(curveNode->CurveAt(2, 0), yCurve);
    EXPECT_EQ(yCurve->KeyValue(0), -1.0f);
    EXPECT_EQ(yCurve->KeyValue(1), -4.0f);
    EXPECT_EQ(yCurve->RightDerivative(0), -derivative);

    // -5..10 on Y with its minimum in force becomes -10..5 on Z with its
    // maximum in force; X stays as it was.
    EXPECT_TRUE(limits.Min() == FbxVec3(-1, 0, -10));
    EXPECT_TRUE(limits.Max() == FbxVec3(2, 0, 5));
    EXPECT_TRUE(limits.MinActiveAt(FbxTransformLimits::kX));
    EXPECT_FALSE(limits.MinActiveAt(FbxTransformLimits::kZ));
    EXPECT_TRUE(limits.MaxActiveAt(FbxTransformLimits::kZ));
    // Y takes over the limits of the old Z, which had neither end in force.
    EXPECT_FALSE(limits.MinActiveAt(FbxTransformLimits::kY));
    EXPECT_FALSE(limits.MaxActiveAt(FbxTransformLimits::kY));

    // The conversion rotation sits in A's pre-rotation: -90 degrees about X.
    ExpectAngles(a->PreRotation(0), -90.0, 0.0, 0.0);
    EXPECT_TRUE(scene->GlobalSettings()->AxisConvention() == yUp);
}

TEST_F(AxisConversionTest, TheSceneOwnConventionChangesNothing) {
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    const FbxAxisConvention zUp(FbxAxisPreset::ZUpRightHanded);
    zUp.ConvertSceneAxes(scene);
    // Naming the same convention as source and target leaves the subtree alone as well.
    zUp.ConvertSubtree(scene->RootNode(), zUp, false);
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 2, 3, 0));
    ExpectAngles(a->PreRotation(0), 0.0, 0.0, 0.0);
    EXPECT_TRUE(scene->GlobalSettings()->AxisConvention() == zUp);
    // Nor does a null scene or node.
    zUp.ConvertSceneAxes(nullptr);
    FbxAxisConvention().ConvertSceneAxesAtRoot(scene, nullptr);
}

// Pre-rotation, post-rotation and rotation order have no effect while rotation is inactive. The
// conversion needs a pre-rotation of its own and so switches rotation on; old values left in place
// would then suddenly turn the node.
TEST_F(AxisConversionTest, InactiveRotationLosesItsPreAndPostRotationFirst) {
    a->SetPreRotation(0, FbxVec4(10, 20, 30, 0));
    a->SetPostRotation(0, FbxVec4(5, 0, 0, 0));
    a->SetRotationOrder(0, 3);
    a->SetRotationActiveProperty(false);
    // The test means something only if rotation really is off before the conversion.
    ASSERT_FALSE(a->RotationActive());

    FbxAxisConvention(FbxAxisPreset::YUpRightHanded).ConvertSceneAxes(scene);

    EXPECT_TRUE(a->RotationActive());
    EXPECT_EQ(a->RotationOrder(0), 0);
    EXPECT_VEC4_EQ(a->PostRotation(0), FbxVec4());
    // Only the conversion rotation is left.
    ExpectAngles(a->PreRotation(0), -90.0, 0.0, 0.0);
}

TEST_F(AxisConversionTest, RotationOffsetKeepsAMovedPivotInPlace) {
    a->SetRotationPivot(0, FbxVec4(0, 1, 0, 0));
    a->SetRotationOffset(0, FbxVec4(0, 0, 2, 0));
    FbxAxisConvention(FbxAxisPreset::YUpRightHanded).ConvertSceneAxes(scene);
    // p (0, 1, 0) moves to (0, 0, -1) and o (0, 0, 2) to (0, 2, 0):
    // o' + p' - p.
    EXPECT_VEC4_EQ(a->RotationPivot(0), FbxVec4(0, 1, 0, 0));
    // The pivot keeps its value and the offset absorbs the difference: (0, 2, 0) + (0, 0, -1) -
    // (0, 1, 0) = (0, 1, -1).
    const FbxVec4& offset = a->RotationOffset(0);
    EXPECT_EQ(offset.x(), 0.0);
    EXPECT_EQ(offset.y(), 1.0);
    EXPECT_EQ(offset.z(), -1.0);
}

// The camera hangs on B and the skinned mesh one level deeper still. Unlike node translations,
// their data is converted at whatever depth it is found.
TEST_F(AxisConversionTest, CamerasClustersAndGlobalPoseEntriesAtEveryDepth) {
    auto* camera = FbxCamera::Create(manager, "camera");
    ASSERT_NE(camera, nullptr);
    b->AttachAttribute(camera);
    camera->PropertyByName("Position").SetVec3(FbxVec3(1, 2, 3));

    FbxNode* skinned = MakeNode("skinned", scene);
    ASSERT_TRUE(b->AppendChild(skinned));
    FbxAffine4 moved;
    moved.PlaceTranslation(FbxVec4(0, 5, 0, 0));
    FbxCluster* cluster = SkinnedMesh(skinned, moved);
    ASSERT_NE(cluster, nullptr);

    auto* pose = FbxPose::CreateIn(scene, "pose");
    ASSERT_NE(pose, nullptr);
    // AddNode returns the index of the new entry, so a negative result means failure. Its last
    // argument marks the matrix as local: A's entry is global, B's is local.
    ASSERT_GE(
        pose->AddNode(a, FbxMatrix44::FromTRS(FbxVec4(0, 5, 0, 0), FbxVec4(), FbxVec4(1, 1, 1, 0)),
                      false),
        0);
    ASSERT_GE(
        pose->AddNode(b, FbxMatrix44::FromTRS(FbxVec4(0, 7, 0, 0), FbxVec4(), FbxVec4(1, 1, 1, 0)),
                      true),
        0);

    FbxAxisConvention(FbxAxisPreset::YUpRightHanded).ConvertSceneAxes(scene);

    EXPECT_TRUE(camera->PropertyByName("Position").GetVec3() == FbxVec3(1, 3, -2));
    // Z up (0, 1, 0) default becomes (0, 0, -1).
    EXPECT_TRUE(camera->PropertyByName("UpVector").GetVec3() == FbxVec3(0, 0, -1));
    FbxAffine4 out;
    // All three matrices of the cluster started with the translation (0, 5, 0), which turns into
    // (0, 0, -5).
    EXPECT_VEC4_EQ(cluster->TransformMatrix(out).Translation(), FbxVec4(0, 0, -5, 0));
    EXPECT_VEC4_EQ(cluster->TransformLinkMatrix(out).Translation(), FbxVec4(0, 0, -5, 0));
    EXPECT_VEC4_EQ(cluster->AssociateModelMatrix(out).Translation(), FbxVec4(0, 0, -5, 0));

    // The global entry is rewritten (and moves last); the local one stays.
    ASSERT_EQ(pose->EntryCount(), 2);
    EXPECT_EQ(pose->NodeAt(0), b);
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    // The translation sits in row 3 of the matrix, so this is the Y of B's local entry, still 7.
    EXPECT_EQ(pose->MatrixAt(0).Element(3, 1), 7.0);
    EXPECT_EQ(pose->NodeAt(1), a);
    EXPECT_FALSE(pose->IsLocalMatrix(1));
    // A's global translation (0, 5, 0) has become (0, 0, -5): nothing is left on Y, and -5 stands
    // on Z.
    EXPECT_EQ(pose->MatrixAt(1).Element(3, 1), 0.0);
    EXPECT_EQ(pose->MatrixAt(1).Element(3, 2), -5.0);
}

TEST_F(AxisConversionTest, RootMarkerTakesTheRotationAndChildrenKeepTheirValues) {
    FbxNode* marker = MakeNode("Fbx_Root", scene);
    ASSERT_TRUE(scene->RootNode()->AppendChild(marker));
    // Moving A under the marker takes it off the first level, so the marker alone is left to carry
    // the rotation.
    ASSERT_TRUE(marker->AppendChild(a));
    a->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    a->TranslationLimits().SetMin(FbxVec3(0, -5, 0));
    auto* camera = FbxCamera::Create(manager, "camera");
    b->AttachAttribute(camera);
    camera->PropertyByName("Position").SetVec3(FbxVec3(1, 2, 3));

    const FbxAxisConvention yUp(FbxAxisPreset::YUpRightHanded);
    yUp.ConvertSceneAxesAtRoot(scene, b);  // no marker: nothing
    // The stored convention is still the old one, so the refused call has not marked the scene as
    // converted.
    EXPECT_FALSE(scene->GlobalSettings()->AxisConvention() == yUp);
    yUp.ConvertSceneAxesAtRoot(scene, marker);

    // Here the rotation lands in the marker's local rotation, not in a pre-rotation as with
    // ConvertSceneAxes.
    ExpectAngles(Triple(*marker, P::kLclRotation), -90.0, 0.0, 0.0);
    EXPECT_VEC4_EQ(Triple(*a, P::kLclTranslation), FbxVec4(1, 2, 3, 0));
    ExpectAngles(a->PreRotation(0), 0.0, 0.0, 0.0);
    EXPECT_TRUE(a->TranslationLimits().Min() == FbxVec3(0, -5, 0));
    // Camera positions are converted on this route too, although the nodes keep their values.
    EXPECT_TRUE(camera->PropertyByName("Position").GetVec3() == FbxVec3(1, 3, -2));
    EXPECT_TRUE(scene->GlobalSettings()->AxisConvention() == yUp);
}

}  // namespace
}  // namespace rezida
