// "Definitions": the object types of a file, their counts and the property
// templates every new object of a class starts from.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/type_count_list.h"
#include "foundation/memory_hooks.h"
#include "object/class_info.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "object/property_ref.h"

namespace rezida {

namespace {

// Flag bits a template may decide for the objects of its class.
constexpr int kTemplateFlagBits = 23;

bool HasOwnFlags(const FbxPropertyRef& property) {
    for (int bit = 0; bit < kTemplateFlagBits; ++bit) {
        if (property.IsFlagOwn(1u << bit)) return true;
    }
    return false;
}

bool HoldsName(const FbxDynArray<FbxCharString*>& names, const char* name) {
    for (const FbxCharString* entry : names) {
        if (entry->EqualsText(name)) return true;
    }
    return false;
}

}  // namespace

FbxObject* FbxReaderV7State::TemplateOf(const FbxClassInfo* classId) const {
    const auto* entry = templates_.Find(classId);
    return entry != nullptr ? entry->Value().object : nullptr;
}

void FbxReaderV7State::ReleaseTemplates() {
    for (auto& entry : templates_) {
        if (entry.Value().object != nullptr) entry.Value().object->Dispose();
        FbxDelete(entry.Value().used);
    }
    templates_.Clear();
}

namespace {

// The ids of the template's properties that its records set, in the order
// of a depth-first walk (parents before their children).
FbxDynArray<std::int32_t>* UsedProperties(const FbxObject& model) {
    auto* used = FbxNew<FbxDynArray<std::int32_t>>();
    if (used == nullptr) return nullptr;
    const FbxPropertyRef root = model.RootProperty();
    for (FbxPropertyRef entry = root.FirstDescendant(); entry.IsUsable();
         entry = root.NextDescendant(entry)) {
        if (entry.ValueInheritState() != 0 && !HasOwnFlags(entry)) continue;
        if (!used->Append(entry.Id())) {
            FbxDelete(used);
            return nullptr;
        }
    }
    return used;
}

}  // namespace

bool FbxReaderV7State::ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) {
    if (!codec_->BeginField("Definitions")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    (void)codec_->ReadIntField("Version", 0);
    while (codec_->BeginField("ObjectType")) {
        FbxCharString name(codec_->ReadNextString());
        // Characters are read with the constraints.
        if (name.EqualsText("Character")) name = "Constraint";
        if (HoldsName(typeNames, name.Text())) {
            codec_->EndField();
            continue;
        }
        auto* copy = FbxNew<FbxCharString>(name);
        if (copy != nullptr && !typeNames.Append(copy)) FbxDelete(copy);
        if (codec_->EnterBlock()) {
            while (codec_->BeginField("PropertyTemplate")) {
                const FbxCharString className(codec_->ReadNextString());
                if (!codec_->EnterBlock()) {
                    codec_->EndField();
                    continue;
                }
                FbxClassInfo* classId = manager_->ClassByName(className.Text());
                // The first template of a class stays.
                if (classId != nullptr && TemplateOf(classId) == nullptr) {
                    const FbxCharString objectName = className.ConcatText("_TemplateObject");
                    FbxObject* made = manager_->MakeObject(classId, objectName.Text(), nullptr,
                                                           nullptr);
                    if (made != nullptr) {
                        // Templates belong to no document: the state destroys them.
                        manager_->ForgetObject(made);
                        (void)ReadProperties70(made);
                        Template entry{made, UsedProperties(*made)};
                        if (entry.used == nullptr ||
                            !templates_.FindOrInsert(classId, entry).inserted) {
                            made->Dispose();
                            FbxDelete(entry.used);
                        }
                    }
                }
                codec_->EndBlock();
                codec_->EndField();
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

void FbxReaderV7State::ReadDefinitionCounts() {
    if (typeCounts_ == nullptr) typeCounts_ = FbxNew<FbxTypeCountList>();
    bool opened = false;
    if (typeCounts_ == nullptr || !BeginSectionPass(&opened)) return;
    if (codec_->BeginField("Definitions")) {
        if (codec_->EnterBlock()) {
            (void)codec_->ReadIntField("Version", 0);
            while (codec_->BeginField("ObjectType")) {
                const FbxCharString name(codec_->ReadNextString());
                int count = 0;
                if (codec_->EnterBlock()) {
                    count = codec_->ReadIntField("Count", 0);
                    codec_->EndBlock();
                }
                (void)typeCounts_->Add(name.Text(), count);
                codec_->EndField();
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    EndSectionPass(opened);
}

bool FbxReaderV7State::ApplyPropertyTemplate(FbxObject* object) {
    if (object == nullptr || object->StoredClassId() == nullptr) return false;
    const auto* found = templates_.Find(object->StoredClassId());
    if (found == nullptr) return false;
    const Template& model = found->Value();
    const FbxPropertyRef root = object->RootProperty();
    const FbxPropertyRef modelRoot = model.object->RootProperty();
    root.BeginCreate();
    for (const std::int32_t id : *model.used) {
        // Only what the template's own records set: its values and flags.
        const FbxPropertyRef entry(modelRoot.Store(), id);
        const bool ownValue = entry.ValueInheritState() == 0;
        const bool ownFlags = HasOwnFlags(entry);
        const FbxCharString path = entry.PathName();
        const FbxPropertyRef property = object->PropertyByPath(path.Text(), true);
        if (property.IsUsable()) {
            // The object's own value wins over the template's.
            if (ownValue && !property.IsValueOverridden()) (void)property.CopyValueFrom(entry);
            if (ownFlags) {
                for (int bit = 0; bit < kTemplateFlagBits; ++bit) {
                    const std::uint32_t mask = 1u << bit;
                    if (!property.IsFlagOwn(mask) && entry.IsFlagOwn(mask)) {
                        (void)property.ChangeFlag(mask, entry.TestFlag(mask));
                    }
                }
            }
            continue;
        }
        // A user-defined property of the template: made like it on the object.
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

FbxObject* FbxReaderV7State::GetOrCreateFromReference(const char* name, FbxObject* referenced,
                                                      FbxClassInfo* classId) {
    FbxObject* object = nullptr;
    if (referenced != nullptr) {
        if (!referenced->HasContentLoaded() && referenced->LoadContent() == 0) {
            object = referenced;
        } else {
            object = referenced->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
            if (object != nullptr) {
                object->ResetNames(name);
                object->Rename(name);
            }
        }
    }
    // Made through the manager, so that the object has its class and is
    // destroyed with the manager even when nothing takes it in.
    if (object == nullptr && classId != nullptr) {
        object = manager_->MakeObject(classId, name, nullptr, nullptr);
    }
    if (object != nullptr) (void)ApplyPropertyTemplate(object);
    return object;
}

}  // namespace rezida
