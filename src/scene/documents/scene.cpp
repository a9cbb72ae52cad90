/*
 * Builds, copies, clears and destroys a scene document and gives typed access to its members.
 * Members are the source objects of the scene's root property, looked up by class slot on each
 * call. rootNode_, evaluator_ and activeStack_ are plain pointers to such members, so code that
 * disposes members must clear, unlink or replace them in step. Lighting, producer cameras and
 * time-warp sets are held beside the member list and end in ReleaseCompanions. Many conversion
 * passes only choose the geometries or nodes and hand the work to process-wide hooks, doing
 * nothing while a hook is null.
 */
#include "scene/documents/scene.h"

#include <cfloat>

#include "foundation/containers/ordered_map.h"
#include "object/classes/class_info.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "scene/copying/duplicator.h"
#include "scene/documents/document_info.h"
#include "scene/documents/thumbnail.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/nodes/node_walk.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/pose.h"
#include "scene/scene_classes.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"

namespace rezida {
namespace {

// Process-wide; each entry installed by the subsystem that does the work.
FbxSceneFixupHooks fixupHooks;

// InitStorage creates the root node under this name and Duplicate finds the copied root node by
// it, so both must keep using the same text.
constexpr const char* kRootNodeName = "RootNode";
constexpr const char* kGlobalSettingsName = "GlobalSettings";
constexpr const char* kEvaluatorName = "DuvIriSceneEvaluator";

// Texture channel kinds, diffuse first.
constexpr int kFirstTextureKind = 14;
// The range is inclusive: the loops run from 14 to 30 with <=, which makes 17 kinds for each
// geometry.
constexpr int kLastTextureKind = 30;

// Inherit types of the transform data.
constexpr int kInheritRSrs = 1;
constexpr int kInheritRrs = 2;

// A null attribute yields kUnknown, so the passes can compare kinds without testing for null
// first.
FbxAttributeKind KindOf(const FbxNodeAttribute* attribute) {
    return attribute != nullptr ? attribute->AttributeKind() : FbxAttributeKind::kUnknown;
}

// Looks at the node's default attribute. A null node yields kUnknown too, which lets callers pass
// the result of NodeAt directly.
FbxAttributeKind DefaultKindOf(const FbxNode* node) {
    return node != nullptr ? KindOf(node->NodeAttribute()) : FbxAttributeKind::kUnknown;
}

// The nodes that use a geometry; 0 for an object that is no attribute.
int NodeUseCount(FbxObject* geometry) {
    const FbxNodeAttribute* attribute = FbxCastToNodeAttribute(geometry);
    return attribute != nullptr ? attribute->NodeCount() : 0;
}

// Replaces the array's contents with the slot's members in list order. A scene without such
// members is a success with an empty array; false means the array could not be sized. A member
// that is not a T leaves a null entry, so positions still match MemberOfSlotAt and readers must
// test for null.
template <typename T>
bool FillArray(const FbxScene& scene, FbxClassSlot slot, FbxDynArray<T*>& array) {
    array.Release();
    const int count = scene.MemberCountOfSlot(slot);
    if (count == 0) return true;
    if (!array.Resize(count)) return false;
    for (int i = 0; i < count; ++i) array[i] = dynamic_cast<T*>(scene.MemberOfSlotAt(slot, i));
    return true;
}

// Calls `visit` with the object's root property, then with every property
// below it.
template <typename Visit>
void ForEachProperty(const FbxObject& object, Visit visit) {
    const FbxPropertyRef root = object.RootProperty();
    if (!root.IsUsable()) return;
    visit(root);
    for (FbxPropertyRef property = root.FirstDescendant(); property.IsUsable();
         property = root.NextDescendant(property)) {
        visit(property);
    }
}

// Counts links, not distinct objects, over the root property and all properties below it: an
// object linked twice to one destination counts 2. EmitInDependencyOrder takes off one per link in
// the same way, so the two must agree.
int DestinationLinkCount(const FbxObject& object) {
    int count = 0;
    ForEachProperty(object, [&](const FbxPropertyRef& p) { count += p.CountDestinations(); });
    return count;
}

// The objects a scene takes with it when it is destroyed at once: the scene,
// its members, and every object whose destinations all lie among those
// already taken, each after the objects it is a source of.
class DestructionOrder {
public:
    // False when memory ran out; the order is then unusable.
    bool OrderObjectsForDestruction(FbxScene& scene) {
        // The scene goes in first and is therefore entry 0, which DestroyScene relies on when it
        // starts its loop at 1.
        if (!EmitInDependencyOrder(&scene)) return false;
        const FbxPropertyRef root = scene.RootProperty();
        // Members that the first pass did not reach, because they sit in a cycle or also have a
        // destination outside the set, are taken here regardless. Those already taken fall out at
        // the duplicate check.
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            if (!EmitInDependencyOrder(root.SourceObjectAt(i))) return false;
        }
        return true;
    }

    // The object goes with the others but is destroyed by its owner, not
    // from the list. False when memory ran out.
    bool Hold(const FbxObject* object) { return taken_.FindOrInsert(object, true).node != nullptr; }

