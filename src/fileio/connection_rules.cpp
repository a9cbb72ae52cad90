/*
 * Decides whether a connection may be made, then makes it. FbxLinkConnectEnds picks the two ends
 * and, for object sources, consults the scene-root and ancestor tests first; a refused or already
 * existing link is passed over silently.
 */
#include "fileio/connection_rules.h"

#include "object/class_info.h"
#include "object/object.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {

bool FbxDerivesFromSlot(const FbxObject* object, FbxClassSlot slot) {
    const FbxClassInfo* classId = FbxClassTable::Id(slot);
    return object != nullptr && classId != nullptr && object->IsOfClass(classId);
}

bool FbxIsSceneRootNode(FbxObject* object) {
    auto* node = dynamic_cast<FbxNode*>(object);
    if (node == nullptr) return false;
    const auto* scene = dynamic_cast<const FbxScene*>(node->OwningScene());
    return scene != nullptr && scene->RootNode() == node;
}

bool FbxWouldBeOwnAncestor(FbxObject* child, FbxObject* parent, int limit) {
    auto* node = dynamic_cast<FbxNode*>(parent);
    if (node == nullptr || dynamic_cast<FbxNode*>(child) == nullptr) return false;
    // With limit 2 the parent and two nodes above it are compared; if a further node remains, the
    // walk counts as a cycle and answers true, so the link is refused.
    for (int steps = 0; node != nullptr && steps <= limit; ++steps) {
        if (node == child) return true;
        node = node->Parent();
    }
    return node != nullptr;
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
    // Reached by object sources only: a property of the root node may still be a source.
    if (FbxIsSceneRootNode(source)) return;
    if (!destinationProperty.IsUsable() && FbxWouldBeOwnAncestor(source, destination, nodeLimit)) {
        return;
    }
    if (!target.HasSourceObject(source)) (void)target.LinkSourceObject(source, 0);
}

}  // namespace rezida
