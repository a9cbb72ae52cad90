/*
 * Stores the file name and clears the status on Initialize, and picks a reader or writer id for a
 * file name through the registry of the owning manager. Both lookups go the same way: -1 without a
 * registry, then the extension, then the native format.
 */
#include "fileio/import/io_base.h"

#include "fileio/import/format_registry.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxIOBase::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::IOBase);
}

FbxClassInfo* FbxIOBase::ClassIdOf() const { return StaticClassId(); }

FbxIOBase* FbxIOBase::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxIOBase>(manager, name);
}

bool FbxIOBase::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxObject::InitStorage(cloneSource);
    // Runs after the base call and whatever its result, which is what the caller gets back.
    ModifyObjectFlag(kFlagLegacyReader, false);
    return made;
}

bool FbxIOBase::Initialize(const char* fileName, int /*formatId*/, FbxIOSettings* /*settings*/) {
    fileName_ = fileName;
    status_.Reset();
    return true;
}

int FbxIOBase::DetectReaderFormat(const char* fileName) const {
    const FbxFormatRegistry* registry =
        OwningManager() != nullptr ? OwningManager()->FormatRegistry() : nullptr;
    if (registry == nullptr) return -1;
    // This -1 is not the answer for an unknown extension: a failed lookup returns the native id.
    int id = -1;
    return registry->FindReaderByExtension(fileName, &id) ? id : registry->NativeReaderId();
}

int FbxIOBase::DetectWriterFormat(const char* fileName) const {
    const FbxFormatRegistry* registry =
        OwningManager() != nullptr ? OwningManager()->FormatRegistry() : nullptr;
    if (registry == nullptr) return -1;
    int id = -1;
    return registry->FindWriterByExtension(fileName, &id) ? id : registry->NativeWriterId();
}

}  // namespace rezida
