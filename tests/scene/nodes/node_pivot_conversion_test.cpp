// The pivot conversion of a subtree, through the real animation and geometry
// libraries: the converted nodes must move exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "conversions/conversion_test_support.h"
#include "foundation/math/matrix44.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

constexpr double kFrameRate = 30.0;

// The division is done in doubles, so frame 4 is 4 / 30 = 0.133 seconds. The conversions get the
// same rate, which puts the compared frames on the grid that the rate describes.
FbxTimeValue Frame(int frame) {
    FbxTimeValue time;
    time.SetSeconds(frame / kFrameRate);
    return time;
}

::testing::AssertionResult Near(const FbxMatrixRows& a, const FbxMatrixRows& b,
                                double tolerance = 1e-4) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(a.Element(r, c) - b.Element(r, c)) > tolerance) {
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << a.Element(r, c) << " is not "
                       << b.Element(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The shift is the right-hand factor, so v counts along m's own axes and not the world's. With m
// turned 90 degrees about Z, a v of (1, 0, 0) moves the origin along world Y.
FbxAffine4 Translated(const FbxAffine4& m, const FbxVec4& v) {
    FbxAffine4 shift;
    shift.PlaceTranslation(v);
    return m.Product(shift);
}

// Writes the property only. The node's transform data follows when SyncTransformDataFromProperties
// is called, which the tests do after their last change and before they sample or convert.
void SetTriple(FbxNode& node, P which, double x, double y, double z) {
    node.Property(which).SetVec3(FbxVec3(x, y, z));
}

class PivotConversionTest : public testing::ConversionTest {
protected:
    void SetUp() override {
        // The base class has to run first, as it provides the nodes changed below. A's quarter
        // turn carries B's (0, 3, 0) to (-3, 0, 0), so B stands at (-1, 0, 0) in A's parent space
        // and a shift applied along the wrong axis shows up.
        ConversionTest::SetUp();
        SetTriple(*a, P::kLclTranslation, 2, 0, 0);
        SetTriple(*a, P::kLclRotation, 0, 0, 90);
        SetTriple(*b, P::kLclTranslation, 0, 3, 0);
    }

    // Rotation about Z and translation along X keyed at frames 0, 4 and 8.
    void KeyA() {
        const FbxPropertyRef& rotation = a->Property(P::kLclRotation);
        const FbxPropertyRef& translation = a->Property(P::kLclTranslation);
        FbxAnimCurve* z = rotation.ChannelCurve(layer, "Z", true);
        FbxAnimCurve* x = translation.AnimCurveFor(layer, translation.NameText(), "X", true);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it.
        ASSERT_TRUE(z != nullptr && x != nullptr);
        // The channel curve is the one under the property's own name.
        EXPECT_EQ(rotation.AnimCurveFor(layer, rotation.NameText(), "Z", false), z);
        EXPECT_EQ(translation.ChannelCurve(layer, "X", false), x);
        EXPECT_EQ(translation.ChannelCurve(nullptr, "X", false), nullptr);
        const float angles[3] = {0.0f, 90.0f, 45.0f};
        const float positions[3] = {2.0f, 5.0f, -1.0f};
        for (int k = 0; k < 3; ++k) {
            // InsertKey returns the index that SetKeyValue needs. The keys go in by ascending
            // time, at frames 0, 4 and 8.
            z->SetKeyValue(z->InsertKey(Frame(4 * k)), angles[k]);
            x->SetKeyValue(x->InsertKey(Frame(4 * k)), positions[k]);
        }
    }

    // The global matrices of A and B at frames 0 to 8.
    void Globals(FbxAffine4 (&out)[2][9]) {
        FbxNode* nodes[2] = {a, b};
        for (int n = 0; n < 2; ++n) {
            // Nine samples, with frame 8 included, so that both the keys and the frames between
            // them are compared.
            for (int f = 0; f <= 8; ++f) out[n][f] = nodes[n]->GlobalTransformAt(Frame(f));
        }
    }
};

// The arrangement is set on A alone, and B shows whether a child still gets the same parent
// matrix. The third argument of FlattenPivots is true here, the mode in which the global matrices
// have to stay equal; the folding tests pass false, and there A's origin moves.
TEST_F(PivotConversionTest, EveryArrangementKeepsTheGlobalTransformsStaticAndKeyed) {
    const struct {
        const char* what;
        void (*arrange)(FbxNode&);
    } arrangements[] = {
        {"rotation pivot", [](FbxNode& n) { SetTriple(n, P::kRotationPivot, 1, 0, 0); }},
        {"rotation offset", [](FbxNode& n) { SetTriple(n, P::kRotationOffset, 0, 0, 4); }},
        {"scaling pivot and offset",
         [](FbxNode& n) {
             SetTriple(n, P::kScalingPivot, 0, 1, 0);
             SetTriple(n, P::kScalingOffset, 0.5, 0, 0);
             SetTriple(n, P::kLclScaling, 2, 1, 1);
         }},
        {"pre- and post-rotation",
         [](FbxNode& n) {
             // FBX applies pre- and post-rotation only while RotationActive is set, so it is
             // turned on together with them.
             n.Property(P::kRotationActive).SetBool(true);
             SetTriple(n, P::kPreRotation, 0, 0, 30);
             SetTriple(n, P::kPostRotation, 10, 0, 0);
         }},
        {"rotation order",
         [](FbxNode& n) {
             n.Property(P::kRotationActive).SetBool(true);
             n.Property(P::kRotationOrder).SetInteger(5);
             // More than one axis is turned because a rotation about a single axis looks the same
             // in every order.
             SetTriple(n, P::kLclRotation, 10, 20, 30);
         }},
        {"rotation order of an inactive rotation",
         [](FbxNode& n) {
             // RotationActive is not set in this case. The order is merely stored, yet it too must
             // read 0 after the conversion, with the motion unchanged.
             n.Property(P::kRotationOrder).SetInteger(5);
             SetTriple(n, P::kLclRotation, 10, 20, 30);
         }},
        {"quaternion interpolation",
         [](FbxNode& n) {
             SetTriple(n, P::kRotationPivot, 1, 0, 0);
             n.Property(P::kQuaternionInterpolate).SetInteger(1);
         }},
        {"everything at once",
         [](FbxNode& n) {
             SetTriple(n, P::kRotationPivot, 1, 0, 0);
             SetTriple(n, P::kRotationOffset, 0, 0, 4);
             SetTriple(n, P::kScalingPivot, 0, 1, 0);
             n.Property(P::kRotationActive).SetBool(true);
             SetTriple(n, P::kPreRotation, 0, 0, 30);
         }},
    };
    for (const bool keyed : {false, true}) {
        for (const auto& arrangement : arrangements) {
            SCOPED_TRACE(::testing::Message() << arrangement.what << (keyed ? ", keyed" : ""));
            // One test body runs many cases, so the fixture is torn down and rebuilt by hand for a
            // new scene each time. The pairs stay balanced with the calls the framework makes
            // before and after the body. KeyA has to follow, since it keys the new nodes and
            // layer.
            TearDown();
            SetUp();
            if (keyed) KeyA();
            arrangement.arrange(*a);
            a->SyncTransformDataFromProperties();
            FbxAffine4 before[2][9];
            Globals(before);

            scene->RootNode()->FlattenPivots(kFrameRate, keyed, true, false);

            FbxAffine4 after[2][9];
            Globals(after);
            for (int n = 0; n < 2; ++n) {
                for (int f = 0; f <= 8; ++f) {
                    SCOPED_TRACE(::testing::Message() << "node " << n << ", frame " << f);
                    EXPECT_TRUE(Near(after[n][f], before[n][f]));
                }
            }
            // Nothing of the arrangement is left.
            for (const FbxVec4& v : {a->RotationPivot(0), a->RotationOffset(0), a->ScalingPivot(0),
                                     a->ScalingOffset(0), a->PreRotation(0), a->PostRotation(0)}) {
                // Compared with zero exactly, without the tolerance used for the matrices, so a
                // rounding remainder would fail.
                EXPECT_TRUE(v.x() == 0 && v.y() == 0 && v.z() == 0);
            }
            EXPECT_EQ(a->RotationOrder(0), 0);
            // Every node of the subtree has a translation curve node in the stack.
            EXPECT_NE(c->Property(P::kLclTranslation).AnimCurveNodeIn(layer, false), nullptr);
        }
    }
}

TEST_F(PivotConversionTest, EveryStackConverts) {
    // The first stack animates A's translation and rotation, the second its
    // rotation alone: its translation comes from the property, which the
    // first stack's conversion rewrites.
    KeyA();
    auto* second = Make<FbxAnimStack>("second", scene);
    auto* secondLayer = Make<FbxAnimLayer>("layer", second);
    const FbxPropertyRef& rotation = a->Property(P::kLclRotation);
    FbxAnimCurve* y = rotation.AnimCurveFor(secondLayer, rotation.NameText(), "Y", true);
    ASSERT_NE(y, nullptr);
    y->SetKeyValue(y->InsertKey(Frame(0)), 30.0f);
    y->SetKeyValue(y->InsertKey(Frame(8)), -60.0f);
    SetTriple(*a, P::kRotationPivot, 1, 0, 0);
    a->SyncTransformDataFromProperties();
    // The fixture's own stack is found as the scene's first, which holds because it was connected
    // before the second one was made.
    FbxObject* stacks[2] = {
        FbxPropertyRef::RootOf(scene).SourceObjectOfClassAt(FbxAnimStack::StaticClassId(), 0), second};
    // Indexed by stack, node and frame. Both stacks are sampled before the conversion, because one
    // call converts them both.
    FbxAffine4 before[2][2][9];
    for (int i = 0; i < 2; ++i) {
        scene->SetActiveAnimStack(stacks[i]);
        Globals(before[i]);
    }

    scene->RootNode()->FlattenPivots(kFrameRate, true, true, false);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The global matrices follow the active stack, so it has to be chosen again before each
        // sampling.
        scene->SetActiveAnimStack(stacks[i]);
        FbxAffine4 after[2][9];
        Globals(after);
        for (int f = 0; f <= 8; ++f) EXPECT_TRUE(Near(after[0][f], before[i][0][f]));
    }
}

TEST_F(PivotConversionTest, FoldingThePivotMovesTheOriginWhileGeometryAndChildrenStay) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "static");
        TearDown();
        SetUp();
        // A: rotation pivot (1, 0, 0) and a mesh point at (3, 0, 0); B is
        // its child.
        if (keyed) KeyA();
        SetTriple(*a, P::kRotationPivot, 1, 0, 0);
        a->SyncTransformDataFromProperties();
        auto* mesh = FbxMesh::Create(manager, "mesh");
        ASSERT_TRUE(mesh->AllocateControlPoints(1));
        mesh->ControlPoints()[0] = FbxVec4(3, 0, 0, 1);
        a->AttachAttribute(mesh);
        FbxAffine4 before[2][9];
        Globals(before);
        // A copy, because the conversion rewrites the control points in place.
        const FbxVec4 point = mesh->ControlPoints()[0];

        scene->RootNode()->FlattenPivots(kFrameRate, false, false, false);

        // The rotation offset took the pivot in before the transfer moved it
        // into the translation.
        EXPECT_TRUE(a->RotationOffset(0).x() == 0 && a->RotationPivot(0).x() == 0);
        FbxAffine4 after[2][9];
        Globals(after);
        for (int f = 0; f <= 8; ++f) {
            SCOPED_TRACE(f);
            // A's origin now stands on its pivot: the mesh point was moved
            // back by it and is where it was in the world.
            EXPECT_TRUE(Near(after[0][f], Translated(before[0][f], FbxVec4(1, 0, 0, 0))));
            // In the static case B stood at (3, -1, 0) + R·(0, 3, 0) = (0, -1, 0). A's origin
            // moves to (3, 0, 0), so B's offset within A has to become (-1, 3, 0), which R turns
            // into (-3, -1, 0), giving the same place.
            EXPECT_TRUE(Near(after[1][f], before[1][f]));
            // In the static case the point was at (3, -1, 0) + R·(3, 0, 0) = (3, 2, 0). Afterwards
            // it is stored as (2, 0, 0) and A's origin is at (3, 0, 0), which gives (3, 0, 0) +
            // (0, 2, 0), the same place.
            const FbxVec4 world = after[0][f].TransformPoint(mesh->ControlPoints()[0]);
            const FbxVec4 was = before[0][f].TransformPoint(point);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[i], was[i], 1e-4);
        }
    }
}

