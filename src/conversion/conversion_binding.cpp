/*
 * Points the scene's NURBS surface fixup hook at the geometry conversion.
 */
#include "conversion/conversion_binding.h"

#include "conversion/geometry_conversion.h"
#include "scene/documents/scene.h"

namespace rezida {

void FbxConversionBinding::Install() noexcept {
    // Starting from the current hooks keeps the others as they are.
    FbxSceneFixupHooks hooks = FbxScene::FixupHooks();
    hooks.convertNurbsSurfaceNode = &FbxGeometryConversion::ConvertNodeNurbsSurfaceToNurbs;
    FbxScene::InstallFixupHooks(hooks);
}

}  // namespace rezida
