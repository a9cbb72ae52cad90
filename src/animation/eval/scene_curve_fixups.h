// The fix-ups after a read that reach into animation curves, which the FBX
// readers share (those that need no curves are in fileio/document_read/scene_fixups.h):
// the animated "Camera Index" of a scene's camera switcher renumbered, and
// the older form of a blend shape channel's deform percentage moved onto
// the channel.
#pragma once

namespace rezida {

class FbxBlendShapeChannel;
class FbxGeometry;
class FbxScene;
class FbxShape;

// Where a file keeps the switcher's animated index.
enum class FbxCameraIndexCurves {
    // Every layer of every stack: the curve node's channel value and the
    // keys of the channel's first curve.
    kEveryLayer,
    // Takes of the older FBX 5 layout: only the first layer of every stack,
    // the curve's own default value and its keys.
    kFirstLayerCurve,
};

// Every value, cut to an integer, that names a camera of the switcher's list
// becomes the 1-based position among the scene's cameras of the first camera
// of that name (a camera without a name goes by its first node's). A value
// outside the list, or naming no camera, stays as it is. Nothing without a
// switcher or with an empty list.
// Files number the switcher's cameras by the switcher's own list of camera
// names; the scene numbers them by the order of its cameras.
void FbxRemapCameraSwitcherIndices(FbxScene& scene, FbxCameraIndexCurves curves);

// Older files keep a blend shape channel's deform percentage in a property
// named like the channel's target shape, on the geometry or, without one
// there, on the geometry's first node. That property's value (when of the
// same kind) and its animation in every layer of every stack move to the
// channel's "DeformPercent", its curve nodes go, and the property goes.
// Nothing when neither has such a property.
void FbxMoveOlderDeformPercent(FbxScene& scene, FbxGeometry& geometry, const FbxShape& shape,
                               FbxBlendShapeChannel& channel);

}  // namespace rezida
