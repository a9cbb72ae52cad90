/*
 * Destroys owned texts here, where FbxCharString's header is included; dyn_array.h only
 * forward-declares it.
 */
#include "foundation/containers/dyn_array.h"

#include "foundation/strings/char_string.h"

namespace rezida {

void DestroyCharString(FbxCharString* text) noexcept { FbxDelete(text); }

}  // namespace rezida
