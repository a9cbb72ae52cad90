// The handle's arrays and its lifecycle: the road from a file path to the
// filled tables, and their release.
#include "api/model.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "api/library_binding.h"
#include "conversion/geometry_conversion.h"
#include "fileio/import/importer.h"
#include "foundation/files/file_system.h"
#include "foundation/memory/allocation_budget.h"
#include "fileio/import/io_settings.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "platform/memory_advice.h"
#include "platform/task_allocator.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

// ---- RezidaArray ----

bool rezidaArrayCreate(RezidaArray& array, std::int32_t count, std::int32_t elementSize) {
    array = RezidaArray{};
    if (count < 0 || elementSize <= 0) return false;
    array.elementSize = elementSize;
    if (count > 0) {
        const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize);
        // The caller's buffers count against the load that makes them.
        if (!FbxAllocationBudget::Charge(bytes)) {
            array = RezidaArray{};
            return false;
        }
        array.data = platform::TaskAllocate(bytes);
        if (array.data == nullptr) {
            array = RezidaArray{};
            return false;
        }
        // A mesh's vertices and indices run to hundreds of MiB, written once
        // from start to end: in huge pages they fault in by 2 MiB, where
        // 4 KiB pages would cost a fault each.
        platform::AdviseWholeUse(array.data, bytes);
    }
    array.capacity = count;
    return true;
}

int rezidaArrayAppend(RezidaArray& array, const void* element) {
    if (array.count == array.capacity) {
        if (array.growStep <= 0) return 0;
        const std::int64_t capacity = static_cast<std::int64_t>(array.capacity) + array.growStep;
        if (capacity > INT32_MAX) return 0;
        const std::size_t bytes =
            static_cast<std::size_t>(capacity) * static_cast<std::size_t>(array.elementSize);
        if (!FbxAllocationBudget::Charge(bytes)) return 0;
        void* grown = platform::TaskAllocate(bytes);
        if (grown == nullptr) return 0;
        if (array.count > 0) {
            std::memcpy(grown, array.data,
                        static_cast<std::size_t>(array.count) *
                            static_cast<std::size_t>(array.elementSize));
        }
        platform::TaskFree(array.data);
        array.data = grown;
        array.capacity = static_cast<std::int32_t>(capacity);
    }
    std::memcpy(static_cast<char*>(array.data) + static_cast<std::size_t>(array.count) *
                                                     static_cast<std::size_t>(array.elementSize),
                element, static_cast<std::size_t>(array.elementSize));
    ++array.count;
    return 1;
}

int rezidaArrayAppendInt(RezidaArray& array, std::int32_t value) {
    return rezidaArrayAppend(array, &value);
}

void rezidaArrayRelease(RezidaArray& array) {
    platform::TaskFree(array.data);
    array = RezidaArray{};
}

std::int32_t rezidaRecord(RezidaModel* handle, std::int32_t code) {
    if (handle != nullptr) handle->lastStatus = code;
    return code;
}

// ---- Tables ----

