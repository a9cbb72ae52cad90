// Normals generated from the polygons: corner normals, their sums per
// control point, smoothing by polygon and by edge, and the test of stored
// normals against the winding.
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// What a polygon vertex or a control point without a usable corner gets.
constexpr FbxVec4 kNoNormal(0.0, 0.0, 0.0, 1.0);

// How close a stored normal must lie to the generated one.
constexpr double kFaceForwardTolerance = 0.01;

// The mean of a sum, normalised in x, y and z.
FbxVec4 MeanNormal(const FbxNormalSum& sum) {
    // A sum that no corner was added to cannot be divided, so the marker value stands in for the
    // mean.
    if (sum.count < 1) return kNoNormal;
    FbxVec4 mean = sum.sum / static_cast<double>(sum.count);
    mean.Normalize3();
    return mean;
}

// Writes the means into the direct array of a channel that was just
// prepared: value i goes to position at[i] (to i without `at`).
void WriteMeans(FbxLayerChannel* channel, const FbxDynArray<FbxNormalSum>& sums,
                const std::int32_t* at) {
    if (channel == nullptr) return;
    FbxChannelArray& direct = *channel->DirectChannelArray();
    const int count = direct.Count();
    FbxVec4* values = direct.LockAsVec4(FbxChannelArray::kReadWrite);
    // Without a view there is nothing to write and nothing to release; the caller is not told, as
    // this returns no result.
    if (values == nullptr) return;
    for (int i = 0; i < sums.Count(); ++i) {
        const int position = at != nullptr ? at[i] : i;
        // The target positions may come from polygon vertices and are not tied to the length of
        // the prepared array, so entries that fall outside it are dropped.
        if (position >= 0 && position < count) values[position] = MeanNormal(sums[i]);
    }
    direct.ReleaseView(values, FbxValueKind::kVector4);
}

}  // namespace

// All four components count, w included, and a difference of exactly the tolerance still passes.
// The test is written as a negated "within", so a NaN component makes the vectors unequal; asking
// whether the difference exceeds the tolerance would let NaN through.
bool FbxVec4NearlyEqual(const FbxVec4& a, const FbxVec4& b, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        const double difference = a[i] - b[i];
        if (!(difference <= tolerance && -difference <= tolerance)) return false;
    }
    return true;
}

// ---- Corners ----

bool FbxMesh::PolygonIsUsable(int polygon) const {
    // One bad corner rules out the whole polygon, because its neighbours would need that point for
    // their own cross products. CornerNormal indexes without checks, so its callers ask this
    // first.
    const int size = PolygonSize(polygon);
    if (size <= 0) return false;
    for (int k = 0; k < size; ++k) {
        const int corner = CornerIndex(polygon, k);
        if (corner < 0 || !IsControlPoint(polygonVertices_[corner])) return false;
    }
    return true;
}

// Crosses the two sides that meet at the corner, wrapping round at the first and last position.
// The result is not unit length: it is twice the area of the triangle of the three points, so
// larger corners weigh more in a sum. With the corner at (0,0,0), next (2,0,0) and previous
// (0,1,0) it gives (0,0,2), and (0,0,-2) when clockwise. Requires a usable polygon and a position
// inside it.
FbxVec4 FbxMesh::CornerNormal(int polygon, int position, bool clockwise) const {
    const FbxMeshPolygon& record = polygons_[polygon];
    const int size = record.size;
    const FbxVec4 current = ControlPointAt(polygonVertices_[record.first + position]);
    const FbxVec4 previous =
        ControlPointAt(polygonVertices_[record.first + (position > 0 ? position - 1 : size - 1)]);
    const FbxVec4 next =
        ControlPointAt(polygonVertices_[record.first + (position + 1 < size ? position + 1 : 0)]);
    const FbxVec4 toNext = next - current;
    const FbxVec4 toPrevious = previous - current;
    return clockwise ? toPrevious.Cross3(toNext) : toNext.Cross3(toPrevious);
}

// Leaves one entry per control point: the raw, unnormalised corner normals added up, and how many
// there were. Points used by no usable polygon keep a count of 0, which MeanNormal turns into the
// marker. A mesh without control points succeeds with an empty array, even if the resize to zero
// reports failure.
bool FbxMesh::CornerNormalSums(FbxDynArray<FbxNormalSum>& sums, bool clockwise) const {
    sums.Release();
    if (!sums.Resize(ControlPointCount())) return ControlPointCount() == 0;
    for (int p = 0; p < polygons_.Count(); ++p) {
        if (!PolygonIsUsable(p)) continue;
        for (int k = 0; k < polygons_[p].size; ++k) {
            FbxNormalSum& sum = sums[polygonVertices_[polygons_[p].first + k]];
            sum.sum += CornerNormal(p, k, clockwise);
            ++sum.count;
        }
    }
    return true;
}

