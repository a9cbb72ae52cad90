#include "fileio/codec/whole_inflate.h"

#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace rezida {

namespace {

constexpr int kMaxCodeBits = 15;

// What a symbol, or a slot of a decoding table, stands for.
enum : std::uint32_t {
    kOpLiteral = 0x0,  // a byte, or in the code-length code a length
    kOpBase = 0x1,     // a length or distance base, followed by extra bits
    kOpEnd = 0x2,      // the end of the block
    kOpInvalid = 0x4,  // a symbol with no meaning, or a codeword of no symbol
    kOpLong = 0x8,     // a codeword longer than the table's bits
};

// A meaning, or a table slot, in one load: the value in the high half, the
// op in the next four bits, then the codeword's length, and in the low byte
// all the bits the symbol takes (its codeword and, for a length or
// distance, the extra bits that follow it). A meaning has no codeword yet:
// its low byte counts the extra bits alone.
using Entry = std::uint32_t;
constexpr Entry MakeEntry(std::uint32_t value, std::uint32_t op, std::uint32_t bits = 0) {
    return value << 16 | op << 12 | bits;
}
constexpr std::uint32_t Value(Entry e) { return e >> 16; }
constexpr std::uint32_t Op(Entry e) { return (e >> 12) & 0xF; }
constexpr unsigned Bits(Entry e) { return e & 0xFF; }
constexpr unsigned CodewordBits(Entry e) { return (e >> 8) & 0xF; }
// The meaning found through a codeword of `bits` bits.
constexpr Entry WithCodeword(Entry meaning, std::uint32_t bits) {
    return (meaning & ~0xFFFu) | bits << 8 | (Bits(meaning) + bits);
}

// The meanings of the symbols of each code. Length symbols 286 and 287 and
// distance symbols 30 and 31 have codewords in blocks of fixed codes but no
// meaning: zlib refuses them.
struct Meanings {
    Entry litlen[288];
    Entry distance[32];
    Entry lengths[19];
};

constexpr Meanings MakeMeanings() {
    constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    constexpr std::uint16_t kDistanceBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    Meanings m{};
    for (std::uint32_t s = 0; s < 288; ++s) {
        if (s < 256) {
            m.litlen[s] = MakeEntry(s, kOpLiteral);
        } else if (s == 256) {
            m.litlen[s] = MakeEntry(0, kOpEnd);
        } else if (s < 286) {
            m.litlen[s] = MakeEntry(kLengthBase[s - 257], kOpBase, kLengthExtra[s - 257]);
        } else {
            m.litlen[s] = MakeEntry(0, kOpInvalid);
        }
    }
    for (std::uint32_t s = 0; s < 32; ++s) {
        m.distance[s] = s < 30 ? MakeEntry(kDistanceBase[s], kOpBase, s < 4 ? 0 : s / 2 - 1)
                               : MakeEntry(0, kOpInvalid);
    }
    for (std::uint32_t s = 0; s < 19; ++s) m.lengths[s] = MakeEntry(s, kOpLiteral);
    return m;
}

constexpr Meanings kMeanings = MakeMeanings();

// On a little-endian machine one load or store; the compilers do not always
// merge the byte loop into one.
std::uint64_t LoadLittle64(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    } else {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | p[k];
        return word;
    }
}

void StoreLittle64(unsigned char* p, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &word, 8);
    } else {
        for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(word >> (8 * k));
    }
}

// Eight bytes from `from` to `to`, read whole before any is written: the
// two may overlap, which a copy from one to the other may not.
inline void CopyWord(unsigned char* to, const unsigned char* from) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// The stream's bits, first bit lowest. Past the end of the data it reads
// zeros and counts them, so that a symbol can be looked up whole near the
// end and the walk then told whether it took bits the data does not hold.
struct BitReader {
    BitReader(const unsigned char* data, std::size_t length)
        : data(data), next(data), end(data + length) {}

