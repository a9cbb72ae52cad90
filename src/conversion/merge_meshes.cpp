// Merging meshes into one node: points taken into world space, polygons and
// edges concatenated with shifted control points, the channels every mesh
// shares concatenated, the materials gathered on the new node and the skins
// made one skin with one cluster per bone.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "conversion/channel_values.h"
#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/time/time_value.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/user_data_channel.h"
#include "geometry/mesh/mesh.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

// The number of values a mesh's channel of the mapping holds.
int ElementCount(const FbxMesh& mesh, std::int32_t mapping) {
    switch (mapping) {
        case C::kByControlPoint:
            return mesh.ControlPointCount();
        case C::kByPolygonVertex:
            return mesh.PolygonVertexCount();
        case C::kByPolygon:
            return mesh.PolygonCount();
        case C::kByEdge:
            return mesh.EdgeCount();
        default:
            return 0;
    }
}

bool OneOf(std::int32_t mapping, std::initializer_list<std::int32_t> allowed) {
    for (const std::int32_t m : allowed) {
        if (m == mapping) return true;
    }
    return false;
}

// The first channel of the kind over the mesh's layers.
FbxLayerChannel* FirstChannel(FbxMesh& mesh, int kind) { return mesh.ChannelOfKind(kind, 0); }

// The first UV channel over the layers and texture kinds.
FbxUVChannel* FirstUVChannel(FbxMesh& mesh) {
    for (int i = 0; i < mesh.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = mesh.Layer(i);
        for (int kind = C::kFirstTextureKind; kind <= C::kLastTextureKind; ++kind) {
            if (FbxUVChannel* uv = layer->UVChannelForTexture(kind)) return uv;
        }
    }
    return nullptr;
}

struct MergeInput {
    FbxNode* const* nodes;
    FbxMesh* const* meshes;
    int count;
};

// Every mesh has the kind (or, when `optional`, those that have it agree),
// with one mapping among the allowed ones; that mapping, or -1.
std::int32_t SharedMapping(const MergeInput& in, int kind, bool optional,
                           std::initializer_list<std::int32_t> allowed) {
    std::int32_t mapping = -1;
    for (int i = 0; i < in.count; ++i) {
        FbxLayerChannel* channel = FirstChannel(*in.meshes[i], kind);
        if (channel == nullptr) {
            if (optional) continue;
            return -1;
        }
        if (mapping == -1) {
            mapping = channel->Mapping();
        } else if (channel->Mapping() != mapping) {
            return -1;
        }
    }
    if (mapping == -1 || (allowed.size() > 0 && !OneOf(mapping, allowed))) return -1;
    return mapping;
}

// Concatenates the values of a channel kind, optionally transforming vector
// values, with `fill` standing for the values of a mesh without one.
void MergeValues(const MergeInput& in, FbxMesh& merged, int kind, std::int32_t mapping,
                 const FbxChannelValue* fill, const FbxAffine4* transforms,
                 bool withValues = true) {
    FbxLayerChannel* target = merged.CreateChannelOfKind(kind);
    if (target == nullptr) return;
    target->SetMapping(mapping);
    target->SetReference(C::kDirect);
    if (!withValues) return;
    for (int i = 0; i < in.count; ++i) {
        FbxMesh& mesh = *in.meshes[i];
        FbxLayerChannel* source = FirstChannel(mesh, kind);
        const int count = ElementCount(mesh, mapping);
        for (int e = 0; e < count; ++e) {
            FbxChannelValue value;
            if (source == nullptr) {
                if (fill == nullptr) break;
                value = *fill;
            } else if (!FbxReadChannelValue(*source, e, source->Reference() != C::kDirect, value)) {
                // A value its index array does not reach counts as zero,
                // which keeps the later values on their elements.
                value = FbxChannelValue();
            }
            if (transforms != nullptr) {
                FbxVec4 v;
                static_assert(sizeof v <= FbxChannelValue::kMaxSize);
                std::memcpy(&v, value.bytes, sizeof v);
                v = transforms[i].TransformPoint(v);
                std::memcpy(value.bytes, &v, sizeof v);
            }
            (void)FbxAppendChannelValue(*target, value);
        }
    }
}

