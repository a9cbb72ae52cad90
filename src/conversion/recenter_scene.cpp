// Re-centring a scene whose content lies far from the origin: every
// top-level node goes under one new node that moves the content's centre
// back to the origin.
#include <cmath>

#include "conversion/geometry_conversion.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/time/time_value.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

bool FbxGeometryConversion::RecenterScene(FbxScene* scene, double threshold) {
    if (scene == nullptr) return false;
    FbxNode* root = scene->RootNode();
    if (root == nullptr || root->ChildCount() == 0) return false;
    FbxVec4 minimum, maximum, centre;
    if (!scene->BoundingBox(minimum, maximum, centre, false,
                            FbxTimeValue(FbxTimeValue::kInfinite))) {
        return false;
    }
    const double distance =
        std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    if (threshold > distance) return false;

    // The children are gathered before anything moves.
    FbxDynArray<FbxNode*> children;
    for (int i = 0; i < root->ChildCount(); ++i) {
        if (!children.Append(root->ChildAt(i))) return false;
    }
    FbxNode* recentre = FbxNode::CreateIn(scene, "Re-center Root Node");
    if (recentre == nullptr) return false;
    (void)recentre->Property(FbxNodeProperty::kLclTranslation)
        .SetVec3(FbxVec3(-centre[0], -centre[1], -centre[2]));
    for (FbxNode* child : children) {
        (void)root->DetachChild(child);
        (void)recentre->AppendChild(child);
    }
    (void)root->AppendChild(recentre);
    return true;
}

}  // namespace rezida
