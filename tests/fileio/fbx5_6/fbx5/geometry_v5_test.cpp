// The geometry of FBX 5 model blocks in both layouts: the newer layout's
// layer elements, the older layout's plain normal, group, colour, material,
// texture and UV fields, NURBS and patches, links and shapes, and the skin
// and cluster objects. Files are written with the project's own codec as
// version 5800 (lists as runs of plain values, as FBX 5 writes them); the
// geometry of a top-level "Model" block is read by an FBX 5 reader once its
// document is read, in the layout a test names.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/layer_element_reader.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/strings/char_string.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"
#include "support/counting_hooks.h"
#include "v5_reader_on_file.h"

namespace rezida::testing {
namespace {

using L = FbxLayerChannel;

// Lists as runs of plain values.
std::vector<Value> Nums(std::initializer_list<double> values) {
    return std::vector<Value>(values.begin(), values.end());
}
// The literals choose the overload and so the kind of the stored values: Nums({0, 1}) gives
// integers for index lists, Nums({0.0, 1.0}) gives doubles for coordinates.
std::vector<Value> Nums(std::initializer_list<std::int32_t> values) {
    return std::vector<Value>(values.begin(), values.end());
}

// An entry of a "Layer" block names an element by its type and its index among the elements of
// that type.
Rec Entry(const char* type, int typedIndex) {
    return R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(typedIndex)})});
}

std::string ReadBytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytesTo(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads through ValueAt, the typed access, and ignores its result. The preset 0 stands for an item
// that ValueAt leaves unwritten.
std::vector<int> IntsOf(FbxChannelArray& array) {
    std::vector<int> out;
    for (int i = 0; i < array.Count(); ++i) {
        std::int32_t value = 0;
        (void)array.ValueAt(i, &value, FbxValueKind::kInteger);
        out.push_back(value);
    }
    return out;
}
// Gives the stored pointers themselves, so the tests compare the identity of textures and not
// their contents. An unwritten item stays null.
std::vector<FbxObject*> ObjectsOf(FbxChannelArray& array) {
    std::vector<FbxObject*> out;
    for (int i = 0; i < array.Count(); ++i) {
        FbxObject* value = nullptr;
        (void)array.ValueAt(i, &value, FbxValueKind::kReference);
        out.push_back(value);
    }
    return out;
}

// Four control points and three polygons: two triangles and a quad.
std::vector<Rec> Quad(std::vector<Rec> more = {}) {
    // The last corner of a polygon is stored as its bitwise complement, so -3 means point 2 and -4
    // means point 3. The list reads as {0, 1, 2}, {0, 2, 3} and {0, 1, 2, 3}: 3 + 3 + 4 = 10
    // corners. Many counts in the tests rest on these 4 points, 3 polygons and 10 corners.
    std::vector<Rec> fields = {
        R("Vertices", Nums({0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0})),
        R("PolygonVertexIndex", Nums({0, 1, -3, 0, 2, -4, 0, 1, 2, -4})),
    };
    // Extra fields follow the points and polygons in the file, as most tests add just the field
    // they are about.
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// A file whose "Objects" hold the textures T0 ... T<count - 1> (the FBX 5
// reader's texture list, in that order) and whose top-level "Model" block
// holds the fields.
FileDescription ModelFile(std::vector<Rec> fields, int textures = 0,
                          std::vector<Rec> objects = {}, std::vector<Rec> types = {}) {
    FileDescription file;
    file.version = 5800;
    // "Texture" is defined even when a test asks for no textures. Types of further objects, such
    // as "Deformer", have to be passed in, since "Objects" is read by the types listed here.
    std::vector<Rec> definitions = {R("Version", {I(100)}), Type("Texture")};
    definitions.insert(definitions.end(), types.begin(), types.end());
    file.records.push_back(R("Definitions", {}, std::move(definitions)));
    std::vector<Rec> all;
    for (int i = 0; i < textures; ++i) {
        const std::string name = "Texture::T" + std::to_string(i);
        // Each of its own file: equal textures are merged after the objects.
        const std::string file = "/textures/t" + std::to_string(i) + ".png";
        all.push_back(Obj("Texture", name.c_str(), "", {R("FileName", {S(file.c_str())})}));
    }
    all.insert(all.end(), objects.begin(), objects.end());
    Rec block = R("Objects", {}, std::move(all));
    // Set explicitly because the block may have no children, as in a file without textures or
    // other objects. The model below is marked for the same reason: some tests give it no fields.
    block.block = true;
    file.records.push_back(std::move(block));
    Rec model = R("Model", {S("Model::Box")}, std::move(fields));
    model.block = true;
    // The model is the last record, which lets a test reach it as records.back() to add fields.
    file.records.push_back(std::move(model));
    return file;
}

// An FBX 5 reader that has read a file's document; its geometry readers
// then read the top-level model's block.
class ReadFile : public V5ReaderOnFile {
public:
    // The base class is asked to go on past opening and read the document, so the texture list is
    // filled before the geometry readers need it.
    ReadFile(FbxObjectManager* manager, const std::string& path)
        : V5ReaderOnFile(manager, path, Stage::kDocumentRead) {}
    bool Read() const { return Ready(); }
    // Looks the texture up in the reader by the name ModelFile gave it, so the index i is also its
    // position in the reader's list.
    FbxObject* Texture(int i) {
        return Reader().ObjectNamed(("Texture::T" + std::to_string(i)).c_str());
    }

    // What the older "GeometryLayer" blocks of the model answer for its mesh.
    bool GeometryLayersResult(FbxObjectManager* manager) {
        // ReadMesh does not pass on a failure of the layer blocks, so this reads them again to get
        // their own answer. A scratch mesh is used to leave the tested one unchanged, and the
        // result stays false if the model's block cannot be entered.
        bool result = false;
        FbxMesh* mesh = FbxMesh::Create(manager, "");
        (void)InModel(true, [&](FbxReaderV5& reader) {
            (void)reader.ReadMesh(mesh);
            // ReadMesh has to run first, because mappings by polygon or corner need the polygons.
            // It moves on through the block's fields, so they are rewound before the layers are
            // read.
            reader.Codec()->RewindFields();
            result = reader.ReadGeometryLayers(mesh);
        });
        mesh->Dispose();
        return result;
    }

    // `read` inside the top-level model's block, in the layout asked for;
    // false when there is no such block.
    template <typename Read>
    bool InModel(bool older, Read&& read) {
        FbxFileCodec* codec = Reader().Codec();
        // A file that failed to open has no codec or no current section. The cut-off files rely on
        // this answer, since they are tried without asking first whether the document was read.
        if (codec == nullptr || codec->CurrentSectionIndex() < 0) return false;
        // Overrides the layout the reader worked out from the version and "Definitions". This lets
        // one file of version 5800 serve tests of both layouts.
        codec->SetOldLayout(older);
        // Starts from the top of the section again, so this can be called more than once on the
        // same reader, as GeometryLayersResult does after ForMesh has read the model.
        codec->RewindFields();
        if (!codec->BeginField("Model")) return false;
        const bool entered = codec->EnterBlock();
        // The callback runs inside the open block, and its own outcome is not returned. EndBlock
        // is paired with a successful EnterBlock, whereas EndField is owed as soon as BeginField
        // has succeeded.
        if (entered) {
            read(Reader());
            codec->EndBlock();
        }
        codec->EndField();
        return entered;
    }

};

// The fixture runs a check against the binary and the ASCII form of one description, so a
// difference between the two codecs shows up as a failure in one pass.
class Fbx5GeometryTest : public Fbx7Test {
protected:
    // The model's fields read into a new mesh, in both file forms; `check`
    // sees each mesh with the reader that read it.
    template <typename Check>
    void ForMesh(const FileDescription& base, bool older, Check&& check) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            FileDescription file = base;
            file.binary = binary;
            ReadFile read(manager, Write(binary ? "mesh_binary.fbx" : "mesh_ascii.fbx", file));
            // A failed ASSERT leaves this helper and not the calling test: the remaining pass is
            // skipped, while code after the call still runs.
            ASSERT_TRUE(read.Read()) << read.Status().Message();
            FbxMesh* mesh = FbxMesh::Create(manager, "");
            ASSERT_TRUE(read.InModel(older, [&](FbxReaderV5& reader) {
                EXPECT_TRUE(reader.ReadMesh(mesh));
            }));
            // The check runs after the model's block is closed, with the reader still alive. It
            // may therefore enter the block again and look up textures.
            check(*mesh, read);
            mesh->Dispose();
        }
    }
};

