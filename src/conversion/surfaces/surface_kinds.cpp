// Conversions between the surface kinds: patches to NURBS and NURBS
// surfaces, NURBS and NURBS surfaces into each other with U and V exchanged
// (the skin's cluster indices, the target shapes and the curves drawn on a
// surface following), node-level forms that put the result in the node's
// place, and the weighted map that links a tessellated mesh to its surface.
#include <cstdint>
#include <limits>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Bounds a patch's point count, worked out in 64 bits, before it is used where the grids keep int
// counts.
constexpr std::int64_t kIntLimit = std::numeric_limits<std::int32_t>::max();

// Takes a snapshot of an array that is about to be overwritten. A count of 0 or less succeeds and
// leaves `out` as it was; a positive count with null values, or a failed resize, gives false.
template <typename T>
bool CopyInto(FbxDynArray<T>& out, const T* values, int count) {
    if (count <= 0 || values == nullptr) return count <= 0 || values != nullptr;
    if (!out.Resize(count)) return false;
    for (int i = 0; i < count; ++i) out[i] = values[i];
    return true;
}

// Writes the overlap of the two arrays, so a destination allocated shorter or longer than the
// snapshot is never overrun. A null destination is skipped.
template <typename T>
void CopyOut(T* out, int outCount, const FbxDynArray<T>& values) {
    for (int i = 0; out != nullptr && i < outCount && i < values.Count(); ++i) out[i] = values[i];
}

// Old index u + uCount v becomes v + vCount u; indices outside the grid
// name no point and stay.
void RemapSkinIndices(FbxGeometry& geometry, int uCount, int vCount) {
    // Counts below 1 stop here, which also keeps the division and remainder by uCount below from
    // dividing by zero.
    if (geometry.DeformerCount(FbxDeformer::kSkin) == 0 || uCount < 1 || vCount < 1) return;
    auto* skin = dynamic_cast<FbxSkin*>(geometry.Deformer(0, FbxDeformer::kSkin));
    // The product is widened to 64 bits so that the bounds test on each index holds even when the
    // two counts multiply past the int range.
    const std::int64_t total = static_cast<std::int64_t>(uCount) * vCount;
    for (int c = 0; skin != nullptr && c < skin->ClusterCount(); ++c) {
        FbxCluster* cluster = skin->Cluster(c);
        std::int32_t* indices = cluster != nullptr ? cluster->ControlPointIndices() : nullptr;
        for (int k = 0; indices != nullptr && k < cluster->ControlPointIndexCount(); ++k) {
            const int index = indices[k];
            // Index / uCount is the old v and index % uCount the old u. On a grid of 3 by 2, index
            // 5 is u 2, v 1 and becomes 1 + 2 * 2 = 5, while index 1 (u 1, v 0) becomes 0 + 2 * 1
            // = 2.
            if (index >= 0 && index < total)
                indices[k] = index / uCount + vCount * (index % uCount);
        }
    }
}

// Walks every target shape of every blend shape channel, skipping null entries, and has each one's
// points reordered to match the exchanged grid. Without this the targets would deform the wrong
// control points.
void TransposeTargets(FbxGeometry& geometry, int nu, int nv) {
    for (int b = 0; b < geometry.DeformerCount(FbxDeformer::kBlendShape); ++b) {
        FbxBlendShape* blendShape = geometry.BlendShapeAt(b);
        for (int c = 0; blendShape != nullptr && c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->Channel(c);
            for (int t = 0; channel != nullptr && t < channel->TargetShapeCount(); ++t) {
                if (FbxShape* shape = channel->TargetShape(t)) {
                    FbxGeometryConversion::TransposeShapePoints(*shape, nu, nv);
                }
            }
        }
    }
}

