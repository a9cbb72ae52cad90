// Textures stacked over one another: the layers are the textures connected
// as sources of the layered texture's root property, in connection order,
// and each has a record of how it blends over the layers before it (a blend
// mode and an alpha). Records follow the connections: a new layer appends
// one, a layer leaving takes its own away. The readers may also size and
// fill the records from a file, so there can be more or fewer records than
// layers.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "shading/textures/texture.h"

namespace rezida {

class FbxLayeredTexture : public FbxTexture {
public:
    // What a newly connected layer gets.
    static constexpr std::int32_t kNewLayerBlendMode = 5;
    static constexpr double kNewLayerAlpha = 1.0;

    struct LayerRecord {
        std::int32_t blendMode;
        double alpha;
    };

    FbxLayeredTexture(FbxObjectManager* manager, const char* name) : FbxTexture(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLayeredTexture* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxLayeredTexture* CreateIn(FbxObject* container, const char* name);

    // The texture's copy, then the records; only from another layered
    // texture. When memory runs out the records stay as they were.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Keeps the records in step with the textures connected to the root
    // property (see the file comment).
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;

    // ---- Records. An index outside the records is refused. ----

    int LayerRecordCount() const noexcept { return records_.Count(); }
    // Sizes the records as a file declares them; new records hold blend mode
    // 0 and alpha 0. False, with the records unchanged, for a negative count
    // or when memory runs out.
    [[nodiscard]] bool ResizeLayerRecords(int count);
    // Any mode of 0 or more.
    bool SetTextureBlendMode(int index, std::int32_t mode);
    bool TextureBlendMode(int index, std::int32_t& mode) const;
    // Alphas from 0 to 1 inclusive; a NaN is refused.
    bool SetTextureAlpha(int index, double alpha);
    bool TextureAlpha(int index, double& alpha) const;

    // The same layers in the same order with equal blend modes (alphas are
    // not compared), and the texture's equality.
    bool Equals(const FbxLayeredTexture& other) const;

private:
    bool InRecords(int index) const noexcept { return index >= 0 && index < records_.Count(); }

    FbxDynArray<LayerRecord> records_;
};

}  // namespace rezida
