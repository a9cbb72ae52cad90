// The reader of FBX files older than version 6. Its codec is not in FBX 7
// mode, so it opens files up to major version 6.
#pragma once

#include "fileio/codec_reader.h"

namespace rezida {

class FbxReaderV5 : public FbxCodecReader {
public:
    FbxReaderV5(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                FbxResult* status);

    // Installs the constructor of this reader into the FBX reader factory;
    // runs before the first object manager, like the class bindings.
    static void Bind() noexcept;

    bool ReadOptions(bool parseFile) override;
    bool Read(FbxDocument* document) override;

    // FileOpen with the same argument.
    virtual bool ForwardFileOpen(const char* fileName) { return FileOpen(fileName); }
    // 2 for an enciphered file, 1 for a binary one, 0 for ASCII (and without
    // an open file).
    int FileKind() const;

    // The "UserProperty" blocks of the current block become user properties
    // of the object; only files of the older layout keep them there.
    void ReadUserProperties(FbxObject* object);
    // The "Properties" field of the current block: one field per property
    // name gives the value of each property of the object and of its first
    // node attribute that is not animatable. Always true.
    bool ReadPropertiesBlock(FbxObject* object);

protected:
    bool StoresRenderResolution() const override { return true; }
};

}  // namespace rezida
