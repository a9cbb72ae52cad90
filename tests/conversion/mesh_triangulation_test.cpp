// Mesh triangulation: the triangles each polygon becomes, and the channels
// carried over to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "conversion_test_support.h"
#include "geometry/layers/material_channel.h"
#include "shading/materials/surface_material.h"
#include "support/counting_hooks.h"
#include "support/plane_polygons.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
using testing::Polygons;

using testing::Cross;
using testing::InsidePolygon;
using testing::Point;
using testing::ShoelaceArea;

// The result is the cross product (b - a) x (c - a), left at its natural length, which is twice
// the triangle's area. Callers use the sign of a dot product with it, so no division is needed and
// a triangle without area gives a zero vector instead of a failure. For (0, 0), (1, 0), (1, 1) in
// the plane z = 0 it gives (0, 0, 1): counterclockwise corners face +z.
FbxVec4 TriangleNormal(const FbxMesh& mesh, int polygon) {
    const FbxVec4 a = mesh.ControlPointAt(mesh.PolygonVertex(polygon, 0));
    const FbxVec4 b = mesh.ControlPointAt(mesh.PolygonVertex(polygon, 1));
    const FbxVec4 c = mesh.ControlPointAt(mesh.PolygonVertex(polygon, 2));
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return FbxVec4(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0.0);
}

class MeshTriangulationTest : public testing::ConversionTest {
protected:
    // An ASSERT_ macro needs a function returning void, so a null result is recorded with
    // EXPECT_NE and still handed back. Most callers read the mesh straight away. The allocation
    // tests, where null is an accepted outcome, call TriangulateMesh themselves instead.
    FbxMesh* Triangulate(FbxMesh* source) {
        FbxGeometryConversion conversion(manager);
        FbxMesh* result = conversion.TriangulateMesh(*source);
        EXPECT_NE(result, nullptr);
        return result;
    }
};

// The quad starts at control point 2, so a corner's position in the polygon differs from its
// control point number. Values fetched by control point instead of by polygon vertex would
// therefore show up as wrong numbers.
TEST_F(MeshTriangulationTest, AConvexQuadGivesTwoTrianglesWithEachCornersOwnValues) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}, {0, 1, 0, 0}},
                               {{2, 3, 0, 1}});
    auto* normals = AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByPolygonVertex, C::kDirect);
    auto* colors =
        AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByPolygonVertex, C::kDirect);
    auto* uvs = AddChannel<FbxUVChannel>(*source, C::kDiffuseTexture, C::kByPolygonVertex,
                                        C::kIndexToDirect, true);
    // Each value encodes the polygon vertex i it belongs to. The UV indices run backwards, 3, 2,
    // 1, 0, so an index that was replaced by its position could not pass for the right one.
    for (int i = 0; i < 4; ++i) {
        const FbxVec4 normal(i, 10.0 + i, 0.0, 1.0);
        const FbxVec4 color(0.1 * i, 0.2, 0.3, 1.0);
        const FbxVec2 uv(0.25 * i, 1.0 - 0.25 * i);
        normals->DirectArray().Append(normal.Data(), K::kVector4);
        colors->DirectArray().Append(color.Data(), K::kVector4);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
        uvs->IndexArray().AppendInt(3 - i);
    }

    FbxMesh* result = Triangulate(source);
    ASSERT_EQ(result->PolygonCount(), 2);
    EXPECT_TRUE(result->AllTriangles());
    const FbxGeometryLayer* layer = result->Layer(0);
    FbxNormalChannel* n = layer->NormalChannel();
    FbxUVChannel* t = layer->UVChannelForTexture(C::kDiffuseTexture);
    FbxVertexColorChannel* c = layer->VertexColorChannel();
    ASSERT_EQ(n->DirectArray().Count(), 6);
    ASSERT_EQ(t->IndexArray().Count(), 6);
    ASSERT_EQ(c->DirectArray().Count(), 6);
    // Corner k of the source quad holds control point {2, 3, 0, 1}[k].
    const int positionOf[4] = {2, 3, 0, 1};
    // Two triangles have six corners but the quad has four, so two control points come up twice.
    // The flags prove that none was left out, which the checks on the values alone would not
    // notice.
    std::vector<bool> seen(4, false);
    for (int corner = 0; corner < 6; ++corner) {
        const int q = result->PolygonVertex(corner / 3, corner % 3);
        ASSERT_GE(q, 0);
        seen[q] = true;
        // Control point 0 sits at position 2, for example, so wherever a triangle uses it the
        // normal's second component must be 12, the color's first 0.2 and the UV index 1.
        const int k = positionOf[q];
        EXPECT_EQ(n->DirectArray().ElementAsVec4(corner)[1], 10.0 + k) << corner;
        EXPECT_EQ(c->DirectArray().ElementAsVec4(corner)[0], 0.1 * k) << corner;
        // Starting at -1, outside the valid range 0 to 3, keeps a read that stored nothing from
        // matching an expected index.
        std::int32_t uvIndex = -1;
        EXPECT_TRUE(t->IndexArray().ValueAt(corner, &uvIndex, K::kInteger));
        EXPECT_EQ(uvIndex, 3 - k) << corner;
    }
    EXPECT_EQ(seen, std::vector<bool>(4, true));
    // The source is untouched.
    EXPECT_EQ(CornersOf(*source), (Polygons{{2, 3, 0, 1}}));
    // The counts are asserted before the loop so that the element reads below stay in range even
    // if the source arrays had been resized.
    ASSERT_EQ(normals->DirectArray().Count(), 4);
    ASSERT_EQ(uvs->IndexArray().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(normals->DirectArray().ElementAsVec4(i)[1], 10.0 + i);
        EXPECT_EQ(colors->DirectArray().ElementAsVec4(i)[0], 0.1 * i);
        std::int32_t uvIndex = -1;
        EXPECT_TRUE(uvs->IndexArray().ValueAt(i, &uvIndex, K::kInteger));
        EXPECT_EQ(uvIndex, 3 - i);
    }
}