// Exchanges U and V of the grid: orders, counts, steps, forms, knots, the
// multiplicities of a NURBS, and the points ((u, v) moves to (v, u)). False,
// with nothing changed, when the points do not hold the grid or memory runs
// out.
bool ExchangeGrid(FbxNurbsGridGeometry& grid) {
    const int uCount = grid.UCount();
    const int vCount = grid.VCount();
    // Since ControlPointCount() is an int, passing this 64-bit test also proves that the plain int
    // product uCount * vCount used below cannot overflow.
    if (static_cast<std::int64_t>(uCount) * vCount > grid.ControlPointCount()) return false;
    FbxDynArray<FbxVec4> points;
    FbxDynArray<double> uKnots;
    FbxDynArray<double> vKnots;
    FbxDynArray<std::int32_t> uMultiplicity;
    FbxDynArray<std::int32_t> vMultiplicity;
    // Null for a grid that is not an FbxNurbs; the multiplicities are then neither saved nor
    // written back.
    auto* nurbs = dynamic_cast<FbxNurbs*>(&grid);
    // Everything is copied out before the first write to the grid, so a failure here can still
    // return with the grid untouched.
    if (!CopyInto(points, grid.ControlPoints(), uCount * vCount) ||
        !CopyInto(uKnots, grid.UKnots(), grid.UKnotCount()) ||
        !CopyInto(vKnots, grid.VKnots(), grid.VKnotCount()) ||
        (nurbs != nullptr &&
         (!CopyInto(uMultiplicity, nurbs->UMultiplicity(), nurbs->UMultiplicityCount()) ||
          !CopyInto(vMultiplicity, nurbs->VMultiplicity(), nurbs->VMultiplicityCount())))) {
        return false;
    }
    const int uStep = grid.UStep();
    const int vStep = grid.VStep();
    // The orders go in before the allocation because a direction's knot count follows from its
    // count, order and form together. Both old orders are read as arguments before the call stores
    // anything.
    grid.StoreOrders(grid.VOrder(), grid.UOrder());
    grid.AllocateControlPoints(vCount, grid.VForm(), uCount, grid.UForm());
    grid.StoreSteps(vStep, uStep);
    FbxVec4* to = grid.ControlPoints();
    // The points move only if the grid now holds exactly as many as were saved. A grid that came
    // out short is not reported here; the callers detect it with GridWhole.
    if (to != nullptr && grid.ControlPointCount() == points.Count()) {
        for (int v = 0; v < vCount; ++v) {
            // On a grid of 3 by 2, the point at u 2, v 0 is read from index 2 and written to 0 + 2
            // * 2 = 4.
            for (int u = 0; u < uCount; ++u) to[v + vCount * u] = points[u + uCount * v];
        }
    }
    // The knots cross over: the new U direction takes the saved V knots and the new V direction
    // the saved U knots, matching the exchanged orders and counts.
    CopyOut(grid.UKnots(), grid.UKnotCount(), vKnots);
    CopyOut(grid.VKnots(), grid.VKnotCount(), uKnots);
    if (nurbs != nullptr) {
        CopyOut(nurbs->UMultiplicity(), nurbs->UMultiplicityCount(), vMultiplicity);
        CopyOut(nurbs->VMultiplicity(), nurbs->VMultiplicityCount(), uMultiplicity);
    }
    return true;
}

// Exchanges U and V with everything that follows the grid's indices. The
// skin's indices are remapped with the counts before the exchange. False
// when the grid could not be exchanged.
bool ExchangeWithDeformers(FbxNurbsGridGeometry& grid, bool exchange, bool remap) {
    // The counts are saved first because the exchange changes them, and old skin indices can be
    // split into u and v only with the old uCount.
    const int uCount = grid.UCount();
    const int vCount = grid.VCount();
    // A failed exchange returns before any index is remapped, so the skin still agrees with the
    // unchanged grid. With `exchange` false the grid stays as it is and the deformers are still
    // processed.
    if (exchange && !ExchangeGrid(grid)) return false;
    if (remap) RemapSkinIndices(grid, uCount, vCount);
    // The counts are read from the grid again here, unlike those for the skin: after a 3 by 2 grid
    // is exchanged, the targets are transposed with 2 and 3.
    TransposeTargets(grid, grid.UCount(), grid.VCount());
    return true;
}

