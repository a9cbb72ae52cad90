// The geometry conversion: the utility that replaces the polygon meshes of a
// scene by all-triangle meshes, carrying every layer channel over to the new
// polygon layout, and that turns per-edge smoothing into per-polygon
// smoothing groups before a mesh loses its edges.
#pragma once

#include <cstdint>

#include "conversion/element_array.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "geometry/mesh/mesh.h"

namespace rezida {

class FbxAffine4;
class FbxBlendShapeChannel;
class FbxCluster;
class FbxGeometry;
class FbxGeometryBase;
class FbxMesh;
class FbxNode;
class FbxNurbs;
class FbxNurbsSurface;
class FbxPatch;
class FbxShape;
class FbxSurfaceEvaluator;
class FbxWeightedMappingTable;
class FbxNodeAttribute;
class FbxObject;
class FbxObjectManager;
class FbxScene;
class FbxUserDataChannel;

// The triangles the mesh triangulation cuts a mesh into, planned without
// building the triangulated mesh: per corner of the triangles, in the order
// the triangulated mesh lists them, the control point and the source polygon
// vertex whose per-polygon-vertex values the corner takes there (-1 where
// the triangulated mesh gives it zero values).
struct FbxTrianglePlan {
    FbxDynArray<std::int32_t> corners;
    FbxDynArray<std::int32_t> sources;
};

// A mesh of the scene that a deferring triangulation made or left for later:
// `deferred` when it is the source mesh, still as it was read, whose triangles
// are to be planned.
struct FbxSceneTriangulationMesh {
    FbxMesh* mesh;
    bool deferred;
};

class FbxGeometryConversion {
public:
    // Every object the conversion makes is made in this manager.
    explicit FbxGeometryConversion(FbxObjectManager* manager) noexcept : manager_(manager) {}
    ~FbxGeometryConversion() = default;
    FbxGeometryConversion(const FbxGeometryConversion&) = delete;
    FbxGeometryConversion& operator=(const FbxGeometryConversion&) = delete;

    // ---- Scenes and attributes ----

    // Converts every node attribute connected to the scene (the list is
    // taken before the first conversion). True when each attribute was
    // handled, also for a scene without attributes; false for a null scene
    // or when a conversion gave nothing. With `replace` the nodes use the
    // new geometry alone and the old one is destroyed; without it the new
    // geometry joins the old one on each node as the default attribute.
    bool TriangulateScene(FbxScene* scene, bool replace, bool legacy);
    // As TriangulateScene with `replace` and without `legacy`, except that a
    // polygon mesh that is not all triangles is not converted: it stays in
    // the scene, on its nodes and with its blend shapes, for its triangles
    // to be planned (PlanTriangles) by a caller that reads them once. `made`
    // receives, in the order the replacing pass appends new meshes to the
    // scene, each mesh a conversion made and each mesh left for planning.
    bool TriangulateSceneDeferred(FbxScene* scene,
                                  FbxDynArray<FbxSceneTriangulationMesh>& made);
    // The new triangle geometry, the attribute itself when it needs no
    // conversion, or null for a null attribute or a failed conversion.
    FbxNodeAttribute* TriangulateAttribute(FbxNodeAttribute* attribute, bool replace, bool legacy);
    // Carries the blend-shape channel animation and deform percentages of the
    // old geometry over to the new one, for every layer of every animation
    // stack of the scene.
    void TransferGeometryLinks(FbxScene* scene, FbxGeometry* oldGeometry, FbxGeometry* newGeometry);
    // Gives the new blend-shape channel, on every layer of the scene where
    // the old channel's weight has a curve node, a curve node of its own
    // with the old one's values, driven by the old one's keyed curves
    // (shared, not copied).
    static void MirrorWeightCurveNodes(FbxScene* scene, FbxObject* oldChannel,
                                       FbxObject* newChannel);
    // Removes every blend shape of the geometry with its channels and the
    // curve nodes animating them; with `destroyCurves` the curves left
    // without a user go too. Target shapes are left alone.
    static void RemoveBlendShapes(FbxGeometry* geometry, bool destroyCurves);

    // ---- Meshes ----