// Unlike the sums per control point, this fills one entry per polygon vertex. Each is already
// normalised and carries a count of 1, so WriteMeans can treat both kinds of array alike.
bool FbxMesh::CornerNormals(FbxDynArray<FbxNormalSum>& corners, bool clockwise) const {
    corners.Release();
    if (!corners.Resize(polygonVertices_.Count())) return polygonVertices_.IsEmpty();
    // Filled beforehand because the loop below passes over unusable polygons, and their corners
    // must still hold a defined value.
    for (FbxNormalSum& corner : corners) corner = FbxNormalSum{kNoNormal, 1};
    for (int p = 0; p < polygons_.Count(); ++p) {
        if (!PolygonIsUsable(p)) continue;
        for (int k = 0; k < polygons_[p].size; ++k) {
            FbxVec4 normal = CornerNormal(p, k, clockwise);
            normal.Normalize3();
            corners[polygons_[p].first + k] = FbxNormalSum{normal, 1};
        }
    }
    return true;
}

// Equal counts plus no repeated point mean that each control point belongs to exactly one corner.
// With three points, the vertices 2, 0, 1 pass, while 0, 0, 1 fail at the second 0. An empty mesh
// gives false.
bool FbxMesh::EachControlPointUsedOnce() const {
    const int points = ControlPointCount();
    if (points == 0 || polygonVertices_.Count() != points) return false;
    FbxDynArray<std::uint8_t> used;
    if (!used.Resize(points)) return false;
    for (std::int32_t point : polygonVertices_) {
        // The range check must come first, as the point is then used as an index into the flags.
        if (!IsControlPoint(point) || used[point] != 0) return false;
        used[point] = 1;
    }
    return true;
}

// ---- Generation ----

bool FbxMesh::ControlPointNormals(bool clockwise) {
    FbxDynArray<FbxNormalSum> sums;
    // Summed before the channel is prepared, so a failure here returns without touching the layer.
    if (!CornerNormalSums(sums, clockwise)) return false;
    PrepareNormals(0, FbxLayerChannel::kByControlPoint);
    // Looked up after PrepareNormals, so that whatever that call sets up is what gets written to.
    const FbxGeometryLayer* layer = Layer(0);
    if (layer == nullptr || layer->NormalChannel() == nullptr) return false;
    WriteMeans(layer->NormalChannel(), sums, nullptr);
    return true;
}

// Expects corners as CornerNormals left them and replaces those that a smoothing channel marks.
// The replacement is the mean over all usable polygons at the control point, not just over those
// sharing the smooth edge. Corners that nothing marks keep their polygon's own normal, which gives
// hard edges.
bool FbxMesh::SmoothCornerNormals(FbxDynArray<FbxNormalSum>& corners, bool clockwise) {
    FbxDynArray<FbxNormalSum> means;
    if (!CornerNormalSums(means, clockwise)) return false;
    for (FbxNormalSum& mean : means) {
        // Reduced to a unit normal with a count of 1, the same form the corners have, so an entry
        // can be copied over whole.
        if (mean.count > 0) mean = FbxNormalSum{MeanNormal(mean), 1};
    }
    // A smoothed corner takes its control point's mean; the corners of
    // unusable polygons keep theirs.
    const auto smooth = [&](int polygon, int position) {
        if (!PolygonIsUsable(polygon)) return;
        const int corner = polygons_[polygon].first + position;
        corners[corner] = means[polygonVertices_[corner]];
    };
    // Both tables serve the lookups by edge below and are dropped again before the return. An exit
    // added in between would have to drop them too.
    BuildPolygonVertexEdgeTable();
    BuildWrapTable();
    const int channels = CountChannelsOfKind(FbxLayerChannel::kSmoothing);
    for (int e = 0; e < channels; ++e) {
        FbxLayerChannel* channel = ChannelOfKind(FbxLayerChannel::kSmoothing, e);
        if (channel == nullptr) continue;
        FbxChannelArray& direct = *channel->DirectChannelArray();
        const bool indexed = channel->Reference() != FbxLayerChannel::kDirect;
        if (channel->Mapping() == FbxLayerChannel::kByPolygon) {
            for (int p = 0; p < polygons_.Count(); ++p) {
                std::int32_t at = p;
                if (indexed &&
                    !channel->IndexChannelArray()->ValueAt(p, &at, FbxValueKind::kInteger)) {
                    continue;
                }
                std::int32_t value = 0;
                // Just the sign matters: a positive value smooths the whole polygon, while zero, a
                // negative or an unreadable value leaves it flat. Values of neighbouring polygons
                // are not compared.
                if (!direct.ValueAt(at, &value, FbxValueKind::kInteger) || value <= 0) continue;
                for (int k = 0; k < polygons_[p].size; ++k) smooth(p, k);
            }
        } else if (channel->Mapping() == FbxLayerChannel::kByEdge) {
            for (int p = 0; p < polygons_.Count(); ++p) {
                for (int k = 0; k < polygons_[p].size; ++k) {
                    const int edge = EdgeAtPolygonVertex(p, k);
                    std::int32_t value = 0;
                    if (edge == -1 || !direct.ValueAt(edge, &value, FbxValueKind::kInteger) ||
                        value <= 0) {
                        continue;
                    }
                    // The side's own ends: the edge array need not be in the
                    // canonical order the values follow.
                    int corner = -1;
                    int s = -1;
                    int t = -1;
                    if (!SideAt(p, k, corner, s, t)) continue;
                    for (int j = 0; j < polygons_[p].size; ++j) {
                        const int point = PolygonVertex(p, j);
                        // Matches by control point, so both ends of the smooth side are replaced.
                        // In a polygon over points 10, 11, 12, 13 with a smooth side from 11 to
                        // 12, positions 1 and 2 take the mean, and 0 and 3 stay as they were.
                        if (point == s || point == t) smooth(p, j);
                    }
                }
            }
        }
    }
    DropWrapTable();
    DropEdgeLookupAndTable();
    return true;
}

