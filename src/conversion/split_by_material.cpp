// Split by material: one new mesh per material a mesh's polygons use, each
// holding only the control points its polygons need, renumbered in order
// of first use, with the layer values, skin weights and shape points that
// belong to them.
#include <cstdint>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_criterion.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using PointMap = FbxOrderedMap<std::int32_t, std::int32_t>;

// One source polygon vertex taken over by a new mesh.
struct TakenVertex {
    std::int32_t polygon;
    std::int32_t controlPoint;
    std::int32_t position;
    bool shared;
};

// The working data of one material.
struct Bucket {
    FbxMesh* mesh = nullptr;
    PointMap toNew;
    // New control point -> source control point.
    FbxDynArray<std::int32_t> toSource;
    FbxDynArray<TakenVertex> taken;

    int NewIndexOf(std::int32_t source) const {
        const auto* node = toNew.Find(source);
        return node != nullptr ? node->Value() : -1;
    }
};

// The material a polygon names; every negative index, and an index the
// array cannot give, count as none (-1).
int MaterialIndexOf(FbxMaterialChannel& channel, int polygon) {
    std::int32_t value = -1;
    if (!channel.IndexArray().ValueAt(polygon, &value, FbxValueKind::kInteger)) return -1;
    return value < 0 ? -1 : value;
}

// Keeps, in order, the (index, weight) entries whose control point the new
// mesh holds, renumbered; the count kept.
int FilterWeights(const Bucket& bucket, const std::int32_t* indices, const double* weights,
                  int count, FbxDynArray<std::int32_t>& keptIndices,
                  FbxDynArray<double>& keptWeights) {
    keptIndices.Release();
    keptWeights.Release();
    for (int i = 0; i < count; ++i) {
        const int to = bucket.NewIndexOf(indices[i]);
        if (to < 0) continue;
        if (!keptIndices.Append(to) || !keptWeights.Append(weights != nullptr ? weights[i] : 0.0)) {
            return -1;
        }
    }
    return keptIndices.Count();
}

void FilterSkin(const Bucket& bucket, FbxSkin& source, FbxSkin& target) {
    FbxDynArray<std::int32_t> indices;
    FbxDynArray<double> weights;
    const int kept =
        FilterWeights(bucket, source.ControlPointIndices(), source.ControlPointBlendWeights(),
                      source.ControlPointBlendCount(), indices, weights);
    if (kept >= 0 && target.SetControlPointBlendCount(kept)) {
        for (int i = 0; i < kept; ++i) {
            target.ControlPointIndices()[i] = indices[i];
            target.ControlPointBlendWeights()[i] = weights[i];
        }
    }
    for (int c = 0; c < source.ClusterCount() && c < target.ClusterCount(); ++c) {
        FbxCluster* from = source.Cluster(c);
        FbxCluster* to = target.Cluster(c);
        if (from == nullptr || to == nullptr) continue;
        const int count = from->ControlPointIndexCount() < from->ControlPointWeightCount()
                              ? from->ControlPointIndexCount()
                              : from->ControlPointWeightCount();
        const int n = FilterWeights(bucket, from->ControlPointIndices(),
                                    from->ControlPointWeights(), count, indices, weights);
        if (n < 0 || !to->SetControlPointCount(n)) continue;
        for (int i = 0; i < n; ++i) {
            to->ControlPointIndices()[i] = indices[i];
            to->ControlPointWeights()[i] = weights[i];
        }
    }
}

// A target shape cut down to the new mesh's control points, its normals
// taken again for the polygon vertices the new mesh holds.
void FilterShape(const Bucket& bucket, FbxShape& source, FbxShape& target) {
    const int listed = source.ControlPointIndexCount();
    if (listed > 0) {
        // A sparse shape: its points follow its list of control points.
        FbxDynArray<std::int32_t> indices;
        FbxDynArray<FbxVec4> points;
        for (int i = 0; i < listed; ++i) {
            const int to = bucket.NewIndexOf(source.ControlPointIndices()[i]);
            if (to < 0) continue;
            if (!indices.Append(to) || !points.Append(source.ControlPointAt(i))) return;
        }
        if (!target.ResizeControlPointIndices(indices.Count()) ||
            !target.AllocateControlPoints(points.Count())) {
            return;
        }
        for (int i = 0; i < indices.Count(); ++i) {
            target.ControlPointIndices()[i] = indices[i];
            target.StoreControlPoint(points[i], i);
        }
    } else {
        const int count = bucket.toSource.Count();
        if (!target.AllocateControlPoints(count)) return;
        for (int i = 0; i < count; ++i) {
            target.StoreControlPoint(source.ControlPointAt(bucket.toSource[i]), i);
        }
    }
    FbxGeometryLayer* layer = target.Layer(0);
    FbxNormalChannel* normals = layer != nullptr ? layer->NormalChannel() : nullptr;
    if (normals == nullptr) return;
    normals->DirectArray().Clear();
    normals->IndexArray().Clear();
    for (const TakenVertex& vertex : bucket.taken) {
        (void)FbxGeometryConversion::CopyNormal(&target, &source, vertex.polygon,
                                                vertex.controlPoint, vertex.position, vertex.shared,
                                                false);
    }
}

