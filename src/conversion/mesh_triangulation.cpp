// Mesh triangulation: every polygon of four or more corners projected to the
// plane of its Newell normal and cut by the polygon triangulator (or by a
// strip when the triangulator gives up), then every layer channel carried
// over to the new polygon layout.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

#include "conversion/geometry_conversion.h"
#include "conversion/quad_triangulator.h"
#include "conversion/triangulator/polygon_triangulator.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"

namespace rezida {
namespace {

// The tolerance of the axis and projection choices.
constexpr double kAxisEpsilon = std::numeric_limits<double>::epsilon();

// The slot kinds whose values follow the polygon layout; the texture kinds
// add their texture and UV channels.
constexpr int kRemappedSlotKinds[] = {
    FbxLayerChannel::kNormal,    FbxLayerChannel::kBinormal,     FbxLayerChannel::kTangent,
    FbxLayerChannel::kMaterial,  FbxLayerChannel::kPolygonGroup, FbxLayerChannel::kVertexColor,
    FbxLayerChannel::kSmoothing,
};

// Calls visit(kind, uv flag) for every handled channel slot of a layer.
template <typename Visit>
void ForEachRemappedSlot(Visit&& visit) {
    for (const int kind : kRemappedSlotKinds) visit(kind, false);
    for (int kind = FbxLayerChannel::kFirstTextureKind; kind <= FbxLayerChannel::kLastTextureKind;
         ++kind) {
        visit(kind, false);
        visit(kind, true);
    }
}

// The array that carries a channel's values in its reference mode.
FbxChannelArray* ValueArray(FbxLayerChannel& channel) {
    return channel.Reference() == FbxLayerChannel::kDirect ? channel.DirectChannelArray()
                                                           : channel.IndexChannelArray();
}

// Whether `result` holds a whole copy of `source`. The copy drops what it
// cannot allocate, and a mesh short of its points, polygons, edges,
// deformers or channel values would pass for the source's triangles while
// it has lost them (a material channel by polygon with no indices gives
// every triangle no material). The values the remapping rewrites are not
// compared: they may be parked while the source is copied, and are sized
// anew for the triangles.
bool CopiedWhole(FbxMesh& source, FbxMesh& result) {
    if (result.ControlPointCount() != source.ControlPointCount() ||
        result.PolygonCount() != source.PolygonCount() ||
        result.PolygonVertexCount() != source.PolygonVertexCount() ||
        result.EdgeCount() != source.EdgeCount() ||
        result.DeformerCount(0) != source.DeformerCount(0) ||
        result.LayerCount() != source.LayerCount()) {
        return false;
    }
    const auto countOf = [](FbxChannelArray* array) { return array != nullptr ? array->Count() : -1; };
    for (int i = 0; i < source.LayerCount(); ++i) {
        const FbxGeometryLayer* from = source.Layer(i);
        const FbxGeometryLayer* to = result.Layer(i);
        bool whole = true;
        const auto compare = [&](int kind, bool uv, bool remapped) {
            FbxLayerChannel* original = from->ChannelOfKind(kind, uv);
            FbxLayerChannel* copy = to->ChannelOfKind(kind, uv);
            if (!whole || (original == nullptr) != (copy == nullptr)) {
                whole = false;
                return;
            }
            if (original == nullptr) return;
            const std::int32_t mapping = copy->Mapping();
            if (mapping != original->Mapping() || copy->Reference() != original->Reference()) {
                whole = false;
                return;
            }
            const FbxChannelArray* rewritten =
                remapped && (mapping == FbxLayerChannel::kByPolygonVertex ||
                             mapping == FbxLayerChannel::kByPolygon)
                    ? ValueArray(*copy)
                    : nullptr;
            if ((copy->DirectChannelArray() != rewritten &&
                 countOf(copy->DirectChannelArray()) != countOf(original->DirectChannelArray())) ||
                (copy->IndexChannelArray() != rewritten &&
                 countOf(copy->IndexChannelArray()) != countOf(original->IndexChannelArray()))) {
                whole = false;
            }
        };
        // The UV slot shows the diffuse texture's UV channel, compared with
        // the texture kinds.
        for (int kind = 1; kind <= FbxLayerChannel::kSlotKindCount; ++kind) {
            if (kind == FbxLayerChannel::kUV) continue;
            const bool remapped = std::find(std::begin(kRemappedSlotKinds),
                                            std::end(kRemappedSlotKinds),
                                            kind) != std::end(kRemappedSlotKinds);
            compare(kind, false, remapped);
        }
        for (int kind = FbxLayerChannel::kFirstTextureKind; kind <= FbxLayerChannel::kLastTextureKind;
             ++kind) {
            compare(kind, false, true);
            compare(kind, true, true);
        }
        if (!whole) return false;
    }
    return true;
}

// The projection that keeps a polygon counter-clockwise seen from the side
// its normal points to.
enum class Projection { kXY, kXNegY, kNegXZ, kXZ, kYZ, kNegYZ };

Projection ChooseProjection(const FbxVec4& n) {
    const double e = kAxisEpsilon;
    const double ax = std::fabs(n[0]);
    const double ay = std::fabs(n[1]);
    const double az = std::fabs(n[2]);
    enum { kX, kY, kZ } axis;
    if (az - ay > e && az - ax > e) {
        axis = kZ;
    } else if (ay - ax > e && ay - az > e) {
        axis = kY;
    } else if (ax - ay > e && ax - az > e) {
        axis = kX;
    } else if (az - ay > e) {
        axis = kZ;
    } else if (ax - az > e) {
        axis = kX;
    } else {
        axis = kY;
    }
    // Dot products with the unit axis directions.
    const auto dot = [&n](double x, double y, double z) { return n[0] * x + n[1] * y + n[2] * z; };
    if (dot(0, 0, 1) > e && axis == kZ) return Projection::kXY;
    if (dot(0, 0, -1) > e && axis == kZ) return Projection::kXNegY;
    if (dot(0, 1, 0) > e && axis == kY) return Projection::kNegXZ;
    if (dot(0, -1, 0) > e && axis == kY) return Projection::kXZ;
    if (dot(1, 0, 0) > e && axis == kX) return Projection::kYZ;
    if (dot(-1, 0, 0) > e && axis == kX) return Projection::kNegYZ;
    return Projection::kNegXZ;
}

// The projection ChooseProjection gives for a normal whose largest
// component, before the normal is normalised, has more than twice the
// magnitude of each other one: normalised, that component exceeds 0.8 and
// the others stay below 0.41, so every test there is decided by far more
// than its tolerance, and the square root and divisions are not needed.
// Components of 1e-150 to 1e150 square without underflow or overflow on
// the way to the length. False when no component dominates so plainly.
bool PlainProjection(const FbxVec4& n, Projection* projection) {
    const double ax = std::fabs(n[0]);
    const double ay = std::fabs(n[1]);
    const double az = std::fabs(n[2]);
    const auto inRange = [](double v) { return v >= 1e-150 && v <= 1e150; };
    if (az > 2.0 * ax && az > 2.0 * ay && inRange(az)) {
        *projection = n[2] > 0.0 ? Projection::kXY : Projection::kXNegY;
        return true;
    }
    if (ay > 2.0 * ax && ay > 2.0 * az && inRange(ay)) {
        *projection = n[1] > 0.0 ? Projection::kNegXZ : Projection::kXZ;
        return true;
    }
    if (ax > 2.0 * ay && ax > 2.0 * az && inRange(ax)) {
        *projection = n[0] > 0.0 ? Projection::kYZ : Projection::kNegYZ;
        return true;
    }
    return false;
}

FbxGeomVec2 Project(Projection projection, const FbxVec4& p) {
    switch (projection) {
        case Projection::kXY:
            return {p[0], p[1]};
        case Projection::kXNegY:
            return {p[0], -p[1]};
        case Projection::kNegXZ:
            return {-p[0], p[2]};
        case Projection::kXZ:
            return {p[0], p[2]};
        case Projection::kYZ:
            return {p[1], p[2]};
        case Projection::kNegYZ:
            return {-p[1], p[2]};
    }
    return {};
}

// One channel of the result with what its values are copied from: the
// source mesh's channel of the same layer and slot, or, for a smoothing
// channel the result turned from per-edge to per-polygon values, the groups
// the result held before its arrays were resized.
struct ChannelCopy {
    FbxChannelArray* target = nullptr;
    std::int32_t mapping = FbxLayerChannel::kNoMapping;
    const FbxChannelArray* source = nullptr;
    FbxDynArray<std::byte> savedValues;
    int savedCount = 0;
    int elementSize = 0;

