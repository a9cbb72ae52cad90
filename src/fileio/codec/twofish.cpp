/*
 * Enciphers and deciphers single 16-byte blocks with Twofish under a 128-bit key. The byte
 * permutations and the MDS columns are worked out at compile time, and H joins them into the keyed
 * mixing function. The constructor runs H to fill the subkeys and the four S-box tables, which are
 * the object's whole state. Both block methods only read that state and reach the S-boxes through
 * G, so one object serves any number of blocks under its key.
 */
#include "fileio/codec/twofish.h"

#include <array>

namespace rezida {

namespace {

using Nibbles = std::array<std::array<std::uint8_t, 16>, 4>;

// The 4-bit permutations from which the fixed byte permutations q0 and q1
// are built.
constexpr Nibbles kQ0Nibbles = {{
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
}};
constexpr Nibbles kQ1Nibbles = {{
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
}};

// Rotates a 4-bit value right by one: the lowest bit comes back as bit 3, so 0x1 gives 0x8 and 0xE
// gives 0x7. The mask drops what the left shift pushes above the nibble.
constexpr std::uint8_t Ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

// Splits x into nibbles and runs two rounds of mixing and table look-up, the first with rows 0 and
// 1 of t, the second with rows 2 and 3. The halves swap places on output, b going high. For x = 0
// with kQ0Nibbles the first round gives a = 8, b = 0xE, the second a = 9, b = 0xA, so q[0] is
// 0xA9.
constexpr std::array<std::uint8_t, 256> BuildQ(const Nibbles& t) {
    std::array<std::uint8_t, 256> q{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t a = static_cast<std::uint8_t>(x >> 4), b = static_cast<std::uint8_t>(x & 15);
        for (int round = 0; round < 2; ++round) {
            const std::uint8_t a1 = a ^ b;
            const std::uint8_t b1 = static_cast<std::uint8_t>(a ^ Ror4(b) ^ ((8 * a) & 15));
            a = t[2 * round][a1];
            b = t[2 * round + 1][b1];
        }
        q[x] = static_cast<std::uint8_t>((b << 4) | a);
    }
    return q;
}

constexpr std::array<std::uint8_t, 256> kQ0 = BuildQ(kQ0Nibbles);
constexpr std::array<std::uint8_t, 256> kQ1 = BuildQ(kQ1Nibbles);

// Multiplication in GF(2^8) modulo the given primitive polynomial.
constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b, unsigned poly) {
    // x holds a times the current power of two and is added, by exclusive or, for each set bit of
    // b. The polynomial includes bit 8, so the reduction clears that bit and x stays below 256:
    // 0x80 times 2 under 0x169 gives 0x100 ^ 0x169 = 0x69.
    unsigned result = 0, x = a;
    for (; b != 0; b >>= 1) {
        if (b & 1) result ^= x;
        x <<= 1;
        if (x & 0x100) x ^= poly;
    }
    return static_cast<std::uint8_t>(result);
}

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;

constexpr std::uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                     {0x5B, 0xEF, 0xEF, 0x01},
                                     {0xEF, 0x5B, 0x01, 0xEF},
                                     {0xEF, 0x01, 0xEF, 0x5B}};

constexpr std::uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Both rotations need n from 1 to 31, since n = 0 would shift a 32-bit word by 32, which is
// undefined.
constexpr std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr std::uint32_t Ror(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint8_t ByteOf(std::uint32_t x, int i) { return static_cast<std::uint8_t>(x >> (8 * i)); }

// Assembled byte by byte, lowest first, so the result depends neither on the machine's byte order
// nor on the alignment of p.
std::uint32_t LoadWord(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void StoreWord(std::uint32_t x, unsigned char* p) {
    for (int i = 0; i < 4; ++i) p[i] = ByteOf(x, i);
}

// The column j of the MDS product for every byte y in position j, worked
// out when compiling: a key schedule then costs a table look-up per byte.
using MdsColumns = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr MdsColumns BuildMdsColumns() {
    MdsColumns columns{};
    for (int j = 0; j < 4; ++j) {
        for (int y = 0; y < 256; ++y) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                // Row i lands in byte i of the word: for j = 0 and y = 1 the column 01, 5B, EF, EF
                // becomes 0xEFEF5B01.
                word |= static_cast<std::uint32_t>(
                            GfMul(kMds[i][j], static_cast<std::uint8_t>(y), kMdsPoly))
                        << (8 * i);
            }
            columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(y)] = word;
        }
    }
    return columns;
}

constexpr MdsColumns kMdsColumns = BuildMdsColumns();

std::uint32_t MdsColumn(int j, std::uint8_t y) {
    return kMdsColumns[static_cast<std::size_t>(j)][y];
}

// The byte permutations of h for a 128-bit key: position j passes through
// q(j,0), then the first key word's byte, q(j,1), the second key word's byte,
// and q(j,2).
std::uint8_t HByte(int j, std::uint8_t x, std::uint32_t l0, std::uint32_t l1) {
    static constexpr const std::array<std::uint8_t, 256>* kChain[4][3] = {
        {&kQ0, &kQ0, &kQ1}, {&kQ1, &kQ0, &kQ0}, {&kQ0, &kQ1, &kQ1}, {&kQ1, &kQ1, &kQ0}};
    // l1 is mixed in before l0, so swapping the two arguments changes the result.
    std::uint8_t y = (*kChain[j][0])[x] ^ ByteOf(l1, j);
    y = (*kChain[j][1])[y] ^ ByteOf(l0, j);
    return (*kChain[j][2])[y];
}

