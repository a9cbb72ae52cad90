/*
 * Keeps a pose as a private scene and answers transform queries from it. InitStorage makes the
 * scene with one character, and a query goes from that character through its link record to a node
 * or an offset. CopyFromPeer leaves a pose without a scene, and Duplicate then gives the clone a
 * copy through AdoptSceneCopy. All destruction of the scene runs through DisposePoseScene, which
 * first asks the manager whether the scene still exists.
 */
#include "scene/rigging/character_pose.h"

#include "foundation/time/time_value.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/copying/duplicator.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The transform queries read the nodes' own values: the largest time
// evaluates without animation.
const FbxTimeValue kWithoutAnimation(FbxTimeValue::kInfinite);

}  // namespace

FbxClassInfo* FbxCharacterPose::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::CharacterPose);
}

FbxClassInfo* FbxCharacterPose::ClassIdOf() const { return StaticClassId(); }

FbxCharacterPose* FbxCharacterPose::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCharacterPose>(manager, name);
}

FbxCharacterPose* FbxCharacterPose::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCharacterPose>(container, name);
}

// The class table is asked first, then the C++ type, so the result is null unless both agree.
FbxCharacterPose* FbxCharacterPose::FromObject(FbxObject* object) {
    if (object == nullptr ||
        !FbxClassInfo::DerivesFrom(object->ClassIdOf(), StaticClassId())) {
        return nullptr;
    }
    return dynamic_cast<FbxCharacterPose*>(object);
}

bool FbxCharacterPose::InitStorage(FbxObject* cloneSource) {
    // The base answers whether this object made the class template.
    const bool result = FbxObject::InitStorage(cloneSource);
    // Without a root store no pose scene is made, and the queries then answer false or null.
    if (RootStore() == nullptr) return result;
    // The pose scene belongs to no document: it is not a member of the
    // scene that holds the pose.
    scene_ = FbxScene::Create(OwningManager(), "");
    // The result is the base's answer, so it does not tell whether the scene was made; PoseScene
    // does.
    if (scene_ == nullptr) return result;
    (void)scene_->DropAllMembers();
    (void)scene_->CreateCharacter(kPoseCharacterName);
    return result;
}

// Compares addresses only and never reads through scene_, so it also works when the scene has
// already been destroyed.
bool FbxCharacterPose::PoseSceneRemembered() const {
    const FbxObjectManager* manager = OwningManager();
    if (scene_ == nullptr || manager == nullptr) return false;
    for (int i = 0; i < manager->CountDocuments(); ++i) {
        if (manager->DocumentAt(i) == scene_) return true;
    }
    return false;
}

void FbxCharacterPose::DisposePoseScene() {
    // While the manager ends, its documents go in the order of its list,
    // which need not put this pose's scene after the document that owns the
    // pose: a scene the manager has destroyed already is left alone.
    if (!PoseSceneRemembered()) {
        scene_ = nullptr;
        return;
    }
    // The list shrinks as members are disposed of, so index 0 is read anew each time until nothing
    // is left. The scene itself goes last, as the root property used here belongs to it.
    const FbxPropertyRef root = FbxPropertyRef::RootOf(scene_);
    while (FbxObject* member = root.SourceObjectAt(0)) member->Dispose(false);
    scene_->Dispose(false);
    scene_ = nullptr;
}

void FbxCharacterPose::TearDown(bool recursive) {
    // While the manager ends, it destroys the pose scene itself.
    if (!SkipSourceDestruction()) DisposePoseScene();
    scene_ = nullptr;
    FbxObject::TearDown(recursive);
}