// Triangles of a simple polygon must tile it: positive orientation, inside
// it, and areas that add up to its own.
TEST_F(MeshTriangulationTest, ConcavePolygonsAreCoveredExactly) {
    // The corners of each shape are listed counterclockwise. The orientation check below relies on
    // this, since a clockwise shape would yield triangles with negative cross products.
    const std::vector<std::vector<Point>> shapes = {
        // An L-shaped hexagon.
        {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},
        // A comb of three teeth.
        {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
         {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
        // A concave pentagon (an arrow head).
        {{0, 0}, {4, 2}, {0, 4}, {1, 2}, {-1, 1}},
        // A concave quad (a dart).
        {{0, 0}, {2, 1}, {4, 0}, {2, 3}},
    };
    for (const auto& shape : shapes) {
        std::vector<FbxVec4> points;
        std::vector<int> corners;
        for (const Point& p : shape) {
            // A control point gets the number of its place in the shape, so a corner index of the
            // result can be used directly as an index into shape further down.
            corners.push_back(static_cast<int>(points.size()));
            points.push_back(FbxVec4(p.x, p.y, 0.0, 0.0));
        }
        FbxMesh* result = Triangulate(MakeMesh(points, {corners}));
        const int n = static_cast<int>(shape.size());
        // Cutting a simple polygon of n corners without adding points gives n - 2 triangles, so
        // the L-shaped hexagon must give 4 and the dart 2.
        ASSERT_EQ(result->PolygonCount(), n - 2) << n;
        double area = 0.0;
        for (int t = 0; t < result->PolygonCount(); ++t) {
            Point p[3];
            for (int k = 0; k < 3; ++k) p[k] = shape[result->PolygonVertex(t, k)];
            // The cross product is twice the signed area. Requiring it to be above zero rejects
            // both a flipped triangle and a flat one, and half of it feeds the running sum.
            const double twice = Cross(p[0], p[1], p[2]);
            EXPECT_GT(twice, 0.0) << n << " triangle " << t;
            area += twice / 2.0;
            // The centroid lies strictly within its triangle, away from the sides, so the inside
            // test does not depend on how boundary points are treated. A triangle laid across the
            // notch of the L, such as (1, 1), (3, 1), (1, 3), has its centroid at (5/3, 5/3),
            // outside the shape.
            const Point centroid{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
            EXPECT_TRUE(InsidePolygon(shape, centroid)) << n << " triangle " << t;
        }
        // Orientation and centroids do not rule out gaps or overlaps, which is why the total is
        // compared as well. The two areas are summed in different orders, so the comparison allows
        // the few units of rounding that EXPECT_DOUBLE_EQ accepts.
        EXPECT_DOUBLE_EQ(area, ShoelaceArea(shape)) << n;
    }
}

// Whatever plane a polygon lies in, its triangles keep its winding.
TEST_F(MeshTriangulationTest, TrianglesFaceWhereTheirPolygonFaces) {
    // The facing vectors give a side, not a unit normal. The tilted hexagon lies in the plane z =
    // x / 2 + y / 2, whose upward normal is (-0.5, -0.5, 1).
    const struct {
        const char* what;
        std::vector<FbxVec4> points;
        FbxVec4 facing;
    } cases[] = {
        {"quad facing -z", {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}}, {0, 0, -1, 0}},
        {"quad facing +x", {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}}, {1, 0, 0, 0}},
        {"quad facing -x", {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 0, 0}}, {-1, 0, 0, 0}},
        {"quad facing +y", {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}}, {0, 1, 0, 0}},
        {"quad facing -y", {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}}, {0, -1, 0, 0}},
        {"pentagon facing -z",
         {{0, 0, 0, 0}, {0, 2, 0, 0}, {1, 3, 0, 0}, {2, 2, 0, 0}, {2, 0, 0, 0}},
         {0, 0, -1, 0}},
        {"tilted hexagon",
         {{0, 0, 0, 0}, {2, 0, 1, 0}, {3, 1, 2, 0}, {2, 2, 2, 0}, {0, 2, 1, 0}, {-1, 1, 0, 0}},
         {-0.5, -0.5, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> corners;
        for (int i = 0; i < static_cast<int>(c.points.size()); ++i) corners.push_back(i);
        FbxMesh* result = Triangulate(MakeMesh(c.points, {corners}));
        ASSERT_EQ(result->PolygonCount(), static_cast<int>(c.points.size()) - 2) << c.what;
        for (int t = 0; t < result->PolygonCount(); ++t) {
            // Each triangle is checked by itself, since one flipped triangle among correct ones
            // would be hidden in a sum. A dot product of exactly zero fails too, which catches
            // triangles without area.
            const FbxVec4 normal = TriangleNormal(*result, t);
            const double dot =
                normal[0] * c.facing[0] + normal[1] * c.facing[1] + normal[2] * c.facing[2];
            EXPECT_GT(dot, 0.0) << c.what << " triangle " << t;
        }
    }
}

