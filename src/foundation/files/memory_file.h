// A file over a block of memory, for data the caller already holds and for
// writing into memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/files/disk_file.h"

namespace rezida {

class FbxMemoryFile : public FbxDiskFile {
public:
    FbxMemoryFile() = default;
    // Closes: the caller's block is forgotten, never freed.
    ~FbxMemoryFile() override;

    // Serves the block of size bytes, from its start, in mode 4; false for
    // null data or a file already open. The block stays the caller's and is
    // never reallocated or freed here: a write past its end moves the content
    // to a block of the file's own, from the memory hooks, which MemoryBlock
    // hands out (and then it is the caller's too).
    [[nodiscard]] bool AttachBlock(void* data, std::size_t size);

    // A memory file opens only through AttachBlock.
    [[nodiscard]] bool AttachStream(FbxCallerStream* stream, void* streamData) override;
    [[nodiscard]] bool Open(const char* path, int mode, bool binary) override;
    // Forgets the block (data null, size 0), freeing it only when it is the
    // file's own and was never handed out; always true.
    [[nodiscard]] bool Close() override;
    // Any origin other than the three leaves the cursor; a position beyond
    // the end, or before the start, puts it at the end. True when the cursor
    // landed where it was asked to.
    [[nodiscard]] bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    // A line, or a word after the blanks before it, exactly as a plain file
    // reads the same bytes. (A word read that stopped at a leading blank
    // without taking it would give the same empty word for ever.)
    char* ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) override;
    // Grows the block to exactly the bytes written when they pass its end; a
    // failed growth writes nothing and returns 0, the old block kept.
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count) override;
    [[nodiscard]] bool Truncate(std::int64_t size) override;
    bool AtEnd() override;
    std::int64_t Size() override;
    // Hands out the block; a block of the file's own becomes the caller's.
    void MemoryBlock(void** out) override;

private:
    class BlockSource;

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cursor_ = 0;
    // The block was made here and not handed out yet.
    bool ownsBlock_ = false;
};

}  // namespace rezida