    const FbxDynArray<FbxObject*>& Objects() const noexcept { return objects_; }
    bool Holds(const FbxObject* object) const { return taken_.Find(object) != nullptr; }

private:
    // Depth first through a stack of its own: a hierarchy read from a file
    // can be deeper than the call stack.
    bool EmitInDependencyOrder(FbxObject* first) {
        if (first == nullptr) return true;
        FbxDynArray<FbxObject*> stack;
        if (!stack.Append(first)) return false;
        while (!stack.IsEmpty()) {
            FbxObject* object = stack.Last();
            stack.RemoveLast();
            // A member can be taken while its count is still above zero. Its entry is then of no
            // more use, since the Holds test skips the object from now on.
            waiting_.EraseKey(object);
            const auto taken = taken_.FindOrInsert(object, true);
            if (taken.node == nullptr) return false;
            // The object may already have been taken in an earlier call as the source of another
            // object, or set aside by Hold; listing it again would destroy it twice.
            if (!taken.inserted) continue;
            if (!objects_.Append(object)) return false;
            bool ok = true;
            ForEachProperty(*object, [&](const FbxPropertyRef& property) {
                for (int i = 0; ok && i < property.CountSources(); ++i) {
                    FbxObject* owner = property.SourceAt(i).OwnerObject();
                    if (owner == nullptr || Holds(owner)) continue;
                    // An object waits for each of its destinations once.
                    const auto entry = waiting_.FindOrInsert(owner, 0);
                    if (entry.node == nullptr) {
                        ok = false;
                        continue;
                    }
                    int& count = entry.node->Value();
                    // The first meeting sets the full link count, and each link from a taken
                    // object takes off one. With three destination links, two from A and one from
                    // B, taking A leaves 1 and taking B gives 0, so the owner is pushed. If B is
                    // never taken, the count stays at 1 and the owner is not pushed.
                    if (entry.inserted) count = DestinationLinkCount(*owner);
                    if (--count == 0 && !stack.Append(owner)) ok = false;
                }
            });
            if (!ok) return false;
        }
        return true;
    }

    FbxDynArray<FbxObject*> objects_;
    FbxOrderedMap<const FbxObject*, bool> taken_;
    FbxOrderedMap<const FbxObject*, int> waiting_;
};

// Every link between the object and an object that stays is undone (the
// ones that stay must not keep pointing into destroyed objects), walking each
// list from its end.
void UnlinkFromTheRest(const FbxObject& object, const DestructionOrder& order) {
    // Removing entry i only moves entries behind it, which the backward walk has already seen, so
    // no link is skipped.
    ForEachProperty(object, [&](const FbxPropertyRef& property) {
        for (int i = property.CountSources() - 1; i >= 0; --i) {
            const FbxPropertyRef source = property.SourceAt(i);
            if (!order.Holds(source.OwnerObject())) property.UnlinkSource(source);
        }
        for (int i = property.CountDestinations() - 1; i >= 0; --i) {
            const FbxPropertyRef destination = property.DestinationAt(i);
            if (!order.Holds(destination.OwnerObject())) property.UnlinkDestination(destination);
        }
    });
}

}  // namespace

// After TearDown or DestroyScene this finds a null camera pointer and an empty time-warp table,
// because ReleaseCompanions resets both and can run more than once.
FbxScene::~FbxScene() { ReleaseCompanions(); }

FbxClassInfo* FbxScene::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Scene); }

FbxClassInfo* FbxScene::ClassIdOf() const { return StaticClassId(); }

FbxScene* FbxScene::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxScene>(manager, name);
}

FbxScene* FbxScene::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxScene>(container, name);
}

// Replaces the whole table. A subsystem that sets only its own entry has to start from a copy of
// FixupHooks(), or it wipes the entries of the others.
void FbxScene::InstallFixupHooks(const FbxSceneFixupHooks& hooks) noexcept { fixupHooks = hooks; }

const FbxSceneFixupHooks& FbxScene::FixupHooks() noexcept { return fixupHooks; }

// Gives the evaluator and the duplicator callbacks into the scene class. Each callback receives a
// plain FbxObject and checks its type, so an object that is no scene yields null or is left
// unchanged.
void FbxScene::LinkEvaluators() noexcept {
    FbxSceneEvaluatorLink link;
    link.evaluatorOf = [](const FbxObject& object) -> FbxAnimEvaluator* {
        const auto* scene = dynamic_cast<const FbxScene*>(&object);
        return scene != nullptr ? scene->Evaluator() : nullptr;
    };
    link.clearEvaluator = [](FbxObject& object) {
        if (auto* scene = dynamic_cast<FbxScene*>(&object)) scene->SetEvaluator(nullptr);
    };
    FbxAnimEvaluator::InstallSceneLink(link);

    // The current hooks are read first and only sceneRootNode is changed, so entries installed by
    // others stay in place.
    FbxDuplicatorHooks hooks = FbxDuplicator::Hooks();
    hooks.sceneRootNode = [](const FbxObject& object) -> FbxObject* {
        const auto* scene = dynamic_cast<const FbxScene*>(&object);
        return scene != nullptr ? scene->RootNode() : nullptr;
    };
    FbxDuplicator::InstallHooks(hooks);
}

// ---- Slot overrides. ----

bool FbxScene::InitStorage(FbxObject* cloneSource) {
    // The base result is what the caller gets, even if the root node, cameras, settings or
    // evaluator could not be made. Those pointers may therefore be null in a live scene, which is
    // why the other methods test them.
    const bool result = FbxDocument::InitStorage(cloneSource);
    // Without its store the object is dropped by its allocator.
    if (RootStore() == nullptr) return result;
    rootNode_ = FbxNode::CreateIn(this, kRootNodeName);
    lighting_.Reset();
    producerCameras_ = FbxNew<FbxProducerCameras>(this);
    FbxGlobalSettings::CreateIn(this, kGlobalSettingsName);
    evaluator_ = MakeEvaluator();
    activeStack_ = nullptr;
    // Null for a scene that is created plain; the parts made above then keep their defaults.
    const auto* source = dynamic_cast<const FbxScene*>(cloneSource);
    if (source == nullptr) return result;
    // Only the lighting, camera and settings data is taken over here. The member objects
    // themselves are copied by Duplicate.
    lighting_.CopyFrom(source->lighting_);
    // Like the parts made above, what a clone source cannot give is left out.
    if (producerCameras_ != nullptr && source->producerCameras_ != nullptr) {
        (void)producerCameras_->CopyFrom(*source->producerCameras_);
    }
    FbxGlobalSettings* settings = GlobalSettings();
    const FbxGlobalSettings* sourceSettings = source->GlobalSettings();
    if (settings != nullptr && sourceSettings != nullptr) settings->CopyFromPeer(*sourceSettings);
    return result;
}

