/*
 * Guards a file with a 32-bit checksum: Close appends it to a file being written, and IsValid
 * checks it on a file being read. Both rest on Compute, which runs the whole file through Update
 * and a table built at compile time, then returns to the earlier position.
 */
#include "fileio/codec/crc_file.h"

#include <array>

namespace rezida {

namespace {

// Entry i is the effect of shifting byte i out of the register, top bit first. For i = 1, seven
// plain shifts bring the bit to the top and the eighth shifts it out, leaving 0x04C11DB7.
constexpr std::array<std::uint32_t, 256> BuildTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = BuildTable();

}  // namespace

FbxCrcFile::FbxCrcFile(std::int64_t base_offset, FbxWrappedFile* inner, int state,
                       bool owns_inner)
    : FbxWrappedFile(base_offset, inner, state, owns_inner) {}

std::uint32_t FbxCrcFile::Update(std::uint32_t crc, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) crc = (crc << 8) ^ kTable[(crc >> 24) ^ bytes[i]];
    return crc;
}

std::uint32_t FbxCrcFile::Compute() {
    const std::int64_t here = Tell();
    std::uint32_t crc = 0xFFFFFFFFu;
    if (Seek(0, kFromStart)) {
        // The register takes the bytes one at a time, so a larger chunk
        // gains little, and the check runs on the loading thread's stack.
        unsigned char chunk[4096];
        for (;;) {
            const std::size_t n = Read(chunk, sizeof chunk);
            crc = Update(crc, chunk, n);
            // A short read ends the loop, so a length that is a multiple of 4096 takes one more
            // read of zero bytes, which leaves the register unchanged.
            if (n < sizeof chunk) break;
        }
    }
    (void)Seek(here, kFromStart);
    return crc;
}

bool FbxCrcFile::Close() {
    bool appended = true;
    if (state_ == kWriting) {
        const std::uint32_t crc = ~Compute();
        const unsigned char bytes[4] = {static_cast<unsigned char>(crc >> 24),
                                        static_cast<unsigned char>(crc >> 16),
                                        static_cast<unsigned char>(crc >> 8),
                                        static_cast<unsigned char>(crc)};
        // Compute has gone back to the earlier position, so the four bytes need their own seek to
        // the end.
        appended = Seek(0, kFromEnd) && Write(bytes, sizeof bytes) == sizeof bytes;
    }
    const bool closed = FbxWrappedFile::Close();
    return appended && closed;
}

bool FbxCrcFile::IsValid() { return state_ == kReading && Compute() == kResidue; }

}  // namespace rezida
