/*
 * Supplies the class ids, the properties and the per-object step of the asset processors. Each
 * ClassIdOf override returns its own class's StaticClassId, which looks the id up in the class
 * table by slot. The copy processor builds the base class's properties before its own two, and its
 * per-object step answers without touching a file or reading either property.
 */
#include "scene/copying/asset_processor.h"

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"

namespace rezida {

FbxClassInfo* FbxProcessor::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Processor);
}

FbxClassInfo* FbxProcessor::ClassIdOf() const { return StaticClassId(); }

bool FbxProcessor::ProcessObject(FbxObject* /*object*/) { return false; }

FbxClassInfo* FbxProcessorXRefCopy::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ProcessorXRefCopy);
}

FbxClassInfo* FbxProcessorXRefCopy::ClassIdOf() const { return StaticClassId(); }

void FbxProcessorXRefCopy::BuildProperties(bool forceSet) {
    FbxProcessor::BuildProperties(forceSet);
    bool created = false;
    outputDirectory = FbxDeclareProperty(this, "KString", "OutputDirectory", created);
    // A property that already existed keeps its value unless forceSet asks for the defaults, an
    // empty folder and false; the declared flag is set either way.
    if (created || forceSet) {
        const FbxCharString none;
        (void)outputDirectory.WriteValue(&none, FbxValueKind::kKString, false);
    }
    outputDirectory.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    copyExternalAssets = FbxDeclareProperty(this, "Bool", "CopyExternalAssets", created);
    if (created || forceSet) {
        const bool no = false;
        (void)copyExternalAssets.WriteValue(&no, FbxValueKind::kBool, false);
    }
    copyExternalAssets.ChangeFlag(FbxPropertyFlags::kDeclared, true);
}

// Any object counts as processed and only null is refused, whereas the base class answers false
// for everything.
bool FbxProcessorXRefCopy::ProcessObject(FbxObject* object) { return object != nullptr; }

FbxClassInfo* FbxProcessorXRefCopyUserLibrary::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ProcessorXRefCopyUserLibrary);
}

FbxClassInfo* FbxProcessorXRefCopyUserLibrary::ClassIdOf() const { return StaticClassId(); }

}  // namespace rezida
