// Test-only writer of binary FBX files: records with any values (every type
// letter, raw and zlib arrays, hostile headers), nested blocks, 32- or 64-bit
// record headers, either byte order, several sections with identity fields,
// identity blocks and footers, enciphered content and a CRC trailer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/codec/twofish.h"

namespace rezida::testing {

using Bytes = std::vector<unsigned char>;

class Props {
public:
    explicit Props(bool big_endian = false) : big_endian_(big_endian) {}

    Props& C(char v) { return Letter('C').Put(static_cast<std::uint8_t>(v), 1); }
    Props& Z(std::int8_t v) { return Letter('Z').Put(static_cast<std::uint8_t>(v), 1); }
    Props& Y(std::int16_t v) { return Letter('Y').Put(static_cast<std::uint16_t>(v), 2); }
    Props& I(std::int32_t v) { return Letter('I').Put(static_cast<std::uint32_t>(v), 4); }
    Props& L(std::int64_t v) { return Letter('L').Put(static_cast<std::uint64_t>(v), 8); }
    Props& F(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Letter('F').Put(bits, 4);
    }
    Props& D(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Letter('D').Put(bits, 8);
    }
    Props& S(const std::string& text) { return Blob('S', text); }
    Props& R(const std::string& bytes) { return Blob('R', bytes); }

    // A typed array; elements are written in the file's byte order, then
    // compressed when asked.
    template <typename T>
    Props& Array(char letter, const std::vector<T>& elements, bool zlib) {
        Bytes data;
        for (const T& element : elements) {
            unsigned char raw[sizeof(T)];
            std::memcpy(raw, &element, sizeof(T));
            if (big_endian_) {
                for (std::size_t i = 0; i < sizeof(T); ++i) data.push_back(raw[sizeof(T) - 1 - i]);
            } else {
                data.insert(data.end(), raw, raw + sizeof(T));
            }
        }
        if (zlib) data = Deflate(data);
        return RawArray(letter, static_cast<std::uint32_t>(elements.size()), zlib ? 1 : 0, data);
    }

    // An array property with the header fields as given (for damaged files).
    Props& RawArray(char letter, std::uint32_t count, std::uint8_t encoding, const Bytes& data,
                    std::uint32_t length_field = ~0u) {
        Letter(letter).Put(count, 4);
        bytes.push_back(encoding);
        bytes.insert(bytes.end(), 3, 0);
        Put(length_field == ~0u ? static_cast<std::uint32_t>(data.size()) : length_field, 4);
        arrays.push_back({bytes.size(), data.size(), encoding});
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }

    // Raw bytes with no type letter and no count (for damaged lists).
    Props& Junk(const Bytes& raw, std::uint32_t counted) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        count += counted;
        return *this;
    }

    static Bytes Deflate(const Bytes& data) {
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        Bytes out(size);
        compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
        out.resize(size);
        return out;
    }

    // Where the data of each array property lies: its offset in the bytes
    // (in the file once written), its length and its encoding.
    struct ArrayData {
        std::size_t offset;
        std::size_t length;
        std::uint8_t encoding;
    };

    Bytes bytes;
    std::uint32_t count = 0;
    std::vector<ArrayData> arrays;

private:
    Props& Letter(char letter) {
        bytes.push_back(static_cast<unsigned char>(letter));
        ++count;
        return *this;
    }
    Props& Put(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = big_endian_ ? 8 * (width - 1 - i) : 8 * i;
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
        return *this;
    }
    Props& Blob(char letter, const std::string& text) {
        Letter(letter).Put(static_cast<std::uint32_t>(text.size()), 4);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }

    bool big_endian_;
};

struct Node {
    std::string name;
    Props props;
    std::vector<Node> children;
    // Write the nested block's closing null record even without children.
    bool empty_block = false;
};

struct Section {
    std::vector<Node> nodes;
    int footer_version = 0;
    // "FileId" and "CreationTime" first, and the identity block after the
    // null record.
    bool identity = true;
    std::string creation_time = "2014-04-08 10:20:30:123";
};

class FileBuilder {
public:
    FileBuilder(int version, bool big_endian) : version_(version), big_endian_(big_endian) {}

    Props NewProps() const { return Props(big_endian_); }
    bool Wide() const { return version_ >= 7500; }
    int HeaderSize() const { return Wide() ? 25 : 13; }

    // Positions of every record start, for truncation sweeps.
    std::vector<std::size_t> record_starts;
    // Every array property written, at its position in the file.
    std::vector<Props::ArrayData> arrays;
    // Positions right after each section's identity block: cutting a file
    // beyond them leaves a file without footers, which is still whole.
    std::vector<std::size_t> content_ends;

    // The identity value and block of a creation time; supplied by the test
    // (through the codec's own chains) so that the builder stays a writer.
    using IdentityFn = void (*)(const std::string& time, unsigned char value[16],
                                unsigned char block[16]);

