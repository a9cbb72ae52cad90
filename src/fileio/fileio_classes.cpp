/*
 * Connects the import layer to the object and scene layers, which reach it through what is
 * registered here. Bind enters the allocators of three classes in the class table, installs the
 * format registry hooks for object managers, and gives the library class FindLibraryFile, which
 * searches through an embedded file store made for each call.
 */
#include "fileio/fileio_classes.h"

#include "fileio/codec/embedded_file_store.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/documents/library.h"

namespace rezida {

namespace {

// Translation files of a library lie where its document's folders or the
// manager's projects say.
bool FindLibraryFile(const char* nameStart, const char* extension, const FbxObject* object,
                     FbxCharString& path) {
    if (object == nullptr || object->OwningManager() == nullptr) return false;
    // A document stands for itself; another object uses the document that owns it. Without one,
    // the cast below yields null and the search runs with no document.
    const FbxObject* document = dynamic_cast<const FbxDocument*>(object) != nullptr
                                    ? object
                                    : object->OwningDocument();
    const FbxEmbeddedFileStore store(*object->OwningManager());
    return store.FindFileByPrefix(nameStart, extension,
                                  dynamic_cast<const FbxDocument*>(document), path);
}

}  // namespace

void FbxFileioClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::IOSettings, &FbxAllocateObject<FbxIOSettings>);
    FbxClassTable::Bind(S::IOBase, &FbxAllocateObject<FbxIOBase>);
    FbxClassTable::Bind(S::Importer, &FbxAllocateObject<FbxImporter>);

    // The current hooks are copied, changed and put back, so that hooks not set here keep their
    // values.
    FbxManagerHooks hooks = FbxObjectManager::Hooks();
    hooks.makeFormatRegistry = &MakeFormatRegistry;
    hooks.disposeFormatRegistry = &DisposeFormatRegistry;
    hooks.fillReaderOptions = [](FbxFormatRegistry& registry, FbxIOSettings& settings) {
        registry.FillReaderOptions(settings);
    };
    hooks.fillWriterOptions = [](FbxFormatRegistry& registry, FbxIOSettings& settings) {
        registry.FillWriterOptions(settings);
    };
    FbxObjectManager::InstallHooks(hooks);

    FbxLibrary::InstallFileSearch(&FindLibraryFile);
}

}  // namespace rezida
