// The geometry's reach through its blend shapes, with the real animation
// library behind the channels' percentage curves.
#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Builds blend shapes of a chosen layout on a geometry, so that a test can work out the expected
// channel and target indices from the list it passes.
class GeometryShapesTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // A blend shape with one channel per entry, each with that many targets
    // of `points` points.
    FbxBlendShape* AddBlendShape(FbxGeometry& geometry, std::initializer_list<int> targets,
                                 int points = 2) {
        FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
        // The index returned counts every deformer on the geometry, so it need not be the blend
        // shape's own index when a skin was attached before it.
        EXPECT_GE(geometry.AttachDeformer(blendShape), 0);
        for (int count : targets) {
            FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), "channel");
            EXPECT_TRUE(blendShape->AttachChannel(channel));
            for (int t = 0; t < count; ++t) {
                FbxShape* shape = FbxShape::Create(Manager(), "target");
                EXPECT_TRUE(shape->AllocateControlPoints(points));
                // Every target gets the same full weight of 100, as the tests look at the order
                // and number of targets and not at blending between them.
                EXPECT_TRUE(channel->AttachTargetShape(shape, 100.0));
            }
        }
        return blendShape;
    }
};

// The skin takes deformer index 0, yet the first blend shape must still answer to blend shape
// index 0.
TEST_F(GeometryShapesTest, BlendShapeIndicesCountOnlyBlendShapes) {
    FbxGeometry* geometry = FbxGeometry::Create(Manager(), "geometry");
    ASSERT_EQ(geometry->AttachDeformer(FbxSkin::Create(Manager(), "skin")), 0);
    FbxBlendShape* first = AddBlendShape(*geometry, {2, 1});
    FbxBlendShape* second = AddBlendShape(*geometry, {3});
    EXPECT_EQ(geometry->BlendShapeAt(0), first);
    EXPECT_EQ(geometry->BlendShapeAt(1), second);
    EXPECT_EQ(geometry->BlendShapeAt(2), nullptr);
    EXPECT_EQ(geometry->BlendShapeChannelTotal(), 3);
    EXPECT_EQ(geometry->TargetShapeTotal(), 6);
    // Global target indices run through the channels of one blend shape and then on to the next.
    // The first holds 2 + 1 = 3 targets, so index 3 is the second's first target and index 2 is
    // the only target of the first's channel 1.
    EXPECT_EQ(geometry->TargetShapeAtGlobal(3), second->Channel(0)->TargetShape(0));
    EXPECT_EQ(geometry->TargetShapeAtGlobal(2), first->Channel(1)->TargetShape(0));
    EXPECT_EQ(geometry->TargetShapeAtGlobal(6), nullptr);
    EXPECT_EQ(geometry->TargetShapeAtGlobal(-1), nullptr);

    FbxResult status;
    FbxShape* extra = FbxShape::Create(Manager(), "extra");
    // Channel 1 of the first blend shape had one target, so the added one makes two and sits at
    // index 1.
    EXPECT_TRUE(geometry->AttachTargetShape(0, 1, extra, 50.0, &status));
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
    EXPECT_EQ(geometry->TargetShapeCountOf(0, 1, &status), 2);
    EXPECT_EQ(geometry->TargetShapeOf(0, 1, 1, &status), extra);
    EXPECT_EQ(geometry->TargetShapeOfConst(0, 1, 1), extra);

    struct Case {
        int b, c, t;
    };
    // There are two blend shapes, the first with two channels and the second with one, so each
    // pair here is just past the end or negative in one of its two indices.
    for (const Case& bad : {Case{2, 0, 0}, Case{-1, 0, 0}, Case{0, 2, 0}, Case{1, -1, 0}}) {
        EXPECT_FALSE(geometry->AttachTargetShape(bad.b, bad.c, extra, 1.0, &status));
        EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
        EXPECT_EQ(geometry->TargetShapeCountOf(bad.b, bad.c, &status), -1);
        EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    }
    EXPECT_EQ(geometry->TargetShapeOf(0, 0, 2, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    // The indices are valid this time, so the null shape itself is reported, with a code of its
    // own.
    EXPECT_FALSE(geometry->AttachTargetShape(0, 0, nullptr, 1.0, &status));
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);

    geometry->StoreChannelPercent(1, 0, 42.0);
    EXPECT_EQ(geometry->ChannelPercent(1, 0), 42.0);
    EXPECT_EQ(FbxGeometry::ChannelPercent(second->Channel(0)), 42.0);
    // Blend shape 5 does not exist: the store is dropped without a sign, and the read falls back
    // to 0, which can't be told from a channel really at 0 percent.
    geometry->StoreChannelPercent(5, 0, 1.0);
    EXPECT_EQ(geometry->ChannelPercent(5, 0), 0.0);
    FbxGeometry::StoreChannelPercent(nullptr, 1.0);
    EXPECT_EQ(FbxGeometry::ChannelPercent(nullptr), 0.0);
}

TEST_F(GeometryShapesTest, ChannelPercentCurvesLiveInTheLayer) {
    FbxScene* scene = FbxScene::Create(Manager(), "scene");
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "Take 001");
    FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, "Base");
    ASSERT_TRUE(stack && layer);
    // The layer is linked under the stack before any curve is asked for in it.
    ASSERT_TRUE(stack->RootProperty().LinkSourceObject(layer));
    FbxGeometry* geometry = FbxGeometry::CreateIn(scene, "geometry");
    AddBlendShape(*geometry, {1});

    FbxResult status;
    // Without the create flag a missing curve is an ordinary answer: null comes back while the
    // status still says success, so callers can't take null alone as a failure.
    EXPECT_EQ(geometry->ChannelPercentCurve(0, 0, layer, false, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
    FbxAnimCurve* curve = geometry->ChannelPercentCurve(0, 0, layer, true, &status);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(geometry->ChannelPercentCurve(0, 0, layer, false), curve);
    const FbxPropertyRef& percent = geometry->BlendShapeChannelAt(0, 0)->DeformPercent();
    // Asked for without creating, so the curve node found here must have been made along with the
    // curve. The curve is the first one of its first channel.
    FbxAnimCurveNode* node = percent.AnimCurveNodeIn(layer, false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->CurveAt(0, 0), curve);

    // The create flag doesn't help without a layer, and this failure has another code than a bad
    // channel index.
    EXPECT_EQ(geometry->ChannelPercentCurve(0, 0, nullptr, true, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_EQ(geometry->ChannelPercentCurve(0, 1, layer, true, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
}

TEST_F(GeometryShapesTest, BakingThePivotMovesPointsAndShapesButOnlyTurnsNormals) {
    FbxMesh* mesh = FbxMesh::Create(Manager(), "mesh");
    ASSERT_TRUE(mesh->AllocateControlPoints(2));
    mesh->StoreControlPoint(FbxVec4(0, 0, 0, 1), 0);
    // The fourth component is 0.5 and not 1, to show below that baking neither changes it nor lets
    // it weaken the translation.
    mesh->StoreControlPoint(FbxVec4(1, 2, 3, 0.5), 1);
    mesh->PrepareNormals(0, FbxLayerChannel::kByControlPoint);
    FbxChannelArray* normals = nullptr;
    ASSERT_TRUE(mesh->LayerZeroNormalArray(&normals));
    const FbxVec4 up(0, 1, 0, 0);
    normals->StoreAt(0, up.Data(), FbxValueKind::kVector4);
    normals->StoreAt(1, up.Data(), FbxValueKind::kVector4);
    FbxBlendShape* blendShape = AddBlendShape(*mesh, {2});
    FbxShape* sameSize = blendShape->Channel(0)->TargetShape(0);
    FbxShape* otherSize = blendShape->Channel(0)->TargetShape(1);
    // Leaves this target with one point against the mesh's two, so baking must pass it over.
    ASSERT_TRUE(otherSize->AllocateControlPoints(1));

    mesh->BakePivot();  // no pivot: nothing
    EXPECT_TRUE(mesh->ControlPointAt(1).Equals3(FbxVec4(1, 2, 3, 0)));

    FbxAffine4 pivot;
    pivot.SetTranslationOnly(FbxVec4(1, 0, 0, 1));
    mesh->StorePivot(pivot);
    mesh->BakePivot();
    EXPECT_TRUE(mesh->ControlPointAt(0).Equals3(FbxVec4(1, 0, 0, 0)));
    // x goes from 1 to 2, the whole shift. The expected vectors carry 0 as fourth component
    // because the comparison looks at the first three only.
    EXPECT_TRUE(mesh->ControlPointAt(1).Equals3(FbxVec4(2, 2, 3, 0)));
    EXPECT_EQ(mesh->ControlPointAt(1).w(), 0.5);
    // This target has as many points as the mesh, so its points move along with the mesh's, from
    // the origin to (1, 0, 0).
    EXPECT_TRUE(sameSize->ControlPointAt(1).Equals3(FbxVec4(1, 0, 0, 0)));
    EXPECT_TRUE(otherSize->ControlPointAt(0).Equals3(FbxVec4(0, 0, 0, 0)));
    FbxVec4 normal;
    ASSERT_TRUE(normals->ValueAt(1, normal.Data(), FbxValueKind::kVector4));
    EXPECT_TRUE(normal.Equals3(up));

    // A turning pivot turns the normals too.
    pivot.Compose(FbxVec4(5, 0, 0, 1), FbxVec4(0, 0, 90, 0), FbxVec4(2, 2, 2, 0));
    mesh->StorePivot(pivot);
    mesh->BakePivot();
    ASSERT_TRUE(normals->ValueAt(0, normal.Data(), FbxValueKind::kVector4));
    // The quarter turn about Z takes (0, 1, 0) to (-1, 0, 0). Neither the shift by 5 nor the
    // scaling by 2 shows: normals keep unit length.
    EXPECT_TRUE(normal.Equals3(FbxVec4(-1, 0, 0, 0)));
    EXPECT_TRUE(mesh->HasPivot());
}

}  // namespace
}  // namespace rezida
