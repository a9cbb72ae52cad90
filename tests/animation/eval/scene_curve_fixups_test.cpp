#include "animation/eval/scene_curve_fixups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "animation_test_support.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/shading_classes.h"

namespace rezida {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What a file may hold for the index, and what it becomes: the list names
// "B" (scene camera 2), "A" (scene camera 1) and a camera the scene lacks.
// Values are cut toward zero; whatever names no camera stays as written,
// however far out of range.
const std::vector<float> kWritten = {1, 2.5f, 3, 3.5f, 0, -1, 1e30f, -1e30f, kNaN};
const std::vector<float> kRenumbered = {2, 1, 3, 3.5f, 0, -1, 1e30f, -1e30f, kNaN};

void ExpectSame(float actual, float expected, int key) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << key;
    } else {
        EXPECT_EQ(actual, expected) << key;
    }
}

class CameraSwitcherIndicesTest : public testing::AnimationTest {
protected:
    void SetUp() override {
        FbxShadingClasses::Bind();
        AnimationTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(FbxCamera::CreateIn(scene, "A"), nullptr);
        // A camera without a name goes by its node's.
        FbxNode* node = FbxNode::CreateIn(scene, "B");
        (void)node->AttachAttribute(FbxCamera::CreateIn(scene, ""));
        switcher = FbxCameraSwitcher::CreateIn(scene, "Switcher");
        FbxNode* switcherNode = FbxNode::CreateIn(scene, "Switcher");
        (void)switcherNode->AttachAttribute(switcher);
        for (const char* name : {"B", "A", "Nobody"}) ASSERT_GE(switcher->AddCameraName(name), 0);
        scene->ProducerCameras()->ReplaceCameraSwitcher(switcher);
        stack = FbxAnimStack::CreateIn(scene, "Take");
        for (FbxAnimLayer*& layer : layers) layer = FbxAnimLayer::CreateIn(stack, "Layer");
    }
    void TearDown() override {
        if (scene != nullptr) scene->Dispose();
        AnimationTest::TearDown();
    }

    static void AddKeys(FbxAnimCurve& curve) {
        for (std::size_t i = 0; i < kWritten.size(); ++i) {
            const int key = curve.InsertKey(FbxTimeValue(static_cast<std::int64_t>(i) * 1000));
            curve.SetKeyValue(key, kWritten[i]);
        }
    }
    static void ExpectKeys(const FbxAnimCurve& curve, const std::vector<float>& expected) {
        ASSERT_EQ(curve.KeyCount(), static_cast<int>(expected.size()));
        for (int k = 0; k < curve.KeyCount(); ++k) {
            ExpectSame(curve.KeyValue(k), expected[static_cast<std::size_t>(k)], k);
        }
    }

    FbxScene* scene = nullptr;
    FbxCameraSwitcher* switcher = nullptr;
    FbxAnimStack* stack = nullptr;
    FbxAnimLayer* layers[2] = {};
};

// Every layer: the curve node's value and its curve's keys.
TEST_F(CameraSwitcherIndicesTest, EveryLayerRenumbersValuesAndKeys) {
    const FbxPropertyRef& index = switcher->CameraIndexProperty();
    const double values[2] = {2, 3};
    FbxAnimCurveNode* nodes[2] = {};
    FbxAnimCurve* curves[2] = {};
    for (int l = 0; l < 2; ++l) {
        nodes[l] = index.AnimCurveNodeIn(layers[l], true);
        ASSERT_NE(nodes[l], nullptr);
        ASSERT_TRUE(nodes[l]->SetChannelValueAt(0, values[l]));
        curves[l] = nodes[l]->CreateCurveAt(nodes[l]->NameText(), 0);
        ASSERT_NE(curves[l], nullptr);
        AddKeys(*curves[l]);
    }
    FbxRemapCameraSwitcherIndices(*scene, FbxCameraIndexCurves::kEveryLayer);
    EXPECT_EQ(nodes[0]->ChannelProperty(0).GetDouble(), 1.0);
    EXPECT_EQ(nodes[1]->ChannelProperty(0).GetDouble(), 3.0);
    for (FbxAnimCurve* curve : curves) ExpectKeys(*curve, kRenumbered);
    // The switcher's own value is no animation.
    EXPECT_EQ(index.GetInteger(), 1);
}

// The older layout: the first layer's curve, its default and its keys.
TEST_F(CameraSwitcherIndicesTest, FirstLayerCurveRenumbersDefaultAndKeys) {
    const FbxPropertyRef& index = switcher->CameraIndexProperty();
    FbxAnimCurve* curves[2] = {};
    for (int l = 0; l < 2; ++l) {
        curves[l] = index.AnimCurveFor(layers[l], index.NameText(), nullptr, true);
        ASSERT_NE(curves[l], nullptr);
        curves[l]->SetDefaultValue(2);
        AddKeys(*curves[l]);
    }
    FbxRemapCameraSwitcherIndices(*scene, FbxCameraIndexCurves::kFirstLayerCurve);
    EXPECT_EQ(curves[0]->DefaultValue(), 1.0f);
    ExpectKeys(*curves[0], kRenumbered);
    EXPECT_EQ(curves[1]->DefaultValue(), 2.0f);
    ExpectKeys(*curves[1], kWritten);
}

}  // namespace
}  // namespace rezida