FbxAnimEvaluator* FbxScene::MakeEvaluator() {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    FbxObject* made = manager->MakeObject(FbxClassTable::Id(FbxClassSlot::AnimEvalClassic),
                                          kEvaluatorName, this, nullptr);
    auto* evaluator = dynamic_cast<FbxAnimEvaluator*>(made);
    // An object of another class was made with this scene as its container, so it is disposed
    // rather than left behind with no pointer to it.
    if (made != nullptr && evaluator == nullptr) made->Dispose(false);
    return evaluator;
}

// Shared by the destructor, TearDown and DestroyScene. It leaves the camera pointer null and the
// table empty, so a repeated call has nothing left to delete.
void FbxScene::ReleaseCompanions() {
    lighting_.RemoveAllShadowPlanes();
    FbxDelete(producerCameras_);
    producerCameras_ = nullptr;
    ReleaseTimeWarpSets();
}

void FbxScene::TearDown(bool recursive) {
    // The evaluator and the active stack are members that the loop below may dispose, so the
    // pointers are dropped first and nothing can reach a dead object through them.
    evaluator_ = nullptr;
    activeStack_ = nullptr;
    ReleaseCompanions();
    ClearTakeRecords();
    // Has to come before the base teardown, because the thumbnail is reached through the document
    // information.
    DisposeLonelyThumbnail();
    if (recursive) {
        // The loop takes entry 0 again each time instead of counting up, since disposing one
        // member shortens the list and may take other members with it.
        const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
        while (FbxObject* member = root.SourceObjectAt(0)) member->Dispose(false);
    }
    rootNode_ = nullptr;
    FbxDocument::TearDown(recursive);
}

void FbxScene::DisposeLonelyThumbnail() {
    FbxDocumentInfo* info = DocumentInfo();
    FbxThumbnail* thumbnail = info != nullptr ? info->SceneThumbnail() : nullptr;
    if (thumbnail == nullptr) return;
    // A thumbnail nothing else holds goes with the scene.
    const FbxPropertyRef root = FbxPropertyRef::RootOf(thumbnail);
    // The link from the document information accounts for one. A total of 1 means no other holder
    // and the thumbnail is disposed; with a second link the total is 2 and it stays.
    const int links = root.CountSourceObjects() + root.CountDestinationObjects() +
                      root.CountSourceProperties() + root.CountDestinationProperties();
    if (links <= 1) thumbnail->Dispose(false);
}

// Copies the scene's own data but no member objects. The return value cannot report a failure, so
// a part that could not be copied in full is recorded with NoteShortCopy and the copy goes on.
FbxObject& FbxScene::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* peer = dynamic_cast<const FbxScene*>(&other);
    if (peer == nullptr) return *this;
    FbxDocument::CopyFromPeer(other);
    lighting_.CopyFrom(peer->lighting_);
    if (producerCameras_ != nullptr && peer->producerCameras_ != nullptr &&
        !producerCameras_->CopyFrom(*peer->producerCameras_)) {
        NoteShortCopy();
    }
    FbxGlobalSettings* settings = GlobalSettings();
    const FbxGlobalSettings* peerSettings = peer->GlobalSettings();
    if (settings != nullptr && peerSettings != nullptr && !settings->CopyWholeFromPeer(*peerSettings)) {
        NoteShortCopy();
    }
    // This scene's hold on its old sets ends before the new ones are taken. A set that both scenes
    // already share goes from 2 to 1 here and back to 2 below, so it survives.
    ReleaseTimeWarpSets();
    // The cast is there because the loop uses ItemAt on a table that is const through the peer;
    // the table itself is not changed, only the counts in the shared sets.
    auto& peerSets = const_cast<FbxNamedPairTable<FbxTimeWarpSet*>&>(peer->timeWarpSets_);
    for (int i = 0; i < peerSets.Count(); ++i) {
        const char* takeName = nullptr;
        FbxTimeWarpSet* set = peerSets.ItemAt(i, &takeName);
        if (set == nullptr) continue;
        // Sets are shared, not cloned: a change made through one scene shows in the other. The
        // count goes up before the insertion and is taken back if that fails, so it matches the
        // number of tables holding the set.
        ++set->referenceCount;
        if (!timeWarpSets_.Insert(takeName, set)) {
            --set->referenceCount;
            NoteShortCopy();
        }
    }
    return *this;
}

