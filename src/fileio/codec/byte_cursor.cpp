/*
 * Reverses each element by swapping bytes from both ends inward, so 01 02 03 04 becomes 04 03 02
 * 01; single-byte elements stay unchanged.
 */
#include "fileio/codec/byte_cursor.h"

#include <utility>

namespace rezida {

void FbxSwapElements(void* elements, std::uint64_t count, int width) {
    auto* bytes = static_cast<unsigned char*>(elements);
    if (width <= 1 || bytes == nullptr) return;
    for (std::uint64_t i = 0; i < count; ++i, bytes += width) {
        for (int lo = 0, hi = width - 1; lo < hi; ++lo, --hi) std::swap(bytes[lo], bytes[hi]);
    }
}

}  // namespace rezida
