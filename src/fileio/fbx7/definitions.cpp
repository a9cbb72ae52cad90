// "Definitions": the object types of a file, their counts and the property
// templates every new object of a class starts from.
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/definitions_walk.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/import/type_count_list.h"
#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"

namespace rezida {

// Null when no template was kept for the class, which ReadDefinitions uses to detect a repeated
// one.
FbxObject* FbxReaderV7State::TemplateOf(const FbxClassInfo* classId) const {
    return templates_.Find(classId);
}

void FbxReaderV7State::ReleaseTemplates() { templates_.DisposeAll(); }

bool FbxReaderV7State::ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) {
    // The callback runs with the codec at a template field, whose block it must leave again even
    // when the class is unknown or already has a template.
    return FbxReadDefinitionTypes(*codec_, typeNames, true, [this](const FbxCharString& className) {
        if (!codec_->EnterBlock()) return;
        FbxClassInfo* classId = manager_->ClassByName(className.Text());
        // The first template of a class stays.
        if (classId != nullptr && TemplateOf(classId) == nullptr) {
            FbxObject* made = FbxTemplateMap::NewTemplateObject(*manager_, classId, className);
            if (made != nullptr) {
                (void)ReadProperties70(made);
                (void)templates_.Add(classId, made);
            }
        }
        codec_->EndBlock();
    });
}

// Counts are gathered in a pass of their own, without making templates. The list is created once
// and kept, so a further call adds to the same list.
void FbxReaderV7State::ReadDefinitionCounts() {
    if (typeCounts_ == nullptr) typeCounts_ = FbxNew<FbxTypeCountList>();
    bool opened = false;
    // The list is tested first, so a failed allocation returns before a section pass begins that
    // nothing would end.
    if (typeCounts_ == nullptr || !BeginSectionPass(&opened)) return;
    if (codec_->BeginField("Definitions")) {
        if (codec_->EnterBlock()) {
            (void)codec_->ReadIntField("Version", 0);
            while (codec_->BeginField("ObjectType")) {
                // The type name is the field's own value, so it is read before the block is
                // entered.
                const FbxCharString name(codec_->ReadNextString());
                // A type without a block is still listed, with count 0.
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

// Draws on the templates ReadDefinitions collected, so it has to run after that and before
// ReleaseTemplates.
bool FbxReaderV7State::ApplyPropertyTemplate(FbxObject* object) {
    return templates_.Apply(object);
}

FbxObject* FbxReaderV7State::GetOrCreateFromReference(const char* name, FbxObject* referenced,
                                                      FbxClassInfo* classId) {
    return templates_.GetOrCreateObject(manager_, name, referenced, classId, true);
}

}  // namespace rezida
