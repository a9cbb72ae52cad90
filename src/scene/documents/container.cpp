/*
 * Implements a container and the template object it makes for itself, two managed objects joined
 * by a plain pointer in each direction. Whichever is torn down first clears the pointer the other
 * holds, so neither is left pointing at a destroyed partner. The template can read an XML file: it
 * keeps the parsed document and hands the names found in it to a list the caller supplies. Its own
 * extends list is separate and is filled only through AppendExtendsPath. Both classes create their
 * text properties from constant tables when BuildProperties runs, after the base class has built
 * its own.
 */
#include "scene/documents/container.h"

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "foundation/strings/xml_util.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

constexpr FbxRowValue kEmptyText{0.0, 0.0, 0.0, ""};

using C = FbxContainer::Prop;
constexpr FbxPropertyRow kContainerRows[] = {
    {C::kTemplateName, "templateName", "KString", FbxValueKind::kKString, kEmptyText},
    {C::kTemplatePath, "templatePath", "KString", FbxValueKind::kKString, kEmptyText},
    {C::kTemplateVersion, "templateVersion", "KString", FbxValueKind::kKString, kEmptyText},
    {C::kViewName, "viewName", "KString", FbxValueKind::kKString, kEmptyText},
};
// Property() indexes properties_ by the Prop value, so the rows stand in the order of the
// enumerators. A new property needs its row and its enumerator at the same position.
static_assert(FbxRowsFollowSlots(kContainerRows));

using T = FbxContainerTemplate::Prop;
constexpr FbxPropertyRow kTemplateRows[] = {
    {T::kContainerTemplateName, "containerTemplateName", "KString", FbxValueKind::kKString,
     kEmptyText},
    {T::kContainerTemplatePath, "containerTemplatePath", "KString", FbxValueKind::kKString,
     kEmptyText},
    {T::kContainerTemplatePackageName, "containerTemplatePackageName", "KString",
     FbxValueKind::kKString, kEmptyText},
    {T::kContainerTemplateVersion, "containerTemplateVersion", "KString", FbxValueKind::kKString,
     kEmptyText},
};
static_assert(FbxRowsFollowSlots(kTemplateRows));

// Element children only: text, comments and the rest are skipped.
template <typename Visit>
void ForEachChildElement(xmlNode* parent, const char* name, Visit visit) {
    // The next sibling is read after the visit, so a visitor must not unlink or free the element
    // it is given.
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && FbxXmlUtil::NameIs(child, name)) visit(child);
    }
}

}  // namespace

// ---- Containers ----

FbxClassInfo* FbxContainer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Container);
}

FbxClassInfo* FbxContainer::ClassIdOf() const { return StaticClassId(); }

FbxContainer* FbxContainer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxContainer>(manager, name);
}

FbxContainer* FbxContainer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxContainer>(container, name);
}

bool FbxContainer::InitStorage(FbxObject* cloneSource) {
    const bool ok = FbxObject::InitStorage(cloneSource);
    // The template is made whatever the base call answered, and a failure to make it shows only as
    // a null Template(): the returned value is the base class's alone.
    template_ = FbxContainerTemplate::Create(OwningManager(), NameText());
    // This back pointer lets the template's TearDown reach the container. A template made directly
    // through Create has none and skips that step.
    if (template_ != nullptr) template_->container_ = this;
    return ok;
}

void FbxContainer::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kContainerRows, properties_, forceSet);
}

void FbxContainer::TearDown(bool recursive) {
    // The template may outlive the container, so its back pointer is cleared first. Otherwise its
    // own TearDown would later write into a destroyed container.
    if (template_ != nullptr) template_->container_ = nullptr;
    template_ = nullptr;
    FbxObject::TearDown(recursive);
}

// ---- Templates ----

FbxContainerTemplate::~FbxContainerTemplate() {
    // Teardown normally freed both; an object that never got that far still
    // owns them.
    FreeDocument();
    ClearExtendsPaths();
}

FbxClassInfo* FbxContainerTemplate::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ContainerTemplate);
}

FbxClassInfo* FbxContainerTemplate::ClassIdOf() const { return StaticClassId(); }

FbxContainerTemplate* FbxContainerTemplate::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxContainerTemplate>(manager, name);
}

FbxContainerTemplate* FbxContainerTemplate::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxContainerTemplate>(container, name);
}

bool FbxContainerTemplate::InitStorage(FbxObject* cloneSource) {
    const bool ok = FbxObject::InitStorage(cloneSource);
    document_ = nullptr;
    return ok;
}

void FbxContainerTemplate::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kTemplateRows, properties_, forceSet);
}

void FbxContainerTemplate::TearDown(bool recursive) {
    // From here on the container's Template() returns null instead of a destroyed object.
    if (container_ != nullptr) container_->template_ = nullptr;
    container_ = nullptr;
    FreeDocument();
    ClearExtendsPaths();
    FbxObject::TearDown(recursive);
}

void FbxContainerTemplate::FreeDocument() {
    // Setting document_ to null makes a second call do nothing, which the destructor relies on
    // when it runs after TearDown.
    if (document_ != nullptr) FbxXmlUtil::FreeDocument(document_);
    document_ = nullptr;
}

void FbxContainerTemplate::ReadTemplateFile(const char* folder, const char* name,
                                            FbxDynArray<FbxCharString*>& list) {
    // The name comes from a file: it may only reach below the folder the
    // caller trusts.
    if (folder == nullptr || folder[0] == '\0' || !FbxPathUtil::IsConfinedName(name)) return;
    const FbxCharString path = FbxPathUtil::Resolve(folder, name, true);
    if (path.IsBlank()) return;

    // The refusals above leave the document already held in place. Past this point it is gone, so
    // a file that fails to parse leaves Document() null.
    FreeDocument();
    xmlNode* root = FbxXmlUtil::ReadFileRootQuietly(path.Text(), 0, nullptr);
    if (root == nullptr) return;
    // The document is kept before the root's name is tested, so a file with another root is still
    // held and returned by Document(), though the list gains nothing.
    document_ = root->doc;
    if (!FbxXmlUtil::NameIs(root, "templates")) return;
    // Strings are appended in file order. Two "template" elements with two and one "extends"
    // children add three entries, and one without a "template" attribute adds an empty string.
    ForEachChildElement(root, "template", [&list](xmlNode* element) {
        CollectExtends(element, list);
    });
}

void FbxContainerTemplate::CollectExtends(xmlNode* element, FbxDynArray<FbxCharString*>& list) {
    ForEachChildElement(element, "extends", [&list](xmlNode* extends) {
        FbxCharString* text =
            FbxNew<FbxCharString>(FbxXmlUtil::AttributeText(extends, "template", ""));
        // A string that cannot be had leaves a null entry, which the
        // caller's cleanup skips.
        if (!list.Append(text)) FbxDelete(text);
    });
}

void FbxContainerTemplate::AppendExtendsPath(const char* text) {
    FbxCharString* entry = FbxNew<FbxCharString>(text);
    // The list owns the entry once it is appended; a refused entry is still owned here and is
    // freed at once.
    if (!extendsPaths_.Append(entry)) FbxDelete(entry);
}

const char* FbxContainerTemplate::ExtendsPathAt(int index) const {
    const FbxCharString* entry = extendsPaths_[index];
    return entry != nullptr ? entry->Text() : "";
}

void FbxContainerTemplate::ClearExtendsPaths() { extendsPaths_.DeleteOwnedStrings(); }

}  // namespace rezida
