#include "fileio/document_read/scene_fixups.h"

#include "fileio/document_read/document_walk.h"
#include "foundation/containers/dyn_array.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/constraint.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/texture.h"

namespace rezida {

namespace {

// A node takes with it the attribute no other node uses.
void ForgetNodeWithAttribute(FbxNode* node, FbxNodeAttribute* attribute,
                             const FbxForgetObject& forget) {
    forget(node);
    if (attribute != nullptr && attribute->NodeCount() <= 1) forget(attribute);
}

}  // namespace

FbxForgetObject FbxForgetInObjectMap(FbxOrderedMap<FbxCharString, FbxObject*>& objects) {
    FbxForgetObject forget;
    forget.forget = [](void* context, FbxObject* object) {
        auto& map = *static_cast<FbxOrderedMap<FbxCharString, FbxObject*>*>(context);
        for (auto* entry = map.First(); entry != nullptr;) {
            entry = entry->Value() == object ? map.Erase(entry) : map.Next(entry);
        }
    };
    forget.context = &objects;
    return forget;
}

void FbxTakeProducerCameraNodes(FbxScene& scene, FbxNamedPairTable<FbxNode*>& nodes,
                                bool parentlessOnly, const FbxForgetObject& forget) {
    FbxProducerCameras* producer = scene.ProducerCameras();
    if (producer == nullptr || nodes.Count() == 0) return;
    // What becomes of each table entry: stays, or goes as a camera node the
    // producer camera of its name took over, or as an earlier switcher node.
    enum : char { kStays, kCamera, kSwitcher };
    FbxDynArray<char> fate;
    if (!fate.Resize(nodes.Count())) return;
    int lastSwitcher = -1;
    FbxCameraSwitcher* switcher = nullptr;
    for (int i = 0; i < nodes.Count(); ++i) {
        fate[i] = kStays;
        FbxNode* node = nodes.ItemAt(i);
        if (node == nullptr) continue;
        // Only a camera or switcher node can go, and only such a node is
        // asked for its parent. Most nodes carry neither, which the kind of
        // their attribute tells at one look.
        const FbxNodeAttribute* attribute = node->NodeAttribute();
        if (attribute == nullptr) continue;
        const FbxAttributeKind kind = attribute->AttributeKind();
        if (kind != FbxAttributeKind::kCamera && kind != FbxAttributeKind::kCameraSwitcher) {
            continue;
        }
        FbxCamera* camera = node->Camera();
        FbxCameraSwitcher* found = camera == nullptr ? node->CameraSwitcher() : nullptr;
        if (camera == nullptr && found == nullptr) continue;
        if (parentlessOnly && node->Parent() != nullptr) continue;
        if (camera != nullptr) {
            if (producer->CopyIntoProducerCamera(node->NameText(), camera)) fate[i] = kCamera;
        } else {
            if (lastSwitcher >= 0) fate[lastSwitcher] = kSwitcher;
            lastSwitcher = i;
            switcher = found;
        }
    }
    // From the last entry to the first, so that the positions still to come
    // stay valid. Each node goes exactly once, here: replacing the switchers
    // one after the other would destroy the first node of each replaced
    // switcher, which need not be the node of this table that carried it.
    for (int i = fate.Count() - 1; i >= 0; --i) {
        if (fate[i] == kStays) continue;
        FbxNode* node = nodes.ItemAt(i);
        (void)nodes.RemoveAt(i);
        FbxNodeAttribute* attribute = fate[i] == kCamera
                                          ? static_cast<FbxNodeAttribute*>(node->Camera())
                                          : static_cast<FbxNodeAttribute*>(node->CameraSwitcher());
        if (attribute == switcher) attribute = nullptr;
        ForgetNodeWithAttribute(node, attribute, forget);
        node->Dispose();
    }
    // The switcher the scene held before goes with its node.
    if (switcher != nullptr) producer->ReplaceCameraSwitcher(switcher);
}

void FbxUpgradeLightAngles(FbxScene& scene, bool keepOwnAngles) {
    static const char* const kPairs[][2] = {{"HotSpot", "InnerAngle"},
                                            {"Cone angle", "OuterAngle"}};
    FbxForEachSceneMember<FbxLight>(scene, FbxLight::StaticClassId(), [&](FbxLight& light) {
        for (const auto& pair : kPairs) {
            const FbxPropertyRef older = light.PropertyByName(pair[0]);
            const FbxPropertyRef current = light.PropertyByName(pair[1]);
            if (!older.IsUsable() || !current.IsUsable()) continue;
            if (keepOwnAngles && current.IsValueOverridden()) continue;
            (void)current.CopyValueFrom(older);
        }
    });
}

void FbxTurnConstrainedObjectsRound(FbxScene& scene) {
    FbxDynArray<FbxPropertyRef> properties;
    FbxForEachSceneMember<FbxConstraint>(
        scene, FbxConstraint::StaticClassId(), [&properties](FbxConstraint& constraint) {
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

void FbxUpgradeOlderSceneSettings(FbxScene& scene) {
    FbxUpgradeLightAngles(scene, false);
    FbxForEachSceneMember<FbxCharacter>(scene, FbxCharacter::StaticClassId(),
                                        [](FbxCharacter& character) {
                                            character.SetVersion(0);
                                            character.UpgradeProperties();
                                        });
    FbxTurnConstrainedObjectsRound(scene);
    FbxPlaceProducerCameras(scene);
}

void FbxPlaceProducerCameras(FbxScene& scene) {
    FbxProducerCameras* producer = scene.ProducerCameras();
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

void FbxUpgradeLayeredTextureAlphas(FbxScene& scene) {
    FbxForEachSceneMember<FbxLayeredTexture>(
        scene, FbxLayeredTexture::StaticClassId(), [](FbxLayeredTexture& layered) {
            const int layers = layered.SourceTextureCount();
            for (int i = 0; i < layers; ++i) {
                const FbxTexture* texture = FbxCastToTexture(layered.SourceTextureAt(i));
                if (texture != nullptr) (void)layered.SetTextureAlpha(i, texture->DefaultAlpha());
            }
        });
}

void FbxRebuildTrimRegions(FbxScene& scene) {
    FbxForEachSceneMember<FbxTrimNurbsSurface>(
        scene, FbxTrimNurbsSurface::StaticClassId(),
        [](FbxTrimNurbsSurface& surface) { surface.RebuildRegionTable(); });
}

void FbxStripDocumentPrefixes(FbxDocument* document) {
    FbxWalkNestedDocuments(
        document, [](FbxObject*, FbxObject*) {},
        [](FbxObject* done) {
            if (done->OwningDocument() == nullptr) return;
            const FbxCharString prefix = done->NameOutsideNameSpace().ConcatText("::");
            const FbxPropertyRef root = done->RootProperty();
            for (int i = 0; i < root.CountSourceObjects(); ++i) {
                FbxObject* source = root.SourceObjectAt(i);
                if (source == nullptr) continue;
                const FbxCharString name = source->NameOutsideNameSpace();
                if (name.Length() < prefix.Length() || name.Head(prefix.Length()) != prefix) {
                    continue;
                }
                const FbxCharString rest = name.SliceFrom(prefix.Length());
                source->ResetNames(rest.Text());
                source->Rename(rest.Text());
            }
        });
}

}  // namespace rezida
