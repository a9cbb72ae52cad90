// A skinned scene built the way a file reader builds one, then walked the way
// the exported layer walks it. The scene, nodes, mesh, skin, cluster,
// materials, textures, cameras and poses are the real classes.
#include <gtest/gtest.h>

#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry_classes.h"
#include "geometry/mesh/mesh.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/rigging/pose.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/null.h"
#include "shading_test_support.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

// The test classes are bound before the real ones, so that where both bind the same class, such as
// the camera, the later binding of the real class stands. Runs before the manager is made.
void BindReaderClasses() {
    testing::BindNodeTestClasses();
    testing::BindSceneTestClasses();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
}

// What a reader does with one property record of a file: find or make the
// property, take the record's flag letters and its value.
void ReadRecord(FbxObject* object, const char* typeName, const char* name, const char* letters,
                const void* value, std::int32_t kind) {
    const FbxPropertyRef root = object->RootProperty();
    FbxPropertyRef property = root.ChildByName(name);
    // A property the class already declares is used as it is, and the type name from the record is
    // then ignored. Only a property made here is marked as coming from the file.
    if (!property.IsUsable()) {
        property = root.CreateChild(name, FbxValueTypeRegistry::ByName(typeName), "");
        property.ChangeFlag(FbxPropertyFlags::kFromFile, true);
    }
    ASSERT_TRUE(property.IsUsable()) << name;
    // Letters add flags and never clear one. The walk later confirms some of them: "A" makes a
    // property animatable, "A+" animated, and "UH" user defined and hidden.
    const std::uint32_t flags = FbxPropertyRef::FlagsFromLetters(letters);
    if (flags != 0) property.ChangeFlag(flags, true);
    // The value comes as an untyped pointer, so the kind must match what it points to: an FbxVec3
    // for kVector, a double for kNumber. The compiler cannot catch a mismatch.
    ASSERT_TRUE(property.WriteValue(value, kind, false)) << name;
}

// The shift sits in the fourth row, so Translation(0, 10, 0) is read back later as Element(3, 1)
// equal to 10.
FbxAffine4 Translation(double x, double y, double z) {
    FbxAffine4 m;
    m.Element(3, 0) = x;
    m.Element(3, 1) = y;
    m.Element(3, 2) = z;
    return m;
}

