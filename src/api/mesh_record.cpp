// Mesh records: the corners of a triangle mesh gathered channel by channel,
// assembled into vertices, and de-duplicated into unique vertices and a
// triangle index list.
#include <cstring>

#include "api/model.h"
#include "foundation/affine_matrix.h"
#include "foundation/dyn_array.h"
#include "foundation/time_value.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

constexpr int kInfluenceSlots = 8;

// A cluster without a link node stands for a bone without a name.
constexpr const char* kNoBoneName = "";

// Owns the working arrays of one record; whatever is still held goes when it
// goes.
class WorkArray {
public:
    WorkArray() = default;
    ~WorkArray() { rezidaArrayRelease(array); }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;

    RezidaArray array{};
};

// The static global transform: the one at the infinite time, where the
// evaluator takes the transform properties' own values.
void InverseStaticTransform(FbxNode* node, float out[16]) {
    FbxAffine4 inverse;
    if (node != nullptr) {
        inverse = node->GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite), 0, false, false)
                      .Inverted();
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[4 * r + c] = static_cast<float>(inverse.Element(r, c));
    }
}

// Three corners per polygon: its first three control points, -1 where a
// polygon has fewer.
bool CollectTriangleCorners(const FbxMesh& mesh, RezidaArray& corners) {
    const std::int64_t count = 3LL * mesh.PolygonCount();
    if (count > INT32_MAX || !rezidaArrayCreate(corners, static_cast<std::int32_t>(count), 4)) {
        return false;
    }
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        for (int k = 0; k < 3; ++k) (void)rezidaArrayAppendInt(corners, mesh.PolygonVertex(p, k));
    }
    return true;
}

std::int32_t CollectPositions(RezidaModel* handle, const FbxMesh& mesh, const RezidaArray& corners,
                              RezidaArray& positions) {
    if (!rezidaArrayCreate(positions, corners.count, 3 * sizeof(float))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    const auto* cornerData = rezidaArrayData<std::int32_t>(corners);
    for (int i = 0; i < corners.count; ++i) {
        const FbxVec4 point = mesh.ControlPointAt(cornerData[i]);
        const float xyz[3] = {static_cast<float>(point[0]), static_cast<float>(point[1]),
                              static_cast<float>(point[2])};
        (void)rezidaArrayAppend(positions, xyz);
        if (point[3] != 0.0) {
            rezidaArrayRelease(positions);
            return rezidaRecord(handle, REZIDA_BAD_CONTROL_POINT_W);
        }
    }
    return 0;
}

// The normals and UVs share one walk over one channel. Besides the values,
// it tells how many it produced: with a mapping by polygon vertex that is
// the mesh's polygon-vertex count, which differs from the corners when a
// polygon is not a triangle.
std::int32_t CollectChannelValues(RezidaModel* handle, const FbxMesh& mesh,
                                  const RezidaArray& corners, FbxLayerChannel& channel,
                                  bool normals, RezidaArray& out, int& produced) {
    produced = 0;
    const std::int32_t reference = channel.Reference();
    if (reference != FbxLayerChannel::kDirect && reference != FbxLayerChannel::kIndexToDirect) {
        return rezidaRecord(handle, REZIDA_UNSUPPORTED_REFERENCE_MODE);
    }
    const int components = normals ? 3 : 2;
    if (!rezidaArrayCreate(out, corners.count, components * static_cast<int>(sizeof(float)))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    FbxChannelArray* direct = channel.DirectChannelArray();
    FbxChannelArray* index = channel.IndexChannelArray();
    // One value at a position of the mapping: false when a normal's w is not
    // 1.0.
    const auto take = [&](int position) {
        if (reference == FbxLayerChannel::kIndexToDirect) {
            std::int32_t mapped = 0;
            (void)index->ValueAt(position, &mapped, FbxValueKind::kInteger);
            position = mapped;
        }
        ++produced;
        if (normals) {
            const FbxVec4 v = direct->ElementAsVec4(position);
            const float xyz[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]),
                                  static_cast<float>(v[2])};
            (void)rezidaArrayAppend(out, xyz);
            return v[3] == 1.0;
        }
        const FbxVec2 v = direct->ElementAsVec2(position);
        const float uv[2] = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        (void)rezidaArrayAppend(out, uv);
        return true;
    };
    bool valid = true;
    switch (channel.Mapping()) {
        case FbxLayerChannel::kByControlPoint: {
            const auto* cornerData = rezidaArrayData<std::int32_t>(corners);
            for (int i = 0; valid && i < corners.count; ++i) valid = take(cornerData[i]);
            break;
        }
        case FbxLayerChannel::kByPolygonVertex: {
            int counter = 0;
            for (int p = 0; valid && p < mesh.PolygonCount(); ++p) {
                for (int k = 0; valid && k < mesh.PolygonSize(p); ++k) valid = take(counter++);
            }
            break;
        }
        default:
            rezidaArrayRelease(out);
            return rezidaRecord(handle, REZIDA_UNSUPPORTED_MAPPING_MODE);
    }
    if (!valid) {
        rezidaArrayRelease(out);
        return rezidaRecord(handle, REZIDA_BAD_NORMAL_W);
    }
    return 0;
}