// A rhombus long from corner 0 to corner 2 is cut along its short diagonal,
// 1-3, which the strip a refused polygon falls back to would not take: so
// its triangles show that the polygon was projected facing the side its
// normal points to, for each axis and either side.
TEST_F(MeshTriangulationTest, AQuadIsProjectedFacingItsNormalOnEveryAxis) {
    // In each row the cross product of across and up is the named axis: y x z = +x, while z x y =
    // -x. Swapping the two vectors is what turns the same rhombus to face the other side.
    const struct {
        const char* what;
        FbxVec4 across;
        FbxVec4 up;
    } cases[] = {
        {"+z", {1, 0, 0, 0}, {0, 1, 0, 0}}, {"-z", {0, 1, 0, 0}, {1, 0, 0, 0}},
        {"+x", {0, 1, 0, 0}, {0, 0, 1, 0}}, {"-x", {0, 0, 1, 0}, {0, 1, 0, 0}},
        {"+y", {0, 0, 1, 0}, {1, 0, 0, 0}}, {"-y", {1, 0, 0, 0}, {0, 0, 1, 0}},
    };
    // Counterclockwise in the across/up plane, with diagonals of length 4 (corners 0 and 2) and 1
    // (corners 1 and 3). The large difference leaves no tie about which diagonal is the better
    // cut.
    const double rhombus[4][2] = {{-2.0, 0.0}, {0.0, -0.5}, {2.0, 0.0}, {0.0, 0.5}};
    for (const auto& c : cases) {
        std::vector<FbxVec4> points;
        for (const auto& p : rhombus) {
            FbxVec4 point;
            // The 3.0 moves the rhombus off the origin on all three axes, so its plane does not
            // pass through the origin. Corner 0 becomes (1, 3, 3) in the +z case and (3, 1, 3) in
            // the +x case.
            for (int k = 0; k < 3; ++k) point[k] = p[0] * c.across[k] + p[1] * c.up[k] + 3.0;
            points.push_back(point);
        }
        FbxMesh* result = Triangulate(MakeMesh(points, {{0, 1, 2, 3}}));
        ASSERT_EQ(result->PolygonCount(), 2) << c.what;
        for (int t = 0; t < 2; ++t) {
            std::vector<int> corners;
            for (int k = 0; k < 3; ++k) corners.push_back(result->PolygonVertex(t, k));
            // The test leaves open which corner a triangle starts with, and binary_search needs
            // sorted input. If both triangles hold corners 1 and 3, that diagonal is their shared
            // side; the strip's first triangle, 0, 1, 2, lacks corner 3 and would fail.
            std::sort(corners.begin(), corners.end());
            EXPECT_TRUE(std::binary_search(corners.begin(), corners.end(), 1) &&
                        std::binary_search(corners.begin(), corners.end(), 3))
                << c.what << " triangle " << t;
        }
    }
}

