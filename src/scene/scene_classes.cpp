/*
 * Connects the scene library to the object system below it, in one pass over static state. Slots
 * of the class table receive either an allocator or null, which decides what the manager can make
 * from a class id alone. The manager's hooks then receive function pointers into nodes, evaluators
 * and poses, so that the lower layer can call upward without knowing those types. The headers of
 * the bound classes are needed in full because each allocator is instantiated here.
 */
#include "scene/scene_classes.h"

#include "scene/copying/asset_processor.h"
#include "scene/documents/collection.h"
#include "scene/documents/container.h"
#include "scene/documents/display_layer.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/environment.h"
#include "scene/documents/library.h"
#include "scene/documents/object_meta_data.h"
#include "scene/documents/scene.h"
#include "scene/documents/scene_reference.h"
#include "scene/documents/selection_set.h"
#include "scene/documents/thumbnail.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/control_set_plug.h"
#include "scene/rigging/generic_node.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

// Being noexcept, it has no way to report failure: an exception that escaped from a call in here
// would end the program through std::terminate.
void FbxSceneClasses::Bind() noexcept {
    using S = FbxClassSlot;
    // Slot and template argument must name the same class, and the compiler does not check that
    // they agree. If this slot held the allocator of FbxDocumentInfo,
    // FbxCreateObject<FbxThumbnail> would fail its dynamic_cast, dispose of the object and return
    // null.
    FbxClassTable::Bind(S::Thumbnail, &FbxAllocateObject<FbxThumbnail>);
    FbxClassTable::Bind(S::DocumentInfo, &FbxAllocateObject<FbxDocumentInfo>);
    FbxClassTable::Bind(S::GlobalSettings, &FbxAllocateObject<FbxGlobalSettings>);
    FbxClassTable::Bind(S::Environment, &FbxAllocateObject<FbxEnvironment>);
    FbxClassTable::Bind(S::ObjectMetaData, &FbxAllocateObject<FbxObjectMetaData>);
    FbxClassTable::Bind(S::Collection, &FbxAllocateObject<FbxCollection>);
    FbxClassTable::Bind(S::CollectionExclusive, &FbxAllocateObject<FbxCollectionExclusive>);
    FbxClassTable::Bind(S::Document, &FbxAllocateObject<FbxDocument>);
    FbxClassTable::Bind(S::Library, &FbxAllocateObject<FbxLibrary>);
    FbxClassTable::Bind(S::Container, &FbxAllocateObject<FbxContainer>);
    FbxClassTable::Bind(S::ContainerTemplate, &FbxAllocateObject<FbxContainerTemplate>);
    FbxClassTable::Bind(S::SceneReference, &FbxAllocateObject<FbxSceneReference>);
    FbxClassTable::Bind(S::SelectionSet, &FbxAllocateObject<FbxSelectionSet>);
    FbxClassTable::Bind(S::SelectionNode, &FbxAllocateObject<FbxSelectionNode>);
    FbxClassTable::Bind(S::DisplayLayer, &FbxAllocateObject<FbxDisplayLayer>);
    // Evaluators are made only as the animation subsystem's concrete class.
    FbxClassTable::Bind(S::AnimEvaluator, nullptr);
    FbxClassTable::Bind(S::Node, &FbxAllocateObject<FbxNode>);
    FbxClassTable::Bind(S::NodeAttribute, &FbxAllocateObject<FbxNodeAttribute>);
    FbxClassTable::Bind(S::Scene, &FbxAllocateObject<FbxScene>);
    FbxClassTable::Bind(S::Pose, &FbxAllocateObject<FbxPose>);
    FbxClassTable::Bind(S::GenericNode, &FbxAllocateObject<FbxGenericNode>);
    // The general constraint has an allocator of its own beside the specific kinds, so it can be
    // made as itself, unlike the evaluator above.
    FbxClassTable::Bind(S::Constraint, &FbxAllocateObject<FbxConstraint>);
    FbxClassTable::Bind(S::ConstraintAim, &FbxAllocateObject<FbxConstraintAim>);
    FbxClassTable::Bind(S::ConstraintParent, &FbxAllocateObject<FbxConstraintParent>);
    FbxClassTable::Bind(S::ConstraintPosition, &FbxAllocateObject<FbxConstraintPosition>);
    FbxClassTable::Bind(S::ConstraintRotation, &FbxAllocateObject<FbxConstraintRotation>);
    FbxClassTable::Bind(S::ConstraintScale, &FbxAllocateObject<FbxConstraintScale>);
    FbxClassTable::Bind(S::ConstraintSingleChainIK,
                        &FbxAllocateObject<FbxConstraintSingleChainIK>);
    FbxClassTable::Bind(S::ConstraintCustom, &FbxAllocateObject<FbxConstraintCustom>);
    FbxClassTable::Bind(S::Character, &FbxAllocateObject<FbxCharacter>);
    FbxClassTable::Bind(S::ControlSetPlug, &FbxAllocateObject<FbxControlSetPlug>);
    FbxClassTable::Bind(S::CharacterPose, &FbxAllocateObject<FbxCharacterPose>);
    FbxScene::LinkEvaluators();

    // Starts from a copy of the current hooks, so that fields not assigned below go back with the
    // values they had.
    FbxManagerHooks hooks = FbxObjectManager::Hooks();
    // The hook sees only an FbxObject, hence the cast. Zero means either an attribute without
    // nodes or an object that is no node attribute; the caller cannot tell which.
    hooks.nodeAttributeUseCount = [](const FbxObject& attribute) {
        const auto* typed = dynamic_cast<const FbxNodeAttribute*>(&attribute);
        return typed != nullptr ? typed->NodeCount() : 0;
    };
    hooks.resetEvaluatorCaches = &FbxAnimEvaluator::ResetCachesOf;
    hooks.propertyValueSet = &FbxAnimEvaluator::PropertyValueSet;
    // Both pose functions take the scene as a plain FbxObject, since the manager sits below the
    // scenes.
    hooks.countBindPoses = &FbxPose::CountBindPoses;
    hooks.createMissingBindPoses = &FbxPose::CreateMissingBindPoses;
    // The assignments above changed only the local copy; a hook set after this call would be lost.
    FbxObjectManager::InstallHooks(hooks);

    // Processors are abstract but for the file copier of user libraries.
    FbxClassTable::Bind(S::Processor, nullptr);
    FbxClassTable::Bind(S::ProcessorXRefCopy, nullptr);
    FbxClassTable::Bind(S::ProcessorXRefCopyUserLibrary,
                        &FbxAllocateObject<FbxProcessorXRefCopyUserLibrary>);
}

}  // namespace rezida
