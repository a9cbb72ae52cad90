/*
 * Ties metadata objects to their registered class and creates them through a manager or inside a
 * container; the type adds no state, so what a record carries sits in its base object's
 * properties.
 */
#include "scene/documents/object_meta_data.h"

#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxObjectMetaData::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ObjectMetaData);
}

FbxClassInfo* FbxObjectMetaData::ClassIdOf() const { return StaticClassId(); }

FbxObjectMetaData* FbxObjectMetaData::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxObjectMetaData>(manager, name);
}

FbxObjectMetaData* FbxObjectMetaData::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxObjectMetaData>(container, name);
}

}  // namespace rezida
