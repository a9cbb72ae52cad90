/*
 * Finds the registry through the manager on each call, so the writer keeps no registry pointer.
 */
#include "fileio/import/file_writer.h"

#include "object/objects/object_manager.h"

namespace rezida {

const FbxFormatRegistry* FbxFileWriter::FormatRegistry() const {
    return manager_ != nullptr ? manager_->FormatRegistry() : nullptr;
}

}  // namespace rezida
