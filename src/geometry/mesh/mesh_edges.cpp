// The mesh's edges: the canonical walk that numbers them, the look-ups
// between edges, control point pairs and corners, the caches that make those
// look-ups fast, edge insertion and removal, and the edge-polygon adjacency.
#include <climits>
#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "foundation/memory/memory_hooks.h"
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// One key per unordered pair of control points.
std::uint64_t PairKey(std::int32_t a, std::int32_t b) {
    // Ordering the two makes both directions of a side give one key: (7, 3) and (3, 7) both become
    // 3 in the upper half and 7 in the lower. The unsigned casts keep the sign bits of a negative
    // point out of the other half.
    const auto low = static_cast<std::uint32_t>(a < b ? a : b);
    const auto high = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(low) << 32) | high;
}

// Where a polygon-vertex index lies against a polygon record: before it,
// inside it or after it.
int EdgeStartOrder(std::int32_t polygonVertex, const FbxMeshPolygon& polygon) {
    // For a polygon with first corner 4 and size 3, index 3 gives -1, 4 to 6 give 0 and 7 gives 1.
    // An empty polygon never gives 0, so the search in EdgePolygon moves past it.
    if (polygonVertex < polygon.first) return -1;
    if (static_cast<std::int64_t>(polygonVertex) >=
        static_cast<std::int64_t>(polygon.first) + polygon.size) {
        return 1;
    }
    return 0;
}

}  // namespace

// ---- Removing by-edge values ----

void FbxMesh::RemoveChannelEntry(FbxChannelArray* array, int index) {
    // Big enough for any element a channel holds.
    alignas(16) unsigned char scratch[64];
    // RemoveAt receives the scratch buffer along with the index, so an element larger than the
    // buffer must not get there; such an array is left as it is.
    if (array != nullptr && array->ElementSize() <= static_cast<int>(sizeof scratch)) {
        array->RemoveAt(index, scratch, 0);
    }
}

void FbxMesh::RemoveEdgeValues(FbxLayerChannel* channel, const FbxDynArray<int>& edges) {
    // Only values mapped by edge shift when edges go. `edges` must be ascending and free of
    // duplicates, which RemoveEdges has checked.
    if (channel == nullptr || channel->Mapping() != FbxLayerChannel::kByEdge) return;
    auto* userData = dynamic_cast<FbxUserDataChannel*>(channel);
    // Going from the last entry down keeps the smaller indices valid. For edges 1 and 3, removing
    // 1 first would move the old edge 3 to place 2.
    for (int i = edges.Count() - 1; i >= 0; --i) {
        if (channel->Reference() == FbxLayerChannel::kIndexToDirect) {
            // Only the index entry goes. The direct values stay, because other edges may refer to
            // the same one.
            RemoveChannelEntry(channel->IndexChannelArray(), edges[i]);
        } else if (channel->Reference() != FbxLayerChannel::kDirect) {
            return;
        } else if (userData == nullptr) {
            RemoveChannelEntry(channel->DirectChannelArray(), edges[i]);
        } else {
            // User data keeps a separate array per member, and the entry has to leave each of them
            // to keep the members aligned.
            for (int m = 0; m < userData->MemberTypeCount(); ++m) {
                // Only members with data arrays (bool, integer, float,
                // double) have one.
                RemoveChannelEntry(userData->DataArrayAt(m), edges[i]);
            }
        }
    }
}

// ---- Corners and sides ----

bool FbxMesh::ControlPointAtCorner(int polygonVertex, int& controlPoint) const noexcept {
    // On failure `controlPoint` is left untouched, so callers preset it to -1.
    if (polygonVertex < 0 || polygonVertex >= polygonVertices_.Count()) return false;
    controlPoint = polygonVertices_[polygonVertex];
    return true;
}

