// The polygon mesh: control points from the geometry base, faces as polygon
// records over one shared array of polygon-vertex indices, an optional edge
// array, eight subdivision display settings, and per-element data in the
// layers, whose by-polygon and by-polygon-vertex values follow the order in
// which polygons and their vertices were added.
#pragma once

#include <cstdint>

#include "foundation/dyn_array.h"
#include "foundation/ordered_map.h"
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

    // ---- Reading ----

    int PolygonCount() const noexcept { return polygons_.Count(); }
    int PolygonVertexCount() const noexcept { return polygonVertices_.Count(); }
    // -1 for a polygon outside the mesh.
    int PolygonSize(int polygon) const noexcept;
    // The control point of a corner; -1 for a polygon or position outside.
    int PolygonVertex(int polygon, int position) const noexcept;
    int PolygonFirstVertex(int polygon) const noexcept;
    int PolygonGroup(int polygon) const noexcept;
    // The polygon-vertex entries; null while there are none.
    std::int32_t* PolygonVertexIndices() noexcept;
    const std::int32_t* PolygonVertexIndices() const noexcept;
    // Every polygon has three corners (true without polygons).
    bool AllTriangles() const noexcept;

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

    // A mesh "TestMesh" of eight zero control points and the six
    // quadrilaterals of a box, for self-checks.
    static FbxMesh* MakeTestBox(FbxObjectManager* manager);

private:
    // Layer 0, appended when the mesh has none; null when it cannot be made.
    FbxGeometryLayer* FirstLayer();
    // The texture index of the newest polygon for one texture kind.
    void StoreTextureIndexOfKind(FbxGeometryLayer& layer, int index, int textureKind);
    void ReleaseTriangulationSource() noexcept;
    void DropEdgeLookup() noexcept;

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
