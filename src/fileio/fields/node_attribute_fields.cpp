/*
 * Reads null, skeleton, camera, marker, light and camera switcher attributes, and a few node
 * settings, from the codec's current block, storing most of them as properties found by name. The
 * codec's position is the shared state: a field that was begun must be ended, and an entered block
 * must be ended before its field. A missing field is handled in one of two ways. Reads that report
 * success leave the object's value alone, while reads that take a fallback write that fallback
 * over it. Attributes of the wrong class are left untouched where a reader needs a particular one.
 */
#include "fileio/fields/node_attribute_fields.h"

#include <cstring>

#include "fileio/codec/file_codec.h"
#include "foundation/math/vector.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/rgba.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {

namespace {

using K = FbxValueKind;

// The value of a one-value field, when the block has the field.
bool ReadDouble(FbxFileCodec& codec, const char* name, double* value) {
    // On false `*value` is left as it was, so a caller can preload it with the result wanted for a
    // missing field; ReadChannelColor depends on this.
    if (!codec.BeginField(name)) return false;
    *value = codec.ReadNextDouble();
    codec.EndField();
    return true;
}

// The value goes by address, so the C++ type must fit the kind named beside it: a double for
// kNumber here, an int for kInteger in SetInteger. The result is dropped, so a failed write goes
// unreported.
void SetNumber(const FbxObject& object, const char* name, double value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kNumber, true);
}

void SetVector(const FbxObject& object, const char* name, const FbxVec3& value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kVector, true);
}

void SetBool(const FbxObject& object, const char* name, bool value) {
    (void)object.PropertyByName(name).SetBool(value);
}

void SetInteger(const FbxObject& object, const char* name, int value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kInteger, true);
}

FbxVec4 ReadVectorField(FbxFileCodec& codec, const char* name) {
    // The fallback for a missing field, which makes the result a zero vector; w is 0 in either
    // case.
    static constexpr double kZero[3] = {0.0, 0.0, 0.0};
    double values[3];
    codec.ReadDouble3Field(name, values, kZero);
    return FbxVec4(values[0], values[1], values[2], 0.0);
}

// Enters the attribute's "Properties" block; false (nothing entered) when
// there is none.
bool EnterPropertiesBlock(FbxFileCodec& codec) {
    if (!codec.BeginField("Properties")) return false;
    if (codec.EnterBlock()) return true;
    // The field was begun but holds no block, so it is ended here; callers call LeaveBlock only
    // after true.
    codec.EndField();
    return false;
}

void LeaveBlock(FbxFileCodec& codec) {
    codec.EndBlock();
    codec.EndField();
}

// The older layout: a "Color" channel with one "X"/"Y"/"Z" sub-channel per
// component, each holding its "Default".
void ReadChannelColor(FbxFileCodec& codec, double color[3]) {
    // Walks the "Channel" fields in turn until one is named "Color". Components without a
    // "Default" keep what the caller put in `color`.
    while (codec.BeginField("Channel")) {
        const bool isColor =
            std::strcmp(FbxObject::DropTypePrefixText(codec.ReadNextString()), "Color") == 0;
        if (isColor && codec.EnterBlock()) {
            while (codec.BeginField("Channel")) {
                const char* axis = FbxObject::DropTypePrefixText(codec.ReadNextString());
                // Only a single letter X, Y or Z counts: "Y" gives 'Y' - 'X' = 1, while "XY" or an
                // empty name gives -1 and is skipped.
                const int index =
                    axis[0] >= 'X' && axis[0] <= 'Z' && axis[1] == '\0' ? axis[0] - 'X' : -1;
                if (index >= 0 && codec.EnterBlock()) {
                    (void)ReadDouble(codec, "Default", &color[index]);
                    codec.EndBlock();
                }
                // Ended whether or not the block was entered, since BeginField succeeded; the same
                // holds for the outer channel.
                codec.EndField();
            }
            codec.EndBlock();
        }
        codec.EndField();
        // Only the first "Color" channel is used, even when it has no block to enter.
        if (isColor) break;
    }
    // The search has moved past channels, so the position is reset for whatever is read next from
    // this block.
    codec.RewindFields();
}

}  // namespace

// Leaves `*value` unchanged on false. Callers that reuse one vector for several fields must
// therefore check the result, or they would store the previous field's value.
bool FbxReadVec3Field(FbxFileCodec& codec, const char* name, FbxVec3* value) {
    if (!codec.BeginField(name)) return false;
    double values[3];
    codec.ReadNextDouble3(values);
    *value = FbxVec3(values[0], values[1], values[2]);
    codec.EndField();
    return true;
}