bool FbxMesh::SideEnd(int polygonVertex, int& end) const {
    // A valid wrap table answers for the last corner of a polygon at once. Its -1 entries mean
    // that the side ends at the following corner, which the last line handles.
    if (wrapTableValid_ && polygonVertex >= 0 && polygonVertex < wrapTable_.Count() &&
        wrapTable_[polygonVertex] != -1) {
        end = wrapTable_[polygonVertex];
        return true;
    }
    // Without the table each call scans the polygons for one that ends at this corner. With first
    // corner 4 and size 3, the side opened at corner 6 ends at the control point of corner 4.
    if (!wrapTableValid_) {
        for (const FbxMeshPolygon& polygon : polygons_) {
            if (polygon.size > 0 &&
                static_cast<std::int64_t>(polygon.first) + polygon.size - 1 == polygonVertex) {
                return ControlPointAtCorner(polygon.first, end);
            }
        }
    }
    // Inside a polygon the side ends at the next corner. The INT_MAX test keeps the addition from
    // overflowing.
    return polygonVertex < INT_MAX && ControlPointAtCorner(polygonVertex + 1, end);
}

bool FbxMesh::SideAt(int polygon, int position, int& corner, int& a, int& b) const {
    corner = CornerIndex(polygon, position);
    if (corner < 0) return false;
    const int size = polygons_[polygon].size;
    // The last position wraps to 0, closing the polygon. `corner` may already be set when this
    // fails, so only a true result makes the outputs usable.
    const int nextCorner = CornerIndex(polygon, position + 1 < size ? position + 1 : 0);
    if (nextCorner < 0) return false;
    a = polygonVertices_[corner];
    b = polygonVertices_[nextCorner];
    return true;
}

// ---- Edge array ----

bool FbxMesh::ResizeEdges(int n) { return edges_.Resize(n); }

std::int32_t* FbxMesh::EdgeEntryRoom(int n) {
    // Hands out raw room for `n` entries that the caller fills directly. FinishEdgeEntries has to
    // follow, since nothing has checked the entries yet, and the pointer must not be used after
    // edges_ changes size.
    edges_.Release();
    if (n < 1 || !edges_.Resize(n)) return nullptr;
    return edges_.Data();
}

bool FbxMesh::FinishEdgeEntries(bool decoded) {
    if (!decoded) {
        edges_.Release();
        return false;
    }
    const int corners = polygonVertices_.Count();
    for (std::int32_t& entry : edges_) {
        // An entry that names no corner becomes 0 instead of being removed, so the later edges
        // keep their numbers and by-edge channel values still line up.
        if (entry < 0 || entry >= corners) entry = 0;
    }
    return true;
}

int FbxMesh::EdgeVertex(int edge) const noexcept {
    // An edge is stored as the polygon vertex where its side opens. Both its ends and its polygon
    // are derived from that one number.
    return edge >= 0 && edge < edges_.Count() ? edges_[edge] : -1;
}

bool FbxMesh::StoreEdgeVertex(int edge, int polygonVertex) {
    // Both numbers are checked for range, but not whether another edge already joins the same
    // control points.
    if (edge < 0 || edge >= edges_.Count() || polygonVertex < 0 ||
        polygonVertex >= polygonVertices_.Count()) {
        return false;
    }
    edges_[edge] = polygonVertex;
    return true;
}

void FbxMesh::EdgeEnds(int edge, int& start, int& end) const {
    start = -1;
    end = -1;
    const int vertex = EdgeVertex(edge);
    // The ends are gathered in locals so that the caller sees either both of them or -1 twice,
    // never a half-resolved edge.
    int first = -1;
    int last = -1;
    if (!ControlPointAtCorner(vertex, first) || !SideEnd(vertex, last)) return;
    start = first;
    end = last;
}

