// A file read and written through a buffer of its own, for the codec's many
// small reads and writes. Requests of at least a buffer's size go straight to
// the file without a copy.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/files/disk_file.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

class FbxBufferedFile : public FbxDiskFile {
public:
    static constexpr std::uint64_t kDefaultBufferSize = 8192;
    // Requests above this size get kLargeBufferSize bytes.
    static constexpr std::uint64_t kLargestPlainRequest = 32768;
    static constexpr std::uint64_t kLargeBufferSize = 33554432;

    FbxBufferedFile() = default;
    // Writes out what the buffer still holds, then closes.
    ~FbxBufferedFile() override;

    // The buffer size wanted at the next Open: 0 gives kDefaultBufferSize,
    // anything above kLargestPlainRequest gives kLargeBufferSize, other
    // sizes are kept.
    void SetBufferSize(std::uint64_t bytes) { bufferSize_ = bytes; }
    std::uint64_t BufferSize() const { return bufferSize_; }
    // The size of the buffer in use while open; 0 while closed.
    std::size_t BufferCapacity() const { return capacity_; }

    // Modes 1 (read), 2 (read and write an existing file), 3 and 4; the
    // append mode is refused. The file is always binary.
    [[nodiscard]] bool Open(const char* path, int mode, bool binary) override;
    // Writes out the buffer and closes the file; false when any buffered byte
    // did not reach it.
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    char* ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) override;
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count) override;
    // The buffered file cannot change its length.
    [[nodiscard]] bool Truncate(std::int64_t size) override;
    bool AtEnd() override;
    // The length, buffered bytes not yet written included. (Not 0, as for a
    // file without a length: a caller that sizes its reads by Size would
    // take a file full of bytes for an empty one.)
    std::int64_t Size() override;

private:
    class BufferSource;

    // What the buffer holds: nothing, bytes read from the file at
    // bufferStart_, or bytes to be written there.
    enum class Content { Empty, Read, Written };

    // Writes out written content; the buffer is empty afterwards, whatever
    // the outcome. `written` receives the bytes that reached the file.
    bool WriteOut(std::size_t* written = nullptr);
    // Drops read content, keeping the position.
    void DropRead();
    // Fills the buffer from the file at the current position; false when
    // nothing more could be read.
    bool Refill();
    // Moves a request of at least a buffer's size straight between the
    // caller and the file at the current position, past the buffer.
    template <typename Transfer>
    std::size_t Direct(Transfer transfer);
    // Moves the system file to position unless it stands there already.
    bool PlaceFile(std::int64_t position);

    std::uint64_t bufferSize_ = kDefaultBufferSize;
    std::unique_ptr<unsigned char, FbxBlockDeleter> buffer_;
    std::size_t capacity_ = 0;
    Content content_ = Content::Empty;
    // The file position of the buffer's first byte; with an empty buffer,
    // the position of the file as its user sees it.
    std::int64_t bufferStart_ = 0;
    // Next byte of the buffer to read or write; fill_ meaningful bytes.
    std::size_t cursor_ = 0;
    std::size_t fill_ = 0;
    // Where the system file stands; -1 when unknown.
    std::int64_t filePosition_ = 0;
    // A write-out failed since Open: Close reports it.
    bool lostWrites_ = false;
};

}  // namespace rezida
