// Mesh records: the corners of a triangle mesh gathered channel by channel,
// assembled into vertices, and de-duplicated into unique vertices and a
// triangle index list.
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "api/model.h"
#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/time/time_value.h"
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
// polygon has fewer. A mesh of triangles laid out one after another holds
// them already, in its polygon-vertex list, which then serves as it is; so
// does the plan of a mesh's triangles.
class TriangleCorners {
public:
    void Adopt(const FbxTrianglePlan& plan) {
        data_ = plan.corners.Data();
        count_ = plan.corners.Count();
        sources_ = plan.sources.Data();
    }
    bool Collect(const FbxMesh& mesh) {
        const int polygons = mesh.PolygonCount();
        const std::int64_t count = 3LL * polygons;
        if (count > INT32_MAX) return false;
        count_ = static_cast<int>(count);
        bool laidOut = mesh.PolygonVertexCount() >= count_;
        for (int p = 0; laidOut && p < polygons; ++p) {
            laidOut = mesh.PolygonSize(p) == 3 && mesh.PolygonFirstVertex(p) == 3 * p;
        }
        if (laidOut) {
            data_ = mesh.PolygonVertexIndices();
            return true;
        }
        if (!rezidaArrayCreate(own_.array, count_, 4)) return false;
        auto* out = rezidaArrayData<std::int32_t>(own_.array);
        for (int p = 0; p < polygons; ++p) {
            for (int k = 0; k < 3; ++k) out[3 * p + k] = mesh.PolygonVertex(p, k);
        }
        own_.array.count = count_;
        data_ = out;
        return true;
    }
    const std::int32_t* Data() const { return data_; }
    int Count() const { return count_; }
    // Per corner of a plan, the polygon vertex whose values it takes; null
    // for a mesh read as it is, whose corner i is its polygon vertex i.
    const std::int32_t* Sources() const { return sources_; }

private:
    WorkArray own_;
    const std::int32_t* data_ = nullptr;
    const std::int32_t* sources_ = nullptr;
    int count_ = 0;
};

