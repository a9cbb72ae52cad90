// The geometry, layer element, shape, link and deformer sections of FBX 6
// files: files written with the project's own codec (binary and ASCII,
// version 6100, lists as runs of plain values as FBX 6 writes them), hand
// made ASCII, and real FBX 6 files whose arrays must arrive whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <climits>
#include <cstring>
#include <functional>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fields/layer_element_reader.h"
#include "foundation/containers/result.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/user_data_channel.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "object/objects/object.h"
#include "object/values/value_kind.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

using L = FbxLayerChannel;

// Every member of the scene of the class, in source order.
template <typename T>
std::vector<T*> MembersOf(const FbxScene& scene) {
    // Walks the scene's source objects by index. The cast also accepts classes derived from T, and
    // objects of other classes are skipped, so the size of the result is the number of matching
    // members.
    std::vector<T*> found;
    const FbxPropertyRef root = scene.RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        if (auto* object = dynamic_cast<T*>(root.SourceObjectAt(i))) found.push_back(object);
    }
    return found;
}

// Goes from the name to the node and from the node to its attribute. The result is null when no
// node has the name, when the node has no attribute, or when the attribute is not a mesh, so tests
// assert it before use.
FbxMesh* MeshOf(const FbxScene& scene, const char* nodeName) {
    auto* node = dynamic_cast<FbxNode*>(SourceNamed(scene, nodeName));
    return node != nullptr ? dynamic_cast<FbxMesh*>(node->NodeAttribute()) : nullptr;
}

// Returns -1 for a missing channel, which keeps it apart from a channel whose array is empty (0).
// The table of real files relies on this to expect "no such channel" as a plain number.
int DirectCount(FbxLayerChannel* channel) {
    return channel != nullptr ? channel->DirectChannelArray()->Count() : -1;
}
// Same convention as DirectCount, for the index array: -1 means no channel, 0 means a channel
// without indices.
int IndexCount(FbxLayerChannel* channel) {
    return channel != nullptr ? channel->IndexChannelArray()->Count() : -1;
}

// A layer element block: version, name, mapping, reference and its data.
Rec Element(const char* field, int version, const char* mapping, const char* reference,
            std::vector<Rec> data) {
    // The name carries a class prefix on purpose: the layer test expects to read back "named" from
    // "Geometry::named". Mapping and reference stand before the data, so they are known by the
    // time the arrays come.
    std::vector<Rec> children = {R("Version", {I(version)}), R("Name", {S("Geometry::named")}),
                                 R("MappingInformationType", {S(mapping)}),
                                 R("ReferenceInformationType", {S(reference)})};
    children.insert(children.end(), data.begin(), data.end());
    // Each element is written with the number 0, even when several share a field name. A layer's
    // typed index must therefore be matched by the position among the elements of that type, not
    // by this number.
    return R(field, {I(0)}, std::move(children));
}
// One line of a layer's table: it ties the layer to the element of the given type at position
// typedIndex. Tests also pass -1 and positions past the last element to get a layer without that
// channel.
Rec Entry(const char* type, int typedIndex) {
    return R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(typedIndex)})});
}
Rec Layer(int index, std::vector<Rec> entries) {
    // The version goes in front of the entries the caller gave, whose own order is kept.
    entries.insert(entries.begin(), R("Version", {I(100)}));
    return R("Layer", {I(index)}, std::move(entries));
}
// One named, typed array inside a user data element. The type is free text here, so a test can
// also write a type the reader does not take, such as "Vector".
Rec UserArray(const char* name, const char* type, std::vector<Value> values) {
    return R("UserDataArray", {},
             {R("UserDataName", {S(name)}), R("UserDataType", {S(type)}), R("UserData", values)});
}

// Six control points at (i, 2i, 3i).
Rec SixPoints() {
    std::vector<Value> values;
    for (int i = 0; i < 6; ++i) {
        // Writes a flat run of 18 values without separators between points. Point 2 is (2, 4, 6)
        // and point 5 is (5, 10, 15), the base values that the shape tests add their deltas to.
        for (int a = 1; a <= 3; ++a) values.push_back(D(a * i));
    }
    return R("Vertices", values);
}

// A model section carrying its mesh.
FileDescription MeshFile(std::vector<Rec> fields, std::vector<Rec> more = {}) {
    // The mesh fields sit directly in the Model record, with no Geometry record of their own.
    // Records in `more` follow it as further objects of the file, for example a deformer section.
    std::vector<Rec> objects = {Obj("Model", "Model::Box", "Mesh", std::move(fields))};
    objects.insert(objects.end(), more.begin(), more.end());
    return Fbx6({Type("Model"), Type("Deformer")}, std::move(objects));
}

