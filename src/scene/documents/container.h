// Containers: scene objects that stand for a reusable, packaged piece of a
// scene built from a template. A container names its template and the view
// it shows, and keeps a template object of its own; the template holds the
// template's identity and, once its file is read, the XML document of that
// file. A template file lists "template" elements under a "templates" root,
// each naming in "extends" elements the templates it builds on.
#pragma once

#include <libxml/tree.h>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxContainerTemplate;

class FbxContainer : public FbxObject {
public:
    enum class Prop : int { kTemplateName, kTemplatePath, kTemplateVersion, kViewName, kCount };

    FbxContainer(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxContainer* Create(FbxObjectManager* manager, const char* name);
    static FbxContainer* CreateIn(FbxObject* container, const char* name);

    // Makes the container's template: a new template of the container's
    // name in its manager (a clone gets a new one too).
    bool InitStorage(FbxObject* cloneSource) override;
    // "templateName", "templatePath", "templateVersion", "viewName" (texts).
    void BuildProperties(bool forceSet) override;
    // The template stays, alone: it is an object of the manager.
    void TearDown(bool recursive) override;

    const FbxPropertyRef& Property(Prop which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    // Null when it could not be made or has been destroyed.
    FbxContainerTemplate* Template() const noexcept { return template_; }

private:
    friend class FbxContainerTemplate;

    FbxPropertyRef properties_[static_cast<int>(Prop::kCount)];
    FbxContainerTemplate* template_ = nullptr;
};

class FbxContainerTemplate : public FbxObject {
public:
    enum class Prop : int {
        kContainerTemplateName,
        kContainerTemplatePath,
        kContainerTemplatePackageName,
        kContainerTemplateVersion,
        kCount,
    };

    FbxContainerTemplate(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxContainerTemplate() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxContainerTemplate* Create(FbxObjectManager* manager, const char* name);
    static FbxContainerTemplate* CreateIn(FbxObject* container, const char* name);

    bool InitStorage(FbxObject* cloneSource) override;
    // "containerTemplateName", "containerTemplatePath",
    // "containerTemplatePackageName", "containerTemplateVersion" (texts).
    void BuildProperties(bool forceSet) override;
    // Frees the parsed document and the extends list.
    void TearDown(bool recursive) override;

    const FbxPropertyRef& Property(Prop which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    // Reads the template file `name`, which must stay inside `folder` (the
    // folder of the model or of its media, as the caller knows it): a name
    // that is absolute, a share or device name, or climbs with "..", is
    // refused and nothing is read. The file's document replaces the one
    // held; the value of the "template" attribute (empty when absent) of
    // each "extends" element under each "template" element of a "templates"
    // root is appended to `list` as a new string, which the caller owns. A
    // file that cannot be parsed or has another root appends nothing.
    void ReadTemplateFile(const char* folder, const char* name, FbxDynArray<FbxCharString*>& list);
    // The parsed document of the last file read, or null.
    xmlDoc* Document() const noexcept { return document_; }

    // The template's own list of extended templates, for callers; reading a
    // file does not fill it.
    void AppendExtendsPath(const char* text);
    int ExtendsPathCount() const noexcept { return extendsPaths_.Count(); }
    // The caller keeps the index within 0 .. count - 1; a null entry (a
    // string that could not be made) reads as the empty text.
    const char* ExtendsPathAt(int index) const;
    void ClearExtendsPaths();

private:
    friend class FbxContainer;

    static void CollectExtends(xmlNode* element, FbxDynArray<FbxCharString*>& list);
    void FreeDocument();

    FbxPropertyRef properties_[static_cast<int>(Prop::kCount)];
    xmlDoc* document_ = nullptr;
    FbxDynArray<FbxCharString*> extendsPaths_;
    // The container that made this template; each forgets the other when
    // it is destroyed first.
    FbxContainer* container_ = nullptr;
};

}  // namespace rezida
