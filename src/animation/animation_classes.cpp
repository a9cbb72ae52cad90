#include "animation/animation_classes.h"

#include "animation/eval/anim_eval_classic.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/class_table.h"
#include "scene/documents/document.h"

namespace rezida {

void FbxAnimationClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::AnimStack, &FbxAllocateObject<FbxAnimStack>);
    FbxClassTable::Bind(S::AnimLayer, &FbxAllocateObject<FbxAnimLayer>);
    FbxClassTable::Bind(S::AnimEvalClassic, &FbxAllocateObject<FbxAnimEvalClassic>);

    FbxDocumentHooks hooks = FbxDocument::Hooks();
    hooks.resetAnimStackFromTake = [](FbxObject& stack, const FbxTakeRecord* record) {
        if (auto* typed = dynamic_cast<FbxAnimStack*>(&stack)) typed->ResetFromTake(record);
    };
    FbxDocument::InstallHooks(hooks);
}

}  // namespace rezida
