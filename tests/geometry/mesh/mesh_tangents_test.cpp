/*
 * Checks how a mesh derives tangents and binormals from a UV channel and its normals. The tests
 * build small meshes, generate normals, hang UVs on a layer and then ask for tangents; the order
 * matters, because generation without normals fails. Results are read back from the tangent and
 * binormal channels of the layer asked for, where w of a tangent carries the handedness as 1 or
 * -1. The cases run from a flat quad over UV seams and the choice of layer to broken polygons and
 * UVs without any extent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_fixture.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using testing::Near4;
using testing::P;

class MeshTangentsTest : public testing::MeshTest {
protected:
    // A UV channel of the layer with the values; by polygon vertex through
    // the indices when there are some, else by control point.
    static FbxUVChannel* AddUVs(FbxMesh& mesh, int layer, const char* name,
                                const std::vector<FbxVec2>& values,
                                const std::vector<int>& indices = {}) {
        FbxUVChannel* uvs = C::CreateUV(&mesh, name);
        // A helper that returns a value cannot use ASSERT_NE, which returns void, so a null
        // channel is reported here and then still dereferenced below.
        EXPECT_NE(uvs, nullptr);
        while (mesh.LayerCount() <= layer) EXPECT_GE(mesh.AppendLayer(), 0);
        mesh.Layer(layer)->SetUVChannelForTexture(uvs, C::kDiffuseTexture);
        // The index list decides both settings together: without one, value i belongs to control
        // point i; with one, entry i names the value of polygon vertex i.
        uvs->SetMapping(indices.empty() ? C::kByControlPoint : C::kByPolygonVertex);
        uvs->SetReference(indices.empty() ? C::kDirect : C::kIndexToDirect);
        for (const FbxVec2& value : values) {
            uvs->DirectArray().Append(value.Data(), FbxValueKind::kVector2);
        }
        for (int index : indices) uvs->IndexArray().AppendInt(index);
        return uvs;
    }
    static std::vector<FbxVec4> Tangents(FbxMesh& mesh, int layer) {
        return Vec4s(mesh.Layer(layer)->TangentChannel());
    }
    static std::vector<FbxVec4> Binormals(FbxMesh& mesh, int layer) {
        return Vec4s(mesh.Layer(layer)->BinormalChannel());
    }
};

TEST_F(MeshTangentsTest, AFlatQuadGetsItsUVAxesAndMirroringFlipsTheHandedness) {
    struct Case {
        const char* what;
        std::vector<FbxVec2> uvs;
        FbxVec4 tangent;
    };
    // In the plain case u grows along +x, so the tangent is +x. Mirrored, u falls from 1 to 0
    // along x and the tangent turns to -x while v still grows along +y. For a normal of +z, the
    // cross product of normal and tangent is then -y, and w = -1 turns it back to the +y binormal
    // that both cases expect.
    const std::vector<Case> cases = {
        {"plain", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, FbxVec4(1, 0, 0, 1)},
        {"mirrored in u", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, FbxVec4(-1, 0, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxMesh* quad = NewSquare();
        ASSERT_TRUE(quad->GenerateNormals(true, true, false));
        FbxUVChannel* uvs = AddUVs(*quad, 0, "map1", c.uvs);
        ASSERT_TRUE(quad->GenerateTangents(uvs, 0, false));
        FbxTangentChannel* tangents = quad->Layer(0)->TangentChannel();
        ASSERT_NE(tangents, nullptr);
        EXPECT_STREQ(tangents->Name().Text(), "map1");
        // Normals and UVs are both by control point here, so one frame per point is enough and
        // four tangents come out instead of one per polygon vertex.
        EXPECT_EQ(tangents->Mapping(), C::kByControlPoint);
        EXPECT_EQ(quad->Layer(0)->BinormalChannel()->Mapping(), C::kByControlPoint);
        for (const FbxVec4& tangent : Tangents(*quad, 0)) EXPECT_TRUE(Near4(tangent, c.tangent));
        for (const FbxVec4& binormal : Binormals(*quad, 0)) {
            EXPECT_TRUE(Near4(binormal, FbxVec4(0, 1, 0, 1)));
        }
        ASSERT_EQ(Tangents(*quad, 0).size(), 4u);

        // Tangents in place stay without overwrite.
        quad->Layer(0)->TangentChannel()->DirectArray().StoreVec4At(0, FbxVec4(5, 5, 5, 5));
        // Keeping what is there counts as success, so a true result does not mean that tangents
        // were computed. The value 5 could not come from a unit tangent, which makes an unwanted
        // rewrite visible.
        EXPECT_TRUE(quad->GenerateTangents(uvs, 0, false));
        EXPECT_TRUE(Near4(Tangents(*quad, 0)[0], FbxVec4(5, 5, 5, 5)));
        EXPECT_TRUE(quad->GenerateTangentsForLayer(0, true));
        EXPECT_TRUE(Near4(Tangents(*quad, 0)[0], c.tangent));
    }
}

TEST_F(MeshTangentsTest, SharedCornersMergeUnlessAUVSeamSeparatesThem) {
    // Folded along the side 1-2 with one normal per control point.
    const std::vector<FbxVec2> values = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    struct Case {
        const char* what;
        std::vector<int> indices;
        bool merged;
    };
    // Values 4 and 5 repeat the coordinates of values 2 and 1. The seam case therefore has equal
    // UVs on both sides of the shared side and differs in the indices alone: corners merge by UV
    // index, not by UV value.
    const std::vector<Case> cases = {
        {"one UV index per shared point", {0, 1, 2, 2, 1, 3}, true},
        {"a seam along the shared side", {0, 1, 2, 4, 5, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Point 3 is lifted to z = 1, so the triangles lie in different planes. Along u the first
        // runs in direction (1, 0, 0) and the second, from point 2 to point 3, in (1, 0, 1). In a
        // flat mesh both directions would be equal and unmerged corners would look merged.
        FbxMesh* fold =
            NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 1)}, {{0, 1, 2}, {2, 1, 3}});
        ASSERT_TRUE(fold->GenerateNormals(true, true, false));
        AddUVs(*fold, 0, "map1", values, c.indices);
        ASSERT_TRUE(fold->GenerateTangentsForUVName("map1", true));
        EXPECT_EQ(fold->Layer(0)->TangentChannel()->Mapping(), C::kByPolygonVertex);
        const std::vector<FbxVec4> tangents = Tangents(*fold, 0);
        ASSERT_EQ(tangents.size(), 6u);
        // Polygon vertices 1 and 4 use point 1, 2 and 3 use point 2.
        EXPECT_EQ(Near4(tangents[1], tangents[4]), c.merged);
        EXPECT_EQ(Near4(tangents[2], tangents[3]), c.merged);
        EXPECT_TRUE(Near4(Binormals(*fold, 0)[1], Binormals(*fold, 0)[4]) == c.merged);
    }
}

TEST_F(MeshTangentsTest, ChannelsLayersAndNamesDecideWhatIsGenerated) {
    FbxMesh* quad = NewSquare();
    FbxUVChannel* first = AddUVs(*quad, 0, "first", {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Normals are needed.
    EXPECT_FALSE(quad->GenerateTangents(first, 0, true));
    EXPECT_FALSE(quad->GenerateTangents(nullptr, 0, true));
    ASSERT_TRUE(quad->GenerateNormals(true, true, false));
    EXPECT_FALSE(quad->GenerateTangentsForUVName("missing", true));
    EXPECT_FALSE(quad->GenerateTangentsForUVName(nullptr, true));
    // Asking by layer needs an existing layer with UVs to work from, whereas GenerateTangents
    // below accepts a layer number past the end, as it is handed its UVs.
    EXPECT_FALSE(quad->GenerateTangentsForLayer(3, true));

    // Tangents of layer 0 do not keep layer 1 from getting its own.
    FbxUVChannel* second = AddUVs(*quad, 1, "second", {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}});
    ASSERT_TRUE(quad->GenerateTangents(first, 0, true));
    ASSERT_TRUE(quad->GenerateTangents(second, 1, false));
    ASSERT_EQ(Tangents(*quad, 1).size(), 4u);
    // Here u falls from 0 to -1 as y grows, so the tangent is -y, and v grows along +x. This is a
    // rotation and not a mirroring, so w stays 1.
    EXPECT_TRUE(Near4(Tangents(*quad, 1)[0], FbxVec4(0, -1, 0, 1)));
    EXPECT_STREQ(quad->Layer(1)->TangentChannel()->Name().Text(), "second");
    EXPECT_TRUE(quad->GenerateAllTangents(true));

    // A layer that does not exist yet: one new layer holds both channels.
    FbxMesh* one = NewSquare();
    ASSERT_TRUE(one->GenerateNormals(true, true, false));
    FbxUVChannel* uvs = AddUVs(*one, 0, "map1", {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The layer number is not kept: the mesh has one layer, so asking for layer 5 appends a single
    // layer, which becomes layer 1.
    ASSERT_TRUE(one->GenerateTangents(uvs, 5, true));
    ASSERT_EQ(one->LayerCount(), 2);
    EXPECT_EQ(Tangents(*one, 1).size(), 4u);
    EXPECT_EQ(Binormals(*one, 1).size(), 4u);
    EXPECT_TRUE(Near4(Tangents(*one, 1)[0], FbxVec4(1, 0, 0, 1)));

    FbxMesh* bare = NewMesh({P(0, 0, 0)}, {});
    EXPECT_FALSE(bare->GenerateAllTangents(true));
    FbxMesh* plain = NewSquare();
    // Having no UVs is not an error: the call succeeds with nothing to do, while the mesh without
    // polygons above fails.
    EXPECT_TRUE(plain->GenerateAllTangents(true));
    EXPECT_EQ(plain->Layer(0)->TangentChannel(), nullptr);
}

TEST_F(MeshTangentsTest, BadCornersAndDegenerateUVsStayFinite) {
    // Polygon vertices 0-3 belong to the quad, 4-6 to the triangle that names the absent point 9,
    // and 7-8 to the polygon of two corners. That makes the nine UV indices and the nine tangents
    // expected below.
    FbxMesh* mesh = NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)},
                            {{0, 1, 2, 3}, {0, 9, 1}, {2, 3}});
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    // Every UV the same: no UV axis at all.
    FbxUVChannel* uvs = AddUVs(*mesh, 0, "flat", {{0.5, 0.5}}, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(mesh->GenerateTangents(uvs, 0, true));
    const std::vector<FbxVec4> tangents = Tangents(*mesh, 0);
    ASSERT_EQ(tangents.size(), 9u);
    // With all UVs equal the UV area is 0, so dividing by it without a check would give infinities
    // or NaN.
    for (const FbxVec4& tangent : tangents) {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(tangent[i]));
    }
    // The polygon with a corner outside the points and the two-sided one get
    // no frame.
    for (int v = 4; v < 9; ++v) EXPECT_TRUE(Near4(tangents[v], FbxVec4(0, 0, 0, 0)));
}

}  // namespace
}  // namespace rezida
