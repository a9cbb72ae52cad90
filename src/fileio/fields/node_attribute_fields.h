// The fields FBX 6 and FBX 7 writers put in a node attribute's own block
// (before properties carried everything): one reader for both layouts.
#pragma once

namespace rezida {

class FbxFileCodec;
class FbxNode;
class FbxObject;
class FbxObjectManager;
class FbxVec3;

// The three doubles of a field, when the block has the field.
bool FbxReadVec3Field(FbxFileCodec& codec, const char* name, FbxVec3* value);

// "Size" inside the "Properties" sub-block.
void FbxReadNullFields(FbxFileCodec& codec, FbxObject* attribute);
// "LimbLength" of a limb, then "Size" and the limb colour; effectors have none.
void FbxReadSkeletonFields(FbxFileCodec& codec, FbxObject* attribute, int skeletonType);
// Position, up vector, interest, display flags, audio colour and zoom.
void FbxReadCameraFields(FbxFileCodec& codec, FbxObject* attribute);
// Look, size, colour, IK pivot and label of a marker; older files keep the
// colour in a "Color" channel instead of the "Properties" sub-block.
void FbxReadMarkerDisplayFields(FbxFileCodec& codec, FbxObject* attribute);

// The fields older files share for a model and its attribute.

// The model's "Shading" letter as a shading mode ('W' 1, 'F' 2, 'Y' 3,
// 'T' 4, 'U' 5, anything else and no field 0).
void FbxReadShadingLetter(FbxFileCodec& codec, FbxNode* node);
// The "Culling" text: "CullingOnCCW", "CullingOnCW", anything else off.
void FbxReadCullingText(FbxFileCodec& codec, FbxNode* node);
// "PostTargetRotation" and "UpTargetRotation", zero when absent.
void FbxReadTargetRotations(FbxFileCodec& codec, FbxNode* node);
// The display fields, then, for an IK effector, its reach defaults and the
// animatable reach properties (added once).
void FbxReadMarkerFields(FbxFileCodec& codec, FbxObjectManager* manager, FbxObject* attribute);
// Colour, intensity, cone and fog from version 202 on; type and shadows.
void FbxReadLightFields(FbxFileCodec& codec, FbxObject* light);
// The default camera index and the names of one "CameraIndexName" field.
void FbxReadCameraSwitcherFields(FbxFileCodec& codec, FbxObject* attribute);

}  // namespace rezida