// As a vector all four components are compared exactly, w included, and a failing test prints the
// numbers.
std::vector<double> V(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

// The array's values as doubles, whatever its own kind.
std::vector<double> Doubles(FbxChannelArray* array) {
    // An empty array is never locked, and a lock that yields null also gives an empty vector. A
    // caller that expects values therefore fails on the comparison, not on a null pointer.
    std::vector<double> values;
    const int count = array->Count();
    auto* view = count > 0 ? array->LockAs<double>(FbxChannelArray::kRead, FbxValueKind::kNumber)
                           : nullptr;
    if (view == nullptr) return values;
    // The values are copied out before the view is released, since the view may not be used
    // afterwards. The release names the same value kind as the lock.
    values.assign(view, view + count);
    array->ReleaseView(view, FbxValueKind::kNumber);
    return values;
}

using Fbx6GeometryTest = Fbx7Test;

// ---------------------------------------------------------------------------
// Tokens, polygons and layer elements

TEST(Fbx6TokenTest, MappingReferenceAndBlendTokensAreExact) {
    using Reader = FbxLayerElementReader;
    // Matching is exact and case matters: "byvertice" and the plausible "ByVertex" both give 0,
    // the same as an empty token.
    const std::pair<const char*, int> kMappings[] = {
        {"ByVertice", 1}, {"ByPolygonVertex", 2}, {"ByPolygon", 3}, {"ByEdge", 4},
        {"AllSame", 5},   {"", 0},                {"byvertice", 0}, {"ByVertex", 0},
    };
    for (const auto& [token, mode] : kMappings) {
        EXPECT_EQ(Reader::MappingModeFromName(token), mode) << token;
    }
    // Anything unknown gives 0, which is also the value of "Direct". So "index" in lower case
    // silently reads as a direct reference instead of failing.
    const std::pair<const char*, int> kReferences[] = {
        {"Direct", 0}, {"Index", 1}, {"IndexToDirect", 2}, {"index", 0}, {"", 0}};
    for (const auto& [token, mode] : kReferences) {
        EXPECT_EQ(Reader::ReferenceModeFromName(token), mode) << token;
    }
    // The trailing tab belongs to the token: "Screen\t" gives 12, while "Screen" is unknown and
    // falls back to 5. The same holds for "Hardlight\t" (17) and "Hardlight" (5). Trimming tokens
    // before the lookup would break both.
    const std::pair<const char*, int> kBlends[] = {
        {"Add", 1},         {"Modulate2", 3},  {"Screen\t", 12},    {"Screen", 5},
        {"Hardlight\t", 17}, {"Hardlight", 5}, {"Overlay", 30},     {"MaxBlend", 31},
        {"Translucent", 5}, {"", 5},           {"Colorburn", 8},    {"colorburn", 5},
    };
    for (const auto& [token, mode] : kBlends) {
        EXPECT_EQ(Reader::TextureBlendModeFromName(token), mode) << token;
    }
}

// Builds one mesh with two layers that pick different elements of the same types, then checks
// which element each layer received. The wrong picks would show, because elements of one type
// differ in version, blend mode or index count.
TEST_F(Fbx6GeometryTest, PolygonsAndLayerElementsFollowTheFile) {
    // The mesh has two triangles over six points. Several element types appear twice so that typed
    // indices 0 and 1 can be told apart. Layer 1 also names things that do not exist: a texture at
    // 5, a UV set at 3, a normal at -1, an unknown type, and an emissive texture for which no
    // element is written. These must neither stop the read nor shift the other entries.
    const FileDescription file = MeshFile({
        SixPoints(),
        R("PolygonVertexIndex", Is({0, 1, -3, 3, 4, -6})),
        // One value past the last whole normal is dropped.
        Element("LayerElementNormal", 101, "ByPolygonVertex", "Index",
                {R("Normals", Ds({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 9})),
                 R("NormalsIndex", Is({0, 1, 2, 3, 4, 5}))}),
        // "Index" reads no colour indices, "IndexToDirect" does.
        Element("LayerElementColor", 101, "AllSame", "Index",
                {R("Colors", Ds({1, 0, 0, 1})), R("ColorIndex", Is({0}))}),
        Element("LayerElementColor", 101, "AllSame", "IndexToDirect",
                {R("Colors", Ds({0, 1, 0, 1})), R("ColorIndex", Is({0}))}),
        Element("LayerElementSmoothing", 101, "ByPolygon", "Direct", {R("Smoothing", Is({0, 5}))}),
        Element("LayerElementSmoothing", 102, "ByPolygon", "Direct", {R("Smoothing", Is({0, 5}))}),
        // A direct texture element takes no typed index: the next one is 0.
        Element("LayerElementTexture", 101, "ByPolygon", "Direct",
                {R("BlendMode", {S("Add")}), R("TextureId", Is({0, 0}))}),
        Element("LayerElementTexture", 101, "ByPolygon", "IndexToDirect",
                {R("BlendMode", {S("Screen\t")}), R("TextureAlpha", {D(2.0)}),
                 R("TextureId", Is({0, 0}))}),
        Element("LayerElementSpecularTextures", 101, "AllSame", "IndexToDirect",
                {R("BlendMode", {S("Hardlight\t")}), R("TextureId", Is({0}))}),
        // Data of a vector type drop the element; the next one takes its place.
        R("LayerElementUserData", {I(0)},
          {R("Version", {I(101)}), R("UserDataId", {I(3)}), UserArray("v", "Vector", Ds({1, 2, 3}))}),
        R("LayerElementUserData", {I(0)},
          {R("Version", {I(101)}), R("UserDataId", {I(4)}),
           R("MappingInformationType", {S("AllSame")}),
           R("ReferenceInformationType", {S("IndexToDirect")}),
           UserArray("a", "float", Ds({1.5, 2.5, 3.5})), UserArray("b", "int", Is({7})),
           R("UserDataIndex", Is({0}))}),
        Element("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                {R("UV", Ds({0, 0, 1, 0, 1, 1, 0, 1})), R("UVIndex", Is({0, 1, 2, 0, 2, 3}))}),
        Layer(0, {Entry("LayerElementNormal", 0), Entry("LayerElementColor", 1),
                  Entry("LayerElementSmoothing", 0), Entry("LayerElementTexture", 0),
                  Entry("LayerElementSpecularTextures", 0), Entry("LayerElementUserData", 0),
                  Entry("LayerElementUV", 0), Entry("LayerElementMaterial", 0)}),
        Layer(1, {Entry("LayerElementSmoothing", 1), Entry("LayerElementColor", 0),
                  Entry("LayerElementMaterial", 1), Entry("LayerElementTexture", 5),
                  Entry("LayerElementEmissive_Textures", 0), Entry("LayerElementUV", 3),
                  Entry("LayerElementNormal", -1), Entry("Unknown", 0)}),
    });
    ForBothForms("layers", file, [&](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene, "Box");
        ASSERT_NE(mesh, nullptr);
        // A negative entry closes a polygon and holds the bitwise complement of its last corner:
        // -3 is ~2 and -6 is ~5. The run 0, 1, -3, 3, 4, -6 thus becomes two triangles.
        ASSERT_EQ(mesh->PolygonCount(), 2);
        EXPECT_EQ(mesh->PolygonSize(0), 3);
        const std::int32_t* corners = mesh->PolygonVertexIndices();
        // The mesh hands out decoded corners: the closing entries come back as 2 and 5, with no
        // negative values left.
        EXPECT_EQ(std::vector<int>(corners, corners + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // File points have three values; the fourth component of a mesh point reads as 0.
        EXPECT_EQ(V(mesh->ControlPointAt(5)), V(FbxVec4(5, 10, 15, 0)));
        ASSERT_EQ(mesh->LayerCount(), 2);
        FbxGeometryLayer* first = mesh->Layer(0);
        FbxGeometryLayer* second = mesh->Layer(1);

        FbxNormalChannel* normals = first->NormalChannel();
        ASSERT_NE(normals, nullptr);
        // The class prefix written by Element is gone from the channel's name.
        EXPECT_STREQ(normals->Name().Text(), "named");
        EXPECT_EQ(normals->Reference(), L::kIndex);
        // The file gives 19 normal values: 18 make six whole normals and the last one, 9, has no
        // partners.
        EXPECT_EQ(DirectCount(normals), 6);
        EXPECT_EQ(IndexCount(normals), 6);
        // Layer 1 asks for the normal at -1, which leaves the layer without a normal channel.
        EXPECT_EQ(second->NormalChannel(), nullptr);

        // Layer 0 names colour 1, the "IndexToDirect" element, and gets its one index. Layer 1
        // names colour 0, whose reference is "Index", and gets none although the file lists one.
        EXPECT_EQ(IndexCount(first->VertexColorChannel()), 1);
        EXPECT_EQ(IndexCount(second->VertexColorChannel()), 0);
        // Both smoothing elements hold the values 0 and 5. Version 101 is read as on or off, so 5
        // becomes 1; version 102 keeps the 5. Layer 0 takes the first element and layer 1 the
        // second.
        EXPECT_EQ(Doubles(first->SmoothingChannel()->DirectChannelArray()),
                  (std::vector<double>{0, 1}));
        EXPECT_EQ(Doubles(second->SmoothingChannel()->DirectChannelArray()),
                  (std::vector<double>{0, 5}));
        EXPECT_EQ(first->SmoothingChannel()->Reference(), L::kDirect);

        FbxTextureChannel* diffuse = first->TextureChannel(L::kDiffuseTexture);
        ASSERT_NE(diffuse, nullptr);
        // Typed index 0 lands on the second texture element, the one with the screen blend,
        // because the direct one before it is not counted. With the direct one counted this would
        // be an additive blend.
        EXPECT_EQ(diffuse->Blend(), FbxTextureChannel::kScreen);
        // The file says 2.0 for the alpha, but the channel reports 1.0.
        EXPECT_EQ(diffuse->Alpha(), 1.0);
        EXPECT_EQ(IndexCount(diffuse), 2);
        // The specular element arrives under its own texture kind, six places after the first one,
        // and does not mix with the diffuse channel.
        ASSERT_NE(first->TextureChannel(L::kFirstTextureKind + 6), nullptr);
        EXPECT_EQ(first->TextureChannel(L::kFirstTextureKind + 6)->Blend(),
                  FbxTextureChannel::kHardLight);
        // Layer 1 names texture element 5, past the only one that counts, so no diffuse channel is
        // made.
        EXPECT_EQ(second->TextureChannel(L::kDiffuseTexture), nullptr);
        // No element of this type exists in the file, yet a layer naming index 0 still gets a
        // channel. It covers the whole geometry with one direct entry mode and takes nothing from
        // the other texture elements.
        FbxTextureChannel* emissive = second->TextureChannel(L::kFirstTextureKind + 2);
        ASSERT_NE(emissive, nullptr);
        EXPECT_EQ(emissive->Mapping(), L::kAllSame);
        EXPECT_EQ(emissive->Reference(), L::kDirect);

        FbxUserDataChannel* user = first->UserDataChannel();
        ASSERT_NE(user, nullptr);
        // Index 0 is the element with arrays "a" and "b", since the vector element before it was
        // dropped. The arrays keep their own lengths, 3 and 1.
        EXPECT_EQ(user->DataArrayAt(0)->Count(), 3);
        EXPECT_EQ(user->DataArrayAt(1)->Count(), 1);
        EXPECT_EQ(Doubles(user->DataArrayAt(0)), (std::vector<double>{1.5, 2.5, 3.5}));

        FbxUVChannel* uv = first->UVChannelForTexture(L::kDiffuseTexture);
        // Eight UV values make four pairs, shared by six polygon corners through the indices.
        EXPECT_EQ(DirectCount(uv), 4);
        EXPECT_EQ(IndexCount(uv), 6);
        // The UV set at 3 does not exist, so layer 1 stays without UVs and does not fall back to
        // set 0.
        EXPECT_EQ(second->UVChannelForTexture(L::kDiffuseTexture), nullptr);

        // A layer naming material 0 without elements gets one for the
        // whole geometry; material 1 gets nothing.
        ASSERT_NE(first->MaterialChannel(), nullptr);
        // No material element is written at all, so this channel can only come from the layer
        // entry itself.
        EXPECT_EQ(first->MaterialChannel()->Mapping(), L::kAllSame);
        // The material conversion after the read points it at the node's
        // material copies.
        EXPECT_EQ(first->MaterialChannel()->Reference(), L::kIndexToDirect);
        EXPECT_EQ(second->MaterialChannel(), nullptr);
    });
}

// ---------------------------------------------------------------------------
// Shapes, links and deformer sections

TEST_F(Fbx6GeometryTest, ShapesBecomeOneBlendShapeAndLinksOneSkin) {
    // Sixteen values in rows, with the translation in the last row: 5, 6, 7, 1. The clusters'
    // matrices are recognised later by this translation.
    const std::vector<Value> translate = Ds({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    const std::vector<Value> identity = Ds({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The first shape lists three indices but only two deltas, so 99 is both outside the mesh and
    // without values. The names test the split at the dot and an optional class prefix. The modes
    // "total1" and "TOTAL1" test that case does not matter. The first link mixes two good indices
    // with 7 and the smallest int.
    const FileDescription file = MeshFile(
        {SixPoints(), R("PolygonVertexIndex", Is({0, 1, -3, 3, 4, -6})),
         R("Shape", {S("Shape::Smile.Left")},
           {R("Indexes", Is({2, 5, 99})), R("Vertices", Ds({1, 1, 1, 2, 2, 2}))}),
         R("Shape", {S("Smile.Right")}, {R("Indexes", Is({0})), R("Vertices", Ds({0, 0, 4}))}),
         // Indices outside the points go with their weights.
         R("Link", {S("Model::Bone1")},
           {R("Mode", {S("total1")}), R("Indexes", Is({0, 1, 7, INT_MIN})),
            R("Weights", Ds({0.1, 0.2, 0.3, 0.4})), R("Transform", translate),
            R("TransformLink", identity)}),
         R("Link", {S("Model::Bone2")},
           {R("Mode", {S("Additive")}), R("Indexes", Is({2, 3})), R("Weights", Ds({0.5, 0.6}))})},
        {Obj("Deformer", "SubDeformer::Cluster Bone", "Cluster",
             {R("Version", {I(100)}), R("Mode", {S("TOTAL1")}), R("Indexes", Is({4})),
              R("Weights", Ds({1.0})), R("Transform", translate)})});
    ForBothForms("shapes", file, [&](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene, "Box");
        ASSERT_NE(mesh, nullptr);
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        // The part before the dot names the blend shape and the part after it the channel.
        // "Smile.Left" and "Smile.Right" share the first part, and both end up as channels of the
        // one blend shape.
        EXPECT_STREQ(blendShape->NameText(), "Smile");
        ASSERT_EQ(blendShape->ChannelCount(), 2);
        EXPECT_STREQ(blendShape->Channel(0)->NameText(), "Left");
        EXPECT_STREQ(blendShape->Channel(1)->NameText(), "Right");
        FbxShape* left = blendShape->Channel(0)->TargetShape(0);
        ASSERT_NE(left, nullptr);
        // The shape itself keeps the whole name, without the class prefix.
        EXPECT_STREQ(left->NameText(), "Smile.Left");
        EXPECT_EQ(blendShape->Channel(0)->FullWeights()[0], 100.0);
        // A shape stores only moved points in the file, but after the read it holds a full set as
        // long as the base.
        ASSERT_EQ(left->ControlPointCount(), 6);
        // Shape points are base plus delta: (2, 4, 6) + (1, 1, 1) gives (3, 5, 7), and for point
        // 5, (5, 10, 15) + (2, 2, 2) gives (7, 12, 17).
        EXPECT_EQ(V(left->ControlPointAt(2)), V(FbxVec4(3, 5, 7, 0)));
        EXPECT_EQ(V(left->ControlPointAt(5)), V(FbxVec4(7, 12, 17, 0)));
        // A point the shape does not list keeps the position of the base.
        EXPECT_EQ(V(left->ControlPointAt(1)), V(mesh->ControlPointAt(1)));
        // The base point 0 is the origin, so the result equals the delta.
        EXPECT_EQ(V(blendShape->Channel(1)->TargetShape(0)->ControlPointAt(0)), V(FbxVec4(0, 0, 4, 0)));

        auto* skin = dynamic_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
        ASSERT_NE(skin, nullptr);
        // The two links become clusters of one skin, in file order. The cluster of the separate
        // deformer section is not counted here, since it does not hang on this mesh.
        ASSERT_EQ(skin->ClusterCount(), 2);
        FbxCluster* bone1 = skin->Cluster(0);
        // Unlike the shape's name, the link name keeps its "Model::" prefix.
        EXPECT_STREQ(bone1->LinkName().Text(), "Model::Bone1");
        EXPECT_EQ(bone1->LinkMode(), FbxCluster::kTotalOne);
        // Of the indices 0, 1, 7 and INT_MIN only the first two lie within the six points. Both
        // arrays must shrink together, or weights would slide onto other points.
        ASSERT_EQ(bone1->ControlPointIndexCount(), 2);
        ASSERT_EQ(bone1->ControlPointWeightCount(), 2);
        EXPECT_EQ(bone1->ControlPointIndices()[1], 1);
        // Weight 0.2 still belongs to index 1 after the others were taken out.
        EXPECT_EQ(bone1->ControlPointWeights()[1], 0.2);
        // Scratch storage for the calls below. V copies the values at once, so the same matrix can
        // be filled again by the next call.
        FbxAffine4 matrix;
        EXPECT_EQ(V(bone1->TransformMatrix(matrix).Translation()), V(FbxVec4(5, 6, 7, 0)));
        EXPECT_EQ(skin->Cluster(1)->LinkMode(), FbxCluster::kAdditive);

        // A deformer section's cluster: "Transform" alone keeps T and an
        // identity link.
        auto* section = dynamic_cast<FbxCluster*>(SourceNamed(scene, "Cluster Bone"));
        // This cluster is found through the scene by its name, without the "SubDeformer::" prefix.
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->LinkMode(), FbxCluster::kTotalOne);
        EXPECT_EQ(V(section->TransformMatrix(matrix).Translation()), V(FbxVec4(5, 6, 7, 0)));
        // The section writes no "TransformLink", so the link's translation must read as zero.
        EXPECT_EQ(V(section->TransformLinkMatrix(matrix).Translation()), V(FbxVec4(0, 0, 0, 0)));
    });

    // Without links asked for, the geometry gets no skin; deformer sections
    // are still read.
    FileDescription binary = file;
    // The option does not depend on the file's form, so the binary one is enough here.
    binary.binary = true;
    // The steps are taken one by one, because the option has to be set between opening the file
    // and reading it into the scene.
    ASSERT_TRUE(Open(Write("nolinks.fbx", binary)));
    Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", false);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    FbxMesh* mesh = MeshOf(*scene, "Box");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 0);
    // The one cluster left is that of the deformer section; the two links add none.
    EXPECT_EQ(MembersOf<FbxCluster>(*scene).size(), 1u);
}

// Two hundred empty shapes on a 20,000-point base, expanded as they are
// read: those that fit what the file may make as copies become whole point
// sets, the rest are refused (no channel) with the status saying so, and
// the read goes on; memory follows the allowance, not shapes x points.
TEST_F(Fbx6GeometryTest, ShapesPastTheFilesExpansionAllowanceAreRefused) {
    constexpr int kPoints = 20000;
    constexpr int kShapes = 200;
    // Memory for one fully expanded shape. With four doubles per point that is 20,000 x 32 =
    // 640,000 bytes, so all 200 shapes would need 128,000,000 bytes although the file stores next
    // to nothing for them.
    constexpr std::uint64_t kCopy = std::uint64_t{kPoints} * sizeof(FbxVec4);
    std::vector<Rec> fields = EmptyShapesOnABase(kPoints, kShapes, "Face.");
    // Placed after the shapes, so that a skin on the mesh proves the read went on past the refused
    // ones.
    fields.push_back(R("Link", {S("Model::Bone")}, {R("Indexes", Is({1})), R("Weights", Ds({1.0}))}));
    FileDescription file = MeshFile(std::move(fields));
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        file.binary = binary;
        const std::string path = Write(binary ? "limit_binary.fbx" : "limit_ascii.fbx", file);
        // The expected number is worked out for the written file, so it must follow Write and is
        // taken anew for each form.
        const int fitting = ShapesWithinAllowance(path, kShapes, kCopy);
        // Keeps the test meaningful: if every shape fitted, nothing would be refused and the
        // checks below would prove nothing.
        ASSERT_LT(fitting, kShapes);
        // Taken after the file is written, so the difference below counts only what is requested
        // from here on.
        const std::uint64_t before = CountingHooks::BytesRequested();
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        // The import succeeds and returns a scene; only the status tells that shapes were left
        // out.
        EXPECT_NE(StatusText().find("Shape expansion limit"), std::string::npos) << StatusText();
        FbxMesh* mesh = MeshOf(*scene, "Box");
        ASSERT_NE(mesh, nullptr);
        auto* blendShape = dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        ASSERT_EQ(blendShape->ChannelCount(), fitting);
        // The shapes that fit are the first ones in file order: the last channel must be number
        // fitting - 1, with no gaps before it.
        EXPECT_STREQ(blendShape->Channel(fitting - 1)->NameText(),
                     ("S" + std::to_string(fitting - 1)).c_str());
        EXPECT_EQ(blendShape->Channel(fitting - 1)->TargetShape(0)->ControlPointCount(), kPoints);
        // The fields after the shapes are read.
        EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        // Allows one copy for each accepted shape and the size of 20 more for everything else.
        // Expanding first and refusing afterwards would go over this bound once more than 20 extra
        // shapes were copied.
        EXPECT_LT(CountingHooks::BytesRequested() - before,
                  std::uint64_t(fitting) * kCopy + 20 * kCopy);
    }
}

TEST_F(Fbx6GeometryTest, ShapesWithoutADotOrThatCannotBeReadLeaveNoBlendShapeName) {
    // "Blink" has no dot to split at: the whole name goes to the channel and the blend shape stays
    // unnamed.
    const FileDescription file = MeshFile(
        {SixPoints(), R("Shape", {S("Blink")}, {R("Indexes", Is({1})), R("Vertices", Ds({1, 0, 0}))})});
    ForBothForms("blink", file, [&](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene, "Box");
        ASSERT_NE(mesh, nullptr);
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        EXPECT_STREQ(blendShape->NameText(), "");
        EXPECT_STREQ(blendShape->Channel(0)->NameText(), "Blink");
    });
    // A mesh without any Shape field must not get an empty blend shape.
    const FileDescription none = MeshFile({SixPoints()});
    ForBothForms("noshape", none, [&](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene, "Box");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kBlendShape), 0);
    });
}

