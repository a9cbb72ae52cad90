// Copying a whole array into another of the same element type.
#pragma once

#include <cstring>

#include "foundation/containers/dyn_array.h"

namespace rezida {

// Resizes the target exactly to the source's count, then copies the elements
// byte for byte. A target that cannot be resized keeps its old content and
// the result is false.
template <typename T>
bool FbxCopyExact(FbxDynArray<T>& target, const FbxDynArray<T>& source) {
    if (!target.Resize(source.Count())) return false;
    if (!target.IsEmpty()) {
        std::memcpy(static_cast<void*>(target.Data()), static_cast<const void*>(source.Data()),
                    static_cast<std::size_t>(target.Count()) * sizeof(T));
    }
    return true;
}

}  // namespace rezida
