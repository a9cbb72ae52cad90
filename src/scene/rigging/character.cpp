/*
 * Binds nodes to a character's numbered slots and keeps three things in step: the slot's link
 * record, the reference the node holds back to the character, and the source of the slot's link
 * property. Record changes that bind or release a node go through ReplaceLinkRecord, whether they
 * start from a call, a copy or a connection event. InitStorage must have run first, since it makes
 * the link properties and the control set the other methods use. Copying takes the links' values
 * without their nodes, whereas Duplicate also clones the nodes the control set names.
 */
#include "scene/rigging/character.h"

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/link_point.h"
#include "object/values/value_type.h"
#include "scene/copying/duplicator.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character_control_set.h"
#include "scene/rigging/control_set_plug.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The kind under which a link registers with its node. ForgetNode gets it back and uses it to tell
// a link slot from a reference that belongs to the control set.
constexpr int kCharacterLinkRef = 0;

bool ValidNodeId(int id) noexcept {
    // One comparison covers both bounds: as unsigned, -1 becomes the largest value and fails.
    return static_cast<unsigned>(id) <= static_cast<unsigned>(FbxCharacter::kLastNodeId);
}

// The object at the other end of an event made on the character: the owner
// of its source, when the source stands for an object (its root property).
FbxObject* EventSourceObject(const FbxConnectionEvent& event) {
    if (event.source == nullptr) return nullptr;
    const FbxPropertyRef& source = *event.source;
    // Id 0 is the root property, which stands for the whole object. A source that is some other
    // property of an object gives null.
    if (source.Store() == nullptr || source.Id() != 0) return nullptr;
    return source.OwnerObject();
}

bool IsSourceOf(const FbxPropertyRef& source, const FbxPropertyRef& destination) {
    const int count = destination.CountSources();
    for (int i = 0; i < count; ++i) {
        if (destination.SourceAt(i) == source) return true;
    }
    return false;
}

// The collection cloner of a character's nodes: a node is copied with what
// it depends on, but the characters that use it are not dragged along (the
// character being copied is one of them).
class NodeCloner final : public FbxDuplicator {
public:
    void GatherCharacters(FbxObject* /*object*/, const FbxDuplicateSet& /*set*/,
                          FbxDynArray<FbxObject*>& /*list*/) override {}
};

// The clones of the nodes a control set names, one per node.
class ControlSetNodeClones {
public:
    ControlSetNodeClones(FbxObject* container, void* cloneMap)
        : container_(container),
          cloneMap_(cloneMap),
          set_(FbxDuplicateSet::FromDuplicateArgument(cloneMap)) {}

    FbxNode* CloneOf(FbxNode* node) {
        if (node == nullptr) return nullptr;
        // With a set from the caller, the set alone decides which nodes have clones. Without one,
        // each node is cloned on demand and remembered in the local set, so a node named by both a
        // link and an effector is cloned once.
        if (set_ != nullptr) return FromSet(node);
        if (FbxObject* made = local_.CopyOf(node)) return FbxCastToNode(made);
        NodeCloner cloner;
        FbxObject* clone = cloner.Duplicate(node, container_);
        if (clone == nullptr) return nullptr;
        FbxDuplicateEntry entry;
        entry.copy = clone;
        (void)local_.Insert(node, entry);
        return FbxCastToNode(clone);
    }

private:
    // The copy the caller's set records for the node, made through the
    // node's own Duplicate when the entry has none yet; a node the set does
    // not hold has no clone.
    FbxNode* FromSet(FbxNode* node) {
        const FbxDuplicateEntry* entry = set_->Find(node);
        if (entry == nullptr) return nullptr;
        // An entry without a copy yet falls through to the node's own Duplicate, which gets the
        // same clone map so that nested copies share the set.
        if (FbxNode* made = FbxCastToNode(entry->copy)) return made;
        FbxObject* clone = node->Duplicate(entry->copyType, container_, cloneMap_);
        // The node's copy may have added entries: look the node up again.
        if (FbxDuplicateEntry* again = set_->Find(node)) again->copy = clone;
        return FbxCastToNode(clone);
    }

