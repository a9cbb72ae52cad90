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
#include "foundation/memory_hooks.h"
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
#include "object/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

struct EvaluatorDeleter {
    void operator()(FbxSurfaceEvaluator* evaluator) const {
        FbxSurfaceEvaluator::Delete(evaluator);
    }
};
using EvaluatorPtr = std::unique_ptr<FbxSurfaceEvaluator, EvaluatorDeleter>;

constexpr std::int64_t kIntLimit = std::numeric_limits<std::int32_t>::max();

// Counts and steps a tessellation can start from: the grid must be held by
// the control points that are there.
bool GridIsUsable(FbxGeometryBase& geometry, int uCount, int vCount, int uStep, int vStep) {
    if (uCount < 1 || vCount < 1 || uStep < 1 || vStep < 1) return false;
    const std::int64_t points = static_cast<std::int64_t>(uCount) * vCount;
    return points <= kIntLimit && points <= geometry.ControlPointCount() &&
           geometry.ControlPoints() != nullptr;
}

// Points the evaluator's outputs at the geometry's points and layer-0
// normals (by control point), runs it, and ends the normals' access.
bool EvaluateInto(FbxGeometryBase& target, FbxSurfaceEvaluator& evaluator, int total,
                  FbxWeightedMappingTable* table) {
    if (!target.AllocateControlPoints(total)) return false;
    target.PrepareNormals(0, FbxLayerChannel::kByControlPoint);
    FbxGeometryConversion::ResetControlPointW(target);
    FbxGeometryConversion::ResetNormalW(target);
    FbxChannelArray* normals = nullptr;
    if (!target.LayerZeroNormalArray(&normals) || target.ControlPointCount() != total) return false;
    FbxVec4* normalView = normals->LockAsVec4(FbxChannelArray::kReadWrite);
    if (normalView == nullptr) return false;
    evaluator.SetPointOutput(target.ControlPoints());
    evaluator.SetNormalOutput(normalView);
    const bool evaluated = evaluator.Evaluate(table);
    normals->ReleaseView(normalView, FbxValueKind::kVector4);
    evaluator.SetPointOutput(nullptr);
    evaluator.SetNormalOutput(nullptr);
    return evaluated;
}

FbxSkin* FirstSkin(const FbxGeometry& geometry) {
    if (geometry.DeformerCount(FbxDeformer::kSkin) == 0) return nullptr;
    return dynamic_cast<FbxSkin*>(geometry.Deformer(0, FbxDeformer::kSkin));
}

void SwapValues(int& a, int& b) {
    const int t = a;
    a = b;
    b = t;
}

}  // namespace

// ---- Small helpers ----

void FbxGeometryConversion::ResetControlPointW(FbxGeometryBase& geometry) {
    FbxVec4* points = geometry.ControlPoints();
    if (points == nullptr) return;
    for (int i = 0; i < geometry.ControlPointCount(); ++i) points[i][3] = 1.0;
}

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

void FbxGeometryConversion::BuildGridTriangles(FbxMesh& mesh, FbxSurfaceEvaluator& evaluator,
                                               int nu, int nv, bool reverse) {
    const bool uClosed = evaluator.UClosed() != 0;
    const bool vClosed = evaluator.VClosed() != 0;
    mesh.PrepareUVChannel(FbxLayerChannel::kByPolygonVertex, FbxLayerChannel::kDiffuseTexture);
    auto uAt = [&](int c) {
        return uClosed ? double(c) / nu : nu > 1 ? double(c) / (nu - 1) : 0.0;
    };
    auto vAt = [&](int r) {
        return vClosed ? double(r) / nv : nv > 1 ? double(r) / (nv - 1) : 0.0;
    };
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
        const int uv10 = base + (crosswise ? 3 : 1);
        const int uv01 = base + 2;
        const int uv11 = base + (crosswise ? 1 : 3);
        auto corner = [&](int c, int r, int uv) { mesh.AppendPolygonVertex(r * nu + c, uv); };
        mesh.OpenPolygon(-1, -1, -1, true);
        corner(c0, r0, uv00);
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
        if (uClosed && nu > 1) cell(nu - 1, 0, r0, r1, 1.0, v1, true);
    };
    for (int r = 0; r + 1 < nv; ++r) row(r, r + 1, vAt(r + 1));
    if (vClosed && nv > 1) row(nv - 1, 0, 1.0);
}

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

