/*
 * Connects the geometry library to the object system and the scene library. Bind puts an allocator
 * in the class table for each geometry class, then installs functions into the hook sets of the
 * scene, the duplicator and the poses, and has the pivot conversion and node geometry install
 * theirs. Through those hooks the scene side reaches geometry code; the helpers above Bind answer
 * the pose's questions about skin clusters and rebuild vertex normals. Each hook set is read,
 * changed in a few fields and put back, so that entries set by others survive.
 */
#include "geometry/geometry_classes.h"

#include "geometry/cache/cache.h"
#include "geometry/cache/cache_components.h"
#include "geometry/cache/mc_cache.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/vertex_cache_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/geometry.h"
#include "geometry/geometry_base.h"
#include "geometry/geometry_pivot_conversion.h"
#include "geometry/layer_container.h"
#include "geometry/layer_references.h"
#include "geometry/layers/scene_channel_fixups.h"
#include "geometry/mesh/mesh.h"
#include "geometry/node_geometry.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/sub_div.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/classes/class_table.h"
#include "scene/copying/duplicator.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {
namespace {

// The clusters of a geometry's skins, skin by skin: the index-th of them, or
// null past the last.
const FbxCluster* SkinClusterAt(const FbxObject& object, int index) {
    // The index runs on through the skins, each one taking off its own cluster count. With skins
    // of 3 and 2 clusters, index 4 is not below 3 and becomes 1, which is below 2, so cluster 1 of
    // the second skin is returned.
    const auto* geometry = dynamic_cast<const FbxGeometry*>(&object);
    if (geometry == nullptr || index < 0) return nullptr;
    const int skins = geometry->DeformerCount(FbxDeformer::kSkin);
    for (int s = 0; s < skins; ++s) {
        // The static cast relies on the deformer having been asked for by the skin kind.
        const auto* skin = static_cast<const FbxSkin*>(geometry->Deformer(s, FbxDeformer::kSkin));
        const int clusters = skin != nullptr ? skin->ClusterCount() : 0;
        // A missing skin has a count of 0, which no index reaching this test is below, so the skin
        // is not null when it is used here.
        if (index < clusters) return skin->ClusterAtConst(index);
        index -= clusters;
    }
    return nullptr;
}

// Counts by the same rules as SkinClusterAt, a missing skin adding nothing, so the indices 0 to
// count - 1 are exactly those it can look up. An object that is not a geometry counts 0.
int SkinClusterCount(const FbxObject& object) {
    const auto* geometry = dynamic_cast<const FbxGeometry*>(&object);
    if (geometry == nullptr) return 0;
    int count = 0;
    const int skins = geometry->DeformerCount(FbxDeformer::kSkin);
    for (int s = 0; s < skins; ++s) {
        const auto* skin = static_cast<const FbxSkin*>(geometry->Deformer(s, FbxDeformer::kSkin));
        if (skin != nullptr) count += skin->ClusterCount();
    }
    return count;
}

// Tells no skin from an empty one: -1 means that the object is no geometry or has no skin, 0 that
// its first skin holds no cluster.
int FirstSkinClusterCount(const FbxObject& object) {
    const auto* geometry = dynamic_cast<const FbxGeometry*>(&object);
    if (geometry == nullptr || geometry->DeformerCount(FbxDeformer::kSkin) == 0) return -1;
    const auto* skin = static_cast<const FbxSkin*>(geometry->Deformer(0, FbxDeformer::kSkin));
    return skin != nullptr ? skin->ClusterCount() : 0;
}

// On false the output is left untouched. Otherwise it receives the cluster's link and its two bind
// matrices, for an index numbered as in SkinClusterAt.
bool PoseClusterAt(const FbxObject& geometry, int index, FbxPoseCluster& out) {
    const FbxCluster* cluster = SkinClusterAt(geometry, index);
    if (cluster == nullptr) return false;
    out.link = cluster->Link();
    cluster->TransformMatrix(out.transform);
    cluster->TransformLinkMatrix(out.transformLink);
    return true;
}

// Normals by polygon vertex on the node's mesh become normals by control
// point.
void RegenerateVertexNormals(FbxNode& node) {
    FbxMesh* mesh = FbxCastToMesh(node.NodeAttribute());
    const FbxGeometryLayer* layer = mesh != nullptr ? mesh->Layer(0) : nullptr;
    const FbxNormalChannel* normals = layer != nullptr ? layer->NormalChannel() : nullptr;
    // Only layer 0 is considered, and normals in another mapping are left alone, so a mesh already
    // converted is not generated again.
    if (normals == nullptr || normals->Mapping() != FbxLayerChannel::kByPolygonVertex) return;
    (void)mesh->GenerateNormals(true, true, false);
}

}  // namespace

