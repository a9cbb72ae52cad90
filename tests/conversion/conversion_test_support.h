// Shared pieces of the scene and mesh triangulation tests: the classes of
// every library below the conversion bound, a manager per test, and meshes
// built in memory from control points and polygons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/animation_classes.h"
#include "conversion/conversion_binding.h"
#include "conversion/geometry_conversion.h"
#include "geometry/geometry_classes.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

using Polygons = std::vector<std::vector<int>>;

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxSceneClasses::Bind();
        FbxShadingClasses::Bind();
        FbxGeometryClasses::Bind();
        FbxAnimationClasses::Bind();
        FbxConversionBinding::Install();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    // A mesh of the points (w 0) and polygons, made in the container when
    // one is given.
    FbxMesh* MakeMesh(const std::vector<FbxVec4>& points, const Polygons& polygons,
                      FbxObject* container = nullptr, const char* name = "mesh") {
        FbxMesh* mesh = container != nullptr ? FbxMesh::CreateIn(container, name)
                                             : FbxMesh::Create(manager, name);
        EXPECT_NE(mesh, nullptr);
        if (mesh == nullptr) return nullptr;
        EXPECT_TRUE(mesh->AllocateControlPoints(static_cast<int>(points.size())));
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            mesh->StoreControlPoint(points[i], i);
        }
        for (const auto& polygon : polygons) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (const int corner : polygon) mesh->AppendPolygonVertex(corner);
            mesh->ClosePolygon();
        }
        return mesh;
    }

    // The unit cube's eight corners and six outward quads, with edges.
    FbxMesh* MakeCube(FbxObject* container = nullptr) {
        const std::vector<FbxVec4> points = {
            {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0},
            {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 1, 1, 0},
        };
        const Polygons quads = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        FbxMesh* mesh = MakeMesh(points, quads, container, "cube");
        if (mesh != nullptr) {
            EXPECT_TRUE(mesh->BuildEdges());
        }
        return mesh;
    }

    // The corners of the mesh's polygons, polygon by polygon.
    static Polygons CornersOf(const FbxMesh& mesh) {
        Polygons out;
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            std::vector<int> corners;
            for (int k = 0; k < mesh.PolygonSize(p); ++k)
                corners.push_back(mesh.PolygonVertex(p, k));
            out.push_back(corners);
        }
        return out;
    }

    // Layer 0's channel of the kind, made with the mapping and reference
    // mode when missing.
    template <typename Channel>
    static Channel* AddChannel(FbxMesh& mesh, int kind, std::int32_t mapping,
                               std::int32_t reference, bool uv = false) {
        if (mesh.LayerCount() == 0) {
            EXPECT_EQ(mesh.AppendLayer(), 0);
        }
        FbxGeometryLayer* layer = mesh.Layer(0);
        auto* channel = static_cast<Channel*>(layer->CreateChannelOfKind(kind, uv));
        EXPECT_NE(channel, nullptr);
        if (channel != nullptr) {
            channel->SetMapping(mapping);
            channel->SetReference(reference);
        }
        return channel;
    }

    // The values of an int array, in order.
    static std::vector<int> IntValues(FbxChannelArray& array) {
        std::vector<int> values;
        for (int i = 0; i < array.Count(); ++i) {
            std::int32_t value = 0;
            EXPECT_TRUE(array.ValueAt(i, &value, FbxValueKind::kInteger));
            values.push_back(value);
        }
        return values;
    }

    FbxObjectManager* manager = nullptr;
};

// The same with a scene to put nodes and meshes in.
class ConversionSceneTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
    }

    FbxScene* scene = nullptr;
};

}  // namespace rezida::testing
