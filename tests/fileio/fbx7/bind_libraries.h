// Every library an import through the FBX 7 reader needs, bound into the
// class table and the reader factory, for the programs below the exported
// layer that import files: this folder's tests and the import fuzz target.
#pragma once

#include "animation/animation_classes.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fileio_classes.h"
#include "geometry/geometry_classes.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

inline void BindAllClasses() {
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxFileioClasses::Bind();
    FbxAnimationClasses::Bind();
    FbxReaderV5::Bind();
    FbxReaderV6::Bind();
    FbxReaderV7::Bind();
}

}  // namespace rezida::testing
