/*
 * Gives the test helpers their POSIX form through direct system calls, with fixed answers where
 * the system differs by design. Path helpers report failure as false, an empty string or an empty
 * optional. The documents folder guard is built from two environment guards, which in turn rely on
 * the setters here. The listener opens its socket on construction, is asked through poll and
 * closes it on destruction.
 */
#include "support/system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace rezida::testing {

// The largest size_t, so no length a test compares with it is too long.
std::size_t LongestCurrentFolder() { return static_cast<std::size_t>(-1); }

const char* SystemCLibraryName() { return "libc.so.6"; }

// 30 levels of 200 bytes and a separator make 6030 bytes, past Linux's PATH_MAX of 4096.
int DeepTreeLevels() { return 30; }

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which must be freed here.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result = real;
    std::free(real);
    return result;
}

bool MakeLink(const std::string& target, const std::string& link) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool MakeDeepTree(const std::string& root, int depth, const std::string& linkTarget) {
    // Made through folder descriptors, as no path reaches the bottom.
    int current = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return false;
    const std::string name(200, 'd');
    for (int level = 0; level < depth; ++level) {
        const int file = mkdirat(current, name.c_str(), 0700) == 0
                             ? openat(current, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600)
                             : -1;
        if (file >= 0) close(file);
        // Opened relative to the parent's descriptor before that is closed; a failed step above
        // leaves -1 and ends the walk.
        const int next = file >= 0 ? openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                   : -1;
        close(current);
        if (next < 0) return false;
        current = next;
    }
    const bool linked = symlinkat(linkTarget.c_str(), current, "up") == 0;
    close(current);
    return linked;
}

std::optional<unsigned> PermissionBits(const std::string& path) {
    struct stat record {};
    if (stat(path.c_str(), &record) != 0) return std::nullopt;
    // Drops the file type and special bits: a regular file's 0100600 becomes 0600.
    return static_cast<unsigned>(record.st_mode & 0777);
}

bool FolderPermissionsAreIgnored() { return geteuid() == 0; }

bool FilePermissionsAreIgnored() { return geteuid() == 0; }

std::string ProgramFileName(const std::string& name) { return name; }

bool RunningThreadsCanBeSuspended() { return false; }

bool QueueCallToThisThread(void (*)(void*), void*) { return false; }

void SetEnvironment(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

void UnsetEnvironment(const char* name) { unsetenv(name); }

DocumentsFolderGuard::DocumentsFolderGuard(const std::string& folder)
    : home_("HOME", folder), config_("XDG_CONFIG_HOME", folder + "/no-config") {}

DocumentsFolderGuard::~DocumentsFolderGuard() = default;

LoopbackListener::LoopbackListener() {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    socket_ = listening;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system pick a free one, and getsockname then reads it back; if a step fails,
    // port_ stays 0 and Ready is false.
    if (listening >= 0 &&
        ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listening, 8) == 0 &&
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (socket_ >= 0) ::close(static_cast<int>(socket_));
}

bool LoopbackListener::WasContacted() const {
    // A timeout of 0 returns at once, and poll skips a negative descriptor.
    pollfd waiting{static_cast<int>(socket_), POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
}

}  // namespace rezida::testing
