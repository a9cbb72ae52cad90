// Per-edge smoothing turned into per-polygon smoothing groups, before
// triangulation takes the edges away.
#include <algorithm>
#include <cstdint>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/mesh/mesh.h"

namespace rezida {
namespace {

constexpr int kGroupBits = 32;

// Edges and polygons in compressed rows: row r's items are
// items[offsets[r]] .. items[offsets[r + 1] - 1].
struct Rows {
    FbxDynArray<std::int32_t> items;
    FbxDynArray<std::int32_t> offsets;

    int Begin(int row) const noexcept { return offsets[row]; }
    int End(int row) const noexcept { return offsets[row + 1]; }
};

std::uint64_t SideKey(int a, int b) noexcept {
    const auto low = static_cast<std::uint32_t>(a < b ? a : b);
    const auto high = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

struct KeyedEdge {
    std::uint64_t key;
    std::int32_t edge;
};

// For every polygon its edges in the order of the edge array, and for every
// edge the polygons that have a side joining its two control points, in
// polygon order. Each appears once per row; an edge that repeats the pair of
// an earlier one has no polygons. False when memory runs out.
bool BuildAdjacency(const FbxMesh& mesh, Rows& polygonEdges, Rows& edgePolygons) {
    const int edgeCount = mesh.EdgeCount();
    const int polygonCount = mesh.PolygonCount();
    FbxDynArray<KeyedEdge> keyed;
    if (edgeCount > 0 && !keyed.Reserve(edgeCount)) return false;
    for (int e = 0; e < edgeCount; ++e) {
        int start = -1;
        int end = -1;
        mesh.EdgeEnds(e, start, end);
        if (start < 0 || end < 0) continue;
        (void)keyed.Append(KeyedEdge{SideKey(start, end), e});
    }
    std::sort(keyed.begin(), keyed.end(), [](const KeyedEdge& a, const KeyedEdge& b) {
        return a.key < b.key || (a.key == b.key && a.edge < b.edge);
    });
    const auto edgeOfSide = [&keyed](int a, int b) -> int {
        const std::uint64_t key = SideKey(a, b);
        const KeyedEdge* found =
            std::lower_bound(keyed.begin(), keyed.end(), key,
                             [](const KeyedEdge& item, std::uint64_t k) { return item.key < k; });
        return found != keyed.end() && found->key == key ? found->edge : -1;
    };

    if (!polygonEdges.offsets.Resize(polygonCount + 1)) return false;
    polygonEdges.offsets[0] = 0;
    for (int p = 0; p < polygonCount; ++p) {
        const int size = mesh.PolygonSize(p);
        const int first = polygonEdges.items.Count();
        for (int k = 0; k < size; ++k) {
            const int a = mesh.PolygonVertex(p, k);
            const int b = mesh.PolygonVertex(p, (k + 1) % size);
            if (a < 0 || b < 0) continue;
            const int e = edgeOfSide(a, b);
            if (e >= 0 && !polygonEdges.items.Append(e)) return false;
        }
        std::int32_t* row = polygonEdges.items.Data() + first;
        std::int32_t* rowEnd = polygonEdges.items.Data() + polygonEdges.items.Count();
        std::sort(row, rowEnd);
        const int unique = static_cast<int>(std::unique(row, rowEnd) - row);
        while (polygonEdges.items.Count() > first + unique) polygonEdges.items.RemoveLast();
        polygonEdges.offsets[p + 1] = polygonEdges.items.Count();
    }

    // The transpose, by counting: polygons come out in ascending order.
    if (!edgePolygons.offsets.Resize(edgeCount + 1)) return false;
    const int total = polygonEdges.items.Count();
    if (total > 0 && !edgePolygons.items.Resize(total)) return false;
    for (int i = 0; i < total; ++i) ++edgePolygons.offsets[polygonEdges.items[i] + 1];
    for (int e = 0; e < edgeCount; ++e) edgePolygons.offsets[e + 1] += edgePolygons.offsets[e];
    FbxDynArray<std::int32_t> fill;
    if (edgeCount > 0 && !fill.Resize(edgeCount)) return false;
    for (int p = 0; p < polygonCount; ++p) {
        for (int i = polygonEdges.Begin(p); i < polygonEdges.End(p); ++i) {
            const int e = polygonEdges.items[i];
            edgePolygons.items[edgePolygons.offsets[e] + fill[e]++] = p;
        }
    }
    return true;
}

// The grouping of one mesh: the regions grown over smooth edges, each with
// one group bit no hard neighbour uses, and the extra bits shared across
// smooth edges between regions.
class SmoothingGroups {
public:
    SmoothingGroups(const Rows& polygonEdges, const Rows& edgePolygons,
                    const FbxDynArray<std::int32_t>& edgeValues)
        : polygonEdges_(polygonEdges), edgePolygons_(edgePolygons), edgeValues_(edgeValues) {}

    // False when memory runs out or the 32 bits do not suffice.
    bool Compute(int polygonCount) {
        if (polygonCount > 0 && (!groups_.Resize(polygonCount) || !visited_.Resize(polygonCount) ||
                                 !queued_.Resize(polygonCount) || !member_.Resize(polygonCount))) {
            return false;
        }
        for (int s = 0; s < polygonCount; ++s) {
            if (visited_[s] == 0 && !GrowRegion(s)) return false;
        }
        return true;
    }

    const FbxDynArray<std::int32_t>& Groups() const noexcept { return groups_; }

private:
    struct Pair {
        std::int32_t earlier;
        std::int32_t member;
    };

    bool IsHard(int edge) const noexcept {
        return edge >= edgeValues_.Count() || edgeValues_[edge] == 0;
    }

    bool GrowRegion(int seed) {
        members_.Release();
        stack_.Release();
        pairs_.Release();
        queuedList_.Release();
        std::uint32_t forbidden = 0;
        bool noSmoothEdge = true;
        // The seed is pushed without its queued flag.
        if (!stack_.Append(seed)) return false;
        while (!stack_.IsEmpty()) {
            const int v = stack_.Last();
            stack_.RemoveLast();
            if (!members_.Append(v)) return false;
            member_[v] = 1;
            visited_[v] = 1;
            std::uint32_t hardMask = 0;
            bool conflict = false;
            smoothEdges_.Release();
            for (int i = polygonEdges_.Begin(v); i < polygonEdges_.End(v); ++i) {
                const int e = polygonEdges_.items[i];
                if (IsHard(e)) {
                    for (int j = edgePolygons_.Begin(e); j < edgePolygons_.End(e); ++j) {
                        const int w = edgePolygons_.items[j];
                        if (w == v || visited_[w] == 0) continue;
                        if (member_[w] != 0) conflict = true;
                        hardMask |= static_cast<std::uint32_t>(groups_[w]);
                    }
                } else {
                    if (!smoothEdges_.Append(e)) return false;
                    noSmoothEdge = false;
                }
            }
            if (conflict) {
                // v meets a member of its own region across a hard edge: it
                // leaves again and will seed a region of its own.
                members_.RemoveLast();
                member_[v] = 0;
                visited_[v] = 0;
                continue;
            }
            forbidden |= hardMask;
            for (const std::int32_t e : smoothEdges_) {
                for (int j = edgePolygons_.Begin(e); j < edgePolygons_.End(e); ++j) {
                    const int w = edgePolygons_.items[j];
                    if (queued_[w] != 0) continue;
                    if (visited_[w] == 0) {
                        if (!stack_.Append(w) || !queuedList_.Append(w)) return false;
                        queued_[w] = 1;
                    } else if (!pairs_.Append(Pair{w, v})) {
                        return false;
                    }
                }
            }
        }
        for (const std::int32_t w : queuedList_) queued_[w] = 0;
        for (const std::int32_t m : members_) member_[m] = 0;
        if (noSmoothEdge) return true;

        std::uint32_t bit = 0;
        for (int b = 0; b < kGroupBits && bit == 0; ++b) {
            if ((forbidden & (1u << b)) == 0) bit = 1u << b;
        }
        if (bit == 0) return false;
        for (const std::int32_t m : members_) groups_[m] = static_cast<std::int32_t>(bit);
        for (const Pair& pair : pairs_) {
            if (!SharePairBit(pair, forbidden)) return false;
        }
        return true;
    }

    // The lowest allowed bit the earlier polygon already has, or one that no
    // polygon across a hard edge from it has, joins both masks.
    bool SharePairBit(const Pair& pair, std::uint32_t forbidden) {
        for (int b = 0; b < kGroupBits; ++b) {
            const std::uint32_t t = 1u << b;
            if ((forbidden & t) != 0) continue;
            auto& earlier = reinterpret_cast<std::uint32_t&>(groups_[pair.earlier]);
            auto& member = reinterpret_cast<std::uint32_t&>(groups_[pair.member]);
            if ((earlier & t) != 0) {
                member |= t;
                return true;
            }
            if (!HardNeighbourHas(pair.earlier, t)) {
                earlier |= t;
                member |= t;
                return true;
            }
        }
        return false;
    }

    bool HardNeighbourHas(int w, std::uint32_t bit) const noexcept {
        for (int i = polygonEdges_.Begin(w); i < polygonEdges_.End(w); ++i) {
            const int e = polygonEdges_.items[i];
            if (!IsHard(e)) continue;
            for (int j = edgePolygons_.Begin(e); j < edgePolygons_.End(e); ++j) {
                const int x = edgePolygons_.items[j];
                if (x != w && (static_cast<std::uint32_t>(groups_[x]) & bit) != 0) return true;
            }
        }
        return false;
    }

    const Rows& polygonEdges_;
    const Rows& edgePolygons_;
    const FbxDynArray<std::int32_t>& edgeValues_;
    FbxDynArray<std::int32_t> groups_;
    FbxDynArray<unsigned char> visited_;
    FbxDynArray<unsigned char> queued_;
    // Membership of the region being grown, so the conflict test needs no
    // walk of the member list.
    FbxDynArray<unsigned char> member_;
    FbxDynArray<std::int32_t> members_;
    FbxDynArray<std::int32_t> stack_;
    FbxDynArray<std::int32_t> queuedList_;
    FbxDynArray<std::int32_t> smoothEdges_;
    FbxDynArray<Pair> pairs_;
};

}  // namespace

bool FbxGeometryConversion::EdgeSmoothingToGroups(FbxMesh& mesh, int ordinal) {
    FbxGeometryLayer* layer = mesh.LayerWithChannel(ordinal, FbxLayerChannel::kSmoothing, false);
    FbxSmoothingChannel* channel = layer != nullptr ? layer->SmoothingChannel() : nullptr;
    if (channel == nullptr || channel->Mapping() != FbxLayerChannel::kByEdge ||
        channel->Reference() != FbxLayerChannel::kDirect) {
        return false;
    }
    if (mesh.EdgeCount() == 0 && !mesh.BuildEdges()) return false;

    FbxTypedChannelArray<std::int32_t>& values = channel->DirectArray();
    FbxDynArray<std::int32_t> edgeValues;
    const int valueCount = values.Count();
    if (valueCount > 0) {
        if (!edgeValues.Resize(valueCount)) return false;
        for (int e = 0; e < valueCount; ++e) {
            (void)values.ValueAt(e, &edgeValues[e], FbxValueKind::kInteger);
        }
    }
    Rows polygonEdges;
    Rows edgePolygons;
    if (!BuildAdjacency(mesh, polygonEdges, edgePolygons)) return false;
    const int polygonCount = mesh.PolygonCount();
    SmoothingGroups grouping(polygonEdges, edgePolygons, edgeValues);
    if (!grouping.Compute(polygonCount)) return false;

    // Every element is written below, so the edge values need not be
    // cleared first; an array that cannot take the groups keeps its edges.
    if (!values.Resize(polygonCount)) return false;
    channel->SetMapping(FbxLayerChannel::kByPolygon);
    for (int p = 0; p < polygonCount; ++p) values.StoreIntAt(p, grouping.Groups()[p]);
    return true;
}

}  // namespace rezida