// Null stands for a missing layer as well as for a layer without diffuse textures, so callers test
// the result before using it.
FbxTextureChannel* DiffuseTextures(FbxMesh& mesh, int layer) {
    FbxGeometryLayer* at = mesh.Layer(layer);
    return at != nullptr ? at->TextureChannel(L::kDiffuseTexture) : nullptr;
}
// Takes the geometry base, so it serves NURBS surfaces as well as meshes.
FbxUVChannel* DiffuseUVs(FbxGeometryBase& geometry, int layer) {
    FbxGeometryLayer* at = geometry.Layer(layer);
    return at != nullptr ? at->UVChannelForTexture(L::kDiffuseTexture) : nullptr;
}

// ---------------------------------------------------------------------------
// Meshes of both layouts

TEST_F(Fbx5GeometryTest, PolygonsWithACornerOutsideThePointsAreDropped) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older" : "newer");
        // With three points, the list holds {0, 1, 2}, {0, 9, 2}, {1, INT_MIN} and {2, 1, 0}.
        // Point 9 does not exist, and the complement of INT_MIN is INT_MAX, so the two middle
        // polygons go whole. INT_MIN also covers arithmetic, since negating it would overflow.
        FileDescription file = ModelFile({
            R("Vertices", Nums({0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0})),
            R("PolygonVertexIndex", Nums({0, 1, -3, 0, 9, -3, 1, INT_MIN, 2, 1, -1})),
        });
        ForMesh(file, older, [](FbxMesh& mesh, ReadFile&) {
            // The fourth polygon moves up to position 1, and the corners of the dropped ones go
            // with them, leaving 3 + 3 = 6.
            ASSERT_EQ(mesh.PolygonCount(), 2);
            EXPECT_EQ(mesh.PolygonVertex(0, 2), 2);
            EXPECT_EQ(mesh.PolygonVertex(1, 0), 2);
            EXPECT_EQ(mesh.PolygonVertex(1, 2), 0);
            EXPECT_EQ(mesh.PolygonVertexCount(), 6);
        });
    }
}

TEST_F(Fbx5GeometryTest, NewerLayoutReadsSixElementKindsWithTheFbx5Tokens) {
    FileDescription file = ModelFile(Quad({
        R("LayerElementNormal", {I(0)},
          {R("Version", {I(101)}), R("Name", {S("Geometry::n")}),
           R("MappingInformationType", {S("ByEdge")}),
           R("ReferenceInformationType", {S("IndexToDirect")}),
           R("Normals", Nums({0.0, 0.0, 1.0, 0.0, 0.0, 1.0})), R("NormalsIndex", Nums({0, 1}))}),
        R("LayerElementBinormal", {I(0)},
          {R("MappingInformationType", {S("ByVertice")}), R("Binormals", Nums({1.0, 0.0, 0.0}))}),
        R("LayerElementColor", {I(0)},
          {R("MappingInformationType", {S("ByPolygon")}),
           R("ReferenceInformationType", {S("IndexToDirect")}),
           R("Colors", Nums({1.0, 0.0, 0.0, 1.0})), R("ColorIndex", Nums({0, 7, -5}))}),
        R("LayerElementUV", {I(0)},
          {R("MappingInformationType", {S("ByPolygonVertex")}),
           R("ReferenceInformationType", {S("IndexToDirect")}), R("UV", Nums({0.5, 0.5, 1.0, 1.0})),
           R("UVIndex", Nums({0, 1, 2, -1, 1, 0, 0, 1, 1, 99}))}),
        R("LayerElementTexture", {I(0)},
          {R("MappingInformationType", {S("AllSame")}),
           R("ReferenceInformationType", {S("IndexToDirect")}), R("BlendMode", {S("Screen\t")}),
           R("TextureId", Nums({0}))}),
        R("LayerElementTexture", {I(0)},
          {R("MappingInformationType", {S("AllSame")}),
           R("ReferenceInformationType", {S("IndexToDirect")}), R("BlendMode", {S("Modulate2")}),
           R("TextureId", Nums({0}))}),
        R("Layer", {I(0)},
          {Entry("LayerElementNormal", 0), Entry("LayerElementBinormal", 0),
           Entry("LayerElementColor", 0), Entry("LayerElementUV", 0),
           Entry("LayerElementTexture", 1), Entry("LayerElementMaterial", 0)}),
    }));
    ForMesh(file, false, [](FbxMesh& mesh, ReadFile&) {
        FbxGeometryLayer* layer = mesh.Layer(0);
        ASSERT_NE(layer, nullptr);
        FbxNormalChannel* normals = layer->NormalChannel();
        ASSERT_NE(normals, nullptr);
        // "ByEdge" is not among the FBX 5 mappings, so the channel has none. Its two normals are
        // kept, but the "NormalsIndex" values are not.
        EXPECT_EQ(normals->Mapping(), L::kNoMapping);
        EXPECT_EQ(normals->DirectArray().Count(), 2);
        EXPECT_EQ(normals->IndexArray().Count(), 0);
        // The file gives three numbers for a normal, and the fourth component is filled with 0.
        EXPECT_EQ(normals->DirectArray().ElementAsVec4(1)[3], 0.0);
        // The layer lists this element and the file holds it, yet no binormal channel comes of it.
        EXPECT_EQ(layer->BinormalChannel(), nullptr);
        FbxVertexColorChannel* colors = layer->VertexColorChannel();
        ASSERT_NE(colors, nullptr);
        // There is one colour, so of the indices 0, 7 and -5 the last two lie outside the list and
        // become 0.
        EXPECT_EQ(IntsOf(colors->IndexArray()), (std::vector<int>{0, 0, 0}));
        FbxUVChannel* uvs = DiffuseUVs(mesh, 0);
        ASSERT_NE(uvs, nullptr);
        // With two UVs, the indices 2 and 99 become 0, whereas -1 is kept as it is. Colours differ
        // here, since their negative index became 0.
        EXPECT_EQ(IntsOf(uvs->IndexArray()), (std::vector<int>{0, 1, 0, -1, 1, 0, 0, 1, 1, 0}));
        FbxTextureChannel* textures = DiffuseTextures(mesh, 0);
        ASSERT_NE(textures, nullptr);
        // TypedIndex 1 picks the second texture element by its place in the file, although both
        // carry the number 0. The first one would have given blend mode 0, as "Screen" followed by
        // a tab is not a known name.
        EXPECT_EQ(textures->Blend(), FbxTextureChannel::kModulate2);
        // The layer names a material element the file does not hold. The channel is made all the
        // same and maps one material to the whole mesh.
        ASSERT_NE(layer->MaterialChannel(), nullptr);
        EXPECT_EQ(layer->MaterialChannel()->Mapping(), L::kAllSame);
    });
}

TEST_F(Fbx5GeometryTest, Fbx5TokensKnowFewerMappingsAndBlendModes) {
    // Names are compared exactly: "add" in lower case and names outside the FBX 5 set fall back to
    // 0 and do not fail.
    const struct {
        const char* name;
        std::int32_t blend;
    } blends[] = {{"Add", 1},      {"Modulate", 2}, {"Modulate2", 3}, {"Over", 4},
                  {"MaxBlend", 31}, {"Normal", 0},  {"Screen\t", 0},  {"add", 0}};
    for (const auto& c : blends) {
        EXPECT_EQ(FbxLayerElementReader::Fbx5TextureBlendModeFromName(c.name), c.blend) << c.name;
    }
    // An unknown mapping name gives no mapping, the same value the mesh test above sees on its
    // normal channel.
    EXPECT_EQ(FbxLayerElementReader::Fbx5MappingModeFromName("ByEdge"), L::kNoMapping);
    EXPECT_EQ(FbxLayerElementReader::Fbx5MappingModeFromName("ByPolygon"), L::kByPolygon);
    EXPECT_EQ(FbxLayerElementReader::Fbx5MappingModeFromName("AllSame"), L::kAllSame);
}