    const std::byte* SourceData() const {
        if (source == nullptr) return savedValues.Data();
        const FbxChannelStorage* storage = const_cast<FbxChannelArray*>(source)->Storage();
        return storage != nullptr ? storage->Elements() : nullptr;
    }
    int SourceCount() const {
        if (source == nullptr) return savedCount;
        const FbxChannelStorage* storage = const_cast<FbxChannelArray*>(source)->Storage();
        return storage != nullptr ? storage->Count() : 0;
    }
};

// The source's per-polygon and per-corner values that the triangulation
// rewrites whole, parked in arrays of their own while the source is copied,
// so that the copy does not duplicate what is overwritten at once. The
// smoothing values stay (a per-edge channel becomes per-polygon groups from
// its copy), as do the materials (their storage mirrors the scene). An
// array that cannot be parked is copied as before.
class ParkedValues {
public:
    explicit ParkedValues(FbxMesh& source);
    ~ParkedValues() { Restore(); }
    ParkedValues(const ParkedValues&) = delete;
    ParkedValues& operator=(const ParkedValues&) = delete;
    // Gives every parked array its values back.
    void Restore() noexcept;

private:
    struct Entry {
        FbxChannelArray* array;
        FbxChannelArray* parking;
    };
    FbxDynArray<Entry> entries_;
};

ParkedValues::ParkedValues(FbxMesh& source) {
    for (int i = 0; i < source.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = source.Layer(i);
        ForEachRemappedSlot([&](int kind, bool uv) {
            if (kind == FbxLayerChannel::kSmoothing || kind == FbxLayerChannel::kMaterial) return;
            FbxLayerChannel* channel = layer->ChannelOfKind(kind, uv);
            if (channel == nullptr || (channel->Mapping() != FbxLayerChannel::kByPolygonVertex &&
                                       channel->Mapping() != FbxLayerChannel::kByPolygon)) {
                return;
            }
            FbxChannelArray* array = ValueArray(*channel);
            if (array == nullptr) return;
            auto* parking = FbxNew<FbxChannelArray>(array->Kind());
            if (parking == nullptr || parking->Storage() == nullptr ||
                !entries_.Append(Entry{array, parking})) {
                FbxDelete(parking);
                return;
            }
            if (!array->SwapStorage(*parking)) {
                entries_.RemoveLast();
                FbxDelete(parking);
            }
        });
    }
}

void ParkedValues::Restore() noexcept {
    while (!entries_.IsEmpty()) {
        const Entry entry = entries_[entries_.Count() - 1];
        entries_.RemoveLast();
        // Nothing holds either array between parking and here.
        (void)entry.array->SwapStorage(*entry.parking);
        FbxDelete(entry.parking);
    }
}

// The work of one TriangulateMesh call.
class MeshTriangulation {
public:
    // The legacy cut never projects: every polygon of four or more corners
    // takes the strip, and corners keep the values of their own polygon
    // vertex.
    MeshTriangulation(FbxMesh& source, FbxMesh& result, bool legacy = false)
        : source_(source), result_(&result), legacy_(legacy) {
        triangulator_.SetKeepsPointsForInspection(false);
    }
    // Plans the triangles alone: CutPolygons, then TakePlan.
    explicit MeshTriangulation(FbxMesh& source) : source_(source), result_(nullptr), legacy_(false) {
        triangulator_.SetKeepsPointsForInspection(false);
    }