TEST_F(MeshTriangulationTest, TrianglesStayAndEachPolygonsTrianglesFollowInOrder) {
    // The polygon vertices are 0 to 2 for the first triangle, 3 to 6 for the quad and 7 to 9 for
    // the last triangle. In the result the quad takes up corners 3 to 8, so the last triangle's
    // values move from 7 to 9 up to corners 9 to 11.
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0},
                                {2, 0, 0, 0}, {2, 1, 0, 0}},
                               {{0, 1, 3}, {1, 4, 5, 2}, {2, 3, 1}});
    auto* colors =
        AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByPolygonVertex, C::kDirect);
    for (int i = 0; i < 10; ++i) {
        const FbxVec4 color(i, 0, 0, 1);
        colors->DirectArray().Append(color.Data(), K::kVector4);
    }
    FbxMesh* result = Triangulate(source);
    const Polygons corners = CornersOf(*result);
    ASSERT_EQ(corners.size(), 4u);
    // The outer triangles must keep their starting corner as well as their winding, so the vectors
    // are compared as they are. How the quad is cut is left open here.
    EXPECT_EQ(corners[0], (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(corners[3], (std::vector<int>{2, 3, 1}));
    FbxVertexColorChannel* c = result->Layer(0)->VertexColorChannel();
    ASSERT_EQ(c->DirectArray().Count(), 12);
    const int firstValues[3] = {0, 1, 2};
    const int lastValues[3] = {7, 8, 9};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c->DirectArray().ElementAsVec4(k)[0], firstValues[k]);
        EXPECT_EQ(c->DirectArray().ElementAsVec4(9 + k)[0], lastValues[k]);
    }
    // The quad's corners took the values of its own polygon vertices 3 to 6.
    for (int corner = 3; corner < 9; ++corner) {
        const int q = result->PolygonVertex(corner / 3, corner % 3);
        // Control point 1 is used by all three polygons, at polygon vertices 1, 3 and 9. Within
        // the quad only 3 is right, so a lookup that searched the whole mesh for the control point
        // would be caught.
        const int expected = q == 1 ? 3 : q == 4 ? 4 : q == 5 ? 5 : 6;
        EXPECT_EQ(c->DirectArray().ElementAsVec4(corner)[0], expected) << corner;
    }
}