void MergeUVs(const MergeInput& in, FbxMesh& merged) {
    std::int32_t mapping = -1;
    for (int i = 0; i < in.count; ++i) {
        FbxUVChannel* uv = FirstUVChannel(*in.meshes[i]);
        if (uv == nullptr || uv->Reference() != C::kIndexToDirect) return;
        if (mapping == -1) mapping = uv->Mapping();
        if (uv->Mapping() != mapping) return;
    }
    if (!OneOf(mapping, {C::kByControlPoint, C::kByPolygonVertex})) return;
    FbxUVChannel* target = merged.CreateUVChannel("MergedUVSet0", C::kDiffuseTexture);
    if (target == nullptr) return;
    target->SetMapping(mapping);
    target->SetReference(C::kIndexToDirect);
    int offset = 0;
    for (int i = 0; i < in.count; ++i) {
        FbxUVChannel* uv = FirstUVChannel(*in.meshes[i]);
        const int values = uv->DirectArray().Count();
        for (int v = 0; v < values; ++v) {
            const FbxVec2 value = uv->DirectArray().ElementAsVec2(v);
            (void)target->DirectArray().Append(value.Data(), FbxValueKind::kVector2);
        }
        const int count = ElementCount(*in.meshes[i], mapping);
        for (int e = 0; e < count; ++e) {
            std::int32_t index = 0;
            if (!uv->IndexArray().ValueAt(e, &index, FbxValueKind::kInteger)) continue;
            (void)target->IndexArray().AppendInt(index + offset);
        }
        offset += values;
    }
}

// User data: the merged channel takes the declaration of the first mesh
// that has one and, per element of each mesh, every member's value; a mesh
// without the channel, an element its index array does not reach and a
// member of another kind give an empty (zero) value, so that the member
// arrays stay in step with the elements.
void MergeUserData(const MergeInput& in, FbxMesh& merged, std::int32_t mapping) {
    FbxUserDataChannel* model = nullptr;
    for (int i = 0; i < in.count && model == nullptr; ++i) {
        model = static_cast<FbxUserDataChannel*>(FirstChannel(*in.meshes[i], C::kUserData));
    }
    if (model == nullptr) return;
    if (merged.LayerCount() == 0 && merged.AppendLayer() < 0) return;
    FbxGeometryLayer* layer = merged.Layer(0);
    if (layer == nullptr || layer->UserDataChannel() != nullptr) return;
    FbxUserDataChannel* target = FbxUserDataChannel::CreateCopy(&merged, *model);
    if (target == nullptr) return;
    (void)target->ResizeArrays(0);
    target->SetMapping(mapping);
    target->SetReference(C::kDirect);
    layer->SetUserDataChannel(target);
    if (!OneOf(mapping, {C::kByPolygonVertex, C::kByPolygon, C::kByEdge})) return;
    const int members = target->MemberTypeCount();
    for (int i = 0; i < in.count; ++i) {
        auto* source = static_cast<FbxUserDataChannel*>(FirstChannel(*in.meshes[i], C::kUserData));
        const int count = ElementCount(*in.meshes[i], mapping);
        for (int e = 0; e < count; ++e) {
            const int at = source != nullptr ? FbxChannelDirectElement(
                                                   *source, e, source->Reference() != C::kDirect)
                                             : -1;
            for (int a = 0; a < members; ++a) {
                FbxChannelArray* to = target->DataArrayAt(a);
                if (to == nullptr) continue;
                const bool sameKind =
                    at >= 0 && source->DataTypeAt(a).KindOf() == target->DataTypeAt(a).KindOf();
                if (!sameKind ||
                    FbxGeometryConversion::CopyUserDataValue(source, target, a, at) < 0) {
                    to->Grow(1);
                }
            }
        }
    }
}

// The material each polygon of a mesh names on its own node: the channel's
// index per polygon, or its one index for all; -1 without a channel of
// those mappings (the mesh takes its node's first material then).
int PolygonMaterial(FbxMaterialChannel* channel, int polygon) {
    if (channel == nullptr) return 0;
    std::int32_t index = -1;
    const int at = channel->Mapping() == C::kAllSame ? 0 : polygon;
    if (!channel->IndexArray().ValueAt(at, &index, FbxValueKind::kInteger)) return -1;
    return index;
}

void MergeMaterials(const MergeInput& in, FbxNode& merged, FbxMesh& mesh) {
    FbxDynArray<FbxObject*> distinct;
    for (int i = 0; i < in.count; ++i) {
        const int count = in.nodes[i]->MaterialCount();
        if (count == 0) return;
        for (int m = 0; m < count; ++m) {
            FbxObject* material = in.nodes[i]->MaterialObjectAt(m);
            bool known = false;
            for (FbxObject* seen : distinct) known = known || seen == material;
            if (!known && !distinct.Append(material)) return;
        }
    }
    auto* channel = static_cast<FbxMaterialChannel*>(mesh.CreateChannelOfKind(C::kMaterial));
    if (channel == nullptr) return;
    channel->SetMapping(C::kByPolygon);
    channel->SetReference(C::kIndexToDirect);
    for (int i = 0; i < in.count; ++i) {
        FbxNode& node = *in.nodes[i];
        auto* own = static_cast<FbxMaterialChannel*>(FirstChannel(*in.meshes[i], C::kMaterial));
        if (own != nullptr && own->Mapping() != C::kByPolygon && own->Mapping() != C::kAllSame) {
            own = nullptr;
        }
        const int materials = node.MaterialCount();
        for (int p = 0; p < in.meshes[i]->PolygonCount(); ++p) {
            const int local = PolygonMaterial(own, p);
            int index = -1;
            if (local >= 0 && local < materials) {
                FbxObject* material = node.MaterialObjectAt(local);
                for (int d = 0; d < distinct.Count(); ++d) {
                    if (distinct[d] == material) index = d;
                }
            }
            (void)channel->IndexArray().AppendInt(index);
        }
    }
    for (FbxObject* material : distinct) (void)merged.AddMaterial(material);
}

