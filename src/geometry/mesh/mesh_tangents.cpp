// Tangent frames for normal mapping: one frame per triangle corner from
// positions, normals and UVs, merged over the polygon vertices of a control
// point that share a normal, a UV index and a handedness.
#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// Below this a UV-space axis counts as degenerate; the guard keeps the
// divisions finite.
constexpr double kDegenerate = 0.000001;
// Normals this close in every component count as one.
constexpr double kSameNormal = 0.000001;

// Corners that agree here share one averaged frame. The UV index is compared, not the UV itself,
// so a seam with two indices splits the frame even where the coordinates coincide. Handedness can
// be compared exactly because TriangleTangentFrame stores nothing but +1 or -1 in w.
bool SameGroup(const FbxTangentCorner& a, const FbxTangentCorner& b) {
    return FbxVec4NearlyEqual(a.normal, b.normal, kSameNormal) && a.uvIndex == b.uvIndex &&
           a.tangent[3] == b.tangent[3];
}

// x, y and z normalised, w +1 for a non-negative sum of handedness, else -1.
FbxVec4 Finished(FbxVec4 sum) {
    sum.Normalize3();
    // Adding up members also adds up their w, so three tangents of handedness -1 arrive with -3
    // and leave with -1.
    sum[3] = sum[3] >= 0.0 ? 1.0 : -1.0;
    return sum;
}

// Writes value at a position of a locked view holding count values.
void Put(FbxVec4* values, int count, int position, const FbxVec4& value) {
    // Tolerates a view that could not be locked, so the tangents can still be written when the
    // binormals cannot, and the other way round.
    if (values != nullptr && position >= 0 && position < count) values[position] = value;
}

}  // namespace

// Finds the directions in which position grows with u and with v, then fits them to the normal at
// each corner. Each axis is solved alone: the points (position, u, v) span a plane with normal m,
// whose slopes are -m[1]/m[0] along u and -m[2]/m[0] along v. For x values 0, 2, 0 and UVs (0,0),
// (1,0), (0,1), m is proportional to (1, -2, 0), so x grows by 2 per unit of u and by 0 per unit
// of v.
void FbxMesh::TriangleTangentFrame(FbxVec4 tangents[3], FbxVec4 binormals[3],
                                   const FbxVec4 positions[3], const FbxVec4 normals[3],
                                   const FbxVec2 uvs[3]) {
    FbxVec4 tangent;
    FbxVec4 binormal;
    for (int axis = 0; axis < 3; ++axis) {
        const FbxVec4 e1(positions[1][axis] - positions[0][axis], uvs[1][0] - uvs[0][0],
                         uvs[1][1] - uvs[0][1], 0.0);
        const FbxVec4 e2(positions[2][axis] - positions[0][axis], uvs[2][0] - uvs[0][0],
                         uvs[2][1] - uvs[0][1], 0.0);
        FbxVec4 m = e1.Cross3(e2);
        // Scaling m does not change the two ratios, but it lets the test below use one threshold
        // for triangles of different size.
        m.Normalize3();
        if (m[0] <= kDegenerate && -m[0] <= kDegenerate) m[0] = 1.0;
        tangent[axis] = -m[1] / m[0];
        binormal[axis] = -m[2] / m[0];
    }
    double handedness = 0.0;
    for (int k = 0; k < 3; ++k) {
        // Takes out the part of the tangent along the normal, leaving it in the surface; this
        // holds for normals of unit length. The three corners can differ here because their
        // normals can.
        tangents[k] = tangent - normals[k] * tangent.Dot3(normals[k]);
        tangents[k].Normalize3();
        // Positive when tangent, binormal and normal form a right-handed frame; mirrored UVs turn
        // it negative. It is summed over the corners so that the whole triangle gets one sign.
        handedness += tangents[k].Cross3(binormal).Dot3(normals[k]);
    }
    for (int k = 0; k < 3; ++k) {
        tangents[k][3] = handedness >= 0.0 ? 1.0 : -1.0;
        // The binormal is rebuilt from the normal and the fitted tangent, so it is perpendicular
        // to both. The cross product alone gives the right-handed direction, hence the flip below
        // for mirrored triangles.
        binormals[k] = normals[k].Cross3(tangents[k]);
        binormals[k].Normalize3();
        if (handedness < 0.0) {
            for (int axis = 0; axis < 3; ++axis) binormals[k][axis] = -binormals[k][axis];
        }
    }
}

// Reads the channel's value for one polygon corner through whatever mapping it has. A missing
// channel, an unresolved index or a failed read is not reported; the caller gets the vector as
// constructed.
FbxVec4 FbxMesh::CornerVec4(FbxLayerChannel* channel, int polygon, int position) const {
    FbxVec4 value;
    int index = -1;
    if (channel != nullptr && ChannelValueIndex(*channel, polygon, position, index) && index >= 0) {
        (void)channel->DirectChannelArray()->ValueAt(index, value.Data(), FbxValueKind::kVector4);
    }
    return value;
}

