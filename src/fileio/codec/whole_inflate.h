// Inflating one whole zlib stream whose decoded size is known, in one pass
// into a buffer of that size, taking exactly the streams zlib's own inflate
// takes. The codec once inflated arrays through a whole-buffer decoder that
// also took streams zlib refuses (length symbols 286 and 287 or distance
// symbols 30 and 31 in blocks of fixed codes, dynamic headers declaring more
// length or distance codes than the format has, code sets zlib does not
// build, the unused codeword of a one-codeword code); files whose arrays
// hold such streams read as damaged, as they do through zlib. Decoding is
// table driven (a second table for long codewords), a few literals per load
// of the bit buffer, matches copied by the word and the checksum summed
// block by block. Against zlib's inflate on the same stream (the codec
// benchmark), arrays of coordinates take about half to three quarters of
// its time; arrays of indices, whose streams are mostly short matches,
// take about a fifth more than it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezida {

// Inflates the `length` bytes at `data` into the `size` bytes at `out`.
// True only when they hold one zlib stream (RFC 1950) that zlib's inflate,
// with its 15-bit window, takes to its end: a sound header, blocks of valid
// types whose codes zlib builds, symbols those codes give a meaning, matches
// reaching no further back than the first byte, exactly `size` bytes
// decoded, the checksum of those bytes, and the stream ending exactly at the
// end of the data. `out` may be left partly written on failure.
bool FbxInflateWholeStream(unsigned char* out, std::uint64_t size, const unsigned char* data,
                           std::size_t length);

}  // namespace rezida
