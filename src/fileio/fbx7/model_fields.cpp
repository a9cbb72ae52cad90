// Fields of the older layouts that FBX 7 files still carry beside
// "Properties70": a model's display fields and target rotations, and the
// property records of a pose node, read by position.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/node_attribute_fields.h"
#include "fileio/fields/property_values.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"

namespace rezida {

void FbxReaderV7State::ReadModelShading(FbxNode* node) {
    (void)codec_->ReadStringField("Hidden", "");
    FbxReadShadingLetter(*codec_, node);
}

void FbxReaderV7State::ReadModelCulling(FbxNode* node) { FbxReadCullingText(*codec_, node); }

void FbxReaderV7State::ReadModelTargetRotations(FbxNode* node) {
    FbxReadTargetRotations(*codec_, node);
}

void FbxReaderV7State::ReadPoseNodeProperty(const FbxPropertyRef& property, int instance) {
    if (!property.IsUsable() || !codec_->BeginFieldInstance("P", instance)) return;
    (void)codec_->ReadNextString();  // name
    (void)codec_->ReadNextString();  // type
    (void)codec_->ReadNextString();  // secondary type
    FbxApplyFlagLetters(property, FbxDecodeFlagLetters(codec_->ReadNextString()));
    if (property.ValueKind() == FbxValueKind::kVector) {
        double values[3];
        codec_->ReadNextDouble3(values);
        (void)property.SetVec3(FbxVec3(values[0], values[1], values[2]));
    }
    codec_->EndField();
}

}  // namespace rezida
