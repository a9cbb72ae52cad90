// Smoothing channel conversions for formats and tools with other
// conventions: per-polygon groups to per-edge flags, normals to per-edge
// flags, and a control point per polygon vertex.
#include <cmath>
#include <cstdint>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

// An element the array cannot give reads as 0, which as a smoothing value means no group for a
// polygon and hard for an edge.
std::int32_t IntAt(FbxChannelArray& array, int index) {
    std::int32_t value = 0;
    return array.ValueAt(index, &value, FbxValueKind::kInteger) ? value : 0;
}

// The normal a polygon vertex names, through the index array in
// index-to-direct mode.
FbxVec4 NormalAt(FbxNormalChannel& normals, int element) {
    // With direct reference the element itself is the position in the direct array.
    int at = element;
    if (normals.Reference() == C::kIndexToDirect) at = IntAt(normals.IndexArray(), element);
    return normals.DirectArray().ElementAsVec4(at);
}

// Compares x, y and z one by one with an absolute tolerance of 1e-6; the fourth component plays no
// part.
bool SameNormal(const FbxVec4& a, const FbxVec4& b) {
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(a[c] - b[c]) > 1e-6) return false;
    }
    return true;
}

// Every target shape of every blend shape of the mesh, in order.
template <typename Visit>
void ForEachTargetShape(FbxMesh& mesh, Visit&& visit) {
    for (int b = 0; b < mesh.DeformerCount(FbxDeformer::kBlendShape); ++b) {
        auto* blend = dynamic_cast<FbxBlendShape*>(mesh.Deformer(b, FbxDeformer::kBlendShape));
        // Null channels and null shapes are passed over as well, so the visitor can take its shape
        // by reference without a check.
        if (blend == nullptr) continue;
        for (int c = 0; c < blend->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blend->Channel(c);
            for (int s = 0; channel != nullptr && s < channel->TargetShapeCount(); ++s) {
                if (FbxShape* shape = channel->TargetShape(s)) visit(*shape);
            }
        }
    }
}

FbxNormalChannel* FirstNormals(FbxGeometryBase& geometry) {
    FbxGeometryLayer* layer = geometry.LayerWithChannel(0, C::kNormal, false);
    return layer != nullptr ? layer->NormalChannel() : nullptr;
}

}  // namespace

// Turns per-polygon group masks into per-edge flags in the same channel: an edge is smooth when
// the polygons around it have at least one group bit in common. Polygons with masks 3 and 6 share
// bit 2, so their edge gets 1; masks 1 and 2 share nothing, so it gets 0.
bool FbxGeometryConversion::PolygonSmoothingToEdges(FbxMesh& mesh, int ordinal) {
    FbxGeometryLayer* layer = mesh.LayerWithChannel(ordinal, C::kSmoothing, false);
    FbxSmoothingChannel* smoothing = layer != nullptr ? layer->SmoothingChannel() : nullptr;
    if (smoothing == nullptr || smoothing->Mapping() != C::kByPolygon ||
        smoothing->Reference() != C::kDirect) {
        return false;
    }
    if (mesh.EdgeCount() == 0 && !mesh.BuildEdges()) return false;
    FbxMesh::Adjacency edgeToPolygons;
    FbxMesh::Adjacency polygonToEdges;
    if (!mesh.EdgePolygonAdjacency(edgeToPolygons, polygonToEdges)) return false;
    const int edges = mesh.EdgeCount();
    // The flags are collected apart because the channel's array still holds the polygon masks that
    // later edges have to read.
    FbxDynArray<std::int32_t> flags;
    if (edges > 0 && !flags.Resize(edges)) return false;
    FbxChannelArray& masks = smoothing->DirectArray();
    for (int e = 0; e < edges; ++e) {
        const int begin = edgeToPolygons.offsets[e];
        const int end = edgeToPolygons.offsets[e + 1];
        // An edge that no polygon uses has no masks to compare and counts as smooth.
        if (begin == end) {
            flags[e] = 1;
            continue;
        }
        // All bits set is the neutral start for the AND, so an edge with a single polygon ends up
        // with that polygon's own mask and is smooth unless the mask is 0.
        std::uint32_t shared = ~0u;
        for (int i = begin; i < end; ++i) {
            shared &= static_cast<std::uint32_t>(IntAt(masks, edgeToPolygons.items[i]));
        }
        flags[e] = shared != 0 ? 1 : 0;
    }
    // Every element is written below, so the masks need not be cleared
    // first; an array that cannot take the edges keeps its polygons.
    if (!masks.Resize(edges)) return false;
    smoothing->SetMapping(C::kByEdge);
    for (int e = 0; e < edges; ++e) masks.StoreIntAt(e, flags[e]);
    return true;
}

