/*
 * Adjusts a scene's animation after a read in two independent passes. The first builds a table
 * from the switcher's camera names to scene camera positions, then puts stored values and keys
 * alike through the same range-checked lookup. The second copies a shape-named property's value to
 * the channel, walks each layer of each stack to carry its channel values and curves across, and
 * removes the property last, since the walk still finds the curve nodes through it. Renumbering
 * must run once per read: a second run would take the new numbers for old ones.
 */
#include "animation/eval/scene_curve_fixups.h"

#include <cstring>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fileio/document_read/scene_fixups.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"

namespace rezida {

namespace {

// The scene's switcher, taken through its first node, with one entry per
// name of its list: the 1-based position of the camera of that name among
// the scene's cameras, 0 for none. Null without a switcher, with an empty
// list or without room for the table.
FbxCameraSwitcher* IndexMap(FbxScene& scene, FbxDynArray<int>& map) {
    FbxProducerCameras* producer = scene.ProducerCameras();
    FbxNodeAttribute* held = producer != nullptr ? producer->CameraSwitcher() : nullptr;
    FbxNode* node = held != nullptr ? held->NodeAt(0) : nullptr;
    FbxCameraSwitcher* switcher = node != nullptr ? node->CameraSwitcher() : nullptr;
    if (switcher == nullptr || switcher->CameraNameCount() <= 0) return nullptr;
    FbxDynArray<const FbxCamera*> cameras;
    FbxForEachSceneMember<FbxCamera>(scene, FbxCamera::StaticClassId(),
                                     [&cameras](FbxCamera& camera) { (void)cameras.Append(&camera); });
    if (!map.Resize(switcher->CameraNameCount())) return nullptr;
    for (int i = 0; i < map.Count(); ++i) {
        map[i] = 0;
        const char* wanted = switcher->CameraNameAt(i);
        // The search stops at the first match because map[i] is then no longer 0, so of several
        // cameras with one name the earliest wins.
        for (int c = 0; c < cameras.Count() && map[i] == 0; ++c) {
            const char* name = cameras[c]->NameText();
            if (name[0] == '\0' && cameras[c]->NodeAt(0) != nullptr) {
                name = cameras[c]->NodeAt(0)->NameText();
            }
            if (std::strcmp(name, wanted) == 0) map[i] = c + 1;
        }
    }
    return switcher;
}

// The new index of a value the file wrote, cut toward zero. The range is
// checked before the cut, so that no value of a file (however large, or not
// a number) is converted outside what an int holds.
bool Remapped(const FbxDynArray<int>& map, double value, int* to) {
    // With three names, 3.9 passes and is cut to 3, while 4.0 and 0.5 are refused. Written as a
    // negated test, so that not-a-number, which fails both comparisons, is refused too.
    if (!(value >= 1.0 && value < static_cast<double>(map.Count()) + 1.0)) return false;
    const int index = map[static_cast<int>(value) - 1];
    // 0 marks a name without a camera; the caller then keeps the old value.
    if (index == 0) return false;
    *to = index;
    return true;
}

// Each key is read and written once at its own index, so swapped numbers do not undo each other:
// with the table {2, 1} keys of 1, 2 become 2, 1.
void RemapKeys(const FbxDynArray<int>& map, FbxAnimCurve& curve) {
    int to = 0;
    for (int k = 0; k < curve.KeyCount(); ++k) {
        if (Remapped(map, curve.KeyValue(k), &to)) curve.SetKeyValue(k, static_cast<float>(to));
    }
}

}  // namespace

void FbxRemapCameraSwitcherIndices(FbxScene& scene, FbxCameraIndexCurves curves) {
    FbxDynArray<int> map;
    FbxCameraSwitcher* switcher = IndexMap(scene, map);
    if (switcher == nullptr) return;
    const FbxPropertyRef& index = switcher->CameraIndexProperty();
    FbxForEachSceneMember<FbxAnimStack>(
        scene, FbxAnimStack::StaticClassId(), [&](FbxAnimStack& stack) {
            int to = 0;
            if (curves == FbxCameraIndexCurves::kFirstLayerCurve) {
                auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(
                    index.ChannelCurve(stack.AnimLayerAt(0), nullptr, false));
                // Leaves this stack only; the visit goes on with the next one.
                if (curve == nullptr) return;
                if (Remapped(map, curve->DefaultValue(), &to)) {
                    curve->SetDefaultValue(static_cast<float>(to));
                }
                RemapKeys(map, *curve);
                return;
            }
            for (int l = 0; l < stack.LayerCount(); ++l) {
                FbxAnimCurveNode* node = index.AnimCurveNodeIn(stack.AnimLayerAt(l), false);
                if (node == nullptr) continue;
                // The channel's value and its curve's keys are stored apart, so both are
                // renumbered; a channel without a curve still has its value changed.
                const FbxPropertyRef channel = node->ChannelProperty(0);
                if (channel.IsUsable() && Remapped(map, channel.GetDouble(), &to)) {
                    (void)channel.SetInteger(to);
                }
                if (FbxAnimCurve* curve = node->CurveAt(0, 0)) RemapKeys(map, *curve);
            }
        });
}

void FbxMoveOlderDeformPercent(FbxScene& scene, FbxGeometry& geometry, const FbxShape& shape,
                               FbxBlendShapeChannel& channel) {
    FbxPropertyRef older = geometry.PropertyByName(shape.NameText());
    if (!older.IsUsable() && geometry.NodeAt(0) != nullptr) {
        older = geometry.NodeAt(0)->PropertyByName(shape.NameText());
    }
    if (!older.IsUsable()) return;
    const FbxPropertyRef& percent = channel.DeformPercent();
    (void)percent.CopyValueFrom(older);
    FbxForEachSceneMember<FbxAnimStack>(
        scene, FbxAnimStack::StaticClassId(), [&](FbxAnimStack& stack) {
            for (int l = 0; l < stack.LayerCount(); ++l) {
                FbxAnimLayer* layer = stack.AnimLayerAt(l);
                FbxAnimCurveNode* from = older.AnimCurveNodeIn(layer, false);
                if (from == nullptr) continue;
                // Made only in layers where the older property has a node, so the other layers
                // gain no empty one.
                FbxAnimCurveNode* to = percent.AnimCurveNodeIn(layer, true);
                if (to == nullptr) continue;
                for (int k = 0; k < from->ChannelCount(); ++k) {
                    (void)to->SetChannelValue(k, from->ChannelFloat(k, 0.0f));
                    from->MoveChannelCurvesTo(*to, k);
                }
                // Comes after the curves have moved, so that only the emptied node goes.
                from->Dispose();
            }
        });
    (void)older.Remove();
}

}  // namespace rezida
