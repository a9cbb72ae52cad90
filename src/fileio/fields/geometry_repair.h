// What every reader does with the geometry of a damaged file. A corner, a
// layer entry or an index a file gets wrong is dropped or repaired where it
// is read, so that no later step (triangulation, the material conversion,
// the exported tables) reaches outside an array; the rest of the file is
// read on, and the read reports the damage in its status without failing.
#pragma once

namespace rezida {

class FbxGeometryBase;
class FbxMesh;
class FbxObject;
class FbxResult;

// The damage of one mesh, found in two steps of its reading.
class FbxMeshRepair {
public:
    explicit FbxMeshRepair(FbxMesh& mesh) : mesh_(mesh) {}

    // Right after the polygons, before the edges and layers are read
    // against them: polygons with a corner naming no control point go.
    void AfterPolygons();
    // Once the layers are read: their channels are repaired (below) and, when
    // anything needed repair, the status says which mesh.
    void AfterLayers(FbxResult* status);

private:
    FbxMesh& mesh_;
    bool repaired_ = false;
};

// The layer channels of a whole geometry: an index entry outside the
// channel's values becomes 0, or -1 (no value) when the channel has none;
// material, texture and polygon group indices name objects the connections
// give, so only their sign is held. A channel holding fewer entries than its
// mapping reaches on a mesh is kept as read (what follows reads entries
// through bounds-checked accesses) but counts as damage. True when anything
// was damaged.
bool FbxRepairLayerChannels(FbxGeometryBase& geometry);

// Code 7 with the repaired object's name; the read goes on.
void FbxReportRepairedObject(FbxResult* status, const FbxObject& object);

}  // namespace rezida
