#include "geometry/geometry_classes.h"

#include "geometry/geometry_base.h"
#include "geometry/layer_container.h"
#include "object/class_table.h"

namespace rezida {

void FbxGeometryClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::LayerContainer, &FbxAllocateObject<FbxLayerContainer>);
    FbxClassTable::Bind(S::GeometryBase, &FbxAllocateObject<FbxGeometryBase>);
}

}  // namespace rezida
