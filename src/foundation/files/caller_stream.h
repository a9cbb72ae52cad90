// The stream interface a calling program implements to hand the library its
// own storage in place of a file; a plain file bound to one forwards its
// operations to it.
#pragma once

#include <cstdint>

namespace rezida {

class FbxCallerStream {
public:
    virtual ~FbxCallerStream() = default;

    // The stream's own state code (for example open or closed).
    virtual std::int32_t State() = 0;
    // Opens the stream over the caller's data; true when it is ready.
    [[nodiscard]] virtual bool Open(void* streamData) = 0;
    [[nodiscard]] virtual bool Close() = 0;
    // Closes the stream and throws away what it holds.
    [[nodiscard]] virtual bool Discard() = 0;
    // Bytes taken or delivered; zero or less when nothing was.
    virtual std::int32_t Write(const void* bytes, std::int32_t count) = 0;
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    // One text line, or one word when stopAtSpace is set, of at most
    // maxBytes - 1 bytes plus a terminator; null when nothing could be read.
    // The default reads byte by byte through Read: a line keeps its line end
    // and ends after a carriage return or a line feed; a word ends at a
    // white-space byte, which is consumed and not stored.
    virtual char* ReadString(char* buffer, std::int32_t maxBytes, bool stopAtSpace);
    // The ids of the format the stream's content is in, for the importer
    // (-1 lets it choose) and the exporter.
    virtual std::int32_t ReaderId() = 0;
    virtual std::int32_t WriterId() = 0;
    // Origins: 0 from the start, 1 from the current position, 2 from the end.
    [[nodiscard]] virtual bool Seek(std::int64_t offset, std::int32_t origin) = 0;
    virtual std::int64_t Position() = 0;
    [[nodiscard]] virtual bool SeekTo(std::int64_t position) = 0;
    // Non-zero when an operation failed since the last ClearError.
    virtual std::int32_t Error() = 0;
    virtual void ClearError() = 0;
};

}  // namespace rezida
