// Animation slots: further files imported into scenes of their own, their
// frame ranges at 60 frames per second, and the skinning matrices that carry
// a mesh and its bones from the model's static pose to a frame.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "api/model.h"
#include "fileio/import/importer.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/memory/allocation_budget.h"
#include "foundation/time/time_mode_table.h"
#include "foundation/time/time_value.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The time mode of 60 frames per second.
constexpr int kSixtyFramesMode = 3;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float FrameTicksAsFloat() {
    return static_cast<float>(FbxTimeModeTable::FrameTicks(kSixtyFramesMode));
}

float TicksToFrame(FbxTimeValue ticks) {
    return static_cast<float>(ticks.Ticks()) / FrameTicksAsFloat();
}

// The first node of the slot's table with the name, by a walk from the
// table's start; null when none has it.
FbxNode* ScanSlotNodes(const RezidaModel* handle, int slot, const char* name) {
    const RezidaArray& table = handle->animationNodeNames[slot];
    const auto* entries = rezidaArrayData<RezidaNameIndex>(table);
    for (int i = 0; i < table.count; ++i) {
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0) {
            return handle->animationScenes[slot]->NodeAt(entries[i].index);
        }
    }
    return nullptr;
}

}  // namespace

// A slot's nodes by name, and the nodes of the meshes' bones as they are
// first asked for: a matrix query then costs its bones, where a walk of the
// node table per bone would cost bones x nodes name comparisons. It finds the node
// the walk finds: of several nodes of one name, the first in the table.
struct RezidaSlotLookup {
    // Positions in the slot's node table (entries without a name left out),
    // ordered by name and, among equal names, by position.
    FbxDynArray<std::int32_t> byName;
    // Per mesh of the table: where its bones' nodes start in `boneNodes`,
    // -1 while none of its bones has been asked for.
    FbxDynArray<std::int32_t> meshBones;
    // The node of each bone, null for a bone the slot lacks.
    FbxDynArray<FbxNode*> boneNodes;
};

namespace {

// The slot's lookup, made at its first use; null when memory runs out, and
// the callers then walk the table as before.
RezidaSlotLookup* SlotLookup(RezidaModel* handle, int slot) {
    if (handle->slotLookups[slot] != nullptr) return handle->slotLookups[slot];
    const RezidaArray& table = handle->animationNodeNames[slot];
    const auto* entries = rezidaArrayData<RezidaNameIndex>(table);
    RezidaSlotLookup* lookup = FbxNew<RezidaSlotLookup>();
    if (lookup == nullptr) return nullptr;
    int named = 0;
    for (int i = 0; i < table.count; ++i) named += entries[i].name != nullptr ? 1 : 0;
    const int meshes = handle->meshes.count;
    if (!lookup->byName.Resize(named) || !lookup->meshBones.Resize(meshes)) {
        FbxDelete(lookup);
        return nullptr;
    }
    int next = 0;
    for (int i = 0; i < table.count; ++i) {
        if (entries[i].name != nullptr) lookup->byName[next++] = i;
    }
    std::sort(lookup->byName.begin(), lookup->byName.end(), [entries](int a, int b) {
        const int order = std::strcmp(entries[a].name, entries[b].name);
        return order != 0 ? order < 0 : a < b;
    });
    std::fill(lookup->meshBones.begin(), lookup->meshBones.end(), -1);
    handle->slotLookups[slot] = lookup;
    return lookup;
}

FbxNode* FindInLookup(const RezidaModel* handle, int slot, const RezidaSlotLookup& lookup,
                      const char* name) {
    const auto* entries = rezidaArrayData<RezidaNameIndex>(handle->animationNodeNames[slot]);
    const std::int32_t* first =
        std::lower_bound(lookup.byName.begin(), lookup.byName.end(), name,
                         [entries](std::int32_t position, const char* sought) {
                             return std::strcmp(entries[position].name, sought) < 0;
                         });
    if (first == lookup.byName.end() || std::strcmp(entries[*first].name, name) != 0) {
        return nullptr;
    }
    return handle->animationScenes[slot]->NodeAt(entries[*first].index);
}

// The first node of the slot's scene with the name; null when none has it.
FbxNode* FindSlotNode(RezidaModel* handle, int slot, const char* name) {
    if (slot < 0 || slot >= kRezidaSlotCount || name == nullptr) return nullptr;
    const RezidaSlotLookup* lookup = SlotLookup(handle, slot);
    return lookup != nullptr ? FindInLookup(handle, slot, *lookup, name)
                             : ScanSlotNodes(handle, slot, name);
}

// The nodes of the mesh's bones in the slot, found at the mesh's first
// query; null when the slot is outside 0 .. 9 or memory runs out.
FbxNode* const* BoneNodes(RezidaModel* handle, int slot, int meshIndex) {
    if (slot < 0 || slot >= kRezidaSlotCount) return nullptr;
    RezidaSlotLookup* lookup = SlotLookup(handle, slot);
    if (lookup == nullptr || meshIndex >= lookup->meshBones.Count()) return nullptr;
    std::int32_t& start = lookup->meshBones[meshIndex];
    if (start >= 0) return lookup->boneNodes.Data() + start;
    const RezidaMesh& mesh = rezidaArrayData<RezidaMesh>(handle->meshes)[meshIndex];
    const int bones = mesh.boneNames.count;
    const int held = lookup->boneNodes.Count();
    if (bones > INT_MAX - held || !lookup->boneNodes.Resize(held + bones)) return nullptr;
    const auto* names = rezidaArrayData<const char*>(mesh.boneNames);
    for (int i = 0; i < bones; ++i) {
        lookup->boneNodes[held + i] =
            names[i] != nullptr ? FindInLookup(handle, slot, *lookup, names[i]) : nullptr;
    }
    start = held;
    return lookup->boneNodes.Data() + start;
}

// The node's animated global transform at the frame, times the static
// inverse in front of it.
void SkinningMatrix(FbxNode* node, float frame, const float inverse[16], float out[16]) {
    const FbxAffine4& global =
        node->GlobalTransformAt(FbxTimeValue(rezidaFrameToTicks(frame)), 0, false, false);
    float animated[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) animated[4 * r + c] = static_cast<float>(global.Element(r, c));
    }
    rezidaMultiplyMatrix4(animated, inverse, out);
}