    // A new mesh, connected to nothing, with the source's control points,
    // layers and deformers and every polygon cut into triangles; the source
    // is left as it was. Null only when the mesh cannot be made.
    FbxMesh* TriangulateMesh(FbxMesh& source);
    // The older cut: no projection, every polygon of four or more corners
    // cut by the strip, and the source's edges renumbered onto the triangles
    // (with the strip's inner diagonals appended) instead of rebuilt.
    // Polygons of fewer than three corners give nothing.
    FbxMesh* TriangulateMeshLegacy(FbxMesh& source);
    // The triangles TriangulateMesh would give the mesh, each corner with
    // the polygon vertex its values would come from; the mesh is left as it
    // was. False when memory runs out. `plainSearches` makes every polygon
    // go the polygon triangulator's plain way (FbxPolygonTriangulator::
    // UsePlainSearches), for a caller that compares the two.
    [[nodiscard]] static bool PlanTriangles(FbxMesh& source, FbxTrianglePlan& plan,
                                            bool plainSearches = false);
    // The 3(n - 2) local indices with which the triangulation cuts an n-gon
    // it cannot triangulate otherwise: (0, 1, 2), then triangles that close
    // in from both ends. Nothing for n below 3; false when memory runs out.
    [[nodiscard]] static bool StripTriangleIndices(FbxElementArray& out, int n);

    // Turns the ordinal-th smoothing channel that gives hard and smooth edges
    // (by edge, direct) into one 32-bit smoothing group mask per polygon. False,
    // with the channel untouched, when there is no such channel or when the
    // 32 groups do not suffice.
    bool EdgeSmoothingToGroups(FbxMesh& mesh, int ordinal);

    // ---- Surfaces to meshes (surface_conversion.cpp) ----

    // A new all-triangle mesh, connected to nothing, tessellated from the
    // surface at its steps, with its layers, pivot, and a skin and blend
    // shapes rebuilt for the new vertices. Null for a null surface and for
    // one that cannot be tessellated: a step below 1, fewer points than
    // its counts or than a span combines, an order outside 1 to 4, no knot
    // span of some length, or a grid too large to count.
    FbxMesh* PatchToMesh(FbxPatch* patch);
    FbxMesh* NurbsToMesh(FbxNurbs* nurbs);
    // A new NURBS named as the surface: U and V exchanged (with the skin's
    // cluster indices, the target shapes and the 2D curves on the surface)
    // unless the surface flips its normals. Null for a null surface.
    FbxNurbs* NurbsSurfaceToNurbs(FbxNurbsSurface* surface);
    // Replaces the node's NURBS surface by a NURBS (every node using the
    // surface gets it, and the surface goes); false when the node's geometry
    // is not a NURBS surface.
    static bool ConvertNodeNurbsSurfaceToNurbs(FbxObjectManager& manager, FbxNode& node);

    static void ResetControlPointW(FbxGeometryBase& geometry);
    static void ResetNormalW(FbxGeometryBase& geometry);
    // Two triangles per grid cell (the wrapping cells too) with one UV per
    // corner in layer 0's diffuse UV channel; `reverse` turns the triangles.
    static void BuildGridTriangles(FbxMesh& mesh, FbxSurfaceEvaluator& evaluator, int nu, int nv,
                                   bool reverse);
    // Tessellates every target shape of the source into a duplicate on the
    // mesh's blend shape of the same place (made when missing). Targets with
    // fewer points than the grid are skipped.
    void EvaluateBlendShapes(FbxGeometry& source, FbxMesh& mesh, FbxSurfaceEvaluator& evaluator,
                             int uCount, int vCount);
    // The destination's skins go; the source's first skin comes over with
    // clusters whose weights pass through the table.
    void TransferSkin(FbxGeometry& source, FbxGeometry& destination,
                      FbxWeightedMappingTable& table);
    // The point (u, v) of a nu x nv grid moves to (v, u).
    static void TransposeShapePoints(FbxShape& shape, int nu, int nv);
    static void CopySurfaceToNurbs(FbxNurbs& nurbs, const FbxNurbsSurface& surface);
    // Attaches the new attribute to every node that uses the node's old one
    // (to this node alone when only it does) and disposes the old one.
    static void ReplaceAttribute(FbxNode& node, FbxNodeAttribute* attribute);

