// Re-centring a scene: the new root of the top-level nodes and what it does
// to every world point.
#include <gtest/gtest.h>

#include "conversion_test_support.h"
#include "foundation/math/affine_matrix.h"

namespace rezida {
namespace {

// Builds small scenes, runs RecenterScene on them and checks both the node tree and the world
// positions. AddCube supplies geometry far from the origin, and World reads where a node-local
// point lands, so the same point can be compared before and after the nodes get a new parent.
class RecenterSceneTest : public testing::ConversionSceneTest {
protected:
    // A cube spanning (100, 100, 100) to (102, 102, 102) on a node under
    // the root, plus a child of that node.
    FbxNode* AddCube() {
        FbxMesh* cube = MakeCube(scene);
        for (int i = 0; i < cube->ControlPointCount(); ++i) {
            const FbxVec4 p = cube->ControlPointAt(i);
            // Scales by 2, then shifts by 100: a coordinate of 0 becomes 100 and 1 becomes 102, so
            // the centre lies at 101 on each axis.
            cube->StoreControlPoint(FbxVec4(100 + 2 * p[0], 100 + 2 * p[1], 100 + 2 * p[2], 0), i);
        }
        FbxNode* node = FbxNode::CreateIn(scene, "cube");
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        EXPECT_TRUE(node->AddAttribute(cube));
        return node;
    }

    static FbxVec4 World(FbxNode* node, const FbxVec4& p) {
        return node->GlobalTransformAt(FbxTimeValue(0), 0, false, true).TransformPoint(p);
    }
};

TEST_F(RecenterSceneTest, AFarCubeIsMovedAroundTheOrigin) {
    FbxNode* cube = AddCube();
    FbxNode* other = FbxNode::CreateIn(scene, "other");
    ASSERT_TRUE(scene->RootNode()->AppendChild(other));
    // This node carries no mesh. If its position counted towards the centre, the translation
    // expected below would no longer be exactly -101.
    other->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(5, 6, 7));
    const FbxVec4 corner = cube->Mesh()->ControlPointAt(6);
    // Must be read before RecenterScene, which changes the parent chain that World evaluates.
    const FbxVec4 before = World(cube, corner);
    const FbxVec4 otherBefore = World(other, FbxVec4(1, 1, 1, 0));

    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.RecenterScene(scene, 1.0));
    FbxNode* root = scene->RootNode();
    ASSERT_EQ(root->ChildCount(), 1);
    FbxNode* recentre = root->ChildAt(0);
    EXPECT_STREQ(recentre->NameText(), "Re-center Root Node");
    const FbxVec3 t = recentre->Property(FbxNodeProperty::kLclTranslation).GetVec3();
    // The negated cube centre: -(100 + 102) / 2 = -101.
    EXPECT_EQ(t[0], -101.0);
    EXPECT_EQ(t[1], -101.0);
    EXPECT_EQ(t[2], -101.0);
    ASSERT_EQ(recentre->ChildCount(), 2);
    // Former top-level nodes keep their order under the new node.
    EXPECT_EQ(recentre->ChildAt(0), cube);
    EXPECT_EQ(recentre->ChildAt(1), other);
    const FbxVec4 after = World(cube, corner);
    const FbxVec4 otherAfter = World(other, FbxVec4(1, 1, 1, 0));
    for (int c = 0; c < 3; ++c) {
        // An equal shift for both nodes shows that the new parent adds no rotation or scaling.
        EXPECT_DOUBLE_EQ(after[c], before[c] - 101.0);
        EXPECT_DOUBLE_EQ(otherAfter[c], otherBefore[c] - 101.0);
    }
}

TEST_F(RecenterSceneTest, NothingChangesWithinTheThresholdOrWithoutNodes) {
    FbxGeometryConversion conversion(manager);
    EXPECT_FALSE(conversion.RecenterScene(nullptr, 1.0));
    EXPECT_FALSE(conversion.RecenterScene(scene, 1.0));
    FbxNode* cube = AddCube();
    // The centre, 101 on each axis, is well within 1000.
    EXPECT_FALSE(conversion.RecenterScene(scene, 1000.0));
    // A count of one also shows that the earlier call on the empty scene left no node behind.
    ASSERT_EQ(scene->RootNode()->ChildCount(), 1);
    EXPECT_EQ(scene->RootNode()->ChildAt(0), cube);
}

}  // namespace
}  // namespace rezida
