/*
 * Deletes a string through FbxDelete, keeping that call out of line.
 */
#include "foundation/dyn_array.h"

#include "foundation/char_string.h"

namespace rezida {

void DestroyCharString(FbxCharString* text) noexcept { FbxDelete(text); }

}  // namespace rezida
