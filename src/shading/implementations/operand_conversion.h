// How the built-in functions of binding operators read their operands: an
// operand arrives as a value kind and a value of that kind, and each function
// takes it as a truth value, an integer, a float, a vector or a text. A kind
// a conversion does not take counts as zero (false, 0, 0.0, the zero vector);
// the text conversion alone can refuse.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"

namespace rezida {

// Integers and enums not 0, floats not 0.0 (a NaN is true), a Bool as it
// is, a text only when it is exactly "true". Null values count as zero.
bool FbxOperandToBool(std::int32_t kind, const void* value);
// Integers and floats saturate to the int range (a NaN gives 0), floats
// truncated toward zero; a text is read as a signed decimal number after
// leading blanks (0 without digits).
int FbxOperandToInt(std::int32_t kind, const void* value);
// Integers up to 32 bits, halves, Bool (0 or 1), floats narrowed, and a
// Distance in inches; 64-bit integers are not taken.
float FbxOperandToFloat(std::int32_t kind, const void* value);
// A scalar in all three components, the first three of a Vector or Vector4.
FbxVec3 FbxOperandToVector(std::int32_t kind, const void* value);
// The value's text form (a text as it is, "true" or "false", "<blob>",
// numbers in decimal, floats and vector components as "%f" joined by ",").
// False for a reference or an undefined kind, and when memory runs out.
bool FbxOperandToText(std::int32_t kind, const void* value, FbxCharString& text);

}  // namespace rezida
