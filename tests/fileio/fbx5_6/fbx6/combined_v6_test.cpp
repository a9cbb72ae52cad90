// One FBX 6 file holding a little of every object section at once, written
// with the project's own codec in both forms and read back object by
// object: a quad mesh with normals and indexed UVs, two "Link" bones, two
// shapes, a Phong material with a CGFX implementation and its binding table,
// and a video whose content is extracted into the media folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/mesh/mesh.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/video.h"

namespace rezida::testing {
namespace {

namespace fs = std::filesystem;
using L = FbxLayerChannel;
using Fbx6CombinedTest = Fbx7Test;

using Rows = std::vector<std::vector<double>>;

// Builds the sixteen values of an identity matrix, row by row, with the offset in the last row.
// Translation(1, 2, 3) puts 1, 2 and 3 at indices 12 to 14 and keeps the closing 1 at index 15.
std::vector<Value> Translation(double x, double y, double z) {
    return Ds({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

// Copies the control points into plain nested vectors, so that one EXPECT_EQ compares count, order
// and all four components exactly. There is no tolerance: a coordinate that changes in its last
// bit fails the test.
Rows Points(const FbxGeometryBase& geometry) {
    Rows rows;
    for (int i = 0; i < geometry.ControlPointCount(); ++i) {
        const FbxVec4 p = geometry.ControlPointAt(i);
        rows.push_back({p[0], p[1], p[2], p[3]});
    }
    return rows;
}
// Takes the direct array only and ignores any index array, so for an indexed channel the rows are
// the stored values, not one row for each corner.
template <typename Channel>
Rows Vec4s(Channel* channel) {
    Rows rows;
    // A missing channel gives no rows, so a comparison with a filled table fails in the normal way
    // instead of dereferencing null.
    if (channel == nullptr) return rows;
    for (int i = 0; i < channel->DirectArray().Count(); ++i) {
        const FbxVec4 v = channel->DirectArray().ElementAsVec4(i);
        rows.push_back({v[0], v[1], v[2], v[3]});
    }
    return rows;
}
// The two-component counterpart of Vec4s. The quad's UV channel yields three rows here although
// the polygon has four corners; Indices supplies the other half of the mapping.
Rows Vec2s(FbxUVChannel* channel) {
    Rows rows;
    if (channel == nullptr) return rows;
    for (int i = 0; i < channel->DirectArray().Count(); ++i) {
        const FbxVec2 v = channel->DirectArray().ElementAsVec2(i);
        rows.push_back({v[0], v[1]});
    }
    return rows;
}
std::vector<int> Indices(L* channel) {
    std::vector<int> values;
    if (channel == nullptr) return values;
    FbxChannelArray* array = channel->IndexChannelArray();
    for (int i = 0; i < array->Count(); ++i) {
        std::int32_t value = 0;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a vector. After a failed read the loop goes on and
        // pushes whatever value holds, 0 if it was left untouched.
        EXPECT_TRUE(array->ValueAt(i, &value, 0));
        values.push_back(value);
    }
    return values;
}
std::vector<double> Row(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }

// The video's bytes: every byte value a file may carry, zero included.
std::string ClipBytes() {
    // This literal has no zero byte, so building the string from a C string keeps all eight
    // characters. The loop then appends 0 to 255 with push_back, which does not stop at zero, for
    // 264 bytes in total. Carriage returns, line feeds and zeros inside would expose any text-mode
    // or zero-terminated handling on the way through the file.
    std::string bytes = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// The expected values in the test are worked out from the numbers here, so the two must change
// together. Records refer to each other by their full names, such as "Model::Quad", and a renamed
// object needs the same name in "Connections".
FileDescription CombinedFile() {
    // Builds one layer element: the four common fields first, then the data fields given by the
    // caller. The leading 0 is the element's index, which the "TypedIndex" of the layer's entry
    // has to match.
    const auto element = [](const char* field, const char* mapping, const char* reference,
                            std::vector<Rec> data) {
        std::vector<Rec> children = {R("Version", {I(101)}), R("Name", {S("")}),
                                     R("MappingInformationType", {S(mapping)}),
                                     R("ReferenceInformationType", {S(reference)})};
        children.insert(children.end(), data.begin(), data.end());
        return R(field, {I(0)}, std::move(children));
    };
    // An entry in the "Layer" record that points at an element by its type and index. Without it
    // the element would stand in the file with no layer claiming it.
    const auto entry = [](const char* type) {
        return R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(0)})});
    };
    // The last corner is written as -4, the bitwise complement of 3, which marks the end of the
    // polygon. The UV indices 0, 1, 2, 1 make the fourth corner share the second value. The bones
    // differ on purpose of coverage: the first has "UserData" and "Transform" but no
    // "TransformParent", the second the reverse. So do the shapes: the first has the "Shape::"
    // prefix and normals, the second neither. Vertices and normals of a shape are offsets from the
    // mesh, listed for the points in "Indexes" only.
    const Rec mesh = Obj(
        "Model", "Model::Quad", "Mesh",
        {R("Vertices", Ds({0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0})),
         R("PolygonVertexIndex", Is({0, 1, 2, -4})),
         R("GeometryVersion", {I(124)}),
         element("LayerElementNormal", "ByPolygonVertex", "Direct",
                 {R("Normals", Ds({0, 0, 1, 0, 0.6, 0.8, 0.6, 0, 0.8, 0, 0, -1}))}),
         element("LayerElementUV", "ByPolygonVertex", "IndexToDirect",
                 {R("UV", Ds({0, 0, 1, 0, 1, 1})), R("UVIndex", Is({0, 1, 2, 1}))}),
         R("Layer", {I(0)},
           {R("Version", {I(100)}), entry("LayerElementNormal"), entry("LayerElementUV")}),
         R("Link", {S("Model::Bone1")},
           {R("Mode", {S("Total1")}), R("UserData", {S("id"), S("bone one")}),
            R("Indexes", Is({0, 1})), R("Weights", Ds({1, 0.25})),
            R("Transform", Translation(1, 2, 3)), R("TransformLink", Translation(10, 20, 30))}),
         R("Link", {S("Model::Bone2")},
           {R("Mode", {S("Additive")}), R("Indexes", Is({1, 2, 3})),
            R("Weights", Ds({0.75, 1, 1})), R("TransformLink", Translation(0, 5, 0)),
            R("TransformParent", Translation(4, 0, 0))}),
         R("Shape", {S("Shape::Expr.Smile")},
           {R("Indexes", Is({2, 3})), R("Vertices", Ds({0, 1, 0, 0, 1, 0})),
            R("Normals", Ds({0, 0.5, 0, 0, 0.5, 0}))}),
         R("Shape", {S("Expr.Frown")},
           {R("Indexes", Is({0})), R("Vertices", Ds({0, -1, 0}))})});
    const Rec material =
        Obj("Material", "Material::Skin", "Phong",
            {R("Version", {I(102)}), R("ShadingModel", {S("phong")}), R("MultiLayer", {I(0)}),
             Props60({Prop("DiffuseColor", "ColorRGB", "", {D(0.8), D(0.1), D(0.2)}),
                      Prop("SpecularColor", "ColorRGB", "", {D(1), D(1), D(0.5)}),
                      Prop("ShininessExponent", "double", "", {D(25)})})});
    // The root binding name "root" has to equal the name of the binding table below, since the
    // test expects RootTable to return that table.
    const Rec implementation =
        Obj("Implementation", "Implementation::SkinShader", "",
            {R("Version", {I(100)}),
             Props60({Prop("ShaderLanguage", "KString", "", {S("CGFX")}),
                      Prop("ShaderLanguageVersion", "KString", "", {S("1.5")}),
                      Prop("RenderAPI", "KString", "", {S("GL")}),
                      Prop("RenderAPIVersion", "KString", "", {S("2.0")}),
                      Prop("RootBindingName", "KString", "", {S("root")})})});
    // Each "Entry" holds four strings: source, kind of the source, destination, kind of the
    // destination. The "File" record carries the shader's text itself, so nothing has to exist at
    // the path it names.
    const Rec table = Obj(
        "BindingTable", "BindingTable::root", "",
        {R("Version", {I(100)}),
         Props60({Prop("TargetName", "KString", "", {S("root")}),
                  Prop("TargetType", "KString", "", {S("shader")})}),
         R("Entry", {S("Maya|DiffuseColor"), S("FbxPropertyEntry"), S("diffuse"),
                     S("FbxSemanticEntry")}),
         R("Entry", {S("Maya|ShininessExponent"), S("FbxPropertyEntry"), S("gloss"),
                     S("FbxSemanticEntry")}),
         R("File", {},
           {R("Filename", {S("C:/shaders/skin.cgfx")}), R("RelativeFilename", {S("skin.cgfx")}),
            R("Content", {Raw{"technique main {}"}})})});
    // The path is only a name: the bytes come from "Content". The file name skin.png is the part
    // of it that the test expects to find again after extraction.
    const Rec video =
        Obj("Video", "Video::Clip", "Clip",
            {R("Type", {S("Clip")}), Props60({Prop("Path", "KString", "", {S("C:/art/skin.png")})}),
             R("UseMipMap", {I(0)}), R("Filename", {S("C:/art/skin.png")}),
             R("RelativeFilename", {S("art/skin.png")}), R("Content", {Raw{ClipBytes()}})});
    // Declares the five object types and then gives one object of each. The bones named by the
    // "Link" records have no model of their own here, so the test can check their link names but
    // no linked nodes.
    FileDescription file =
        Fbx6({Type("Model"), Type("Material"), Type("Implementation"), Type("BindingTable"),
              Type("Video")},
             {mesh, material, implementation, table, video});
    // Each connection names the child first and its parent second, forming the chain table,
    // implementation, material, mesh, scene. The video is left unconnected, and the test still
    // expects to find it in the scene.
    file.records.push_back(
        R("Connections", {},
          {R("Connect", {S("OO"), S("Model::Quad"), S("Model::Scene")}),
           R("Connect", {S("OO"), S("Material::Skin"), S("Model::Quad")}),
           R("Connect", {S("OO"), S("Implementation::SkinShader"), S("Material::Skin")}),
           R("Connect", {S("OO"), S("BindingTable::root"), S("Implementation::SkinShader")})}));
    return file;
}

TEST_F(Fbx6CombinedTest, EveryObjectReadsBackAsWritten) {
    // The same checks run on the binary and the ASCII form. A failed ASSERT returns from this
    // lambda, so the lines after it can use the pointer or count it has checked.
    ForBothForms("combined", CombinedFile(), [&](FbxScene& scene) {
        EXPECT_EQ(StatusText(), "");

        // The mesh, its polygon and its layer.
        auto* node = dynamic_cast<FbxNode*>(SourceNamed(scene, "Quad"));
        // Objects are looked up by their bare name: "Model::Quad" in the file is "Quad" in the
        // scene.
        ASSERT_NE(node, nullptr);
        auto* mesh = dynamic_cast<FbxMesh*>(node->NodeAttribute());
        ASSERT_NE(mesh, nullptr);
        // The file gives three coordinates for each point; the fourth component is expected to be
        // 0, not 1.
        const Rows points = {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 3, 0, 0}, {0, 3, 0, 0}};
        EXPECT_EQ(Points(*mesh), points);
        ASSERT_EQ(mesh->PolygonCount(), 1);
        ASSERT_EQ(mesh->PolygonSize(0), 4);
        // The end mark is gone after reading: the -4 of the file comes back as corner index 3.
        const std::int32_t* corners = mesh->PolygonVertexIndices();
        EXPECT_EQ(std::vector<int>(corners, corners + 4), (std::vector<int>{0, 1, 2, 3}));
        ASSERT_EQ(mesh->LayerCount(), 1);
        FbxGeometryLayer* layer = mesh->Layer(0);
        FbxNormalChannel* normals = layer->NormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->Mapping(), L::kByPolygonVertex);
        EXPECT_EQ(normals->Reference(), L::kDirect);
        const Rows normalRows = {{0, 0, 1, 0}, {0, 0.6, 0.8, 0}, {0.6, 0, 0.8, 0}, {0, 0, -1, 0}};
        EXPECT_EQ(Vec4s(normals), normalRows);
        // The UV element in the file has an empty name and mentions no texture; it is expected
        // under the diffuse texture.
        FbxUVChannel* uv = layer->UVChannelForTexture(L::kDiffuseTexture);
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(uv->Mapping(), L::kByPolygonVertex);
        EXPECT_EQ(uv->Reference(), L::kIndexToDirect);
        // The values must stay indexed as written. Expanding them to one for each corner would
        // give four rows here and make the indices below meaningless.
        EXPECT_EQ(Vec2s(uv), (Rows{{0, 0}, {1, 0}, {1, 1}}));
        EXPECT_EQ(Indices(uv), (std::vector<int>{0, 1, 2, 1}));

        // The two bones: one skin, a cluster each, in the file's order.
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        auto* skin = dynamic_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->ClusterCount(), 2);
        // Reused as the argument of every matrix query below; Row copies the numbers out before
        // the next query.
        FbxAffine4 matrix;
        FbxCluster* bone1 = skin->Cluster(0);
        EXPECT_STREQ(bone1->LinkName().Text(), "Model::Bone1");
        EXPECT_EQ(bone1->LinkMode(), FbxCluster::kTotalOne);
        EXPECT_STREQ(bone1->UserDataId().Text(), "id");
        EXPECT_STREQ(bone1->UserData().Text(), "bone one");
        ASSERT_EQ(bone1->ControlPointIndexCount(), 2);
        ASSERT_EQ(bone1->ControlPointWeightCount(), 2);
        // The two count checks above come first because the array is read through a bare pointer,
        // and the range ends at the count they have confirmed.
        EXPECT_EQ(std::vector<int>(bone1->ControlPointIndices(), bone1->ControlPointIndices() + 2),
                  (std::vector<int>{0, 1}));
        EXPECT_EQ(std::vector<double>(bone1->ControlPointWeights(),
                                      bone1->ControlPointWeights() + 2),
                  (std::vector<double>{1, 0.25}));
        // The transform is the read one followed by the link's.
        EXPECT_EQ(Row(bone1->TransformMatrix(matrix).Translation()), Row(FbxVec4(11, 22, 33, 0)));
        EXPECT_EQ(Row(bone1->TransformLinkMatrix(matrix).Translation()),
                  Row(FbxVec4(10, 20, 30, 0)));
        EXPECT_FALSE(bone1->HasParentMatrix());
        FbxCluster* bone2 = skin->Cluster(1);
        EXPECT_STREQ(bone2->LinkName().Text(), "Model::Bone2");
        EXPECT_EQ(bone2->LinkMode(), FbxCluster::kAdditive);
        ASSERT_EQ(bone2->ControlPointIndexCount(), 3);
        ASSERT_EQ(bone2->ControlPointWeightCount(), 3);
        EXPECT_EQ(std::vector<int>(bone2->ControlPointIndices(), bone2->ControlPointIndices() + 3),
                  (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(std::vector<double>(bone2->ControlPointWeights(),
                                      bone2->ControlPointWeights() + 3),
                  (std::vector<double>{0.75, 1, 1}));
        // This bone has no "Transform" record, which counts as identity, so the link's own
        // translation (0, 5, 0) is all that remains.
        EXPECT_EQ(Row(bone2->TransformMatrix(matrix).Translation()), Row(FbxVec4(0, 5, 0, 0)));
        EXPECT_TRUE(bone2->HasParentMatrix());
        EXPECT_EQ(Row(bone2->TransformParentMatrix(matrix).Translation()),
                  Row(FbxVec4(4, 0, 0, 0)));

        // The two shapes: one blend shape named by their common prefix.
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kBlendShape), 1);
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        // "Expr.Smile" and "Expr.Frown" are split at the dot: the part before it names the blend
        // shape, the part after it names the channel. The target shapes below keep the whole name,
        // without "Shape::".
        EXPECT_STREQ(blendShape->NameText(), "Expr");
        ASSERT_EQ(blendShape->ChannelCount(), 2);
        EXPECT_STREQ(blendShape->Channel(0)->NameText(), "Smile");
        EXPECT_STREQ(blendShape->Channel(1)->NameText(), "Frown");
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(blendShape->Channel(c)->TargetShapeCount(), 1);
            EXPECT_EQ(blendShape->Channel(c)->FullWeights()[0], 100.0);
        }
        FbxShape* smile = blendShape->Channel(0)->TargetShape(0);
        EXPECT_STREQ(smile->NameText(), "Expr.Smile");
        // The offset (0, 1, 0) is added to points 2 and 3, so (2, 3, 0) becomes (2, 4, 0) and (0,
        // 3, 0) becomes (0, 4, 0). Points 0 and 1 are not in "Indexes" and keep the mesh's
        // positions.
        EXPECT_EQ(Points(*smile), (Rows{{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 4, 0, 0}, {0, 4, 0, 0}}));
        ASSERT_GE(smile->LayerCount(), 1);
        FbxNormalChannel* smileNormals = smile->Layer(0)->NormalChannel();
        ASSERT_NE(smileNormals, nullptr);
        // The mesh stores its normals by corner, the shape by control point. The quad's corners
        // visit points 0 to 3 in order, so the rows can be compared without reordering.
        EXPECT_EQ(smileNormals->Mapping(), L::kByControlPoint);
        // The offset (0, 0.5, 0) is added to normals 2 and 3, and the sum is not brought back to
        // unit length: (0.6, 0, 0.8) becomes (0.6, 0.5, 0.8).
        EXPECT_EQ(Vec4s(smileNormals),
                  (Rows{{0, 0, 1, 0}, {0, 0.6, 0.8, 0}, {0.6, 0.5, 0.8, 0}, {0, 0.5, -1, 0}}));
        FbxShape* frown = blendShape->Channel(1)->TargetShape(0);
        EXPECT_STREQ(frown->NameText(), "Expr.Frown");
        // Only point 0 moves, by (0, -1, 0).
        EXPECT_EQ(Points(*frown), (Rows{{0, -1, 0, 0}, {2, 0, 0, 0}, {2, 3, 0, 0}, {0, 3, 0, 0}}));
        // A shape written without normals is expected to carry the mesh's normals unchanged.
        EXPECT_EQ(Vec4s(frown->Layer(0)->NormalChannel()), normalRows);

