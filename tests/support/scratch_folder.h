// A fresh, uniquely named folder under the system's temporary folder for one
// test's files; it is removed with everything in it when the test ends.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_form.h"

namespace rezida::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = platform::TempFolder();
#ifdef _WIN32
        // The tests build their paths with '/' between the parts on every
        // system; NormalPath gives the form the library's cleaned paths take.
        std::replace(pattern.begin(), pattern.end(), '\\', '/');
#endif
        pattern += "/rezida-test-XXXXXX";
        if (platform::CreateTempFolder(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(PathOf(path_), ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Ready() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The path of an entry inside the folder.
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Writes bytes into a file of the folder and returns its path.
    std::string WriteFile(std::string_view name, std::string_view bytes) const {
        const std::string path = *this / name;
        std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::string ReadFile(const char* path) { return ReadFile(PathOf(path)); }
    static std::string ReadFile(const std::string& path) { return ReadFile(PathOf(path)); }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every regular file below the folder, relative to it, sorted, with '/'
    // between the parts and in UTF-8 on every system.
    static std::vector<std::string> FilesBelow(const std::string& root) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(root))) {
            if (entry.is_regular_file()) {
                const std::u8string name =
                    std::filesystem::relative(entry.path(), PathOf(root)).generic_u8string();
                files.emplace_back(name.begin(), name.end());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // A UTF-8 path as the standard library's path, which takes narrow text in
    // the system's code page on Windows.
    static std::filesystem::path PathOf(std::string_view utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    }

private:
    std::string path_;
};

// The standard library's path as UTF-8 text in the system's own form (on
// Linux what path::string gives; on Windows that would be in the system's
// code page, or no narrow text at all).
inline std::string TextOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path written with '/' between its parts, in the normal form the library
// gives its cleaned paths on this system: '\\' between the parts on Windows,
// '/' elsewhere.
inline std::string NormalPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::PathSeparator());
    return path;
}

}  // namespace rezida::testing