// Copies one kind of grid into the other through their common base. Orders come first, then the
// allocation that sizes points and knots, then the values. It reports nothing, so a caller has to
// compare the result with GridWhole.
void CopyGrid(FbxNurbsGridGeometry& to, const FbxNurbsGridGeometry& from) {
    // Forms 0 and 1 pass through and any other value becomes 2, so the destination never receives
    // a form outside 0 to 2.
    auto form = [](int f) { return f == 0 || f == 1 ? f : 2; };
    to.StoreOrders(from.UOrder(), from.VOrder());
    to.AllocateControlPoints(from.UCount(), form(from.UForm()), from.VCount(), form(from.VForm()));
    const FbxVec4* points = const_cast<FbxNurbsGridGeometry&>(from).ControlPoints();
    FbxVec4* out = to.ControlPoints();
    // Bounded by both counts: if the destination was allocated short, the points that fit are
    // copied and the rest are left out, for GridWhole to notice.
    for (int i = 0; points != nullptr && out != nullptr && i < to.ControlPointCount() &&
                    i < from.ControlPointCount();
         ++i) {
        out[i] = points[i];
    }
    for (int i = 0; i < to.UKnotCount() && i < from.UKnotCount(); ++i) {
        to.UKnots()[i] = from.UKnots()[i];
    }
    for (int i = 0; i < to.VKnotCount() && i < from.VKnotCount(); ++i) {
        to.VKnots()[i] = from.VKnots()[i];
    }
    to.StoreSteps(from.UStep(), from.VStep());
    to.StoreSwapUVFlag(from.SwapUVFlag());
    to.StoreSwapLinksFlag(from.SwapLinksFlag());
    // Deformers or layers left out are seen by GridWhole.
    (void)to.CopyDeformers(from);
    (void)to.CloneLayersFrom(from);
    to.CopyPivot(from);
}

// Whether `made` holds the whole grid of `source`, U and V exchanged when
// `exchanged`. Copying a grid, exchanging it and copying it into the other
// kind each drop what they cannot allocate: without the check, a surface
// short of its points, knots, layers or deformers would come back as the
// conversion of one that has them.
bool GridWhole(const FbxNurbsGridGeometry& source, const FbxNurbsGridGeometry& made,
               bool exchanged) {
    // The counts `made` should have. For a 3 by 2 source these are 3 and 2 when copied straight, 2
    // and 3 when exchanged.
    const int u = exchanged ? source.VCount() : source.UCount();
    const int v = exchanged ? source.UCount() : source.VCount();
    // A grid with no points along either direction is expected to have no knots and is excused
    // from the multiplicity test, so converting an empty surface still succeeds.
    const bool empty = made.UCount() == 0 || made.VCount() == 0;
    const auto knots = [&](int count, int order, int form) {
        return empty ? 0 : FbxNurbsGridGeometry::KnotCountFor(count, order, form);
    };
    // The expected knot counts come from the orders and forms of `made` itself, so this checks
    // that its own parts are consistent, while the point, layer and deformer counts are checked
    // against the source.
    if (made.UCount() != u || made.VCount() != v ||
        made.ControlPointCount() != made.UCount() * made.VCount() ||
        made.UKnotCount() != knots(made.UCount(), made.UOrder(), made.UForm()) ||
        made.VKnotCount() != knots(made.VCount(), made.VOrder(), made.VForm()) ||
        made.LayerCount() != source.LayerCount() ||
        made.DeformerCount(0) != source.DeformerCount(0)) {
        return false;
    }
    // A NURBS must also hold one multiplicity per control point along each direction; a surface
    // kind without multiplicities passes at this point.
    const auto* nurbs = dynamic_cast<const FbxNurbs*>(&made);
    return nurbs == nullptr || empty ||
           (nurbs->UMultiplicityCount() == u && nurbs->VMultiplicityCount() == v);
}

// Curves drawn in the surface's (u, v) space follow the exchange.
void SwapCurveCoordinates(FbxNurbsSurface& surface) {
    for (int i = 0; i < surface.CurveNodeCount(); ++i) {
        FbxNode* node = surface.CurveNodeAt(i);
        FbxNurbsCurve* curve = node != nullptr ? node->NurbsCurve() : nullptr;
        // Curves of another dimension do not have plain (u, v) points, so they are left alone. For
        // those of dimension 2 the third and fourth coordinates keep their values.
        if (curve == nullptr || curve->Dimension() != 2) continue;
        FbxVec4* points = curve->ControlPoints();
        for (int p = 0; points != nullptr && p < curve->ControlPointCount(); ++p) {
            const double x = points[p][0];
            points[p][0] = points[p][1];
            points[p][1] = x;
        }
    }
}

