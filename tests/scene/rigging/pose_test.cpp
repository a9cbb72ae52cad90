/*
 * Checks poses, which are lists of nodes with a matrix and a local flag each, mirrored by the
 * nodes connected to the pose's nodes property. The fixture gives every test a scene, and BuildRig
 * adds a bone chain and a skinned mesh whose clusters state where mesh and bone were bound. The
 * first tests add, find, copy and remove entries. A middle group runs the bind pose check, which
 * holds a pose against that hierarchy and those cluster matrices. The last ones dispose of a held
 * node and let the manager make bind poses from the clusters.
 */
#include "scene/rigging/pose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "nodes/node_test_support.h"
#include "object/messages/notification_list.h"
#include "scene/documents/scene.h"

namespace rezida {
namespace {

// The translation goes into the fourth row of a default matrix, elements (3, 0) to (3, 2), which
// is why the tests read an entry's x back as Element(3, 0).
FbxMatrix44 Translation(double x, double y, double z) {
    FbxMatrix44 m;
    m.SetElement(3, 0, x);
    m.SetElement(3, 1, y);
    m.SetElement(3, 2, z);
    return m;
}

FbxAffine4 AffineTranslation(double x, double y, double z) {
    return FbxAffine4(Translation(x, y, z));
}

// Keeps order and repeats, so comparing with a list of names also shows that a node was reported
// once and in which place.
std::vector<std::string> Names(const FbxDynArray<FbxNode*>& nodes) {
    std::vector<std::string> names;
    for (const FbxNode* node : nodes) names.emplace_back(node->NameText());
    return names;
}

class PoseTest : public testing::NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
    }

    FbxNode* Child(FbxNode* parent, const char* name) {
        FbxNode* node = MakeNode(name, scene);
        parent->AppendChild(node);
        return node;
    }
    FbxPose* MakePose(const char* name, bool bind) {
        FbxPose* pose = FbxPose::CreateIn(scene, name);
        pose->SetIsBindPose(bind);
        return pose;
    }

    // root - hips - spine - bone, and a skinned mesh below the root whose
    // clusters all link to the bone.
    void BuildRig(int clusters) {
        root = scene->RootNode();
        hips = Child(root, "hips");
        spine = Child(hips, "spine");
        bone = Child(spine, "bone");
        mesh = Child(root, "mesh");
        geometry = Make<FbxMesh>("geometry", scene);
        mesh->AttachAttribute(geometry);
        skin = Make<FbxSkin>("skin", scene);
        // A fatal failure in a helper ends only the helper, not the test that called it. With
        // clusters at 0 the skin is attached but links to no bone.
        ASSERT_EQ(geometry->AttachDeformer(skin), 0);
        for (int i = 0; i < clusters; ++i) {
            auto* cluster = Make<FbxCluster>("cluster", scene);
            ASSERT_TRUE(skin->AttachCluster(cluster));
            cluster->AttachLinkNode(bone);
            // Each cluster puts the mesh at the origin and the bone at 5 in y, the numbers that
            // the matrix checks below build on.
            cluster->StoreMeshMatrix(AffineTranslation(0, 0, 0));
            cluster->StoreLinkMatrix(AffineTranslation(0, 5, 0));
        }
    }

    FbxScene* scene = nullptr;
    FbxNode* root = nullptr;
    FbxNode* hips = nullptr;
    FbxNode* spine = nullptr;
    FbxNode* bone = nullptr;
    FbxNode* mesh = nullptr;
    FbxMesh* geometry = nullptr;
    FbxSkin* skin = nullptr;
};