FbxMesh* FbxGeometryConversion::PatchToMesh(FbxPatch* patch) {
    if (patch == nullptr) return nullptr;
    const int uCount = patch->UCount();
    const int vCount = patch->VCount();
    if (!GridIsUsable(*patch, uCount, vCount, patch->UStep(), patch->VStep())) return nullptr;
    if (patch->UKind() < 0 || patch->UKind() > 4 || patch->VKind() < 0 || patch->VKind() > 4) {
        return nullptr;
    }
    EvaluatorPtr evaluator(
        FbxSurfaceEvaluator::CreatePatchEvaluator(patch->UKind(), patch->VKind()));
    if (evaluator == nullptr) return nullptr;
    evaluator->SetUClosed(patch->UClosed() ? 1 : 0);
    evaluator->SetVClosed(patch->VClosed() ? 1 : 0);
    evaluator->SetUStep(patch->UStep());
    evaluator->SetVStep(patch->VStep());
    evaluator->SetControlPoints(patch->ControlPoints(), uCount, vCount);
    return TessellateToMesh(*patch, *evaluator, uCount, vCount);
}

FbxMesh* FbxGeometryConversion::NurbsToMesh(FbxNurbs* nurbs) {
    if (nurbs == nullptr) return nullptr;
    const int uCount = nurbs->UCount();
    const int vCount = nurbs->VCount();
    if (!GridIsUsable(*nurbs, uCount, vCount, nurbs->UStep(), nurbs->VStep())) return nullptr;
    if (nurbs->UKnots() == nullptr || nurbs->VKnots() == nullptr) return nullptr;
    auto* evaluator = static_cast<FbxNurbsSurfaceEvaluator*>(
        FbxSurfaceEvaluator::CreateNurbsEvaluator(nurbs->UOrder(), nurbs->VOrder()));
    EvaluatorPtr owner(evaluator);
    if (evaluator == nullptr) return nullptr;
    const int points = uCount * vCount;
    FbxDynArray<double> weights;
    FbxDynArray<double> work;
    if (!weights.Resize(points) || !work.Resize(3 * points)) return nullptr;
    const FbxVec4* control = nurbs->ControlPoints();
    for (int i = 0; i < points; ++i) weights[i] = control[i][3];
    // "Periodic" and "Closed" both wrap; each counts its spans over the
    // knots it holds.
    evaluator->SetUClosed(nurbs->UForm() == FbxNurbsGridGeometry::kOpen ? 0 : 1);
    evaluator->SetVClosed(nurbs->VForm() == FbxNurbsGridGeometry::kOpen ? 0 : 1);
    evaluator->SetUStep(nurbs->UStep());
    evaluator->SetVStep(nurbs->VStep());
    evaluator->SetControlPoints(control, uCount, vCount);
    evaluator->SetUKnotCount(nurbs->UKnotCount());
    evaluator->SetVKnotCount(nurbs->VKnotCount());
    evaluator->SetArray(FbxSurfaceEvaluator::kUKnots, nurbs->UKnots());
    evaluator->SetArray(FbxSurfaceEvaluator::kVKnots, nurbs->VKnots());
    evaluator->SetArray(FbxSurfaceEvaluator::kWeights, weights.Data());
    evaluator->SetArray(FbxSurfaceEvaluator::kHomogeneous, work.Data());
    return TessellateToMesh(*nurbs, *evaluator, uCount, vCount);
}

FbxMesh* FbxGeometryConversion::TessellateToMesh(FbxGeometry& source,
                                                 FbxSurfaceEvaluator& evaluator, int uCount,
                                                 int vCount) {
    const int nu = evaluator.UVertexCount();
    const int nv = evaluator.VVertexCount();
    const std::int64_t total = static_cast<std::int64_t>(nu) * nv;
    if (total == 0 || total > kIntLimit) return nullptr;
    FbxMesh* mesh = FbxMesh::Create(manager_, "");
    if (mesh == nullptr) return nullptr;
    mesh->CloneLayersFrom(source);
    mesh->CopyPivot(source);
    FbxWeightedMappingTable table(uCount * vCount, static_cast<int>(total));
    if (table.SideCount(FbxWeightedMappingTable::kDestinationSide) != total ||
        !EvaluateInto(*mesh, evaluator, static_cast<int>(total), &table)) {
        mesh->Dispose();
        return nullptr;
    }
    EvaluateBlendShapes(source, *mesh, evaluator, uCount, vCount);
    TransferSkin(source, *mesh, table);
    BuildGridTriangles(*mesh, evaluator, nu, nv, false);
    return mesh;
}

