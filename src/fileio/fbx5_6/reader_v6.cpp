/*
 * Puts the FBX 6 reader's constructor into the reader factory and sets up its codec base.
 */
#include "fileio/fbx5_6/reader_v6.h"

#include "fileio/fbx_reader_factory.h"

namespace rezida {

FbxReaderV6::FbxReaderV6(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, false, "FBX 6") {}

void FbxReaderV6::Bind() noexcept {
    // The table is fetched, changed in one entry and installed again; building a fresh one would
    // drop the other readers' constructors.
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV6 = &FbxConstructReader<FbxReaderV6>;
    InstallFbxReaderConstructors(constructors);
}

bool FbxReaderV6::ReadOptions(bool /*parseFile*/) { return RefuseUnbuilt("option and take pass"); }

bool FbxReaderV6::Read(FbxDocument* /*document*/) { return RefuseUnbuilt("document reader"); }

}  // namespace rezida