// Marks an edge smooth when exactly two polygon sides meet there and their normals agree at both
// ends. The result replaces the smoothing channel the mesh had, or goes on the first layer when
// there was none.
bool FbxGeometryConversion::NormalsToEdgeSmoothing(FbxMesh& mesh) {
    FbxNormalChannel* normals = FirstNormals(mesh);
    if (normals == nullptr || normals->Reference() == C::kIndex ||
        (normals->Mapping() != C::kByPolygonVertex && normals->Mapping() != C::kByControlPoint)) {
        return false;
    }
    if (mesh.EdgeCount() == 0 && !mesh.BuildEdges()) return false;
    const int edges = mesh.EdgeCount();
    // The new channel is sized before the layer is touched, so a failure up to that point leaves
    // the mesh's existing smoothing in place.
    FbxSmoothingChannel* smoothing = FbxLayerChannel::CreateSmoothing(&mesh, "");
    if (smoothing == nullptr) return false;
    smoothing->SetMapping(C::kByEdge);
    if (!smoothing->DirectArray().Resize(edges)) {
        FbxLayerChannel::Destroy(smoothing);
        return false;
    }
    FbxGeometryLayer* layer = mesh.LayerWithChannel(0, C::kSmoothing, false);
    if (layer != nullptr) {
        FbxLayerChannel::Destroy(layer->SmoothingChannel());
    } else {
        if (mesh.LayerCount() == 0 && mesh.AppendLayer() < 0) {
            FbxLayerChannel::Destroy(smoothing);
            return false;
        }
        layer = mesh.Layer(0);
    }
    layer->SetSmoothingChannel(smoothing);
    FbxChannelArray& flags = smoothing->DirectArray();
    // With one normal per control point, polygons meeting at an edge use the same normals at both
    // ends, so no comparison is needed.
    if (normals->Mapping() == C::kByControlPoint) {
        for (int e = 0; e < edges; ++e) flags.StoreIntAt(e, 1);
        return true;
    }

    // Per edge the polygon-vertex pairs of its sides, oriented along it.
    struct Sides {
        std::int32_t count;
        std::int32_t start[2];
        std::int32_t end[2];
    };
    FbxDynArray<Sides> sides;
    if (edges > 0 && !sides.Resize(edges)) return false;
    // The lookup serves the EdgeBetween calls of the loop below and is dropped right after it.
    mesh.BuildEdgeLookup();
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        const int first = mesh.PolygonFirstVertex(p);
        const int size = mesh.PolygonSize(p);
        for (int k = 0; k < size; ++k) {
            const int i = first + k;
            // The modulo closes the polygon: in a quad, k = 3 pairs the last vertex with the
            // first.
            const int j = first + (k + 1) % size;
            bool reversed = false;
            const int e = mesh.EdgeBetween(mesh.PolygonVertex(p, k),
                                           mesh.PolygonVertex(p, (k + 1) % size), reversed);
            if (e < 0 || e >= edges) continue;
            Sides& s = sides[e];
            // The count sticks at 3 from the third side on, so such an edge can never pass the
            // test for exactly two sides below.
            if (s.count >= 2) {
                s.count = 3;  // more than two polygon sides
                continue;
            }
            // Neighbours usually walk a common edge in opposite directions, so a reversed side is
            // swapped to put the same control point in the same slot. If one quad walks the edge
            // as vertices 2 to 3 and the next one walks it backwards as 7 to 4, the starts are 2
            // and 4 and the ends 3 and 7.
            s.start[s.count] = reversed ? j : i;
            s.end[s.count] = reversed ? i : j;
            ++s.count;
        }
    }
    mesh.DropEdgeLookup();
    for (int e = 0; e < edges; ++e) {
        const Sides& s = sides[e];
        // Border edges, with one side, come out hard whatever their normals.
        const bool smooth =
            s.count == 2 &&
            SameNormal(NormalAt(*normals, s.start[0]), NormalAt(*normals, s.start[1])) &&
            SameNormal(NormalAt(*normals, s.end[0]), NormalAt(*normals, s.end[1]));
        flags.StoreIntAt(e, smooth ? 1 : 0);
    }
    return true;
}

// Gives the polygon a group bit unless a neighbour across a hard edge already has it, since a
// common bit would make that edge smooth. On refusal the masks stay as they were, so another bit
// can be tried. Here `smoothing` holds per-edge flags, not polygon masks.
bool FbxGeometryConversion::TryAssignSmoothingBit(std::uint32_t bit,
                                                  FbxDynArray<std::int32_t>& masks, int polygon,
                                                  const FbxMesh::Adjacency& edgeToPolygons,
                                                  const FbxMesh::Adjacency& polygonToEdges,
                                                  FbxChannelArray& smoothing) {
    // The offsets hold one entry more than there are polygons, because a polygon's edges end where
    // the next one's begin.
    if (polygon < 0 || polygon >= masks.Count() || polygon + 1 >= polygonToEdges.offsets.Count()) {
        return false;
    }
    if ((static_cast<std::uint32_t>(masks[polygon]) & bit) != 0) return true;
    for (int i = polygonToEdges.offsets[polygon]; i < polygonToEdges.offsets[polygon + 1]; ++i) {
        const int e = polygonToEdges.items[i];
        // Only hard edges restrict the choice; across a smooth edge the neighbour may have the
        // same bit.
        if (IntAt(smoothing, e) != 0 || e + 1 >= edgeToPolygons.offsets.Count()) continue;
        for (int k = edgeToPolygons.offsets[e]; k < edgeToPolygons.offsets[e + 1]; ++k) {
            const int q = edgeToPolygons.items[k];
            // The edge's list names this polygon too, so it must be left out of the comparison.
            if (q != polygon && q >= 0 && q < masks.Count() &&
                (static_cast<std::uint32_t>(masks[q]) & bit) != 0) {
                return false;
            }
        }
    }
    masks[polygon] = static_cast<std::int32_t>(static_cast<std::uint32_t>(masks[polygon]) | bit);
    return true;
}