FbxObject& FbxCharacterPose::CopyFromPeer(const FbxObject& other) {
    // A rejected source leaves this pose, its scene included, unchanged.
    if (!IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    // Two poses cannot share a scene, and copying one belongs to Duplicate.
    DisposePoseScene();
    return *this;
}

// The pose's own scene is destroyed before the source is read, so the source must be a different
// scene. A null source simply leaves the pose without one.
void FbxCharacterPose::AdoptSceneCopy(FbxScene* source, int cloneType, FbxObject* container,
                                      void* cloneMap) {
    DisposePoseScene();
    if (source == nullptr) return;
    FbxObject* copy = source->Duplicate(cloneType, container, cloneMap);
    scene_ = dynamic_cast<FbxScene*>(copy);
    // A copy that is not a scene has no other holder here, so it is disposed of rather than
    // dropped.
    if (scene_ == nullptr && copy != nullptr) copy->Dispose(true);
}

// For a plain copy the order matters: make the object, copy names and values, record the clone,
// then copy the scene. CopyFromPeer destroys the scene of its target, so a scene adopted earlier
// would be lost.
FbxObject* FbxCharacterPose::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxObject::Duplicate(cloneType, container, cloneMap);
    FbxDuplicateSet* set = FbxDuplicateSet::FromDuplicateArgument(cloneMap);
    if (set != nullptr) {
        const FbxDuplicateEntry* entry = set->Find(this);
        if (entry != nullptr) {
            // A pose that the duplicate set has already copied is returned again, so one set
            // yields one clone of it.
            if (FbxCharacterPose* made = FromObject(entry->copy)) return made;
        }
    }
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    // The class comes from the virtual call, so a derived pose is asked for under its own class.
    FbxObject* object = manager->MakeObject(ClassIdOf(), NameText(), container, nullptr);
    FbxCharacterPose* clone = FromObject(object);
    if (clone == nullptr) {
        if (object != nullptr) object->Dispose(false);
        return nullptr;
    }
    clone->CopyFromPeer(*this);
    if (set != nullptr) {
        // Recorded before the scene is copied, so a lookup of this pose already finds its clone.
        if (FbxDuplicateEntry* entry = set->Find(this)) entry->copy = clone;
    }
    // No container and no set are passed: the scene copy stands alone and is not entered in the
    // caller's set. If this pose has no scene, neither has the clone.
    clone->AdoptSceneCopy(scene_, kCloneCopy, nullptr, nullptr);
    return clone;
}

FbxNode* FbxCharacterPose::PoseRootNode() const {
    return scene_ != nullptr ? scene_->RootNode() : nullptr;
}

FbxCharacter* FbxCharacterPose::PoseCharacterOf() const {
    // The first character is taken by position, not by name. Emptying the scene before
    // CreateCharacter is what leaves "PoseCharacter" at index 0.
    return scene_ != nullptr ? scene_->CharacterAt<FbxCharacter>(0) : nullptr;
}

// Pointers obtained earlier from PoseCharacterOf must not be kept across this call.
int FbxCharacterPose::RecreatePoseCharacter() {
    if (scene_ == nullptr) return -1;
    (void)scene_->DropAllMembers();
    return scene_->CreateCharacter(kPoseCharacterName);
}

// Needs only a link record, so an id without a linked node can still have an offset.
bool FbxCharacterPose::OffsetTransformOf(int id, FbxAffine4& out) const {
    const FbxCharacter* character = PoseCharacterOf();
    FbxCharacterLinkRecord record;
    if (character == nullptr || !character->GetCharacterLink(id, &record)) return false;
    out.Compose(record.offsetT, record.offsetR, record.offsetS);
    return true;
}

// Null covers every failure alike: no scene, no character, no link, or a link without a node.
FbxNode* FbxCharacterPose::LinkedNode(int id) const {
    const FbxCharacter* character = PoseCharacterOf();
    FbxCharacterLinkRecord record;
    if (character == nullptr || !character->GetCharacterLink(id, &record)) return nullptr;
    return record.node;
}

// On false the three outputs keep whatever the caller had in them.
bool FbxCharacterPose::LocalTRSOf(int id, FbxVec4& translation, FbxVec4& rotation,
                                  FbxVec4& scaling) const {
    FbxNode* node = LinkedNode(id);
    if (node == nullptr) return false;
    translation = node->LocalTranslationAt(kWithoutAnimation, FbxNode::kSourcePivot, false, false);
    rotation = node->LocalRotationAt(kWithoutAnimation, FbxNode::kSourcePivot, false, false);
    scaling = node->LocalScalingAt(kWithoutAnimation, FbxNode::kSourcePivot, false, false);
    return true;
}

bool FbxCharacterPose::GlobalTransformOf(int id, FbxAffine4& out) const {
    FbxNode* node = LinkedNode(id);
    if (node == nullptr) return false;
    out = node->GlobalTransformAt(kWithoutAnimation, FbxNode::kSourcePivot, false, false);
    return true;
}

}  // namespace rezida