    FbxObject* container_;
    void* cloneMap_;
    FbxDuplicateSet* set_;
    FbxDuplicateSet local_;
};

}  // namespace

// ---- FbxCharacterLinkRecord ----

void FbxCharacterLinkRecord::Reset() {
    const FbxCharacterLinkRecord initial;
    Assign(initial);
    // Assign leaves the property handles alone, so they are cleared separately.
    for (FbxPropertyRef& property : properties) property = FbxPropertyRef();
}

// Copies everything but the property handles. Those belong to the slot of one character, and a
// record taken from another character must not redirect this slot to that character's properties.
void FbxCharacterLinkRecord::Assign(const FbxCharacterLinkRecord& other) {
    if (&other == this) return;
    node = other.node;
    templateName = other.templateName;
    offsetT = other.offsetT;
    offsetR = other.offsetR;
    offsetS = other.offsetS;
    parentOffsetR = other.parentOffsetR;
    flag = other.flag;
    rotationLimits = other.rotationLimits;
    preRotation = other.preRotation;
    postRotation = other.postRotation;
    rotationOrder = other.rotationOrder;
    extraIntegerB = other.extraIntegerB;
    axisLength = other.axisLength;
}

// ---- Object shell ----

FbxCharacter::FbxCharacter(FbxObjectManager* manager, const char* name)
    : FbxConstraint(manager, name) {}

FbxCharacter::~FbxCharacter() {
    // TearDown has destroyed it; an object whose storage was never made has
    // none either.
    FbxDelete(controlSet_);
}

FbxClassInfo* FbxCharacter::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Character);
}

FbxClassInfo* FbxCharacter::ClassIdOf() const { return StaticClassId(); }

FbxCharacter* FbxCharacter::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCharacter>(manager, name);
}

FbxCharacter* FbxCharacter::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCharacter>(container, name);
}

FbxCharacter* FbxCharacter::AsCharacter(FbxObject* object) {
    // The class check comes before the cast, and null is answered with null, so callers can pass
    // an object they have not tested.
    if (object == nullptr || !FbxClassInfo::DerivesFrom(object->ClassIdOf(), StaticClassId())) {
        return nullptr;
    }
    return dynamic_cast<FbxCharacter*>(object);
}

bool FbxCharacter::InitStorage(FbxObject* cloneSource) {
    // The base answers whether this object made the class template.
    const bool result = FbxConstraint::InitStorage(cloneSource);
    if (RootStore() == nullptr) return result;
    version_ = kCurrentVersion;
    for (FbxCharacterLinkRecord& link : links_) link.Reset();
    // A control set that exists already is kept, so running this again does not leak it.
    if (controlSet_ == nullptr) {
        controlSet_ = FbxNew<FbxCharacterControlSet>();
        if (controlSet_ == nullptr) return result;
        controlSet_->SetOwner(this);
    }
    const FbxValueType objectType = FbxValueTypeRegistry::ByName("object");
    for (int id = 0; id < kNodeIdCount; ++id) {
        const char* nodeName = nullptr;
        // An id without a name gets no property; its record still exists, with an unusable handle.
        if (!NodeNameById(id, nodeName)) continue;
        const FbxCharString name = FbxCharString(nodeName).ConcatText("Link");
        const FbxPropertyRef property = AddProperty(objectType, name.Text(), "", true);
        // Stops at the first property that cannot be made, yet still gives the base's answer,
        // which does not report success.
        if (!property.IsUsable()) return result;
        (void)property.SetUserTag(id + kLinkTagBase);
        // Ties the slot to its property. The tag set just above is the way back: OnConnectionEvent
        // subtracts kLinkTagBase from it to find the slot.
        links_[id].properties[0] = property;
    }
    return result;
}

void FbxCharacter::TearDown(bool recursive) {
    // Must come first, because it takes the character's references off the nodes and uses the
    // control set that is deleted next.
    ResetLinks();
    FbxDelete(controlSet_);
    // The destructor deletes this pointer as well, so it must be null by then.
    controlSet_ = nullptr;
    FbxConstraint::TearDown(recursive);
}

FbxCharStringList FbxCharacter::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Character");
    return list;
}

// ---- Links ----