// ---------------------------------------------------------------------------
// Older layout: normals, groups and colours

TEST_F(Fbx5GeometryTest, OlderNormalsMapByControlPointOnlyWhenOnePerPoint) {
    // Twelve numbers make 4 normals, as many as the points, so they map by control point. The
    // second list has 31 numbers, which make 10 normals with one number left over. That is one per
    // corner, and the incomplete normal is dropped.
    const struct {
        const char* label;
        std::vector<Value> values;
        std::int32_t mapping;
        int count;
    } cases[] = {
        {"per point", Nums({0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0}),
         L::kByControlPoint, 4},
        {"per corner", Nums({0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                            1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0,
                            0.0, 1.0, 0.5}),
         L::kByPolygonVertex, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ForMesh(ModelFile(Quad({R("Normals", c.values)})), true, [&](FbxMesh& mesh, ReadFile&) {
            FbxNormalChannel* normals = mesh.Layer(0)->NormalChannel();
            ASSERT_NE(normals, nullptr);
            EXPECT_EQ(normals->Mapping(), c.mapping);
            EXPECT_EQ(normals->Reference(), L::kDirect);
            ASSERT_EQ(normals->DirectArray().Count(), c.count);
            const FbxVec4 last = normals->DirectArray().ElementAsVec4(c.count - 1);
            // The last normal of the first list is (0, 1, 0), unlike its neighbours, so its z of 0
            // proves that the end of the list was read in place.
            EXPECT_EQ(last[2], c.count == 4 ? 0.0 : 1.0);
            EXPECT_EQ(last[3], 0.0);
        });
    }
}

TEST_F(Fbx5GeometryTest, OlderPolygonGroupsNeedOneValuePerPolygon) {
    // Three values for three polygons are stored twice over: on the polygons themselves and as the
    // index list of a channel, which is why its reference is kIndex.
    ForMesh(ModelFile(Quad({R("PolygonGroup", Nums({4, 5, 6}))})), true,
            [](FbxMesh& mesh, ReadFile&) {
                EXPECT_EQ(mesh.PolygonGroup(2), 6);
                FbxPolygonGroupChannel* groups = mesh.Layer(0)->PolygonGroupChannel();
                ASSERT_NE(groups, nullptr);
                EXPECT_EQ(groups->Mapping(), L::kByPolygon);
                EXPECT_EQ(groups->Reference(), L::kIndex);
                EXPECT_EQ(IntsOf(groups->IndexArray()), (std::vector<int>{4, 5, 6}));
            });
    // Two values cannot cover three polygons. The whole field is then ignored, so even the first
    // two polygons stay in group 0.
    ForMesh(ModelFile(Quad({R("PolygonGroup", Nums({4, 5}))})), true, [](FbxMesh& mesh, ReadFile&) {
        for (int p = 0; p < 3; ++p) EXPECT_EQ(mesh.PolygonGroup(p), 0);
        EXPECT_EQ(mesh.Layer(0)->PolygonGroupChannel(), nullptr);
    });
}

TEST_F(Fbx5GeometryTest, OlderVertexColorsMustCoverTheirMapping) {
    const std::vector<Value> fourColors =
        Nums({1.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    // Colours are kept if they cover the 4 points or, through indices, the 10 corners. One colour
    // for 4 points is too few, and a mapping by polygon is not taken. In both of those cases the
    // channel stays, with an empty list. The corner index 3 lies outside the single colour and
    // becomes 0.
    const struct {
        const char* label;
        const char* mapping;
        std::vector<Value> colors;
        std::vector<Value> indices;
        std::int32_t reference;
        std::vector<int> index;
        int direct;
    } cases[] = {
        {"by point", "ByVertice", fourColors, {}, L::kDirect, {}, 4},
        {"by corner through indices", "ByPolygonVertex", Nums({1.0, 0.0, 0.0, 1.0}),
         Nums({0, 0, 0, 0, 0, 0, 3, 0, 0, 0}), L::kIndexToDirect, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"too few for the points", "ByVertice", Nums({1.0, 0.0, 0.0, 1.0}), {}, L::kDirect, {}, 0},
        {"by polygon", "ByPolygon", fourColors, {}, L::kDirect, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Rec> info = {R("MappingInformationType", {S(c.mapping)}),
                                 R("Colors", c.colors)};
        // The field is left out when a case has no indices, because its presence is what turns the
        // reference from direct to indexed.
        if (!c.indices.empty()) info.push_back(R("ColorIndex", c.indices));
        ForMesh(ModelFile(Quad({R("VertexColorInfo", {}, info)})), true,
                [&](FbxMesh& mesh, ReadFile&) {
                    FbxVertexColorChannel* colors = mesh.Layer(0)->VertexColorChannel();
                    ASSERT_NE(colors, nullptr);
                    EXPECT_EQ(colors->Reference(), c.reference);
                    EXPECT_EQ(colors->DirectArray().Count(), c.direct);
                    EXPECT_EQ(IntsOf(colors->IndexArray()), c.index);
                });
    }
}

// ---------------------------------------------------------------------------
// Older layout: materials, textures and UVs

TEST_F(Fbx5GeometryTest, OlderMaterialIndicesWithoutMaterialsGo) {
    // The indices are well formed, one for each polygon, but no material has been read for them to
    // point at. The reader then leaves no material channel behind.
    ForMesh(ModelFile(Quad({R("MaterialAssignation", {S("ByPolygon")}),
                            R("Materials", Nums({0, 1, 0}))})),
            true, [](FbxMesh& mesh, ReadFile&) {
                EXPECT_EQ(mesh.Layer(0)->MaterialChannel(), nullptr);
            });
}

TEST_F(Fbx5GeometryTest, LayerTextureInfoListsEachTextureOnceByPolygon) {
    // Mode 6 maps by polygon, and the ids are positions in the reader's texture list. The ids 1,
    // 0, 1 become the distinct textures T1 and T0 in the order first met, with the indices 0, 1,
    // 0.
    FileDescription file = ModelFile(
        Quad({R("GeometryLayer", {I(0)},
                {R("LayerTextureInfo", {},
                   {R("TextureMode", {I(6)}), R("TextureBlendMode", {I(4)}),
                    R("TextureIdCount", {I(3)}), R("TextureId", Nums({1, 0, 1}))})}),
              R("GeometryLayer", {I(1)},
                {R("LayerTextureInfo", {},
                   {R("TextureMode", {I(6)}), R("TextureId", Nums({1, 2147483647, -4}))})})}),
        2);
    ForMesh(file, true, [](FbxMesh& mesh, ReadFile& read) {
        // Layer 0 came with the polygons; each "GeometryLayer" adds one.
        ASSERT_EQ(mesh.LayerCount(), 3);
        // The first "GeometryLayer" lands in layer 1, since layer 0 is already taken.
        FbxTextureChannel* first = DiffuseTextures(mesh, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Mapping(), L::kByPolygon);
        EXPECT_EQ(first->Reference(), L::kIndexToDirect);
        EXPECT_EQ(first->Blend(), 4);
        EXPECT_EQ(ObjectsOf(first->DirectArray()),
                  (std::vector<FbxObject*>{read.Texture(1), read.Texture(0)}));
        EXPECT_EQ(IntsOf(first->IndexArray()), (std::vector<int>{0, 1, 0}));
        // Positions outside the list give their polygons no texture.
        FbxTextureChannel* second = DiffuseTextures(mesh, 2);
        ASSERT_NE(second, nullptr);
        // The second block has no "TextureBlendMode", and the blend mode is then 2.
        EXPECT_EQ(second->Blend(), 2);
        EXPECT_EQ(ObjectsOf(second->DirectArray()), (std::vector<FbxObject*>{read.Texture(1)}));
        // The bad ids 2147483647 and -4 turn into -1, so their polygons keep their place in the
        // index list but have no texture. A fallback to 0 would have given them T1.
        EXPECT_EQ(IntsOf(second->IndexArray()), (std::vector<int>{0, -1, -1}));
    });
}

TEST_F(Fbx5GeometryTest, LayerTextureInfoModesAndSingleTextures) {
    // Mode 2 maps one texture to the whole mesh and mode 0 gives no mapping. Mode 5 is unknown:
    // the channel is still made, without a mapping, but the layers report failure. A texture id
    // outside the list empties the channel without counting as a failure.
    const struct {
        const char* label;
        int textureMode;
        int textureId;
        std::int32_t mapping;
        int direct;
        bool result;
    } cases[] = {
        {"all same", 2, 1, L::kAllSame, 1, true},
        {"no mapping", 0, 0, L::kNoMapping, 1, true},
        {"unknown mode", 5, 0, L::kNoMapping, 1, false},
        {"texture past the list", 2, 2147483647, L::kAllSame, 0, true},
        {"negative texture", 2, -1, L::kAllSame, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileDescription file = ModelFile(
            Quad({R("GeometryLayer", {I(0)},
                    {R("LayerTextureInfo", {},
                       {R("TextureMode", {I(c.textureMode)}), R("TextureId", {I(c.textureId)})})})}),
            2);
        ForMesh(file, true, [&, this](FbxMesh& mesh, ReadFile& read) {
            FbxTextureChannel* textures = DiffuseTextures(mesh, 1);
            ASSERT_NE(textures, nullptr);
            EXPECT_EQ(textures->Mapping(), c.mapping);
            ASSERT_EQ(textures->DirectArray().Count(), c.direct);
            EXPECT_EQ(textures->IndexArray().Count(), c.direct);
            // A case with an id outside the list has no texture to compare, so the lookup is
            // limited to those that expect one.
            if (c.direct == 1) {
                EXPECT_EQ(ObjectsOf(textures->DirectArray())[0], read.Texture(c.textureId));
            }
            // ForMesh has already seen ReadMesh return true for this file. Asking for the layers'
            // own answer shows that an unknown mode is reported there and does not make the mesh
            // fail.
            EXPECT_EQ(read.GeometryLayersResult(manager), c.result);
        });
    }
}

TEST_F(Fbx5GeometryTest, LayerTextureInfoUVsStayInsideTheirValues) {
    // Modes 3 and 4 map by point, 7 and 8 by corner, and the even ones of these go through "UVId".
    // A count beyond the values, as INT_MAX, is cut to the two UVs present and reported. A
    // negative count gives no UVs. Two ids for four points are filled up with 0, and the id 2
    // becomes 0 because it lies past the two UVs.
    const struct {
        const char* label;
        int uvMode;
        int uvCount;
        std::vector<Value> ids;
        std::int32_t mapping;
        std::int32_t reference;
        int uvs;
        std::vector<int> index;
        bool result;
    } cases[] = {
        {"by point", 3, 2, {}, L::kByControlPoint, L::kDirect, 2, {}, true},
        {"by point indexed", 4, 2, Nums({1, 0, 1, 0}), L::kByControlPoint, L::kIndexToDirect, 2,
         {1, 0, 1, 0}, true},
        {"huge count", 8, INT_MAX, Nums({0, 1, 2, 1, 0, 1, 0, 1, 1, 0}), L::kByPolygonVertex,
         L::kIndexToDirect, 2, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0}, false},
        {"short ids", 4, 2, Nums({1, 1}), L::kByControlPoint, L::kIndexToDirect, 2, {1, 1, 0, 0},
         true},
        {"negative count", 7, -3, {}, L::kByPolygonVertex, L::kDirect, 0, {}, true},
        {"unknown mode", 5, 2, {}, L::kNoMapping, L::kDirect, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // "UVIdCount" says 4 in each case, also where ten ids are given. The corner case still
        // expects ten indices, so the mapping sets the length and not this number.
        std::vector<Rec> info = {R("UVMode", {I(c.uvMode)}), R("UVCount", {I(c.uvCount)}),
                                 R("UV", Nums({0.25, 0.5, 0.75, 1.0})), R("UVIdCount", {I(4)})};
        if (!c.ids.empty()) info.push_back(R("UVId", c.ids));
        FileDescription file =
            ModelFile(Quad({R("GeometryLayer", {I(0)}, {R("LayerTextureInfo", {}, info)})}), 1);
        ForMesh(file, true, [&, this](FbxMesh& mesh, ReadFile& read) {
            FbxUVChannel* uvs = DiffuseUVs(mesh, 1);
            ASSERT_NE(uvs, nullptr);
            EXPECT_EQ(uvs->Mapping(), c.mapping);
            EXPECT_EQ(uvs->Reference(), c.reference);
            ASSERT_EQ(uvs->DirectArray().Count(), c.uvs);
            if (c.uvs == 2) {
                // The list is read in pairs: (0.25, 0.5) and (0.75, 1.0), so the second UV ends in
                // 1.0.
                EXPECT_EQ(uvs->DirectArray().ElementAsVec2(1)[1], 1.0);
            }
            EXPECT_EQ(IntsOf(uvs->IndexArray()), c.index);
            EXPECT_EQ(read.GeometryLayersResult(manager), c.result);
        });
    }
}

TEST_F(Fbx5GeometryTest, UVModesByPolygonVertexNeedAMesh) {
    // Modes 6 and 8 count polygons and corners, which a NURBS surface does not have. The channels
    // are made in spite of that, with no mapping, and the layers report failure.
    FileDescription file = ModelFile({R("GeometryLayer", {I(0)},
                                        {R("LayerTextureInfo", {},
                                           {R("TextureMode", {I(6)}), R("UVMode", {I(8)}),
                                            R("UVCount", {I(1)}), R("UV", Nums({0.5, 0.5}))})})},
                                     1);
    file.binary = false;
    ReadFile read(manager, Write("nurbs_uv.fbx", file));
    ASSERT_TRUE(read.Read());
    FbxNurbs* nurbs = FbxNurbs::Create(manager, "");
    ASSERT_TRUE(read.InModel(true, [&](FbxReaderV5& reader) {
        EXPECT_FALSE(reader.ReadGeometryLayers(nurbs));
    }));
    // The layer is number 0 here: no polygons were read that would have made a layer before it.
    FbxUVChannel* uvs = DiffuseUVs(*nurbs, 0);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->Mapping(), L::kNoMapping);
    EXPECT_EQ(nurbs->Layer(0)->TextureChannel(L::kDiffuseTexture)->Mapping(), L::kNoMapping);
    nurbs->Dispose();
}

TEST_F(Fbx5GeometryTest, WithoutGeometryLayersLayerZeroTakesEveryTexture) {
    // The model has no texture fields at all, so this shows the default: the reader's three
    // textures go into layer 0 in list order. The indices are 0 and then 3 - 1 = 2, the position
    // of the last texture.
    ForMesh(ModelFile(Quad(), 3), true, [](FbxMesh& mesh, ReadFile& read) {
        FbxTextureChannel* textures = DiffuseTextures(mesh, 0);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(ObjectsOf(textures->DirectArray()),
                  (std::vector<FbxObject*>{read.Texture(0), read.Texture(1), read.Texture(2)}));
        // "TextureMode" shapes one index, and without "TextureId" the last
        // texture's index follows it.
        EXPECT_EQ(textures->Mapping(), L::kAllSame);
        EXPECT_EQ(IntsOf(textures->IndexArray()), (std::vector<int>{0, 2}));
    });
}

TEST_F(Fbx5GeometryTest, TextureIndicesArePaddedUpToTheListOnly) {
    // Layer 0's indices name list positions; "GeometryLayer" gives a second
    // layer with textures, which asks for the padding of old files.
    const auto file = [](int version) {
        // The index 2147483647 lies far past the three textures. Padding the texture list up to it
        // would ask for an enormous array, so the test shows that the list's own length is the
        // bound.
        return ModelFile(Quad({R("GeometryVersion", {I(version)}),
                               R("TextureMode", {S("ByPolygon")}),
                               R("TextureId", Nums({2, 0, 2147483647})),
                               R("GeometryLayer", {I(0)},
                                 {R("LayerTextureInfo", {},
                                    {R("TextureMode", {I(2)}), R("TextureId", {I(1)})})})}),
                         3);
    };
    // Version 123 is the last one to get the padding. The texture list is filled with the three
    // textures, and the index outside it becomes 0.
    ForMesh(file(123), true, [](FbxMesh& mesh, ReadFile& read) {
        FbxTextureChannel* textures = DiffuseTextures(mesh, 0);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->Mapping(), L::kByPolygon);
        EXPECT_EQ(ObjectsOf(textures->DirectArray()),
                  (std::vector<FbxObject*>{read.Texture(0), read.Texture(1), read.Texture(2)}));
        EXPECT_EQ(IntsOf(textures->IndexArray()), (std::vector<int>{2, 0, 0}));
    });
    // One version later there is no padding: the texture list stays empty and the indices stay as
    // the file gives them, including the large one.
    ForMesh(file(124), true, [](FbxMesh& mesh, ReadFile&) {
        FbxTextureChannel* textures = DiffuseTextures(mesh, 0);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->DirectArray().Count(), 0);
        EXPECT_EQ(IntsOf(textures->IndexArray()), (std::vector<int>{2, 0, 2147483647}));
    });
}

TEST_F(Fbx5GeometryTest, OlderUVsFollowTheirMappingInformation) {
    // A mapping by polygon turns into one by corner, and its index 7 past three UVs becomes 0.
    // Without indices they are counted up, giving 0 and 1 for two UVs. By point, a single UV is
    // filled up to the 4 points. When "MappingInformationType" is there without a value,
    // "TextureType" or "UVType" decides in its place.
    const struct {
        const char* label;
        std::vector<Rec> fields;
        std::int32_t mapping;
        int uvs;
        std::vector<int> index;
    } cases[] = {
        {"by polygon, grouped",
         {R("GeometryUVInfo", {},
            {R("MappingInformationType", {S("ByPolygon")}),
             R("TextureUV", Nums({0.0, 0.0, 1.0, 0.0, 1.0, 1.0})),
             R("TextureUVVerticeIndex", Nums({0, 1, 2, 0, 2, 1, 0, 1, 2, 7}))})},
         L::kByPolygonVertex,
         3,
         {0, 1, 2, 0, 2, 1, 0, 1, 2, 0}},
        {"by polygon without indices",
         {R("MappingInformationType", {S("ByPolygon")}),
          R("TexturePUV", Nums({0.0, 0.0, 1.0, 0.0}))},
         L::kByPolygonVertex,
         2,
         {0, 1}},
        {"by point",
         {R("MappingInformationType", {S("ByVertice")}), R("TextureUV", Nums({0.5, 0.5}))},
         L::kByControlPoint,
         4,
         {}},
        {"without a mapping value, by face",
         {R("MappingInformationType", {}), R("TextureType", {S("ByFace")}),
          R("TextureUV", Nums({0.5, 0.5}))},
         L::kNoMapping,
         4,
         {}},
        {"without a mapping value, UV type 1",
         {R("MappingInformationType", {}), R("UVType", {I(1)}), R("TextureUV", Nums({0.5, 0.5}))},
         L::kByPolygonVertex,
         1,
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The single texture is needed for the UV fields to be read at all. The call after the
        // loop repeats the first case without one.
        ForMesh(ModelFile(Quad(c.fields), 1), true, [&](FbxMesh& mesh, ReadFile&) {
            FbxUVChannel* uvs = DiffuseUVs(mesh, 0);
            ASSERT_NE(uvs, nullptr);
            EXPECT_EQ(uvs->Mapping(), c.mapping);
            EXPECT_EQ(uvs->DirectArray().Count(), c.uvs);
            EXPECT_EQ(IntsOf(uvs->IndexArray()), c.index);
        });
    }
    // Without textures the UV fields are not read.
    ForMesh(ModelFile(Quad(cases[0].fields)), true,
            [](FbxMesh& mesh, ReadFile&) { EXPECT_EQ(DiffuseUVs(mesh, 0), nullptr); });
}

// ---------------------------------------------------------------------------
// NURBS and patches

// A 2 x 2 grid of order 2; the last point weighs `lastWeight`.
std::vector<Rec> NurbsFields(int version, const char* uForm, const char* vForm,
                             std::vector<double> uKnots, double lastWeight = 1.0) {
    std::vector<Value> knots(uKnots.begin(), uKnots.end());
    std::vector<Value> points;
    for (int i = 0; i < 4; ++i) {
        // A point is written as x, y, z and weight. The x runs from 0 to 3, so the last point can
        // be recognised by its x of 3.
        for (const double v : {double(i), 0.0, 0.0, i == 3 ? lastWeight : 1.0}) {
            points.push_back(v);
        }
    }
    // The order of these records matters to a test that replaces "Dimensions" by its position,
    // which is 3.
    return {R("NurbVersion", {I(version)}), R("NurbOrder", {I(2), I(2)}),
            R("Form", {S(uForm), S(vForm)}), R("Dimensions", {I(2), I(2)}),
            R("Points", points), R("MultiplicityU", Nums({1, 1})),
            R("MultiplicityV", Nums({1, 1})), R("KnotVectorU", knots),
            R("KnotVectorV", Nums({0.0, 0.0, 1.0, 1.0}))};
}

TEST_F(Fbx5GeometryTest, NurbsFormsAndKnotsFollowTheFbx5Rules) {
    // Two points of order 2 need 5 knots periodic or closed, 4 open.
    const struct {
        // Version 100 turns "Closed" into periodic, while version 200 keeps it closed. An unknown
        // form is treated as periodic and reported. An open direction needs exactly 2 + 2 = 4
        // knots, so the fifth is an error.
        const char* label;
        int version;
        const char* uForm;
        std::vector<double> knots;
        double lastWeight;
        int form;
        bool result;
        int code;
        const char* message;
    } cases[] = {
        {"closed, first version", 100, "Closed", {0, 0, 1, 1, 2}, 0.0,
         FbxNurbsGridGeometry::kPeriodic, false, 1, "Weight must be greater than 0 (invalid data)"},
        {"closed", 200, "closed", {0, 0, 1, 1, 2}, 1.0, FbxNurbsGridGeometry::kClosed, true, 0, ""},
        {"open", 200, "Open", {0, 0, 1, 1}, 1.0, FbxNurbsGridGeometry::kOpen, true, 0, ""},
        {"unknown form", 200, "Wavy", {0, 0, 1, 1, 2}, 1.0, FbxNurbsGridGeometry::kPeriodic, false,
         3, "Type of nurb unknown"},
        {"one knot too many", 200, "Open", {0, 0, 1, 1, 2}, 1.0, FbxNurbsGridGeometry::kOpen, false,
         1, "U knot vector definition error (wrong number of data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileDescription file =
            ModelFile(NurbsFields(c.version, c.uForm, "Open", c.knots, c.lastWeight));
        file.binary = false;
        ReadFile read(manager, Write("nurbs.fbx", file));
        ASSERT_TRUE(read.Read());
        FbxNurbs* nurbs = FbxNurbs::Create(manager, "");
        // The outcome is compared here, but the checks that follow run for failing cases too:
        // form, points and knots are expected on the surface even when ReadNurbs returns false.
        ASSERT_TRUE(read.InModel(false, [&](FbxReaderV5& reader) {
            EXPECT_EQ(reader.ReadNurbs(nurbs), c.result);
        }));
        EXPECT_EQ(nurbs->UForm(), c.form);
        ASSERT_EQ(nurbs->ControlPointCount(), 4);
        EXPECT_EQ(nurbs->ControlPointAt(3)[0], 3.0);
        // The invalid weight 0 is reported and not corrected, so the point still carries it.
        EXPECT_EQ(nurbs->ControlPointAt(3)[3], c.lastWeight);
        EXPECT_EQ(nurbs->UKnots()[1], 0.0);
        EXPECT_EQ(read.Status().Code(), c.code);
        if (c.code != 0) {
            EXPECT_STREQ(read.Status().Message(), c.message);
        }
        nurbs->Dispose();
    }
}

TEST_F(Fbx5GeometryTest, SurfaceSizesAreCheckedBeforeAllocating) {
    // The sizes are 0, a pair of negatives whose product of 16 looks valid, and 65536 x 65536,
    // which is 2 to the power of 32 and wraps to 0 in 32 bits. Checking the product alone would
    // miss the second, and a 32-bit product would hide the third.
    for (const std::vector<Value>& dimensions :
         {std::vector<Value>{I(0), I(2)}, std::vector<Value>{I(-4), I(-4)},
          std::vector<Value>{I(65536), I(65536)}}) {
        std::vector<Rec> fields = NurbsFields(200, "Open", "Open", {0, 0, 1, 1});
        fields[3] = R("Dimensions", dimensions);
        FileDescription file = ModelFile(fields);
        // The patch kinds are added to the same block, so NURBS and patch readers both meet the
        // bad dimensions in one file.
        file.records.back().children.push_back(R("PatchType", {S("Bezier"), S("bspline")}));
        file.binary = false;
        ReadFile read(manager, Write("sizes.fbx", file));
        ASSERT_TRUE(read.Read());
        FbxNurbs* nurbs = FbxNurbs::Create(manager, "");
        FbxPatch* patch = FbxPatch::Create(manager, "");
        ASSERT_TRUE(read.InModel(true, [&](FbxReaderV5& reader) {
            // The two readers answer differently: bad sizes make ReadNurbs fail, while ReadPatch
            // succeeds with an empty patch. Neither leaves control points behind.
            EXPECT_FALSE(reader.ReadNurbs(nurbs));
            EXPECT_TRUE(reader.ReadPatch(patch));
        }));
        EXPECT_EQ(nurbs->ControlPointCount(), 0);
        EXPECT_EQ(patch->ControlPointCount(), 0);
        nurbs->Dispose();
        patch->Dispose();
    }
}

TEST_F(Fbx5GeometryTest, OlderSurfacesGetOneMoreLayerAndWholeSurfaceChannels) {
    FileDescription file = ModelFile(
        {R("PatchType", {S("Bezier"), S("bspline")}), R("Dimensions", {I(2), I(1)}),
         R("Points", Nums({1.0, 2.0, 3.0, 4.0, 5.0, 6.0})),
         R("GeometryLayer", {I(0)},
           {R("LayerTextureInfo", {}, {R("TextureMode", {I(2)}), R("TextureId", {I(1)})})})},
        2);
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "newer");
        // Ties the file form to the layout, so two passes cover both forms and both layouts,
        // though not each combination.
        file.binary = older;
        ReadFile read(manager, Write("patch.fbx", file));
        ASSERT_TRUE(read.Read());
        FbxPatch* patch = FbxPatch::Create(manager, "");
        ASSERT_TRUE(read.InModel(older, [&](FbxReaderV5& reader) {
            EXPECT_TRUE(reader.ReadPatch(patch));
        }));
        EXPECT_EQ(patch->UKind(), FbxPatch::kBezier);
        EXPECT_EQ(patch->VKind(), FbxPatch::kBSpline);
        // The dimensions 2 x 1 ask for two points, and the six numbers are x, y and z for each.
        // The weight is not in the file and is set to 1.
        ASSERT_EQ(patch->ControlPointCount(), 2);
        EXPECT_EQ(patch->ControlPointAt(1)[2], 6.0);
        EXPECT_EQ(patch->ControlPointAt(1)[3], 1.0);
        if (!older) {
            // The newer layout does not look at "GeometryLayer" blocks, so the patch gets no layer
            // from the same file.
            EXPECT_EQ(patch->LayerCount(), 0);
        } else {
            // The layer "GeometryLayer" made holds its texture for the whole
            // surface; one more layer follows.
            ASSERT_EQ(patch->LayerCount(), 2);
            // The texture is in layer 0, because a patch has no layer made by polygons before it.
            // Its reference is direct, as one texture serves the whole surface without indices.
            FbxTextureChannel* textures = patch->Layer(0)->TextureChannel(L::kDiffuseTexture);
            ASSERT_NE(textures, nullptr);
            EXPECT_EQ(textures->Mapping(), L::kAllSame);
            EXPECT_EQ(textures->Reference(), L::kDirect);
            EXPECT_EQ(ObjectsOf(textures->DirectArray()),
                      (std::vector<FbxObject*>{read.Texture(1)}));
        }
        patch->Dispose();
    }
}

// ---------------------------------------------------------------------------
// Links, shapes, skins and clusters

Rec Link(const char* bone, std::vector<Value> indexes, std::vector<Value> weights,
         std::vector<Rec> more = {}) {
    std::vector<double> transform(16, 0.0);
    std::vector<double> link(16, 0.0);
    for (int i = 0; i < 4; ++i) {
        // The step of 5 walks the diagonal of a 4 x 4 matrix held as 16 numbers: 0, 5, 10, 15. The
        // transform becomes the identity and the link's matrix a scaling by 2.
        transform[5 * i] = 1.0;
        link[5 * i] = 2.0;
    }
    // The loop also put 2 in the corner element, which has to be 1 for the matrix to be affine.
    link[15] = 1.0;
    // Element 12 is row 3, column 0, the translation along x.
    transform[12] = 3.0;
    std::vector<Rec> fields = {R("Mode", {S("total1")}), R("Indexes", std::move(indexes)),
                               R("Weights", std::move(weights)),
                               R("Transform", std::vector<Value>(transform.begin(), transform.end())),
                               R("TransformLink", std::vector<Value>(link.begin(), link.end()))};
    fields.insert(fields.end(), more.begin(), more.end());
    return R("Link", {S(bone)}, std::move(fields));
}

TEST_F(Fbx5GeometryTest, LinksBecomeClustersOfOneSkinNamedByModels) {
    // The nested "AssociateModel" block has a "Transform" of its own with a single number. The
    // matrix checks below would fail if it were taken for that of the link.
    FileDescription file = ModelFile(
        Quad({Link("Model::Upper", Nums({0, 9, 2}), Nums({0.5, 0.6, 0.7}),
                   {R("AssociateModel", {S("Model::Root")}, {R("Transform", Nums({1.0}))})}),
              Link("Model::Lower", Nums({-1, 3}), Nums({0.25, 1.0}))}));
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "newer");
        ForMesh(file, older, [](FbxMesh& mesh, ReadFile&) {
            ASSERT_EQ(mesh.DeformerCount(FbxDeformer::kSkin), 1);
            auto* skin = dynamic_cast<FbxSkin*>(mesh.Deformer(0, FbxDeformer::kSkin));
            ASSERT_NE(skin, nullptr);
            ASSERT_EQ(skin->ClusterCount(), 2);
            FbxCluster* upper = skin->Cluster(0);
            // The cluster stores the bare names of the link and of the associated model, without
            // the "Model::" prefix.
            EXPECT_STREQ(upper->LinkName().Text(), "Upper");
            EXPECT_STREQ(upper->AssociateModelName().Text(), "Root");
            EXPECT_EQ(upper->LinkMode(), FbxCluster::kTotalOne);
            // The influence on a point the mesh lacks is dropped.
            ASSERT_EQ(upper->ControlPointIndexCount(), 2);
            EXPECT_EQ(upper->ControlPointIndices()[1], 2);
            EXPECT_EQ(upper->ControlPointWeights()[1], 0.7);
            // The transform is taken relative to the link's.
            FbxAffine4 transform;
            (void)upper->TransformMatrix(transform);
            // The stored matrix is the product of the two: the scale is 1 x 2 = 2 and the
            // translation along x is 3 x 2 = 6.
            EXPECT_DOUBLE_EQ(transform.Element(0, 0), 2.0);
            EXPECT_DOUBLE_EQ(transform.Element(3, 0), 6.0);
            FbxCluster* lower = skin->Cluster(1);
            EXPECT_STREQ(lower->LinkName().Text(), "Lower");
            // The index -1 is dropped like one that is too large, which leaves point 3 with its
            // weight of 1.0.
            ASSERT_EQ(lower->ControlPointIndexCount(), 1);
            EXPECT_EQ(lower->ControlPointWeights()[0], 1.0);
        });
    }
}