void FbxReadNullFields(FbxFileCodec& codec, FbxObject* attribute) {
    if (!EnterPropertiesBlock(codec)) return;
    double size = 0.0;
    if (ReadDouble(codec, "Size", &size)) SetNumber(*attribute, "Size", size);
    LeaveBlock(codec);
}

// `skeletonType` decides which fields are read: limbs add "LimbLength", effectors take nothing,
// and roots take a size but no colour. Without a "Properties" block only a limb node still gets a
// size, from the attribute's own block, scaled so that 0.5 becomes 50.
void FbxReadSkeletonFields(FbxFileCodec& codec, FbxObject* attribute, int skeletonType) {
    auto* skeleton = dynamic_cast<FbxSkeleton*>(attribute);
    if (skeleton == nullptr) return;
    double value = 0.0;
    if (skeletonType == FbxSkeleton::kLimb && ReadDouble(codec, "LimbLength", &value)) {
        SetNumber(*skeleton, "LimbLength", value);
    }
    if (skeletonType == FbxSkeleton::kEffector) return;
    if (EnterPropertiesBlock(codec)) {
        if (ReadDouble(codec, "Size", &value)) SetNumber(*skeleton, "Size", value);
        FbxVec3 color;
        if (skeletonType != FbxSkeleton::kRoot && FbxReadVec3Field(codec, "Color", &color)) {
            (void)skeleton->SetLimbNodeColor(color);
        }
        LeaveBlock(codec);
    } else if (skeletonType == FbxSkeleton::kLimbNode && ReadDouble(codec, "Size", &value)) {
        // The oldest limb nodes give their size in hundredths.
        SetNumber(*skeleton, "Size", value * 100.0);
    }
}

void FbxReadCameraFields(FbxFileCodec& codec, FbxObject* attribute) {
    (void)codec.ReadIntField("Version", 0);
    FbxVec3 vector;
    if (FbxReadVec3Field(codec, "Position", &vector)) SetVector(*attribute, "Position", vector);
    if (FbxReadVec3Field(codec, "Up", &vector)) SetVector(*attribute, "UpVector", vector);
    if (FbxReadVec3Field(codec, "LookAt", &vector))
        SetVector(*attribute, "InterestPosition", vector);
    // From here on missing fields overwrite the property: moving info is turned on, audio display
    // off. The three vectors above keep their values instead.
    SetBool(*attribute, "ShowInfoOnMoving", codec.ReadIntField("ShowInfoOnMoving", 1) != 0);
    SetBool(*attribute, "ShowAudio", codec.ReadIntField("ShowAudio", 0) != 0);
    // Green is written when the field is missing, because the failed read leaves this start value
    // in place.
    FbxVec3 audioColor(0.0, 1.0, 0.0);
    (void)FbxReadVec3Field(codec, "AudioColor", &audioColor);
    SetVector(*attribute, "AudioColor", audioColor);
    SetNumber(*attribute, "OrthoZoom", codec.ReadDoubleField("CameraOrthoZoom", 1.0));
}

void FbxReadMarkerDisplayFields(FbxFileCodec& codec, FbxObject* attribute) {
    auto* marker = dynamic_cast<FbxMarker*>(attribute);
    if (marker == nullptr) return;
    // The marker's present colour is the starting point, so components absent from the file
    // survive the write at the end.
    const FbxRgba start = marker->Color();
    double color[3] = {start.Red(), start.Green(), start.Blue()};
    if (EnterPropertiesBlock(codec)) {
        // The current value serves as the fallback, so a missing field writes back what the
        // property already holds; "Size" and "ShowLabel" work the same way.
        const FbxPropertyRef look = marker->PropertyByName("Look");
        (void)look.SetInteger(codec.ReadIntField("Look", look.GetInteger()));
        const FbxPropertyRef size = marker->PropertyByName("Size");
        SetNumber(*marker, "Size", codec.ReadDoubleField("Size", size.GetDouble()));
        FbxVec3 vector;
        if (FbxReadVec3Field(codec, "Color", &vector)) {
            for (int i = 0; i < 3; ++i) color[i] = vector[i];
        }
        if (FbxReadVec3Field(codec, "IKPivot", &vector)) SetVector(*marker, "IKPivot", vector);
        const FbxPropertyRef label = marker->PropertyByName("ShowLabel");
        (void)label.SetBool(codec.ReadIntField("ShowLabel", label.GetBool() ? 1 : 0) != 0);
        LeaveBlock(codec);
    } else {
        // Without a "Properties" block only the colour is read, from the older channel layout.
        ReadChannelColor(codec, color);
    }
    SetVector(*marker, "Color", FbxVec3(color[0], color[1], color[2]));
}

