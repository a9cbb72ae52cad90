// Collections: objects that gather other objects as members. Membership is a
// connection, nothing else: an object is a member when its root property is
// a source of the collection's root property, and every query walks those
// sources in connection order. A collection owns none of its members.
#pragma once

#include "object/objects/object.h"
#include "object/objects/object_criterion.h"

namespace rezida {

class FbxCollection : public FbxObject {
public:
    FbxCollection(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCollection* Create(FbxObjectManager* manager, const char* name);
    static FbxCollection* CreateIn(FbxObject* container, const char* name);

    // Disconnects every member without destroying it; true when every
    // disconnection succeeded.
    virtual bool DropAllMembers();
    // Connects the object as the last member. No test of an existing
    // membership: a plain collection takes the same object twice, and it
    // then counts twice. False for null or a refused connection.
    virtual bool AddMember(FbxObject* object);
    // Removes one connection of the object; false for null or a non-member.
    virtual bool RemoveMember(FbxObject* object);
    virtual bool HoldsMember(const FbxObject* object) const;
    // Sets or clears the mark bit of every member, in member order, through
    // the member's own ChangeMarkBit.
    virtual void SetMembersTagged(bool flag);

    // Queries over the members that match a criterion; indices count only
    // those. A null criterion matches every object.
    int MemberCount(const FbxObjectCriterion& criterion) const;
    int MemberCount() const;
    // Null outside 0 .. count - 1.
    FbxObject* MemberAt(const FbxObjectCriterion& criterion, int index) const;
    FbxObject* MemberAt(int index) const;
    // The first matching member from `start` on whose name equals the text
    // byte for byte.
    FbxObject* FindMember(const FbxObjectCriterion& criterion, const char* name,
                          int start = 0) const;

    // Members of a class T (T::StaticClassId, is-a).
    template <typename T>
    int MemberCountOf() const {
        return MemberCount(FbxObjectCriterion::ClassIsA(T::StaticClassId()));
    }
    template <typename T>
    T* MemberOfAt(int index) const {
        return static_cast<T*>(MemberAt(FbxObjectCriterion::ClassIsA(T::StaticClassId()), index));
    }
};

// A collection of which an object can be a member of at most one among all
// collections of the same class (display layers derive from it).
class FbxCollectionExclusive : public FbxCollection {
public:
    FbxCollectionExclusive(FbxObjectManager* manager, const char* name)
        : FbxCollection(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCollectionExclusive* Create(FbxObjectManager* manager, const char* name);
    static FbxCollectionExclusive* CreateIn(FbxObject* container, const char* name);

    // Refuses an object that already belongs to a collection of this
    // collection's own class (is-a, so a display layer's member is refused by
    // a plain exclusive collection but not the reverse), this one included.
    bool AddMember(FbxObject* object) override;
};

}  // namespace rezida
