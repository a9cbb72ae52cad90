// "Implementation", "BindingTable", "BindingOperator", "Collection" and
// "Document" sections of FBX 6 files.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/shading_fields.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "shading/implementations/binding_table.h"

namespace rezida {

namespace {

// "|" between the entries, none before the first.
void AppendToList(FbxCharString& list, const FbxCharString& entry, bool first) {
    // The caller passes first from its own count of entries, not from whether the list is blank,
    // so a blank first entry still gets a separator after it: "" and then "b" gives "|b".
    if (!first) (void)list.AppendChar('|');
    list += entry;
}

}  // namespace

bool FbxReaderV6::ReadImplementation(FbxObject* implementation) {
    return ReadDocumentObject(implementation);
}

bool FbxReaderV6::ReadCollection(FbxObject* collection) {
    return ReadDocumentObject(collection);
}

// Common tail of the implementation, collection and binding readers, and the reader for "Document"
// itself. The version number is consumed and dropped, so the outcome is that of the property block
// alone.
bool FbxReaderV6::ReadDocumentObject(FbxObject* document) {
    (void)codec_->ReadIntField("Version", 100);
    return ReadObjectPropertyBlock(document, *codec_, true);
}

// The object may or may not be a binding table. The entries are read only when the cast succeeds,
// after the property block, and do not influence the result.
bool FbxReaderV6::ReadBindingOperator(FbxObject* bindingOperator) {
    const bool result = ReadDocumentObject(bindingOperator);
    if (auto* table = dynamic_cast<FbxBindingTableBase*>(bindingOperator)) {
        FbxReadBindingEntries(*codec_, *table);
    }
    return result;
}

// Builds on ReadBindingOperator, so version, properties and entries are in place before any "File"
// block is visited. The returned value is fixed at that point; a file that cannot be extracted
// does not change it.
bool FbxReaderV6::ReadBindingTable(FbxObject* object) {
    const bool result = ReadBindingOperator(object);
    auto* table = dynamic_cast<FbxBindingTable*>(object);
    const FbxIOSettings* settings = AttachedSettings();
    // With extraction switched off the "File" blocks stay unread and both URL properties keep what
    // the property block gave them.
    if (table == nullptr || !FbxExtractsEmbeddedData(settings)) return result;
    // The description files the table carries; the lists name the copies
    // written, and only when at least one was.
    FbxCharString absoluteList;
    FbxCharString relativeList;
    int extracted = 0;
    while (codec_->BeginField("File")) {
        if (codec_->EnterBlock()) {
            FbxCharString fileName(codec_->ReadStringField("Filename", ""));
            FbxCharString relativeName(codec_->ReadStringField("RelativeFilename", ""));
            if (codec_->BeginField("Content") &&
                FbxExtractContentField(*codec_, settings, fileName, relativeName)) {
                // The counter still holds the number of earlier copies here, so it is 0 for the
                // first one. Both lists grow together, which keeps their positions matched: two
                // copies give "a|b" and "ra|rb".
                AppendToList(absoluteList, fileName, extracted == 0);
                AppendToList(relativeList, relativeName, extracted == 0);
                ++extracted;
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    if (extracted > 0) {
        (void)table->DescAbsoluteUrlProperty().SetString(absoluteList);
        (void)table->DescRelativeUrlProperty().SetString(relativeList);
    }
    return result;
}

}  // namespace rezida