TEST_F(PoseTest, EntriesKeepNodeMatricesInOrder) {
    FbxPose* pose = MakePose("rest", false);
    EXPECT_STREQ(pose->SubTypeName(), "RestPose");
    EXPECT_EQ(pose->SetIsBindPose(true), 'b');
    EXPECT_STREQ(pose->SubTypeName(), "BindPose");
    pose->SetIsBindPose(false);

    FbxNode* a = MakeNode("a", scene);
    FbxNode* b = MakeNode("b", scene);
    FbxNode* c = MakeNode("c", scene);
    // A null node is refused with -1 and takes no slot: the next node still gets index 0.
    EXPECT_EQ(pose->AddNode(nullptr, FbxMatrix44()), -1);
    EXPECT_EQ(pose->AddNode(a, Translation(1, 0, 0), true), 0);
    EXPECT_EQ(pose->AddNode(b, Translation(2, 0, 0)), 1);
    EXPECT_EQ(pose->AddNode(c, Translation(3, 0, 0)), 2);
    // A node already held keeps its entry as it was.
    EXPECT_EQ(pose->AddNode(a, Translation(9, 0, 0), false), 0);
    // Adding a again returned index 0 but changed neither the matrix, still 1 and not 9, nor the
    // local flag, still true.
    EXPECT_DOUBLE_EQ(pose->MatrixAt(0).Element(3, 0), 1.0);
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_FALSE(pose->IsLocalMatrix(1));
    EXPECT_FALSE(pose->IsLocalMatrix(7));
    // Indexes out of range get a neutral answer: a default matrix, a null node or entry, a false
    // flag.
    EXPECT_EQ(pose->MatrixAt(-1).Compare(FbxMatrix44(), 0.0), 0);
    EXPECT_EQ(pose->NodeAt(3), nullptr);
    EXPECT_EQ(pose->EntryAt(-1), nullptr);
    EXPECT_EQ(pose->NodeIndex(b), 1);
    EXPECT_EQ(pose->NodeIndex(MakeNode("outside")), -1);

    // Removal closes the gap, so a, b, c becomes b, c with b at index 0; index 5 lies past the end
    // and changes nothing. The connected nodes must stay in the same order as the entries.
    pose->RemoveAt(0);
    pose->RemoveAt(5);
    ASSERT_EQ(pose->EntryCount(), 2);
    EXPECT_EQ(pose->NodeAt(0), b);
    EXPECT_EQ(pose->NodeAt(1), c);
    const FbxPropertyRef& nodes = pose->NodesProperty();
    ASSERT_EQ(nodes.CountSourceObjects(), 2);
    EXPECT_EQ(nodes.SourceObjectAt(0), b);
    EXPECT_EQ(nodes.SourceObjectAt(1), c);
}

TEST_F(PoseTest, NodesAreFoundByNameWithoutTypePrefix) {
    FbxPose* pose = MakePose("pose", false);
    FbxNode* hipsNode = MakeNode("Model::Hips", scene);
    hipsNode->Rename("Hips_renamed");
    const std::string longName(300, 'x');
    FbxNode* longNode = MakeNode(longName.c_str(), scene);
    pose->AddNode(hipsNode, FbxMatrix44());
    pose->AddNode(longNode, FbxMatrix44());

    FbxNameRecord byInitial;
    byInitial.SetBothNames("Hips");
    // The node's initial name, Model::Hips, matches once its prefix is set aside; its current
    // name, Hips_renamed, does not.
    EXPECT_EQ(pose->FindByName(byInitial, FbxPose::kInitialName), 0);
    EXPECT_EQ(pose->FindByName(byInitial, FbxPose::kCurrentName), -1);
    FbxNameRecord byCurrent;
    byCurrent.SetBothNames("nothing");
    byCurrent.SetCurrentName("Model::Hips_renamed");
    // The initial name in this record matches nothing, so the hit comes from the current name,
    // which is what a search without a kind compares. A prefix on the searched name is set aside
    // too.
    EXPECT_EQ(pose->FindByName(byCurrent), 0);
    // Names of any length compare whole.
    FbxNameRecord longRecord;
    longRecord.SetBothNames(("Model::" + longName).c_str());
    EXPECT_EQ(pose->FindByName(longRecord), 1);
    // One extra character after 300 equal ones must spoil the match; a comparison cut off at a
    // shorter fixed length would miss it.
    longRecord.SetBothNames((longName + "y").c_str());
    EXPECT_EQ(pose->FindByName(longRecord), -1);

    const FbxNameRecord names = pose->NodeNameAt(0);
    EXPECT_STREQ(names.InitialName().Text(), "Model::Hips");
    EXPECT_STREQ(names.CurrentName().Text(), "Hips_renamed");
    EXPECT_STREQ(pose->NodeNameAt(9).CurrentName().Text(), "");
}