int FbxMesh::EdgePolygon(int edge) const {
    const int vertex = EdgeVertex(edge);
    if (vertex < 0) return -1;
    // The binary search needs the polygon records in ascending order of their first corner. With
    // triangles starting at 0, 3 and 6, vertex 4 is found in polygon 1 at the first probe.
    int low = 0;
    int high = polygons_.Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = EdgeStartOrder(vertex, polygons_[middle]);
        if (order == 0) return middle;
        if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

int FbxMesh::EdgeBetween(int a, int b, bool& reversed, int limit) const {
    // `reversed` tells that the edge found runs from `b` to `a`. The search is linear and looks at
    // the first `limit` edges; -1 means all, and a limit above the edge count finds nothing.
    reversed = false;
    if (!IsControlPoint(a) || !IsControlPoint(b)) return -1;
    if (limit == -1) limit = edges_.Count();
    if (limit > edges_.Count()) return -1;
    for (int i = 0; i < limit; ++i) {
        const int vertex = edges_[i];
        int s = -1;
        // The cheap test on the opening end comes first, so the polygon search runs only for edges
        // that can match.
        if (!ControlPointAtCorner(vertex, s) || (s != a && s != b)) continue;
        const int polygon = EdgePolygon(i);
        if (polygon < 0) continue;
        const FbxMeshPolygon& record = polygons_[polygon];
        // The last corner of a polygon closes back to its first. Working this out from the record
        // makes the method independent of the wrap table.
        const bool last = static_cast<std::int64_t>(record.first) + record.size - 1 == vertex;
        int t = -1;
        if (!ControlPointAtCorner(last ? record.first : vertex + 1, t)) continue;
        if (s == a && t == b) return i;
        if (s == b && t == a) {
            reversed = true;
            return i;
        }
    }
    return -1;
}

// ---- The canonical walk ----

bool FbxMesh::WalkEdges(FbxDynArray<std::int32_t>& array, int& counter,
                        EdgeWalkCallback callback) const {
    // Visits sides by polygon and position and opens an edge at the first side that joins a pair.
    // Triangles (0, 1, 2) and (2, 1, 3) open edges at corners 0, 1, 2, 4 and 5; corner 3 repeats
    // the pair 1-2. BuildEdges and the corner table both number by this walk, so its order must
    // not change for one alone.
    FbxOrderedSet<std::uint64_t> joined;
    for (int p = 0; p < polygons_.Count(); ++p) {
        for (int i = 0; i < polygons_[p].size; ++i) {
            int vertex = -1;
            int a = -1;
            int b = -1;
            if (!SideAt(p, i, vertex, a, b)) continue;
            const std::uint64_t key = PairKey(a, b);
            // A side seen before, in either direction, belongs to an edge that is already open.
            if (joined.Find(key) != nullptr) continue;
            // A pair the set could not hold would open its edge again.
            if (!callback(array, vertex, counter) || joined.FindOrInsert(key).node == nullptr) {
                return false;
            }
        }
    }
    return true;
}

bool FbxMesh::AppendEdgeOpening(FbxDynArray<std::int32_t>& array, int polygonVertex,
                                int& counter) {
    // Used by BuildEdges: the array is the edge list itself, so the position of the appended
    // corner is the edge number.
    const bool appended = array.Append(polygonVertex);
    counter = array.Count();
    return appended;
}

bool FbxMesh::NumberEdgeOpening(FbxDynArray<std::int32_t>& array, int polygonVertex,
                                int& counter) {
    // Here the array is indexed by corner and receives the edge number. The counter also advances
    // for a corner outside the array, so that later edges keep their numbers.
    if (polygonVertex >= 0 && polygonVertex < array.Count()) array[polygonVertex] = counter;
    ++counter;
    return true;
}

bool FbxMesh::BuildEdges() {
    // A rebuild starts from nothing and is all or nothing: a walk that fails leaves no edges.
    edges_.Release();
    int counter = 0;
    if (WalkEdges(edges_, counter, &AppendEdgeOpening)) return true;
    edges_.Release();
    return false;
}

// ---- Caches ----

void FbxMesh::BuildWrapTable() {
    if (wrapTableValid_) return;
    // If the table cannot be sized it stays invalid, and SideEnd falls back to scanning the
    // polygons.
    if (!wrapTable_.Resize(polygonVertices_.Count())) return;
    for (std::int32_t& entry : wrapTable_) entry = -1;
    for (int p = 0; p < polygons_.Count(); ++p) {
        const int last = CornerIndex(p, polygons_[p].size - 1);
        const int first = CornerIndex(p, 0);
        // Only last corners get an entry: a triangle at corners 4 to 6 sets entry 6 to the control
        // point of corner 4. An empty polygon has no last corner and is skipped.
        if (last >= 0 && first >= 0) wrapTable_[last] = polygonVertices_[first];
    }
    wrapTableValid_ = true;
}

void FbxMesh::DropWrapTable() noexcept {
    wrapTable_.Release();
    wrapTableValid_ = false;
}

void FbxMesh::DropEdgeLookup() noexcept {
    // Clearing the flag sends the look-ups back to their linear searches. The end sets are owned
    // by the lookup and are deleted here.
    edgeLookup_.built = false;
    edgeLookup_.uses.Release();
    edgeLookup_.useStart.Release();
    edgeLookup_.useCount.Release();
    edgeLookup_.endSets.DeleteAll();
}

void FbxMesh::DropEdgeLookupAndTable() noexcept {
    polygonVertexEdges_.Release();
    DropEdgeLookup();
}

void FbxMesh::BuildEdgeLookup() {
    // Gathers the corners that use each control point by counting, summing and placing, then the
    // end points of the edges per start. The flag is set last, so a lookup that ran out of memory
    // is never used.
    if (edgeLookup_.built) return;
    DropEdgeLookup();
    FbxMeshEdgeLookup& lookup = edgeLookup_;
    const int points = ControlPointCount();
    // Corners whose control point lies outside the mesh have no use.
    bool ready = lookup.useCount.Resize(points) && lookup.useStart.Resize(points + 1);
    for (int p = 0; ready && p < polygons_.Count(); ++p) {
        for (int k = 0; k < polygons_[p].size; ++k) {
            const int corner = CornerIndex(p, k);
            if (corner >= 0 && IsControlPoint(polygonVertices_[corner])) {
                ++lookup.useCount[polygonVertices_[corner]];
            }
        }
    }
    for (int c = 0; ready && c < points; ++c) {
        // Running sums turn counts into start places: 2, 0 and 3 uses give starts 0, 2, 2 and 5.
        // The extra last entry is the total, which sizes `uses`.
        lookup.useStart[c + 1] = lookup.useStart[c] + lookup.useCount[c];
    }
    ready = ready && lookup.uses.Resize(points > 0 ? lookup.useStart[points] : 0);
    FbxDynArray<std::int32_t> placed;
    ready = ready && placed.Resize(points);
    for (int p = 0; ready && p < polygons_.Count(); ++p) {
        for (int k = 0; k < polygons_[p].size; ++k) {
            const int corner = CornerIndex(p, k);
            if (corner < 0 || !IsControlPoint(polygonVertices_[corner])) continue;
            const int point = polygonVertices_[corner];
            // `placed` counts what each control point has received so far. Filling in polygon
            // order keeps the uses of a point in the order of WalkEdges, which EdgeAtPolygonVertex
            // depends on.
            lookup.uses[lookup.useStart[point] + placed[point]++] = FbxMeshCornerUse{p, k};
        }
    }
    ready = ready && lookup.endSets.Resize(points);
    for (int c = 0; ready && c < points; ++c) {
        lookup.endSets[c] = FbxNew<FbxEdgeEndSet>();
        ready = lookup.endSets[c] != nullptr;
    }
    // EdgeEnds would scan the polygons for each edge without the wrap table, so it is built for
    // this loop and dropped again unless it was there before.
    const bool hadWrapTable = wrapTableValid_;
    BuildWrapTable();
    for (int e = 0; ready && e < edges_.Count(); ++e) {
        int start = -1;
        int end = -1;
        EdgeEnds(e, start, end);
        // An end is filed under its start only, so a caller who does not care about direction has
        // to ask both ways, as StoreEdge does.
        if (IsControlPoint(start)) ready = lookup.endSets[start]->FindOrInsert(end).node != nullptr;
    }
    if (!hadWrapTable) DropWrapTable();
    // The old corner table may number other polygons, so it goes. Only room is reserved here, and
    // BuildPolygonVertexEdgeTable fills it.
    polygonVertexEdges_.Release();
    ready = ready && (polygonVertices_.IsEmpty() || polygonVertexEdges_.Reserve(
                                                        polygonVertices_.Count()));
    if (!ready) {
        DropEdgeLookup();
        return;
    }
    lookup.built = true;
}

void FbxMesh::BuildPolygonVertexEdgeTable() {
    BuildEdgeLookup();
    // The table holds one entry per corner and is of use only together with the lookup, so without
    // the lookup it is not filled. Its numbers fit edges_ while these stand in walk order, as
    // BuildEdges leaves them.
    if (!edgeLookup_.built || !polygonVertexEdges_.Resize(polygonVertices_.Count())) return;
    int counter = 0;
    // A table numbered by a walk that stopped short would name wrong edges.
    if (!WalkEdges(polygonVertexEdges_, counter, &NumberEdgeOpening)) polygonVertexEdges_.Release();
}

template <typename Visit>
bool FbxMesh::ForEachUse(int controlPoint, Visit&& visit) const {
    // Calls `visit` for each corner at this control point, with the corners before and after it in
    // the polygon. A visitor that returns true ends the search, and that is the only way to get
    // true back.
    if (!edgeLookup_.built || controlPoint < 0 || controlPoint >= edgeLookup_.useCount.Count()) {
        return false;
    }
    const int start = edgeLookup_.useStart[controlPoint];
    for (int u = 0; u < edgeLookup_.useCount[controlPoint]; ++u) {
        const FbxMeshCornerUse& use = edgeLookup_.uses[start + u];
        // The polygons may have changed since the lookup was built.
        const int size = PolygonSize(use.polygon);
        const int corner = CornerIndex(use.polygon, use.position);
        if (corner < 0) continue;
        // Neighbours wrap around the polygon: for position 0 the previous corner is the last one.
        const int previous =
            CornerIndex(use.polygon, use.position > 0 ? use.position - 1 : size - 1);
        const int next = CornerIndex(use.polygon, use.position + 1 < size ? use.position + 1 : 0);
        if (previous < 0 || next < 0) continue;
        if (visit(use.polygon, corner, previous, next)) return true;
    }
    return false;
}

bool FbxMesh::HasEdgeEnd(int start, int end) const {
    // Directed: true only for an edge that opens at `start`. Without the lookup the answer is
    // false, which does not mean that there is no such edge.
    return edgeLookup_.built && start >= 0 && start < edgeLookup_.endSets.Count() &&
           edgeLookup_.endSets[start]->Find(end) != nullptr;
}

void FbxMesh::NoteEdgeEnd(int start, int end) {
    if (edgeLookup_.built && start >= 0 && start < edgeLookup_.endSets.Count()) {
        (void)edgeLookup_.endSets[start]->FindOrInsert(end);
    }
}

// ---- Look-ups by corner ----

int FbxMesh::EdgeAtPolygonVertex(int polygon, int position) const {
    int corner = -1;
    int a = -1;
    int b = -1;
    if (!SideAt(polygon, position, corner, a, b)) return -1;
    // Without both caches the side is searched for among all edges. With them, only the polygons
    // around `a` are visited.
    if (!edgeLookup_.built || polygonVertexEdges_.IsEmpty()) {
        bool reversed = false;
        return EdgeBetween(a, b, reversed);
    }
    int found = -1;
    (void)ForEachUse(a, [&](int, int useCorner, int previous, int next) {
        // The table may be shorter than the polygon vertices are now.
        const int at = polygonVertices_[previous] == b ? previous
                       : polygonVertices_[next] == b   ? useCorner
                                                       : -1;
        // Only the corner that opened an edge carries its number. If `b` precedes `a`, the side
        // opens at the previous corner, otherwise at the corner itself. Uses come in polygon
        // order, so the first polygon with this side is the one where the walk opened it.
        if (at >= 0 && at < polygonVertexEdges_.Count()) found = polygonVertexEdges_[at];
        return found != -1;
    });
    return found;
}

// ---- Insertion and removal ----

int FbxMesh::StoreEdge(int edge, int a, int b, bool checkExisting, int limit) {
    // Returns `edge` on success, -2 when the check finds an edge between the points, and -1 for
    // bad arguments or when no polygon side joins them. The entry must already exist;
    // AppendEdgeBetween adds one first.
    if (!IsControlPoint(a) || !IsControlPoint(b) || edge < 0 || edge >= edges_.Count()) return -1;
    if (checkExisting) {
        bool existing = false;
        if (edgeLookup_.built) {
            // The lookup knows no edge numbers, so `limit` matters only for the linear search
            // below.
            existing = HasEdgeEnd(a, b) || HasEdgeEnd(b, a);
        } else {
            bool reversed = false;
            existing = EdgeBetween(a, b, reversed, limit) >= 0;
        }
        if (existing) return -2;
    }
    if (edgeLookup_.built) {
        int opening = -1;
        bool fromB = false;
        (void)ForEachUse(a, [&](int, int useCorner, int previous, int next) {
            // With `b` before `a` the side opens at the corner of `b`, and the edge therefore runs
            // from `b` to `a`.
            if (polygonVertices_[previous] == b) {
                opening = previous;
                fromB = true;
            } else if (polygonVertices_[next] == b) {
                opening = useCorner;
            }
            return opening >= 0;
        });
        if (opening < 0) return -1;
        edges_[edge] = opening;
        // The lookup has to learn the new edge under its real start, or the next duplicate check
        // would miss it.
        if (fromB) {
            NoteEdgeEnd(b, a);
        } else {
            NoteEdgeEnd(a, b);
        }
        return edge;
    }
    for (int p = 0; p < polygons_.Count(); ++p) {
        for (int i = 0; i < polygons_[p].size; ++i) {
            int corner = -1;
            int s = -1;
            int t = -1;
            if (!SideAt(p, i, corner, s, t)) continue;
            // Without the lookup, the first side in polygon order that joins the two points in
            // either direction becomes the opening.
            if ((s == a && t == b) || (s == b && t == a)) {
                edges_[edge] = corner;
                return edge;
            }
        }
    }
    return -1;
}

int FbxMesh::AppendEdgeBetween(int a, int b, bool checkExisting) {
    bool reversed = false;
    // Checked before the append, because the placeholder 0 names corner 0 and would itself pass
    // for an edge along that side.
    if (checkExisting && EdgeBetween(a, b, reversed) >= 0) return -1;
    if (!edges_.Append(0)) return -1;
    const int result = StoreEdge(edges_.Count() - 1, a, b, false, -1);
    // The placeholder is taken back on failure, so a refused edge leaves the count unchanged.
    if (result < 0) edges_.RemoveLast();
    return result;
}

int FbxMesh::AppendEdgeAtPolygonVertex(int polygon, int position) {
    int corner = -1;
    int a = -1;
    int b = -1;
    if (!SideAt(polygon, position, corner, a, b)) return -1;
    bool reversed = false;
    if (EdgeBetween(a, b, reversed) >= 0) return -1;
    // The check was just made, so it is not repeated.
    return AppendEdgeBetween(a, b, false);
}

bool FbxMesh::ReopenEdgeAt(int edge, int polygon, int position) {
    int corner = -1;
    int a = -1;
    int b = -1;
    if (edge < 0 || edge >= edges_.Count() || !SideAt(polygon, position, corner, a, b)) {
        return false;
    }
    bool reversed = false;
    // The target side must have no edge yet, and this includes the edge being moved: reopening it
    // on its own side is refused.
    if (EdgeBetween(a, b, reversed) >= 0) return false;
    edges_[edge] = corner;
    return true;
}

int FbxMesh::RemoveEdges(const FbxDynArray<int>& edges) {
    if (edges.IsEmpty()) return 0;
    // Removal runs from the last entry down: an entry out of order or
    // outside the edges would take another edge's place.
    for (int i = 0; i < edges.Count(); ++i) {
        // Lists such as 3, 1 or 1, 1 are refused with -1 before anything changes.
        if (edges[i] < 0 || edges[i] >= edges_.Count() || (i > 0 && edges[i] <= edges[i - 1])) {
            return -1;
        }
    }
    FbxGeometryLayer* layer = Layer(0);
    // The layer is fetched before the first removal, so this failure leaves the edges intact as
    // well.
    if (layer == nullptr) return -1;
    for (int i = edges.Count() - 1; i >= 0; --i) (void)edges_.RemoveAt(edges[i]);
    // The by-edge values of layer 0 have to lose the same entries, or each value after a removed
    // edge would belong to its neighbour.
    RemoveEdgeValues(layer->SmoothingChannel(), edges);
    RemoveEdgeValues(layer->EdgeCreaseChannel(), edges);
    RemoveEdgeValues(layer->VisibilityChannel(), edges);
    RemoveEdgeValues(layer->UserDataChannel(), edges);
    return edges.Count();
}

// ---- Adjacency ----

bool FbxMesh::EdgePolygonAdjacency(Adjacency& edgeToPolygons, Adjacency& polygonToEdges) {
    // Both results hold flat items plus offsets: the items of element i run from offsets[i] up to
    // offsets[i + 1]. Any failure empties all four arrays.
    const auto clear = [&] {
        edgeToPolygons.items.Release();
        edgeToPolygons.offsets.Release();
        polygonToEdges.items.Release();
        polygonToEdges.offsets.Release();
    };
    clear();
    BuildEdgeLookup();
    const int polygons = PolygonCount();
    const int corners = PolygonVertexCount();
    const int edgeCount = EdgeCount();
    FbxDynArray<std::int32_t> filled;
    // Three polygons per edge is only a first guess and the items grow when it is too low. The
    // test against INT_MAX / 3 keeps the product from overflowing.
    bool ready = edgeLookup_.built && polygonToEdges.items.Resize(corners) &&
                 polygonToEdges.offsets.Resize(polygons + 1) &&
                 edgeToPolygons.offsets.Resize(edgeCount + 1) && filled.Resize(polygons) &&
                 edgeToPolygons.items.Resize(edgeCount > INT_MAX / 3 ? INT_MAX : 3 * edgeCount);
    for (int p = 0; ready && p < polygons; ++p) {
        // Sizes that do not add up to the polygon vertices give a polygon no
        // room beyond the items.
        const std::int64_t offset =
            static_cast<std::int64_t>(polygonToEdges.offsets[p]) + polygons_[p].size;
        // Each polygon gets as many slots as it has sides: sizes 3 and 4 give offsets 0, 3 and 7.
        polygonToEdges.offsets[p + 1] = static_cast<std::int32_t>(offset < corners ? offset : corners);
    }
    const bool hadWrapTable = wrapTableValid_;
    BuildWrapTable();
    const std::int64_t n = ControlPointCount();
    FbxOrderedSet<std::int64_t> seen;
    int total = 0;
    for (int e = 0; ready && e < edgeCount; ++e) {
        // Written before the skips below, so an edge that is passed over has an empty range.
        edgeToPolygons.offsets[e + 1] = total;
        int s = -1;
        int t = -1;
        EdgeEnds(e, s, t);
        if (!IsControlPoint(s)) continue;
        // The key keeps direction: with 10 control points, the edge from 2 to 7 gives 10 * 12 + 7
        // = 127, and the edge from 7 to 2 gives 172.
        const auto key = seen.FindOrInsert(n * (n + s) + t);
        ready = key.node != nullptr;
        // A second edge with the same start and end gets no polygons, so it does not use up their
        // slots.
        if (!key.inserted) continue;
        (void)ForEachUse(s, [&](int q, int, int previous, int next) {
            if (polygonVertices_[previous] != t && polygonVertices_[next] != t) return false;
            if (total == edgeToPolygons.items.Count()) {
                // Room doubles up to INT_MAX. Once that is reached `grown` no longer exceeds
                // `total`, and the call fails.
                const int grown = total > INT_MAX / 2 ? INT_MAX : (total > 0 ? 2 * total : 1);
                ready = grown > total && edgeToPolygons.items.Resize(grown);
                if (!ready) return true;
            }
            edgeToPolygons.items[total++] = q;
            const std::int32_t slot = polygonToEdges.offsets[q] + filled[q];
            // A polygon never takes more edges than it has slots, which keeps it from writing into
            // the next polygon's range. Edges arrive in edge order, not in the order of the sides.
            if (slot < polygonToEdges.offsets[q + 1]) {
                polygonToEdges.items[slot] = e;
                ++filled[q];
            }
            return false;
        });
        edgeToPolygons.offsets[e + 1] = total;
    }
    if (!hadWrapTable) DropWrapTable();
    // The lookup goes even if it existed before the call, so later look-ups search linearly until
    // it is built again.
    DropEdgeLookup();
    if (!ready) clear();
    return ready;
}

}  // namespace rezida