// Order and form of a patch direction as a NURBS; false for a type that
// has no NURBS form, fewer points than the order, or a cubic Bezier count
// other than 3s + 1.
bool PatchDirection(int kind, int count, bool closed, int& order, int& form) {
    switch (kind) {
        case FbxPatch::kBezier:
            order = 4;
            form = FbxNurbsGridGeometry::kOpen;
            // Cubic spans share their end points: 4 points make one span, 7 make two, 10 make
            // three. With 5 points (5 - 1) % 3 is 1 and the direction is refused. The form is open
            // whatever `closed` says.
            return count >= 4 && (count - 1) % 3 == 0;
        case FbxPatch::kBSpline:
            order = 4;
            form = closed ? FbxNurbsGridGeometry::kPeriodic : FbxNurbsGridGeometry::kOpen;
            return count >= 4;
        case FbxPatch::kLinear:
            order = 2;
            form = closed ? FbxNurbsGridGeometry::kClosed : FbxNurbsGridGeometry::kOpen;
            return count >= 2;
        default:
            return false;
    }
}

// Writes the knots that make a NURBS direction follow the patch type. The count must be the one
// the grid allocated, since the repeated end knots are placed by distance from the end.
void FillPatchKnots(int kind, double* knots, int count) {
    if (knots == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // A B-spline direction keeps this value, giving the evenly spaced knots 0, 1, 2 and so on.
        double value = i;
        // For 7 points of order 4 in open form there are 11 knots: 0, 0, 0, 0, 1, 1, 1, 2, 2, 2,
        // 2. The last one is (11 - 5) / 3 = 2, equal to the three before it.
        if (kind == FbxPatch::kBezier) {
            // 0, then each span index three times, then the last once more.
            value = i == 0 ? 0 : i == count - 1 ? (count - 5) / 3 : (i - 1) / 3;
        } else if (kind == FbxPatch::kLinear) {
            // Both ends are doubled, which makes the line start and end on its outer points. For 6
            // knots this gives 0, 0, 1, 2, 3, 3.
            value = i < 2 ? 0 : i >= count - 2 ? count - 3 : i - 1;
        }
        knots[i] = value;
    }
}

// Builds either NURBS kind from a patch. Types, counts and the patch's point array are checked
// before anything is created; after that, a failure disposes of the half-made grid, so the caller
// gets a whole one or null.
template <typename Grid>
Grid* PatchToGrid(FbxObjectManager* manager, FbxPatch* patch) {
    if (patch == nullptr) return nullptr;
    int uOrder = 0, uForm = 0, vOrder = 0, vForm = 0;
    if (!PatchDirection(patch->UKind(), patch->UCount(), patch->UClosed(), uOrder, uForm) ||
        !PatchDirection(patch->VKind(), patch->VCount(), patch->VClosed(), vOrder, vForm)) {
        return nullptr;
    }
    const std::int64_t points = static_cast<std::int64_t>(patch->UCount()) * patch->VCount();
    // The second test guards the copy below from reading past the patch's points when its counts
    // promise more than it holds.
    if (points > kIntLimit || points > patch->ControlPointCount()) return nullptr;
    Grid* result = Grid::Create(manager, "");
    if (result == nullptr) return nullptr;
    // The outcome is kept rather than acted on at once, so that one check after the allocation can
    // dispose of the result for a failure of either kind.
    const bool parts = result->CopyDeformers(*patch) && result->CloneLayersFrom(*patch);
    result->CopyPivot(*patch);
    result->StoreOrders(uOrder, vOrder);
    result->AllocateControlPoints(patch->UCount(), uForm, patch->VCount(), vForm);
    result->StoreSteps(patch->UStep(), patch->VStep());
    if (!parts || result->ControlPointCount() != points || result->UKnots() == nullptr ||
        result->VKnots() == nullptr) {
        result->Dispose();
        return nullptr;
    }
    FillPatchKnots(patch->UKind(), result->UKnots(), result->UKnotCount());
    FillPatchKnots(patch->VKind(), result->VKnots(), result->VKnotCount());
    const FbxVec4* from = patch->ControlPoints();
    for (int i = 0; i < points; ++i) result->ControlPoints()[i] = from[i];
    // This has to follow the copy, which also brings over the fourth coordinates of the patch's
    // points.
    FbxGeometryConversion::ResetControlPointW(*result);
    return result;
}

