// The handle's lifecycle through the exported functions, the animation slots
// and the mesh and bone matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api_test_support.h"
#include "foundation/time/time_value.h"
#include "scene/documents/take_record.h"
#include "support/counting_hooks.h"
#include "support/test_data.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::int64_t kSecond = FbxTimeValue::kTicksPerSecond;

std::vector<float> Matrix(const float* m) { return std::vector<float>(m, m + 16); }

TEST(FrameTimeTest, FramesBecomeTicksInSinglePrecision) {
    EXPECT_EQ(rezidaFrameToTicks(0.0f), 0);
    EXPECT_EQ(rezidaFrameToTicks(0.5f), 384884640);
    EXPECT_EQ(rezidaFrameToTicks(1.0f), 769769280);
    EXPECT_EQ(rezidaFrameToTicks(-1.0f), -769769280);
    EXPECT_EQ(rezidaFrameToTicks(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(rezidaFrameToTicks(1e30f), FbxTimeValue::kInfinite);
    EXPECT_EQ(rezidaFrameToTicks(-INFINITY), FbxTimeValue::kMinusInfinite);
}

// With row vectors a point goes through b first, then a.
TEST(MatrixProductTest, TheRightFactorActsFirst) {
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    float out[16];
    rezidaMultiplyMatrix4(translate, scale, out);
    EXPECT_EQ(Matrix(out), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
    rezidaMultiplyMatrix4(scale, translate, out);
    EXPECT_EQ(Matrix(out), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}));
    // The output may be one of the inputs.
    float m[16];
    std::memcpy(m, translate, sizeof m);
    rezidaMultiplyMatrix4(m, m, m);
    EXPECT_EQ(m[12], 2.0f);
    EXPECT_EQ(m[14], 6.0f);
}

class ModelTest : public testing::HandleTest {
protected:
    // A skinned cube on node "Body" whose skin binds every corner to the
    // listed bones, and a plain cube on node "Plain".
    void BuildSkinnedScene(const std::vector<const char*>& bones) {
        FbxMesh* skinned = MakeCube("skinned");
        std::vector<FbxNode*> nodes;
        for (const char* bone : bones) nodes.push_back(AddNode(bone, nullptr));
        std::vector<FbxCluster*> clusters;
        AddSkin(*skinned, nodes, &clusters);
        for (FbxCluster* cluster : clusters) {
            for (int i = 0; i < 8; ++i) EXPECT_TRUE(cluster->AppendControlPoint(i, 0.5));
        }
        AddNode("Body", skinned, {MakeMaterial("m")});
        AddNode("Plain", MakeCube("plain"), {MakeMaterial("n")});
        ASSERT_EQ(Build(), 0);
        ASSERT_EQ(rezidaGetMeshCount(handle), 2);
    }

    // An animation scene with nodes of these names, adopted into the slot.
    std::int32_t Adopt(int slot, const std::vector<const char*>& names, int takes,
                       std::int64_t start = 0, std::int64_t stop = kSecond,
                       std::int64_t offset = 0) {
        FbxScene* animation = FbxScene::Create(manager, "animationScene");
        for (const char* name : names) {
            FbxNode* node = FbxNode::CreateIn(animation, name);
            EXPECT_TRUE(animation->RootNode()->AppendChild(node));
        }
        FbxTakeRecord take;
        take.localStart = FbxTimeValue(start);
        take.localStop = FbxTimeValue(stop);
        take.importOffset = FbxTimeValue(offset);
        return rezidaAdoptAnimationScene(handle, slot, animation, takes, &take);
    }

    // An animation scene of one take whose nodes, in this order, stand at
    // the given x.
    std::int32_t AdoptPlaced(int slot, const std::vector<std::pair<const char*, double>>& nodes,
                             int takes = 1) {
        FbxScene* animation = FbxScene::Create(manager, "animationScene");
        for (const auto& [name, x] : nodes) {
            FbxNode* node = FbxNode::CreateIn(animation, name);
            EXPECT_TRUE(node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(x, 0, 0)));
            node->SyncTransformDataFromProperties();
            EXPECT_TRUE(animation->RootNode()->AppendChild(node));
        }
        FbxTakeRecord take;
        take.localStop = FbxTimeValue(kSecond);
        return rezidaAdoptAnimationScene(handle, slot, animation, takes, &take);
    }

    // The x of each of mesh 0's bones in the slot (bones at rest in the
    // model, so the x of the node each was found at), 99 for a bone left
    // unwritten; and the status of the query.
    std::pair<std::int32_t, std::vector<float>> BoneXs(int slot, float frame = 1.0f) {
        float bones[2 * 16];
        std::fill(bones, bones + 32, 99.0f);
        const std::int32_t code = rezidaGetBoneMatrix(handle, frame, 0, slot, bones, 2);
        return {code, {bones[12], bones[16 + 12]}};
    }
};