void FbxReadShadingLetter(FbxFileCodec& codec, FbxNode* node) {
    // Mode 0 stands for a missing field or an unlisted letter, and it is set on the node in those
    // cases too.
    int shading = 0;
    if (codec.BeginField("Shading")) {
        switch (codec.ReadNextByte()) {
            case 'W': shading = 1; break;
            case 'F': shading = 2; break;
            case 'Y': shading = 3; break;
            case 'T': shading = 4; break;
            case 'U': shading = 5; break;
            default: break;
        }
        codec.EndField();
    }
    node->SetShadingMode(shading);
}

void FbxReadCullingText(FbxFileCodec& codec, FbxNode* node) {
    const FbxCharString culling(codec.ReadStringField("Culling", ""));
    // A missing field or any other text turns culling off, replacing the node's earlier setting.
    int cullingMode = FbxNode::kCullingOff;
    if (culling.EqualsText("CullingOnCCW")) cullingMode = FbxNode::kCullingOnCCW;
    if (culling.EqualsText("CullingOnCW")) cullingMode = FbxNode::kCullingOnCW;
    node->SetCulling(cullingMode);
}

void FbxReadTargetRotations(FbxFileCodec& codec, FbxNode* node) {
    node->SetPostTargetRotation(ReadVectorField(codec, "PostTargetRotation"));
    node->SetUpTargetRotation(ReadVectorField(codec, "UpTargetRotation"));
}

void FbxReadMarkerFields(FbxFileCodec& codec, FbxObjectManager* manager, FbxObject* attribute) {
    auto* marker = dynamic_cast<FbxMarker*>(attribute);
    if (marker == nullptr) return;
    FbxReadMarkerDisplayFields(codec, marker);
    // Display fields apply to all markers, the reach values below to IK effectors alone.
    if (marker->MarkerType() != FbxMarker::kEffectorIK) return;
    marker->SetDefaultIKReachTranslation(codec.ReadDoubleField("IKReachTranslation", 0.0));
    marker->SetDefaultIKReachRotation(codec.ReadDoubleField("IKReachRotation", 0.0));
    // The default reach values are already stored by now; the manager is needed only to look up
    // the types of the properties made below.
    if (manager == nullptr) return;
    for (const char* name : {"IK Reach Translation", "IK Reach Rotation"}) {
        // A property that exists already is kept as it is, flags included; only a newly made one
        // is marked animatable.
        if (marker->PropertyByName(name).IsUsable()) continue;
        const FbxPropertyRef made =
            marker->AddProperty(manager->ValueTypeByName(name), name, "", true);
        if (made.IsUsable()) (void)made.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
    }
}

void FbxReadLightFields(FbxFileCodec& codec, FbxObject* light) {
    // A missing version reads as 0, so like version 201 it leaves these four properties alone.
    // From 202 on, a missing colour is still kept, but a missing intensity, cone angle or fog is
    // written as 0.
    if (codec.ReadIntField("LightTypeVersion", 0) >= 202) {
        FbxVec3 color;
        if (FbxReadVec3Field(codec, "Color", &color)) SetVector(*light, "Color", color);
        SetNumber(*light, "Intensity", codec.ReadDoubleField("Intensity", 0.0));
        SetNumber(*light, "OuterAngle", codec.ReadDoubleField("ConeAngle", 0.0));
        SetNumber(*light, "Fog", codec.ReadDoubleField("Fog", 0.0));
    }
    // Read for any version, with type 0 and casting on as the fallbacks.
    SetInteger(*light, "LightType", codec.ReadIntField("LightType", 0));
    SetBool(*light, "CastLightOnObject", codec.ReadIntField("CastLight", 1) != 0);
}

void FbxReadCameraSwitcherFields(FbxFileCodec& codec, FbxObject* attribute) {
    auto* switcher = dynamic_cast<FbxCameraSwitcher*>(attribute);
    if (switcher == nullptr) return;
    (void)switcher->StoreDefaultCameraIndex(codec.ReadIntField("CameraId", 0));
    // Cleared before the field is looked for, so names from the file replace the old ones and a
    // missing field leaves none.
    switcher->ClearCameraNames();
    if (!codec.BeginField("CameraIndexName")) return;
    // The count is taken once, before the first name is read, and each pass consumes one value.
    for (int left = codec.RemainingValueCount(); left > 0; --left) {
        (void)switcher->AddCameraName(FbxObject::DropTypePrefixText(codec.ReadNextString()));
    }
    codec.EndField();
}

}  // namespace rezida
