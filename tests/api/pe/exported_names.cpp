// The names a PE32+ DLL lists in its export directory. Read by offset from
// the file, as the layout is fixed by the format: the DOS header points to
// the "PE\0\0" signature, after which come the file header (20 bytes) and
// the optional header, whose first data directory locates the exports.
#include "exported_names.h"

#include <cstdint>
#include <cstring>

namespace rezida::testing {
namespace {

// A little-endian value at an offset of the file; 0 past its end.
template <typename T>
T At(const std::vector<char>& bytes, std::uint64_t offset) {
    T value = 0;
    if (offset <= bytes.size() && bytes.size() - offset >= sizeof value) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    }
    return value;
}

}  // namespace

std::set<std::string> ExportedNames(const std::string& path) {
    const std::vector<char> bytes = ReadWholeFile(path);
    std::set<std::string> names;
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return names;
    const std::uint32_t signature = At<std::uint32_t>(bytes, 0x3C);
    if (At<std::uint32_t>(bytes, signature) != 0x00004550) return names;  // "PE\0\0"
    const std::uint64_t fileHeader = signature + 4;
    const std::uint16_t sectionCount = At<std::uint16_t>(bytes, fileHeader + 2);
    const std::uint16_t optionalSize = At<std::uint16_t>(bytes, fileHeader + 16);
    const std::uint64_t optional = fileHeader + 20;
    if (At<std::uint16_t>(bytes, optional) != 0x20B) return names;  // PE32+: 64-bit
    // The first data directory of a PE32+ optional header sits at 112.
    const std::uint32_t exportsAddress = At<std::uint32_t>(bytes, optional + 112);
    if (exportsAddress == 0) return names;

    // Addresses in the image map to the file through the section table.
    const std::uint64_t sections = optional + optionalSize;
    const auto fileOffset = [&](std::uint32_t address) -> std::uint64_t {
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t entry = sections + 40u * i;
            const std::uint32_t start = At<std::uint32_t>(bytes, entry + 12);
            const std::uint32_t size = At<std::uint32_t>(bytes, entry + 16);  // bytes in the file
            const std::uint32_t raw = At<std::uint32_t>(bytes, entry + 20);
            if (address >= start && address - start < size) return raw + (address - start);
        }
        return bytes.size();  // reads past the end give 0
    };
    const std::uint64_t directory = fileOffset(exportsAddress);
    const std::uint32_t nameCount = At<std::uint32_t>(bytes, directory + 24);
    const std::uint64_t nameTable = fileOffset(At<std::uint32_t>(bytes, directory + 32));
    for (std::uint32_t i = 0; i < nameCount && nameTable + 4u * i < bytes.size(); ++i) {
        const std::uint64_t name = fileOffset(At<std::uint32_t>(bytes, nameTable + 4u * i));
        if (name >= bytes.size()) continue;
        const char* text = bytes.data() + name;
        const void* end = std::memchr(text, '\0', bytes.size() - name);
        names.emplace(text, end != nullptr ? static_cast<const char*>(end) : bytes.data() + bytes.size());
    }
    return names;
}

}  // namespace rezida::testing
