// A caller stream over a byte vector the test keeps, read and written like a
// file opened "w+". It can stand in for a device that fills up: writes past
// `capacity` bytes are cut short and flag an error, as on a full disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/files/caller_stream.h"

namespace rezida::testing {

class VectorStream final : public FbxCallerStream {
public:
    explicit VectorStream(std::vector<unsigned char>* bytes,
                          std::size_t capacity = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), capacity_(capacity) {}

    std::int32_t State() override { return open_ ? 1 : 0; }
    bool Open(void*) override {
        open_ = true;
        return true;
    }
    bool Close() override {
        open_ = false;
        return true;
    }
    bool Discard() override { return Close(); }
    std::int32_t Write(const void* data, std::int32_t count) override {
        if (!open_ || data == nullptr || count <= 0) return 0;
        std::size_t n = static_cast<std::size_t>(count);
        if (position_ >= capacity_) n = 0;
        if (n > capacity_ - position_) n = capacity_ - position_;
        if (n < static_cast<std::size_t>(count)) error_ = 1;
        if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
        if (n > 0) std::memcpy(bytes_->data() + position_, data, n);
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Read(void* buffer, std::int32_t count) override {
        if (!open_ || buffer == nullptr || count <= 0 || position_ >= bytes_->size()) return 0;
        const std::size_t n = std::min(bytes_->size() - position_, static_cast<std::size_t>(count));
        std::memcpy(buffer, bytes_->data() + position_, n);
        position_ += n;
        bytes_read_ += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t ReaderId() override { return -1; }
    std::int32_t WriterId() override { return -1; }
    bool Seek(std::int64_t offset, std::int32_t origin) override {
        const std::int64_t base = origin == 1   ? static_cast<std::int64_t>(position_)
                                  : origin == 2 ? static_cast<std::int64_t>(bytes_->size())
                                                : 0;
        return SeekTo(base + offset);
    }
    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    bool SeekTo(std::int64_t position) override {
        if (position < 0) return false;
        position_ = static_cast<std::size_t>(position);
        return true;
    }
    std::int32_t Error() override { return error_; }
    void ClearError() override { error_ = 0; }
    // Every byte handed to a reader so far, however often.
    std::size_t BytesRead() const { return bytes_read_; }

private:
    std::vector<unsigned char>* bytes_;
    std::size_t capacity_;
    std::size_t position_ = 0;
    std::size_t bytes_read_ = 0;
    std::int32_t error_ = 0;
    bool open_ = false;
};

}  // namespace rezida::testing
