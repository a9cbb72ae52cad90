// Patches, NURBS and NURBS surfaces to triangle meshes: the evaluator is
// configured from the surface, writes straight into the new mesh's points
// and normals, and records which control points made each vertex so that
// the skin can follow; each blend-shape target is tessellated on the same
// grid.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "conversion/geometry_conversion.h"
#include "conversion/surfaces/surface_evaluator.h"
#include "foundation/memory/memory_hooks.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Builds triangle meshes from patches and NURBS by sampling them on a grid of nu by nv vertices. A
// configure function checks the surface and fills a SurfaceSetup; EvaluateInto then runs its
// evaluator straight into a target's points and normals and passes on the table that takes the
// influences. TessellateToMesh reuses the evaluator for the blend-shape targets, hands the table
// to the skin transfer and adds the triangles, while TessellateNodeGeometry gives mesh and table
// to AttachWithWeightedMap. Evaluators are owned by a smart pointer that frees them through
// FbxSurfaceEvaluator::Delete.
struct EvaluatorDeleter {
    void operator()(FbxSurfaceEvaluator* evaluator) const {
        FbxSurfaceEvaluator::Delete(evaluator);
    }
};
using EvaluatorPtr = std::unique_ptr<FbxSurfaceEvaluator, EvaluatorDeleter>;

// Products of counts are formed in 64 bits and compared with this before they are narrowed to int.
constexpr std::int64_t kIntLimit = std::numeric_limits<std::int32_t>::max();

// Counts and steps a tessellation can start from: the grid must be held by
// the control points that are there.
bool GridIsUsable(FbxGeometryBase& geometry, int uCount, int vCount, int uStep, int vStep) {
    // Once this has passed, uCount * vCount fits an int, and the callers multiply the two without
    // a further check. Control points beyond the grid are allowed.
    if (uCount < 1 || vCount < 1 || uStep < 1 || vStep < 1) return false;
    const std::int64_t points = static_cast<std::int64_t>(uCount) * vCount;
    return points <= kIntLimit && points <= geometry.ControlPointCount() &&
           geometry.ControlPoints() != nullptr;
}

// Points the evaluator's outputs at the geometry's points and layer-0
// normals (by control point), runs it, and ends the normals' access.
bool EvaluateInto(FbxGeometryBase& target, FbxSurfaceEvaluator& evaluator, int total,
                  FbxWeightedMappingTable* table) {
    // Allocation comes first, because the W reset and the output pointer below must use the array
    // at its new size.
    if (!target.AllocateControlPoints(total)) return false;
    target.PrepareNormals(0, FbxLayerChannel::kByControlPoint);
    FbxGeometryConversion::ResetControlPointW(target);
    FbxGeometryConversion::ResetNormalW(target);
    FbxChannelArray* normals = nullptr;
    // The evaluator gets a bare pointer without a length, so the number of points is compared once
    // more before it writes.
    if (!target.LayerZeroNormalArray(&normals) || target.ControlPointCount() != total) return false;
    FbxVec4* normalView = normals->LockAsVec4(FbxChannelArray::kReadWrite);
    if (normalView == nullptr) return false;
    evaluator.SetPointOutput(target.ControlPoints());
    evaluator.SetNormalOutput(normalView);
    const bool evaluated = evaluator.Evaluate(table);
    // The view is released and both outputs are cleared even when Evaluate fails, so an evaluator
    // that is used again for blend-shape targets keeps no pointer into this geometry.
    normals->ReleaseView(normalView, FbxValueKind::kVector4);
    evaluator.SetPointOutput(nullptr);
    evaluator.SetNormalOutput(nullptr);
    return evaluated;
}

// Only the first skin is looked at, so TransferSkin carries over no further ones.
FbxSkin* FirstSkin(const FbxGeometry& geometry) {
    if (geometry.DeformerCount(FbxDeformer::kSkin) == 0) return nullptr;
    return dynamic_cast<FbxSkin*>(geometry.Deformer(0, FbxDeformer::kSkin));
}

}  // namespace

// ---- Small helpers ----

void FbxGeometryConversion::ResetControlPointW(FbxGeometryBase& geometry) {
    FbxVec4* points = geometry.ControlPoints();
    if (points == nullptr) return;
    for (int i = 0; i < geometry.ControlPointCount(); ++i) points[i][3] = 1.0;
}

