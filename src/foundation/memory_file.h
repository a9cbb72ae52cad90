// A file over a block of memory, for data the caller already holds and for
// writing into memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/disk_file.h"

namespace rezida {

class FbxMemoryFile : public FbxDiskFile {
public:
    FbxMemoryFile() = default;
    // Forgets the block without freeing it.
    ~FbxMemoryFile() override;

    // Serves the block of size bytes, from its start, in mode 4; false for
    // null data or a file already open. The block stays the caller's, but a
    // write past its end reallocates it through the memory hooks, so a block
    // that will be written must come from them; MemoryBlock hands out where
    // it then lives.
    [[nodiscard]] bool AttachBlock(void* data, std::size_t size);

    // A memory file opens only through AttachBlock.
    [[nodiscard]] bool AttachStream(FbxCallerStream* stream, void* streamData) override;
    [[nodiscard]] bool Open(const char* path, int mode, bool binary) override;
    // Forgets the block (data null, size 0); always true.
    [[nodiscard]] bool Close() override;
    // Any origin other than the three leaves the cursor; a position beyond
    // the end, or before the start, puts it at the end. True when the cursor
    // landed where it was asked to.
    [[nodiscard]] bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    char* ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) override;
    // Grows the block to exactly the bytes written when they pass its end; a
    // failed growth writes nothing and returns 0, the old block kept.
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count) override;
    [[nodiscard]] bool Truncate(std::int64_t size) override;
    bool AtEnd() override;
    std::int64_t Size() override;
    void MemoryBlock(void** out) override;

private:
    class BlockSource;

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cursor_ = 0;
};

}  // namespace rezida