// Gives each polygon vertex a control point of its own, so normals per polygon vertex become
// normals per control point. Two triangles 0 1 2 and 0 2 3 on four points end with six points,
// copied from 0 1 2 0 2 3, and the indices 0 to 5.
bool FbxGeometryConversion::SplitPointsPerPolygonVertex(FbxMesh& mesh) {
    const int n = mesh.ControlPointCount();
    const int m = mesh.PolygonVertexCount();
    FbxNormalChannel* normals = FirstNormals(mesh);
    // New point i takes direct normal i unchanged, so there must be exactly one per polygon
    // vertex.
    if (normals == nullptr || normals->DirectArray().Count() != m) return false;
    // The shapes are checked before anything changes, because they are regathered with the same
    // corners and must match the mesh in points and normals.
    bool shapesFit = true;
    ForEachTargetShape(mesh, [&](FbxShape& shape) {
        FbxNormalChannel* shapeNormals = FirstNormals(shape);
        shapesFit = shapesFit && shape.ControlPointCount() == n && shapeNormals != nullptr &&
                    shapeNormals->DirectArray().Count() == m;
    });
    if (!shapesFit) return false;
    const std::int32_t* indices = mesh.PolygonVertexIndices();
    // A polygon vertex outside the points leaves everything as it was.
    for (int i = 0; i < m; ++i) {
        if (indices[i] < 0 || indices[i] >= n) return false;
    }
    // This copy keeps the old numbering for the shapes and the skin after the mesh has its new
    // points.
    FbxDynArray<std::int32_t> corners;
    if (m > 0 && !corners.Resize(m)) return false;
    for (int i = 0; i < m; ++i) corners[i] = indices[i];

    // Only the mapping of the normals has to change afterwards, as the gathered points now stand
    // in the order of the normals.
    if (!GatherPoints(mesh, corners)) return false;
    normals->SetMapping(C::kByControlPoint);
    ForEachTargetShape(mesh, [&](FbxShape& shape) {
        FirstNormals(shape)->SetMapping(C::kByControlPoint);
        (void)GatherPoints(shape, corners);
    });

    FbxDynArray<FbxCluster*> old;
    auto* skin = dynamic_cast<FbxSkin*>(mesh.Deformer(0, FbxDeformer::kSkin));
    if (skin != nullptr) {
        // Taking cluster 0 until none is left empties the skin; `old` keeps the clusters alive as
        // the source of the mapped ones.
        while (skin->ClusterCount() > 0) {
            FbxCluster* cluster = skin->Cluster(0);
            (void)skin->DetachCluster(cluster);
            if (!old.Append(cluster)) cluster->Dispose();
        }
        FbxWeightedMappingTable table(n, m);
        // An old point maps to each of its copies with the full weight 1.0, not a share of it: in
        // the two triangles above, point 2 maps to both 2 and 4.
        for (int i = 0; i < m; ++i) (void)table.AddMapping(corners[i], i, 1.0);
        FbxDynArray<FbxCluster*> mapped = MapClusters(old, n, m, table);
        for (FbxCluster* cluster : mapped) {
            if (!skin->AttachCluster(cluster)) cluster->Dispose();
        }
    }
    // Renumbering comes last, when nothing needs the old indices from the mesh any more.
    std::int32_t* renumbered = mesh.PolygonVertexIndices();
    for (int i = 0; i < m; ++i) renumbered[i] = i;
    for (FbxCluster* cluster : old) cluster->Dispose();
    return true;
}

// Rebuilds the control points so that new point i is old point indices[i]; an index may occur many
// times.
bool FbxGeometryConversion::GatherPoints(FbxGeometryBase& geometry,
                                         const FbxDynArray<std::int32_t>& indices) {
    const int n = geometry.ControlPointCount();
    // The old points are copied out first, since the new ones are written into the same geometry
    // and would overwrite sources still to be read.
    FbxDynArray<FbxVec4> old;
    if (n > 0 && !old.Resize(n)) return false;
    for (int i = 0; i < n; ++i) old[i] = geometry.ControlPointAt(i);
    if (!geometry.AllocateControlPoints(indices.Count())) return false;
    for (int i = 0; i < indices.Count(); ++i) {
        const int from = indices[i];
        // An index outside the old points yields a default vector instead of a read out of range.
        geometry.StoreControlPoint(from >= 0 && from < n ? old[from] : FbxVec4(), i);
    }
    return true;
}

}  // namespace rezida
