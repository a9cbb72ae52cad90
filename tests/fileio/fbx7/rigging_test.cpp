// Poses read from FBX 7 files: the node, matrix and local flag of each
// "PoseNode".
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "foundation/matrix44.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

Rec Model(std::int64_t id, const char* name) {
    return Object("Model", id, std::string("Model::") + name, "Null");
}

Rec PoseNode(std::int64_t id, std::vector<Rec> fields) {
    fields.insert(fields.begin(), R("Node", {L(id)}));
    return R("PoseNode", {}, std::move(fields));
}

std::vector<double> Sequence(int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(i + 1.0);
    return values;
}

TEST_F(Fbx7Test, PosesHoldTheirNodesWithMatricesAndLocalFlags) {
    FileSpec spec;
    spec.records = SceneRecords(
        {ObjectType("Model", 3), ObjectType("Material", 1), ObjectType("Pose", 2)},
        {Model(10, "Hips"), Model(11, "Spine"), Model(12, "Head"),
         Object("Material", 50, "Material::Skin", "Phong"),
         Object("Pose", 80, "Pose::Bind", "BindPose",
                {R("Type", {S("BindPose")}), R("NbPoseNodes", {I(4)}),
                 PoseNode(10, {R("Matrix", {Sequence(16)})}),
                 // A material is no node.
                 PoseNode(50, {R("Matrix", {Sequence(16)})}),
                 // Bind poses hold no local matrices.
                 PoseNode(11, {R("Matrix", {Sequence(12)}), R("Local", {I(1)})})}),
         Object("Pose", 81, "Pose::Rest", "RestPose",
                {R("NbPoseNodes", {I(3)}), PoseNode(11, {R("Local", {I(1)})}),
                 PoseNode(12, {R("Matrix", {std::vector<double>{}})}),
                 // Not registered.
                 PoseNode(99, {})})},
        {Connection("OO", {L(10), L(0)}), Connection("OO", {L(11), L(10)}),
         Connection("OO", {L(12), L(11)})});
    ForBothForms("poses", spec, [&](FbxScene& scene) {
        auto* bind = dynamic_cast<FbxPose*>(SourceNamed(scene, "Bind"));
        ASSERT_NE(bind, nullptr);
        EXPECT_TRUE(bind->IsBindPose());
        ASSERT_EQ(bind->EntryCount(), 2);
        EXPECT_STREQ(bind->NodeAt(0)->NameText(), "Hips");
        EXPECT_STREQ(bind->NodeAt(1)->NameText(), "Spine");
        const FbxMatrix44 full = bind->MatrixAt(0);
        const FbxMatrix44 shortened = bind->MatrixAt(1);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            // Row by row.
            EXPECT_EQ(full.Element(i / 4, i % 4), i + 1.0);
            EXPECT_EQ(shortened.Element(i / 4, i % 4), i < 12 ? i + 1.0 : 0.0);
        }
        EXPECT_FALSE(bind->IsLocalMatrix(1));

        auto* rest = dynamic_cast<FbxPose*>(SourceNamed(scene, "Rest"));
        ASSERT_NE(rest, nullptr);
        EXPECT_TRUE(rest->IsRestPose());
        ASSERT_EQ(rest->EntryCount(), 2);
        EXPECT_TRUE(rest->IsLocalMatrix(0));
        EXPECT_EQ(rest->MatrixAt(0), FbxMatrix44());
        EXPECT_FALSE(rest->IsLocalMatrix(1));
        EXPECT_EQ(rest->MatrixAt(1), FbxMatrix44() * 0.0);
    });
}

TEST_F(Fbx7Test, APoseCountBeyondItsNodesReadsWhatIsThere) {
    FileSpec spec;
    spec.records = SceneRecords(
        {ObjectType("Model", 1), ObjectType("Pose", 1)},
        {Model(10, "Hips"),
         Object("Pose", 80, "Pose::Bind", "BindPose",
                {R("NbPoseNodes", {I(2147483647)}), PoseNode(10, {}),
                 // A "PoseNode" without a block is passed over.
                 R("PoseNode", {I(3)})})},
        {Connection("OO", {L(10), L(0)})});
    ForBothForms("pose_count", spec, [&](FbxScene& scene) {
        auto* bind = dynamic_cast<FbxPose*>(SourceNamed(scene, "Bind"));
        ASSERT_NE(bind, nullptr);
        ASSERT_EQ(bind->EntryCount(), 1);
        EXPECT_EQ(bind->MatrixAt(0), FbxMatrix44());
    });
}

}  // namespace
}  // namespace rezida
