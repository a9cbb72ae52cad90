// The node's geometric queries. Meshes, skins and blend shapes belong to the
// geometry library above the scene, which installs the answers.
#include <cfloat>

#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/conversions/conversion_hooks.h"

namespace rezida {

bool FbxNode::BoundingBox(FbxVec4& minimum, FbxVec4& maximum, FbxVec4& centre, FbxTimeValue time) {
    centre = FbxVec4(0.0, 0.0, 0.0, 0.0);
    minimum = FbxVec4(DBL_MAX, DBL_MAX, DBL_MAX, 0.0);
    maximum = -minimum;
    const auto box = FbxScene::FixupHooks().nodeBoundingBox;
    FbxVec4 low, high;
    if (box == nullptr || !box(*this, low, high, time)) return false;
    minimum = low;
    maximum = high;
    centre = (minimum + maximum) / 2.0;
    return true;
}

bool FbxNode::RayHit(FbxVec4& point, const FbxVec4& origin, const FbxVec4& direction, bool cull,
                     FbxTimeValue time) {
    const auto hit = FbxConversionHooks::Geometry().rayHit;
    return hit != nullptr && hit(*this, point, origin, direction, cull, time);
}

}  // namespace rezida