// A mesh's shape moves the base's layer-0 normals by its "Normals" deltas;
// without base normals its normal channel stays empty, and the shapes of a
// patch carry no normals at all.
TEST_F(Fbx6GeometryTest, ShapeNormalsAreTheBaseMeshNormalsMovedByTheirDeltas) {
    // The same record is used in all three geometries. It moves point 2 by (0, 0, 1) and point 5
    // by (0, 0, 2), and their normals by (1, 0, 0) and (0, 1, 0).
    const Rec shape = R("Shape", {S("Bump")},
                        {R("Indexes", Is({2, 5})), R("Vertices", Ds({0, 0, 1, 0, 0, 2})),
                         R("Normals", Ds({1, 0, 0, 0, 1, 0}))});
    std::vector<Value> up;
    // Six normals along z, one for each point, so a moved normal differs from its neighbours in x
    // or y.
    for (int i = 0; i < 6; ++i) up.insert(up.end(), {D(0), D(0), D(1)});
    // Three geometries differ only in what lies under the shape: a mesh with normals, a mesh
    // without, and a linear patch. The patch is 2 x 3, so it also has six points and the shape's
    // indices 2 and 5 are valid there.
    const FileDescription file = Fbx6(
        {Type("Geometry")},
        {Obj("Geometry", "Geometry::Normals", "Mesh",
             {SixPoints(), R("PolygonVertexIndex", Is({0, 1, -3, 3, 4, -6})),
              Element("LayerElementNormal", 101, "ByVertice", "Direct", {R("Normals", up)}),
              Layer(0, {Entry("LayerElementNormal", 0)}), shape}),
         Obj("Geometry", "Geometry::Bare", "Mesh",
             {SixPoints(), R("PolygonVertexIndex", Is({0, 1, -3, 3, 4, -6})), shape}),
         Obj("Geometry", "Geometry::Grid", "Patch",
             {R("PatchType", {S("Linear"), S("Linear")}), R("Dimensions", {I(2), I(3)}),
              R("Points", Ds({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0})), shape})});
    ForBothForms("shape_normals", file, [&](FbxScene& scene) {
        // Gives the first target shape only if the geometry has a blend shape with exactly one
        // channel. Otherwise it returns null, which the callers assert against.
        const auto shapeOf = [&](const char* geometryName) -> FbxShape* {
            auto* geometry = dynamic_cast<FbxGeometry*>(SourceNamed(scene, geometryName));
            auto* blendShape = geometry != nullptr ? dynamic_cast<FbxBlendShape*>(geometry->Deformer(
                                                         0, FbxDeformer::kBlendShape))
                                                   : nullptr;
            return blendShape != nullptr && blendShape->ChannelCount() == 1
                       ? blendShape->Channel(0)->TargetShape(0)
                       : nullptr;
        };
        // Null means that there is no layer or no normal channel. The mesh without normals and the
        // patch differ in just this: the former has an empty channel, the latter none.
        const auto normalsOf = [](FbxShape* shape) -> FbxNormalChannel* {
            FbxGeometryLayer* layer = shape->LayerCount() > 0 ? shape->Layer(0) : nullptr;
            return layer != nullptr ? layer->NormalChannel() : nullptr;
        };

        FbxShape* moved = shapeOf("Normals");
        ASSERT_NE(moved, nullptr);
        FbxNormalChannel* normals = normalsOf(moved);
        ASSERT_NE(normals, nullptr);
        // The shape's channel is laid out one normal per point, so the loop below can use the
        // point index directly.
        EXPECT_EQ(normals->Mapping(), L::kByControlPoint);
        EXPECT_EQ(normals->Reference(), L::kDirect);
        ASSERT_EQ(normals->DirectArray().Count(), 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // The sums are kept as they are and not brought back to unit length: point 2 is (0, 0,
            // 1) + (1, 0, 0) = (1, 0, 1) and point 5 is (0, 1, 1). The others stay (0, 0, 1).
            const FbxVec4 expected =
                i == 2 ? FbxVec4(1, 0, 1, 0) : (i == 5 ? FbxVec4(0, 1, 1, 0) : FbxVec4(0, 0, 1, 0));
            const FbxVec4 normal = normals->DirectArray().ElementAsVec4(i);
            // Only x, y and z are compared; the w of a shape normal is left open.
            for (int a = 0; a < 3; ++a) EXPECT_EQ(normal[a], expected[a]);
        }

        FbxShape* bare = shapeOf("Bare");
        ASSERT_NE(bare, nullptr);
        // Positions move even though there are no base normals: (5, 10, 15) + (0, 0, 2) = (5, 10,
        // 17).
        EXPECT_EQ(V(bare->ControlPointAt(5)), V(FbxVec4(5, 10, 17, 0)));
        FbxNormalChannel* none = normalsOf(bare);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->DirectArray().Count(), 0);

        FbxShape* grid = shapeOf("Grid");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->ControlPointCount(), 6);
        EXPECT_EQ(normalsOf(grid), nullptr);
    });
}

