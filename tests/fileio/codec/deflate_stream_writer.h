// Deflate streams written bit by bit, with any code lengths and any
// symbols, also those zlib refuses: the whole-array inflater's tests and the
// seeds of its fuzz target are made with them.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace rezida::testing {

using DeflateBytes = std::vector<unsigned char>;

class DeflateBitWriter {
public:
    explicit DeflateBitWriter(DeflateBytes header = {0x78, 0x9C}) : bytes_(std::move(header)) {}
    void Bits(std::uint32_t value, int count) {
        held_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += count;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<unsigned char>(held_));
            held_ >>= 8;
            count_ -= 8;
        }
    }
    // A Huffman codeword goes out from its first (highest) bit.
    void Codeword(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Bits(reversed, length);
    }
    void Align() {
        if (count_ > 0) Bits(0, 8 - count_);
    }
    // Aligns and appends the Adler-32 of `output`.
    DeflateBytes Finish(const DeflateBytes& output) {
        Align();
        const auto adler = static_cast<std::uint32_t>(
            adler32(adler32(0, nullptr, 0), output.data(), static_cast<uInt>(output.size())));
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<unsigned char>(adler >> shift));
        }
        return bytes_;
    }

private:
    DeflateBytes bytes_;
    std::uint64_t held_ = 0;
    int count_ = 0;
};

// The canonical codewords of code lengths (any lengths, also those zlib
// refuses).
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int length : lengths) ++count[length];
    count[0] = 0;
    std::uint32_t next[16] = {};
    std::uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + static_cast<std::uint32_t>(count[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

// The code lengths of the literal and length code of blocks of fixed codes.
inline std::vector<int> FixedLitLengths() {
    std::vector<int> lengths(288);
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}

inline constexpr int kDeflateLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};

// A stream and the size it decodes to (as a whole-buffer decoder that takes
// length symbols 286 and 287 and distance symbols 30 and 31 reads it).
struct MadeStream {
    DeflateBytes stream;
    std::size_t size;
};

// A stored block of `before` bytes first, when `before` is not 0, so that
// far distances reach data; then a block of fixed codes: a literal and a
// match of length symbol `symbol` (257, 285, 286 or 287: no extra bits)
// and distance symbol `distanceSymbol` (0 for one byte back; 29, 30 or 31
// with zero extra bits for 24577 back).
inline MadeStream FixedMatchStream(int symbol, int distanceSymbol, int before) {
    const std::vector<int> fixedLit = FixedLitLengths();
    const std::vector<std::uint32_t> fixedCodes = CanonicalCodes(fixedLit);
    DeflateBitWriter w;
    DeflateBytes output;
    if (before > 0) {
        w.Bits(0, 3);
        w.Align();
        w.Bits(static_cast<std::uint32_t>(before), 16);
        w.Bits(static_cast<std::uint32_t>(~before & 0xFFFF), 16);
        for (int i = 0; i < before; ++i) {
            w.Bits(static_cast<std::uint32_t>(i & 0xFF), 8);
            output.push_back(static_cast<unsigned char>(i));
        }
    }
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.Codeword(fixedCodes['A'], fixedLit['A']);
    output.push_back('A');
    w.Codeword(fixedCodes[symbol], fixedLit[symbol]);
    w.Codeword(static_cast<std::uint32_t>(distanceSymbol), 5);
    const std::size_t distance = distanceSymbol == 0 ? 1 : 24577;
    w.Bits(0, distanceSymbol == 0 ? 0 : 13);
    const int length = symbol >= 285 ? 258 : kDeflateLengthBase[symbol - 257];
    // Bytes from before the first read as zeros.
    for (int i = 0; i < length; ++i) {
        const std::size_t at = output.size();
        output.push_back(distance <= at ? output[at - distance] : 0);
    }
    w.Codeword(fixedCodes[256], fixedLit[256]);
    return {w.Finish(output), output.size()};
}

// A dynamic block declaring `litCount` length and `distCount` distance
// codes (also more than the format has) of a sound code over a literal, a
// match and the end; the match's distance is written as the unused twin of
// the lone distance codeword when `distanceTwin` is set.
inline MadeStream DynamicMatchStream(int litCount, int distCount, bool distanceTwin) {
    DeflateBitWriter w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(static_cast<std::uint32_t>(litCount - 257), 5);
    w.Bits(static_cast<std::uint32_t>(distCount - 1), 5);
    // Code lengths of 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1.
    w.Bits(18 - 4, 4);
    // Lengths 0, 1 and 2 and runs of zeros (18): 18 -> 1 bit,
    // 0 -> 2 bits, 1 and 2 -> 3 bits; the rest none.
    const int kLens[18] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3};
    for (int k = 0; k < 18; ++k) w.Bits(static_cast<std::uint32_t>(kLens[k]), 3);
    // Canonical: 18 = 0; 0 = 10; 1 = 110; 2 = 111.
    const auto zeros = [&](int n) {
        while (n >= 11) {
            const int run = std::min(n, 138);
            w.Codeword(0, 1);
            w.Bits(static_cast<std::uint32_t>(run - 11), 7);
            n -= run;
        }
        while (n-- > 0) w.Codeword(2, 2);
    };
    // Literal 'A' (65) and end (256) of 2 bits, length symbol 257 of 1:
    // 257 = 0, 65 = 10, 256 = 11.
    zeros(65);
    w.Codeword(7, 3);  // 65: 2
    zeros(256 - 66);
    w.Codeword(7, 3);  // 256: 2
    w.Codeword(6, 3);  // 257: 1
    zeros(litCount - 258);
    // One distance code of one bit: symbol 0.
    w.Codeword(6, 3);
    zeros(distCount - 1);
    const DeflateBytes output = {'A', 'A', 'A', 'A'};
    w.Codeword(2, 2);                 // 'A'
    w.Codeword(0, 1);                 // length 3
    w.Bits(distanceTwin ? 1 : 0, 1);  // distance 1, or its unused twin
    w.Codeword(3, 2);                 // end
    return {w.Finish(output), output.size()};
}

}  // namespace rezida::testing
