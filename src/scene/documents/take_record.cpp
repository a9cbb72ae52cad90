/*
 * Copies and frees take records. The plain fields are assigned one by one, while the layer entries
 * are owned through pointers and so are made anew for each copy, leaving no entry shared by two
 * records. Construction, assignment and destruction all rest on the same helpers.
 */
#include "scene/documents/take_record.h"

namespace rezida {

FbxTakeRecord::FbxTakeRecord(const FbxTakeRecord& other) {
    CopyPlainFields(other);
    CopyLayerInfo(other);
}

FbxTakeRecord& FbxTakeRecord::operator=(const FbxTakeRecord& other) {
    if (this == &other) return *this;
    CopyPlainFields(other);
    CopyLayerInfo(other);
    return *this;
}

FbxTakeRecord::~FbxTakeRecord() { DeleteLayerEntries(); }

void FbxTakeRecord::CopyPlainFields(const FbxTakeRecord& other) {
    name = other.name;
    importName = other.importName;
    description = other.description;
    selected = other.selected;
    localStart = other.localStart;
    localStop = other.localStop;
    referenceStart = other.referenceStart;
    referenceStop = other.referenceStop;
    importOffset = other.importOffset;
    importOffsetType = other.importOffsetType;
}

void FbxTakeRecord::DeleteLayerEntries() noexcept {
    for (FbxTakeLayerEntry* entry : layerEntries_) FbxDelete(entry);
    layerEntries_.Release();
}

void FbxTakeRecord::CopyLayerInfo(const FbxTakeRecord& other) {
    // Without this test a self-copy would delete the entries it is about to read.
    if (this == &other) return;
    DeleteLayerEntries();
    for (const FbxTakeLayerEntry* entry : other.layerEntries_) {
        (void)AppendLayerEntry(entry->text.Text(), entry->value);
    }
    // Copied apart from the entries, so it keeps its value even if an append failed.
    layerIndex_ = other.layerIndex_;
}

const FbxTakeLayerEntry* FbxTakeRecord::LayerEntryAt(int index) const noexcept {
    return index >= 0 && index < layerEntries_.Count() ? layerEntries_[index] : nullptr;
}

bool FbxTakeRecord::AppendLayerEntry(const char* text, std::intptr_t value) {
    FbxTakeLayerEntry* entry = FbxNew<FbxTakeLayerEntry>();
    if (entry == nullptr) return false;
    entry->text = text;
    entry->value = value;
    if (!layerEntries_.Append(entry)) {
        // The list did not take the entry, so nothing else would free it.
        FbxDelete(entry);
        return false;
    }
    return true;
}

}  // namespace rezida