// Takes the normals of layer 0 or, failing that, of the first layer that has some. An empty array
// is not locked.
void FbxGeometryConversion::ResetNormalW(FbxGeometryBase& geometry) {
    FbxNormalChannel* channel = geometry.NormalChannel(0);
    for (int n = 0; channel == nullptr && n < geometry.NormalLayerCount(); ++n) {
        channel = geometry.NormalChannel(n);
    }
    if (channel == nullptr) return;
    FbxChannelArray& direct = channel->DirectArray();
    const int count = direct.Count();
    FbxVec4* normals = count > 0 ? direct.LockAsVec4(FbxChannelArray::kReadWrite) : nullptr;
    if (normals == nullptr) return;
    for (int i = 0; i < count; ++i) normals[i][3] = 1.0;
    direct.ReleaseView(normals, FbxValueKind::kVector4);
}

// Cuts each grid cell into two triangles along the diagonal from (c1, r0) to (c0, r1). An open 4
// by 3 grid has 3 * 2 = 6 cells, so 12 triangles and 24 UVs; closed in U it has 8 cells. nu and nv
// must be the vertex counts the points were evaluated with, since corners are numbered r * nu + c.
void FbxGeometryConversion::BuildGridTriangles(FbxMesh& mesh, FbxSurfaceEvaluator& evaluator,
                                               int nu, int nv, bool reverse) {
    const bool uClosed = evaluator.UClosed() != 0;
    const bool vClosed = evaluator.VClosed() != 0;
    mesh.PrepareUVChannel(FbxLayerChannel::kByPolygonVertex, FbxLayerChannel::kDiffuseTexture);
    auto uAt = [&](int c) {
        // A closed direction divides by the vertex count, since its last column is not yet the
        // end: 4 columns lie at 0, 0.25, 0.5 and 0.75. Open, they lie at 0, 1/3, 2/3 and 1. A
        // single open column gets 0 instead of a division by zero.
        return uClosed ? double(c) / nu : nu > 1 ? double(c) / (nu - 1) : 0.0;
    };
    auto vAt = [&](int r) {
        return vClosed ? double(r) / nv : nv > 1 ? double(r) / (nv - 1) : 0.0;
    };
    // UV indices are counted from 0 here, so the channel must hold no UVs when the first cell is
    // added.
    int uvCount = 0;
    // A wrapping cell's far side is at parameter 1; the UVs of a cell that
    // wraps in U are stored crosswise.
    auto cell = [&](int c0, int c1, int r0, int r1, double u1, double v1, bool crosswise) {
        const double u0 = uAt(c0);
        const double v0 = vAt(r0);
        const FbxVec2 uvs[4] = {FbxVec2(u0, v0), crosswise ? FbxVec2(u1, v1) : FbxVec2(u1, v0),
                                FbxVec2(u0, v1), crosswise ? FbxVec2(u1, v0) : FbxVec2(u1, v1)};
        for (const FbxVec2& uv : uvs) mesh.AppendUV(uv, FbxLayerChannel::kDiffuseTexture);
        const int base = uvCount;
        uvCount += 4;
        const int uv00 = base;
        // Follows the swap of slots 1 and 3 above, so each corner still gets the UV of its own
        // position in either layout.
        const int uv10 = base + (crosswise ? 3 : 1);
        const int uv01 = base + 2;
        const int uv11 = base + (crosswise ? 1 : 3);
        auto corner = [&](int c, int r, int uv) { mesh.AppendPolygonVertex(r * nu + c, uv); };
        mesh.OpenPolygon(-1, -1, -1, true);
        corner(c0, r0, uv00);
        // With nu = 4 the first cell gives the triangles 0, 4, 1 and 1, 4, 5; with reverse they
        // are 0, 1, 4 and 1, 5, 4, which turns the faces over.
        if (reverse) {
            corner(c1, r0, uv10);
            corner(c0, r1, uv01);
        } else {
            corner(c0, r1, uv01);
            corner(c1, r0, uv10);
        }
        mesh.OpenPolygon(-1, -1, -1, true);
        corner(c1, r0, uv10);
        if (reverse) {
            corner(c1, r1, uv11);
            corner(c0, r1, uv01);
        } else {
            corner(c0, r1, uv01);
            corner(c1, r1, uv11);
        }
    };
    auto row = [&](int r0, int r1, double v1) {
        for (int c = 0; c + 1 < nu; ++c) cell(c, c + 1, r0, r1, uAt(c + 1), v1, false);
        // The seam cell joins the last column to column 0 but takes u = 1 for its far side; with
        // the 0 of that column the texture would run backwards across the cell. A single column
        // has nothing to join.
        if (uClosed && nu > 1) cell(nu - 1, 0, r0, r1, 1.0, v1, true);
    };
    for (int r = 0; r + 1 < nv; ++r) row(r, r + 1, vAt(r + 1));
    if (vClosed && nv > 1) row(nv - 1, 0, 1.0);
}

