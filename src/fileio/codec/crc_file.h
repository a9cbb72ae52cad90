// The checksum layer: CRC-32/BZIP2 over every byte of the file below it. A
// file that ends in the complement of the CRC of all bytes before it, most
// significant byte first, leaves the register at a fixed residue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/codec/wrapped_file.h"

namespace rezida {

class FbxCrcFile final : public FbxWrappedFile {
public:
    static constexpr std::uint32_t kResidue = 0xC704DD7B;

    FbxCrcFile(std::int64_t base_offset, FbxWrappedFile* inner, int state, bool owns_inner);

    // The register after every byte of the file, not complemented.
    std::uint32_t Compute();
    bool IsValid();
    // A file written through the layer ends in the complement of its CRC,
    // most significant byte first.
    [[nodiscard]] bool Close() override;

    // Feeds bytes to a register (which starts at 0xFFFFFFFF).
    static std::uint32_t Update(std::uint32_t crc, const void* data, std::size_t length);
};

}  // namespace rezida