// The slot as a slot never loaded is after a file without exactly one take:
// the new scene, no nodes, frames 0.0.
void ClearSlotTables(RezidaModel* handle, int slot) {
    rezidaReleaseSlotLookup(handle, slot);
    rezidaArrayRelease(handle->animationNodeNames[slot]);
    handle->startFrames[slot] = 0.0f;
    handle->endFrames[slot] = 0.0f;
}

}  // namespace

void rezidaReleaseSlotLookup(RezidaModel* handle, int slot) {
    FbxDelete(handle->slotLookups[slot]);
    handle->slotLookups[slot] = nullptr;
}

std::int64_t rezidaFrameToTicks(float frame) {
    const float ticks = FrameTicksAsFloat() * frame;
    // The product is truncated toward zero; a caller's frame that is not a
    // number, or lies beyond the tick range, is brought back into it.
    if (std::isnan(ticks)) return 0;
    if (ticks >= 9.2233720368547758e18f) return FbxTimeValue::kInfinite;
    if (ticks <= -9.2233720368547758e18f) return FbxTimeValue::kMinusInfinite;
    return static_cast<std::int64_t>(ticks);
}

void rezidaMultiplyMatrix4(const float a[16], const float b[16], float out[16]) {
    float result[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = b[4 * i + 0] * a[j];
            sum = sum + b[4 * i + 1] * a[4 + j];
            sum = sum + b[4 * i + 2] * a[8 + j];
            sum = sum + b[4 * i + 3] * a[12 + j];
            result[4 * i + j] = sum;
        }
    }
    std::memcpy(out, result, sizeof result);
}