    // At least 49 bits held. A whole word is loaded while eight bytes
    // remain: the bits past those counted are those of the bytes that
    // follow, and loading those bytes again puts the same bits in the same
    // places.
    void Refill() {
        if (end - next >= 8) {
            RefillWord();
            return;
        }
        while (count <= 48) {
            if (next != end) {
                held |= std::uint64_t{*next++} << count;
            } else {
                padding += 8;
            }
            count += 8;
        }
    }
    // With eight bytes left at least: 56 bits held or more.
    void RefillWord() {
        held |= LoadLittle64(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    void Drop(unsigned n) {
        held >>= n;
        count -= n;
    }
    unsigned Take(unsigned n) {
        const auto value = static_cast<unsigned>(held & ((std::uint64_t{1} << n) - 1));
        Drop(n);
        return value;
    }
    // False once a bit past the end of the data was taken.
    bool Sound() const { return count >= padding; }
    void AlignToByte() { Drop(count & 7); }
    // After AlignToByte: the offset of the first byte not taken.
    std::size_t BytePosition() const {
        return static_cast<std::size_t>(next - data) - (count - padding) / 8;
    }
    void Restart(std::size_t position) {
        next = data + position;
        held = 0;
        count = 0;
        padding = 0;
    }

    const unsigned char* data;
    const unsigned char* next;
    const unsigned char* end;
    std::uint64_t held = 0;
    unsigned count = 0;
    unsigned padding = 0;
};

// Each byte with its bits in reverse order.
struct ByteReversal {
    std::uint8_t of[256];
};
constexpr ByteReversal MakeByteReversal() {
    ByteReversal r{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned reversed = 0;
        for (unsigned b = 0; b < 8; ++b) reversed |= ((v >> b) & 1u) << (7 - b);
        r.of[v] = static_cast<std::uint8_t>(reversed);
    }
    return r;
}
constexpr ByteReversal kByteReversal = MakeByteReversal();

// The `bits` low bits of a codeword in the order the stream holds them
// (first bit lowest).
inline unsigned Reversed(unsigned code, unsigned bits) {
    const unsigned both = static_cast<unsigned>(kByteReversal.of[code & 0xFF]) << 8 |
                          kByteReversal.of[(code >> 8) & 0xFF];
    return both >> (16 - bits);
}

// A canonical code as zlib builds it: a table indexed by the next RootBits
// bits of the stream, whose slot holds the symbol of a codeword of up to
// RootBits bits or, for longer codewords, the place of a second table
// indexed by the bits that follow. Capacity bounds both: a second table of k
// bits serves a subtree whose deepest codeword is k bits below the root
// table, which takes k + 1 codewords at least, so MaxSymbols symbols fill
// at most MaxSymbols / (k + 1) second tables of the widest k.
template <int RootBits, int MaxSymbols, int MaxBits = kMaxCodeBits>
class Code {
    static constexpr unsigned kSlots = 1u << RootBits;
    static constexpr int kWidest = MaxBits - RootBits;
    static constexpr unsigned kCapacity =
        kWidest == 0 ? kSlots : kSlots + (MaxSymbols / (kWidest + 1)) * (1u << kWidest);

public:
    // False where zlib refuses the lengths: more codewords than the code
    // space holds, or fewer, except that a length or distance code may be
    // one codeword of one bit (whose other codeword then stands for no
    // symbol) or, for distances, no codeword at all.
    bool Build(const std::uint8_t* lengths, int n, const Entry* meanings, bool mayBeIncomplete) {
        std::uint16_t count[kMaxCodeBits + 1] = {};
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        count[0] = 0;
        int left = 1;
        int longest = 0;
        for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
            left = 2 * left - count[bits];
            if (left < 0) return false;
            if (count[bits] != 0) longest = bits;
        }
        if (longest > MaxBits) return false;
        if (left > 0 && (!mayBeIncomplete || longest > 1)) return false;
        int offsets[kMaxCodeBits + 2] = {};
        for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
            offsets[bits + 1] = offsets[bits] + count[bits];
        }
        std::uint16_t symbols[MaxSymbols];
        for (int s = 0; s < n; ++s) {
            if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
        // A complete code fills every slot of its second tables; the root
        // table is marked so that a slot is known to have its second table,
        // and holds no codeword's meaning where an incomplete code leaves it.
        for (unsigned i = 0; i < kSlots; ++i) table_[i] = MakeEntry(0, kOpInvalid, 1);
        // Codewords in canonical order, each bit-reversed as the stream
        // holds it. A longer codeword's second table is as wide as the
        // longest codeword under its root slot: those come last, so the
        // first codeword met under a slot (the shortest) does not tell, and
        // the widths are found in a walk of their own.
        std::uint8_t width[kWidest == 0 ? 1 : kSlots] = {};
        const auto walk = [&](auto visit) {
            unsigned code = 0;
            int index = 0;
            for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits, code <<= 1) {
                for (int k = 0; k < count[bits]; ++k, ++code) {
                    visit(meanings[symbols[index++]], Reversed(code, bits), bits);
                }
            }
        };
        if (longest > RootBits) {
            walk([&](Entry, unsigned reversed, unsigned bits) {
                if (bits > RootBits) {
                    std::uint8_t& w = width[reversed & (kSlots - 1)];
                    w = static_cast<std::uint8_t>(bits - RootBits);
                }
            });
        }
        unsigned next = kSlots;
        walk([&](Entry meaning, unsigned reversed, unsigned bits) {
            const Entry slot = WithCodeword(meaning, bits);
            if (bits <= RootBits) {
                for (unsigned i = reversed; i < kSlots; i += 1u << bits) table_[i] = slot;
                return;
            }
            const unsigned root = reversed & (kSlots - 1);
            if (Op(table_[root]) != kOpLong) {
                table_[root] = MakeEntry(next, kOpLong, width[root]);
                next += 1u << width[root];
            }
            const unsigned base = Value(table_[root]);
            const unsigned size = 1u << Bits(table_[root]);
            for (unsigned i = reversed >> RootBits; i < size; i += 1u << (bits - RootBits)) {
                table_[base + i] = slot;
            }
        });
        return true;
    }