    // ---- Conversions between surface kinds (surface_kinds.cpp) ----

    // Cubic Bezier (3s + 1 points a direction), B-spline and linear patches
    // as NURBS with the same points; null for other types, for fewer points
    // than the order, or for another Bezier count.
    FbxNurbs* PatchToNurbs(FbxPatch* patch);
    FbxNurbsSurface* PatchToNurbsSurface(FbxPatch* patch);
    // The same, with FixShapeW on the result.
    FbxNurbs* ConvertPatchToNurbs(FbxPatch* patch);
    FbxNurbsSurface* ConvertPatchToNurbsSurface(FbxPatch* patch);
    // A new surface named as the NURBS with U and V exchanged (skin indices
    // and target shapes following).
    FbxNurbsSurface* NurbsToNurbsSurface(FbxNurbs* nurbs);
    // Copies for writers: U and V exchanged and/or skin indices remapped.
    FbxNurbs* FlipNurbs(FbxNurbs* nurbs, bool exchange, bool remap);
    FbxNurbsSurface* FlipNurbsSurface(FbxNurbsSurface* surface, bool exchange, bool remap);
    static void CopyNurbsToSurface(FbxNurbsSurface& surface, const FbxNurbs& nurbs);
    // Target-shape points and normals whose w is not above 0 get w = 1.
    static void FixShapeW(FbxGeometry& geometry);

    // Node-level conversions: the node's geometry must be of the source
    // kind; every node using it takes the result and the old one goes.
    bool ConvertNodePatchToNurbs(FbxNode* node);
    bool ConvertNodePatchToNurbsSurface(FbxNode* node);
    bool ConvertNodeNurbsToNurbsSurface(FbxNode* node);
    bool ReplaceNodeGeometry(FbxNode* node, FbxGeometry* geometry);

    // A mesh of the node's NURBS or patch at its steps times the multiplier,
    // added to the node next to it and linked to it by a weighted map
    // through which the skin and blend shapes come over.
    bool TessellateNodeGeometry(FbxNode* node, int multiplier);
    FbxMesh* NewMeshLike(FbxGeometry& geometry);
    bool AttachWithWeightedMap(FbxNode* node, FbxGeometry* oldGeometry, FbxGeometry* newGeometry,
                               const FbxWeightedMappingTable* table, bool transfer);
    bool TransferThroughWeightedMap(FbxNode* node, FbxGeometry* oldGeometry,
                                    FbxGeometry* newGeometry);

    // Every target shape of the source, as a weighted sum through the table
    // of its points, onto the destination's blend shape of the same place.
    void TransferBlendShapes(FbxGeometry& source, FbxGeometry& destination,
                             const FbxWeightedMappingTable& table);

    // ---- Split by material ----

    // Splits every mesh of the scene (gathered before the first split); true
    // when each split succeeded.
    bool SplitSceneByMaterial(FbxScene* scene, bool replace);
    // Makes one mesh per material the polygons use, named after the node
    // and the material's position, with only the control points it uses
    // (renumbered in order of first use) and the layer values, skin weights
    // and shape points that go with them. Polygons without a valid material
    // go to one more mesh. True also when there is nothing to split; false
    // for a mesh no node uses or with materials in several layers. With
    // `replace` the nodes keep the new meshes alone.
    bool SplitByMaterial(FbxMesh* mesh, bool replace);
    // Appends to the destination's layer 0 normals the source normal the
    // polygon vertex names, by the layer copying rule; false only for a
    // missing geometry.
    static bool CopyNormal(FbxGeometryBase* destination, FbxGeometryBase* source, int polygon,
                           int controlPoint, int polygonVertex, bool shared, bool byPolygon);
    // Gives the destination empty normal, material, colour, user data and UV
    // channels laid out like the source's, layer by layer; the material
    // channel names one material for the whole mesh.
    static bool CopyLayerLayout(FbxMesh* destination, FbxMesh* source);
    // Appends the values of one source polygon vertex (or, with
    // `byPolygon`, of the polygon) to the destination's channels of the same
    // mapping; per-control-point values only when `controlPointDone` is
    // clear.
    static bool CopyPolygonVertexLayers(FbxMesh* destination, FbxMesh* source, int polygon,
                                        int vertex, int polygonVertex, bool controlPointDone,
                                        bool byPolygon);
    // Appends element `element` of the source's data array `array` to the
    // destination's; the element's position there, or -1 when either array
    // is missing or the member is not a bool, int, float or double.
    static int CopyUserDataValue(FbxUserDataChannel* source, FbxUserDataChannel* destination,
                                 int array, int element);