// Gives null for a null node, a node without geometry or a geometry of another kind. The
// converters accept null and return null, so the node-level forms need no checks of their own.
FbxGeometry* NodeGeometryOfKind(FbxNode* node, FbxAttributeKind kind) {
    FbxNodeAttribute* attribute = node != nullptr ? node->GeometryAttribute() : nullptr;
    if (attribute == nullptr || attribute->AttributeKind() != kind) return nullptr;
    return dynamic_cast<FbxGeometry*>(attribute);
}

}  // namespace

// ---- Patches ----

FbxNurbs* FbxGeometryConversion::PatchToNurbs(FbxPatch* patch) {
    return PatchToGrid<FbxNurbs>(manager_, patch);
}

FbxNurbsSurface* FbxGeometryConversion::PatchToNurbsSurface(FbxPatch* patch) {
    return PatchToGrid<FbxNurbsSurface>(manager_, patch);
}

// Differs from PatchToNurbs in also repairing the fourth coordinates of the target shapes, which
// the plain form leaves as they were copied.
FbxNurbs* FbxGeometryConversion::ConvertPatchToNurbs(FbxPatch* patch) {
    FbxNurbs* result = PatchToNurbs(patch);
    if (result != nullptr) FixShapeW(*result);
    return result;
}

FbxNurbsSurface* FbxGeometryConversion::ConvertPatchToNurbsSurface(FbxPatch* patch) {
    FbxNurbsSurface* result = PatchToNurbsSurface(patch);
    if (result != nullptr) FixShapeW(*result);
    return result;
}

void FbxGeometryConversion::FixShapeW(FbxGeometry& geometry) {
    for (int i = 0; i < geometry.TargetShapeTotal(); ++i) {
        FbxShape* shape = geometry.TargetShapeAtGlobal(i);
        if (shape == nullptr) continue;
        FbxVec4* points = shape->ControlPoints();
        for (int p = 0; points != nullptr && p < shape->ControlPointCount(); ++p) {
            // The negated comparison catches 0, negative values and NaN alike, since NaN compares
            // false with everything. A weight of 0.5 stays.
            if (!(points[p][3] > 0.0)) points[p][3] = 1.0;
        }
        for (int n = 0; n < shape->NormalLayerCount(); ++n) {
            FbxNormalChannel* channel = shape->NormalChannel(n);
            if (channel == nullptr) continue;
            FbxChannelArray& direct = channel->DirectArray();
            for (int k = 0; k < direct.Count(); ++k) {
                FbxVec4 normal = direct.ElementAsVec4(k);
                // NaN fails this test too and so falls through to be set to 1.
                if (normal[3] > 0.0) continue;
                normal[3] = 1.0;
                // `normal` is a local value, so the change reaches the channel only through this
                // store.
                direct.StoreVec4At(k, normal);
            }
        }
    }
}

// ---- NURBS and NURBS surfaces ----

void FbxGeometryConversion::CopySurfaceToNurbs(FbxNurbs& nurbs, const FbxNurbsSurface& surface) {
    CopyGrid(nurbs, surface);
}

void FbxGeometryConversion::CopyNurbsToSurface(FbxNurbsSurface& surface, const FbxNurbs& nurbs) {
    CopyGrid(surface, nurbs);
}

// A surface with flipped normals is copied straight; any other has U and V exchanged, which
// reverses the sign of dU x dV. The source is not changed, and the caller receives either a
// complete new NURBS or null.
FbxNurbs* FbxGeometryConversion::NurbsSurfaceToNurbs(FbxNurbsSurface* surface) {
    if (surface == nullptr) return nullptr;
    FbxNurbs* nurbs = FbxNurbs::Create(manager_, surface->NameText());
    if (nurbs == nullptr) return nullptr;
    bool exchanged = true;
    if (surface->FlipNormals()) {
        CopySurfaceToNurbs(*nurbs, *surface);
    } else {
        // The exchange is made on a copy, whose deformers are copies too:
        // the surface keeps its own.
        FbxNurbsSurface* swapped = FbxNurbsSurface::Create(manager_, surface->NameText());
        if (swapped == nullptr) {
            nurbs->Dispose();
            return nullptr;
        }
        // The exchange is tried only on a complete copy. The lines after it run even on failure,
        // so that the temporary copy is disposed of on every path before the result is judged.
        exchanged = swapped->CopyWholeFromPeer(*surface) &&
                    ExchangeWithDeformers(*swapped, true, true);
        CopySurfaceToNurbs(*nurbs, *swapped);
        swapped->Dispose();
    }
    // The last argument repeats the choice made above: without flipped normals the NURBS should
    // have the surface's U and V counts the other way round.
    if (!exchanged || !GridWhole(*surface, *nurbs, !surface->FlipNormals())) {
        nurbs->Dispose();
        return nullptr;
    }
    ResetControlPointW(*nurbs);
    return nurbs;
}