FbxVec2 FbxMesh::CornerVec2(FbxLayerChannel* channel, int polygon, int position) const {
    FbxVec2 value;
    int index = -1;
    if (channel != nullptr && ChannelValueIndex(*channel, polygon, position, index) && index >= 0) {
        (void)channel->DirectChannelArray()->ValueAt(index, value.Data(), FbxValueKind::kVector2);
    }
    return value;
}

// Builds a frame for each polygon corner, groups the corners of every control point, and writes
// one averaged frame per group. Normals are read from layer 0 whichever layer the result goes to,
// so they must have been generated before; without them this fails.
bool FbxMesh::GenerateTangents(FbxUVChannel* uv, int layer, bool overwrite) {
    const FbxGeometryLayer* first = Layer(0);
    if (uv == nullptr || first == nullptr || first->NormalChannel() == nullptr) return false;
    // The layer the frames go to decides whether there is something to keep.
    const FbxGeometryLayer* target = Layer(layer);
    // Tangents alone decide this; an existing binormal channel is not looked at.
    if (!overwrite && target != nullptr && target->TangentChannel() != nullptr) return true;

    const int cornerCount = polygonVertices_.Count();
    const int points = ControlPointCount();
    FbxDynArray<FbxTangentCorner> records;
    FbxDynArray<std::int32_t> listStart;
    FbxDynArray<std::int32_t> lists;
    // One entry more than there are points, so that the list of point c runs from listStart[c] up
    // to listStart[c + 1], for the last point as well.
    if (!records.Resize(cornerCount) || !listStart.Resize(points + 1)) return false;
    // Records of skipped polygons keep -1, which leaves them out of the lists and so out of
    // everything that follows.
    for (FbxTangentCorner& record : records) record.controlPoint = -1;

    // One record per polygon vertex of a polygon of three or more usable
    // corners: corners 0 and 1 take the frame of the first fan triangle,
    // corner j >= 2 that of the triangle (0, j - 1, j).
    FbxNormalChannel* normals = first->NormalChannel();
    for (int p = 0; p < polygons_.Count(); ++p) {
        const int size = polygons_[p].size;
        if (size < 3 || !PolygonIsUsable(p)) continue;
        for (int j = 0; j + 2 < size; ++j) {
            // A polygon over positions 0, 1, 2, 3 is cut into (0, 1, 2) and (0, 2, 3).
            const int corners[3] = {0, j + 1, j + 2};
            FbxVec4 positions[3];
            FbxVec4 cornerNormals[3];
            FbxVec2 uvs[3];
            for (int c = 0; c < 3; ++c) {
                positions[c] = ControlPointAt(PolygonVertex(p, corners[c]));
                cornerNormals[c] = CornerVec4(normals, p, corners[c]);
                uvs[c] = CornerVec2(uv, p, corners[c]);
            }
            FbxVec4 tangents[3];
            FbxVec4 binormals[3];
            TriangleTangentFrame(tangents, binormals, positions, cornerNormals, uvs);
            // Every corner is recorded once, although position 0 and the inner ones belong to
            // several triangles. That keeps the counts in listStart equal to the number of
            // records.
            for (int c = j == 0 ? 0 : 2; c < 3; ++c) {
                const int ordinal = polygons_[p].first + corners[c];
                int uvIndex = -1;
                if (!ChannelValueIndex(*uv, p, corners[c], uvIndex)) uvIndex = -1;
                records[ordinal] = FbxTangentCorner{true,
                                                    -1,
                                                    p,
                                                    ordinal,
                                                    uvIndex,
                                                    polygonVertices_[ordinal],
                                                    cornerNormals[c],
                                                    tangents[c],
                                                    binormals[c]};
                // Counted one place further on, so that the running sum below yields starts.
                // Points with 2, 0 and 3 records give 0, 2, 0, 3 here and 0, 2, 2, 5 after
                // summing.
                ++listStart[polygonVertices_[ordinal] + 1];
            }
        }
    }
    // The records of each control point, in polygon-vertex order.
    for (int c = 0; c < points; ++c) listStart[c + 1] += listStart[c];
    FbxDynArray<std::int32_t> filled;
    if (!lists.Resize(listStart[points]) || !filled.Resize(points)) return false;
    for (const FbxTangentCorner& record : records) {
        if (record.controlPoint < 0) continue;
        // The second array is a cursor per point: it says how many places of that point's list are
        // taken.
        lists[listStart[record.controlPoint] + filled[record.controlPoint]++] = record.ordinal;
    }

    // Numbers the groups anew for each control point. Each record in turn is compared with those
    // after it: a match takes its group, and one without a group opens the next. Records A, B, A
    // get groups 0, 1, 0. Since closeness of normals is not transitive, a later comparison may
    // move a record that an earlier one had placed.
    for (int c = 0; c < points; ++c) {
        int group = 0;
        for (int q = listStart[c]; q < listStart[c + 1]; ++q) {
            FbxTangentCorner& head = records[lists[q]];
            if (head.group == -1) head.group = group;
            for (int r = q + 1; r < listStart[c + 1]; ++r) {
                FbxTangentCorner& later = records[lists[r]];
                if (SameGroup(head, later)) later.group = head.group;
                if (later.group == -1) later.group = ++group;
            }
        }
    }

    // The same choice GenerateNormals makes: one value per control point is enough when no point
    // is shared between corners.
    const bool byPoint = EachControlPointUsedOnce();
    const std::int32_t mapping =
        byPoint ? FbxLayerChannel::kByControlPoint : FbxLayerChannel::kByPolygonVertex;
    const int prepared = byPoint ? 0 : cornerCount;
    // A layer asked for that does not exist becomes one new layer, which
    // takes both channels: preparing each for the missing index would append
    // a layer per channel.
    int written = layer;
    if (Layer(layer) == nullptr) {
        written = AppendLayer();
        if (written < 0) return false;
    }
    PrepareTangents(prepared, written, uv->Name().Text(), mapping);
    PrepareBinormals(prepared, written, uv->Name().Text(), mapping);
    FbxChannelArray* tangentArray = nullptr;
    FbxChannelArray* binormalArray = nullptr;
    if (!TangentArray(&tangentArray, written) || !BinormalArray(&binormalArray, written)) {
        return false;
    }
    // The counts bound each write in Put, because the position comes from the records and not from
    // the arrays.
    const int tangentCount = tangentArray->Count();
    const int binormalCount = binormalArray->Count();
    FbxVec4* tangentValues = tangentArray->LockAsVec4(FbxChannelArray::kReadWrite);
    FbxVec4* binormalValues = binormalArray->LockAsVec4(FbxChannelArray::kReadWrite);
    for (int c = 0; c < points; ++c) {
        for (int q = listStart[c]; q < listStart[c + 1]; ++q) {
            FbxTangentCorner& record = records[lists[q]];
            // Already written as a member of an earlier record's group.
            if (!record.pending) continue;
            FbxVec4 tangent = record.tangent;
            FbxVec4 binormal = record.binormal;
            for (int r = q + 1; r < listStart[c + 1]; ++r) {
                FbxTangentCorner& later = records[lists[r]];
                if (!later.pending || later.group != record.group) continue;
                // Each triangle's tangent came out normalised, so all triangles weigh the same
                // here, whatever their size.
                tangent += later.tangent;
                binormal += later.binormal;
            }
            tangent = Finished(tangent);
            binormal = Finished(binormal);
            // Starts at q again so that the record itself is written too. Clearing the pending
            // mark is what keeps the group from being summed a second time.
            for (int r = q; r < listStart[c + 1]; ++r) {
                FbxTangentCorner& member = records[lists[r]];
                if (!member.pending || member.group != record.group) continue;
                member.pending = false;
                const int at = byPoint ? member.controlPoint : member.ordinal;
                Put(tangentValues, tangentCount, at, tangent);
                Put(binormalValues, binormalCount, at, binormal);
            }
        }
    }
    if (tangentValues != nullptr) tangentArray->ReleaseView(tangentValues, FbxValueKind::kVector4);
    if (binormalValues != nullptr) {
        binormalArray->ReleaseView(binormalValues, FbxValueKind::kVector4);
    }
    return true;
}