void FbxGeometryConversion::EvaluateBlendShapes(FbxGeometry& source, FbxMesh& mesh,
                                                FbxSurfaceEvaluator& evaluator, int uCount,
                                                int vCount) {
    const int total = evaluator.UVertexCount() * evaluator.VVertexCount();
    const int blendShapes = source.DeformerCount(FbxDeformer::kBlendShape);
    for (int i = 0; i < blendShapes; ++i) {
        FbxBlendShape* from = source.BlendShapeAt(i);
        if (from == nullptr) continue;
        FbxBlendShape* to = mesh.BlendShapeAt(i);
        if (to == nullptr) {
            to = FbxBlendShape::Create(manager_, from->NameText());
            if (to == nullptr || mesh.AttachDeformer(to) < 0) continue;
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
                // A target that does not cover the grid cannot be evaluated.
                if (shape == nullptr || shape->ControlPoints() == nullptr ||
                    shape->ControlPointCount() < uCount * vCount) {
                    continue;
                }
                const double fullWeight =
                    k < channel->FullWeightCount() ? channel->FullWeights()[k] : 100.0;
                FbxObject* copy = shape->Duplicate(FbxObject::kCloneCopy, nullptr, nullptr);
                auto* duplicate = dynamic_cast<FbxShape*>(copy);
                if (duplicate == nullptr) {
                    if (copy != nullptr) copy->Dispose();
                    continue;
                }
                evaluator.SetControlPoints(shape->ControlPoints(), uCount, vCount);
                if (!EvaluateInto(*duplicate, evaluator, total, nullptr) ||
                    !target->AttachTargetShape(duplicate, fullWeight)) {
                    duplicate->Dispose();
                }
            }
        }
    }
}

// ---- Skins ----

void FbxGeometryConversion::TransferSkin(FbxGeometry& source, FbxGeometry& destination,
                                         FbxWeightedMappingTable& table) {
    FbxSkin* skin = FirstSkin(source);
    FbxDynArray<FbxCluster*> clusters;
    for (int i = 0; skin != nullptr && i < skin->ClusterCount(); ++i) {
        if (FbxCluster* cluster = skin->Cluster(i)) (void)clusters.Append(cluster);
    }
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
        for (FbxCluster* cluster : mapped) cluster->Dispose();
        return;
    }
    // The duplicate's own clusters are copies of the source's: they give way
    // to the mapped ones.
    const int copied = duplicate->ClusterCount();
    for (int i = 0; i < copied; ++i) {
        FbxCluster* cluster = duplicate->Cluster(0);
        if (cluster == nullptr) break;
        (void)duplicate->DetachCluster(cluster);
        cluster->Dispose();
    }
    for (FbxCluster* cluster : mapped) (void)duplicate->AttachCluster(cluster);
    if (destination.AttachDeformer(duplicate) < 0) duplicate->Dispose();
}

