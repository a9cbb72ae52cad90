// The polygon mesh: control points from the geometry base, faces as polygon
// records over one shared array of polygon-vertex indices, an optional edge
// array, eight subdivision display settings, and per-element data in the
// layers, whose by-polygon and by-polygon-vertex values follow the order in
// which polygons and their vertices were added.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "geometry/geometry.h"

namespace rezida {

// Polygon p's corners are the polygon-vertex entries first .. first + size - 1.
struct FbxMeshPolygon {
    std::int32_t first;
    std::int32_t size;
    // The group given when the polygon was opened; -1 for none.
    std::int32_t group;
};

// What the geometry conversion keeps of the mesh it triangulated: copies of
// its polygon records and polygon-vertex indices (each may be null) and its
// control point count.
struct FbxMeshTriangulationSource {
    FbxDynArray<FbxMeshPolygon>* polygons = nullptr;
    FbxDynArray<std::int32_t>* polygonVertices = nullptr;
    std::int32_t controlPointCount = 0;
};

// A sum of corner normals and how many went into it.
struct FbxNormalSum {
    FbxVec4 sum;
    std::int32_t count;
};

// One polygon vertex while tangents are generated: its inputs, its frame and
// the group of polygon vertices of its control point it is merged with.
struct FbxTangentCorner {
    bool pending;
    std::int32_t group;
    std::int32_t polygon;
    std::int32_t ordinal;
    // The UV channel's resolved index for the corner; -1 for none.
    std::int32_t uvIndex;
    std::int32_t controlPoint;
    FbxVec4 normal;
    FbxVec4 tangent;
    FbxVec4 binormal;
};

// Every component of a and b within the tolerance.
bool FbxVec4NearlyEqual(const FbxVec4& a, const FbxVec4& b, double tolerance);

// For one control point: the end control point of every stored edge that
// opens there.
using FbxEdgeEndSet = FbxOrderedMap<std::int32_t, void>;

// One polygon vertex seen from its control point.
struct FbxMeshCornerUse {
    std::int32_t polygon;
    std::int32_t position;
};

// The lookup that makes edge queries fast; built and dropped within one
// operation, never copied.
struct FbxMeshEdgeLookup {
    // The uses of every control point, grouped by control point.
    FbxDynArray<FbxMeshCornerUse> uses;
    // Where each control point's group starts (one more entry than points).
    FbxDynArray<std::int32_t> useStart;
    FbxDynArray<std::int32_t> useCount;
    // One owned set per control point.
    FbxDynArray<FbxEdgeEndSet*> endSets;
    bool built = false;
};

class FbxMesh : public FbxGeometry {
public:
    FbxMesh(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}
    ~FbxMesh() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxMesh* Create(FbxObjectManager* manager, const char* name);
    static FbxMesh* CreateIn(FbxObject* container, const char* name);

    // The geometry's copy, then the polygons, polygon vertices, edges and
    // the subdivision settings; only from another mesh. The caches and the
    // triangulation source are not copied.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Gives up spare capacity of the mesh arrays and the control points.
    void CompactMemory() override;
    // An empty mesh: no polygons, settings 0.
    bool InitStorage(FbxObject* cloneSource) override;
    void TearDown(bool recursive) override;
    // Control points and layers go; polygons, polygon vertices and edges
    // stay.
    void ClearContent() override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kMesh; }

    // Releases everything the mesh holds: the triangulation source,
    // polygons, polygon vertices, edges, control points, layers and the
    // edge caches; the subdivision settings become 0.
    void ResetContent();

    // ---- Building ----