// Polygons that pass through a control point more than once, small and
// large, after a triangle: every corner takes the value of the first polygon
// vertex holding its control point, and no other.
TEST_F(MeshTriangulationTest, EachCornerTakesTheFirstPolygonVertexOfItsControlPoint) {
    struct Case {
        const char* what;
        int corners;
        int period;  // control points repeat with this period; 0: never
    };
    const Case cases[] = {
        {"pentagon", 5, 0},
        {"small polygon with repeats", 12, 5},
        {"large polygon with repeats", 400, 37},
        {"large star", 3000, 0},
    };
    for (const Case& c : cases) {
        // This triangle has control points of its own and occupies polygon vertices 0 to 2. It
        // shifts the polygon's vertices by 3, so a lookup that forgot the polygon's start would
        // return wrong values.
        std::vector<FbxVec4> points = {{-3, -3, 0, 0}, {-2, -3, 0, 0}, {-2, -2, 0, 0}};
        std::vector<int> polygon;
        for (int i = 0; i < c.corners; ++i) {
            const double angle = 2 * std::numbers::pi * i / c.corners;
            const double radius = i % 2 == 0 ? 1.0 : 0.7;
            points.push_back({radius * std::cos(angle), radius * std::sin(angle), 0, 0});
            // With period 5, i = 2 and i = 7 both name control point 5. They are polygon vertices
            // 5 and 10, and any triangle corner on that control point must carry the value 5.
            // Control points beyond the period are still created but stay unused.
            polygon.push_back(3 + (c.period > 0 ? i % c.period : i));
        }
        FbxMesh* source = MakeMesh(points, {{0, 1, 2}, polygon});
        auto* normals =
            AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByPolygonVertex, C::kDirect);
        for (int i = 0; i < 3 + c.corners; ++i) {
            const FbxVec4 value(i, 0, 0, 0);
            normals->DirectArray().Append(value.Data(), K::kVector4);
        }
        FbxMesh* result = Triangulate(source);
        ASSERT_NE(result, nullptr) << c.what;
        // A polygon that revisits its control points has no count of triangles fixed by this test,
        // so it only demands the leading triangle and at least one more.
        ASSERT_GE(result->PolygonCount(), 2) << c.what;
        FbxNormalChannel* n = result->Layer(0)->NormalChannel();
        ASSERT_EQ(n->DirectArray().Count(), result->PolygonVertexCount()) << c.what;
        // Mismatches are counted and reported once per case, because the large star has thousands
        // of triangle corners and a check on each could flood the output.
        int wrong = 0;
        for (int corner = 3; corner < result->PolygonVertexCount(); ++corner) {
            const int q = result->PolygonVertex(corner / 3, corner % 3);
            // std::find stops at the first match, which is exactly the rule under test. The added
            // 3 turns the place in the polygon into a polygon vertex number of the mesh.
            const int first = 3 + static_cast<int>(std::find(polygon.begin(), polygon.end(), q) -
                                                   polygon.begin());
            if (n->DirectArray().ElementAsVec4(corner)[0] != first) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.what;
        result->Dispose();
        source->Dispose();
    }
}

TEST_F(MeshTriangulationTest, MaterialsByPolygonFollowTheirPolygonsTriangles) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0},
                                {2, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}},
                               {{0, 1, 2, 3}, {1, 4, 2}, {4, 5, 6, 2, 1}});
    auto* materials =
        AddChannel<FbxMaterialChannel>(*source, C::kMaterial, C::kByPolygon, C::kIndexToDirect);
    for (const int index : {1, 0, 1}) materials->IndexArray().AppendInt(index);
    FbxMesh* result = Triangulate(source);
    ASSERT_EQ(result->PolygonCount(), 6);
    FbxMaterialChannel* channel = result->Layer(0)->MaterialChannel();
    EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
    // The quad, triangle and pentagon yield 2, 1 and 3 triangles, so the indices 1, 0, 1 are
    // repeated that many times. The indices are all that is filled in here; the channel's direct
    // array gets no entries from the test.
    EXPECT_EQ(IntValues(channel->IndexArray()), (std::vector<int>{1, 1, 0, 1, 1, 1}));
}

TEST_F(MeshTriangulationTest, ADirectMaterialChannelIsIndexedInTheResultOnly) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}},
                               {{0, 1, 2, 3}});
    auto* materials = AddChannel<FbxMaterialChannel>(*source, C::kMaterial, C::kAllSame, C::kDirect);
    FbxMesh* result = Triangulate(source);
    FbxMaterialChannel* channel = result->Layer(0)->MaterialChannel();
    EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
    // One material covers the whole mesh under this mapping, so the new index array holds a single
    // 0 and does not grow to one entry per triangle.
    EXPECT_EQ(IntValues(channel->IndexArray()), (std::vector<int>{0}));
    EXPECT_EQ(materials->Reference(), C::kDirect);
    EXPECT_EQ(materials->IndexArray().Count(), 0);
}