    // ---- Merging meshes ----

    // A new node (named as given, made in the container) holding one new
    // mesh with the meshes of the nodes in world space: points under each
    // node's global and geometric transform, polygons and edges with their
    // control points shifted, the channels all meshes share concatenated,
    // the nodes' materials gathered and the skins made one. Null, with the
    // container as it was, for an empty list or a null node or one without
    // a mesh.
    FbxNode* MergeMeshes(FbxNode* const* nodes, int count, const char* name, FbxObject* container);
    // The node's global transform at the infinite time times its geometric
    // transform.
    static void WorldTransformOf(FbxAffine4& out, FbxNode& node);

    // ---- Smoothing conversions and per-polygon-vertex points ----

    // Turns the ordinal-th smoothing channel of per-polygon group masks
    // (direct) into per-edge flags: an edge is smooth when the polygons
    // using it share a group, or when none does. False, with nothing
    // changed, for another channel.
    bool PolygonSmoothingToEdges(FbxMesh& mesh, int ordinal);
    // A new per-edge smoothing channel (replacing the first one there is)
    // from the normals: by control point every edge is smooth; by polygon
    // vertex an edge is smooth when its two polygon sides carry the same
    // normals at both ends.
    bool NormalsToEdgeSmoothing(FbxMesh& mesh);
    // Gives the polygon the group bit unless a polygon across one of its
    // hard edges (value 0 in the per-edge smoothing array) has it; true when
    // the polygon has the bit afterwards. Smooth edges impose nothing.
    static bool TryAssignSmoothingBit(std::uint32_t bit, FbxDynArray<std::int32_t>& masks,
                                      int polygon, const FbxMesh::Adjacency& edgeToPolygons,
                                      const FbxMesh::Adjacency& polygonToEdges,
                                      FbxChannelArray& smoothing);
    // Gives every polygon vertex its own control point, with the target
    // shapes, normals and skin weights following. False, with nothing
    // changed, when the normals or a target shape do not fit the mesh or a
    // polygon vertex names no control point.
    bool SplitPointsPerPolygonVertex(FbxMesh& mesh);
    // Point i becomes the old point at indices[i] (zero outside them).
    static bool GatherPoints(FbxGeometryBase& geometry, const FbxDynArray<std::int32_t>& indices);

    // ---- Re-centring ----

    // Puts every top-level node under a new node "Re-center Root Node" that
    // moves the centre of the shown meshes' world box to the origin, when
    // that centre lies at least `threshold` from it. True when the scene was
    // re-centred; false, with nothing changed, otherwise.
    bool RecenterScene(FbxScene* scene, double threshold);
    // ---- Deformer retargeting (retargeting.cpp) ----