TEST_F(PoseTest, BindPosesAgreeOnMatricesUnlessSeveralAreAllowed) {
    FbxNode* node = MakeNode("node", scene);
    FbxPose* first = MakePose("first", true);
    FbxPose* second = MakePose("second", true);
    FbxPose* rest = MakePose("rest", false);
    ASSERT_EQ(first->AddNode(node, Translation(1, 0, 0)), 0);
    // The last argument says whether bind poses may disagree about a node. With false, x = 2
    // against the 1 held in first is refused with -1 and nothing is added, while a difference of
    // 0.0000001 in z passes as equal.
    EXPECT_EQ(second->AddNode(node, Translation(2, 0, 0), false, false), -1);
    EXPECT_EQ(second->EntryCount(), 0);
    EXPECT_EQ(second->AddNode(node, Translation(1, 0, 0.0000001), false, false), 0);
    EXPECT_EQ(rest->AddNode(node, Translation(5, 0, 0), false, false), 0);
    // The pose's own entry counts too.
    EXPECT_EQ(first->AddNode(node, Translation(3, 0, 0), false, false), -1);
    EXPECT_EQ(first->AddNode(node, Translation(3, 0, 0), false, true), 0);

    FbxDynArray<FbxPose*> poses;
    FbxDynArray<int> indexes;
    EXPECT_TRUE(FbxScene::PosesOfKindHolding(FbxPose::kBindPoses, scene, node, poses, indexes));
    ASSERT_EQ(poses.Count(), 2);
    EXPECT_EQ(poses[0], first);
    EXPECT_EQ(poses[1], second);
    EXPECT_EQ(indexes.Count(), 2);
    // Results are appended to the array, not replaced: the two bind poses found before stay, and
    // the rest pose becomes the third.
    EXPECT_TRUE(
        FbxPose::PosesOfKindHoldingInManager(FbxPose::kRestPoses, manager, node, poses, indexes));
    EXPECT_EQ(poses.Count(), 3);
    EXPECT_EQ(poses[2], rest);
    EXPECT_FALSE(
        FbxScene::PosesOfKindHolding(FbxPose::kAnyPose, scene, MakeNode("x"), poses, indexes));
}

TEST_F(PoseTest, CopyReadsItsNodesFromItsOwnConnections) {
    FbxPose* pose = MakePose("pose", true);
    FbxNode* a = MakeNode("a", scene);
    FbxNode* b = MakeNode("b", scene);
    pose->AddNode(a, Translation(1, 0, 0), true);
    pose->AddNode(b, Translation(2, 0, 0));
    FbxPose* copy = FbxPose::Create(manager, "copy");
    // The copy belongs to no scene, and its entries are read back from the nodes connected to it.
    // Each matrix and local flag must end up with the same node as in the original.
    copy->CopyFromPeer(*pose);
    EXPECT_TRUE(copy->IsBindPose());
    ASSERT_EQ(copy->EntryCount(), 2);
    EXPECT_EQ(copy->NodeAt(0), a);
    EXPECT_EQ(copy->NodeAt(1), b);
    EXPECT_TRUE(copy->IsLocalMatrix(0));
    EXPECT_DOUBLE_EQ(copy->MatrixAt(1).Element(3, 0), 2.0);
}

TEST_F(PoseTest, BindPoseCheckRejectsRestPosesAndMissingRoots) {
    FbxPose* rest = MakePose("rest", false);
    FbxResult status;
    EXPECT_FALSE(rest->ValidateBindPose(scene->RootNode(), 1e-4, &status));
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_STREQ(status.Message(), "Invalid bind pose object");
    FbxPose* bind = MakePose("bind", true);
    EXPECT_FALSE(bind->ValidateBindPose(nullptr, 1e-4, &status));
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);
    // A bind pose without entries passes, and the success replaces the error left in status by the
    // call before.
    EXPECT_TRUE(bind->ValidateBindPose(scene->RootNode(), 1e-4, &status));
    EXPECT_EQ(status.Code(), FbxResult::kSuccess);
}

