/*
 * Tests skins and the clusters that bind a geometry's control points to nodes. The fixture builds
 * a two-cluster skin with known indices, weights and matrices, and one shared check reads it back,
 * first from the original and later from its clone. Copies give each skin clusters of its own but
 * keep pointing at the same nodes. The remaining tests cover defaults, index and weight limits,
 * failed allocations, matrix storage and moves between geometries.
 */
#include "geometry/deformers/deformer.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/registered_types.h"
#include "object/classes/class_info.h"
#include "scene/copying/duplicator.h"
#include "scene/nodes/node.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

FbxAffine4 Moved(double x, double y, double z) {
    FbxAffine4 matrix;
    matrix.SetTranslationOnly(FbxVec4(x, y, z, 1.0));
    return matrix;
}

FbxAffine4 Posed(const FbxVec4& translation, const FbxVec4& rotation, const FbxVec4& scaling) {
    FbxAffine4 matrix;
    matrix.Compose(translation, rotation, scaling);
    return matrix;
}

// Compare returns 0 for equality within the tolerance. Exact equality would be too strict, because
// a cluster rebuilds its matrices from separate parts and rounding creeps in.
bool Near(const FbxAffine4& a, const FbxAffine4& b) { return a.Compare(b, 1e-9) == 0; }

// A null array becomes an empty vector, so a cluster without influences compares like any other.
std::vector<int> Indices(const FbxCluster& cluster) {
    const std::int32_t* indices = cluster.ControlPointIndices();
    return indices == nullptr ? std::vector<int>()
                              : std::vector<int>(indices, indices + cluster.ControlPointIndexCount());
}

// The length comes from the weight count, not the index count, so arrays of different lengths show
// up in the tests.
std::vector<double> Weights(const FbxCluster& cluster) {
    const double* weights = cluster.ControlPointWeights();
    return weights == nullptr
               ? std::vector<double>()
               : std::vector<double>(weights, weights + cluster.ControlPointWeightCount());
}

class DeformerTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    FbxNode* NewNode(const char* name) {
        FbxNode* node = FbxNode::Create(Manager(), name);
        EXPECT_NE(node, nullptr);
        return node;
    }

    // A cluster bound to `link` over the given control points, with the
    // matrices a reader stores.
    FbxCluster* NewCluster(const char* name, FbxNode* link, std::vector<int> indices,
                           std::vector<double> weights) {
        FbxCluster* cluster = FbxCluster::Create(Manager(), name);
        EXPECT_NE(cluster, nullptr);
        if (cluster == nullptr) return nullptr;
        // The weights list must be at least as long as the indices, since one loop reads both.
        // Normalize mode is chosen because a new cluster is additive: a copy that lost the mode
        // would show.
        cluster->AttachLinkNode(link);
        cluster->StoreLinkMode(FbxCluster::kNormalize);
        // Sizing comes first because the loop writes through raw pointers, which are null while
        // the cluster has no entries.
        EXPECT_TRUE(cluster->SetControlPointCount(static_cast<int>(indices.size())));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            cluster->ControlPointIndices()[i] = indices[i];
            cluster->ControlPointWeights()[i] = weights[i];
        }
        return cluster;
    }

    // A skin of two clusters on the spine and the arm.
    FbxSkin* NewSkin(FbxNode* spine, FbxNode* arm) {
        FbxSkin* skin = FbxSkin::Create(Manager(), "skin");
        EXPECT_NE(skin, nullptr);
        // The weights of each point add up to 1 across both clusters: point 1 has 0.5 + 0.5 and
        // point 2 has 0.25 + 0.75. All are exact in binary, so the checks can compare them with
        // plain equality.
        FbxCluster* first = NewCluster("spine", spine, {0, 1, 2}, {1.0, 0.5, 0.25});
        FbxCluster* second = NewCluster("arm", arm, {1, 2}, {0.5, 0.75});
        first->StoreMeshMatrix(Moved(0, 1, 0));
        first->StoreLinkMatrix(Moved(0, 10, 0));
        second->StoreMeshMatrix(Moved(0, 1, 0));
        // The arm's link matrix includes a rotation, so a copy that kept only the translation
        // would be noticed.
        second->StoreLinkMatrix(Posed(FbxVec4(5, 10, 0, 1), FbxVec4(0, 0, 90, 0),
                                      FbxVec4(1, 1, 1, 0)));
        EXPECT_TRUE(skin->AttachCluster(first));
        EXPECT_TRUE(skin->AttachCluster(second));
        return skin;
    }

    // What the exported layer reads of a skin's clusters.
    void ExpectTwoClusters(FbxSkin& skin, FbxNode* spine, FbxNode* arm) {
        // A failed ASSERT leaves only this helper and the calling test goes on. The count and null
        // checks stand first so that nothing below dereferences a missing cluster.
        ASSERT_EQ(skin.ClusterCount(), 2);
        const FbxCluster* first = skin.ClusterAtConst(0);
        const FbxCluster* second = skin.ClusterAtConst(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->Link(), spine);
        EXPECT_EQ(second->Link(), arm);
        EXPECT_EQ(first->LinkMode(), FbxCluster::kNormalize);
        EXPECT_EQ(second->LinkMode(), FbxCluster::kNormalize);
        EXPECT_EQ(Indices(*first), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Weights(*first), (std::vector<double>{1.0, 0.5, 0.25}));
        EXPECT_EQ(Indices(*second), (std::vector<int>{1, 2}));
        EXPECT_EQ(Weights(*second), (std::vector<double>{0.5, 0.75}));
        // The getters fill this matrix and also return it, so one variable serves every
        // comparison.
        FbxAffine4 matrix;
        EXPECT_TRUE(Near(first->TransformMatrix(matrix), Moved(0, 1, 0)));
        EXPECT_TRUE(Near(first->TransformLinkMatrix(matrix), Moved(0, 10, 0)));
        EXPECT_TRUE(Near(second->TransformLinkMatrix(matrix),
                         Posed(FbxVec4(5, 10, 0, 1), FbxVec4(0, 0, 90, 0), FbxVec4(1, 1, 1, 0))));
    }
};

