// Shading implementations with their binding tables and operators,
// selection nodes and sets, collections, nested documents, containers with
// their template files, and cache objects.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/rigging_fields.h"
#include "fileio/fields/shading_fields.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "geometry/cache/cache.h"
#include "object/properties/property_ref.h"
#include "scene/documents/container.h"
#include "scene/documents/selection_set.h"
#include "shading/implementations/binding_table.h"

namespace rezida {

bool FbxReaderV7State::ReadBindingTable(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    // The result of the property read is kept and returned unchanged. The binding entries are read
    // even when it is false, and have no say in it.
    const bool result = ReadPropertiesWithProgress(object);
    auto* table = dynamic_cast<FbxBindingTableBase*>(object);
    if (table == nullptr) return result;
    FbxReadBindingEntries(*codec_, *table);
    return result;
}

bool FbxReaderV7State::ReadSelectionNode(FbxObject* object) {
    (void)ReadPropertiesWithProgress(object);
    // The cast may hand null to the shared reader for an object of another class; the method
    // reports success in either case.
    FbxReadSelectionNodeFields(*codec_, dynamic_cast<FbxSelectionNode*>(object));
    return true;
}

bool FbxReaderV7State::ReadVersionedObject(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    // Reads nothing but the version and the properties, so the property read alone decides the
    // result.
    return ReadPropertiesWithProgress(object);
}

bool FbxReaderV7State::ReadContainer(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    auto* container = dynamic_cast<FbxContainer*>(object);
    // Template files are written out only when the settings allow embedded data to be extracted.
    // Otherwise the container keeps what its properties gave it.
    if (container == nullptr || !FbxExtractsEmbeddedData(settings_)) return true;
    FbxCharString path;
    // The path is filled in by the extraction and stays blank when there is none to report; the
    // result is returned whether or not the path is used.
    const bool result = FbxExtractContainerTemplates(*codec_, *container, &path);
    FbxContainerTemplate* containerTemplate = container->Template();
    // Needs both a template to hold the path and a path to store. A blank one must not replace the
    // path the template may already have from its properties.
    if (containerTemplate != nullptr && !path.IsBlank()) {
        (void)containerTemplate->Property(FbxContainerTemplate::Prop::kContainerTemplatePath)
            .SetString(path);
    }
    return result;
}

bool FbxReaderV7State::ReadCache(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    auto* cache = dynamic_cast<FbxCache*>(object);
    if (cache == nullptr) return true;
    // Comes after the properties, so the cache already carries what the file stored for it when it
    // is relinked.
    FbxRelinkCache(*codec_, *cache);
    return true;
}

}  // namespace rezida
