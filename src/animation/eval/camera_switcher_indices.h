// The animated "Camera Index" of a scene's camera switcher renumbered after a
// read. Files number the switcher's cameras by the switcher's own list of
// camera names; the scene numbers them by the order of its cameras.
#pragma once

namespace rezida {

class FbxScene;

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
void FbxRemapCameraSwitcherIndices(FbxScene& scene, FbxCameraIndexCurves curves);

}  // namespace rezida