// ---------------------------------------------------------------------------
// NURBS, curves and patches

struct SectionCase {
    // Shown in the trace when a case fails, since all cases run through the same loop.
    const char* label;
    Rec record;
    // The status message after the read ("" when none).
    const char* message;
    // Runs after the status was compared, on the object read from the record. Cases where only the
    // message matters pass an empty function.
    std::function<void(FbxObject*)> check;
};

// n control points of four values, weights `weight`.
std::vector<Value> RationalPoints(int n, double weight = 1.0) {
    // Point i is (i, 0, 0, weight), so its index can be read back from x. Sixteen points give 64
    // values; a weight of 0 makes them the invalid data some cases need.
    std::vector<Value> values;
    for (int i = 0; i < n; ++i) {
        for (const double v : {double(i), 0.0, 0.0, weight}) values.push_back(v);
    }
    return values;
}
// Filler for knot vectors and for runs where only the number of values counts.
std::vector<Value> Zeros(int n) { return std::vector<Value>(n, Value(0.0)); }

// All sections get the same name, "Shape", by which Run finds the object again.
Rec Section(const char* subtype, std::vector<Rec> fields) {
    return Obj("Geometry", "Geometry::Shape", subtype, std::move(fields));
}

// A failed cast is reported here as a test failure. The function returns a value, which rules out
// the ASSERT macros.
template <typename T>
T* As(FbxObject* object) {
    auto* typed = dynamic_cast<T*>(object);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// Runs a table of single-section files: each record is written, imported, and then compared by
// status message, object and limit on requested memory.
class Fbx6SectionTest : public Fbx6GeometryTest {
protected:
    void Run(const std::vector<SectionCase>& cases) {
        int file = 0;
        for (const SectionCase& c : cases) {
            SCOPED_TRACE(c.label);
            const std::uint64_t before = CountingHooks::BytesRequested();
            FileDescription fileDesc = Fbx6({Type("Geometry")}, {c.record});
            // The form alternates with the position in the table, even ones binary and odd ones
            // ASCII. A case added in the middle switches the form of all those after it.
            fileDesc.binary = file % 2 == 0;
            // The counter is raised only here, after its parity was used above, and gives each
            // case a file of its own.
            FbxScene* scene = Import(Write("section" + std::to_string(file++) + ".fbx", fileDesc));
            // No count of the file is allocated beyond what its values hold.
            EXPECT_LT(CountingHooks::BytesRequested() - before, std::uint64_t{64} << 20);
            ASSERT_NE(scene, nullptr) << StatusText();
            // The whole message must match, full stop included, and "" demands a read without
            // complaint. Even a refused array leaves a scene, so this is the only sign of the
            // failure.
            EXPECT_EQ(StatusText(), c.message);
            FbxObject* object = SourceNamed(*scene, "Shape");
            ASSERT_NE(object, nullptr);
            c.check(object);
        }
    }
};

TEST_F(Fbx6SectionTest, NurbsAndCurvesAreCheckedAgainstTheirShape) {
    using G = FbxNurbsGridGeometry;
    // The exact number of knots for four points of order 4 in open form. The surface case writes
    // one more than this in U to be refused.
    const int openKnots = G::KnotCountFor(4, 4, G::kOpen);
    // The order is written ahead of the caller's fields, so it is known when points and knots
    // arrive. The form is left to the caller, because some cases test it.
    const auto nurb = [](std::vector<Rec> more) {
        std::vector<Rec> fields = {R("NurbVersion", {I(200)}), R("NurbOrder", {I(4), I(4)})};
        fields.insert(fields.end(), more.begin(), more.end());
        return Section("Nurb", std::move(fields));
    };
    // The counterpart for "NurbsSurface", with both forms fixed to open, as the cases for it are
    // about weights and knots.
    const auto surface = [](std::vector<Rec> more) {
        std::vector<Rec> fields = {R("NurbsSurfaceOrder", {I(4), I(4)}),
                                   R("Form", {S("Open"), S("Open")})};
        fields.insert(fields.end(), more.begin(), more.end());
        return Section("NurbsSurface", std::move(fields));
    };
    const auto curve = [](const char* form, std::vector<Rec> more) {
        std::vector<Rec> fields = {R("Order", {I(4)}), R("Form", {S(form)})};
        fields.insert(fields.end(), more.begin(), more.end());
        return Section("NurbsCurve", std::move(fields));
    };
    // Four by four points, so RationalPoints(16) fills the grid exactly and 15 points fall short.
    const Rec grid = R("Dimensions", {I(4), I(4)});
    // The two surface kinds differ: "Nurb" takes knot vectors longer than needed, "NurbsSurface"
    // only the exact length. Their weight messages differ by a full stop. A zero weight on a
    // "Nurb" still leaves the 16 points in place, whereas a wrong number of values leaves none. A
    // grid of 100000 x 100000 asks for 10,000,000,000 points, more than 32 bits hold, against 16
    // present.
    Run({
        {"forms in any case; longer knot vectors accepted",
         nurb({R("Form", {S("periodic"), S("Closed")}), grid, R("Points", RationalPoints(16)),
               R("MultiplicityU", Is({1, 1, 1, 1})), R("MultiplicityV", Is({1, 1, 1, 1})),
               R("KnotVectorU", Zeros(40)), R("KnotVectorV", Zeros(40))}),
         "",
         [](FbxObject* o) {
             // U and V take their forms separately, from the first and second value of the field.
             EXPECT_EQ(As<FbxNurbs>(o)->UForm(), G::kPeriodic);
             EXPECT_EQ(As<FbxNurbs>(o)->VForm(), G::kClosed);
             EXPECT_EQ(As<FbxNurbs>(o)->ControlPointCount(), 16);
             // The x of point 3 shows that the values were taken in fours and in order.
             EXPECT_EQ(As<FbxNurbs>(o)->ControlPointAt(3)[0], 3.0);
         }},
        {"open NURBS form", nurb({R("Form", {S("Open"), S("OPEN")})}), "",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbs>(o)->UForm(), G::kOpen); }},
        {"unknown form", nurb({R("Form", {S("Sideways"), S("Open")})}),
         "Type of nurb unknown (invalid data)", [](FbxObject*) {}},
        {"weight of a NURBS", nurb({R("Form", {S("Open"), S("Open")}), grid,
                                    R("Points", RationalPoints(16, 0.0))}),
         "Weight must be greater than 0 (invalid data).",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbs>(o)->ControlPointCount(), 16); }},
        {"weight of a NURBS surface", surface({grid, R("Points", RationalPoints(16, 0.0))}),
         "Weight must be greater than 0 (invalid data)", [](FbxObject*) {}},
        {"surface knots must be exact",
         surface({grid, R("Points", RationalPoints(16)), R("KnotVectorU", Zeros(openKnots + 1)),
                  R("KnotVectorV", Zeros(openKnots)), R("FlipNormals", {I(1)})}),
         "U knot vector definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_TRUE(As<FbxNurbsSurface>(o)->FlipNormals()); }},
        {"short multiplicities",
         nurb({R("Form", {S("Open"), S("Open")}), grid, R("Points", RationalPoints(16)),
               R("MultiplicityV", Is({1, 1}))}),
         "Multiplicity V definition error (wrong number of data)", [](FbxObject*) {}},
        {"points short of the grid",
         nurb({R("Form", {S("Open"), S("Open")}), grid, R("Points", RationalPoints(15))}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbs>(o)->ControlPointCount(), 0); }},
        {"a grid far beyond its points is not allocated",
         nurb({R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(100000), I(100000)}),
               R("Points", RationalPoints(16))}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbs>(o)->ControlPointCount(), 0); }},
        {"negative dimensions", nurb({R("Dimensions", {I(-1), I(4)})}),
         "Dimensions definition error (invalid data)", [](FbxObject*) {}},
        {"order 0", Section("Nurb", {R("NurbOrder", {I(0), I(4)}), grid,
                                     R("Points", RationalPoints(16))}),
         "Order definition error (invalid data)", [](FbxObject*) {}},
        {"curve: open and its knots",
         curve("Open", {R("Points", RationalPoints(4)),
                        R("KnotVector", Zeros(FbxNurbsCurve::KnotCountFor(4, 4, 0)))}),
         "",
         [](FbxObject* o) {
             EXPECT_EQ(As<FbxNurbsCurve>(o)->Form(), FbxNurbsCurve::kOpen);
             EXPECT_EQ(As<FbxNurbsCurve>(o)->ControlPointCount(), 4);
         }},
        {"curve: without form stays open",
         Section("NurbsCurve", {R("Order", {I(4)}), R("Dimension", {I(2)}), R("Rational", {I(1)}),
                                R("Points", RationalPoints(4)),
                                R("KnotVector", Zeros(FbxNurbsCurve::KnotCountFor(4, 4, 0)))}),
         "",
         [](FbxObject* o) {
             // Without a "Form" field the curve is open, and its points and knots are checked as
             // for an open curve.
             EXPECT_EQ(As<FbxNurbsCurve>(o)->Form(), FbxNurbsCurve::kOpen);
             // Dimension and the rational flag come from their own fields and do not disturb the
             // four values per point.
             EXPECT_EQ(As<FbxNurbsCurve>(o)->Dimension(), 2);
             EXPECT_TRUE(As<FbxNurbsCurve>(o)->IsRational());
             EXPECT_EQ(As<FbxNurbsCurve>(o)->ControlPointCount(), 4);
         }},
        {"curve: closed in any case", curve("closed", {}), "",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbsCurve>(o)->Form(), FbxNurbsCurve::kClosed); }},
        {"curve: unknown form reads no points",
         curve("Bogus", {R("Points", RationalPoints(4))}),
         "Type of nurbs curve unknown (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(As<FbxNurbsCurve>(o)->ControlPointCount(), 0); }},
        {"curve: values not in fours", curve("Open", {R("Points", Zeros(7))}),
         "Control point definition error (wrong number of data)", [](FbxObject*) {}},
        {"curve: knots after a failure are not read",
         curve("Open", {R("Points", RationalPoints(4, 0.0)), R("KnotVector", Zeros(3))}),
         "Weight must be greater than 0 (invalid data)", [](FbxObject*) {}},
        {"curve: wrong knot count", curve("Open", {R("Points", RationalPoints(4)),
                                                   R("KnotVector", Zeros(3))}),
         "Knot vector definition error (wrong number of data)", [](FbxObject*) {}},
    });
}