// The clusters the manager holds.
std::vector<FbxCluster*> ClustersOf(const FbxObjectManager& manager) {
    // Goes through the manager's whole object list, so it also finds clusters that are joined to
    // no skin and cannot be reached from a mesh.
    std::vector<FbxCluster*> clusters;
    for (int i = 0; i < manager.CountObjects(); ++i) {
        if (auto* cluster = dynamic_cast<FbxCluster*>(manager.ObjectAt(i))) {
            clusters.push_back(cluster);
        }
    }
    return clusters;
}

// The links of a geometry that has a skin already join no skin: only a
// skin made for them takes them. Their clusters are read all the same and
// stay in the manager joined to nothing; the manager destroys them with
// itself, so nothing is left behind.
TEST_F(Fbx5GeometryTest, LinksJoinNoSkinTheGeometryHasAndFollowTheOption) {
    FileDescription file = ModelFile(Quad({Link("Model::Bone", Nums({1}), Nums({1.0}))}));
    file.binary = false;
    for (const bool linksOn : {true, false}) {
        SCOPED_TRACE(linksOn ? "links on" : "links off");
        ReadFile read(manager, Write("links.fbx", file));
        ASSERT_TRUE(read.Read());
        // Set after the document is read and before ReadMesh, which is the call that makes the
        // clusters. The test thus sees the option take effect on the geometry alone.
        read.Settings().SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", linksOn);
        FbxMesh* mesh = FbxMesh::Create(manager, "");
        FbxSkin* skin = FbxSkin::Create(manager, "Existing");
        ASSERT_GE(mesh->AttachDeformer(skin), 0);
        // The manager serves both passes, and the unattached cluster of the first is still there
        // in the second. The test therefore compares counts before and after and expects no fixed
        // total.
        const std::vector<FbxCluster*> before = ClustersOf(*manager);
        ASSERT_TRUE(read.InModel(true, [&](FbxReaderV5& reader) {
            EXPECT_TRUE(reader.ReadMesh(mesh));
        }));
        EXPECT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        EXPECT_EQ(skin->ClusterCount(), 0);
        const std::vector<FbxCluster*> after = ClustersOf(*manager);
        ASSERT_EQ(after.size(), before.size() + (linksOn ? 1 : 0));
        if (linksOn) {
            // Relies on the manager listing a new object after the older ones.
            FbxCluster* cluster = after.back();
            EXPECT_STREQ(cluster->LinkName().Text(), "Bone");
            ASSERT_EQ(cluster->ControlPointIndexCount(), 1);
            EXPECT_EQ(cluster->ControlPointIndices()[0], 1);
            // No destination means that nothing uses the cluster, which is what keeps it out of
            // the existing skin.
            EXPECT_EQ(cluster->RootProperty().CountDestinations(), 0);
        }
        mesh->Dispose();
    }
}

