// Meshes and their layer elements read from files the project's writer
// makes: a skinned mesh with its bind pose, CGFX material and take read back
// object by object; control points, polygons, channels with their modes,
// arrays and names, the placement of elements in layers, and the repairs of
// a mesh whose indices leave its arrays.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "animation/eval/anim_stack.h"
#include "fbx7_test_support.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "geometry_scenes.h"
#include "object/objects/object_criterion.h"
#include "scene/documents/scene.h"
#include "scene/rigging/pose.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/textures/file_texture.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture
using Ch = FbxLayerChannel;
using Ints = std::vector<std::int32_t>;
using Doubles = std::vector<double>;

// Describes small meshes as records, imports them, and turns the result into plain vectors so that
// a whole array is compared in one expectation. MeshOf fetches the mesh through the node "Quad",
// and Values, Vectors and Polygons flatten its channels and corners. Tests that only look at the
// mesh go through ForBothForms or ForMesh; tests about damaged indices go through ForMeshStatus,
// which also checks the status the import left. The test of large arrays runs its own imports,
// because it compares encodings and changes bytes of a finished file.
FbxMesh* MeshOf(FbxScene& scene) {
    FbxNode* node = scene.NodeByName(FbxCharString("Quad"));
    return node != nullptr ? FbxCastToMesh(node->AttributeAt(0)) : nullptr;
}

// T has to be the type that belongs to the array's kind, since the array's own kind is what is
// asked for and nothing is converted here. A missing array gives an empty list, the same as an
// array without entries.
template <typename T>
std::vector<T> Values(FbxChannelArray* array) {
    std::vector<T> values;
    if (array == nullptr) return values;
    for (int i = 0; i < array->Count(); ++i) {
        // Zeroed first, so that a failed read adds a defined value to the list.
        T value{};
        // This has to be an EXPECT: a fatal assertion returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(array->ValueAt(i, &value, array->Kind()));
        values.push_back(value);
    }
    return values;
}

// Four-component values as plain lists.
std::vector<Doubles> Vectors(FbxChannelArray* array) {
    std::vector<Doubles> values;
    // The null test is part of the loop condition, so a missing array gives an empty list here
    // too.
    for (int i = 0; array != nullptr && i < array->Count(); ++i) {
        values.push_back(Xyzw(array->ElementAsVec4(i)));
    }
    return values;
}

// One list of control point indices per polygon, in corner order, so a single comparison covers
// the number of polygons, their sizes and their corners.
std::vector<std::vector<int>> Polygons(const FbxMesh& mesh) {
    std::vector<std::vector<int>> polygons(mesh.PolygonCount());
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        for (int v = 0; v < mesh.PolygonSize(p); ++v)
            polygons[p].push_back(mesh.PolygonVertex(p, v));
    }
    return polygons;
}

// Adds two ways to run a check on the mesh of a described file: one for files where only the mesh
// matters, and one that also pins down the status of each import.
class Fbx7MeshTest : public Fbx7Test {
protected:
    // The mesh's fields written in both forms; `check` sees each mesh.
    void ForMesh(const char* name, std::vector<Rec> fields,
                 const std::function<void(FbxMesh&)>& check) {
        ForBothForms(name, MeshFile(std::move(fields)), [&](FbxScene& scene) {
            FbxMesh* mesh = MeshOf(scene);
            // A failed assertion leaves only this callback, before `check` could be given a null
            // mesh.
            ASSERT_NE(mesh, nullptr);
            check(*mesh);
        });
    }

    // The same, one import per form, with the status the mesh must leave:
    // code 7 naming it when it was repaired, success otherwise.
    void ForMeshStatus(const std::string& name, const std::vector<Rec>& fields, bool damaged,
                       const std::function<void(FbxMesh&)>& check) {
        // The loop is written out here because the status has to be looked at after each import,
        // before the next one.
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(name + (binary ? " binary" : " ascii"));
            FileDescription fileDesc = MeshFile(fields);
            fileDesc.binary = binary;
            FbxScene* scene = Import(Write(name + ".fbx", fileDesc));
            // A damaged mesh must not stop the import: there has to be a scene even where an error
            // status is expected.
            ASSERT_NE(scene, nullptr) << StatusText();
            if (damaged) {
                EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidFile);
                EXPECT_EQ(StatusText(), "File is corrupted: object \"Quad\"");
            } else {
                // Success is demanded as strictly as damage, so a repair reported for a whole mesh
                // fails as well.
                EXPECT_EQ(importer->Status().Code(), FbxResult::kSuccess) << StatusText();
            }
            FbxMesh* mesh = MeshOf(*scene);
            ASSERT_NE(mesh, nullptr);
            // The checks use Layer(0) without testing it. A mesh that lost all its polygons is
            // excused, since its check looks only at the polygon count.
            if (mesh->PolygonCount() > 0) {
                ASSERT_NE(mesh->Layer(0), nullptr);
            }
            check(*mesh);
            // The mesh belongs to this scene, so `check` must not keep pointers to it for later.
            scene->Dispose();
        }
    }
};