TEST_F(Fbx6SectionTest, PatchesTakeTheirBasesAndPointsWithinTheirValues) {
    // Patch points are triples. The two oversized grids are chosen around 32-bit arithmetic: 50000
    // x 50000 = 2,500,000,000 is above INT_MAX, and INT_MAX x INT_MAX wraps to exactly 1 in 32
    // bits, which would match the single point given. Both must be refused by their true size.
    Run({
        {"bases in any case, w of 1",
         Section("Patch", {R("PatchType", {S("bezier"), S("BSPLINE")}),
                           R("Dimensions", {I(2), I(2)}), R("Closed", {I(1), I(0)}),
                           R("Points", Ds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))}),
         "",
         [](FbxObject* o) {
             auto* patch = As<FbxPatch>(o);
             // The two basis names are matched without regard to case, unlike the mapping and
             // blend tokens of layer elements.
             EXPECT_EQ(patch->UKind(), FbxPatch::kBezier);
             EXPECT_EQ(patch->VKind(), FbxPatch::kBSpline);
             ASSERT_EQ(patch->ControlPointCount(), 4);
             // Twelve values make four points, and w is filled in as 1, where a mesh point reads
             // 0.
             EXPECT_EQ(V(patch->ControlPointAt(3)), V(FbxVec4(10, 11, 12, 1)));
         }},
        {"no type: linear", Section("Patch", {R("Dimensions", {I(1), I(1)}), R("Points", Ds({1, 2, 3}))}),
         "", [](FbxObject* o) { EXPECT_EQ(As<FbxPatch>(o)->UKind(), FbxPatch::kLinear); }},
        {"a grid beyond its points",
         Section("Patch", {R("Dimensions", {I(50000), I(50000)}), R("Points", Ds({1, 2, 3}))}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(As<FbxPatch>(o)->ControlPointCount(), 0); }},
        {"a grid of the largest counts",
         Section("Patch", {R("Dimensions", {I(INT_MAX), I(INT_MAX)}), R("Points", Ds({1, 2, 3}))}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(As<FbxPatch>(o)->ControlPointCount(), 0); }},
        {"zero dimensions", Section("Patch", {R("Dimensions", {I(0), I(3)})}),
         "Dimensions definition error (invalid data)", [](FbxObject*) {}},
    });
}