bool FbxScene::DropAllMembers() {
    // The stack is a member and is about to be disposed; ActiveAnimStack looks it up afresh on the
    // next call.
    activeStack_ = nullptr;
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    // The settings' class template dies with its last object; counted as
    // one more object meanwhile, it outlives the old settings and serves the
    // new ones instead of being built again.
    FbxClassInfo* settingsClass = FbxGlobalSettings::StaticClassId();
    FbxClassInfo::CountInstance(settingsClass);
    // The root node and the evaluator survive a clear.
    if (rootNode_ != nullptr) root.UnlinkSourceObject(rootNode_);
    if (evaluator_ != nullptr) root.UnlinkSourceObject(evaluator_);
    if (producerCameras_ != nullptr) {
        producerCameras_->ResetCameraDefaults();
        // A switcher came from a read and belongs to the contents dropped
        // here; its node goes with the members, so it must not stay held.
        producerCameras_->ReplaceCameraSwitcher(nullptr);
    }
    while (FbxObject* member = root.SourceObjectAt(0)) member->Dispose(true);
    lighting_.Reset();
    const FbxCharString empty;
    (void)activeAnimStackName.WriteValue(&empty, FbxValueKind::kKString, true);
    // The take records and the stack name describe contents that are gone, so both are emptied
    // along with the members.
    ClearTakeRecords();
    const bool result = FbxDocument::DropAllMembers();
    if (rootNode_ != nullptr) root.LinkSourceObject(rootNode_, 0);
    if (evaluator_ != nullptr) {
        root.LinkSourceObject(evaluator_, 0);
    } else {
        // A scene whose evaluator could not be made earlier gets another try here.
        evaluator_ = MakeEvaluator();
    }
    // Also empties the cache of the manager's default evaluator.
    if (evaluator_ != nullptr) evaluator_->ResetCaches();
    // The old settings were disposed with the other members, unlike the root node and the
    // evaluator, so a new object with default values takes their place.
    FbxGlobalSettings::CreateIn(this, kGlobalSettingsName);
    if (FbxClassInfo::UncountInstance(settingsClass) == 0) {
        // No settings could be made: the template goes as with its last
        // object.
        FbxPropertyStore::Destroy(FbxClassInfo::TemplateHandle(settingsClass));
        FbxClassInfo::SetTemplateHandle(settingsClass, nullptr);
    }
    return result;
}

// Makes an empty scene, copies the scene's own data into it, gathers the members and their
// dependents into a set and has the duplicator copy that set into the new scene. The result is
// null on failure, after the partial copy has been disposed with its members. The clone type is
// ignored.
FbxObject* FbxScene::Duplicate(int /*cloneType*/, FbxObject* container, void* reserved) {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    FbxScene* copy = FbxScene::Create(manager, NameText());
    if (copy == nullptr) return nullptr;
    if (!copy->CopyWholeFromPeer(*this)) {
        copy->Dispose(true);
        return nullptr;
    }
    // The copy of this scene's root node takes its place.
    if (copy->rootNode_ != nullptr) {
        // Without this the copy would hold two nodes named RootNode, and the lookup by name at the
        // end could return the empty one.
        copy->rootNode_->Dispose(false);
        copy->rootNode_ = nullptr;
    }

    // Used when the caller passes no set. A set given through the reserved argument is filled
    // instead, and members it already holds are not gathered again.
    FbxDuplicateSet local;
    FbxDuplicateSet* set =
        reserved != nullptr ? FbxDuplicateSet::FromDuplicateArgument(reserved) : &local;
    FbxDuplicator duplicator;
    // Copies are connected among themselves; what lies outside the copy is
    // left alone.
    const FbxDuplicateEntry entry(FbxDuplicateEntry::kLinkCopiedSources, 0, kCloneCopy);
    const FbxObjectCriterion anyObject = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    // The copy made its own global settings and evaluator.
    const FbxGlobalSettings* settings = GlobalSettings();
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    bool complete = true;
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        FbxObject* member = root.SourceObjectAt(i);
        // Copying these as well would leave the new scene with two settings objects and two
        // evaluators.
        if (member == nullptr || member == settings || member == evaluator_) continue;
        if (duplicator.IsDeformationPart(member) || set->Holds(member)) continue;
        // A failed insertion only clears the flag; the loop runs on, and the whole copy is given
        // up before DuplicateAll is called.
        if (set->Insert(member, entry) == nullptr) complete = false;
        duplicator.GatherDependents(*set, member, entry, anyObject, 255);
    }
    // Deformers, clusters and shapes in use are copied by their geometry's
    // copy, never on their own.
    FbxDynArray<FbxObject*> parts;
    // The dependents gathered above can bring in parts that the member loop had skipped, so the
    // finished set is searched once more.
    for (auto* node = set->First(); node != nullptr; node = FbxDuplicateSet::Next(node)) {
        if (duplicator.IsDeformationPart(node->Key()) && !parts.Append(node->Key())) {
            complete = false;
        }
    }
    // Removal waits until the walk is over, because the walk steps from one set node to the next
    // and would lose its place if its current node went away.
    for (FbxObject* part : parts) set->Remove(part);

    // The checks run from left to right, so the copy is linked into the container only once all of
    // it has been duplicated.
    if (!complete || !duplicator.DuplicateAll(*set, copy) ||
        (container != nullptr && !FbxPropertyRef::RootOf(container).LinkSourceObject(copy, 0))) {
        copy->Dispose(true);
        return nullptr;
    }
    // rootNode_ was cleared above and is set again from the copied members; it stays null if the
    // copy has no node of that name.
    copy->rootNode_ = FbxCastToNode(FbxPropertyRef::RootOf(copy).SourceObjectByName(
        FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId()), kRootNodeName));
    return copy;
}

// ---- Fixed members. ----

FbxGlobalSettings* FbxScene::GlobalSettings() const {
    return dynamic_cast<FbxGlobalSettings*>(MemberOfSlotAt(FbxClassSlot::GlobalSettings, 0));
}

