#include "fileio/fbx5_6/reader_v5.h"

#include "fileio/fbx_reader_factory.h"
#include "fileio/file_codec.h"

namespace rezida {

FbxReaderV5::FbxReaderV5(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, false, "FBX 5") {}

void FbxReaderV5::Bind() noexcept {
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV5 = &FbxConstructReader<FbxReaderV5>;
    InstallFbxReaderConstructors(constructors);
}

bool FbxReaderV5::ReadOptions(bool /*parseFile*/) { return RefuseUnbuilt("option and take pass"); }

bool FbxReaderV5::Read(FbxDocument* /*document*/) { return RefuseUnbuilt("document reader"); }

int FbxReaderV5::FileKind() const {
    const FbxFileCodec* codec = Codec();
    if (codec == nullptr) return 0;
    if (codec->IsEncrypted()) return 2;
    return codec->IsBinary() ? 1 : 0;
}

}  // namespace rezida