// Reorders points stored with V fastest to U fastest and leaves those beyond nu * nv alone. With
// nu = 3 and nv = 2 the new order takes the old indices 0, 2, 4, 1, 3, 5. The copy is needed
// because writing in place would overwrite points not yet read.
void FbxGeometryConversion::TransposeShapePoints(FbxShape& shape, int nu, int nv) {
    const std::int64_t total = static_cast<std::int64_t>(nu) * nv;
    FbxVec4* points = shape.ControlPoints();
    // A short target has no grid to transpose.
    if (nu < 1 || nv < 1 || points == nullptr || total > shape.ControlPointCount()) return;
    FbxDynArray<FbxVec4> copy;
    if (!copy.Resize(static_cast<int>(total))) return;
    for (int i = 0; i < total; ++i) copy[i] = points[i];
    for (int i = 0; i < nv; ++i) {
        for (int j = 0; j < nu; ++j) points[j + nu * i] = copy[i + j * nv];
    }
}

// ---- Patches and NURBS to meshes ----

namespace {

// An evaluator configured for a patch or NURBS, with the NURBS's weight and
// work arrays, which live as long as it does.
struct SurfaceSetup {
    EvaluatorPtr evaluator;
    FbxDynArray<double> weights;
    // Three values for each control point, against one in weights. The evaluator is given bare
    // pointers into both arrays, so neither may be resized once ConfigureNurbs has run.
    FbxDynArray<double> work;
    int uCount = 0;
    int vCount = 0;
};

// The surface's step times the multiplier; 0 when it does not fit.
int ScaledStep(int step, int multiplier) {
    // The 0 is then turned down by GridIsUsable, which wants steps of at least 1. A step of 100000
    // times 30000 is 3000000000, above the int limit, and gives 0.
    const std::int64_t scaled = static_cast<std::int64_t>(step) * multiplier;
    return scaled > kIntLimit ? 0 : static_cast<int>(scaled);
}

bool ConfigurePatch(FbxPatch& patch, int multiplier, SurfaceSetup& setup) {
    setup.uCount = patch.UCount();
    setup.vCount = patch.VCount();
    const int uStep = ScaledStep(patch.UStep(), multiplier);
    const int vStep = ScaledStep(patch.VStep(), multiplier);
    if (!GridIsUsable(patch, setup.uCount, setup.vCount, uStep, vStep)) return false;
    if (patch.UKind() < 0 || patch.UKind() > 4 || patch.VKind() < 0 || patch.VKind() > 4) {
        return false;
    }
    setup.evaluator.reset(FbxSurfaceEvaluator::CreatePatchEvaluator(patch.UKind(), patch.VKind()));
    FbxSurfaceEvaluator* evaluator = setup.evaluator.get();
    if (evaluator == nullptr) return false;
    evaluator->SetUClosed(patch.UClosed() ? 1 : 0);
    evaluator->SetVClosed(patch.VClosed() ? 1 : 0);
    evaluator->SetUStep(uStep);
    evaluator->SetVStep(vStep);
    evaluator->SetControlPoints(patch.ControlPoints(), setup.uCount, setup.vCount);
    return true;
}

bool ConfigureNurbs(FbxNurbs& nurbs, int multiplier, SurfaceSetup& setup) {
    setup.uCount = nurbs.UCount();
    setup.vCount = nurbs.VCount();
    const int uStep = ScaledStep(nurbs.UStep(), multiplier);
    const int vStep = ScaledStep(nurbs.VStep(), multiplier);
    if (!GridIsUsable(nurbs, setup.uCount, setup.vCount, uStep, vStep)) return false;
    if (nurbs.UKnots() == nullptr || nurbs.VKnots() == nullptr) return false;
    auto* evaluator = static_cast<FbxNurbsSurfaceEvaluator*>(
        FbxSurfaceEvaluator::CreateNurbsEvaluator(nurbs.UOrder(), nurbs.VOrder()));
    // Ownership goes to the setup before the null test, so each later return frees the evaluator.
    setup.evaluator.reset(evaluator);
    if (evaluator == nullptr) return false;
    const int points = setup.uCount * setup.vCount;
    if (!setup.weights.Resize(points) || !setup.work.Resize(3 * points)) return false;
    const FbxVec4* control = nurbs.ControlPoints();
    // The W of a control point is its rational weight. It is kept in an array of its own, which
    // stays in use when blend-shape targets replace the points.
    for (int i = 0; i < points; ++i) setup.weights[i] = control[i][3];
    // "Periodic" and "Closed" both wrap; each counts its spans over the
    // knots it holds.
    evaluator->SetUClosed(nurbs.UForm() == FbxNurbsGridGeometry::kOpen ? 0 : 1);
    evaluator->SetVClosed(nurbs.VForm() == FbxNurbsGridGeometry::kOpen ? 0 : 1);
    evaluator->SetUStep(uStep);
    evaluator->SetVStep(vStep);
    evaluator->SetControlPoints(control, setup.uCount, setup.vCount);
    // These counts take the place of the ones the evaluator would derive from order and control
    // count.
    evaluator->SetUKnotCount(nurbs.UKnotCount());
    evaluator->SetVKnotCount(nurbs.VKnotCount());
    // SetArray stores the pointer, so the NURBS's own knot arrays must stay in place for as long
    // as the evaluator is used.
    evaluator->SetArray(FbxSurfaceEvaluator::kUKnots, nurbs.UKnots());
    evaluator->SetArray(FbxSurfaceEvaluator::kVKnots, nurbs.VKnots());
    evaluator->SetArray(FbxSurfaceEvaluator::kWeights, setup.weights.Data());
    evaluator->SetArray(FbxSurfaceEvaluator::kHomogeneous, setup.work.Data());
    return true;
}

}  // namespace

