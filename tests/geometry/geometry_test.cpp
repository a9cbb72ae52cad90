/*
 * Tests what a geometry owns and how that travels: its pivot, its deformers, and both of them
 * through copying, duplicating and clearing. Most tests build a geometry, hang a two-cluster skin
 * on it and then follow the links from mesh to skin to cluster to bone node. Copies must get
 * deformers of their own but keep pointing at the same bones, so the checks compare identities as
 * well as values. Objects belong to the fixture's manager, whose object list also serves to show
 * what a copy has destroyed.
 */
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "object/properties/property_ref.h"
#include "scene/copying/duplicator.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/materials/surface_material.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

// A pure shift along x, so a single number identifies a matrix throughout the tests: a pivot that
// should be Moved(5.0) can't be mistaken for one left at Moved(2.0).
FbxAffine4 Moved(double x) {
    FbxAffine4 matrix;
    matrix.SetTranslationOnly(FbxVec4(x, 0.0, 0.0, 1.0));
    return matrix;
}

bool SameMatrix(const FbxAffine4& a, const FbxAffine4& b) { return !a.DiffersFrom(b); }

// Walks everything the manager holds, attached or not, so a skin that was replaced but never
// destroyed still counts.
int CountSkins(const FbxObjectManager& manager) {
    int count = 0;
    for (int i = 0; i < manager.CountObjects(); ++i) {
        if (manager.ObjectAt(i)->IsOfClass(FbxSkin::StaticClassId())) ++count;
    }
    return count;
}

class GeometryTest : public testing::RegisteredTypesTest {
protected:
    FbxGeometry* NewGeometry(const char* name = "geometry") {
        FbxGeometry* geometry = FbxGeometry::Create(registered_.Manager(), name);
        EXPECT_NE(geometry, nullptr);
        return geometry;
    }

    FbxBlendShape* NewBlendShape() { return FbxBlendShape::Create(registered_.Manager(), "blend"); }

    // A skin of two clusters, each bound to a node of its own.
    FbxSkin* NewSkin(const char* name) {
        FbxSkin* skin = FbxSkin::Create(registered_.Manager(), name);
        EXPECT_NE(skin, nullptr);
        for (const char* bone : {"hips", "spine"}) {
            FbxCluster* cluster = FbxCluster::Create(registered_.Manager(), bone);
            // The cluster and its bone node share a name but are separate objects; copying a skin
            // clones the first and must leave the second alone.
            cluster->AttachLinkNode(FbxNode::Create(registered_.Manager(), bone));
            EXPECT_TRUE(cluster->AppendControlPoint(1, 0.5));
            // The index, the weight and this shift of 2 are the same for each cluster, so the
            // clone check can compare against fixed values.
            cluster->StoreLinkMatrix(Moved(2.0));
            EXPECT_TRUE(skin->AttachCluster(cluster));
        }
        return skin;
    }

    // The skin's clusters are copies of the other's, bound to the same nodes.
    static void ExpectClonedClusters(const FbxSkin& copy, const FbxSkin& source) {
        // The loop below reads the source by the copy's indices, so unequal counts must end the
        // check here.
        ASSERT_EQ(copy.ClusterCount(), source.ClusterCount());
        for (int i = 0; i < copy.ClusterCount(); ++i) {
            const FbxCluster* cluster = copy.ClusterAtConst(i);
            const FbxCluster* original = source.ClusterAtConst(i);
            EXPECT_NE(cluster, original);
            // A cloned cluster drives the same bone: cloning the node as well would cut the copy
            // off from the skeleton that moves it.
            EXPECT_EQ(cluster->Link(), original->Link());
            EXPECT_EQ(cluster->ControlPointIndexCount(), 1);
            FbxAffine4 link;
            EXPECT_TRUE(SameMatrix(cluster->TransformLinkMatrix(link), Moved(2.0)));
        }
    }
};

