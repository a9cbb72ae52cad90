// Moving a skin and blend shapes from a surface or mesh onto a mesh that
// describes the same object with other vertices: every destination control
// point is first written as a weighted sum of source control points, through
// its UVs (surfaces) or by casting its normal onto the source's triangles
// (meshes); the deformers then follow the table.
#include <cmath>
#include <cstdint>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/cache/bit_array.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// Fills a weighted table that ties destination points to source control points, then lets the
// deformers follow it. RetargetDeformers picks the mapping by the source's kind. For surfaces, a
// UV goes through FindKnotSpan and BSplineBasisAt to the products of SurfaceBasisAt, which become
// the links; for meshes, the barycentric weights of a ray hit do, with a second pass for points no
// ray reached. The caller supplies the table, and a mapping that fails may already have added
// links to it. Skins and blend shapes are transferred only after a mapping succeeds.
constexpr int kMaxOrder = 4;

FbxVec4 Difference(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
}

FbxVec4 CrossProduct(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                   0.0);
}

double Dot(const FbxVec4& a, const FbxVec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The parameter brought into the valid range of the direction; NaN goes to
// its start.
double Clamp(double t, double low, double high) {
    // Written as a negation because t >= low is false for NaN, while a plain t < low would let it
    // through.
    if (!(t >= low)) return low;
    if (!(t <= high)) return high;
    return t;
}

}  // namespace

// ---- Knots and bases ----

int FbxGeometryConversion::FindKnotSpan(double t, const double* knots, int count, int order) {
    // The end of the range lies in no half-open span, so it is given the last one. Otherwise the
    // search runs from the top, which passes over equal knots: with 0, 0, 0, 0, 1, 2, 2, 2, 2,
    // count 5 and order 4, t = 0 gives 3 and both t = 1 and t = 2 give 4. It needs count + order
    // knots.
    if (t == knots[count]) return count - 1;
    for (int i = count - 1 + order; i > 0; --i) {
        if (knots[i] <= t) return i;
    }
    return 0;
}