// Every corner's control point must be a point (w of 0); a corner naming
// no control point reads as the zero vector, which is one.
std::int32_t CheckPositions(RezidaModel* handle, FbxMesh& mesh, const TriangleCorners& corners) {
    const FbxVec4* points = mesh.ControlPoints();
    const int pointCount = points != nullptr ? mesh.ControlPointCount() : 0;
    const std::int32_t* cornerData = corners.Data();
    for (int i = 0; i < corners.Count(); ++i) {
        const int point = cornerData[i];
        if (point >= 0 && point < pointCount && points[point][3] != 0.0) {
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

    template <std::size_t Bytes>
    void Read(int index, void* buffer) const {
        // The common case, a whole element inside the array, is one copy of
        // a fixed size.
        if (index >= 0 && index < count_ && elementSize_ >= Bytes) {
            std::memcpy(buffer,
                        static_cast<const std::byte*>(view_) +
                            static_cast<std::size_t>(index) * elementSize_,
                        Bytes);
            return;
        }
        if (index < 0 || index >= count_) {
            std::memset(buffer, 0, Bytes);
            return;
        }
        const std::byte* element =
            static_cast<const std::byte*>(view_) + static_cast<std::size_t>(index) * elementSize_;
        std::memset(buffer, 0, Bytes);
        std::memcpy(buffer, element, elementSize_);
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
    ChannelReader(FbxLayerChannel& channel, const TriangleCorners& corners)
        : channel_(channel),
          indexed_(channel.Reference() == FbxLayerChannel::kIndexToDirect),
          byControlPoint_(channel.Mapping() == FbxLayerChannel::kByControlPoint),
          sources_(corners.Sources()),
          direct_(channel.DirectChannelArray()),
          index_(indexed_ ? channel.IndexChannelArray() : nullptr) {}

    // The normals and UVs share one check of one channel. Besides the
    // verdict it tells how many values the channel produces: with a mapping
    // by polygon vertex that is the mesh's polygon-vertex count, which
    // differs from the corners when a polygon is not a triangle.
    std::int32_t Check(RezidaModel* handle, const FbxMesh& mesh, const TriangleCorners& corners,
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
                // Values read per corner: one each, and nothing to check
                // unless they are normals.
                if (!normals) {
                    produced = corners.Count();
                    break;
                }
                const std::int32_t* cornerData = corners.Data();
                for (int i = 0; allValid && i < corners.Count(); ++i) allValid = valid(cornerData[i]);
                break;
            }
            case FbxLayerChannel::kByPolygonVertex: {
                // A plan's triangles are the mesh's polygons.
                if (sources_ != nullptr) {
                    if (!normals) {
                        produced = corners.Count();
                        break;
                    }
                    for (int i = 0; allValid && i < corners.Count(); ++i) allValid = valid(sources_[i]);
                    break;
                }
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
    int PositionOf(int corner, int point) const {
        if (byControlPoint_) return point;
        return sources_ != nullptr ? sources_[corner] : corner;
    }
    FbxVec4 Vec4(int position) const {
        FbxVec4 value;
        direct_.Read<sizeof(double) * 4>(Element(position), value.Data());
        return value;
    }
    FbxVec2 Vec2(int position) const {
        FbxVec2 value;
        direct_.Read<sizeof(double) * 2>(Element(position), value.Data());
        return value;
    }
    // The leading N components, as Vec4 or Vec2 give them.
    template <int N>
    void Components(int position, double (&out)[N]) const {
        direct_.Read<sizeof(double) * N>(Element(position), out);
    }

private:
    int Element(int position) const {
        if (!indexed_) return position;
        std::int32_t mapped = 0;
        index_.Read<sizeof mapped>(position, &mapped);
        return mapped;
    }

    FbxLayerChannel& channel_;
    const bool indexed_;
    const bool byControlPoint_;
    const std::int32_t* sources_;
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

// A vertex is twelve words with no padding, so equal words are equal bytes.
// It is assembled as those words, each written whole: built field by field
// and then read back by the word, it would stall every read on the stores.
constexpr int kVertexWords = 12;
static_assert(sizeof(RezidaVertex) == kVertexWords * sizeof(std::uint64_t));
static_assert(std::endian::native == std::endian::little);
using VertexWords = std::uint64_t[kVertexWords];
// What the de-duplication keeps of a unique vertex: its leading words
// (position, normal, UV), then, for a skinned mesh, one word holding its
// control point, whose influences make the rest. Three times smaller than
// the vertex, the keys leave room to free the mesh before the vertices are
// written out.
constexpr int kKeyWords = 4;
constexpr int kMaxKeyWords = kKeyWords + 1;

// The word of two 4-byte fields, the first in the low half as memory holds
// it.
std::uint64_t PairWord(std::uint32_t first, std::uint32_t second) {
    return static_cast<std::uint64_t>(first) | (static_cast<std::uint64_t>(second) << 32);
}
std::uint64_t PairWord(float first, float second) {
    return PairWord(std::bit_cast<std::uint32_t>(first), std::bit_cast<std::uint32_t>(second));
}

// Writes the words into a vertex by the word: copied as one block, a
// vertex would go through a string move, slow to start for its 96 bytes.
void StoreVertex(RezidaVertex& stored, const VertexWords& words) {
    auto* bytes = reinterpret_cast<unsigned char*>(&stored);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 12
#endif
    for (int k = 0; k < kVertexWords; ++k) {
        std::memcpy(bytes + k * sizeof words[k], &words[k], sizeof words[k]);
    }
}

// The bytes of a position as a vertex holds it.
std::uint64_t PositionHash(const float xyz[3]) {
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, xyz, sizeof low);
    std::memcpy(&high, xyz + 2, sizeof high);
    std::uint64_t hash = (low * 0x9e3779b97f4a7c15ull) ^ (high * 0xc2b2ae3d27d4eb4full);
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

// Keys of three floats (positions as a vertex holds them) grouped by their
// bytes: group[k] for key k; equal keys share a group.
bool GroupKeys(const FbxDynArray<float>& positions, int keys, FbxDynArray<std::int32_t>& group,
               int& groups) {
    if (!group.Resize(keys)) return false;
    int buckets = 1;
    while (buckets < 2 * keys) buckets *= 2;
    const std::uint64_t mask = static_cast<std::uint64_t>(buckets - 1);
    // A slot holds a key in its low half and the high half of the key's
    // hash in its high half: a probe compares the positions of another key
    // only when the halves match, since those positions lie anywhere in
    // memory and most probes meet a different key.
    constexpr std::uint64_t kEmptySlot = ~0ull;
    constexpr std::uint64_t kPointBits = 0xffffffffull;
    FbxDynArray<std::uint64_t> table;
    if (!table.Resize(buckets)) return false;
    for (std::uint64_t& slot : table) slot = kEmptySlot;
    // The slots a few keys ahead are asked for early: the table is too
    // large for the caches, and its probes are where the time goes.
    constexpr int kAhead = 16;
    groups = 0;
    for (int p = 0; p < keys; ++p) {
#if defined(__GNUC__)
        if (p + kAhead < keys) {
            const std::uint64_t ahead = PositionHash(&positions[3 * (p + kAhead)]) & mask;
            __builtin_prefetch(&table[static_cast<int>(ahead)]);
        }
#endif
        const float* key = &positions[3 * p];
        const std::uint64_t hash = PositionHash(key);
        const std::uint64_t tag = hash & ~kPointBits;
        std::uint64_t slot = hash & mask;
        group[p] = -1;
        while (table[static_cast<int>(slot)] != kEmptySlot) {
            const std::uint64_t entry = table[static_cast<int>(slot)];
            if ((entry & ~kPointBits) == tag) {
                const int other = static_cast<int>(entry & kPointBits);
                if (std::memcmp(&positions[3 * other], key, 3 * sizeof(float)) == 0) {
                    group[p] = group[other];
                    break;
                }
            }
            slot = (slot + 1) & mask;
        }
        if (group[p] < 0) {
            table[static_cast<int>(slot)] = tag | static_cast<std::uint64_t>(p);
            group[p] = groups++;
        }
    }
    return true;
}

// The position of control point `point` as a vertex holds it; zero for a
// corner of no control point.
void StorePosition(const FbxVec4* points, int count, int point, float* out) {
    const FbxVec4 position = point >= 0 && point < count ? points[point] : FbxVec4();
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(position[c]);
}

// The control points grouped by the bytes of their position as a vertex
// holds it: group[p] for point p, and group[count] for the corners of no
// control point, whose position is zero. Equal vertices share a group.
bool GroupPositions(const FbxVec4* points, int count, FbxDynArray<std::int32_t>& group,
                    int& groups) {
    const int keys = count + 1;
    FbxDynArray<float> positions;
    if (!positions.Resize(3 * keys)) return false;
    for (int p = 0; p < keys; ++p) StorePosition(points, count, p, &positions[3 * p]);
    return GroupKeys(positions, keys, group, groups);
}

// The same grouping by corner, group[i] for corner i, for a mesh with more
// control points than corners: a file may give a few polygons a great many
// points, and tables by point would then be their size.
bool GroupCornerPositions(const FbxVec4* points, int count, const std::int32_t* corners,
                          int cornerCount, FbxDynArray<std::int32_t>& group, int& groups) {
    FbxDynArray<float> positions;
    if (!positions.Resize(3 * cornerCount)) return false;
    for (int i = 0; i < cornerCount; ++i) {
        StorePosition(points, count, corners[i], &positions[3 * i]);
    }
    return GroupKeys(positions, cornerCount, group, groups);
}

// Copies a key of `stride` words in one fixed-size copy, not through a
// string move, slow to start for its few bytes.
void CopyKey(void* to, const void* from, int stride) {
    if (stride == kKeyWords) {
        std::memcpy(to, from, kKeyWords * sizeof(std::uint64_t));
    } else {
        std::memcpy(to, from, kMaxKeyWords * sizeof(std::uint64_t));
    }
}

// The bytes of a key hashed: FNV-1a steps over its words in two interleaved
// lanes, then the lanes mixed with the high bits folded down, since the
// products carry low bits only upward.
std::uint64_t KeyHash(const std::uint64_t* words) {
    std::uint64_t a = 14695981039346656037ull;
    std::uint64_t b = 0x9e3779b97f4a7c15ull;
    for (int k = 0; k < kKeyWords; k += 2) {
        a = (a ^ words[k]) * 1099511628211ull;
        b = (b ^ words[k + 1]) * 1099511628211ull;
    }
    std::uint64_t hash = a ^ ((b << 29) | (b >> 35));
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

// A position group keeps its first vertices in a chain; past this many, its
// new vertices go to a hash table of their own, so that a mesh of many
// different vertices at one position costs no quadratic walk.
constexpr int kChainLimit = 16;

// The unique vertices in order of first use, each as its key, and one index
// per corner: the key of corner i made by `keyAt`, its position group
// `groupOf(i)`. A key is `stride` words: the vertex's leading kKeyWords
// words, then what `sameRest` needs to tell whether two keys of equal
// leading words stand for equal vertices. Equal means byte for byte, so +0.0
// and -0.0 differ and equal NaN patterns match. Equal vertices have equal
// positions, so a corner is compared only with the vertices of its group,
// which mesh order tends to keep close by in memory: a hash table over every
// vertex would cost a cache miss per corner on large meshes. `keys` has room
// for `count` keys; the count of unique ones comes back in `unique`.
template <typename GroupOf, typename KeyAt, typename SameRest>
bool Deduplicate(int count, int groups, GroupOf groupOf, KeyAt keyAt, SameRest sameRest,
                 int stride, unsigned char* keys, std::int32_t* out, int& unique) {
    const std::size_t keyBytes = static_cast<std::size_t>(stride) * sizeof(std::uint64_t);
    const auto same = [&](std::int32_t id, const std::uint64_t* key) {
        const unsigned char* stored = keys + static_cast<std::size_t>(id) * keyBytes;
        return std::memcmp(stored, key, kKeyWords * sizeof(std::uint64_t)) == 0 &&
               sameRest(stored, key);
    };
    FbxDynArray<std::int32_t> first;
    FbxDynArray<unsigned char> chained;
    // One link per unique vertex, appended with them into room for every
    // corner that is not written ahead: the pages of the links of corners
    // that repeat are never touched.
    FbxDynArray<std::int32_t> next;
    if (!first.Resize(groups) || !chained.Resize(groups) ||
        (count > 0 && !next.ReserveUninitialized(count))) {
        return false;
    }
    for (std::int32_t& head : first) head = -1;
    for (unsigned char& length : chained) length = 0;
    // Made when a group first outgrows its chain.
    FbxDynArray<std::int32_t> overflow;
    std::uint64_t mask = 0;
    unique = 0;
    for (int i = 0; i < count; ++i) {
        std::uint64_t key[kMaxKeyWords];
        keyAt(i, key);
        const int group = groupOf(i);
        std::int32_t found = -1;
        std::int32_t last = -1;
        for (std::int32_t id = first[group]; id >= 0; id = next[id]) {
            if (same(id, key)) {
                found = id;
                break;
            }
            last = id;
        }
        std::uint64_t slot = 0;
        const bool full = chained[group] == kChainLimit;
        if (found < 0 && full) {
            if (overflow.IsEmpty()) {
                int buckets = 1;
                while (buckets < 2 * count) buckets *= 2;
                if (!overflow.Resize(buckets)) return false;
                for (std::int32_t& entry : overflow) entry = -1;
                mask = static_cast<std::uint64_t>(buckets - 1);
            }
            slot = KeyHash(key) & mask;
            while (overflow[static_cast<int>(slot)] >= 0) {
                const std::int32_t candidate = overflow[static_cast<int>(slot)];
                if (same(candidate, key)) {
                    found = candidate;
                    break;
                }
                slot = (slot + 1) & mask;
            }
        }
        if (found < 0) {
            found = unique;
            if (!next.Append(-1)) return false;
            CopyKey(keys + static_cast<std::size_t>(unique++) * keyBytes, key, stride);
            if (full) {
                overflow[static_cast<int>(slot)] = found;
            } else {
                (last < 0 ? first[group] : next[last]) = found;
                ++chained[group];
            }
        }
        out[i] = found;
    }
    return true;
}

// Turns the first `unique` keys of `stride` words, packed at the start of
// the vertices' own buffer, into the vertices, `fill(key, words)` making a
// vertex's words of its key. From the last to the first: a key is no larger
// than a vertex, so the bytes of vertex u lie over key u and later ones
// only, and those are read before it is written.
template <typename Fill>
void ExpandKeys(RezidaVertex* vertices, int unique, int stride, Fill fill) {
    static_assert(sizeof(RezidaVertex) >= kMaxKeyWords * sizeof(std::uint64_t));
    const auto* keys = reinterpret_cast<const unsigned char*>(vertices);
    const std::size_t keyBytes = static_cast<std::size_t>(stride) * sizeof(std::uint64_t);
    for (int u = unique - 1; u >= 0; --u) {
        std::uint64_t key[kMaxKeyWords];
        CopyKey(key, keys + static_cast<std::size_t>(u) * keyBytes, stride);
        VertexWords words;
        fill(key, words);
        StoreVertex(vertices[u], words);
    }
}

}  // namespace

void rezidaReleaseMeshRecord(RezidaMesh& record) {
    rezidaArrayRelease(record.vertices);
    rezidaArrayRelease(record.indices);
    rezidaArrayRelease(record.boneNames);
    rezidaArrayRelease(record.boneInverseGlobals);
}

std::int32_t rezidaBuildMeshRecord(RezidaModel* handle, FbxMesh* mesh, RezidaMesh* record,
                                   FbxTrianglePlan* plan, bool releaseSource) {
    if (record == nullptr) return rezidaRecord(handle, REZIDA_NULL_MESH_RECORD);
    // A mesh no node uses has no node with exactly one material either.
    FbxNode* node = mesh->NodeAt(0);
    if (node == nullptr || node->MaterialCount() != 1) {
        return rezidaRecord(handle, REZIDA_MATERIAL_COUNT_NOT_ONE);
    }
    record->nodeName = node->NameText();
    record->materialName = node->MaterialAt<FbxObject>(0)->NameText();
    InverseStaticTransform(node, record->inverseGlobal);

    // What the record is made from, given back when the record no longer
    // needs it; armed, when the record is left before that, once the readers
    // of the mesh below are gone.
    struct SourceRelease {
        FbxMesh* mesh;
        FbxTrianglePlan* plan;
        bool armed = false;
        void Release() {
            if (plan != nullptr) {
                plan->corners.Release();
                plan->sources.Release();
            }
            mesh->ResetContent();
            armed = false;
        }
        ~SourceRelease() {
            if (armed) Release();
        }
    } source{mesh, plan};

    PointInfluences influences;
    const int skinCount = mesh->DeformerCount(FbxDeformer::kSkin);
    const int stride = skinCount != 0 ? kMaxKeyWords : kKeyWords;
    int unique = 0;
    {
        TriangleCorners corners;
        if (plan != nullptr) {
            corners.Adopt(*plan);
        } else if (!corners.Collect(*mesh)) {
            return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
        }
        std::int32_t code = CheckPositions(handle, *mesh, corners);
        if (code != 0) return code;

        // The values are read where the mesh keeps them while the keys are
        // made: corner-long copies of them would cost more memory than the
        // record.
        int normalCount = 0;
        if (mesh->NormalLayerCount() != 1) return rezidaRecord(handle, REZIDA_NORMAL_LAYER_COUNT);
        const ChannelReader normals(*mesh->NormalChannel(0), corners);
        // Without a skin nothing is built between these checks and the
        // keys, so the normals' w, read with their other components anyway,
        // is checked while the keys are made rather than in a pass of its
        // own over every corner. A failure met before then checks it first,
        // so that a mesh with a bad normal fails with that code as ever.
        const bool checkWithKeys = skinCount == 0;
        code = normals.Check(handle, *mesh, corners, !checkWithKeys, normalCount);
        if (code != 0) return code;
        const auto failAfterNormals = [&](std::int32_t failure) {
            if (checkWithKeys) {
                int produced = 0;
                const std::int32_t w = normals.Check(handle, *mesh, corners, true, produced);
                if (w != 0) return w;
            }
            return rezidaRecord(handle, failure);
        };

        int uvCount = 0;
        if (mesh->UVChannelCount(0) <= 0) return failAfterNormals(REZIDA_NO_UV_CHANNEL);
        const ChannelReader uvs(*mesh->UVChannel(0, 0), corners);
        code = uvs.Check(handle, *mesh, corners, false, uvCount);
        if (code != 0) return failAfterNormals(code);

        if (skinCount != 0) {
            code = CollectSkinInfluences(handle, *mesh, influences, record->boneNames,
                                         record->boneInverseGlobals, skinCount);
            if (code != 0) return code;
        }

        const int cornerCount = corners.Count();
        if (normalCount != cornerCount || uvCount != cornerCount) {
            // The record stays, with its names and matrices but no vertices;
            // the mesh's content is of no more use, as after a record made.
            code = failAfterNormals(REZIDA_CORNER_COUNT_MISMATCH);
            if (code != REZIDA_CORNER_COUNT_MISMATCH) return code;
            source.armed = releaseSource;
            return 0;
        }

        const std::int32_t* cornerData = corners.Data();
        const FbxVec4* points = mesh->ControlPoints();
        const int pointCount = mesh->ControlPointCount();
        // A corner's key: its vertex's leading words, then its control
        // point (-1 for none) when the influences come from it.
        // The normals' w are those the check reads: when the counts agree,
        // the keys read the normals at the positions the check visits.
        bool badNormal = false;
        const auto keyAt = [&](int i, std::uint64_t* key) {
            const int point = cornerData[i];
            double normal[4];
            double uv[2];
            normals.Components(normals.PositionOf(i, point), normal);
            badNormal |= normal[3] != 1.0;
            uvs.Components(uvs.PositionOf(i, point), uv);
            float position[3] = {0.0f, 0.0f, 0.0f};
            const bool inside = point >= 0 && point < pointCount;
            if (inside) {
                for (int c = 0; c < 3; ++c) position[c] = static_cast<float>(points[point][c]);
            }
            key[0] = PairWord(position[0], position[1]);
            key[1] = PairWord(position[2], static_cast<float>(normal[0]));
            key[2] = PairWord(static_cast<float>(normal[1]), static_cast<float>(normal[2]));
            key[3] = PairWord(static_cast<float>(uv[0]), static_cast<float>(uv[1]));
            if (skinCount != 0) key[kKeyWords] = static_cast<std::uint64_t>(inside ? point : -1);
        };
        // Keys of equal leading words are equal vertices when the rest of
        // the vertex, the influences, match too: always without a skin,
        // else when their control points have the same influence bytes.
        const auto sameInfluences = [&](const unsigned char* stored, const std::uint64_t* key) {
            if (skinCount == 0) return true;
            std::uint64_t storedPoint;
            std::memcpy(&storedPoint, stored + kKeyWords * sizeof(std::uint64_t),
                        sizeof storedPoint);
            if (storedPoint == key[kKeyWords]) return true;
            RezidaVertex a;
            RezidaVertex b;
            influences.Fill(static_cast<int>(static_cast<std::int64_t>(storedPoint)), a);
            influences.Fill(static_cast<int>(static_cast<std::int64_t>(key[kKeyWords])), b);
            return std::memcmp(a.boneIndex, b.boneIndex,
                               sizeof a.boneIndex + sizeof a.boneWeight) == 0;
        };
        FbxDynArray<std::int32_t> group;
        int groups = 0;
        const bool byCorner = pointCount > cornerCount;
        if (cornerCount > 0 && !(byCorner ? GroupCornerPositions(points, pointCount, cornerData,
                                                                 cornerCount, group, groups)
                                          : GroupPositions(points, pointCount, group, groups))) {
            return failAfterNormals(REZIDA_OUT_OF_MEMORY);
        }
        // The keys are packed at the start of the vertices' buffer, which
        // holds a vertex per corner. Each grouping has a loop of its own:
        // a test of which one per corner costs a few percent of the record.
        const auto deduplicate = [&](auto groupOf) {
            return Deduplicate(cornerCount, groups, groupOf, keyAt, sameInfluences, stride,
                               static_cast<unsigned char*>(record->vertices.data),
                               rezidaArrayData<std::int32_t>(record->indices), unique);
        };
        const std::int32_t* groupData = group.Data();
        if (!rezidaArrayCreate(record->vertices, cornerCount, sizeof(RezidaVertex)) ||
            !rezidaArrayCreate(record->indices, cornerCount, sizeof(std::int32_t)) ||
            !(byCorner ? deduplicate([groupData](int i) { return groupData[i]; })
                       : deduplicate([groupData, cornerData, pointCount](int i) {
                             const int point = cornerData[i];
                             return groupData[point >= 0 && point < pointCount ? point
                                                                               : pointCount];
                         }))) {
            rezidaArrayRelease(record->vertices);
            rezidaArrayRelease(record->indices);
            return failAfterNormals(REZIDA_OUT_OF_MEMORY);
        }
        if (checkWithKeys && badNormal) {
            rezidaArrayRelease(record->vertices);
            rezidaArrayRelease(record->indices);
            return rezidaRecord(handle, REZIDA_BAD_NORMAL_W);
        }
        record->indices.count = cornerCount;
    }
    // The keys hold all the record needs of the mesh: it goes before the
    // vertices, three times the keys' size, are written out.
    if (releaseSource) source.Release();

    // The influence words: those of an unskinned vertex are the same in
    // every vertex (bone 0 at full weight), a skinned one's come from its
    // control point.
    constexpr int kInfluenceWords = 8;
    static_assert(offsetof(RezidaVertex, boneIndex) == (kVertexWords - kInfluenceWords) * 8);
    static_assert(offsetof(RezidaVertex, boneWeight) == offsetof(RezidaVertex, boneIndex) + 32);
    static_assert(kKeyWords + kInfluenceWords == kVertexWords);
    const auto influenceWords = [&](int point, std::uint64_t* out) {
        RezidaVertex vertex;
        if (skinCount != 0) {
            influences.Fill(point, vertex);
        } else {
            for (int s = 0; s < kInfluenceSlots; ++s) {
                vertex.boneIndex[s] = s == 0 ? 0 : -1;
                vertex.boneWeight[s] = s == 0 ? 1.0f : 0.0f;
            }
        }
        std::memcpy(out, vertex.boneIndex, sizeof vertex.boneIndex + sizeof vertex.boneWeight);
    };
    std::uint64_t unskinned[kInfluenceWords];
    influenceWords(-1, unskinned);
    ExpandKeys(rezidaArrayData<RezidaVertex>(record->vertices), unique, stride,
               [&](const std::uint64_t* key, VertexWords& words) {
                   for (int k = 0; k < kKeyWords; ++k) words[k] = key[k];
                   std::uint64_t* influence = words + kKeyWords;
                   if (skinCount != 0) {
                       influenceWords(static_cast<int>(static_cast<std::int64_t>(key[kKeyWords])),
                                      influence);
                   } else {
                       for (int k = 0; k < kInfluenceWords; ++k) influence[k] = unskinned[k];
                   }
               });
    record->vertices.count = unique;
    return 0;
}

}  // namespace rezida