FbxMesh* FbxGeometryConversion::PatchToMesh(FbxPatch* patch) {
    SurfaceSetup setup;
    if (patch == nullptr || !ConfigurePatch(*patch, 1, setup)) return nullptr;
    return TessellateToMesh(*patch, *setup.evaluator, setup.uCount, setup.vCount);
}

FbxMesh* FbxGeometryConversion::NurbsToMesh(FbxNurbs* nurbs) {
    SurfaceSetup setup;
    if (nurbs == nullptr || !ConfigureNurbs(*nurbs, 1, setup)) return nullptr;
    return TessellateToMesh(*nurbs, *setup.evaluator, setup.uCount, setup.vCount);
}

// The mesh starts with the layers and the pivot of the source geometry, but without points or
// polygons of its own from here. If the layers cannot be cloned, it is disposed of and null
// returned.
FbxMesh* FbxGeometryConversion::NewMeshLike(FbxGeometry& geometry) {
    FbxMesh* mesh = FbxMesh::Create(manager_, "");
    if (mesh == nullptr) return nullptr;
    if (!mesh->CloneLayersFrom(geometry)) {
        mesh->Dispose();
        return nullptr;
    }
    mesh->CopyPivot(geometry);
    return mesh;
}

// Tessellates the node's patch or NURBS with its steps multiplied and offers the mesh to the node.
// The surface and grid checks come before the mesh is created, so failing them leaves nothing to
// dispose of.
bool FbxGeometryConversion::TessellateNodeGeometry(FbxNode* node, int multiplier) {
    if (node == nullptr || multiplier <= 0) return false;
    FbxNodeAttribute* attribute = node->GeometryAttribute();
    if (attribute == nullptr) return false;
    SurfaceSetup setup;
    FbxGeometry* source = nullptr;
    if (attribute->AttributeKind() == FbxAttributeKind::kNurbs) {
        auto* nurbs = dynamic_cast<FbxNurbs*>(attribute);
        if (nurbs == nullptr || !ConfigureNurbs(*nurbs, multiplier, setup)) return false;
        source = nurbs;
    } else if (attribute->AttributeKind() == FbxAttributeKind::kPatch) {
        auto* patch = dynamic_cast<FbxPatch*>(attribute);
        if (patch == nullptr || !ConfigurePatch(*patch, multiplier, setup)) return false;
        source = patch;
    } else {
        return false;
    }
    FbxSurfaceEvaluator& evaluator = *setup.evaluator;
    const int nu = evaluator.UVertexCount();
    const int nv = evaluator.VVertexCount();
    const std::int64_t total = static_cast<std::int64_t>(nu) * nv;
    // Zero means that a direction cannot be sampled, as with NURBS knots that have no span of some
    // length.
    if (total == 0 || total > kIntLimit) return false;
    FbxMesh* mesh = NewMeshLike(*source);
    if (mesh == nullptr) return false;
    FbxWeightedMappingTable table(setup.uCount * setup.vCount, static_cast<int>(total));
    if (table.SideCount(FbxWeightedMappingTable::kDestinationSide) != total ||
        !EvaluateInto(*mesh, evaluator, static_cast<int>(total), &table)) {
        mesh->Dispose();
        return false;
    }
    BuildGridTriangles(*mesh, evaluator, nu, nv, false);
    const bool attached = AttachWithWeightedMap(node, source, mesh, &table, true);
    // A mesh the node did not take serves nothing.
    if (node->AttributeIndex(mesh) < 0) mesh->Dispose();
    return attached;
}