// Builds the scene as a reader does, then walks it as the exported layer does.
void BuildAndWalkSkinnedScene(FbxObjectManager* manager) {
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    ASSERT_NE(scene, nullptr);

    // Objects by the type names of the file, made into the scene.
    auto make = [&](const char* type, const char* subtype, const char* name) {
        // The class is found by the pair of type and subtype: "Deformer" gives a skin or a cluster
        // depending on the second name.
        FbxClassInfo* classId = manager->ClassByTypeName(type, subtype);
        // EXPECT and not ASSERT, because the lambda returns a value.
        EXPECT_NE(classId, nullptr) << type << " " << subtype;
        return manager->MakeObject(classId, name, scene, nullptr);
    };
    auto* body = FbxCastToNode(make("Model", "", "Body"));
    auto* hips = FbxCastToNode(make("Model", "", "Hips"));
    auto* spine = FbxCastToNode(make("Model", "", "Spine"));
    auto* shot = FbxCastToNode(make("Model", "", "Shot"));
    auto* mesh = dynamic_cast<FbxMesh*>(make("Geometry", "Mesh", "BodyMesh"));
    auto* hipsNull = dynamic_cast<FbxNull*>(make("NodeAttribute", "Null", "HipsAttr"));
    auto* spineNull = dynamic_cast<FbxNull*>(make("NodeAttribute", "Null", "SpineAttr"));
    auto* lens = dynamic_cast<FbxCamera*>(make("NodeAttribute", "Camera", "Lens"));
    auto* skin = dynamic_cast<FbxSkin*>(make("Deformer", "Skin", "Skin"));
    auto* cluster = dynamic_cast<FbxCluster*>(make("Deformer", "Cluster", "Cluster"));
    FbxObject* material = make("Material", "", "Skin Material");
    FbxObject* texture = make("Texture", "", "Plate");
    auto* pose = dynamic_cast<FbxPose*>(make("Pose", "", "BindPose"));
    // The casts above give null for an object of the wrong class. This one check covers them all
    // and must come before the first use.
    ASSERT_TRUE(body && hips && spine && shot && mesh && hipsNull && spineNull && lens && skin &&
                cluster && material && texture && pose);

    // Property records, as a reader sets them while the store is being made.
    const FbxVec3 lift(0, 10, 0);
    const FbxVec3 offset(1, 2, 3);
    const FbxCharString tag("exported");
    const double focal = 50.0;
    // The connections below give each model its attribute; the file names
    // which of them is the default one.
    const std::int32_t firstAttribute = 0;
    for (FbxNode* node : {body, hips, spine, shot}) {
        // The calls to BeginCreate and EndCreate enclose all records of one object and have to
        // stay paired, also when a record is added in between.
        node->RootProperty().BeginCreate();
        ReadRecord(node, "int", "DefaultAttributeIndex", "", &firstAttribute,
                   FbxValueKind::kInteger);
        if (node == spine) {
            ReadRecord(spine, "Lcl Translation", "Lcl Translation", "A+", &lift,
                       FbxValueKind::kVector);
        } else if (node == body) {
            ReadRecord(body, "Lcl Translation", "Lcl Translation", "A", &offset,
                       FbxValueKind::kVector);
            // The class does not declare "UserTag", so ReadRecord creates it; the translations, by
            // contrast, are found under their existing name.
            ReadRecord(body, "KString", "UserTag", "UH", &tag, FbxValueKind::kKString);
        }
        node->RootProperty().EndCreate();
    }
    lens->RootProperty().BeginCreate();
    ReadRecord(lens, "Number", "FocalLength", "A", &focal, FbxValueKind::kNumber);
    lens->RootProperty().EndCreate();

    // The mesh's arrays, as the geometry records give them.
    ASSERT_TRUE(mesh->AllocateControlPoints(3));
    // The index must stay below the count allocated just above, here 0 to 2.
    mesh->StoreControlPoint(FbxVec4(0, 0, 0, 1), 0);
    mesh->StoreControlPoint(FbxVec4(1, 0, 0, 1), 1);
    mesh->StoreControlPoint(FbxVec4(0, 20, 0, 1), 2);
    mesh->OpenPolygon(-1, -1, -1, false);
    // Corners can be added only between opening and closing the polygon. The three make one
    // triangle from control points 0, 1 and 2.
    for (int corner = 0; corner < 3; ++corner) mesh->AppendPolygonVertex(corner);
    mesh->ClosePolygon();

    // Object connections, then a property connection.
    auto link = [](FbxObject* source, FbxObject* destination) {
        // Connects to the destination's root property, which stands for the object as a whole. The
        // source is the child or part, and the destination is the parent or user.
        EXPECT_TRUE(FbxPropertyRef::RootOf(destination).LinkSourceObject(source))
            << source->NameText() << " -> " << destination->NameText();
    };
    link(body, scene->RootNode());
    link(hips, scene->RootNode());
    link(spine, hips);
    link(shot, scene->RootNode());
    link(mesh, body);
    link(hipsNull, hips);
    link(spineNull, spine);
    link(lens, shot);
    link(material, body);
    link(skin, mesh);
    link(cluster, skin);
    // The spine now has two destinations, its parent node and the cluster. The walk checks that
    // Parent() still gives hips and Link() gives the spine.
    link(spine, cluster);
    // Goes to one property of the camera and not to the camera as a whole, which is how
    // ForegroundTexture() can find it.
    EXPECT_TRUE(lens->Property(FbxCameraProperty::kForegroundTexture).LinkSourceObject(texture));
    // The cluster's records: link mode, indices and weights, both matrices.
    cluster->StoreLinkMode(FbxCluster::kNormalize);
    ASSERT_TRUE(cluster->SetControlPointCount(2));
    // Indices and weights are parallel arrays sized by the call above: control point 1 gets weight
    // 0.25, and control point 2 gets 1.0.
    cluster->ControlPointIndices()[0] = 1;
    cluster->ControlPointIndices()[1] = 2;
    cluster->ControlPointWeights()[0] = 0.25;
    cluster->ControlPointWeights()[1] = 1.0;
    cluster->StoreMeshMatrix(FbxAffine4());
    // The same lift of 10 as the spine's own translation; its parent hips has none, so this is
    // also where the spine stands in the scene.
    cluster->StoreLinkMatrix(Translation(0, 10, 0));
    // The records wrote the properties directly, so each node's transform data is brought up to
    // date once all of them are in.
    for (FbxNode* node : {body, hips, spine, shot}) node->SyncTransformDataFromProperties();

    // The bind pose, added with several bind poses allowed as readers do.
    pose->SetIsBindPose(true);
    // AddNode returns the position of the new entry. The later checks rely on this order, with the
    // spine at 2 and hips at 1.
    EXPECT_EQ(pose->AddNode(body, FbxMatrix44()), 0);
    EXPECT_EQ(pose->AddNode(hips, FbxMatrix44()), 1);
    EXPECT_EQ(pose->AddNode(spine, FbxMatrix44(Translation(0, 10, 0))), 2);
    scene->FixSkeletonInheritTypes(scene->RootNode());

    // The walk of the exported layer.
    ASSERT_EQ(scene->NodeCount(), 5);
    // This order fits both the making of the nodes and a walk of the tree that visits children
    // before the next sibling, so the spine comes before the shot.
    const char* names[] = {"RootNode", "Body", "Hips", "Spine", "Shot"};
    for (int i = 0; i < scene->NodeCount(); ++i) {
        EXPECT_STREQ(scene->NodeAt(i)->NameText(), names[i]);
    }
    EXPECT_EQ(scene->NodeByName(FbxCharString("Spine")), spine);
    EXPECT_EQ(scene->RootNode()->ChildCount(), 3);
    // With true the count goes down the tree and takes in the spine below hips, which makes 4
    // where the direct children are 3.
    EXPECT_EQ(scene->RootNode()->ChildCount(true), 4);
    EXPECT_EQ(spine->Parent(), hips);

    EXPECT_EQ(scene->MaterialCount(), 1);
    ASSERT_EQ(body->MaterialCount(), 1);
    EXPECT_STREQ(body->MaterialAt<FbxObject>(0)->NameText(), "Skin Material");
    EXPECT_EQ(scene->GeometryCount(), 1);

    EXPECT_EQ(body->Mesh<FbxMesh>(), mesh);
    EXPECT_EQ(mesh->ControlPointCount(), 3);
    EXPECT_EQ(mesh->PolygonCount(), 1);
    ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
    // The filter by kSkin and the count checked above make the static cast and the index 0 valid.
    auto* foundSkin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    EXPECT_EQ(foundSkin, skin);
    ASSERT_EQ(foundSkin->ClusterCount(), 1);
    const FbxCluster* bone = foundSkin->ClusterAtConst(0);
    EXPECT_EQ(bone->Link(), spine);
    EXPECT_EQ(bone->LinkMode(), FbxCluster::kNormalize);
    ASSERT_EQ(bone->ControlPointIndexCount(), 2);
    ASSERT_EQ(bone->ControlPointWeightCount(), 2);
    EXPECT_EQ(bone->ControlPointIndices()[1], 2);
    EXPECT_EQ(bone->ControlPointWeights()[0], 0.25);
    FbxAffine4 linkMatrix;
    // The matrix is filled in through the argument and also returned, so the call can be read from
    // directly.
    EXPECT_DOUBLE_EQ(bone->TransformLinkMatrix(linkMatrix).Element(3, 1), 10.0);
    // Shows that the default attribute index 0 from the records picks the attribute that the
    // connections supplied.
    EXPECT_EQ(body->NodeAttribute()->AttributeKind(), FbxAttributeKind::kMesh);
    EXPECT_EQ(hips->NodeAttribute()->AttributeKind(), FbxAttributeKind::kNull);
    EXPECT_EQ(shot->Camera(), lens);
    EXPECT_EQ(shot->NodeAttribute()->AttributeKind(), FbxAttributeKind::kCamera);
    // A node whose attribute is a mesh answers null when asked for its camera.
    EXPECT_EQ(body->Camera(), nullptr);
    EXPECT_EQ(lens->ForegroundTexture(), texture);
    EXPECT_EQ(lens->Property(FbxCameraProperty::kFocalLength).GetDouble(), 50.0);
    EXPECT_TRUE(
        lens->Property(FbxCameraProperty::kFocalLength).TestFlag(FbxPropertyFlags::kAnimatable));

    const FbxPropertyRef userTag = body->RootProperty().ChildByName("UserTag");
    EXPECT_STREQ(userTag.GetString().Text(), "exported");
    EXPECT_TRUE(userTag.TestFlag(FbxPropertyFlags::kUserDefined));
    EXPECT_TRUE(userTag.TestFlag(FbxPropertyFlags::kHidden));
    const FbxPropertyRef spineTranslation = spine->Property(FbxNodeProperty::kLclTranslation);
    EXPECT_TRUE(spineTranslation.TestFlag(FbxPropertyFlags::kAnimated));
    EXPECT_EQ(spineTranslation.GetVec3()[1], 10.0);

    ASSERT_EQ(scene->PoseCount(), 1);
    FbxPose* found = scene->PoseAt(0);
    EXPECT_EQ(found, pose);
    EXPECT_EQ(found->NodeIndex(spine), 2);
    FbxNameRecord byName;
    // The name is given with its type prefix, as a file writes it, and still finds the entry of
    // the node called "Hips".
    byName.SetBothNames("Model::Hips");
    EXPECT_EQ(found->FindByName(byName), 1);
    EXPECT_DOUBLE_EQ(found->MatrixAt(2).Element(3, 1), 10.0);
    FbxResult status;
    // The shot node is not in the pose and the check still passes. The tolerance is 1e-6, and a
    // failure prints the reason from status.
    EXPECT_TRUE(found->ValidateBindPose(scene->RootNode(), 1e-6, &status)) << status.Message();
}

TEST(ReaderShapedSceneTest, BuildsWalksAndDisposesASkinnedScene) {
    BindReaderClasses();
    // Counted after the classes are bound and before the manager exists, so memory held by the
    // bindings does not disturb the comparison at the end.
    const std::size_t before = testing::CountingHooks::LiveBlocks();
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    ASSERT_NE(manager, nullptr);
    // The scene is built in a function of its own because a failed ASSERT returns only from there,
    // and the manager is still disposed of afterwards.
    BuildAndWalkSkinnedScene(manager);
    manager->Dispose();
    EXPECT_EQ(testing::CountingHooks::LiveBlocks(), before);
}

}  // namespace
}  // namespace rezida