        // The material, its implementation and the implementation's table.
        auto* material = dynamic_cast<FbxSurfacePhong*>(SourceNamed(scene, "Skin"));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(node->MaterialCount(), 1);
        // Compares pointers: the node must hold the very object found in the scene, not an equal
        // copy.
        EXPECT_EQ(node->MaterialAt(0), material);
        EXPECT_EQ(material->PropertyByName("DiffuseColor").GetVec3(), FbxVec3(0.8, 0.1, 0.2));
        EXPECT_EQ(material->PropertyByName("SpecularColor").GetVec3(), FbxVec3(1, 1, 0.5));
        EXPECT_EQ(material->PropertyByName("ShininessExponent").GetDouble(), 25.0);
        auto* shader = dynamic_cast<FbxImplementation*>(SourceNamed(scene, "SkinShader"));
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->ShaderLanguageProperty().GetString(), FbxCharString("CGFX"));
        EXPECT_EQ(shader->ShaderLanguageVersionProperty().GetString(), FbxCharString("1.5"));
        EXPECT_EQ(shader->RenderApiProperty().GetString(), FbxCharString("GL"));
        EXPECT_EQ(shader->RenderApiVersionProperty().GetString(), FbxCharString("2.0"));
        EXPECT_EQ(shader->RootBindingNameProperty().GetString(), FbxCharString("root"));
        auto* table = dynamic_cast<FbxBindingTable*>(SourceNamed(scene, "root"));
        ASSERT_NE(table, nullptr);
        // Again the same object, reached once by its name and once through the implementation.
        EXPECT_EQ(shader->RootTable(), table);
        EXPECT_EQ(table->TargetNameProperty().GetString(), FbxCharString("root"));
        EXPECT_EQ(table->TargetTypeProperty().GetString(), FbxCharString("shader"));
        ASSERT_EQ(table->EntryCount(), 2);
        const char* const kEntries[2][4] = {
            {"Maya|DiffuseColor", "FbxPropertyEntry", "diffuse", "FbxSemanticEntry"},
            {"Maya|ShininessExponent", "FbxPropertyEntry", "gloss", "FbxSemanticEntry"}};
        for (int e = 0; e < 2; ++e) {
            const FbxBindingEntry* read = table->EntryAt(e);
            EXPECT_STREQ(read->Source(), kEntries[e][0]);
            // The flag picks the side: true asks for the kind of the source, the second string of
            // the record, and false for the kind of the destination, the fourth.
            EXPECT_STREQ(read->EntryKind(true), kEntries[e][1]);
            EXPECT_STREQ(read->Destination(), kEntries[e][2]);
            EXPECT_STREQ(read->EntryKind(false), kEntries[e][3]);
        }

        // Extracted bytes: the table's file and the video's content, both in
        // the media folder beside the file read.
        const fs::path description(table->DescAbsoluteUrlProperty().GetString().Text());
        EXPECT_EQ(description.filename(), "skin.cgfx");
        EXPECT_EQ(description.parent_path().extension(), ".fbm");
        EXPECT_EQ(ScratchFolder::ReadFile(description.string()), "technique main {}");
        auto* video = dynamic_cast<FbxVideo*>(SourceNamed(scene, "Clip"));
        ASSERT_NE(video, nullptr);
        const fs::path clip(video->FileName().Text());
        EXPECT_EQ(clip.filename(), "skin.png");
        // Both extractions share one media folder, and the next check places it directly inside
        // the test's scratch folder.
        EXPECT_EQ(clip.parent_path(), description.parent_path());
        EXPECT_EQ(clip.parent_path().parent_path(), fs::path(folder.Path()));
        // Compares all 264 bytes, so content cut at the first zero or changed by line-end
        // conversion would fail.
        EXPECT_EQ(ScratchFolder::ReadFile(clip.string()), ClipBytes());
        // The relative name is rebuilt from the media folder's name and the file name, replacing
        // the "art/skin.png" that was written.
        EXPECT_EQ(std::string(video->RelativeFileName()),
                  testing::NormalPath(clip.parent_path().filename().string() + "/skin.png"));
    });
}

}  // namespace
}  // namespace rezida::testing