FbxMesh* FbxGeometryConversion::TessellateToMesh(FbxGeometry& source,
                                                 FbxSurfaceEvaluator& evaluator, int uCount,
                                                 int vCount) {
    const int nu = evaluator.UVertexCount();
    const int nv = evaluator.VVertexCount();
    const std::int64_t total = static_cast<std::int64_t>(nu) * nv;
    if (total == 0 || total > kIntLimit) return nullptr;
    FbxMesh* mesh = NewMeshLike(source);
    if (mesh == nullptr) return nullptr;
    FbxWeightedMappingTable table(uCount * vCount, static_cast<int>(total));
    if (table.SideCount(FbxWeightedMappingTable::kDestinationSide) != total ||
        !EvaluateInto(*mesh, evaluator, static_cast<int>(total), &table)) {
        mesh->Dispose();
        return nullptr;
    }
    // Must follow the mesh's own pass, because it points the evaluator at the targets' control
    // points and does not set the old ones back. The triangles later take only the closed flags
    // from the evaluator.
    EvaluateBlendShapes(source, *mesh, evaluator, uCount, vCount);
    TransferSkin(source, *mesh, table);
    BuildGridTriangles(*mesh, evaluator, nu, nv, false);
    return mesh;
}

// Pairs blend shapes and channels by position, creates those the destination lacks under the
// source's names, and calls visit for each target shape that is not null. visit gets the source's
// shape but the destination's channel, and attaching a result is up to it.
void FbxGeometryConversion::ForEachTargetCounterpart(FbxGeometry& source, FbxGeometry& destination,
                                                     void (*visit)(void* context, FbxShape& target,
                                                                   FbxBlendShapeChannel& channel,
                                                                   double fullWeight),
                                                     void* context) {
    const int blendShapes = source.DeformerCount(FbxDeformer::kBlendShape);
    for (int i = 0; i < blendShapes; ++i) {
        FbxBlendShape* from = source.BlendShapeAt(i);
        if (from == nullptr) continue;
        FbxBlendShape* to = destination.BlendShapeAt(i);
        if (to == nullptr) {
            to = FbxBlendShape::Create(manager_, from->NameText());
            if (to == nullptr || destination.AttachDeformer(to) < 0) continue;
        }
        for (int j = 0; j < from->ChannelCount(); ++j) {
            FbxBlendShapeChannel* channel = from->Channel(j);
            if (channel == nullptr) continue;
            FbxBlendShapeChannel* target = to->Channel(j);
            if (target == nullptr) {
                target = FbxBlendShapeChannel::Create(manager_, channel->NameText());
                if (target == nullptr || !to->AttachChannel(target)) continue;
            }
            for (int k = 0; k < channel->TargetShapeCount(); ++k) {
                FbxShape* shape = channel->TargetShape(k);
                if (shape == nullptr) continue;
                const double fullWeight =
                    k < channel->FullWeightCount() ? channel->FullWeights()[k] : 100.0;
                visit(context, *shape, *target, fullWeight);
            }
        }
    }
}

