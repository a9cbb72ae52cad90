// The animation half of a node's pivot conversion: a matrix converter filled
// from the node's two pivot sets re-expresses the translation, rotation and
// scaling curves of every stack so that the node moves the same way under
// the destination set, and the source set's rotation offset moves into the
// translation. The scene's node reaches it through its conversion hooks.
#pragma once

#include "scene/conversions/conversion_hooks.h"

namespace rezida {

class FbxCurveFilterMatrixConverter;
class FbxNode;

class FbxPivotAnimationTransfer {
public:
    // One node's animation in the stack (every stack of its scene for null,
    // the properties alone without any) re-expressed from the other set
    // into `destinationSet`.
    static void TransferAnimation(FbxNode& node, FbxObject* stack, int destinationSet,
                                  double frameRate, bool reduceKeys,
                                  FbxGeometryVisitedSet& visited);
    // Fills the converter with what differs between the sets (a set not in
    // use counts as defaults) and bakes the geometric transform into the
    // node's geometry. True when the converter has something to convert.
    static bool SetupSetConverter(FbxNode& node, FbxCurveFilterMatrixConverter& converter,
                                  int source, int destination, double frameRate, bool reduceKeys,
                                  FbxGeometryVisitedSet& visited);
};

}  // namespace rezida
