// Legacy mesh triangulation: the fixed strip cut, corner values taken from
// their own polygon vertex, and edges renumbered instead of rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion_test_support.h"
#include "object/objects/object_criterion.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
using testing::Polygons;

// n corners on a circle (with an optional dent), control points 0 .. n - 1.
std::vector<FbxVec4> Ring(int n, double dent = 0.0) {
    std::vector<FbxVec4> points;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = (i % 2 == 1) ? 1.0 - dent : 1.0;
        points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0, 0.0);
    }
    return points;
}

std::vector<int> EdgeVertices(const FbxMesh& mesh) {
    std::vector<int> out;
    for (int e = 0; e < mesh.EdgeCount(); ++e) out.push_back(mesh.EdgeVertex(e));
    return out;
}

class LegacyTriangulationTest : public testing::ConversionTest {
protected:
    FbxMesh* Legacy(FbxMesh* source) {
        FbxGeometryConversion conversion(manager);
        FbxMesh* result = conversion.TriangulateMeshLegacy(*source);
        EXPECT_NE(result, nullptr);
        return result;
    }
};

// One polygon, edges built: the triangles, and the edge array whose first
// entries are the polygon's sides renumbered and whose tail holds the
// inner diagonals.
TEST_F(LegacyTriangulationTest, StripAndEdgeRenumberingByPolygonSize) {
    struct Case {
        int n;
        double dent;
        Polygons triangles;
        std::vector<int> edges;
    };
    const Case cases[] = {
        {3, 0.0, {{0, 1, 2}}, {0, 1, 2}},
        {4, 0.0, {{0, 1, 2}, {2, 3, 0}}, {0, 1, 3, 4, 2}},
        // Concave at corner 1: the cut does not look at the shape.
        {4, 0.8, {{0, 1, 2}, {2, 3, 0}}, {0, 1, 3, 4, 2}},
        {5, 0.0, {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}}, {0, 1, 3, 7, 8, 2, 4}},
        {6, 0.3, {{0, 1, 2}, {2, 3, 0}, {0, 3, 5}, {3, 4, 5}}, {0, 1, 3, 9, 10, 8, 2, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<int> polygon;
        for (int i = 0; i < c.n; ++i) polygon.push_back(i);
        FbxMesh* source = MakeMesh(Ring(c.n, c.dent), {polygon});
        EXPECT_TRUE(source->BuildEdges());
        ASSERT_EQ(source->EdgeCount(), c.n);
        FbxMesh* result = Legacy(source);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(CornersOf(*result), c.triangles);
        EXPECT_EQ(EdgeVertices(*result), c.edges);
        EXPECT_EQ(EdgeVertices(*source).size(), static_cast<size_t>(c.n));
    }
}

// Polygons placed after others shift every renumbered edge by the corners
// before them; a mesh of triangles keeps its triangles and edges.
TEST_F(LegacyTriangulationTest, TrianglesKeepTheirEdgesAndLaterPolygonsShift) {
    FbxMesh* source =
        MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    EXPECT_TRUE(source->BuildEdges());
    const std::vector<int> before = EdgeVertices(*source);
    FbxMesh* triangles = Legacy(source);
    EXPECT_EQ(CornersOf(*triangles), CornersOf(*source));
    EXPECT_EQ(EdgeVertices(*triangles), before);

    FbxMesh* mixed = MakeMesh(Ring(6), {{0, 1, 2}, {2, 3, 4, 5}});
    EXPECT_TRUE(mixed->BuildEdges());
    // Canonical edges: 0-1, 1-2, 2-0 at 0, 1, 2; then 2-3, 3-4, 4-5, 5-2 at
    // 3 .. 6 (no side repeats).
    ASSERT_EQ(EdgeVertices(*mixed), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    FbxMesh* result = Legacy(mixed);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 2}, {2, 3, 4}, {4, 5, 2}}));
    EXPECT_EQ(EdgeVertices(*result), (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 5}));
}

// 1- and 2-gons make no triangle, take no corner values and lose their
// edges; a side named by two edges keeps both.
TEST_F(LegacyTriangulationTest, PolygonsOfFewerThanThreeCornersAndStrayEdgesGo) {
    FbxMesh* source = MakeMesh(Ring(6), {{0, 1, 2}, {3}, {3, 4}, {1, 2, 4, 5}});
    auto* colors = AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByPolygonVertex,
                                                     C::kDirect);
    auto* groups =
        AddChannel<FbxPolygonGroupChannel>(*source, C::kPolygonGroup, C::kByPolygon, C::kDirect);
    for (int i = 0; i < source->PolygonVertexCount(); ++i) {
        const FbxVec4 color(i, 0, 0, 1);
        colors->DirectArray().Append(color.Data(), K::kVector4);
    }
    for (int p = 0; p < 4; ++p) groups->DirectArray().AppendInt(10 + p);
    // Edges at polygon vertices 0 (triangle), 3 (1-gon), 4 (2-gon), 6 and 9
    // (quad sides 0 and 3), then 9 again.
    EXPECT_TRUE(source->ResizeEdges(6));
    for (int e = 0; e < 5; ++e)
        ASSERT_TRUE(source->StoreEdgeVertex(e, std::vector<int>{0, 3, 4, 6, 9}[e]));
    ASSERT_TRUE(source->StoreEdgeVertex(5, 9));

    FbxMesh* result = Legacy(source);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 2}, {1, 2, 4}, {4, 5, 1}}));
    EXPECT_EQ(result->PolygonVertexCount(), 9);
    FbxVertexColorChannel* c = result->Layer(0)->VertexColorChannel();
    ASSERT_EQ(c->DirectArray().Count(), 9);
    const int expected[9] = {0, 1, 2, 6, 7, 8, 8, 9, 6};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c->DirectArray().ElementAsVec4(i)[0], expected[i]) << i;
    FbxChannelArray& g = result->Layer(0)->PolygonGroupChannel()->DirectArray();
    ASSERT_EQ(g.Count(), 3);
    for (int t = 0; t < 3; ++t) {
        std::int32_t value = 0;
        EXPECT_TRUE(g.ValueAt(t, &value, K::kInteger));
        EXPECT_EQ(value, t == 0 ? 10 : 13);
    }
    // Quad side 0 at corner 3, side 3 at corner 7, twice; diagonal at 5.
    EXPECT_EQ(EdgeVertices(*result), (std::vector<int>{0, 3, 7, 7, 5}));
}