// Takes the first UV channel of that name, layer by layer and by texture kind within a layer, and
// puts the frames on the layer where it was found. A name that occurs twice therefore resolves to
// the lower layer.
bool FbxMesh::GenerateTangentsForUVName(const char* name, bool overwrite) {
    if (name == nullptr) return false;
    for (int i = 0; i < LayerCount(); ++i) {
        for (int kind = FbxLayerChannel::kFirstTextureKind;
             kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
            FbxUVChannel* channel = Layer(i)->UVChannelForTexture(kind);
            if (channel != nullptr && channel->Name().EqualsText(name)) {
                return GenerateTangents(channel, i, overwrite);
            }
        }
    }
    return false;
}

// Looks at the UVs of the diffuse texture alone; a layer without them gives false, even if it
// holds UVs for other textures.
bool FbxMesh::GenerateTangentsForLayer(int layer, bool overwrite) {
    const FbxGeometryLayer* held = Layer(layer);
    FbxUVChannel* channel =
        held != nullptr ? held->UVChannelForTexture(FbxLayerChannel::kDiffuseTexture) : nullptr;
    return channel != nullptr && GenerateTangents(channel, layer, overwrite);
}

bool FbxMesh::GenerateAllTangents(bool overwrite) {
    // A mesh without layers is a failure, whereas layers that hold no UV channel give true, as
    // there was nothing to do.
    if (LayerCount() == 0) return false;
    bool result = true;
    for (int i = 0; i < LayerCount(); ++i) {
        for (int kind = FbxLayerChannel::kFirstTextureKind;
             kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
            FbxUVChannel* channel = Layer(i)->UVChannelForTexture(kind);
            if (channel == nullptr) continue;
            result = GenerateTangents(channel, i, overwrite);
            if (!result) break;
        }
    }
    return result;
}

}  // namespace rezida
