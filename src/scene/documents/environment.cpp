/*
 * Gives environments their class identity and creation functions, and answers the lighting
 * question by looking the property up anew on each call, so a changed value shows at once.
 */
#include "scene/documents/environment.h"

#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxEnvironment::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Environment);
}

FbxClassInfo* FbxEnvironment::ClassIdOf() const { return StaticClassId(); }

FbxEnvironment* FbxEnvironment::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxEnvironment>(manager, name);
}

FbxEnvironment* FbxEnvironment::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxEnvironment>(container, name);
}

bool FbxEnvironment::ProvidesLighting() const {
    const FbxPropertyRef property =
        FbxPropertyRef::RootOf(this).ChildByName("ProvidesLighting", true);
    // The class declares no such property itself, so its absence is a normal case and must be
    // tested before reading.
    if (!property.IsUsable()) return false;
    bool value = false;
    if (!property.ReadValue(&value, FbxValueKind::kBool)) return false;
    return value;
}

}  // namespace rezida