FbxCharacterLinkRecord* FbxCharacter::CharacterLink(int id) {
    return ValidNodeId(id) ? &links_[id] : nullptr;
}

const FbxCharacterLinkRecord* FbxCharacter::CharacterLink(int id) const {
    return ValidNodeId(id) ? &links_[id] : nullptr;
}

// Puts a record into a slot and moves the node's back reference along with it; the caller must
// have checked the id. The old node is released before Assign overwrites the pointer to it. The
// record may be the slot's own: Assign then does nothing, and the node is released and registered
// again. A negative answer from AddCharacterRef leaves the slot without a node but with the
// record's other values.
bool FbxCharacter::ReplaceLinkRecord(int id, const FbxCharacterLinkRecord& record) {
    FbxCharacterLinkRecord& link = links_[id];
    if (link.node != nullptr) (void)link.node->RemoveCharacterRef(this, kCharacterLinkRef, id, 0);
    link.Assign(record);
    if (link.node == nullptr) return true;
    if (link.node->AddCharacterRef(this, kCharacterLinkRef, id, 0) >= 0) return true;
    // A node that does not know the slot could not clear it when destroyed.
    link.node = nullptr;
    return false;
}

bool FbxCharacter::SetCharacterLink(int id, const FbxCharacterLinkRecord& record,
                                    bool updateProperty) {
    if (!ValidNodeId(id)) return false;
    // The record may be this character's own: keep the node apart.
    FbxNode* node = record.node;
    // If the record is this slot's own and the binding fails, this call clears record.node as
    // well, hence the local copy.
    const bool bound = ReplaceLinkRecord(id, record);
    const FbxPropertyRef property = links_[id].properties[0];
    // Unlinking raises a disconnect event that empties the slot just filled, and linking raises a
    // connect event that fills it again. Without the second step the slot would end up without its
    // node. When updateProperty is false, the property's sources stay as they are.
    if (updateProperty && property.IsUsable()) {
        // Each change of the property's sources passes through the
        // connection events, which keep the record's node in step.
        (void)property.UnlinkAllSources();
        if (bound && node != nullptr) (void)property.LinkSourceObject(node, 0);
    }
    return bound;
}

bool FbxCharacter::GetCharacterLink(int id, FbxCharacterLinkRecord* out) const {
    // A null `out` is allowed and only asks whether the link is used. The property handles in
    // `out` are not overwritten.
    if (!ValidNodeId(id) || !links_[id].IsUsed()) return false;
    if (out != nullptr) out->Assign(links_[id]);
    return true;
}

void FbxCharacter::ResetLinks() {
    ResetNames("");
    for (int id = 0; id < kNodeIdCount; ++id) {
        FbxCharacterLinkRecord& link = links_[id];
        // The reference is taken off the node while the record still names it; Reset clears that
        // pointer.
        if (link.node != nullptr) {
            (void)link.node->RemoveCharacterRef(this, kCharacterLinkRef, id, 0);
        }
        // This also drops the property handle, so SetCharacterLink updates no property until
        // InitStorage fills the handle again.
        link.Reset();
    }
    if (controlSet_ != nullptr) controlSet_->RestoreDefaults();
}

// Called to drop a pointer to a node without calling back into that node, so no reference is
// removed from it here. The slot is cleared only if it still holds this very node, which protects
// a slot that was bound to another one meanwhile.
void FbxCharacter::ForgetNode(const FbxNode* node, int kind, int index, int subIndex) {
    if (node == nullptr) return;
    if (kind == kCharacterLinkRef) {
        if (ValidNodeId(index) && links_[index].node == node) links_[index].node = nullptr;
        return;
    }
    if (controlSet_ != nullptr) controlSet_->ForgetNode(node, kind, index, subIndex);
}

// ---- Input ----

