// The shared library's dynamic symbol table holds the twelve functions and
// nothing else the library defines.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the symbols the file defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    // Read whole: a debug build of the library is tens of megabytes, too
    // many to take a character at a time through a stream iterator under
    // the sanitizers.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return names;
    }
    const auto section = [&](int index) {
        Elf64_Shdr entry;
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
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(ExportedSymbolsTest, TheSharedLibraryExportsExactlyTheTwelveFunctions) {
    const std::set<std::string> expected = {
        "rezidaInitialize",          "rezidaFinalize",
        "rezidaLoadAnimation",       "rezidaGetMeshCount",
        "rezidaGetMesh",             "rezidaGetMaterialCount",
        "rezidaGetMaterialId",       "rezidaGetMaterial",
        "rezidaGetAnimationStartFrame", "rezidaGetAnimationEndFrame",
        "rezidaGetMeshMatrix",       "rezidaGetBoneMatrix",
    };
    EXPECT_EQ(DefinedDynamicSymbols(REZIDA_SHARED_LIBRARY), expected);
}

}  // namespace