// When the index array of a direct material channel cannot be made, the
// switch is not made: the source's channel stays direct with no indices,
// the triangulation goes on with a direct channel in the result, and a
// result whose channel was switched gives each triangle its own polygon's
// material. Whatever allocation fails, the source stays as it was and a
// result is whole: every channel that follows the polygons holds a value
// for each triangle or corner, so that no reader meets a material index
// array shorter than its triangles (a channel that cannot take its new
// size gives no result at all).
TEST_F(MeshTriangulationTest, ADirectMaterialChannelThatCannotBeIndexedStaysDirect) {
    FbxObject* red = FbxSurfaceMaterial::Create(manager, "red");
    FbxObject* blue = FbxSurfaceMaterial::Create(manager, "blue");
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0},
                                {2, 0, 0, 0}, {2, 1, 0, 0}},
                               {{0, 1, 2, 3}, {1, 4, 5, 2}});
    auto* materials = AddChannel<FbxMaterialChannel>(*source, C::kMaterial, C::kByPolygon, C::kDirect);
    // The array stores object pointers as its elements, so Append is given the address of the
    // pointer variable and not the object itself.
    for (const FbxObject* material : {red, blue}) {
        materials->DirectArray().Append(&material, K::kReference);
    }
    auto* normals = AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByPolygonVertex, C::kDirect);
    auto* uvs = AddChannel<FbxUVChannel>(*source, C::kDiffuseTexture, C::kByPolygonVertex,
                                        C::kIndexToDirect, true);
    for (int i = 0; i < 8; ++i) {
        const FbxVec4 normal(0.0, 0.0, 1.0, i);
        normals->DirectArray().Append(normal.Data(), K::kVector4);
        // The indices restart at 0 for the second quad, so each equals the corner's position
        // within its own polygon. The expected UV list further down can thus be read as the cut of
        // each quad.
        uvs->IndexArray().AppendInt(i % 4);
    }
    for (int i = 0; i < 4; ++i) {
        const FbxVec2 uv(0.25 * i, 0.5);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
    }
    // Both counters live outside the lambda so that they add up over the repeated runs.
    int stayedDirect = 0;
    int switched = 0;
    testing::ForEachFailedAllocation([&] {
        FbxGeometryConversion conversion(manager);
        FbxMesh* result = conversion.TriangulateMesh(*source);
        // The source is examined before the null check, so these expectations also hold for runs
        // that produce no mesh.
        EXPECT_EQ(materials->Reference(), C::kDirect);
        EXPECT_EQ(materials->DirectArray().Count(), 2);
        EXPECT_EQ(materials->IndexArray().Count(), 0);
        EXPECT_EQ(normals->DirectArray().Count(), 8);
        EXPECT_EQ(uvs->IndexArray().Count(), 8);
        EXPECT_EQ(source->PolygonCount(), 2);
        if (result == nullptr) return;
        EXPECT_EQ(result->PolygonCount(), 4);
        EXPECT_TRUE(result->AllTriangles());
        const FbxGeometryLayer* layer = result->Layer(0);
        FbxMaterialChannel* channel = layer->MaterialChannel();
        ASSERT_NE(channel, nullptr);
        if (channel->Reference() == C::kDirect) {
            ++stayedDirect;
            // A channel that stays direct needs one material entry per triangle, 4 for the two
            // quads. In the switched case the indices are repeated instead, 0, 0 for the first
            // quad and 1, 1 for the second.
            EXPECT_EQ(channel->DirectArray().Count(), 4);
        } else {
            ++switched;
            EXPECT_EQ(channel->Reference(), C::kIndexToDirect);
            EXPECT_EQ(IntValues(channel->IndexArray()), (std::vector<int>{0, 0, 1, 1}));
        }
        EXPECT_EQ(layer->NormalChannel()->DirectArray().Count(), 12);
        // Both quads are cut into corners 2, 3, 0 and 2, 0, 1. This fixes the starting corners as
        // well as the diagonal, so the strip's order 0, 1, 2, 2, 3, 0 would fail here, as would a
        // change in how the square's equal diagonals are decided.
        EXPECT_EQ(IntValues(layer->UVChannelForTexture(C::kDiffuseTexture)->IndexArray()),
                  (std::vector<int>{2, 3, 0, 2, 0, 1, 2, 3, 0, 2, 0, 1}));
        result->Dispose();
    });
    // Without these two checks the test could pass while one of the branches above was never
    // entered.
    EXPECT_GT(stayedDirect, 0);
    EXPECT_GT(switched, 0);
}

TEST_F(MeshTriangulationTest, ChannelsByControlPointKeepTheirValues) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}},
                               {{0, 1, 2, 3}});
    auto* normals = AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByControlPoint, C::kDirect);
    for (int i = 0; i < 4; ++i) {
        const FbxVec4 normal(0, 0, i, 1);
        normals->DirectArray().Append(normal.Data(), K::kVector4);
    }
    FbxMesh* result = Triangulate(source);
    FbxNormalChannel* n = result->Layer(0)->NormalChannel();
    // Triangulation leaves the control points alone, so the channel keeps 4 values and must not be
    // expanded to the 6 triangle corners.
    ASSERT_EQ(n->DirectArray().Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n->DirectArray().ElementAsVec4(i)[2], i);
}