FbxDynArray<FbxCluster*> FbxGeometryConversion::MapClusters(FbxDynArray<FbxCluster*>& clusters,
                                                            int sourceCount, int destinationCount,
                                                            FbxWeightedMappingTable& table) {
    FbxDynArray<FbxCluster*> out;
    if (clusters.IsEmpty()) return out;
    const int mode = clusters[0]->LinkMode();
    table.Normalize(FbxWeightedMappingTable::kDestinationSide, true);
    // Each cluster's weights on the source points; with mode 0 ("normalize")
    // the clusters of a point share it out to 1.
    FbxWeightedMappingTable byCluster(clusters.Count(), sourceCount);
    for (int i = 0; i < clusters.Count(); ++i) {
        const FbxCluster* cluster = clusters[i];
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
        cluster->StoreLinkMode(mode != 0 ? mode : 2);
        FbxAffine4 matrix;
        cluster->StoreMeshMatrix(from->TransformMatrix(matrix));
        cluster->StoreLinkMatrix(from->TransformLinkMatrix(matrix));
        cluster->StoreAssociateMatrix(from->AssociateModelMatrix(matrix));
        for (int d = 0; d < destinationCount; ++d) accumulated[d] = 0.0;
        const auto* links = byCluster.ListAt(FbxWeightedMappingTable::kSourceSide, i);
        for (int a = 0; links != nullptr && a < links->Count(); ++a) {
            const FbxWeightedLink& link = (*links)[a];
            const auto* vertices = table.ListAt(FbxWeightedMappingTable::kSourceSide, link.index);
            for (int m = 0; vertices != nullptr && m < vertices->Count(); ++m) {
                const FbxWeightedLink& vertex = (*vertices)[m];
                accumulated[vertex.index] += std::fabs(link.weight * vertex.weight);
            }
        }
        for (int d = 0; d < destinationCount; ++d) {
            if (accumulated[d] != 0.0) cluster->AppendControlPoint(d, accumulated[d]);
        }
        if (!out.Append(cluster)) cluster->Dispose();
    }
    return out;
}

// ---- NURBS surfaces to NURBS ----

void FbxGeometryConversion::CopySurfaceToNurbs(FbxNurbs& nurbs, const FbxNurbsSurface& surface) {
    auto form = [](int f) { return f == 0 || f == 1 ? f : 2; };
    nurbs.StoreOrders(surface.UOrder(), surface.VOrder());
    nurbs.AllocateControlPoints(surface.UCount(), form(surface.UForm()), surface.VCount(),
                                form(surface.VForm()));
    const FbxVec4* from = const_cast<FbxNurbsSurface&>(surface).ControlPoints();
    FbxVec4* to = nurbs.ControlPoints();
    const int points = surface.ControlPointCount() < nurbs.ControlPointCount()
                           ? surface.ControlPointCount()
                           : nurbs.ControlPointCount();
    for (int i = 0; from != nullptr && to != nullptr && i < points; ++i) to[i] = from[i];
    auto copyKnots = [](double* out, int outCount, const double* in, int inCount) {
        for (int i = 0; out != nullptr && in != nullptr && i < outCount && i < inCount; ++i) {
            out[i] = in[i];
        }
    };
    copyKnots(nurbs.UKnots(), nurbs.UKnotCount(), surface.UKnots(), surface.UKnotCount());
    copyKnots(nurbs.VKnots(), nurbs.VKnotCount(), surface.VKnots(), surface.VKnotCount());
    nurbs.StoreSteps(surface.UStep(), surface.VStep());
    nurbs.StoreSwapUVFlag(surface.SwapUVFlag());
    nurbs.StoreSwapLinksFlag(surface.SwapLinksFlag());
    nurbs.CopyDeformers(surface);
    nurbs.CloneLayersFrom(surface);
    nurbs.CopyPivot(surface);
}