TEST_F(GeometryTest, GeometriesAreGeometryBasesWithoutPivot) {
    FbxGeometry* geometry = NewGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->IsOfClass(FbxGeometryBase::StaticClassId()));
    EXPECT_STREQ(geometry->ClassNamePrefix(), "Geometry::");
    EXPECT_EQ(geometry->AttributeKind(), FbxAttributeKind::kUnknown);
    EXPECT_FALSE(geometry->HasPivot());
    // Starts away from the identity, so the check shows that the call writes the identity when
    // there is no pivot and doesn't just leave its argument untouched.
    FbxAffine4 pivot = Moved(3.0);
    geometry->Pivot(pivot);
    EXPECT_TRUE(pivot.IsIdentity(0.0));

    FbxProceduralGeometry* procedural = FbxProceduralGeometry::CreateIn(geometry, "procedural");
    ASSERT_NE(procedural, nullptr);
    EXPECT_TRUE(procedural->IsOfClass(FbxGeometry::StaticClassId()));
    // Derived from the geometry class but with an id of its own; copying between peers depends on
    // that difference.
    EXPECT_NE(procedural->ClassIdOf(), FbxGeometry::StaticClassId());
    EXPECT_EQ(procedural->AttributeKind(), FbxAttributeKind::kUnknown);
    EXPECT_STREQ(procedural->ClassNamePrefix(), "Geometry::");
    // Creation needs a container or a manager, and a null one yields null.
    EXPECT_EQ(FbxGeometry::CreateIn(nullptr, "x"), nullptr);
    EXPECT_EQ(FbxProceduralGeometry::Create(nullptr, "x"), nullptr);
}

TEST_F(GeometryTest, PivotsAreMadeOnFirstStore) {
    FbxGeometry* geometry = NewGeometry();
    geometry->StorePivot(Moved(2.0));
    ASSERT_TRUE(geometry->HasPivot());
    FbxAffine4 pivot;
    geometry->Pivot(pivot);
    EXPECT_TRUE(SameMatrix(pivot, Moved(2.0)));
    geometry->StorePivot(FbxAffine4());
    geometry->Pivot(pivot);
    EXPECT_TRUE(pivot.IsIdentity(0.0));
    // Storing the identity resets the pivot's value but doesn't remove the pivot, so having a
    // pivot doesn't mean that it moves anything.
    EXPECT_TRUE(geometry->HasPivot());
}

