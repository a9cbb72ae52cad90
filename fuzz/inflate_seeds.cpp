// Writes the seed inputs of the whole-array inflater's fuzz target into a
// folder: a stated size (four bytes, least significant first) and a zlib
// stream. zlib's own streams of arrays of doubles, of indexes, of text, of
// noise and of runs at every level, with every strategy and window size, and
// with blocks of every type in one stream; empty and tiny arrays; sound
// streams stated with the wrong size, cut, lengthened or with a wrong
// checksum; and handmade streams of the shapes zlib refuses and whole-buffer
// decoders have taken. Each stays under 4 KiB.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codec/deflate_stream_writer.h"
#include "seed_texts.h"

namespace {

using rezida::testing::DeflateBytes;
using rezida::testing::DynamicMatchStream;
using rezida::testing::FixedMatchStream;
using rezida::testing::kMaxSeedBytes;
using rezida::testing::MadeStream;
using rezida::testing::SeedTexts;

std::string Seed(std::size_t size, const DeflateBytes& stream) {
    std::string text;
    for (int k = 0; k < 4; ++k) text.push_back(static_cast<char>((size >> (8 * k)) & 0xFF));
    text.append(stream.begin(), stream.end());
    return text;
}

template <typename T>
void Append(DeflateBytes& bytes, T value) {
    unsigned char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// ---------------------------------------------------------------------------
// What arrays hold.

// Points of a bent grid: doubles whose high bytes repeat.
DeflateBytes Doubles(int points) {
    DeflateBytes bytes;
    for (int i = 0; i < points; ++i) {
        Append(bytes, (i % 8) * 0.25);
        Append(bytes, (i / 8) * 0.25);
        Append(bytes, std::sin(i * 0.1));
    }
    return bytes;
}

// Quads' corners, the last of each as a negative index.
DeflateBytes Indexes() {
    DeflateBytes bytes;
    for (std::int32_t quad = 0; quad < 100; ++quad) {
        const std::int32_t corner = quad + quad / 9;
        Append(bytes, corner);
        Append(bytes, corner + 1);
        Append(bytes, corner + 11);
        Append(bytes, -(corner + 10) - 1);
    }
    return bytes;
}

DeflateBytes Text() {
    static const char* const kWords[] = {
        "Model",   "Mesh",           "Vertices", "PolygonVertexIndex",
        "Normals", "LayerElementUV", "Material", "Texture"};
    DeflateBytes bytes;
    for (int i = 0; i < 80; ++i) {
        const std::string word = std::string(kWords[(i * 5) % 8]) + ":" + std::to_string(i) + ", ";
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

DeflateBytes Noise(std::size_t length) {
    DeflateBytes bytes;
    std::uint32_t state = 20261218u;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<unsigned char>(state >> 24));
    }
    return bytes;
}

// Runs of one byte and of short patterns, whose matches reach fewer bytes
// back than they copy.
DeflateBytes Runs() {
    DeflateBytes bytes;
    for (std::size_t period = 1; period <= 9; ++period) {
        const std::size_t start = bytes.size();
        for (std::size_t k = 0; k < period; ++k) {
            bytes.push_back(static_cast<unsigned char>(period * 17 + k));
        }
        while (bytes.size() - start < 40 * period + 300) {
            bytes.push_back(bytes[bytes.size() - period]);
        }
    }
    return bytes;
}

// Noise, then zeros, then the same noise again from the far end of the
// window.
DeflateBytes FarMatch() {
    DeflateBytes bytes = Noise(300);
    bytes.resize(32400, 0);
    const DeflateBytes noise = Noise(300);
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    return bytes;
}

// ---------------------------------------------------------------------------
// zlib's streams.

// A preset dictionary, which arrays never ask for, when `dictionary` is
// not null.
DeflateBytes Deflate(const DeflateBytes& data, int level, int strategy = Z_DEFAULT_STRATEGY,
                     int windowBits = 15, const char* dictionary = nullptr) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) return {};
    bool done = dictionary == nullptr ||
                deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary),
                                     static_cast<uInt>(std::strlen(dictionary))) == Z_OK;
    DeflateBytes stream(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    done = done && deflate(&z, Z_FINISH) == Z_STREAM_END;
    stream.resize(z.total_out);
    deflateEnd(&z);
    return done ? stream : DeflateBytes{};
}