TEST_F(PivotConversionTest, FoldingThePivotMovesClustersAndBindPoses) {
    SetTriple(*a, P::kRotationPivot, 1, 0, 0);
    SetTriple(*b, P::kScalingOffset, 0, 2, 0);
    a->SyncTransformDataFromProperties();
    b->SyncTransformDataFromProperties();
    // B is skinned and bound in a pose; a cluster of another mesh links to A.
    const FbxAffine4 bound = FbxAffine4::FromTRS(FbxVec4(5, 0, 0, 0), FbxVec4(), FbxVec4(1, 1, 1, 0));
    FbxCluster* skinCluster = SkinnedMesh(b, bound);
    ASSERT_NE(skinCluster, nullptr);
    auto* linking = FbxCluster::Create(manager, "linking");
    linking->AttachLinkNode(a);
    linking->StoreLinkMatrix(bound);
    auto* pose = FbxPose::CreateIn(scene, "bind");
    ASSERT_NE(pose, nullptr);
    pose->SetIsBindPose(true);
    // The false stores the matrix as a global one, which is checked again after the move. A
    // negative result would mean that no entry was added.
    ASSERT_GE(pose->AddNode(b, FbxMatrix44(bound), false), 0);

    a->MovePivotsIntoOffsets(FbxVec4());

    // A moved by D = (1, 0, 0); B, moved back by it, by D = (0, -2, 0).
    EXPECT_VEC4_EQ(a->RotationOffset(0), FbxVec4(1, 0, 0, 1));
    EXPECT_VEC4_EQ(a->ScalingPivot(0), FbxVec4(-1, 0, 0, 1));
    EXPECT_VEC4_EQ(a->GeometricTranslation(0), FbxVec4(-1, 0, 0, 1));
    // B has no rotation pivot of its own; the -1 is A's move taken back, so that B stays where it
    // was.
    EXPECT_VEC4_EQ(b->RotationOffset(0), FbxVec4(-1, 0, 0, 1));
    EXPECT_VEC4_EQ(b->ScalingPivot(0), FbxVec4(0, 2, 0, 1));
    EXPECT_VEC4_EQ(b->ScalingOffset(0), FbxVec4(0, 0, 0, 1));
    FbxAffine4 matrix;
    EXPECT_TRUE(Near(linking->TransformLinkMatrix(matrix), Translated(bound, FbxVec4(1, 0, 0, 0))));
    EXPECT_TRUE(Near(skinCluster->TransformMatrix(matrix), Translated(bound, FbxVec4(0, -2, 0, 0))));
    // The skin's own cluster links to nothing that moved.
    EXPECT_TRUE(Near(skinCluster->TransformLinkMatrix(matrix), bound));
    ASSERT_EQ(pose->EntryCount(), 1);
    EXPECT_EQ(pose->NodeAt(0), b);
    EXPECT_FALSE(pose->IsLocalMatrix(0));
    EXPECT_TRUE(Near(pose->MatrixAt(0), Translated(bound, FbxVec4(0, -2, 0, 0))));
    // The root node has no parent to move into.
    SetTriple(*scene->RootNode(), P::kRotationPivot, 1, 0, 0);
    scene->RootNode()->SyncTransformDataFromProperties();
    scene->RootNode()->MovePivotsIntoOffsets(FbxVec4());
    EXPECT_EQ(scene->RootNode()->RotationPivot(0).x(), 1.0);
}