// ---------------------------------------------------------------------------
// Damaged real files

std::string ReadAll(const std::string& path) {
    // Binary mode keeps each byte as stored, which the edits at fixed offsets below need. A file
    // that cannot be opened gives an empty string, and the searches in it then fail their
    // assertion.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Takes real files, damages them in memory and imports the changed copies from the test's own
// folder. First come text edits, then a binary edit of the grid size, then cuts and flipped bytes
// over whole files.
TEST_F(Fbx6GeometryTest, DamagedRealGeometryLoadsRepaired) {
    struct Edit {
        const char* file;
        const char* from;
        const char* to;
        // The status names the damaged mesh.
        bool damaged;
    };
    const char* skinned = "ok/legacy_skinned_anim_3takes_6100_ascii.fbx";
    const char* curves = "ok/legacy_nurbs_curves_6100_ascii.fbx";
    // The first three replace the first corner with an index outside the points. The fourth leaves
    // a single normal and moves the remaining values under a field name of its own. Cluster
    // indices and curve orders at the limits of an int must load too, but without naming a damaged
    // mesh.
    const Edit kEdits[] = {
        {skinned, "PolygonVertexIndex: 21,", "PolygonVertexIndex: 99,", true},
        {skinned, "PolygonVertexIndex: 21,", "PolygonVertexIndex: -2147483648,", true},
        {skinned, "PolygonVertexIndex: 21,", "PolygonVertexIndex: 2147483647,", true},
        {skinned, "Normals: 0,0,1,", "Normals: 0,0,1\n\t\t\tNormalsCut: ", true},
        {skinned, "Indexes: 2,3,", "Indexes: -2147483648,2147483647,", false},
        {curves, "Order: 4", "Order: 2147483647", false},
        {curves, "Order: 4", "Order: -5", false},
    };
    int n = 0;
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(std::string(edit.file) + ": " + edit.to);
        std::string text = ReadAll(DataPath(edit.file));
        // Only the first occurrence is changed. The assertion catches test data that no longer
        // holds the expected text, which would otherwise be imported undamaged.
        const std::size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos);
        // The replacement may have another length than the original. That is fine in the ASCII
        // form, which stores no byte offsets.
        text.replace(at, std::strlen(edit.from), edit.to);
        const std::string path = folder / ("edited" + std::to_string(n++) + ".fbx");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is imported.
        std::ofstream(path, std::ios::binary) << text;
        FbxScene* scene = Import(path);
        EXPECT_NE(scene, nullptr) << StatusText();
        // The damage does not fail the import: a scene comes back, and the status names the mesh
        // concerned.
        if (edit.damaged) {
            EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidFile);
            EXPECT_STREQ(StatusText().c_str(), "File is corrupted: object \"pCube1_ncl1_1\"");
        }
    }

    // Binary grid counts of the sphere set to the largest ints: refused
    // before anything is allocated for them.
    std::string bytes = ReadAll(DataPath("ok/legacy_nurbs_sphere_6100_binary.fbx"));
    const std::size_t dimensions = bytes.find("Dimensions");
    ASSERT_NE(dimensions, std::string::npos);
    // The field's values follow its name directly. Each is a type byte 'I' and four bytes of
    // integer, so the second type byte lies five bytes after the first.
    const std::size_t first = dimensions + std::strlen("Dimensions");
    // Both type bytes are checked before anything is overwritten, so the edit cannot hit other
    // data that happens to follow the word.
    ASSERT_EQ(bytes[first], 'I');
    ASSERT_EQ(bytes[first + 5], 'I');
    // Writes 2147483647 in little-endian order into both counts. Four bytes replace four, so the
    // record offsets stored in the binary form stay correct.
    for (const std::size_t value : {first + 1, first + 6}) bytes.replace(value, 4, "\xff\xff\xff\x7f");
    const std::string path = folder / "huge_sphere.fbx";
    std::ofstream(path, std::ios::binary) << bytes;
    const std::uint64_t before = CountingHooks::BytesRequested();
    FbxScene* scene = Import(path);
    EXPECT_LT(CountingHooks::BytesRequested() - before, std::uint64_t{64} << 20);
    ASSERT_NE(scene, nullptr) << StatusText();
    EXPECT_STREQ(StatusText().c_str(), "Control point definition error (wrong number of data)");
    const std::vector<FbxNurbsSurface*> surfaces = MembersOf<FbxNurbsSurface>(*scene);
    // The surface object itself survives with no points; only its grid was refused.
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0]->ControlPointCount(), 0);

    // Cut short and with bytes flipped, in a folder of their own: whatever
    // the damage does to embedded names, only the copies' media folders
    // (plain files, no folder below them) may appear beside them.
    const std::filesystem::path damaged = folder / "damaged";
    std::filesystem::create_directory(damaged);
    for (const char* name : {"ok/legacy_skinned_anim_3takes_6100_binary.fbx",
                             "ok/legacy_textured_d20_embedded_6100_binary.fbx"}) {
        const std::string whole = ReadAll(DataPath(name));
        // The step is a little more than a seventeenth of the file, giving at most 17 rounds
        // spread over its length; the + 1 keeps it above zero. The first round, at length 0,
        // imports an empty file and flips the very first byte.
        for (std::size_t length = 0; length < whole.size(); length += whole.size() / 17 + 1) {
            std::ofstream(damaged / "cut.fbx", std::ios::binary) << whole.substr(0, length);
            (void)Import(testing::TextOf(damaged / "cut.fbx"));
            std::string flipped = whole;
            // Inverts all eight bits, so the byte is certain to change whatever it was. The rest
            // of the file stays whole.
            flipped[length] = static_cast<char>(~flipped[length]);
            std::ofstream(damaged / "flipped.fbx", std::ios::binary) << flipped;
            (void)Import(testing::TextOf(damaged / "flipped.fbx"));
        }
    }
    // The images of the flipped copies that stayed readable were extracted.
    EXPECT_TRUE(std::filesystem::is_directory(damaged / "flipped.fbm"));
    // The test's main folder may hold only the edited copies and the "damaged" folder. Anything
    // else would have been written outside the place meant for it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::filesystem::path name = entry.path().filename();
        EXPECT_TRUE(name == "damaged" || name.extension() == ".fbx") << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(damaged)) {
        // Working with paths relative to "damaged" lets the first component tell which copy an
        // entry belongs to.
        const std::filesystem::path relative = entry.path().lexically_relative(damaged);
        const std::string top = testing::TextOf(*relative.begin());
        // True for entries directly in the folder: the two copies and their media folders. They
        // are overwritten in each round, so the list of names stays this short.
        if (relative == top) {
            EXPECT_TRUE(top == "cut.fbx" || top == "flipped.fbx" || top == "cut.fbm" ||
                        top == "flipped.fbm")
                << top;
        } else {
            // Anything deeper must be a plain file exactly one level down, that is two components
            // such as folder and file name. A subfolder or a longer path fails here.
            EXPECT_TRUE(entry.is_regular_file()) << relative;
            EXPECT_EQ(std::distance(relative.begin(), relative.end()), 2) << relative;
        }
    }
}