// The first call settles the stack and caches it. With several stacks the one named by
// activeAnimStackName wins, and the first stack serves if no name matches; with a single stack the
// name is not looked at. For stacks Walk and Run and the name Run, the second is returned. With no
// stack the result is null and the next call searches again.
FbxObject* FbxScene::ActiveAnimStack() {
    if (activeStack_ != nullptr) return activeStack_;
    const int count = MemberCountOfSlot(FbxClassSlot::AnimStack);
    if (count > 1) {
        const FbxCharString wanted = activeAnimStackName.GetString();
        for (int i = 0; i < count; ++i) {
            FbxObject* stack = MemberOfSlotAt(FbxClassSlot::AnimStack, i);
            if (stack != nullptr && stack->NameCopy().EqualsText(wanted.Text())) {
                activeStack_ = stack;
                return activeStack_;
            }
        }
    }
    activeStack_ = MemberOfSlotAt(FbxClassSlot::AnimStack, 0);
    return activeStack_;
}

// Changes only the cached pointer, not activeAnimStackName. Results cached by the evaluator belong
// to the previous stack, so they are dropped; setting the same stack again keeps them.
void FbxScene::SetActiveAnimStack(FbxObject* stack) {
    if (stack == activeStack_) return;
    activeStack_ = stack;
    if (evaluator_ != nullptr) evaluator_->ResetCaches();
}

// ---- Typed member access. ----

FbxObjectCriterion FbxScene::SlotCriterion(FbxClassSlot slot) const {
    return FbxObjectCriterion::ClassIsA(FbxClassTable::Id(slot));
}

int FbxScene::MemberCountOfSlot(FbxClassSlot slot) const {
    // Without a live object of the class no list holds one: no view of the
    // scene's whole list is worth making to find that out.
    if (!FbxClassInfo::HasLiveObjects(FbxClassTable::Id(slot))) return 0;
    return FbxPropertyRef::RootOf(this).CountSourceObjectsMatching(SlotCriterion(slot));
}

// Positions count only the members of this slot. A negative index or one past the end gives null,
// so callers may use an index that has gone stale.
FbxObject* FbxScene::MemberOfSlotAt(FbxClassSlot slot, int index) const {
    if (!FbxClassInfo::HasLiveObjects(FbxClassTable::Id(slot)) || index < 0) return nullptr;
    const FbxObjectCriterion criterion = SlotCriterion(slot);
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    if (index >= root.CountSourceObjectsMatching(criterion)) return nullptr;
    return root.SourceObjectMatchingAt(criterion, index);
}

FbxObject* FbxScene::MemberOfSlotByName(FbxClassSlot slot, const char* name) const {
    if (FbxClassTable::Id(slot) == nullptr || name == nullptr) return nullptr;
    return FbxPropertyRef::RootOf(this).SourceObjectByName(SlotCriterion(slot), name, 0);
}

FbxNode* FbxScene::NodeAt(int index) const {
    return FbxCastToNode(MemberOfSlotAt(FbxClassSlot::Node, index));
}

// Returns the first match in member order, or null. Each step searches the member list again
// through NodeAt, so the cost grows faster than the number of nodes.
FbxNode* FbxScene::NodeByName(const FbxCharString& name) const {
    const int count = NodeCount();
    for (int i = 0; i < count; ++i) {
        FbxNode* node = NodeAt(i);
        if (node != nullptr && name.EqualsText(node->NameText())) return node;
    }
    return nullptr;
}

FbxPose* FbxScene::PoseAt(int index) const {
    return dynamic_cast<FbxPose*>(MemberOfSlotAt(FbxClassSlot::Pose, index));
}

// Makes a new object a member and returns its index in its slot, or -1. The index is the slot's
// count less one, so it holds only if the object is the last of its slot: with two characters
// present, a third gets 2.
int FbxScene::LinkNewMember(FbxObject* object, FbxClassSlot slot) {
    if (object == nullptr) return -1;
    // A character pose is made with the scene as its container while the other kinds are made
    // without one, so the link is added only where it is not there yet. If linking fails nothing
    // holds the object, and it is disposed.
    if (!FbxPropertyRef::RootOf(this).HasSourceObject(object) &&
        !FbxPropertyRef::RootOf(this).LinkSourceObject(object, 0)) {
        object->Dispose(false);
        return -1;
    }
    return MemberCountOfSlot(slot) - 1;
}

int FbxScene::CreateCharacter(const char* name) {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return -1;
    return LinkNewMember(
        manager->MakeObject(FbxClassTable::Id(FbxClassSlot::Character), name, nullptr, nullptr),
        FbxClassSlot::Character);
}

int FbxScene::CreateControlSetPlug(const char* name) {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return -1;
    return LinkNewMember(manager->MakeObject(FbxClassTable::Id(FbxClassSlot::ControlSetPlug), name,
                                             nullptr, nullptr),
                         FbxClassSlot::ControlSetPlug);
}

int FbxScene::CreateCharacterPose(const char* name) {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return -1;
    return LinkNewMember(
        manager->MakeObject(FbxClassTable::Id(FbxClassSlot::CharacterPose), name, this, nullptr),
        FbxClassSlot::CharacterPose);
}

void FbxScene::DestroyMemberOfSlotAt(FbxClassSlot slot, int index) {
    // Members behind this one move down by one afterwards, so a caller that destroys several by
    // index should work from the highest down.
    if (FbxObject* member = MemberOfSlotAt(slot, index)) member->Dispose(false);
}

bool FbxScene::RemovePoseAt(int index) {
    FbxPose* pose = PoseAt(index);
    return pose != nullptr && RemoveMember(pose);
}

