// Shading implementations with their binding tables and operators,
// selection nodes and sets, collections, nested documents, containers with
// their template files, and cache objects.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/rigging_fields.h"
#include "foundation/char_string.h"
#include "foundation/dyn_array.h"
#include "foundation/file_system.h"
#include "foundation/path_util.h"
#include "geometry/cache/cache.h"
#include "object/property_ref.h"
#include "scene/documents/container.h"
#include "scene/documents/selection_set.h"
#include "shading/binding_table.h"

namespace rezida {

namespace {

constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

// "a.b.c" is kept as "c.template".
FbxCharString TemplateFileName(const FbxCharString& name) {
    const char* text = name.Text();
    const char* last = text;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '.') last = c + 1;
    }
    return FbxCharString(last).ConcatText(".template");
}

// The folder, a separator unless it ends with one, and the name.
FbxCharString JoinPath(const FbxCharString& folder, const FbxCharString& name) {
    return FbxFileCodec::EnsureTrailingSeparator(folder.Text()).Concat(name);
}

}  // namespace

bool FbxReaderV7State::ReadBindingTable(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    const bool result = ReadPropertiesWithProgress(object);
    auto* table = dynamic_cast<FbxBindingTableBase*>(object);
    if (table == nullptr) return result;
    const int count = codec_->FieldInstanceCount("Entry");
    for (int i = 0; i < count; ++i) {
        if (!codec_->BeginField("Entry")) break;
        // The kinds are kept as written, whatever they say.
        const FbxCharString source(codec_->ReadNextString());
        const FbxCharString sourceKind(codec_->ReadNextString());
        const FbxCharString destination(codec_->ReadNextString());
        const FbxCharString destinationKind(codec_->ReadNextString());
        codec_->EndField();
        FbxBindingEntry* entry = table->AddNewEntry();
        if (entry == nullptr) continue;
        entry->SetSource(source.Text());
        entry->SetEntryKind(sourceKind.Text(), true);
        entry->SetDestination(destination.Text());
        entry->SetEntryKind(destinationKind.Text(), false);
    }
    return result;
}

bool FbxReaderV7State::ReadSelectionNode(FbxObject* object) {
    (void)ReadPropertiesWithProgress(object);
    FbxReadSelectionNodeFields(*codec_, dynamic_cast<FbxSelectionNode*>(object));
    return true;
}

bool FbxReaderV7State::ReadVersionedObject(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    return ReadPropertiesWithProgress(object);
}

bool FbxReaderV7State::ReadContainer(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    auto* container = dynamic_cast<FbxContainer*>(object);
    if (container == nullptr || !BoolOption(kExtractOption, true)) return true;
    if (!codec_->BeginField("Content")) return true;
    const FbxCharString templateName =
        container->Property(FbxContainer::Prop::kTemplateName).GetString();
    const FbxCharString folder = codec_->TemplatesFolderPath(templateName.Text(), true);
    FbxCharString fileName = TemplateFileName(templateName);
    FbxCharString relative;
    FbxCharString extracted = fileName;
    bool result =
        !folder.IsBlank() && codec_->ExtractEmbeddedFile(extracted, relative, folder.Text());
    codec_->EndField();
    FbxContainerTemplate* containerTemplate = container->Template();
    if (containerTemplate == nullptr) return result;
    const FbxCharString path = JoinPath(folder, fileName);
    (void)containerTemplate->Property(FbxContainerTemplate::Prop::kContainerTemplatePath)
        .SetString(path);
    FbxDynArray<FbxCharString*> extends;
    // The template is read from the folder it was written to, never beyond.
    if (!folder.IsBlank())
        containerTemplate->ReadTemplateFile(folder.Text(), fileName.Text(), extends);
    for (const FbxCharString* name : extends) {
        if (!codec_->BeginField("Content")) break;
        const FbxCharString extendsFolder = codec_->TemplatesFolderPath(name->Text(), true);
        FbxCharString extendsFile = TemplateFileName(*name);
        result = !extendsFolder.IsBlank() &&
                 codec_->ExtractEmbeddedFile(extendsFile, relative, extendsFolder.Text());
        codec_->EndField();
    }
    extends.DeleteAll();
    return result;
}

bool FbxReaderV7State::ReadCache(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    auto* cache = dynamic_cast<FbxCache*>(object);
    if (cache == nullptr) return true;
    // Cache names come from the file: they resolve inside the model's folder
    // only, whatever machine wrote them.
    // A file read from a stream confines them to the current folder.
    const FbxCharString folder =
        codec_->FileFolder().IsBlank() ? FbxPathUtil::CurrentFolder() : codec_->FileFolder();
    cache->StoreModelFolder(folder.Text());
    FbxCharString relative;
    FbxCharString absolute;
    cache->FileNames(relative, absolute);
    // An absolute name elsewhere counts as missing: only the copy beside the
    // model is looked for then.
    const FbxCharString inside = FbxFileCodec::EnsureTrailingSeparator(folder.Text());
    const FbxCharString cleaned = FbxPathUtil::Clean(absolute.Text());
    if (!cleaned.IsBlank() && cleaned.FindText(inside.Text()) == 0 &&
        FbxFileSystem::Exists(cleaned.Text())) {
        return true;
    }
    if (relative.IsBlank()) return true;
    const FbxCharString candidate = FbxPathUtil::Clean(JoinPath(folder, relative).Text());
    if (!candidate.IsBlank() && FbxFileSystem::Exists(candidate.Text())) {
        cache->StoreFileNames(relative.Text(), candidate.Text());
    }
    return true;
}

}  // namespace rezida
