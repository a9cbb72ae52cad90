// Fields of poses and selection nodes that every FBX layout writes alike;
// only the way an entry names its node differs (an id in FBX 7 files, the
// full name in older ones).
#pragma once

#include "fileio/file_codec.h"
#include "foundation/matrix44.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {

class FbxSelectionNode;

// The "Matrix" field of the current block, row by row; a short array leaves
// the rest at 0, an absent field gives the identity.
FbxMatrix44 FbxReadPoseMatrix(FbxFileCodec& codec);

// "NbPoseNodes" and that many "PoseNode" entries of the current block into
// the pose. `findNode` reads the entry's "Node" field and answers the object
// it names (or null). Only rest poses hold local matrices; an entry naming
// no node adds nothing, and a node already in the pose keeps its first
// entry.
template <typename FindNode>
void FbxReadPoseNodes(FbxFileCodec& codec, FbxPose* pose, bool bindPose, FindNode&& findNode) {
    const int count = codec.ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        // No further "PoseNode" means none of the rest can be read either,
        // so a huge count costs nothing.
        if (!codec.BeginField("PoseNode")) break;
        if (codec.EnterBlock()) {
            FbxObject* object = findNode(codec);
            const FbxMatrix44 matrix = FbxReadPoseMatrix(codec);
            const bool local = !bindPose && codec.ReadIntField("Local", 0) != 0;
            if (auto* node = dynamic_cast<FbxNode*>(object); node != nullptr && pose != nullptr) {
                (void)pose->AddNode(node, matrix, local, true);
            }
            codec.EndBlock();
        }
        codec.EndField();
    }
}

// The fields after a selection node's properties: "Node" (the node comes
// as a connection), "IsTheNodeInSet" and the three index arrays, appended
// in file order after what the node holds.
void FbxReadSelectionNodeFields(FbxFileCodec& codec, FbxSelectionNode* node);

}  // namespace rezida
