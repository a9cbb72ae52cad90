/*
 * Gives generic nodes their class identity, their creation under a manager or inside a container,
 * and their single type flag; nothing here adds properties or state to what FbxObject provides.
 */
#include "scene/rigging/generic_node.h"

#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxGenericNode::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::GenericNode);
}

FbxClassInfo* FbxGenericNode::ClassIdOf() const { return StaticClassId(); }

FbxGenericNode* FbxGenericNode::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxGenericNode>(manager, name);
}

FbxGenericNode* FbxGenericNode::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxGenericNode>(container, name);
}

FbxCharStringList FbxGenericNode::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("GenericNode");
    return list;
}

}  // namespace rezida
