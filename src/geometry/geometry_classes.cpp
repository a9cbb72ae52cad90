#include "geometry/geometry_classes.h"

#include "geometry/geometry.h"
#include "geometry/geometry_base.h"
#include "geometry/layer_container.h"
#include "geometry/layer_references.h"
#include "geometry/layers/scene_channel_fixups.h"
#include "geometry/mesh/mesh.h"
#include "object/class_table.h"
#include "scene/copying/duplicator.h"

namespace rezida {

void FbxGeometryClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::LayerContainer, &FbxAllocateObject<FbxLayerContainer>);
    FbxClassTable::Bind(S::GeometryBase, &FbxAllocateObject<FbxGeometryBase>);
    FbxClassTable::Bind(S::Geometry, &FbxAllocateObject<FbxGeometry>);
    FbxClassTable::Bind(S::Mesh, &FbxAllocateObject<FbxMesh>);
    FbxClassTable::Bind(S::ProceduralGeometry, &FbxAllocateObject<FbxProceduralGeometry>);
    FbxSceneChannelFixups::Install();

    FbxDuplicatorHooks hooks = FbxDuplicator::Hooks();
    hooks.remapLayerReferences = &FbxLayerReferences::Remap;
    FbxDuplicator::InstallHooks(hooks);
}

}  // namespace rezida