    Bytes Build(const Node* header_extension, const std::vector<Section>& sections,
                bool footers, IdentityFn identity) {
        Bytes out(27, 0);
        std::memcpy(out.data(), "Kaydara FBX Binary  ", 21);
        out[21] = 0x1A;
        out[22] = big_endian_ ? 1 : 0;
        out.resize(23);
        PutNumber(out, static_cast<std::uint32_t>(version_), 4);
        if (header_extension != nullptr) WriteNode(out, *header_extension);
        // An enciphered file: a null record and the key block follow the
        // header extension in the clear; everything after is enciphered.
        std::size_t base = 0;
        if (cipher_key != nullptr) {
            out.insert(out.end(), static_cast<std::size_t>(HeaderSize()), 0);
            Bytes key_block(160);
            for (std::size_t i = 0; i < key_block.size(); ++i) {
                key_block[i] = static_cast<unsigned char>(i * 7 + 1);
            }
            std::memcpy(key_block.data() + 38, cipher_key, 16);
            out.insert(out.end(), key_block.begin(), key_block.end());
            base = out.size();
            cipher_base = base;
        }
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const Section& section = sections[i];
            const std::size_t start = out.size();
            unsigned char value[16] = {}, block[16] = {};
            if (section.identity) {
                identity(section.creation_time, value, block);
                Node file_id{"FileId", NewProps(), {}};
                file_id.props.R(std::string(reinterpret_cast<char*>(value), 16));
                Node creation{"CreationTime", NewProps(), {}};
                creation.props.S(section.creation_time);
                WriteNode(out, file_id);
                WriteNode(out, creation);
            }
            for (const Node& node : section.nodes) WriteNode(out, node);
            out.insert(out.end(), static_cast<std::size_t>(HeaderSize()), 0);
            if (section.identity) out.insert(out.end(), block, block + 16);
            content_ends.push_back(out.size());
            if (footers) {
                const std::size_t pad = 16 - out.size() % 16;
                out.insert(out.end(), pad, 0);
                const std::size_t footer = out.size();
                PutNumber(out, i == 0 ? 0 : footer - start, 4);
                PutNumber(out, static_cast<std::uint32_t>(section.footer_version), 4);
                out.insert(out.end(), 120, 0);
                static const unsigned char kMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5,
                                                         0xD9, 0x7E, 0xEC, 0xE9, 0x0C, 0xE3,
                                                         0x75, 0x8F, 0x29, 0x0B};
                out.insert(out.end(), kMagic, kMagic + 16);
            }
        }
        if (cipher_key != nullptr) {
            out.resize(base + (out.size() - base + 15) / 16 * 16, 0);
            const FbxTwofish cipher(cipher_key);
            for (std::size_t at = base; at < out.size(); at += 16) {
                unsigned char block[16];
                cipher.EncryptBlock(out.data() + at, block);
                std::memcpy(out.data() + at, block, 16);
            }
        }
        if (crc_trailer) AppendCrc(out);
        return out;
    }

    // Ends the bytes with the complement of their CRC-32/BZIP2 (polynomial
    // 0x04C11DB7, not reflected, starting at all ones), most significant byte
    // first.
    static void AppendCrc(Bytes& out) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const unsigned char byte : out) {
            crc ^= static_cast<std::uint32_t>(byte) << 24;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            }
        }
        crc = ~crc;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(crc >> shift));
    }

    // Set before Build: the 16-byte key that enciphers the file, and whether
    // the file ends in its CRC.
    const unsigned char* cipher_key = nullptr;
    bool crc_trailer = false;
    // Where the enciphered content begins (after the key block).
    std::size_t cipher_base = 0;

    void WriteNode(Bytes& out, const Node& node) {
        const std::size_t start = out.size();
        record_starts.push_back(start);
        PutNumber(out, 0, Wide() ? 8 : 4);  // end offset, patched below
        PutNumber(out, node.props.count, Wide() ? 8 : 4);
        PutNumber(out, node.props.bytes.size(), Wide() ? 8 : 4);
        out.push_back(static_cast<unsigned char>(node.name.size()));
        out.insert(out.end(), node.name.begin(), node.name.end());
        for (Props::ArrayData data : node.props.arrays) {
            data.offset += out.size();
            arrays.push_back(data);
        }
        out.insert(out.end(), node.props.bytes.begin(), node.props.bytes.end());
        if (!node.children.empty() || node.empty_block) {
            for (const Node& child : node.children) WriteNode(out, child);
            out.insert(out.end(), static_cast<std::size_t>(HeaderSize()), 0);
        }
        Patch(out, start, out.size(), Wide() ? 8 : 4);
    }

    void PutNumber(Bytes& out, std::uint64_t value, int width) const {
        for (int i = 0; i < width; ++i) {
            const int shift = big_endian_ ? 8 * (width - 1 - i) : 8 * i;
            out.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    void Patch(Bytes& out, std::size_t at, std::uint64_t value, int width) const {
        for (int i = 0; i < width; ++i) {
            const int shift = big_endian_ ? 8 * (width - 1 - i) : 8 * i;
            out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> shift);
        }
    }

private:
    int version_;
    bool big_endian_;
};

}  // namespace rezida::testing
