#include "fileio/codec/whole_inflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rezida {
namespace {

using Bytes = std::vector<unsigned char>;

// zlib's verdict as the codec once had it: the whole stream offered at once,
// inflated through a 64 KiB output buffer into a destination of `size`
// bytes; sound only when the stream ends exactly at the end of the data
// and fills the destination exactly.
bool ZlibInflates(const Bytes& stream, std::size_t size, Bytes* out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out->assign(size, 0);
    std::size_t held = 0;
    bool sound = true;
    int status = Z_OK;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    unsigned char buffer[65536];
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
            sound = false;
            break;
        }
        const std::size_t produced = sizeof buffer - z.avail_out;
        if (produced > size - held) {
            sound = false;
            break;
        }
        std::copy(buffer, buffer + produced, out->begin() + static_cast<std::ptrdiff_t>(held));
        held += produced;
    } while (z.avail_out == 0);
    sound = sound && status == Z_STREAM_END && z.avail_in == 0 && held == size;
    inflateEnd(&z);
    return sound;
}

// The verdict of libdeflate's whole-buffer decoder, which the codec once
// inflated arrays with: it takes the streams of these tests that zlib
// refuses, so that the tests are known to reach them.
bool LibdeflateInflates(const Bytes& stream, std::size_t size) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    Bytes out(size + 1);
    std::size_t consumed = 0, produced = 0;
    const bool sound =
        libdeflate_zlib_decompress_ex(d, stream.data(), stream.size(), out.data(), size, &consumed,
                                      &produced) == LIBDEFLATE_SUCCESS &&
        consumed == stream.size() && produced == size;
    libdeflate_free_decompressor(d);
    return sound;
}

bool CodecInflates(const Bytes& stream, std::size_t size, Bytes* out) {
    // One byte more than the size, which must stay as it is.
    out->assign(size + 1, 0xA5);
    const bool sound = FbxInflateWholeStream(out->data(), size, stream.data(), stream.size());
    EXPECT_EQ(out->back(), 0xA5);
    out->resize(size);
    return sound;
}

// ---------------------------------------------------------------------------
// Writing deflate streams bit by bit.

class BitWriter {
public:
    explicit BitWriter(Bytes header = {0x78, 0x9C}) : bytes_(std::move(header)) {}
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
    Bytes Finish(const Bytes& output) {
        Align();
        const auto adler = static_cast<std::uint32_t>(
            adler32(adler32(0, nullptr, 0), output.data(), static_cast<uInt>(output.size())));
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<unsigned char>(adler >> shift));
        }
        return bytes_;
    }

private:
    Bytes bytes_;
    std::uint64_t held_ = 0;
    int count_ = 0;
};

