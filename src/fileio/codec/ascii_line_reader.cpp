#include "fileio/codec/ascii_line_reader.h"

#include <cstdint>
#include <cstring>

#include "fileio/codec/wrapped_file.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

// Whether a brace stands from `k` on before `end`, in a line of `end`
// characters followed by kScanSlack readable bytes.
bool HoldsBrace(const char* line, std::size_t k, std::size_t end) {
#if defined(__SSE2__)
    for (; k < end; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
        unsigned hits = Matches(chunk, '{') | Matches(chunk, '}');
        if (k + 16 > end) hits &= (1u << (end - k)) - 1u;
        if (hits != 0) return true;
    }
    return false;
#else
    for (; k < end; ++k) {
        if (line[k] == '{' || line[k] == '}') return true;
    }
    return false;
#endif
}

// The length of the line that begins at `start`, its line feed included,
// when a feed stands among its first `window` characters (0 when none
// does), and in `brace` whether a brace stands before that end. The
// characters are followed by kScanSlack readable bytes. One pass finds both:
// a line is mostly read whole, and whether it holds a brace is all its load
// needs to know of most lines.
std::size_t LineEnd(const char* start, std::size_t window, bool* brace) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    bool seen = false;
    for (std::size_t k = 0; k < window; k += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + k));
        const __m128i feeds = _mm_cmpeq_epi8(chunk, feed);
        const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(chunk, open), _mm_cmpeq_epi8(chunk, close));
        // Long lines (number lists) hold neither in most of their chunks.
        const unsigned inside = k + 16 > window ? (1u << (window - k)) - 1u : 0xFFFFu;
        if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(feeds, braces))) & inside) == 0) {
            continue;
        }
        const unsigned feed_bits = static_cast<unsigned>(_mm_movemask_epi8(feeds)) & inside;
        const unsigned brace_bits = static_cast<unsigned>(_mm_movemask_epi8(braces)) & inside;
        if (feed_bits != 0) {
            const unsigned at = FirstBit(feed_bits);
            *brace = seen || (brace_bits & ((1u << at) - 1u)) != 0;
            return k + at + 1;
        }
        seen = true;
    }
    *brace = seen;
    return 0;
#else
    const void* feed = std::memchr(start, '\n', window);
    const std::size_t length =
        feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1 : 0;
    *brace = HoldsBrace(start, 0, length != 0 ? length : window);
    return length;
#endif
}

}  // namespace

FbxAsciiLineReader::~FbxAsciiLineReader() { FbxMemoryHooks::Release(long_line_); }

bool FbxAsciiLineReader::Next(const char** line, std::size_t* length, std::uint64_t* position) {
    if (sentinel_ != nullptr) *sentinel_ = saved_;
    sentinel_ = nullptr;
    if (failed_ || (next_ == filled_ && !Refill())) return false;
    char* start = chunk_ + next_;
    std::size_t taken = LineEnd(start, filled_ - next_, &braced_);
    char* out = start;
    if (taken != 0) {
        next_ += taken;
    } else {
        // The line runs on past the chunk, or the file ends without a feed.
        if (!Gather(&taken)) return false;
        braced_ = HoldsBrace(long_line_, 0, taken);
        out = long_line_;
    }
    sentinel_ = out + taken;
    saved_ = *sentinel_;
    *sentinel_ = '\0';
    *line = out;
    *length = taken;
    *position = position_;
    position_ += taken;
    return true;
}

bool FbxAsciiLineReader::Gather(std::size_t* taken) {
    std::size_t gathered = 0;
    for (;;) {
        if (next_ == filled_ && !Refill()) break;
        const char* from = chunk_ + next_;
        const std::size_t left = filled_ - next_;
        const void* feed = std::memchr(from, '\n', left);
        const std::size_t n =
            feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - from) + 1
                            : left;
        if (!RoomForLine(gathered + n)) {
            failed_ = true;
            return false;
        }
        std::memcpy(long_line_ + gathered, from, n);
        gathered += n;
        next_ += n;
        if (feed != nullptr) break;
    }
    if (!RoomForLine(gathered)) {
        failed_ = true;
        return false;
    }
    std::memset(long_line_ + gathered, 0, kScanSlack);
    *taken = gathered;
    return true;
}

bool FbxAsciiLineReader::RoomForLine(std::size_t length) {
    if (length + kScanSlack <= long_capacity_) return true;
    // A line holds no more than the file: doubling keeps its copies few.
    std::size_t capacity = long_capacity_ == 0 ? 2 * kChunkSize : long_capacity_;
    while (capacity < length + kScanSlack) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
    }
    auto* grown = static_cast<char*>(FbxMemoryHooks::Reallocate(long_line_, capacity));
    if (grown == nullptr) return false;
    long_line_ = grown;
    long_capacity_ = capacity;
    return true;
}

void FbxAsciiLineReader::SkipTo(std::uint64_t position) {
    if (sentinel_ != nullptr) *sentinel_ = saved_;
    sentinel_ = nullptr;
    const std::uint64_t ahead = position - position_;
    if (ahead <= filled_ - next_) {
        next_ += static_cast<std::size_t>(ahead);
    } else {
        filled_ = 0;
        next_ = 0;
        request_ = kFirstRequest;
        at_end_ = !stream_->Seek(static_cast<std::int64_t>(position), FbxDiskFile::kFromStart);
    }
    position_ = position;
}

bool FbxAsciiLineReader::Refill() {
    if (at_end_) return false;
    const std::size_t n = stream_->Read(chunk_, request_);
    if (n == 0) {
        at_end_ = true;
        return false;
    }
    filled_ = n;
    next_ = 0;
    std::memset(chunk_ + n, 0, kScanSlack);
    if (filled_ < request_) at_end_ = true;
    if (request_ < kChunkSize) request_ *= 2;
    return true;
}

}  // namespace rezida
