#include "fileio/codec/whole_inflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/deflate_stream_writer.h"

namespace rezida {
namespace {

using testing::CanonicalCodes;
using testing::DeflateBitWriter;
using testing::DynamicMatchStream;
using testing::FixedLitLengths;
using testing::FixedMatchStream;
using testing::kDeflateLengthBase;
using testing::MadeStream;
using Bytes = testing::DeflateBytes;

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
// Random deflate streams.

constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
int DistanceExtra(int symbol) { return symbol < 4 ? 0 : symbol / 2 - 1; }

int LengthSymbol(int length) {
    int s = 28;
    while (kDeflateLengthBase[s] > length) --s;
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
void Emit(DeflateBitWriter& w, const std::vector<int>& lengths,
          const std::vector<std::uint32_t>& codes, int symbol, std::mt19937& rng) {
    if (symbol < static_cast<int>(lengths.size()) && lengths[symbol] != 0) {
        w.Codeword(codes[symbol], lengths[symbol]);
    } else {
        w.Bits(rng() & 0x7F, 1 + static_cast<int>(rng() % 7));
    }
}

void EmitToken(DeflateBitWriter& w, const Token& t, const std::vector<int>& litLengths,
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
        w.Bits(static_cast<std::uint32_t>(t.length - kDeflateLengthBase[s]), kLengthExtra[s]);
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
void WriteDynamicBlock(DeflateBitWriter& w, const std::vector<Token>& tokens, bool odd,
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
    const std::vector<std::uint32_t> runCodes = CanonicalCodes(runLengths);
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
    std::vector<std::uint32_t> litCodes = CanonicalCodes(lit), distCodes = CanonicalCodes(dist);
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

// A random stream of a few blocks and the size it decodes to (as the
// whole-buffer decoder reads it); `odd` streams carry things zlib refuses.
MadeStream RandomStream(std::mt19937& rng, bool odd) {
    Bytes header = {0x78, 0x9C};
    if (rng() % 8 == 0) {
        // Another window size, declared with its check.
        header[0] = static_cast<unsigned char>(0x08 | (rng() % 8) << 4);
        header[1] = static_cast<unsigned char>(31 - (header[0] * 256) % 31);
        if (header[1] == 31) header[1] = 0;
    }
    DeflateBitWriter w(header);
    Bytes output;
    const std::vector<int> fixedLit = FixedLitLengths();
    const std::vector<int> fixedDist(32, 5);
    const std::vector<std::uint32_t> fixedLitCodes = CanonicalCodes(fixedLit);
    const std::vector<std::uint32_t> fixedDistCodes = CanonicalCodes(fixedDist);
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
    const struct {
        const char* what;
        MadeStream made;
    } cases[] = {
        {"33 doubles of zero through length symbol 286",
         {{0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x60, 0x60, 0x18, 0x03, 0x00, 0x01, 0x08, 0x00,
           0x01},
          264}},
        {"fixed length symbol 286", FixedMatchStream(286, 0, 0)},
        {"fixed length symbol 287", FixedMatchStream(287, 0, 0)},
        {"fixed distance symbol 30", FixedMatchStream(257, 30, 30000)},
        {"fixed distance symbol 31", FixedMatchStream(257, 31, 30000)},
        {"287 length codes declared", DynamicMatchStream(287, 1, false)},
        {"288 length codes declared", DynamicMatchStream(288, 1, false)},
        {"31 distance codes declared", DynamicMatchStream(257 + 1, 31, false)},
        {"32 distance codes declared", DynamicMatchStream(257 + 1, 32, false)},
        {"the unused twin of a lone distance codeword", DynamicMatchStream(258, 1, true)},
    };
    for (const auto& c : cases) {
        Bytes zlibOut, codecOut;
        EXPECT_TRUE(LibdeflateInflates(c.made.stream, c.made.size)) << c.what;
        EXPECT_FALSE(ZlibInflates(c.made.stream, c.made.size, &zlibOut)) << c.what;
        EXPECT_FALSE(CodecInflates(c.made.stream, c.made.size, &codecOut)) << c.what;
    }
    // The same shapes within the format read alike through both.
    for (const MadeStream& sound :
         {FixedMatchStream(285, 0, 0), FixedMatchStream(257, 29, 30000),
          DynamicMatchStream(258, 1, false), DynamicMatchStream(286, 30, false)}) {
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
        const MadeStream made = RandomStream(rng, odd);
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
