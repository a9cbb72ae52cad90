// The reader of FBX files older than version 6. Its codec is not in FBX 7
// mode, so it opens files up to major version 6.
#pragma once

#include "fileio/codec_reader.h"
#include "foundation/char_string.h"
#include "foundation/ordered_map.h"

namespace rezida {

class FbxPose;
class FbxScene;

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

    // "Connections": kinds "OO", "PO" and "OP" between the objects read
    // under their full names; property ends are children of the root
    // property. Always true.
    bool ReadConnections();

    // The pose's "PoseNode" entries, their nodes found by full name; true.
    bool ReadPose(FbxScene* scene, FbxPose* pose, bool bindPose);
    // Every "Pose" field of the current block: bind and rest poses made,
    // read and added to the scene, character poses made from their
    // "PoseScene". False when a bind or rest pose was read.
    bool ReadPoses(FbxScene* scene);
    // The same for bind and rest poses only.
    void ReadBindPoses(FbxScene* scene);

    // The objects read, by their full names as written; the first of a name
    // stays.
    void RegisterObject(const char* fullName, FbxObject* object);
    FbxObject* ObjectNamed(const char* fullName) const;

protected:
    bool StoresRenderResolution() const override { return true; }

private:
    bool ReadPoseFields(FbxScene* scene, bool characterPoses);
    bool ReadCharacterPoseScene(FbxObject* pose);

    FbxOrderedMap<FbxCharString, FbxObject*> objects_;
};

}  // namespace rezida
