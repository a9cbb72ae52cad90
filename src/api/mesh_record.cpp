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
    auto* out = rezidaArrayData<std::int32_t>(corners);
    for (int p = 0; p < mesh.PolygonCount(); ++p) {
        for (int k = 0; k < 3; ++k) out[3 * p + k] = mesh.PolygonVertex(p, k);
    }
    corners.count = static_cast<std::int32_t>(count);
    return true;
}

// Every corner's control point must be a point (w of 0).
std::int32_t CheckPositions(RezidaModel* handle, const FbxMesh& mesh, const RezidaArray& corners) {
    const auto* cornerData = rezidaArrayData<std::int32_t>(corners);
    for (int i = 0; i < corners.count; ++i) {
        if (mesh.ControlPointAt(cornerData[i])[3] != 0.0) {
            return rezidaRecord(handle, REZIDA_BAD_CONTROL_POINT_W);
        }
    }
    return 0;
}

// The elements of a channel array under one read lock, held while the
// record is built: a value costs a bounds check and a copy, not a lock and
// a status per element. Values read as the array's ValueAt gives them: the
// element's leading bytes, zero past its own size and outside the elements
// (and everywhere when the array refuses the lock).
class LockedElements {
public:
    explicit LockedElements(FbxChannelArray* array) : array_(array) {
        if (array_ == nullptr) return;
        view_ = array_->Lock(FbxChannelArray::kRead, array_->Kind());
        if (view_ == nullptr) return;
        count_ = array_->Storage()->Count();
        elementSize_ = static_cast<std::size_t>(array_->ElementSize());
    }
    ~LockedElements() {
        if (view_ != nullptr) array_->Release(&view_, array_->Kind());
    }
    LockedElements(const LockedElements&) = delete;
    LockedElements& operator=(const LockedElements&) = delete;

    void Read(int index, void* buffer, std::size_t bytes) const {
        std::memset(buffer, 0, bytes);
        if (index < 0 || index >= count_) return;
        std::memcpy(buffer, static_cast<const std::byte*>(view_) +
                                static_cast<std::size_t>(index) * elementSize_,
                    bytes < elementSize_ ? bytes : elementSize_);
    }

private:
    FbxChannelArray* array_;
    void* view_ = nullptr;
    int count_ = 0;
    std::size_t elementSize_ = 0;
};

// The normals or UVs of one channel, direct or through its index, by
// control point or by polygon vertex.
class ChannelReader {
public:
    explicit ChannelReader(FbxLayerChannel& channel)
        : channel_(channel),
          indexed_(channel.Reference() == FbxLayerChannel::kIndexToDirect),
          byControlPoint_(channel.Mapping() == FbxLayerChannel::kByControlPoint),
          direct_(channel.DirectChannelArray()),
          index_(indexed_ ? channel.IndexChannelArray() : nullptr) {}

    // The normals and UVs share one check of one channel. Besides the
    // verdict it tells how many values the channel produces: with a mapping
    // by polygon vertex that is the mesh's polygon-vertex count, which
    // differs from the corners when a polygon is not a triangle.
    std::int32_t Check(RezidaModel* handle, const FbxMesh& mesh, const RezidaArray& corners,
                       bool normals, int& produced) const {
        produced = 0;
        const std::int32_t reference = channel_.Reference();
        if (reference != FbxLayerChannel::kDirect && reference != FbxLayerChannel::kIndexToDirect) {
            return rezidaRecord(handle, REZIDA_UNSUPPORTED_REFERENCE_MODE);
        }
        // A normal counts when its w is 1.0.
        const auto valid = [&](int position) {
            ++produced;
            return !normals || Vec4(position)[3] == 1.0;
        };
        bool allValid = true;
        switch (channel_.Mapping()) {
            case FbxLayerChannel::kByControlPoint: {
                const auto* cornerData = rezidaArrayData<std::int32_t>(corners);
                for (int i = 0; allValid && i < corners.count; ++i) allValid = valid(cornerData[i]);
                break;
            }
            case FbxLayerChannel::kByPolygonVertex: {
                int counter = 0;
                for (int p = 0; allValid && p < mesh.PolygonCount(); ++p) {
                    for (int k = 0; allValid && k < mesh.PolygonSize(p); ++k) {
                        allValid = valid(counter++);
                    }
                }
                break;
            }
            default:
                return rezidaRecord(handle, REZIDA_UNSUPPORTED_MAPPING_MODE);
        }
        return allValid ? 0 : rezidaRecord(handle, REZIDA_BAD_NORMAL_W);
    }

    // The mapping position of corner i, whose control point is `point`.
    int PositionOf(int corner, int point) const { return byControlPoint_ ? point : corner; }
    FbxVec4 Vec4(int position) const {
        FbxVec4 value;
        direct_.Read(Element(position), value.Data(), sizeof(double) * 4);
        return value;
    }
    FbxVec2 Vec2(int position) const {
        FbxVec2 value;
        direct_.Read(Element(position), value.Data(), sizeof(double) * 2);
        return value;
    }

private:
    int Element(int position) const {
        if (!indexed_) return position;
        std::int32_t mapped = 0;
        index_.Read(position, &mapped, sizeof mapped);
        return mapped;
    }