TEST_F(PoseTest, BindPoseCheckListsMissingAncestorsOnceAndToleratesTheRootsChild) {
    BuildRig(3);
    FbxPose* pose = MakePose("bind", true);
    pose->AddNode(mesh, FbxMatrix44());
    pose->AddNode(bone, Translation(0, 5, 0));
    FbxDynArray<FbxNode*> ancestors, links, linkAncestors, mismatched;
    FbxResult status;
    EXPECT_FALSE(pose->ValidateBindPoseLists(root, &ancestors, &links, &linkAncestors, &mismatched,
                                             1e-4, &status));
    // Going up from bone, spine is missing and gets listed; hips is missing too but tolerated as a
    // direct child of the root. The bone's entry equals its link matrix, so the three clusters add
    // no mismatch.
    EXPECT_EQ(Names(ancestors), std::vector<std::string>{"spine"});
    EXPECT_TRUE(links.IsEmpty());
    EXPECT_TRUE(linkAncestors.IsEmpty());
    EXPECT_TRUE(mismatched.IsEmpty());
    EXPECT_STREQ(status.Message(), "Not all the parents are stored in this BindPose");
    // Without lists the check ends at the first failure.
    EXPECT_FALSE(pose->ValidateBindPose(root, 1e-4, &status));

    // With spine stored as well, nothing is missing: hips is tolerated and
    // the tolerance never undoes a failure, as there is none.
    pose->AddNode(spine, Translation(0, 3, 0));
    EXPECT_TRUE(pose->ValidateBindPose(root, 1e-4, &status));
}

TEST_F(PoseTest, ToleratedAncestorNeverTurnsAFailureIntoSuccess) {
    BuildRig(0);
    // An earlier entry finds spine missing; a later one meets the tolerated
    // hips, which must leave the failure standing.
    FbxNode* other = Child(hips, "other");
    FbxPose* pose = MakePose("bind", true);
    pose->AddNode(bone, FbxMatrix44());
    pose->AddNode(other, FbxMatrix44());
    FbxDynArray<FbxNode*> ancestors;
    EXPECT_FALSE(pose->ValidateBindPoseLists(root, &ancestors, nullptr, nullptr, nullptr));
    EXPECT_EQ(Names(ancestors), std::vector<std::string>{"spine"});
}

TEST_F(PoseTest, BindPoseCheckListsMissingLinksAndTheirAncestors) {
    BuildRig(2);
    FbxPose* pose = MakePose("bind", true);
    pose->AddNode(mesh, FbxMatrix44());
    FbxDynArray<FbxNode*> ancestors, links, linkAncestors, mismatched;
    FbxResult status;
    EXPECT_FALSE(pose->ValidateBindPoseLists(root, &ancestors, &links, &linkAncestors, &mismatched,
                                             1e-4, &status));
    EXPECT_TRUE(ancestors.IsEmpty());
    EXPECT_EQ(Names(links), std::vector<std::string>{"bone"});
    // Here hips is listed: the tolerance for the root's child does not extend to the ancestors of
    // a missing link. The nearest ancestor comes first. The extra parentheses keep the comma
    // between the names from splitting the macro's arguments.
    EXPECT_EQ(Names(linkAncestors), (std::vector<std::string>{"spine", "hips"}));
    // The second cluster finds the bone missing again: the last failure
    // found is the one the status holds.
    EXPECT_STREQ(status.Message(), "Not all the deformers are stored in this BindPose");
    EXPECT_FALSE(pose->ValidateBindPose(root, 1e-4, &status));
    EXPECT_STREQ(status.Message(), "Not all the deformers are stored in this BindPose");
}