// The channels keep their animation (in the scene, when there is one)
// through curve nodes of their own that share the source's curves.
void FilterBlendShape(const Bucket& bucket, FbxBlendShape& source, FbxBlendShape& target,
                      FbxScene* scene) {
    for (int c = 0; c < source.ChannelCount() && c < target.ChannelCount(); ++c) {
        FbxBlendShapeChannel* from = source.Channel(c);
        FbxBlendShapeChannel* to = target.Channel(c);
        if (from == nullptr || to == nullptr) continue;
        FbxGeometryConversion::MirrorWeightCurveNodes(scene, from, to);
        for (int s = 0; s < from->TargetShapeCount() && s < to->TargetShapeCount(); ++s) {
            FbxShape* a = from->TargetShape(s);
            FbxShape* b = to->TargetShape(s);
            if (a != nullptr && b != nullptr) FilterShape(bucket, *a, *b);
        }
    }
}

// Carries the deformers over to the new mesh through its renumbering: skins
// keep the weights of the control points it holds, shapes the points and
// normals; other deformers stay as duplicated. `blendShapes` is set when a
// blend shape was carried over. False when a deformer could not be copied:
// the others would be paired with the wrong sources.
bool CarryDeformers(const Bucket& bucket, FbxMesh& source, FbxGeometry& model, FbxScene* scene,
                    bool& blendShapes) {
    if (!bucket.mesh->CopyDeformers(model)) return false;
    for (int v = 0; v < source.DeformerCountAll(); ++v) {
        FbxDeformer* from = source.DeformerAt(v);
        FbxDeformer* to = bucket.mesh->DeformerAt(v);
        if (from == nullptr || to == nullptr) continue;
        auto* fromSkin = dynamic_cast<FbxSkin*>(from);
        auto* toSkin = dynamic_cast<FbxSkin*>(to);
        if (fromSkin != nullptr && toSkin != nullptr) {
            FilterSkin(bucket, *fromSkin, *toSkin);
            continue;
        }
        auto* fromShape = dynamic_cast<FbxBlendShape*>(from);
        auto* toShape = dynamic_cast<FbxBlendShape*>(to);
        if (fromShape != nullptr && toShape != nullptr) {
            FilterBlendShape(bucket, *fromShape, *toShape, scene);
            blendShapes = true;
        }
    }
    return true;
}

}  // namespace

bool FbxGeometryConversion::SplitSceneByMaterial(FbxScene* scene, bool replace) {
    if (scene == nullptr) return false;
    const FbxObjectCriterion isMesh = FbxObjectCriterion::ClassIsA(FbxMesh::StaticClassId());
    const FbxPropertyRef root = scene->RootProperty();
    FbxDynArray<FbxMesh*> meshes;
    const int count = root.CountSourceObjectsMatching(isMesh);
    for (int i = 0; i < count; ++i) {
        if (!meshes.Append(FbxCastToMesh(root.SourceObjectMatchingAt(isMesh, i)))) return false;
    }
    bool all = true;
    for (FbxMesh* mesh : meshes) all = SplitByMaterial(mesh, replace) && all;
    return all;
}