    // The table slot of the bits: the symbol whose codeword begins them, as
    // its meaning with the codeword's length, or a longer codeword's mark.
    Entry Slot(std::uint64_t bits) const { return table_[bits & (kSlots - 1)]; }
    Entry Decode(std::uint64_t bits) const {
        const Entry slot = Slot(bits);
        return Op(slot) == kOpLong ? DecodeLong(slot, bits) : slot;
    }
    // The symbol of a longer codeword, from its root slot.
    Entry DecodeLong(Entry slot, std::uint64_t bits) const {
        return table_[Value(slot) +
                      static_cast<unsigned>((bits >> RootBits) & ((1u << Bits(slot)) - 1))];
    }

private:
    Entry table_[kCapacity];
};

using LitLenCode = Code<10, 288>;
using DistanceCode = Code<8, 32>;
using LengthsCode = Code<7, 19, 7>;

struct FixedCodes {
    LitLenCode litlen;
    DistanceCode distance;
};

// The codes of blocks of fixed codes, with codewords for all 288 length
// and 32 distance symbols.
const FixedCodes& Fixed() {
    static const FixedCodes codes = [] {
        FixedCodes made;
        std::uint8_t lengths[288];
        for (int s = 0; s < 288; ++s) {
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        }
        (void)made.litlen.Build(lengths, 288, kMeanings.litlen, false);
        for (int s = 0; s < 32; ++s) lengths[s] = 5;
        (void)made.distance.Build(lengths, 32, kMeanings.distance, false);
        return made;
    }();
    return codes;
}

// Where decoded bytes go: the whole buffer, the next byte to write.
struct Output {
    unsigned char* begin;
    unsigned char* at;
    unsigned char* end;
};

// Room a step of the fast loop may write into: two literals and a longest
// match, whose copy by the word may run past its end (up to 40 bytes for
// a short one).
constexpr std::ptrdiff_t kFastRoom = 2 + 258 + 40;

