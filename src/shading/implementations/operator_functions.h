// The eighteen built-in functions binding operators can name in their
// "FunctionName", each made by a maker the object system registers by name:
//
//   "AssignOp", "ConditionalOperator", "SwitchOperator" pass an operand
//   through; "TRSToMatrix" builds a transform; "AddOp", "SubstractOp",
//   "MultiplyOp", "MultiplyDistOp", "OneOverXOp", "PowerOp",
//   "DegreeToRadian" compute a float; "VectorDegreeToVectorRadian" and
//   "SphericalToCartesian" a vector; "IsSceneYUp" asks the object's scene;
//   "SymbolIDOp" numbers a UV set name; "SpotDistributionChooser" maps a
//   light's distribution; "NodePosition" and "NodeDirection" read the node
//   an operand property is connected to.
//
// A function that computes a new value hands it out only when every operand
// it needs was evaluated; operand values are freed as soon as they are read.
#pragma once

#include <span>

#include "object/classes/binding_function_registry.h"

namespace rezida {

// The makers in registration order; static objects kept until the process
// ends.
std::span<const FbxOperatorFunctionMaker* const> FbxBuiltInOperatorMakers();

}  // namespace rezida