TEST_F(ModelTest, MeshRecordsThroughTheExports) {
    BuildSkinnedScene({"hip", "knee"});
    RezidaMesh record{};
    ASSERT_EQ(rezidaGetMesh(handle, 0, &record), 0);
    EXPECT_STREQ(record.nodeName, "Body");
    EXPECT_EQ(record.boneNames.count, 2);
    EXPECT_EQ(std::memcmp(&record, &MeshRecord(0), sizeof record), 0);
    for (const int index : {-1, 2, 1 << 30}) {
        RezidaMesh untouched{};
        untouched.nodeName = "unchanged";
        EXPECT_EQ(rezidaGetMesh(handle, index, &untouched), REZIDA_MISSING_MESH);
        EXPECT_STREQ(untouched.nodeName, "unchanged");
        EXPECT_EQ(handle->lastStatus, REZIDA_MISSING_MESH);
    }
    EXPECT_EQ(rezidaGetMesh(handle, 0, nullptr), REZIDA_MISSING_MESH);
    EXPECT_EQ(rezidaGetMesh(nullptr, 0, &record), REZIDA_MISSING_MESH);
    EXPECT_EQ(rezidaGetMeshCount(nullptr), 0);
}

TEST_F(ModelTest, AnimationSlotsRecordTheirTakesFrames) {
    BuildSkinnedScene({"hip"});
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 0), 0.0f);
    ASSERT_EQ(Adopt(0, {"Body", "hip"}, 1), 0);
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 0), 0.0f);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 0), 60.0f);
    ASSERT_EQ(handle->animationNodeNames[0].count, 3);
    EXPECT_STREQ(rezidaArrayData<RezidaNameIndex>(handle->animationNodeNames[0])[1].name, "Body");

    // The import offset moves both ends.
    ASSERT_EQ(Adopt(3, {"Body"}, 1, kSecond, 2 * kSecond, kSecond / 2), 0);
    EXPECT_FLOAT_EQ(rezidaGetAnimationStartFrame(handle, 3), 90.0f);
    EXPECT_FLOAT_EQ(rezidaGetAnimationEndFrame(handle, 3), 150.0f);

    // Slots outside 0 to 9 have no frames.
    for (const int slot : {-1, 10, 1000}) {
        EXPECT_EQ(rezidaGetAnimationStartFrame(handle, slot), 0.0f);
        EXPECT_EQ(rezidaGetAnimationEndFrame(handle, slot), 0.0f);
    }
    EXPECT_EQ(rezidaGetAnimationEndFrame(nullptr, 0), 0.0f);
}

// A reload that finds no single take leaves the slot as a slot never loaded
// is after such a file: the new scene, no nodes, frames 0.0.
TEST_F(ModelTest, AReloadWithoutASingleTakeClearsTheSlot) {
    BuildSkinnedScene({"hip"});
    ASSERT_EQ(Adopt(2, {"Body", "hip"}, 1), 0);
    for (const int takes : {0, 2}) {
        EXPECT_EQ(Adopt(2, {"Body", "hip"}, takes), REZIDA_TAKE_COUNT_NOT_ONE);
        EXPECT_EQ(handle->lastStatus, REZIDA_TAKE_COUNT_NOT_ONE);
        EXPECT_EQ(handle->animationNodeNames[2].count, 0);
        EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 2), 0.0f);
        float bones[16];
        EXPECT_EQ(rezidaGetBoneMatrix(handle, 10.0f, 0, 2, bones, 1), REZIDA_BONE_NOT_FOUND);
    }
}

