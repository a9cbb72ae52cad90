// What the scene conversions (pivots, axes, units) change in geometry when a
// node's transform is re-expressed: the bind-time matrices of the clusters
// that hang on the node or link to it, and the geometry's pivot and control
// points. The scene reaches these through its conversion hooks.
#pragma once

#include "foundation/math/affine_matrix.h"
#include "scene/conversions/conversion_hooks.h"

namespace rezida {

class FbxNode;

class FbxGeometryPivotConversion {
public:
    // Installs the scene's conversion hooks of the geometry library.
    static void Install() noexcept;

    // Every cluster of every skin of the node's geometry: its transform,
    // transform link and associate model matrices become m · matrix.
    static void TransformSkinClusters(FbxNode& node, const FbxAffine4& m);
    // Every cluster that links to the node: its transform link matrix
    // becomes L · m.
    static void OffsetLinkingClusters(FbxNode& node, const FbxAffine4& m);
    // Every cluster of every skin of the node's geometry: its transform
    // matrix becomes T · m. False, with nothing changed, without a skin.
    static bool OffsetSkinClusters(FbxNode& node, const FbxAffine4& m);
    // The node's geometry gets the identity as its pivot.
    static void ResetGeometryPivot(FbxNode& node);
    // The geometric transform of set `source` in place of that of set
    // `destination`, baked into the node's geometry: its pivot becomes
    // P · Gs · Gd⁻¹ and moves the control points. A geometry that several
    // nodes share is converted by the first of them only.
    static void TransferGeometricTransform(FbxNode& node, int source, int destination,
                                           FbxGeometryVisitedSet& visited);
};

}  // namespace rezida
