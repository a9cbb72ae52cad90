// Topology edits that keep the layers lined up: removing polygons, finding
// bad polygons and coincident control points, and splitting and merging
// control points, with the skin's weights, the edges and the blend shapes'
// target shapes following the control points.
#include <climits>
#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

// Control points closer than this coincide.
constexpr double kCoincident = 0.0001;

// Calls visit(channel, kind) once for every channel in a slot of any layer
// of the container: kinds 1 to 13, then each texture kind's texture and UV
// channels. A channel held by several slots (the kind-6 slot names the
// diffuse UV channel) is visited under its first slot only.
template <typename Visit>
bool ForEachChannel(FbxLayerContainer& container, Visit&& visit) {
    FbxDynArray<C*> seen;
    const auto once = [&](C* channel, int kind) {
        if (channel == nullptr) return;
        for (C* known : seen) {
            if (known == channel) return;
        }
        if (seen.Append(channel)) visit(channel, kind);
    };
    for (int i = 0; i < container.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = container.Layer(i);
        for (int kind = C::kNormal; kind <= C::kVisibility; ++kind) {
            if (kind != C::kUV) once(layer->ChannelOfKind(kind, false), kind);
        }
        for (int kind = C::kFirstTextureKind; kind <= C::kLastTextureKind; ++kind) {
            once(layer->UVChannelForTexture(kind), kind);
            once(layer->TextureChannel(kind), kind);
        }
        once(layer->ChannelOfKind(C::kUV, false), C::kUV);
    }
    return true;
}

// The array that holds a by-control-point channel's entries: the direct
// array for Direct, else the index array.
FbxChannelArray* PointEntries(C* channel) {
    if (channel == nullptr || channel->Mapping() != C::kByControlPoint) return nullptr;
    return channel->Reference() == C::kDirect ? channel->DirectChannelArray()
                                              : channel->IndexChannelArray();
}

// Entry `to` of the array becomes a copy of entry `from` (zero when `from`
// lies outside it); the array grows to hold `to`.
void CopyEntry(FbxChannelArray* array, int from, int to) {
    alignas(16) unsigned char value[64] = {};
    if (array == nullptr || array->ElementSize() > static_cast<int>(sizeof value) || to < 0 ||
        to == INT_MAX) {
        return;
    }
    const int count = array->Count();
    if (count < 0) return;
    const bool present = from >= 0 && from < count && array->ValueAt(from, value, 0);
    if (to >= count) array->SetCount(to + 1);
    if (present) array->StoreAt(to, value, 0);
}

// Copies entry `from` of every by-control-point channel of the container to
// entry `to`.
void CopyPointEntries(FbxLayerContainer& container, int from, int to) {
    (void)ForEachChannel(container,
                         [&](C* channel, int) { CopyEntry(PointEntries(channel), from, to); });
}

// The removed control points, ascending: those whose map entry is not
// themselves.
bool RemovedPoints(const FbxDynArray<int>& map, FbxDynArray<int>& removed) {
    for (int i = 0; i < map.Count(); ++i) {
        if (map[i] != i && !removed.Append(i)) return false;
    }
    return true;
}

// Drops entries of a control point array, from the last listed to the first;
// entries the array does not hold are skipped.
void RemovePoints(FbxGeometryBase& geometry, const FbxDynArray<int>& removed) {
    FbxVec4* points = geometry.ControlPoints();
    int count = geometry.ControlPointCount();
    for (int i = removed.Count() - 1; i >= 0; --i) {
        const int at = removed[i];
        if (at >= count) continue;
        for (int j = at; j + 1 < count; ++j) points[j] = points[j + 1];
        --count;
    }
    (void)geometry.ResizeControlPoints(count);
}

// A by-control-point channel's value at a point, through its index array
// unless Direct; the zero value when it does not resolve.
template <typename T>
T ValueAtPoint(C* channel, int point) {
    T value{};
    std::int32_t at = point;
    if (channel->Reference() != C::kDirect &&
        !channel->IndexChannelArray()->ValueAt(point, &at, FbxValueKind::kInteger)) {
        return value;
    }
    (void)channel->DirectChannelArray()->ValueAt(at, value.Data(), FbxElementKindOf<T>());
    return value;
}