TEST_F(ModelTest, MatricesOfLoadedAndUnloadedSlots) {
    BuildSkinnedScene({"hip", "knee"});
    float mesh[16];
    float bones[3 * 16];
    // Unloaded slots, and slots outside 0 to 9, behave alike: the mesh
    // matrix is the identity, the first bone is missing.
    for (const int slot : {0, -1, 10}) {
        std::memset(mesh, 0, sizeof mesh);
        EXPECT_EQ(rezidaGetMeshMatrix(handle, 1.0f, 0, slot, mesh), 0);
        EXPECT_EQ(Matrix(mesh), Matrix(kIdentity));
        std::fill(bones, bones + 48, 7.0f);
        EXPECT_EQ(rezidaGetBoneMatrix(handle, 1.0f, 0, slot, bones, 3), REZIDA_BONE_NOT_FOUND);
        EXPECT_EQ(Matrix(bones), Matrix(kIdentity));
        EXPECT_EQ(bones[16], 7.0f);
    }
    ASSERT_EQ(Adopt(0, {"Body", "hip", "knee"}, 1), 0);
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 30.0f, 0, 0, bones, 2), 0);
    // A bone the slot lacks stops the walk there.
    ASSERT_EQ(Adopt(1, {"Body", "hip"}, 1), 0);
    std::fill(bones, bones + 48, 7.0f);
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 30.0f, 0, 1, bones, 3), REZIDA_BONE_NOT_FOUND);
    EXPECT_EQ(Matrix(bones + 16), Matrix(kIdentity));
    EXPECT_EQ(bones[32], 7.0f);
}

// A bone is the first node of its name in the slot's scene: on the first
// query and on later ones, in each slot apart, and in the new scene once the
// slot is loaded again.
TEST_F(ModelTest, BonesAreTheFirstNodesOfTheirNamesInTheSlotAsLoaded) {
    using Result = std::pair<std::int32_t, std::vector<float>>;
    BuildSkinnedScene({"hip", "knee"});
    ASSERT_EQ(AdoptPlaced(0, {{"knee", 1}, {"hip", 2}, {"Body", 10}, {"hip", 3}, {"knee", 4},
                              {"Body", 11}}),
              0);
    ASSERT_EQ(AdoptPlaced(1, {{"hip", 5}, {"knee", 6}}), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(BoneXs(0, 1.0f + round), Result(0, {2, 1}));
        EXPECT_EQ(BoneXs(1, 1.0f + round), Result(0, {5, 6}));
        float mesh[16];
        EXPECT_EQ(rezidaGetMeshMatrix(handle, 1.0f, 0, 0, mesh), 0);
        EXPECT_EQ(mesh[12], 10.0f);
    }

    ASSERT_EQ(AdoptPlaced(0, {{"hip", 7}, {"knee", 8}}), 0);
    EXPECT_EQ(BoneXs(0), Result(0, {7, 8}));
    // A bone the new scene lacks: the bones before it are written.
    ASSERT_EQ(AdoptPlaced(0, {{"hip", 9}}), 0);
    EXPECT_EQ(BoneXs(0), Result(REZIDA_BONE_NOT_FOUND, {9, 0}));
    ASSERT_EQ(AdoptPlaced(0, {{"knee", 12}, {"hip", 13}}), 0);
    EXPECT_EQ(BoneXs(0), Result(0, {13, 12}));
    // A file of two takes leaves the slot without nodes.
    ASSERT_EQ(AdoptPlaced(0, {{"hip", 14}, {"knee", 15}}, 2), REZIDA_TAKE_COUNT_NOT_ONE);
    EXPECT_EQ(BoneXs(0), Result(REZIDA_BONE_NOT_FOUND, {0, 99}));
    EXPECT_EQ(BoneXs(1), Result(0, {5, 6}));

    // Whichever allocation of the lookup fails, the query finds the same
    // nodes.
    ASSERT_EQ(AdoptPlaced(2, {{"knee", 1}, {"hip", 2}, {"hip", 3}}), 0);
    testing::ForEachFailedAllocation([&] {
        rezidaReleaseSlotLookup(handle, 2);
        EXPECT_EQ(BoneXs(2), Result(0, {2, 1}));
    });
}

