// Shading implementations: how one material is drawn by one shading language
// on one render API. An implementation names its language and API with their
// versions, holds the shader's named constants under "Constants", and owns
// binding tables and operators, which are its sources; "RootBindingName"
// names the main table. An implementation is tied to the object it
// implements by a connection in either direction, or is loaded from the
// implementation file that the object names.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxBindingOperator;
class FbxBindingTable;

class FbxImplementation : public FbxObject {
public:
    FbxImplementation(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxImplementation* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxImplementation* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;

    // The "Constants" compound, found by name.
    FbxPropertyRef ConstantsProperty() const;

    // The binding tables among the sources, in connection order.
    int BindingTableCount() const;
    FbxBindingTable* BindingTableAt(int index) const;
    // The first table whose "TargetName" ("TargetType") equals the text
    // byte for byte; null when none does.
    FbxBindingTable* FindBindingTable(const char* name) const;
    FbxBindingTable* FindBindingTableByType(const char* type) const;
    // The table named by "RootBindingName"; null when none is.
    FbxBindingTable* RootTable() const;
    int BindingOperatorCount() const;
    // The first operator whose "TargetName" equals the text; null when none.
    FbxBindingOperator* FindBindingOperator(const char* name) const;

    // A new table named after `name` and a process-wide number ("Main 1"),
    // made in the implementation's document when it has one, with
    // "TargetName" name and "TargetType" target, connected as a source of
    // the implementation. Null when it cannot be made.
    FbxBindingTable* AddBindingTable(const char* name, const char* target);
    // The same for an operator, numbered apart from the tables and never
    // made in the document, with "FunctionName" function.
    FbxBindingOperator* AddBindingOperator(const char* name, const char* function);

    // The "render" attribute of the implementation file it was read from.
    const char* RenderName() const noexcept { return renderName_.Text(); }
    void SetRenderName(const char* text) { renderName_ = FbxCharString(text); }

    const FbxPropertyRef& ShaderLanguageProperty() const noexcept { return properties_[0]; }
    const FbxPropertyRef& ShaderLanguageVersionProperty() const noexcept { return properties_[1]; }
    const FbxPropertyRef& RenderApiProperty() const noexcept { return properties_[2]; }
    const FbxPropertyRef& RenderApiVersionProperty() const noexcept { return properties_[3]; }
    const FbxPropertyRef& RootBindingNameProperty() const noexcept { return properties_[4]; }

private:
    FbxPropertyRef properties_[5];
    FbxCharString renderName_;
};

// The object when it is an implementation (or derives from one); null
// otherwise and for null.
FbxImplementation* AsImplementation(FbxObject* object);
// The object when it is a binding table (or derives from one); null otherwise.
FbxBindingTable* AsBindingTable(FbxObject* object);

// The implementation of the kind `implementationName` ("ImplementationCGFX",
// "ImplementationHLSL", "ImplementationMentalRay", "ImplementationPreview" or
// "ImplementationSFX", exact case) that serves the object: the last one
// connected among its destinations that suits the kind; else the first
// suitable source implementation, or the one loaded from the file named by
// the object's property of that name, when it has one; else that of the
// object it was made as a reference of. An implementation made as a
// reference of another implementation gives that other one. Null when
// nothing serves.
//
// The file is only opened when its name resolves inside the folder of the
// file the object's document was read from or a folder of the manager's
// path resolver: absolute, share and device names and names with ".." parts
// are refused.
FbxImplementation* FindShaderImplementation(FbxObject* object, const char* implementationName);

}  // namespace rezida
