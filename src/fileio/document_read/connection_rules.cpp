#include "fileio/document_read/connection_rules.h"

#include "foundation/containers/dyn_array.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

bool FbxDerivesFromSlot(const FbxObject* object, FbxClassSlot slot) {
    const FbxClassInfo* classId = FbxClassTable::Id(slot);
    return object != nullptr && classId != nullptr && object->IsOfClass(classId);
}

// Most ends of a connection are not nodes: the class test answers for them
// before any cast walks the type hierarchy.
bool FbxIsSceneRootNode(FbxObject* object) {
    FbxNode* node = FbxCastToNode(object);
    if (node == nullptr) return false;
    const auto* scene = dynamic_cast<const FbxScene*>(node->OwningScene());
    return scene != nullptr && scene->RootNode() == node;
}

bool FbxWouldBeOwnAncestor(FbxObject* child, FbxObject* parent, int limit) {
    FbxNode* const top = FbxCastToNode(child);
    if (top == nullptr) return false;
    FbxNode* const target = FbxCastToNode(parent);
    if (target == nullptr) return false;
    if (top == target) return true;
    // A childless node is nobody's ancestor: a chain linked top-down asks
    // nothing more.
    if (top->DirectChildCount() == 0) return false;
    // The walk up from the parent and a walk over the child's subtree take
    // turns, and the first to end answers: each link then costs the smaller
    // of the two, so a file joining its nodes into one deep chain in any
    // order costs about N log N steps instead of N² for walks up alone.
    struct Frame {
        FbxNode* node;
        int nextChild;
    };
    FbxDynArray<Frame> subtree;
    // Without room for the subtree walk, the walk up answers alone.
    bool walkingSubtree = subtree.Append(Frame{top, 0});
    FbxNode* up = target;
    for (int steps = 0; steps <= limit; ++steps) {
        up = up->Parent();
        if (up == nullptr) return false;
        if (up == top) return true;
        if (!walkingSubtree) continue;
        while (!subtree.IsEmpty() &&
               subtree.Last().nextChild >= subtree.Last().node->DirectChildCount()) {
            subtree.RemoveLast();
        }
        if (subtree.IsEmpty()) return false;
        Frame& frame = subtree.Last();
        FbxNode* const below = frame.node->ChildAt(frame.nextChild++);
        if (below == target) return true;
        if (below != nullptr && !subtree.Append(Frame{below, 0})) walkingSubtree = false;
    }
    // More steps than there are nodes: the hierarchy holds a cycle already.
    return true;
}

void FbxLinkConnectEnds(FbxObject* source, const FbxPropertyRef& sourceProperty,
                        FbxObject* destination, const FbxPropertyRef& destinationProperty,
                        int nodeLimit) {
    if (source == nullptr || destination == nullptr) return;
    const FbxPropertyRef target =
        destinationProperty.IsUsable() ? destinationProperty : destination->RootProperty();
    if (!target.IsUsable()) return;
    if (sourceProperty.IsUsable()) {
        if (!target.HasSourceProperty(sourceProperty)) (void)target.LinkSourceProperty(sourceProperty);
        return;
    }
    if (FbxIsSceneRootNode(source)) return;
    if (!destinationProperty.IsUsable() && FbxWouldBeOwnAncestor(source, destination, nodeLimit)) {
        return;
    }
    if (!target.HasSourceObject(source)) (void)target.LinkSourceObject(source, 0);
}

}  // namespace rezida
