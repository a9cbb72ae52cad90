#include "fileio/document_read/template_map.h"

#include <cstdint>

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
    if (classId == nullptr || !map_.FindOrInsert(classId, templateObject).inserted) {
        templateObject->Dispose();
        return false;
    }
    return true;
}

FbxObject* FbxTemplateMap::Find(const FbxClassInfo* classId) const {
    const auto* entry = map_.Find(classId);
    return entry != nullptr ? entry->Value() : nullptr;
}

void FbxTemplateMap::DisposeAll() {
    for (auto& entry : map_) {
        if (entry.Value() != nullptr) entry.Value()->Dispose();
    }
    map_.Clear();
}

bool FbxTemplateMap::Apply(FbxObject* object) const {
    if (object == nullptr || object->StoredClassId() == nullptr) return false;
    const FbxObject* model = Find(object->StoredClassId());
    if (model == nullptr) return false;
    const FbxPropertyRef root = object->RootProperty();
    const FbxPropertyRef modelRoot = model->RootProperty();
    root.BeginCreate();
    // Parents come before their children, so a property the template adds
    // below another one finds its parent already made on the object.
    for (FbxPropertyRef entry = modelRoot.FirstDescendant(); entry.IsUsable();
         entry = modelRoot.NextDescendant(entry)) {
        const bool ownValue = entry.ValueInheritState() == 0;
        const std::uint32_t ownFlags = entry.OwnFlagBits(kTemplateFlags);
        if (!ownValue && ownFlags == 0) continue;
        const FbxCharString path = entry.PathName();
        const FbxPropertyRef property = object->PropertyByPath(path.Text(), true);
        if (property.IsUsable()) {
            // The object's own value wins over the template's.
            if (ownValue && !property.IsValueOverridden()) (void)property.CopyValueFrom(entry);
            // A change of one bit leaves which of the others the object
            // owns as it was, so that is asked once.
            if (ownFlags != 0) {
                const std::uint32_t taken = ownFlags & ~property.OwnFlagBits(ownFlags);
                for (std::uint32_t mask = 1; mask != 0 && mask <= taken; mask <<= 1) {
                    if ((taken & mask) != 0) (void)property.ChangeFlag(mask, entry.TestFlag(mask));
                }
            }
            continue;
        }
        const FbxPropertyRef modelParent = entry.ParentOf();
        const FbxPropertyRef parent =
            modelParent == modelRoot ? root
                                     : object->PropertyByPath(modelParent.PathName().Text(), true);
        if (!parent.IsUsable()) continue;
        const FbxPropertyRef made = parent.AddChildLike(entry, false);
        if (made.IsUsable()) (void)made.CopyValueFrom(entry);
    }
    root.EndCreate();
    return true;
}

}  // namespace rezida
