// Where the test files (tests/data) lie. Only the support library knows the
// folder, so that a tree cloned elsewhere recompiles one file for it and the
// compiler cache serves every test file as it is.
#pragma once

#include <string>

namespace rezida::testing {

const char* TestDataFolder();

inline std::string TestDataPath(const std::string& relative) {
    return std::string(TestDataFolder()) + "/" + relative;
}

}  // namespace rezida::testing
