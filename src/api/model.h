// The model handle behind the exported functions, the growable arrays it
// keeps its tables in, and the steps that fill them. Everything the exported
// layer hands out comes from the task allocator; everything below it belongs
// to the handle's object manager.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "rezida.h"

namespace rezida {

class FbxMesh;
class FbxObject;
class FbxObjectManager;
class FbxScene;
class FbxTakeRecord;
struct FbxSceneTriangulationMesh;
struct FbxTrianglePlan;
struct RezidaSlotLookup;

// Animation slots of a handle.
constexpr int kRezidaSlotCount = 10;

// One entry of a name table: a name owned by a scene object and the object's
// position in the scene list it came from.
struct RezidaNameIndex {
    const char* name;
    std::int32_t index;
    std::int32_t reserved;
};

// Working types of the skin influences.
struct RezidaInfluence {
    std::int32_t bone;
    float weight;
};
struct RezidaBoneInfluences {
    std::int32_t boneIndex[8];
    float boneWeight[8];
};

// ---- Load budget ----

// Bounds on the memory one load (rezidaInitialize, rezidaLoadAnimation) may
// ask for, counted as FbxAllocationBudget counts it, the buffers of the
// records handed out included: this many bytes per byte of the file plus a
// floor any file may use. Real models ask for a few times to a few dozen
// times their file's size; a small file of objects that each cost a great
// deal (characters, control set plugs, character poses) or of arrays that
// inflate a thousandfold asks for more, and its load fails with
// REZIDA_OUT_OF_MEMORY, leaving nothing behind.
struct RezidaLoadLimits {
    std::uint64_t bytesPerFileByte = 256;
    std::uint64_t floorBytes = std::uint64_t{128} << 20;
};
// The limits every later load of the process uses.
RezidaLoadLimits& rezidaLoadLimits();
// The bytes a load of the file at `path` may ask for.
std::uint64_t rezidaLoadAllowance(const char* path);

// ---- RezidaArray: exactly sized buffers from the task allocator. ----

// n elements of the size: a buffer of n x size bytes (none for 0), count 0,
// capacity n, grow step 0. False, with the array empty, when the buffer
// cannot be had.
[[nodiscard]] bool rezidaArrayCreate(RezidaArray& array, std::int32_t count,
                                     std::int32_t elementSize);
// Copies one element after the last: 1, or 0 when the array is full and has
// no grow step (or cannot grow).
int rezidaArrayAppend(RezidaArray& array, const void* element);
int rezidaArrayAppendInt(RezidaArray& array, std::int32_t value);
// Frees the buffer; every field becomes 0.
void rezidaArrayRelease(RezidaArray& array);

template <typename T>
T* rezidaArrayData(const RezidaArray& array) {
    return static_cast<T*>(array.data);
}

}  // namespace rezida

// The handle. Allocated from the task allocator and zero-filled: all tables
// empty, all slots unloaded, all frames 0.0.
struct RezidaModel {
    rezida::FbxObjectManager* manager;
    rezida::FbxScene* scene;
    RezidaArray meshes;       // RezidaMesh
    RezidaArray materials;    // RezidaMaterial
    RezidaArray materialIds;  // RezidaNameIndex
    rezida::FbxScene* animationScenes[rezida::kRezidaSlotCount];
    RezidaArray animationNodeNames[rezida::kRezidaSlotCount];  // RezidaNameIndex
    float startFrames[rezida::kRezidaSlotCount];
    float endFrames[rezida::kRezidaSlotCount];
    // The most recent failure recorded on the handle.
    std::int32_t lastStatus;
    // Each slot's nodes by name and the nodes of the meshes' bones, made at
    // the slot's first matrix query and dropped with its node table.
    rezida::RezidaSlotLookup* slotLookups[rezida::kRezidaSlotCount];
};

