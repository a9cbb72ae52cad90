/*
 * Finds the user's documents folder from the user-dirs.dirs settings file, and falls back to the
 * home folder when that gives no entry. The path of the settings file is built first, from the
 * environment; each line is then parsed into a candidate, and a valid candidate replaces the one
 * found before. Paths are built in fixed buffers that fail rather than cut a text short, and the
 * result is copied out only if it fits whole.
 */
#include "platform/user_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace rezida::platform {
namespace {

constexpr std::size_t kPathBytes = 4096;
constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";

// A zero-terminated text built in a fixed buffer; once a part does not fit it
// stays failed.
class PathBuffer {
public:
    bool Append(std::string_view part) {
        // length_ stays below kPathBytes, so the subtraction cannot wrap, and >= keeps a byte for
        // the terminator: an empty buffer takes 4095 bytes but not 4096.
        if (failed_ || part.size() >= kPathBytes - length_) {
            failed_ = true;
            return false;
        }
        std::memcpy(bytes_ + length_, part.data(), part.size());
        length_ += part.size();
        bytes_[length_] = '\0';
        return true;
    }
    bool Append(char c) { return Append(std::string_view(&c, 1)); }
    // Also lifts the failed state, which lets one buffer serve line after line.
    void Clear() {
        length_ = 0;
        failed_ = false;
        bytes_[0] = '\0';
    }
    bool Ok() const { return !failed_; }
    std::string_view View() const { return {bytes_, length_}; }
    const char* Text() const { return bytes_; }

private:
    char bytes_[kPathBytes] = {};
    std::size_t length_ = 0;
    bool failed_ = false;
};

// Unset and empty variables both give an empty view. A set value is not copied, so the environment
// must not change while the view is in use.
std::string_view environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/..." or an absolute
// path in double quotes, with backslash escapes inside. Other lines, and
// values that are neither, are not entries.
bool parseDocumentsLine(std::string_view line, std::string_view home, PathBuffer& out) {
    skipBlanks(line);
    // substr stops at the end of the line, so a line shorter than the key simply compares unequal.
    if (line.substr(0, kDocumentsKey.size()) != kDocumentsKey) return false;
    line.remove_prefix(kDocumentsKey.size());
    skipBlanks(line);
    // A longer name that merely starts with the key ends here, as its next character is not '='.
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    skipBlanks(line);
    if (line.empty() || line.front() != '"') return false;
    line.remove_prefix(1);

    // Drops what an earlier line left; on a false result out may hold part of a path.
    out.Clear();
    if (line.substr(0, 5) == "$HOME") {
        if (home.empty()) return false;
        // With a home of /home/u, the value $HOME/Documents becomes /home/u/Documents.
        line.remove_prefix(5);
        out.Append(home);
    } else if (line.empty() || line.front() != '/') {
        return false;
    }
    while (!line.empty() && line.front() != '"') {
        // Drops the backslash and takes the next character as it stands, so an escaped quote does
        // not end the value.
        if (line.front() == '\\' && line.size() > 1) line.remove_prefix(1);
        out.Append(line.front());
        line.remove_prefix(1);
    }
    return !line.empty() && out.Ok();  // an unclosed quote is no entry
}

// Scans the file line by line through a fixed buffer; the last entry wins, as
// when the shell reads the file. Lines too long for the buffer are skipped.
bool readDocumentsEntry(const char* file, std::string_view home, PathBuffer& found) {
    int descriptor;
    do {
        descriptor = open(file, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;

    char chunk[kPathBytes];
    char line[kPathBytes];
    std::size_t lineLength = 0;
    bool lineTooLong = false;
    bool haveEntry = false;
    PathBuffer candidate;
    auto finishLine = [&] {
        // Only a valid entry touches found, so a malformed later line leaves the earlier one
        // standing.
        if (!lineTooLong && parseDocumentsLine({line, lineLength}, home, candidate)) {
            found.Clear();
            found.Append(candidate.View());
            haveEntry = found.Ok();
        }
        lineLength = 0;
        lineTooLong = false;
    };
    for (;;) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                finishLine();
            } else if (lineLength < sizeof line) {
                line[lineLength++] = chunk[i];
            } else {
                // Remembered until the newline, so that the stored beginning is not parsed as if
                // it were the whole line.
                lineTooLong = true;
            }
        }
    }
    // The last line may lack its newline; if nothing is pending, an empty line is parsed, which is
    // no entry.
    finishLine();
    close(descriptor);
    return haveEntry;
}

}  // namespace

bool UserDocumentsFolder(char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return false;
    buffer[0] = '\0';

    const std::string_view home = environmentValue("HOME");
    const std::string_view configHome = environmentValue("XDG_CONFIG_HOME");
    PathBuffer settings;
    // The base-directory convention ignores a relative XDG_CONFIG_HOME.
    if (!configHome.empty() && configHome.front() == '/') {
        settings.Append(configHome);
    } else if (!home.empty()) {
        settings.Append(home);
        settings.Append("/.config");
    }
    // An empty view means that neither variable gave a usable base; without this test the name
    // alone would point into the root folder.
    const bool haveSettings = !settings.View().empty() && settings.Append("/user-dirs.dirs");

    PathBuffer folder;
    if (!haveSettings || !readDocumentsEntry(settings.Text(), home, folder)) {
        if (home.empty()) return false;
        folder.Clear();
        folder.Append(home);
    }
    // A path of 20 bytes needs a capacity of 21. On failure the buffer keeps the empty text set at
    // the start.
    if (!folder.Ok() || folder.View().size() >= capacity) return false;
    std::memcpy(buffer, folder.Text(), folder.View().size() + 1);
    return true;
}

// Answers false for any key, since POSIX has no machine-wide settings registry to ask.
bool MachineSettingsKeyExists(const char* key) {
    static_cast<void>(key);
    return false;
}

}  // namespace rezida::platform
