/*
 * Keeps blend records beside the connected layers and changes them when connection events arrive.
 * A record does not name its texture: record i belongs to SourceTextureAt(i), so the two lists are
 * joined by index alone. The accessors check an index against the records, not against the layers,
 * which lets records be filled before their textures are connected.
 */
#include "shading/textures/layered_texture.h"

#include "object/classes/class_table.h"
#include "object/properties/link_point.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxLayeredTexture::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::LayeredTexture);
}

FbxClassInfo* FbxLayeredTexture::ClassIdOf() const { return StaticClassId(); }

FbxLayeredTexture* FbxLayeredTexture::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLayeredTexture>(manager, name);
}

FbxLayeredTexture* FbxLayeredTexture::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLayeredTexture>(container, name);
}

FbxObject& FbxLayeredTexture::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* layered = dynamic_cast<const FbxLayeredTexture*>(&other);
    if (layered == nullptr) return *this;
    FbxTexture::CopyFromPeer(other);
    // Records are gathered aside and moved in only when complete. The base copy has already run by
    // then, so if Resize fails the texture has the other's base values with its own old records.
    FbxDynArray<LayerRecord> copy;
    if (!copy.Resize(layered->records_.Count())) return *this;
    for (int i = 0; i < copy.Count(); ++i) copy[i] = layered->records_[i];
    records_ = static_cast<FbxDynArray<LayerRecord>&&>(copy);
    return *this;
}

bool FbxLayeredTexture::OnConnectionEvent(const FbxConnectionEvent& event) {
    // The base class sees each event first, and its answer is returned on every path; changes to
    // the records never alter it.
    const bool result = FbxTexture::OnConnectionEvent(event);
    // Only layers count: textures connected to the root property, whose own
    // root stands for them, made from the layered texture's side.
    if (event.throughSource != 0 || event.source == nullptr || event.destination == nullptr ||
        *event.destination != RootProperty()) {
        return result;
    }
    FbxObject* owner = event.source->OwnerObject();
    if (owner == nullptr || owner == this || *event.source != owner->RootProperty() ||
        FbxCastToTexture(owner) == nullptr) {
        return result;
    }
    // The count must already include the new link. With 2 records and a third texture just
    // connected, 2 < 3 appends one; with 3 records sized beforehand, 3 < 3 is false and their
    // values stay.
    if (event.code == FbxConnectionEvent::kConnected) {
        // Records a file filled keep their values; only the new layer's
        // record is set up.
        if (records_.Count() < SourceTextureCount()) {
            (void)records_.Append(LayerRecord{kNewLayerBlendMode, kNewLayerAlpha});
        }
    } else if (event.code == FbxConnectionEvent::kBeforeDisconnect) {
        // The link must still be there, since the search finds the record's index through it. With
        // layers A, B, C and B leaving, i = 2 is passed over and record 1 goes; C's record moves
        // to index 1, where C will be.
        for (int i = SourceTextureCount() - 1; i >= 0; --i) {
            if (SourceTextureAt(i) != owner) continue;
            (void)records_.RemoveAt(i);
            break;
        }
    }
    return result;
}

bool FbxLayeredTexture::ResizeLayerRecords(int count) { return records_.Resize(count); }

bool FbxLayeredTexture::SetTextureBlendMode(int index, std::int32_t mode) {
    if (!InRecords(index) || mode < 0) return false;
    records_[index].blendMode = mode;
    return true;
}

bool FbxLayeredTexture::TextureBlendMode(int index, std::int32_t& mode) const {
    // A refused index leaves the output argument as it was.
    if (!InRecords(index)) return false;
    mode = records_[index].blendMode;
    return true;
}

bool FbxLayeredTexture::SetTextureAlpha(int index, double alpha) {
    // Written so that a NaN fails both tests.
    if (!InRecords(index) || !(alpha >= 0.0 && alpha <= 1.0)) return false;
    records_[index].alpha = alpha;
    return true;
}

bool FbxLayeredTexture::TextureAlpha(int index, double& alpha) const {
    if (!InRecords(index)) return false;
    alpha = records_[index].alpha;
    return true;
}

bool FbxLayeredTexture::Equals(const FbxLayeredTexture& other) const {
    const int layers = SourceTextureCount();
    if (layers != other.SourceTextureCount()) return false;
    for (int i = 0; i < layers; ++i) {
        // Layers are compared by identity, so two separate textures with equal contents count as
        // different.
        if (SourceTextureAt(i) != other.SourceTextureAt(i)) return false;
        // A layer without a record makes the answer false, while records beyond the last layer are
        // not looked at.
        if (!InRecords(i) || !other.InRecords(i)) return false;
        if (records_[i].blendMode != other.records_[i].blendMode) return false;
    }
    return FbxTexture::Equals(other);
}

}  // namespace rezida