// The influences of every corner, and the names and inverse static
// transforms of the skin's bones.
std::int32_t CollectSkinInfluences(RezidaModel* handle, FbxMesh& mesh, const RezidaArray& corners,
                                   RezidaArray& influences, RezidaArray& boneNames,
                                   RezidaArray& boneInverseGlobals, int skinCount) {
    if (skinCount > 1) return rezidaRecord(handle, REZIDA_MULTIPLE_SKINS);
    const int controlPoints = mesh.ControlPointCount();
    // Up to eight influences per control point, in cluster order.
    FbxDynArray<RezidaInfluence> perPoint;
    FbxDynArray<unsigned char> perPointCount;
    if (controlPoints > 0 && (!perPoint.Resize(controlPoints * kInfluenceSlots) ||
                              !perPointCount.Resize(controlPoints))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    auto* skin = dynamic_cast<FbxSkin*>(mesh.Deformer(0, FbxDeformer::kSkin));
    const int clusters = skin != nullptr ? skin->ClusterCount() : 0;
    const auto failWith = [&](std::int32_t code) {
        rezidaArrayRelease(boneNames);
        rezidaArrayRelease(boneInverseGlobals);
        return rezidaRecord(handle, code);
    };
    if (!rezidaArrayCreate(boneNames, clusters, sizeof(const char*)) ||
        !rezidaArrayCreate(boneInverseGlobals, clusters, 16 * sizeof(float))) {
        return failWith(REZIDA_OUT_OF_MEMORY);
    }
    for (int c = 0; c < clusters; ++c) {
        FbxCluster* cluster = skin->Cluster(c);
        if (cluster == nullptr || cluster->LinkMode() != FbxCluster::kNormalize) {
            return failWith(REZIDA_UNSUPPORTED_CLUSTER_MODE);
        }
        FbxNode* link = cluster->Link();
        const char* name = link != nullptr ? link->NameText() : kNoBoneName;
        (void)rezidaArrayAppend(boneNames, &name);
        const std::int32_t* indices = cluster->ControlPointIndices();
        const double* weights = cluster->ControlPointWeights();
        int pairs = cluster->ControlPointIndexCount();
        if (cluster->ControlPointWeightCount() < pairs) pairs = cluster->ControlPointWeightCount();
        for (int i = 0; i < pairs; ++i) {
            const int point = indices[i];
            // A pair naming no control point of the mesh has nowhere to go.
            if (point < 0 || point >= controlPoints) continue;
            unsigned char& held = perPointCount[point];
            if (held == kInfluenceSlots) continue;
            perPoint[point * kInfluenceSlots + held] =
                RezidaInfluence{c, static_cast<float>(weights[i])};
            ++held;
        }
        // A cluster without a bone has the identity as its inverse.
        float inverse[16];
        InverseStaticTransform(link, inverse);
        (void)rezidaArrayAppend(boneInverseGlobals, inverse);
    }

    if (!rezidaArrayCreate(influences, corners.count, sizeof(RezidaBoneInfluences))) {
        return failWith(REZIDA_OUT_OF_MEMORY);
    }
    const auto* cornerData = rezidaArrayData<std::int32_t>(corners);
    for (int i = 0; i < corners.count; ++i) {
        RezidaBoneInfluences set;
        for (int s = 0; s < kInfluenceSlots; ++s) {
            set.boneIndex[s] = -1;
            set.boneWeight[s] = 0.0f;
        }
        // A corner of no control point (-1 for a missing corner) has none.
        const int point = cornerData[i];
        if (point >= 0 && point < controlPoints) {
            for (int s = 0; s < perPointCount[point]; ++s) {
                set.boneIndex[s] = perPoint[point * kInfluenceSlots + s].bone;
                set.boneWeight[s] = perPoint[point * kInfluenceSlots + s].weight;
            }
        }
        (void)rezidaArrayAppend(influences, &set);
    }
    return 0;
}

// The bytes of a vertex hashed: FNV-1a over its words, with the high bits of
// the product folded down, since the products carry low bits only upward.
std::uint64_t VertexHash(const RezidaVertex& vertex) {
    std::uint64_t words[sizeof(RezidaVertex) / 8];
    std::memcpy(words, &vertex, sizeof words);
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint64_t word : words) hash = (hash ^ word) * 1099511628211ull;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

// The unique vertices in order of first use and one index per corner, the
// vertex of corner i made by `vertexAt`. Equal means byte for byte, so +0.0
// and -0.0 differ and equal NaN patterns match; a hash of the bytes finds the
// one earlier equal vertex there can be. Corners are assembled one at a time
// (a table of every corner's vertex would cost more than the record), a few
// corners ahead of the one placed, so that the slot each will probe is on its
// way into the cache by then: on large meshes the probes are what costs.
template <typename VertexAt>
bool Deduplicate(int count, VertexAt vertexAt, RezidaArray& vertices, RezidaArray& indices) {
    if (!rezidaArrayCreate(vertices, count, sizeof(RezidaVertex)) ||
        !rezidaArrayCreate(indices, count, sizeof(std::int32_t))) {
        return false;
    }
    int buckets = 1;
    while (buckets < 2 * count) buckets *= 2;
    const std::uint64_t mask = static_cast<std::uint64_t>(buckets - 1);
    FbxDynArray<std::int32_t> table;
    if (!table.Resize(buckets)) return false;
    for (std::int32_t& slot : table) slot = -1;
    auto* unique = rezidaArrayData<RezidaVertex>(vertices);
    auto* out = rezidaArrayData<std::int32_t>(indices);

    constexpr int kAhead = 8;
    struct Pending {
        RezidaVertex vertex;
        std::uint64_t slot;
    };
    Pending pending[kAhead];
    const auto prepare = [&](int i) {
        Pending& next = pending[i % kAhead];
        vertexAt(i, next.vertex);
        next.slot = VertexHash(next.vertex) & mask;
        __builtin_prefetch(&table[static_cast<int>(next.slot)]);
    };
    for (int i = 0; i < count && i < kAhead; ++i) prepare(i);
    for (int i = 0; i < count; ++i) {
        const RezidaVertex vertex = pending[i % kAhead].vertex;
        std::uint64_t slot = pending[i % kAhead].slot;
        if (i + kAhead < count) prepare(i + kAhead);
        std::int32_t found = -1;
        while (table[static_cast<int>(slot)] >= 0) {
            const std::int32_t candidate = table[static_cast<int>(slot)];
            if (std::memcmp(&unique[candidate], &vertex, sizeof(RezidaVertex)) == 0) {
                found = candidate;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (found < 0) {
            found = vertices.count;
            table[static_cast<int>(slot)] = found;
            unique[vertices.count++] = vertex;
        }
        out[indices.count++] = found;
    }
    return true;
}

}  // namespace

void rezidaReleaseMeshRecord(RezidaMesh& record) {
    rezidaArrayRelease(record.vertices);
    rezidaArrayRelease(record.indices);
    rezidaArrayRelease(record.boneNames);
    rezidaArrayRelease(record.boneInverseGlobals);
}

std::int32_t rezidaBuildMeshRecord(RezidaModel* handle, FbxMesh* mesh, RezidaMesh* record) {
    if (record == nullptr) return rezidaRecord(handle, REZIDA_NULL_MESH_RECORD);
    // A mesh no node uses has no node with exactly one material either.
    FbxNode* node = mesh->NodeAt(0);
    if (node == nullptr || node->MaterialCount() != 1) {
        return rezidaRecord(handle, REZIDA_MATERIAL_COUNT_NOT_ONE);
    }
    record->nodeName = node->NameText();
    record->materialName = node->MaterialAt<FbxObject>(0)->NameText();
    InverseStaticTransform(node, record->inverseGlobal);

    WorkArray corners;
    WorkArray positions;
    WorkArray normals;
    WorkArray uvs;
    WorkArray influences;
    if (!CollectTriangleCorners(*mesh, corners.array)) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    std::int32_t code = CollectPositions(handle, *mesh, corners.array, positions.array);
    if (code != 0) return code;

    int normalCount = 0;
    if (mesh->NormalLayerCount() != 1) return rezidaRecord(handle, REZIDA_NORMAL_LAYER_COUNT);
    code = CollectChannelValues(handle, *mesh, corners.array, *mesh->NormalChannel(0), true,
                                normals.array, normalCount);
    if (code != 0) return code;

    int uvCount = 0;
    if (mesh->UVChannelCount(0) <= 0) return rezidaRecord(handle, REZIDA_NO_UV_CHANNEL);
    code = CollectChannelValues(handle, *mesh, corners.array, *mesh->UVChannel(0, 0), false,
                                uvs.array, uvCount);
    if (code != 0) return code;

    const int skinCount = mesh->DeformerCount(FbxDeformer::kSkin);
    if (skinCount != 0) {
        code = CollectSkinInfluences(handle, *mesh, corners.array, influences.array,
                                     record->boneNames, record->boneInverseGlobals, skinCount);
        if (code != 0) return code;
    }

    const int cornerCount = corners.array.count;
    const int influenceCount = influences.array.count;
    if (positions.array.count != cornerCount || normalCount != cornerCount ||
        uvCount != cornerCount || (influenceCount != 0 && influenceCount != cornerCount)) {
        // The record stays, with its names and matrices but no vertices.
        rezidaRecord(handle, REZIDA_CORNER_COUNT_MISMATCH);
        return 0;
    }

    const auto* p = rezidaArrayData<float>(positions.array);
    const auto* n = rezidaArrayData<float>(normals.array);
    const auto* t = rezidaArrayData<float>(uvs.array);
    const auto* b = rezidaArrayData<RezidaBoneInfluences>(influences.array);
    const auto vertexAt = [&](int i, RezidaVertex& vertex) {
        std::memset(&vertex, 0, sizeof vertex);
        std::memcpy(vertex.position, p + 3 * i, sizeof vertex.position);
        std::memcpy(vertex.normal, n + 3 * i, sizeof vertex.normal);
        std::memcpy(vertex.uv, t + 2 * i, sizeof vertex.uv);
        if (influenceCount != 0) {
            std::memcpy(vertex.boneIndex, b[i].boneIndex, sizeof vertex.boneIndex);
            std::memcpy(vertex.boneWeight, b[i].boneWeight, sizeof vertex.boneWeight);
        } else {
            for (int s = 0; s < kInfluenceSlots; ++s) {
                vertex.boneIndex[s] = s == 0 && skinCount == 0 ? 0 : -1;
                vertex.boneWeight[s] = s == 0 && skinCount == 0 ? 1.0f : 0.0f;
            }
        }
    };
    if (!Deduplicate(cornerCount, vertexAt, record->vertices, record->indices)) {
        rezidaArrayRelease(record->vertices);
        rezidaArrayRelease(record->indices);
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    return 0;
}

}  // namespace rezida
