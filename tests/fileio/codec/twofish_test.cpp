#include "fileio/codec/twofish.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rezida {
namespace {

// The published 128-bit chained test: each step's key is the plaintext of
// the step before, and each plaintext the ciphertext before it.
TEST(TwofishTest, MatchesPublishedChainedVectors) {
    const unsigned char expected[3][16] = {
        {0x9F, 0x58, 0x9F, 0x5C, 0xF6, 0x12, 0x2C, 0x32, 0xB6, 0xBF, 0xEC, 0x2F, 0x2A, 0xE8, 0xC3, 0x5A},
        {0xD4, 0x91, 0xDB, 0x16, 0xE7, 0xB1, 0xC3, 0x9E, 0x86, 0xCB, 0x08, 0x6B, 0x78, 0x9F, 0x54, 0x19},
        {0x01, 0x9F, 0x98, 0x09, 0xDE, 0x17, 0x11, 0x85, 0x8F, 0xAA, 0xC3, 0xA3, 0xBA, 0x20, 0xFB, 0xC3},
    };
    unsigned char key[16] = {}, plain[16] = {};
    for (const auto& want : expected) {
        const FbxTwofish cipher(key);
        unsigned char out[16], back[16];
        cipher.EncryptBlock(plain, out);
        EXPECT_EQ(std::memcmp(out, want, 16), 0);
        cipher.DecryptBlock(out, back);
        EXPECT_EQ(std::memcmp(back, plain, 16), 0);
        std::memcpy(key, plain, 16);
        std::memcpy(plain, out, 16);
    }
}

}  // namespace
}  // namespace rezida
