// The twelve exported functions. They check what the caller hands them (a
// null handle, record or name, an index outside a table, a slot outside 0 to
// 9) before anything is read, and otherwise pass on to the handle's
// operations. Loading the shared library runs only the static initialisers
// of constant tables: no file is opened and no thread started.
#include "rezida.h"

#include <cstring>

#include "api/model.h"

using rezida::kRezidaSlotCount;
using rezida::rezidaRecord;

namespace {

// The upper bound is exclusive: with ten slots, 9 passes and 10 fails.
bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < kRezidaSlotCount; }

// The null test must stay first, since the short circuit keeps meshes.count from being read
// through a null handle. With a count of 3, indexes 0 to 2 pass; a model without meshes refuses
// every index.
bool IsMeshIndex(const RezidaModel* handle, std::int32_t index) {
    return handle != nullptr && index >= 0 && index < handle->meshes.count;
}

}  // namespace

extern "C" {

REZIDA_API int32_t rezidaInitialize(const char* path, RezidaModel** outHandle) {
    // No handle exists yet to record the code on, so it is only returned.
    if (outHandle == nullptr) return REZIDA_IMPORT_INIT_FAILED;
    return rezida::rezidaCreateModel(path, outHandle);
}

REZIDA_API void rezidaFinalize(RezidaModel* handle) { rezida::rezidaReleaseModel(handle); }

REZIDA_API int32_t rezidaGetMeshCount(RezidaModel* handle) {
    // A null handle reads like a model without meshes, so a loop over the count does nothing.
    return handle != nullptr ? handle->meshes.count : 0;
}

// The assignment copies the record's fields, not what they point to: the caller's vertices,
// indices and names are the same memory the handle's record uses.
REZIDA_API int32_t rezidaGetMesh(RezidaModel* handle, int32_t index, RezidaMesh* outRecord) {
    if (!IsMeshIndex(handle, index) || outRecord == nullptr) {
        // The handle may be the very thing that is null here, so rezidaRecord has to accept a null
        // one.
        return rezidaRecord(handle, REZIDA_MISSING_MESH);
    }
    *outRecord = rezida::rezidaArrayData<RezidaMesh>(handle->meshes)[index];
    return 0;
}

REZIDA_API int32_t rezidaGetMaterialCount(RezidaModel* handle) {
    return handle != nullptr ? handle->materials.count : 0;
}

REZIDA_API int32_t rezidaGetMaterialId(RezidaModel* handle, const char* name) {
    if (handle == nullptr || name == nullptr) return -1;
    const auto* ids = rezida::rezidaArrayData<rezida::RezidaNameIndex>(handle->materialIds);
    for (int i = 0; i < handle->materialIds.count; ++i) {
        // Names must match byte for byte, case included, and the first match wins among
        // duplicates. The result is the entry's stored index, not its place i in this table.
        if (ids[i].name != nullptr && std::strcmp(ids[i].name, name) == 0) return ids[i].index;
    }
    // Passed on to rezidaGetMaterial, -1 fails its range test and gives REZIDA_MISSING_MATERIAL.
    return -1;
}

REZIDA_API int32_t rezidaGetMaterial(RezidaModel* handle, int32_t index,
                                     RezidaMaterial* outRecord) {
    if (handle == nullptr || index < 0 || index >= handle->materials.count ||
        outRecord == nullptr) {
        return rezidaRecord(handle, REZIDA_MISSING_MATERIAL);
    }
    *outRecord = rezida::rezidaArrayData<RezidaMaterial>(handle->materials)[index];
    return 0;
}

REZIDA_API int32_t rezidaLoadAnimation(RezidaModel* handle, int32_t slot, const char* path) {
    if (handle == nullptr || !IsSlot(slot) || path == nullptr) {
        return rezidaRecord(handle, REZIDA_IMPORT_INIT_FAILED);
    }
    return rezida::rezidaLoadAnimationSlot(handle, slot, path);
}

REZIDA_API float rezidaGetAnimationStartFrame(RezidaModel* handle, int32_t slot) {
    // The conditional takes the whole && expression as its test. A refused call records no code,
    // so its 0.0 looks the same as a start frame of zero.
    return handle != nullptr && IsSlot(slot) ? handle->startFrames[slot] : 0.0f;
}

REZIDA_API float rezidaGetAnimationEndFrame(RezidaModel* handle, int32_t slot) {
    return handle != nullptr && IsSlot(slot) ? handle->endFrames[slot] : 0.0f;
}

REZIDA_API int32_t rezidaGetMeshMatrix(RezidaModel* handle, float frame, int32_t meshIndex,
                                       int32_t slot, float outMatrix[16]) {
    // The index is tested before the buffer, so a call wrong in both reports the missing mesh.
    if (!IsMeshIndex(handle, meshIndex)) return rezidaRecord(handle, REZIDA_MISSING_MESH);
    if (outMatrix == nullptr) return rezidaRecord(handle, REZIDA_BUFFER_TOO_SMALL);
    return rezida::rezidaComputeMeshMatrix(handle, frame, meshIndex, slot, outMatrix);
}

REZIDA_API int32_t rezidaGetBoneMatrix(RezidaModel* handle, float frame, int32_t meshIndex,
                                       int32_t slot, float* outMatrices, int32_t capacity) {
    if (!IsMeshIndex(handle, meshIndex)) return rezidaRecord(handle, REZIDA_MISSING_MESH);
    // This test ignores capacity: a null buffer with capacity 0 fails here and cannot serve to ask
    // for the needed size.
    if (outMatrices == nullptr) return rezidaRecord(handle, REZIDA_BUFFER_TOO_SMALL);
    return rezida::rezidaComputeBoneMatrices(handle, frame, meshIndex, slot, outMatrices,
                                             capacity);
}

}  // extern "C"
