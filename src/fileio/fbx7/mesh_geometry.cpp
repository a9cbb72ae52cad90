// "Geometry" records of subtype "Mesh": control points, polygons, edges and
// subdivision settings, then the layers and the older deformer fields of the
// block. The indices a file gives are checked once the mesh is whole, so that
// nothing downstream meets a corner or a layer entry outside its arrays.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/layer_element_reader.h"
#include "fileio/mesh_fields.h"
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
    FbxReadEdges(*codec_, mesh);
    ReadGeometryExtras(mesh);
    if (FbxMeshIndicesFit(*mesh)) return true;
    ReportCorruptObject(mesh);
    return false;
}

void FbxReaderV7State::ReadLayers(FbxGeometryBase* geometry) {
    // No texture elements are read from FBX 7 geometry: a layer naming a
    // texture kind gets an empty channel.
    static constexpr FbxLayerElementReader::Rules kRules = {false, true, false, false};
    FbxLayerElementReader(*codec_, manager_, kRules).ReadLayers(geometry);
}

}  // namespace rezida