    // Opens a new polygon (the previous one ends). In layer 0, made when
    // missing: the material index, and with `useTexture` the diffuse
    // texture index, are stored for the polygon when their channel maps by
    // polygon through an index. On the first polygon a missing channel is
    // made (empty name, no mapping yet) for an index other than -1.
    void OpenPolygon(int material, int texture, int group, bool useTexture);
    // As OpenPolygon with group -1, with one texture index per texture kind
    // (entries 14 to 30 of the array are read).
    void OpenPolygonWithTextures(int material, const int textureIndexByKind[31]);
    // Adds a corner to the open polygon. A UV index other than -1 goes to
    // layer 0's diffuse UV channel (made when missing) when it maps by
    // polygon vertex through IndexToDirect.
    void AppendPolygonVertex(int controlPoint, int uvIndex = -1);
    // Polygons end when the next one opens; readers call this for form.
    void ClosePolygon() {}
    // Appends the polygons of `n` polygon-vertex entries as files keep them,
    // which `decode(std::int32_t* entries)` writes straight into the mesh's
    // polygon-vertex array, so that a large list is never held twice: a
    // negative entry is the one's complement of its polygon's last corner,
    // and entries after the last such one make a polygon left open. The mesh
    // becomes what OpenPolygon(-1, -1, -1, true) before each polygon and
    // AppendPolygonVertex for each corner make, each array grown once.
    // False, with nothing appended, for n below 1, when memory runs out or
    // when decode answers false.
    template <typename Decode>
    bool AppendPolygonEntries(int n, Decode&& decode) {
        std::int32_t* room = PolygonEntryRoom(n);
        return room != nullptr && FinishPolygonEntries(n, decode(room));
    }
    // Empties the polygon records and polygon vertices, so that the polygons
    // can be laid out anew over the same control points and layers; the
    // edges and the layers' values stay as they are.
    void ClearPolygons() noexcept;

    // ---- Reading ----

    int PolygonCount() const noexcept { return polygons_.Count(); }
    int PolygonVertexCount() const noexcept { return polygonVertices_.Count(); }
    // -1 for a polygon outside the mesh.
    int PolygonSize(int polygon) const noexcept;
    // The control point of a corner; -1 for a polygon or position outside.
    int PolygonVertex(int polygon, int position) const noexcept;
    int PolygonFirstVertex(int polygon) const noexcept;
    int PolygonGroup(int polygon) const noexcept;
    // False for a polygon outside the mesh.
    bool StorePolygonGroup(int polygon, int group) noexcept;
    // The polygon-vertex entries; null while there are none.
    std::int32_t* PolygonVertexIndices() noexcept;
    const std::int32_t* PolygonVertexIndices() const noexcept;
    // Every polygon has three corners (true without polygons).
    bool AllTriangles() const noexcept;

    // ---- Layer-0 channels that readers fill while polygons are added
    // (mesh_channels.cpp). Each preparation takes layer 0 and the channel,
    // making them when missing (unnamed), and leaves them in place even when
    // it stops early. A mapping choice is a FbxLayerChannel::MappingMode. ----

    // The material channel becomes IndexToDirect with an empty index array,
    // then: by control point with one index per control point (nothing more
    // without control points), by polygon with one per polygon, or for any
    // other choice all same with one index.
    void PrepareMaterialIndices(int mappingChoice);
    // The texture channel of a texture kind 14-30 shaped by
    // ShapeTextureIndices.
    void PrepareTextureIndices(int mappingChoice, int textureKind);
    // IndexToDirect with an empty index array, then by polygon with one
    // index per polygon, or for any other choice all same with one index.
    void ShapeTextureIndices(FbxTextureChannel* channel, int mappingChoice);
    // The UV channel of a texture kind is cleared, then mapped by control
    // point (Direct), by polygon vertex (IndexToDirect), all same (Direct) or
    // for another choice not mapped (Direct).
    void PrepareUVChannel(int mappingChoice, int textureKind);
    // The UV channel's direct array emptied, then `count` zero values.
    void PrepareUVValues(int count, int textureKind);

    // The arrays of layer 0's channels; false, with null in *out, when the
    // layer or the channel is missing (or, for index arrays, the channel is
    // Direct), or for a null out-pointer.
    bool LayerZeroUVArray(FbxChannelArray** out, int textureKind);
    int LayerZeroUVCount(int textureKind);
    bool LayerZeroMaterialIndices(FbxChannelArray** out);
    bool LayerZeroTextureIndices(FbxChannelArray** out, int textureKind);
    // Entries of the index array of layer 0's smoothing channel.
    int SmoothingIndexCount();
    // Layers holding a UV channel for some texture kind.
    int CountLayersWithTextureUVs() const;
    // The texture kinds, ascending, for which the layer holds a UV channel;
    // empty for a missing layer.
    FbxDynArray<int>& UVTextureKinds(int layer, FbxDynArray<int>& kinds) const;

