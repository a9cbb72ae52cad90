// Shared pieces of the channel tree tests: owning pointers, and trees built
// from key lists.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "curves/curve_test_support.h"

namespace rezida::testing {

struct ChannelDeleter {
    void operator()(KFCurveChannel* node) const { KFCurveChannel::Destroy(node); }
};
using ChannelPtr = std::unique_ptr<KFCurveChannel, ChannelDeleter>;

inline const KFCurveChannelType* FixedType(KFCurveChannelType::Fixed index) {
    return KFCurveChannelType::FixedType(index);
}

// A node without type; the curve, when given, becomes the node's.
inline KFCurveChannel* Node(const char* name, CurvePtr curve = nullptr, int layerType = 0,
                            int layerId = 0) {
    auto* node = KFCurveChannel::Create(name, nullptr, layerType, layerId);
    if (curve != nullptr) node->SetCurve(curve.release(), false);
    return node;
}

// A leaf holding the constant value.
inline KFCurveChannel* ConstantLeaf(const char* name, float value) {
    CurvePtr curve = NewCurve();
    curve->SetDefaultValue(value);
    return Node(name, std::move(curve));
}

// A node of the layer type with children X, Y, Z (and W for four values),
// each holding one constant value.
inline KFCurveChannel* Components(const char* name, int layerType, const std::vector<float>& values,
                                  int layerId = 0) {
    KFCurveChannel* node = KFCurveChannel::Create(name, nullptr, 0, layerId);
    const char* names[] = {"X", "Y", "Z", "W"};
    int i = 0;
    for (const float value : values) node->AddChild(ConstantLeaf(names[i++], value));
    node->SetLayerType(layerType);
    for (int c = 0; c < node->ChildCount(); ++c) node->Child(c)->SetLayerId(layerId);
    return node;
}

// A rotation node whose X, Y, Z curves hold the given keys (seconds and
// angle triples), all with the same flags.
inline KFCurveChannel* RotationKeys(
    std::initializer_list<std::pair<double, std::initializer_list<float>>> keys,
    std::uint32_t flags, int quaternionMode) {
    KFCurveChannel* node = KFCurveChannel::Create(
        "R", FixedType(KFCurveChannelType::kLclRotationType), KFCurveChannel::kRotation, 0);
    const char* names[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        CurvePtr curve = NewCurve();
        for (const auto& [seconds, angles] : keys) {
            curve->AddKey(Sec(seconds), Record(seconds, angles.begin()[axis], flags));
        }
        node->AddChild(Node(names[axis], std::move(curve)));
    }
    node->SetQuaternionMode(quaternionMode);
    return node;
}

}  // namespace rezida::testing
