/*
 * Runs the libraries' Bind and Install calls in one fixed sequence inside a local static's
 * initialiser, so a thread arriving during the first call waits until the whole sequence is done.
 */
#include "api/library_binding.h"

#include "animation/animation_classes.h"
#include "conversion/conversion_binding.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fileio_classes.h"
#include "geometry/geometry_classes.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace rezida {

// Because of noexcept, an exception escaping a Bind call ends the program.
void FbxBindAllLibraries() noexcept {
    // A function-local static runs its initialiser exactly once, also when
    // two threads arrive together.
    static const bool bound = [] {
        FbxSceneClasses::Bind();
        FbxShadingClasses::Bind();
        FbxGeometryClasses::Bind();
        FbxFileioClasses::Bind();
        FbxAnimationClasses::Bind();
        FbxReaderV5::Bind();
        FbxReaderV6::Bind();
        FbxReaderV7::Bind();
        FbxConversionBinding::Install();
        return true;
    }();
    (void)bound;
}

}  // namespace rezida