// Two hundred empty shapes on a 20,000-point base: the FBX 5 reader expands
// those that fit what the file may make as copies and refuses the rest with
// the status saying so.
TEST_F(Fbx5GeometryTest, ShapesPastTheFilesExpansionAllowanceAreRefused) {
    constexpr int kPoints = 20000;
    constexpr int kShapes = 200;
    // The size of one expanded copy of the base's points. Both the allowance and the memory bound
    // below are counted in these copies.
    constexpr std::uint64_t kCopy = std::uint64_t{kPoints} * sizeof(FbxVec4);
    FileDescription file = ModelFile(EmptyShapesOnABase(kPoints, kShapes, "Shape::"));
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        file.binary = binary;
        const std::string path = Write(binary ? "limit_binary.fbx" : "limit_ascii.fbx", file);
        // Worked out from the written file, so it is done anew for each form. The check after it
        // makes sure that some shapes really are refused, as otherwise the limit would not be
        // tested.
        const int fitting = ShapesWithinAllowance(path, kShapes, kCopy);
        ASSERT_LT(fitting, kShapes);
        const std::uint64_t before = CountingHooks::BytesRequested();
        ReadFile read(manager, path);
        ASSERT_TRUE(read.Read()) << read.Status().Message();
        FbxMesh* mesh = FbxMesh::Create(manager, "");
        // Refused shapes do not make ReadMesh fail. The caller learns of them from the status
        // message checked next.
        ASSERT_TRUE(read.InModel(false, [&](FbxReaderV5& reader) { EXPECT_TRUE(reader.ReadMesh(mesh)); }));
        EXPECT_NE(std::string(read.Status().Message()).find("Shape expansion limit"), std::string::npos)
            << read.Status().Message();
        auto* blendShape = dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        ASSERT_EQ(blendShape->ChannelCount(), fitting);
        // Names count from S0, so the last shape that fits is S<fitting - 1>. This shows that the
        // first ones were kept and none was skipped.
        EXPECT_STREQ(blendShape->Channel(fitting - 1)->NameText(),
                     ("S" + std::to_string(fitting - 1)).c_str());
        EXPECT_EQ(blendShape->Channel(fitting - 1)->TargetShape(0)->ControlPointCount(), kPoints);
        // The bytes requested since before the file was opened must stay below the fitting copies
        // plus 20 more for the rest of the work. Expanding a refused shape and then throwing it
        // away would count here too.
        EXPECT_LT(CountingHooks::BytesRequested() - before,
                  std::uint64_t(fitting) * kCopy + 20 * kCopy);
        mesh->Dispose();
    }
}

