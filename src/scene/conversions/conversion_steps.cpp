/*
 * Reads and writes vector and number properties for the conversions and multiplies pose matrices
 * by a conversion matrix. Pose entries are replaced rather than edited: each is read, removed and
 * added again with the new matrix.
 */
#include "scene/conversions/conversion_steps.h"

#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {

FbxVec3 FbxConversionSteps::ReadVector(const FbxPropertyRef& property) {
    FbxVec3 value;
    // Returns a fresh zero vector, so the result does not depend on what a failed read left in
    // value.
    if (!property.ReadValue(&value, FbxValueKind::kVector)) return FbxVec3();
    return value;
}

void FbxConversionSteps::WriteVector(const FbxPropertyRef& property, const FbxVec3& value) {
    (void)property.WriteValue(&value, FbxValueKind::kVector, true);
}

void FbxConversionSteps::WriteNumber(const FbxPropertyRef& property, double value) {
    (void)property.WriteValue(&value, FbxValueKind::kNumber, true);
}

void FbxConversionSteps::RewritePoses(FbxScene& scene, const FbxMatrix44& m,
                                      bool firstLevelLocals) {
    const int poses = scene.PoseCount();
    for (int p = 0; p < poses; ++p) {
        FbxPose* pose = scene.PoseAt(p);
        if (pose == nullptr) continue;
        for (int i = pose->EntryCount() - 1; i >= 0; --i) {
            FbxNode* node = pose->NodeAt(i);
            if (pose->IsLocalMatrix(i)) {
                if (!firstLevelLocals || node == nullptr || node->Parent() != scene.RootNode()) {
                    continue;
                }
            }
            // Read before the removal, after which index i refers to another entry. With entries
            // A, B, C all rewritten, the order goes A B C', then A C' B', then C' B' A': the
            // result is reversed, and each entry is multiplied once.
            const FbxMatrix44 matrix = Then(pose->MatrixAt(i), m);
            pose->RemoveAt(i);
            // Re-added last: the walk from the end never meets it again.
            (void)pose->AddNode(node, matrix, false, true);
        }
    }
}

}  // namespace rezida
