// What a scene needs once every object, connection, take and embedded file
// of an FBX 7 file is read: the file's producer camera nodes become the
// scene's producer cameras, numbers that depend on the order of things in
// the file are renumbered, and properties older versions stored differently
// take their current form.
#include "animation/eval/scene_curve_fixups.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_codec.h"
#include "fileio/import/importer.h"
#include "fileio/document_read/scene_fixups.h"
#include "scene/documents/scene.h"
#include "scene/rigging/character.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kOpenVertexCachesOption[] = "Import|AdvOptGrp|FileFormat|Fbx|OpenVertexCaches";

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
    FbxRemapCameraSwitcherIndices(*scene, FbxCameraIndexCurves::kEveryLayer);
}

void FbxReaderV7State::UpgradeLightAngles(FbxScene* scene) {
    // Lights of these files kept their cone angles under older names; the
    // current ones take them unless the file set them itself.
    FbxUpgradeLightAngles(*scene, true);
}

void FbxReaderV7State::PlaceProducerCameras(FbxScene* scene) { FbxPlaceProducerCameras(*scene); }

void FbxReaderV7State::UpgradeLayeredTextureAlpha(FbxScene* scene) {
    FbxUpgradeLayeredTextureAlphas(*scene);
}

void FbxReaderV7State::TurnConstrainedObjectsRound(FbxScene* scene) {
    FbxTurnConstrainedObjectsRound(*scene);
}

}  // namespace rezida
