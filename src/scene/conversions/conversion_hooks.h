// What the scene conversions (axis, unit and pivot conversion) and the node's
// geometric queries need of the libraries above the scene. Curve nodes,
// curves, stacks and layers are animation objects and geometry, skins and
// clusters geometry objects: the scene hands them around as plain objects
// and asks the library that knows them. Each library installs its half when
// it binds its classes; an entry left null means that library is not part of
// the program, and the step that needs it does nothing.
#pragma once

#include "foundation/containers/ordered_map.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxNode;
class FbxObject;

// The geometries one pivot conversion has already re-expressed: a geometry
// that several nodes share is converted once.
using FbxGeometryVisitedSet = FbxOrderedMap<const FbxObject*, void>;

// Installed by the animation library.
struct FbxConversionAnimationHooks {
    // The property's curve node in the stack's first layer (in the property's
    // owner when that is a layer); nothing is made. Null when there is none.
    FbxObject* (*curveNodeInStack)(const FbxPropertyRef& property, FbxObject* stack) = nullptr;
    // The property's curve node in the layer; nothing is made.
    FbxObject* (*curveNodeInLayer)(const FbxPropertyRef& property, FbxObject* layer) = nullptr;
    // The first curve of the property's curve node in the layer; nothing is
    // made.
    FbxObject* (*curveInLayer)(const FbxPropertyRef& property, FbxObject* layer) = nullptr;
    int (*channelCount)(const FbxObject& curveNode) = nullptr;
    // Invalid past the last channel.
    FbxPropertyRef (*channelProperty)(const FbxObject& curveNode, int channel) = nullptr;
    // The index-th curve of the channel; null when there is none.
    FbxObject* (*curveAt)(const FbxObject& curveNode, int channel, int index) = nullptr;
    bool (*disconnectCurve)(FbxObject& curveNode, FbxObject* curve, int channel) = nullptr;
    // Connects the curve after the channel's other curves; false for null.
    bool (*appendCurve)(FbxObject& curveNode, FbxObject* curve, int channel) = nullptr;
    int (*keyCount)(const FbxObject& curve) = nullptr;
    // Every key's value and user tangents times the factor, in single
    // precision; inside one batch of key edits when `batch` is set.
    void (*scaleKeys)(FbxObject& curve, float factor, bool batch) = nullptr;
    // Re-expresses one node's animation in the stack (every stack of its
    // scene for null) from the other pivot set into `destinationSet`.
    void (*transferAnimation)(FbxNode& node, FbxObject* stack, int destinationSet,
                              double frameRate, bool reduceKeys,
                              FbxGeometryVisitedSet& visited) = nullptr;
};

// Installed by the geometry library.
struct FbxConversionGeometryHooks {
    // Every cluster of every skin of the node's geometry: its transform,
    // transform link and associate model matrices become matrix · m.
    void (*transformSkinClusters)(FbxNode& node, const FbxAffine4& m) = nullptr;
    // Every cluster that links to the node: its transform link matrix
    // becomes L · m.
    void (*offsetLinkingClusters)(FbxNode& node, const FbxAffine4& m) = nullptr;
    // Every cluster of every skin of the node's geometry: its transform
    // matrix becomes T · m. False, with nothing changed, when the geometry
    // has no skin.
    bool (*offsetSkinClusters)(FbxNode& node, const FbxAffine4& m) = nullptr;
    // The node's geometry loses its pivot matrix (the identity).
    void (*resetGeometryPivot)(FbxNode& node) = nullptr;
    // The nearest hit of a ray with the node's triangle meshes at the time,
    // in world space; false when nothing is hit.
    bool (*rayHit)(FbxNode& node, FbxVec4& point, const FbxVec4& origin,
                   const FbxVec4& direction, bool cull, FbxTimeValue time) = nullptr;
};

class FbxConversionHooks {
public:
    static void InstallAnimation(const FbxConversionAnimationHooks& hooks) noexcept;
    static void InstallGeometry(const FbxConversionGeometryHooks& hooks) noexcept;
    static const FbxConversionAnimationHooks& Animation() noexcept;
    static const FbxConversionGeometryHooks& Geometry() noexcept;
};

}  // namespace rezida
