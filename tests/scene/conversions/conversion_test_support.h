// Shared pieces of the scene conversion tests: a fixture whose manager also
// knows cameras, the node's vector properties as points, and a skinned mesh.
#pragma once

#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "nodes/node_test_support.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera.h"

namespace rezida::testing {

// x, y and z of a vector property, w 0.
inline FbxVec4 Triple(const FbxNode& node, FbxNodeProperty which) {
    const FbxVec3 v = node.Property(which).GetVec3();
    return FbxVec4(v.x(), v.y(), v.z(), 0.0);
}

class ConversionTest : public NodeTest {
protected:
    // The conversions change cameras: the manager is made again with the
    // camera class bound, which the other scene tests leave out.
    void SetUp() override {
        NodeTest::SetUp();
        manager->Dispose();
        FbxClassTable::Bind(FbxClassSlot::Camera, &FbxAllocateObject<FbxCamera>);
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
        // root > A > B > C, with one stack of one layer.
        scene = MakeSceneWithEvaluator("scene");
        a = MakeNode("A", scene);
        b = MakeNode("B", scene);
        c = MakeNode("C", scene);
        ASSERT_TRUE(scene->RootNode()->AppendChild(a));
        ASSERT_TRUE(a->AppendChild(b));
        ASSERT_TRUE(b->AppendChild(c));
        auto* stack = Make<FbxAnimStack>("stack", scene);
        layer = Make<FbxAnimLayer>("layer", stack);
    }

    // A curve of the property's curve node in the layer, on the named
    // channel (null: the first), keyed at times 0 and 100.
    FbxAnimCurve* Keyed(const FbxPropertyRef& property, const char* channel, float first,
                        float second) {
        FbxAnimCurve* curve = property.AnimCurveFor(layer, property.NameText(), channel, true);
        if (curve == nullptr) return nullptr;
        curve->SetKeyValue(curve->InsertKey(FbxTimeValue(0)), first);
        curve->SetKeyValue(curve->InsertKey(FbxTimeValue(100)), second);
        return curve;
    }

    // A mesh on the node, skinned by one cluster whose three matrices are
    // the given one.
    FbxCluster* SkinnedMesh(FbxNode* node, const FbxAffine4& matrix) {
        auto* mesh = FbxMesh::Create(manager, "mesh");
        auto* skin = FbxSkin::Create(manager, "skin");
        auto* cluster = FbxCluster::Create(manager, "cluster");
        node->AttachAttribute(mesh);
        if (mesh->AttachDeformer(skin) < 0 || !skin->AttachCluster(cluster)) return nullptr;
        cluster->StoreMeshMatrix(matrix);
        cluster->StoreLinkMatrix(matrix);
        cluster->StoreAssociateMatrix(matrix);
        return cluster;
    }

    FbxScene* scene = nullptr;
    FbxNode* a = nullptr;
    FbxNode* b = nullptr;
    FbxNode* c = nullptr;
    FbxAnimLayer* layer = nullptr;
};

}  // namespace rezida::testing