// Adds to both lists without emptying them first, so results of several calls can be gathered.
// Entry i of indexes is the node's place within entry i of poses. A kind other than bind or rest
// filters nothing.
bool FbxScene::PosesOfKindHolding(int kind, const FbxScene* scene, const FbxNode* node,
                                  FbxDynArray<FbxPose*>& poses, FbxDynArray<int>& indexes) {
    if (scene == nullptr || node == nullptr) return false;
    bool found = false;
    for (int p = 0; p < scene->PoseCount(); ++p) {
        FbxPose* pose = scene->PoseAt(p);
        if (pose == nullptr) continue;
        if ((kind == FbxPose::kBindPoses && !pose->IsBindPose()) ||
            (kind == FbxPose::kRestPoses && !pose->IsRestPose())) {
            continue;
        }
        const int index = pose->NodeIndex(node);
        if (index == -1) continue;
        // A pose that cannot be stored is passed over and the search goes on, so true means at
        // least one pose was added, not that the list is complete.
        if (!poses.Append(pose)) continue;
        if (!indexes.Append(index)) {
            // The two lists go in step.
            poses.RemoveLast();
            continue;
        }
        found = true;
    }
    return found;
}

bool FbxScene::AddNode(FbxNode* node) { return AddMember(node); }
bool FbxScene::RemoveNode(FbxNode* node) { return RemoveMember(node); }
bool FbxScene::AddPose(FbxPose* pose) { return AddMember(pose); }
bool FbxScene::RemovePose(FbxPose* pose) { return RemoveMember(pose); }

bool FbxScene::FillTextureArray(FbxDynArray<FbxObject*>& textures) const {
    return FillArray(*this, FbxClassSlot::Texture, textures);
}

bool FbxScene::FillMaterialArray(FbxDynArray<FbxObject*>& materials) const {
    return FillArray(*this, FbxClassSlot::SurfaceMaterial, materials);
}

bool FbxScene::FillPoseArray(FbxDynArray<FbxPose*>& poses) const {
    return FillArray(*this, FbxClassSlot::Pose, poses);
}

// Counts uses, not surfaces: one surface shared by three nodes and another used by one give 4.
int FbxScene::NurbsSurfaceNodeTotal() const {
    const FbxObjectCriterion nodes = FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId());
    int total = 0;
    const int count = MemberCountOfSlot(FbxClassSlot::NurbsSurface);
    for (int i = 0; i < count; ++i) {
        const FbxObject* surface = MemberOfSlotAt(FbxClassSlot::NurbsSurface, i);
        total += FbxPropertyRef::RootOf(surface).CountSourceObjectsMatching(nodes);
    }
    return total;
}

// ---- Time-warp sets. ----

FbxTimeWarpSet::~FbxTimeWarpSet() {
    // Channels enter a set only through the animation layer, which installs
    // the release when it binds its classes.
    void (*release)(KFCurveChannel*) = fixupHooks.releaseTimeWarpChannel;
    if (release == nullptr) return;
    for (const auto& item : channels) release(item.value);
}

// The table owns the set that is returned; callers must not delete it, and it lives until the last
// scene holding it releases its sets. If the insertion fails, no table knows the new set and it is
// deleted here.
FbxTimeWarpSet* FbxScene::CreateTimeWarpSet(const char* takeName) {
    if (takeName == nullptr) return nullptr;
    auto* set = FbxNew<FbxTimeWarpSet>();
    if (set == nullptr) return nullptr;
    if (!timeWarpSets_.Insert(takeName, set)) {
        FbxDelete(set);
        return nullptr;
    }
    return set;
}

FbxTimeWarpSet* FbxScene::FindTimeWarpSet(const char* takeName) {
    if (takeName == nullptr) return nullptr;
    // The reference count is not raised, so the pointer is good only while some scene still holds
    // the set.
    return timeWarpSets_.Find(takeName);
}

void FbxScene::ReleaseTimeWarpSets() {
    // Every entry leaves this scene's table, also those of sets that other
    // scenes still hold: a later release must not count this scene again.
    for (int index = 0; index < timeWarpSets_.Count(); ++index) {
        FbxTimeWarpSet** slot = timeWarpSets_.ValueRef(index);
        FbxTimeWarpSet* set = slot != nullptr ? *slot : nullptr;
        // A set shared by two scenes goes from 2 to 1 here and stays alive for the other; the
        // scene that brings the count to 0 deletes it.
        if (set != nullptr && --set->referenceCount <= 0) FbxDelete(set);
    }
    timeWarpSets_.Clear();
}

// ---- Fix-ups and passes. ----

void FbxScene::FixSkeletonInheritTypes(FbxNode* node) {
    if (node == nullptr) return;
    (void)FbxWalkBelow(*node, [](FbxNode& child) {
        int inheritType = 0;
        // The inherit type is compared only after InheritType reported success, so a node without
        // a readable value is left alone.
        if (!child.IsLegacySkeleton() || DefaultKindOf(&child) != FbxAttributeKind::kSkeleton ||
            !child.InheritType(inheritType) || inheritType != kInheritRrs) {
            return true;
        }
        // Only a legacy skeleton asks for its parent.
        const FbxNode* parent = child.Parent();
        // A legacy skeleton of type 2 below a node that is no skeleton becomes type 1. Below
        // another skeleton, or without a parent, it keeps type 2.
        if (parent != nullptr && DefaultKindOf(parent) != FbxAttributeKind::kSkeleton) {
            child.SetInheritType(kInheritRSrs);
        }
        return true;
    });
}

