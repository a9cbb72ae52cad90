// Poses of FBX 5 files: "Pose" fields of the scene's persistence block,
// each with its type and, for bind and rest poses, entries naming their
// nodes by full name.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/rigging_fields.h"
#include "scene/documents/scene.h"

namespace rezida {

// Reads "Pose" fields into bind poses, rest poses and character poses. ReadPoses and ReadBindPoses
// both run ReadPoseFields and differ in whether character poses are taken. Node entries are
// resolved through ObjectNamed, so the nodes must be known by name before the poses are read.
bool FbxReaderV5::ReadPose(FbxScene* /*scene*/, FbxPose* pose, bool bindPose) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    FbxReadPoseNodes(*codec, pose, bindPose, [this](FbxFileCodec& fields) -> FbxObject* {
        const FbxCharString name(fields.ReadStringField("Node", ""));
        return ObjectNamed(name.Text());
    });
    return true;
}

bool FbxReaderV5::ReadPoses(FbxScene* scene) { return ReadPoseFields(scene, true); }

void FbxReaderV5::ReadBindPoses(FbxScene* scene) { (void)ReadPoseFields(scene, false); }

// Returns false once a bind or rest pose field has been met, even if its pose could not be created
// or added. A block with only character poses gives true.
bool FbxReaderV5::ReadPoseFields(FbxScene* scene, bool characterPoses) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || scene == nullptr) return true;
    bool result = true;
    while (codec->BeginField("Pose")) {
        const FbxCharString name = FbxObject::DropTypePrefixText(codec->ReadNextString());
        // A field without a block still has to be closed before the loop looks for the next one.
        if (!codec->EnterBlock()) {
            codec->EndField();
            continue;
        }
        const FbxCharString type(codec->ReadStringField("Type", ""));
        if (type.EqualsText("BindPose") || type.EqualsText("RestPose")) {
            const bool bindPose = type.EqualsText("BindPose");
            if (FbxPose* pose = FbxPose::Create(Manager(), name.Text())) {
                (void)pose->SetIsBindPose(bindPose);
                (void)ReadPose(scene, pose, bindPose);
                // A pose that the scene does not accept has no other holder here, so it is
                // disposed of.
                if (!scene->AddPose(pose)) pose->Dispose();
            }
            result = false;
        } else if (characterPoses && type.EqualsText("CharacterPose") &&
                   codec->BeginField("PoseScene")) {
            // "PoseScene" was opened by the last test of the condition, so only this branch owes
            // it an EndField, whether or not a block follows.
            if (codec->EnterBlock()) {
                const int index = scene->CreateCharacterPose(name.Text());
                if (index >= 0 && !ReadCharacterPoseScene(scene->CharacterPoseAt(index))) {
                    scene->DestroyCharacterPose(index);
                }
                codec->EndBlock();
            }
            codec->EndField();
        }
        codec->EndBlock();
        codec->EndField();
    }
    return result;
}

}  // namespace rezida