namespace {

std::int32_t BuildMaterialTable(RezidaModel* handle) {
    FbxScene* scene = handle->scene;
    const int count = scene->MaterialCount();
    if (!rezidaArrayCreate(handle->materials, count, sizeof(RezidaMaterial)) ||
        !rezidaArrayCreate(handle->materialIds, count, sizeof(RezidaNameIndex))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    for (int i = 0; i < count; ++i) {
        FbxObject* material = scene->MaterialAt(i);
        RezidaMaterial record{};
        if (material == nullptr) return rezidaRecord(handle, REZIDA_MISSING_MATERIAL);
        const std::int32_t code = rezidaBuildMaterialRecord(handle, material, &record);
        if (code != 0) return code;
        (void)rezidaArrayAppend(handle->materials, &record);
        const RezidaNameIndex id{record.name, i, 0};
        (void)rezidaArrayAppend(handle->materialIds, &id);
    }
    return 0;
}

// The scene a deferred mesh's triangulated mesh would join: that of the
// first of its nodes that lies in one, as the new mesh joins the document of
// the first node it is attached to.
bool JoinsScene(const FbxMesh& mesh, const FbxScene* scene) {
    for (int i = 0; i < mesh.NodeCount(); ++i) {
        const FbxObject* document = mesh.NodeAt(i)->OwningDocument();
        if (document != nullptr) return document == scene;
    }
    return false;
}

std::int32_t BuildMeshTable(RezidaModel* handle,
                            const FbxDynArray<FbxSceneTriangulationMesh>& made) {
    FbxDynArray<RezidaTableMesh> meshes;
    if (!rezidaCollectTableMeshes(handle->scene, made, meshes) ||
        !rezidaArrayCreate(handle->meshes, meshes.Count(), sizeof(RezidaMesh))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    for (const RezidaTableMesh& mesh : meshes) {
        RezidaMesh record{};
        // The record is all the handle gives out of the mesh, so the
        // mesh's content goes as soon as the record is made (the
        // triangulation's copy of the polygons, which the record does not
        // read, before): the memory of the load then holds the record and
        // not the mesh too.
        mesh.mesh->ReleaseTriangulationSource();
        const std::int32_t code = rezidaBuildTableRecord(handle, mesh, &record);
        if (code != 0) {
            rezidaReleaseMeshRecord(record);
            return code;
        }
        (void)rezidaArrayAppend(handle->meshes, &record);
        mesh.mesh->ResetContent();
    }
    return 0;
}

}  // namespace

bool rezidaCollectTableMeshes(FbxScene* scene,
                              const FbxDynArray<FbxSceneTriangulationMesh>& made,
                              FbxDynArray<RezidaTableMesh>& meshes) {
    // The made meshes by address, so that the walk over the scene passes
    // them over without a search through the list.
    struct Made {
        const FbxMesh* mesh;
        int index;
    };
    FbxDynArray<Made> byAddress;
    FbxDynArray<unsigned char> inScene;
    const int madeCount = made.Count();
    if (madeCount > 0 && (!byAddress.Resize(madeCount) || !inScene.Resize(madeCount))) {
        return false;
    }
    for (int j = 0; j < madeCount; ++j) {
        byAddress[j] = Made{made[j].mesh, j};
        inScene[j] = 0;
    }
    const auto before = [](const Made& a, const Made& b) {
        return std::less<const FbxMesh*>()(a.mesh, b.mesh);
    };
    std::sort(byAddress.begin(), byAddress.end(), before);
    const FbxPropertyRef root = scene->RootProperty();
    const int sources = root.CountSourceObjects();
    for (int i = 0; i < sources; ++i) {
        FbxMesh* mesh = FbxCastToMesh(root.SourceObjectAt(i));
        if (mesh == nullptr) continue;
        const Made key{mesh, 0};
        const Made* found = std::lower_bound(byAddress.begin(), byAddress.end(), key, before);
        if (found != byAddress.end() && found->mesh == mesh) {
            inScene[found->index] = 1;
        } else if (!meshes.Append(RezidaTableMesh{mesh, false})) {
            return false;
        }
    }
    for (int j = 0; j < madeCount; ++j) {
        const FbxSceneTriangulationMesh& entry = made[j];
        const bool listed = entry.deferred ? JoinsScene(*entry.mesh, scene) : inScene[j] != 0;
        if (listed && !meshes.Append(RezidaTableMesh{entry.mesh, entry.deferred})) return false;
    }
    return true;
}

std::int32_t rezidaBuildTableRecord(RezidaModel* handle, const RezidaTableMesh& mesh,
                                    RezidaMesh* record) {
    if (!mesh.planned) return rezidaBuildMeshRecord(handle, mesh.mesh, record, nullptr, true);
    FbxTrianglePlan plan;
    if (!FbxGeometryConversion::PlanTriangles(*mesh.mesh, plan)) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    // The plan holds all the record needs of the polygons.
    mesh.mesh->ClearPolygons();
    return rezidaBuildMeshRecord(handle, mesh.mesh, record, &plan, true);
}

// ---- Lifecycle ----

RezidaLoadLimits& rezidaLoadLimits() {
    static RezidaLoadLimits limits;
    return limits;
}

std::uint64_t rezidaLoadAllowance(const char* path) {
    const RezidaLoadLimits& limits = rezidaLoadLimits();
    const std::int64_t size = path != nullptr ? FbxFileSystem::SizeOf(path) : 0;
    return FbxAllocationBudget::ForFile(static_cast<std::uint64_t>(size > 0 ? size : 0),
                                        limits.bytesPerFileByte, limits.floorBytes);
}

namespace {

// The load of rezidaCreateModel into the zero-filled handle: 0 or the code
// of the failure, with what was made left in the handle.
std::int32_t LoadModel(RezidaModel* handle, const char* path, const FbxAllocationBudget& budget) {
    handle->manager = FbxObjectManager::MakeManager();
    if (handle->manager == nullptr) return REZIDA_OUT_OF_MEMORY;
    FbxIOSettings* settings = FbxIOSettings::Create(handle->manager, "IOSRoot");
    handle->manager->AssignIOSettings(settings);

    FbxImporter* importer = FbxImporter::Create(handle->manager, "");
    if (importer == nullptr || path == nullptr ||
        !importer->Initialize(path, -1, handle->manager->IOSettingsPointer())) {
        if (importer != nullptr) importer->Dispose();
        return rezidaRecord(handle, REZIDA_IMPORT_INIT_FAILED);
    }
    handle->scene = FbxScene::Create(handle->manager, "originalScene");
    if (handle->scene == nullptr) {
        importer->Dispose();
        return REZIDA_OUT_OF_MEMORY;
    }
    // Whatever the reader placed in the scene is used, even when the import
    // reports a failure.
    (void)importer->Import(handle->scene, false);
    importer->Dispose();
    // A scene cut short by the budget makes no tables.
    if (budget.Exceeded()) return REZIDA_OUT_OF_MEMORY;
    return rezidaBuildModelTables(handle);
}

}  // namespace

std::int32_t rezidaCreateModel(const char* path, RezidaModel** outHandle) {
    FbxBindAllLibraries();
    auto* handle = static_cast<RezidaModel*>(platform::TaskAllocate(sizeof(RezidaModel)));
    if (handle == nullptr) return REZIDA_OUT_OF_MEMORY;
    std::memset(static_cast<void*>(handle), 0, sizeof(RezidaModel));

    std::int32_t code = 0;
    {
        // A load past its budget fails as when memory runs out, whatever
        // step met the refusal and whatever code it gave.
        FbxAllocationBudget budget(rezidaLoadAllowance(path));
        code = LoadModel(handle, path, budget);
        if (budget.Exceeded()) code = rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    // A handle that is not handed out is released whole, outside the budget.
    if (code != 0) {
        rezidaReleaseModel(handle);
        return code;
    }
    *outHandle = handle;
    return 0;
}

std::int32_t rezidaBuildModelTables(RezidaModel* handle) {
    // The meshes that need cutting are read once, through the plan of
    // their triangles, when their records are made: the triangulated
    // meshes are never built.
    FbxGeometryConversion conversion(handle->manager);
    FbxDynArray<FbxSceneTriangulationMesh> made;
    (void)conversion.TriangulateSceneDeferred(handle->scene, made);
    const std::int32_t code = BuildMaterialTable(handle);
    return code != 0 ? code : BuildMeshTable(handle, made);
}

void rezidaReleaseModel(RezidaModel* handle) {
    if (handle == nullptr) return;
    // Every object of the handle goes with the manager; the names in the
    // tables are not read again.
    if (handle->manager != nullptr) handle->manager->Dispose();
    handle->manager = nullptr;
    auto* meshes = rezidaArrayData<RezidaMesh>(handle->meshes);
    for (int i = 0; i < handle->meshes.count; ++i) rezidaReleaseMeshRecord(meshes[i]);
    rezidaArrayRelease(handle->meshes);
    rezidaArrayRelease(handle->materials);
    rezidaArrayRelease(handle->materialIds);
    for (RezidaArray& names : handle->animationNodeNames) rezidaArrayRelease(names);
    for (int slot = 0; slot < kRezidaSlotCount; ++slot) rezidaReleaseSlotLookup(handle, slot);
    platform::TaskFree(handle);
}

}  // namespace rezida