// One stream of stored, fixed and dynamic blocks, the empty stored blocks
// of flushes, and a block of Huffman codes alone: the data fed in pieces,
// the level and strategy changed between them.
DeflateBytes MixedBlocks(const DeflateBytes& data) {
    z_stream z{};
    if (deflateInit(&z, 0) != Z_OK) return {};
    DeflateBytes stream(2 * data.size() + 256);
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    const struct {
        int level;
        int strategy;
        int flush;
    } kPieces[] = {{0, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH},
                   {1, Z_FIXED, Z_FULL_FLUSH},
                   {9, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH},
                   {6, Z_HUFFMAN_ONLY, Z_BLOCK},
                   {6, Z_RLE, Z_FINISH}};
    const std::size_t piece = data.size() / 5;
    bool done = true;
    for (std::size_t k = 0; k < 5; ++k) {
        const int params = deflateParams(&z, kPieces[k].level, kPieces[k].strategy);
        if (params != Z_OK && params != Z_BUF_ERROR) done = false;
        z.next_in = const_cast<Bytef*>(data.data() + k * piece);
        z.avail_in = static_cast<uInt>(k == 4 ? data.size() - 4 * piece : piece);
        const int status = deflate(&z, kPieces[k].flush);
        done = done && (kPieces[k].flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK);
    }
    stream.resize(z.total_out);
    deflateEnd(&z);
    return done ? stream : DeflateBytes{};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = rezida::testing::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    SeedTexts seeds;
    std::set<std::string> written;
    bool sound = true;
    const auto add = [&](const std::string& name, std::size_t size, const DeflateBytes& stream) {
        if (stream.empty()) {
            std::fprintf(stderr, "%s: zlib made no stream\n", name.c_str());
            sound = false;
        }
        // Levels that make the same stream are written once.
        std::string seed = Seed(size, stream);
        if (written.insert(seed).second) seeds.emplace_back(name, std::move(seed));
    };

    // zlib's streams of every level and strategy, where they stay small
    // enough. Long arrays repeat an earlier stretch.
    const auto repeated = [](const DeflateBytes& piece, std::size_t length) {
        DeflateBytes bytes;
        while (bytes.size() < length) bytes.insert(bytes.end(), piece.begin(), piece.end());
        return bytes;
    };
    const std::pair<const char*, DeflateBytes> samples[] = {
        {"doubles", Doubles(40)},
        {"indexes", Indexes()},
        {"text", Text()},
        {"noise", Noise(600)},
        {"runs", Runs()},
        {"long_doubles", repeated(Doubles(100), 40000)},
        {"long_runs", repeated(Runs(), 40000)},
        {"far_match", FarMatch()}};
    const std::pair<const char*, int> strategies[] = {{"filtered", Z_FILTERED},
                                                      {"huffman_only", Z_HUFFMAN_ONLY},
                                                      {"rle", Z_RLE},
                                                      {"fixed", Z_FIXED}};
    const auto fits = [](const DeflateBytes& stream) {
        return !stream.empty() && stream.size() + 4 <= kMaxSeedBytes;
    };
    for (const auto& [name, data] : samples) {
        for (int level = 0; level <= 9; ++level) {
            const DeflateBytes stream = Deflate(data, level);
            if (fits(stream)) {
                add(std::string(name) + "_level" + std::to_string(level), data.size(), stream);
            }
        }
        for (const auto& [strategy, value] : strategies) {
            const DeflateBytes stream = Deflate(data, 6, value);
            if (fits(stream)) add(std::string(name) + "_" + strategy, data.size(), stream);
        }
    }
    const DeflateBytes text = Text();
    for (int windowBits = 9; windowBits <= 14; ++windowBits) {
        add("text_window" + std::to_string(windowBits), text.size(),
            Deflate(text, 9, Z_DEFAULT_STRATEGY, windowBits));
    }
    const DeflateBytes mixedData = Doubles(60);
    add("mixed_blocks", mixedData.size(), MixedBlocks(mixedData));

    // Empty and tiny arrays.
    const DeflateBytes empty = Deflate({}, 6);
    add("empty", 0, empty);
    add("empty_stated_as_one", 1, empty);
    add("one_byte", 1, Deflate({0x2A}, 6));
    add("three_bytes", 3, Deflate({1, 2, 3}, 9));
    add("four_equal_bytes", 4, Deflate({7, 7, 7, 7}, 9));

    // Damage to a sound stream.
    const DeflateBytes doubles = Doubles(40);
    const DeflateBytes sample = Deflate(doubles, 6);
    add("stated_one_short", doubles.size() - 1, sample);
    add("stated_one_long", doubles.size() + 1, sample);
    DeflateBytes damaged = sample;
    damaged.push_back(0);
    add("trailing_byte", doubles.size(), damaged);
    damaged.resize(sample.size() - 1);
    add("cut_short", doubles.size(), damaged);
    damaged = sample;
    damaged.back() ^= 1;
    add("wrong_checksum", doubles.size(), damaged);
    damaged = sample;
    damaged[1] ^= 1;
    add("wrong_header_check", doubles.size(), damaged);
    damaged = Deflate(text, 0);
    damaged[5] ^= 0x10;  // the complement of the stored block's length
    add("stored_length_not_complemented", text.size(), damaged);
    add("block_type_3", 0, {0x78, 0x9C, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01});
    add("preset_dictionary", text.size(),
        Deflate(text, 6, Z_DEFAULT_STRATEGY, 15, "Vertices PolygonVertexIndex"));

    // Handmade streams of the shapes zlib refuses and whole-buffer decoders
    // have taken (length symbols 286 and 287, distance symbols 30 and 31,
    // more codes declared than the format has, the unused twin of a lone
    // codeword), a match from before the first byte, and sound twins.
    add("length_symbol_286_among_zeros", 264,
        {0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x60, 0x60, 0x18, 0x03, 0x00, 0x01, 0x08, 0x00, 0x01});
    const std::pair<const char*, MadeStream> handmade[] = {
        {"fixed_length_symbol_285", FixedMatchStream(285, 0, 0)},
        {"fixed_length_symbol_286", FixedMatchStream(286, 0, 0)},
        {"fixed_length_symbol_287", FixedMatchStream(287, 0, 0)},
        {"fixed_distance_symbol_29_too_far", FixedMatchStream(257, 29, 0)},
        {"fixed_distance_symbol_30", FixedMatchStream(257, 30, 0)},
        {"fixed_distance_symbol_31", FixedMatchStream(257, 31, 0)},
        {"dynamic_sound", DynamicMatchStream(258, 1, false)},
        {"dynamic_all_codes", DynamicMatchStream(286, 30, false)},
        {"dynamic_287_length_codes", DynamicMatchStream(287, 1, false)},
        {"dynamic_288_length_codes", DynamicMatchStream(288, 1, false)},
        {"dynamic_31_distance_codes", DynamicMatchStream(258, 31, false)},
        {"dynamic_32_distance_codes", DynamicMatchStream(258, 32, false)},
        {"dynamic_lone_distance_codeword_twin", DynamicMatchStream(258, 1, true)},
    };
    for (const auto& [name, made] : handmade) add(name, made.size, made.stream);

    if (!sound || !rezida::testing::WriteSeedTexts(folder, seeds, "")) return 1;
    std::printf("wrote %zu seeds\n", seeds.size());
    return 0;
}