TEST_F(ModelTest, BoneMatrixBuffersAndIndices) {
    BuildSkinnedScene({"hip", "knee"});
    ASSERT_EQ(Adopt(0, {"Body", "hip", "knee"}, 1), 0);
    float bones[2 * 16];
    const auto untouched = [&bones] {
        for (const float value : bones) {
            if (value != 7.0f) return false;
        }
        return true;
    };
    const struct {
        int mesh;
        int capacity;
        std::int32_t expected;
    } cases[] = {
        {0, 1, REZIDA_BUFFER_TOO_SMALL},  // one below the bone count
        {0, 0, REZIDA_BUFFER_TOO_SMALL},
        {1, 0, REZIDA_BUFFER_TOO_SMALL},  // no bones, and still no room
        {2, 2, REZIDA_MISSING_MESH},
        {-1, 2, REZIDA_MISSING_MESH},
    };
    for (const auto& c : cases) {
        std::fill(bones, bones + 32, 7.0f);
        EXPECT_EQ(rezidaGetBoneMatrix(handle, 0.0f, c.mesh, 0, bones, c.capacity), c.expected);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(handle->lastStatus, c.expected);
    }
    // A mesh without bones gives one identity.
    std::fill(bones, bones + 32, 7.0f);
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 0.0f, 1, 0, bones, 1), 0);
    EXPECT_EQ(Matrix(bones), Matrix(kIdentity));
    EXPECT_EQ(bones[16], 7.0f);

    float mesh[16];
    std::fill(mesh, mesh + 16, 7.0f);
    EXPECT_EQ(rezidaGetMeshMatrix(handle, 0.0f, 5, 0, mesh), REZIDA_MISSING_MESH);
    EXPECT_EQ(mesh[0], 7.0f);
    EXPECT_EQ(rezidaGetMeshMatrix(nullptr, 0.0f, 0, 0, mesh), REZIDA_MISSING_MESH);
    EXPECT_EQ(rezidaGetMeshMatrix(handle, 0.0f, 0, 0, nullptr), REZIDA_BUFFER_TOO_SMALL);
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 0.0f, 0, 0, nullptr, 2), REZIDA_BUFFER_TOO_SMALL);
}

TEST_F(ModelTest, LoadingIntoABadSlotOrFromNoPathChangesNothing) {
    BuildSkinnedScene({"hip"});
    ASSERT_EQ(Adopt(4, {"Body", "hip"}, 1), 0);
    for (const int slot : {-1, 10}) {
        EXPECT_EQ(rezidaLoadAnimation(handle, slot, "any.fbx"), REZIDA_IMPORT_INIT_FAILED);
        EXPECT_EQ(handle->lastStatus, REZIDA_IMPORT_INIT_FAILED);
    }
    EXPECT_EQ(rezidaLoadAnimation(handle, 4, nullptr), REZIDA_IMPORT_INIT_FAILED);
    EXPECT_EQ(rezidaLoadAnimation(nullptr, 4, "any.fbx"), REZIDA_IMPORT_INIT_FAILED);
    // A file that cannot be opened leaves the slot as it was.
    EXPECT_EQ(rezidaLoadAnimation(handle, 4, "/nonexistent/folder/any.fbx"),
              REZIDA_IMPORT_INIT_FAILED);
    EXPECT_EQ(handle->animationNodeNames[4].count, 3);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 4), 60.0f);
}

// A real file's one take of one second at 60 frames per second.
TEST(ModelFileTest, ARealAnimationFileGivesItsFrameRange) {
    const std::string file =
        testing::TestDataPath("ok/modeller_skinned_cylinder_anim2_7400_binary.fbx");
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(file.c_str(), &handle), 0);
    ASSERT_EQ(rezidaLoadAnimation(handle, 9, file.c_str()), 0);
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 9), 0.0f);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 9), 60.0f);
    EXPECT_GT(handle->animationNodeNames[9].count, 1);
    rezidaFinalize(handle);
}

}  // namespace
}  // namespace rezida
