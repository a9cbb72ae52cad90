#include "fileio/fbx7/reader_v7.h"

#include "fileio/fbx_reader_factory.h"

namespace rezida {

FbxReaderV7::FbxReaderV7(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, true, "FBX 7") {}

void FbxReaderV7::Bind() noexcept {
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV7 = &FbxConstructReader<FbxReaderV7>;
    InstallFbxReaderConstructors(constructors);
}

bool FbxReaderV7::ReadOptions(bool /*parseFile*/) { return RefuseUnbuilt("option and take pass"); }

bool FbxReaderV7::Read(FbxDocument* /*document*/) { return RefuseUnbuilt("document reader"); }

}  // namespace rezida
