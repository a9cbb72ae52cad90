// The rigging records of an FBX 7 file: bind and rest poses with a matrix
// per node.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/matrix44.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {

namespace {

// Row by row; a short array leaves the rest at 0, an absent field the
// identity.
FbxMatrix44 ReadPoseMatrix(FbxFileCodec& codec) {
    FbxMatrix44 matrix;
    if (!codec.BeginField("Matrix")) return matrix;
    int count = 0;
    const double* values = codec.ReadNextDoubleArray(&count);
    for (int i = 0; i < 16; ++i) {
        matrix.SetElement(i / 4, i % 4, values != nullptr && i < count ? values[i] : 0.0);
    }
    codec.EndField();
    return matrix;
}

}  // namespace

bool FbxReaderV7State::ReadPose(FbxScene* /*scene*/, FbxPose* pose, bool bindPose) {
    (void)ReadPropertiesWithProgress(pose);
    const int count = codec_->ReadIntField("NbPoseNodes", 0);
    for (int i = 0; i < count; ++i) {
        // No further "PoseNode" means none of the rest can be read either.
        if (!codec_->BeginField("PoseNode")) break;
        if (codec_->EnterBlock()) {
            const std::int64_t id = codec_->ReadInt64Field("Node", 0);
            const FbxMatrix44 matrix = ReadPoseMatrix(*codec_);
            // Only rest poses hold local matrices.
            const bool local = !bindPose && codec_->ReadIntField("Local", 0) != 0;
            FbxObject* object = id != -1 ? ObjectById(id) : nullptr;
            if (auto* node = dynamic_cast<FbxNode*>(object)) {
                (void)pose->AddNode(node, matrix, local, true);
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    return true;
}

}  // namespace rezida