// ---------------------------------------------------------------------------
// Real files

struct RealMesh {
    const char* file;
    const char* node;
    // Corners count polygon vertices over all polygons: 22 polygons with 88 corners are quads on
    // average, 12 with 36 are triangles.
    int points, polygons, corners, edges;
    // The expected sizes as DirectCount and IndexCount give them, so -1 stands for a mesh without
    // that channel.
    int normals, uvs, uvIndices, materials;
    // The number of blend shape channels; 0 means that no blend shape may exist at all.
    int shapes;
};

TEST_F(Fbx6GeometryTest, RealFilesKeepTheirMeshArrays) {
    // The counts the files' own arrays give (values / 3 for points and
    // normals, / 2 for UVs, negative entries for polygons).
    const RealMesh kMeshes[] = {
        {"ok/legacy_skinned_anim_3takes_6100_ascii.fbx", "pCube1", 24, 22, 88, 44, 88, 38, 88, 1, 0},
        {"ok/legacy_skinned_anim_3takes_6100_binary.fbx", "pCube1", 24, 22, 88, 44, 88, 38, 88, 1, 0},
        {"ok/legacy_blendshape_cube_6100_binary.fbx", "pCube1", 8, 6, 24, 12, 24, 14, 24, 1, 2},
        {"ok/legacy_blendshape_key_6100_ascii.fbx", "Cube", 8, 6, 24, 0, 24, -1, -1, 1, 1},
        {"ok/legacy_cube_anim_6100_ascii.fbx", "Box01", 8, 12, 36, 18, 36, 12, 36, -1, 0},
        {"ok/legacy_cube_anim_6100_binary.fbx", "Box01", 8, 12, 36, 18, 36, 12, 36, -1, 0},
        {"ok/legacy_textured_cube_6100_ascii.fbx", "Box01", 8, 12, 36, 18, 36, 12, 36, 1, 0},
        {"ok/legacy_textured_cube_embedded_6100_binary.fbx", "pCube1", 8, 6, 24, 12, 24, 14, 24, 1, 0},
        {"ok/legacy_textured_d20_embedded_6100_binary.fbx", "20 Sided", 12, 20, 60, 30, 12, 22, 60, 20, 0},
        {"ok/legacy_textured_d20_embedded_6100_binary.fbx", "PolyMesh3D1", 14, 24, 72, 36, 14, 14, 72, 24, 4},
    };
    for (const RealMesh& expected : kMeshes) {
        SCOPED_TRACE(std::string(expected.file) + " " + expected.node);
        // Opened by hand, not through Import, because the option below must be set before the
        // scene is read.
        ASSERT_TRUE(Open(DataPath(expected.file))) << StatusText();
        // Embedded media stay in the files: nothing is written beside the test data.
        ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData",
                                              false));
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        FbxMesh* mesh = MeshOf(*scene, expected.node);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->ControlPointCount(), expected.points);
        EXPECT_EQ(mesh->PolygonCount(), expected.polygons);
        EXPECT_EQ(mesh->PolygonVertexCount(), expected.corners);
        EXPECT_EQ(mesh->EdgeCount(), expected.edges);
        // The material conversion stacks textures of one kind on layers of
        // their own; the file's arrays stay on the first.
        ASSERT_GE(mesh->LayerCount(), 1);
        // Used without a null check, which the assertion on the layer count permits.
        FbxGeometryLayer* layer = mesh->Layer(0);
        EXPECT_EQ(DirectCount(layer->NormalChannel()), expected.normals);
        // FBX 6 normals carry no w.
        if (expected.normals > 0) {
            EXPECT_EQ(layer->NormalChannel()->DirectArray().ElementAsVec4(0)[3], 0.0);
        }
        // A missing UV channel comes back as null and counts as -1, as the "Cube" row expects for
        // both numbers.
        EXPECT_EQ(DirectCount(layer->UVChannelForTexture(L::kDiffuseTexture)), expected.uvs);
        EXPECT_EQ(IndexCount(layer->UVChannelForTexture(L::kDiffuseTexture)), expected.uvIndices);
        EXPECT_EQ(IndexCount(layer->MaterialChannel()), expected.materials);

        FbxBlendShape* blendShape =
            dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        if (expected.shapes == 0) {
            EXPECT_EQ(blendShape, nullptr);
            // Goes on with the next file, since the checks below need a blend shape.
            continue;
        }
        ASSERT_NE(blendShape, nullptr);
        ASSERT_EQ(blendShape->ChannelCount(), expected.shapes);
        for (int c = 0; c < expected.shapes; ++c) {
            FbxBlendShapeChannel* channel = blendShape->Channel(c);
            ASSERT_EQ(channel->TargetShapeCount(), 1);
            // Each shape is expanded to the full point count of its base, however few points the
            // file moves.
            EXPECT_EQ(channel->TargetShape(0)->ControlPointCount(), expected.points);
        }
    }
}

