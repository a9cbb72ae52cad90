/*
 * Manages shader implementations: their tables, operators and constants, and the search for the
 * implementation that serves an object. Tables and operators are linked as sources of the
 * implementation's root property, and the lookups walk those sources and compare a text property.
 * FindShaderImplementation turns a kind name into a filter, then tries the object's destinations,
 * its sources and finally an implementation file, and repeats this along the object's reference
 * chain. Loading a file briefly registers the file's folder with the manager's path resolver.
 */
#include "shading/implementations/implementation.h"

#include <climits>
#include <cstring>

#include "foundation/strings/path_util.h"
#include "foundation/strings/xml_util.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_filter.h"
#include "object/objects/object_manager.h"
#include "object/objects/path_resolver.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation_file.h"
#include "shading/implementations/implementation_path.h"

namespace rezida {
namespace {

// The last row, "Constants", groups the named constants of the shader and
// holds no value.
constexpr FbxPropertyRow kImplementationRows[] = {
    {0, "ShaderLanguage", "KString", FbxValueKind::kKString, {0, 0, 0, "MentalRaySL"}},
    {1, "ShaderLanguageVersion", "KString", FbxValueKind::kKString},
    {2, "RenderAPI", "KString", FbxValueKind::kKString, {0, 0, 0, "MentalRay"}},
    {3, "RenderAPIVersion", "KString", FbxValueKind::kKString},
    {4, "RootBindingName", "KString", FbxValueKind::kKString},
    {5, "Constants", "Compound", 0},
};

// The numbers that make the object names of new tables and operators
// distinct; process-wide and never reset, like the names they make.
int nextTableNumber = 1;
// Counted apart from tables, so a table and an operator can carry the same number.
int nextOperatorNumber = 1;

// The counter's number, then the counter moves on; it stops at the largest
// int rather than wrap.
int TakeNumber(int& counter) {
    // The first call returns 1 and leaves 2. Once INT_MAX is reached, each further call returns
    // INT_MAX again.
    const int number = counter;
    if (counter < INT_MAX) ++counter;
    return number;
}

// The name "Phong" with number 3 gives "Phong 3". Only the object is named this way; "TargetName"
// keeps the plain "Phong", which is what the lookups compare.
FbxCharString NumberedName(const char* name, int number) {
    FbxCharString text(name);
    text.AppendChar(' ');
    text.AppendInt(number);
    return text;
}

bool TextEquals(const FbxPropertyRef& property, const char* text) {
    // A null text or a missing property matches nothing, so callers can pass on names unchecked.
    return text != nullptr && property.IsUsable() && property.GetString().EqualsText(text);
}

// The first source of the implementation of a class whose property
// `propertyName` holds the text.
template <typename T>
T* FindSourceByText(const FbxImplementation& implementation, const char* propertyName,
                    const char* text) {
    // The criterion limits both the count and the indexing to sources of class T, so the two agree
    // on what index i means.
    const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(T::StaticClassId());
    const FbxPropertyRef root = implementation.RootProperty();
    const int count = root.CountSourceObjectsMatching(criterion);
    for (int i = 0; i < count; ++i) {
        auto* source = dynamic_cast<T*>(root.SourceObjectMatchingAt(criterion, i));
        // If several sources carry the same text, the one linked earliest in source order is
        // returned, and later ones cannot be reached by name.
        if (source != nullptr && TextEquals(source->PropertyByName(propertyName), text)) {
            return source;
        }
    }
    return nullptr;
}

// The implementation kinds and the patterns ("RenderAPI", "ShaderLanguage")
// an implementation of each kind must match; versions are never tested.
struct Kind {
    // Serves twice: as the name callers ask for, and as the name of the object property that
    // FindShaderImplementation looks up.
    const char* name;
    const char* renderApi;
    const char* shaderLanguage;
};
// A kAny entry leaves that side open: "ImplementationCGFX" takes any render API as long as the
// language is "CGFX", and "ImplementationPreview" tests the API alone.
constexpr Kind kKinds[] = {
    {"ImplementationPreview", "PreviewColorAPI", FbxImplementationFilter::kAny},
    {"ImplementationMentalRay", "MentalRay", "MentalRaySL"},
    {"ImplementationCGFX", FbxImplementationFilter::kAny, "CGFX"},
    {"ImplementationHLSL", "DirectX", "HLSL"},
    {"ImplementationSFX", FbxImplementationFilter::kAny, "SFX"},
};

const Kind* FindKind(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Kind& kind : kKinds) {
        // The comparison is exact, case included.
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

// An implementation made as a reference of another implementation stands
// for that one.
FbxImplementation* ResolveReference(FbxImplementation* implementation) {
    // Reference chains are short; the bound only guards against a damaged
    // store family.
    for (int depth = 0; implementation != nullptr && depth < 256; ++depth) {
        // The chain is followed to its end, or to the last object that is still an implementation.
        // Null passes straight through.
        if (!implementation->HasReferencedObject()) break;
        FbxImplementation* referenced = AsImplementation(implementation->ReferencedObject());
        if (referenced == nullptr) break;
        implementation = referenced;
    }
    return implementation;
}

// One walk from the end: looking each passing destination up by its rank
// would walk the list once per destination.
FbxImplementation* LastPassingDestination(FbxObject& object, const FbxObjectFilter& filter) {
    // Starts at the highest index, so the destination connected last in the list wins when several
    // pass the filter.
    for (int i = object.CountDestinationObjects() - 1; i >= 0; --i) {
        FbxObject* destination = object.DestinationObjectAt(i);
        if (filter.Match(destination)) return AsImplementation(destination);
    }
    return nullptr;
}

// Sources are taken from the front, the opposite of the destination search, so the earliest one
// that passes wins.
FbxImplementation* FirstPassingSource(const FbxObject& object, const FbxObjectFilter& filter) {
    const FbxObjectCriterion criterion =
        FbxObjectCriterion::ClassIsA(FbxImplementation::StaticClassId());
    const FbxPropertyRef root = object.RootProperty();
    const int count = root.CountSourceObjectsMatching(criterion);
    for (int i = 0; i < count; ++i) {
        FbxObject* source = root.SourceObjectMatchingAt(criterion, i);
        if (filter.Match(source)) return AsImplementation(source);
    }
    return nullptr;
}

// Loads the implementation file the property names, with the file's folder
// as the resolver's "Implementation Path" for the files it lists.
FbxImplementation* LoadNamedFile(FbxObject& object, const FbxPropertyRef& property,
                                 const FbxImplementationFilter& filter) {
    const FbxCharString name = property.GetString();
    FbxCharString path;
    // An unresolved name is reported and ends the attempt for this object; the caller may still go
    // on to a referenced object.
    if (!FbxImplementationPath::FindImplementationFile(object, name.Text(), path)) {
        FbxXmlUtil::ReportError("Cannot read file %s", name.Text());
        return nullptr;
    }
    FbxObjectManager* manager = object.OwningManager();
    if (manager == nullptr) return nullptr;
    FbxPathResolver& folders = manager->PathResolver();
    // The folder must be registered before the load, since the files listed inside are resolved
    // against it.
    const FbxCharString folder = FbxPathUtil::FolderPart(path.Text());
    (void)folders.AddFolder(FbxImplementationPath::kProjectName, folder.Text(), "");
    FbxImplementation* loaded = LoadImplementationFile(path.Text(), filter, &object);
    (void)folders.RemoveFolder(FbxImplementationPath::kProjectName);
    // The folder has been removed by now whether or not the load succeeded, so it does not affect
    // the lookup of a later file.
    return loaded;
}

}  // namespace

FbxClassInfo* FbxImplementation::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Implementation);
}

