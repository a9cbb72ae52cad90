// The one conversion every typed property read and write goes through: a
// value of one kind written, converted, into a value of another kind. Which
// pairs of kinds convert is fixed data (Accepts); a refused pair writes
// nothing. Reading a property as another kind, writing a value of another
// kind into it and copying a value between two properties all reduce to one
// call.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "object/values/value_kind.h"

namespace rezida {

class FbxValueConvert {
public:
    // Writes the source value (of sourceKind) into the destination, which
    // already holds a constructed value of destinationKind (strings, blobs
    // and matrices are assigned, not constructed). False, with the
    // destination unchanged, when the pair is refused, either pointer is
    // null, a parse the pair relies on fails, or a string or blob the
    // destination needs cannot be allocated.
    //
    // Floating values that lie outside the range an integer destination is
    // truncated through saturate to the destination kind's range, and NaN
    // gives 0; within that range the truncated value's low bits are kept.
    [[nodiscard]] static bool Convert(void* destination, std::int32_t destinationKind,
                                      const void* source, std::int32_t sourceKind);

    // The accept/refuse matrix: true when a value of sourceKind converts into
    // destinationKind.
    static bool Accepts(std::int32_t destinationKind, std::int32_t sourceKind);

    // The text form of a value of any kind (Convert into "KString").
    [[nodiscard]] static bool TextFrom(const void* source, std::int32_t sourceKind,
                                       FbxCharString& text) {
        return Convert(&text, FbxValueKind::kKString, source, sourceKind);
    }
};

}  // namespace rezida