// Builds the functions of the span one degree at a time, without recursion. It reads up to
// knots[span + order - 1] and down to knots[span + 2 - order], so the caller must keep the span
// away from both ends. For order 2, knots 0, 0, 1, 1, span 1 and t = 0.25 the values are 0.25,
// 0.75.
void FbxGeometryConversion::BSplineBasisAt(double t, int span, const double* knots, int order,
                                           double* values) {
    double basis[kMaxOrder] = {1.0};
    double left[kMaxOrder + 1] = {};
    double right[kMaxOrder + 1] = {};
    for (int j = 1; j < order; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            // Equal knots give a ratio of 0.
            const double temp = denominator == 0.0 ? 0.0 : basis[r] / denominator;
            basis[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        basis[j] = saved;
    }
    // Last first: entry k is the function of index first + order - 1 - k.
    for (int k = 0; k < order; ++k) values[k] = basis[order - 1 - k];
}

// Gives the products in ascending control order with U fastest: products[l * uOrder + m] belongs
// to column firstU + m and row firstV + l, before any wrap. uValues and vValues need room for one
// order each, products for uOrder * vOrder.
void FbxGeometryConversion::SurfaceBasisAt(double u, double v, int uCount, int vCount, int uOrder,
                                           int vOrder, const double* uKnots, const double* vKnots,
                                           int uKnotCount, int vKnotCount, double* uValues,
                                           double* vValues, double* products, int& firstU,
                                           int& firstV) {
    // Knots out of order can put the span where the basis would read past
    // the vector: it stays where the recursion's knots are all there.
    auto within = [](int span, int order, int knotCount) {
        // The lower limit is applied last and so wins if both cannot be met, which keeps firstU
        // and firstV from going negative. Order 4 with 9 knots allows spans 3 to 5.
        if (span > knotCount - order) span = knotCount - order;
        return span < order - 1 ? order - 1 : span;
    };
    const int uSpan = within(FindKnotSpan(u, uKnots, uCount, uOrder), uOrder, uKnotCount);
    const int vSpan = within(FindKnotSpan(v, vKnots, vCount, vOrder), vOrder, vKnotCount);
    firstU = uSpan - uOrder + 1;
    firstV = vSpan - vOrder + 1;
    BSplineBasisAt(u, uSpan, uKnots, uOrder, uValues);
    BSplineBasisAt(v, vSpan, vKnots, vOrder, vValues);
    for (int l = 0; l < vOrder; ++l) {
        for (int m = 0; m < uOrder; ++m) {
            // The values arrive last function first, so the indices run backwards here to restore
            // ascending order.
            products[l * uOrder + m] = uValues[uOrder - 1 - m] * vValues[vOrder - 1 - l];
        }
    }
}

// ---- Rays ----

int FbxGeometryConversion::IntersectRayTriangle(const FbxVec4& origin, const FbxVec4& direction,
                                                const FbxVec4& p0, const FbxVec4& p1,
                                                const FbxVec4& p2, double& t, double& u,
                                                double& v) {
    // Möller-Trumbore test. For the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), origin (0.25, 0.5,
    // 1) and direction (0, 0, 1), det is -1, u 0.25, v 0.5 and t -1. Neither the side of the
    // triangle nor the sign of t matters, so a hit behind the origin counts.
    const FbxVec4 e1 = Difference(p1, p0);
    const FbxVec4 e2 = Difference(p2, p0);
    const FbxVec4 p = CrossProduct(direction, e2);
    const double det = Dot(e1, p);
    // Turns down rays nearly parallel to the triangle, and a NaN as well. det is not normalized,
    // so it also shrinks with the triangle's area and the length of the direction.
    if (!(det <= -1e-6 || det >= 1e-6)) return 0;
    const FbxVec4 s = Difference(origin, p0);
    u = Dot(s, p) / det;
    if (u < 0.0 || u > 1.0) return 0;
    const FbxVec4 q = CrossProduct(s, e1);
    v = Dot(direction, q) / det;
    if (v < 0.0 || u + v > 1.0) return 0;
    t = Dot(e2, q) / det;
    return 1;
}

bool FbxGeometryConversion::RayTriangleWeights(const FbxVec4& origin, const FbxVec4& direction,
                                               const FbxVec4& p0, const FbxVec4& p1,
                                               const FbxVec4& p2, double& w0, double& wA,
                                               double& wB) {
    double t = 0.0;
    double u = 0.0;
    double v = 0.0;
    // A miss leaves the three weights as they were.
    if (IntersectRayTriangle(origin, direction, p0, p1, p2, t, u, v) == 0) return false;
    // u runs along P1 - P0 and v along P2 - P0: the weights rebuild the hit.
    w0 = 1.0 - (u + v);
    wA = u;
    wB = v;
    return true;
}

// ---- Mappings ----

bool FbxGeometryConversion::MapSurfaceToMeshByUV(FbxNurbsSurface* surface, FbxMesh* mesh,
                                                 FbxWeightedMappingTable* table, bool rescale,
                                                 bool exchange) {
    // Evaluates the surface's basis at the UV of a mesh point and stores each non-zero product as
    // a link from control point to mesh point. The control points' own rational weights are not
    // read here.
    if (surface == nullptr || mesh == nullptr || table == nullptr) return false;
    if (surface->ControlPointCount() == 0 || mesh->ControlPointCount() == 0) return false;
    const int uCount = surface->UCount();
    const int vCount = surface->VCount();
    const int p = surface->UOrder();
    const int q = surface->VOrder();
    const int ku = surface->UKnotCount();
    const int kv = surface->VKnotCount();
    const double* uKnots = surface->UKnots();
    const double* vKnots = surface->VKnots();
    // The span search reads knots up to N - 1 + order.
    if (p < 1 || p > kMaxOrder || q < 1 || q > kMaxOrder || uCount < p || vCount < q ||
        uKnots == nullptr || vKnots == nullptr || ku < uCount + p || kv < vCount + q ||
        static_cast<std::int64_t>(uCount) * vCount > surface->ControlPointCount()) {
        return false;
    }
    FbxGeometryLayer* layer = mesh->Layer(0);
    FbxUVChannel* uvs =
        layer != nullptr ? layer->UVChannelForTexture(FbxLayerChannel::kDiffuseTexture) : nullptr;
    if (uvs == nullptr) return false;
    FbxChannelArray& direct = uvs->DirectArray();
    const int uvCount = direct.Count();
    // From here to ReleaseView there must be no early return, or the view would stay locked.
    auto* view = direct.LockAs<FbxVec2>(FbxChannelArray::kRead, FbxValueKind::kVector2);
    if (view == nullptr) return false;
    const double uLow = uKnots[p - 1];
    // The valid range leaves out order - 1 intervals at either end: 9 knots of order 4 run from
    // knots[3] to knots[5].
    const double uHigh = uKnots[ku - p];
    const double vLow = vKnots[q - 1];
    const double vHigh = vKnots[kv - q];
    const bool uOpen = surface->UForm() == FbxNurbsGridGeometry::kOpen;
    const bool vOpen = surface->VForm() == FbxNurbsGridGeometry::kOpen;
    FbxBitSet seenUVs;
    FbxBitSet seenPoints;
    for (int polygon = 0; polygon < mesh->PolygonCount(); ++polygon) {
        for (int k = 0; k < mesh->PolygonSize(polygon); ++k) {
            const int uvIndex =
                mesh->PolygonVertexUVIndex(polygon, k, FbxLayerChannel::kDiffuseTexture);
            // A corner without a UV in the array has nothing to map by.
            if (uvIndex < 0 || uvIndex >= uvCount || seenUVs.Test(uvIndex)) continue;
            seenUVs.Set(uvIndex);
            const int point = mesh->PolygonVertex(polygon, k);
            if (point < 0 || point >= mesh->ControlPointCount() || seenPoints.Test(point)) continue;
            // A point is mapped once, so one on a UV seam keeps the links of a single corner
            // instead of summing those of several.
            seenPoints.Set(point);
            const double a = exchange ? view[uvIndex][1] : view[uvIndex][0];
            const double b = exchange ? view[uvIndex][0] : view[uvIndex][1];
            // Rescaling takes UVs of 0 to 1 onto the knot range: with a range of 0 to 2, 0.25
            // becomes 0.5. Without it the UV has to be a surface parameter already. The clamp then
            // brings strays to the nearest end.
            double u = rescale ? uLow + a * (uHigh - uLow) : a;
            double v = rescale ? vLow + b * (vHigh - vLow) : b;
            u = Clamp(u, uLow, uHigh);
            v = Clamp(v, vLow, vHigh);
            double uValues[kMaxOrder];
            double vValues[kMaxOrder];
            double products[kMaxOrder * kMaxOrder];
            int firstU = 0;
            int firstV = 0;
            SurfaceBasisAt(u, v, uCount, vCount, p, q, uKnots, vKnots, ku, kv, uValues, vValues,
                           products, firstU, firstV);
            for (int l = 0; l < q; ++l) {
                int row = firstV + l;
                if (row < 0 || (row >= vCount && vOpen)) continue;
                row %= vCount;
                for (int m = 0; m < p; ++m) {
                    int column = firstU + m;
                    // An open direction drops what lies past the last control point, a closed one
                    // wraps: with 6 columns, order 4 and firstU 4, the columns are 4, 5, 0 and 1.
                    if (column < 0 || (column >= uCount && uOpen)) continue;
                    column %= uCount;
                    const double weight = products[l * p + m];
                    if (!(weight == 0.0))
                        (void)table->AddMapping(column + uCount * row, point, weight);
                }
            }
        }
    }
    direct.ReleaseView(view, FbxValueKind::kVector2);
    return mesh->ControlPointCount() == table->SideCount(FbxWeightedMappingTable::kDestinationSide);
}

// Goes through a temporary NURBS surface, disposed of before returning. The links name its control
// points, yet RetargetDeformers reads them as the patch's own, so the conversion has to keep their
// order.
bool FbxGeometryConversion::MapPatchToMeshByUV(FbxPatch* patch, FbxMesh* mesh,
                                               FbxWeightedMappingTable* table, bool rescale) {
    if (patch == nullptr || mesh == nullptr || table == nullptr) return false;
    if (patch->ControlPointCount() == 0 || mesh->ControlPointCount() == 0) return false;
    FbxNurbsSurface* surface = PatchToNurbsSurface(patch);
    if (surface == nullptr) return false;
    const bool mapped = MapSurfaceToMeshByUV(surface, mesh, table, rescale, false);
    surface->Dispose();
    return mapped;
}

// Casts each destination normal onto the source triangles, then fills gaps from neighbours. The
// first hit in polygon order is taken, not the nearest. Another polygon size met during the search
// ends it with false, and links added by then stay in the table.
bool FbxGeometryConversion::MapMeshToMeshByProjection(FbxMesh* source, FbxMesh* destination,
                                                      FbxWeightedMappingTable* table) {
    if (source == nullptr || destination == nullptr || table == nullptr) return false;
    const int sourceCount = source->ControlPointCount();
    const int count = destination->ControlPointCount();
    if (sourceCount == 0 || count == 0) return false;
    FbxNormalChannel* normals = destination->NormalChannel(0);
    if (normals == nullptr) return false;
    FbxChannelArray& direct = normals->DirectArray();
    FbxChannelArray& index = normals->IndexArray();
    // The index array is used only when it has one entry for each control point; otherwise normal
    // d is taken for point d.
    const bool indexed = normals->Reference() != FbxLayerChannel::kDirect && index.Count() == count;
    const int normalCount = direct.Count();
    const FbxVec4* sourcePoints = source->ControlPoints();
    const FbxVec4* points = destination->ControlPoints();
    FbxBitSet unmatched;
    for (int d = 0; d < count; ++d) {
        int normalIndex = d;
        if (indexed) (void)index.ValueAt(d, &normalIndex, FbxValueKind::kInteger);
        // A normal outside its array casts no ray.
        if (normalIndex < 0 || normalIndex >= normalCount) continue;
        const FbxVec4 normal = direct.ElementAsVec4(normalIndex);
        bool hit = false;
        for (int polygon = 0; polygon < source->PolygonCount() && !hit; ++polygon) {
            if (source->PolygonSize(polygon) != 3) return false;
            int corners[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                corners[k] = source->PolygonVertex(polygon, k);
                inside = inside && corners[k] >= 0 && corners[k] < sourceCount;
            }
            double weights[3] = {0, 0, 0};
            if (!inside || !RayTriangleWeights(points[d], normal, sourcePoints[corners[0]],
                                               sourcePoints[corners[1]], sourcePoints[corners[2]],
                                               weights[0], weights[1], weights[2])) {
                continue;
            }
            hit = true;
            for (int k = 0; k < 3; ++k) {
                // Weights at rounding level are dropped and one close to 1 is made exact:
                // 0.9999995, 0.0000005 and 0 leave a single link of 1.0.
                if (weights[k] > 1e-6) {
                    (void)table->AddMapping(corners[k], d,
                                            weights[k] > 0.999999 ? 1.0 : weights[k]);
                }
            }
        }
        if (!hit) unmatched.Set(static_cast<std::uint32_t>(d));
    }
    // A point no ray of its own reached borrows its neighbours' links, those
    // of neighbours handled earlier included.
    for (int d = unmatched.FirstSet(); d >= 0 && d < count; d = unmatched.NextSet(d)) {
        FbxDynArray<int> neighbours;
        FbxDynArray<double> distances;
        double sum = 0.0;
        for (int polygon = 0; polygon < destination->PolygonCount(); ++polygon) {
            const int size = destination->PolygonSize(polygon);
            bool holds = false;
            for (int k = 0; k < size; ++k)
                holds = holds || destination->PolygonVertex(polygon, k) == d;
            if (!holds) continue;
            for (int k = 0; k < size; ++k) {
                const int other = destination->PolygonVertex(polygon, k);
                // Neighbours are the other corners of the polygons that hold d, so in a quad the
                // opposite corner is one too. Shared corners are listed once, or their distance
                // would enter sum twice.
                if (other == d || other < 0 || other >= count) continue;
                bool known = false;
                for (const int n : neighbours) known = known || n == other;
                if (known) continue;
                const FbxVec4 gap = Difference(points[other], points[d]);
                const double distance = std::sqrt(Dot(gap, gap));
                if (!neighbours.Append(other) || !distances.Append(distance)) return false;
                sum += distance;
            }
        }
        for (int n = 0; n < neighbours.Count(); ++n) {
            // Neighbours all at distance 0 share equally.
            const double factor =
                sum > 0.0 ? 1.0 - (sum - distances[n]) / sum : 1.0 / neighbours.Count();
            const auto* links =
                table->ListAt(FbxWeightedMappingTable::kDestinationSide, neighbours[n]);
            if (links == nullptr) continue;
            // The list belongs to the table that AddMapping writes to, so it is copied before
            // links are added.
            FbxDynArray<FbxWeightedLink> copy;
            for (const FbxWeightedLink& link : *links) (void)copy.Append(link);
            for (const FbxWeightedLink& link : copy) {
                (void)table->AddMapping(link.index, d, link.weight * factor);
            }
        }
    }
    return count == table->SideCount(FbxWeightedMappingTable::kDestinationSide);
}

// ---- Retargeting ----

bool FbxGeometryConversion::RetargetDeformers(FbxGeometry* source, FbxGeometry* destination,
                                              FbxWeightedMappingTable* table, bool rescale) {
    // Only a mesh can be the destination. rescale reaches the UV mappings and has no effect
    // between meshes. The result is that of the mapping alone; the transfers do not change it.
    if (source == nullptr || destination == nullptr || table == nullptr) return false;
    auto* mesh = destination->AttributeKind() == FbxAttributeKind::kMesh
                     ? dynamic_cast<FbxMesh*>(destination)
                     : nullptr;
    if (mesh == nullptr) return false;
    FbxGeometry* standIn = source;
    FbxNurbsSurface* temporary = nullptr;
    bool mapped = false;
    switch (source->AttributeKind()) {
        case FbxAttributeKind::kMesh:
            mapped = MapMeshToMeshByProjection(dynamic_cast<FbxMesh*>(source), mesh, table);
            break;
        case FbxAttributeKind::kPatch:
            mapped = MapPatchToMeshByUV(dynamic_cast<FbxPatch*>(source), mesh, table, rescale);
            break;
        case FbxAttributeKind::kNurbsSurface:
            mapped = MapSurfaceToMeshByUV(dynamic_cast<FbxNurbsSurface*>(source), mesh, table,
                                          rescale, false);
            break;
        case FbxAttributeKind::kNurbs:
            // Through a surface with U and V exchanged, whose skin indices
            // follow the exchange.
            temporary = NurbsToNurbsSurface(dynamic_cast<FbxNurbs*>(source));
            // The table's source indices are those of the temporary, so the deformers have to be
            // read from it too. If the conversion gave null, the mapping returns false and standIn
            // is not used.
            standIn = temporary;
            mapped = MapSurfaceToMeshByUV(temporary, mesh, table, rescale, false);
            break;
        default:
            return false;
    }
    if (mapped && standIn != nullptr) {
        // Mapping the clusters normalizes the table's destination side, so the blend shapes that
        // follow get the table in that state when there was a skin with clusters.
        TransferSkin(*standIn, *mesh, *table);
        TransferBlendShapes(*standIn, *mesh, *table);
    }
    if (temporary != nullptr) temporary->Dispose();
    return mapped;
}

}  // namespace rezida
