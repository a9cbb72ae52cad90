/*
 * Moves a mesh's control points to where they stand at a given time and answers two questions
 * about the result: the node's bounding box and the nearest hit of a ray. Points are copied out of
 * the geometry first, then blend shapes shift the copy in the mesh's own space, and skins carry it
 * on into world space; skins have to come second because they start from the shifted points. An
 * infinite time stands for the undeformed mesh, for which the node's transform alone is used.
 * Install hands the two queries to the hook tables through which the conversions and the scene
 * call them.
 */
#include "geometry/node_geometry.h"

#include <algorithm>
#include <cfloat>

#include "foundation/math/affine_matrix.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "scene/conversions/conversion_hooks.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

// The starting value for searches of a minimum; its negative starts the maximum.
constexpr double kLargest = DBL_MAX;

bool IsLargestTime(FbxTimeValue time) { return time.Ticks() == FbxTimeValue::kInfinite; }

// The node's global transform at the time after its geometric transform.
FbxAffine4 NodeTransform(FbxNode& node, FbxTimeValue time) {
    FbxAffine4 geometric;
    geometric.Compose(node.GeometricTranslation(0), node.GeometricRotation(0),
                      node.GeometricScaling(0));
    FbxAffine4 global = node.GlobalTransformAt(time, FbxNode::kSourcePivot);
    // The geometric transform is the right-hand factor, so it acts on a point before the node's
    // global transform does.
    global.MultiplyInPlace(geometric);
    return global;
}