TEST_F(PivotConversionTest, ASharedMeshConvertsOnce) {
    auto* mesh = FbxMesh::Create(manager, "shared");
    ASSERT_TRUE(mesh->AllocateControlPoints(1));
    mesh->ControlPoints()[0] = FbxVec4(1, 0, 0, 1);
    FbxNode* twin = MakeNode("twin", scene);
    // The node has to hang below the root, since the conversion walks the tree from there.
    ASSERT_TRUE(scene->RootNode()->AppendChild(twin));
    for (FbxNode* node : {a, twin}) {
        ASSERT_TRUE(node->AddAttribute(mesh));
        SetTriple(*node, P::kGeometricTranslation, 0, 0, 5);
        node->SyncTransformDataFromProperties();
    }

    scene->RootNode()->FlattenPivots(kFrameRate, false, true, false);

    // The geometric translation goes into the points once: z is 0 + 5. Converting for both nodes
    // would give 10.
    EXPECT_VEC4_EQ(mesh->ControlPoints()[0], FbxVec4(1, 0, 5, 1));
    FbxAffine4 pivot;
    mesh->Pivot(pivot);
    // The translation must not remain in the mesh's pivot either, or it would count twice together
    // with the moved points.
    EXPECT_TRUE(Near(pivot, FbxAffine4()));
    EXPECT_VEC4_EQ(twin->GeometricTranslation(0), FbxVec4(0, 0, 0, 1));
}