    FbxLayerChannel& channel_;
    const bool indexed_;
    const bool byControlPoint_;
    LockedElements direct_;
    LockedElements index_;
};

// Up to eight influences per control point, in cluster order.
struct PointInfluences {
    FbxDynArray<RezidaInfluence> influences;
    FbxDynArray<unsigned char> counts;
    int controlPoints = 0;

    // The influence slots of a corner's control point; a corner of no
    // control point (-1 for a missing corner) has none.
    void Fill(int point, RezidaVertex& vertex) const {
        for (int s = 0; s < kInfluenceSlots; ++s) {
            vertex.boneIndex[s] = -1;
            vertex.boneWeight[s] = 0.0f;
        }
        if (point < 0 || point >= controlPoints) return;
        for (int s = 0; s < counts[point]; ++s) {
            vertex.boneIndex[s] = influences[point * kInfluenceSlots + s].bone;
            vertex.boneWeight[s] = influences[point * kInfluenceSlots + s].weight;
        }
    }
};

// The influences of every control point, and the names and inverse static
// transforms of the skin's bones.
std::int32_t CollectSkinInfluences(RezidaModel* handle, FbxMesh& mesh, PointInfluences& perPoint,
                                   RezidaArray& boneNames, RezidaArray& boneInverseGlobals,
                                   int skinCount) {
    if (skinCount > 1) return rezidaRecord(handle, REZIDA_MULTIPLE_SKINS);
    const int controlPoints = mesh.ControlPointCount();
    perPoint.controlPoints = controlPoints;
    if (controlPoints > 0 && (!perPoint.influences.Resize(controlPoints * kInfluenceSlots) ||
                              !perPoint.counts.Resize(controlPoints))) {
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
            unsigned char& held = perPoint.counts[point];
            if (held == kInfluenceSlots) continue;
            perPoint.influences[point * kInfluenceSlots + held] =
                RezidaInfluence{c, static_cast<float>(weights[i])};
            ++held;
        }
        // A cluster without a bone has the identity as its inverse.
        float inverse[16];
        InverseStaticTransform(link, inverse);
        (void)rezidaArrayAppend(boneInverseGlobals, inverse);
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
    if (!CollectTriangleCorners(*mesh, corners.array)) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    std::int32_t code = CheckPositions(handle, *mesh, corners.array);
    if (code != 0) return code;

    // The values are read where the mesh keeps them while the vertices are
    // assembled: corner-long copies of them would cost more memory than the
    // record.
    int normalCount = 0;
    if (mesh->NormalLayerCount() != 1) return rezidaRecord(handle, REZIDA_NORMAL_LAYER_COUNT);
    const ChannelReader normals(*mesh->NormalChannel(0));
    code = normals.Check(handle, *mesh, corners.array, true, normalCount);
    if (code != 0) return code;

    int uvCount = 0;
    if (mesh->UVChannelCount(0) <= 0) return rezidaRecord(handle, REZIDA_NO_UV_CHANNEL);
    const ChannelReader uvs(*mesh->UVChannel(0, 0));
    code = uvs.Check(handle, *mesh, corners.array, false, uvCount);
    if (code != 0) return code;

    PointInfluences influences;
    const int skinCount = mesh->DeformerCount(FbxDeformer::kSkin);
    if (skinCount != 0) {
        code = CollectSkinInfluences(handle, *mesh, influences, record->boneNames,
                                     record->boneInverseGlobals, skinCount);
        if (code != 0) return code;
    }

    const int cornerCount = corners.array.count;
    if (normalCount != cornerCount || uvCount != cornerCount) {
        // The record stays, with its names and matrices but no vertices.
        rezidaRecord(handle, REZIDA_CORNER_COUNT_MISMATCH);
        return 0;
    }

    const auto* cornerData = rezidaArrayData<std::int32_t>(corners.array);
    const auto vertexAt = [&](int i, RezidaVertex& vertex) {
        std::memset(&vertex, 0, sizeof vertex);
        const int point = cornerData[i];
        const FbxVec4 position = mesh->ControlPointAt(point);
        const FbxVec4 normal = normals.Vec4(normals.PositionOf(i, point));
        const FbxVec2 uv = uvs.Vec2(uvs.PositionOf(i, point));
        for (int c = 0; c < 3; ++c) {
            vertex.position[c] = static_cast<float>(position[c]);
            vertex.normal[c] = static_cast<float>(normal[c]);
        }
        vertex.uv[0] = static_cast<float>(uv[0]);
        vertex.uv[1] = static_cast<float>(uv[1]);
        if (skinCount != 0) {
            influences.Fill(point, vertex);
        } else {
            for (int s = 0; s < kInfluenceSlots; ++s) {
                vertex.boneIndex[s] = s == 0 ? 0 : -1;
                vertex.boneWeight[s] = s == 0 ? 1.0f : 0.0f;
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