// Each shape and its channel keep the whole name (the take animates the
// weight by it); the blend shape stays unnamed.
TEST_F(Fbx5GeometryTest, ShapesAreNamedChannelsOfOneUnnamedBlendShapeWithoutNormals) {
    // The first shape moves point 2 by (0, 0, 1) and names a point 7 that the mesh lacks. Both the
    // mesh and this shape carry normals, so that the test can show the shape's are left out.
    FileDescription file = ModelFile(Quad({
        R("Normals", Nums({0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0})),
        R("Shape", {S("Shape::Head.Smile")},
          {R("Indexes", Nums({2, 7})), R("Vertices", Nums({0.0, 0.0, 1.0, 5.0, 5.0, 5.0})),
           R("Normals", Nums({1.0, 0.0, 0.0, 1.0, 0.0, 0.0}))}),
        R("Shape", {S("Shape::Head.Blink")}, {R("Indexes", Nums({0})), R("Vertices", Nums({1.0, 0.0, 0.0}))}),
    }));
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "newer");
        ForMesh(file, older, [](FbxMesh& mesh, ReadFile&) {
            ASSERT_EQ(mesh.DeformerCount(FbxDeformer::kBlendShape), 1);
            auto* blendShape =
                dynamic_cast<FbxBlendShape*>(mesh.Deformer(0, FbxDeformer::kBlendShape));
            ASSERT_NE(blendShape, nullptr);
            EXPECT_STREQ(blendShape->NameText(), "");
            ASSERT_EQ(blendShape->ChannelCount(), 2);
            FbxBlendShapeChannel* smile = blendShape->Channel(0);
            EXPECT_STREQ(smile->NameText(), "Head.Smile");
            FbxShape* shape = smile->TargetShape(0);
            ASSERT_NE(shape, nullptr);
            EXPECT_STREQ(shape->NameText(), "Head.Smile");
            // A shape is a full copy of the 4 base points with the offsets added, not just the
            // points it lists. Point 2 rises from z 0 to 1, and point 1 keeps its x of 1. The
            // offset of point 7 has no effect.
            ASSERT_EQ(shape->ControlPointCount(), 4);
            EXPECT_EQ(shape->ControlPointAt(2)[2], 1.0);
            EXPECT_EQ(shape->ControlPointAt(1)[0], 1.0);
            // No layer means that the "Normals" in the shape's block were not taken.
            EXPECT_EQ(shape->LayerCount(), 0);
        });
    }
    // A geometry without shapes keeps an empty blend shape.
    ForMesh(ModelFile(Quad()), true, [](FbxMesh& mesh, ReadFile&) {
        auto* blendShape =
            dynamic_cast<FbxBlendShape*>(mesh.Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_NE(blendShape, nullptr);
        EXPECT_EQ(blendShape->ChannelCount(), 0);
    });
}