TEST_F(PivotConversionTest, WithoutStacksTheStaticValuesConvert) {
    // A separate scene, because the fixture's already has a stack.
    FbxScene* bare = FbxScene::Create(manager, "bare");
    FbxNode* node = MakeNode("node", bare);
    ASSERT_TRUE(bare->RootNode()->AppendChild(node));
    SetTriple(*node, P::kLclTranslation, 2, 0, 0);
    SetTriple(*node, P::kLclRotation, 0, 0, 90);
    SetTriple(*node, P::kRotationPivot, 1, 0, 0);
    node->SyncTransformDataFromProperties();
    const FbxAffine4 before = node->GlobalTransformAt(FbxTimeValue());

    bare->RootNode()->FlattenPivots(kFrameRate, false, true, false);

    // T + Rp - R·Rp = (2, 0, 0) + (1, 0, 0) - (0, 1, 0).
    const FbxVec4 translation = testing::Triple(*node, P::kLclTranslation);
    EXPECT_NEAR(translation.x(), 3.0, 1e-5);
    EXPECT_NEAR(translation.y(), -1.0, 1e-5);
    EXPECT_NEAR(testing::Triple(*node, P::kLclRotation).z(), 90.0, 1e-4);
    EXPECT_TRUE(Near(node->GlobalTransformAt(FbxTimeValue()), before));
    // The curve nodes made for the conversion are gone.
    EXPECT_EQ(FbxPropertyRef::RootOf(bare).CountSourceObjectsOfClass(
                  FbxAnimCurveNode::StaticClassId()),
              0);
}

