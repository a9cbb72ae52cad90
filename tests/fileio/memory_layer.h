// A file layer over bytes held by the test, standing in for the files the
// codec opens in a program.
#pragma once

#include <cstring>
#include <vector>

#include "fileio/wrapped_file.h"

namespace rezida::testing {

// Opens as a reading file with no real handle behind it and keeps its own position and open flag.
// The position stays between 0 and the byte count.
class MemoryLayer final : public FbxWrappedFile {
public:
    explicit MemoryLayer(std::vector<unsigned char> bytes)
        : FbxWrappedFile(0, nullptr, kReading, false), bytes_(std::move(bytes)) {}

    bool Close() override {
        open_ = false;
        state_ = kClosed;
        return true;
    }
    // Origin 1 counts from the position, 2 from the end, anything else from the start. A target
    // outside the bytes, even a negative one, lands at the end: with 10 bytes and position 4,
    // Seek(-6, 1) gives -2 and so 10.
    void Seek(std::int64_t offset, int origin) override {
        std::int64_t target = offset;
        if (origin == 1) target += position_;
        if (origin == 2) target += static_cast<std::int64_t>(bytes_.size());
        if (target < 0 || target > static_cast<std::int64_t>(bytes_.size())) {
            target = static_cast<std::int64_t>(bytes_.size());
        }
        position_ = target;
    }
    std::int64_t Tell() override { return position_; }
    // Returns what is left when count asks for more, and 0 at the end or once closed.
    std::int64_t Read(void* buffer, std::int64_t count) override {
        if (!open_ || buffer == nullptr || count <= 0) return 0;
        const std::int64_t left = static_cast<std::int64_t>(bytes_.size()) - position_;
        const std::int64_t n = count < left ? count : left;
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    bool AtEnd() override { return position_ >= static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    bool IsOpened() override { return open_; }

private:
    std::vector<unsigned char> bytes_;
    std::int64_t position_ = 0;
    bool open_ = true;
};

}  // namespace rezida::testing
