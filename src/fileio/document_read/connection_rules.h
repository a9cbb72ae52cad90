// Rules every FBX reader applies before it links two objects read from a
// file, so that no file can make the scene's hierarchy a cycle or hand the
// root node of a scene to another object.
#pragma once

#include "object/classes/class_table.h"

namespace rezida {

class FbxObject;
class FbxPropertyRef;

// The object is of the slot's class or of a class derived from it.
bool FbxDerivesFromSlot(const FbxObject* object, FbxClassSlot slot);

// The root node of a scene is no object's source: a scene destroys its
// members with their sources, and its root node must outlive them.
bool FbxIsSceneRootNode(FbxObject* object);

// A node linked under one of its own descendants (or itself) would make the
// hierarchy a cycle: every walk up from a node would never end. `limit`
// bounds the walk up (more steps than there are nodes means a cycle).
bool FbxWouldBeOwnAncestor(FbxObject* child, FbxObject* parent, int limit);

// Links the source end (its property when usable, else the object) to the
// destination end (its property when usable, else the object's root
// property) unless that link exists already, under the two rules above
// (`nodeLimit` as for FbxWouldBeOwnAncestor). Nothing without both objects.
void FbxLinkConnectEnds(FbxObject* source, const FbxPropertyRef& sourceProperty,
                        FbxObject* destination, const FbxPropertyRef& destinationProperty,
                        int nodeLimit);

}  // namespace rezida
