#include "fileio/document_read/template_map.h"

#include <cstdint>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"

namespace rezida {

namespace {

// Flag bits a template may decide for the objects of its class: 0 to 22.
constexpr std::uint32_t kTemplateFlags = (1u << 23) - 1;

}  // namespace

bool FbxTemplateMap::HasOwnFlags(const FbxPropertyRef& property) {
    return property.OwnFlagBits(kTemplateFlags) != 0;
}

FbxObject* FbxTemplateMap::NewTemplateObject(FbxObjectManager& manager, FbxClassInfo* classId,
                                             const FbxCharString& className) {
    const FbxCharString objectName = className.ConcatText("_TemplateObject");
    FbxObject* made = manager.MakeObject(classId, objectName.Text(), nullptr, nullptr);
    // Templates belong to no document: the map destroys them.
    if (made != nullptr) manager.ForgetObject(made);
    return made;
}

FbxObject* FbxTemplateMap::GetOrCreateObject(FbxObjectManager* manager, const char* name,
                                             FbxObject* referenced, FbxClassInfo* classId,
                                             bool rename) const {
    FbxObject* object = nullptr;
    if (referenced != nullptr) {
        if (!referenced->HasContentLoaded() && referenced->LoadContent() == 0) {
            object = referenced;
        } else {
            object = referenced->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
            if (object != nullptr) {
                object->ResetNames(name);
                if (rename) object->Rename(name);
            }
        }
    }
    // Made through the manager, so that the object has its class and is
    // destroyed with the manager even when nothing takes it in.
    if (object == nullptr && classId != nullptr && manager != nullptr) {
        object = manager->MakeObject(classId, name, nullptr, nullptr);
    }
    if (object != nullptr) (void)Apply(object);
    return object;
}

bool FbxTemplateMap::Add(const FbxClassInfo* classId, FbxObject* templateObject) {
    if (templateObject == nullptr) return false;
    Template* model = classId != nullptr && Find(classId) == nullptr ? FbxNew<Template>() : nullptr;
    if (model != nullptr) {
        model->object = templateObject;
        if (map_.FindOrInsert(classId, model).inserted) return true;
        FbxDelete(model);
    }
    templateObject->Dispose();
    return false;
}

FbxObject* FbxTemplateMap::Find(const FbxClassInfo* classId) const {
    const auto* entry = map_.Find(classId);
    return entry != nullptr ? entry->Value()->object : nullptr;
}

void FbxTemplateMap::DisposeAll() {
    for (auto& entry : map_) {
        if (entry.Value() == nullptr) continue;
        if (entry.Value()->object != nullptr) entry.Value()->object->Dispose();
        FbxDelete(entry.Value());
    }
    map_.Clear();
}

bool FbxTemplateMap::MakePick(const FbxPropertyRef& entry, Pick* pick) {
    pick->entry = entry;
    pick->ownValue = entry.ValueInheritState() == 0;
    pick->ownFlags = entry.OwnFlagBits(kTemplateFlags);
    return pick->ownValue || pick->ownFlags != 0;
}

bool FbxTemplateMap::ListPicks(Template& model) {
    const FbxPropertyRef modelRoot = model.object->RootProperty();
    for (FbxPropertyRef entry = modelRoot.FirstDescendant(); entry.IsUsable();
         entry = modelRoot.NextDescendant(entry)) {
        Pick pick;
        if (MakePick(entry, &pick) && !model.picks.Append(pick)) {
            model.picks.Release();
            return false;
        }
    }
    model.listed = true;
    return true;
}

void FbxTemplateMap::ApplyPick(FbxObject* object, const FbxPropertyRef& root,
                               const FbxPropertyRef& modelRoot, const Pick& pick) {
    const FbxPropertyRef& entry = pick.entry;
    const FbxCharString path = entry.PathName();
    const FbxPropertyRef property = object->PropertyByPath(path.Text(), true);
    if (property.IsUsable()) {
        // The object's own value wins over the template's.
        if (pick.ownValue && !property.IsValueOverridden()) (void)property.CopyValueFrom(entry);
        // A change of one bit leaves which of the others the object owns as
        // it was, so that is asked once.
        if (pick.ownFlags != 0) {
            const std::uint32_t taken = pick.ownFlags & ~property.OwnFlagBits(pick.ownFlags);
            for (std::uint32_t mask = 1; mask != 0 && mask <= taken; mask <<= 1) {
                if ((taken & mask) != 0) (void)property.ChangeFlag(mask, entry.TestFlag(mask));
            }
        }
        return;
    }
    const FbxPropertyRef modelParent = entry.ParentOf();
    const FbxPropertyRef parent =
        modelParent == modelRoot ? root
                                 : object->PropertyByPath(modelParent.PathName().Text(), true);
    if (!parent.IsUsable()) return;
    const FbxPropertyRef made = parent.AddChildLike(entry, false);
    if (made.IsUsable()) (void)made.CopyValueFrom(entry);
}

bool FbxTemplateMap::Apply(FbxObject* object) const {
    if (object == nullptr || object->StoredClassId() == nullptr) return false;
    const auto* found = map_.Find(object->StoredClassId());
    if (found == nullptr) return false;
    Template& model = *found->Value();
    const FbxPropertyRef root = object->RootProperty();
    const FbxPropertyRef modelRoot = model.object->RootProperty();
    root.BeginCreate();
    // Parents come before their children, so a property the template adds
    // below another one finds its parent already made on the object.
    if (model.listed || ListPicks(model)) {
        for (const Pick& pick : model.picks) ApplyPick(object, root, modelRoot, pick);
    } else {
        // Without room for the list, the template is walked whole.
        for (FbxPropertyRef entry = modelRoot.FirstDescendant(); entry.IsUsable();
             entry = modelRoot.NextDescendant(entry)) {
            Pick pick;
            if (MakePick(entry, &pick)) ApplyPick(object, root, modelRoot, pick);
        }
    }
    root.EndCreate();
    return true;
}

}  // namespace rezida
