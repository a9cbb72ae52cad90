#include "geometry/layers/material_channel.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "foundation/memory_hooks.h"

namespace rezida {
namespace {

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
