// Take blocks of FBX 5 and FBX 6 files written by the project's writer:
// channels with linear keys, and a scene with one keyed stack, shared by
// the take tests of both readers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "file_description.h"
#include "fileio/import/importer.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "support/counting_hooks.h"

namespace rezida::testing::older {

constexpr std::int64_t kSecond = 46186158000;

// A curve block of linear keys (seconds, value).
inline std::vector<Rec> Keys(double defaultValue, std::vector<std::pair<double, double>> keys) {
    std::vector<Value> values;
    for (const auto& [seconds, value] : keys) {
        values.push_back(L(static_cast<std::int64_t>(seconds * kSecond)));
        values.push_back(D(value));
        values.push_back(Value(char('L')));
    }
    return {R("Default", {D(defaultValue)}), R("KeyVer", {I(4005)}),
            R("KeyCount", {I(static_cast<std::int32_t>(keys.size()))}), R("Key", values)};
}
inline Rec Channel(const char* name, std::vector<Rec> children) {
    Rec record = R("Channel", {S(name)}, std::move(children));
    record.block = true;
    return record;
}
inline std::vector<Rec> Join(std::vector<Rec> a, const std::vector<Rec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// "X", "Y", "Z" children each with keys at 1 s and 2 s: base + axis and
// base + 10 + axis.
inline std::vector<Rec> Xyz(double base) {
    return {Channel("X", Keys(base, {{1, base}, {2, base + 10}})),
            Channel("Y", Keys(base + 1, {{1, base + 1}, {2, base + 11}})),
            Channel("Z", Keys(base + 2, {{1, base + 2}, {2, base + 12}}))};
}

// A scene with one stack and a node whose translation X holds keys.
struct ShiftScene {
    explicit ShiftScene(FbxObjectManager* manager, std::vector<double> seconds) {
        scene = FbxScene::Create(manager, "scene");
        node = FbxNode::CreateIn(scene, "N");
        stack = FbxAnimStack::CreateIn(scene, "Take");
        layer = FbxAnimLayer::CreateIn(scene, "Layer0");
        (void)stack->AddMember(layer);
        FbxAnimCurveNode* curveNode =
            node->PropertyByName("Lcl Translation").AnimCurveNodeIn(layer, true);
        curve = curveNode->CreateCurveAt(curveNode->NameText(), 0);
        for (const double s : seconds) {
            const int key = curve->InsertKey(FbxTimeValue(static_cast<std::int64_t>(s * kSecond)));
            curve->SetKeyValue(key, static_cast<float>(s));
        }
    }
    FbxScene* scene;
    FbxNode* node;
    FbxAnimStack* stack;
    FbxAnimLayer* layer;
    FbxAnimCurve* curve;
};

// Import offsets by mode (1: the offset itself, other: the earliest key
// lands on the offset), with the key times they give (seconds) and where a
// span starting at 0 starts afterwards.
struct ShiftCase {
    int mode;
    double offset;
    std::vector<double> keys;
    std::vector<double> expected;
    double start;
};
inline std::vector<ShiftCase> ShiftCases() {
    return {
        {1, 0.0, {1, 2}, {1, 2}, 0},
        {1, 0.5, {1, 2}, {1.5, 2.5}, 0.5},
        {0, 0.0, {1, 2}, {0, 1}, -1},
        {0, 3.0, {1, 2}, {3, 4}, 2},
        // Without keys there is no earliest key to move: nothing moves.
        {0, 0.0, {}, {}, 0},
    };
}

// The file imported into a new scene with a new importer, once as it is
// and then once for each allocation of that failing in turn; `check` sees
// the scene of the first import that succeeds. False when none did.
template <typename Check>
bool ImportUnderFailedAllocations(FbxObjectManager* manager, const std::string& path,
                                  Check&& check) {
    bool read = false;
    ForEachFailedAllocation([&] {
        FbxImporter* importer = FbxImporter::Create(manager, "");
        if (importer == nullptr) return;
        FbxScene* scene = FbxScene::Create(manager, "scene");
        if (scene != nullptr && importer->Initialize(path.c_str(), -1, nullptr) &&
            importer->Import(scene) && !read) {
            read = true;
            check(*scene);
        }
        importer->Dispose();
        if (scene != nullptr) scene->Dispose();
    });
    return read;
}

// The cameras CamA and CamB of the scene and a camera switcher (the
// scene's) whose list names them in the other order.
inline FbxCameraSwitcher* MakeSwitcherScene(FbxScene* scene) {
    for (const char* name : {"CamA", "CamB"}) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        (void)node->AttachAttribute(FbxCamera::CreateIn(scene, ""));
    }
    FbxNode* switcherNode = FbxNode::CreateIn(scene, "Camera Switcher");
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::CreateIn(scene, "Camera Switcher");
    (void)switcherNode->AttachAttribute(switcher);
    (void)switcher->AddCameraName("CamB");
    (void)switcher->AddCameraName("CamA");
    scene->ProducerCameras()->ReplaceCameraSwitcher(switcher);
    return switcher;
}

}  // namespace rezida::testing::older