// Calls visit(shape) once for every target shape of the geometry's blend
// shapes.
template <typename Visit>
void ForEachTargetShape(const FbxGeometry& geometry, Visit&& visit) {
    FbxDynArray<FbxShape*> seen;
    const int total = geometry.TargetShapeTotal();
    for (int i = 0; i < total; ++i) {
        FbxShape* shape = geometry.TargetShapeAtGlobal(i);
        bool known = shape == nullptr;
        for (const FbxShape* other : seen) known = known || other == shape;
        if (!known && seen.Append(shape)) visit(*shape);
    }
}

// The new points made from each old point, in order: those of point c are
// derived[start[c]] .. derived[start[c + 1] - 1].
struct DerivedPoints {
    FbxDynArray<std::int32_t> start;
    FbxDynArray<std::int32_t> derived;

    bool Build(const FbxDynArray<std::int32_t>& origin, int oldCount) {
        FbxDynArray<std::int32_t> filled;
        if (!start.Resize(oldCount + 1) || !derived.Resize(origin.Count()) ||
            !filled.Resize(oldCount)) {
            return false;
        }
        for (std::int32_t point : origin) ++start[point + 1];
        for (int c = 0; c < oldCount; ++c) start[c + 1] += start[c];
        for (int n = 0; n < origin.Count(); ++n) {
            derived[start[origin[n]] + filled[origin[n]]++] = oldCount + n;
        }
        return true;
    }
    // Calls visit(new point) for each point made from the point.
    template <typename Visit>
    void ForEach(int point, Visit&& visit) const {
        if (point < 0 || point + 1 >= start.Count()) return;
        for (int i = start[point]; i < start[point + 1]; ++i) visit(derived[i]);
    }
};

// The (control point, weight) pairs a cluster holds: its shorter array.
int WeightPairCount(const FbxCluster& cluster) {
    return cluster.ControlPointWeightCount() < cluster.ControlPointIndexCount()
               ? cluster.ControlPointWeightCount()
               : cluster.ControlPointIndexCount();
}

}  // namespace

// ---- Helpers ----

void FbxMesh::DropPolygonCaches() noexcept {
    DropEdgeLookupAndTable();
    DropWrapTable();
}

void FbxMesh::DestroyChannelOfKind(FbxLayerChannel* channel, int kind) {
    if (channel == nullptr) return;
    for (int i = 0; i < LayerCount(); ++i) {
        FbxGeometryLayer* layer = Layer(i);
        if (layer->ChannelOfKind(kind, true) == channel)
            layer->SetChannelOfKind(nullptr, kind, true);
    }
    FbxLayerChannel::Destroy(channel);
}

void FbxMesh::RemoveEdgesEverywhere(const FbxDynArray<int>& edges) {
    if (edges.IsEmpty()) return;
    for (int i = edges.Count() - 1; i >= 0; --i) (void)edges_.RemoveAt(edges[i]);
    (void)ForEachChannel(*this, [&](C* channel, int kind) {
        if (kind == C::kSmoothing || kind == C::kEdgeCrease || kind == C::kUserData ||
            kind == C::kVisibility) {
            RemoveEdgeValues(channel, edges);
        }
    });
}

void FbxMesh::RemovePolygonValues(FbxLayerChannel* channel, int kind, int polygon, int first,
                                  int size) {
    const std::int32_t mapping = channel->Mapping();
    int at = 0;
    int count = 0;
    if (mapping == C::kByPolygon) {
        at = polygon;
        count = 1;
    } else if (mapping == C::kByPolygonVertex) {
        at = first;
        count = size;
    } else {
        return;
    }
    switch (kind) {
        case C::kMaterial:
            // Direct materials were made indexed first; they list materials,
            // not polygons.
            if (channel->Reference() == C::kDirect) return;
            break;
        case C::kSmoothing:
        case C::kHole:
            if (mapping != C::kByPolygon) return;
            break;
        case C::kVertexCrease:
        case C::kEdgeCrease:
            return;
        default:
            break;
    }
    auto* userData = dynamic_cast<FbxUserDataChannel*>(channel);
    for (int i = 0; i < count; ++i) {
        if (channel->Reference() != C::kDirect) {
            RemoveChannelEntry(channel->IndexChannelArray(), at);
        } else if (userData == nullptr) {
            RemoveChannelEntry(channel->DirectChannelArray(), at);
        } else {
            for (int m = 0; m < userData->MemberTypeCount(); ++m) {
                RemoveChannelEntry(userData->DataArrayAt(m), at);
            }
        }
    }
}

// ---- Removing polygons ----

