/*
 * Implements selection sets and the selection nodes that stand between a set and an object. Both
 * relations are kept as connections on root properties: an object is a source of its node, and a
 * node is a source of its sets. Reading indices therefore starts from a member, finds its node and
 * copies one of the node's lists. When the object disconnects, the node's event handler takes the
 * node out of its sets.
 */
#include "scene/documents/selection_set.h"

#include <cstring>

#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

constexpr const char* kSelectionNodeClass = "FbxSelectionNode";

// Matches the class name exactly, so an object whose class has another name is refused even if it
// derives from FbxSelectionNode. A class without a name gives false.
bool IsSelectionNode(const FbxObject& object) {
    const char* name = FbxClassInfo::Name(object.ClassIdOf());
    return name != nullptr && std::strcmp(name, kSelectionNodeClass) == 0;
}

const FbxPropertyRow kSelectionSetRows[] = {
    {0, "SelectionSetAnnotation", "KString", FbxValueKind::kKString, {0.0, 0.0, 0.0, ""}},
};

}  // namespace

// ---- Selection sets ----

FbxClassInfo* FbxSelectionSet::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SelectionSet);
}

FbxClassInfo* FbxSelectionSet::ClassIdOf() const { return StaticClassId(); }

FbxSelectionSet* FbxSelectionSet::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSelectionSet>(manager, name);
}

FbxSelectionSet* FbxSelectionSet::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSelectionSet>(container, name);
}

void FbxSelectionSet::BuildProperties(bool forceSet) {
    FbxCollection::BuildProperties(forceSet);
    // The single annotation handle is passed as an array of length one, to match the one row.
    FbxBuildPropertyRows(*this, kSelectionSetRows, {&annotation, 1}, forceSet);
}

// A member that is not a selection node is looked up through its destinations; when several
// selection nodes stand for it, only the first one's list is copied.
void FbxSelectionSet::CopyIndicesOf(FbxObject* member, int list, FbxDynArray<int>& out) const {
    if (member == nullptr) return;
    FbxObject* node = member;
    if (!IsSelectionNode(*member)) {
        node = FbxPropertyRef::RootOf(member).DestinationObjectOfClassAt(
            FbxSelectionNode::StaticClassId(), 0);
    }
    const auto* typed = dynamic_cast<const FbxSelectionNode*>(node);
    if (typed == nullptr) return;
    // The list number must be 0 to 2, since IndexList gives null for others and the result is
    // dereferenced at once. The three callers pass the enum constants.
    const FbxDynArray<int>& source = *typed->IndexList(list);
    if (!out.Resize(source.Count())) return;
    // An empty source has already shrunk the output to zero entries. The copy is skipped then
    // because memcpy must not receive a null pointer, even for zero bytes.
    if (source.Count() > 0) {
        std::memcpy(out.Data(), source.Data(), static_cast<std::size_t>(source.Count()) * sizeof(int));
    }
}

void FbxSelectionSet::VertexIndicesOf(FbxObject* member, FbxDynArray<int>& out) const {
    CopyIndicesOf(member, FbxSelectionNode::kVertices, out);
}

void FbxSelectionSet::EdgeIndicesOf(FbxObject* member, FbxDynArray<int>& out) const {
    CopyIndicesOf(member, FbxSelectionNode::kEdges, out);
}

void FbxSelectionSet::PolygonIndicesOf(FbxObject* member, FbxDynArray<int>& out) const {
    CopyIndicesOf(member, FbxSelectionNode::kPolygons, out);
}

void FbxSelectionSet::SplitMembers(FbxDynArray<FbxObject*>& nodes,
                                   FbxDynArray<FbxObject*>& direct) const {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    const int count = root.CountSourceObjects();
    for (int i = 0; i < count; ++i) {
        FbxObject* member = root.SourceObjectAt(i);
        // Null sources are skipped, so the two lists together may grow by less than the source
        // count.
        if (member == nullptr) continue;
        FbxDynArray<FbxObject*>& target = IsSelectionNode(*member) ? nodes : direct;
        (void)target.InsertAt(target.Count(), member);
    }
}

// ---- Selection nodes ----

FbxClassInfo* FbxSelectionNode::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SelectionNode);
}

FbxClassInfo* FbxSelectionNode::ClassIdOf() const { return StaticClassId(); }

FbxSelectionNode* FbxSelectionNode::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSelectionNode>(manager, name);
}

FbxSelectionNode* FbxSelectionNode::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSelectionNode>(container, name);
}

bool FbxSelectionNode::InitStorage(FbxObject* cloneSource) {
    const bool ok = FbxObject::InitStorage(cloneSource);
    // Set whatever the base class returned, and also when there is a clone source: its flag is not
    // taken over here.
    wholeObject_ = false;
    return ok;
}

FbxDynArray<int>* FbxSelectionNode::IndexList(int list) noexcept {
    return list >= 0 && list < kListCount ? &lists_[list] : nullptr;
}

const FbxDynArray<int>* FbxSelectionNode::IndexList(int list) const noexcept {
    return list >= 0 && list < kListCount ? &lists_[list] : nullptr;
}

bool FbxSelectionNode::AttachObject(FbxObject* object) {
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    // Old sources go first because Object reads only source 0; a new object linked behind an old
    // one would not be seen. Passing null thus just empties the node and returns false.
    if (root.CountSourceObjects() > 0) (void)root.UnlinkAllSourceObjects();
    return object != nullptr && root.LinkSourceObject(object, 0);
}

FbxObject* FbxSelectionNode::Object() const {
    return FbxPropertyRef::RootOf(this).SourceObjectAt(0);
}

bool FbxSelectionNode::HasObject() const {
    return FbxPropertyRef::RootOf(this).CountSourceObjects() > 0;
}

FbxSelectionSet* FbxSelectionNode::SelectionSet(int index) const {
    if (index < 0) return nullptr;
    // The cast relies on the lookup being limited to the selection set class; a null result stays
    // null.
    return static_cast<FbxSelectionSet*>(FbxPropertyRef::RootOf(this).DestinationObjectOfClassAt(
        FbxSelectionSet::StaticClassId(), index));
}

FbxObject* FbxSelectionNode::EventObject(const FbxConnectionEvent& event) {
    // Id 0 marks the root property, so a connection from another property of an object yields
    // null.
    if (event.source == nullptr || event.source->Id() != 0) return nullptr;
    return event.source->OwnerObject();
}

bool FbxSelectionNode::OnConnectionEvent(const FbxConnectionEvent& event) {
    if (event.code == FbxConnectionEvent::kDisconnected && event.throughSource == 1 &&
        EventObject(event) != nullptr) {
        // Index 0 is asked for afresh on each event, as the previous unlink has removed the set
        // that stood there. With no set left, nothing is unlinked and the chain of events ends.
        if (FbxSelectionSet* set = SelectionSet(0)) {
            (void)FbxPropertyRef::RootOf(this).UnlinkDestinationObject(set);
        }
    }
    // The base class sees every event, including those handled above, and its answer is the one
    // returned.
    return FbxObject::OnConnectionEvent(event);
}

}  // namespace rezida