TEST_F(DeformerTest, NewSkinsAndClustersHoldTheirDefaults) {
    FbxSkin* skin = FbxSkin::Create(Manager(), "skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(skin->ClassIdOf()), "FbxSkin");
    EXPECT_TRUE(skin->IsOfClass(FbxDeformer::StaticClassId()));
    EXPECT_STREQ(skin->ClassNamePrefix(), "Deformer::");
    EXPECT_EQ(skin->DeformerKind(), FbxDeformer::kSkin);
    EXPECT_EQ(skin->DeformAccuracy(), 50.0);
    EXPECT_EQ(skin->SkinningType(), FbxSkin::kRigid);
    EXPECT_EQ(skin->ClusterCount(), 0);
    EXPECT_EQ(skin->Cluster(0), nullptr);
    EXPECT_EQ(skin->ControlPointBlendCount(), 0);
    EXPECT_EQ(skin->ControlPointIndices(), nullptr);
    EXPECT_EQ(skin->Geometry(), nullptr);
    EXPECT_STREQ(skin->TypeFlagList().ItemAt(0)->text.Text(), "Deformer");

    FbxCluster* cluster = FbxCluster::Create(Manager(), "cluster");
    ASSERT_NE(cluster, nullptr);
    EXPECT_STREQ(cluster->ClassNamePrefix(), "SubDeformer::");
    EXPECT_EQ(cluster->SubDeformerKind(), FbxSubDeformer::kCluster);
    EXPECT_EQ(cluster->LinkMode(), FbxCluster::kAdditive);
    EXPECT_EQ(cluster->Link(), nullptr);
    EXPECT_EQ(cluster->AssociateNode(), nullptr);
    EXPECT_EQ(cluster->ControlPointIndexCount(), 0);
    EXPECT_EQ(cluster->ControlPointWeights(), nullptr);
    EXPECT_FALSE(cluster->HasParentMatrix());
    // The matrix starts out moved, so it can only read as identity if the getter really overwrites
    // it.
    FbxAffine4 matrix = Moved(1, 2, 3);
    EXPECT_TRUE(cluster->TransformLinkMatrix(matrix).IsIdentity(1e-12));
    EXPECT_TRUE(cluster->PropertyByName("SrcModelReference").IsUsable());
    EXPECT_STREQ(cluster->TypeFlagList().ItemAt(0)->text.Text(), "SubDeformer");

    FbxDeformer* base = FbxDeformer::Create(Manager(), "base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->DeformerKind(), FbxDeformer::kBase);
    EXPECT_FALSE(base->MultiLayerFlag());
    // Without a manager no object is made, for skins and clusters alike.
    EXPECT_EQ(FbxSkin::CreateIn(nullptr, "x"), nullptr);
    EXPECT_EQ(FbxCluster::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(DeformerTest, BlendWeightsAreClampedAndInfluenceWeightsAreNot) {
    FbxSkin* skin = FbxSkin::Create(Manager(), "skin");
    // The negative index is dropped, so three entries remain out of four calls. The same point may
    // appear repeatedly: the entries for point 4 are kept apart, not merged, with -0.5 raised to 0
    // and 3.0 lowered to 1.
    skin->AppendControlPointBlend(-1, 0.5);
    for (double weight : {-0.5, 0.25, 3.0}) skin->AppendControlPointBlend(4, weight);
    ASSERT_EQ(skin->ControlPointBlendCount(), 3);
    EXPECT_EQ(skin->ControlPointBlendWeights()[0], 0.0);
    EXPECT_EQ(skin->ControlPointBlendWeights()[1], 0.25);
    EXPECT_EQ(skin->ControlPointBlendWeights()[2], 1.0);
    // A negative count is refused and leaves the existing entries alone.
    EXPECT_FALSE(skin->SetControlPointBlendCount(-1));
    EXPECT_EQ(skin->ControlPointBlendCount(), 3);
    EXPECT_TRUE(skin->SetControlPointBlendCount(0));
    EXPECT_EQ(skin->ControlPointBlendWeights(), nullptr);

    FbxCluster* cluster = FbxCluster::Create(Manager(), "cluster");
    // The return value reports failure to store, not whether an entry was added: a negative index
    // is ignored and still gives true. Callers who need to know must compare counts.
    EXPECT_TRUE(cluster->AppendControlPoint(-2, 1.0));
    EXPECT_EQ(cluster->ControlPointIndexCount(), 0);
    EXPECT_TRUE(cluster->AppendControlPoint(7, 1.5));
    EXPECT_EQ(Indices(*cluster), std::vector<int>{7});
    EXPECT_EQ(Weights(*cluster), std::vector<double>{1.5});
    // Growth keeps the first entry and fills both arrays with zeros. The new entries name control
    // point 0 with weight 0, so a caller must overwrite their indices before giving them weight.
    EXPECT_TRUE(cluster->SetControlPointCount(3));
    EXPECT_EQ(Indices(*cluster), (std::vector<int>{7, 0, 0}));
    EXPECT_EQ(Weights(*cluster), (std::vector<double>{1.5, 0, 0}));
    EXPECT_FALSE(cluster->SetControlPointCount(-1));
    EXPECT_EQ(cluster->ControlPointWeightCount(), 3);
}

// Sizing reports success only when both arrays hold n entries: the readers
// then copy n indices and n weights into them.
TEST_F(DeformerTest, ClusterSizingFailsWhenEitherArrayCannotGrow) {
    FbxCluster* cluster = FbxCluster::Create(Manager(), "cluster");
    testing::ForEachFailedAllocation([&] {
        // Going back to zero gives each run the same starting count, so 40 entries can only come
        // from the call under test. A sizing that returns false makes no promise about the counts,
        // and none is checked.
        ASSERT_TRUE(cluster->SetControlPointCount(0));
        if (cluster->SetControlPointCount(40)) {
            EXPECT_EQ(cluster->ControlPointIndexCount(), 40);
            EXPECT_EQ(cluster->ControlPointWeightCount(), 40);
        }
    });
}

TEST_F(DeformerTest, ClustersLinkNodesAndKeepUserTexts) {
    FbxNode* first = NewNode("first");
    FbxNode* second = NewNode("second");
    FbxCluster* cluster = FbxCluster::Create(Manager(), "cluster");
    // A null node is ignored on a cluster that has no link.
    cluster->AttachLinkNode(nullptr);
    EXPECT_EQ(cluster->Link(), nullptr);
    cluster->AttachLinkNode(first);
    cluster->AttachLinkNode(second);
    // Attaching a link does not remove an earlier one: both nodes stay connected as sources, and
    // attaching the first again adds no duplicate. Link still returns a single node, so counting
    // sources is the way to notice leftovers.
    cluster->AttachLinkNode(first);
    EXPECT_EQ(cluster->Link(), first);
    EXPECT_EQ(cluster->RootProperty().CountSourceObjects(), 2);
    EXPECT_STREQ(cluster->LinkName().Text(), "first");

    // The associate node behaves differently: null clears it, and the stored model name follows
    // the node each time.
    cluster->AttachAssociateNode(second);
    EXPECT_EQ(cluster->AssociateNode(), second);
    EXPECT_STREQ(cluster->AssociateModelName().Text(), "second");
    cluster->AttachAssociateNode(nullptr);
    EXPECT_EQ(cluster->AssociateNode(), nullptr);
    EXPECT_STREQ(cluster->AssociateModelName().Text(), "");

    cluster->SetUserStrings("Tag", "payload");
    // The id is matched without regard to case, so "tAG" finds the data stored under "Tag". A null
    // id is accepted and finds nothing.
    EXPECT_STREQ(cluster->UserDataFor("tAG").Text(), "payload");
    EXPECT_STREQ(cluster->UserDataFor("other").Text(), "");
    EXPECT_STREQ(cluster->UserDataFor(nullptr).Text(), "");
}

TEST_F(DeformerTest, MatricesReadBackThroughTranslationRotationAndScaling) {
    FbxCluster* cluster = FbxCluster::Create(Manager(), "cluster");
    const FbxAffine4 turned =
        Posed(FbxVec4(1, 2, 3, 1), FbxVec4(30, -45, 60, 0), FbxVec4(1, 1, 1, 0));
    // Three negative scale factors give a determinant of -8, a mirrored matrix. The comparison is
    // made on the rebuilt matrix, since different splits into rotation and signed scaling can
    // describe the same one.
    const FbxAffine4 mirrored =
        Posed(FbxVec4(-4, 0, 2, 1), FbxVec4(10, 20, 30, 0), FbxVec4(-2, -2, -2, 0));
    FbxAffine4 sheared;
    // One off-diagonal entry makes a shear, which translation, rotation and scaling along the axes
    // cannot express.
    sheared.Element(1, 0) = 0.5;
    FbxAffine4 out;

    cluster->StoreMeshMatrix(turned);
    EXPECT_TRUE(Near(cluster->TransformMatrix(out), turned));
    cluster->StoreLinkMatrix(mirrored);
    EXPECT_TRUE(Near(cluster->TransformLinkMatrix(out), mirrored));
    cluster->StoreAssociateMatrix(sheared);
    // The shear is lost in storage: 0.5 goes in and 0 comes out. Callers must not expect arbitrary
    // affine matrices to survive.
    EXPECT_FALSE(Near(cluster->AssociateModelMatrix(out), sheared));
    EXPECT_NEAR(out.Element(1, 0), 0.0, 1e-12);
    cluster->StoreParentMatrix(turned);
    // The parent matrix is optional, and storing one is what turns this answer from false to true.
    EXPECT_TRUE(cluster->HasParentMatrix());
    EXPECT_TRUE(Near(cluster->TransformParentMatrix(out), turned));
}

TEST_F(DeformerTest, ASkinWithTwoClustersReadsBackWhatWasStored) {
    FbxNode* spine = NewNode("spine");
    FbxNode* arm = NewNode("arm");
    FbxSkin* skin = NewSkin(spine, arm);
    ExpectTwoClusters(*skin, spine, arm);
    // An index outside the two clusters gives null on either side, and a null cluster is refused.
    EXPECT_EQ(skin->Cluster(2), nullptr);
    EXPECT_EQ(skin->Cluster(-1), nullptr);
    EXPECT_FALSE(skin->AttachCluster(nullptr));

    FbxCluster* first = skin->Cluster(0);
    // Detaching returns the cluster when it was linked and null when it was not, so a repeated
    // call is harmless and tells the caller so.
    EXPECT_EQ(skin->DetachCluster(first), first);
    EXPECT_EQ(skin->DetachCluster(first), nullptr);
    EXPECT_EQ(skin->ClusterCount(), 1);
}

TEST_F(DeformerTest, SkinsMoveFromGeometryToGeometry) {
    FbxGeometry* first = FbxGeometry::Create(Manager(), "first");
    FbxGeometry* second = FbxGeometry::Create(Manager(), "second");
    FbxSkin* skin = FbxSkin::Create(Manager(), "skin");
    EXPECT_TRUE(skin->AttachToGeometry(first));
    EXPECT_EQ(skin->Geometry(), first);
    EXPECT_TRUE(skin->AttachToGeometry(first));
    // Attaching again to the same geometry succeeds without a second link, which would make the
    // skin count twice.
    EXPECT_EQ(first->DeformerCount(0), 1);
    EXPECT_TRUE(skin->AttachToGeometry(second));
    // The move must update both ends: the skin names its new geometry and the old one no longer
    // lists it.
    EXPECT_EQ(skin->Geometry(), second);
    EXPECT_EQ(first->DeformerCount(0), 0);
    EXPECT_TRUE(skin->AttachToGeometry(nullptr));
    EXPECT_EQ(skin->Geometry(), nullptr);
    EXPECT_EQ(second->DeformerCount(0), 0);
}

TEST_F(DeformerTest, CopiedSkinsGetNewClustersAfterTheirOwn) {
    FbxNode* spine = NewNode("spine");
    FbxNode* arm = NewNode("arm");
    FbxSkin* source = NewSkin(spine, arm);
    source->StoreDeformAccuracy(80.0);
    source->StoreSkinningType(FbxSkin::kDualQuaternion);
    source->AppendControlPointBlend(1, 0.5);

    FbxSkin* target = FbxSkin::Create(Manager(), "target");
    // This cluster is here to show what happens to clusters the target already has.
    FbxCluster* own = NewCluster("own", arm, {5}, {1.0});
    ASSERT_TRUE(target->AttachCluster(own));
    target->CopyFromPeer(*source);
    EXPECT_EQ(target->DeformAccuracy(), 80.0);
    EXPECT_EQ(target->SkinningType(), FbxSkin::kDualQuaternion);
    // Control point blends are not carried over, although the accuracy and skinning type are. A
    // caller who needs them must copy them separately.
    EXPECT_EQ(target->ControlPointBlendCount(), 0);
    ASSERT_EQ(target->ClusterCount(), 3);
    // New clusters are appended after the existing one, so the target's indices 1 and 2 match the
    // source's 0 and 1. Copying into a used skin therefore adds up and does not replace.
    EXPECT_EQ(target->Cluster(0), own);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NE(target->Cluster(i), source->Cluster(i - 1));
        // The cluster is cloned but its node is shared, so both skins follow the same skeleton.
        EXPECT_EQ(target->Cluster(i)->Link(), source->Cluster(i - 1)->Link());
        EXPECT_EQ(Weights(*target->Cluster(i)), Weights(*source->Cluster(i - 1)));
    }
}

TEST_F(DeformerTest, DuplicatedSkinsCloneTheirClustersIntoTheCopySet) {
    FbxNode* spine = NewNode("spine");
    FbxNode* arm = NewNode("arm");
    FbxSkin* source = NewSkin(spine, arm);
    FbxDuplicateSet set;
    auto* copy = dynamic_cast<FbxSkin*>(source->Duplicate(FbxObject::kCloneCopy, nullptr, &set));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->NameText(), "skin");
    EXPECT_FALSE(copy->TestObjectFlag(FbxGeometry::kFlagCloneInProgress));
    ExpectTwoClusters(*copy, spine, arm);
    // The set holds the two clusters and not the skin itself. The lookup below checks that each
    // source cluster leads to the clone at the same position.
    ASSERT_EQ(set.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy->Cluster(i), source->Cluster(i));
        EXPECT_EQ(set.CopyOf(source->Cluster(i)), copy->Cluster(i));
    }
    // The source's clusters stay its own.
    ExpectTwoClusters(*source, spine, arm);
}

TEST_F(DeformerTest, CopiedClustersStartFromAResetState) {
    FbxNode* spine = NewNode("spine");
    FbxNode* hips = NewNode("hips");
    FbxCluster* source = NewCluster("source", spine, {3}, {0.5});
    source->AttachAssociateNode(hips);
    source->StoreParentMatrix(Moved(1, 0, 0));
    source->SetUserStrings("id", "data");
    source->StoreMultiLayerFlag(true);

    // Link, indices and weights all differ from the source, so anything left from the old state
    // would be visible.
    FbxCluster* target = NewCluster("target", hips, {1, 2}, {1.0, 1.0});
    target->CopyFromPeer(*source);
    EXPECT_EQ(target->Link(), spine);
    // One source is left, so the old link to hips is gone. Attaching alone would have kept it
    // beside spine; the copy has to disconnect it first. The associate node does not add to this
    // count.
    EXPECT_EQ(target->RootProperty().CountSourceObjects(), 1);
    EXPECT_EQ(target->AssociateNode(), hips);
    EXPECT_EQ(Indices(*target), std::vector<int>{3});
    EXPECT_TRUE(target->HasParentMatrix());
    EXPECT_STREQ(target->UserData().Text(), "data");
    // The flag was set on the source and stays off here: it is not part of what a copy carries.
    EXPECT_FALSE(target->MultiLayerFlag());

    // A reset removes both nodes, the influences and the parent matrix, and returns the link mode
    // to additive, as on a new cluster.
    target->ResetState();
    EXPECT_EQ(target->Link(), nullptr);
    EXPECT_EQ(target->AssociateNode(), nullptr);
    EXPECT_EQ(target->LinkMode(), FbxCluster::kAdditive);
    EXPECT_EQ(target->ControlPointIndexCount(), 0);
    EXPECT_FALSE(target->HasParentMatrix());
}

}  // namespace
}  // namespace rezida
