// Shared pieces of the exported layer's tests: a handle whose scene a test
// builds in memory through the real classes (in place of a file), and the
// parts of such a scene: CGFX materials with file textures, meshes with
// normals and UVs on nodes, skins.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/library_binding.h"
#include "api/model.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "platform/task_allocator.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"

namespace rezida::testing {

// Lets a test put a scene together in memory, have the model tables built from it and compare the
// records that come out. SetUp() makes the handle, its object manager and an empty scene; the
// helpers add materials, textures, nodes, meshes and skins to that one scene. A test calls them
// first, then Build(), and then reads the tables through MeshRecord() and Vertex(). TearDown()
// gives the handle back. The slot names here are property paths, with "|" between the compound and
// its child.
constexpr const char* kTextureSlots[] = {"Maya|DiffuseTexture", "Maya|NormalTexture",
                                         "Maya|SpecularTexture", "Maya|FalloffTexture",
                                         "Maya|ReflectionMapTexture"};

using Polygons = std::vector<std::vector<int>>;

class HandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxBindAllLibraries();
        // The handle is raw memory from the task allocator, not the result of new, because
        // TearDown() hands it to rezidaReleaseModel.
        handle = static_cast<RezidaModel*>(platform::TaskAllocate(sizeof(RezidaModel)));
        ASSERT_NE(handle, nullptr);
        // No constructor runs on this memory, so zeroing it gives the members not set below a
        // known start. The cast to void* keeps compilers from warning about memset on a class
        // type.
        std::memset(static_cast<void*>(handle), 0, sizeof(RezidaModel));
        handle->manager = FbxObjectManager::MakeManager();
        ASSERT_NE(handle->manager, nullptr);
        manager = handle->manager;
        scene = FbxScene::Create(manager, "originalScene");
        ASSERT_NE(scene, nullptr);
        handle->scene = scene;
    }
    void TearDown() override { rezidaReleaseModel(handle); }

    // A Phong material with the slots of the "Maya" compound and a CGFX
    // implementation (another language on request) whose root table binds
    // the given slots; textures are connected with Texture().
    FbxSurfacePhong* MakeMaterial(const char* name, const std::vector<const char*>& bound = {},
                                  const char* language = "CGFX", bool rootTable = true) {
        FbxSurfacePhong* material = FbxSurfacePhong::Create(manager, name);
        EXPECT_NE(material, nullptr);
        bool created = false;
        const FbxPropertyRef maya = FbxDeclareProperty(material, "Compound", "Maya", created);
        // The children are declared under the compound, so their names go without its prefix: slot
        // + 5 skips the five characters of "Maya|" and leaves "DiffuseTexture" of the first slot.
        for (const char* slot : kTextureSlots) {
            (void)FbxDeclareChildProperty(maya, "Vector", slot + 5, created);
        }
        // A null language gives a material that has the slots but no implementation; bound and
        // rootTable then have no effect.
        if (language == nullptr) return material;
        FbxImplementation* implementation = FbxImplementation::Create(manager, "implementation");
        (void)implementation->ShaderLanguageProperty().SetString(language);
        (void)implementation->RootBindingNameProperty().SetString(rootTable ? "root" : "none");
        // The table is called "root" in either case. With rootTable false the implementation names
        // "none" as its root, so the name matches no table although one is there.
        FbxBindingTable* root = implementation->AddBindingTable("root", "shader");
        // An entry has two ends: the full slot path, such as "Maya|DiffuseTexture", as a property,
        // and "parameter" as a semantic. The destination is the same for each entry, so only the
        // source tells entries apart.
        for (const char* source : bound) {
            FbxBindingEntry* entry = root->AddNewEntry();
            entry->SetSource(source);
            entry->SetEntryKind(FbxBindingEntryKind::kProperty, true);
            entry->SetDestination("parameter");
            entry->SetEntryKind(FbxBindingEntryKind::kSemantic, false);
        }
        EXPECT_TRUE(material->ConnectToDestination(implementation));
        return material;
    }

    // The slot is the full path with "Maya|", unlike the child names declared in MakeMaterial(),
    // and the material must already have that property. The file name doubles as the object's
    // name.
    FbxFileTexture* Texture(FbxObject* material, const char* slot, const char* file) {
        FbxFileTexture* texture = FbxFileTexture::Create(manager, file);
        EXPECT_TRUE(texture->StoreFileName(file));
        EXPECT_TRUE(material->PropertyByPath(slot).LinkSourceObject(texture));
        return texture;
    }

    // A node of the scene under its root node, with the attribute and the
    // materials.
    FbxNode* AddNode(const char* name, FbxNodeAttribute* attribute,
                     const std::vector<FbxObject*>& materials = {}) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_NE(node, nullptr);
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        // A null attribute leaves a bare node, which is enough for a bone passed to AddSkin().
        if (attribute != nullptr) {
            EXPECT_TRUE(node->AddAttribute(attribute));
        }
        for (FbxObject* material : materials) node->AddMaterial(material);
        return node;
    }

    // A mesh of the scene from points (w 0) and polygons.
    FbxMesh* MakeMesh(const std::vector<FbxVec4>& points, const Polygons& polygons,
                      const char* name = "mesh") {
        FbxMesh* mesh = FbxMesh::CreateIn(scene, name);
        EXPECT_NE(mesh, nullptr);
        // The points are stored by index, so room for all of them has to be made first.
        EXPECT_TRUE(mesh->AllocateControlPoints(static_cast<int>(points.size())));
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            mesh->StoreControlPoint(points[i], i);
        }
        // Corners are indices into points and are passed on unchecked. {{0, 1, 2}, {0, 2, 3}}
        // makes two triangles that share points 0 and 2.
        for (const auto& polygon : polygons) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (const int corner : polygon) mesh->AppendPolygonVertex(corner);
        }
        return mesh;
    }

    // A layer's channel of the kind, made with its modes.
    template <typename Channel>
    static Channel* AddChannel(FbxMesh& mesh, int layer, int kind, std::int32_t mapping,
                               std::int32_t reference, bool uv = false) {
        // Missing layers are appended up to the one asked for: layer 2 on a mesh without layers
        // makes 0, 1 and 2.
        while (mesh.LayerCount() <= layer) {
            EXPECT_GE(mesh.AppendLayer(), 0);
        }
        // The cast is unchecked, so Channel has to be the class that belongs to kind and uv.
        // MakeCube() shows a pair: kDiffuseTexture with uv true is an FbxUVChannel.
        auto* channel = static_cast<Channel*>(mesh.Layer(layer)->CreateChannelOfKind(kind, uv));
        EXPECT_NE(channel, nullptr);
        channel->SetMapping(mapping);
        channel->SetReference(reference);
        return channel;
    }

    // The kind passed along must match the vector whose data is handed over; AppendVec2() does the
    // same for pairs.
    static void AppendVec4(FbxChannelArray& array, const FbxVec4& value) {
        array.Append(value.Data(), FbxValueKind::kVector4);
    }
    static void AppendVec2(FbxChannelArray& array, const FbxVec2& value) {
        array.Append(value.Data(), FbxValueKind::kVector2);
    }

    // The unit cube: eight corners, six outward quads, and by control point
    // one normal (w 1) and one UV per corner.
    FbxMesh* MakeCube(const char* name = "cube") {
        std::vector<FbxVec4> points;
        // The bits of i are the coordinates, x lowest: corner 5 is binary 101 and lies at (1, 0,
        // 1).
        for (int i = 0; i < 8; ++i) points.push_back(FbxVec4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 0));
        // Corners run counterclockwise seen from outside. In {0, 2, 3, 1} the edges 0 to 2 and 2
        // to 3 are (0, 1, 0) and (1, 0, 0); their cross product (0, 0, -1) points out of the z = 0
        // face.
        FbxMesh* mesh = MakeMesh(points,
                                 {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}},
                                 name);
        auto* normals = AddChannel<FbxNormalChannel>(*mesh, 0, FbxLayerChannel::kNormal,
                                                     FbxLayerChannel::kByControlPoint,
                                                     FbxLayerChannel::kDirect);
        auto* uvs = AddChannel<FbxUVChannel>(*mesh, 0, FbxLayerChannel::kDiffuseTexture,
                                            FbxLayerChannel::kByControlPoint,
                                            FbxLayerChannel::kDirect, true);
        // Both channels are direct by control point, so values must be appended in the order of
        // the points. Normals point from the centre and are not of unit length: corner 5 gets
        // (0.5, -0.5, 0.5) and the UV (0.5, 1.0).
        for (int i = 0; i < 8; ++i) {
            const FbxVec4& p = points[i];
            AppendVec4(normals->DirectArray(), FbxVec4(p[0] - 0.5, p[1] - 0.5, p[2] - 0.5, 1.0));
            AppendVec2(uvs->DirectArray(), FbxVec2(0.1 * i, 0.2 * i));
        }
        return mesh;
    }

    // A skin on the mesh with one cluster per bone node, each normalizing.
    FbxSkin* AddSkin(FbxMesh& mesh, const std::vector<FbxNode*>& bones,
                     std::vector<FbxCluster*>* clusters = nullptr) {
        FbxSkin* skin = FbxSkin::CreateIn(scene, "skin");
        EXPECT_GE(mesh.AttachDeformer(skin), 0);
        for (FbxNode* bone : bones) {
            FbxCluster* cluster = FbxCluster::CreateIn(scene, "cluster");
            cluster->StoreLinkMode(FbxCluster::kNormalize);
            // A null entry in bones makes a cluster with no link node, for tests of that case.
            if (bone != nullptr) cluster->AttachLinkNode(bone);
            EXPECT_TRUE(skin->AttachCluster(cluster));
            // Clusters are appended in the order of bones. They have no points or weights yet; a
            // test adds those through these pointers.
            if (clusters != nullptr) clusters->push_back(cluster);
        }
        return skin;
    }

    // Call this once the scene is complete, since the records read below come from the handle's
    // tables.
    std::int32_t Build() { return rezidaBuildModelTables(handle); }

    // The index is not checked, and the reference points into the handle's own array, so it ends
    // with the handle.
    const RezidaMesh& MeshRecord(int index) const {
        return rezidaArrayData<RezidaMesh>(handle->meshes)[index];
    }
    const RezidaVertex& Vertex(const RezidaMesh& mesh, int index) const {
        return rezidaArrayData<RezidaVertex>(mesh.vertices)[index];
    }

    // The manager and scene below repeat the handle's own pointers for short access; they are not
    // released separately.
    RezidaModel* handle = nullptr;
    FbxObjectManager* manager = nullptr;
    FbxScene* scene = nullptr;
};

}  // namespace rezida::testing
