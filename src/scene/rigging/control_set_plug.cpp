/*
 * Moves a character's control set into a scene object and back. A plug holds three class
 * properties built from a row table, plus the tagged link and effector properties that InitStorage
 * adds to each instance. ReadFromPlug and WriteToPlug are the two directions of the exchange: both
 * walk the plug's property lists and find the matching slot of the control set through the tag.
 * The order of an effector property's sources carries meaning, since the first is the effector's
 * node and the later ones are its auxiliaries.
 */
#include "scene/rigging/control_set_plug.h"

#include <cstdint>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/nodes/node.h"
#include "scene/nodes/property_build.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_control_set.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxControlSetPlug;
using K = FbxValueKind;

constexpr const char* kControlSetTypes[] = {"Node", "FK IK", "IK Only", nullptr};

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kUseAxis, "UseAxis", "Bool", K::kBool, {1}},
    {P::kControlSetType, "ControlSetType", "Enum", K::kEnum, {}, 0, kControlSetTypes},
    {P::kCharacter, "Character", "object", K::kReference},
};
// clang-format on
static_assert(std::size(kRows) == FbxControlSetPlug::kPropertyCount);
// Property() indexes properties_ by the enum, so a new row must take the same place in the table
// as its value has in the enum.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxControlSetPlug::Property");

// The hips translation, the props (71 to 75) and the game-mode parents (76
// to 87) follow one another.
constexpr int kHipsTranslationId = 70;
// Both ends are excluded, so the range takes out 18 ids; with the two floor contacts that makes
// 20.
constexpr int kLastGameModeParentId = 87;
constexpr int kLeftHandFloorContactId = 96;
constexpr int kRightHandFloorContactId = 97;

// A control set does not link the hips translation, the props, the
// game-mode parents or the hand floor contacts.
bool IsLinkable(int id) {
    if (id >= kHipsTranslationId && id <= kLastGameModeParentId) return false;
    return id != kLeftHandFloorContactId && id != kRightHandFloorContactId;
}

// The id a tagged property carries; negative for a property without one.
int TaggedId(const FbxPropertyRef& property) {
    // Tag 1012 gives id 12. Callers test the result before they use it as an index.
    return property.UserTag() - FbxControlSetPlug::kTagBase;
}

FbxNode* NodeSourceAt(const FbxPropertyRef& property, int index) {
    return FbxCastToNode(property.SourceObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId()), index));
}

}  // namespace

FbxControlSetPlug::~FbxControlSetPlug() {
    linkProperties_.Release();
    effectorProperties_.Release();
}

FbxClassInfo* FbxControlSetPlug::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ControlSetPlug);
}

FbxClassInfo* FbxControlSetPlug::ClassIdOf() const { return StaticClassId(); }

FbxControlSetPlug* FbxControlSetPlug::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxControlSetPlug>(manager, name);
}

FbxControlSetPlug* FbxControlSetPlug::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxControlSetPlug>(container, name);
}

// Builds the class properties only; the tagged ones come from InitStorage.
void FbxControlSetPlug::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

FbxCharStringList FbxControlSetPlug::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("ControlSetPlug");
    return list;
}

bool FbxControlSetPlug::AddTaggedProperty(const char* name, int id,
                                          FbxDynArray<FbxPropertyRef>& list) {
    const FbxPropertyRef property =
        AddProperty(FbxValueTypeRegistry::ByName("object"), name, "", true);
    if (!property.IsUsable()) return false;
    (void)property.SetUserTag(id + kTagBase);
    return list.Append(property);
}

