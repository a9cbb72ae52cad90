// Damaged variants of a real skinned mesh: the file's record tree read with
// the codec, changed in one place (an index out of range, an array cut
// short, a layer missing, bad NURBS beside the mesh) and written again. Each
// variant loads; what a damaged array or index touched is dropped or
// repaired, and the status says the mesh was damaged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture
using Ints = std::vector<std::int32_t>;
using Doubles = std::vector<double>;

// The values of the current field, by their binary type letters.
std::vector<Value> ReadValues(FbxFileCodec& codec) {
    // Values must be taken in file order, since each read moves the codec on to the next one; the
    // loop ends when none remain. The type letter decides which read call fits and which kind of
    // value is stored.
    std::vector<Value> values;
    int n = 0;
    while (codec.RemainingValueCount() > 0) {
        switch (codec.NextValueType()) {
            case 'Y':
                // Widened to 32 bits, so a short is written back as an ordinary integer.
                values.emplace_back(static_cast<std::int32_t>(codec.ReadNextShort()));
                break;
            case 'C':
                values.emplace_back(codec.ReadNextByte());
                break;
            case 'I':
                values.emplace_back(codec.ReadNextInt());
                break;
            case 'F':
                values.emplace_back(codec.ReadNextFloat());
                break;
            case 'D':
                values.emplace_back(codec.ReadNextDouble());
                break;
            case 'L':
                values.emplace_back(codec.ReadNextInt64());
                break;
            case 'R': {
                // The read stands in a statement of its own because it also sets n, which the next
                // line needs as the length. Raw keeps the bytes apart from ordinary text, which is
                // stored as a plain string.
                const auto* bytes = static_cast<const char*>(codec.ReadNextBytes(&n));
                values.emplace_back(Raw{std::string(bytes, bytes + n)});
                break;
            }
            case 'i': {
                // The elements are copied into a vector of their own, so the description does not
                // depend on the codec's memory after the file is closed.
                const std::int32_t* v = codec.ReadNextIntArray(&n);
                values.emplace_back(Ints(v, v + n));
                break;
            }
            case 'l': {
                const std::int64_t* v = codec.ReadNextInt64Array(&n);
                values.emplace_back(std::vector<std::int64_t>(v, v + n));
                break;
            }
            case 'f': {
                const float* v = codec.ReadNextFloatArray(&n);
                values.emplace_back(std::vector<float>(v, v + n));
                break;
            }
            case 'd': {
                const double* v = codec.ReadNextDoubleArray(&n);
                values.emplace_back(Doubles(v, v + n));
                break;
            }
            default:
                // Takes text and any letter not named above, so each turn of the loop reads one
                // value.
                values.emplace_back(std::string(codec.ReadNextString()));
                break;
        }
    }
    return values;
}

// Calls itself for nested blocks and returns the tree below the codec's current position. Every
// successful begin is paired with its end before the next field is begun.
std::vector<Rec> ReadBlock(FbxFileCodec& codec) {
    std::vector<Rec> records;
    // The outer loop goes over field names and the inner one over the occurrences of a name, until
    // BeginFieldAt finds no more. Records of one name therefore come out together: A, B, A is
    // returned as A, A, B.
    for (int i = 0; i < codec.FieldCount(); ++i) {
        const std::string name = codec.FieldNameAt(i);
        for (int j = 0; codec.BeginFieldAt(i, j); ++j) {
            // The values are read before the block is entered, while the codec still stands on
            // this field.
            Rec record = R(name, ReadValues(codec));
            if (codec.FieldHasBlock() && codec.BeginBlock()) {
                record.children = ReadBlock(codec);
                // Kept as a separate mark, so a block with no records in it is still written as a
                // block.
                record.block = true;
                codec.EndBlock();
            }
            records.push_back(std::move(record));
            codec.EndField();
        }
    }
    return records;
}

// A binary FBX 7 file as a description; the header records are the
// writer's own.
FileDescription ReadDescription(const std::string& path) {
    FileDescription fileDesc;
    FbxResult status;
    FbxFileCodec codec(&status);
    // The mode is set before the file is opened.
    codec.SetFbx7Mode(true);
    // A file that cannot be opened gives a description without records, which the test checks for
    // before it goes on.
    if (!codec.OpenFileForRead(path.c_str())) return fileDesc;
    for (Rec& record : ReadBlock(codec)) {
        const std::string& name = record.name;
        // The writer adds these records itself, so copying them would put them into the new file
        // twice.
        if (name == "FBXHeaderExtension" || name == "FileId" || name == "CreationTime" ||
            name == "Creator") {
            continue;
        }
        // The name above refers into the record, so it must not be used after this move.
        fileDesc.records.push_back(std::move(record));
    }
    (void)codec.Close();
    return fileDesc;
}

// Every record of that name below the records, depth first.
void ForEachNamed(std::vector<Rec>& records, const std::string& name,
                  const std::function<void(Rec&)>& visit) {
    // The record is visited before its children are walked. A visitor may thus add or remove
    // children of the record it is given, but must not change the list that holds the record.
    for (Rec& record : records) {
        if (record.name == name) visit(record);
        ForEachNamed(record.children, name, visit);
    }
}