FbxShape* FbxGeometryConversion::DuplicateTarget(FbxShape& shape, int sourcePoints) {
    // A target that does not cover its geometry's points has nothing to
    // carry over for the missing ones.
    if (shape.ControlPoints() == nullptr || shape.ControlPointCount() < sourcePoints) {
        return nullptr;
    }
    FbxObject* copy = shape.Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
    auto* duplicate = dynamic_cast<FbxShape*>(copy);
    // A copy that turns out to be no shape is disposed of here, as the caller gets only null and
    // could not do it.
    if (duplicate == nullptr && copy != nullptr) copy->Dispose();
    return duplicate;
}

void FbxGeometryConversion::EvaluateBlendShapes(FbxGeometry& source, FbxMesh& mesh,
                                                FbxSurfaceEvaluator& evaluator, int uCount,
                                                int vCount) {
    // Handed over through the void pointer, since a lambda that becomes a plain function pointer
    // cannot capture.
    struct Context {
        FbxSurfaceEvaluator& evaluator;
        int uCount;
        int vCount;
    } context{evaluator, uCount, vCount};
    ForEachTargetCounterpart(
        source, mesh,
        [](void* raw, FbxShape& shape, FbxBlendShapeChannel& channel, double fullWeight) {
            auto& c = *static_cast<Context*>(raw);
            FbxShape* duplicate = DuplicateTarget(shape, c.uCount * c.vCount);
            if (duplicate == nullptr) return;
            const int total = c.evaluator.UVertexCount() * c.evaluator.VVertexCount();
            // Only the points change; knots, steps and weights stay, so each target gets the
            // mesh's vertex numbering. DuplicateTarget has already made sure that the shape covers
            // the grid.
            c.evaluator.SetControlPoints(shape.ControlPoints(), c.uCount, c.vCount);
            // No table is passed, as the influences belong to the mesh's own pass. A duplicate
            // that no channel took is disposed of below.
            if (!EvaluateInto(*duplicate, c.evaluator, total, nullptr) ||
                !channel.AttachTargetShape(duplicate, fullWeight)) {
                duplicate->Dispose();
            }
        },
        &context);
}

// ---- Skins ----

void FbxGeometryConversion::TransferSkin(FbxGeometry& source, FbxGeometry& destination,
                                         FbxWeightedMappingTable& table) {
    // Replaces the destination's skins with a copy of the source's first skin on remapped
    // clusters. If the source has none, the destination still loses its own.
    FbxSkin* skin = FirstSkin(source);
    FbxDynArray<FbxCluster*> clusters;
    for (int i = 0; skin != nullptr && i < skin->ClusterCount(); ++i) {
        if (FbxCluster* cluster = skin->Cluster(i)) (void)clusters.Append(cluster);
    }
    // The skins are listed before any is disposed of, so that removing one cannot shift the
    // indices still to be visited.
    FbxDynArray<FbxDeformer*> old;
    for (int i = 0; i < destination.DeformerCount(FbxDeformer::kSkin); ++i) {
        (void)old.Append(destination.Deformer(i, FbxDeformer::kSkin));
    }
    for (FbxDeformer* deformer : old) {
        if (deformer != nullptr) deformer->Dispose();
    }
    if (skin == nullptr) return;
    FbxDynArray<FbxCluster*> mapped =
        MapClusters(clusters, source.ControlPointCount(), destination.ControlPointCount(), table);
    FbxObject* copy = skin->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
    auto* duplicate = dynamic_cast<FbxSkin*>(copy);
    if (duplicate == nullptr) {
        if (copy != nullptr) copy->Dispose();
        // The mapped clusters are attached to no skin yet, so they have to be disposed of one by
        // one.
        for (FbxCluster* cluster : mapped) cluster->Dispose();
        return;
    }
    // The duplicate's own clusters are copies of the source's: they give way
    // to the mapped ones.
    const int copied = duplicate->ClusterCount();
    for (int i = 0; i < copied; ++i) {
        // Index 0 each time, because detaching a cluster brings the next one to the front.
        FbxCluster* cluster = duplicate->Cluster(0);
        if (cluster == nullptr) break;
        (void)duplicate->DetachCluster(cluster);
        cluster->Dispose();
    }
    for (FbxCluster* cluster : mapped) (void)duplicate->AttachCluster(cluster);
    if (destination.AttachDeformer(duplicate) < 0) duplicate->Dispose();
}

