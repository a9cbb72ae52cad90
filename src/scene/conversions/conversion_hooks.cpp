/*
 * Holds two file-local tables of function pointers; installing one overwrites the stored copy
 * whole, and readers get a reference to that copy, so a later install shows through references
 * handed out earlier.
 */
#include "scene/conversions/conversion_hooks.h"

namespace rezida {

namespace {

FbxConversionAnimationHooks animationHooks;
FbxConversionGeometryHooks geometryHooks;

}  // namespace

void FbxConversionHooks::InstallAnimation(const FbxConversionAnimationHooks& hooks) noexcept {
    animationHooks = hooks;
}

void FbxConversionHooks::InstallGeometry(const FbxConversionGeometryHooks& hooks) noexcept {
    geometryHooks = hooks;
}

const FbxConversionAnimationHooks& FbxConversionHooks::Animation() noexcept {
    return animationHooks;
}

const FbxConversionGeometryHooks& FbxConversionHooks::Geometry() noexcept { return geometryHooks; }

}  // namespace rezida