void FbxScene::ConvertMaterialIndexChannels() {
    if (fixupHooks.convertMaterialIndexChannels != nullptr) {
        fixupHooks.convertMaterialIndexChannels(*this);
    }
}

void FbxScene::ConvertMaterialChannels() {
    if (fixupHooks.convertMaterialChannels != nullptr) fixupHooks.convertMaterialChannels(*this);
}

void FbxScene::ConvertTextureChannels() {
    const int count = GeometryCount();
    for (int i = 0; i < count; ++i) {
        FbxObject* geometry = GeometryAt(i);
        // Geometry that no node uses is skipped, and so is a null entry, for which the use count
        // is also 0.
        if (NodeUseCount(geometry) == 0) continue;
        for (int kind = kFirstTextureKind; kind <= kLastTextureKind; ++kind) {
            ConvertTextureChannel(geometry, kind);
        }
    }
}

void FbxScene::ConvertTextureChannel(FbxObject* geometry, int kind) {
    if (geometry == nullptr || fixupHooks.convertTextureChannel == nullptr) return;
    fixupHooks.convertTextureChannel(*this, *geometry, kind);
}

void FbxScene::LinkChannelMaterialsToNodes() {
    if (fixupHooks.linkChannelMaterialsToNodes != nullptr) {
        fixupHooks.linkChannelMaterialsToNodes(*this);
    }
}

// Hands each geometry's texture channels to the nodes that use it, once per node and kind: a
// geometry on two nodes leads to 34 calls. A geometry without nodes has nothing to link to, so its
// channels are destroyed instead.
void FbxScene::LinkAllChannelTexturesToNodes() {
    const int count = GeometryCount();
    for (int i = 0; i < count; ++i) {
        FbxObject* geometry = GeometryAt(i);
        const FbxNodeAttribute* attribute = FbxCastToNodeAttribute(geometry);
        if (attribute == nullptr) continue;
        const int nodes = attribute->NodeCount();
        if (nodes == 0 && fixupHooks.destroyTextureChannels != nullptr) {
            fixupHooks.destroyTextureChannels(*geometry);
        }
        for (int n = 0; n < nodes; ++n) {
            for (int kind = kFirstTextureKind; kind <= kLastTextureKind; ++kind) {
                LinkChannelTexturesToNode(geometry, kind, attribute->NodeAt(n));
            }
        }
    }
}

void FbxScene::LinkChannelTexturesToNode(FbxObject* geometry, int kind, FbxNode* node) {
    if (geometry == nullptr || node == nullptr) return;
    if (fixupHooks.linkChannelTexturesToNode == nullptr) return;
    fixupHooks.linkChannelTexturesToNode(*this, *geometry, kind, *node);
}

void FbxScene::ConvertRrsInheritance(FbxNode* node, const FbxIOSettings* settings) {
    if (node == nullptr || fixupHooks.convertRrsInheritance == nullptr) return;
    fixupHooks.convertRrsInheritance(*this, *node, settings);
}

void FbxScene::ConvertNurbsSurfaces() {
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr || fixupHooks.convertNurbsSurfaceNode == nullptr) return;
    // The node count is read again on every turn, so the loop keeps to the current member list if
    // the hook adds or removes nodes.
    for (int i = 0; i < NodeCount(); ++i) {
        FbxNode* node = NodeAt(i);
        if (DefaultKindOf(node) == FbxAttributeKind::kNurbsSurface) {
            fixupHooks.convertNurbsSurfaceNode(*manager, *node);
        }
    }
}

void FbxScene::RegenerateVertexNormals() {
    if (fixupHooks.regenerateVertexNormals == nullptr) return;
    for (int i = 0; i < NodeCount(); ++i) {
        FbxNode* node = NodeAt(i);
        if (DefaultKindOf(node) == FbxAttributeKind::kMesh)
            fixupHooks.regenerateVertexNormals(*node);
    }
}

void FbxScene::DetachNurbsCurveAttributes() {
    for (int i = 0; i < NodeCount(); ++i) {
        FbxNode* node = NodeAt(i);
        // Attaching null clears the node's default attribute; the curve object is not disposed
        // here.
        if (DefaultKindOf(node) == FbxAttributeKind::kNurbsCurve) node->AttachAttribute(nullptr);
    }
}

void FbxScene::SyncSharedAttributeShow() {
    const int count = MemberCountOfSlot(FbxClassSlot::NodeAttribute);
    for (int i = 0; i < count; ++i) {
        const FbxNodeAttribute* attribute =
            FbxCastToNodeAttribute(MemberOfSlotAt(FbxClassSlot::NodeAttribute, i));
        if (attribute == nullptr) continue;
        const int nodes = attribute->NodeCount();
        // With fewer than two users there is nothing to bring into line.
        if (nodes < 2) continue;
        bool show = true;
        for (int n = 0; n < nodes; ++n) {
            // The shared value is true only if all users are shown: true, true and false hide all
            // three. The second loop must wait for this result, since an early write would use a
            // value that is not final.
            show = attribute->NodeAt(n)->Property(FbxNodeProperty::kShow).GetBool() && show;
        }
        for (int n = 0; n < nodes; ++n) {
            attribute->NodeAt(n)->Property(FbxNodeProperty::kShow).SetBool(show);
        }
    }
}