// Random polygons of 3 to 12 corners: every renumbered edge starts at a
// corner holding the source edge's control points in the same direction,
// every appended diagonal joins two corners that are not neighbours, and
// every corner keeps its source polygon vertex's value.
TEST_F(LegacyTriangulationTest, RandomPolygonsKeepEdgesAndCornerValues) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> size(3, 12);
    std::vector<FbxVec4> points;
    Polygons polygons;
    for (int p = 0; p < 40; ++p) {
        const int n = size(random);
        std::vector<int> polygon;
        for (int i = 0; i < n; ++i) {
            polygon.push_back(static_cast<int>(points.size()));
            points.emplace_back(std::cos(i * 0.7) + p, std::sin(i * 1.3), 0.1 * i, 0.0);
        }
        std::shuffle(polygon.begin() + 1, polygon.end(), random);
        polygons.push_back(polygon);
    }
    FbxMesh* source = MakeMesh(points, polygons);
    EXPECT_TRUE(source->BuildEdges());
    auto* normals =
        AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByPolygonVertex, C::kDirect);
    for (int i = 0; i < source->PolygonVertexCount(); ++i) {
        const FbxVec4 normal(i, 0, 0, 0);
        normals->DirectArray().Append(normal.Data(), K::kVector4);
    }
    const int sourceEdges = source->EdgeCount();
    FbxMesh* result = Legacy(source);
    ASSERT_NE(result, nullptr);

    int expectedCorners = 0;
    int diagonals = 0;
    for (const auto& polygon : polygons) {
        expectedCorners += 3 * (static_cast<int>(polygon.size()) - 2);
        diagonals += static_cast<int>(polygon.size()) - 3;
    }
    ASSERT_EQ(result->PolygonVertexCount(), expectedCorners);
    ASSERT_EQ(result->EdgeCount(), sourceEdges + diagonals);
    for (int e = 0; e < sourceEdges; ++e) {
        int a = -1, b = -1, x = -1, y = -1;
        source->EdgeEnds(e, a, b);
        result->EdgeEnds(e, x, y);
        EXPECT_EQ(a, x) << e;
        EXPECT_EQ(b, y) << e;
    }
    for (int e = sourceEdges; e < result->EdgeCount(); ++e) {
        int x = -1, y = -1;
        result->EdgeEnds(e, x, y);
        ASSERT_GE(x, 0);
        // Control points of one polygon are consecutive numbers: find it.
        int p = 0;
        while (!(polygons[p].front() <= x &&
                 x < polygons[p].front() + static_cast<int>(polygons[p].size())))
            ++p;
        const auto& polygon = polygons[p];
        const int n = static_cast<int>(polygon.size());
        const int i =
            static_cast<int>(std::find(polygon.begin(), polygon.end(), x) - polygon.begin());
        const int j =
            static_cast<int>(std::find(polygon.begin(), polygon.end(), y) - polygon.begin());
        ASSERT_LT(j, n);
        EXPECT_NE((i + 1) % n, j);
        EXPECT_NE((j + 1) % n, i);
    }
    FbxNormalChannel* n = result->Layer(0)->NormalChannel();
    ASSERT_EQ(n->DirectArray().Count(), expectedCorners);
    for (int corner = 0; corner < expectedCorners; ++corner) {
        const int value = static_cast<int>(n->DirectArray().ElementAsVec4(corner)[0]);
        EXPECT_EQ(source->PolygonVertexIndices()[value], result->PolygonVertexIndices()[corner]);
    }
}

TEST_F(LegacyTriangulationTest, TheSceneLegacyFlagCutsByTheStrip) {
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    ASSERT_NE(scene, nullptr);
    // Concave at corner 3: the triangulator cuts along 1-3, the strip
    // along 0-2.
    FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {1.5, 0.5, 0, 0}},
                             {{0, 1, 2, 3}}, scene);
    EXPECT_TRUE(mesh->BuildEdges());
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    ASSERT_TRUE(scene->RootNode()->AppendChild(node));
    ASSERT_TRUE(node->AddAttribute(mesh));
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.TriangulateScene(scene, true, true));
    FbxMesh* result = node->Mesh();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 2}, {2, 3, 0}}));
    EXPECT_EQ(EdgeVertices(*result), (std::vector<int>{0, 1, 3, 4, 2}));
}

TEST_F(LegacyTriangulationTest, FailedAllocationsLeaveNothingBehind) {
    FbxMesh* source = MakeMesh(Ring(7), {{0, 1, 2, 3, 4, 5, 6}, {0, 1}});
    EXPECT_TRUE(source->BuildEdges());
    testing::ForEachFailedAllocation([&] {
        FbxGeometryConversion conversion(manager);
        FbxMesh* result = conversion.TriangulateMeshLegacy(*source);
        if (result != nullptr) result->Dispose();
    });
}

}  // namespace
}  // namespace rezida