FbxClassInfo* FbxImplementation::ClassIdOf() const { return StaticClassId(); }

FbxImplementation* FbxImplementation::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxImplementation>(manager, name);
}

FbxImplementation* FbxImplementation::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxImplementation>(container, name);
}

void FbxImplementation::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kImplementationRows, properties_, forceSet);
}

FbxPropertyRef FbxImplementation::ConstantsProperty() const {
    // Operands of kind "FbxConstantEntry" are resolved below this property, so their paths start
    // beneath "Constants" and do not include that name.
    return PropertyByName("Constants", true);
}

int FbxImplementation::BindingTableCount() const {
    return RootProperty().CountSourceObjectsMatching(
        FbxObjectCriterion::ClassIsA(FbxBindingTable::StaticClassId()));
}

FbxBindingTable* FbxImplementation::BindingTableAt(int index) const {
    // The index counts binding tables only, not all sources, and uses the same criterion as
    // BindingTableCount.
    return AsBindingTable(RootProperty().SourceObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxBindingTable::StaticClassId()), index));
}

FbxBindingTable* FbxImplementation::FindBindingTable(const char* name) const {
    return FindSourceByText<FbxBindingTable>(*this, "TargetName", name);
}

FbxBindingTable* FbxImplementation::FindBindingTableByType(const char* type) const {
    return FindSourceByText<FbxBindingTable>(*this, "TargetType", type);
}

FbxBindingTable* FbxImplementation::RootTable() const {
    const FbxPropertyRef& name = RootBindingNameProperty();
    if (!name.IsUsable()) return nullptr;
    // The root table is found by name at each call, so changing "RootBindingName" or a table's
    // "TargetName" takes effect at once.
    return FindBindingTable(name.GetString().Text());
}