FbxNurbs* FbxGeometryConversion::NurbsSurfaceToNurbs(FbxNurbsSurface* surface) {
    if (surface == nullptr) return nullptr;
    FbxNurbs* nurbs = FbxNurbs::Create(manager_, surface->NameText());
    if (nurbs == nullptr) return nullptr;
    if (surface->FlipNormals()) {
        CopySurfaceToNurbs(*nurbs, *surface);
        ResetControlPointW(*nurbs);
        return nurbs;
    }
    // The exchange is made on a copy, whose deformers are copies too: the
    // surface keeps its own.
    FbxNurbsSurface* swapped = FbxNurbsSurface::Create(manager_, surface->NameText());
    if (swapped == nullptr) {
        nurbs->Dispose();
        return nullptr;
    }
    swapped->CopyFromPeer(*surface);
    int uCount = swapped->UCount();
    int vCount = swapped->VCount();
    const int points = swapped->ControlPointCount();
    FbxDynArray<FbxVec4> grid;
    FbxDynArray<double> uKnots;
    FbxDynArray<double> vKnots;
    bool copied = grid.Resize(points) && uKnots.Resize(swapped->UKnotCount()) &&
                  vKnots.Resize(swapped->VKnotCount());
    for (int i = 0; copied && i < points; ++i) grid[i] = swapped->ControlPoints()[i];
    for (int i = 0; copied && i < uKnots.Count(); ++i) uKnots[i] = swapped->UKnots()[i];
    for (int i = 0; copied && i < vKnots.Count(); ++i) vKnots[i] = swapped->VKnots()[i];
    if (copied && static_cast<std::int64_t>(uCount) * vCount <= points) {
        const int uStep = swapped->UStep();
        const int vStep = swapped->VStep();
        swapped->StoreOrders(swapped->VOrder(), swapped->UOrder());
        swapped->AllocateControlPoints(vCount, swapped->VForm(), uCount, swapped->UForm());
        swapped->StoreSteps(vStep, uStep);
        FbxVec4* to = swapped->ControlPoints();
        if (to != nullptr && swapped->ControlPointCount() == uCount * vCount) {
            for (int v = 0; v < vCount; ++v) {
                for (int u = 0; u < uCount; ++u) to[v + vCount * u] = grid[u + uCount * v];
            }
        }
        for (int i = 0; i < swapped->UKnotCount() && i < vKnots.Count(); ++i) {
            swapped->UKnots()[i] = vKnots[i];
        }
        for (int i = 0; i < swapped->VKnotCount() && i < uKnots.Count(); ++i) {
            swapped->VKnots()[i] = uKnots[i];
        }
        if (FbxSkin* skin = FirstSkin(*swapped)) {
            const int total = uCount * vCount;
            for (int c = 0; c < skin->ClusterCount(); ++c) {
                FbxCluster* cluster = skin->Cluster(c);
                std::int32_t* indices =
                    cluster != nullptr ? cluster->ControlPointIndices() : nullptr;
                for (int k = 0; indices != nullptr && k < cluster->ControlPointIndexCount(); ++k) {
                    const int index = indices[k];
                    // An index outside the grid names no point to move.
                    if (index >= 0 && index < total) {
                        indices[k] = index / uCount + vCount * (index % uCount);
                    }
                }
            }
        }
        SwapValues(uCount, vCount);
        for (int b = 0; b < swapped->DeformerCount(FbxDeformer::kBlendShape); ++b) {
            FbxBlendShape* blendShape = swapped->BlendShapeAt(b);
            for (int c = 0; blendShape != nullptr && c < blendShape->ChannelCount(); ++c) {
                FbxBlendShapeChannel* channel = blendShape->Channel(c);
                for (int t = 0; channel != nullptr && t < channel->TargetShapeCount(); ++t) {
                    if (FbxShape* shape = channel->TargetShape(t)) {
                        TransposeShapePoints(*shape, uCount, vCount);
                    }
                }
            }
        }
    }
    CopySurfaceToNurbs(*nurbs, *swapped);
    swapped->Dispose();
    ResetControlPointW(*nurbs);
    return nurbs;
}

void FbxGeometryConversion::ReplaceAttribute(FbxNode& node, FbxNodeAttribute* attribute) {
    FbxNodeAttribute* old = node.NodeAttribute();
    if (old == nullptr || attribute == nullptr) return;
    if (old->NodeCount() < 2) {
        (void)node.AttachAttribute(attribute);
    } else {
        FbxDynArray<FbxNode*> users;
        for (int i = 0; i < old->NodeCount(); ++i) (void)users.Append(old->NodeAt(i));
        for (FbxNode* user : users) {
            if (user != nullptr) (void)user->AttachAttribute(attribute);
        }
    }
    old->Dispose();
}

bool FbxGeometryConversion::ConvertNodeNurbsSurfaceToNurbs(FbxObjectManager& manager,
                                                           FbxNode& node) {
    FbxNodeAttribute* geometry = node.GeometryAttribute();
    if (geometry == nullptr || geometry->AttributeKind() != FbxAttributeKind::kNurbsSurface) {
        return false;
    }
    auto* surface = dynamic_cast<FbxNurbsSurface*>(geometry);
    FbxGeometryConversion converter(&manager);
    FbxNurbs* nurbs = converter.NurbsSurfaceToNurbs(surface);
    if (nurbs == nullptr) return false;
    if (auto* scene = dynamic_cast<FbxScene*>(node.OwningScene())) {
        converter.TransferGeometryLinks(scene, surface, nurbs);
    }
    ReplaceAttribute(node, nurbs);
    return true;
}

}  // namespace rezida