    bool CutPolygons();
    void UsePlainSearches(bool on) noexcept { triangulator_.UsePlainSearches(on); }
    // After CutPolygons: the corners, with the polygon vertex each one takes
    // its per-polygon-vertex values from as RemapChannel picks it, handed to
    // the plan.
    void TakePlan(FbxTrianglePlan& plan);
    // Legacy only: the source's edges moved onto the corners of the
    // triangles that carry the same sides, the edges of dropped polygons
    // removed, and the strip's inner diagonals appended. False when memory
    // runs out.
    bool RenumberEdges();
    bool PrepareChannels();
    // False when an array could not take its new size.
    bool ResizeChannelsForTriangles();
    // False when a polygon or a corner could not be stored.
    bool RebuildPolygons(const FbxChannelArray* materials);

private:
    bool CutPolygon(int p);
    // The n control points of polygon p into the first n slots of
    // vertices_, as FbxMesh::PolygonVertex gives them, read straight from
    // the array: a call per corner costs a good part of a quad's plan. The
    // work arrays only grow, so that polygons of changing sizes do not
    // reallocate them in turn.
    bool LoadVertices(int p, int n);
    // The source's control point, zero outside its points.
    FbxVec4 PointAt(int index) const {
        return index >= 0 && index < pointCount_ ? controlPoints_[index] : FbxVec4();
    }
    // Appends the corners of polygon p at its local indices (all of them,
    // in order, for null): their control points, and what locals_ keeps of
    // each (see there).
    bool AppendCorners(int p, const std::int32_t* local, int count);
    bool AppendStrip(int p, int n);
    bool RunTriangulator(int n);
    bool RemapPolygonChannels(int p, int c0, int t0, int count);
    bool FindFirstLocals(int p);
    // FindFirstLocals for the n control points already in vertices_.
    bool FirstLocalsOfLoaded(int n);
    void RemapChannel(ChannelCopy& copy, int p, int c0, int t0, int count);