int FbxMesh::RemovePolygon(int polygon) {
    if (polygon < 0 || polygon >= polygons_.Count()) return -1;
    const int first = polygons_[polygon].first;
    const int size = polygons_[polygon].size;
    if (first < 0 || size < 0 ||
        static_cast<std::int64_t>(first) + size > polygonVertices_.Count()) {
        return -1;
    }
    for (int i = 0; i < LayerCount(); ++i) (void)IndexMaterialChannel(i);

    // Each edge of the polygon moves to another polygon's side joining its
    // two points, or goes.
    FbxDynArray<int> gone;
    for (int e = 0; e < edges_.Count(); ++e) {
        const int entry = edges_[e];
        if (entry < first || entry - first >= size) continue;
        const int position = entry - first;
        const int a = polygonVertices_[entry];
        const int b = polygonVertices_[first + (position + 1 < size ? position + 1 : 0)];
        int found = -1;
        for (int q = 0; q < polygons_.Count() && found < 0; ++q) {
            if (q == polygon) continue;
            for (int i = 0; i < polygons_[q].size; ++i) {
                int corner = -1;
                int s = -1;
                int t = -1;
                if (SideAt(q, i, corner, s, t) && ((s == a && t == b) || (s == b && t == a))) {
                    found = corner;
                    break;
                }
            }
        }
        if (found >= 0) {
            edges_[e] = found;
        } else {
            (void)gone.Append(e);
        }
    }

    (void)ForEachChannel(*this, [&](C* channel, int kind) {
        RemovePolygonValues(channel, kind, polygon, first, size);
    });
    RemoveEdgesEverywhere(gone);

    for (int i = 0; i < size; ++i) (void)polygonVertices_.RemoveAt(first);
    (void)polygons_.RemoveAt(polygon);
    for (int q = polygon; q < polygons_.Count(); ++q) polygons_[q].first -= size;
    for (std::int32_t& entry : edges_) {
        if (entry >= first) entry -= size;
    }
    DropPolygonCaches();
    return polygon;
}

bool FbxMesh::FindBadPolygons(FbxDynArray<int>& polygons, bool stopAtFirst) const {
    for (int p = 0; p < polygons_.Count(); ++p) {
        const int size = polygons_[p].size;
        bool bad = false;
        for (int i = 0; i < size && !bad; ++i) {
            for (int j = i + 1; j < size && !bad; ++j) {
                const int a = PolygonVertex(p, i);
                bad = a != -1 && a == PolygonVertex(p, j);
            }
        }
        if (!bad) continue;
        if (stopAtFirst) return true;
        (void)polygons.Append(p);
    }
    return !stopAtFirst && !polygons.IsEmpty();
}

bool FbxMesh::HasBadPolygons() const {
    FbxDynArray<int> unused;
    return FindBadPolygons(unused, true);
}

int FbxMesh::RemoveBadPolygons() {
    FbxDynArray<int> bad;
    (void)FindBadPolygons(bad, false);
    for (int i = bad.Count() - 1; i >= 0; --i) (void)RemovePolygon(bad[i]);
    return bad.Count();
}

// ---- Coincident control points ----

bool FbxMesh::FindCoincidentControlPoints(FbxDynArray<int>& map) const {
    map.Release();
    const int count = ControlPointCount();
    if (count == 0 || !map.Resize(count)) return false;
    for (int& entry : map) entry = -1;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (map[i] == -1) map[i] = i;
        const FbxVec4 point = ControlPointAt(i);
        for (int j = i + 1; j < count; ++j) {
            if (point.Distance3(ControlPointAt(j)) < kCoincident) {
                map[j] = map[i];
                any = true;
            }
        }
    }
    return any;
}