    // ---- Corners read and written through layer 0's UV channels, and any
    // channel resolved at a corner. A corner outside the mesh, a mode that
    // does not fit or an index outside the arrays gives -1 or false. ----

    // The UV index stored for a corner in a by-polygon-vertex,
    // IndexToDirect UV channel of the texture kind.
    int PolygonVertexUVIndex(int polygon, int position, int textureKind);
    // Stores it, growing the index array to one entry per polygon vertex.
    bool StorePolygonVertexUVIndex(int polygon, int position, int uvIndex, int textureKind);
    void AppendUV(const FbxVec2& uv, int textureKind);

    // The position in the channel's direct array of the corner's value,
    // through the mapping (by control point, polygon vertex or polygon) and,
    // unless Direct, the index array. The position may be -1: an index entry
    // of -1 marks a corner without value.
    bool ChannelValueIndex(FbxLayerChannel& channel, int polygon, int position, int& index) const;
    // The corner's normal from the first normal channel of the layers.
    bool PolygonVertexNormal(int polygon, int position, FbxVec4& normal);
    // Every corner's normal in polygon-vertex order; empty and false at the
    // first corner without one.
    bool AllPolygonVertexNormals(FbxDynArray<FbxVec4>& normals);
    // The corner's UV from the UV channel of that name. True with `unmapped`
    // set and the UV untouched for a corner marked without value.
    bool PolygonVertexUV(int polygon, int position, const char* uvSetName, FbxVec2& uv,
                         bool& unmapped);
    // Every corner's UV in polygon-vertex order, (0, 0) for a corner marked
    // without value, whose ordinal then joins `unmapped` when given; empty
    // and false at the first corner that does not resolve.
    bool AllPolygonVertexUVs(const char* uvSetName, FbxDynArray<FbxVec2>& uvs,
                             FbxDynArray<std::int32_t>* unmapped = nullptr);

    // ---- Creases and holes: the channel of the first layer holding one,
    // used only in its own modes (edge crease by edge, vertex crease by
    // control point, hole by polygon, all Direct). Getters give 0 / false
    // and setters false otherwise, or for an index outside both the mesh and
    // the channel's values. The whole-array setters overwrite every value
    // of the channel and refuse a source holding fewer. ----

    bool EdgeCreaseArray(FbxChannelArray** out);
    double EdgeCrease(int edge);
    bool StoreEdgeCrease(int edge, double weight);
    bool StoreEdgeCrease(const FbxDynArray<double>& weights);
    bool VertexCreaseArray(FbxChannelArray** out);
    double VertexCrease(int controlPoint);
    bool StoreVertexCrease(int controlPoint, double weight);
    bool StoreVertexCrease(const FbxDynArray<double>& weights);
    bool HoleArray(FbxChannelArray** out);
    bool IsHole(int polygon);
    bool StoreHole(int polygon, bool hole);
    bool StoreHole(const FbxDynArray<bool>& holes);

    // ---- Edges (mesh_edges.cpp). Edge e opens at a polygon vertex v: it
    // joins the control point of v to that of the next vertex of the same
    // polygon (the first after the last). Canonical order: polygons in
    // order, corners in order, a side opening a new edge when no edge before
    // joins its two control points either way. Edge entries, like
    // polygon-vertex entries, may come from a file: every one is checked
    // against what it indexes before use. ----

