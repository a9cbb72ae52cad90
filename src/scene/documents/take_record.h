// What a file says about one take, without its curves: names, description,
// whether it is selected for import, its local and reference time spans and
// the offset added to its times on import. A plain value that readers,
// importer and documents copy freely.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"

namespace rezida {

// One entry of a take's layer list: a text and a pointer-size value, both
// only carried along with the record.
struct FbxTakeLayerEntry {
    FbxCharString text;
    std::intptr_t value = 0;
};

class FbxTakeRecord {
public:
    FbxTakeRecord() = default;
    FbxTakeRecord(const FbxTakeRecord& other);
    FbxTakeRecord& operator=(const FbxTakeRecord& other);
    ~FbxTakeRecord();

    // Replaces the layer list with copies of the other record's entries and
    // takes its layer index. An entry whose memory cannot be had is left
    // out.
    void CopyLayerInfo(const FbxTakeRecord& other);

    int LayerEntryCount() const noexcept { return layerEntries_.Count(); }
    // Null outside 0 .. count - 1.
    const FbxTakeLayerEntry* LayerEntryAt(int index) const noexcept;
    // Appends a copy; false when memory runs out.
    bool AppendLayerEntry(const char* text, std::intptr_t value);
    int LayerIndex() const noexcept { return layerIndex_; }
    void StoreLayerIndex(int index) noexcept { layerIndex_ = index; }

    // Public data: the readers fill it directly, documents and animation
    // stacks read it directly.
    FbxCharString name;
    // The readers make it equal to the name.
    FbxCharString importName;
    // The take's "Comments".
    FbxCharString description;
    // Only selected takes are stored into a document.
    bool selected = true;
    FbxTimeValue localStart;
    FbxTimeValue localStop;
    FbxTimeValue referenceStart;
    FbxTimeValue referenceStop;
    FbxTimeValue importOffset;
    // Carried, not interpreted.
    int importOffsetType = 1;

private:
    void DeleteLayerEntries() noexcept;
    void CopyPlainFields(const FbxTakeRecord& other);

    // Owned entries.
    FbxDynArray<FbxTakeLayerEntry*> layerEntries_;
    int layerIndex_ = -1;
};

}  // namespace rezida