// Polygons of fewer than three corners, and polygons whose corners lie on
// one line, make no triangle; the channels of the others stay in step.
TEST_F(MeshTriangulationTest, PolygonsWithoutAreaOrCornersMakeNoTriangle) {
    // Control points 0 to 3 lie on the x axis, which makes the quad flat. It has enough corners
    // for the strip, so this also shows that a polygon without area is dropped and not handed to
    // that fallback.
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0},
                                {1, 1, 0, 0}},
                               {{0, 1, 4}, {2}, {0, 1, 2, 3}, {3, 4}, {1, 2, 4}});
    auto* colors =
        AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByPolygonVertex, C::kDirect);
    auto* groups =
        AddChannel<FbxPolygonGroupChannel>(*source, C::kPolygonGroup, C::kByPolygon, C::kDirect);
    for (int i = 0; i < source->PolygonVertexCount(); ++i) {
        const FbxVec4 color(i, 0, 0, 1);
        colors->DirectArray().Append(color.Data(), K::kVector4);
    }
    for (int p = 0; p < 5; ++p) groups->DirectArray().AppendInt(10 + p);
    FbxMesh* result = Triangulate(source);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 4}, {1, 2, 4}}));
    FbxVertexColorChannel* c = result->Layer(0)->VertexColorChannel();
    ASSERT_EQ(c->DirectArray().Count(), 6);
    // The skipped polygons own polygon vertices 3 to 9, so the last triangle's colors jump to 10,
    // 11, 12. Its group is 14 for the same reason: 10 plus polygon number 4.
    const int expected[6] = {0, 1, 2, 10, 11, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c->DirectArray().ElementAsVec4(i)[0], expected[i]);
    EXPECT_EQ(IntValues(result->Layer(0)->PolygonGroupChannel()->DirectArray()),
              (std::vector<int>{10, 14}));
}

TEST_F(MeshTriangulationTest, StripPatterns) {
    // The number of corners is the sole input, so the pattern cannot depend on shape. Neighbouring
    // triangles in the list share a side: for 7 corners these are 0-2, 0-3, 3-6 and 4-6. Two
    // corners are valid input and leave the array empty.
    const struct {
        int n;
        std::vector<int> expected;
    } cases[] = {
        {2, {}},
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 3, 0}},
        {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
        {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
        {7, {0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5}},
    };
    for (const auto& c : cases) {
        FbxElementArray out(FbxInt32ElementTraits);
        ASSERT_TRUE(FbxGeometryConversion::StripTriangleIndices(out, c.n));
        std::vector<int> got;
        for (int i = 0; i < out.Count(); ++i) got.push_back(out.Get<std::int32_t>(i));
        EXPECT_EQ(got, c.expected) << c.n;
    }
}

TEST_F(MeshTriangulationTest, APolygonTheTriangulatorRefusesIsCutByTheStrip) {
    // A pentagon whose sides cross.
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 0},
                                {1, 2, 0, 0}},
                               {{0, 1, 2, 3, 4}});
    FbxMesh* result = Triangulate(source);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 2}, {2, 3, 0}, {0, 3, 4}}));
}

// A figure eight of unequal loops: its sides cross, and the constrained
// triangulation keeps only two triangles of it, so a corner and its values
// would leave the mesh. One closed contour over every corner must give
// n - 2 triangles, or the strip cuts the polygon, every corner kept.
TEST_F(MeshTriangulationTest, APolygonWhoseCutWouldDropCornersIsCutByTheStrip) {
    // Side 4-5 crosses 0-1 at (1, 1), and side 3-4 crosses 1-2. The signed area is 4, not zero, so
    // the polygon does not count as flat. Six corners call for four triangles, and the two from
    // the constrained cut fall short of that.
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {2, 2, 0, 0}, {6, 0, 0, 0}, {6, 4, 0, 0},
                                {2, 0, 0, 0}, {0, 2, 0, 0}},
                               {{0, 1, 2, 3, 4, 5}});
    auto* colors =
        AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByPolygonVertex, C::kDirect);
    for (int i = 0; i < 6; ++i) {
        const FbxVec4 color(i, 0, 0, 1);
        colors->DirectArray().Append(color.Data(), K::kVector4);
    }
    FbxMesh* result = Triangulate(source);
    EXPECT_EQ(CornersOf(*result), (Polygons{{0, 1, 2}, {2, 3, 0}, {0, 3, 5}, {3, 4, 5}}));
    FbxVertexColorChannel* c = result->Layer(0)->VertexColorChannel();
    // The colors hold their corner's number in the first component, so reading them back as
    // indices shows which of the six corners survived, however often each was used.
    std::vector<bool> kept(6, false);
    for (int i = 0; i < c->DirectArray().Count(); ++i) {
        kept[static_cast<std::size_t>(c->DirectArray().ElementAsVec4(i)[0])] = true;
    }
    EXPECT_EQ(kept, std::vector<bool>(6, true));
}

