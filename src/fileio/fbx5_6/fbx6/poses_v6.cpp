// Bind and rest poses and selection sets of FBX 6 files. Pose entries name
// their nodes by full name ("Model::Arm"); selection nodes get their node
// and sets get their members through connections.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/rigging_fields.h"
#include "scene/documents/selection_set.h"

namespace rezida {

bool FbxReaderV6::ReadPose(FbxScene* /*scene*/, FbxPose* pose, bool bindPose) {
    FbxReadPoseNodes(*codec_, pose, bindPose, [this](FbxFileCodec& codec) -> FbxObject* {
        const FbxCharString name(codec.ReadStringField("Node", ""));
        return ObjectNamed(name.Text());
    });
    return true;
}

bool FbxReaderV6::ReadSelectionNode(FbxSelectionNode* node) {
    (void)codec_->ReadIntField("SelectionNode", 100);
    if (node == nullptr) return true;
    (void)ReadObjectPropertyBlock(node, *codec_, true);
    FbxReadSelectionNodeFields(*codec_, node);
    return true;
}

bool FbxReaderV6::ReadSelectionSet(FbxObject* set) {
    (void)codec_->ReadIntField("Collection", 100);
    (void)ReadObjectPropertyBlock(set, *codec_, true);
    (void)codec_->ReadIntField("NbSelectionNodes", 0);
    return true;
}

}  // namespace rezida
