/*
 * Manages the lifetime of one C stream and passes transfers and indicator queries on to it. A null
 * stream pointer is the closed state. Destruction and move assignment both go through Close, so
 * buffered bytes are flushed before a stream is dropped.
 */
#include "platform/file.h"

#include <cstdio>
#include <utility>

#include "platform/file_seek.h"

namespace rezida::platform {
namespace detail {

int SeekWhence(SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin:
            return SEEK_SET;
        case SeekOrigin::Current:
            return SEEK_CUR;
        case SeekOrigin::End:
            return SEEK_END;
    }
    return SEEK_SET;
}

}  // namespace detail

File::~File() { (void)Close(); }

File::File(File&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the very stream it should keep.
    if (this != &other) {
        (void)Close();
        stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
}

bool File::Close() {
    if (stream_ == nullptr) return true;
    // The member is cleared first, so the file counts as closed even when a later step fails, and
    // a second Close returns true.
    std::FILE* stream = std::exchange(stream_, nullptr);
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // This ends the stream's life, so the error indicator had to be read before it; it runs even
    // after a failed flush.
    const bool closed = std::fclose(stream) == 0;
    return flushed && closed;
}

std::size_t File::Read(void* buffer, std::size_t count) {
    if (stream_ == nullptr || buffer == nullptr || count == 0) return 0;
    return std::fread(buffer, 1, count, stream_);
}

std::size_t File::Write(const void* bytes, std::size_t count) {
    if (stream_ == nullptr || bytes == nullptr || count == 0) return 0;
    return std::fwrite(bytes, 1, count, stream_);
}

bool File::Flush() { return stream_ != nullptr && std::fflush(stream_) == 0; }

bool File::AtEnd() const { return stream_ != nullptr && std::feof(stream_) != 0; }

bool File::HasError() const { return stream_ != nullptr && std::ferror(stream_) != 0; }

void File::ClearError() {
    if (stream_ != nullptr) std::clearerr(stream_);
}

bool File::DisableBuffering() {
    return stream_ != nullptr && std::setvbuf(stream_, nullptr, _IONBF, 0) == 0;
}

void File::UnreadByte(int byte) { ungetc(byte, stream_); }

}  // namespace rezida::platform
