// Damaged variants of real FBX 5, 6 and 7 files, each with one damage made
// here from the good file: a damaged compressed array, a corner outside the
// points, a short channel, an index outside its values. Read through the
// importer, the damaged part is dropped or repaired where it is read, the
// rest of the file loads and the status says the file is corrupted; through
// rezidaInitialize the load ends as the good file's does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/library_binding.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "rezida.h"
#include "scene/documents/scene.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

using L = FbxLayerChannel;

// What a read kept, and whether anything it kept reaches outside an array.
struct Survey {
    bool read = false;
    int code = 0;
    int meshes = 0;
    int polygons = 0;
    int normals = 0;
    int clusters = 0;
    double weights = 0.0;
    // Corners naming no control point, and layer indices outside values.
    int outside = 0;
};

int IndicesOutside(FbxLayerChannel* channel, bool objects) {
    if (channel == nullptr || channel->Reference() == L::kDirect) return 0;
    FbxChannelArray* index = channel->IndexChannelArray();
    const int values = channel->DirectChannelArray()->Count();
    int outside = 0;
    for (int i = 0; i < index->Count(); ++i) {
        std::int32_t entry = 0;
        EXPECT_TRUE(index->ValueAt(i, &entry, FbxValueKind::kInteger));
        if (entry < -1 || (!objects && entry >= values)) ++outside;
    }
    return outside;
}

void SurveyMesh(FbxMesh& mesh, Survey& survey) {
    ++survey.meshes;
    survey.polygons += mesh.PolygonCount();
    for (int i = 0; i < mesh.PolygonVertexCount(); ++i) {
        const std::int32_t corner = mesh.PolygonVertexIndices()[i];
        if (corner < 0 || corner >= mesh.ControlPointCount()) ++survey.outside;
    }
    for (int l = 0; l < mesh.LayerCount(); ++l) {
        FbxGeometryLayer* layer = mesh.Layer(l);
        if (FbxLayerChannel* normals = layer->ChannelOfKind(L::kNormal, false)) {
            survey.normals += normals->DirectChannelArray()->Count();
        }
        for (int kind = L::kNormal; kind <= L::kLastTextureKind; ++kind) {
            if (kind == L::kUserData) continue;
            const bool objects =
                kind == L::kMaterial || kind == L::kPolygonGroup || L::IsTextureKind(kind);
            survey.outside += IndicesOutside(layer->ChannelOfKind(kind, false), objects);
            if (L::IsTextureKind(kind)) {
                survey.outside += IndicesOutside(layer->ChannelOfKind(kind, true), false);
            }
        }
    }
}

Survey Read(const std::string& path) {
    FbxBindAllLibraries();
    Survey survey;
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    manager->AssignIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "scene");
    if (importer->Initialize(path.c_str(), -1, manager->IOSettingsPointer())) {
        survey.read = importer->Import(scene, false);
    }
    survey.code = importer->Status().Code();
    const FbxPropertyRef root = scene->RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        FbxObject* object = root.SourceObjectAt(i);
        if (FbxMesh* mesh = FbxCastToMesh(object)) SurveyMesh(*mesh, survey);
        if (auto* cluster = dynamic_cast<FbxCluster*>(object)) {
            ++survey.clusters;
            for (int k = 0; k < cluster->ControlPointIndexCount(); ++k) {
                survey.weights += cluster->ControlPointWeights()[k];
            }
        }
    }
    manager->Dispose();
    return survey;
}

// The typed array that follows the first record named `field` in a binary
// FBX 7 file: its 12 header bytes (count, encoding, byte length), then its
// data.
struct ArrayAt {
    std::size_t header = std::string::npos;
    std::uint32_t Word(const std::string& bytes, int n) const {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + header + 4 * n, 4);
        return word;
    }
};
ArrayAt FindArray(const std::string& bytes, const std::string& field, char letter) {
    ArrayAt array;
    const std::size_t at = bytes.find(field + letter);
    if (at != std::string::npos) array.header = at + field.size() + 1;
    return array;
}

using Patch = std::function<bool(std::string&)>;

// The zlib stream of a compressed array loses its first byte: the array
// cannot be inflated.
Patch BreakCompressed(const std::string& field) {
    return [field](std::string& bytes) {
        const ArrayAt array = FindArray(bytes, field, 'd');
        if (array.header == std::string::npos || array.Word(bytes, 1) != 1) return false;
        bytes[array.header + 12] = 0;
        return true;
    };
}
// The first int of a raw array becomes `value`.
Patch SetFirstInt(const std::string& field, std::int32_t value) {
    return [field, value](std::string& bytes) {
        const ArrayAt array = FindArray(bytes, field, 'i');
        if (array.header == std::string::npos || array.Word(bytes, 1) != 0) return false;
        std::memcpy(bytes.data() + array.header + 12, &value, 4);
        return true;
    };
}
// The first occurrence of a text is replaced.
Patch Replace(const std::string& from, const std::string& to) {
    return [from, to](std::string& bytes) {
        const std::size_t at = bytes.find(from);
        if (at == std::string::npos) return false;
        bytes.replace(at, from.size(), to);
        return true;
    };
}