TEST_F(PoseTest, BindPoseCheckComparesRelativeMatricesWithinTheTolerance) {
    BuildRig(1);
    FbxPose* pose = MakePose("bind", true);
    // With hips and spine stored no ancestor is missing, so the matrix comparison alone decides
    // the result.
    pose->AddNode(hips, FbxMatrix44());
    pose->AddNode(spine, FbxMatrix44());
    pose->AddNode(mesh, FbxMatrix44());
    // The cluster's transform times the inverse of its link gives a
    // translation of -5 in y, as the mesh entry times the inverse of the
    // bone entry does when the bone sits at its link matrix.
    pose->AddNode(bone, Translation(0, 5.00001, 0));
    FbxResult status;
    // The relative y is -5 by the cluster and -5.00001 by the pose. That gap of 0.00001 lies
    // within 1e-3 but exceeds the tolerance of 0.0 used next, which lists the bone.
    EXPECT_TRUE(pose->ValidateBindPose(root, 1e-3, &status));
    FbxDynArray<FbxNode*> mismatched;
    EXPECT_FALSE(
        pose->ValidateBindPoseLists(root, nullptr, nullptr, nullptr, &mismatched, 0.0, &status));
    EXPECT_EQ(Names(mismatched), std::vector<std::string>{"bone"});
    EXPECT_STREQ(status.Message(), "The relative matrices do not match");
}

TEST_F(PoseTest, BindPoseCheckRecordsIntoANotificationList) {
    BuildRig(1);
    FbxPose* pose = MakePose("bind", true);
    pose->AddNode(mesh, FbxMatrix44());
    FbxNotificationList list(manager, "", "");
    ASSERT_TRUE(list.Initialize());
    EXPECT_FALSE(pose->ValidateBindPoseNotify(root, &list));
    // The missing bone, then spine and hips as its missing ancestors.
    EXPECT_EQ(list.OccurrenceCount(), 3);
    FbxPose* rest = MakePose("rest", false);
    EXPECT_FALSE(rest->ValidateBindPoseNotify(root, &list));
    // The list keeps its three records and gains one for the pose of the wrong kind. Passing no
    // list leaves the verdict the same.
    EXPECT_EQ(list.OccurrenceCount(), 4);
    EXPECT_FALSE(pose->ValidateBindPoseNotify(root, nullptr));
}

// A disposed node leaves every pose that holds it, whatever its kind, in a
// scene or in none, its entries read back from connections or not: no pose
// hands out, names or links the freed node again.
TEST_F(PoseTest, ADisposedNodeLeavesEveryPoseThatHoldsIt) {
    FbxNode* first = MakeNode("first", scene);
    FbxNode* gone = MakeNode("gone", scene);
    FbxNode* last = MakeNode("last", scene);
    FbxPose* bind = MakePose("bind", true);
    FbxPose* rest = MakePose("rest", false);
    FbxPose* loose = FbxPose::Create(manager, "loose");
    for (FbxPose* pose : {bind, rest, loose}) {
        ASSERT_EQ(pose->AddNode(first, Translation(1, 0, 0)), 0);
        ASSERT_EQ(pose->AddNode(gone, Translation(2, 0, 0)), 1);
        ASSERT_EQ(pose->AddNode(last, Translation(3, 0, 0)), 2);
    }
    // A copy holds its nodes through its connections only, until asked.
    FbxPose* copy = FbxPose::Create(manager, "copy");
    copy->CopyFromPeer(*bind);

    // The node goes before the copy is first read, while the copy still has only its connections.
    // Reading the copy earlier would make it a case like the other three.
    gone->Dispose();

    for (FbxPose* pose : {bind, rest, loose, copy}) {
        SCOPED_TRACE(pose->NameText());
        ASSERT_EQ(pose->EntryCount(), 2);
        EXPECT_EQ(pose->NodeAt(0), first);
        EXPECT_EQ(pose->NodeAt(1), last);
        // The matrix has to move with its node: last was at index 2 with x = 3 and is now at index
        // 1, where the disposed node was.
        EXPECT_EQ(pose->MatrixAt(1), Translation(3, 0, 0));
        EXPECT_STREQ(pose->NodeNameAt(1).CurrentName().Text(), "last");
        EXPECT_EQ(pose->NodesProperty().CountSourceObjects(), 2);
        pose->RemoveAt(0);
        EXPECT_EQ(pose->NodeAt(0), last);
        EXPECT_EQ(pose->NodesProperty().CountSourceObjects(), 1);
    }
}

