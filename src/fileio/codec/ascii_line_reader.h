// Lines of an ASCII block as its loader walks them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/codec/text_scan.h"

namespace rezida {

class FbxWrappedFile;

// Reads an ASCII block line by line from a file position, each line whole
// with its line feed, tracking the file position of each. A line that lies
// wholly in the chunk read last is handed out in place; a longer one is
// gathered into a buffer of its own, however long: quotes pair, and so
// braces count, over a whole line, which no cut may split. Every line handed
// out is followed by a zero byte (put in place of the next line's first byte
// until the next call) and kScanSlack readable bytes, so that scans need no
// bound of their own. Reads start small and grow: most blocks are a few
// lines long, and a block costs what it reads, not a whole chunk.
class FbxAsciiLineReader {
public:
    FbxAsciiLineReader(FbxWrappedFile* stream, std::uint64_t position)
        : stream_(stream), position_(position) {}
    ~FbxAsciiLineReader();
    FbxAsciiLineReader(const FbxAsciiLineReader&) = delete;
    FbxAsciiLineReader& operator=(const FbxAsciiLineReader&) = delete;

    // The next line, or false at the end of the file or when a long line
    // could not be gathered (Failed tells which).
    bool Next(const char** line, std::size_t* length, std::uint64_t* position);
    // Whether memory ran out for a long line.
    bool Failed() const { return failed_; }
    // Whether the line handed out last holds a brace.
    bool Braced() const { return braced_; }
    // Goes on at `position`, past the end of the line handed out last: the
    // rest of the line that holds it comes next.
    void SkipTo(std::uint64_t position);

private:
    bool Refill();
    bool RoomForLine(std::size_t length);
    // Gathers a line that runs on past the chunk into `long_line_`.
    bool Gather(std::size_t* taken);

    // The chunk lives in the reader, on the loading thread's stack: a host
    // may load on a worker thread with a small one. Longer lines are
    // gathered anyway.
    static constexpr std::size_t kChunkSize = 8192;
    static constexpr std::size_t kFirstRequest = 512;
    FbxWrappedFile* stream_;
    std::uint64_t position_;
    // Room past what is read for the zero after a line and the scans' slack.
    char chunk_[kChunkSize + kScanSlack];
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
    std::size_t request_ = kFirstRequest;
    bool at_end_ = false;
    bool braced_ = false;
    bool failed_ = false;
    char* long_line_ = nullptr;
    std::size_t long_capacity_ = 0;
    char* sentinel_ = nullptr;
    char saved_ = 0;
};

}  // namespace rezida
