// Shared pieces of the curve filter tests: a scene in which animation
// curves are made from key lists, and readers of their keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation_test_support.h"
#include "curves/curve_test_support.h"
#include "fileio/fileio_classes.h"
#include "scene/nodes/node.h"

namespace rezida::testing {

class FilterTest : public AnimationTest {
protected:
    void SetUp() override {
        FbxFileioClasses::Bind();
        AnimationTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
    }

    // A curve of the scene with (seconds, value) keys of the same kind.
    FbxAnimCurveKFCurve* Curve(std::initializer_list<std::pair<double, float>> keys,
                               std::uint32_t flags = kAutoCubic) {
        FbxAnimCurveKFCurve* curve = FbxAnimCurveKFCurve::CreateIn(scene, "curve");
        EXPECT_NE(curve, nullptr);
        for (const auto& [seconds, value] : keys) {
            curve->KeyCurve()->AddKey(Sec(seconds), Record(seconds, value, flags));
        }
        return curve;
    }

    static std::vector<double> Times(const FbxAnimCurve& curve) {
        std::vector<double> out;
        for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyTime(i).Seconds());
        return out;
    }
    static std::vector<float> Values(const FbxAnimCurve& curve) {
        std::vector<float> out;
        for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyValue(i));
        return out;
    }

    // The curve node of a node's transform property in a new layer of a new
    // stack, with the three channels' curves keyed (seconds, x, y, z).
    FbxAnimCurveNode* TransformNode(
        const char* property,
        std::initializer_list<std::pair<double, std::initializer_list<float>>> keys,
        std::uint32_t flags = kAutoCubic);

    FbxScene* scene = nullptr;
    // The node, stack and layer of the last TransformNode.
    FbxNode* node = nullptr;
    FbxAnimStack* stack = nullptr;
    FbxAnimLayer* layer = nullptr;
};

}  // namespace rezida::testing
