// The reader of FBX 7 files. It opens a file through a codec in FBX 7 mode,
// so files of major version 7 and older open and newer ones are refused with
// the codec's unsupported-version status.
#pragma once

#include "fileio/codec_reader.h"

namespace rezida {

class FbxReaderV7 : public FbxCodecReader {
public:
    FbxReaderV7(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    bool ReadOptions(bool parseFile) override;
    bool Read(FbxDocument* document) override;
};

}  // namespace rezida