bool FbxScene::BoundingBox(FbxVec4& minimum, FbxVec4& maximum, FbxVec4& centre, bool selectedOnly,
                           FbxTimeValue time) {
    // The nodes are gathered before the outputs are touched, so a false from running out of memory
    // or from finding no shown node leaves the caller's vectors as they were.
    FbxDynArray<FbxNode*> shown;
    for (int i = 0; i < NodeCount(); ++i) {
        FbxNode* node = NodeAt(i);
        if (node == nullptr || !node->Property(FbxNodeProperty::kShow).GetBool()) continue;
        if (selectedOnly && !node->TestMarkBit()) continue;
        if (!shown.Append(node)) return false;
    }
    if (shown.IsEmpty()) return false;
    centre = FbxVec4();
    // The box starts inside out, with the minimum at the largest double and the maximum at its
    // negative, so the first real box replaces both on each axis.
    minimum = FbxVec4(DBL_MAX, DBL_MAX, DBL_MAX, 0.0);
    maximum = -minimum;
    bool any = false;
    for (FbxNode* node : shown) {
        FbxVec4 low, high;
        // A node without a box is passed over. If no node yields one, or the hook is null, the
        // result is false and the minimum and maximum still hold the starting extremes, so they
        // must not be used.
        if (fixupHooks.nodeBoundingBox == nullptr ||
            !fixupHooks.nodeBoundingBox(*node, low, high, time)) {
            continue;
        }
        any = true;
        for (int c = 0; c < 3; ++c) {
            if (low[c] < minimum[c]) minimum[c] = low[c];
            if (high[c] > maximum[c]) maximum[c] = high[c];
        }
    }
    if (!any) return false;
    // The midpoint on each axis: limits of -2 and 6 give 2.
    centre = (minimum + maximum) / 2.0;
    return true;
}

// Destroys a scene together with the objects only it keeps alive, in one pass: fix the order, cut
// links to what stays, drop the remaining link lists, then dispose. The pointer is dead
// afterwards. If no order can be made for lack of memory, it falls back to an ordinary recursive
// Dispose.
void FbxScene::DestroyScene(FbxScene* scene) {
    if (scene == nullptr) return;
    FbxObjectManager* manager = scene->OwningManager();
    if (manager != nullptr) {
        // Each way out below has to reach EndBatchRemoval, the early return included.
        manager->BeginBatchRemoval();
        manager->ForgetObject(scene);
    }
    scene->evaluator_ = nullptr;
    scene->activeStack_ = nullptr;
    scene->ReleaseCompanions();
    scene->ClearTakeRecords();
    scene->DisposeLonelyThumbnail();

    // The document information goes with the scene's own teardown.
    FbxDocumentInfo* info = scene->DocumentInfo();
    DestructionOrder order;
    // The information must be held before the order is built: the walk then sees it as taken and
    // leaves it off the list, while links to it still count as staying inside the group.
    if ((info != nullptr && !order.Hold(info)) || !order.OrderObjectsForDestruction(*scene)) {
        // Without the order the members go one by one, each connection told.
        scene->Dispose(true);
        if (manager != nullptr) manager->EndBatchRemoval();
        return;
    }
    // This needs complete link lists, so it has to finish for all objects before the lists are
    // dropped further down.
    for (FbxObject* object : order.Objects()) UnlinkFromTheRest(*object, order);
    if (info != nullptr) UnlinkFromTheRest(*info, order);

    // The flag outlives this call, so its former value is kept and put back rather than set to
    // false.
    const bool skipping = SkipSourceDestruction();
    SetSkipSourceDestruction(true);
    // Everything that remains linked is destroyed in this pass: no list is
    // visited again.
    for (FbxObject* object : order.Objects()) object->RootProperty().DropLinkLists();
    FbxDynArray<FbxObject*> documents;
    // A character pose leaves its private scene alone while sources are
    // skipped: the scene goes after it, with everything in it.
    FbxDynArray<FbxScene*> poseScenes;
    // Entry 0 is the scene itself, which the end of the function tears down by hand.
    for (int i = 1; i < order.Objects().Count(); ++i) {
        FbxObject* object = order.Objects()[i];
        // Documents wait until the skip flag is back to its former value. If the list cannot grow,
        // the document is disposed at once with the other objects.
        if (FbxClassInfo::DerivesFrom(object->StoredClassId(), FbxDocument::StaticClassId())) {
            if (documents.Append(object)) continue;
        }
        if (const FbxCharacterPose* pose = FbxCharacterPose::FromObject(object)) {
            // The private scene has to be noted now, since the pose that points to it is disposed
            // a few lines below.
            if (pose->PoseScene() != nullptr) (void)poseScenes.Append(pose->PoseScene());
        }
        object->Dispose(false);
    }
    SetSkipSourceDestruction(skipping);
    for (FbxObject* document : documents) {
        // A nested scene gets the same ordered destruction; it calls this function again, with the
        // skip flag restored to what the outer call found.
        if (auto* nested = dynamic_cast<FbxScene*>(document)) {
            DestroyScene(nested);
        } else {
            document->Dispose(false);
        }
    }
    for (FbxScene* poseScene : poseScenes) DestroyScene(poseScene);

    SetSkipSourceDestruction(true);
    // The qualified call bypasses FbxScene::TearDown, whose work on companions, take records and
    // thumbnail has already been done above.
    scene->FbxDocument::TearDown(true);
    SetSkipSourceDestruction(skipping);
    if (manager != nullptr) manager->EndBatchRemoval();
    // The cast gives the start of the complete object, which can differ from the FbxScene pointer.
    // It needs a live object, so it comes before the destructor; the memory then goes back through
    // the hooks instead of delete.
    void* block = dynamic_cast<void*>(scene);
    scene->~FbxScene();
    FbxMemoryHooks::Release(block);
}

}  // namespace rezida
