// "Geometry" records of subtype "Mesh": control points, polygons, edges and
// subdivision settings, then the layers and the older deformer fields of the
// block. Corners and layer entries a damaged file puts outside their arrays
// are dropped or repaired as they are read; the mesh never fails the file.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fields/geometry_repair.h"
#include "fileio/fields/layer_element_reader.h"
#include "fileio/fields/mesh_fields.h"
#include "geometry/geometry_base.h"
#include "geometry/mesh/mesh.h"

namespace rezida {

bool FbxReaderV7State::ReadMesh(FbxObject* object) {
    FbxMesh* mesh = FbxCastToMesh(object);
    if (mesh == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("GeometryVersion", 0);
    (void)ReadPropertiesWithProgress(mesh);
    FbxReadMeshSmoothness(*codec_, mesh);
    FbxReadVertices(*codec_, mesh);
    FbxReadPolygonVertexIndex(*codec_, mesh);
    FbxMeshRepair repair(*mesh);
    repair.AfterPolygons();
    FbxReadEdges(*codec_, mesh);
    ReadGeometryExtras(mesh);
    repair.AfterLayers(status_);
    return true;
}

void FbxReaderV7State::ReadLayers(FbxGeometryBase* geometry) {
    // No texture elements are read from FBX 7 geometry: a layer naming a
    // texture kind gets an empty channel.
    static constexpr FbxLayerElementReader::Rules kRules = {false, true, false, false};
    FbxLayerElementReader(*codec_, manager_, kRules).ReadLayers(geometry);
}

}  // namespace rezida
