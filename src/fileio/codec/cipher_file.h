// The enciphered layer: file content after the key block is stored as
// 16-byte Twofish blocks, each enciphered by itself. Positions inside the
// layer are file positions of the plaintext.
#pragma once

#include <cstdint>

#include "fileio/codec/twofish.h"
#include "fileio/codec/wrapped_file.h"

namespace rezida {

class FbxCipherFile final : public FbxWrappedFile {
public:
    FbxCipherFile(const unsigned char key[16], std::int64_t base_offset, FbxWrappedFile* inner,
                  int state, bool owns_inner);

    // Opens the inner layer (for reading in mode 1, else for reading and
    // writing) and stands at the first enciphered byte.
    [[nodiscard]] bool Open(const char* path, int mode, bool binary, int cache_kilobytes) override;
    using FbxWrappedFile::Open;
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    // Bytes read: fewer than asked past the last block of the file.
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    // One line (its line feed kept) of at most max_bytes - 1 bytes, read byte
    // by byte through Read; null when a byte cannot be read.
    char* ReadString(char* buffer, std::int64_t max_bytes, bool stop_at_space) override;
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count) override;
    [[nodiscard]] bool Truncate(std::int64_t) override { return false; }
    bool AtEnd() override { return false; }
    std::int64_t Size() override { return 0; }
    void MemoryBlock(void**) override {}

    void CountBlocks();
    bool LoadBlock(std::int64_t index);
    // Enciphers the held block and writes it at its place in the file below.
    bool FlushBlock(std::int64_t index);
    // Writes out the block held for writing (it stays held); true when there
    // is none.
    bool Flush();

private:
    enum { kNone = 0, kRead = 1, kWritten = 3 };

    FbxTwofish cipher_;
    int last_inner_operation_ = kNone;
    std::int64_t position_;
    std::int64_t held_block_ = -1;
    std::int64_t last_inner_block_ = -1;
    std::int64_t last_block_ = -1;
    unsigned char plaintext_[16] = {};
    unsigned char ciphertext_[16] = {};
};

}  // namespace rezida
