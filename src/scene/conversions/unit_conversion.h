// Rewriting a scene from one length unit into another. Geometry is not
// touched: the nodes right under the root take the factor in their local
// translation and scaling (and the curves that animate them), and their
// pivots are solved so that each keeps its former transform followed by a
// uniform scale. On request, what is written in absolute lengths below them
// (limits, skin clusters, light decay, photometric sizes, clip planes) is
// rescaled too. The unit scale is a value of the object system, below the
// scene, so the conversion is a class of its own around the target unit.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "object/values/unit_scale.h"

namespace rezida {

class FbxNode;
class FbxObject;
class FbxScene;

// What the conversion rescales besides the first-level nodes.
struct FbxUnitConversionOptions {
    // The nodes below the first level that do not inherit their parent's
    // scaling ("Rrs"): their scaling curves and "Lcl Scaling".
    bool scaleNonInheriting = false;
    bool scaleLimits = false;
    bool scaleClusters = false;
    // Animated intensities of lights with a distance decay.
    bool scaleLightIntensity = false;
    bool scalePhotometric = false;
    bool scaleCameraClipPlanes = false;
};

class FbxUnitConversion {
public:
    // The unit the scene is converted into.
    explicit FbxUnitConversion(const FbxUnitScale& target) : target_(target) {}

    const FbxUnitScale& Target() const noexcept { return target_; }
    // The factor lengths in `source` are multiplied by to be written in the
    // target unit.
    double FactorFrom(const FbxUnitScale& source) const;

    // From the unit the scene's settings declare. The settings record the
    // former and the new unit even when both are equal.
    void ConvertSceneUnits(FbxScene* scene, const FbxUnitConversionOptions& options) const;
    // The factor goes into the scaling of a root marker (a node whose name
    // holds "Fbx_Root") instead of the first-level nodes.
    void ConvertSceneUnitsAtRoot(FbxScene* scene, FbxNode* marker,
                                 const FbxUnitConversionOptions& options) const;
    void ConvertNodeTree(FbxNode* node, const FbxUnitScale& source,
                         const FbxUnitConversionOptions& options) const;
    void ConvertSubtree(FbxNode* node, const FbxUnitScale& source, bool rootMarker,
                        const FbxUnitConversionOptions& options) const;

    // The target's multiplier on "Lcl Scaling" of the node's children (or of
    // the node itself); nothing for a multiplier of exactly 1.
    void ApplyMultiplier(FbxNode* node, bool children) const;

    static void ScaleTranslationAndScaling(const FbxDynArray<FbxNode*>& nodes, double factor);
    static void ScaleScaling(const FbxDynArray<FbxNode*>& nodes, double factor);
    // Channels 0 to 2: their values and the keys of their first curves.
    static void ScaleCurveNodes(const FbxDynArray<FbxObject*>& curveNodes, double factor);
    // Solves set 0's rotation pivot, rotation offset and scaling offset of a
    // node whose translation and scaling were just multiplied by the factor,
    // so that its local transform becomes `former` followed by the uniform
    // scale.
    static void ResolvePivots(FbxNode& node, double factor, const FbxAffine4& former);
    // Global pose entries, and local ones of first-level nodes, followed by
    // the uniform scale.
    static void ScalePoses(FbxScene& scene, double factor);
    static void ScaleLimits(FbxNode& node, double factor);
    static void ScaleClusters(FbxNode& node, double factor);
    static void ScaleLightIntensity(FbxNode& node, double factor);
    static void ScalePhotometricProperties(FbxNode& node, double factor);
    static void ScaleCameraClipPlanes(FbxNode& node, double factor);

private:
    FbxUnitScale target_;
};

}  // namespace rezida
