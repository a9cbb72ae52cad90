// Fix-ups that the FBX 5 and FBX 6 readers run alike over a scene after
// reading its objects.
#pragma once

#include "foundation/char_string.h"
#include "foundation/ordered_map.h"
#include "foundation/pair_table.h"

namespace rezida {

class FbxNode;
class FbxObject;
class FbxScene;

// The models that hold a producer camera give their settings to the
// scene's producer camera of their name and are destroyed; a model holding
// a camera switcher makes it the scene's switcher, and of several only the
// last stays. Every node destroyed leaves the node table and, when given,
// every entry of the object map that held it.
void FbxMoveProducerCamerasFromNodes(FbxScene& scene, FbxNamedPairTable<FbxNode*>& nodes,
                                     FbxOrderedMap<FbxCharString, FbxObject*>* objects);

}  // namespace rezida