    int EdgeCount() const noexcept { return edges_.Count(); }
    // Exact resize; new entries 0. False, with the edges as they were, when
    // the array cannot take the size.
    [[nodiscard]] bool ResizeEdges(int n);
    // The polygon vertex at which the edge opens; -1 outside the edges.
    int EdgeVertex(int edge) const noexcept;
    // Makes the edge open at a polygon vertex; false for an edge or a
    // polygon vertex outside the mesh.
    bool StoreEdgeVertex(int edge, int polygonVertex);
    // Replaces the edges by `n` entries that `decode(std::int32_t* entries)`
    // writes straight into the edge array, so that a large list is never
    // held twice; an entry naming no polygon vertex becomes 0, as
    // StoreEdgeVertex over new edges leaves it. False, without edges, for n
    // below 1, when memory runs out or when decode answers false.
    template <typename Decode>
    bool ReplaceEdgeEntries(int n, Decode&& decode) {
        std::int32_t* room = EdgeEntryRoom(n);
        return room != nullptr && FinishEdgeEntries(decode(room));
    }
    // The control points the edge joins; both -1 for an edge outside the
    // edges or one that opens outside the polygon vertices.
    void EdgeEnds(int edge, int& start, int& end) const;
    // The polygon whose corners hold the edge's opening vertex; -1 for none.
    int EdgePolygon(int edge) const;
    // The first of the first `limit` edges (all for -1) that joins a and b;
    // `reversed` tells that it runs from b to a. -1 for a control point
    // outside the mesh, a limit beyond the edges, or no such edge.
    int EdgeBetween(int a, int b, bool& reversed, int limit = -1) const;
    // The edge of the side that starts at the corner; -1 for none.
    int EdgeAtPolygonVertex(int polygon, int position) const;
    // Makes the edge open at a side joining a and b: the edge, -2 when
    // `checkExisting` finds an edge joining them already, -1 for an
    // argument outside the mesh or when no side joins them.
    int StoreEdge(int edge, int a, int b, bool checkExisting, int limit);
    // A new edge at the first side joining a and b; its index, or -1.
    int AppendEdgeBetween(int a, int b, bool checkExisting);
    // A new edge for the side that starts at the corner; -1 for a corner
    // outside the mesh or a side that has its edge.
    int AppendEdgeAtPolygonVertex(int polygon, int position);
    // Moves the edge to open at the corner, when no edge joins that side's
    // control points.
    bool ReopenEdgeAt(int edge, int polygon, int position);
    // Removes the listed edges (ascending, each an edge of the mesh) and
    // their values in layer 0's by-edge channels; the count removed, -1 for
    // a list that is not ascending or names an edge outside the mesh, or
    // without layer 0.
    int RemoveEdges(const FbxDynArray<int>& edges);
    // Replaces the edges by the canonical ones. False, with no edges, when
    // the walk cannot allocate.
    [[nodiscard]] bool BuildEdges();

    // The canonical walk: the callback hears of every side that opens an
    // edge, in order, with the counter. False when the walk or a callback
    // could not allocate: the edges it gave are then not the canonical ones.
    using EdgeWalkCallback = bool (*)(FbxDynArray<std::int32_t>& array, int polygonVertex,
                                      int& counter);
    [[nodiscard]] bool WalkEdges(FbxDynArray<std::int32_t>& array, int& counter,
                                 EdgeWalkCallback callback) const;
    // Appends the polygon vertex; the counter becomes the array's count.
    static bool AppendEdgeOpening(FbxDynArray<std::int32_t>& array, int polygonVertex,
                                  int& counter);
    // Stores the counter at the polygon vertex when the array reaches it;
    // the counter goes up in every case.
    static bool NumberEdgeOpening(FbxDynArray<std::int32_t>& array, int polygonVertex,
                                  int& counter);

    // The caches that make edge queries fast. They describe the polygons as
    // they were when built: callers build, use and drop them within one
    // operation.
    void BuildEdgeLookup();
    bool HasEdgeLookup() const noexcept { return edgeLookup_.built; }
    void DropEdgeLookup() noexcept;
    // Also releases the polygon-vertex edge table.
    void DropEdgeLookupAndTable() noexcept;
    // Builds the lookup and numbers, at each polygon vertex that opens an
    // edge in the canonical walk, that edge.
    void BuildPolygonVertexEdgeTable();
    void BuildWrapTable();
    void DropWrapTable() noexcept;

    // Edges and polygons in compressed rows: row r's items are
    // items[offsets[r]] .. items[offsets[r + 1] - 1].
    struct Adjacency {
        FbxDynArray<std::int32_t> items;
        FbxDynArray<std::int32_t> offsets;
    };
    // For every edge the polygons that hold one of its sides, and for every
    // polygon its edges; an edge repeating the pair of an earlier one has no
    // polygons. False when memory runs out (both then empty).
    bool EdgePolygonAdjacency(Adjacency& edgeToPolygons, Adjacency& polygonToEdges);