std::uint32_t H(std::uint32_t x, std::uint32_t l0, std::uint32_t l1) {
    std::uint32_t z = 0;
    for (int j = 0; j < 4; ++j) z ^= MdsColumn(j, HByte(j, ByteOf(x, j), l0, l1));
    return z;
}

}  // namespace

FbxTwofish::FbxTwofish(const unsigned char key[16]) {
    const std::uint32_t m[4] = {LoadWord(key), LoadWord(key + 4), LoadWord(key + 8),
                                LoadWord(key + 12)};
    // S-box key words from the Reed-Solomon code over the key bytes; they
    // enter h in reverse order.
    std::uint32_t s[2];
    for (int i = 0; i < 2; ++i) {
        std::uint32_t word = 0;
        for (int row = 0; row < 4; ++row) {
            std::uint8_t acc = 0;
            // Addition in the field is exclusive or, so acc gathers one matrix row times key bytes
            // 8i to 8i + 7.
            for (int col = 0; col < 8; ++col) acc ^= GfMul(kRs[row][col], key[8 * i + col], kRsPoly);
            word |= static_cast<std::uint32_t>(acc) << (8 * row);
        }
        s[i] = word;
    }
    // Multiplying by this repeats an index in all four bytes, 6 giving 0x06060606; the largest
    // index, 39, causes no carry between bytes.
    constexpr std::uint32_t kRho = 0x01010101;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t a = H(2 * i * kRho, m[0], m[2]);
        const std::uint32_t b = Rol(H((2 * i + 1) * kRho, m[1], m[3]), 8);
        // Sums wrap modulo 2^32, which the cipher relies on. Even key words feed a and odd ones b.
        subkeys_[2 * i] = a + b;
        subkeys_[2 * i + 1] = Rol(a + 2 * b, 9);
    }
    for (int j = 0; j < 4; ++j) {
        for (int x = 0; x < 256; ++x) {
            // With the key words folded in here, G(x) equals H(x, s[1], s[0]) at the cost of four
            // look-ups.
            sbox_[j][x] = MdsColumn(j, HByte(j, static_cast<std::uint8_t>(x), s[1], s[0]));
        }
    }
}

std::uint32_t FbxTwofish::G(std::uint32_t x) const {
    return sbox_[0][ByteOf(x, 0)] ^ sbox_[1][ByteOf(x, 1)] ^ sbox_[2][ByteOf(x, 2)] ^
           sbox_[3][ByteOf(x, 3)];
}

void FbxTwofish::EncryptBlock(const unsigned char in[16], unsigned char out[16]) const {
    std::uint32_t r[4];
    // Subkeys 0 to 3 whiten the input, 4 to 7 the output, and 8 to 39 serve the rounds, two each.
    // All of the input is read before any output is written, so in and out may be the same buffer.
    for (int i = 0; i < 4; ++i) r[i] = LoadWord(in + 4 * i) ^ subkeys_[i];
    for (int round = 0; round < 16; ++round) {
        const std::uint32_t t0 = G(r[0]);
        const std::uint32_t t1 = G(Rol(r[1], 8));
        const std::uint32_t f0 = t0 + t1 + subkeys_[2 * round + 8];
        const std::uint32_t f1 = t0 + 2 * t1 + subkeys_[2 * round + 9];
        const std::uint32_t n0 = Ror(r[2] ^ f0, 1);
        const std::uint32_t n1 = Rol(r[3], 1) ^ f1;
        r[2] = r[0];
        r[3] = r[1];
        r[0] = n0;
        r[1] = n1;
    }
    // The shift by two undoes the swap of halves made by the last round, so the words go out in
    // the order r[2], r[3], r[0], r[1].
    for (int i = 0; i < 4; ++i) StoreWord(r[(i + 2) % 4] ^ subkeys_[i + 4], out + 4 * i);
}

void FbxTwofish::DecryptBlock(const unsigned char in[16], unsigned char out[16]) const {
    std::uint32_t r[4];
    // Removes the output whitening and puts each word back where the last enciphering round left
    // it.
    for (int i = 0; i < 4; ++i) r[(i + 2) % 4] = LoadWord(in + 4 * i) ^ subkeys_[i + 4];
    for (int round = 15; round >= 0; --round) {
        // Undo one round: the previous (r0, r1) are the current (r2, r3).
        const std::uint32_t p0 = r[2], p1 = r[3];
        // The round left this half unchanged, so the same f0 and f1 can be computed again and G
        // never needs an inverse.
        const std::uint32_t t0 = G(p0);
        const std::uint32_t t1 = G(Rol(p1, 8));
        const std::uint32_t f0 = t0 + t1 + subkeys_[2 * round + 8];
        const std::uint32_t f1 = t0 + 2 * t1 + subkeys_[2 * round + 9];
        // Enciphering combined with f0 and then rotated right, so here the rotation is undone
        // first; the other word was rotated first, so its f1 comes off before the rotation.
        const std::uint32_t p2 = Rol(r[0], 1) ^ f0;
        const std::uint32_t p3 = Ror(r[1] ^ f1, 1);
        r[0] = p0;
        r[1] = p1;
        r[2] = p2;
        r[3] = p3;
    }
    for (int i = 0; i < 4; ++i) StoreWord(r[i] ^ subkeys_[i], out + 4 * i);
}

}  // namespace rezida
