// Records of "Objects" that the FBX 5 and FBX 6 readers make alike: poses
// and control set plugs, which the scene makes and keeps. Each reader fills
// them with its own property reader.
#pragma once

#include <cstring>

#include "fileio/codec/file_codec.h"
#include "object/objects/object.h"
#include "scene/documents/scene.h"
#include "scene/rigging/pose.h"

namespace rezida {

// A "Pose" record: subtype "CharacterPose" makes the scene's character pose
// of the name, which `readCharacterPose(pose)` fills or, answering false,
// has the scene destroy again; "BindPose" and "RestPose" make a pose (a
// bind pose for "BindPose") that `readPose(pose, bind)` fills and the scene
// takes; a pose whose read fails or that the scene refuses is destroyed.
// Any other subtype makes nothing.
template <typename ReadCharacterPose, typename ReadPose>
void FbxReadOlderPoseRecord(FbxScene& scene, FbxObjectManager* manager, const char* subtype,
                            const char* name, ReadCharacterPose&& readCharacterPose,
                            ReadPose&& readPose) {
    if (std::strcmp(subtype, "CharacterPose") == 0) {
        const int index = scene.CreateCharacterPose(name);
        if (index >= 0 && !readCharacterPose(scene.CharacterPoseAt(index))) {
            scene.DestroyCharacterPose(index);
        }
        return;
    }
    const bool bind = std::strcmp(subtype, "BindPose") == 0;
    if (!bind && std::strcmp(subtype, "RestPose") != 0) return;
    FbxPose* pose = FbxPose::Create(manager, name);
    if (pose == nullptr) return;
    (void)pose->SetIsBindPose(bind);
    if (!readPose(pose, bind) || !scene.AddPose(pose)) pose->Dispose();
}

// A "ControlSetPlug" record: the scene's new control set plug of the name,
// its "Version" passed over; null when the scene cannot make one.
inline FbxObject* FbxNewOlderControlSetPlug(FbxFileCodec& codec, FbxScene& scene,
                                            const char* name) {
    const int index = scene.CreateControlSetPlug(name);
    if (index < 0) return nullptr;
    FbxObject* plug = scene.ControlSetPlugAt(index);
    (void)codec.ReadIntField("Version", 100);
    return plug;
}

}  // namespace rezida