bool FbxMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise) {
    FbxGeometryLayer* layer = Layer(0);
    if (layer == nullptr) return false;
    if (FbxNormalChannel* existing = layer->NormalChannel()) {
        // Normals that are already there count as success; nothing is recomputed.
        if (!overwrite) return true;
        existing->Clear();
    }
    // This way averages at every control point and does not look at smoothing channels at all.
    if (byControlPoint) return ControlPointNormals(clockwise);

    FbxDynArray<FbxNormalSum> corners;
    if (!CornerNormals(corners, clockwise)) return false;
    // Without a smoothing channel the corners stay as generated, one flat normal per polygon
    // corner.
    if (CountChannelsOfKind(FbxLayerChannel::kSmoothing) > 0 &&
        !SmoothCornerNormals(corners, clockwise)) {
        return false;
    }
    // By control point only when that names each corner's value alone.
    const bool byPoint = EachControlPointUsedOnce();
    const int cornerCount = polygonVertices_.Count();
    PrepareNormals(byPoint ? 0 : cornerCount,
                   byPoint ? FbxLayerChannel::kByControlPoint : FbxLayerChannel::kByPolygonVertex);
    FbxNormalChannel* channel = layer->NormalChannel();
    if (channel == nullptr) return false;
    // With no corners there is nothing to compute, but the channel is still left in a consistent
    // state: mapped by polygon vertex and empty.
    if (!byPoint && cornerCount == 0) {
        channel->SetMapping(FbxLayerChannel::kByPolygonVertex);
        channel->DirectArray().Clear();
        return true;
    }
    // The polygon vertices serve as the map from corner to control point. If they read 2, 0, 1,
    // the normal of corner 0 lands at position 2.
    WriteMeans(channel, corners, byPoint ? polygonVertices_.Data() : nullptr);
    return true;
}

// Generates the means for counterclockwise winding and answers true at the first stored normal
// that agrees with its own. A single match is enough, so this tells the overall orientation and
// does not validate each normal.
bool FbxMesh::NormalsFaceForward() {
    const FbxGeometryLayer* layer = Layer(0);
    FbxNormalChannel* channel = layer != nullptr ? layer->NormalChannel() : nullptr;
    if (channel == nullptr || channel->DirectArray().Count() <= 0) return false;
    const bool indexed = channel->Reference() != FbxLayerChannel::kDirect;
    // The loop runs by control point, so an index array of another length cannot be read that way.
    if (indexed && channel->IndexArray().Count() != ControlPointCount()) return false;
    FbxDynArray<FbxNormalSum> sums;
    if (!CornerNormalSums(sums, false)) return false;
    for (int i = 0; i < sums.Count(); ++i) {
        std::int32_t at = i;
        if (indexed && !channel->IndexArray().ValueAt(i, &at, FbxValueKind::kInteger)) continue;
        FbxVec4 stored;
        if (!channel->DirectArray().ValueAt(at, stored.Data(), FbxValueKind::kVector4)) continue;
        // Between two unit vectors a distance of 0.01 is an angle of roughly 0.57 degrees.
        if (stored.Distance3(MeanNormal(sums[i])) < kFaceForwardTolerance) return true;
    }
    return false;
}

}  // namespace rezida