// Two quads side by side share the edge between points 1 and 2, so six points serve eight corners.
// The numbers below follow from that.
TEST_F(Fbx7MeshTest, SkinnedQuadsReadAsTheFileHolds) {
    ForBothForms("skinned_quads", SkinnedQuadScene(true), [](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->ControlPointCount(), 6);
        // Control points are read with w as 0.
        EXPECT_EQ(Xyzw(mesh->ControlPointAt(5)), (Doubles{2, 1, 0, 0}));
        EXPECT_EQ(Polygons(*mesh), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {1, 4, 5, 2}}));

        ASSERT_EQ(mesh->LayerCount(), 1);
        FbxGeometryLayer* layer = mesh->Layer(0);
        FbxNormalChannel* normals = layer->NormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->Mapping(), Ch::kByPolygonVertex);
        EXPECT_EQ(normals->Reference(), Ch::kDirect);
        // By polygon vertex means one normal per corner: two quads of four corners make eight.
        // Their w is 1, where normals without W values get 0.
        EXPECT_EQ(Vectors(normals->DirectChannelArray()),
                  std::vector<Doubles>(8, Doubles{0, 0, 1, 1}));

        FbxUVChannel* uvs = layer->UVChannelForTexture(Ch::kDiffuseTexture);
        ASSERT_NE(uvs, nullptr);
        EXPECT_STREQ(uvs->Name().Text(), "UVMap");
        EXPECT_EQ(uvs->Mapping(), Ch::kByPolygonVertex);
        EXPECT_EQ(uvs->Reference(), Ch::kIndexToDirect);
        // at() throws if the array is too short, where plain indexing would read past its end.
        EXPECT_EQ(Uv(Values<FbxVec2>(uvs->DirectChannelArray()).at(2)), (Doubles{0.5, 1}));
        // Eight index entries, one per corner, share the UVs of the points they have in common: 1
        // and 2 appear in both quads.
        EXPECT_EQ(Values<std::int32_t>(uvs->IndexChannelArray()), (Ints{0, 1, 2, 3, 1, 4, 5, 2}));
        FbxVec2 uv;
        bool unmapped = true;
        // Polygon 1, corner 2 is entry 4 + 2 = 6 of the index array. That entry holds 5, and UV 5
        // is (1, 1).
        EXPECT_TRUE(mesh->PolygonVertexUV(1, 2, "UVMap", uv, unmapped));
        EXPECT_EQ(Uv(uv), (Doubles{1, 1}));

        FbxMaterialChannel* materials = layer->MaterialChannel();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->Mapping(), Ch::kAllSame);
        // With one material for the whole mesh a single index is enough for both polygons.
        EXPECT_EQ(Values<std::int32_t>(materials->IndexChannelArray()), (Ints{0}));

        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
        EXPECT_EQ(skin->SkinningType(), FbxSkin::kLinear);
        EXPECT_EQ(skin->DeformAccuracy(), 25.0);
        // Fatal, because the two clusters are fetched by number right below.
        ASSERT_EQ(skin->ClusterCount(), 2);
        const FbxCluster* first = skin->Cluster(0);
        const FbxCluster* second = skin->Cluster(1);
        EXPECT_STREQ(first->Link()->NameText(), "Bone0");
        EXPECT_STREQ(second->Link()->NameText(), "Bone1");
        // The indices come as a bare pointer, so the test supplies the length: the first three
        // entries, and four weights for the second cluster.
        EXPECT_EQ(Ints(first->ControlPointIndices(), first->ControlPointIndices() + 3),
                  (Ints{0, 1, 3}));
        EXPECT_EQ(Doubles(second->ControlPointWeights(), second->ControlPointWeights() + 4),
                  (Doubles{0.5, 1, 1, 1}));
        FbxAffine4 matrix;
        // The cluster's own matrix and that of its link move by different amounts, 3 and 2, so
        // mixing up the two fields would show.
        EXPECT_EQ(Xyzw(second->TransformMatrix(matrix).Translation()), (Doubles{0, 3, 0, 0}));
        EXPECT_EQ(Xyzw(second->TransformLinkMatrix(matrix).Translation()), (Doubles{0, 2, 0, 0}));
        EXPECT_EQ(Xyzw(first->TransformMatrix(matrix).Translation()), (Doubles{1, 0, 0, 0}));

        const FbxPropertyRef root = scene.RootProperty();
        auto* pose = dynamic_cast<FbxPose*>(root.SourceObjectOfClassAt(FbxPose::StaticClassId(), 0));
        ASSERT_NE(pose, nullptr);
        EXPECT_TRUE(pose->IsBindPose());
        ASSERT_EQ(pose->EntryCount(), 2);
        // The pose entry must name the same node object that the cluster links to, not just a node
        // of the same name.
        EXPECT_EQ(pose->NodeAt(1), second->Link());
        // Row 3 holds the translation, and its 2 agrees with the link matrix of the second
        // cluster. Element (0, 1) lies off the diagonal, so the pair also shows that rows and
        // columns were not swapped.
        EXPECT_EQ(pose->MatrixAt(1).Element(3, 1), 2.0);
        EXPECT_EQ(pose->MatrixAt(1).Element(0, 1), 1.0);

        // The walk the exported material records make: the root binding
        // table's sources, as the material's properties, to their files.
        FbxObject* material = mesh->NodeAt(0)->MaterialObjectAt(0);
        ASSERT_NE(material, nullptr);
        FbxImplementation* implementation = FindShaderImplementation(material, "ImplementationCGFX");
        ASSERT_NE(implementation, nullptr);
        FbxBindingTable* table = implementation->RootTable();
        ASSERT_NE(table, nullptr);
        std::vector<std::string> bound;
        for (int i = 0; i < table->EntryCount(); ++i) {
            // The source of an entry is a path of property names parted by "|", so the property is
            // looked up by path and not by a single name.
            const FbxPropertyRef property = material->PropertyByPath(table->EntryAt(i)->Source(), true);
            const FbxObjectCriterion files =
                FbxObjectCriterion::ClassIsA(FbxFileTexture::StaticClassId());
            // A property may have several sources. Only file textures count, and an entry without
            // any adds nothing to the list.
            for (int k = 0; k < property.CountSourceObjectsMatching(files); ++k) {
                auto* texture = static_cast<FbxFileTexture*>(property.SourceObjectMatchingAt(files, k));
                bound.push_back(std::string(table->EntryAt(i)->Source()) + " " + texture->FileName());
            }
        }
        // The whole list is compared, so a second binding that leads to a file would fail just as
        // a missing one would.
        EXPECT_EQ(bound, std::vector<std::string>{"Maya|DiffuseTexture C:/art/tex/wood_d.png"});

        // Exactly one animation stack: a take that was read twice would be caught here.
        ASSERT_EQ(root.CountSourceObjectsOfClass(FbxAnimStack::StaticClassId()), 1);
        auto* stack = static_cast<FbxAnimStack*>(
            root.SourceObjectOfClassAt(FbxAnimStack::StaticClassId(), 0));
        EXPECT_STREQ(stack->NameText(), "Take 001");
        EXPECT_EQ(stack->LocalTimeSpan().Start().Ticks(), 0);
        EXPECT_EQ(stack->LocalTimeSpan().Stop().Ticks(), 46186158000);
    });
}