bool FbxGeometryConversion::SplitByMaterial(FbxMesh* mesh, bool replace) {
    if (mesh == nullptr) return false;
    FbxNode* node = mesh->NodeAt(0);
    FbxGeometry* geometry = node != nullptr ? node->Geometry() : nullptr;
    if (geometry == nullptr) return false;
    if (geometry->CountLayersWithChannel(C::kMaterial, false) > 1) return false;
    FbxGeometryLayer* materialLayer = geometry->LayerWithChannel(0, C::kMaterial, false);
    FbxMaterialChannel* materials =
        materialLayer != nullptr ? materialLayer->MaterialChannel() : nullptr;
    if (materials == nullptr || materials->Mapping() != C::kByPolygon) return true;

    // One flag per material and one for the polygons without a valid one.
    const int materialCount = node->MaterialCount();
    FbxDynArray<bool> used;
    if (!used.Resize(materialCount + 1)) return false;
    for (bool& flag : used) flag = false;
    int bucketCount = materialCount;
    const int polygons = mesh->PolygonCount();
    for (int p = 0; p < polygons; ++p) {
        const int index = MaterialIndexOf(*materials, p);
        if (index >= 0 && index < materialCount) {
            used[index] = true;
        } else {
            used[materialCount] = true;
            bucketCount = materialCount + 1;
        }
    }
    if (bucketCount <= 1) return true;

    const FbxGeometryLayer* layer0 = geometry->Layer(0);
    const bool tangents = layer0 != nullptr && layer0->TangentChannel() != nullptr;
    FbxDynArray<FbxNode*> nodes;
    for (int i = 0; i < mesh->NodeCount(); ++i) {
        if (!nodes.Append(mesh->NodeAt(i))) return false;
    }

    FbxDynArray<Bucket*> buckets;
    const auto release = [&buckets] { buckets.DeleteAll(); };
    for (int b = 0; b < bucketCount; ++b) {
        auto* bucket = FbxNew<Bucket>();
        if (bucket == nullptr || !buckets.Append(bucket)) {
            FbxDelete(bucket);
            release();
            return false;
        }
        if (!used[b]) continue;
        FbxCharString name = FbxCharString::FromText(node->NameText());
        if (!name.AppendText("_Material") || !name.Append(FbxCharString::FromInt(b))) {
            release();
            return false;
        }
        bucket->mesh = FbxMesh::Create(manager_, name.Text());
        if (bucket->mesh == nullptr) {
            release();
            return false;
        }
        for (FbxNode* user : nodes) (void)user->AddAttribute(bucket->mesh);
        (void)CopyLayerLayout(bucket->mesh, mesh);
        FbxGeometryLayer* first = bucket->mesh->Layer(0);
        if (FbxMaterialChannel* channel = first != nullptr ? first->MaterialChannel() : nullptr) {
            channel->IndexArray().Clear();
            (void)channel->IndexArray().AppendInt(b);
        }
    }

    int position = 0;
    for (int j = 0; j < polygons; ++j) {
        const int size = mesh->PolygonSize(j);
        int index = MaterialIndexOf(*materials, j);
        if (index < 0 || index >= bucketCount) index = bucketCount - 1;
        Bucket& bucket = *buckets[index];
        if (bucket.mesh == nullptr) {
            position += size > 0 ? size : 0;
            continue;
        }
        FbxMesh& target = *bucket.mesh;
        target.OpenPolygon(-1, -1, -1, false);
        bool shared = false;
        for (int k = 0; k < size; ++k) {
            const std::int32_t c = mesh->PolygonVertex(j, k);
            const auto found = bucket.toNew.FindOrInsert(c, bucket.toSource.Count());
            if (found.node == nullptr) {
                release();
                return false;
            }
            shared = !found.inserted;
            const int to = found.node->Value();
            if (!shared) {
                if (!bucket.toSource.Append(c)) {
                    release();
                    return false;
                }
                target.StoreControlPoint(mesh->ControlPointAt(c), to);
            }
            target.AppendPolygonVertex(to);
            (void)CopyPolygonVertexLayers(&target, mesh, j, k, position, shared, false);
            if (!bucket.taken.Append(TakenVertex{j, c, position, shared})) {
                release();
                return false;
            }
            ++position;
        }
        target.ClosePolygon();
        (void)CopyPolygonVertexLayers(&target, mesh, j, 0, 0, shared, true);
    }

    auto* scene = dynamic_cast<FbxScene*>(node->OwningScene());
    bool blendShapesCarried = false;
    for (Bucket* bucket : buckets) {
        if (bucket->mesh == nullptr) continue;
        // Regenerated once the mesh holds all its polygons: the tangents of
        // every earlier polygon would be computed again anyway.
        if (tangents) (void)bucket->mesh->GenerateTangentsForLayer(0, true);
        if (!CarryDeformers(*bucket, *mesh, *geometry, scene, blendShapesCarried)) {
            release();
            return false;
        }
    }
    release();

    if (replace) {
        for (FbxNode* user : nodes) {
            (void)user->DetachAttribute(mesh);
            user->Property(FbxNodeProperty::kDefaultAttributeIndex).SetInteger(0);
        }
        // Carried-over shapes animate through the same curves.
        RemoveBlendShapes(mesh, !blendShapesCarried);
        mesh->Dispose();
    }
    return true;
}

}  // namespace rezida
