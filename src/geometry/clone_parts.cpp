/*
 * Makes the clones of objects that own other objects and notes which clone belongs to which part.
 * The shell comes first, and its caller then clones and connects the parts. The copy set is found
 * through the cloneMap argument; without one, parts are still cloned but no pair is recorded.
 */
#include "geometry/clone_parts.h"

#include "object/objects/object_manager.h"
#include "scene/copying/duplicator.h"

namespace rezida {

FbxObject* FbxClonedParts::MakeShell(const FbxObject& source, FbxObject* container,
                                     bool (*classSlotTest)(const FbxObject*)) {
    FbxObjectManager* manager = source.OwningManager();
    if (manager == nullptr) return nullptr;
    FbxObject* shell = manager->MakeObject(source.ClassIdOf(), source.NameText(), container, nullptr);
    if (shell == nullptr) return nullptr;
    // Tested before any values are copied; a null test accepts any class.
    if (classSlotTest != nullptr && !classSlotTest(shell)) {
        shell->Dispose(false);
        return nullptr;
    }
    shell->ModifyObjectFlag(kFlagCloneInProgress, true);
    const bool whole = shell->CopyWholeFromPeer(source);
    // Cleared before the result is looked at, so a shell handed to the caller no longer carries
    // the flag.
    shell->ModifyObjectFlag(kFlagCloneInProgress, false);
    if (!whole) {
        shell->Dispose(false);
        return nullptr;
    }
    return shell;
}

FbxObject* FbxClonedParts::ClonePart(FbxObject* part, FbxObject* container, void* cloneMap) {
    if (part == nullptr) return nullptr;
    FbxObject* clone = part->Duplicate(FbxObject::kCloneCopy, container, cloneMap);
    FbxDuplicateSet* set = FbxDuplicateSet::FromDuplicateArgument(cloneMap);
    if (clone != nullptr && set != nullptr) {
        // The insert's result is ignored: the clone is returned whether or not the pair was
        // recorded.
        FbxDuplicateEntry entry;
        entry.copy = clone;
        (void)set->Insert(part, entry);
    }
    return clone;
}

void FbxClonedParts::RecordLinkedPair(void* cloneMap, FbxObject* part, FbxObject* clone) {
    FbxDuplicateSet* set = FbxDuplicateSet::FromDuplicateArgument(cloneMap);
    if (set == nullptr || part == nullptr || clone == nullptr) return;
    FbxDuplicateEntry entry(FbxDuplicateEntry::kLinkCopiedSources,
                            FbxDuplicateEntry::kLinkUncopiedDestinations, FbxObject::kCloneCopy);
    entry.copy = clone;
    (void)set->Insert(part, entry);
}

}  // namespace rezida
