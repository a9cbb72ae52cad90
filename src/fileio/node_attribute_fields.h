// The fields FBX 6 and FBX 7 writers put in a node attribute's own block
// (before properties carried everything): one reader for both layouts.
#pragma once

namespace rezida {

class FbxFileCodec;
class FbxObject;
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

}  // namespace rezida