// Allocators are bound before the hooks, and repeating the call writes the same entries over
// themselves, apart from the cache components guarded at the end.
void FbxGeometryClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::LayerContainer, &FbxAllocateObject<FbxLayerContainer>);
    FbxClassTable::Bind(S::GeometryBase, &FbxAllocateObject<FbxGeometryBase>);
    FbxClassTable::Bind(S::Geometry, &FbxAllocateObject<FbxGeometry>);
    FbxClassTable::Bind(S::Mesh, &FbxAllocateObject<FbxMesh>);
    FbxClassTable::Bind(S::ProceduralGeometry, &FbxAllocateObject<FbxProceduralGeometry>);
    FbxClassTable::Bind(S::Deformer, &FbxAllocateObject<FbxDeformer>);
    FbxClassTable::Bind(S::Skin, &FbxAllocateObject<FbxSkin>);
    FbxClassTable::Bind(S::SubDeformer, &FbxAllocateObject<FbxSubDeformer>);
    FbxClassTable::Bind(S::Cluster, &FbxAllocateObject<FbxCluster>);
    FbxClassTable::Bind(S::BlendShape, &FbxAllocateObject<FbxBlendShape>);
    FbxClassTable::Bind(S::BlendShapeChannel, &FbxAllocateObject<FbxBlendShapeChannel>);
    FbxClassTable::Bind(S::Shape, &FbxAllocateObject<FbxShape>);
    FbxClassTable::Bind(S::VertexCacheDeformer, &FbxAllocateObject<FbxVertexCacheDeformer>);
    FbxClassTable::Bind(S::Cache, &FbxAllocateObject<FbxCache>);
    FbxClassTable::Bind(S::GeometryWeightedMap, &FbxAllocateObject<FbxGeometryWeightedMap>);
    FbxClassTable::Bind(S::Nurbs, &FbxAllocateObject<FbxNurbs>);
    FbxClassTable::Bind(S::NurbsSurface, &FbxAllocateObject<FbxNurbsSurface>);
    FbxClassTable::Bind(S::NurbsCurve, &FbxAllocateObject<FbxNurbsCurve>);
    FbxClassTable::Bind(S::Line, &FbxAllocateObject<FbxLine>);
    FbxClassTable::Bind(S::Boundary, &FbxAllocateObject<FbxBoundary>);
    FbxClassTable::Bind(S::TrimNurbsSurface, &FbxAllocateObject<FbxTrimNurbsSurface>);
    FbxClassTable::Bind(S::Patch, &FbxAllocateObject<FbxPatch>);
    FbxClassTable::Bind(S::SubDiv, &FbxAllocateObject<FbxSubDiv>);
    FbxSceneChannelFixups::Install();
    // Starting from the current hooks matters: installing a fresh set with one field filled would
    // drop the other entries.
    FbxSceneFixupHooks sceneHooks = FbxScene::FixupHooks();
    sceneHooks.regenerateVertexNormals = &RegenerateVertexNormals;
    FbxScene::InstallFixupHooks(sceneHooks);

    FbxDuplicatorHooks hooks = FbxDuplicator::Hooks();
    hooks.remapLayerReferences = &FbxLayerReferences::Remap;
    FbxDuplicator::InstallHooks(hooks);

    FbxPoseHooks poseHooks = FbxPose::Hooks();
    // The count and the lookup belong together, since a caller walks the clusters by index up to
    // the count. Both number the clusters across all skins, unlike the third hook, which looks at
    // the first skin alone.
    poseHooks.clusterCount = &SkinClusterCount;
    poseHooks.clusterAt = &PoseClusterAt;
    poseHooks.firstSkinClusterCount = &FirstSkinClusterCount;
    FbxPose::InstallHooks(poseHooks);

    FbxGeometryPivotConversion::Install();
    FbxNodeGeometry::Install();

    // Once per process: a program (or a test) that put components of its
    // own in place keeps them when the classes are bound again.
    static bool cacheComponentsInstalled = false;
    if (!cacheComponentsInstalled) {
        // The flag is static to the function, so it outlives the call and later bindings skip the
        // whole block.
        cacheComponentsInstalled = true;
        FbxCacheComponents components = FbxCacheComponents::Current();
        components.makeMcCache = &FbxMcCache::Make;
        components.convertFromPc2 = &McCacheFile::ConvertFromPc2;
        components.convertToPc2 = &McCacheFile::ConvertToPc2;
        FbxCacheComponents::Install(components);
    }
}

}  // namespace rezida