// Matches reaching back fewer than eight bytes and no longer than this are
// copied by overlapping words; longer ones from a word of their pattern.
constexpr unsigned kShortRepeat = 32;

// Copies a match of `length` bytes from `back` bytes behind `at`, with at
// least kFastRoom bytes of room. Eight bytes or more back, words copy in
// order, each from bytes already written.
inline void CopyMatchFast(unsigned char* at, std::size_t back, unsigned length) {
    const unsigned char* from = at - back;
    unsigned char* const stop = at + length;
    if (back >= 8) {
        // Most matches are short: five words, whatever the length, spare
        // the branch that would mispredict on each.
        for (int k = 0; k < 5; ++k) CopyWord(at + 8 * k, from + 8 * k);
        at += 40;
        from += 40;
        while (at < stop) {
            CopyWord(at, from);
            at += 8;
            from += 8;
        }
        return;
    }
    if (back == 1) {
        std::memset(at, *from, length);
        return;
    }
    // Closer, the match repeats its first `back` bytes. A short one is
    // copied a word at a time, stepping by `back` bytes, each word read
    // where the one before was stored, so that it comes from that store:
    // the first `back` bytes of each are right, the rest rewritten next.
    if (length <= kShortRepeat) {
        do {
            CopyWord(at, from);
            at += back;
            from += back;
        } while (at < stop);
        return;
    }
    // A longer one: a word of the repeated bytes (read one by one, since a
    // word read over bytes just stored one by one waits for them) spread by
    // a product, then stored again and again a whole number of repeats on.
    static constexpr std::uint64_t kSpread[8] = {0,
                                                 0,
                                                 0x0001000100010001ull,
                                                 0x0001000001000001ull,
                                                 0x0000000100000001ull,
                                                 0x0000010000000001ull,
                                                 0x0001000000000001ull,
                                                 0x0100000000000001ull};
    std::uint64_t repeated = 0;
    for (std::size_t k = 0; k < back; ++k) repeated |= std::uint64_t{from[k]} << (8 * k);
    const std::uint64_t word = repeated * kSpread[back];
    // The most repeats of `back` bytes that fit a word, in bytes.
    static constexpr unsigned char kStride[8] = {0, 0, 8, 6, 8, 5, 6, 7};
    const std::size_t stride = kStride[back];
    for (; at < stop; at += stride) StoreLittle64(at, word);
}

// The value of a length or distance symbol found at the bits `saved`,
// which the symbol then took: its base and the extra bits after its
// codeword.
inline unsigned BaseAndExtra(Entry symbol, std::uint64_t saved) {
    return Value(symbol) + static_cast<unsigned>((saved & ((std::uint64_t{1} << Bits(symbol)) - 1)) >>
                                                 CodewordBits(symbol));
}

// A match after its length symbol: the length, the distance symbol and the
// distance. False when the distance symbol has no meaning; the caller checks
// the distance against what was written.
inline bool TakeMatch(Entry symbol, const DistanceCode& distance, BitReader& bits, unsigned* length,
                      std::size_t* back) {
    std::uint64_t saved = bits.held;
    bits.Drop(Bits(symbol));
    *length = BaseAndExtra(symbol, saved);
    const Entry where = distance.Decode(bits.held);
    if ((Op(where) & kOpBase) == 0) return false;
    saved = bits.held;
    bits.Drop(Bits(where));
    *back = BaseAndExtra(where, saved);
    return true;
}

