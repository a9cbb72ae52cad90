// The two channels that refer to scene objects: material channels, whose
// direct array follows the materials of the node using the geometry, and
// texture channels, which add a blend mode and an alpha for layering.
#pragma once

#include <cstdint>

#include "geometry/layers/channel_storage.h"
#include "geometry/layers/layer_channel.h"

namespace rezida {

class FbxNode;
class FbxObject;

// The storage of a material channel's direct array: it mirrors the materials
// of one of the nodes that use the geometry. An empty block is filled from
// the node's materials whenever the array is locked; giving back the write
// lock puts the node's materials in the array's order, the node's other
// materials after them.
class FbxNodeMaterialStorage final : public FbxChannelStorage {
public:
    FbxNodeMaterialStorage() noexcept : FbxChannelStorage(sizeof(void*)) {}

    void Lock() override;
    void Unlock() override;
    void SetOwner(FbxLayerContainer* owner, int nodeInstance) override {
        owner_ = owner;
        nodeInstance_ = nodeInstance;
    }
    FbxLayerContainer* Owner() const noexcept { return owner_; }
    int NodeInstance() const noexcept { return nodeInstance_; }
    // The node-instance-th node using the owner; null without owner or
    // node.
    FbxNode* LinkedNode() const;

private:
    FbxLayerContainer* owner_ = nullptr;
    int nodeInstance_ = 0;
};

// Elements are the materials (FbxSurfaceMaterial objects) as objects: the
// geometry library cannot name the shading classes above it.
class FbxMaterialChannel final : public FbxTypedLayerChannel<FbxObject*> {
public:
    FbxMaterialChannel() : FbxTypedLayerChannel(kDirect) {}

    // Registers with the owner, then points the direct array's storage at
    // the owner and the node instance.
    bool SetOwner(FbxLayerContainer* owner, int nodeInstance) override;
    // SetOwner with the current owner and another node instance.
    bool SetNodeInstance(int nodeInstance) { return SetOwner(owner_, nodeInstance); }
    // The stored object addresses may name objects destroyed since they were
    // written: only live objects of the owner's manager come back (the others
    // become null), and only then is the node given the array's order.
    bool ReadContent(FbxCallerStream& stream) override;

private:
    // The direct array takes the node-material storage.
    bool CreateArrays() override;
};

// Elements are texture objects.
class FbxTextureChannel final : public FbxTypedLayerChannel<FbxObject*> {
public:
    // How a texture combines with the ones below it.
    enum BlendMode : std::int32_t {
        kTranslucent = 0,
        kAdd,
        kModulate,
        kModulate2,
        kOver,
        kNormal,
        kDissolve,
        kDarken,
        kColorBurn,
        kLinearBurn,
        kDarkerColor,
        kLighten,
        kScreen,
        kColorDodge,
        kLinearDodge,
        kLighterColor,
        kSoftLight,
        kHardLight,
        kVividLight,
        kLinearLight,
        kPinLight,
        kHardMix,
        kDifference,
        kExclusion,
        kSubtract,
        kDivide,
        kHue,
        kSaturation,
        kColor,
        kLuminosity,
        kOverlay,
        kMaxBlend,
    };

    FbxTextureChannel() : FbxTypedLayerChannel(kIndexToDirect) {}

    // The names files give the blend modes; null outside 0..31. The names of
    // Screen and Hardlight end in a tab character, as files write them. The
    // reverse look-up gives -1 for an unknown or null name.
    static const char* BlendModeName(std::int32_t mode);
    static std::int32_t BlendModeFromName(const char* name);

    std::int32_t Blend() const noexcept { return blendMode_; }
    void SetBlend(std::int32_t mode) noexcept { blendMode_ = mode; }
    double Alpha() const noexcept { return alpha_; }
    void SetAlpha(double alpha) noexcept { alpha_ = alpha; }

    // Only live objects of the owner's manager come back; the other stored
    // addresses become null.
    bool ReadContent(FbxCallerStream& stream) override;

    // The values plus the blend mode and the alpha.
    int MemorySize() override;

private:
    std::int32_t blendMode_ = kTranslucent;
    double alpha_ = 1.0;
};

}  // namespace rezida