// The canonical codewords of code lengths (any lengths, also those zlib
// refuses).
std::vector<std::uint32_t> Canonical(const std::vector<int>& lengths) {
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

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
int DistanceExtra(int symbol) { return symbol < 4 ? 0 : symbol / 2 - 1; }

int LengthSymbol(int length) {
    int s = 28;
    while (kLengthBase[s] > length) --s;
    return s;  // 257 + s
}
int DistanceSymbol(int distance) {
    int s = 29;
    while (kDistanceBase[s] > distance) --s;
    return s;
}

// One symbol of a block: a literal, a match, or a length or distance
// symbol outside the ones the format gives a meaning (extra bits zero, the
// match copying 258 bytes from 24577 back, as the whole-buffer decoder reads
// them), written as planned whatever the code holds.
struct Token {
    int literal = -1;
    int length = 0;
    int distance = 0;
    int oddLength = 0;    // 286 or 287
    int oddDistance = 0;  // 30 or 31
};

void Apply(const Token& token, Bytes& output) {
    if (token.literal >= 0) {
        output.push_back(static_cast<unsigned char>(token.literal));
        return;
    }
    const int length = token.oddLength != 0 ? 258 : token.length;
    const int distance = token.oddDistance != 0 ? 24577 : token.distance;
    for (int i = 0; i < length; ++i) {
        const std::size_t at = output.size();
        output.push_back(static_cast<std::size_t>(distance) <= at ? output[at - distance] : 0);
    }
}

// The depths of the leaves of a random full binary tree of `leaves` leaves
// no deeper than `deepest`: complete code lengths. Splitting the last split
// leaf again at times makes long codewords.
std::vector<int> TreeLengths(int leaves, int deepest, std::mt19937& rng) {
    if (leaves == 1) return {1};
    std::vector<int> depths = {0};
    std::size_t last = 0;
    while (static_cast<int>(depths.size()) < leaves) {
        std::size_t pick = rng() % 3 == 0 ? last : rng() % depths.size();
        while (depths[pick] >= deepest) pick = rng() % depths.size();
        ++depths[pick];
        depths.push_back(depths[pick]);
        last = rng() % 2 == 0 ? pick : depths.size() - 1;
    }
    std::shuffle(depths.begin(), depths.end(), rng);
    return depths;
}

// Code lengths over `symbols` symbols for the used ones, then at times made
// unsound: one used symbol dropped, or one more symbol than the code holds.
std::vector<int> CodeFor(const std::vector<bool>& used, int deepest, bool spoil,
                         std::mt19937& rng) {
    std::vector<int> members;
    for (std::size_t s = 0; s < used.size(); ++s) {
        if (used[s]) members.push_back(static_cast<int>(s));
    }
    std::vector<int> lengths(used.size(), 0);
    if (members.empty()) return lengths;
    const std::vector<int> depths = TreeLengths(static_cast<int>(members.size()), deepest, rng);
    for (std::size_t i = 0; i < members.size(); ++i) lengths[members[i]] = depths[i];
    if (spoil) {
        if (rng() % 2 == 0 || members.size() == used.size()) {
            lengths[members[rng() % members.size()]] = 0;
        } else {
            int extra = static_cast<int>(rng() % used.size());
            while (lengths[extra] != 0) extra = (extra + 1) % static_cast<int>(used.size());
            lengths[extra] = *std::max_element(depths.begin(), depths.end());
        }
    }
    return lengths;
}

// Writes a symbol through a code; a symbol the code has no codeword for
// goes out as a few random bits.
void Emit(BitWriter& w, const std::vector<int>& lengths, const std::vector<std::uint32_t>& codes,
          int symbol, std::mt19937& rng) {
    if (symbol < static_cast<int>(lengths.size()) && lengths[symbol] != 0) {
        w.Codeword(codes[symbol], lengths[symbol]);
    } else {
        w.Bits(rng() & 0x7F, 1 + static_cast<int>(rng() % 7));
    }
}

void EmitToken(BitWriter& w, const Token& t, const std::vector<int>& litLengths,
               const std::vector<std::uint32_t>& litCodes, const std::vector<int>& distLengths,
               const std::vector<std::uint32_t>& distCodes, std::mt19937& rng) {
    if (t.literal >= 0) {
        Emit(w, litLengths, litCodes, t.literal, rng);
        return;
    }
    if (t.oddLength != 0) {
        Emit(w, litLengths, litCodes, t.oddLength, rng);
    } else {
        const int s = LengthSymbol(t.length);
        Emit(w, litLengths, litCodes, 257 + s, rng);
        w.Bits(static_cast<std::uint32_t>(t.length - kLengthBase[s]), kLengthExtra[s]);
    }
    if (t.oddDistance != 0) {
        Emit(w, distLengths, distCodes, t.oddDistance, rng);
        w.Bits(0, 13);
    } else {
        const int s = DistanceSymbol(t.distance);
        Emit(w, distLengths, distCodes, s, rng);
        w.Bits(static_cast<std::uint32_t>(t.distance - kDistanceBase[s]), DistanceExtra(s));
    }
}

// The symbols of a block after `before` bytes: literals of a small alphabet
// and matches, and in `odd` streams at times a length or distance symbol
// of no meaning or a match from too far back.
std::vector<Token> PlanSymbols(std::size_t before, bool odd, std::mt19937& rng) {
    std::vector<Token> tokens;
    const int count = static_cast<int>(rng() % 40);
    std::size_t made = before;
    for (int i = 0; i < count; ++i) {
        Token t;
        const unsigned pick = rng() % 100;
        if (made == 0 || pick < 50) {
            t.literal = static_cast<int>(rng() % 6) * 41;
        } else if (odd && pick < 53) {
            t.oddLength = 286 + static_cast<int>(rng() % 2);
            t.distance = 1 + static_cast<int>(rng() % std::min<std::size_t>(made, 300));
        } else if (odd && pick < 56 && made >= 24577) {
            t.oddDistance = 30 + static_cast<int>(rng() % 2);
            t.length = 3 + static_cast<int>(rng() % 40);
        } else if (odd && pick < 58) {
            t.length = 3 + static_cast<int>(rng() % 10);
            t.distance = static_cast<int>(std::min<std::size_t>(made + 1, 32768));
        } else {
            t.length = rng() % 8 == 0 ? 3 + static_cast<int>(rng() % 256)
                                      : 3 + static_cast<int>(rng() % 12);
            t.distance = 1 + static_cast<int>(rng() % std::min<std::size_t>(made, 32768));
        }
        made += t.literal >= 0 ? 1 : (t.oddLength != 0 ? 258 : t.length);
        tokens.push_back(t);
    }
    return tokens;
}

// A dynamic block: the planned symbols' code, its lengths run-length coded
// through the code-length code, the symbols and the end. `odd` spoils
// things now and then: too many codes declared, incomplete or overfull
// codes, runs that start with a repeat or run past the lengths, a missing
// end code, a lone codeword written as its unused twin.
void WriteDynamicBlock(BitWriter& w, const std::vector<Token>& tokens, bool odd,
                       std::mt19937& rng) {
    std::vector<bool> litUsed(288, false), distUsed(32, false);
    litUsed[256] = !(odd && rng() % 12 == 0);
    for (const Token& t : tokens) {
        if (t.literal >= 0) {
            litUsed[t.literal] = true;
            continue;
        }
        litUsed[t.oddLength != 0 ? t.oddLength : 257 + LengthSymbol(t.length)] = true;
        distUsed[t.oddDistance != 0 ? t.oddDistance : DistanceSymbol(t.distance)] = true;
    }
    const auto chance = [&](int in) { return odd && rng() % static_cast<unsigned>(in) == 0; };
    std::vector<int> lit = CodeFor(litUsed, 15, chance(8), rng);
    std::vector<int> dist = CodeFor(distUsed, 15, chance(8), rng);
    int litCount = 257, distCount = 1;
    for (int s = 0; s < 288; ++s) {
        if (lit[s] != 0) litCount = std::max(litCount, s + 1);
    }
    for (int s = 0; s < 32; ++s) {
        if (dist[s] != 0) distCount = std::max(distCount, s + 1);
    }
    if (chance(10)) litCount = 287 + static_cast<int>(rng() % 2);
    if (chance(10)) distCount = 31 + static_cast<int>(rng() % 2);
    std::vector<int> all(lit.begin(), lit.begin() + litCount);
    all.insert(all.end(), dist.begin(), dist.begin() + distCount);
    // The lengths as code-length symbols with their extra bits.
    struct Run {
        int symbol;
        int extra;
        int bits;
    };
    std::vector<Run> runs;
    if (chance(20)) runs.push_back({16, 0, 2});
    for (std::size_t i = 0; i < all.size();) {
        std::size_t same = 1;
        while (i + same < all.size() && all[i + same] == all[i]) ++same;
        if (all[i] == 0 && same >= 11 && rng() % 2 == 0) {
            const int n = static_cast<int>(std::min<std::size_t>(same, 138));
            runs.push_back({18, n - 11, 7});
            i += static_cast<std::size_t>(n);
        } else if (all[i] == 0 && same >= 3 && rng() % 2 == 0) {
            const int n = static_cast<int>(std::min<std::size_t>(same, 10));
            runs.push_back({17, n - 3, 3});
            i += static_cast<std::size_t>(n);
        } else if (i > 0 && all[i] == all[i - 1] && same >= 3 && rng() % 2 == 0) {
            const int n = static_cast<int>(std::min<std::size_t>(same, 6));
            runs.push_back({16, n - 3, 2});
            i += static_cast<std::size_t>(n);
        } else {
            runs.push_back({all[i], 0, 0});
            ++i;
        }
    }
    if (chance(20)) runs.push_back({18, 127, 7});
    std::vector<bool> runUsed(19, false);
    for (const Run& r : runs) runUsed[r.symbol] = true;
    const std::vector<int> runLengths = CodeFor(runUsed, 7, chance(8), rng);
    const std::vector<std::uint32_t> runCodes = Canonical(runLengths);
    static constexpr int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    int codeCount = 4;
    for (int k = 0; k < 19; ++k) {
        if (runLengths[kOrder[k]] != 0) codeCount = std::max(codeCount, k + 1);
    }
    w.Bits(static_cast<std::uint32_t>(litCount - 257), 5);
    w.Bits(static_cast<std::uint32_t>(distCount - 1), 5);
    w.Bits(static_cast<std::uint32_t>(codeCount - 4), 4);
    for (int k = 0; k < codeCount; ++k) {
        w.Bits(static_cast<std::uint32_t>(runLengths[kOrder[k]]), 3);
    }
    for (const Run& r : runs) {
        Emit(w, runLengths, runCodes, r.symbol, rng);
        w.Bits(static_cast<std::uint32_t>(r.extra), r.bits);
    }
    // The codes as the header declares them.
    lit.resize(static_cast<std::size_t>(litCount));
    dist.resize(static_cast<std::size_t>(distCount));
    std::vector<std::uint32_t> litCodes = Canonical(lit), distCodes = Canonical(dist);
    const bool twin = chance(4);
    for (const Token& t : tokens) EmitToken(w, t, lit, litCodes, dist, distCodes, rng);
    // A code of one codeword of one bit: its codeword is 0, and 1 stands for
    // nothing, which the whole-buffer decoder reads as the same symbol.
    if (twin && lit[256] == 1 && std::count(lit.begin(), lit.end(), 0) == litCount - 1) {
        w.Bits(1, 1);
    } else {
        Emit(w, lit, litCodes, 256, rng);
    }
}

std::vector<int> FixedLitLengths() {
    std::vector<int> lengths(288);
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}

// A random stream of a few blocks and the size it decodes to (as the
// whole-buffer decoder reads it); `odd` streams carry things zlib refuses.
struct Made {
    Bytes stream;
    std::size_t size;
};

Made RandomStream(std::mt19937& rng, bool odd) {
    Bytes header = {0x78, 0x9C};
    if (rng() % 8 == 0) {
        // Another window size, declared with its check.
        header[0] = static_cast<unsigned char>(0x08 | (rng() % 8) << 4);
        header[1] = static_cast<unsigned char>(31 - (header[0] * 256) % 31);
        if (header[1] == 31) header[1] = 0;
    }
    BitWriter w(header);
    Bytes output;
    const std::vector<int> fixedLit = FixedLitLengths();
    const std::vector<int> fixedDist(32, 5);
    const std::vector<std::uint32_t> fixedLitCodes = Canonical(fixedLit);
    const std::vector<std::uint32_t> fixedDistCodes = Canonical(fixedDist);
    const int blocks = 1 + static_cast<int>(rng() % 3);
    for (int b = 0; b < blocks; ++b) {
        const bool last = b + 1 == blocks;
        const unsigned pick = rng() % 100;
        const int type = pick < 20 ? 0 : pick < 55 ? 1 : pick < 98 ? 2 : 3;
        w.Bits(last ? 1 : 0, 1);
        w.Bits(static_cast<std::uint32_t>(type), 2);
        if (type == 0) {
            w.Align();
            // Now and then a long run, so that later distances reach far.
            const int stored = rng() % 6 == 0 ? 30000 : static_cast<int>(rng() % 200);
            const bool badComplement = odd && rng() % 10 == 0;
            w.Bits(static_cast<std::uint32_t>(stored), 16);
            w.Bits(static_cast<std::uint32_t>(~stored & 0xFFFF) ^ (badComplement ? 1u : 0u), 16);
            for (int i = 0; i < stored; ++i) {
                const auto byte = static_cast<unsigned char>(rng() % 4 == 0 ? rng() : i);
                w.Bits(byte, 8);
                output.push_back(byte);
            }
            continue;
        }
        if (type == 3) continue;
        const std::vector<Token> tokens = PlanSymbols(output.size(), odd, rng);
        if (type == 1) {
            for (const Token& t : tokens) {
                EmitToken(w, t, fixedLit, fixedLitCodes, fixedDist, fixedDistCodes, rng);
            }
            w.Codeword(fixedLitCodes[256], fixedLit[256]);
        } else {
            WriteDynamicBlock(w, tokens, odd, rng);
        }
        for (const Token& t : tokens) Apply(t, output);
    }
    std::size_t size = output.size();
    if (odd && rng() % 20 == 0) size = rng() % 2 == 0 || size == 0 ? size + 1 : size - 1;
    return {w.Finish(output), size};
}

// ---------------------------------------------------------------------------

// Streams that libdeflate takes and zlib refuses: each must read as damaged.
TEST(WholeInflateTest, StreamsZlibRefusesAreDamaged) {
    const std::vector<int> fixedLit = FixedLitLengths();
    const std::vector<std::uint32_t> fixedCodes = Canonical(fixedLit);
    // A fixed block of a literal then a match of `symbol` (and `distance`
    // symbol) reaching one byte back.
    const auto fixedMatch = [&](int symbol, int distanceSymbol, int before) {
        BitWriter w;
        Bytes output;
        if (before > 0) {
            // A stored block first, so that far distances reach data.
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
        // Symbols 257, 285, 286 and 287 take no extra bits.
        w.Codeword(fixedCodes[symbol], fixedLit[symbol]);
        w.Codeword(static_cast<std::uint32_t>(distanceSymbol), 5);
        const int distance = distanceSymbol == 0 ? 1 : 24577;
        w.Bits(0, distanceSymbol == 0 ? 0 : 13);
        Token t;
        t.length = symbol == 285 || symbol >= 286 ? 258 : kLengthBase[symbol - 257];
        t.distance = distance;
        Apply(t, output);
        w.Codeword(fixedCodes[256], fixedLit[256]);
        return Made{w.Finish(output), output.size()};
    };
    // A dynamic block declaring `litCount` length and `distCount` distance
    // codes of a sound code over a literal, a match and the end.
    const auto dynamic = [](int litCount, int distCount, bool distanceTwin) {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(static_cast<std::uint32_t>(litCount - 257), 5);
        w.Bits(static_cast<std::uint32_t>(distCount - 1), 5);
        w.Bits(18 - 4,
               4);  // code lengths of 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1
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
        Bytes output = {'A', 'A', 'A', 'A'};
        w.Codeword(2, 2);                 // 'A'
        w.Codeword(0, 1);                 // length 3
        w.Bits(distanceTwin ? 1 : 0, 1);  // distance 1, or its unused twin
        w.Codeword(3, 2);                 // end
        return Made{w.Finish(output), output.size()};
    };
    const struct {
        const char* what;
        Made made;
    } cases[] = {
        {"33 doubles of zero through length symbol 286",
         {{0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x60, 0x60, 0x18, 0x03, 0x00, 0x01, 0x08, 0x00,
           0x01},
          264}},
        {"fixed length symbol 286", fixedMatch(286, 0, 0)},
        {"fixed length symbol 287", fixedMatch(287, 0, 0)},
        {"fixed distance symbol 30", fixedMatch(257, 30, 30000)},
        {"fixed distance symbol 31", fixedMatch(257, 31, 30000)},
        {"287 length codes declared", dynamic(287, 1, false)},
        {"288 length codes declared", dynamic(288, 1, false)},
        {"31 distance codes declared", dynamic(257 + 1, 31, false)},
        {"32 distance codes declared", dynamic(257 + 1, 32, false)},
        {"the unused twin of a lone distance codeword", dynamic(258, 1, true)},
    };
    for (const auto& c : cases) {
        Bytes zlibOut, codecOut;
        EXPECT_TRUE(LibdeflateInflates(c.made.stream, c.made.size)) << c.what;
        EXPECT_FALSE(ZlibInflates(c.made.stream, c.made.size, &zlibOut)) << c.what;
        EXPECT_FALSE(CodecInflates(c.made.stream, c.made.size, &codecOut)) << c.what;
    }
    // The same shapes within the format read alike through both.
    for (const Made& sound : {fixedMatch(285, 0, 0), fixedMatch(257, 29, 30000),
                              dynamic(258, 1, false), dynamic(286, 30, false)}) {
        Bytes zlibOut, codecOut;
        ASSERT_TRUE(ZlibInflates(sound.stream, sound.size, &zlibOut));
        ASSERT_TRUE(CodecInflates(sound.stream, sound.size, &codecOut));
        EXPECT_EQ(codecOut, zlibOut);
    }
}

// Random streams of every block type, within the format and outside it,
// and the streams zlib makes with every strategy, damaged at random: the
// codec takes exactly the streams zlib takes, with the same bytes.
TEST(WholeInflateTest, AgreesWithZlibOnRandomAndDamagedStreams) {
    std::mt19937 rng(20261218);
    int taken = 0, refusedByBoth = 0, caught = 0;
    const auto compare = [&](const Bytes& stream, std::size_t size, const std::string& what) {
        // An empty array is never inflated: the codec takes it whatever
        // its data.
        if (size == 0) return;
        Bytes zlibOut, codecOut;
        const bool zlibTakes = ZlibInflates(stream, size, &zlibOut);
        const bool codecTakes = CodecInflates(stream, size, &codecOut);
        EXPECT_EQ(codecTakes, zlibTakes) << what;
        if (zlibTakes && codecTakes) {
            EXPECT_EQ(codecOut, zlibOut) << what;
            ++taken;
        } else if (!zlibTakes && LibdeflateInflates(stream, size)) {
            ++caught;
        } else {
            ++refusedByBoth;
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const bool odd = i % 2 == 1;
        const Made made = RandomStream(rng, odd);
        compare(made.stream, made.size, "random stream " + std::to_string(i));
    }
    // zlib's own streams of every strategy and window, then damaged: a bit
    // flipped, a byte changed, the stream cut or lengthened.
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (int i = 0; i < 1000; ++i) {
        // Runs of random bytes, of one byte, of a short pattern repeated
        // and of earlier bytes again, so that matches of every reach come;
        // now and then long enough for many steps of the fast loop.
        Bytes data;
        const std::size_t target = i % 50 == 0 ? 150000 : rng() % 3000;
        while (data.size() < target) {
            const std::size_t run = 1 + rng() % 300;
            const unsigned kind = rng() % 4;
            const std::size_t period = 2 + rng() % 11;
            const std::size_t start = data.empty() ? 0 : rng() % data.size();
            for (std::size_t k = 0; k < run; ++k) {
                const std::size_t at = data.size();
                if (kind == 0 || data.empty()) {
                    data.push_back(static_cast<unsigned char>(rng()));
                } else if (kind == 1) {
                    data.push_back(data.back());
                } else if (kind == 2) {
                    data.push_back(at >= period ? data[at - period]
                                                : static_cast<unsigned char>(k));
                } else {
                    data.push_back(data[start + k % (at - start)]);
                }
            }
        }
        z_stream z{};
        const int windowBits = 9 + static_cast<int>(rng() % 7);
        ASSERT_EQ(deflateInit2(&z, static_cast<int>(rng() % 10), Z_DEFLATED, windowBits, 8,
                               strategies[rng() % 5]),
                  Z_OK);
        Bytes stream(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
        z.next_in = data.data();
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = stream.data();
        z.avail_out = static_cast<uInt>(stream.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        stream.resize(z.total_out);
        deflateEnd(&z);
        compare(stream, data.size(), "zlib stream " + std::to_string(i));
        Bytes damaged = stream;
        switch (rng() % 4) {
            case 0:
                damaged[rng() % damaged.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
                break;
            case 1:
                damaged[rng() % damaged.size()] = static_cast<unsigned char>(rng());
                break;
            case 2:
                damaged.resize(rng() % damaged.size());
                break;
            default:
                damaged.push_back(static_cast<unsigned char>(rng()));
                break;
        }
        compare(damaged, data.size(), "damaged zlib stream " + std::to_string(i));
    }
    // The random streams must reach all three outcomes, the one the walk
    // is for most of all.
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refusedByBoth, 500);
    EXPECT_GT(caught, 50);
}

}  // namespace
}  // namespace rezida