TEST_F(PivotConversionTest, ResettingLimitsKeepsTheConversion) {
    SetTriple(*a, P::kRotationPivot, 1, 0, 0);
    a->Property(P::kTranslationActive).SetBool(true);
    a->Property(P::kTranslationMinX).SetBool(true);
    // The bound is wide enough not to act: the conversion takes x from 2 to 3, both above -10. A
    // difference in the matrices would therefore come from the conversion and not from a limit.
    SetTriple(*a, P::kTranslationMin, -10, 0, 0);
    a->Property(P::kScalingActive).SetBool(true);
    SetTriple(*a, P::kScalingMax, 4, 4, 4);
    a->SyncTransformDataFromProperties();
    const FbxAffine4 before = a->GlobalTransformAt(FbxTimeValue());

    // The last argument asks for the limits to be reset: the flags go to false, the translation
    // minimum to 0 and the scaling maximum to 1, the neutral value for a scale.
    scene->RootNode()->FlattenPivots(kFrameRate, false, true, true);

    EXPECT_FALSE(a->Property(P::kTranslationActive).GetBool());
    EXPECT_FALSE(a->Property(P::kTranslationMinX).GetBool());
    EXPECT_EQ(a->Property(P::kTranslationMin).GetVec3(), FbxVec3(0, 0, 0));
    EXPECT_EQ(a->Property(P::kScalingMax).GetVec3(), FbxVec3(1, 1, 1));
    // The limits are held both as properties and as records in the node, so both sides are
    // checked.
    EXPECT_FALSE(a->TranslationLimits().IsActive());
    EXPECT_EQ(a->ScalingLimits().Max(), FbxVec3(1, 1, 1));
    // The limit records follow the properties, the cleared pivots stay.
    EXPECT_EQ(a->RotationPivot(0).x(), 0.0);
    EXPECT_TRUE(Near(a->GlobalTransformAt(FbxTimeValue()), before));
}

