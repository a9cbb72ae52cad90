// Numbers of ASCII files: one value text of any kind, and a whole list of
// them as an array's block holds it.
#pragma once

#include <cstdint>

namespace rezida {

// Signed decimal clamped to the signed range of `bits` (32 or 64), after
// leading blanks; what follows the digits is ignored.
std::int64_t SignedDecimal(const char* text, int bits);
// Unsigned decimal clamped to the unsigned range of `bits`; a leading minus
// negates modulo 2^bits.
std::uint64_t UnsignedDecimal(const char* text, int bits);
// The nearest double to a decimal real, after leading blanks; 0 for a text
// that does not start like a number. Out of the double's range: infinity,
// zero or the nearest subnormal.
double DecimalReal(const char* text);
// Magnitudes a file's reals flush to zero.
float FlushFloat(float value);
double FlushDouble(double value);

// The element types a list of numbers reads into, in the order of the
// codec's array kinds.
enum class FbxNumberKind : unsigned char {
    kBool, kSByte, kUByte, kShort, kUShort, kInt, kUInt, kInt64, kUInt64, kFloat, kDouble
};

enum class FbxNumberList : unsigned char {
    kRead,        // exactly the numbers asked for
    kMiscounted,  // numbers and separators only, but more or fewer of them
    kOtherShape,  // some other character: for the tokenizer to read
};

// Reads a list of numbers separated by commas and blanks (the text after an
// array block's name), `length` characters followed by a zero byte, into
// `count` elements of `kind` at `out`; each number converts as a value text
// of its kind does. The text may be changed while it is read, and is left as
// it was. Elements past a failure are left unwritten.
FbxNumberList ReadNumberList(char* text, std::uint64_t length, FbxNumberKind kind, void* out,
                             int count);
// Converts one value text into element `index` of `out`, as a list's number
// of that text converts.
void StoreNumberText(FbxNumberKind kind, const char* text, void* out, int index);

}  // namespace rezida
