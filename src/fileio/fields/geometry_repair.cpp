#include "fileio/fields/geometry_repair.h"

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "geometry/geometry_base.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

using L = FbxLayerChannel;

// The number of entries a channel mapped this way needs on the mesh; -1
// when the mapping asks for no particular count (no mapping, all same) or
// the geometry is no mesh.
int EntriesNeeded(FbxMesh* mesh, std::int32_t mapping) {
    if (mesh == nullptr) return -1;
    switch (mapping) {
        case L::kByControlPoint:
            return mesh->ControlPointCount();
        case L::kByPolygonVertex:
            return mesh->PolygonVertexCount();
        case L::kByPolygon:
            return mesh->PolygonCount();
        case L::kByEdge:
            return mesh->EdgeCount();
        default:
            return -1;
    }
}

enum class Indices { kWhole, kRepaired, kUnreadable };

// Index entries outside the direct array become 0, or -1 without values;
// -1, an entry without value, stays. Indices of objects keep any value from
// -1 up.
Indices HoldIndicesInside(FbxLayerChannel& channel, bool objects) {
    if (channel.Reference() == L::kDirect) return Indices::kWhole;
    FbxChannelArray& index = *channel.IndexChannelArray();
    const int count = index.Count();
    if (count <= 0) return Indices::kWhole;
    const int values = channel.DirectChannelArray()->Count();
    const std::int32_t repaired = objects || values > 0 ? 0 : -1;
    auto* entries = index.LockAs<std::int32_t>(FbxChannelArray::kReadWrite, FbxValueKind::kInteger);
    if (entries == nullptr) return Indices::kUnreadable;
    // Nearly every channel is whole: one branch-free pass over the entries
    // (which the compiler vectorises) says so before any entry is looked at
    // one by one. Shifted up by one, a kept entry (from -1 up, and below the
    // value count unless it indexes objects) is an unsigned number below
    // `limit`.
    const std::uint32_t limit =
        objects ? 0x80000001u : static_cast<std::uint32_t>(values) + 1u;
    std::uint32_t outside = 0;
    for (int i = 0; i < count; ++i) {
        outside |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(entries[i]) + 1u >= limit);
    }
    if (outside == 0) {
        index.ReleaseView(entries, FbxValueKind::kInteger);
        return Indices::kWhole;
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        if (entries[i] >= -1 && (objects || entries[i] < values)) continue;
        entries[i] = repaired;
        changed = true;
    }
    index.ReleaseView(entries, FbxValueKind::kInteger);
    return changed ? Indices::kRepaired : Indices::kWhole;
}

// Whether the array the reference mode reads holds every entry the mapping
// reaches. An empty channel holds nothing to reach past: the older FBX 5
// fields empty a channel whose counts disagree, and it gives no value.
bool CoversMapping(FbxMesh* mesh, FbxLayerChannel& channel) {
    const int needed = EntriesNeeded(mesh, channel.Mapping());
    if (needed < 0) return true;
    FbxChannelArray* array = channel.Reference() == L::kDirect ? channel.DirectChannelArray()
                                                               : channel.IndexChannelArray();
    const int held = array->Count();
    return held == 0 || held >= needed;
}

// Every slot of the layer that names the channel lets go of it: the diffuse
// UV channel sits in two.
void TakeOutOfLayer(FbxGeometryLayer& layer, const FbxLayerChannel* channel) {
    for (int kind = L::kNormal; kind <= L::kLastTextureKind; ++kind) {
        for (const bool uv : {false, true}) {
            if (layer.ChannelOfKind(kind, uv) == channel) layer.SetChannelOfKind(nullptr, kind, uv);
        }
    }
}