// Chains two tables, cluster to source point and source point to destination vertex. If a cluster
// holds point 3 by 0.5 and point 4 by 1, and a vertex takes 0.25 from point 3 and 0.75 from point
// 4, its weight is 0.125 + 0.75 = 0.875. The caller has to attach or dispose of the clusters
// returned.
FbxDynArray<FbxCluster*> FbxGeometryConversion::MapClusters(FbxDynArray<FbxCluster*>& clusters,
                                                            int sourceCount, int destinationCount,
                                                            FbxWeightedMappingTable& table) {
    FbxDynArray<FbxCluster*> out;
    if (clusters.IsEmpty()) return out;
    // The mode of the first cluster is applied to all of them.
    const int mode = clusters[0]->LinkMode();
    table.Normalize(FbxWeightedMappingTable::kDestinationSide, true);
    // Each cluster's weights on the source points; with mode 0 ("normalize")
    // the clusters of a point share it out to 1.
    FbxWeightedMappingTable byCluster(clusters.Count(), sourceCount);
    for (int i = 0; i < clusters.Count(); ++i) {
        const FbxCluster* cluster = clusters[i];
        // The shorter of the two lists sets the count, so neither is read past its end.
        const int n = cluster->ControlPointIndexCount() < cluster->ControlPointWeightCount()
                          ? cluster->ControlPointIndexCount()
                          : cluster->ControlPointWeightCount();
        for (int k = 0; k < n; ++k) {
            // Indices outside the source are refused by the table.
            (void)byCluster.AddMapping(i, cluster->ControlPointIndices()[k],
                                       cluster->ControlPointWeights()[k]);
        }
    }
    if (mode == 0) byCluster.Normalize(FbxWeightedMappingTable::kDestinationSide, true);
    FbxDynArray<double> accumulated;
    if (destinationCount > 0 && !accumulated.Resize(destinationCount)) return out;
    for (int i = 0; i < clusters.Count(); ++i) {
        const FbxCluster* from = clusters[i];
        FbxCluster* cluster = FbxCluster::Create(manager_, "");
        if (cluster == nullptr) continue;
        cluster->AttachLinkNode(from->Link());
        if (FbxNode* associate = from->AssociateNode()) cluster->AttachAssociateNode(associate);
        cluster->SetUserStrings(from->UserDataId().Text(), from->UserData().Text());
        // Mode 0 has been carried out above by normalizing, so the new clusters store 2 in its
        // place; other modes pass through.
        cluster->StoreLinkMode(mode != 0 ? mode : 2);
        FbxAffine4 matrix;
        cluster->StoreMeshMatrix(from->TransformMatrix(matrix));
        cluster->StoreLinkMatrix(from->TransformLinkMatrix(matrix));
        cluster->StoreAssociateMatrix(from->AssociateModelMatrix(matrix));
        // One array serves all clusters and is cleared for each, or weights would carry over from
        // the cluster before.
        for (int d = 0; d < destinationCount; ++d) accumulated[d] = 0.0;
        const auto* links = byCluster.ListAt(FbxWeightedMappingTable::kSourceSide, i);
        for (int a = 0; links != nullptr && a < links->Count(); ++a) {
            const FbxWeightedLink& link = (*links)[a];
            const auto* vertices = table.ListAt(FbxWeightedMappingTable::kSourceSide, link.index);
            for (int m = 0; vertices != nullptr && m < vertices->Count(); ++m) {
                const FbxWeightedLink& vertex = (*vertices)[m];
                // The size of the product is added, so a negative weight raises the influence too.
                // vertex.index must be below destinationCount, so the table has to be made for
                // this destination.
                accumulated[vertex.index] += std::fabs(link.weight * vertex.weight);
            }
        }
        for (int d = 0; d < destinationCount; ++d) {
            if (accumulated[d] != 0.0) (void)cluster->AppendControlPoint(d, accumulated[d]);
        }
        if (!out.Append(cluster)) cluster->Dispose();
    }
    return out;
}

}  // namespace rezida