bool FbxControlSetPlug::InitStorage(FbxObject* cloneSource) {
    // The base answers whether this object made the class template.
    const bool result = FbxObject::InitStorage(cloneSource);
    // Without a property store there is nothing to add the tagged properties to.
    if (RootStore() == nullptr) return result;
    // Skipped ids leave no gap in the list, so position and id part ways: with 70 to 87 left out,
    // id 88 stands at position 70. This is why the id travels in the tag.
    for (int id = 0; id < FbxCharacter::kNodeIdCount; ++id) {
        const char* name = nullptr;
        if (!IsLinkable(id) || !FbxCharacter::NodeNameById(id, name)) continue;
        // A failed addition stops the building but keeps the base's answer, so the result does not
        // tell how many properties were made.
        if (!AddTaggedProperty(name, id, linkProperties_)) return result;
    }
    for (int id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
        const char* name = FbxCharacterControlSet::EffectorNameById(id);
        if (!AddTaggedProperty(name, id, effectorProperties_)) return result;
    }
    return result;
}

// ---- The control set's exchange with a plug ----

void FbxCharacterControlSet::ReadFromPlug(const FbxControlSetPlug& plug) {
    // Starts from the defaults, because links and effectors without a property in the plug are not
    // touched below and would otherwise keep their old values.
    RestoreDefaults();
    type_ = plug.Property(FbxControlSetPlug::kControlSetType).GetInteger();
    useAxis_ = plug.Property(FbxControlSetPlug::kUseAxis).GetBool();
    for (int i = 0; i < plug.LinkPropertyCount(); ++i) {
        const FbxPropertyRef& property = plug.LinkPropertyAt(i);
        FbxControlLinkEntry entry;
        // A property without a node source clears its link.
        entry.node = property.CountSourceObjects() > 0 ? NodeSourceAt(property, 0) : nullptr;
        const int id = TaggedId(property);
        if (id >= 0) (void)StoreLink(id, entry);
    }
    for (int i = 0; i < plug.EffectorPropertyCount(); ++i) {
        const FbxPropertyRef& property = plug.EffectorPropertyAt(i);
        const int id = TaggedId(property);
        const int count = property.CountSourceObjects();
        // Sources A, B and C give effector node A, auxiliary 1 = B and auxiliary 2 = C. A negative
        // id stores nothing.
        for (int j = 0; j < count && id >= 0; ++j) {
            FbxNode* node = NodeSourceAt(property, j);
            if (j == 0) {
                // Flags do not travel: the effector comes back shown and
                // inactive.
                FbxEffectorEntry entry;
                entry.node = node;
                (void)StoreEffector(id, entry);
            } else {
                (void)StoreAuxEffector(id, node, j);
            }
        }
    }
}

void FbxCharacterControlSet::WriteToPlug(FbxControlSetPlug& plug) const {
    const std::int32_t type = type_;
    (void)plug.Property(FbxControlSetPlug::kControlSetType).WriteValue(&type, K::kEnum, true);
    const std::uint8_t useAxis = useAxis_ ? 1 : 0;
    (void)plug.Property(FbxControlSetPlug::kUseAxis).WriteValue(&useAxis, K::kBool, true);
    // Old sources are dropped first, even where no node follows, so a cleared link does not
    // survive from an earlier write and repeated writes do not pile up.
    for (int i = 0; i < plug.LinkPropertyCount(); ++i) {
        const FbxPropertyRef& property = plug.LinkPropertyAt(i);
        (void)property.UnlinkAllSources();
        const int id = TaggedId(property);
        // ValidLink comes first because it guards the index into links_.
        if (ValidLink(id) && links_[id].node != nullptr) {
            (void)property.LinkSourceObject(links_[id].node, 0);
        }
    }
    for (int i = 0; i < plug.EffectorPropertyCount(); ++i) {
        const FbxPropertyRef& property = plug.EffectorPropertyAt(i);
        (void)property.UnlinkAllSources();
        const int id = TaggedId(property);
        if (!ValidEffector(id)) continue;
        // The effector's node is linked before the auxiliaries, because ReadFromPlug takes source
        // 0 for the effector.
        if (effectors_[id].node != nullptr) {
            (void)property.LinkSourceObject(effectors_[id].node, 0);
        }
        for (FbxNode* node : auxiliaries_[id]) {
            if (node != nullptr) (void)property.LinkSourceObject(node, 0);
        }
    }
}

}  // namespace rezida