void FbxMesh::MergeControlPoints(const FbxDynArray<int>& map) {
    const int count = ControlPointCount();
    if (map.Count() != count) return;
    for (int i = 0; i < count; ++i) {
        // Every point must merge into a point that stays.
        if (map[i] < 0 || map[i] >= count || map[map[i]] != map[i]) return;
    }
    FbxDynArray<int> removed;
    FbxDynArray<int> renumbered;
    FbxDynArray<FbxVec4> cornerNormals;
    if (!RemovedPoints(map, removed) || !renumbered.Resize(count)) return;
    if (removed.IsEmpty()) return;
    int kept = 0;
    for (int i = 0; i < count; ++i) renumbered[i] = map[i] == i ? kept++ : renumbered[map[i]];

    // Layer 0's normals are taken per corner before the points move.
    FbxGeometryLayer* layer = Layer(0);
    FbxNormalChannel* normals = layer != nullptr ? layer->NormalChannel() : nullptr;
    if (normals != nullptr) {
        if (!cornerNormals.Resize(polygonVertices_.Count())) return;
        for (int p = 0; p < polygons_.Count(); ++p) {
            for (int k = 0; k < polygons_[p].size; ++k) {
                const int corner = CornerIndex(p, k);
                if (corner >= 0) cornerNormals[corner] = CornerVec4(normals, p, k);
            }
        }
    }

    for (std::int32_t& point : polygonVertices_) {
        if (IsControlPoint(point)) point = renumbered[point];
    }

    // The first of the edges that join one pair of points stays.
    FbxDynArray<int> duplicates;
    FbxOrderedSet<std::uint64_t> joined;
    DropPolygonCaches();
    BuildWrapTable();
    for (int e = 0; e < edges_.Count(); ++e) {
        int a = -1;
        int b = -1;
        EdgeEnds(e, a, b);
        if (a < 0 || b < 0) continue;
        const auto low = static_cast<std::uint64_t>(a < b ? a : b);
        const auto high = static_cast<std::uint64_t>(a < b ? b : a);
        const auto entry = joined.FindOrInsert((low << 32) | high);
        if (entry.node != nullptr && !entry.inserted) (void)duplicates.Append(e);
    }
    DropWrapTable();
    RemoveEdgesEverywhere(duplicates);

    // The first skin's weights follow their points; a merged point's weights
    // go, its survivor keeps its own.
    if (auto* skin = static_cast<FbxSkin*>(Deformer(0, FbxDeformer::kSkin))) {
        for (int c = 0; c < skin->ClusterCount(); ++c) {
            FbxCluster* cluster = skin->Cluster(c);
            const int pairs = WeightPairCount(*cluster);
            int out = 0;
            for (int i = 0; i < pairs; ++i) {
                const int point = cluster->ControlPointIndices()[i];
                const double weight = cluster->ControlPointWeights()[i];
                if (point >= 0 && point < count && map[point] != point) continue;
                cluster->ControlPointIndices()[out] =
                    point >= 0 && point < count ? renumbered[point] : point;
                cluster->ControlPointWeights()[out] = weight;
                ++out;
            }
            (void)cluster->SetControlPointCount(out);
        }
    }

    // By-control-point values of the removed points go, layer 0's normals
    // aside: they come back per polygon vertex.
    (void)ForEachChannel(*this, [&](C* channel, int) {
        if (channel == normals) return;
        FbxChannelArray* entries = PointEntries(channel);
        for (int i = removed.Count() - 1; entries != nullptr && i >= 0; --i) {
            RemoveChannelEntry(entries, removed[i]);
        }
    });
    RemovePoints(*this, removed);
    if (normals != nullptr) {
        normals->Clear();
        normals->SetMapping(C::kByPolygonVertex);
        normals->SetReference(C::kDirect);
        FbxChannelArray& direct = normals->DirectArray();
        direct.SetCount(cornerNormals.Count());
        for (int v = 0; v < cornerNormals.Count(); ++v) direct.StoreVec4At(v, cornerNormals[v]);
    }

    ForEachTargetShape(*this, [&](FbxShape& shape) {
        if (shape.ControlPointIndexCount() == 0) {
            (void)ForEachChannel(shape, [&](C* channel, int) {
                FbxChannelArray* entries = PointEntries(channel);
                for (int i = removed.Count() - 1; entries != nullptr && i >= 0; --i) {
                    RemoveChannelEntry(entries, removed[i]);
                }
            });
            RemovePoints(shape, removed);
            return;
        }
        // A sparse shape drops its entries for merged points and renumbers
        // the others.
        FbxDynArray<int> dropped;
        for (int i = 0; i < shape.ControlPointIndexCount(); ++i) {
            std::int32_t& base = shape.ControlPointIndices()[i];
            if (base < 0 || base >= count) continue;
            if (map[base] != base) {
                (void)dropped.Append(i);
            } else {
                base = renumbered[base];
            }
        }
        for (int i = dropped.Count() - 1; i >= 0; --i) {
            std::int32_t* bases = shape.ControlPointIndices();
            const int entries = shape.ControlPointIndexCount();
            for (int j = dropped[i]; j + 1 < entries; ++j) bases[j] = bases[j + 1];
            (void)shape.ResizeControlPointIndices(entries - 1);
        }
        (void)ForEachChannel(shape, [&](C* channel, int) {
            FbxChannelArray* entries = PointEntries(channel);
            for (int i = dropped.Count() - 1; entries != nullptr && i >= 0; --i) {
                RemoveChannelEntry(entries, dropped[i]);
            }
        });
        RemovePoints(shape, dropped);
    });
    DropPolygonCaches();
}

