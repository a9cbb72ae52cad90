// The scene information every FBX version writes: a "SceneInfo" field of
// type "UserData" with a thumbnail and a "MetaData" block, and the
// "Thumbnail" block takes use too. One reader for every version; each
// reader passes its own way of reading an object's property block.
#pragma once

#include <functional>

namespace rezida {

class FbxDocumentInfo;
class FbxFileCodec;
class FbxObject;
class FbxObjectManager;
class FbxThumbnail;

// Reads the property block of the object in the current block; may be
// empty (FBX 5 objects have none there).
using FbxPropertyBlockReader = std::function<void(FbxObject*)>;

// The "Thumbnail" field of the current block: kept only with raw pixels
// (encoding 0) of a known size; null otherwise.
FbxThumbnail* FbxReadThumbnailField(FbxFileCodec& codec, FbxObjectManager* manager,
                                    const FbxPropertyBlockReader& readProperties);
// The body of a "SceneInfo" field of the given type, its block entered:
// null unless the type is "UserData" (any case).
FbxDocumentInfo* FbxReadSceneInfoBody(FbxFileCodec& codec, FbxObjectManager* manager,
                                      const char* type,
                                      const FbxPropertyBlockReader& readProperties);
// The "SceneInfo" field of the current block with its "Type"; null when
// there is none or it is not "UserData".
FbxDocumentInfo* FbxReadSceneInfoField(FbxFileCodec& codec, FbxObjectManager* manager,
                                       const FbxPropertyBlockReader& readProperties);

}  // namespace rezida