// Exchanges U and V in every case, unlike the opposite conversion, which looks at the normals'
// flag. The exchange is made on a temporary NURBS, so the argument keeps its grid and deformers.
FbxNurbsSurface* FbxGeometryConversion::NurbsToNurbsSurface(FbxNurbs* nurbs) {
    if (nurbs == nullptr) return nullptr;
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(manager_, nurbs->NameText());
    FbxNurbs* swapped = FbxNurbs::Create(manager_, "");
    // Either object may have been created when the other was not, so each is disposed of
    // separately.
    if (surface == nullptr || swapped == nullptr) {
        if (surface != nullptr) surface->Dispose();
        if (swapped != nullptr) swapped->Dispose();
        return nullptr;
    }
    const bool exchanged =
        swapped->CopyWholeFromPeer(*nurbs) && ExchangeWithDeformers(*swapped, true, true);
    CopyNurbsToSurface(*surface, *swapped);
    swapped->Dispose();
    if (!exchanged || !GridWhole(*nurbs, *surface, true)) {
        surface->Dispose();
        return nullptr;
    }
    return surface;
}

// Returns a new NURBS and leaves the argument as it is. The two flags are independent, and with
// both false the result is a plain copy.
FbxNurbs* FbxGeometryConversion::FlipNurbs(FbxNurbs* nurbs, bool exchange, bool remap) {
    if (nurbs == nullptr) return nullptr;
    FbxNurbs* result = FbxNurbs::Create(manager_, "");
    if (result == nullptr) return nullptr;
    const bool exchanged =
        result->CopyWholeFromPeer(*nurbs) &&
        (!(exchange || remap) || ExchangeWithDeformers(*result, exchange, remap));
    // Counts are expected the other way round only when the grid was really exchanged; remapping
    // alone leaves them in place.
    if (!exchanged || !GridWhole(*nurbs, *result, exchange)) {
        result->Dispose();
        return nullptr;
    }
    return result;
}

FbxNurbsSurface* FbxGeometryConversion::FlipNurbsSurface(FbxNurbsSurface* surface, bool exchange,
                                                         bool remap) {
    if (surface == nullptr) return nullptr;
    FbxNurbsSurface* result = FbxNurbsSurface::Create(manager_, surface->NameText());
    if (result == nullptr) return nullptr;
    bool exchanged = result->CopyWholeFromPeer(*surface);
    if (exchanged && (exchange || remap)) {
        exchanged = ExchangeWithDeformers(*result, exchange, remap);
        SwapCurveCoordinates(*result);
    }
    if (!exchanged || !GridWhole(*surface, *result, exchange)) {
        result->Dispose();
        return nullptr;
    }
    // The result is linked to the first node that holds the surface, if there is one. A failed
    // link does not fail the call.
    if (surface->NodeCount() > 0)
        (void)result->RootProperty().LinkDestinationObject(surface->NodeAt(0));
    return result;
}

// ---- Nodes ----

void FbxGeometryConversion::ReplaceAttribute(FbxNode& node, FbxNodeAttribute* attribute) {
    // Puts `attribute` in place of the node's current one for all nodes that share it, then
    // disposes of the old one. Pointers to the old attribute are not valid afterwards.
    FbxNodeAttribute* old = node.NodeAttribute();
    if (old == nullptr || attribute == nullptr) return;
    if (old->NodeCount() < 2) {
        (void)node.AttachAttribute(attribute);
    } else {
        // The users are gathered before any is changed: attaching the new attribute can take a
        // node off the old one's list, and a loop over NodeAt(i) could then pass over some of
        // them.
        FbxDynArray<FbxNode*> users;
        for (int i = 0; i < old->NodeCount(); ++i) (void)users.Append(old->NodeAt(i));
        for (FbxNode* user : users) {
            if (user != nullptr) (void)user->AttachAttribute(attribute);
        }
    }
    old->Dispose();
}