// Checks the remaining kinds of geometry data in real files: clusters and skin in both forms of
// one file, three curves of different forms, and the grid of a sphere.
TEST_F(Fbx6GeometryTest, RealFilesKeepTheirClustersCurvesAndSurfaces) {
    for (const char* file : {"ok/legacy_skinned_anim_3takes_6100_ascii.fbx",
                             "ok/legacy_skinned_anim_3takes_6100_binary.fbx"}) {
        SCOPED_TRACE(file);
        FbxScene* scene = Import(DataPath(file));
        ASSERT_NE(scene, nullptr) << StatusText();
        const std::vector<FbxCluster*> clusters = MembersOf<FbxCluster>(*scene);
        ASSERT_EQ(clusters.size(), 3u);
        for (FbxCluster* cluster : clusters) {
            // Indices and weights must be of equal length, as they are read in pairs; the last
            // weight, at 7, shows that the array was read to its end.
            EXPECT_EQ(cluster->ControlPointIndexCount(), 8);
            EXPECT_EQ(cluster->ControlPointWeightCount(), 8);
            EXPECT_EQ(cluster->ControlPointWeights()[7], 1.0);
        }
        const std::vector<FbxSkin*> skins = MembersOf<FbxSkin>(*scene);
        ASSERT_EQ(skins.size(), 1u);
        EXPECT_EQ(skins[0]->DeformAccuracy(), 50.0);
    }

    FbxScene* curves = Import(DataPath("ok/legacy_nurbs_curves_6100_ascii.fbx"));
    ASSERT_NE(curves, nullptr) << StatusText();
    // No array of the curves was refused (a missing take file may be told).
    EXPECT_EQ(StatusText().find("data)"), std::string::npos) << StatusText();
    const std::vector<FbxNurbsCurve*> found = MembersOf<FbxNurbsCurve>(*curves);
    ASSERT_EQ(found.size(), 3u);
    // The three tables run in step, one column per curve, in the order the scene lists them. The
    // open curve has as many knots as points plus order, 4 + 4 = 8; the closed and the periodic
    // one have 11 each, for 6 and 4 points.
    const int kPoints[] = {4, 6, 4};
    const int kForms[] = {FbxNurbsCurve::kOpen, FbxNurbsCurve::kClosed, FbxNurbsCurve::kPeriodic};
    const int kKnots[] = {8, 11, 11};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i]->ControlPointCount(), kPoints[i]);
        EXPECT_EQ(found[i]->Form(), kForms[i]);
        EXPECT_EQ(found[i]->KnotCount(), kKnots[i]);
        EXPECT_EQ(found[i]->Order(), 4);
    }

    FbxScene* sphere = Import(DataPath("ok/legacy_nurbs_sphere_6100_binary.fbx"));
    ASSERT_NE(sphere, nullptr) << StatusText();
    // The refusal messages for arrays end in "(invalid data)" or "(wrong number of data)", so the
    // piece "data)" finds both and lets other status texts pass.
    EXPECT_EQ(StatusText().find("data)"), std::string::npos) << StatusText();
    const std::vector<FbxNurbsSurface*> surfaces = MembersOf<FbxNurbsSurface>(*sphere);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0]->UCount(), 11);
    EXPECT_EQ(surfaces[0]->VCount(), 10);
    // The full grid, 11 x 10 points, so no row or column was lost.
    EXPECT_EQ(surfaces[0]->ControlPointCount(), 110);
    // The points themselves were read: every weight of the sphere is 1 or
    // its rational corner weight, never the zero of an unread grid.
    for (const int i : {0, 55, 109}) EXPECT_GT(surfaces[0]->ControlPointAt(i)[3], 0.5) << i;
    EXPECT_EQ(surfaces[0]->UKnotCount(), 15);
    EXPECT_EQ(surfaces[0]->VKnotCount(), 17);
    EXPECT_EQ(surfaces[0]->LayerCount(), 1);
}

}  // namespace
}  // namespace rezida::testing