void FbxCharacter::SetInput(int type, FbxObject* object) {
    // Null changes nothing, so this cannot be used to clear an input.
    if (object == nullptr) return;
    FbxCharacterProperty named;
    if (type == kInputCharacter && AsCharacter(object) != nullptr) {
        named = FbxCharacterProperty::kCharacter;
    } else if (type == kInputControlSet &&
               FbxClassInfo::DerivesFrom(object->ClassIdOf(), FbxControlSetPlug::StaticClassId())) {
        named = FbxCharacterProperty::kControlSet;
    } else {
        // The type and the object's class must agree. A control set plug passed as
        // kInputCharacter, for example, leaves both reference properties unchanged.
        return;
    }
    (void)Property(FbxCharacterProperty::kSourceObject).SetReferenceTo(object);
    (void)Property(named).SetReferenceTo(object);
}

FbxObject* FbxCharacter::InputObject() const {
    return FirstSourceOf(Property(FbxCharacterProperty::kSourceObject));
}

int FbxCharacter::InputType() const {
    const FbxObject* input = InputObject();
    // The type is derived from the class of the current source object and not stored, so it cannot
    // disagree with InputObject.
    if (input == nullptr) return kInputNone;
    if (FbxClassInfo::DerivesFrom(input->ClassIdOf(), StaticClassId())) return kInputCharacter;
    if (FbxClassInfo::DerivesFrom(input->ClassIdOf(), FbxControlSetPlug::StaticClassId())) {
        return kInputControlSet;
    }
    return kInputNone;
}

// ---- Connection events ----

FbxControlSetPlug* FbxCharacter::EventOtherPlug(const FbxConnectionEvent& event) {
    FbxObject* owner = EventSourceObject(event);
    if (owner == nullptr ||
        !FbxClassInfo::DerivesFrom(owner->ClassIdOf(), FbxControlSetPlug::StaticClassId())) {
        return nullptr;
    }
    return dynamic_cast<FbxControlSetPlug*>(owner);
}

FbxCharacter* FbxCharacter::EventOtherCharacter(const FbxConnectionEvent& event) {
    return AsCharacter(EventSourceObject(event));
}

FbxNode* FbxCharacter::EventOtherNode(const FbxConnectionEvent& event) {
    return FbxCastToNode(EventSourceObject(event));
}

// Reacts to connections made directly on the character and passes the event on to the base, except
// where it refuses one. Connecting to the root property sets the input; connecting to or
// disconnecting from a link property binds or empties a slot. Events that come through a source,
// or lack an end, go straight to the base.
bool FbxCharacter::OnConnectionEvent(const FbxConnectionEvent& event) {
    if (event.throughSource != 0 || event.source == nullptr || event.destination == nullptr) {
        return FbxConstraint::OnConnectionEvent(event);
    }
    const FbxPropertyRef& destination = *event.destination;
    const bool toRoot = destination == RootProperty();
    // Refuses to connect a source to the root a second time. The refusal returns at once, so the
    // base is not asked.
    if (toRoot && event.code == FbxConnectionEvent::kAskConnect &&
        IsSourceOf(*event.source, destination)) {
        return false;
    }
    if (toRoot && event.code == FbxConnectionEvent::kConnected) {
        if (FbxControlSetPlug* plug = EventOtherPlug(event)) {
            // The plug's values are read into the control set before the plug becomes the input.
            if (controlSet_ != nullptr) controlSet_->ReadFromPlug(*plug);
            (void)Property(FbxCharacterProperty::kSourceObject).SetReferenceTo(plug);
            (void)Property(FbxCharacterProperty::kControlSet).SetReferenceTo(plug);
        } else if (FbxCharacter* character = EventOtherCharacter(event)) {
            SetInput(kInputCharacter, character);
        }
    } else if (!toRoot && destination.Store() == RootStore() && destination.Id() != 0 &&
               (event.code == FbxConnectionEvent::kConnected ||
                event.code == FbxConnectionEvent::kBeforeDisconnect)) {
        // Connecting a node to a link property binds it to the property's
        // id; disconnecting it unbinds the id.
        FbxNode* node = EventOtherNode(event);
        // Reverses the tag given in InitStorage: a tag of kLinkTagBase + 3 gives slot 3. A
        // property whose tag lies below the base gives a negative id, which ValidNodeId rejects.
        const int id = destination.UserTag() - kLinkTagBase;
        if (node != nullptr && ValidNodeId(id)) {
            // Starts from the slot's current record so that its offsets and limits survive; only
            // the node changes.
            FbxCharacterLinkRecord record(links_[id]);
            record.node = event.code == FbxConnectionEvent::kConnected ? node : nullptr;
            (void)ReplaceLinkRecord(id, record);
        }
    }
    return FbxConstraint::OnConnectionEvent(event);
}

