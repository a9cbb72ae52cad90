#include "animation/animation_classes.h"

#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_eval_classic.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/eval/conversion_curve_hooks.h"
#include "animation/eval/geometry_curve_hooks.h"
#include "animation/filters/rrs_inheritance.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/values/curve_key.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"

namespace rezida {

void FbxAnimationClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::AnimStack, &FbxAllocateObject<FbxAnimStack>);
    FbxClassTable::Bind(S::AnimLayer, &FbxAllocateObject<FbxAnimLayer>);
    FbxClassTable::Bind(S::AnimEvalClassic, &FbxAllocateObject<FbxAnimEvalClassic>);
    FbxClassTable::Bind(S::AnimCurveNode, &FbxAllocateObject<FbxAnimCurveNode>);
    FbxClassTable::Bind(S::AnimCurveBase, nullptr);
    // The class table joins the two curve records: asking for the abstract
    // curve makes the one concrete kind.
    FbxClassTable::Bind(S::AnimCurve, nullptr);
    // Registering the curve class installs the functions through which
    // curves make, copy and free the key objects they hand out.
    FbxClassTable::Bind(S::AnimCurveKFCurve, &FbxAllocateObject<FbxAnimCurveKFCurve>, [] {
        FbxAnimCurveKFCurve::SetKeyDataAllocator(&FbxCurveKeyImpl::Create);
        FbxAnimCurveKFCurve::SetKeyDataCopier(&FbxCurveKeyImpl::Clone);
        FbxAnimCurveKFCurve::SetKeyDataReleaser(&FbxCurveKeyImpl::Destroy);
    });

    FbxDocumentHooks hooks = FbxDocument::Hooks();
    hooks.resetAnimStackFromTake = [](FbxObject& stack, const FbxTakeRecord* record) {
        if (auto* typed = dynamic_cast<FbxAnimStack*>(&stack)) typed->ResetFromTake(record);
    };
    FbxDocument::InstallHooks(hooks);

    // Nodes reach their curve nodes for the animation interval and for the
    // quaternion mode of their rotation.
    FbxNodeAnimationHooks nodeHooks;
    nodeHooks.curveNodeInterval = [](FbxObject& curveNode, FbxTimeRange& range) {
        const auto* typed = dynamic_cast<const FbxAnimCurveNode*>(&curveNode);
        return typed != nullptr && typed->AnimationInterval(range);
    };
    nodeHooks.setCurveNodeQuaternionMode = [](FbxObject& curveNode, int mode) {
        auto* typed = dynamic_cast<FbxAnimCurveNode*>(&curveNode);
        return typed != nullptr && typed->QuaternionMode(mode);
    };
    FbxNode::InstallAnimationHooks(nodeHooks);

    // Scenes bake the "Rrs" inherit type into scaling curves through the
    // curve filters.
    FbxRrsInheritanceConversion::Install();

    // A scene's time-warp sets let go of the channel trees they keep when
    // they are freed.
    FbxSceneFixupHooks sceneHooks = FbxScene::FixupHooks();
    sceneHooks.releaseTimeWarpChannel = &KFCurveChannel::Release;
    FbxScene::InstallFixupHooks(sceneHooks);

    // Geometries reach the curves of their blend shape channels and of the
    // properties named after their target shapes.
    FbxGeometryCurveHooks::Install();

    // The scene conversions (axes, units, pivots) reach the curve nodes of
    // node transforms and the keys of their curves.
    FbxConversionCurveHooks::Install();

    // Characters invert the animated values of settings older files stored
    // inverted.
    FbxCharacterAnimationHooks characterHooks;
    characterHooks.invertAnimatedValues = &FbxAnimCurveNode::InvertAnimatedValues;
    FbxCharacter::InstallAnimationHooks(characterHooks);

    // Key curves share attribute records and key blocks through stores that
    // live as long as some manager does.
    FbxManagerHooks managerHooks = FbxObjectManager::Hooks();
    managerHooks.createCurveEngineStores = &KFCurve::CreateStores;
    managerHooks.releaseCurveEngineStores = &KFCurve::ReleaseStores;
    FbxObjectManager::InstallHooks(managerHooks);
}

}  // namespace rezida