TEST_F(Fbx5GeometryTest, SkinAndClusterObjectsReadTheirFields) {
    std::vector<Value> transform(16, D(0.0));
    for (int i = 0; i < 4; ++i) transform[5 * i] = D(1.0);
    // Element 13 is row 3, column 1, the translation along y, which is read back as Element(3, 1).
    transform[13] = D(4.0);
    // The model is left empty, since the skin and the cluster are objects made while the document
    // is read. "Deformer" has to be among the types for that.
    FileDescription file = ModelFile(
        {}, 0,
        {Obj("Deformer", "Deformer::Skin", "Skin",
             {R("Version", {I(100)}), R("MultiLayer", {I(1)}), R("Link_DeformAcuracy", {D(25.0)})}),
         Obj("Deformer", "SubDeformer::Bone", "Cluster",
             {R("Version", {I(100)}), R("MultiLayer", {I(1)}), R("Mode", {S("ADDITIVE")}),
              R("UserData", {S("id"), S("data")}), R("Indexes", Nums({3, 1})),
              R("Weights", Nums({0.5, 0.25})), R("Transform", transform)})},
        {Type("Deformer")});
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        file.binary = binary;
        ReadFile read(manager, Write("deformers.fbx", file));
        ASSERT_TRUE(read.Read()) << read.Status().Message();
        auto* skin = dynamic_cast<FbxSkin*>(read.Reader().ObjectNamed("Deformer::Skin"));
        ASSERT_NE(skin, nullptr);
        EXPECT_TRUE(skin->MultiLayerFlag());
        EXPECT_EQ(skin->DeformAccuracy(), 25.0);
        auto* cluster = dynamic_cast<FbxCluster*>(read.Reader().ObjectNamed("SubDeformer::Bone"));
        ASSERT_NE(cluster, nullptr);
        EXPECT_TRUE(cluster->MultiLayerFlag());
        EXPECT_EQ(cluster->LinkMode(), FbxCluster::kAdditive);
        // Of the two strings in "UserData", the second is the data and the first its id.
        EXPECT_STREQ(cluster->UserData().Text(), "data");
        // The cluster is read apart from a mesh, and both influences are kept in the order of the
        // file.
        ASSERT_EQ(cluster->ControlPointIndexCount(), 2);
        EXPECT_EQ(cluster->ControlPointIndices()[0], 3);
        EXPECT_EQ(cluster->ControlPointWeights()[1], 0.25);
        FbxAffine4 matrix;
        (void)cluster->TransformMatrix(matrix);
        EXPECT_DOUBLE_EQ(matrix.Element(3, 1), 4.0);
    }
}