// Adds the source's skin to the merged mesh's, its clusters' points shifted
// by the offset. False when a skin, a cluster or a weight could not be had:
// a merged skin short of them would leave points unbound.
bool MergeSkin(FbxMesh& source, FbxMesh& merged, int offset, FbxObject* container) {
    auto* skin = dynamic_cast<FbxSkin*>(source.Deformer(0, FbxDeformer::kSkin));
    if (skin == nullptr) return true;
    auto* target = dynamic_cast<FbxSkin*>(merged.Deformer(0, FbxDeformer::kSkin));
    if (target == nullptr) {
        target = FbxSkin::CreateIn(container, "");
        if (target == nullptr) return false;
        if (merged.AttachDeformer(target) < 0) {
            target->Dispose();
            return false;
        }
    }
    for (int c = 0; c < skin->ClusterCount(); ++c) {
        FbxCluster* from = skin->Cluster(c);
        if (from == nullptr) continue;
        FbxCluster* known = nullptr;
        for (int k = 0; k < target->ClusterCount() && known == nullptr; ++k) {
            FbxCluster* candidate = target->Cluster(k);
            if (candidate != nullptr && candidate->Link() == from->Link()) known = candidate;
        }
        const int count = from->ControlPointIndexCount() < from->ControlPointWeightCount()
                              ? from->ControlPointIndexCount()
                              : from->ControlPointWeightCount();
        FbxCluster* to = known;
        if (to == nullptr) {
            to = FbxCluster::CreateIn(container, "");
            if (to == nullptr) return false;
            const bool copied = to->CopyWholeFromPeer(*from);
            to->StoreMeshMatrix(FbxAffine4());
            if (!copied || !to->SetControlPointCount(0) || !target->AttachCluster(to)) {
                to->Dispose();
                return false;
            }
        }
        // A pair naming a point the source does not have moves nothing; once
        // shifted it would name another mesh's point.
        for (int i = 0; i < count; ++i) {
            const int index = from->ControlPointIndices()[i];
            if (index < 0 || index >= source.ControlPointCount()) continue;
            if (!to->AppendControlPoint(index + offset, from->ControlPointWeights()[i])) {
                return false;
            }
        }
    }
    return true;
}

// Ends a merge that could not be completed: the merged mesh, its skin and
// clusters (made for it alone) and the node go.
void DisposeMerge(FbxNode& node, FbxMesh& merged) {
    if (auto* skin = dynamic_cast<FbxSkin*>(merged.Deformer(0, FbxDeformer::kSkin))) {
        while (skin->ClusterCount() > 0) {
            FbxCluster* cluster = skin->Cluster(0);
            if (skin->DetachCluster(cluster) == nullptr) break;
            cluster->Dispose();
        }
        skin->Dispose();
    }
    merged.Dispose();
    node.Dispose();
}

}  // namespace

void FbxGeometryConversion::WorldTransformOf(FbxAffine4& out, FbxNode& node) {
    FbxAffine4 geometric;
    const FbxVec3 t = node.Property(FbxNodeProperty::kGeometricTranslation).GetVec3();
    const FbxVec3 r = node.Property(FbxNodeProperty::kGeometricRotation).GetVec3();
    const FbxVec3 s = node.Property(FbxNodeProperty::kGeometricScaling).GetVec3();
    geometric.PlaceTranslation(FbxVec4(t[0], t[1], t[2], 0.0));
    geometric.PlaceRotation(FbxVec4(r[0], r[1], r[2], 0.0));
    geometric.PlaceScaling(FbxVec4(s[0], s[1], s[2], 0.0));
    const FbxAffine4 global =
        node.GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite), 0, false, false);
    out = global.Product(geometric);
}

