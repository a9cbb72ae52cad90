// Fields of the older layouts that FBX 7 files still carry beside
// "Properties70": a model's display fields and target rotations, and the
// property records of a pose node, read by position.
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/vector.h"
#include "object/property_ref.h"
#include "object/value_kind.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

FbxVec4 ReadVectorField(FbxFileCodec& codec, const char* name) {
    static constexpr double kZero[3] = {0.0, 0.0, 0.0};
    double values[3];
    codec.ReadDouble3Field(name, values, kZero);
    return FbxVec4(values[0], values[1], values[2], 0.0);
}

}  // namespace

void FbxReaderV7State::ReadModelShading(FbxNode* node) {
    (void)codec_->ReadStringField("Hidden", "");
    int mode = 0;
    if (codec_->BeginField("Shading")) {
        switch (codec_->ReadNextByte()) {
            case 'W': mode = 1; break;
            case 'F': mode = 2; break;
            case 'Y': mode = 3; break;
            case 'T': mode = 4; break;
            case 'U': mode = 5; break;
            default: break;
        }
        codec_->EndField();
    }
    node->SetShadingMode(mode);
}

void FbxReaderV7State::ReadModelCulling(FbxNode* node) {
    const FbxCharString culling(codec_->ReadStringField("Culling", ""));
    int mode = FbxNode::kCullingOff;
    if (culling.EqualsText("CullingOnCCW")) {
        mode = FbxNode::kCullingOnCCW;
    } else if (culling.EqualsText("CullingOnCW")) {
        mode = FbxNode::kCullingOnCW;
    }
    node->SetCulling(mode);
}

void FbxReaderV7State::ReadModelTargetRotations(FbxNode* node) {
    node->SetPostTargetRotation(ReadVectorField(*codec_, "PostTargetRotation"));
    node->SetUpTargetRotation(ReadVectorField(*codec_, "UpTargetRotation"));
}

void FbxReaderV7State::ReadPoseNodeProperty(const FbxPropertyRef& property, int instance) {
    if (!property.IsUsable() || !codec_->BeginFieldInstance("P", instance)) return;
    (void)codec_->ReadNextString();  // name
    (void)codec_->ReadNextString();  // type
    (void)codec_->ReadNextString();  // secondary type
    const FbxCharString letters(codec_->ReadNextString());
    static const struct {
        char letter;
        std::uint32_t flag;
    } kLetters[] = {{'A', FbxPropertyFlags::kAnimatable},
                    {'+', FbxPropertyFlags::kAnimated},
                    {'U', FbxPropertyFlags::kUserDefined},
                    {'H', FbxPropertyFlags::kHidden}};
    for (const auto& entry : kLetters) {
        const bool present = letters.FindChar(entry.letter) >= 0;
        if (property.TestFlag(entry.flag) != present) (void)property.ChangeFlag(entry.flag, present);
    }
    if (property.ValueKind() == FbxValueKind::kVector) {
        double values[3];
        codec_->ReadNextDouble3(values);
        (void)property.SetVec3(FbxVec3(values[0], values[1], values[2]));
    }
    codec_->EndField();
}

}  // namespace rezida
