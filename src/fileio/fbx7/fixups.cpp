// What a scene needs once every object, connection, take and embedded file
// of an FBX 7 file is read: the file's producer camera nodes become the
// scene's producer cameras, numbers that depend on the order of things in
// the file are renumbered, and properties older versions stored differently
// take their current form.
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/importer.h"
#include "fileio/scene_fixups.h"
#include "foundation/dyn_array.h"
#include "object/object_criterion.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/settings/producer_cameras.h"
#include "shading/camera.h"
#include "shading/camera_switcher.h"
#include "shading/layered_texture.h"
#include "shading/texture.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kOpenVertexCachesOption[] = "Import|AdvOptGrp|FileFormat|Fbx|OpenVertexCaches";

// A camera is known by its name, or by its first node's when it has none.
FbxCharString CameraName(const FbxCamera& camera) {
    FbxCharString name(camera.NameText());
    if (!name.IsBlank()) return name;
    const FbxObject* node = FbxPropertyRef::RootOf(&camera).DestinationObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId()), 0);
    return node != nullptr ? FbxCharString(node->NameText()) : name;
}

}  // namespace

void FbxReaderV7State::FixUpScene(FbxScene* scene) {
    if (scene == nullptr) return;
    TakeProducerCameraNodes(scene);
    if (scene->RootNode() != nullptr) scene->FixSkeletonInheritTypes(scene->RootNode());
    RemapCameraSwitcherIndices(scene);
    RebuildTrimRegions(scene);
    // Shapes hold offsets until expanded, exactly once.
    if (BoolOption(kShapeOption, true)) ExpandShapes(scene);
    int major = 0;
    int minor = 0;
    if (importer_ != nullptr) importer_->FileVersion(&major, &minor, nullptr);
    if (major < 7 || minor < 2) UpgradeLayeredTextureAlpha(scene);
    const int version = codec_ != nullptr ? codec_->FileVersion() : 0;
    if (version <= 7200) {
        UpgradeLightAngles(scene);
        FbxForEachSceneMember<FbxCharacter>(*scene, FbxCharacter::StaticClassId(),
                                    [](FbxCharacter& character) { character.UpgradeProperties(); });
    }
    if (version <= 7400) TurnConstrainedObjectsRound(scene);
    // A plain load opens no file the model names.
    if (BoolOption(kOpenVertexCachesOption, false)) FixVertexCacheChannelTypes(scene);
    PlaceProducerCameras(scene);
}

void FbxReaderV7State::TakeProducerCameraNodes(FbxScene* scene) {
    FbxForgetObject forget;
    forget.forget = [](void* state, FbxObject* object) {
        static_cast<FbxReaderV7State*>(state)->ForgetObject(object);
    };
    forget.context = this;
    FbxTakeProducerCameraNodes(*scene, nodes_, true, forget);
}

void FbxReaderV7State::RemapCameraSwitcherIndices(FbxScene* scene) {
    FbxProducerCameras* producer = scene->ProducerCameras();
    if (producer == nullptr || producer->CameraSwitcher() == nullptr) return;
    FbxNode* node = producer->CameraSwitcher()->NodeAt(0);
    FbxCameraSwitcher* switcher = node != nullptr ? node->CameraSwitcher() : nullptr;
    if (switcher == nullptr || switcher->CameraNameCount() <= 0) return;
    const int n = switcher->CameraNameCount();

    // The file numbers the cameras by the switcher's names from 1; the scene
    // by its own cameras from 1. 0 marks a name no camera answers.
    FbxDynArray<int> remap;
    if (!remap.Resize(n)) return;
    FbxDynArray<FbxCamera*> cameras;
    FbxForEachSceneMember<FbxCamera>(*scene, FbxCamera::StaticClassId(),
                             [&cameras](FbxCamera& camera) { (void)cameras.Append(&camera); });
    for (int i = 0; i < n; ++i) {
        const FbxCharString wanted(switcher->CameraNameAt(i));
        for (int c = 0; c < cameras.Count(); ++c) {
            if (CameraName(*cameras[c]).Equals(wanted)) {
                remap[i] = c + 1;
                break;
            }
        }
    }
    const auto mapped = [&remap, n](int value, int* to) {
        if (value < 1 || value > n || remap[value - 1] == 0) return false;
        *to = remap[value - 1];
        return true;
    };
    const FbxPropertyRef index = switcher->PropertyByName("Camera Index");
    if (!index.IsUsable()) return;
    FbxForEachSceneMember<FbxAnimStack>(
        *scene, FbxAnimStack::StaticClassId(), [&](FbxAnimStack& stack) {
            for (int l = 0; l < stack.LayerCount(); ++l) {
                FbxAnimCurveNode* curveNode = index.AnimCurveNodeIn(stack.AnimLayerAt(l), false);
                if (curveNode == nullptr) continue;
                int to = 0;
                const FbxPropertyRef channel = curveNode->ChannelProperty(0);
                if (channel.IsUsable() && mapped(channel.GetInteger(), &to)) {
                    (void)channel.SetInteger(to);
                }
                FbxAnimCurve* curve = curveNode->CurveAt(0, 0);
                if (curve == nullptr) continue;
                for (int k = 0; k < curve->KeyCount(); ++k) {
                    if (mapped(static_cast<int>(curve->KeyValue(k)), &to)) {
                        curve->SetKeyValue(k, static_cast<float>(to));
                    }
                }
            }
        });
}

void FbxReaderV7State::UpgradeLightAngles(FbxScene* scene) {
    // Lights of these files kept their cone angles under older names; the
    // current ones take them unless the file set them itself.
    FbxUpgradeLightAngles(*scene, true);
}

void FbxReaderV7State::PlaceProducerCameras(FbxScene* scene) { FbxPlaceProducerCameras(*scene); }

void FbxReaderV7State::UpgradeLayeredTextureAlpha(FbxScene* scene) {
    FbxForEachSceneMember<FbxLayeredTexture>(
        *scene, FbxLayeredTexture::StaticClassId(), [](FbxLayeredTexture& layered) {
            const FbxPropertyRef root = layered.RootProperty();
            const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(FbxTexture::StaticClassId());
            const int count = root.CountSourceObjectsMatching(criterion);
            for (int i = 0; i < count; ++i) {
                FbxObject* texture = root.SourceObjectMatchingAt(criterion, i);
                const FbxPropertyRef alpha =
                    texture != nullptr ? texture->PropertyByName("Texture alpha")
                                       : FbxPropertyRef();
                if (alpha.IsUsable()) (void)layered.SetTextureAlpha(i, alpha.GetDouble());
            }
        });
}

void FbxReaderV7State::TurnConstrainedObjectsRound(FbxScene* scene) {
    FbxTurnConstrainedObjectsRound(*scene);
}

}  // namespace rezida
