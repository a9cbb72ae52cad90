// A stream over a temporary file of its own, made on first open and deleted
// when the stream is discarded: the store behind the temp-file off-load
// peripheral.
#pragma once

#include <cstdint>

#include "foundation/files/caller_stream.h"
#include "foundation/strings/char_string.h"
#include "platform/file.h"

namespace rezida {

class FbxTmpFileStream final : public FbxCallerStream {
public:
    enum : std::int32_t { kStateClosed = 0, kStateOpen = 1, kStateDiscarded = 2 };

    FbxTmpFileStream() = default;
    // Closes the file; the file itself stays unless the stream was discarded.
    ~FbxTmpFileStream() override = default;
    FbxTmpFileStream(const FbxTmpFileStream&) = delete;
    FbxTmpFileStream& operator=(const FbxTmpFileStream&) = delete;

    std::int32_t State() override;
    // Makes a new, uniquely named file "tolp..." in the library's temporary
    // folder and opens it for reading and writing; true at once when open.
    // False when there is no temporary folder or the file cannot be made.
    // The stream data is not used.
    [[nodiscard]] bool Open(void* streamData) override;
    [[nodiscard]] bool Close() override;
    // Closes and deletes the file; a later Open makes a new one.
    [[nodiscard]] bool Discard() override;
    std::int32_t Write(const void* bytes, std::int32_t count) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t ReaderId() override { return -1; }
    std::int32_t WriterId() override { return -1; }
    // Any origin other than 0, 1 and 2 does nothing (false).
    [[nodiscard]] bool Seek(std::int64_t offset, std::int32_t origin) override;
    // Positions are 64-bit: the file keeps growing with every unload, and a
    // record past 2 GiB must still be found again.
    std::int64_t Position() override;
    [[nodiscard]] bool SeekTo(std::int64_t position) override;
    std::int32_t Error() override { return 0; }
    void ClearError() override {}

    // Writes what the C runtime still buffers to the file.
    bool Flush();
    // The file's path while it exists; empty otherwise.
    const char* PathText() const { return path_.Text(); }

private:
    platform::File file_;
    bool opened_ = false;
    bool discarded_ = false;
    FbxCharString path_;
};

}  // namespace rezida