// The symbols of one block up to its end. A length symbol, its extra bits,
// a distance symbol and its extra bits take at most 48 bits; a literal
// found in the table at most 10.
bool InflateSymbols(const LitLenCode& litlen, const DistanceCode& distance, BitReader& reader,
                    Output& output) {
    // While sixteen bytes of input and kFastRoom bytes of room remain,
    // whole words are loaded, no bit can lie past the end and nothing is
    // written past the buffer; the state stays in registers. Each step
    // starts with the bits just loaded and the table slot of the next
    // symbol looked up, which a match looks up before it copies. Most
    // symbols of real data are literals: up to three are taken per load.
    BitReader bits = reader;
    unsigned char* const begin = output.begin;
    unsigned char* const end = output.end;
    unsigned char* at = output.at;
    Entry symbol = 0;
    unsigned length;
    std::size_t back;
    if (bits.end - bits.next >= 16) {
        bits.RefillWord();
        symbol = litlen.Slot(bits.held);
    }
    for (;;) {
        if (bits.end - bits.next < 16 || end - at < kFastRoom) break;
        if (Op(symbol) == kOpLiteral) {
            bits.Drop(Bits(symbol));
            *at++ = static_cast<unsigned char>(Value(symbol));
            symbol = litlen.Slot(bits.held);
            if (Op(symbol) == kOpLiteral) {
                bits.Drop(Bits(symbol));
                *at++ = static_cast<unsigned char>(Value(symbol));
                symbol = litlen.Slot(bits.held);
                if (Op(symbol) == kOpLiteral) {
                    bits.Drop(Bits(symbol));
                    *at++ = static_cast<unsigned char>(Value(symbol));
                    bits.RefillWord();
                    symbol = litlen.Slot(bits.held);
                    continue;
                }
            }
            bits.RefillWord();
        }
        if (Op(symbol) == kOpLong) {
            symbol = litlen.DecodeLong(symbol, bits.held);
            if (Op(symbol) == kOpLiteral) {
                bits.Drop(Bits(symbol));
                *at++ = static_cast<unsigned char>(Value(symbol));
                bits.RefillWord();
                symbol = litlen.Slot(bits.held);
                continue;
            }
        }
        if (Op(symbol) == kOpEnd) {
            bits.Drop(Bits(symbol));
            reader = bits;
            output.at = at;
            return true;
        }
        if ((Op(symbol) & kOpBase) == 0 || !TakeMatch(symbol, distance, bits, &length, &back) ||
            back > static_cast<std::size_t>(at - begin)) {
            return false;
        }
        bits.RefillWord();
        symbol = litlen.Slot(bits.held);
        CopyMatchFast(at, back, length);
        at += length;
    }
    // The last bytes of input or room, with zeros past the end of the data
    // counted and every byte written checked against the room.
    for (;;) {
        bits.Refill();
        symbol = litlen.Decode(bits.held);
        if (Op(symbol) == kOpLiteral) {
            bits.Drop(Bits(symbol));
            if (!bits.Sound() || at == end) return false;
            *at++ = static_cast<unsigned char>(Value(symbol));
            continue;
        }
        if (Op(symbol) == kOpEnd) {
            bits.Drop(Bits(symbol));
            if (!bits.Sound()) return false;
            break;
        }
        if ((Op(symbol) & kOpBase) == 0 || !TakeMatch(symbol, distance, bits, &length, &back) ||
            !bits.Sound() || back > static_cast<std::size_t>(at - begin) ||
            length > static_cast<std::size_t>(end - at)) {
            return false;
        }
        for (const unsigned char* from = at - back; length > 0; --length) *at++ = *from++;
    }
    reader = bits;
    output.at = at;
    return true;
}

