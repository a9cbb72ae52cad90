#include "fileio/fields/mesh_fields.h"

#include <cstdint>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/field_numbers.h"
#include "foundation/math/vector.h"
#include "geometry/geometry_base.h"
#include "geometry/mesh/mesh.h"

namespace rezida {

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

namespace {

// The points of a binary array decoded where they are kept, so that the
// array is never held twice. Only for a geometry without points, whose new
// points are zero: w stays 0, as the copy leaves it. One or two values left
// over make no point; they take the room of one more while decoding. False
// when the value is not such an array; the caller then reads it through a
// copy.
bool ReadVerticesInPlace(FbxFileCodec& codec, FbxGeometryBase* geometry) {
    const int n = codec.NextDirectDoubleArrayCount();
    if (n <= 0 || geometry->ControlPointCount() != 0) return false;
    const int points = FbxWholeGroups(n, 3);
    const int room = FbxGroupsRoom(n, 3);
    if (!geometry->ResizeControlPoints(room) || geometry->ControlPointCount() != room) {
        return false;
    }
    static_assert(sizeof(FbxVec4) == 4 * sizeof(double));
    FbxVec4* out = geometry->ControlPoints();
    if (out == nullptr) return false;
    // Damage reads as no points, as through the copy; so does a room that
    // cannot be given back.
    if (!FbxReadDoubleGroupsInto(codec, out->Data(), n, 3, 4, 0.0) ||
        !geometry->ResizeControlPoints(points)) {
        (void)geometry->ResizeControlPoints(0);
    }
    return true;
}

}  // namespace

void FbxReadVertices(FbxFileCodec& codec, FbxGeometryBase* geometry) {
    if (!codec.BeginField("Vertices")) return;
    if (ReadVerticesInPlace(codec, geometry)) {
        codec.EndField();
        return;
    }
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
    // A binary array is decoded straight into the mesh; damage appends no
    // polygon, as the empty copy would.
    const int n = codec.NextDirectIntArrayCount();
    if (n > 0) {
        (void)mesh->AppendPolygonEntries(
            n, [&codec, n](std::int32_t* out) { return codec.ReadNextIntArrayInto(out, n); });
    } else {
        const FbxFieldNumbers<std::int32_t> entries(codec);
        (void)mesh->AppendPolygonEntries(entries.Count(), [&entries](std::int32_t* out) {
            std::memcpy(out, entries.Data(),
                        static_cast<std::size_t>(entries.Count()) * sizeof(std::int32_t));
            return true;
        });
    }
    codec.EndField();
}

void FbxReadEdges(FbxFileCodec& codec, FbxMesh* mesh) {
    if (!codec.BeginField("Edges")) return;
    // A binary array is decoded straight into a mesh without edges; damage
    // leaves it without, as the empty copy would.
    const int n = codec.NextDirectIntArrayCount();
    if (n > 0 && mesh->EdgeCount() == 0) {
        (void)mesh->ReplaceEdgeEntries(
            n, [&codec, n](std::int32_t* out) { return codec.ReadNextIntArrayInto(out, n); });
        codec.EndField();
        return;
    }
    const FbxFieldNumbers<std::int32_t> entries(codec);
    const int count = entries.Count();
    // Edges that cannot be had are left out, as when the direct read above
    // cannot place them: the mesh has none rather than some.
    if (count > 0 && mesh->ResizeEdges(count)) {
        // An entry naming no polygon vertex stays 0: the mesh refuses it.
        for (int i = 0; i < count; ++i) (void)mesh->StoreEdgeVertex(i, entries[i]);
    }
    codec.EndField();
}

}  // namespace rezida