FbxNode* FbxGeometryConversion::MergeMeshes(FbxNode* const* nodes, int count, const char* name,
                                            FbxObject* container) {
    if (nodes == nullptr || count <= 0) return nullptr;
    // Every node is checked first: a refusal leaves the container as it was.
    FbxDynArray<FbxMesh*> meshes;
    for (int i = 0; i < count; ++i) {
        FbxMesh* mesh = nodes[i] != nullptr ? nodes[i]->Mesh() : nullptr;
        if (mesh == nullptr || !meshes.Append(mesh)) return nullptr;
    }
    FbxNode* node = FbxNode::CreateIn(container, name);
    FbxMesh* merged = FbxMesh::CreateIn(container, "");
    if (node == nullptr || merged == nullptr || !node->AddAttribute(merged)) {
        if (merged != nullptr) merged->Dispose();
        if (node != nullptr) node->Dispose();
        return nullptr;
    }
    const MergeInput in{nodes, meshes.Data(), count};
    FbxDynArray<FbxAffine4> normalTransforms;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        FbxMesh& source = *meshes[i];
        FbxAffine4 world;
        WorldTransformOf(world, *nodes[i]);
        // Directions move by the inverse transpose: they stay perpendicular
        // to the moved surface.
        if (!normalTransforms.Append(world.Inverted().Transposed())) break;
        for (int k = 0; k < source.ControlPointCount(); ++k) {
            merged->StoreControlPoint(world.TransformPoint(source.ControlPointAt(k)), offset + k);
        }
        for (int p = 0; p < source.PolygonCount(); ++p) {
            merged->OpenPolygon(-1, -1, -1, true);
            for (int k = 0; k < source.PolygonSize(p); ++k) {
                merged->AppendPolygonVertex(offset + source.PolygonVertex(p, k), -1);
            }
            merged->ClosePolygon();
        }
        (void)CopyEdges(source, *merged, offset);
        if (!MergeSkin(source, *merged, offset, container)) {
            DisposeMerge(*node, *merged);
            return nullptr;
        }
        offset += source.ControlPointCount();
    }
    MergeMaterials(in, *node, *merged);
    const FbxAffine4* moved = normalTransforms.Count() == count ? normalTransforms.Data() : nullptr;
    std::int32_t m = SharedMapping(in, C::kNormal, false,
                                   {C::kByControlPoint, C::kByPolygonVertex, C::kByPolygon});
    if (m >= 0 && moved != nullptr) MergeValues(in, *merged, C::kNormal, m, nullptr, moved);
    m = SharedMapping(in, C::kSmoothing, false, {C::kByPolygon, C::kByEdge});
    if (m >= 0) MergeValues(in, *merged, C::kSmoothing, m, nullptr, nullptr);
    MergeUVs(in, *merged);
    m = SharedMapping(in, C::kVertexColor, false, {C::kByControlPoint, C::kByPolygonVertex});
    if (m >= 0) MergeValues(in, *merged, C::kVertexColor, m, nullptr, nullptr);
    m = SharedMapping(in, C::kTangent, false, {C::kByPolygonVertex, C::kByPolygon});
    if (m >= 0 && moved != nullptr) MergeValues(in, *merged, C::kTangent, m, nullptr, moved);
    m = SharedMapping(in, C::kBinormal, false, {C::kByPolygonVertex, C::kByPolygon});
    if (m >= 0 && moved != nullptr) MergeValues(in, *merged, C::kBinormal, m, nullptr, moved);
    m = SharedMapping(in, C::kPolygonGroup, false, {C::kByPolygonVertex, C::kByPolygon});
    if (m >= 0) MergeValues(in, *merged, C::kPolygonGroup, m, nullptr, nullptr);

    // Creases, holes and visibility: meshes without the channel take the
    // neutral value; other mappings give an empty channel.
    FbxChannelValue zero;
    FbxChannelValue visible;
    const bool shown = true;
    std::memcpy(visible.bytes, &shown, sizeof shown);
    m = SharedMapping(in, C::kEdgeCrease, true, {});
    if (m >= 0) MergeValues(in, *merged, C::kEdgeCrease, m, &zero, nullptr, m == C::kByEdge);
    m = SharedMapping(in, C::kHole, true, {});
    if (m >= 0) MergeValues(in, *merged, C::kHole, m, &zero, nullptr, m == C::kByPolygon);
    m = SharedMapping(in, C::kVisibility, true, {});
    if (m >= 0) {
        MergeValues(in, *merged, C::kVisibility, m, &visible, nullptr,
                    OneOf(m, {C::kByPolygonVertex, C::kByPolygon, C::kByEdge}));
    }
    m = SharedMapping(in, C::kUserData, true, {});
    if (m >= 0) MergeUserData(in, *merged, m);
    return node;
}

}  // namespace rezida