    // Writes every control point of the destination mesh as a weighted sum
    // of the source's (through UVs for surfaces, a NURBS going through a
    // surface with U and V exchanged; by casting normals onto triangles for
    // meshes), then moves the skin and blend shapes over through the table.
    // False for null arguments, a destination that is not a mesh, another
    // source kind or a failed mapping.
    bool RetargetDeformers(FbxGeometry* source, FbxGeometry* destination,
                           FbxWeightedMappingTable* table, bool rescale);
    // True when the table has one entry per mesh control point. `rescale`
    // maps the unit square onto the surface's parameter range; `exchange`
    // reads the UVs as (v, u).
    bool MapSurfaceToMeshByUV(FbxNurbsSurface* surface, FbxMesh* mesh,
                              FbxWeightedMappingTable* table, bool rescale, bool exchange);
    bool MapPatchToMeshByUV(FbxPatch* patch, FbxMesh* mesh, FbxWeightedMappingTable* table,
                            bool rescale);
    // The source must be all triangles; points whose ray hits nothing take
    // their neighbours' links.
    static bool MapMeshToMeshByProjection(FbxMesh* source, FbxMesh* destination,
                                          FbxWeightedMappingTable* table);
    // 1 when the ray (hits behind the origin too) meets the triangle; u runs
    // along P1 - P0 and v along P2 - P0.
    static int IntersectRayTriangle(const FbxVec4& origin, const FbxVec4& direction,
                                    const FbxVec4& p0, const FbxVec4& p1, const FbxVec4& p2,
                                    double& t, double& u, double& v);
    // The hit's weights for P0, P1 and P2.
    static bool RayTriangleWeights(const FbxVec4& origin, const FbxVec4& direction,
                                   const FbxVec4& p0, const FbxVec4& p1, const FbxVec4& p2,
                                   double& w0, double& wA, double& wB);
    // The knot span of t for `count` points of the order (count - 1 at
    // knot `count`).
    static int FindKnotSpan(double t, const double* knots, int count, int order);
    // The order's basis values not zero on the span, last first.
    static void BSplineBasisAt(double t, int span, const double* knots, int order, double* values);
    // products[l x uOrder + m]: U function firstU + m times V function
    // firstV + l. The knot counts keep the spans inside the vectors.
    static void SurfaceBasisAt(double u, double v, int uCount, int vCount, int uOrder, int vOrder,
                               const double* uKnots, const double* vKnots, int uKnotCount,
                               int vKnotCount, double* uValues, double* vValues, double* products,
                               int& firstU, int& firstV);

    // ---- Helpers offered to other callers ----

    // The first position in [start, end) of the values holding the key; -1.
    static int FindIntInRange(int key, int start, const int* values, int end) noexcept;
    // Adds to the destination an edge between the control points (plus the
    // offset) of each of the source's edges, without looking for existing
    // ones; the source's edge count.
    static int CopyEdges(const FbxMesh& source, FbxMesh& destination, int offset);
    // Adds to the table, for cluster i of the list and each of its (control
    // point, weight) pairs, the link from i to the control point with the
    // weight; a link outside the table's sides is left out.
    static void MappingFromClusters(const FbxDynArray<FbxCluster*>& clusters,
                                    FbxWeightedMappingTable& table);
    // The sum of the absolute weights of the table's last destination list;
    // `value` when the destination side has no list.
    static double LastDestinationWeightSum(double value, const FbxWeightedMappingTable& table);

private:
    // The shared part of PatchToMesh and NurbsToMesh once the evaluator is
    // configured for the source's grid.
    FbxMesh* TessellateToMesh(FbxGeometry& source, FbxSurfaceEvaluator& evaluator, int uCount,
                              int vCount);
    // Calls visit(target shape, destination channel, full weight) for every
    // target shape of every channel of every blend shape of the source, the
    // destination's blend shape and channel of the same places made (named
    // as the source's) when missing.
    void ForEachTargetCounterpart(FbxGeometry& source, FbxGeometry& destination,
                                  void (*visit)(void* context, FbxShape& target,
                                                FbxBlendShapeChannel& channel, double fullWeight),
                                  void* context);
    // A copy of the target to fill with new points; null when the target
    // has fewer points than its geometry or the copy is not a shape.
    static FbxShape* DuplicateTarget(FbxShape& shape, int sourcePoints);
    FbxDynArray<FbxCluster*> MapClusters(FbxDynArray<FbxCluster*>& clusters, int sourceCount,
                                         int destinationCount, FbxWeightedMappingTable& table);
    FbxMesh* TriangulateMeshWith(FbxMesh& source, bool legacy);
    bool TriangulateSceneWith(FbxScene* scene, bool replace, bool legacy,
                              FbxDynArray<FbxSceneTriangulationMesh>* made);
    FbxNodeAttribute* TriangulateAttributeWith(FbxNodeAttribute* attribute, bool replace,
                                               bool legacy,
                                               FbxDynArray<FbxSceneTriangulationMesh>* made);

    FbxObjectManager* manager_;
};

}  // namespace rezida
