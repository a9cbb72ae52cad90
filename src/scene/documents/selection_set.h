// Selection sets: named collections whose members are whole objects or
// selection nodes, each selection node standing for part of one object (its
// vertex, edge and polygon indices) or for all of it. The readers create and
// fill them; nothing on the loading road reads them.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "object/properties/property_ref.h"
#include "scene/documents/collection.h"

namespace rezida {

class FbxSelectionSet : public FbxCollection {
public:
    FbxSelectionSet(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSelectionSet* Create(FbxObjectManager* manager, const char* name);
    static FbxSelectionSet* CreateIn(FbxObject* container, const char* name);

    // "SelectionSetAnnotation" (text, "").
    void BuildProperties(bool forceSet) override;

    // The index lists of a member: the member itself when it is a selection
    // node (exactly that class), else its first selection node destination.
    // Without one the output is left as it is; otherwise it becomes a copy.
    void VertexIndicesOf(FbxObject* member, FbxDynArray<int>& out) const;
    void EdgeIndicesOf(FbxObject* member, FbxDynArray<int>& out) const;
    void PolygonIndicesOf(FbxObject* member, FbxDynArray<int>& out) const;
    // Appends the members that are selection nodes (exactly that class) to
    // `nodes` and the others to `direct`, in member order.
    void SplitMembers(FbxDynArray<FbxObject*>& nodes, FbxDynArray<FbxObject*>& direct) const;

    FbxPropertyRef annotation;

private:
    void CopyIndicesOf(FbxObject* member, int list, FbxDynArray<int>& out) const;
};

// Part of one object in selection sets: the object is the node's first
// source, the sets that hold the node its selection set destinations.
class FbxSelectionNode : public FbxObject {
public:
    // The index lists, by IndexList.
    enum : int { kVertices = 0, kEdges = 1, kPolygons = 2, kListCount = 3 };

    FbxSelectionNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSelectionNode* Create(FbxObjectManager* manager, const char* name);
    static FbxSelectionNode* CreateIn(FbxObject* container, const char* name);

    bool InitStorage(FbxObject* cloneSource) override;
    // When the object a node stands for disconnects itself from the node,
    // the node leaves its selection sets: it disconnects itself from its
    // first set, which tells the node again, until no set is left.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;

    // Makes the object the node's only source; the result of the connection
    // (false for null).
    bool AttachObject(FbxObject* object);
    FbxObject* Object() const;
    bool HasObject() const;
    // The index-th selection set holding the node, or null.
    FbxSelectionSet* SelectionSet(int index) const;
    // The object whose root property is the event's source end, or null.
    static FbxObject* EventObject(const FbxConnectionEvent& event);

    // "IsTheNodeInSet": the whole object is in the set.
    bool IsWholeObject() const noexcept { return wholeObject_; }
    void StoreWholeObject(bool whole) noexcept { wholeObject_ = whole; }
    // "VertexIndexArray", "EdgeIndexArray", "PolygonIndexArray"; null for
    // another list number.
    FbxDynArray<int>* IndexList(int list) noexcept;
    const FbxDynArray<int>* IndexList(int list) const noexcept;
    FbxDynArray<int>& VertexIndices() noexcept { return lists_[kVertices]; }
    FbxDynArray<int>& EdgeIndices() noexcept { return lists_[kEdges]; }
    FbxDynArray<int>& PolygonIndices() noexcept { return lists_[kPolygons]; }

private:
    bool wholeObject_ = false;
    FbxDynArray<int> lists_[kListCount];
};

}  // namespace rezida