    // ---- Normals (mesh_normals.cpp). A corner normal is the cross product
    // of the corner's two sides, (next - cur) x (prev - cur) for
    // counter-clockwise polygons and the reverse for clockwise ones; its
    // length is twice the corner's triangle area, so sums of corner normals
    // weigh corners by area. A polygon with a corner outside the polygon
    // vertices or the control points contributes nothing. ----

    // Layer 0's normals from the polygons: one per control point, or one per
    // polygon vertex honouring the smoothing channels of the layers (by
    // polygon, or by edge in the canonical edge numbering). Per polygon
    // vertex the channel maps by control point only when every control point
    // has exactly one polygon vertex, the values then stored at their
    // control points. With normals present and no overwrite nothing changes.
    // False without layer 0 or when memory runs out.
    bool GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise);
    // Layer 0's normals by control point: the normalised mean of the corner
    // normals of each point's polygon vertices, (0, 0, 0, 1) for a point no
    // polygon uses.
    bool ControlPointNormals(bool clockwise);
    // Per control point, the sum and count of the corner normals of its
    // polygon vertices; false when memory runs out.
    bool CornerNormalSums(FbxDynArray<FbxNormalSum>& sums, bool clockwise) const;
    // Per polygon vertex, its normalised corner normal with count 1 ((0, 0,
    // 0, 1) for a corner of a polygon that contributes nothing).
    bool CornerNormals(FbxDynArray<FbxNormalSum>& corners, bool clockwise) const;
    // Whether layer 0's stored normals agree with counter-clockwise polygons:
    // true as soon as one control point's stored normal lies within 0.01 of
    // the one its corners give.
    bool NormalsFaceForward();

    // ---- Tangents and binormals (mesh_tangents.cpp), one frame per
    // polygon vertex, merged over the polygon vertices of a control point
    // that share its normal, UV index and handedness. ----

    // Writes the tangent and binormal channels of the layer for the UV
    // channel (a tangent's w gives the handedness). False without the UV
    // channel, without a normal channel in layer 0, or when memory runs out;
    // true without change when the layer has tangents and no overwrite is
    // asked for. Channels map by control point only when every control point
    // has exactly one polygon vertex, values then stored at their points.
    bool GenerateTangents(FbxUVChannel* uv, int layer, bool overwrite);
    // The first UV channel of that name, layer by layer and kind 14 to 30.
    bool GenerateTangentsForUVName(const char* name, bool overwrite);
    // The layer's diffuse UV channel.
    bool GenerateTangentsForLayer(int layer, bool overwrite);
    // Every UV channel of every layer; a failure skips the rest of its layer.
    // The last call's result; true with layers but no UV channel, false
    // without layers.
    bool GenerateAllTangents(bool overwrite);
    // The frame of each corner of one triangle.
    static void TriangleTangentFrame(FbxVec4 tangents[3], FbxVec4 binormals[3],
                                     const FbxVec4 positions[3], const FbxVec4 normals[3],
                                     const FbxVec2 uvs[3]);

    // ---- Editing (mesh_editing.cpp) ----

    // Removes the polygon, its polygon vertices and its values in the
    // layers' channels; its edges move to another polygon's side joining
    // the same points, or go. Direct material channels become indexed first.
    // The polygon, or -1 for one outside the mesh (nothing changes).
    int RemovePolygon(int polygon);
    // A polygon is bad when two of its vertices use one control point. Bad
    // polygons are appended to the list (only the answer with stopAtFirst);
    // whether there are any.
    bool FindBadPolygons(FbxDynArray<int>& polygons, bool stopAtFirst) const;
    bool HasBadPolygons() const;
    // Removes every bad polygon; how many there were.
    int RemoveBadPolygons();
    // map[i] names the first control point within 0.0001 of point i (i
    // itself when none); whether any two points are that close.
    bool FindCoincidentControlPoints(FbxDynArray<int>& map) const;
    // Merges every control point into the one the map names and removes it;
    // polygon vertices, edges, skin weights, by-control-point channel values
    // and target shapes follow. Layer 0's normals then map by polygon
    // vertex. A map that does not fit the control points changes nothing.
    void MergeControlPoints(const FbxDynArray<int>& map);
    // Gives every polygon vertex after the first use of a control point a
    // control point of its own (a copy of the position), so that layer 0's
    // normals and the UV channel of the texture kind map by control point;
    // skin weights, edges and target shapes follow. False without layer 0
    // or control points, or when memory runs out.
    bool SplitControlPoints(int textureKind);

    // The four self-checks over the box of MakeTestBox (0: edge look-ups, 1:
    // a split and edge look-ups, 2: a split, a search of coincident points
    // and their merge, 3: an edge smoothing channel); false when the box,
    // or the smoothing channel's values, cannot be made.
    static bool ExerciseTestBox(FbxObjectManager* manager, int routine);

    // ---- Subdivision display settings ----

    void StoreSmoothness(std::int32_t value) noexcept { smoothness_ = value; }
    std::int32_t Smoothness() const noexcept { return smoothness_; }
    // Negative levels are stored as 0.
    void StorePreviewLevels(std::int32_t value) noexcept { previewLevels_ = value < 0 ? 0 : value; }
    std::int32_t PreviewLevels() const noexcept { return previewLevels_; }
    void StoreRenderLevels(std::int32_t value) noexcept { renderLevels_ = value < 0 ? 0 : value; }
    std::int32_t RenderLevels() const noexcept { return renderLevels_; }
    void StoreShowSubdivisions(bool value) noexcept { showSubdivisions_ = value; }
    bool ShowSubdivisions() const noexcept { return showSubdivisions_; }
    void StoreBoundaryRule(std::int32_t value) noexcept { boundaryRule_ = value; }
    std::int32_t BoundaryRule() const noexcept { return boundaryRule_; }
    void StoreKeepBorders(bool value) noexcept { keepBorders_ = value; }
    bool KeepBorders() const noexcept { return keepBorders_; }
    void StoreKeepHardEdges(bool value) noexcept { keepHardEdges_ = value; }
    bool KeepHardEdges() const noexcept { return keepHardEdges_; }
    void StoreEdgeHardnessSpread(bool value) noexcept { edgeHardnessSpread_ = value; }
    bool EdgeHardnessSpread() const noexcept { return edgeHardnessSpread_; }

    // The geometry conversion's record of the mesh this one came from.
    FbxMeshTriangulationSource& TriangulationSource() noexcept { return triangulationSource_; }
    void ReleaseTriangulationSource() noexcept;

    // A mesh "TestMesh" of eight zero control points and the six
    // quadrilaterals of a box, for self-checks.
    static FbxMesh* MakeTestBox(FbxObjectManager* manager);