// ---- Copies ----

FbxObject& FbxCharacter::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* peer = dynamic_cast<const FbxCharacter*>(&other);
    if (peer == nullptr) return *this;
    FbxConstraint::CopyFromPeer(other);
    // Links travel without their nodes: a copy binds nothing.
    for (int id = 0; id < kNodeIdCount; ++id) {
        // A slot the peer does not use is left as it is here, not cleared.
        if (!peer->links_[id].IsUsed()) continue;
        FbxCharacterLinkRecord record(peer->links_[id]);
        record.node = nullptr;
        (void)ReplaceLinkRecord(id, record);
        const FbxPropertyRef property = links_[id].properties[0];
        // The record has no node now, so a source left on the property would contradict it. The
        // disconnect events this raises find the slot empty already.
        if (property.IsUsable()) (void)property.UnlinkAllSources();
    }
    if (controlSet_ != nullptr && peer->controlSet_ != nullptr) {
        controlSet_->CopyFrom(*peer->controlSet_);
    }
    return *this;
}

FbxObject* FbxCharacter::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    // Only a true copy is handled here; other clone types are left to the base.
    if (cloneType != kCloneCopy) return FbxConstraint::Duplicate(cloneType, container, cloneMap);
    FbxDuplicateSet* set = FbxDuplicateSet::FromDuplicateArgument(cloneMap);
    if (set != nullptr) {
        // A character reached twice during one duplication gives the same copy both times.
        if (FbxObject* made = set->CopyOf(this)) return made;
    }
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    FbxObject* object = manager->MakeObject(ClassIdOf(), NameText(), container, nullptr);
    FbxCharacter* copy = AsCharacter(object);
    if (copy == nullptr) {
        // An object was made but is no character, so it is disposed of before giving up.
        if (object != nullptr) object->Dispose(false);
        return nullptr;
    }
    copy->CopyFromPeer(*this);
    if (set != nullptr) {
        // Recorded before the control set's nodes are cloned: should cloning a node lead back to
        // this character, the look-up above finds this copy and does not start another. A set
        // without an entry for this character is not extended.
        if (FbxDuplicateEntry* entry = set->Find(this)) entry->copy = copy;
    }
    CloneControlSetInto(*copy, container, cloneMap);
    return copy;
}

void FbxCharacter::CloneControlSetInto(FbxCharacter& copy, FbxObject* container,
                                       void* cloneMap) const {
    FbxCharacterControlSet* target = copy.controlSet_;
    // Either control set can be missing when its allocation failed; the copy then keeps what
    // CopyFromPeer gave it.
    if (controlSet_ == nullptr || target == nullptr) return;
    ControlSetNodeClones clones(container, cloneMap);
    for (int id = 0; id < FbxCharacterControlSet::kLinkCount; ++id) {
        FbxControlLinkEntry link;
        (void)controlSet_->LinkOf(id, &link);
        // The entry keeps its other values and only has its node exchanged. A node without a clone
        // becomes null, so the copy does not name the original's node.
        link.node = clones.CloneOf(link.node);
        (void)target->StoreLink(id, link);
    }
    for (int id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
        FbxEffectorEntry effector;
        // An effector is written only when the source has one to give, unlike the links above and
        // the auxiliary slots below, which are stored for each index.
        if (controlSet_->EffectorOf(id, &effector)) {
            effector.node = clones.CloneOf(effector.node);
            (void)target->StoreEffector(id, effector);
        }
        // Auxiliary slots count from 1 up to and including kAuxiliaryCount. A slot without a node
        // stores null in the copy.
        for (int slot = 1; slot <= FbxCharacterControlSet::kAuxiliaryCount; ++slot) {
            FbxNode* node = nullptr;
            (void)controlSet_->AuxEffectorOf(id, &node, slot);
            (void)target->StoreAuxEffector(id, clones.CloneOf(node), slot);
        }
    }
}

}  // namespace rezida