bool FbxGeometryConversion::ReplaceNodeGeometry(FbxNode* node, FbxGeometry* geometry) {
    if (node == nullptr || geometry == nullptr) return false;
    auto* old = dynamic_cast<FbxGeometry*>(node->GeometryAttribute());
    if (old == nullptr) return false;
    // The links must be moved before ReplaceAttribute, which disposes of the old geometry they are
    // read from. A node outside a scene skips this step and is still given its new geometry.
    if (auto* scene = dynamic_cast<FbxScene*>(node->OwningScene())) {
        TransferGeometryLinks(scene, old, geometry);
    }
    ReplaceAttribute(*node, geometry);
    return true;
}

// A node holding something other than a patch yields a null patch, then a null NURBS, then false,
// with the node untouched. The other node-level conversions fall through in the same way.
bool FbxGeometryConversion::ConvertNodePatchToNurbs(FbxNode* node) {
    auto* patch = dynamic_cast<FbxPatch*>(NodeGeometryOfKind(node, FbxAttributeKind::kPatch));
    FbxNurbs* nurbs = ConvertPatchToNurbs(patch);
    return nurbs != nullptr && ReplaceNodeGeometry(node, nurbs);
}

bool FbxGeometryConversion::ConvertNodePatchToNurbsSurface(FbxNode* node) {
    auto* patch = dynamic_cast<FbxPatch*>(NodeGeometryOfKind(node, FbxAttributeKind::kPatch));
    FbxNurbsSurface* surface = ConvertPatchToNurbsSurface(patch);
    return surface != nullptr && ReplaceNodeGeometry(node, surface);
}

bool FbxGeometryConversion::ConvertNodeNurbsToNurbsSurface(FbxNode* node) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(NodeGeometryOfKind(node, FbxAttributeKind::kNurbs));
    FbxNurbsSurface* surface = NurbsToNurbsSurface(nurbs);
    return surface != nullptr && ReplaceNodeGeometry(node, surface);
}

bool FbxGeometryConversion::ConvertNodeNurbsSurfaceToNurbs(FbxObjectManager& manager,
                                                           FbxNode& node) {
    auto* surface =
        dynamic_cast<FbxNurbsSurface*>(NodeGeometryOfKind(&node, FbxAttributeKind::kNurbsSurface));
    // A local converter carries the given manager, which is where the new NURBS is created.
    FbxGeometryConversion converter(&manager);
    FbxNurbs* nurbs = converter.NurbsSurfaceToNurbs(surface);
    return nurbs != nullptr && converter.ReplaceNodeGeometry(&node, nurbs);
}

// ---- Weighted maps ----

bool FbxGeometryConversion::AttachWithWeightedMap(FbxNode* node, FbxGeometry* oldGeometry,
                                                  FbxGeometry* newGeometry,
                                                  const FbxWeightedMappingTable* table,
                                                  bool transfer) {
    // The new geometry joins the old one on the node instead of replacing it. The old one must
    // already be an attribute of this node and the new one must not be.
    if (node == nullptr || oldGeometry == nullptr || newGeometry == nullptr) return false;
    if (node->AttributeIndex(oldGeometry) < 0 || node->AttributeIndex(newGeometry) >= 0) {
        return false;
    }
    if (!node->AddAttribute(newGeometry)) return false;
    // Without a table there is nothing to map, so adding the attribute is the whole job and counts
    // as success, even if a transfer was asked for.
    if (table == nullptr) return true;
    // From here on a false result leaves the new geometry attached to the node, so a caller has to
    // look at the node and not just at the result.
    FbxGeometryWeightedMap* map = FbxGeometryWeightedMap::Create(manager_, "");
    if (map == nullptr) return false;
    map->SetMappingTable(table);
    // Builds the chain from old geometry to map to new geometry. TransferThroughWeightedMap finds
    // the map by following it back from the new geometry, so both links must exist before the
    // transfer is called.
    bool linked = map->RootProperty().LinkSourceObject(oldGeometry) &&
                  newGeometry->RootProperty().LinkSourceObject(map);
    if (transfer && linked) linked = TransferThroughWeightedMap(node, oldGeometry, newGeometry);
    return linked;
}