// The code lengths of a dynamic block's header, then its symbols.
bool InflateDynamicBlock(BitReader& bits, Output& output) {
    bits.Refill();
    const unsigned litlenCount = bits.Take(5) + 257;
    const unsigned distanceCount = bits.Take(5) + 1;
    const unsigned lengthCodes = bits.Take(4) + 4;
    if (litlenCount > 286 || distanceCount > 30) return false;
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::uint8_t codeLengths[19] = {};
    for (unsigned k = 0; k < lengthCodes; ++k) {
        bits.Refill();
        codeLengths[kOrder[k]] = static_cast<std::uint8_t>(bits.Take(3));
    }
    LengthsCode lengthsCode;
    if (!bits.Sound() || !lengthsCode.Build(codeLengths, 19, kMeanings.lengths, false)) {
        return false;
    }
    std::uint8_t lengths[286 + 30] = {};
    const unsigned total = litlenCount + distanceCount;
    for (unsigned have = 0; have < total;) {
        bits.Refill();
        const Entry symbol = lengthsCode.Decode(bits.held);
        bits.Drop(Bits(symbol));
        const std::uint32_t value = Value(symbol);
        if (value < 16) {
            lengths[have++] = static_cast<std::uint8_t>(value);
        } else {
            std::uint8_t repeated = 0;
            unsigned times;
            if (value == 16) {
                if (have == 0) return false;
                repeated = lengths[have - 1];
                times = 3 + bits.Take(2);
            } else if (value == 17) {
                times = 3 + bits.Take(3);
            } else {
                times = 11 + bits.Take(7);
            }
            if (times > total - have) return false;
            while (times-- > 0) lengths[have++] = repeated;
        }
        if (!bits.Sound()) return false;
    }
    if (lengths[256] == 0) return false;
    LitLenCode litlen;
    DistanceCode distance;
    return litlen.Build(lengths, static_cast<int>(litlenCount), kMeanings.litlen, true) &&
           distance.Build(lengths + litlenCount, static_cast<int>(distanceCount),
                          kMeanings.distance, true) &&
           InflateSymbols(litlen, distance, bits, output);
}

}  // namespace

bool FbxInflateWholeStream(unsigned char* out, std::uint64_t size, const unsigned char* data,
                           std::size_t length) {
    // The header: method 8, a window of at most 15 bits, no preset
    // dictionary, and its check.
    if (out == nullptr || data == nullptr || length < 2) return false;
    const unsigned method = data[0];
    const unsigned flags = data[1];
    if ((method << 8 | flags) % 31 != 0 || (method & 15) != 8 || (method >> 4) > 7 ||
        (flags & 0x20) != 0) {
        return false;
    }
    Output output{out, out, out + size};
    BitReader bits(data, length);
    bits.Restart(2);
    // The checksum is summed block by block, while the bytes just written
    // are still in the caches: summed at the end, a large array would be
    // read back from memory.
    std::uint32_t checksum = 1;
    for (bool last = false; !last;) {
        unsigned char* const blockStart = output.at;
        bits.Refill();
        last = bits.Take(1) != 0;
        const unsigned type = bits.Take(2);
        if (!bits.Sound()) return false;
        if (type == 0) {
            // Stored: from the next byte, the length, its complement and the
            // bytes themselves.
            bits.AlignToByte();
            std::size_t at = bits.BytePosition();
            if (length - at < 4) return false;
            const unsigned stored = data[at] | data[at + 1] << 8;
            const unsigned complement = data[at + 2] | data[at + 3] << 8;
            if (stored != (~complement & 0xFFFFu)) return false;
            at += 4;
            if (length - at < stored || static_cast<std::size_t>(output.end - output.at) < stored) {
                return false;
            }
            if (stored > 0) std::memcpy(output.at, data + at, stored);
            output.at += stored;
            bits.Restart(at + stored);
        } else if (type == 1) {
            if (!InflateSymbols(Fixed().litlen, Fixed().distance, bits, output)) return false;
        } else if (type == 2) {
            if (!InflateDynamicBlock(bits, output)) return false;
        } else {
            return false;
        }
        checksum = libdeflate_adler32(checksum, blockStart,
                                      static_cast<std::size_t>(output.at - blockStart));
    }
    // The checksum of the bytes, most significant byte first, ends the
    // stream from the next byte.
    bits.AlignToByte();
    if (!bits.Sound() || output.at != output.end) return false;
    const std::size_t at = bits.BytePosition();
    if (length - at != 4) return false;
    const std::uint32_t stored = static_cast<std::uint32_t>(data[at]) << 24 |
                                 static_cast<std::uint32_t>(data[at + 1]) << 16 |
                                 static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
    return checksum == stored;
}

}  // namespace rezida
