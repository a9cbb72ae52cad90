// Helpers shared by the scans over ASCII text: the loader's lines and a
// block's loaded text are walked sixteen characters at a time where the
// processor offers it.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rezida {

// Readable room past the zero that ends each text the scans walk: they take
// sixteen characters at a time, and may read beyond that zero (what they
// find there is never used) but not beyond this room.
inline constexpr std::size_t kScanSlack = 16;

#if defined(__SSE2__)
// One bit for each of the sixteen characters of `chunk` that equals `c`.
inline unsigned Matches(__m128i chunk, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
}
inline unsigned FirstBit(unsigned bits) { return static_cast<unsigned>(__builtin_ctz(bits)); }
#endif

}  // namespace rezida
