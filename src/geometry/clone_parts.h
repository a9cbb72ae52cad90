// The copy of an object that owns parts which are objects of their own (a
// geometry its deformers, a skin its clusters). Such a copy is made in two
// steps: the shell copies the object's values while it carries the
// clone-in-progress flag, which tells its CopyFromPeer to leave the parts
// alone, and the parts are then duplicated one by one and connected to the
// shell.
#pragma once

#include "object/objects/object.h"

namespace rezida {

class FbxClonedParts {
public:
    // Set on a shell while it copies its source.
    static constexpr std::uint32_t kFlagCloneInProgress = FbxObject::kFlagGeometry;

    // A new object of the source's class and name in the source's manager,
    // made in the container, that has copied the source through its
    // CopyFromPeer with the flag set. Null when it cannot be made, cannot
    // copy the whole source, or is not of the class the caller expects
    // (`classSlotTest` is asked of it).
    static FbxObject* MakeShell(const FbxObject& source, FbxObject* container,
                                bool (*classSlotTest)(const FbxObject*));

    // A clone of the part (clone type kCloneCopy) in the container, with the
    // caller's copy set; the pair is recorded in the set when one is given
    // (a part already recorded keeps its entry). Null when no clone was made.
    static FbxObject* ClonePart(FbxObject* part, FbxObject* container, void* cloneMap);

    // Records (part, clone) in the copy set, when one is given, as a part
    // whose copy the copier links to the copies of its sources and to its
    // destinations outside the set (blend shape channels and their targets).
    // A part already recorded keeps its entry.
    static void RecordLinkedPair(void* cloneMap, FbxObject* part, FbxObject* clone);
};

}  // namespace rezida
