/*
 * Membership operations here hold no list of their own: each fetches the root property of the
 * collection and links, unlinks, counts or looks up source objects on it. The overloads without a
 * criterion build an is-a filter on FbxObject and pass it to the ones that take a criterion, so
 * both kinds share one path. The exclusive variant changes only how a member is added: it looks
 * from the object's side at the collections it is already linked to, then hands over to the plain
 * AddMember.
 */
#include "scene/documents/collection.h"

#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxCollection::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Collection);
}

FbxClassInfo* FbxCollection::ClassIdOf() const { return StaticClassId(); }

FbxCollection* FbxCollection::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCollection>(manager, name);
}

FbxCollection* FbxCollection::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCollection>(container, name);
}

bool FbxCollection::DropAllMembers() {
    return FbxPropertyRef::RootOf(this).UnlinkAllSourceObjects();
}

bool FbxCollection::AddMember(FbxObject* object) {
    if (object == nullptr) return false;
    return FbxPropertyRef::RootOf(this).LinkSourceObject(object, 0);
}

bool FbxCollection::RemoveMember(FbxObject* object) {
    if (object == nullptr) return false;
    return FbxPropertyRef::RootOf(this).UnlinkSourceObject(object);
}

bool FbxCollection::HoldsMember(const FbxObject* object) const {
    if (object == nullptr) return false;
    return FbxPropertyRef::RootOf(this).HasSourceObject(object);
}

void FbxCollection::SetMembersTagged(bool flag) {
    const FbxObjectCriterion any = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    // The count is taken once before the loop. If membership shrinks while the members are being
    // marked, MemberAt gives null and the loop stops there.
    const int count = MemberCount(any);
    for (int i = 0; i < count; ++i) {
        FbxObject* member = MemberAt(any, i);
        if (member == nullptr) break;
        member->ChangeMarkBit(flag);
    }
}

int FbxCollection::MemberCount(const FbxObjectCriterion& criterion) const {
    return FbxPropertyRef::RootOf(this).CountSourceObjectsMatching(criterion);
}

int FbxCollection::MemberCount() const {
    return MemberCount(FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId()));
}

FbxObject* FbxCollection::MemberAt(const FbxObjectCriterion& criterion, int index) const {
    // A negative index is answered here, so the property query is given only indices from 0 up.
    if (index < 0) return nullptr;
    return FbxPropertyRef::RootOf(this).SourceObjectMatchingAt(criterion, index);
}

FbxObject* FbxCollection::MemberAt(int index) const {
    return MemberAt(FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId()), index);
}

FbxObject* FbxCollection::FindMember(const FbxObjectCriterion& criterion, const char* name,
                                     int start) const {
    return FbxPropertyRef::RootOf(this).SourceObjectByName(criterion, name, start);
}

FbxClassInfo* FbxCollectionExclusive::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::CollectionExclusive);
}

FbxClassInfo* FbxCollectionExclusive::ClassIdOf() const { return StaticClassId(); }

FbxCollectionExclusive* FbxCollectionExclusive::Create(FbxObjectManager* manager,
                                                       const char* name) {
    return FbxCreateObject<FbxCollectionExclusive>(manager, name);
}

FbxCollectionExclusive* FbxCollectionExclusive::CreateIn(FbxObject* container,
                                                         const char* name) {
    return FbxCreateObjectIn<FbxCollectionExclusive>(container, name);
}

bool FbxCollectionExclusive::AddMember(FbxObject* object) {
    if (object == nullptr) return false;
    // The collection's own class, so that subclasses keep to their kind.
    const FbxObjectCriterion sameClass = FbxObjectCriterion::ClassIsA(ClassIdOf());
    // The test starts at the object, whose destinations include the collections that hold it.
    // ClassIdOf() is virtual: on a display layer the criterion is the display layer class, so an
    // object held only by a plain exclusive collection counts 0 and is taken, while one already in
    // a layer counts 1 and is refused.
    if (FbxPropertyRef::RootOf(object).CountDestinationObjectsMatching(sameClass) != 0) {
        return false;
    }
    return FbxCollection::AddMember(object);
}

}  // namespace rezida
