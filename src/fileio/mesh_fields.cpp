#include "fileio/mesh_fields.h"

#include <cstdint>

#include "fileio/field_numbers.h"
#include "fileio/file_codec.h"
#include "foundation/vector.h"
#include "geometry/geometry_base.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"

namespace rezida {

namespace {

// The number of entries a channel mapped this way needs; -1 when the
// mapping asks for no particular count (no mapping, all same).
int EntriesNeeded(FbxMesh& mesh, std::int32_t mapping) {
    switch (mapping) {
        case FbxLayerChannel::kByControlPoint:
            return mesh.ControlPointCount();
        case FbxLayerChannel::kByPolygonVertex:
            return mesh.PolygonVertexCount();
        case FbxLayerChannel::kByPolygon:
            return mesh.PolygonCount();
        case FbxLayerChannel::kByEdge:
            return mesh.EdgeCount();
        default:
            return -1;
    }
}

// Whether the channel's arrays cover what its mapping reaches: enough
// entries in the array the reference mode uses, and index entries inside
// the direct array (-1 marks an entry without value). Material and texture
// indices point at the node's materials and textures, which only the
// connections give: those are checked for sign alone.
bool ChannelFits(FbxMesh& mesh, FbxLayerChannel& channel, bool indexesObjects) {
    FbxChannelArray* direct = channel.DirectChannelArray();
    FbxChannelArray* index = channel.IndexChannelArray();
    if (direct == nullptr || index == nullptr) return true;
    const bool indexed = channel.Reference() != FbxLayerChannel::kDirect;
    const int needed = EntriesNeeded(mesh, channel.Mapping());
    const int held = indexed ? index->Count() : direct->Count();
    if (needed >= 0 && held < needed) return false;
    if (!indexed) return true;
    const int values = indexesObjects ? INT32_MAX : direct->Count();
    const int count = index->Count();
    if (count <= 0) return true;
    auto* entries = index->LockAs<std::int32_t>(FbxChannelArray::kRead, FbxValueKind::kInteger);
    if (entries == nullptr) return false;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) fits = entries[i] >= -1 && entries[i] < values;
    index->ReleaseView(entries, FbxValueKind::kInteger);
    return fits;
}

}  // namespace

void FbxReadMeshSmoothness(FbxFileCodec& codec, FbxMesh* mesh) {
    if (!codec.BeginField("Smoothness")) return;
    mesh->StoreSmoothness(codec.ReadNextInt());
    codec.EndField();
    struct IntField {
        const char* name;
        void (FbxMesh::*store)(std::int32_t) noexcept;
    };
    static constexpr IntField kInts[] = {
        {"PreviewDivisionLevels", &FbxMesh::StorePreviewLevels},
        {"RenderDivisionLevels", &FbxMesh::StoreRenderLevels},
        {"BoundaryRule", &FbxMesh::StoreBoundaryRule},
    };
    struct BoolField {
        const char* name;
        void (FbxMesh::*store)(bool) noexcept;
    };
    static constexpr BoolField kBools[] = {
        {"DisplaySubdivisions", &FbxMesh::StoreShowSubdivisions},
        {"PreserveBorders", &FbxMesh::StoreKeepBorders},
        {"PreserveHardEdges", &FbxMesh::StoreKeepHardEdges},
        {"PropagateEdgeHardness", &FbxMesh::StoreEdgeHardnessSpread},
    };
    for (const IntField& field : kInts) {
        if (!codec.BeginField(field.name)) continue;
        (mesh->*field.store)(codec.ReadNextInt());
        codec.EndField();
    }
    for (const BoolField& field : kBools) {
        if (!codec.BeginField(field.name)) continue;
        (mesh->*field.store)(codec.ReadNextInt() != 0);
        codec.EndField();
    }
}

void FbxReadVertices(FbxFileCodec& codec, FbxGeometryBase* geometry) {
    if (!codec.BeginField("Vertices")) return;
    const FbxFieldNumbers<double> values(codec);
    // One or two trailing values make no point.
    const int points = values.Count() / 3;
    if (geometry->ResizeControlPoints(points)) {
        FbxCopyCoordinates(geometry->ControlPoints(), values.Data(), points);
    }
    codec.EndField();
}

void FbxCopyCoordinates(FbxVec4* points, const double* values, int count) {
    // The fourth component stays as it was.
    for (int i = 0; i < count; ++i) {
        points[i][0] = values[3 * i];
        points[i][1] = values[3 * i + 1];
        points[i][2] = values[3 * i + 2];
    }
}

void FbxReadPolygonVertexIndex(FbxFileCodec& codec, FbxMesh* mesh) {
    if (!codec.BeginField("PolygonVertexIndex")) return;
    const FbxFieldNumbers<std::int32_t> entries(codec);
    const int n = entries.Count();
    if (n > 0) {
        mesh->OpenPolygon(-1, -1, -1, true);
        for (int i = 0; i < n; ++i) {
            const std::int32_t v = entries[i];
            if (v >= 0) {
                mesh->AppendPolygonVertex(v);
                continue;
            }
            // A negative entry is the one's complement of the polygon's last
            // corner (-v - 1, which cannot overflow).
            mesh->AppendPolygonVertex(~v);
            mesh->ClosePolygon();
            if (i + 1 < n) mesh->OpenPolygon(-1, -1, -1, true);
        }
    }
    codec.EndField();
}

void FbxReadEdges(FbxFileCodec& codec, FbxMesh* mesh) {
    if (!codec.BeginField("Edges")) return;
    const FbxFieldNumbers<std::int32_t> entries(codec);
    const int n = entries.Count();
    if (n > 0) {
        mesh->ResizeEdges(n);
        // An entry naming no polygon vertex stays 0: the mesh refuses it.
        for (int i = 0; i < n; ++i) (void)mesh->StoreEdgeVertex(i, entries[i]);
    }
    codec.EndField();
}

bool FbxMeshIndicesFit(FbxMesh& mesh) {
    const int points = mesh.ControlPointCount();
    const std::int32_t* corners = mesh.PolygonVertexIndices();
    for (int i = 0; i < mesh.PolygonVertexCount(); ++i) {
        if (corners[i] < 0 || corners[i] >= points) return false;
    }
    for (int l = 0; l < mesh.LayerCount(); ++l) {
        FbxGeometryLayer* layer = mesh.Layer(l);
        for (int kind = FbxLayerChannel::kNormal; kind <= FbxLayerChannel::kLastTextureKind;
             ++kind) {
            // User data keep their values in arrays of their own.
            if (kind == FbxLayerChannel::kUserData || kind == FbxLayerChannel::kUV) continue;
            // Polygon groups index nothing: their entries are group numbers.
            const bool objects = kind == FbxLayerChannel::kMaterial ||
                                 kind == FbxLayerChannel::kPolygonGroup ||
                                 FbxLayerChannel::IsTextureKind(kind);
            FbxLayerChannel* channel = layer->ChannelOfKind(kind, false);
            if (channel != nullptr && !ChannelFits(mesh, *channel, objects)) return false;
            if (!FbxLayerChannel::IsTextureKind(kind)) continue;
            channel = layer->ChannelOfKind(kind, true);
            if (channel != nullptr && !ChannelFits(mesh, *channel, false)) return false;
        }
    }
    return true;
}

}  // namespace rezida
