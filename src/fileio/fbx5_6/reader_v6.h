// The reader of FBX 6 files. Its codec is not in FBX 7 mode, so it opens
// files up to major version 6.
#pragma once

#include "fileio/codec_reader.h"

namespace rezida {

class FbxReaderV6 : public FbxCodecReader {
public:
    FbxReaderV6(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    bool ReadOptions(bool parseFile) override;
    bool Read(FbxDocument* document) override;

protected:
    bool StoresRenderResolution() const override { return true; }
};

}  // namespace rezida
