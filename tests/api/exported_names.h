// The names a shared library file exports: read from the file itself, in
// the format of the system it was built for (ELF on Linux, PE on Windows).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace rezida::testing {

// The whole file; empty when it cannot be read.
std::vector<char> ReadWholeFile(const std::string& path);

// The names the library defines for its callers; empty when the file is not
// a 64-bit library of the expected format.
std::set<std::string> ExportedNames(const std::string& path);

}  // namespace rezida::testing