// The last corner of a polygon is stored as its complement, a negative number, and that is the
// only mark of where a polygon ends.
TEST_F(Fbx7MeshTest, PolygonsAndPointsFollowTheirArrays) {
    struct Case {
        const char* name;
        Doubles points;
        Ints polygons;
        int pointCount;
        std::vector<std::vector<int>> expected;
    };
    // In the first case -3 stands for point 2 and -1 for point 0, which gives {0, 1, 2} and {2, 3,
    // 0}. The second case has no closing negative index, and its corners still make a polygon.
    const Case cases[] = {
        {"two",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
         {0, 1, -3, 2, 3, -1},
         4,
         {{0, 1, 2}, {2, 3, 0}}},
        {"open", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 2}, 3, {{0, 1, 2}}},
        // A seventh value makes no point.
        {"seven", {0, 0, 0, 1, 1, 1, 9}, {0, 1, -1}, 2, {{0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForMesh(c.name, {R("Vertices", {c.points}), R("PolygonVertexIndex", {c.polygons})},
                [&c](FbxMesh& mesh) {
                    // Only full triples count: seven values give 7 / 3 = 2 points.
                    EXPECT_EQ(mesh.ControlPointCount(), c.pointCount);
                    EXPECT_EQ(Polygons(mesh), c.expected);
                });
    }
}

// The same three fields are read twice, first alone and then with "Smoothness". Alone they leave
// the mesh at its defaults.
TEST_F(Fbx7MeshTest, SubdivisionFieldsNeedSmoothness) {
    const std::vector<Rec> fields = {R("PreviewDivisionLevels", {I(2)}),
                                     R("DisplaySubdivisions", {I(1)}), R("BoundaryRule", {I(3)})};
    ForMesh("no_smoothness", fields, [](FbxMesh& mesh) {
        EXPECT_EQ(mesh.PreviewLevels(), 0);
        EXPECT_FALSE(mesh.ShowSubdivisions());
    });
    std::vector<Rec> withSmoothness = fields;
    // Added behind the fields it switches on, so the reader cannot rely on meeting it first.
    withSmoothness.push_back(R("Smoothness", {I(2)}));
    ForMesh("smoothness", withSmoothness, [](FbxMesh& mesh) {
        EXPECT_EQ(mesh.Smoothness(), 2);
        EXPECT_EQ(mesh.PreviewLevels(), 2);
        EXPECT_TRUE(mesh.ShowSubdivisions());
        // The boundary rule is taken over as the number written.
        EXPECT_EQ(mesh.BoundaryRule(), 3);
    });
}

// The quads with one more layer element field and the layer placing it.
std::vector<Rec> QuadsWith(std::vector<Rec> elements,
                           std::vector<std::pair<const char*, int>> members) {
    // Six points and two quads, so elements by vertex need six entries, by corner eight and by
    // polygon two.
    std::vector<Rec> fields = {R("Vertices", {QuadPoints()}),
                               R("PolygonVertexIndex", {QuadPolygons()})};
    fields.insert(fields.end(), elements.begin(), elements.end());
    // Each member pairs an element type with its typed index, which is the element's place among
    // those of the same type.
    fields.push_back(Layer(0, std::move(members)));
    return fields;
}

TEST_F(Fbx7MeshTest, ElementsReadTheFieldsOfTheirVersionAndReference) {
    // Two vectors, so that a W array or an index array with one entry is shorter than the vectors
    // it goes with.
    const Doubles twoNormals = {0, 0, 1, 0, 1, 0};
    // W is read from version 102; a short W array fills what it holds.
    ForMesh("w_101",
            QuadsWith(
                {LayerElement(
                    "LayerElementNormal", 101, "ByVertice", "Direct",
                    {R("Normals", {Doubles{0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1}}),
                     R("NormalsW", {Doubles(6, 1.0)})})},
                {{"LayerElementNormal", 0}}),
            [](FbxMesh& mesh) {
                const auto normals = Vectors(mesh.Layer(0)->NormalChannel()->DirectChannelArray());
                ASSERT_EQ(normals.size(), 6u);
                // The file wrote a W of 1 for each normal, but at version 101 that array is passed
                // over and w stays 0.
                EXPECT_EQ(normals[1], (Doubles{0, 1, 0, 0}));
            });
    ForMesh("short_w",
            QuadsWith({LayerElement("LayerElementTangent", 102, "AllSame", "Direct",
                                    {R("Tangents", {twoNormals}), R("TangentsW", {Doubles{-1}})})},
                      {{"LayerElementTangent", 0}}),
            [](FbxMesh& mesh) {
                // The single W of -1 goes to the first tangent. The second has none left and keeps
                // 0, and neither tangent is dropped.
                EXPECT_EQ(Vectors(mesh.Layer(0)->TangentChannel()->DirectChannelArray()),
                          (std::vector<Doubles>{{0, 0, 1, -1}, {0, 1, 0, 0}}));
            });
    // Normals read their index for "Index"; colours only for IndexToDirect.
    ForMesh("index_modes",
            QuadsWith({LayerElement("LayerElementNormal", 101, "AllSame", "Index",
                                    {R("Normals", {twoNormals}), R("NormalsIndex", {Ints{1}})}),
                       LayerElement("LayerElementColor", 101, "AllSame", "Index",
                                    {R("Colors", {Doubles{1, 0, 0, 1, 0, 1, 0, 0.5}}),
                                     R("ColorIndex", {Ints{1}})})},
                      {{"LayerElementNormal", 0}, {"LayerElementColor", 0}}),
            [](FbxMesh& mesh) {
                FbxGeometryLayer* layer = mesh.Layer(0);
                // The reference was written as "Index", and for normals that is enough to read the
                // index array.
                EXPECT_EQ(Values<std::int32_t>(layer->NormalChannel()->IndexChannelArray()),
                          (Ints{1}));
                FbxVertexColorChannel* colors = layer->VertexColorChannel();
                // The colours keep the reference the file gave, even though their index array is
                // left unread.
                EXPECT_EQ(colors->Reference(), Ch::kIndex);
                EXPECT_TRUE(Values<std::int32_t>(colors->IndexChannelArray()).empty());
                // The colours themselves are read in full, with their alpha as the fourth value.
                EXPECT_EQ(Vectors(colors->DirectChannelArray()).at(1), (Doubles{0, 1, 0, 0.5}));
            });
    // Names other than the file's own map to nothing; smoothing stays direct.
    ForMesh("names",
            QuadsWith({LayerElement("LayerElementSmoothing", 102, "byPolygon", "IndexToDirect",
                                    {R("Smoothing", {Ints{1, 0}})}, "Geometry::Soft")},
                      {{"LayerElementSmoothing", 0}}),
            [](FbxMesh& mesh) {
                FbxSmoothingChannel* smoothing = mesh.Layer(0)->SmoothingChannel();
                // The file wrote "byPolygon" with a small b, and mapping names are matched letter
                // by letter.
                EXPECT_EQ(smoothing->Mapping(), Ch::kNoMapping);
                // The file asked for "IndexToDirect", which smoothing does not take over.
                EXPECT_EQ(smoothing->Reference(), Ch::kDirect);
                EXPECT_STREQ(smoothing->Name().Text(), "Soft");
                // The values are read even though the mapping was not recognised.
                EXPECT_EQ(Values<std::int32_t>(smoothing->DirectChannelArray()), (Ints{1, 0}));
            });
}

// Large arrays are decoded where the mesh keeps them. Compressed, plain or
// in ASCII, the mesh holds the same values; a compressed array whose stream
// is damaged reads as none, the file reported damaged, the others whole.
TEST_F(Fbx7MeshTest, LargeArraysReadAlikeInEveryFormAndDamageEmptiesOnlyTheirOwn) {
    // A multiple of four, so the corners make exactly 100 quads with none left open.
    constexpr int kPoints = 400;
    Doubles points, normals, normalsW, uvs;
    Ints polygons, uvIndex, edges;
    for (int i = 0; i < kPoints; ++i) {
        points.insert(points.end(), {i * 1.0, i * 0.5, -i * 0.25});
        normals.insert(normals.end(), {i * 0.125, 1.0, -i * 0.5});
        normalsW.push_back(i * 2.0);
        uvs.insert(uvs.end(), {i * 0.25, 1.0 - i * 0.25});
        // Each fourth corner is complemented to close its quad: 3 is written as -4 and ends {0, 1,
        // 2, 3}.
        polygons.push_back(i % 4 == 3 ? ~i : i);
        // Runs backwards from 399 to 0, so that it cannot be mistaken for a plain count of the
        // corners.
        uvIndex.push_back(kPoints - 1 - i);
        // Every other one names no polygon vertex.
        edges.push_back(i % 2 == 0 ? i : kPoints + i);
    }
    // Values left over after the last whole point, normal or UV make none.
    const auto meshFields = [&](const Doubles& over) {
        // Appends up to n values of `over` to a copy, so the arrays the expected result is built
        // from stay as they are. Two extra values fall short of a point, and one falls short of a
        // normal or a UV pair.
        const auto with = [&over](Doubles values, std::size_t n) {
            const auto taken = static_cast<std::ptrdiff_t>(std::min(n, over.size()));
            values.insert(values.end(), over.begin(), over.begin() + taken);
            return values;
        };
        return std::vector<Rec>{
            R("Vertices", {with(points, 2)}),
            R("PolygonVertexIndex", {polygons}),
            R("Edges", {edges}),
            LayerElement("LayerElementNormal", 102, "ByVertice", "Direct",
                         {R("Normals", {with(normals, 1)}), R("NormalsW", {normalsW})}),
            LayerElement("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                         {R("UV", {with(uvs, 1)}), R("UVIndex", {uvIndex})}),
            Layer(0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}})};
    };
    const std::vector<Rec> fields = meshFields({});
    // Plain copies of what a mesh holds, so they can be compared array by array with the expected
    // ones.
    struct Read {
        std::vector<Doubles> points, normals, uvs;
        Ints uvIndex, edges;
        std::vector<Ints> polygons;
    };
    const auto read = [](FbxMesh& mesh) {
        Read r;
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            r.polygons.emplace_back();
            for (int k = 0; k < mesh.PolygonSize(p); ++k) {
                r.polygons.back().push_back(mesh.PolygonVertex(p, k));
            }
        }
        for (int e = 0; e < mesh.EdgeCount(); ++e) r.edges.push_back(mesh.EdgeVertex(e));
        for (int i = 0; i < mesh.ControlPointCount(); ++i) {
            r.points.push_back(Xyzw(mesh.ControlPoints()[i]));
        }
        FbxGeometryLayer* layer = mesh.Layer(0);
        // Without a layer there are no channels to ask, and the lists for normals and UVs stay
        // empty.
        if (layer == nullptr) return r;
        r.normals = Vectors(layer->NormalChannel()->DirectChannelArray());
        FbxUVChannel* uv = layer->UVChannelForTexture(Ch::kDiffuseTexture);
        for (const FbxVec2& v : Values<FbxVec2>(uv->DirectChannelArray())) {
            r.uvs.push_back(Uv(v));
        }
        r.uvIndex = Values<std::int32_t>(uv->IndexChannelArray());
        return r;
    };
    // Built from the source arrays and not from a first import, so a mistake that all forms share
    // is still found.
    Read expected;
    for (int i = 0; i < kPoints; ++i) {
        // Points have no fourth value in the file, so w is 0, while each normal takes its w from
        // the W array, as version 102 allows.
        expected.points.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2], 0.0});
        expected.normals.push_back(
            {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2], normalsW[i]});
        expected.uvs.push_back({uvs[2 * i], uvs[2 * i + 1]});
        // One quad for each four corners, with the closing index turned back: i = 4 gives {4, 5,
        // 6, 7}.
        if (i % 4 == 0) expected.polygons.push_back({i, i + 1, i + 2, i + 3});
        // An edge that names no polygon vertex is read as 0 and not dropped, so the later edges
        // keep their places.
        expected.edges.push_back(i % 2 == 0 ? i : 0);
    }
    expected.uvIndex = uvIndex;
    FileDescription fileDesc = MeshFile(fields);
    // Compression appears only with the binary form, each time with and without values left over.
    for (const auto& [binary, compressed, over] : {std::tuple{false, false, false},
                                                   {true, false, false},
                                                   {true, true, false},
                                                   {false, false, true},
                                                   {true, false, true},
                                                   {true, true, true}}) {
        SCOPED_TRACE(std::string(binary ? "binary" : "ascii") + (compressed ? " compressed" : "") +
                     (over ? " values left over" : ""));
        // The two leftover values must change nothing: 1202 values still make 400 points, and the
        // comparisons are the same for all six files.
        FileDescription form = MeshFile(over ? meshFields({7.0, 8.0}) : fields);
        form.binary = binary;
        form.compressArrays = compressed;
        FbxScene* scene = Import(Write("forms.fbx", form));
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxMesh* mesh = MeshOf(*scene);
        ASSERT_NE(mesh, nullptr);
        const Read r = read(*mesh);
        EXPECT_EQ(r.points, expected.points);
        EXPECT_EQ(r.normals, expected.normals);
        EXPECT_EQ(r.uvs, expected.uvs);
        EXPECT_EQ(r.uvIndex, expected.uvIndex);
        EXPECT_EQ(r.polygons, expected.polygons);
        EXPECT_EQ(r.edges, expected.edges);
        // Read holds copies, so the scene can go before the next form is imported.
        scene->Dispose();
    }
    // The compressed file with the checksum of one array's stream changed.
    fileDesc.binary = true;
    fileDesc.compressArrays = true;
    const std::string good = Write("good.fbx", fileDesc);
    std::ifstream in(good, std::ios::binary);
    // The whole file is kept in memory, and each round below damages a fresh copy, so only one
    // array is broken at a time.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string field :
         {"Vertices", "PolygonVertexIndex", "Edges", "Normals", "NormalsW", "UV", "UVIndex"}) {
        SCOPED_TRACE(field);
        // The record's name, then its one array value: letter, count,
        // encoding and length, then the stream.
        const char letter =
            field == "UVIndex" || field == "PolygonVertexIndex" || field == "Edges" ? 'i' : 'd';
        // The search includes the length byte before the name and the type letter behind it. That
        // keeps "UV" from matching "UVIndex" and "Normals" from matching "NormalsW".
        const std::size_t name =
            bytes.find(std::string(1, static_cast<char>(field.size())) + field + letter);
        ASSERT_NE(name, std::string::npos);
        // Skips the length byte and the name, and so points at the type letter. From there the
        // count is at 1, the encoding at 5, the length at 9 and the stream at 13.
        const std::size_t value = name + 1 + field.size();
        ASSERT_EQ(bytes[value + 5], 1) << "compressed";
        std::uint32_t length = 0;
        // Copied byte by byte, because the number can stand at any offset in the file and a cast
        // pointer might not be aligned.
        std::memcpy(&length, bytes.data() + value + 9, 4);
        std::string damaged = bytes;
        // A zlib stream ends with its checksum, so flipping one bit of the last byte leaves the
        // packed data intact. Only the comparison of checksums can notice the damage.
        damaged[value + 13 + length - 1] ^= 0x01;
        const std::string path = folder / ("damaged_" + field + ".fbx");
        std::ofstream(path, std::ios::binary) << damaged;
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        // The import still gives a scene, and the damage shows only in its status.
        EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidFile) << StatusText();
        FbxMesh* mesh = MeshOf(*scene);
        ASSERT_NE(mesh, nullptr);
        const Read r = read(*mesh);
        // Comparing the two truth values checks both directions: the damaged array must be empty,
        // and in the other rounds it must not be.
        EXPECT_EQ(r.points.empty(), field == "Vertices");
        if (field != "Vertices") {
            EXPECT_EQ(r.points, expected.points);
        }
        // Without points every polygon is off them and goes.
        const bool noPolygons = field == "PolygonVertexIndex" || field == "Vertices";
        EXPECT_EQ(r.polygons.empty(), noPolygons);
        if (!noPolygons) {
            EXPECT_EQ(r.polygons, expected.polygons);
        }
        // Edges are asked only to be present, which has to hold even in the rounds where the
        // polygons are gone.
        EXPECT_EQ(r.edges.empty(), field == "Edges");
        EXPECT_EQ(r.normals.empty(), field == "Normals");
        if (field == "NormalsW") {
            // The vectors whole, their w as without a W array.
            for (int i = 0; i < static_cast<int>(r.normals.size()); ++i) {
                Doubles withoutW = expected.normals[i];
                // A damaged W array costs the normals only their fourth value, the same result as
                // when no W array was written.
                withoutW[3] = 0.0;
                EXPECT_EQ(r.normals[i], withoutW);
            }
        } else if (field != "Normals") {
            EXPECT_EQ(r.normals, expected.normals);
        }
        EXPECT_EQ(r.uvs.empty(), field == "UV");
        if (field != "UV") {
            EXPECT_EQ(r.uvs, expected.uvs);
        }
        // Here too only presence is asked, also in the round that loses the UVs the indices point
        // to.
        EXPECT_EQ(r.uvIndex.empty(), field == "UVIndex");
        scene->Dispose();
    }
}