// An identity counts as nothing to copy when the target has no pivot. A target that has one always
// takes the source's value and keeps its pivot, even if the source has none.
TEST_F(GeometryTest, CopyingAPivotMakesOneOnlyForAMatrixThatMoves) {
    struct Case {
        const char* what;
        bool sourceHas;
        double sourceShift;
        bool targetHas;
        bool targetHasAfter;
        double shiftAfter;
    };
    const Case cases[] = {
        {"no pivot into none", false, 0.0, false, false, 0.0},
        {"identity into none", true, 0.0, false, false, 0.0},
        {"moving pivot into none", true, 4.0, false, true, 4.0},
        {"no pivot into one", false, 0.0, true, true, 0.0},
        {"moving pivot into one", true, 4.0, true, true, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxGeometry* source = NewGeometry("source");
        FbxGeometry* target = NewGeometry("target");
        if (c.sourceHas) source->StorePivot(Moved(c.sourceShift));
        // The shift of 9 appears in no expected result, so a target that kept its old pivot fails:
        // with no pivot in the source, 9 must become 0.
        if (c.targetHas) target->StorePivot(Moved(9.0));
        target->CopyPivot(*source);
        EXPECT_EQ(target->HasPivot(), c.targetHasAfter);
        FbxAffine4 pivot;
        target->Pivot(pivot);
        EXPECT_TRUE(SameMatrix(pivot, Moved(c.shiftAfter)));
        source->Dispose();
        target->Dispose();
    }
}

TEST_F(GeometryTest, CopiesTakeLayersPointsAndPivotFromTheirOwnClassOnly) {
    FbxGeometry* source = NewGeometry("source");
    // Storing at index 2 of an empty geometry makes it grow to three points, which is the count
    // expected of the copy.
    source->StoreControlPoint(FbxVec4(1, 2, 3, 1), 2);
    source->StorePivot(Moved(5.0));
    ASSERT_EQ(source->AppendLayer(), 0);
    ASSERT_NE(source->Layer(0)->CreateChannelOfKind(C::kNormal, false), nullptr);

    FbxGeometry* target = NewGeometry("target");
    target->CopyFromPeer(*source);
    EXPECT_STREQ(target->NameText(), "source");
    EXPECT_EQ(target->ControlPointCount(), 3);
    EXPECT_EQ(target->ControlPointAt(2).y(), 2.0);
    ASSERT_EQ(target->LayerCount(), 1);
    // The layer's normals are copied and not shared, so editing one geometry's normals leaves the
    // other's as they were.
    EXPECT_NE(target->Layer(0)->NormalChannel(), source->Layer(0)->NormalChannel());
    FbxAffine4 pivot;
    target->Pivot(pivot);
    EXPECT_TRUE(SameMatrix(pivot, Moved(5.0)));

    // A procedural geometry is a geometry of another class.
    FbxProceduralGeometry* other = FbxProceduralGeometry::Create(registered_.Manager(), "other");
    ASSERT_NE(other, nullptr);
    // The classes differ, so the copy is refused as a whole: no points, no pivot, and even the
    // name stays.
    other->CopyFromPeer(*source);
    EXPECT_EQ(other->ControlPointCount(), 0);
    EXPECT_FALSE(other->HasPivot());
    EXPECT_STREQ(other->NameText(), "other");
}

TEST_F(GeometryTest, DuplicatesAreCopiesOfTheSameClassInTheContainer) {
    FbxProceduralGeometry* source = FbxProceduralGeometry::Create(registered_.Manager(), "source");
    ASSERT_NE(source, nullptr);
    source->StoreControlPoint(FbxVec4(1, 1, 1, 1), 0);
    source->StorePivot(Moved(1.0));
    FbxDocument* document = FbxDocument::Create(registered_.Manager(), "document");
    ASSERT_NE(document, nullptr);

    // The copy has the source's own class, not the plain geometry class, and is linked into the
    // document passed as container.
    FbxObject* copy = source->Duplicate(FbxObject::kCloneCopy, document, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* geometry = dynamic_cast<FbxProceduralGeometry*>(copy);
    ASSERT_NE(geometry, nullptr);
    EXPECT_NE(geometry, source);
    EXPECT_STREQ(geometry->NameText(), "source");
    EXPECT_EQ(geometry->ControlPointCount(), 1);
    EXPECT_TRUE(geometry->HasPivot());
    // The flag marks a copy still being made; left set, it would make a finished copy look
    // unfinished.
    EXPECT_FALSE(geometry->TestObjectFlag(FbxGeometry::kFlagCloneInProgress));
    EXPECT_TRUE(FbxPropertyRef::RootOf(document).HasSourceObject(geometry));

    // 7 is no known kind of clone, and the answer is null instead of some default kind.
    EXPECT_EQ(source->Duplicate(7, nullptr, nullptr), nullptr);
    FbxObject* reference = source->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    // A reference clone remembers the object it was made from.
    EXPECT_EQ(reference->ReferencedObject(), source);
}

TEST_F(GeometryTest, DeformersAreCountedAndFetchedByKind) {
    FbxGeometry* geometry = NewGeometry();
    FbxSkin* skin = NewSkin("skin");
    FbxBlendShape* blendShape = NewBlendShape();
    ASSERT_NE(blendShape, nullptr);
    // A null deformer gives -1, while a successful attach returns the deformer's index among all
    // kinds.
    EXPECT_EQ(geometry->AttachDeformer(nullptr), -1);
    EXPECT_EQ(geometry->AttachDeformer(skin), 0);
    EXPECT_EQ(geometry->AttachDeformer(blendShape), 1);
    EXPECT_EQ(skin->Geometry(), geometry);

    // Kind 0 stands for every kind, so it gives the same count as asking for all.
    EXPECT_EQ(geometry->DeformerCount(0), 2);
    EXPECT_EQ(geometry->DeformerCountAll(), 2);
    EXPECT_EQ(geometry->DeformerCount(FbxDeformer::kSkin), 1);
    EXPECT_EQ(geometry->DeformerCount(FbxDeformer::kBlendShape), 1);
    EXPECT_EQ(geometry->DeformerCount(FbxDeformer::kVertexCache), 0);
    // Starts with an unrelated error, so success below proves that the call resets the status.
    FbxResult status(FbxResult::kInvalidFile);
    // With a kind given, the index counts only deformers of that kind. The blend shape is 0 here
    // but 1 in the list of all kinds.
    EXPECT_EQ(geometry->Deformer(0, FbxDeformer::kBlendShape, &status), blendShape);
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
    EXPECT_EQ(geometry->Deformer(0, FbxDeformer::kSkin), skin);
    EXPECT_EQ(geometry->Deformer(1, 0), blendShape);
    // Looking up by kind reports a miss as an unknown error with a message, while looking up in
    // the whole list reports an index out of range. Callers that test the code must know which one
    // they called.
    EXPECT_EQ(geometry->Deformer(1, FbxDeformer::kBlendShape, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_STREQ(status.Message(), "Cannot retrieve deformer");
    EXPECT_EQ(geometry->Deformer(-1, FbxDeformer::kSkin, &status), nullptr);
    EXPECT_EQ(geometry->DeformerAt(2, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);

    EXPECT_EQ(geometry->DetachDeformer(2, &status), nullptr);
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    EXPECT_EQ(geometry->DeformerCount(0), 2);
    EXPECT_EQ(geometry->AttachDeformer(FbxDeformer::Create(registered_.Manager(), "third")), 2);
    // Takes out index 1 of the three; the skin and the plain deformer close up around the gap, so
    // the skin is still at 0.
    geometry->DetachBlendShapes();
    EXPECT_EQ(geometry->DeformerCount(0), 2);
    EXPECT_EQ(geometry->DeformerCount(FbxDeformer::kBlendShape), 0);
    EXPECT_EQ(geometry->DetachDeformer(0, &status), skin);
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
    EXPECT_EQ(skin->Geometry(), nullptr);
    // Detaching only breaks the link: the skin is handed back alive and with both clusters.
    EXPECT_EQ(skin->ClusterCount(), 2);
}

TEST_F(GeometryTest, CopiesCloneTheDeformersAndKeepSharedOnesAlive) {
    FbxGeometry* source = NewGeometry("source");
    FbxSkin* skin = NewSkin("skin");
    ASSERT_EQ(source->AttachDeformer(skin), 0);

    FbxGeometry* target = NewGeometry("target");
    FbxGeometry* neighbour = NewGeometry("neighbour");
    // Used by both the target and its neighbour, whereas the skin made next hangs on the target
    // alone. That is what decides which of the two outlives the copy.
    FbxDeformer* shared = FbxDeformer::Create(registered_.Manager(), "shared");
    FbxSkin* own = NewSkin("own");
    ASSERT_EQ(target->AttachDeformer(shared), 0);
    ASSERT_EQ(target->AttachDeformer(own), 1);
    ASSERT_EQ(neighbour->AttachDeformer(shared), 0);

    EXPECT_EQ(CountSkins(*registered_.Manager()), 2);
    // Copying replaces the target's deformers instead of adding to them: two go out and the clone
    // of the source's one skin comes in.
    target->CopyFromPeer(*source);
    ASSERT_EQ(target->DeformerCount(0), 1);
    auto* copy = dynamic_cast<FbxSkin*>(target->DeformerAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, skin);
    ExpectClonedClusters(*copy, *skin);
    // A deformer another geometry uses survives; the target's own goes.
    EXPECT_EQ(neighbour->DeformerAt(0), shared);
    // Reading the class id shows that the shared deformer is still a live object.
    EXPECT_EQ(shared->ClassIdOf(), FbxDeformer::StaticClassId());
    // Again two, but not the same two: the target's own skin is gone and the clone has been added.
    // Three would mean that the old skin was left behind.
    EXPECT_EQ(CountSkins(*registered_.Manager()), 2);
    EXPECT_EQ(source->DeformerAt(0), skin);
}

TEST_F(GeometryTest, DuplicatesCloneTheDeformersIntoTheCopySet) {
    FbxMesh* source = FbxMesh::Create(registered_.Manager(), "mesh");
    ASSERT_NE(source, nullptr);
    FbxSkin* skin = NewSkin("skin");
    ASSERT_EQ(source->AttachDeformer(skin), 0);
    FbxDocument* document = FbxDocument::Create(registered_.Manager(), "document");
    FbxDuplicateSet set;

    // The set records each source with its copy, which lets later steps find the clone that
    // belongs to a given original.
    auto* copy =
        dynamic_cast<FbxMesh*>(source->Duplicate(FbxObject::kCloneCopy, document, &set));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->DeformerCount(FbxDeformer::kSkin), 1);
    auto* clone = static_cast<FbxSkin*>(copy->Deformer(0, FbxDeformer::kSkin));
    EXPECT_NE(clone, skin);
    EXPECT_EQ(set.CopyOf(skin), clone);
    ExpectClonedClusters(*clone, *skin);
    // Clusters are recorded as well as the skin, and in the same order, so cluster 1 maps to
    // cluster 1.
    EXPECT_EQ(set.CopyOf(skin->Cluster(1)), clone->Cluster(1));
    // The clone joins the document the mesh was copied into, although the original skin was made
    // in the manager alone.
    EXPECT_EQ(clone->OwningDocument(), document);
    EXPECT_EQ(source->DeformerCount(0), 1);
}

TEST_F(GeometryTest, CopyingANodeWithItsMeshConnectsTheClonedSkinOnce) {
    FbxScene* scene = FbxScene::Create(registered_.Manager(), "scene");
    ASSERT_NE(scene, nullptr);
    FbxNode* node = FbxNode::CreateIn(scene, "body");
    FbxMesh* mesh = FbxMesh::CreateIn(scene, "mesh");
    ASSERT_NE(node->AttachAttribute(mesh), mesh);
    FbxSkin* skin = NewSkin("skin");
    ASSERT_EQ(mesh->AttachDeformer(skin), 0);

    FbxDuplicator duplicator;
    // The mesh is reached only through the node. Both copying the mesh and rebuilding the
    // connections between copies could attach the skin, so the count below must be 1 and not 2.
    auto* copy = FbxCastToNode(duplicator.Duplicate(node, scene));
    ASSERT_NE(copy, nullptr);
    auto* copiedMesh = dynamic_cast<FbxMesh*>(copy->NodeAttribute());
    ASSERT_NE(copiedMesh, nullptr);
    ASSERT_NE(copiedMesh, mesh);
    EXPECT_EQ(copiedMesh->DeformerCount(0), 1);
    auto* clone = static_cast<FbxSkin*>(copiedMesh->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, skin);
    EXPECT_EQ(clone->ClusterCount(), 2);
}

// Runs the whole life of a skinned mesh again and again while allocations fail. Steps may fail, so
// most results are ignored; what must hold is that nothing crashes and no half-built state
// remains.
TEST_F(GeometryTest, SkinnedMeshesSurviveEveryFailedAllocation) {
    FbxObjectManager* manager = registered_.Manager();
    testing::ForEachFailedAllocation([this, manager] {
        FbxNode* node = FbxNode::Create(manager, "node");
        FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        // Creation may give null here, and the rest of the body uses all four objects without
        // asking again.
        if (node == nullptr || mesh == nullptr || skin == nullptr || cluster == nullptr) return;
        (void)mesh->AllocateControlPoints(4);
        // Two triangles over four points that share the edge between points 1 and 2, so the
        // adjacency tables have an edge with two polygons to record.
        for (const auto& corners : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 3}}) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int c : corners) mesh->AppendPolygonVertex(c);
        }
        // Built whole, or not at all.
        if (!mesh->BuildEdges()) {
            EXPECT_EQ(mesh->EdgeCount(), 0);
        }
        FbxMesh::Adjacency edgePolygons;
        FbxMesh::Adjacency polygonEdges;
        (void)mesh->EdgePolygonAdjacency(edgePolygons, polygonEdges);
        mesh->PrepareNormals(6, FbxLayerChannel::kByPolygonVertex);
        (void)mesh->CreateUVChannel("map", FbxLayerChannel::kDiffuseTexture);
        (void)mesh->AppendMaterial(FbxSurfaceMaterial::Create(manager, "m"), 1, nullptr, true);
        node->AttachAttribute(mesh);
        // Closes a circle when each link succeeds: node, mesh, skin, cluster and back to the node.
        // The disposal at the end has to come out of it.
        cluster->AttachLinkNode(node);
        (void)cluster->AppendControlPoint(1, 0.5);
        (void)skin->AttachCluster(cluster);
        (void)mesh->AttachDeformer(skin);
        FbxDynArray<FbxVec4> normals;
        (void)mesh->AllPolygonVertexNormals(normals);
        FbxDuplicateSet set;
        (void)mesh->Duplicate(FbxObject::kCloneCopy, nullptr, &set);
        FbxMesh* copy = FbxMesh::Create(manager, "copy");
        // The peer copy takes another route to the deformers than the duplicate above, without a
        // set to record them.
        if (copy != nullptr) copy->CopyFromPeer(*mesh);
        node->Dispose(true);
        (void)this;
    });
}