// The manager makes, once, the bind pose a skinned mesh lacks: the mesh at
// its cluster matrix, the bone at its link matrix.
TEST_F(PoseTest, TheManagerMakesTheMissingBindPoseOfASkinnedMesh) {
    BuildRig(2);
    // A rest pose holding the mesh does not count as its bind pose, so one is still made.
    MakePose("rest", false)->AddNode(mesh, Translation(7, 0, 0));
    EXPECT_EQ(manager->CountBindPoses(scene), 0);
    manager->CreateMissingBindPoses(scene);
    ASSERT_EQ(manager->CountBindPoses(scene), 1);
    FbxPose* pose = scene->PoseAt(scene->PoseCount() - 1);
    ASSERT_TRUE(pose->IsBindPose());
    EXPECT_STREQ(pose->NameText(), "DuvIRIBindPose");
    // Both clusters link to the same bone, so it is entered once, after the mesh.
    ASSERT_EQ(pose->EntryCount(), 2);
    EXPECT_EQ(pose->NodeAt(0), mesh);
    EXPECT_EQ(pose->MatrixAt(0), Translation(0, 0, 0));
    EXPECT_EQ(pose->NodeAt(1), bone);
    EXPECT_EQ(pose->MatrixAt(1), Translation(0, 5, 0));
    EXPECT_FALSE(pose->IsLocalMatrix(1));

    manager->CreateMissingBindPoses(scene);
    EXPECT_EQ(manager->CountBindPoses(scene), 1);
    EXPECT_EQ(pose->EntryCount(), 2);
}

// A mesh node moved away from the origin under a parent: its entry is its
// global transform and the bone's link matrix moves with it.
TEST_F(PoseTest, MissingBindPoseMatricesFollowAMovedMesh) {
    BuildRig(1);
    mesh->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0, 0, 10));
    manager->CreateMissingBindPoses(scene);
    ASSERT_EQ(manager->CountBindPoses(scene), 1);
    FbxPose* pose = scene->PoseAt(0);
    ASSERT_EQ(pose->EntryCount(), 2);
    EXPECT_EQ(pose->MatrixAt(0), Translation(0, 0, 10));
    // The cluster binds the bone at 5 in y from a mesh at the origin. With the mesh node at 10 in
    // z the bone's entry becomes (0, 5, 10), which keeps the distance between them.
    EXPECT_EQ(pose->MatrixAt(1), Translation(0, 5, 10));
}

TEST_F(PoseTest, NoBindPoseIsMadeForHeldOrUnplaceableSkins) {
    enum class Case { kHeld, kSharerHeld, kLinksSayNothing, kNoSkin };
    for (const Case c : {Case::kHeld, Case::kSharerHeld, Case::kLinksSayNothing, Case::kNoSkin}) {
        SCOPED_TRACE(static_cast<int>(c));
        // BuildRig and MakePose work on the fixture's scene, so replacing it gives each case a rig
        // of its own, and poses of earlier cases are not counted.
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        BuildRig(2);
        int expected = 0;
        switch (c) {
            case Case::kHeld:
                MakePose("bind", true)->AddNode(mesh, Translation(0, 0, 0));
                expected = 1;
                break;
            case Case::kSharerHeld: {
                FbxNode* sharer = Child(root, "sharer");
                sharer->AttachAttribute(geometry);
                // The pose holds another node that carries the same geometry, and that is enough
                // for the mesh to count as held.
                MakePose("bind", true)->AddNode(sharer, Translation(0, 0, 0));
                expected = 1;
                break;
            }
            case Case::kLinksSayNothing:
                for (int i = 0; i < skin->ClusterCount(); ++i) {
                    // The link matrices are left at their default and the mesh matrices disagree,
                    // x = 0 in one cluster and x = 1 in the other, so no pose is expected.
                    skin->Cluster(i)->StoreLinkMatrix(FbxAffine4());
                    skin->Cluster(i)->StoreMeshMatrix(AffineTranslation(i, 0, 0));
                }
                break;
            case Case::kNoSkin:
                ASSERT_EQ(geometry->DetachDeformer(0), skin);
                break;
        }
        manager->CreateMissingBindPoses(scene);
        // The expected number is that of the bind poses the case made itself, so a match means the
        // manager added none.
        EXPECT_EQ(manager->CountBindPoses(scene), expected);
    }
}

}  // namespace
}  // namespace rezida