TEST_F(Fbx7MeshTest, LayersPlaceTheElementsTheyName) {
    // Two normal elements of one vector each, pointing different ways, so the value alone tells
    // which of them a layer got.
    const Rec normals = LayerElement("LayerElementNormal", 101, "AllSame", "Direct",
                                     {R("Normals", {Doubles{0, 0, 1}})});
    const Rec otherNormals = LayerElement("LayerElementNormal", 101, "AllSame", "Direct",
                                          {R("Normals", {Doubles{1, 0, 0}})});
    // The second layer takes the second normal element; a layer beyond the
    // next one is passed over.
    std::vector<Rec> fields = QuadsWith({normals, otherNormals}, {{"LayerElementNormal", 0}});
    // The typed index 1 means the second normal element. The other three names refer to elements
    // this mesh does not have.
    fields.push_back(Layer(1, {{"LayerElementNormal", 1},
                               {"LayerElementMaterial", 0},
                               {"LayerElementTexture", 0},
                               {"LayerElementBumpTextures", 1}}));
    // Only two layers exist when this one is read, so number 5 would leave a gap.
    fields.push_back(Layer(5, {{"LayerElementNormal", 0}}));
    ForMesh("layers", fields, [](FbxMesh& mesh) {
        // Layers 0 and 1 count, and the one numbered 5 has left no trace.
        ASSERT_EQ(mesh.LayerCount(), 2);
        FbxGeometryLayer* second = mesh.Layer(1);
        EXPECT_EQ(Vectors(second->NormalChannel()->DirectChannelArray()),
                  (std::vector<Doubles>{{1, 0, 0, 0}}));
        // A material named without material elements is one for all.
        ASSERT_NE(second->MaterialChannel(), nullptr);
        EXPECT_EQ(second->MaterialChannel()->Mapping(), Ch::kAllSame);
        // The channel made for the missing material element has no index entries of its own.
        EXPECT_TRUE(Values<std::int32_t>(second->MaterialChannel()->IndexChannelArray()).empty());
        // A texture named without a texture element is treated like the material: a channel that
        // is the same for the whole mesh.
        ASSERT_NE(second->TextureChannel(Ch::kDiffuseTexture), nullptr);
        EXPECT_EQ(second->TextureChannel(Ch::kDiffuseTexture)->Mapping(), Ch::kAllSame);
        EXPECT_EQ(second->TextureChannel(24), nullptr);
        // Layer 0 named only normals, so the channel made for the second layer must not appear
        // here.
        EXPECT_EQ(mesh.Layer(0)->MaterialChannel(), nullptr);
    });
    // Without "Layer" fields the elements belong to the mesh and to no layer.
    ForMesh("no_layer",
            {R("Vertices", {QuadPoints()}), R("PolygonVertexIndex", {QuadPolygons()}), normals},
            [](FbxMesh& mesh) {
                // The mesh still has one layer, but the normals are not placed in it by default.
                ASSERT_EQ(mesh.LayerCount(), 1);
                EXPECT_EQ(mesh.Layer(0)->NormalChannel(), nullptr);
            });
}