TEST_F(MeshTriangulationTest, EdgesAreRebuiltForTheTriangles) {
    FbxMesh* source = MakeCube();
    ASSERT_EQ(source->EdgeCount(), 12);
    FbxMesh* result = Triangulate(source);
    ASSERT_EQ(result->PolygonCount(), 12);
    // Cutting the cube's six quads adds one diagonal each to the 12 original edges, giving 18.
    // More would mean that sides shared by two triangles were stored twice.
    ASSERT_EQ(result->EdgeCount(), 18);
    for (int e = 0; e < result->EdgeCount(); ++e) {
        int a = -1;
        int b = -1;
        result->EdgeEnds(e, a, b);
        EXPECT_GE(a, 0);
        EXPECT_GE(b, 0);
        EXPECT_NE(a, b);
    }
    EXPECT_EQ(source->EdgeCount(), 12);
}

TEST_F(MeshTriangulationTest, FailedAllocationsLeaveNoLeakAndNoHalfMesh) {
    testing::ForEachFailedAllocation([&] {
        // Built without checks: any of these steps may be the one that fails.
        FbxMesh* source = FbxMesh::Create(manager, "cube");
        if (source == nullptr) return;
        (void)source->AllocateControlPoints(8);
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i are the coordinates, so corner 5 is at (1, 0, 1). The quads
            // below name the corners by these numbers.
            source->StoreControlPoint(FbxVec4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 0), i);
        }
        for (const auto& quad : Polygons{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}}) {
            source->OpenPolygon(-1, -1, -1, false);
            for (const int corner : quad) source->AppendPolygonVertex(corner);
        }
        // Built whole, or not at all.
        if (!source->BuildEdges()) {
            EXPECT_EQ(source->EdgeCount(), 0);
        }
        FbxNormalChannel* normals = nullptr;
        // Normals are added only if the new layer took index 0, since the next call reads
        // Layer(0). Otherwise normals stays null and the later checks on it are skipped.
        if (source->AppendLayer() == 0) {
            normals = static_cast<FbxNormalChannel*>(
                source->Layer(0)->CreateChannelOfKind(C::kNormal, false));
        }
        if (normals != nullptr) {
            normals->SetMapping(C::kByPolygonVertex);
            // Four quads of four corners make 16 polygon vertices, one normal for each, numbered
            // in the third component.
            for (int i = 0; i < 16; ++i) {
                const FbxVec4 normal(0, 0, i, 1);
                normals->DirectArray().Append(normal.Data(), K::kVector4);
            }
        }
        // An append may be the step that fails, so the count actually reached is recorded and
        // later compared, instead of assuming 16.
        const int normalCount = normals != nullptr ? normals->DirectArray().Count() : 0;
        FbxGeometryConversion conversion(manager);
        FbxMesh* result = conversion.TriangulateMesh(*source);
        // Null is an accepted outcome. A returned mesh must be complete, with three polygon
        // vertices for each polygon, and is disposed within the run so that it does not count as a
        // leak.
        if (result != nullptr) {
            EXPECT_TRUE(result->AllTriangles());
            EXPECT_EQ(result->PolygonVertexCount(), 3 * result->PolygonCount());
            result->Dispose();
        }
        // Whatever failed, the source keeps its values.
        if (normals != nullptr) {
            ASSERT_EQ(normals->DirectArray().Count(), normalCount);
            for (int i = 0; i < normalCount; ++i) {
                EXPECT_EQ(normals->DirectArray().ElementAsVec4(i)[2], i);
            }
        }
        source->Dispose();
    });
}

}  // namespace
}  // namespace rezida