    FbxMesh& source_;
    // Null while only planning.
    FbxMesh* result_;
    const bool legacy_;
    // Planning keeps, per corner, its source polygon vertex in locals_.
    const bool planning_ = result_ == nullptr;
    // The source's control points, read many times per polygon.
    const FbxVec4* controlPoints_ = nullptr;
    int pointCount_ = 0;
    // The corners every polygon of three or more gives, reserved at the
    // first append (0 once done).
    int cornerReserve_ = 0;
    // Polygons of at least this many corners give the triangulator's memory
    // back as soon as they are cut.
    static constexpr int kReleaseAfterCorners = 4096;
    FbxDynArray<std::int32_t> corners_;
    // The polygon-local index each corner was taken from; while planning,
    // the polygon vertex it takes its values from, as the plan's sources
    // are, found as each polygon is cut, while its control points are at
    // hand.
    FbxDynArray<std::int32_t> locals_;
    FbxDynArray<std::int32_t> triangleCounts_;
    // The polygon's control points, reused from polygon to polygon.
    FbxDynArray<std::int32_t> vertices_;
    FbxElementArray points_{FbxPoint2ElementTraits};
    FbxElementArray contour_{FbxInt32ElementTraits};
    FbxElementArray contourLengths_{FbxInt32ElementTraits};
    FbxElementArray triangles_{FbxInt32ElementTraits};
    // One triangulator serves every polygon: it starts each call afresh.
    FbxPolygonTriangulator triangulator_;
    FbxQuadTriangulator quads_;
    FbxDynArray<ChannelCopy*> copies_;
    // Per local index of the polygon being remapped, the first local index
    // that holds the same control point; with the order of those indices,
    // sorted by control point, it is built for each polygon in n log n.
    FbxDynArray<std::int32_t> firstLocals_;
    FbxDynArray<std::int32_t> order_;
    // Whether some channel takes values by polygon vertex.
    bool byPolygonVertex_ = false;

public:
    ~MeshTriangulation() { copies_.DeleteAll(); }
};

bool MeshTriangulation::CutPolygons() {
    controlPoints_ = source_.ControlPoints();
    pointCount_ = controlPoints_ != nullptr ? source_.ControlPointCount() : 0;
    const int polygons = source_.PolygonCount();
    long long reserve = 0;
    for (int p = 0; p < polygons; ++p) {
        const int size = source_.PolygonSize(p);
        if (size >= 3) reserve += 3LL * size - 6;
    }
    if (reserve > std::numeric_limits<int>::max()) return false;
    // Reserved at the first append, so that a large first polygon is cut
    // before the corner lists take their room.
    cornerReserve_ = static_cast<int>(reserve);
    if (polygons > 0 && !triangleCounts_.Resize(polygons)) return false;
    for (int p = 0; p < polygons; ++p) {
        if (!CutPolygon(p)) return false;
    }
    // The work of the largest polygon is not needed to hand the corners on:
    // what comes next allocates without it.
    triangulator_.ReleaseMemory();
    points_.Release();
    contour_.Release();
    triangles_.Release();
    return true;
}

bool MeshTriangulation::CutPolygon(int p) {
    const int n = source_.PolygonSize(p);
    // Fewer than three corners make no triangle.
    if (n < 3) {
        triangleCounts_[p] = 0;
        return true;
    }
    if (!LoadVertices(p, n)) return false;
    if (n == 3) {
        triangleCounts_[p] = 1;
        return AppendCorners(p, nullptr, 3);
    }
    if (legacy_) return AppendStrip(p, n);

    // The Newell normal, normalised when its projection is not plain.
    FbxVec4 normal(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < n; ++j) {
        const FbxVec4 a = PointAt(vertices_[j]);
        const FbxVec4 b = PointAt(vertices_[(j + 1) % n]);
        normal[0] += (a[2] + b[2]) * (a[1] - b[1]);
        normal[1] += (a[0] + b[0]) * (a[2] - b[2]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    Projection projection;
    if (!PlainProjection(normal, &projection)) {
        const double length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length != 0.0) {
            normal[0] /= length;
            normal[1] /= length;
            normal[2] /= length;
        } else {
            normal = FbxVec4(0.0, 0.0, 0.0, 0.0);
        }
        projection = ChooseProjection(normal);
    }

    if (n == 4) {
        FbxGeomVec2 quad[4];
        for (int j = 0; j < 4; ++j) {
            quad[j] = Project(projection, PointAt(vertices_[j]));
        }
        std::int32_t local[6];
        switch (quads_.Triangulate(quad, local)) {
            case FbxQuadTriangulator::Outcome::kTriangles:
                triangleCounts_[p] = 2;
                return AppendCorners(p, local, 6);
            case FbxQuadTriangulator::Outcome::kDegenerate:
                triangleCounts_[p] = 0;
                return true;
            case FbxQuadTriangulator::Outcome::kFailed:
                return AppendStrip(p, n);
            case FbxQuadTriangulator::Outcome::kUndecided:
                break;
        }
    }

    points_.Clear();
    for (int j = 0; j < n; ++j) {
        const FbxGeomVec2 point = Project(projection, PointAt(vertices_[j]));
        if (!points_.Push(point)) return false;
    }
    // The strip pattern stands in for a polygon the triangulator refused.
    const bool cut = RunTriangulator(n);
    // A large polygon's mesh goes before its corners are stored; a small
    // one's stays, for the next polygon to reuse the work lists.
    if (n >= kReleaseAfterCorners) triangulator_.ReleaseMemory();
    if (!cut) return AppendStrip(p, n);
    triangleCounts_[p] = triangles_.Count() / 3;
    return AppendCorners(p, triangles_.DataAs<std::int32_t>(), triangles_.Count());
}

bool MeshTriangulation::LoadVertices(int p, int n) {
    if (vertices_.Count() < n && !vertices_.Resize(n)) return false;
    const std::int32_t* entries = source_.PolygonVertexIndices();
    const std::int64_t count = entries != nullptr ? source_.PolygonVertexCount() : 0;
    const std::int64_t first = source_.PolygonFirstVertex(p);
    // A record copied in from elsewhere may reach past the entries.
    for (int j = 0; j < n; ++j) {
        const std::int64_t entry = first + j;
        vertices_[j] = entry >= 0 && entry < count ? entries[entry] : -1;
    }
    return true;
}

bool MeshTriangulation::AppendStrip(int p, int n) {
    if (!FbxGeometryConversion::StripTriangleIndices(triangles_, n)) return false;
    triangleCounts_[p] = triangles_.Count() / 3;
    return AppendCorners(p, triangles_.DataAs<std::int32_t>(), triangles_.Count());
}

bool MeshTriangulation::RunTriangulator(int n) {
    contour_.Clear();
    for (int j = 0; j < n; ++j) {
        if (!contour_.Push<std::int32_t>(j)) return false;
    }
    if (!contour_.Push<std::int32_t>(0)) return false;
    contourLengths_.Clear();
    if (!contourLengths_.Push<std::int32_t>(n + 1)) return false;
    return triangulator_.Triangulate(points_, n, contour_, contourLengths_, true, triangles_);
}

bool MeshTriangulation::AppendCorners(int p, const std::int32_t* local, int count) {
    if (count == 0) return true;
    // Every corner is appended: a zero fill first would only touch the
    // pages twice.
    if (cornerReserve_ > 0) {
        if (!corners_.ReserveUninitialized(cornerReserve_) ||
            !locals_.ReserveUninitialized(cornerReserve_)) {
            return false;
        }
        cornerReserve_ = 0;
    }
    std::int32_t* corners = corners_.AppendUninitialized(count);
    std::int32_t* locals = locals_.AppendUninitialized(count);
    if (corners == nullptr || locals == nullptr) return false;
    const std::int32_t* vertices = vertices_.Data();
    for (int i = 0; i < count; ++i) corners[i] = vertices[local != nullptr ? local[i] : i];
    if (!planning_) {
        for (int i = 0; i < count; ++i) locals[i] = local != nullptr ? local[i] : i;
        return true;
    }
    // The sources, as RemapChannel picks the values: a lone triangle takes
    // the polygon's first three vertices; otherwise each corner takes the
    // first polygon vertex that holds its control point, and zero where the
    // polygon's record reaches outside the polygon vertices.
    const int b = source_.PolygonFirstVertex(p);
    if (count == 3) {
        for (int k = 0; k < 3; ++k) locals[k] = b + k;
        return true;
    }
    if (!FirstLocalsOfLoaded(source_.PolygonSize(p))) return false;
    const int vertexCount = source_.PolygonVertexCount();
    const std::int32_t* firstLocals = firstLocals_.Data();
    for (int i = 0; i < count; ++i) {
        const int position = b + firstLocals[local[i]];
        locals[i] = b >= 0 && position < vertexCount ? position : -1;
    }
    return true;
}

bool MeshTriangulation::PrepareChannels() {
    for (int i = 0; i < result_->LayerCount(); ++i) {
        FbxGeometryLayer* layer = result_->Layer(i);
        const FbxGeometryLayer* sourceLayer = source_.Layer(i);
        bool ok = true;
        ForEachRemappedSlot([&](int kind, bool uv) {
            FbxLayerChannel* channel = layer->ChannelOfKind(kind, uv);
            if (!ok || channel == nullptr) return;
            const std::int32_t mapping = channel->Mapping();
            if (mapping != FbxLayerChannel::kByPolygonVertex &&
                mapping != FbxLayerChannel::kByPolygon) {
                return;
            }
            FbxChannelArray* target = ValueArray(*channel);
            if (target == nullptr) return;
            auto* copy = FbxNew<ChannelCopy>();
            if (copy == nullptr || !copies_.Append(copy)) {
                FbxDelete(copy);
                ok = false;
                return;
            }
            copy->target = target;
            copy->mapping = mapping;
            if (mapping == FbxLayerChannel::kByPolygonVertex) byPolygonVertex_ = true;
            copy->elementSize = target->ElementSize();
            FbxLayerChannel* sourceChannel =
                sourceLayer != nullptr ? sourceLayer->ChannelOfKind(kind, uv) : nullptr;
            if (sourceChannel != nullptr && sourceChannel->Mapping() == mapping) {
                copy->source = ValueArray(*sourceChannel);
                return;
            }
            // The result's own values, per source polygon, taken before the
            // arrays are resized for the triangles.
            FbxChannelStorage* storage = target->Storage();
            const int count = storage != nullptr ? storage->Count() : 0;
            const std::size_t bytes =
                static_cast<std::size_t>(count) * static_cast<std::size_t>(copy->elementSize);
            if (bytes > 0) {
                if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
                    !copy->savedValues.Resize(static_cast<int>(bytes))) {
                    ok = false;
                    return;
                }
                std::memcpy(copy->savedValues.Data(), storage->Elements(), bytes);
            }
            copy->savedCount = count;
        });
        if (!ok) return false;
    }
    return true;
}

bool MeshTriangulation::ResizeChannelsForTriangles() {
    const int cornerCount = corners_.Count();
    const int triangleCount = cornerCount / 3;
    // Every element of the resized arrays is written by the remapping, so
    // the values copied with the layers need not be dropped first: resizing
    // in place spares freeing, reallocating and clearing the whole array.
    for (ChannelCopy* copy : copies_) {
        const int wanted =
            copy->mapping == FbxLayerChannel::kByPolygonVertex ? cornerCount : triangleCount;
        // A channel short of values for its triangles would give them no
        // material (or a reader no normal) while the mesh looked whole: an
        // array that could not take the new size fails the triangulation.
        if (!copy->target->Resize(wanted) && wanted > 0) return false;
    }
    return true;
}

bool MeshTriangulation::RebuildPolygons(const FbxChannelArray* materials) {
    const FbxChannelStorage* materialStorage =
        materials != nullptr ? const_cast<FbxChannelArray*>(materials)->Storage() : nullptr;
    const auto materialOf = [materialStorage](int p) -> int {
        if (materialStorage == nullptr || p >= materialStorage->Count()) return -1;
        std::int32_t value;
        std::memcpy(&value, materialStorage->ElementAt(p), sizeof value);
        return value;
    };
    int corner = 0;
    int triangle = 0;
    for (int p = 0; p < triangleCounts_.Count(); ++p) {
        const int count = triangleCounts_[p];
        const int material = materials != nullptr ? materialOf(p) : -1;
        for (int t = 0; t < count; ++t) {
            result_->OpenPolygon(material, -1, -1, false);
            for (int k = 0; k < 3; ++k) result_->AppendPolygonVertex(corners_[corner + 3 * t + k]);
            result_->ClosePolygon();
        }
        if (!RemapPolygonChannels(p, corner, triangle, count)) return false;
        corner += 3 * count;
        triangle += count;
    }
    return result_->PolygonCount() == triangle && result_->PolygonVertexCount() == corner;
}

bool MeshTriangulation::RemapPolygonChannels(int p, int c0, int t0, int count) {
    if (byPolygonVertex_ && !legacy_ && count > 1 && !FindFirstLocals(p)) return false;
    for (ChannelCopy* copy : copies_) RemapChannel(*copy, p, c0, t0, count);
    return true;
}

bool MeshTriangulation::FindFirstLocals(int p) {
    const int n = source_.PolygonSize(p);
    return LoadVertices(p, n) && FirstLocalsOfLoaded(n);
}

bool MeshTriangulation::FirstLocalsOfLoaded(int n) {
    if (firstLocals_.Count() < n && !firstLocals_.Resize(n)) return false;
    const std::int32_t* vertices = vertices_.Data();
    // Small polygons, nearly all of them, are cheaper to search directly.
    constexpr int kDirectSearch = 16;
    if (n <= kDirectSearch) {
        for (int j = 0; j < n; ++j) {
            int first = 0;
            while (vertices[first] != vertices[j]) ++first;
            firstLocals_[j] = first;
        }
        return true;
    }
    if (order_.Count() < n && !order_.Resize(n)) return false;
    for (int j = 0; j < n; ++j) order_[j] = j;
    // Equal control points end up side by side, the lowest local index first.
    std::sort(order_.Data(), order_.Data() + n, [vertices](std::int32_t a, std::int32_t b) {
        return vertices[a] != vertices[b] ? vertices[a] < vertices[b] : a < b;
    });
    for (int k = 0; k < n; ++k) {
        const std::int32_t local = order_[k];
        const bool repeat = k > 0 && vertices[order_[k - 1]] == vertices[local];
        firstLocals_[local] = repeat ? firstLocals_[order_[k - 1]] : local;
    }
    return true;
}

// One element's bytes: the sizes of the channel kinds (an int, a reference,
// two or four doubles) are copied inline rather than through a call per
// element.
void CopyElement(std::byte* to, const std::byte* from, std::size_t size) {
    switch (size) {
        case 4:
            std::memcpy(to, from, 4);
            return;
        case 8:
            std::memcpy(to, from, 8);
            return;
        case 16:
            std::memcpy(to, from, 16);
            return;
        case 32:
            std::memcpy(to, from, 32);
            return;
        default:
            std::memcpy(to, from, size);
    }
}

// One rule for every channel kind: values are copied element by element,
// whatever the element's type (four doubles, two doubles, an int, an object
// reference); a value the source cannot give is zero.
void MeshTriangulation::RemapChannel(ChannelCopy& copy, int p, int c0, int t0, int count) {
    const int size = source_.PolygonSize(p);
    if (size < 3) return;
    FbxChannelStorage* storage = copy.target->Storage();
    if (storage == nullptr) return;
    const std::byte* from = copy.SourceData();
    const int fromCount = copy.SourceCount();
    const std::size_t elementSize = static_cast<std::size_t>(copy.elementSize);
    const auto put = [&](int to, int at) {
        if (to < 0 || to >= storage->Count()) return;
        std::byte* slot = storage->ElementAt(to);
        if (from != nullptr && at >= 0 && at < fromCount) {
            CopyElement(slot, from + static_cast<std::size_t>(at) * elementSize, elementSize);
        } else {
            std::memset(slot, 0, elementSize);
        }
    };
    if (copy.mapping == FbxLayerChannel::kByPolygon) {
        for (int t = t0; t < t0 + count; ++t) put(t, p);
        return;
    }
    const int b = source_.PolygonFirstVertex(p);
    if (legacy_) {
        for (int i = 0; i < 3 * count; ++i) put(c0 + i, b + locals_[c0 + i]);
        return;
    }
    if (count == 1) {
        for (int k = 0; k < 3; ++k) put(c0 + k, b + k);
        return;
    }
    // Each corner takes the value of the first polygon vertex that holds its
    // control point; a polygon whose record reaches outside the polygon
    // vertices gives zero there.
    const int vertexCount = source_.PolygonVertexCount();
    for (int i = 0; i < 3 * count; ++i) {
        const int position = b + firstLocals_[locals_[c0 + i]];
        put(c0 + i, b >= 0 && position < vertexCount ? position : -1);
    }
}

void MeshTriangulation::TakePlan(FbxTrianglePlan& plan) {
    plan.corners.Swap(corners_);
    plan.sources.Swap(locals_);
}

bool MeshTriangulation::RenumberEdges() {
    const int edgeCount = source_.EdgeCount();
    if (edgeCount <= 0) return true;
    // Source polygon vertex -> the corner at which the same side now starts;
    // -1 for the vertices of polygons that made no triangle.
    FbxDynArray<std::int32_t> renumber;
    const int sourceVertices = source_.PolygonVertexCount();
    if (sourceVertices > 0 && !renumber.Resize(sourceVertices)) return false;
    for (int v = 0; v < sourceVertices; ++v) renumber[v] = -1;
    FbxDynArray<std::int32_t> diagonals;
    int base = 0;
    for (int p = 0; p < triangleCounts_.Count(); ++p) {
        const int count = triangleCounts_[p];
        const int n = source_.PolygonSize(p);
        const int k = source_.PolygonFirstVertex(p);
        for (int i = 0; i < 3 * count; ++i) {
            const int from = locals_[base + i];
            const int to = locals_[base + 3 * (i / 3) + (i % 3 + 1) % 3];
            if (to == (from + 1) % n && k + from >= 0 && k + from < sourceVertices) {
                renumber[k + from] = base + i;
            }
        }
        // Each inner diagonal, at the corner where it starts in the earlier
        // of its two triangles.
        for (int i = 0; i < n - 3; ++i) {
            if (!diagonals.Append(i == 0 ? base + 2 : base + 3 * i + 1)) return false;
        }
        base += 3 * count;
    }

    FbxDynArray<int> dropped;
    FbxDynArray<std::int32_t> kept;
    if (!result_->ResizeEdges(edgeCount)) return false;
    for (int e = 0; e < edgeCount; ++e) {
        const int v = source_.EdgeVertex(e);
        const int to = v >= 0 && v < sourceVertices ? renumber[v] : -1;
        if (to < 0 || !result_->StoreEdgeVertex(e, to)) {
            if (!dropped.Append(e)) return false;
        } else if (!kept.Append(to)) {
            return false;
        }
    }
    // Removing through the mesh keeps layer 0's per-edge values in step;
    // without layer 0 there are none to keep.
    if (!dropped.IsEmpty() && result_->RemoveEdges(dropped) < 0) {
        if (!result_->ResizeEdges(kept.Count())) return false;
        for (int e = 0; e < kept.Count(); ++e) (void)result_->StoreEdgeVertex(e, kept[e]);
    }
    const int first = result_->EdgeCount();
    if (!result_->ResizeEdges(first + diagonals.Count())) return false;
    for (int i = 0; i < diagonals.Count(); ++i) {
        (void)result_->StoreEdgeVertex(first + i, diagonals[i]);
    }
    return true;
}

// Among the layers holding a material channel, the first whose channel is
// direct becomes index-to-direct with the identity index, sized by its
// mapping; its layer, or -1 when none was switched.
int IndexMaterialChannel(FbxMesh& mesh) {
    for (int k = 0; k < mesh.CountLayersWithChannel(FbxLayerChannel::kMaterial, false); ++k) {
        FbxMaterialChannel* channel =
            mesh.LayerWithChannel(k, FbxLayerChannel::kMaterial, false)->MaterialChannel();
        if (channel->Reference() != FbxLayerChannel::kDirect) continue;
        int count = 0;
        switch (channel->Mapping()) {
            case FbxLayerChannel::kByControlPoint:
                count = mesh.ControlPointCount();
                break;
            case FbxLayerChannel::kByPolygonVertex:
                count = mesh.PolygonVertexCount();
                break;
            case FbxLayerChannel::kByPolygon:
                count = mesh.PolygonCount();
                break;
            case FbxLayerChannel::kByEdge:
                count = mesh.EdgeCount();
                break;
            case FbxLayerChannel::kAllSame:
                count = 1;
                break;
            default:
                break;
        }
        FbxChannelArray& indices = channel->IndexArray();
        // Without its indices the channel stays direct, and none is switched.
        if (!indices.Resize(count)) return -1;
        for (int i = 0; i < count; ++i) indices.StoreIntAt(i, i);
        channel->SetReference(FbxLayerChannel::kIndexToDirect);
        return mesh.LayerIndexWithChannel(k, FbxLayerChannel::kMaterial, false);
    }
    return -1;
}

void RestoreMaterialChannel(FbxMesh& mesh, int layerIndex) {
    FbxGeometryLayer* layer = mesh.Layer(layerIndex);
    FbxMaterialChannel* channel = layer != nullptr ? layer->MaterialChannel() : nullptr;
    if (channel == nullptr) return;
    channel->SetReference(FbxLayerChannel::kDirect);
    channel->IndexArray().Clear();
}

}  // namespace

bool FbxGeometryConversion::StripTriangleIndices(FbxElementArray& out, int n) {
    out.Clear();
    if (n < 3) return true;
    const long long total = 3LL * (n - 2);
    if (total > std::numeric_limits<int>::max() || !out.Reserve(static_cast<int>(total))) {
        return false;
    }
    const auto emit = [&out](int a, int b, int c) {
        (void)out.Push<std::int32_t>(a);
        (void)out.Push<std::int32_t>(b);
        (void)out.Push<std::int32_t>(c);
    };
    emit(0, 1, 2);
    int k = 3;
    int anchor = 0;
    int last = n - 1;
    while (out.Count() < total && k <= last) {
        emit(k - 1, k, anchor);
        if (out.Count() >= total) break;
        emit(anchor, k, last);
        anchor = last;
        --last;
        ++k;
    }
    return true;
}

bool FbxGeometryConversion::PlanTriangles(FbxMesh& source, FbxTrianglePlan& plan,
                                          bool plainSearches) {
    MeshTriangulation work(source);
    work.UsePlainSearches(plainSearches);
    if (!work.CutPolygons()) return false;
    work.TakePlan(plan);
    return true;
}

FbxMesh* FbxGeometryConversion::TriangulateMesh(FbxMesh& source) {
    return TriangulateMeshWith(source, false);
}

FbxMesh* FbxGeometryConversion::TriangulateMeshLegacy(FbxMesh& source) {
    return TriangulateMeshWith(source, true);
}

FbxMesh* FbxGeometryConversion::TriangulateMeshWith(FbxMesh& source, bool legacy) {
    FbxMesh* result = FbxMesh::Create(manager_, "");
    if (result == nullptr) return nullptr;
    const int switchedLayer = IndexMaterialChannel(source);
    bool copied;
    {
        ParkedValues parked(source);
        copied = result->CopyWholeFromPeer(source);
    }
    if (!copied || !CopiedWhole(source, *result)) {
        if (switchedLayer >= 0) RestoreMaterialChannel(source, switchedLayer);
        result->Dispose();
        return nullptr;
    }
    const int smoothingLayers = result->CountLayersWithChannel(FbxLayerChannel::kSmoothing, false);
    for (int k = 0; k < smoothingLayers; ++k) (void)EdgeSmoothingToGroups(*result, k);

    // The material of each source polygon, when layer 0 indexes materials
    // per polygon.
    const FbxChannelArray* materials = nullptr;
    const FbxGeometryLayer* layer0 = source.Layer(0);
    FbxMaterialChannel* materialChannel = layer0 != nullptr ? layer0->MaterialChannel() : nullptr;
    if (materialChannel != nullptr && materialChannel->Mapping() == FbxLayerChannel::kByPolygon &&
        (materialChannel->Reference() == FbxLayerChannel::kIndex ||
         materialChannel->Reference() == FbxLayerChannel::kIndexToDirect)) {
        materials = &materialChannel->IndexArray();
    }

    MeshTriangulation work(source, *result, legacy);
    bool ok = work.CutPolygons() && work.PrepareChannels();
    if (ok) {
        result->ClearPolygons();
        ok = work.ResizeChannelsForTriangles() && work.RebuildPolygons(materials);
        // Edges name polygon vertices: the ones copied (or built for the
        // smoothing groups) describe the polygons that are gone. The legacy
        // cut carries the source's edges over instead of rebuilding them.
        if (legacy) {
            ok = ok && work.RenumberEdges();
        } else if (result->EdgeCount() > 0) {
            ok = ok && result->BuildEdges();
        }
    }
    if (switchedLayer >= 0) RestoreMaterialChannel(source, switchedLayer);
    if (!ok) {
        result->Dispose();
        return nullptr;
    }
    return result;
}

}  // namespace rezida