struct Damage {
    const char* label;
    const char* file;
    Patch patch;
    // What survives, against what the good file gives.
    std::function<void(const Survey& good, const Survey& damaged)> check;
};

void SameMeshes(const Survey& good, const Survey& damaged) {
    EXPECT_EQ(damaged.meshes, good.meshes);
    EXPECT_EQ(damaged.polygons, good.polygons);
}

TEST(DamagedFilesTest, EachDamageIsDroppedOrRepairedAndTheRestLoads) {
    const char* modeller = "ok/modeller_skinned_cylinder_7400_binary.fbx";
    const char* raw = "ok/reencoded_skinned_cylinder_raw_7400_binary.fbx";
    const char* fbx6 = "ok/legacy_skinned_anim_3takes_6100_ascii.fbx";
    const char* fbx5 = "ok/legacy_scene_lights_camera_5800_ascii.fbx";
    const auto onePolygonLess = [](const Survey& good, const Survey& damaged) {
        EXPECT_EQ(damaged.meshes, good.meshes);
        EXPECT_EQ(damaged.polygons, good.polygons - 1);
        EXPECT_EQ(damaged.normals, good.normals);
    };
    const Damage damages[] = {
        // A cluster whose weights cannot be read keeps reading with them at 0.
        {"FBX 7 damaged compressed weights", modeller, BreakCompressed("Weights"),
         [](const Survey& good, const Survey& damaged) {
             SameMeshes(good, damaged);
             EXPECT_EQ(damaged.clusters, good.clusters);
             EXPECT_LT(damaged.weights, good.weights);
             EXPECT_GT(damaged.weights, 0.0);
         }},
        {"FBX 7 damaged compressed normals", modeller, BreakCompressed("Normals"),
         [](const Survey& good, const Survey& damaged) {
             SameMeshes(good, damaged);
             EXPECT_EQ(damaged.normals, 0);
             EXPECT_EQ(damaged.weights, good.weights);
         }},
        {"FBX 7 corner outside the points", raw, SetFirstInt("PolygonVertexIndex", 1 << 20),
         onePolygonLess},
        {"FBX 7 index outside its values", raw, SetFirstInt("UVIndex", 1 << 20), SameMeshes},
        {"FBX 6 corner outside the points", fbx6,
         Replace("PolygonVertexIndex: 21,", "PolygonVertexIndex: 9999,"), onePolygonLess},
        {"FBX 6 short channel", fbx6, Replace("Normals: 0,0,1,", "Normals: 0,0,1\n NormalsCut: "),
         [](const Survey& good, const Survey& damaged) {
             SameMeshes(good, damaged);
             EXPECT_EQ(damaged.normals, 1);
             EXPECT_GT(good.normals, 1);
         }},
        {"FBX 6 index outside its values", fbx6, Replace("UVIndex: 34,", "UVIndex: 99999,"),
         SameMeshes},
        {"FBX 5 corner outside the points", fbx5,
         Replace("PolygonVertexIndex: 0,", "PolygonVertexIndex: 9999,"), onePolygonLess},
    };
    const testing::ScratchFolder folder;
    int n = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        const std::string good = testing::TestDataPath(damage.file);
        std::string bytes = testing::ScratchFolder::ReadFile(good);
        ASSERT_TRUE(damage.patch(bytes));
        const std::string path = folder.WriteFile("damaged" + std::to_string(n++) + ".fbx", bytes);

        const Survey before = Read(good);
        ASSERT_TRUE(before.read);
        EXPECT_EQ(before.code, 0);
        const Survey after = Read(path);
        EXPECT_TRUE(after.read);
        EXPECT_EQ(after.code, FbxResult::kInvalidFile);
        EXPECT_EQ(after.outside, 0);
        damage.check(before, after);

        RezidaModel* model = nullptr;
        RezidaModel* damagedModel = nullptr;
        const std::int32_t code = rezidaInitialize(good.c_str(), &model);
        EXPECT_EQ(rezidaInitialize(path.c_str(), &damagedModel), code);
        EXPECT_EQ(rezidaGetMeshCount(damagedModel), rezidaGetMeshCount(model));
        rezidaFinalize(model);
        rezidaFinalize(damagedModel);
    }
}

}  // namespace
}  // namespace rezida
