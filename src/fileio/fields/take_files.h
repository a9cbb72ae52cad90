// What the readers of every FBX version share about the take list: the
// description and time spans of a take, and the file a take may name for
// them, which is followed only inside the folder of the file being read.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxFileCodec;
class FbxIOSettings;
class FbxTakeRecord;

// "Comments", "LocalTime" and "ReferenceTime" of the current block.
void FbxReadTakeFields(FbxFileCodec& codec, FbxTakeRecord& take);

// The path of a take file named in a file: empty unless it is a relative
// name that stays inside the folder of the codec's open file. A name from a
// file must not make the reader open any file it likes (absolute, share and
// device paths, or ".." out of the folder).
FbxCharString FbxTakeFilePath(FbxFileCodec& codec, const char* name);

// The "Takes" list of the current block into `takes` (its records
// destroyed first), one record per "Take" with its description and spans,
// read from the take's own file when it names one that opens (a codec in
// FBX 7 mode with `fbx7Mode`). The current-take option becomes the
// "Current" text, or the first take's name when no take bears it.
void FbxReadTakeList(FbxFileCodec& codec, FbxIOSettings* settings,
                     bool fbx7Mode, FbxDynArray<FbxTakeRecord*>& takes);

// The listed takes by name while a document's takes are read: the first
// listed take of a name, without a search of the list per take of a file
// of many takes. When the index cannot be made the list is searched.
class FbxListedTakes {
public:
    explicit FbxListedTakes(const FbxDynArray<FbxTakeRecord*>& takes);
    // Null for a blank name or one that no listed take bears.
    FbxTakeRecord* Find(const FbxCharString& name) const;

private:
    const FbxDynArray<FbxTakeRecord*>& takes_;
    FbxTextMap<FbxTakeRecord*> byName_;
    bool indexed_ = true;
};

}  // namespace rezida