// One slot's channel. A short channel stays as it was read: every later
// step reads a channel's entries through bounds-checked accesses, and an
// entry past the end gives no value. Indices are repaired in place; a
// channel whose indices cannot be looked at leaves the layer. True when the
// channel was damaged.
bool RepairSlot(FbxMesh* mesh, FbxGeometryLayer& layer, int kind, bool uv, bool objects) {
    FbxLayerChannel* channel = layer.ChannelOfKind(kind, uv);
    if (channel == nullptr || channel->DirectChannelArray() == nullptr ||
        channel->IndexChannelArray() == nullptr) {
        return false;
    }
    const Indices indices = HoldIndicesInside(*channel, objects);
    if (indices == Indices::kUnreadable) {
        TakeOutOfLayer(layer, channel);
        return true;
    }
    return indices == Indices::kRepaired || !CoversMapping(mesh, *channel);
}

// Polygons with a corner naming no control point go. Should memory run
// out, every polygon goes. True when any went.
bool DropPolygonsOffPoints(FbxMesh& mesh) {
    const int points = mesh.ControlPointCount();
    const int corners = mesh.PolygonVertexCount();
    const std::int32_t* entries = mesh.PolygonVertexIndices();
    // One branch-free pass (vectorised) for the common whole mesh: as an
    // unsigned number a corner inside the points is below their count.
    std::uint32_t outside = 0;
    for (int i = 0; i < corners; ++i) {
        outside |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(entries[i]) >=
                                              static_cast<std::uint32_t>(points));
    }
    if (outside == 0) return false;
    FbxDynArray<std::int32_t> kept;
    FbxDynArray<FbxMeshPolygon> polygons;
    bool copied = kept.Reserve(corners) && polygons.Reserve(mesh.PolygonCount());
    for (int p = 0; copied && p < mesh.PolygonCount(); ++p) {
        const int first = mesh.PolygonFirstVertex(p);
        const int size = mesh.PolygonSize(p);
        bool good = size > 0;
        for (int k = 0; k < size && good; ++k) {
            good = mesh.PolygonVertex(p, k) >= 0 && mesh.PolygonVertex(p, k) < points;
        }
        if (!good) continue;
        copied = polygons.Append(FbxMeshPolygon{kept.Count(), size, mesh.PolygonGroup(p)});
        for (int k = 0; k < size && copied; ++k) copied = kept.Append(entries[first + k]);
    }
    mesh.ClearPolygons();
    if (!copied) return true;
    for (const FbxMeshPolygon& polygon : polygons) {
        mesh.OpenPolygon(-1, -1, polygon.group, true);
        for (int k = 0; k < polygon.size; ++k) mesh.AppendPolygonVertex(kept[polygon.first + k]);
        mesh.ClosePolygon();
    }
    return true;
}

}  // namespace

void FbxMeshRepair::AfterPolygons() {
    if (DropPolygonsOffPoints(mesh_)) repaired_ = true;
}

void FbxMeshRepair::AfterLayers(FbxResult* status) {
    if (FbxRepairLayerChannels(mesh_)) repaired_ = true;
    if (repaired_) FbxReportRepairedObject(status, mesh_);
}

bool FbxRepairLayerChannels(FbxGeometryBase& geometry) {
    FbxMesh* mesh = FbxCastToMesh(&geometry);
    bool repaired = false;
    for (int l = 0; l < geometry.LayerCount(); ++l) {
        FbxGeometryLayer* layer = geometry.Layer(l);
        if (layer == nullptr) continue;
        for (int kind = L::kNormal; kind <= L::kLastTextureKind; ++kind) {
            // User data keep their values in arrays of their own.
            if (kind == L::kUserData) continue;
            // Polygon groups index nothing: their entries are group numbers.
            const bool objects = kind == L::kMaterial || kind == L::kPolygonGroup ||
                                 L::IsTextureKind(kind);
            if (RepairSlot(mesh, *layer, kind, false, objects)) repaired = true;
            if (L::IsTextureKind(kind) && RepairSlot(mesh, *layer, kind, true, false)) {
                repaired = true;
            }
        }
    }
    return repaired;
}

void FbxReportRepairedObject(FbxResult* status, const FbxObject& object) {
    if (status == nullptr) return;
    status->SetCodeFormatted(FbxResult::kInvalidFile, "File is corrupted: object \"%s\"",
                             object.NameText());
}

}  // namespace rezida
