// The FBX 5 files of real programs (5.0 and 5.8, binary and ASCII, all of
// the older layout) load through the FBX 5 reader without writing into the
// file read; their takes keep the file's keys; cut-off copies and a
// "Children" cycle load or fail cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "object/objects/object_criterion.h"

namespace rezida::testing {
namespace {

using RealFilesV5Test = Fbx7Test;

// Each file with the keys of its take "Take 001" (-1: no take). Only the
// 5.8 scene animates: the box's rotation, two keys on each axis.
const struct {
    const char* name;
    int keys;
} kFiles[] = {
    {"legacy_cube_normals_5000_binary", -1},
    {"legacy_scene_lights_camera_5800_ascii", 6},
    {"legacy_scene_lights_camera_5800_binary", 6},
    {"legacy_textured_cube_embedded_5800_binary", 0},
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The keys of every curve of the stack's first layer.
int KeysInStack(FbxAnimStack& stack) {
    FbxAnimLayer* layer = stack.AnimLayerAt(0);
    if (layer == nullptr) return 0;
    const auto nodes = FbxObjectCriterion::ClassIsA(FbxAnimCurveNode::StaticClassId());
    int keys = 0;
    for (int n = 0; n < layer->MemberCount(nodes); ++n) {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(layer->MemberAt(nodes, n));
        for (int c = 0; node != nullptr && c < node->ChannelCount(); ++c) {
            for (int k = 0; k < node->CurveCount(c); ++k) keys += node->CurveAt(c, k)->KeyCount();
        }
    }
    return keys;
}

// Imported from a copy in the scratch folder, so that media the file
// embeds are written beside the copy; the copy's bytes do not change.
TEST_F(RealFilesV5Test, EveryFileLoadsAndStaysUnchanged) {
    for (const auto& [name, keys] : kFiles) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(DataPath(std::string("ok/") + name + ".fbx"));
        ASSERT_FALSE(bytes.empty());
        const std::string path = folder / (std::string(name) + ".fbx");
        WriteBytes(path, bytes);
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        EXPECT_EQ(ReadBytes(path), bytes);
        auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(*scene, "Take 001"));
        ASSERT_EQ(stack != nullptr, keys >= 0);
        if (stack != nullptr) {
            EXPECT_EQ(KeysInStack(*stack), keys);
        }
        importer->Dispose();
        importer = nullptr;
        scene->Dispose();
    }
}

// Cut-off copies of every file load or fail, without crash or leak.
TEST_F(RealFilesV5Test, CutOffFilesLoadOrFailCleanly) {
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string bytes = ReadBytes(DataPath(std::string("ok/") + file.name + ".fbx"));
        const std::string path = folder / "cut.fbx";
        const std::size_t step = bytes.size() / 23 + 1;
        for (std::size_t length = 0; length < bytes.size(); length += step) {
            WriteBytes(path, bytes.substr(0, length));
            if (FbxScene* scene = Import(path)) scene->Dispose();
        }
    }
}

// Models that name each other as children load or fail, without looping.
TEST_F(RealFilesV5Test, AChildrenCycleLoadsOrFailsCleanly) {
    FileDescription file;
    file.version = 5800;
    file.records = {
        R("Model", {S("Model::A")}, {R("Version", {I(194)}), R("Children", {S("Model::B")})}),
        R("Model", {S("Model::B")}, {R("Version", {I(194)}), R("Children", {S("Model::A")})}),
        R("Model", {S("Model::C")}, {R("Version", {I(194)}), R("Children", {S("Model::C")})}),
    };
    for (const bool binary : {true, false}) {
        file.binary = binary;
        const std::string path = Write("cycle.fbx", file);
        if (FbxScene* scene = Import(path)) scene->Dispose();
    }
}

// At each key time the box's evaluated local rotation is the file's key.
TEST_F(RealFilesV5Test, TheBoxTurnsAsItsKeysSay) {
    for (const char* name :
         {"legacy_scene_lights_camera_5800_ascii", "legacy_scene_lights_camera_5800_binary"}) {
        SCOPED_TRACE(name);
        const std::string path = folder / (std::string(name) + ".fbx");
        WriteBytes(path, ReadBytes(DataPath(std::string("ok/") + name + ".fbx")));
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxNode* box = scene->NodeByName(FbxCharString("Box01"));
        ASSERT_NE(box, nullptr);
        (void)scene->activeAnimStackName.SetString(FbxCharString("Take 001"));
        const struct {
            std::int64_t ticks;
            double z;
        } keys[] = {{0, 0.0}, {36948926400, -167.801681518555}};
        for (const auto& key : keys) {
            const FbxVec4& r =
                box->LocalRotationAt(FbxTimeValue(key.ticks), FbxNode::kSourcePivot, false, true);
            EXPECT_NEAR(r[0], 0.0, 1e-4);
            EXPECT_NEAR(r[1], 0.0, 1e-4);
            EXPECT_NEAR(r[2], key.z, 1e-4);
        }
        scene->Dispose();
    }
}

// The shapes of an FBX 5 mesh take the names their fields give, and the
// take's "<shape> (Shape)" channels become the keys and values of their
// blend-shape channels' deform percent.
TEST_F(RealFilesV5Test, ShapeWeightsKeepTheirAnimation) {
    FbxScene* scene = Import(DataPath("ok/handmade_blendshape_anim_5800_ascii.fbx"));
    ASSERT_NE(scene, nullptr) << StatusText();
    FbxNode* node = scene->NodeByName(FbxCharString("Tri"));
    ASSERT_NE(node, nullptr);
    FbxGeometry* geometry = node->Geometry();
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->TargetShapeTotal(), 2);
    auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(*scene, "Take 001"));
    ASSERT_NE(stack, nullptr);
    FbxAnimLayer* layer = stack->AnimLayerAt(0);
    const struct {
        const char* shape;
        double value;
        std::vector<float> keys;
    } kShapes[] = {{"Up", 0.0, {0.0f, 100.0f}}, {"Side", 25.0, {10.0f, 60.0f, 30.0f}}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kShapes[i].shape);
        FbxShape* shape = geometry->TargetShapeAtGlobal(i);
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->NameText(), kShapes[i].shape);
        FbxBlendShapeChannel* channel = shape->Channel();
        ASSERT_NE(channel, nullptr);
        EXPECT_DOUBLE_EQ(channel->DeformPercent().GetDouble(), kShapes[i].value);
        FbxAnimCurveNode* curves = channel->DeformPercent().AnimCurveNodeIn(layer, false);
        ASSERT_NE(curves, nullptr);
        FbxAnimCurve* curve = curves->CurveAt(0, 0);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyCount(), static_cast<int>(kShapes[i].keys.size()));
        for (int k = 0; k < curve->KeyCount(); ++k) {
            EXPECT_FLOAT_EQ(curve->KeyValue(k), kShapes[i].keys[k]);
        }
    }
    scene->Dispose();
}

}  // namespace
}  // namespace rezida::testing
