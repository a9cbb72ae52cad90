#include "geometry/layers/material_channel.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "foundation/containers/dyn_array.h"
#include "foundation/memory/memory_hooks.h"
#include "geometry/layer_container.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

bool IsLiveObject(const FbxObjectManager& manager, const FbxObject* object) {
    for (int i = 0; i < manager.CountObjects(); ++i) {
        if (manager.ObjectAt(i) == object) return true;
    }
    return false;
}

// Content stores hold object addresses, which are only worth what the objects
// still are: an element that is no live object of the owner's manager (every
// element, without owner) becomes null before anything follows it.
void DropUnknownObjects(FbxChannelArray& array, const FbxLayerContainer* owner) {
    const FbxObjectManager* manager = owner != nullptr ? owner->OwningManager() : nullptr;
    FbxChannelStorage* storage = array.Storage();
    if (storage == nullptr) return;
    for (int i = 0; i < storage->Count(); ++i) {
        FbxObject* element = nullptr;
        std::memcpy(&element, storage->ElementAt(i), sizeof element);
        if (element == nullptr || (manager != nullptr && IsLiveObject(*manager, element))) continue;
        std::memset(storage->ElementAt(i), 0, sizeof element);
    }
}

constexpr const char* kBlendModeNames[] = {
    "Translucent", "Add",         "Modulate",    "Modulate2",    "Over",        "Normal",
    "Dissolve",    "Darken",      "Colorburn",   "Linearburn",   "Darkercolor", "Lighten",
    "Screen\t",    "Colordodge",  "Lineardodge", "Lightercolor", "Softlight",   "Hardlight\t",
    "Vividlight",  "Linearlight", "Pinlight",    "Hardmix",      "Difference",  "Exclusion",
    "Subtract",    "Divide",      "Hue",         "Saturation",   "Color",       "Luminosity",
    "Overlay",     "MaxBlend",
};
static_assert(std::size(kBlendModeNames) == FbxTextureChannel::kMaxBlend + 1);

}  // namespace

FbxMaterialChannel* FbxLayerChannel::CreateMaterial(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxMaterialChannel>(owner, name, "LayerElementMaterial");
}

FbxTextureChannel* FbxLayerChannel::CreateTexture(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxTextureChannel>(owner, name, "LayerElementTexture");
}

FbxNode* FbxNodeMaterialStorage::LinkedNode() const {
    return owner_ != nullptr ? owner_->NodeAt(nodeInstance_) : nullptr;
}

void FbxNodeMaterialStorage::Lock() {
    // While objects go down in bulk the node may be half gone; and an array
    // filled once is not refreshed.
    if (FbxObject::SkipSourceDestruction() || Count() > 0 || owner_ == nullptr) return;
    const FbxNode* node = LinkedNode();
    if (node == nullptr) return;
    const int count = node->MaterialCount();
    if (count <= 0 || !ResizeExact(count)) return;
    for (int i = 0; i < count; ++i) {
        FbxObject* material = node->MaterialObjectAt(i);
        std::memcpy(ElementAt(i), &material, sizeof material);
    }
}

void FbxNodeMaterialStorage::Unlock() {
    if (FbxObject::SkipSourceDestruction() || owner_ == nullptr) return;
    FbxNode* node = LinkedNode();
    if (node == nullptr) return;
    FbxDynArray<FbxObject*> remembered;
    const int count = node->MaterialCount();
    // Without room to remember them the materials are left as they are,
    // rather than lost.
    if (!remembered.Resize(count)) return;
    for (int i = 0; i < count; ++i) remembered[i] = node->MaterialObjectAt(i);
    node->DetachAllMaterials();
    for (int i = 0; i < Count(); ++i) {
        FbxObject* material = nullptr;
        std::memcpy(&material, ElementAt(i), sizeof material);
        node->AddMaterial(material);
    }
    const FbxPropertyRef root = FbxPropertyRef::RootOf(node);
    for (FbxObject* material : remembered) {
        if (material != nullptr && !root.HasSourceObject(material)) node->AddMaterial(material);
    }
}

bool FbxMaterialChannel::CreateArrays() {
    auto* storage = FbxNew<FbxNodeMaterialStorage>();
    if (storage == nullptr) return false;
    direct_.ReplaceStorage(storage);
    return true;
}

bool FbxMaterialChannel::SetOwner(FbxLayerContainer* owner, int nodeInstance) {
    const bool registered = FbxLayerChannel::SetOwner(owner, nodeInstance);
    direct_.SetStorageOwner(owner_, nodeInstance);
    return registered;
}

bool FbxMaterialChannel::ReadContent(FbxCallerStream& stream) {
    auto* storage = static_cast<FbxNodeMaterialStorage*>(direct_.Storage());
    if (storage == nullptr) return FbxLayerChannel::ReadContent(stream);
    FbxLayerContainer* owner = storage->Owner();
    const int nodeInstance = storage->NodeInstance();
    // Read as a plain reference array, so that the node never sees an
    // element before it is known to be an object.
    direct_.SetStorageOwner(nullptr, 0);
    const bool read = FbxLayerChannel::ReadContent(stream);
    DropUnknownObjects(direct_, owner);
    direct_.SetStorageOwner(owner, nodeInstance);
    // What giving back the write lock of the read would have done.
    if (!direct_.IsWriteLocked()) storage->Unlock();
    return read;
}

bool FbxTextureChannel::ReadContent(FbxCallerStream& stream) {
    const bool read = FbxLayerChannel::ReadContent(stream);
    DropUnknownObjects(direct_, owner_);
    return read;
}

const char* FbxTextureChannel::BlendModeName(std::int32_t mode) {
    return mode >= 0 && mode <= kMaxBlend ? kBlendModeNames[mode] : nullptr;
}

std::int32_t FbxTextureChannel::BlendModeFromName(const char* name) {
    if (name == nullptr) return -1;
    for (std::int32_t mode = 0; mode <= kMaxBlend; ++mode) {
        if (std::strcmp(kBlendModeNames[mode], name) == 0) return mode;
    }
    return -1;
}

int FbxTextureChannel::MemorySize() {
    const std::int64_t bytes = static_cast<std::int64_t>(FbxLayerChannel::MemorySize()) + 12;
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

}  // namespace rezida