// ---------------------------------------------------------------------------
// Real files

TEST_F(Fbx5GeometryTest, RealFilesGiveTheirMeshesWhole) {
    // The expected counts show which way the normals map: 24 for 24 points is one per point, while
    // 1408 for 354 points is one per corner.
    const struct {
        const char* file;
        const char* model;
        int points;
        int corners;
        // One normal per point when there are as many, else per corner.
        int normals;
    } cases[] = {
        {"ok/legacy_cube_normals_5000_binary.fbx", "Box01", 24, 24, 24},
        {"ok/legacy_scene_lights_camera_5800_binary.fbx", "Model::Box01", 354, 1408, 1408},
        {"ok/legacy_scene_lights_camera_5800_ascii.fbx", "Model::Box01", 354, 1408, 1408},
        {"ok/legacy_scene_lights_camera_5800_ascii.fbx", "Model::Pyramid09", 6, 24, 24},
        {"ok/legacy_textured_cube_embedded_5800_binary.fbx", "Model::Box01", 8, 36, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.model);
        // A copy: media the document read extracts land beside it, in the
        // scratch folder.
        const std::string copy = folder / "real.fbx";
        WriteBytesTo(copy, ReadBytesOf(DataPath(c.file)));
        ReadFile read(manager, copy);
        ASSERT_TRUE(read.Read()) << read.Status().Message();
        FbxFileCodec* codec = read.Reader().Codec();
        // Nothing sets the layout here, unlike in InModel, so this also checks the reader's own
        // choice on real files.
        ASSERT_TRUE(codec->IsOldLayout());
        // Reading the document has moved the codec on, so the search for the model starts again
        // from the first field.
        codec->RewindFields();
        FbxMesh* mesh = FbxMesh::Create(manager, "");
        bool found = false;
        // The order of the tests matters. With found set, no further field is begun, and a block
        // is entered just when its name matches. EndField closes the field in either case, so that
        // the next "Model" can be reached.
        while (!found && codec->BeginField("Model")) {
            found = FbxCharString(codec->ReadNextString()).EqualsText(c.model) &&
                    codec->EnterBlock();
            if (found) {
                EXPECT_TRUE(read.Reader().ReadMesh(mesh));
                codec->EndBlock();
            }
            codec->EndField();
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(mesh->ControlPointCount(), c.points);
        EXPECT_EQ(mesh->PolygonVertexCount(), c.corners);
        // Normals have w 0 as older files give them.
        FbxNormalChannel* normals = mesh->Layer(0)->NormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->Mapping(),
                  c.normals == c.points ? L::kByControlPoint : L::kByPolygonVertex);
        ASSERT_EQ(normals->DirectArray().Count(), c.normals);
        EXPECT_EQ(normals->DirectArray().ElementAsVec4(c.normals - 1)[3], 0.0);
        mesh->Dispose();
    }
}

// ---------------------------------------------------------------------------
// Broken files

// Every cut of a file with every older field either fails to read or reads
// a mesh, under the sanitizers without a fault.
TEST_F(Fbx5GeometryTest, CutOffGeometryReadsCleanly) {
    // Besides being cut, the fields are wrong in themselves: two normals for four points, an index
    // 5 into one colour, texture ids 5 and 9 for two textures, and a UV count of 1000 for one
    // pair. The cuts thus meet the range checks and the end of the data together.
    FileDescription file = ModelFile(
        Quad({R("GeometryVersion", {I(100)}),
              R("Normals", Nums({0.0, 0.0, 1.0, 0.0, 0.0, 1.0})), R("PolygonGroup", Nums({1, 2, 3})),
              R("VertexColorInfo", {},
                {R("MappingInformationType", {S("ByVertice")}),
                 R("Colors", Nums({1.0, 1.0, 1.0, 1.0})), R("ColorIndex", Nums({0, 0, 0, 5}))}),
              Link("Model::Bone", Nums({0, 1}), Nums({0.5, 0.5})),
              R("Shape", {S("Shape::S")}, {R("Indexes", Nums({1})), R("Vertices", Nums({0.0, 1.0, 0.0}))}),
              R("GeometryLayer", {I(0)},
                {R("LayerTextureInfo", {},
                   {R("TextureMode", {I(6)}), R("TextureId", Nums({0, 1, 5})), R("UVMode", {I(8)}),
                    R("UVCount", {I(1000)}), R("UV", Nums({0.0, 1.0})),
                    R("UVId", Nums({0, 0, 0, 3}))})}),
              R("MaterialAssignation", {S("ByPolygon")}), R("Materials", Nums({0, 0, 0})),
              R("TextureMode", {S("ByPolygon")}), R("TextureId", Nums({9, 0, 1})),
              R("GeometryUVInfo", {},
                {R("MappingInformationType", {S("ByPolygon")}), R("TextureUV", Nums({0.0, 1.0})),
                 R("TextureUVVerticeIndex", Nums({0, 4, 0}))})}),
        2);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        file.binary = binary;
        const std::string whole = ReadBytesOf(Write("whole.fbx", file));
        // Makes sure that the file is long enough for the cuts to fall in many different places.
        ASSERT_GT(whole.size(), 200u);
        const std::string cut = folder / "cut.fbx";
        int meshes = 0;
        // About a hundred cuts, spread over the whole file.
        const std::size_t step = whole.size() / 97 + 1;
        for (std::size_t length = 0; length <= whole.size(); length += step) {
            WriteBytesTo(cut, whole.substr(0, length));
            ReadFile read(manager, cut);
            FbxMesh* mesh = FbxMesh::Create(manager, "");
            // Whether the document was read is not asked, because a cut file may fail there and
            // still have a model block to enter. ReadMesh may return either value.
            if (read.InModel(true, [&](FbxReaderV5& reader) { (void)reader.ReadMesh(mesh); })) {
                ++meshes;
            }
            mesh->Dispose();
        }
        // Without this the test could pass with no mesh tried at all, if each cut were turned away
        // before its model block.
        EXPECT_GT(meshes, 0);
    }
}

}  // namespace
}  // namespace rezida::testing
