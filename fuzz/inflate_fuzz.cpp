// Fuzz target of the whole-array inflater, against zlib: the input is the
// decoded size an array states (four bytes, least significant first) and
// then a zlib stream. The codec's decoder inflates the stream into a buffer
// of exactly that size; zlib inflates it through its stream interface as
// the codec's array compressor takes a whole array: sound only when the
// stream ends exactly at the end of the data and decodes to exactly that
// many bytes. The two must give the same verdict and, on a sound stream,
// the same bytes; the decoder reads the stream from a block of exactly its
// length and writes into one of exactly the size, so that AddressSanitizer
// sees any byte it reads or writes past them.
//
// Built with libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a program
// that replays the files it is given.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fileio/codec/whole_inflate.h"

namespace {

// Larger stated sizes are passed over. A long array takes no path of the
// decoder that one of a few windows does not, yet every input mutated from
// one that states megabytes allocates and fills buffers of that size:
// allowed up to 8 MiB, such inputs gathered in the corpus and the fuzzing
// processes ran several times fewer inputs a second.
constexpr std::uint32_t kMaxSize = std::uint32_t{1} << 18;

// Past the buffer, zlib writes here: any byte it puts there is a byte more
// than the array holds.
constexpr std::size_t kProbeSize = 4096;

[[noreturn]] void Fail(const char* what, std::uint32_t size, std::size_t length) {
    std::fprintf(stderr, "inflate_fuzz: %s (a stream of %zu bytes stated as %u)\n", what, length,
                 static_cast<unsigned>(size));
    std::abort();
}

// zlib's verdict on the `length` bytes at `data` as an array of `size`
// bytes, inflated into `out`.
bool ZlibInflates(const unsigned char* data, std::size_t length, unsigned char* out,
                  std::uint32_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) Fail("zlib could not start", size, length);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    unsigned char probe[kProbeSize];
    bool sound = true;
    int status = Z_OK;
    for (;;) {
        const bool inBuffer = z.total_out < size;
        z.next_out = inBuffer ? out + z.total_out : probe;
        z.avail_out = inBuffer ? static_cast<uInt>(size - z.total_out) : sizeof probe;
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR || (!inBuffer && z.avail_out != sizeof probe)) {
            sound = false;
            break;
        }
        // Otherwise all the input is taken: zlib stopped for more.
        if (status == Z_STREAM_END || z.avail_out != 0) break;
    }
    // The decoded size compared as the header states it, so that libFuzzer's
    // comparison tracing can write the size a stream decodes to into it.
    const auto decoded = static_cast<std::uint32_t>(z.total_out);
    sound = sound && status == Z_STREAM_END && z.avail_in == 0 && decoded == size;
    inflateEnd(&z);
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size - 4 > UINT32_MAX) return 0;
    const std::uint32_t stated =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    if (stated > kMaxSize) return 0;
    const std::size_t length = size - 4;
    const std::unique_ptr<unsigned char[]> stream(new unsigned char[length]);
    if (length > 0) std::memcpy(stream.get(), data + 4, length);
    // The decoder's buffer starts filled, so that a byte it claims and never
    // writes shows.
    const std::unique_ptr<unsigned char[]> decoded(new unsigned char[stated]);
    std::memset(decoded.get(), 0xA5, stated);
    const bool codecTakes =
        rezida::FbxInflateWholeStream(decoded.get(), stated, stream.get(), length);
    const std::unique_ptr<unsigned char[]> expected(new unsigned char[stated]);
    const bool zlibTakes = ZlibInflates(stream.get(), length, expected.get(), stated);
    if (codecTakes && !zlibTakes) Fail("the decoder takes a stream zlib refuses", stated, length);
    if (!codecTakes && zlibTakes) Fail("the decoder refuses a stream zlib takes", stated, length);
    if (codecTakes && std::memcmp(decoded.get(), expected.get(), stated) != 0) {
        Fail("the decoder and zlib decode different bytes", stated, length);
    }
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
