// The Twofish block cipher (128-bit key, 16 rounds, 128-bit blocks), used in
// ECB mode by the enciphered file layer. Written from the published
// algorithm; the key-dependent S-boxes are expanded once per key.
#pragma once

#include <cstdint>

namespace rezida {

class FbxTwofish {
public:
    explicit FbxTwofish(const unsigned char key[16]);

    void EncryptBlock(const unsigned char in[16], unsigned char out[16]) const;
    void DecryptBlock(const unsigned char in[16], unsigned char out[16]) const;

private:
    std::uint32_t G(std::uint32_t x) const;

    std::uint32_t subkeys_[40];
    std::uint32_t sbox_[4][256];
};

}  // namespace rezida