// ---- Splitting control points ----

bool FbxMesh::SplitControlPoints(int textureKind) {
    FbxGeometryLayer* layer = Layer(0);
    if (layer == nullptr) return false;
    const int oldCount = ControlPointCount();
    const int corners = polygonVertices_.Count();
    if (static_cast<std::int64_t>(oldCount) + corners > INT_MAX) return false;
    FbxNormalChannel* normals = layer->NormalChannel();
    const bool carryNormals = normals != nullptr && (normals->Mapping() == C::kByPolygonVertex ||
                                                     normals->Mapping() == C::kByControlPoint);
    FbxUVChannel* uvs = layer->UVChannelForTexture(textureKind);
    const bool carryUVs = uvs != nullptr && (uvs->Mapping() == C::kByPolygonVertex ||
                                             uvs->Mapping() == C::kByControlPoint);

    // Each corner's values and the control point it ends on; origin[n] is
    // the point new point oldCount + n copies.
    FbxDynArray<FbxVec4> cornerNormals;
    FbxDynArray<FbxVec2> cornerUVs;
    FbxDynArray<std::int32_t> target;
    FbxDynArray<std::int32_t> origin;
    FbxDynArray<std::uint8_t> used;
    if (!cornerNormals.Resize(corners) || !cornerUVs.Resize(corners) || !target.Resize(corners) ||
        !used.Resize(oldCount)) {
        return false;
    }
    int next = oldCount;
    for (int p = 0; p < polygons_.Count(); ++p) {
        for (int k = 0; k < polygons_[p].size; ++k) {
            const int corner = CornerIndex(p, k);
            if (corner < 0) continue;
            const int point = polygonVertices_[corner];
            target[corner] = point;
            if (!IsControlPoint(point)) continue;
            if (carryNormals) cornerNormals[corner] = CornerVec4(normals, p, k);
            if (carryUVs) cornerUVs[corner] = CornerVec2(uvs, p, k);
            if (used[point] == 0) {
                used[point] = 1;
                continue;
            }
            if (!origin.Append(point)) return false;
            target[corner] = next++;
        }
    }
    const int newCount = next;
    DerivedPoints derived;
    if (!derived.Build(origin, oldCount)) return false;

    // Values by new point, taken before anything changes: a point no corner
    // uses keeps its own by-control-point value.
    FbxDynArray<FbxVec4> pointNormals;
    FbxDynArray<FbxVec2> pointUVs;
    if ((carryNormals && !pointNormals.Resize(newCount)) ||
        (carryUVs && !pointUVs.Resize(newCount)) || !ResizeControlPoints(newCount)) {
        return false;
    }
    for (int c = 0; c < oldCount; ++c) {
        if (carryNormals && normals->Mapping() == C::kByControlPoint) {
            pointNormals[c] = ValueAtPoint<FbxVec4>(normals, c);
        }
        if (carryUVs && uvs->Mapping() == C::kByControlPoint) {
            pointUVs[c] = ValueAtPoint<FbxVec2>(uvs, c);
        }
    }
    for (int corner = 0; corner < corners; ++corner) {
        if (!IsControlPoint(target[corner])) continue;
        if (carryNormals) pointNormals[target[corner]] = cornerNormals[corner];
        if (carryUVs) pointUVs[target[corner]] = cornerUVs[corner];
    }

    // The first skin's clusters weigh each new point as its origin.
    if (auto* skin = static_cast<FbxSkin*>(Deformer(0, FbxDeformer::kSkin))) {
        for (int c = 0; c < skin->ClusterCount(); ++c) {
            FbxCluster* cluster = skin->Cluster(c);
            const int pairs = WeightPairCount(*cluster);
            for (int i = 0; i < pairs; ++i) {
                const int point = cluster->ControlPointIndices()[i];
                const double weight = cluster->ControlPointWeights()[i];
                derived.ForEach(point,
                                [&](int made) { (void)cluster->AppendControlPoint(made, weight); });
            }
        }
    }

    FbxVec4* points = ControlPoints();
    for (int n = 0; n < origin.Count(); ++n) points[oldCount + n] = points[origin[n]];
    // Every other by-control-point channel gives a new point its origin's
    // value.
    (void)ForEachChannel(*this, [&](C* channel, int) {
        if (channel == normals || channel == uvs) return;
        for (int n = 0; n < origin.Count(); ++n) {
            CopyEntry(PointEntries(channel), origin[n], oldCount + n);
        }
    });
    if (carryNormals) {
        normals->Clear();
        normals->SetMapping(C::kByControlPoint);
        normals->SetReference(C::kDirect);
        normals->DirectArray().SetCount(newCount);
        for (int c = 0; c < newCount; ++c) normals->DirectArray().StoreVec4At(c, pointNormals[c]);
    }
    if (carryUVs) {
        uvs->Clear();
        uvs->SetMapping(C::kByControlPoint);
        uvs->SetReference(C::kDirect);
        uvs->DirectArray().SetCount(newCount);
        for (int c = 0; c < newCount; ++c) uvs->DirectArray().StoreVec2At(c, pointUVs[c]);
    }
    for (int corner = 0; corner < corners; ++corner) polygonVertices_[corner] = target[corner];

    // Every side now joins points of its own: a side whose edge opened
    // elsewhere gets an edge of its own, and by-edge smoothing no longer
    // fits.
    if (!edges_.IsEmpty()) {
        FbxDynArray<std::uint8_t> opens;
        if (opens.Resize(corners)) {
            for (std::int32_t entry : edges_) {
                if (entry >= 0 && entry < corners) opens[entry] = 1;
            }
            for (int corner = 0; corner < corners; ++corner) {
                if (opens[corner] == 0) (void)edges_.Append(corner);
            }
        }
        DestroyChannelOfKind(ChannelOfKind(C::kSmoothing, 0), C::kSmoothing);
    }

    // Target shapes give their new points the values of the origins.
    ForEachTargetShape(*this, [&](FbxShape& shape) {
        if (shape.ControlPointIndexCount() == 0) {
            const int own = shape.ControlPointCount();
            if (!shape.ResizeControlPoints(newCount)) return;
            for (int n = 0; n < origin.Count(); ++n) {
                if (origin[n] < own) {
                    shape.StoreControlPoint(shape.ControlPointAt(origin[n]), oldCount + n);
                }
                CopyPointEntries(shape, origin[n], oldCount + n);
            }
            return;
        }
        const int entries = shape.ControlPointIndexCount();
        for (int i = 0; i < entries; ++i) {
            derived.ForEach(shape.ControlPointIndices()[i], [&](int made) {
                const int added = shape.ControlPointIndexCount();
                shape.StoreControlPoint(shape.ControlPointAt(i), added);
                shape.AppendControlPointIndex(made);
                CopyPointEntries(shape, i, added);
            });
        }
    });
    DropPolygonCaches();
    return newCount > 0;
}

