// Meshes built from listed positions and polygons for the mesh tests, with
// readers of a layer channel's values.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"

namespace rezida::testing {

using Points = std::vector<FbxVec4>;
using Polygons = std::vector<std::vector<int>>;

// A position with w fixed at 1, the form in which the tests list and compare points.
inline FbxVec4 P(double x, double y, double z) { return FbxVec4(x, y, z, 1.0); }

class MeshTest : public RegisteredTypesTest {
protected:
    // Stores the points first, then opens a polygon per list and appends its corners to the one
    // just opened. Corner indexes go in as given, even negative ones or ones past the last point,
    // which some tests rely on. An empty polygon list leaves a mesh of points alone.
    FbxMesh* NewMesh(const Points& points, const Polygons& polygons) {
        FbxMesh* mesh = FbxMesh::Create(registered_.Manager(), "mesh");
        EXPECT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->AllocateControlPoints(static_cast<int>(points.size())));
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            mesh->StoreControlPoint(points[i], i);
        }
        for (const std::vector<int>& corners : polygons) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int c : corners) mesh->AppendPolygonVertex(c);
        }
        return mesh;
    }

    // The unit square in z = 0, counter-clockwise seen from +z.
    FbxMesh* NewSquare() {
        return NewMesh({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, {{0, 1, 2, 3}});
    }

    // Every value of a channel's direct array.
    static std::vector<FbxVec4> Vec4s(FbxLayerChannel* channel) {
        std::vector<FbxVec4> values;
        // A missing channel reads as no values, so a test's size check fails instead of a null
        // pointer being followed.
        if (channel == nullptr) return values;
        FbxChannelArray& direct = *channel->DirectChannelArray();
        for (int i = 0; i < direct.Count(); ++i) values.push_back(direct.ElementAsVec4(i));
        return values;
    }
    // The counterpart of Vec4s for two-component values, with the same empty result for a null
    // channel.
    static std::vector<FbxVec2> Vec2s(FbxLayerChannel* channel) {
        std::vector<FbxVec2> values;
        if (channel == nullptr) return values;
        FbxChannelArray& direct = *channel->DirectChannelArray();
        for (int i = 0; i < direct.Count(); ++i) values.push_back(direct.ElementAsVec2(i));
        return values;
    }
    // Takes the array itself, so it reads index arrays as well as direct arrays of integers.
    static std::vector<int> Ints(FbxChannelArray& array) {
        std::vector<int> values;
        for (int i = 0; i < array.Count(); ++i) {
            std::int32_t value = 0;
            (void)array.ValueAt(i, &value, FbxValueKind::kInteger);
            values.push_back(value);
        }
        return values;
    }
    // Joins the polygons' corner lists, so a place in the result is a polygon vertex number: with
    // {0, 1, 2} and {2, 1, 3}, place 4 is the second corner of polygon 1.
    static std::vector<int> Corners(const FbxMesh& mesh) {
        std::vector<int> corners;
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            for (int k = 0; k < mesh.PolygonSize(p); ++k)
                corners.push_back(mesh.PolygonVertex(p, k));
        }
        return corners;
    }
    // Lists, per edge, the polygon vertex it opens at, not a control point.
    static std::vector<int> Edges(const FbxMesh& mesh) {
        std::vector<int> edges;
        for (int e = 0; e < mesh.EdgeCount(); ++e) edges.push_back(mesh.EdgeVertex(e));
        return edges;
    }
};

// Vectors compared in x, y, z and w within 1e-9.
inline ::testing::AssertionResult Near4(const FbxVec4& actual, const FbxVec4& expected) {
    // Returning an AssertionResult lets EXPECT_TRUE print both vectors when they differ.
    if (FbxVec4NearlyEqual(actual, expected, 1e-9)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
           << ") is not (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
           << expected[3] << ")";
}

}  // namespace rezida::testing
