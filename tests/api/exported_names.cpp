#include "exported_names.h"

#include <fstream>

namespace rezida::testing {

std::vector<char> ReadWholeFile(const std::string& path) {
    // Read whole: a debug build of the library is tens of megabytes, too
    // many to take a character at a time through a stream iterator under
    // the sanitizers.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
    return bytes;
}

}  // namespace rezida::testing