TEST_F(PivotConversionTest, ClearingASetKeepsRotationsThatFrameTheLimits) {
    // Both nodes get equal values, so the flag set on B alone is what explains the different
    // outcome.
    for (FbxNode* node : {a, b}) {
        SetTriple(*node, P::kPreRotation, 0, 0, 30);
        SetTriple(*node, P::kPostRotation, 0, 10, 0);
        SetTriple(*node, P::kGeometricScaling, 2, 2, 2);
        node->Property(P::kRotationOrder).SetInteger(3);
    }
    b->Property(P::kRotationSpaceForLimitOnly).SetBool(true);
    for (FbxNode* node : {a, b}) node->SyncTransformDataFromProperties();

    // Called on A only; B is reached as its child. B keeps its pre- and post-rotation because its
    // rotation space serves the limits, but it still loses its geometric scaling and rotation
    // order.
    a->ClearPivotSetRecursive(0);

    EXPECT_VEC4_EQ(a->PreRotation(0), FbxVec4(0, 0, 0, 1));
    EXPECT_VEC4_EQ(b->PreRotation(0), FbxVec4(0, 0, 30, 1));
    EXPECT_VEC4_EQ(b->PostRotation(0), FbxVec4(0, 10, 0, 1));
    for (FbxNode* node : {a, b}) {
        EXPECT_VEC4_EQ(node->GeometricScaling(0), FbxVec4(1, 1, 1, 1));
        EXPECT_EQ(node->RotationOrder(0), 0);
        // The order is kept in the transform data too, and has to be cleared there as well as in
        // the value the node reports.
        EXPECT_EQ(node->TransformData().RotationOrder().Order(), 0);
    }
}

TEST_F(PivotConversionTest, AFrameRateWithoutAPeriodChangesNothing) {
    SetTriple(*a, P::kRotationPivot, 1, 0, 0);
    a->SyncTransformDataFromProperties();
    // The sampling step is one over the rate. Zero and NaN give no finite step, a negative rate
    // steps backwards and infinity gives a step of zero. The rate 1e12 asks for 1e-12 seconds and
    // is likewise treated as having no usable period.
    for (const double rate : {0.0, -30.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e12}) {
        SCOPED_TRACE(rate);
        // These arguments ask for folding and a limit reset, so the untouched pivot shows that the
        // rate is checked before other work. The rates can share one scene because no call may
        // change it.
        scene->RootNode()->FlattenPivots(rate, false, false, true);
        EXPECT_EQ(a->RotationPivot(0).x(), 1.0);
        EXPECT_EQ(a->Property(P::kLclTranslation).GetVec3(), FbxVec3(2, 0, 0));
    }
}

}  // namespace
}  // namespace rezida
