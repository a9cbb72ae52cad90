// The file layer the codec reads and writes through: a file in its own right
// that forwards every operation to the layer below it, or, at the bottom of
// the chain, to the plain, buffered, memory or caller's file it holds. The
// enciphered and checksum layers derive from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/files/disk_file.h"

namespace rezida {

class FbxCallerStream;

class FbxWrappedFile : public FbxDiskFile {
public:
    enum State { kClosed = 0, kReading = 1, kStreamWriting = 2, kWriting = 3 };

    FbxWrappedFile(std::int64_t base_offset, FbxWrappedFile* inner, int state, bool owns_inner);
    // Destroys the inner layer and the terminal file when it owns them.
    ~FbxWrappedFile() override;

    // --- The terminal file (with an inner layer, the inner layer's) ---
    // Opens a path through a plain file (cache size 0) or a buffered one of
    // cache_kilobytes x 1024 bytes; reading state for mode 1, else writing.
    [[nodiscard]] virtual bool Open(const char* path, int mode, bool binary, int cache_kilobytes);
    [[nodiscard]] bool Open(const char* path, int mode, bool binary) override;
    // Binds a caller stream; reading state when the mode text holds 'r'.
    [[nodiscard]] bool AttachStream(FbxCallerStream* stream, void* stream_data,
                                    const char* mode_text);
    [[nodiscard]] bool AttachStream(FbxCallerStream* stream, void* stream_data) override;
    // Serves a caller's block of memory, which the layer only reads.
    [[nodiscard]] bool OpenMemory(const void* memory, std::size_t size);
    // Serves a caller's block of memory for writing: writes past its end grow
    // it through the memory hooks, so the block must come from them, and
    // MemoryBlock hands out where it then lives.
    [[nodiscard]] bool OpenMemoryForWrite(void* memory, std::size_t size);
    // Uses a caller's file without owning it; the state follows its open
    // mode. With an inner layer the file goes to that layer.
    bool AttachFile(FbxDiskFile* file);

    // --- The file operations, forwarded down the chain ---
    // Closes the layer; a terminal file it does not own is let go of, open.
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    char* ReadString(char* buffer, std::int64_t max_bytes, bool stop_at_space) override;
    [[nodiscard]] std::size_t Write(const void* bytes, std::size_t count) override;
    [[nodiscard]] bool Truncate(std::int64_t size) override;
    bool AtEnd() override;
    std::int64_t Size() override;
    // The block of this layer's own terminal file.
    void MemoryBlock(void** out) override;

    // Answered by the file at the bottom of the chain.
    bool IsOpened() const;
    const char* PathText() const;
    int HasError() const;
    void ResetError();
    // The open mode of this layer's terminal file; 0 without one.
    int OpenMode() const;

    std::int64_t BaseOffset() const { return base_offset_; }
    int LayerState() const { return state_; }
    FbxWrappedFile* Inner() const { return inner_; }

protected:
    // The file at the bottom of the chain (null when there is none yet).
    FbxDiskFile* Bottom() const;
    // Keeps the open state of this object, as a file, in step with the
    // chain: formatted writes and callers holding it as a plain file ask it.
    void SyncOpenState();

    std::int64_t base_offset_;
    FbxWrappedFile* inner_;
    int state_;

    bool FromInner(bool opened);

private:
    // Replaces an owned terminal file by `file` (owned or not).
    void SetTerminal(FbxDiskFile* file, bool owned);

    FbxDiskFile* terminal_ = nullptr;
    bool owns_inner_;
    bool owns_terminal_ = true;
};

}  // namespace rezida