// ---- Self-checks ----

bool FbxMesh::ExerciseTestBox(FbxObjectManager* manager, int routine) {
    FbxMesh* box = MakeTestBox(manager);
    if (box == nullptr) return false;
    if (!box->BuildEdges()) {
        box->Dispose();
        return false;
    }
    const auto lookUpEverySide = [box] {
        for (int p = 0; p < box->PolygonCount(); ++p) {
            for (int k = 0; k < box->PolygonSize(p); ++k) (void)box->EdgeAtPolygonVertex(p, k);
        }
    };
    bool exercised = true;
    switch (routine) {
        case 0:
            lookUpEverySide();
            break;
        case 1:
            (void)box->SplitControlPoints(C::kDiffuseTexture);
            lookUpEverySide();
            break;
        case 2: {
            (void)box->SplitControlPoints(C::kDiffuseTexture);
            (void)box->EdgeAtPolygonVertex(0, 0);
            (void)box->EdgeAtPolygonVertex(1, 2);
            FbxDynArray<int> map;
            (void)box->FindCoincidentControlPoints(map);
            box->MergeControlPoints(map);
            break;
        }
        case 3: {
            FbxSmoothingChannel* smoothing = C::CreateSmoothing(box, "");
            FbxGeometryLayer* layer = box->Layer(0);
            if (smoothing != nullptr && layer != nullptr) {
                layer->SetSmoothingChannel(smoothing);
                smoothing->SetMapping(C::kByEdge);
                exercised = smoothing->DirectArray().Resize(box->EdgeCount());
            }
            break;
        }
        default:
            break;
    }
    box->Dispose(false);
    return exercised;
}

}  // namespace rezida
