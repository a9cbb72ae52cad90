// The nodes a scene conversion works on, gathered under a root in one of
// three walks, with the curve nodes that animate their local translation,
// rotation and scaling in every animation stack of their scene.
#pragma once

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxNode;
class FbxObject;
class FbxScene;

class FbxConversionNodeSet {
public:
    // Walks.
    enum : int {
        // The root's direct children.
        kChildren = 0,
        // Every descendant, depth first, each node before its children.
        kDescendants = 1,
        // The descendants below the root's children that do not inherit
        // their parent's scaling (inherit type "Rrs", or in no scene).
        kNonInheriting = 2,
    };

    FbxConversionNodeSet() = default;
    virtual ~FbxConversionNodeSet();
    FbxConversionNodeSet(const FbxConversionNodeSet&) = delete;
    FbxConversionNodeSet& operator=(const FbxConversionNodeSet&) = delete;

    // Records the root and appends what the walk selects, after what the set
    // holds already. A node whose attribute kind is excluded is skipped with
    // its subtree; the kinds are FbxAttributeKind values.
    void Collect(FbxNode* root, int mode, const FbxDynArray<int>& excluded);
    void CollectBelow(FbxNode* node, int mode, const FbxDynArray<int>& excluded);
    // From the scene's root node.
    void CollectScene(FbxScene* scene, int mode, const FbxDynArray<int>& excluded);
    // Appends the node's translation, rotation and scaling curve nodes of
    // each stack of its scene, where they exist.
    void AddCurveNodes(FbxNode* node);
    // Whether the node takes its parent's scaling: it belongs to a scene and
    // its inherit type is not "Rrs".
    static bool InheritsScaling(const FbxNode& node);
    // Empties the four arrays and forgets the root.
    void Clear();

    const FbxDynArray<FbxNode*>& Nodes() const noexcept { return nodes_; }
    // Curve nodes are animation objects, handed to the animation hooks.
    const FbxDynArray<FbxObject*>& TranslationCurveNodes() const noexcept {
        return translationCurveNodes_;
    }
    const FbxDynArray<FbxObject*>& RotationCurveNodes() const noexcept {
        return rotationCurveNodes_;
    }
    const FbxDynArray<FbxObject*>& ScalingCurveNodes() const noexcept { return scalingCurveNodes_; }
    FbxNode* Root() const noexcept { return root_; }

private:
    bool IsExcluded(const FbxNode& node, const FbxDynArray<int>& excluded) const;
    void Select(FbxNode* node);

    FbxDynArray<FbxObject*> translationCurveNodes_;
    FbxDynArray<FbxObject*> rotationCurveNodes_;
    FbxDynArray<FbxObject*> scalingCurveNodes_;
    FbxDynArray<FbxNode*> nodes_;
    FbxNode* root_ = nullptr;
};

}  // namespace rezida