TEST_F(GeometryTest, ClearingASceneWhoseMeshHangsUnderItsBonesEnds) {
    // hips -> body -> mesh -> skin -> cluster -> hips: the members of a
    // cleared scene go with their sources, around this cycle once.
    FbxScene* scene = FbxScene::Create(registered_.Manager(), "scene");
    FbxNode* hips = FbxNode::CreateIn(scene, "hips");
    FbxNode* body = FbxNode::CreateIn(scene, "body");
    FbxMesh* mesh = FbxMesh::CreateIn(scene, "mesh");
    FbxSkin* skin = FbxSkin::CreateIn(scene, "skin");
    FbxCluster* cluster = FbxCluster::CreateIn(scene, "cluster");
    ASSERT_TRUE(hips && body && mesh && skin && cluster);
    ASSERT_TRUE(scene->RootNode()->RootProperty().LinkSourceObject(hips));
    ASSERT_TRUE(hips->RootProperty().LinkSourceObject(body));
    body->AttachAttribute(mesh);
    ASSERT_EQ(mesh->AttachDeformer(skin), 0);
    ASSERT_TRUE(skin->AttachCluster(cluster));
    cluster->AttachLinkNode(hips);
    // Each member is the source of another one, so following sources without noting what is
    // already going would never end.
    EXPECT_TRUE(scene->DropAllMembers());
    // The scene's root node remains; hips and body are gone.
    EXPECT_EQ(scene->NodeCount(), 1);
    // The manager may make objects of its own meanwhile (its default
    // evaluator): look for the members by name.
    const FbxObjectManager& manager = *registered_.Manager();
    for (int i = 0; i < manager.CountObjects(); ++i) {
        for (const char* member : {"hips", "body", "mesh", "skin", "cluster"}) {
            EXPECT_STRNE(manager.ObjectAt(i)->NameText(), member);
        }
    }
}

TEST_F(GeometryTest, AGeometryInADocumentStaysThereUntilDetached) {
    FbxGeometry* geometry = NewGeometry();
    FbxDocument* first = FbxDocument::Create(registered_.Manager(), "first");
    FbxDocument* second = FbxDocument::Create(registered_.Manager(), "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    geometry->AttachToDocument(first);
    EXPECT_EQ(geometry->OwningDocument(), first);
    // A second document doesn't take the geometry over. It has to be detached with null first, so
    // moving one between documents takes two calls.
    geometry->AttachToDocument(second);
    EXPECT_EQ(geometry->OwningDocument(), first);
    geometry->AttachToDocument(nullptr);
    EXPECT_EQ(geometry->OwningDocument(), nullptr);
}

}  // namespace
}  // namespace rezida