template <typename T>
T& ArrayOf(Rec& record) {
    // Returns a reference into the record, so edits and resizes change the tree itself. A record
    // without values, or one whose first value has another type, throws instead of giving a wrong
    // array.
    return std::get<T>(record.values.at(0));
}

// Gives the first mesh among the objects connected to the scene, or null. Other geometry is
// skipped by the cast, so surfaces added beside the mesh do not disturb the result.
FbxMesh* OnlyMesh(FbxScene& scene) {
    const FbxPropertyRef root = scene.RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        if (FbxMesh* mesh = FbxCastToMesh(root.SourceObjectAt(i))) return mesh;
    }
    return nullptr;
}

// One round of the test: the change is applied to a copy of the record tree, and the check sees
// the mesh read back from the file written from it. The name serves as trace text and as file
// name, so it has to be unique.
struct Variant {
    const char* name;
    std::function<void(std::vector<Rec>&)> change;
    std::function<void(FbxMesh&)> check;
    // The status names the damaged mesh.
    bool damaged = false;
};

TEST_F(Fbx7Test, DamagedVariantsOfARealMeshLoadRepaired) {
    const FileDescription original = ReadDescription(DataPath("ok/modeller_skinned_cylinder_7400_binary.fbx"));
    ASSERT_FALSE(original.records.empty());
    // Makes a change that edits the first record of a field name and leaves later ones alone. The
    // walk cannot be stopped early, hence the flag, which is local to the call and starts afresh
    // each time.
    const auto first = [](const char* field, auto edit) {
        return [field, edit](std::vector<Rec>& records) {
            bool done = false;
            ForEachNamed(records, field, [&](Rec& record) {
                if (!done) edit(record);
                done = true;
            });
        };
    };
    // Adds up the indices and weights over all clusters of the first skin. The sums go out through
    // pointers because ASSERT needs a function that returns void.
    const auto clusterCounts = [](FbxMesh& mesh, int* indices, int* weights) {
        auto* skin = static_cast<FbxSkin*>(mesh.Deformer(0, FbxDeformer::kSkin));
        ASSERT_NE(skin, nullptr);
        *indices = *weights = 0;
        for (int c = 0; c < skin->ClusterCount(); ++c) {
            *indices += skin->Cluster(c)->ControlPointIndexCount();
            *weights += skin->Cluster(c)->ControlPointWeightCount();
        }
    };
    // The figures of the undamaged mesh. The first variant fills them in and the later checks
    // compare with them, so "unchanged" has to stay first in the list.
    int indices = 0;
    int weights = 0;
    int polygons = 0;
    // "corner_outside" sets one corner to 1 << 20, far beyond the points of the mesh, and the
    // check expects exactly the one polygon with that corner to be gone.
    const Variant variants[] = {
        {"unchanged", [](std::vector<Rec>&) {},
         [&](FbxMesh& mesh) {
             polygons = mesh.PolygonCount();
             EXPECT_GT(polygons, 0);
             ASSERT_NE(mesh.Layer(0), nullptr);
             EXPECT_NE(mesh.Layer(0)->NormalChannel(), nullptr);
             clusterCounts(mesh, &indices, &weights);
             EXPECT_GT(indices, 0);
         }},
        {"corner_outside",
         first("PolygonVertexIndex", [](Rec& r) { ArrayOf<Ints>(r)[0] = 1 << 20; }),
         [&](FbxMesh& mesh) { EXPECT_EQ(mesh.PolygonCount(), polygons - 1); }, true},
        {"points_cut", first("Vertices", [](Rec& r) { ArrayOf<Doubles>(r).resize(9); }),
         [&](FbxMesh& mesh) {
             // Nine numbers are three points, so polygons that use any other point are dropped and
             // the corners that remain must lie below 3.
             EXPECT_LT(mesh.PolygonCount(), polygons);
             for (int i = 0; i < mesh.PolygonVertexCount(); ++i) {
                 EXPECT_LT(mesh.PolygonVertexIndices()[i], 3);
             }
         },
         true},
        {"normals_cut",
         first("Normals",
               [](Rec& r) { ArrayOf<Doubles>(r).resize(ArrayOf<Doubles>(r).size() / 2); }),
         [&](FbxMesh& mesh) {
             // Damage to a layer leaves the shape alone: no polygon is lost, and the channel stays
             // although half its values were missing.
             EXPECT_EQ(mesh.PolygonCount(), polygons);
             ASSERT_NE(mesh.Layer(0)->NormalChannel(), nullptr);
         },
         true},
        {"uv_index_outside", first("UVIndex", [](Rec& r) { ArrayOf<Ints>(r)[0] = 1 << 20; }),
         [&](FbxMesh& mesh) {
             FbxUVChannel* uvs = mesh.Layer(0)->UVChannelForTexture(FbxLayerChannel::kFirstTextureKind);
             ASSERT_NE(uvs, nullptr);
             // Starts at a value the array should not hold, so a call that writes nothing cannot
             // pass as a repaired index.
             std::int32_t first = -2;
             EXPECT_TRUE(uvs->IndexChannelArray()->ValueAt(0, &first, FbxValueKind::kInteger));
             // The index outside the range is replaced by 0 and not removed, which keeps the later
             // corners in step with their indices.
             EXPECT_EQ(first, 0);
         },
         true},
        {"no_layers",
         [](std::vector<Rec>& records) {
             // Removes the Layer records but not the elements they refer to. The mesh still gets a
             // layer 0, but with no record to assign the normals they are not attached.
             ForEachNamed(records, "Geometry", [](Rec& geometry) {
                 std::erase_if(geometry.children, [](const Rec& r) { return r.name == "Layer"; });
             });
         },
         [](FbxMesh& mesh) {
             ASSERT_NE(mesh.Layer(0), nullptr);
             EXPECT_EQ(mesh.Layer(0)->NormalChannel(), nullptr);
         }},
        {"layer_far_away", first("Layer", [](Rec& r) { r.values.at(0) = I(7); }),
         [](FbxMesh& mesh) { EXPECT_EQ(mesh.LayerCount(), 1); }},
        {"cluster_index_outside", first("Indexes", [](Rec& r) { ArrayOf<Ints>(r)[0] = -5; }),
         [&](FbxMesh& mesh) {
             int i = 0;
             int w = 0;
             clusterCounts(mesh, &i, &w);
             // The index -5 is dropped together with its weight, so the two arrays stay paired:
             // each is one shorter than before.
             EXPECT_EQ(i, indices - 1);
             EXPECT_EQ(w, weights - 1);
         }},
        // Surfaces whose shape the class cannot hold or whose arrays do not
        // fit it, beside the mesh: the import goes on and says what it met.
        {"bad_nurbs",
         [](std::vector<Rec>& records) {
             ForEachNamed(records, "Objects", [](Rec& objects) {
                 // 65536 by 65536 points is 2 to the power of 32, more than a 32-bit count can
                 // hold, while the record brings just 16 numbers.
                 objects.children.push_back(Object(
                     "Geometry", 9001, "Geometry::Huge", "Nurb",
                     {R("NurbOrder", {I(4), I(4)}), R("Dimensions", {I(65536), I(65536)}),
                      R("Points", {Doubles(16, 1.0)}), R("KnotVectorU", {Doubles(8, 0.0)})}));
                 // Here the 2 by 2 points of four numbers each match the 16 given. The knots do
                 // not: two points and order 2 call for four, and there are three.
                 objects.children.push_back(Object(
                     "Geometry", 9002, "Geometry::Short", "NurbsSurface",
                     {R("NurbsSurfaceOrder", {I(2), I(2)}), R("Form", {S("Open"), S("Open")}),
                      R("Dimensions", {I(2), I(2)}), R("Points", {Doubles(16, 1.0)}),
                      R("KnotVectorU", {Doubles(3, 0.0)})}));
             });
         },
         [&](FbxMesh& mesh) {
             EXPECT_GT(mesh.PolygonCount(), 0);
             // The message comes from "Short", the later of the two surfaces. It does not have the
             // form of the damaged-mesh message, so this variant leaves the damaged mark unset.
             EXPECT_EQ(StatusText(), "U knot vector definition error (wrong number of data)");
             FbxObject* scene = mesh.OwningScene();
             ASSERT_NE(scene, nullptr);
             // The rejected surface still exists in the scene as an object, without control
             // points.
             auto* huge = dynamic_cast<FbxNurbs*>(SourceNamed(*static_cast<FbxScene*>(scene), "Huge"));
             ASSERT_NE(huge, nullptr);
             EXPECT_EQ(huge->ControlPointCount(), 0);
         }},
        {"weights_cut", first("Weights", [](Rec& r) { ArrayOf<Doubles>(r).resize(1); }),
         [&](FbxMesh& mesh) {
             int i = 0;
             int w = 0;
             clusterCounts(mesh, &i, &w);
             // Unlike a bad index, a missing weight costs no entry: the weights are filled up to
             // the number of indices, and both counts equal those of the undamaged mesh.
             EXPECT_EQ(i, indices);
             EXPECT_EQ(w, weights);
         }},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // A fresh copy for each round, so the damage of one variant does not carry over into the
        // next.
        FileDescription fileDesc = original;
        variant.change(fileDesc.records);
        FbxScene* scene = Import(Write(std::string(variant.name) + ".fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        if (variant.damaged) {
            EXPECT_EQ(importer->Status().Code(), FbxResult::kInvalidFile);
            // Searching backwards from position 0 can match at the start alone, so this tests that
            // the message begins with the text; the rest of it varies and is left open.
            EXPECT_EQ(StatusText().rfind("File is corrupted: object", 0), 0u) << StatusText();
        }
        FbxMesh* mesh = OnlyMesh(*scene);
        ASSERT_NE(mesh, nullptr);
        variant.check(*mesh);
        // Disposed after the check, which still uses the mesh inside the scene.
        scene->Dispose();
    }
}

}  // namespace
}  // namespace rezida
