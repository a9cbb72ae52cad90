// A node's meshes in world space at a time: their bounding box and the
// nearest hit of a ray with their triangles. Skins and blend shapes deform
// the control points first; the scene reaches these through its hooks.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"

namespace rezida {

class FbxGeometry;
class FbxNode;

class FbxNodeGeometry {
public:
    // Installs the scene's hooks (bounding box, ray hit).
    static void Install() noexcept;

    // The world box of the node's meshes; false without a mesh that counts.
    static bool BoundingBox(FbxNode& node, FbxVec4& minimum, FbxVec4& maximum, FbxTimeValue time);
    // The box of the geometry's control points deformed at the time: 0 when
    // nothing deforms them, else 1 for skins plus 2 for blend shapes.
    static int DeformedBounds(FbxVec4& minimum, FbxVec4& maximum, FbxTimeValue time, FbxNode& node,
                              FbxGeometry& geometry);
    // The points (the geometry's own, in order) moved to world space. True
    // when skins placed them; a vertex cache leaves them as they are.
    static bool WorldControlPoints(FbxDynArray<FbxVec4>& points, FbxNode& node,
                                   FbxGeometry& geometry, FbxTimeValue time);
    // The nearest hit with the node's triangle meshes, in world space.
    static bool RayHit(FbxNode& node, FbxVec4& point, const FbxVec4& origin,
                       const FbxVec4& direction, bool cull, FbxTimeValue time);
};

}  // namespace rezida

namespace rezida {

// Moller-Trumbore: the distance along the ray to the triangle, for a hit
// farther than 1e-6. With `cull` a triangle facing away (or edge-on) misses;
// without it only an edge-on one does.
bool RayTriangleHit(double& distance, const FbxVec4& origin, const FbxVec4& direction,
                    const FbxVec4& corner0, const FbxVec4& corner1, const FbxVec4& corner2,
                    bool cull);

}  // namespace rezida