int FbxImplementation::BindingOperatorCount() const {
    return RootProperty().CountSourceObjectsMatching(
        FbxObjectCriterion::ClassIsA(FbxBindingOperator::StaticClassId()));
}

// Operator operands are resolved through this search, so "TargetName" should be unique among the
// operators of one implementation.
FbxBindingOperator* FbxImplementation::FindBindingOperator(const char* name) const {
    return FindSourceByText<FbxBindingOperator>(*this, "TargetName", name);
}

FbxBindingTable* FbxImplementation::AddBindingTable(const char* name, const char* target) {
    // The number is taken before creation, so a failed attempt leaves a gap in the numbering.
    const FbxCharString objectName = NumberedName(name, TakeNumber(nextTableNumber));
    FbxObject* document = OwningDocument();
    // The table is created in the implementation's document when there is one, and otherwise
    // directly under the manager.
    FbxBindingTable* table = document != nullptr
                                 ? FbxBindingTable::CreateIn(document, objectName.Text())
                                 : FbxBindingTable::Create(OwningManager(), objectName.Text());
    if (table == nullptr) return nullptr;
    (void)table->TargetNameProperty().SetString(FbxCharString(name));
    (void)table->TargetTypeProperty().SetString(FbxCharString(target));
    (void)RootProperty().LinkSourceObject(table, 0);
    // The link made above is what BindingTableCount, BindingTableAt and FindBindingTable rely on;
    // a table merely created in the document would not be seen by them.
    return table;
}

FbxBindingOperator* FbxImplementation::AddBindingOperator(const char* name, const char* function) {
    const FbxCharString objectName = NumberedName(name, TakeNumber(nextOperatorNumber));
    // Operators are made under the manager even when the implementation has a document, unlike
    // tables.
    FbxBindingOperator* bindingOperator =
        FbxBindingOperator::Create(OwningManager(), objectName.Text());
    if (bindingOperator == nullptr) return nullptr;
    (void)bindingOperator->FunctionNameProperty().SetString(FbxCharString(function));
    (void)bindingOperator->TargetNameProperty().SetString(FbxCharString(name));
    (void)RootProperty().LinkSourceObject(bindingOperator, 0);
    // Linking the operator as a source also makes this implementation one of its destinations,
    // which is how OwningImplementation finds its way back for operator and constant operands.
    return bindingOperator;
}

FbxImplementation* AsImplementation(FbxObject* object) {
    // The object's registered class is tested first; the cast then gives the C++ type and yields
    // null if the two disagree.
    if (object == nullptr || !object->IsOfClass(FbxImplementation::StaticClassId())) {
        return nullptr;
    }
    return dynamic_cast<FbxImplementation*>(object);
}

FbxBindingTable* AsBindingTable(FbxObject* object) {
    if (object == nullptr || !object->IsOfClass(FbxBindingTable::StaticClassId())) return nullptr;
    return dynamic_cast<FbxBindingTable*>(object);
}

FbxImplementation* FindShaderImplementation(FbxObject* object, const char* implementationName) {
    const Kind* kind = FindKind(implementationName);
    if (kind == nullptr) return nullptr;
    // The two version patterns are left open. For "ImplementationHLSL" the filter asks for
    // "DirectX" and "HLSL" and accepts any version of either.
    const FbxImplementationFilter filter(kind->renderApi, FbxImplementationFilter::kAny,
                                         kind->shaderLanguage, FbxImplementationFilter::kAny);
    // Reference chains are short; the bound only guards against a damaged
    // store family.
    FbxObject* current = object;
    for (int depth = 0; current != nullptr && depth < 256; ++depth) {
        // A connected destination is preferred and needs no property on the object.
        FbxImplementation* found = LastPassingDestination(*current, filter);
        if (found == nullptr) {
            const FbxPropertyRef property = current->PropertyByName(kind->name, true);
            // Sources and files are considered only when the object has a property named after the
            // kind, and a file is loaded only when no source passes.
            if (property.IsUsable()) {
                found = FirstPassingSource(*current, filter);
                if (found == nullptr) found = LoadNamedFile(*current, property, filter);
            }
        }
        // The filter was applied to the implementation found, not to the one it references, which
        // is returned without another test.
        found = ResolveReference(found);
        if (found != nullptr) return found;
        // Nothing was found at this level, so the same steps run on the object this one
        // references; an object without a reference ends the search.
        current = current->HasReferencedObject() ? current->ReferencedObject() : nullptr;
    }
    return nullptr;
}

}  // namespace rezida
