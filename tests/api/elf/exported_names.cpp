// The names an ELF shared library defines in its dynamic symbol table.
#include "exported_names.h"

#include <elf.h>

#include <cstring>

namespace rezida::testing {

// Walks the section headers of a 64-bit ELF file and collects names from its dynamic symbol
// tables. Each symbol holds an offset into the string table that its section's sh_link points to.
// An unreadable file arrives as no bytes and so gives an empty set, like a file of another format.
std::set<std::string> ExportedNames(const std::string& path) {
    const std::vector<char> bytes = ReadWholeFile(path);
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return names;
    }
    const auto section = [&](int index) {
        Elf64_Shdr entry;
        // Copied out rather than cast, as the bytes need not be aligned for the struct.
        std::memcpy(&entry, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof entry);
        return entry;
    };
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(static_cast<int>(symbols.sh_link));
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + offset, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports, and local ones cannot be bound by callers.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

}  // namespace rezida::testing
