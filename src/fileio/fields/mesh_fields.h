// The fields of mesh blocks that every file version writes alike: control
// points, polygons, edges and subdivision settings.
#pragma once

namespace rezida {

class FbxFileCodec;
class FbxGeometryBase;
class FbxMesh;
class FbxVec4;

// "Smoothness" and, only with it, the other subdivision settings.
void FbxReadMeshSmoothness(FbxFileCodec& codec, FbxMesh* mesh);
// "Vertices": three values per control point; one or two trailing values
// make no point.
void FbxReadVertices(FbxFileCodec& codec, FbxGeometryBase* geometry);
// x, y and z of `count` points from three values each; w stays as it was.
void FbxCopyCoordinates(FbxVec4* points, const double* values, int count);
// "PolygonVertexIndex": a negative entry is the one's complement of the
// polygon's last corner.
void FbxReadPolygonVertexIndex(FbxFileCodec& codec, FbxMesh* mesh);
// "Edges": one polygon vertex per edge.
void FbxReadEdges(FbxFileCodec& codec, FbxMesh* mesh);

}  // namespace rezida
