/*
 * Checks the normals a mesh generates against directions worked out by hand, for flat, folded and
 * partly invalid polygons. The three flags of GenerateNormals ask, in order, to overwrite existing
 * normals, to store one per control point, and to treat the winding as clockwise. Without the
 * second flag the result is per polygon vertex, shaped by the smoothing channel on layer 0, unless
 * each point has just one corner. Smoothing therefore has to be added before normals are
 * generated. The last test goes through the scene, which redoes corner normals by control point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_fixture.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using testing::Near4;
using testing::P;

// Generated normals carry w = 1, so expected values need it too: Near4 compares all four
// components.
const FbxVec4 kUp(0, 0, 1, 1);

// Scales x, y and z to length 1 and sets w to 1. The three must not all be zero, since they are
// divided by their length.
FbxVec4 Unit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return FbxVec4(x / length, y / length, z / length, 1.0);
}

class MeshNormalsTest : public testing::MeshTest {
protected:
    // Two triangles folded along the side 1-2: (0, 1, 2) lies in z = 0, (2,
    // 1, 3) rises to (1, 1, 1).
    FbxMesh* NewFold() {
        return NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 1)}, {{0, 1, 2}, {2, 1, 3}});
    }
    // Layer 0 has to exist. A mesh without polygons may have no layer, as the bare mesh below
    // shows.
    static FbxNormalChannel* Normals(FbxMesh& mesh) { return mesh.Layer(0)->NormalChannel(); }

    // A smoothing channel on layer 0 with the values.
    static void AddSmoothing(FbxMesh& mesh, std::int32_t mapping, const std::vector<int>& values) {
        FbxSmoothingChannel* smoothing = C::CreateSmoothing(&mesh, "");
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_NE(smoothing, nullptr);
        mesh.Layer(0)->SetSmoothingChannel(smoothing);
        smoothing->SetMapping(mapping);
        for (int value : values) smoothing->DirectArray().AppendInt(value);
    }
};

// The square runs counter-clockwise seen from +z, so its normal is +z. The clockwise flag turns
// the same corners to -z.
TEST_F(MeshNormalsTest, ControlPointNormalsFollowTheWinding) {
    for (bool clockwise : {false, true}) {
        FbxMesh* square = NewSquare();
        ASSERT_TRUE(square->GenerateNormals(true, true, clockwise));
        FbxNormalChannel* normals = Normals(*square);
        EXPECT_EQ(normals->Mapping(), C::kByControlPoint);
        EXPECT_EQ(normals->Reference(), C::kDirect);
        const std::vector<FbxVec4> values = Vec4s(normals);
        ASSERT_EQ(values.size(), 4u);
        for (const FbxVec4& value : values) {
            EXPECT_TRUE(Near4(value, clockwise ? FbxVec4(0, 0, -1, 1) : kUp));
        }
    }
}

TEST_F(MeshNormalsTest, ExistingNormalsStayWithoutOverwriteAndLayersAreNeeded) {
    FbxMesh* bare = NewMesh({P(0, 0, 0)}, {});
    // With no polygons there is no layer to hold normals, and the refused call must not add one.
    EXPECT_FALSE(bare->GenerateNormals(true, true, false));
    EXPECT_EQ(bare->LayerCount(), 0);

    FbxMesh* square = NewSquare();

    ASSERT_TRUE(square->GenerateNormals(true, true, false));
    // No generated normal could be (7, 7, 7, 7), so finding it later proves that nothing was
    // recomputed.
    Normals(*square)->DirectArray().StoreVec4At(0, FbxVec4(7, 7, 7, 7));
    // Keeping the old normals counts as success, and the other two flags are then ignored: the
    // mapping stays by control point.
    EXPECT_TRUE(square->GenerateNormals(false, false, true));
    EXPECT_EQ(Normals(*square)->Mapping(), C::kByControlPoint);
    EXPECT_TRUE(Near4(Vec4s(Normals(*square))[0], FbxVec4(7, 7, 7, 7)));

    // A point no polygon uses gets the upward default.
    FbxMesh* lonely = NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(5, 5, 5)}, {{0, 1, 2}});
    ASSERT_TRUE(lonely->GenerateNormals(true, true, false));
    // The value has x, y and z at zero with w = 1, so it is not of unit length.
    EXPECT_TRUE(Near4(Vec4s(Normals(*lonely))[3], FbxVec4(0, 0, 0, 1)));
}

TEST_F(MeshNormalsTest, FoldedTrianglesKeepTwoNormalsUnlessSmoothed) {
    // The second triangle's sides (1, -1, 0) and (0, 1, 1) have the cross product (-1, -1, 1).
    const FbxVec4 slope = Unit(-1, -1, 1);
    // The cross products are added at full length, (0, 0, 1) + (-1, -1, 1) = (-1, -1, 2), so the
    // larger triangle weighs more. Adding unit normals would give another direction.
    const FbxVec4 mean = Unit(-1, -1, 2);
    struct Case {
        const char* what;
        std::int32_t smoothing;
        std::vector<int> values;
        // Per polygon vertex, in order (control points 0, 1, 2, 2, 1, 3).
        std::vector<FbxVec4> expected;
    };
    // Smoothing affects only the corners at points 1 and 2, which both triangles use. A smooth
    // polygon takes in its neighbour's normal even if the neighbour is hard: with {0, 2} the first
    // triangle keeps its own normal while the second gets the mean.
    const std::vector<Case> cases = {
        {"no smoothing", C::kNoMapping, {}, {kUp, kUp, kUp, slope, slope, slope}},
        {"both polygons smooth", C::kByPolygon, {1, 1}, {kUp, mean, mean, mean, mean, slope}},
        {"one polygon smooth", C::kByPolygon, {0, 2}, {kUp, kUp, kUp, mean, mean, slope}},
        {"hard edges", C::kByEdge, {0, 0, 0, 0, 0}, {kUp, kUp, kUp, slope, slope, slope}},
        // Edge 1 is the shared side in the canonical numbering.
        {"smooth shared edge", C::kByEdge, {0, 1, 0, 0, 0}, {kUp, mean, mean, mean, mean, slope}},
        {"negative counts as hard", C::kByPolygon, {-1, -1}, {kUp, kUp, kUp, slope, slope, slope}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxMesh* fold = NewFold();
        if (c.smoothing != C::kNoMapping) AddSmoothing(*fold, c.smoothing, c.values);
        ASSERT_TRUE(fold->GenerateNormals(true, false, false));
        EXPECT_EQ(Normals(*fold)->Mapping(), C::kByPolygonVertex);
        const std::vector<FbxVec4> values = Vec4s(Normals(*fold));
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t v = 0; v < values.size(); ++v) {
            EXPECT_TRUE(Near4(values[v], c.expected[v])) << "polygon vertex " << v;
        }
    }
}

TEST_F(MeshNormalsTest, ByVerticeOnlyWhenEachPointHasOneCornerAndThenAtThatPoint) {
    // Corners (3, 0, 1) in z = 0 and (2, 4, 5) in x = 0: six corners on six
    // points, but not in the points' order.
    FbxMesh* mesh =
        NewMesh({P(1, 0, 0), P(0, 1, 0), P(0, 0, 0), P(0, 0, 0), P(0, 1, 0), P(0, 0, 1)},
                {{3, 0, 1}, {2, 4, 5}});
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    EXPECT_EQ(Normals(*mesh)->Mapping(), C::kByControlPoint);
    const std::vector<FbxVec4> values = Vec4s(Normals(*mesh));
    const FbxVec4 side(1, 0, 0, 1);
    // Listed by point. Polygon vertex 3 is at point 2 and vertex 0 at point 3, so writing the
    // normals in corner order would swap those two. Points 2 and 3 share a position yet keep
    // separate normals, as corners are matched by index.
    const std::vector<FbxVec4> expected = {kUp, kUp, side, kUp, side, side};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(Near4(values[i], expected[i])) << i;

    // One triangle (2, 0, 1): right at each point whatever the order.
    FbxMesh* triangle = NewMesh({P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)}, {{2, 0, 1}});
    ASSERT_TRUE(triangle->GenerateNormals(true, false, true));
    for (const FbxVec4& value : Vec4s(Normals(*triangle))) {
        EXPECT_TRUE(Near4(value, FbxVec4(0, 0, -1, 1)));
    }
}

TEST_F(MeshNormalsTest, StoredNormalsFaceForwardUntilNegated) {
    FbxMesh* square = NewSquare();
    // With no normals stored there is nothing to judge, and the answer is false.
    EXPECT_FALSE(square->NormalsFaceForward());
    ASSERT_TRUE(square->GenerateNormals(true, true, false));
    EXPECT_TRUE(square->NormalsFaceForward());
    FbxChannelArray& direct = Normals(*square)->DirectArray();
    for (int i = 0; i < 4; ++i) direct.StoreVec4At(i, -direct.ElementAsVec4(i));
    EXPECT_FALSE(square->NormalsFaceForward());

    // An index array that does not cover the points is refused; one that
    // points outside the values is skipped.
    Normals(*square)->SetReference(C::kIndexToDirect);
    Normals(*square)->IndexArray().AppendInt(0);
    EXPECT_FALSE(square->NormalsFaceForward());
    // The list becomes {0, 9, -4, 9}, one entry per point. Only the first names one of the four
    // stored values, and that one is still negated.
    for (int index : {9, -4, 9}) Normals(*square)->IndexArray().AppendInt(index);
    EXPECT_FALSE(square->NormalsFaceForward());
}

TEST_F(MeshNormalsTest, CornersOutsideThePointsContributeNothing) {
    FbxMesh* mesh = NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}, {0, 7, -3}});
    // The two triangles have no side in common, so there are six edges and six values, all smooth.
    AddSmoothing(*mesh, C::kByEdge, {1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    const std::vector<FbxVec4> values = Vec4s(Normals(*mesh));
    ASSERT_EQ(values.size(), 6u);
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(Near4(values[v], kUp));
    // The second polygon has a single usable corner, which spans no plane, so its vertices get
    // zero x, y and z.
    for (int v = 3; v < 6; ++v) EXPECT_TRUE(Near4(values[v], FbxVec4(0, 0, 0, 1)));
    ASSERT_TRUE(mesh->GenerateNormals(true, true, false));
    // Point 0 is also a corner of the broken polygon, yet its normal is still that of the good
    // triangle.
    for (const FbxVec4& value : Vec4s(Normals(*mesh))) EXPECT_TRUE(Near4(value, kUp));
}

TEST_F(MeshNormalsTest, TheSceneRegeneratesCornerNormalsByControlPoint) {
    FbxScene* scene = FbxScene::Create(registered_.Manager(), "scene");
    ASSERT_NE(scene, nullptr);
    FbxNode* node = FbxNode::CreateIn(scene, "fold");
    FbxMesh* fold = NewFold();
    ASSERT_TRUE(scene->RootProperty().LinkSourceObject(fold));
    (void)node->AttachAttribute(fold);
    ASSERT_TRUE(fold->GenerateNormals(true, false, false));
    ASSERT_EQ(Normals(*fold)->Mapping(), C::kByPolygonVertex);

    scene->RegenerateVertexNormals();
    EXPECT_EQ(Normals(*fold)->Mapping(), C::kByControlPoint);
    const std::vector<FbxVec4> values = Vec4s(Normals(*fold));
    ASSERT_EQ(values.size(), 4u);
    // Point 1 lies on the fold, so its one normal now combines both triangles, though no smoothing
    // was set.
    EXPECT_TRUE(Near4(values[1], Unit(-1, -1, 2)));

    // Normals by control point are left as they are.
    Normals(*fold)->DirectArray().StoreVec4At(0, FbxVec4(3, 3, 3, 3));
    scene->RegenerateVertexNormals();
    EXPECT_TRUE(Near4(Vec4s(Normals(*fold))[0], FbxVec4(3, 3, 3, 3)));
}

}  // namespace
}  // namespace rezida
