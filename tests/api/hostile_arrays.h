// Compressed arrays shaped as an attacker would shape them: a small file
// whose meshes' points inflate to many times its size. The points are
// zeros, deflated at the best ratio the format allows (about 1030 to 1);
// the meshes have no polygons (or one triangle), and a plain material each. Written with the project's own writer: each
// mesh's "Vertices" go out as a plain byte array holding the compressed
// stream, whose header is then turned into that of a compressed double
// array of the same byte length, so that every record keeps its place.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_files.h"

namespace rezida::testing {

// A zlib stream that inflates to `bytes` zero bytes, made without holding
// them: raw deflate pieces of up to 32 MiB, each ended on a byte boundary by
// a sync flush, so that a piece can stand anywhere in the stream (its
// matches reach back one byte, to a zero it made itself), then an empty last
// block and the checksum of the zeros.
inline std::vector<std::uint8_t> ZeroStream(std::uint64_t bytes) {
    constexpr std::uint64_t kPiece = 32u << 20;
    const auto deflatePiece = [](std::uint64_t size) {
        const auto length = static_cast<std::size_t>(size);
        std::vector<std::uint8_t> zeros(length), out(length / 64 + 64);
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(length);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        (void)deflate(&z, Z_SYNC_FLUSH);
        // Zeros shrink a thousandfold: the output never fills its room.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(out.size() - z.avail_out), out.end());
        deflateEnd(&z);
        return out;
    };
    std::vector<std::uint8_t> stream = {0x78, 0xDA};
    const std::vector<std::uint8_t> whole =
        bytes >= kPiece ? deflatePiece(kPiece) : std::vector<std::uint8_t>();
    for (std::uint64_t i = 0; i < bytes / kPiece; ++i) {
        stream.insert(stream.end(), whole.begin(), whole.end());
    }
    if (bytes % kPiece != 0) {
        const std::vector<std::uint8_t> rest = deflatePiece(bytes % kPiece);
        stream.insert(stream.end(), rest.begin(), rest.end());
    }
    // A last block of fixed codes holding only its end.
    stream.insert(stream.end(), {0x03, 0x00});
    // Adler-32 of zeros: the first sum stays 1, the second counts them.
    const std::uint32_t adler = static_cast<std::uint32_t>((bytes % 65521) << 16) | 1u;
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

// `meshes` meshes on nodes of their own, each with `points` points of zero
// that the file holds compressed (and `extra` values after them, which make
// no point), and no polygons, or with `triangle` one triangle on the first
// three points with a normal and a UV per corner. False when the file cannot
// be written.
inline bool WritePointBombs(const std::string& path, int meshes, std::uint32_t points,
                            std::uint32_t extra = 0, bool triangle = false) {
    const std::uint32_t doubles = 3 * points + extra;
    const std::vector<std::uint8_t> stream = ZeroStream(std::uint64_t{8} * doubles);
    ModelSpec model;
    for (int i = 0; i < meshes; ++i) {
        const std::int64_t node = 10 + 2 * i, geometry = node + 1;
        model.AddNode(node, "Bomb" + std::to_string(i), "Mesh", 0);
        model.objects.push_back(Object(
            "Geometry", geometry, "Geometry::" + std::to_string(geometry), "Mesh",
            {R("GeometryVersion", {I(124)}), R("Vertices", {stream}),
             R("PolygonVertexIndex",
               {triangle ? std::vector<std::int32_t>{0, 1, -3} : std::vector<std::int32_t>{}}),
             NormalElement("ByPolygonVertex",
                           triangle ? std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1}
                                    : std::vector<double>{}),
             UVElement("ByPolygonVertex",
                       triangle ? std::vector<double>{0, 0, 1, 0, 0, 1} : std::vector<double>{}),
             OneMaterialElement(),
             Layer(0, {{"LayerElementNormal", 0},
                       {"LayerElementUV", 0},
                       {"LayerElementMaterial", 0}})}));
        model.Connect(geometry, node);
        model.AddMaterial(100000 + 10 * i, "Plain" + std::to_string(i), node);
    }
    if (!WriteFbx(path, model.File())) return false;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // Each byte array's header (letter, count, encoding, length) before the
    // stream becomes that of the compressed doubles.
    const auto put32 = [](std::uint8_t* at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
    };
    std::vector<std::uint8_t> header(13, 0);
    header[0] = 'c';
    put32(&header[1], static_cast<std::uint32_t>(stream.size()));
    put32(&header[9], static_cast<std::uint32_t>(stream.size()));
    header.insert(header.end(), stream.begin(), stream.begin() + 16);
    int patched = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), header.begin(), header.end())) != bytes.end();
         at += static_cast<std::ptrdiff_t>(header.size())) {
        at[0] = 'd';
        put32(&at[1], doubles);
        at[5] = 1;
        ++patched;
    }
    const bool written = patched == meshes && std::fseek(file, 0, SEEK_SET) == 0 &&
                         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace rezida::testing
