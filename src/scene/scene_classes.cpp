#include "scene/scene_classes.h"

#include "scene/documents/collection.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/environment.h"
#include "scene/documents/library.h"
#include "scene/documents/object_meta_data.h"
#include "scene/documents/thumbnail.h"
#include "scene/settings/global_settings.h"

namespace rezida {

void FbxSceneClasses::Bind() noexcept {
    using S = FbxClassSlot;
    FbxClassTable::Bind(S::Thumbnail, &FbxAllocateObject<FbxThumbnail>);
    FbxClassTable::Bind(S::DocumentInfo, &FbxAllocateObject<FbxDocumentInfo>);
    FbxClassTable::Bind(S::GlobalSettings, &FbxAllocateObject<FbxGlobalSettings>);
    FbxClassTable::Bind(S::Environment, &FbxAllocateObject<FbxEnvironment>);
    FbxClassTable::Bind(S::ObjectMetaData, &FbxAllocateObject<FbxObjectMetaData>);
    FbxClassTable::Bind(S::Collection, &FbxAllocateObject<FbxCollection>);
    FbxClassTable::Bind(S::CollectionExclusive, &FbxAllocateObject<FbxCollectionExclusive>);
    FbxClassTable::Bind(S::Document, &FbxAllocateObject<FbxDocument>);
    FbxClassTable::Bind(S::Library, &FbxAllocateObject<FbxLibrary>);
}

}  // namespace rezida