bool FbxGeometryConversion::TransferThroughWeightedMap(FbxNode* node, FbxGeometry* oldGeometry,
                                                       FbxGeometry* newGeometry) {
    if (node == nullptr || oldGeometry == nullptr || newGeometry == nullptr) return false;
    if (node->AttributeIndex(oldGeometry) < 0 || node->AttributeIndex(newGeometry) < 0) {
        return false;
    }
    FbxGeometryWeightedMap* map = newGeometry->SourceWeightedMap();
    // The table's source indices mean points of one particular geometry. A map that leads to a
    // different one is refused, since its weights would be applied to unrelated points.
    if (map == nullptr || map->SourceGeometry() != oldGeometry) return false;
    FbxWeightedMappingTable* table = map->MappingTable();
    if (table == nullptr) return false;
    TransferSkin(*oldGeometry, *newGeometry, *table);
    TransferBlendShapes(*oldGeometry, *newGeometry, *table);
    if (auto* scene = dynamic_cast<FbxScene*>(node->OwningScene())) {
        TransferGeometryLinks(scene, oldGeometry, newGeometry);
    }
    return true;
}

// Gives the destination its own version of each source target, with every point computed as a
// weighted sum of the source target's points according to the table.
void FbxGeometryConversion::TransferBlendShapes(FbxGeometry& source, FbxGeometry& destination,
                                                const FbxWeightedMappingTable& table) {
    // The callback captures nothing, so what it needs travels through the untyped pointer in this
    // struct. It lives on the stack and is valid only during the call below.
    struct Context {
        const FbxWeightedMappingTable& table;
        int sourcePoints;
        int destinationPoints;
    } context{table, source.ControlPointCount(), destination.ControlPointCount()};
    ForEachTargetCounterpart(
        source, destination,
        [](void* raw, FbxShape& shape, FbxBlendShapeChannel& channel, double fullWeight) {
            auto& c = *static_cast<Context*>(raw);
            FbxShape* duplicate = DuplicateTarget(shape, c.sourcePoints);
            // A target that cannot be duplicated or resized is left out, and the remaining ones
            // are still transferred.
            if (duplicate == nullptr) return;
            if (!duplicate->AllocateControlPoints(c.destinationPoints)) {
                duplicate->Dispose();
                return;
            }
            duplicate->PrepareNormals(0, FbxLayerChannel::kByControlPoint);
            ResetControlPointW(*duplicate);
            ResetNormalW(*duplicate);
            // The positions are read from the original target, because the duplicate has been
            // reallocated to the destination's point count and its indices no longer match the
            // table's source side.
            const FbxVec4* from = shape.ControlPoints();
            FbxVec4* to = duplicate->ControlPoints();
            for (int d = 0; d < c.destinationPoints; ++d) {
                // A destination point without links ends up at (0, 0, 0), as nothing is added to
                // its sum.
                const auto* links = c.table.ListAt(FbxWeightedMappingTable::kDestinationSide, d);
                double sum[3] = {0, 0, 0};
                for (int k = 0; links != nullptr && k < links->Count(); ++k) {
                    const FbxWeightedLink& link = (*links)[k];
                    // Links past the target's points have nothing to add.
                    if (link.index < 0 || link.index >= shape.ControlPointCount()) continue;
                    // Links of 0.25 and 0.75 to points with x 4 and 8 give 1 + 6 = 7. The sum is
                    // not divided by the total weight, so weights adding up to 0.5 would draw the
                    // point halfway to the origin.
                    for (int a = 0; a < 3; ++a) sum[a] += link.weight * from[link.index][a];
                }
                to[d] = FbxVec4(sum[0], sum[1], sum[2], 1.0);
            }
            // The duplicate passes to the channel along with the full weight it was reported with;
            // if the channel refuses it, it is disposed of here.
            if (!channel.AttachTargetShape(duplicate, fullWeight)) duplicate->Dispose();
        },
        &context);
}

}  // namespace rezida