TEST_F(Fbx7MeshTest, UserDataArraysKeepTheirOwnCounts) {
    // Makes one element from pairs of a type and its values. The type serves as the array's name
    // as well, so the name checked below also tells which array it is.
    const auto userData = [](std::vector<std::pair<const char*, Value>> arrays) {
        std::vector<Rec> data = {R("UserDataId", {I(7)})};
        for (auto& [type, values] : arrays) {
            data.push_back(R("UserDataArray", {},
                             {R("UserDataName", {S(type)}), R("UserDataType", {S(type)}),
                              R("UserData", {values})}));
        }
        return LayerElement("LayerElementUserData", 101, "ByVertice", "Direct", std::move(data));
    };
    // The first element declares a vector: it is dropped and the second one
    // takes typed index 0.
    ForMesh("user_data",
            QuadsWith({userData({{"Vector", Doubles{1, 2, 3}}}),
                       userData({{"Number", Doubles{1, 2, 3, 4, 5, 6}},
                                 {"Integer", Ints{1, 2, 3, 4, 5, 6, 7}}})},
                      {{"LayerElementUserData", 0}}),
            [](FbxMesh& mesh) {
                FbxUserDataChannel* channel = mesh.Layer(0)->UserDataChannel();
                ASSERT_NE(channel, nullptr);
                EXPECT_EQ(channel->Id(), 7);
                // The dropped element had one array and this one has two, so the count shows that
                // typed index 0 now means the second element.
                ASSERT_EQ(channel->MemberTypeCount(), 2);
                EXPECT_STREQ(channel->MemberNameAt(1), "Integer");
                EXPECT_EQ(Values<double>(channel->DataArrayAt(0)), (Doubles{1, 2, 3, 4, 5, 6}));
                // Seven integers next to six numbers: neither array is cut or filled up to the
                // length of the other, nor to the six points of the mesh.
                EXPECT_EQ(Values<std::int32_t>(channel->DataArrayAt(1)).size(), 7u);
            });
}