std::int32_t rezidaLoadAnimationSlot(RezidaModel* handle, int slot, const char* path) {
    FbxImporter* importer = nullptr;
    FbxScene* scene = nullptr;
    int takes = 0;
    const FbxTakeRecord* take = nullptr;
    bool exceeded = false;
    {
        // The load counts against a budget of its own, as the model's did.
        FbxAllocationBudget budget(rezidaLoadAllowance(path));
        importer = FbxImporter::Create(handle->manager, "");
        if (importer == nullptr) return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
        if (!importer->Initialize(path, -1, handle->manager->IOSettingsPointer())) {
            importer->Dispose();
            return rezidaRecord(handle, budget.Exceeded() ? REZIDA_OUT_OF_MEMORY
                                                          : REZIDA_IMPORT_INIT_FAILED);
        }
        // A scene loaded earlier into the slot stays with the manager until
        // the handle is finalized.
        scene = FbxScene::Create(handle->manager, "animationScene");
        if (scene == nullptr) {
            importer->Dispose();
            return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
        }
        (void)importer->Import(scene, false);
        exceeded = budget.Exceeded();
        takes = importer->TakeCount();
        take = takes == 1 ? importer->TakeInfo(0) : nullptr;
    }
    if (exceeded) {
        // What the budget let in goes at once, outside it; the slot keeps
        // what it held.
        importer->Dispose();
        scene->Dispose();
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    const std::int32_t code = rezidaAdoptAnimationScene(handle, slot, scene, takes, take);
    importer->Dispose();
    return code;
}

std::int32_t rezidaAdoptAnimationScene(RezidaModel* handle, int slot, FbxScene* scene,
                                       int takeCount, const FbxTakeRecord* take) {
    handle->animationScenes[slot] = scene;
    // The previous node table named the nodes of the previous scene.
    ClearSlotTables(handle, slot);
    if (takeCount != 1 || take == nullptr) return rezidaRecord(handle, REZIDA_TAKE_COUNT_NOT_ONE);
    const float start = TicksToFrame(take->localStart + take->importOffset);
    const float end = TicksToFrame(take->localStop + take->importOffset);
    RezidaArray& names = handle->animationNodeNames[slot];
    const int count = scene->NodeCount();
    if (!rezidaArrayCreate(names, count, sizeof(RezidaNameIndex))) {
        return rezidaRecord(handle, REZIDA_OUT_OF_MEMORY);
    }
    for (int i = 0; i < count; ++i) {
        FbxNode* node = scene->NodeAt(i);
        const RezidaNameIndex entry{node != nullptr ? node->NameText() : nullptr, i, 0};
        (void)rezidaArrayAppend(names, &entry);
    }
    handle->startFrames[slot] = start;
    handle->endFrames[slot] = end;
    return 0;
}

std::int32_t rezidaComputeMeshMatrix(RezidaModel* handle, float frame, int meshIndex, int slot,
                                     float out[16]) {
    const RezidaMesh& mesh = rezidaArrayData<RezidaMesh>(handle->meshes)[meshIndex];
    FbxNode* node = FindSlotNode(handle, slot, mesh.nodeName);
    if (node == nullptr) {
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return 0;
    }
    SkinningMatrix(node, frame, mesh.inverseGlobal, out);
    return 0;
}

std::int32_t rezidaComputeBoneMatrices(RezidaModel* handle, float frame, int meshIndex, int slot,
                                       float* out, int capacity) {
    const RezidaMesh& mesh = rezidaArrayData<RezidaMesh>(handle->meshes)[meshIndex];
    const int bones = mesh.boneNames.count;
    // Even a mesh without bones needs room for its one matrix.
    if (capacity < 1 || bones > capacity) return rezidaRecord(handle, REZIDA_BUFFER_TOO_SMALL);
    if (bones == 0) {
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return 0;
    }
    const auto* names = rezidaArrayData<const char*>(mesh.boneNames);
    const auto* inverses = rezidaArrayData<float>(mesh.boneInverseGlobals);
    FbxNode* const* nodes = BoneNodes(handle, slot, meshIndex);
    for (int i = 0; i < bones; ++i) {
        FbxNode* node = nodes != nullptr ? nodes[i] : FindSlotNode(handle, slot, names[i]);
        if (node == nullptr) {
            std::memcpy(out + 16 * i, kIdentity, sizeof kIdentity);
            return rezidaRecord(handle, REZIDA_BONE_NOT_FOUND);
        }
        SkinningMatrix(node, frame, inverses + 16 * i, out + 16 * i);
    }
    return 0;
}

}  // namespace rezida
