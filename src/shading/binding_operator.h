// Binding operators: a named built-in function of an implementation whose
// entries say where each operand comes from. An operand named N is the first
// entry whose destination is N. The operator belongs to the implementation it
// is a source of; entries of kind "FbxOperatorEntry" use it by "TargetName".
#pragma once

#include "object/property_ref.h"
#include "shading/binding_table.h"

namespace rezida {

class FbxBindingOperator : public FbxBindingTableBase {
public:
    FbxBindingOperator(FbxObjectManager* manager, const char* name)
        : FbxBindingTableBase(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBindingOperator* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxBindingOperator* CreateIn(FbxObject* container, const char* name);

    // "FunctionName" and "TargetName", both empty.
    void BuildProperties(bool forceSet) override;

    // The name of the built-in function the operator evaluates.
    const FbxPropertyRef& FunctionNameProperty() const noexcept { return properties_[0]; }
    // The operator's name within its implementation.
    const FbxPropertyRef& TargetNameProperty() const noexcept { return properties_[1]; }

private:
    FbxPropertyRef properties_[2];
};

}  // namespace rezida