// Corners and layer entries that leave their arrays are dropped or repaired
// as they are read: the file loads and its status says which mesh was
// damaged.
TEST_F(Fbx7MeshTest, MeshesWhoseIndicesLeaveTheirArraysAreRepaired) {
    // 24 values make eight normals, one for each corner of the two quads.
    const Doubles eightNormals(24, 0.5);
    // A missing channel gives an empty list, so the comparison fails instead of a null pointer
    // being used.
    const auto indices = [](FbxLayerChannel* channel) {
        return channel != nullptr ? Values<std::int32_t>(channel->IndexChannelArray()) : Ints{};
    };
    // One damaged mesh per case, with the fields to write and the check for what must be left of
    // it.
    struct Case {
        const char* name;
        std::vector<Rec> fields;
        std::function<void(FbxMesh&)> check;
    };
    // In the first case corner 6 lies past the points 0 to 5, so its whole polygon goes and the
    // second one stays. In the next case the lowest int closes the polygon; its complement is
    // 2147483647, again past the points, and no polygon is left.
    const Case cases[] = {
        {"corner",
         {R("Vertices", {QuadPoints()}), R("PolygonVertexIndex", {Ints{0, 1, 6, -4, 1, 4, 5, -3}})},
         [](FbxMesh& mesh) { EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int>>{{1, 4, 5, 2}})); }},
        {"negative_corner",
         {R("Vertices", {QuadPoints()}), R("PolygonVertexIndex", {Ints{0, 1, -2147483647 - 1}})},
         [](FbxMesh& mesh) { EXPECT_EQ(mesh.PolygonCount(), 0); }},
        {"uv_index",
         QuadsWith({LayerElement("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                                 {R("UV", {Doubles{0, 0, 1, 1}}),
                                  R("UVIndex", {Ints{0, 1, 0, 1, 0, 1, 0, 2}})})},
                   {{"LayerElementUV", 0}}),
         [&](FbxMesh& mesh) {
             // Two UVs allow the indices 0 and 1. The last entry, 2, is set to 0 and the others
             // stay.
             EXPECT_EQ(indices(mesh.Layer(0)->UVChannelForTexture(FbxLayerChannel::kFirstTextureKind)), (Ints{0, 1, 0, 1, 0, 1, 0, 0}));
         }},
        {"short_normals", QuadsWith({LayerElement("LayerElementNormal", 101, "ByPolygonVertex",
                                                  "Direct", {R("Normals", {Doubles(21, 0.5)})})},
                                    {{"LayerElementNormal", 0}}),
         // Kept as read: what follows reads past its end as no value.
         [](FbxMesh& mesh) {
             ASSERT_NE(mesh.Layer(0)->NormalChannel(), nullptr);
             // 21 values make seven normals for eight corners. Nothing is filled in, yet the mesh
             // counts as damaged.
             EXPECT_EQ(mesh.Layer(0)->NormalChannel()->DirectChannelArray()->Count(), 7);
         }},
        {"normal_index",
         QuadsWith({LayerElement("LayerElementNormal", 101, "ByPolygonVertex", "IndexToDirect",
                                 {R("Normals", {eightNormals}),
                                  R("NormalsIndex", {Ints{0, 1, 2, 3, 4, 5, 6, 8}})})},
                   {{"LayerElementNormal", 0}}),
         [&](FbxMesh& mesh) {
             // Eight normals end at index 7, so the 8 in the last place becomes 0.
             EXPECT_EQ(indices(mesh.Layer(0)->NormalChannel()), (Ints{0, 1, 2, 3, 4, 5, 6, 0}));
         }},
        {"material", QuadsWith({LayerElement("LayerElementMaterial", 101, "ByPolygon",
                                             "IndexToDirect", {R("Materials", {Ints{0, -2}})})},
                               {{"LayerElementMaterial", 0}}),
         [&](FbxMesh& mesh) { EXPECT_EQ(indices(mesh.Layer(0)->MaterialChannel()), (Ints{0, 0})); }},
        {"short_materials", QuadsWith({LayerElement("LayerElementMaterial", 101, "ByPolygon",
                                                    "IndexToDirect", {R("Materials", {Ints{0}})})},
                                      {{"LayerElementMaterial", 0}}),
         [&](FbxMesh& mesh) { EXPECT_EQ(indices(mesh.Layer(0)->MaterialChannel()), (Ints{0})); }},
    };
    // Each of these cases must report damage, including the short arrays that are left as they
    // were read.
    for (const Case& c : cases) ForMeshStatus(c.name, c.fields, true, c.check);
}