namespace rezida {

// Stores the code in the handle's last status and returns it.
std::int32_t rezidaRecord(RezidaModel* handle, std::int32_t code);

// ---- Lifecycle ----

// Loads the model file into a new handle: 0 with the handle in *outHandle,
// or a failure code with nothing left allocated.
std::int32_t rezidaCreateModel(const char* path, RezidaModel** outHandle);
// The part after the import: the scene's meshes triangulated, then the
// material and mesh tables; 0 or the recorded failure code.
std::int32_t rezidaBuildModelTables(RezidaModel* handle);
// Releases everything the handle holds, the handle included; null is
// ignored.
void rezidaReleaseModel(RezidaModel* handle);

// ---- Records ----

// Fills a zero-filled record from the mesh; 0 (also after -115, which leaves
// the record without vertices) or a recorded failure code. With a plan the
// mesh is read as the triangulated mesh the plan stands for: its triangles
// are the plan's and its per-polygon-vertex values those of the plan's
// sources. With `releaseSource` the mesh's content and the plan's arrays go
// as soon as the record holds all it needs of them, before its vertices are
// written out, or with a record left without vertices (the load's road:
// they are not read again).
std::int32_t rezidaBuildMeshRecord(RezidaModel* handle, FbxMesh* mesh, RezidaMesh* record,
                                   FbxTrianglePlan* plan = nullptr, bool releaseSource = false);

// A mesh of the table: read as it is, or through the plan of its triangles.
struct RezidaTableMesh {
    FbxMesh* mesh;
    bool planned;
};
// The meshes of the mesh table, in the order in which a triangulation that
// replaces every mesh leaves them connected to the scene: first those it
// keeps (the triangle meshes), in scene order, then those it makes, in the
// order it makes them, each mesh it deferred standing where its
// triangulated mesh would. False when memory runs out.
[[nodiscard]] bool rezidaCollectTableMeshes(FbxScene* scene,
                                            const FbxDynArray<FbxSceneTriangulationMesh>& made,
                                            FbxDynArray<RezidaTableMesh>& meshes);
// The record of one mesh of the table: a planned mesh's triangles are
// planned first. 0 or the recorded failure code, as rezidaBuildMeshRecord.
// The mesh gives up its content on the way, as the load does not read it
// again.
std::int32_t rezidaBuildTableRecord(RezidaModel* handle, const RezidaTableMesh& mesh,
                                    RezidaMesh* record);
// Releases the four arrays of a record.
void rezidaReleaseMeshRecord(RezidaMesh& record);
// Fills a zero-filled record from the material; 0 or a recorded failure.
std::int32_t rezidaBuildMaterialRecord(RezidaModel* handle, FbxObject* material,
                                       RezidaMaterial* record);

// ---- Animation slots (slot within 0 .. 9, mesh index within the table) ----

std::int32_t rezidaLoadAnimationSlot(RezidaModel* handle, int slot, const char* path);
// The part after the import: the scene becomes the slot's; with exactly one
// take its frame range and node table are recorded, otherwise the slot is
// left without nodes and frames (-111).
std::int32_t rezidaAdoptAnimationScene(RezidaModel* handle, int slot, FbxScene* scene,
                                       int takeCount, const FbxTakeRecord* take);
// Drops the slot's lookup; the next matrix query of the slot makes it anew.
void rezidaReleaseSlotLookup(RezidaModel* handle, int slot);
std::int32_t rezidaComputeMeshMatrix(RezidaModel* handle, float frame, int meshIndex, int slot,
                                     float out[16]);
std::int32_t rezidaComputeBoneMatrices(RezidaModel* handle, float frame, int meshIndex, int slot,
                                       float* out, int capacity);
// out = b followed by a for row vectors, in single precision.
void rezidaMultiplyMatrix4(const float a[16], const float b[16], float out[16]);
// The tick count of a frame at 60 frames per second.
std::int64_t rezidaFrameToTicks(float frame);

}  // namespace rezida
