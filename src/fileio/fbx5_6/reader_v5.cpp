/*
 * Hooks the FBX 5 reader into the reader factory and keeps the map through which records find
 * objects by full name. Connection ends resolve through this map, so objects must be registered
 * before ReadConnections runs.
 */
#include "fileio/fbx5_6/reader_v5.h"

#include "fileio/fbx_reader_factory.h"
#include "fileio/file_codec.h"

namespace rezida {

FbxReaderV5::FbxReaderV5(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, false, "FBX 5") {}

void FbxReaderV5::Bind() noexcept {
    // Starts from the installed table and replaces one entry, so constructors that other readers
    // have already bound survive.
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV5 = &FbxConstructReader<FbxReaderV5>;
    InstallFbxReaderConstructors(constructors);
}

bool FbxReaderV5::ReadOptions(bool /*parseFile*/) { return RefuseUnbuilt("option and take pass"); }

bool FbxReaderV5::Read(FbxDocument* /*document*/) { return RefuseUnbuilt("document reader"); }

int FbxReaderV5::FileKind() const {
    const FbxFileCodec* codec = Codec();
    if (codec == nullptr) return 0;
    // Tested before the binary flag, so an enciphered file gives 2 whatever IsBinary says.
    if (codec->IsEncrypted()) return 2;
    return codec->IsBinary() ? 1 : 0;
}

void FbxReaderV5::RegisterObject(const char* fullName, FbxObject* object) {
    if (object == nullptr || fullName == nullptr) return;
    (void)objects_.FindOrInsert(FbxCharString(fullName), object);
}

FbxObject* FbxReaderV5::ObjectNamed(const char* fullName) const {
    const auto* entry = objects_.Find(FbxCharString(fullName));
    return entry != nullptr ? entry->Value() : nullptr;
}

}  // namespace rezida