private:
    // Layer 0, appended when the mesh has none; null when it cannot be made.
    FbxGeometryLayer* FirstLayer();
    // n more polygon-vertex entries for AppendPolygonEntries to decode into;
    // null for n below 1 or when memory runs out.
    std::int32_t* PolygonEntryRoom(int n);
    // The n newest entries become polygons when they were decoded; otherwise
    // they go. Whether polygons were appended.
    bool FinishPolygonEntries(int n, bool decoded);
    // n edges for ReplaceEdgeEntries to decode into, the old ones gone;
    // null for n below 1 or when memory runs out.
    std::int32_t* EdgeEntryRoom(int n);
    // The decoded edges checked against the polygon vertices, or none.
    bool FinishEdgeEntries(bool decoded);
    // Layer 0's UV channel of the texture kind, made and installed when
    // missing; null for another kind or when it cannot be made.
    FbxUVChannel* LayerZeroUVChannel(int textureKind);
    // The polygon-vertex index of a corner: -1 unless the polygon and
    // position exist and the corner lies in the polygon-vertex array.
    int CornerIndex(int polygon, int position) const noexcept;
    // The crease or hole channel of the first layer holding the kind, when
    // it maps by `mapping` directly.
    FbxLayerChannel* DirectChannelMappedBy(int kind, std::int32_t mapping);
    // The texture index of the newest polygon for one texture kind.
    void StoreTextureIndexOfKind(FbxGeometryLayer& layer, int index, int textureKind);
    // The control point of a polygon vertex; false outside the polygon
    // vertices.
    bool ControlPointAtCorner(int polygonVertex, int& controlPoint) const noexcept;
    bool IsControlPoint(int index) const { return index >= 0 && index < ControlPointCount(); }
    // The side that starts at the corner: its polygon vertex and the control
    // points it joins; false when the corner or the next one lies outside.
    bool SideAt(int polygon, int position, int& corner, int& a, int& b) const;
    // The end of the side that opens at the polygon vertex: the control
    // point of the next vertex of its polygon; false when there is none.
    bool SideEnd(int polygonVertex, int& end) const;
    // Calls visit(polygon, corner, previous corner, next corner) for every
    // use of the control point in the lookup, in polygon order, until it
    // answers true.
    template <typename Visit>
    bool ForEachUse(int controlPoint, Visit&& visit) const;
    // Every corner of the polygon lies in the polygon vertices and names a
    // control point.
    bool PolygonIsUsable(int polygon) const;
    // The corner normal at a position of a usable polygon.
    FbxVec4 CornerNormal(int polygon, int position, bool clockwise) const;
    // Replaces each smoothed corner's normal by its control point's mean.
    bool SmoothCornerNormals(FbxDynArray<FbxNormalSum>& corners, bool clockwise);
    // Every control point has exactly one polygon vertex.
    bool EachControlPointUsedOnce() const;
    // The value of a channel at a corner through its modes; the zero value
    // when it does not resolve.
    FbxVec4 CornerVec4(FbxLayerChannel* channel, int polygon, int position) const;
    FbxVec2 CornerVec2(FbxLayerChannel* channel, int polygon, int position) const;
    // Removes the listed edges (ascending) and their values in every layer.
    void RemoveEdgesEverywhere(const FbxDynArray<int>& edges);
    // Destroys a channel and empties every slot of every layer holding it.
    void DestroyChannelOfKind(FbxLayerChannel* channel, int kind);
    // Drops every cache that describes the polygons.
    void DropPolygonCaches() noexcept;
    // The channel's values of a polygon about to go (by polygon or by
    // polygon vertex, as the kind allows).
    static void RemovePolygonValues(FbxLayerChannel* channel, int kind, int polygon, int first,
                                    int size);
    // The entry of a by-edge channel's array goes (bool, integer, float and
    // double data arrays alike for user data).
    static void RemoveEdgeValues(FbxLayerChannel* channel, const FbxDynArray<int>& edges);
    static void RemoveChannelEntry(FbxChannelArray* array, int index);
    // Whether the lookup's end set of `start` holds `end`, and a new entry
    // there.
    bool HasEdgeEnd(int start, int end) const;
    void NoteEdgeEnd(int start, int end);

    FbxDynArray<FbxMeshPolygon> polygons_;
    FbxDynArray<std::int32_t> polygonVertices_;
    // Per edge, the polygon-vertex index at which it opens.
    FbxDynArray<std::int32_t> edges_;
    FbxMeshTriangulationSource triangulationSource_;
    std::int32_t smoothness_ = 0;
    std::int32_t previewLevels_ = 0;
    std::int32_t renderLevels_ = 0;
    bool showSubdivisions_ = false;
    std::int32_t boundaryRule_ = 0;
    bool keepBorders_ = false;
    bool keepHardEdges_ = false;
    bool edgeHardnessSpread_ = false;
    FbxMeshEdgeLookup edgeLookup_;
    FbxDynArray<std::int32_t> polygonVertexEdges_;
    // Per polygon vertex: -1, or at a polygon's last vertex the control
    // point of its first.
    FbxDynArray<std::int32_t> wrapTable_;
    bool wrapTableValid_ = false;
};

// The object when it is a mesh (of FbxMesh or a class derived from it);
// null otherwise and for null.
FbxMesh* FbxCastToMesh(FbxObject* object);

}  // namespace rezida