// Index entries at the very edges of what is kept stay as read and report
// nothing, and the most negative entry is still repaired: the check that
// finds a channel whole must agree with the repair entry by entry.
TEST_F(Fbx7MeshTest, IndicesAtTheEdgesOfTheirArraysStayAsRead) {
    const auto indices = [](FbxLayerChannel* channel) {
        return channel != nullptr ? Values<std::int32_t>(channel->IndexChannelArray()) : Ints{};
    };
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    const int kLowest = -2147483647 - 1;
    struct Case {
        const char* name;
        std::vector<Rec> fields;
        // Whether the import has to report damage; this table holds cases of both kinds.
        bool damaged;
        std::function<void(FbxMesh&)> check;
    };
    // The first two cases hold the outermost values that are kept, and the last two the lowest
    // int. A bounds check that negates or subtracts could overflow on that value and let it
    // through.
    const Case cases[] = {
        {"uv_edges",
         QuadsWith({LayerElement("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                                 {R("UV", {Doubles{0, 0, 1, 1}}),
                                  R("UVIndex", {Ints{-1, 1, 0, 1, 0, 1, 1, -1}})})},
                   {{"LayerElementUV", 0}}),
         false,
         [&](FbxMesh& mesh) {
             // With two UVs the highest valid index is 1, and -1 is kept as it is. Both must come
             // back unchanged.
             EXPECT_EQ(indices(mesh.Layer(0)->UVChannelForTexture(FbxLayerChannel::kFirstTextureKind)),
                       (Ints{-1, 1, 0, 1, 0, 1, 1, -1}));
         }},
        {"material_edges",
         QuadsWith({LayerElement("LayerElementMaterial", 101, "ByPolygon", "IndexToDirect",
                                 {R("Materials", {Ints{2147483647, -1}})})},
                   {{"LayerElementMaterial", 0}}),
         false,
         [&](FbxMesh& mesh) {
             // Material indices have no upper limit here: even the largest int is kept. Below, -1
             // is the last value kept, since -2 is set to 0 in the test before this one.
             EXPECT_EQ(indices(mesh.Layer(0)->MaterialChannel()), (Ints{2147483647, -1}));
         }},
        {"uv_lowest",
         QuadsWith({LayerElement("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                                 {R("UV", {Doubles{0, 0, 1, 1}}),
                                  R("UVIndex", {Ints{0, 1, 0, 1, 0, 1, 0, kLowest}})})},
                   {{"LayerElementUV", 0}}),
         true,
         [&](FbxMesh& mesh) {
             // Only the last entry is replaced, and the seven before it keep their values.
             EXPECT_EQ(indices(mesh.Layer(0)->UVChannelForTexture(FbxLayerChannel::kFirstTextureKind)),
                       (Ints{0, 1, 0, 1, 0, 1, 0, 0}));
         }},
        {"material_lowest",
         QuadsWith({LayerElement("LayerElementMaterial", 101, "ByPolygon", "IndexToDirect",
                                 {R("Materials", {Ints{kLowest, 3}})})},
                   {{"LayerElementMaterial", 0}}),
         true,
         [&](FbxMesh& mesh) { EXPECT_EQ(indices(mesh.Layer(0)->MaterialChannel()), (Ints{0, 3})); }},
    };
    // The expected status differs from case to case, so a repair that reports nothing fails here,
    // and so does a report without a repair.
    for (const Case& c : cases) ForMeshStatus(c.name, c.fields, c.damaged, c.check);
}

}  // namespace
}  // namespace rezida
