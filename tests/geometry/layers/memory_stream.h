// A caller stream over bytes in memory for the content-form tests: writes
// append, reads consume from the front, and a byte limit makes every write
// or read that would pass it move only what fits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/files/caller_stream.h"

namespace rezida::testing {

class MemoryStream : public FbxCallerStream {
public:
    std::vector<unsigned char> bytes;
    std::size_t readPosition = 0;
    // Bytes a write may still add, or a read may still take.
    std::size_t limit = std::numeric_limits<std::size_t>::max();

    std::int32_t State() override { return 1; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Discard() override {
        bytes.clear();
        readPosition = 0;
        return true;
    }
    std::int32_t Write(const void* data, std::int32_t count) override {
        const std::size_t n = std::min(static_cast<std::size_t>(count), limit);
        limit -= n;
        const auto* first = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), first, first + n);
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Read(void* buffer, std::int32_t count) override {
        const std::size_t n =
            std::min({static_cast<std::size_t>(count), limit, bytes.size() - readPosition});
        limit -= n;
        if (n > 0) std::memcpy(buffer, bytes.data() + readPosition, n);
        readPosition += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t ReaderId() override { return -1; }
    std::int32_t WriterId() override { return -1; }
    bool Seek(std::int64_t, std::int32_t) override { return false; }
    std::int64_t Position() override { return static_cast<std::int64_t>(readPosition); }
    bool SeekTo(std::int64_t) override { return false; }
    std::int32_t Error() override { return 0; }
    void ClearError() override {}

    // The same bytes, to be read from the start.
    MemoryStream Replay(std::size_t readLimit = std::numeric_limits<std::size_t>::max()) const {
        MemoryStream copy;
        copy.bytes = bytes;
        copy.limit = readLimit;
        return copy;
    }
};

}  // namespace rezida::testing
