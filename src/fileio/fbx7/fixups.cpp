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
#include "foundation/dyn_array.h"
#include "object/object_criterion.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/constraint.h"
#include "scene/settings/producer_cameras.h"
#include "shading/camera.h"
#include "shading/camera_switcher.h"
#include "shading/layered_texture.h"
#include "shading/light.h"
#include "shading/texture.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kOpenVertexCachesOption[] = "Import|AdvOptGrp|FileFormat|Fbx|OpenVertexCaches";

// The scene's members of a class, in source order.
template <typename T, typename Visit>
void ForEachMember(FbxScene& scene, FbxClassInfo* classId, Visit&& visit) {
    if (classId == nullptr) return;
    const FbxPropertyRef root = scene.RootProperty();
    const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(classId);
    const int count = root.CountSourceObjectsMatching(criterion);
    for (int i = 0; i < count; ++i) {
        if (T* member = dynamic_cast<T*>(root.SourceObjectMatchingAt(criterion, i))) visit(*member);
    }
}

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
        ForEachMember<FbxCharacter>(*scene, FbxCharacter::StaticClassId(),
                                    [](FbxCharacter& character) { character.UpgradeProperties(); });
    }
    if (version <= 7400) TurnConstrainedObjectsRound(scene);
    // A plain load opens no file the model names.
    if (BoolOption(kOpenVertexCachesOption, false)) FixVertexCacheChannelTypes(scene);
    PlaceProducerCameras(scene);
}

void FbxReaderV7State::TakeProducerCameraNodes(FbxScene* scene) {
    FbxProducerCameras* producer = scene->ProducerCameras();
    if (producer == nullptr) return;
    // Table positions of the nodes that leave, in table order; a camera
    // node the producer camera of its name took over is destroyed here, a
    // replaced switcher's node by the producer cameras.
    struct Leaving {
        int position;
        bool camera;
    };
    FbxDynArray<Leaving> leaving;
    FbxDynArray<FbxCameraSwitcher*> switchers;
    int lastSwitcher = -1;
    for (int i = 0; i < nodes_.Count(); ++i) {
        FbxNode* node = nodes_.ItemAt(i);
        if (node == nullptr || node->Parent() != nullptr) continue;
        if (FbxCamera* camera = node->Camera()) {
            if (producer->CopyIntoProducerCamera(node->NameText(), camera)) {
                (void)leaving.Append(Leaving{i, true});
            }
        } else if (FbxCameraSwitcher* switcher = node->CameraSwitcher()) {
            if (lastSwitcher >= 0) (void)leaving.Append(Leaving{lastSwitcher, false});
            lastSwitcher = i;
            (void)switchers.Append(switcher);
        }
    }
    // The last found first, so that the positions still to come stay valid.
    for (int k = leaving.Count() - 1; k >= 0; --k) {
        FbxNode* node = nodes_.ItemAt(leaving[k].position);
        (void)nodes_.RemoveAt(leaving[k].position);
        ForgetObject(node);
        if (leaving[k].camera) {
            node->Dispose();
        } else {
            ForgetObject(node->CameraSwitcher());
        }
    }
    // Each switcher replaces, and destroys with its node, the one before.
    for (FbxCameraSwitcher* switcher : switchers) producer->ReplaceCameraSwitcher(switcher);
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
    ForEachMember<FbxCamera>(*scene, FbxCamera::StaticClassId(),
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
    ForEachMember<FbxAnimStack>(*scene, FbxAnimStack::StaticClassId(), [&](FbxAnimStack& stack) {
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
    static const char* const kPairs[][2] = {{"HotSpot", "InnerAngle"},
                                            {"Cone angle", "OuterAngle"}};
    ForEachMember<FbxLight>(*scene, FbxLight::StaticClassId(), [](FbxLight& light) {
        for (const auto& pair : kPairs) {
            const FbxPropertyRef older = light.PropertyByName(pair[0]);
            const FbxPropertyRef current = light.PropertyByName(pair[1]);
            if (!older.IsUsable() || !current.IsUsable() || current.IsValueOverridden()) continue;
            (void)current.CopyValueFrom(older);
        }
    });
}

void FbxReaderV7State::PlaceProducerCameras(FbxScene* scene) {
    FbxProducerCameras* producer = scene->ProducerCameras();
    if (producer == nullptr) return;
    static const FbxProducerCameras::Role kOrder[] = {
        FbxProducerCameras::kPerspective, FbxProducerCameras::kBack, FbxProducerCameras::kBottom,
        FbxProducerCameras::kFront,       FbxProducerCameras::kLeft, FbxProducerCameras::kRight,
        FbxProducerCameras::kTop};
    for (const FbxProducerCameras::Role role : kOrder) {
        FbxNodeAttribute* camera = producer->CameraAttribute(role);
        FbxNode* node = camera != nullptr ? camera->NodeAt(0) : nullptr;
        if (node == nullptr) continue;
        const FbxPropertyRef translation = node->PropertyByName("Lcl Translation");
        // An animated camera keeps its own place.
        if (!translation.IsUsable() || translation.AnimCurveNodeInCurrentLayer(false) != nullptr) {
            continue;
        }
        (void)translation.CopyValueFrom(camera->PropertyByName("Position"));
    }
}

void FbxReaderV7State::UpgradeLayeredTextureAlpha(FbxScene* scene) {
    ForEachMember<FbxLayeredTexture>(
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
    // Files of these versions linked the constrained object as a destination
    // of the property; it is now the property's source.
    FbxDynArray<FbxPropertyRef> properties;
    ForEachMember<FbxConstraint>(
        *scene, FbxConstraint::StaticClassId(), [&properties](FbxConstraint& constraint) {
            const char* names[2] = {nullptr, nullptr};
            switch (constraint.ConstraintKind()) {
                case FbxConstraintKind::kPosition:
                case FbxConstraintKind::kRotation:
                case FbxConstraintKind::kScale:
                case FbxConstraintKind::kAim: names[0] = "Constrained Object"; break;
                case FbxConstraintKind::kParent: names[0] = "Constrained object (Child)"; break;
                case FbxConstraintKind::kSingleChainIK:
                    names[0] = "First Joint";
                    names[1] = "End Joint";
                    break;
                default: break;
            }
            for (const char* name : names) {
                if (name == nullptr) continue;
                const FbxPropertyRef property = constraint.PropertyByName(name);
                if (property.IsUsable()) (void)properties.Append(property);
            }
        });
    for (const FbxPropertyRef& property : properties) {
        FbxObject* object = property.DestinationObjectAt(0);
        if (object == nullptr) continue;
        (void)property.UnlinkDestinationObject(object);
        if (!property.AskBeforeSet()) continue;
        (void)property.UnlinkAllSourceObjects();
        if (property.LinkSourceObject(object, 0)) {
            (void)property.ChooseValueSource(0);
            (void)property.AnnounceSet();
        }
    }
}

}  // namespace rezida
