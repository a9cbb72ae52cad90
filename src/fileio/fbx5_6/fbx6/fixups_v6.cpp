// What a scene read from an FBX 6 file needs before the rest of the library
// sees it: cameras stored as models become the scene's producer cameras,
// channels and animation of the older layouts take their current form,
// names lose the suffixes writers added, and light angles, characters and
// constraints are upgraded. Once a document is read, the objects of its
// sub-documents lose their document prefix.
//
// Also here: the settings a reader can take from a file while opening it.
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/scene_fixups.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx5_6/shared/material_converter.h"
#include "fileio/fbx5_6/shared/name_clash_rule.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/sub_div.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

void FbxReaderV6::FixUpScene(FbxScene* scene) {
    if (scene == nullptr) return;
    TakeProducerCameraNodes(scene);
    scene->ConvertMaterialIndexChannels();
    scene->ConvertTextureChannels();
    if (scene->RootNode() != nullptr) scene->FixSkeletonInheritTypes(scene->RootNode());
    FixCameraSwitcherAnimation(scene);
    RebuildTrimSurfaceRegions(scene);
    LinkSubdivLevels(scene);
    FixBlendShapeAnimation(scene);
    // A mesh whose channels the converter refuses keeps them; the read goes
    // on.
    FbxMaterialConverter converter(Manager());
    (void)converter.ConvertScene(scene);
    FixLayeredTextureAlphas(scene);
    FbxNameClashRuleV6 rule;
    (void)rule.ResolveAfterRead(scene);
    FbxUpgradeOlderSceneSettings(*scene);
    // The passes destroyed producer camera models, replaced switchers and
    // converted materials; the map the read leaves names none of them.
    ForgetDestroyedObjects();
}

void FbxReaderV6::TakeProducerCameraNodes(FbxScene* scene) {
    // The object map lets go of the nodes that go once all passes ran.
    FbxTakeProducerCameraNodes(*scene, nodes_, false, FbxForgetObject{});
}

void FbxReaderV6::ForgetDestroyedObjects() {
    FbxObjectManager* manager = Manager();
    if (manager == nullptr || objects_.IsEmpty()) return;
    FbxOrderedMap<const FbxObject*, void> live;
    // Without room for the whole set some entries of live objects go too,
    // which only costs a look-up.
    for (int i = 0; i < manager->CountObjects(); ++i) (void)live.FindOrInsert(manager->ObjectAt(i));
    for (int i = 0; i < manager->CountDocuments(); ++i) {
        (void)live.FindOrInsert(manager->DocumentAt(i));
    }
    // Only the address of an object that is gone is compared, never read.
    for (auto* entry = objects_.First(); entry != nullptr;) {
        entry = live.Find(entry->Value()) == nullptr ? objects_.Erase(entry)
                                                      : objects_.Next(entry);
    }
}

void FbxReaderV6::RebuildTrimSurfaceRegions(FbxScene* scene) {
    if (scene != nullptr) FbxRebuildTrimRegions(*scene);
}

void FbxReaderV6::FixLayeredTextureAlphas(FbxScene* scene) {
    if (scene != nullptr) FbxUpgradeLayeredTextureAlphas(*scene);
}

void FbxReaderV6::LinkSubdivLevels(FbxScene* scene) {
    if (scene == nullptr) return;
    FbxForEachSceneMember<FbxSubDiv>(*scene, FbxSubDiv::StaticClassId(), [](FbxSubDiv& subdiv) {
        FbxNode* node = subdiv.NodeAt(0);
        if (node == nullptr) return;
        // The levels are the node's further attributes: the base mesh next
        // to the subdivision, the finest last. An attribute of another kind
        // there is no level.
        if (auto* base = dynamic_cast<FbxMesh*>(node->AttributeAt(1))) {
            (void)subdiv.StoreBaseMesh(base);
        }
        const int count = node->AttributeCount();
        if (count <= 2) return;
        if (auto* finest = dynamic_cast<FbxMesh*>(node->AttributeAt(count - 1))) {
            (void)subdiv.StoreFinestMesh(finest);
        }
    });
}

void FbxReaderV6::StripDocumentPrefixes(FbxDocument* document) {
    FbxStripDocumentPrefixes(document);
}

void FbxReaderV6::ReadGlobalSettingsAtOpen() {
    if (codec_ == nullptr) return;
    const bool opened = codec_->CurrentSectionIndex() == -1;
    if (opened) {
        if (!codec_->OpenFirstSection()) return;
    } else {
        codec_->RewindFields();
    }
    if (codec_->BeginField("Objects")) {
        if (codec_->EnterBlock()) {
            FbxGlobalSettings* settings = FbxGlobalSettings::Create(Manager(), "TempGlobalSettings");
            if (settings != nullptr && codec_->BeginField("GlobalSettings")) {
                if (codec_->EnterBlock()) {
                    (void)ReadGlobalSettingsObject(settings);
                    axis_ = settings->AxisConvention();
                    unit_ = settings->SystemUnit();
                    fileTimeMode_ = settings->TimeMode();
                    codec_->EndBlock();
                }
                codec_->EndField();
            }
            if (settings != nullptr) settings->Dispose();
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    codec_->RewindFields();
    if (opened) codec_->CloseSection();
}

}  // namespace rezida
