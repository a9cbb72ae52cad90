/*
 * Adjusts skin clusters and geometry pivots when the scene re-expresses a node's transform.
 * Install places the operations in the conversion hooks, and the scene calls them from there with
 * a node and a matrix or a pair of pivot sets. Clusters are reached either from the node's own
 * geometry, through its skins, or from the node they link to, through its connections. A geometric
 * transform is moved between sets by way of the geometry's pivot, which is then baked into the
 * points.
 */
#include "geometry/geometry_pivot_conversion.h"

#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Calls `visit` on every cluster of every skin of the node's geometry; false
// when the geometry has no skin.
template <typename Visit>
bool ForEachSkinCluster(FbxNode& node, Visit visit) {
    // Missing skins and clusters are passed over. The result depends on the skins alone, so a skin
    // without clusters still gives true although nothing was visited.
    FbxGeometry* geometry = node.Geometry();
    if (geometry == nullptr) return false;
    const int skins = geometry->DeformerCount(FbxDeformer::kSkin);
    for (int s = 0; s < skins; ++s) {
        auto* skin = static_cast<FbxSkin*>(geometry->Deformer(s, FbxDeformer::kSkin));
        const int clusters = skin != nullptr ? skin->ClusterCount() : 0;
        for (int c = 0; c < clusters; ++c) {
            if (FbxCluster* cluster = skin->Cluster(c)) visit(*cluster);
        }
    }
    return skins > 0;
}

// The geometric transform of a set: translation, then rotation, then
// scaling; the identity for a set not in use.
FbxAffine4 GeometricTransform(const FbxNode& node, int set) {
    // A default matrix is the identity, the answer for an unused set and the starting value of the
    // product.
    FbxAffine4 result;
    if (node.PivotSetState(set) != FbxPivotSets::kActive) return result;
    FbxAffine4 part;
    part.PlaceTranslation(node.GeometricTranslation(set));
    result.MultiplyInPlace(part);
    // The scratch matrix is reset between factors so that each one carries a single component and
    // none is applied twice.
    part.ResetToIdentity();
    part.PlaceRotation(node.GeometricRotation(set));
    result.MultiplyInPlace(part);
    part.ResetToIdentity();
    part.PlaceScaling(node.GeometricScaling(set));
    result.MultiplyInPlace(part);
    return result;
}

}  // namespace

// With m on the left of both bind matrices their relation is kept: the inverse of (m · L) times (m
// · T) is again the inverse of L times T.
void FbxGeometryPivotConversion::TransformSkinClusters(FbxNode& node, const FbxAffine4& m) {
    (void)ForEachSkinCluster(node, [&m](FbxCluster& cluster) {
        FbxAffine4 matrix;
        cluster.StoreMeshMatrix(m.Product(cluster.TransformMatrix(matrix)));
        cluster.StoreLinkMatrix(m.Product(cluster.TransformLinkMatrix(matrix)));
        cluster.StoreAssociateMatrix(m.Product(cluster.AssociateModelMatrix(matrix)));
    });
}

void FbxGeometryPivotConversion::OffsetLinkingClusters(FbxNode& node, const FbxAffine4& m) {
    FbxClassInfo* clusterClass = FbxCluster::StaticClassId();
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&node);
    const int count = root.CountDestinationObjectsOfClass(clusterClass);
    for (int i = 0; i < count; ++i) {
        auto* cluster = dynamic_cast<FbxCluster*>(root.DestinationObjectOfClassAt(clusterClass, i));
        if (cluster == nullptr) continue;
        FbxAffine4 link;
        // The getter fills the local matrix and hands it back, so the product lands in the
        // variable stored on the next line.
        cluster->TransformLinkMatrix(link).MultiplyInPlace(m);
        cluster->StoreLinkMatrix(link);
    }
}

// Here m goes on the right and the link matrices stay, so the mesh does change relative to its
// links: L⁻¹ · T becomes L⁻¹ · T · m.
bool FbxGeometryPivotConversion::OffsetSkinClusters(FbxNode& node, const FbxAffine4& m) {
    return ForEachSkinCluster(node, [&m](FbxCluster& cluster) {
        FbxAffine4 matrix;
        cluster.TransformMatrix(matrix).MultiplyInPlace(m);
        cluster.StoreMeshMatrix(matrix);
    });
}

// Only the stored pivot is replaced; the control points do not move.
void FbxGeometryPivotConversion::ResetGeometryPivot(FbxNode& node) {
    if (FbxGeometry* geometry = node.Geometry()) geometry->StorePivot(FbxAffine4());
}

void FbxGeometryPivotConversion::TransferGeometricTransform(FbxNode& node, int source,
                                                            int destination,
                                                            FbxGeometryVisitedSet& visited) {
    FbxGeometry* geometry = node.Geometry();
    if (geometry == nullptr) return;
    FbxClassInfo* nodeClass = FbxNode::StaticClassId();
    // The visited set is consulted only for a shared geometry, and it has to be the same set for
    // all nodes of one conversion for the first node's work to be recognised.
    if (FbxPropertyRef::RootOf(geometry).CountDestinationObjectsOfClass(nodeClass) > 1) {
        // Converted already through another node; a set that cannot grow
        // lets the geometry convert again rather than not at all.
        const auto entry = visited.FindOrInsert(static_cast<const FbxObject*>(geometry));
        if (entry.node != nullptr && !entry.inserted) return;
    }
    FbxAffine4 pivot;
    geometry->Pivot(pivot);
    // With translations alone, 5 in the source set and 2 in the destination, an identity pivot
    // becomes a translation by 5 - 2 = 3. An unused set contributes the identity.
    pivot = pivot.Product(
        GeometricTransform(node, source).Product(GeometricTransform(node, destination).Inverted()));
    // Storing comes first because BakePivot reads the pivot back from the geometry.
    geometry->StorePivot(pivot);
    geometry->BakePivot();
}

void FbxGeometryPivotConversion::Install() noexcept {
    FbxConversionGeometryHooks hooks = FbxConversionHooks::Geometry();
    hooks.transformSkinClusters = &TransformSkinClusters;
    hooks.offsetLinkingClusters = &OffsetLinkingClusters;
    hooks.offsetSkinClusters = &OffsetSkinClusters;
    hooks.resetGeometryPivot = &ResetGeometryPivot;
    FbxConversionHooks::InstallGeometry(hooks);
}

}  // namespace rezida
