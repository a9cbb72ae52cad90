// The native FBX reader of the format registry: its info callback, and its
// create callback, which probes the file's major version and makes the FBX
// 5, FBX 6 or FBX 7 reader.
#pragma once

#include "foundation/memory/memory_hooks.h"

namespace rezida {

class FbxFileReader;
class FbxImporter;
class FbxObjectManager;
class FbxResult;

// Makes a reader of one FBX generation for (manager, importer, reader id,
// the importer's status record); null when memory runs out.
using FbxFbxReaderConstructor = FbxFileReader* (*)(FbxObjectManager* manager,
                                                   FbxImporter* importer, int id,
                                                   FbxResult* status);

// The three FBX readers are built above this library; each reader library
// installs its constructor when it binds (FbxReaderV5::Bind, FbxReaderV6::Bind,
// FbxReaderV7::Bind), before the first manager is made. A constructor left
// null means that generation is not part of the program.
struct FbxFbxReaderConstructors {
    FbxFbxReaderConstructor newReaderV5 = nullptr;
    FbxFbxReaderConstructor newReaderV6 = nullptr;
    FbxFbxReaderConstructor newReaderV7 = nullptr;
};
void InstallFbxReaderConstructors(const FbxFbxReaderConstructors& constructors) noexcept;
// The constructor of a reader class taking (manager, importer, id, status).
template <typename Reader>
FbxFileReader* FbxConstructReader(FbxObjectManager* manager, FbxImporter* importer, int id,
                                  FbxResult* status) {
    return FbxNew<Reader>(manager, importer, id, status);
}
const FbxFbxReaderConstructors& InstalledFbxReaderConstructors() noexcept;

// A new reader of that generation; null when it is not part of the program
// or memory runs out.
FbxFileReader* NewReaderV5(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status);
FbxFileReader* NewReaderV6(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status);
FbxFileReader* NewReaderV7(FbxObjectManager* manager, FbxImporter* importer, int id,
                           FbxResult* status);

// {"fbx"}, {"FBX (*.fbx)"} and the FBX flag 1; null for other requests.
const void* FbxReaderInfo(int request, int index);

// Probes the file the importer names (or the file object or stream it
// holds) with an FBX 5, then an FBX 6, then an FBX 7 reader, and makes the
// reader of the file's major version: FBX 5 below 6, FBX 6 at 6, FBX 7 at
// 7. Null when no probe opens the file or the version is above 7. An
// importer with nothing to read gets an FBX 7 reader.
FbxFileReader* CreateFbxReader(FbxObjectManager* manager, FbxImporter* importer,
                               int index_in_group, int id);

}  // namespace rezida
