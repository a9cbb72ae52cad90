/*
 * Walks an original container and its copy in parallel and rewrites the object pointers in the
 * copy's direct arrays, so that they lead to the duplicates recorded in the set. Materials are
 * handled first, then textures, and both go through the same comparison of array sizes before a
 * shared routine replaces the elements. The original is only read; its elements serve as the keys
 * for looking up the duplicates. A failure ends the walk, and elements already replaced stay
 * replaced.
 */
#include "geometry/layer_references.h"

#include "geometry/layer_container.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "object/classes/class_table.h"
#include "scene/copying/duplicator.h"

namespace rezida {
namespace {

// Both direct arrays exist, hold the same number of elements, and the
// original has some (an empty original leaves nothing to point elsewhere).
enum class Match { kNothingToDo, kMatch, kMismatch };

Match Compare(FbxChannelArray* original, FbxChannelArray* copy) {
    const int count = original != nullptr ? original->Count() : 0;
    // A negative count, which a write-locked array reports, is treated like an empty one. For the
    // copy it is a mismatch instead, since it cannot equal a positive count.
    if (count <= 0) return Match::kNothingToDo;
    if (copy == nullptr || copy->Count() != count) return Match::kMismatch;
    return Match::kMatch;
}

// Element j of `copy` becomes the copy of the object element j of `original`
// refers to, when that object was copied and its copy is of `slot`; a copy of
// another class gives null.
bool RepointElements(FbxChannelArray& original, FbxChannelArray& copy,
                     const FbxDuplicateSet& set, FbxClassSlot slot) {
    // The array is asked for its own kind, so the view is the storage itself and an assignment to
    // an element changes the copy at once. Elements skipped below keep their values.
    auto* elements = copy.LockAs<FbxObject*>(FbxChannelArray::kRead, FbxValueKind::kReference);
    if (elements == nullptr) return false;
    bool result = true;
    const int count = original.Count();
    for (int j = 0; j < count; ++j) {
        FbxObject* referenced = nullptr;
        if (!original.ValueAt(j, &referenced, FbxValueKind::kReference)) {
            // The failure is remembered rather than returned, so the remaining elements are still
            // handled and the view is still given back after the loop.
            result = false;
            continue;
        }
        if (referenced == nullptr || !set.Holds(referenced)) continue;
        FbxObject* replacement = set.CopyOf(referenced);
        elements[j] = FbxIsOfSlot(replacement, slot) ? replacement : nullptr;
    }
    copy.ReleaseView(elements, FbxValueKind::kReference);
    return result;
}

bool RemapMaterials(const FbxLayerContainer& copied, FbxLayerContainer& copy,
                    const FbxDuplicateSet& set) {
    const int kind = FbxLayerChannel::kMaterial;
    for (int i = 0; i < copied.CountLayersWithChannel(kind, false); ++i) {
        const FbxGeometryLayer* layer = copied.LayerWithChannelConst(i, kind, false);
        FbxMaterialChannel* channel = layer != nullptr ? layer->MaterialChannel() : nullptr;
        if (channel == nullptr) continue;
        // Layers are paired by their rank among those with a material channel, not by layer index:
        // i = 1 is the second such layer on both sides.
        FbxGeometryLayer* copyLayer = copy.LayerWithChannel(i, kind, false);
        FbxMaterialChannel* copyChannel =
            copyLayer != nullptr ? copyLayer->MaterialChannel() : nullptr;
        // A missing channel in the copy becomes a null array, which passes when the original lists
        // no materials. RemapTextures is stricter and fails on a missing channel even when the
        // original's is empty.
        FbxChannelArray* copyArray = copyChannel != nullptr ? &copyChannel->DirectArray() : nullptr;
        switch (Compare(&channel->DirectArray(), copyArray)) {
            case Match::kNothingToDo:
                // This continues the enclosing loop, not the switch, so the next layer is taken.
                continue;
            case Match::kMismatch:
                return false;
            case Match::kMatch:
                if (!RepointElements(channel->DirectArray(), *copyArray, set,
                                     FbxClassSlot::SurfaceMaterial)) {
                    return false;
                }
        }
    }
    return true;
}

bool RemapTextures(const FbxLayerContainer& copied, FbxLayerContainer& copy,
                   const FbxDuplicateSet& set) {
    for (int l = 0; l < copied.LayerCount(); ++l) {
        const FbxGeometryLayer* layer = copied.Layer(l);
        if (layer == nullptr) continue;
        // Unlike materials, textures are paired by plain layer index, so the copy needs a layer at
        // each index where the original has one.
        FbxGeometryLayer* copyLayer = copy.Layer(l);
        if (copyLayer == nullptr) return false;
        for (int k = FbxLayerChannel::kFirstTextureKind; k <= FbxLayerChannel::kLastTextureKind;
             ++k) {
            FbxTextureChannel* channel = layer->TextureChannel(k);
            if (channel == nullptr) continue;
            FbxTextureChannel* copyChannel = copyLayer->TextureChannel(k);
            if (copyChannel == nullptr) return false;
            switch (Compare(&channel->DirectArray(), &copyChannel->DirectArray())) {
                case Match::kNothingToDo:
                    continue;
                case Match::kMismatch:
                    return false;
                case Match::kMatch:
                    if (!RepointElements(channel->DirectArray(), copyChannel->DirectArray(), set,
                                         FbxClassSlot::Texture)) {
                        return false;
                    }
            }
        }
    }
    return true;
}

}  // namespace

bool FbxLayerReferences::Remap(const FbxObject& copied, FbxObject& copy,
                               const FbxDuplicateSet& set) {
    const auto* original = dynamic_cast<const FbxLayerContainer*>(&copied);
    if (original == nullptr) return true;
    auto* target = dynamic_cast<FbxLayerContainer*>(&copy);
    if (target == nullptr) return false;
    // When the materials fail, the textures are not touched at all.
    return RemapMaterials(*original, *target, set) && RemapTextures(*original, *target, set);
}

}  // namespace rezida
