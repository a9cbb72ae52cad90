/*
 * Registers the operator's class identity and adds its two string properties to those of the
 * binding table base.
 */
#include "shading/binding_operator.h"

#include "object/class_table.h"
#include "object/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The order is fixed by the header: FunctionNameProperty reads handle 0 and TargetNameProperty
// handle 1, so swapping the rows would swap the two accessors.
constexpr FbxPropertyRow kOperatorRows[] = {
    {0, "FunctionName", "KString", FbxValueKind::kKString},
    {1, "TargetName", "KString", FbxValueKind::kKString},
};

}  // namespace

FbxClassInfo* FbxBindingOperator::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BindingOperator);
}

FbxClassInfo* FbxBindingOperator::ClassIdOf() const { return StaticClassId(); }

FbxBindingOperator* FbxBindingOperator::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBindingOperator>(manager, name);
}

FbxBindingOperator* FbxBindingOperator::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBindingOperator>(container, name);
}

// The base class builds its properties first; the handles of the two rows then go into
// properties_.
void FbxBindingOperator::BuildProperties(bool forceSet) {
    FbxBindingTableBase::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kOperatorRows, properties_, forceSet);
}

}  // namespace rezida