FbxVec4 Sub(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a.x() - b.x(), a.y() - b.y(), a.z() - b.z(), 0.0);
}
FbxVec4 Cross(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                   a.x() * b.y() - a.y() * b.x(), 0.0);
}
double Dot(const FbxVec4& a, const FbxVec4& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

// "DeformPercent" of the channel at the time, through the evaluator when
// there is one.
double PercentAt(const FbxBlendShapeChannel& channel, FbxTimeValue time) {
    // The stored value is the fallback; it is replaced only if the evaluator yields something
    // readable as a number.
    double percent = channel.DeformPercent().GetDouble();
    if (const FbxValueSlot* slot = channel.DeformPercent().EvaluateAt(time)) {
        double evaluated = 0.0;
        if (slot->ReadAs(&evaluated, FbxValueKind::kNumber)) percent = evaluated;
    }
    return percent;
}

// Each channel moves the points toward its targets: between the two targets
// whose full weights enclose the percentage (the base shape below the
// first), linearly; past the last target the last segment goes on.
void ApplyBlendShapes(FbxDynArray<FbxVec4>& points, FbxGeometry& geometry, FbxTimeValue time) {
    const int count = points.Count();
    FbxDynArray<FbxVec4> base;
    // Offsets are measured against these untouched points, so the channels add up independently
    // and their order does not matter.
    if (!base.Resize(count)) return;
    for (int i = 0; i < count; ++i) base[i] = points[i];
    const int blendShapes = geometry.DeformerCount(FbxDeformer::kBlendShape);
    for (int d = 0; d < blendShapes; ++d) {
        const auto* blendShape =
            static_cast<FbxBlendShape*>(geometry.Deformer(d, FbxDeformer::kBlendShape));
        const int channels = blendShape != nullptr ? blendShape->ChannelCount() : 0;
        for (int c = 0; c < channels; ++c) {
            const FbxBlendShapeChannel* channel = blendShape->Channel(c);
            if (channel == nullptr) continue;
            const int targets = channel->TargetShapeCount();
            // Each target needs its own full weight, since the search below reads one per target.
            if (targets == 0 || channel->FullWeightCount() < targets) continue;
            const double percent = PercentAt(*channel, time);
            if (percent == 0.0) continue;
            const double* full = channel->FullWeights();
            // Finds the segment that holds the percentage. With full weights 50 and 100, 25 lies
            // halfway from the base to the first target (k = 0, t = 0.5), and 75 halfway between
            // the targets (k = 1, t = 0.5). At 120 the search stops at the last target with t =
            // 1.4, beyond it. A negative percentage stays at k = 0 and moves away from the first
            // target.
            int k = 0;
            while (k < targets - 1 && full[k] < percent) ++k;
            const double lowWeight = k > 0 ? full[k - 1] : 0.0;
            const double span = full[k] - lowWeight;
            // Two targets with equal weights, or a first target at weight 0, leave no segment to
            // divide by.
            if (span == 0.0) continue;
            const double t = (percent - lowWeight) / span;
            FbxShape* high = channel->TargetShape(k);
            FbxShape* low = k > 0 ? channel->TargetShape(k - 1) : nullptr;
            if (high == nullptr || (k > 0 && low == nullptr)) continue;
            const int highCount = high->ControlPointCount();
            const FbxVec4* highPoints = high->ControlPoints();
            const int lowCount = low != nullptr ? low->ControlPointCount() : 0;
            const FbxVec4* lowPoints = low != nullptr ? low->ControlPoints() : nullptr;
            for (int i = 0; i < count; ++i) {
                // A target with fewer points leaves the others where they are.
                if (i >= highCount || (low != nullptr && i >= lowCount)) continue;
                const FbxVec4& from = low != nullptr ? lowPoints[i] : base[i];
                for (int a = 0; a < 3; ++a) {
                    // Adds just the difference from the base. If one channel carries a coordinate
                    // from 0 to 5 and another carries it from 0 to 2, the point ends up at 7.
                    points[i][a] += from[a] + (highPoints[i][a] - from[a]) * t - base[i][a];
                }
            }
        }
    }
}

// Linear blending over the clusters of every skin: a point goes with each
// link's motion since the bind pose, weighted. The first cluster's link mode
// decides what the weights mean: normalised by their sum, completed to one
// by the point following the node, or added as they are. Points no cluster
// holds follow the node.
void ApplySkins(FbxDynArray<FbxVec4>& points, FbxGeometry& geometry, FbxTimeValue time,
                const FbxAffine4& nodeTransform) {
    const int count = points.Count();
    FbxDynArray<FbxVec4> sum;
    FbxDynArray<double> weight;
    if (!sum.Resize(count) || !weight.Resize(count)) return;
    // Stays -1 until a cluster with a link is met. That cluster's mode then applies to all
    // clusters of all skins, because their contributions end up in the same sums.
    int mode = -1;
    const int skins = geometry.DeformerCount(FbxDeformer::kSkin);
    for (int s = 0; s < skins; ++s) {
        auto* skin = static_cast<FbxSkin*>(geometry.Deformer(s, FbxDeformer::kSkin));
        const int clusters = skin != nullptr ? skin->ClusterCount() : 0;
        for (int c = 0; c < clusters; ++c) {
            FbxCluster* cluster = skin->Cluster(c);
            FbxNode* link = cluster != nullptr ? cluster->Link() : nullptr;
            if (link == nullptr) continue;
            if (mode < 0) mode = cluster->LinkMode();
            FbxAffine4 mesh;
            FbxAffine4 bind;
            cluster->TransformMatrix(mesh);
            // The two matrices describe the bind pose: where the mesh stood and where the link
            // stood. The motion takes a point from the mesh's space into world space, so skinned
            // points need no node transform afterwards.
            cluster->TransformLinkMatrix(bind);
            // p · mesh · bind⁻¹ · link(time).
            const FbxAffine4 motion = link->GlobalTransformAt(time, FbxNode::kSourcePivot)
                                          .Product(bind.Inverted())
                                          .Product(mesh);
            // Indices and weights are separate arrays; the shorter one limits how many pairs can
            // be read.
            const int n =
                std::min(cluster->ControlPointIndexCount(), cluster->ControlPointWeightCount());
            const std::int32_t* indices = cluster->ControlPointIndices();
            const double* weights = cluster->ControlPointWeights();
            for (int i = 0; i < n; ++i) {
                const int index = indices[i];
                if (index < 0 || index >= count || weights[i] == 0.0) continue;
                // Reads the point but leaves it alone, as other clusters may hold the same point
                // and must start from the same position. The results gather in sum.
                const FbxVec4 moved = motion.TransformPoint(points[index]);
                for (int a = 0; a < 3; ++a) sum[index][a] += moved[a] * weights[i];
                weight[index] += weights[i];
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const FbxVec4 still = nodeTransform.TransformPoint(points[i]);
        // Also keeps the normalising branch from dividing by zero.
        if (weight[i] == 0.0) {
            points[i] = still;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            // Suppose the weights of a point add up to 0.6. Normalising divides the sum by 0.6;
            // the second mode adds 0.4 of the position the point has when it follows the node;
            // otherwise the sum is used as it is, which pulls the point toward the origin.
            if (mode == FbxCluster::kNormalize) {
                points[i][a] = sum[i][a] / weight[i];
            } else if (mode == FbxCluster::kTotalOne) {
                points[i][a] = sum[i][a] + still[a] * (1.0 - weight[i]);
            } else {
                points[i][a] = sum[i][a];
            }
        }
    }
}

// Gives the deformers a copy to work on, so the geometry's own points stay unchanged. False when
// there are no points to copy.
bool CopyControlPoints(FbxDynArray<FbxVec4>& points, FbxGeometry& geometry) {
    const int count = geometry.ControlPointCount();
    const FbxVec4* source = geometry.ControlPoints();
    if (count <= 0 || source == nullptr || !points.Resize(count)) return false;
    for (int i = 0; i < count; ++i) points[i] = source[i];
    return true;
}

// A mesh that counts: loaded with points, or not loaded yet.
FbxMesh* CountedMesh(FbxNode& node, int index) {
    FbxNodeAttribute* attribute = node.AttributeAt(index);
    if (attribute == nullptr || attribute->AttributeKind() != FbxAttributeKind::kMesh) {
        return nullptr;
    }
    auto* mesh = dynamic_cast<FbxMesh*>(attribute);
    // A loaded mesh without points has nothing to offer, but one that is not loaded cannot be
    // judged by its count yet and is let through.
    if (mesh == nullptr || (mesh->HasContentLoaded() && mesh->ControlPointCount() == 0)) {
        return nullptr;
    }
    return mesh;
}

// True for a mesh without polygons as well; RayHit then simply finds nothing in it.
bool IsTriangleMesh(const FbxMesh& mesh) {
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        if (mesh.PolygonSize(p) != 3) return false;
    }
    return true;
}

}  // namespace

// The Möller–Trumbore test: solves for the hit as corner0 + u·e1 + v·e2 without computing the
// plane first. For origin (0.25, 0.25, 1), direction (0, 0, -1) and corners (0,0,0), (1,0,0),
// (0,1,0), det is 1, u and v are 0.25, and the distance is 1. The distance counts in lengths of
// the direction, which need not be a unit vector. It is written on a hit only.
bool RayTriangleHit(double& distance, const FbxVec4& origin, const FbxVec4& direction,
                    const FbxVec4& corner0, const FbxVec4& corner1, const FbxVec4& corner2,
                    bool cull) {
    const FbxVec4 e1 = Sub(corner1, corner0);
    const FbxVec4 e2 = Sub(corner2, corner0);
    const FbxVec4 p = Cross(direction, e2);
    const double det = Dot(e1, p);
    // A determinant near zero means the ray runs along the triangle's plane. Its sign tells the
    // side: positive where the corners appear counterclockwise from the ray's origin. Culling
    // therefore also drops the negative ones.
    if (cull ? det < 1e-6 : (det <= 1e-6 && det >= -1e-6)) return false;
    const FbxVec4 s = Sub(origin, corner0);
    const double u = Dot(s, p) / det;
    if (u < 0.0 || u > 1.0) return false;
    const FbxVec4 q = Cross(s, e1);
    const double v = Dot(direction, q) / det;
    // u and v are each non-negative by now, so the sum stays within 1 exactly inside the triangle;
    // alone they would admit the whole parallelogram.
    if (v < 0.0 || u + v > 1.0) return false;
    const double t = Dot(e2, q) / det;
    // Drops hits behind the origin or practically on it; the negated form drops a NaN distance
    // too.
    if (!(t > 1e-6)) return false;
    distance = t;
    return true;
}

// Expects the geometry's own points in the array and transforms them in place. The result says
// whether skins placed the points, not whether the call succeeded; RayHit ignores it.
bool FbxNodeGeometry::WorldControlPoints(FbxDynArray<FbxVec4>& points, FbxNode& node,
                                         FbxGeometry& geometry, FbxTimeValue time) {
    if (points.IsEmpty()) return false;
    const bool skinned = geometry.DeformerCount(FbxDeformer::kSkin) > 0;
    const bool blended = geometry.BlendShapeChannelTotal() > 0;
    if (geometry.DeformerCount(FbxDeformer::kVertexCache) > 0 && !IsLargestTime(time)) {
        return false;
    }
    const FbxAffine4 transform = NodeTransform(node, time);
    if ((!skinned && !blended) || IsLargestTime(time)) {
        for (FbxVec4& point : points) point = transform.TransformPoint(point);
        return false;
    }
    // The order is fixed: targets are given in the mesh's space, and after the skins the points
    // are no longer in it.
    if (blended) ApplyBlendShapes(points, geometry, time);
    if (skinned) {
        // The node's transform goes along for points that no cluster holds, and for the share that
        // the weights leave open.
        ApplySkins(points, geometry, time, transform);
        return true;
    }
    // Blend shapes alone leave the points in the geometry's space.
    for (FbxVec4& point : points) point = transform.TransformPoint(point);
    return false;
}

// Returns bits that tell the caller what was applied: 1 for skins, 2 for blend shapes, 3 for both.
// They also tell the space of the box: world space when bit 1 is set, the mesh's own otherwise. On
// 0 nothing was computed and both outputs are unchanged.
int FbxNodeGeometry::DeformedBounds(FbxVec4& minimum, FbxVec4& maximum, FbxTimeValue time,
                                    FbxNode& node, FbxGeometry& geometry) {
    const bool skinned = geometry.DeformerCount(FbxDeformer::kSkin) > 0;
    const bool blended = geometry.BlendShapeChannelTotal() > 0;
    if (geometry.ControlPointCount() <= 0 || (!skinned && !blended)) return 0;
    FbxDynArray<FbxVec4> points;
    if (!CopyControlPoints(points, geometry)) return 0;
    if (blended) ApplyBlendShapes(points, geometry, time);
    if (skinned) ApplySkins(points, geometry, time, NodeTransform(node, time));
    minimum = FbxVec4(kLargest, kLargest, kLargest, 0.0);
    maximum = -minimum;
    for (const FbxVec4& point : points) {
        for (int a = 0; a < 3; ++a) {
            if (point[a] < minimum[a]) minimum[a] = point[a];
            if (point[a] > maximum[a]) maximum[a] = point[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        // An axis on which no coordinate replaced the starting value would otherwise report a huge
        // extent.
        if (minimum[a] == kLargest) minimum[a] = 0.0;
        if (maximum[a] == -kLargest) maximum[a] = 0.0;
    }
    return (skinned ? 1 : 0) + (blended ? 2 : 0);
}

bool FbxNodeGeometry::BoundingBox(FbxNode& node, FbxVec4& minimum, FbxVec4& maximum,
                                  FbxTimeValue time) {
    FbxVec4 low(kLargest, kLargest, kLargest, 0.0);
    FbxVec4 high = -low;
    bool any = false;
    bool haveTransform = false;
    FbxAffine4 transform;
    for (int i = 0; i < node.AttributeCount(); ++i) {
        FbxMesh* mesh = CountedMesh(node, i);
        if (mesh == nullptr) continue;
        mesh->ComputeBoundingBox();
        const FbxVec3 boxMin = mesh->BBoxMin().GetVec3();
        const FbxVec3 boxMax = mesh->BBoxMax().GetVec3();
        // All attributes hang on the same node and share the time, so the transform is computed
        // once, and not at all if no mesh counts.
        if (!haveTransform) {
            transform = NodeTransform(node, time);
            haveTransform = true;
        }
        FbxVec4 corners[2] = {
            transform.TransformPoint(FbxVec4(boxMin.x(), boxMin.y(), boxMin.z(), 1.0)),
            transform.TransformPoint(FbxVec4(boxMax.x(), boxMax.y(), boxMax.z(), 1.0))};
        if (!IsLargestTime(time)) {
            FbxVec4 deformedMin, deformedMax;
            const int deformed = DeformedBounds(deformedMin, deformedMax, time, node, *mesh);
            // Skinned points are in world space already; blend shapes alone
            // leave them in the mesh's, so each mesh keeps the node's
            // transform unless skins placed it.
            if ((deformed & 1) != 0) {
                corners[0] = deformedMin;
                corners[1] = deformedMax;
            } else if (deformed != 0) {
                corners[0] = transform.TransformPoint(
                    FbxVec4(deformedMin.x(), deformedMin.y(), deformedMin.z(), 1.0));
                corners[1] = transform.TransformPoint(
                    FbxVec4(deformedMax.x(), deformedMax.y(), deformedMax.z(), 1.0));
            }
        }
        // Both corners are tested against both limits, because a transform can swap them: under a
        // scale of -1 the range 1 to 2 becomes -1 to -2.
        for (const FbxVec4& corner : corners) {
            for (int a = 0; a < 3; ++a) {
                if (corner[a] < low[a]) low[a] = corner[a];
                if (corner[a] > high[a]) high[a] = corner[a];
            }
        }
        any = true;
    }
    // The outputs are assigned below this check, so a node without a counted mesh leaves the
    // caller's values as they were.
    if (!any) return false;
    minimum = low;
    maximum = high;
    return true;
}

bool FbxNodeGeometry::RayHit(FbxNode& node, FbxVec4& point, const FbxVec4& origin,
                             const FbxVec4& direction, bool cull, FbxTimeValue time) {
    // Shared by all meshes of the node, so a later mesh replaces the point only with a closer hit.
    double nearest = kLargest;
    bool any = false;
    for (int i = 0; i < node.AttributeCount(); ++i) {
        FbxMesh* mesh = CountedMesh(node, i);
        if (mesh == nullptr || !IsTriangleMesh(*mesh)) continue;
        FbxDynArray<FbxVec4> points;
        // This is also where a mesh drops out that CountedMesh let through unloaded and that still
        // has no points.
        if (!CopyControlPoints(points, *mesh)) continue;
        (void)WorldControlPoints(points, node, *mesh, time);
        const int count = points.Count();
        bool hit = false;
        for (int p = 0; p < mesh->PolygonCount(); ++p) {
            int corners[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                corners[k] = mesh->PolygonVertex(p, k);
                inside = inside && corners[k] >= 0 && corners[k] < count;
            }
            // A polygon naming a point the mesh does not have is skipped.
            if (!inside) continue;
            double distance = 0.0;
            if (RayTriangleHit(distance, origin, direction, points[corners[0]], points[corners[1]],
                               points[corners[2]], cull) &&
                distance < nearest) {
                nearest = distance;
                hit = true;
            }
        }
        // Nothing closer in this mesh; the point found in an earlier one stays.
        if (!hit) continue;
        any = true;
        // The distance is a multiple of the direction, so the two are multiplied without
        // normalising. From z = 10 along (0, 0, -2), a triangle at z = 0 gives distance 5 and the
        // point lands on z = 0.
        point = FbxVec4(origin.x() + direction.x() * nearest, origin.y() + direction.y() * nearest,
                        origin.z() + direction.z() * nearest, 1.0);
    }
    return any;
}

// Reads each table, replaces one entry and installs it again, so that hooks set by others are
// kept. Installing a fresh table instead would wipe them.
void FbxNodeGeometry::Install() noexcept {
    FbxConversionGeometryHooks hooks = FbxConversionHooks::Geometry();
    hooks.rayHit = &RayHit;
    FbxConversionHooks::InstallGeometry(hooks);
    FbxSceneFixupHooks sceneHooks = FbxScene::FixupHooks();
    sceneHooks.nodeBoundingBox = &BoundingBox;
    FbxScene::InstallFixupHooks(sceneHooks);
}

}  // namespace rezida
